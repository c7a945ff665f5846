// The spreadsheet writer: addresses, what each operation does to the sheet,
// and the .xlsx it writes, read back from the zip.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "Excel_report.h"
#include "TestHost.h"
#include "Xlsx_reader.h"

using xlsx_test::SheetCells;
using xlsx_test::StyleOf;

// Columns count from 1 in base 26 with no zero digit: 27 = 1×26 + 1 gives "AA" and 702 = 26×26 +
// 26 gives "ZZ"; 0, negative numbers and anything past 16384 ("XFD") give an empty name.
TEST(XlsAddress, ColumnNumbersBecomeLetters) {
    struct Case { int column; const char* name; } cases[] = {
        {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"},
        {0, ""}, {-3, ""}, {16385, ""}};
    for (auto c : cases) EXPECT_EQ(XlsColumnName(c.column), c.name) << c.column;
    // The row comes first and the column second, so row 3, column 28 is "AB3".
    EXPECT_EQ(XlsCellAddress(3, 28), "AB3");
    EXPECT_EQ(XlsRangeAddress(3, 1, 10, 30), "A3:AD10");
    EXPECT_EQ(XlsColumnsAddress(1, 27), "A:AA");
    EXPECT_EQ(XlsRowsAddress(4, 4), "4:4");
}

TEST(XlsAddress, RangesParseOrAreRefused) {
    // A parsed range is zero-based as first row, first column, last row, last column, with
    // reversed corners put in order; "$" and lower case are accepted, and the two flags mark whole
    // columns and whole rows, which span all rows or all columns.
    struct Case { const char* text; bool ok; TXlsRange range; } cases[] = {
        {"A1", true, {0, 0, 0, 0}},
        {"$B$3", true, {2, 1, 2, 1}},
        {"aa10", true, {9, 26, 9, 26}},
        {"A3:C10", true, {2, 0, 9, 2}},
        {"C10:A3", true, {2, 0, 9, 2}},
        {"A:C", true, {0, 0, kXlsMaxRows - 1, 2, true, false}},
        {"3:3", true, {2, 0, 2, kXlsMaxColumns - 1, false, true}},
        {"XFD1048576", true, {kXlsMaxRows - 1, kXlsMaxColumns - 1, kXlsMaxRows - 1, kXlsMaxColumns - 1}},
        {"", false, {}}, {"A0", false, {}}, {"XFE1", false, {}}, {"A1048577", false, {}}, {"A1:B", false, {}},
        {"1A", false, {}}, {"A1:B2:C3", false, {}}, {"A:3", false, {}}, {"A 1", false, {}}, {"A1:", false, {}},
    };
    for (const auto& c : cases) {
        TXlsRange r;
        EXPECT_EQ(ParseXlsRange(c.text, r), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(r, c.range) << c.text;
        }
    }
}

TEST(ExcelReport, ValuesAreTextOrNumbersNeverFormulas) {
    TExcelReport x;
    ASSERT_TRUE(x.IsOpen());
    struct Case { const char* address; const char* text; TXlsCell::Kind kind; } cases[] = {
        {"A1", "=SUM(1,2)", TXlsCell::TextCell}, {"A2", "12.5", TXlsCell::NumberCell}, {"A3", "-3", TXlsCell::NumberCell},
        {"A4", "007", TXlsCell::TextCell}, {"A5", "12,5", TXlsCell::TextCell}, {"A6", " 12", TXlsCell::TextCell},
        {"A7", "1e5", TXlsCell::NumberCell}, {"A8", "", TXlsCell::BlankCell}, {"A9", "+", TXlsCell::TextCell},
        {"A10", "0.25", TXlsCell::NumberCell}, {"A11", "1234567890123456", TXlsCell::TextCell}};
    // Each call returns 0 on success.
    for (auto c : cases) ASSERT_EQ(x.SetValue(c.address, c.text), 0) << c.address;
    // Column B holds text whatever it looks like.
    ASSERT_EQ(x.SetProperty("B:B", "NumberFormat", "@"), 0);
    ASSERT_EQ(x.SetValue("B1", "12.5"), 0);
    // Only a plain number becomes a number cell: leading zeros, a comma, a leading space, a lone
    // sign and the 16-digit text stay text, and the formula stays text too.
    for (auto c : cases) {
        TXlsRange r;
        ASSERT_TRUE(ParseXlsRange(c.address, r));
        // Cells are keyed by zero-based {row, column}.
        EXPECT_EQ((x.Cells[{r.FirstRow, 0}].Type), c.kind) << c.address;
    }
    EXPECT_EQ((x.Cells[{0, 1}].Type), TXlsCell::TextCell);

    TempDir dir;
    const std::string file = dir.file("values.xlsx");
    ASSERT_EQ(x.SaveAs(file), 0);
    auto cells = SheetCells(file);
    // Text cells are written as shared strings (type "s"); number cells carry no type.
    EXPECT_EQ(cells["A1"].type, "s");
    EXPECT_EQ(cells["A1"].text, "=SUM(1,2)");
    EXPECT_EQ(cells["A2"].type, "");
    EXPECT_EQ(cells["A2"].text, "12.5");
    EXPECT_EQ(cells["A4"].text, "007");
    EXPECT_EQ(cells["B1"].type, "s");
    EXPECT_EQ(StyleOf(file, cells["B1"].style).numberFormat, "@");
    // No formula element appears anywhere in the sheet.
    EXPECT_EQ(xlsx_test::Part(file, "xl/worksheets/sheet1.xml").find("<f>"), std::string::npos);
}

TEST(ExcelReport, MoreThanTwentySixColumnsAreAddressedByNumber) {
    TExcelReport x;
    for (int c = 1; c <= 30; ++c) ASSERT_EQ(x.SetValue(XlsCellAddress(1, c), "c" + std::to_string(c)), 0);
    // Only columns 27 to 30 are made bold, so Z1 must stay plain.
    ASSERT_EQ(x.SetSubPropertyBool(XlsRangeAddress(1, 27, 1, 30), "Font", "Bold", true), 0);
    TempDir dir;
    const std::string file = dir.file("wide.xlsx");
    ASSERT_EQ(x.SaveAs(file), 0);
    auto cells = SheetCells(file);
    EXPECT_EQ(cells["Z1"].text, "c26");
    EXPECT_EQ(cells["AA1"].text, "c27");
    EXPECT_EQ(cells["AD1"].text, "c30");
    EXPECT_TRUE(StyleOf(file, cells["AD1"].style).bold);
    EXPECT_FALSE(StyleOf(file, cells["Z1"].style).bold);
}

TEST(ExcelReport, FormatsMergesPanesAndBordersReachTheFile) {
    TExcelReport x;
    // An empty address addresses the sheet as a whole.
    ASSERT_EQ(x.SetSheetName("", "Tariffs"), 0);
    // Selecting Cells makes the selection the whole sheet, so the alignment and text format set
    // next reach every cell, B4 included.
    ASSERT_EQ(x.CallSubMethod("", "Cells", "Select"), 0);
    ASSERT_EQ(x.SetSubPropertyInt("", "Selection", "HorizontalAlignment", -4131), 0);
    ASSERT_EQ(x.SetSubProperty("", "Selection", "NumberFormat", "@"), 0);
    ASSERT_EQ(x.SetValue("A1", "Title"), 0);
    ASSERT_EQ(x.SetSubPropertyInt("A1", "Font", "Size", 12), 0);
    ASSERT_EQ(x.SetSubPropertyBool("A1", "Font", "Underline", true), 0);
    ASSERT_EQ(x.SetValue("A3", "D1"), 0);
    ASSERT_EQ(x.CallMethod("A3:B3", "Merge"), 0);
    ASSERT_EQ(x.SetValue("A4", "00:00"), 0);
    ASSERT_EQ(x.SetValue("B4", "1"), 0);
    // The same line style is set for each of the six border indexes on the block.
    for (int edge : {8, 9, 7, 10, 12, 11}) ASSERT_EQ(x.SetIndexedSubPropertyInt("A3:B4", "Borders", edge, "LineStyle", 1), 0);
    // Freezing with row 4 selected splits above it, giving ySplit 3 and top-left cell A4.
    ASSERT_EQ(x.CallMethod("4:4", "Select"), 0);
    ASSERT_EQ(x.SetSubPropertyBool("", "ActiveWindow", "FreezePanes", true), 0);
    // AutoFit runs on the columns of the current selection.
    ASSERT_EQ(x.CallSubSubMethod("", "Selection", "EntireColumn", "AutoFit"), 0);

    TempDir dir;
    const std::string file = dir.file("formats.xlsx");
    ASSERT_EQ(x.SaveAs(file), 0);
    EXPECT_NE(xlsx_test::Part(file, "xl/workbook.xml").find("name=\"Tariffs\""), std::string::npos);
    const std::string sheet = xlsx_test::Part(file, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<mergeCell ref=\"A3:B3\"/>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("ySplit=\"3\""), std::string::npos);
    EXPECT_NE(sheet.find("topLeftCell=\"A4\""), std::string::npos);
    auto cells = SheetCells(file);
    // "1" stays text: the whole sheet has the text format.
    EXPECT_EQ(cells["B4"].type, "s");
    const auto a1 = StyleOf(file, cells["A1"].style);
    EXPECT_TRUE(a1.underline);
    EXPECT_EQ(a1.size, 12);
    EXPECT_EQ(a1.horizontal, "left");
    EXPECT_EQ(a1.numberFormat, "@");
    // The ruled block: outer edges and inner lines, the merged area's right
    // edge drawn by its second cell.
    struct Case { const char* cell; const char* left; const char* top; const char* right; const char* bottom; } rules[] = {
        {"A3", "thin", "thin", "thin", "thin"}, {"B3", "thin", "thin", "thin", "thin"},
        {"A4", "thin", "thin", "thin", "thin"}, {"B4", "thin", "thin", "thin", "thin"}};
    for (auto r : rules) {
        const auto s = StyleOf(file, cells[r.cell].style);
        EXPECT_EQ(s.left, r.left) << r.cell;
        EXPECT_EQ(s.top, r.top) << r.cell;
        EXPECT_EQ(s.right, r.right) << r.cell;
        EXPECT_EQ(s.bottom, r.bottom) << r.cell;
    }
    // Fitted after the merge: "D1" spans two columns and does not count.
    ASSERT_TRUE(x.Columns[0].Size && x.Columns[1].Size);
    EXPECT_DOUBLE_EQ(*x.Columns[0].Size, std::max(TExcelReport::FitWidth("Title", x.Cells[{0, 0}].Style),
                                                  TExcelReport::FitWidth("00:00", x.Cells[{3, 0}].Style)));
}

