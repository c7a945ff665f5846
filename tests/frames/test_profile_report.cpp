// The load-profile page's table and reports: the frame's own rows then one
// row per record, the text report with its legend, the file it writes, and
// the spreadsheet report on the workbook writer (legend rows, header row,
// values, rules, wide tables).

#include <gtest/gtest.h>

#include <filesystem>

#include "Excel_report.h"
#include "Profile_page.h"
#include "Profile_report.h"
#include "Profile_test_util.h"

using namespace profile_test;

namespace {

// A load-profile page after a read of two records of a clock and an energy.
struct ReadProfile {
    // Builds the page in read order: the meter node is attached and the data reset, then the frame
    // is filled with two capture objects (a class 8 clock and a class 3 energy) and two records.
    // Each attribute is shown with the capture objects (3) before the buffer (2), and ProcessData
    // then turns them into the page's rows.
    ReadProfile() : frame(ProfileFrame()) {
        EnsureClasses();
        meter.DeviceID = DeviceScope::kDevice;
        page.SetNode(&meter, frame.get());
        page.ResetData();
        Fill(*frame, CaptureObjects({{8, kClockLn}, {3, kImportLn}}),
             Buffer({{Time(2024, 1, 2, 10, 0), U32(1200)}, {Time(2024, 1, 2, 10, 15), U32(1234567)}}));
        for (int attribute : {3, 2}) {
            std::string text;
            page.ShowValue(Row(*frame, attribute), text);
        }
        page.ProcessData();
    }
    TProfileElement meter;
    std::unique_ptr<TFrameElement> frame;
    TProfilePage page;
};

const std::string& Text(const TExcelReport& r, int row, int column) {
    static const std::string none = "<none>";
    auto it = r.Cells.find({row - 1, column - 1});
    return it == r.Cells.end() ? none : it->second.Text;
}

// An absent cell, or one whose style leaves Bold unset, counts as not bold.
bool Bold(const TExcelReport& r, int row, int column) {
    auto it = r.Cells.find({row - 1, column - 1});
    return it != r.Cells.end() && it->second.Style.Bold.value_or(false);
}

}  // namespace

// The columns are Parameter and Value, then one per capture object as "logical name, class,
// attribute". The rows are the frame's two rows, then the records numbered from 1.
TEST(ProfileReport, TableOfARead) {
    ReadProfile p;
    const TPageTable table = FrameTable(p.page);
    EXPECT_EQ(table.Caption, "Load profile:");
    EXPECT_EQ(table.Columns,
              (std::vector<std::string>{"Parameter", "Value", "0-0:1.0.0*255, 8, 2", "1-0:1.8.0*255, 3, 2"}));
    ASSERT_EQ(table.Rows.size(), 4u);
    EXPECT_EQ(table.Rows[0], (std::vector<std::string>{"Capture objects", "", "", ""}));
    EXPECT_EQ(table.Rows[1], (std::vector<std::string>{"Buffer", "", "", ""}));
    EXPECT_EQ(table.Rows[2], (std::vector<std::string>{"1", "", "02.01.2024 xx 10:00:00:00 [W]", "1200"}));
    EXPECT_EQ(table.Rows[3], (std::vector<std::string>{"2", "", "02.01.2024 xx 10:15:00:00 [W]", "1234567"}));
}

TEST(ProfileReport, TextWithLegend) {
    // Only the energy column has a description here, so the legend holds one line; the clock
    // column gets none.
    DeviceScope device({{"1-0:1.8.0*255", 3, "Active energy import"}});
    ReadProfile p;
    int progress = -1;
    const std::vector<std::string> lines =
        ProfileTextReport(FrameTable(p.page), &p.meter, [&](int done) { progress = done; });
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
    EXPECT_EQ(progress, 3);
}

TEST(ProfileReport, TextWithoutLegendAndItsFile) {
    ReadProfile p;
    const TPageTable table = FrameTable(p.page);
    // No device file: no legend and no empty line before the table.
    EXPECT_EQ(ProfileTextReport(table, &p.meter), TextReportLines(table));

    // The installed host collects the log, so the failed save's error line can be counted.
    TestHost log;
    ScopedHost installed(log);
    TempDir dir;
    ASSERT_TRUE(SaveProfileTextReport(table, &p.meter, dir.file("p.txt")));
    EXPECT_EQ(ReadTextFile(dir.file("p.txt")), TextReportBytes(TextReportLines(table)));
    // A folder that does not exist: a red line and no file.
    const std::string missing = dir.file("none/p.txt");
    // A save into a missing folder returns false, creates nothing and writes exactly one log line
    // in the error colour.
    EXPECT_FALSE(SaveProfileTextReport(table, &p.meter, missing));
    EXPECT_FALSE(std::filesystem::exists(missing));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].colour, clError);
}

