// The table of a frame page and the load-profile reports: the placement of
// rows and columns, the text report line by line (legend, widths, rules,
// UTF-16 file), the spreadsheet operations (legend rows, header row, ranges,
// borders, columns past Z).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Exception.h"
#include "Profile_grid.h"
#include "Profile_page.h"
#include "Profile_report.h"
#include "Profile_test_util.h"

using namespace profile_test;

// Readable failures.
void PrintTo(const TXlsOp& o, std::ostream* out) {
    *out << "{" << static_cast<int>(o.Kind) << " " << o.Address << " " << o.Object << "." << o.Property << " ["
         << o.Index << "] '" << o.Text << "' " << o.Int << " " << o.Bool << "}";
}

namespace {

std::unique_ptr<TParamElement> Param(const std::string& title, const std::string& column, uint16_t classId = 1,
                                     int8_t index = 2, const std::string& value = "", uint16_t flags = kParamUserEnabled) {
    auto p = std::make_unique<TParamElement>();
    p->Title = title;
    p->Column = column;
    p->ClassId = classId;
    p->Index = index;
    p->ValueText = value;
    p->Flags = flags;
    return p;
}

std::vector<std::string> Row(const TReportTable& t, int r) {
    std::vector<std::string> texts;
    for (int c = 0; c < t.ColumnCount(); ++c) texts.push_back(t.Text(r, c));
    return texts;
}

std::vector<std::string> Headers(const TReportTable& t) {
    std::vector<std::string> texts;
    for (int c = 0; c < t.ColumnCount(); ++c) texts.push_back(t.Header(c));
    return texts;
}

// A table given directly.
struct FixedTable : TReportTable {
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
    int ColumnCount() const override { return static_cast<int>(headers.size()); }
    int RowCount() const override { return static_cast<int>(rows.size()); }
    std::string Header(int c) const override { return headers[static_cast<size_t>(c)]; }
    std::string Text(int r, int c) const override { return rows[static_cast<size_t>(r)][static_cast<size_t>(c)]; }
};

// A load-profile frame after a read of two records of a clock and an energy.
struct ReadProfile {
    ReadProfile() : frame(ProfileFrame()) {
        EnsureClasses();
        meter.DeviceID = DeviceScope::kDevice;
        page.SetNode(&meter, frame.get());
        page.ResetData(TProfileSelection());
        Fill(*frame, CaptureObjects({{8, kClockLn}, {3, kImportLn}}),
             Buffer({{Time(2024, 1, 2, 10, 0), U32(1200)}, {Time(2024, 1, 2, 10, 15), U32(1234567)}}));
        for (int attribute : {3, 2}) {
            std::string text;
            page.ShowValue(profile_test::Row(*frame, attribute), text);
        }
        page.ProcessData();
    }
    TProfileElement meter;
    std::unique_ptr<TFrameElement> frame;
    TProfilePage page;
};

}  // namespace

TEST(FrameGrid, Placement) {
    TParamList params;
    TFrameGrid empty(params);
    EXPECT_EQ(empty.ColumnCount(), 0);
    EXPECT_EQ(empty.RowCount(), 0);

    params.push_back(Param("U", "L1", 3, 2, "230"));
    params.push_back(Param("U", "L2", 3, 2, "231"));
    params.push_back(Param("U", "L1", 3, 2, "232"));        // a second row captioned U
    params.push_back(Param("Totals:", "", 0, 0));           // a caption row (column of its own title "")
    params.push_back(Param(")hidden", "L2", 3, 2, "5"));     // caption not shown
    params.push_back(Param("Off", "L1", 3, 2, "x", kParamRead));  // not shown
    params.push_back(Param("Class only", "L3", 3, 0, "y"));  // a column, no row
    params.push_back(Param("Totals:", "L1", 3, 2, "9"));     // joins the caption row
    params.push_back(nullptr);
    TFrameGrid grid(params);
    EXPECT_EQ(Headers(grid), (std::vector<std::string>{"Parameter", "L1", "L2", "", "L3"}));
    ASSERT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(Row(grid, 0), (std::vector<std::string>{"U", "230", "231", "", ""}));
    EXPECT_EQ(Row(grid, 1), (std::vector<std::string>{"U", "232", "", "", ""}));
    EXPECT_EQ(Row(grid, 2), (std::vector<std::string>{"Totals:", "9", "", "", ""}));
    EXPECT_EQ(Row(grid, 3), (std::vector<std::string>{"", "", "5", "", ""}));
    EXPECT_EQ(grid.Cell(0, 2), params[1].get());
    EXPECT_EQ(grid.Cell(0, 0), nullptr);
    EXPECT_EQ(grid.Cell(9, 1), nullptr);
}