TEST(ExcelReport, AutoFitMeasuresTextsAndSkipsEmptyColumns) {
    TExcelReport x;
    x.SetValue("A1", "short");
    x.SetValue("B1", "a much longer text in this column");
    x.SetValue("C1", "a much longer text in this column");
    x.SetSubPropertyBool("C1", "Font", "Bold", true);
    x.SetSubPropertyInt("C1", "Font", "Size", 14);
    // Column D holds nothing, so it gets no width.
    ASSERT_EQ(x.CallSubMethod("A1:D1", "EntireColumn", "AutoFit"), 0);
    ASSERT_TRUE(x.Columns[0].Size && x.Columns[1].Size && x.Columns[2].Size);
    // Longer text and a bold, larger font each give a wider fit.
    EXPECT_LT(*x.Columns[0].Size, *x.Columns[1].Size);
    EXPECT_LT(*x.Columns[1].Size, *x.Columns[2].Size);
    EXPECT_FALSE(x.Columns.count(3)) << "an empty column keeps its width";
    // AutoFit is for whole columns or rows only.
    EXPECT_EQ(x.CallMethod("A1:B2", "AutoFit"), -1);
    TempDir dir;
    const std::string file = dir.file("fit.xlsx");
    ASSERT_EQ(x.SaveAs(file), 0);
    // Fitted widths are written as custom widths.
    EXPECT_NE(xlsx_test::Part(file, "xl/worksheets/sheet1.xml").find("customWidth=\"1\""), std::string::npos);
}

