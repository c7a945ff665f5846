// Text and spreadsheet reports of a page: golden text, the .xlsx read back.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "../model/Model_test_util.h"
#include "Excel_report.h"
#include "Page_report.h"
#include "TestHost.h"
#include "Xlsx_reader.h"

namespace {

// Opens in binary mode so the CR LF and UTF-16 bytes come back exactly as written, with no newline
// translation, for the byte-by-byte checks below.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A table that exercises the edge cases: a padded column title, a Cyrillic cell with spaces on
// both sides, a cell with a leading space, and a short row with one cell where two columns exist.
TPageTable Sample() {
    TPageTable t;
    t.Caption = "Meter clock:";
    t.Columns = {"Parameter", " Value "};
    t.Rows = {{"Clock", "12:00"}, {"  Напряжение ", " 230,1 V"}, {"Short row"}};
    return t;
}

}  // namespace

// Column widths count characters, not UTF-8 bytes, after trimming. "Напряжение" is 10 characters
// (20 bytes), so the first column is 10 + 2 padding = 12 dashes. " Value " trims to 5 characters
// and the widest cell "230,1 V" has 7, so the second column is 9 dashes. The short row's missing
// cell is padded blank.
TEST(TextReport, GoldenLines) {
    const std::vector<std::string> expected = {
        "Meter clock:",
        "",
        "+------------+---------+",
        "| Parameter  | Value   |",
        "+============+=========+",
        "| Clock      | 12:00   |",
        "| Напряжение | 230,1 V |",
        "| Short row  |         |",
        "+------------+---------+",
    };
    EXPECT_EQ(TextReportLines(Sample()), expected);
}

TEST(TextReport, TheExampleTableAndAnEmptyPage) {
    TPageTable t;
    t.Caption = "P";
    t.Columns = {"Parameter", "Value"};
    t.Rows = {{"Clock", "12:00"}};
    const auto lines = TextReportLines(t);
    // Caption, blank line, rule, header, double rule, one row, closing rule: 7 lines.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], "+-----------+-------+");
    EXPECT_EQ(lines[3], "| Parameter | Value |");
    EXPECT_EQ(lines[4], "+===========+=======+");
    EXPECT_EQ(lines[5], "| Clock     | 12:00 |");
    // With no rows, the closing rule follows the double rule directly and the header still sets
    // the widths.
    t.Rows.clear();
    const std::vector<std::string> empty = {"P", "", "+-----------+-------+", "| Parameter | Value |",
                                            "+===========+=======+", "+-----------+-------+"};
    EXPECT_EQ(TextReportLines(t), empty);
}

TEST(TextReport, FileIsUtf16WithByteOrderMarkAndCrLf) {
    TempDir dir;
    TestHost host;
    ScopedHost installed(host);
    const std::string file = dir.file("r.txt");
    std::vector<int> progress;
    // The callback receives the values 0, 1 and 2, in that order, for this save.
    ASSERT_TRUE(SaveTextReport(Sample(), file, [&](int k) { progress.push_back(k); }));
    EXPECT_EQ(progress, (std::vector<int>{0, 1, 2}));
    const std::string bytes = ReadFile(file);
    // The file holds exactly the bytes that TextReportBytes makes from the golden lines, so the
    // golden test covers the file contents too.
    EXPECT_EQ(bytes, TextReportBytes(TextReportLines(Sample())));
    ASSERT_GE(bytes.size(), 8u);
    // The FF FE byte order mark, then "M" as the little-endian pair 4D 00.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE" "M\0", 4));
    // "Н" (U+041D) little-endian, and every line ends CR LF.
    EXPECT_NE(bytes.find(std::string("\x1D\x04", 2)), std::string::npos);
    // The last line is also terminated, so the file ends with CR LF in UTF-16LE.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
    // A successful save writes nothing to the installed host.
    EXPECT_TRUE(host.Lines().empty());

    // The folder does not exist, so the save fails, returns false and logs exactly one line in the
    // error colour.
    EXPECT_FALSE(SaveTextReport(Sample(), dir.file("no/such/folder/r.txt")));
    ASSERT_EQ(host.Lines().size(), 1u);
    EXPECT_EQ(host.Lines()[0].colour, clError);
}