TEST(ProfileReport, Spreadsheet) {
    ReadProfile p;
    const TPageTable table = FrameTable(p.page);
    {
        // Without legend the header is row 3.
        TExcelReport report;
        ASSERT_TRUE(report.IsOpen());
        // The return value is the one-based header row: caption in row 1, a blank row 2, header in
        // row 3. "Capture objects" and "Buffer" then fill rows 4 and 5, so the first record lands
        // in row 6.
        EXPECT_EQ(WriteProfileXlsReport(report, table, &p.meter), 3);
        EXPECT_EQ(Text(report, 1, 1), "Load profile:");
        EXPECT_TRUE(report.Cells.at({0, 0}).Style.Underline.value_or(false));
        EXPECT_EQ(Text(report, 3, 3), "0-0:1.0.0*255, 8, 2");
        EXPECT_TRUE(Bold(report, 3, 4));
        EXPECT_EQ(Text(report, 6, 1), "1");
        EXPECT_EQ(Text(report, 6, 3), "02.01.2024 xx 10:00:00:00 [W]");
        EXPECT_EQ(Text(report, 7, 4), "1234567");
        // A number is a number cell (in its own format), a date stays text.
        EXPECT_EQ(report.Cells.at({6, 3}).Type, TXlsCell::NumberCell);
        EXPECT_EQ(report.Cells.at({6, 3}).Value, 1234567);
        EXPECT_EQ(report.Cells.at({6, 3}).Style.NumberFormat, "0");
        EXPECT_EQ(report.Cells.at({5, 2}).Type, TXlsCell::TextCell);
        // Border entry 3 being 1 is what marks this value cell as ruled.
        EXPECT_EQ(report.Cells.at({6, 3}).Style.Border[3], 1);  // ruled
        EXPECT_EQ(report.SheetName, "Sheet1");
        EXPECT_FALSE(report.FrozenAt.has_value());
    }
    // With k legend rows the header is row 4 + k.
    DeviceScope device({{"1-0:1.8.0*255", 3, "Energy"}, {"0-0:1.0.0*255", 8, "Clock"}});
    TExcelReport report;
    // Two legend rows give 4 + 2 = 6: caption 1, blank 2, legend 3 and 4, blank 5, header 6. The
    // legend follows column order, so the clock comes before the energy even though the energy was
    // listed first. Records start at 6 + 3 = 9.
    EXPECT_EQ(WriteProfileXlsReport(report, table, &p.meter), 6);
    EXPECT_EQ(Text(report, 3, 1), "0-0:1.0.0*255, 8, 2");
    EXPECT_EQ(Text(report, 3, 2), "Clock");
    EXPECT_EQ(Text(report, 4, 2), "Energy");
    EXPECT_EQ(Text(report, 5, 1), "<none>");
    EXPECT_EQ(Text(report, 6, 1), "Parameter");
    EXPECT_EQ(Text(report, 9, 1), "1");

    TestHost log;
    ScopedHost installed(log);
    TempDir dir;
    EXPECT_TRUE(SaveProfileXlsReport(table, &p.meter, dir.file("p.xlsx")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("p.xlsx")));
    // The failing save logs "Save error" once; the successful save before it logs nothing.
    EXPECT_FALSE(SaveProfileXlsReport(table, &p.meter, dir.file("none/p.xlsx")));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "Save error");
}

// Thirty columns run past column Z, the 26th. With a null meter there is no legend, so the header
// is row 3 and the single value row, with no frame rows, is row 4; at({3, 29}) is that row's 30th
// cell.
TEST(ProfileReport, SpreadsheetPastColumnZ) {
    TPageTable table;
    table.Caption = "C";
    for (int c = 0; c < 30; ++c) table.Columns.push_back("H" + std::to_string(c));
    table.Rows.push_back(std::vector<std::string>(30, "v"));
    TExcelReport report;
    WriteProfileXlsReport(report, table, nullptr);
    EXPECT_EQ(Text(report, 3, 30), "H29");
    EXPECT_EQ(Text(report, 4, 30), "v");
    EXPECT_EQ(report.Cells.at({3, 29}).Style.Border[2], 1);
}