TEST(ExcelReport, RefusedCallsReturnMinusOneAndChangeNothing) {
    TExcelReport x;
    // Each call runs while the array is built, and every one must be refused with -1.
    struct Case { const char* what; int result; } cases[] = {
        {"bad address", x.SetValue("A0", "x")},
        {"empty address value", x.SetValue("", "x")},
        {"unknown property", x.SetProperty("A1", "Sparkle", "1")},
        {"unknown object", x.SetSubPropertyBool("A1", "Glow", "Bold", true)},
        {"unknown method", x.CallMethod("A1", "Explode")},
        {"border index", x.SetIndexedSubPropertyInt("A1", "Borders", 3, "LineStyle", 1)},
        {"border style", x.SetIndexedSubPropertyInt("A1", "Borders", 8, "LineStyle", 99)},
        {"borders on whole columns", x.SetIndexedSubPropertyInt("A:B", "Borders", 8, "LineStyle", 1)},
        {"values on whole columns", x.SetValue("A:A", "x")},
        {"font size", x.SetSubPropertyInt("A1", "Font", "Size", 0)},
        {"a block of every cell", x.SetSubPropertyBool("A1:XFD1048576", "Font", "Bold", true)},
        {"sheet name", x.SetSheetName("", "a/b")},
        {"long sheet name", x.SetSheetName("", std::string(32, 'x'))},
        {"other sheet", x.SetSheetName("Sheet7", "x")},
    };
    for (auto c : cases) EXPECT_EQ(c.result, -1) << c.what;
    // After the refusals no cell exists and the sheet keeps its default name.
    EXPECT_TRUE(x.Cells.empty());
    EXPECT_EQ(x.SheetName, "Sheet1");
    // The Application object is refused, but DisplayAlerts given as a plain property is accepted.
    EXPECT_EQ(x.SetSubPropertyBool("", "Application", "DisplayAlerts", false), -1);
    EXPECT_EQ(x.SetProperty("", "DisplayAlerts", "False"), 0);
    // After Quit the report is closed, so value calls and saves return -1; a second Quit still
    // returns 0.
    EXPECT_EQ(x.Quit(), 0);
    EXPECT_FALSE(x.IsOpen());
    EXPECT_EQ(x.SetValue("A1", "x"), -1);
    TempDir dir;
    EXPECT_EQ(x.SaveAs(dir.file("closed.xlsx")), -1);
    EXPECT_EQ(x.Quit(), 0);
    // A report built from a template file does not open.
    TExcelReport withTemplate("template.xlt");
    EXPECT_FALSE(withTemplate.IsOpen());
}

TEST(ExcelReport, ASaveThatFailsLeavesNoFileAndKeepsTheOldOne) {
    TempDir dir;
    TExcelReport x;
    x.SetValue("A1", "new");
    // A folder that does not exist makes the save fail with -1.
    EXPECT_EQ(x.SaveAs(dir.file("missing/folder/r.xlsx")), -1);
    const std::string file = dir.file("old.xlsx");
    { std::ofstream(file) << "old"; }
    // The folder is made read-only so that a save cannot replace the old file.
    ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
    // When the folder stays writable anyway, as it does for a process that ignores modes, the
    // refused-save check is skipped.
    const bool rootIgnoresModes = access(dir.path().c_str(), W_OK) == 0;
    if (!rootIgnoresModes) {
        EXPECT_EQ(x.SaveAs(file), -1);
        std::ifstream in(file);
        std::string content;
        in >> content;
        EXPECT_EQ(content, "old");
    }
    // Write access is restored so the last save can replace the old file.
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(x.SaveAs(file), 0);
    EXPECT_EQ(SheetCells(file)["A1"].text, "new");
}