// Layout: caption in A1, row 2 left empty with no cell at all, titles in row 3, records from row
// 4.
TEST(XlsReport, SheetReadBack) {
    TempDir dir;
    TestHost host;
    ScopedHost installed(host);
    const std::string file = dir.file("r.xlsx");
    ASSERT_TRUE(SaveXlsReport(Sample(), file));
    auto cells = xlsx_test::SheetCells(file);
    EXPECT_EQ(cells["A1"].text, "Meter clock:");
    EXPECT_EQ(cells["A3"].text, "Parameter");
    // Titles are trimmed as in the text report, but cell texts keep their spaces, as B5 shows.
    EXPECT_EQ(cells["B3"].text, "Value") << "titles are trimmed";
    EXPECT_EQ(cells["A4"].text, "Clock");
    EXPECT_EQ(cells["B5"].text, " 230,1 V") << "cell texts are not trimmed";
    EXPECT_EQ(cells["A6"].text, "Short row");
    EXPECT_EQ(cells.count("A2"), 0u);
    EXPECT_NE(xlsx_test::Part(file, "xl/workbook.xml").find("name=\"Отчет\""), std::string::npos);
    const std::string sheet = xlsx_test::Part(file, "xl/worksheets/sheet1.xml");
    // ySplit="3" splits the sheet below the caption, the empty row and the title row.
    EXPECT_NE(sheet.find("ySplit=\"3\""), std::string::npos);
    const auto a1 = xlsx_test::StyleOf(file, cells["A1"].style);
    EXPECT_TRUE(a1.bold && a1.underline);
    EXPECT_EQ(a1.size, 12);
    const auto b3 = xlsx_test::StyleOf(file, cells["B3"].style);
    EXPECT_TRUE(b3.bold);
    EXPECT_EQ(b3.numberFormat, "@");
    EXPECT_EQ(b3.horizontal, "left");
    EXPECT_EQ(b3.top, "thin");
    EXPECT_EQ(b3.right, "thin");
    // The missing cell of the short row is still ruled; A1 is outside the rules.
    const auto b6 = xlsx_test::StyleOf(file, cells["B6"].style);
    EXPECT_EQ(b6.bottom, "thin");
    EXPECT_FALSE(b6.bold);
    EXPECT_EQ(a1.top, "");
    EXPECT_TRUE(host.Lines().empty());
}

// Leading-zero identifiers and texts that look like formulas are written as text. The 28th column
// tests two-letter addresses: A to Z cover 26 columns, so column 27 is AA and column 28 is AB.
TEST(XlsReport, NumbersStayTextAndWideTablesWork) {
    TPageTable t;
    t.Caption = "Wide";
    for (int c = 1; c <= 28; ++c) t.Columns.push_back("C" + std::to_string(c));
    t.Rows.push_back(std::vector<std::string>(28, "0042"));
    t.Rows[0][27] = "=1+1";
    TempDir dir;
    TestHost host;
    ScopedHost installed(host);
    const std::string file = dir.file("wide.xlsx");
    ASSERT_TRUE(SaveXlsReport(t, file));
    auto cells = xlsx_test::SheetCells(file);
    EXPECT_EQ(cells["AB3"].text, "C28");
    // Type "s" is a string cell; "0042" is refused by XlsNumberOf because of its leading zero, so
    // it is not a number.
    EXPECT_EQ(cells["AA4"].type, "s");
    EXPECT_EQ(cells["AA4"].text, "0042");
    EXPECT_EQ(cells["AB4"].text, "=1+1");
    EXPECT_EQ(xlsx_test::StyleOf(file, cells["AB4"].style).right, "thin");
}

// A page with titles and no rows still writes the title row with borders on all sides.
TEST(XlsReport, AnEmptyPageAndAFailedSave) {
    TempDir dir;
    TestHost host;
    ScopedHost installed(host);
    TPageTable t;
    t.Caption = "Empty";
    t.Columns = {"Parameter", "Value"};
    const std::string file = dir.file("e.xlsx");
    ASSERT_TRUE(SaveXlsReport(t, file));
    auto cells = xlsx_test::SheetCells(file);
    EXPECT_EQ(cells["B3"].text, "Value");
    // No record rows exist, so there is no cell below the titles.
    EXPECT_EQ(cells.count("A4"), 0u);
    const auto b3 = xlsx_test::StyleOf(file, cells["B3"].style);
    EXPECT_EQ(b3.top, "thin");
    EXPECT_EQ(b3.bottom, "thin");

    EXPECT_FALSE(SaveXlsReport(t, dir.file("missing/e.xlsx")));
    ASSERT_EQ(host.Lines().size(), 1u);
    EXPECT_EQ(host.Lines()[0].text, "Save error");
    EXPECT_EQ(host.Lines()[0].colour, clError);
}

