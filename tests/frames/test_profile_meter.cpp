// The load-profile page against the test meter over loopback TCP: reads
// of all records, by date range and by record range, with and without a
// column choice, into the page's records; the text and spreadsheet reports
// of a read; the rows the chart window draws from it.

#include <gtest/gtest.h>

#include "../e2e/E2e_support.h"
#include "../model/Model_test_util.h"
#include "Dlg_chart_data.h"
#include "Excel_report.h"
#include "Meter_sim.h"
#include "Profile_page.h"
#include "Profile_report.h"
#include "Profile_meter_page.h"
#include "Profile_test_util.h"
#include "Text_codec.h"
#include "User_frame_worker.h"

using namespace profile_test;

namespace {

TProfileSelection Period(const TProfileStamp& from, const TProfileStamp& to) {
    TProfileSelection s;
    s.Mode = kReadPeriod;
    s.From = from;
    s.To = to;
    return s;
}

TProfileSelection Entries(int from, int to) {
    TProfileSelection s;
    s.Mode = kReadEntries;
    s.EntryFrom = from;
    s.EntryTo = to;
    return s;
}

// The text of column c of meter row `index` as the page shows it: the clock
// as date, weekday, time and season; the status; four energies with units.
std::string Expected(const meter_sim::MeterConfig& config, uint32_t index, size_t c) {
    const meter_sim::ProfileRow r = meter_sim::LoadProfileRow(config, index);
    switch (c) {
    case 0: {
        const std::string t = meter_sim::FormatLocalTime(r.time);  // YYYY-MM-DD HH:MM:SS
        return t.substr(8, 2) + "." + t.substr(5, 2) + "." + t.substr(0, 4);  // compared as a prefix
    }
    case 1: return std::to_string(r.status);
    case 2: return std::to_string(r.activeImport) + " W·h";
    case 3: return std::to_string(r.activeExport) + " W·h";
    case 4: return std::to_string(r.reactiveImport) + " var·h";
    default: return std::to_string(r.reactiveExport) + " var·h";
    }
}

// The records of the page are meter rows first..first+count-1, with cells
// for the given columns.
void ExpectRecords(const MeterPage& p, uint32_t first, size_t count, const std::vector<size_t>& columns) {
    const auto cells = Cells(*p.frame);
    ASSERT_EQ(cells.size(), count * columns.size());
    for (size_t k = 0; k < count; ++k)
        for (size_t c = 0; c < columns.size(); ++c) {
            const TParamElement& cell = *cells[k * columns.size() + c];
            ASSERT_EQ(cell.Title, std::to_string(k + 1));
            ASSERT_EQ(cell.CellColumn, static_cast<int>(c));
            const std::string expected = Expected(p.Meter(), first + static_cast<uint32_t>(k), columns[c]);
            if (columns[c] == 0)
                ASSERT_EQ(cell.ValueText.substr(0, expected.size()), expected) << "record " << k + 1;
            else
                ASSERT_EQ(cell.ValueText, expected) << "record " << k + 1 << ", column " << columns[c] + 1;
        }
}

TColumnBits Choice(size_t count, std::initializer_list<size_t> chosen) {
    TColumnBits bits(count);
    for (size_t i : chosen) bits.Set(i, true);
    return bits;
}

const std::vector<size_t> kEveryColumn = {0, 1, 2, 3, 4, 5};

}  // namespace

TEST(ProfileMeter, AllRecordsThenByDateRangeWithColumns) {
    MeterPage p;
    p.Read(TProfileSelection());
    EXPECT_EQ(Row(*p.frame, 2)->ErrorText, "");
    EXPECT_EQ(p.page.Columns.size(), 6u);
    ExpectRecords(p, 0, 1000, kEveryColumn);
    EXPECT_EQ(Cells(*p.frame)[0]->ValueText, "01.01.2024 Mo 00:00:00:00 [W]");

    // 2 January 10:00 to 12:15: rows 136 to 145, every column.
    const TProfileStamp from{2024, 1, 2, 10, 0, 0, 0}, to{2024, 1, 2, 12, 15, 0, 0};
    p.Read(Period(from, to));
    ExpectRecords(p, 136, 10, kEveryColumn);

    // The status and the active import only: the reply holds those two.
    ASSERT_TRUE(p.page.ApplyColumnChoice(Choice(6, {1, 2})));
    p.Read(Period(from, to));
    ExpectRecords(p, 136, 10, {1, 2});
    EXPECT_EQ(p.page.ParamColumn(*Cells(*p.frame)[1]), "1-0:1.8.0*255, 3, 2");

    // A window over the end of the buffer; one before its first row.
    p.Read(Period({2024, 1, 11, 9, 30, 0, 0}, {2024, 1, 12, 0, 0, 0, 0}));
    ExpectRecords(p, 998, 2, {1, 2});
    p.Read(Period({2023, 12, 31, 0, 0, 0, 0}, {2023, 12, 31, 23, 59, 59, 0}));
    EXPECT_TRUE(Cells(*p.frame).empty());
    EXPECT_EQ(p.frame->Params.size(), 2u);
}

