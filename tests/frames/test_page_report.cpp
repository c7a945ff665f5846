// Text and spreadsheet reports of a page: golden text, the .xlsx read back.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Page_report.h"
#include "TestHost.h"
#include "Xlsx_reader.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TPageTable Sample() {
    TPageTable t;
    t.Caption = "Meter clock:";
    t.Columns = {"Parameter", " Value "};
    t.Rows = {{"Clock", "12:00"}, {"  Напряжение ", " 230,1 V"}, {"Short row"}};
    return t;
}

}  // namespace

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
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], "+-----------+-------+");
    EXPECT_EQ(lines[3], "| Parameter | Value |");
    EXPECT_EQ(lines[4], "+===========+=======+");
    EXPECT_EQ(lines[5], "| Clock     | 12:00 |");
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
    ASSERT_TRUE(SaveTextReport(Sample(), file, [&](int k) { progress.push_back(k); }));
    EXPECT_EQ(progress, (std::vector<int>{0, 1, 2}));
    const std::string bytes = ReadFile(file);
    EXPECT_EQ(bytes, TextReportBytes(TextReportLines(Sample())));
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE" "M\0", 4));
    // "Н" (U+041D) little-endian, and every line ends CR LF.
    EXPECT_NE(bytes.find(std::string("\x1D\x04", 2)), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
    EXPECT_TRUE(host.Lines().empty());

    EXPECT_FALSE(SaveTextReport(Sample(), dir.file("no/such/folder/r.txt")));
    ASSERT_EQ(host.Lines().size(), 1u);
    EXPECT_EQ(host.Lines()[0].colour, clError);
}

TEST(XlsReport, SheetReadBack) {
    TempDir dir;
    TestHost host;
    ScopedHost installed(host);
    const std::string file = dir.file("r.xlsx");
    ASSERT_TRUE(SaveXlsReport(Sample(), file));
    auto cells = xlsx_test::SheetCells(file);
    EXPECT_EQ(cells["A1"].text, "Meter clock:");
    EXPECT_EQ(cells["A3"].text, "Parameter");
    EXPECT_EQ(cells["B3"].text, "Value") << "titles are trimmed";
    EXPECT_EQ(cells["A4"].text, "Clock");
    EXPECT_EQ(cells["B5"].text, " 230,1 V") << "cell texts are not trimmed";
    EXPECT_EQ(cells["A6"].text, "Short row");
    EXPECT_EQ(cells.count("A2"), 0u);
    EXPECT_NE(xlsx_test::Part(file, "xl/workbook.xml").find("name=\"Отчет\""), std::string::npos);
    const std::string sheet = xlsx_test::Part(file, "xl/worksheets/sheet1.xml");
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
    EXPECT_EQ(cells["AA4"].type, "s");
    EXPECT_EQ(cells["AA4"].text, "0042");
    EXPECT_EQ(cells["AB4"].text, "=1+1");
    EXPECT_EQ(xlsx_test::StyleOf(file, cells["AB4"].style).right, "thin");
}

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
    EXPECT_EQ(cells.count("A4"), 0u);
    const auto b3 = xlsx_test::StyleOf(file, cells["B3"].style);
    EXPECT_EQ(b3.top, "thin");
    EXPECT_EQ(b3.bottom, "thin");

    EXPECT_FALSE(SaveXlsReport(t, dir.file("missing/e.xlsx")));
    ASSERT_EQ(host.Lines().size(), 1u);
    EXPECT_EQ(host.Lines()[0].text, "Save error");
    EXPECT_EQ(host.Lines()[0].colour, clError);
}