// Each case gives a text, a decimal separator, whether it is a number, and the expected value and
// number format. Format example: "230,1 V" with "," gives 230.1. One decimal place gives "0.0",
// and the unit is appended after a space in quotes: 0.0 "V". Rejected texts include a leading
// zero, negative zero, a plus sign, the wrong separator, a separator with no digit on one side,
// two spaces before the unit, and 16 significant digits, whereas 15 are accepted.
TEST(XlsNumber, TheValuesThatAreNumbers) {
    struct Case {
        const char* text;
        const char* separator;
        bool number;
        double value;
        const char* format;
    } cases[] = {
        {"1123768 W·h", ",", true, 1123768, "0 \"W·h\""},
        {"230,1 V", ",", true, 230.1, "0.0 \"V\""},
        {"230.1 V", ".", true, 230.1, "0.0 \"V\""},
        {"-12,50", ",", true, -12.5, "0.00"},
        {"0", ",", true, 0, "0"},
        {"0,005 A", ",", true, 0.005, "0.000 \"A\""},
        {" 2 ", ",", true, 2, "0"},
        {"1,234568E20", ",", true, 1.234568e20, "0.000000E+00"},
        {"1E-6", ",", true, 1e-6, "0E+00"},
        {"5 Pa s", ",", true, 5, "0 \"Pa s\""},
        {"7 ???", ",", true, 7, "0 \"???\""},
        {"123456789012345", ",", true, 123456789012345.0, "0"},
        {"0,000000000000001", ",", true, 1e-15, "0.000000000000000"},
        // Texts: identifiers, dates, times, names, other separators, units
        // not of the table, more digits than a spreadsheet number keeps.
        {"0042", ",", false, 0, ""},
        {"-0", ",", false, 0, ""},
        {"-0,00", ",", false, 0, ""},
        {"1.5", ",", false, 0, ""},
        {"1,5", ".", false, 0, ""},
        {"15.03", ",", false, 0, ""},
        {"01.01", ".", false, 0, ""},
        {"12:00", ",", false, 0, ""},
        {"15.03.2024 Fr 10:20:30:00 [W]", ",", false, 0, ""},
        {"1-0:1.8.0*255", ",", false, 0, ""},
        {"5 Wh", ",", false, 0, ""},
        {"1 (Normal)", ",", false, 0, ""},
        {"1  V", ",", false, 0, ""},
        {"true", ",", false, 0, ""},
        {"", ",", false, 0, ""},
        {"W1", ",", false, 0, ""},
        {"1,", ",", false, 0, ""},
        {",5", ",", false, 0, ""},
        {"+5", ",", false, 0, ""},
        {"1E", ",", false, 0, ""},
        {"1E1234", ",", false, 0, ""},
        {"1234567890123456", ",", false, 0, ""},
        {"12345678901234,56", ",", false, 0, ""},
        {"NAN", ",", false, 0, ""},
        {"=1+1", ",", false, 0, ""},
        {"<1,0,1,8,0,255>", ",", false, 0, ""},
    };
    for (const Case& c : cases) {
        const auto n = XlsNumberOf(c.text, c.separator);
        ASSERT_EQ(n.has_value(), c.number) << c.text;
        // Texts carry no value or format to compare.
        if (!n) continue;
        EXPECT_DOUBLE_EQ(n->Value, c.value) << c.text;
        EXPECT_EQ(n->Format, c.format) << c.text;
    }
    // Shown is the text trimmed at both ends, the form a number cell is fitted to.
    EXPECT_EQ(XlsNumberOf(" 230,1 V ", ",")->Shown, "230,1 V");
}