TEST(ProfileMeter, ByRecordRangeWithColumns) {
    MeterPage p;
    // Records 991 to the last, every column (the capture objects are read
    // first in the frame, so even the first read knows them).
    p.Read(Entries(991, 0));
    ExpectRecords(p, 990, 10, kEveryColumn);
    // Records 5 to 7 of the energies 3 and 4: the reply holds columns 3 to 4.
    ASSERT_TRUE(p.page.ApplyColumnChoice(Choice(6, {2, 3})));
    p.Read(Entries(5, 7));
    EXPECT_EQ(p.page.FromSelectedValue, 3);
    EXPECT_EQ(p.page.ToSelectedValue, 4);
    ExpectRecords(p, 4, 3, {2, 3});
    // The status and the active export: the reply holds columns 2 to 4 and
    // the one between is skipped.
    ASSERT_TRUE(p.page.ApplyColumnChoice(Choice(6, {1, 3})));
    p.Read(Entries(1, 2));
    ExpectRecords(p, 0, 2, {1, 3});
    // A first record beyond the last: none.
    p.Read(Entries(1001, 1005));
    EXPECT_TRUE(Cells(*p.frame).empty());
}

TEST(ProfileMeter, ReportsOfARead) {
    DeviceScope device({{"1-0:1.8.0*255", 3, "Active energy import"}});
    MeterPage p(50);
    p.session.profile.DeviceID = DeviceScope::kDevice;
    p.Read(Entries(1, 3));
    const TPageTable table = FrameTable(p.page);
    ASSERT_EQ(table.Columns.size(), 8u);  // Parameter, Value, six columns
    ASSERT_EQ(table.Rows.size(), 5u);

    const std::vector<std::string> lines = ProfileTextReport(table, &p.session.profile);
    ASSERT_EQ(lines.size(), 2u + 2u + 3u + 5u + 1u);
    EXPECT_EQ(lines[2], "1-0:1.8.0*255, 3, 2 - Active energy import");
    EXPECT_EQ(lines[5].substr(0, 4), "| Pa");
    const std::string& record2 = lines[10];
    EXPECT_EQ(record2.substr(0, 4), "| 2 ");
    EXPECT_NE(record2.find("| " + Expected(p.Meter(), 1, 2) + " "), std::string::npos);
    for (const std::string& l : std::vector<std::string>(lines.begin() + 4, lines.end()))
        EXPECT_EQ(textcodec::Utf8ToUtf16(l).size(), textcodec::Utf8ToUtf16(lines[4]).size()) << l;

    // Legend in row 3, header in row 5, records in rows 8 to 10.
    TExcelReport report;
    EXPECT_EQ(WriteProfileXlsReport(report, table, &p.session.profile), 5);
    auto text = [&report](int row, int column) {
        auto it = report.Cells.find({row - 1, column - 1});
        return it == report.Cells.end() ? std::string("<none>") : it->second.Text;
    };
    EXPECT_EQ(text(3, 2), "Active energy import");
    EXPECT_EQ(text(5, 4), "0-0:96.10.1*255, 1, 2");
    EXPECT_EQ(text(9, 1), "2");
    EXPECT_EQ(text(9, 5), Expected(p.Meter(), 1, 2));
    EXPECT_EQ(text(11, 1), "<none>");
}

TEST(ProfileMeter, ChartRowsOfARead) {
    SeparatorScope point(U'.');
    MeterPage p;
    p.Read(Period({2024, 1, 2, 10, 0, 0, 0}, {2024, 1, 2, 12, 15, 0, 0}));
    TChartData chart("Load profile:");
    ASSERT_TRUE(chart.LoadFrame(&p.session.profile, p.frame.get()));
    // The frame's own rows are locked: no curves of their own. One curve per
    // column, one point per record.
    ASSERT_EQ(chart.Series().size(), 6u);
    EXPECT_EQ(chart.Series()[2].Title, "1-0:1.8.0*255, 3, 2");
    ASSERT_EQ(chart.Series()[2].Y.size(), 10u);
    EXPECT_EQ(chart.Series()[2].Y[0], meter_sim::LoadProfileRow(p.Meter(), 136).activeImport);
    EXPECT_EQ(chart.Series()[2].Labels[0], Expected(p.Meter(), 136, 2));
    EXPECT_EQ(chart.AxisLabel(0), "02.01.2024\n10:00:00:00");
    EXPECT_EQ(chart.AxisLabel(9), "02.01.2024\n12:15:00:00");

    // Columns 2 and 3 chosen: a rebuild with two curves.
    ASSERT_TRUE(p.page.ApplyColumnChoice(Choice(6, {2, 3})));
    p.Read(Entries(1, 4));
    EXPECT_TRUE(chart.LoadFrame(&p.session.profile, p.frame.get()));
    ASSERT_EQ(chart.Series().size(), 2u);
    EXPECT_EQ(chart.Series()[1].Title, "1-0:2.8.0*255, 3, 2");
    EXPECT_EQ(chart.Series()[1].Y.size(), 4u);
}