TEST(FrameGrid, AtMost254ValueColumns) {
    TParamList params;
    for (int i = 0; i < 300; ++i) params.push_back(Param("R", "C" + std::to_string(i), 3, 2, std::to_string(i)));
    TFrameGrid grid(params);
    EXPECT_EQ(grid.ColumnCount(), 255);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Text(0, 254), "253");
}

TEST(FrameGrid, ProfileRecordsAfterTheOwnRows) {
    ReadProfile p;
    TFrameGrid grid(p.frame->Params);
    EXPECT_EQ(Headers(grid), (std::vector<std::string>{"Parameter", "Value", "0-0:1.0.0*255, 8, 2", "1-0:1.8.0*255, 3, 2"}));
    ASSERT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(Row(grid, 0), (std::vector<std::string>{"Capture objects", "", "", ""}));
    EXPECT_EQ(Row(grid, 1), (std::vector<std::string>{"Buffer", "", "", ""}));
    EXPECT_EQ(Row(grid, 2), (std::vector<std::string>{"1", "", "02.01.2024 xx 10:00:00:00 [W]", "1200"}));
    EXPECT_EQ(Row(grid, 3), (std::vector<std::string>{"2", "", "02.01.2024 xx 10:15:00:00 [W]", "1234567"}));
}

TEST(ProfileReport, TextLinesAndLegend) {
    DeviceScope device({{"1-0:1.8.0*255", 3, "Active energy import"}});
    ReadProfile p;
    TFrameGrid grid(p.frame->Params);
    int progress = 0;
    const std::vector<std::string> lines =
        ProfileTextReport("Load profile:", grid, &p.meter, [&](int done) { progress = done; });
    const std::vector<std::string> expected = {
        "Load profile:",
        "",
        "1-0:1.8.0*255, 3, 2 - Active energy import",
        "",
        "+-----------------+-------+-------------------------------+---------------------+",
        "| Parameter       | Value | 0-0:1.0.0*255, 8, 2           | 1-0:1.8.0*255, 3, 2 |",
        "+=================+=======+===============================+=====================+",
        "| Capture objects |       |                               |                     |",
        "| Buffer          |       |                               |                     |",
        "| 1               |       | 02.01.2024 xx 10:00:00:00 [W] | 1200                |",
        "| 2               |       | 02.01.2024 xx 10:15:00:00 [W] | 1234567             |",
        "+-----------------+-------+-------------------------------+---------------------+",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(progress, 4);
}

TEST(ProfileReport, TextWithoutLegendAndWidths) {
    // The example of two columns: widths 12 and 8; trimmed texts; widths
    // counted in characters; every line as long as the rule.
    FixedTable t;
    t.headers = {" Parameter", "Value "};
    t.rows = {{"Clock", " 12:00 "}, {"E", "5 W·h"}};
    const std::vector<std::string> lines = ProfileTextReport("Caption", t, nullptr);
    const std::vector<std::string> expected = {
        "Caption", "",
        "+-----------+-------+",
        "| Parameter | Value |",
        "+===========+=======+",
        "| Clock     | 12:00 |",
        "| E         | 5 W·h |",
        "+-----------+-------+",
    };
    EXPECT_EQ(lines, expected);
    // An empty table: caption, empty line, rule, header, double rule, rule.
    FixedTable none;
    none.headers = {"Parameter"};
    EXPECT_EQ(ProfileTextReport("C", none, nullptr),
              (std::vector<std::string>{"C", "", "+-----------+", "| Parameter |", "+===========+", "+-----------+"}));
}

TEST(ProfileReport, TextFile) {
    const std::string bytes = EncodeTextReport({"A·", ""});
    EXPECT_EQ(bytes, std::string("\xFF\xFE" "A\0\xB7\0\r\0\n\0\r\0\n\0", 14));

    TempDir dir;
    const std::string name = dir.file("report.txt");
    SaveTextReport(name, {"x"});
    EXPECT_EQ(ReadTextFile(name), std::string("\xFF\xFEx\0\r\0\n\0", 8));
    // A folder that does not exist: the reason, and no file.
    const std::string missing = dir.file("none/report.txt");
    EXPECT_THROW(SaveTextReport(missing, {"x"}), Exception);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(ProfileReport, CellAddresses) {
    struct Case {
        int column, row;
        const char* address;
    } cases[] = {{0, 1, "A1"}, {25, 3, "Z3"}, {26, 4, "AA4"}, {27, 10, "AB10"}, {701, 2, "ZZ2"}, {702, 1, "AAA1"}};
    for (const Case& c : cases) EXPECT_EQ(CellAddress(c.column, c.row), c.address);
}

TEST(ProfileReport, SpreadsheetOperations) {
    FixedTable t;
    t.headers = {" Parameter ", "0-0:1.0.0*255, 8, 2", "1-0:1.8.0*255, 3, 2"};
    t.rows = {{"1", "02.01.2024", " 5 "}, {"2", "03.01.2024", "6"}};
    auto ops = ProfileXlsReport("Profile:", t, nullptr);
    auto value = [](const std::string& a, const std::string& text) {
        TXlsOp o;
        o.Address = a;
        o.Text = text;
        return o;
    };
    auto op = [](TXlsOpKind kind, const std::string& a, const char* object, const char* property, int i = 0,
                 bool flag = false, const std::string& text = "", int index = 0) {
        TXlsOp o;
        o.Kind = kind;
        o.Address = a;
        o.Object = object;
        o.Property = property;
        o.Int = i;
        o.Bool = flag;
        o.Text = text;
        o.Index = index;
        return o;
    };
    std::vector<TXlsOp> expected = {
        op(TXlsOpKind::SetPropertyInt, "A:C", "", "HorizontalAlignment", -4131),
        op(TXlsOpKind::SetProperty, "A:C", "", "NumberFormat", 0, false, "@"),
        value("A1", "Profile:"),
        op(TXlsOpKind::SetSubPropertyInt, "A1", "Font", "Size", 12),
        op(TXlsOpKind::SetSubPropertyBool, "A1", "Font", "Bold", 0, true),
        op(TXlsOpKind::SetSubPropertyBool, "A1", "Font", "Underline", 0, true),
        // No legend: the header is row 3 (texts trimmed), the rows as shown.
        value("A3", "Parameter"), value("B3", "0-0:1.0.0*255, 8, 2"), value("C3", "1-0:1.8.0*255, 3, 2"),
        op(TXlsOpKind::SetSubPropertyBool, "3:3", "Font", "Bold", 0, true),
        value("A4", "1"), value("B4", "02.01.2024"), value("C4", " 5 "),
        value("A5", "2"), value("B5", "03.01.2024"), value("C5", "6"),
        op(TXlsOpKind::CallSubMethod, "A3:C5", "EntireColumn", "AutoFit"),
    };
    for (int edge : {8, 9, 7, 10, 12, 11})
        expected.push_back(op(TXlsOpKind::SetIndexedSubPropertyInt, "A3:C5", "Borders", "LineStyle", 1, false, "", edge));
    EXPECT_EQ(ops, expected);

    // With a legend of one row the header moves to row 5 (4 + 1).
    DeviceScope device({{"1-0:1.8.0*255", 3, "Energy"}});
    TProfileElement meter;
    meter.DeviceID = DeviceScope::kDevice;
    ops = ProfileXlsReport("Profile:", t, &meter);
    EXPECT_EQ(ops[6], value("A3", "1-0:1.8.0*255, 3, 2"));
    EXPECT_EQ(ops[7], value("B3", "Energy"));
    EXPECT_EQ(ops[8], value("A5", "Parameter"));
    EXPECT_EQ(ops[11], op(TXlsOpKind::SetSubPropertyBool, "5:5", "Font", "Bold", 0, true));
    EXPECT_EQ(ops.back().Address, "A5:C7");
}

TEST(ProfileReport, SpreadsheetPastColumnZ) {
    FixedTable t;
    for (int c = 0; c < 30; ++c) t.headers.push_back("H" + std::to_string(c));
    t.rows.push_back(std::vector<std::string>(30, "v"));
    const auto ops = ProfileXlsReport("C", t, nullptr);
    EXPECT_EQ(ops[0].Address, "A:AD");
    bool found = false;
    for (const TXlsOp& o : ops) found = found || (o.Address == "AD4" && o.Text == "v");
    EXPECT_TRUE(found);
    EXPECT_EQ(ops.back().Address, "A3:AD4");

    // Replayed on a writer: every value reaches it.
    struct Writer {
        int values = 0, formats = 0;
        int SetValue(const std::string&, const std::string&) { return ++values > 0 ? 0 : -1; }
        int SetProperty(const std::string&, const std::string&, const std::string&) { return ++formats, 0; }
        int SetPropertyInt(const std::string&, const std::string&, int) { return ++formats, 0; }
        int SetSubPropertyInt(const std::string&, const std::string&, const std::string&, int) { return ++formats, 0; }
        int SetSubPropertyBool(const std::string&, const std::string&, const std::string&, bool) { return ++formats, 0; }
        int SetIndexedSubPropertyInt(const std::string&, const std::string&, int, const std::string&, int) {
            return ++formats, -1;  // formatting failures are skipped
        }
        int CallSubMethod(const std::string&, const std::string&, const std::string&) { return ++formats, 0; }
    } writer;
    EXPECT_EQ(ReplayXls(writer, ops), 0);
    EXPECT_EQ(writer.values, 1 + 30 + 30);
    EXPECT_EQ(writer.formats, 2 + 3 + 1 + 1 + 6);
}