// With a comma separator, number cells are written without a type (""). Their value text uses a
// point, as "230.1" shows, while text cells get the "@" format. Every cell, number or text, is
// left-aligned and ruled.
TEST(XlsReport, NumbersAreNumberCellsWithTheirUnitTextsStayTexts) {
    // The separator the report reads is a comma only while this scope lives.
    SeparatorScope comma(U',');
    TPageTable t;
    t.Caption = "Registers:";
    t.Columns = {"Parameter", "Value"};
    t.Rows = {{"Energy", "1123768 W·h"},
              {"Voltage", "230,1 V"},
              {"Clock", "15.03.2024 Fr 10:20:30:00 [W]"},
              {"Serial", "0042"},
              {"Count", "-7"}};
    TempDir dir;
    TestHost host;
    ScopedHost installed(host);
    const std::string file = dir.file("numbers.xlsx");
    ASSERT_TRUE(SaveXlsReport(t, file));
    auto cells = xlsx_test::SheetCells(file);
    struct Expect {
        const char* cell;
        const char* type;
        const char* text;
        const char* format;
    } expected[] = {
        {"B4", "", "1123768", "0 \"W·h\""},
        {"B5", "", "230.1", "0.0 \"V\""},
        {"B6", "s", "15.03.2024 Fr 10:20:30:00 [W]", "@"},
        {"B7", "s", "0042", "@"},
        {"B8", "", "-7", "0"},
        {"A4", "s", "Energy", "@"},
    };
    // Rows start at 4: caption in row 1, empty row 2, titles in row 3, so the five records fill
    // rows 4 to 8.
    for (const Expect& e : expected) {
        EXPECT_EQ(cells[e.cell].type, e.type) << e.cell;
        EXPECT_EQ(cells[e.cell].text, e.text) << e.cell;
        const auto style = xlsx_test::StyleOf(file, cells[e.cell].style);
        EXPECT_EQ(style.numberFormat, e.format) << e.cell;
        EXPECT_EQ(style.horizontal, "left") << e.cell;
        EXPECT_EQ(style.bottom, "thin") << e.cell;
    }
    // Values only: no formula anywhere.
    EXPECT_EQ(xlsx_test::Part(file, "xl/worksheets/sheet1.xml").find("<f>"), std::string::npos);
    EXPECT_TRUE(host.Lines().empty());
}

// XlsReportValue takes a 1-based row and column, but Cells is keyed 0-based by {row, column}: row
// 2, column 1 becomes {1, 0}.
TEST(XlsReport, ANumberCellIsFittedToTheTextItShows) {
    SeparatorScope comma(U',');
    TExcelReport report;
    XlsReportValue(report, 2, 1, "1123768 W·h");
    XlsReportValue(report, 3, 1, "1-0:1.8.0*255");
    XlsReportValue(report, 2, 2, "5");
    const TXlsCell& energy = report.Cells.at({1, 0});
    EXPECT_EQ(energy.Type, TXlsCell::NumberCell);
    EXPECT_EQ(energy.Value, 1123768);
    // A number cell keeps the text it shows alongside its value, and AutoFit uses that text for
    // the width.
    EXPECT_EQ(energy.Text, "1123768 W·h");
    EXPECT_EQ(report.Cells.at({2, 0}).Type, TXlsCell::TextCell);
    // Fitting column B leaves column A alone. Fitting via the single cell A2 still measures the
    // whole column, including the text cell in row 3.
    ASSERT_EQ(report.CallSubMethod("B1:B3", "EntireColumn", "AutoFit"), 0);
    ASSERT_EQ(report.CallSubMethod("A2", "EntireColumn", "AutoFit"), 0);
    EXPECT_DOUBLE_EQ(*report.Columns.at(0).Size, std::max(TExcelReport::FitWidth("1123768 W·h", energy.Style),
                                                          TExcelReport::FitWidth("1-0:1.8.0*255", energy.Style)));
    // Any number goes into any cell as a number, a non-finite one nowhere.
    EXPECT_EQ(report.SetNumber("C1", 2.5), 0);
    EXPECT_EQ(report.Cells.at({0, 2}).Text, "2.5");
    // A non-finite value returns -1.
    EXPECT_EQ(report.SetNumber("C2", std::nan("")), -1);
}
