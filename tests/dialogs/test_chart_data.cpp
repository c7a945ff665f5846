// The chart window's data: curves from a frame's parameters and from a
// load profile's cells, points appended per load, rebuilds, the legend,
// axis labels (dates, times, date-times without deviation or status),
// hints, the value of a text, the vertical range, steps and settings.

#include <gtest/gtest.h>

#include "../frames/Profile_test_util.h"
#include "Chart_test_util.h"
#include "../model/Model_test_util.h"
#include "Dlg_chart_data.h"
#include "Language.h"

using namespace profile_test;
using chart_test::Cell;
using chart_test::Plain;

namespace {

// Copies the Y values of one curve; at() throws on a curve index that does not exist.
std::vector<double> Ys(const TChartData& c, size_t series) { return c.Series().at(series).Y; }

}  // namespace

TEST(ChartData, TitleAndCaption) {
    // One trailing colon is dropped from the title: "a::" keeps "a:". The caption prefixes "Graph
    // - ".
    EXPECT_EQ(TChartData("Load profile:").Title(), "Load profile");
    EXPECT_EQ(TChartData("Load profile:").Caption(), "Graph - Load profile");
    EXPECT_EQ(TChartData("Frame").Title(), "Frame");
    EXPECT_EQ(TChartData("a::").Title(), "a:");
}

TEST(ChartData, PlainParametersGrowOnePointPerLoad) {
    SeparatorScope point(U'.');
    TProfileElement meter;
    TFrameElement frame;
    frame.Params.push_back(Plain(kImportLn, 3, 2, "1"));
    frame.Params.push_back(Plain(kExportLn, 3, 2, "2"));
    frame.Params.push_back(Plain(kVoltageLn, 3, 2, "3"));
    TChartData chart("F");
    // Without a meter or a frame, loading returns false and builds nothing; the reference curve is
    // -1 while there are no curves.
    EXPECT_FALSE(chart.LoadFrame(nullptr, &frame));
    EXPECT_FALSE(chart.LoadFrame(&meter, nullptr));
    EXPECT_TRUE(chart.Series().empty());
    EXPECT_EQ(chart.RefSeries(), -1);
    for (int read = 0; read < 5; ++read) {
        // On read r, parameter i holds r*10+i, so curve 1 grows 1, 11, 21, 31, 41.
        for (size_t i = 0; i < 3; ++i) frame.Params[i]->ValueText = std::to_string(read * 10 + static_cast<int>(i));
        // Only the first load builds the curves and returns true; later loads of the same
        // parameters append one point per curve and return false.
        EXPECT_EQ(chart.LoadFrame(&meter, &frame), read == 0);
    }
    ASSERT_EQ(chart.Series().size(), 3u);
    EXPECT_EQ(Ys(chart, 1), (std::vector<double>{1, 11, 21, 31, 41}));
    // A curve's title is "OBIS, class, attribute".
    EXPECT_EQ(chart.Series()[2].Title, "1-0:32.7.0*255, 3, 2");
    ASSERT_EQ(chart.Legend().size(), 3u);
    // Curves and legend rows start hidden, and the first curve becomes the reference.
    for (const TLegendNodeData& row : chart.Legend()) EXPECT_FALSE(row.Visible);
    for (const TChartSeries& s : chart.Series()) EXPECT_FALSE(s.Visible);
    EXPECT_EQ(chart.RefSeries(), 0);
    // SetVisible changes the curve and its legend row together.
    chart.SetVisible(1, true);
    EXPECT_TRUE(chart.Series()[1].Visible);
    EXPECT_TRUE(chart.Legend()[1].Visible);
}

TEST(ChartData, ValueOfAText) {
    {
        SeparatorScope point(U'.');
        struct Case {
            const char* text;
            double value;
            bool ok;
        } cases[] = {{"12.5 kWh", 12.5, true}, {" 12", 0, false}, {"abc", 0, false}, {"-3", -3, true},
                     {"+4 V", 4, true},       {"1e3", 1000, true}, {"inf", 0, false}, {"nan", 0, false},
                     {"", 0, false},          {"12,5", 0, false},  {"02.01.2024 xx 10:00:00", 0, false}};
        for (const Case& c : cases) {
            // ok starts opposite to the expected flag, so each case proves that ValueOf wrote it.
            bool ok = !c.ok;
            // A leading number with a trailing unit is read; a leading space, inf, nan, an empty
            // text or a date-time is refused with value 0.
            EXPECT_EQ(TChartData::ValueOf(c.text, &ok), c.value) << c.text;
            EXPECT_EQ(ok, c.ok) << c.text;
        }
    }
    SeparatorScope comma(U',');
    // With a comma separator "230,1 V" reads 230.1, while "12.5 kWh" gives 0.
    EXPECT_EQ(TChartData::ValueOf("230,1 V"), 230.1);
    EXPECT_EQ(TChartData::ValueOf("12.5 kWh"), 0);
}

TEST(ChartData, WhatIsCharted) {
    SeparatorScope point(U'.');
    TProfileElement meter;
    TFrameElement frame;
    frame.Params.push_back(Plain(kImportLn, 3, 2, "1"));
    // Locked plain parameters, class 0, attribute 0 and null entries are skipped; of seven entries
    // only three become curves, in frame order.
    frame.Params.push_back(Plain(kExportLn, 3, 2, "9", kParamUserEnabled | kParamLocked));  // locked: none
    frame.Params.push_back(Plain(kStatusLn, 0, 2, "9"));                                  // class 0: none
    frame.Params.push_back(Plain(kStatusLn, 1, 0, "9"));                                  // attribute 0: none
    frame.Params.push_back(nullptr);
    frame.Params.push_back(Plain(kVoltageLn, 3, 2, "2"));
    frame.Params.push_back(Cell(kClockLn, 0, 0, "3"));  // a cell, charted though locked
    TChartData chart("F");
    chart.LoadFrame(&meter, &frame);
    ASSERT_EQ(chart.Series().size(), 3u);
    EXPECT_EQ(Ys(chart, 0), std::vector<double>{1});
    EXPECT_EQ(Ys(chart, 1), std::vector<double>{2});
    EXPECT_EQ(Ys(chart, 2), std::vector<double>{3});
}

TEST(ChartData, ProfileColumnsAfterThePlainCurves) {
    SeparatorScope point(U'.');
    TProfileElement meter;
    TFrameElement frame;
    frame.Params.push_back(Plain(kImportLn, 3, 2, "100"));
    frame.Params.push_back(Plain(kExportLn, 3, 2, "200"));
    // Cell(ln, column, record, text) with the column also in the OBIS code's fifth byte, so record
    // k of column c holds k*10+c.
    auto addRecords = [&frame](int records, int columns) {
        for (int k = 0; k < records; ++k)
            for (int c = 0; c < columns; ++c) {
                Ln ln = kVoltageLn;
                ln[4] = static_cast<uint8_t>(c);
                frame.Params.push_back(Cell(ln, c, k, std::to_string(k * 10 + c)));
            }
    };
    addRecords(10, 4);
    TChartData chart("P");
    EXPECT_TRUE(chart.LoadFrame(&meter, &frame));
    // The two plain parameters come first, then one curve per column: 2 + 4 = 6.
    ASSERT_EQ(chart.Series().size(), 6u);
    EXPECT_EQ(Ys(chart, 0), std::vector<double>{100});
    EXPECT_EQ(chart.Series()[3].Y.size(), 10u);
    // Curve 3 is column 1, and its fifth point is record 4: 4*10+1 = 41.
    EXPECT_EQ(chart.Series()[3].Y[4], 41);
    EXPECT_EQ(chart.Series()[5].Title, "1-0:32.7.3*255, 3, 2");

    // More records alone append points; the reference curve and the ticks stay.
    chart.SetRefSeries(3);
    chart.SetVisible(2, true);
    // Cutting back to two keeps the plain parameters and drops the cells before new records are
    // added.
    frame.Params.resize(2);
    addRecords(3, 4);
    // The same columns again: points are appended, 10 + 3 = 13 per column, and the plain curves
    // get their second point.
    EXPECT_FALSE(chart.LoadFrame(&meter, &frame));
    EXPECT_EQ(chart.Series()[3].Y.size(), 13u);
    EXPECT_EQ(chart.Series()[0].Y.size(), 2u);
    EXPECT_EQ(chart.RefSeries(), 3);
    EXPECT_TRUE(chart.Legend()[2].Visible);

    // Another set of shown columns rebuilds everything with the new values.
    frame.Params.resize(2);
    addRecords(2, 3);
    // Three columns instead of four rebuild the chart from this load alone: five curves, the plain
    // curves back to one point, the reference back to 0 and every curve hidden again.
    EXPECT_TRUE(chart.LoadFrame(&meter, &frame));
    ASSERT_EQ(chart.Series().size(), 5u);
    EXPECT_EQ(Ys(chart, 0), std::vector<double>{100});
    EXPECT_EQ(chart.Series()[4].Y.size(), 2u);
    EXPECT_EQ(chart.RefSeries(), 0);
    for (const TLegendNodeData& row : chart.Legend()) EXPECT_FALSE(row.Visible);
}

TEST(ChartData, AxisLabels) {
    TProfileElement meter;
    TFrameElement frame;
    TChartData chart("P");
    EXPECT_EQ(chart.AxisLabel(0), "???");
    frame.Params.push_back(Cell(kClockLn, 0, 0, "02.01.2024 Tu 10:00:00:00 [W]"));
    // The day "xx" and no deviation or status still make a date-time, split into the date and the
    // time on two lines.
    frame.Params.push_back(Cell(kClockLn, 0, 1, "02.01.2024 xx 10:15:00"));  // no deviation or status
    frame.Params.push_back(Cell(kClockLn, 0, 2, "03.01.2024"));
    // A time alone gets ":xx" appended; a date alone stays as it is.
    frame.Params.push_back(Cell(kClockLn, 0, 3, "10:20"));
    // Texts that are no date or time, a number or twelve characters, are shown unchanged.
    frame.Params.push_back(Cell(kClockLn, 0, 4, "12.5 kWh"));
    frame.Params.push_back(Cell(kClockLn, 0, 5, "<7,232,1,3,255,0,0,0,255,128,0,255>"));
    frame.Params.push_back(Cell(kClockLn, 0, 6, "123456789012"));  // twelve characters: no date-time
    chart.LoadFrame(&meter, &frame);
    EXPECT_EQ(chart.AxisLabel(0), "02.01.2024\n10:00:00:00");
    EXPECT_EQ(chart.AxisLabel(1), "02.01.2024\n10:15:00");
    EXPECT_EQ(chart.AxisLabel(2), "03.01.2024");
    EXPECT_EQ(chart.AxisLabel(3), "10:20:xx");
    EXPECT_EQ(chart.AxisLabel(4), "12.5 kWh");
    EXPECT_EQ(chart.AxisLabel(5), "03.01.2024\n00:00:00");
    EXPECT_EQ(chart.AxisLabel(6), "123456789012");
    EXPECT_EQ(chart.AxisLabel(7), "???");
    EXPECT_EQ(chart.AxisLabel(-1), "???");
}

TEST(ChartData, Hints) {
    // The device scope supplies a description only for the import register, so only that curve's
    // legend text gains " - description".
    DeviceScope device({{"1-0:1.8.0*255", 3, "Active energy import"}});
    TProfileElement meter;
    meter.DeviceID = DeviceScope::kDevice;
    TFrameElement frame;
    for (int k = 0; k < 3; ++k) {
        frame.Params.push_back(Cell(kClockLn, 0, k, "t" + std::to_string(k)));
        frame.Params.back()->ClassId = 8;
        frame.Params.push_back(Cell(kImportLn, 1, k, std::to_string(k) + " Wh"));
    }
    TChartData chart("P");
    chart.LoadFrame(&meter, &frame);
    EXPECT_EQ(chart.Legend()[1].Text, "1-0:1.8.0*255, 3, 2 - Active energy import");
    EXPECT_EQ(chart.Legend()[0].Text, "0-0:1.0.0*255, 8, 2");
    // Hint lines are separated by \r and the class number is followed by its class name; an index
    // beyond the legend gives an empty hint.
    EXPECT_EQ(chart.LegendHint(1), ": Active energy import \rOBIS: 1-0:1.8.0*255 \rCLASS: 3 (Register) \rATTR: 2 ");
    EXPECT_EQ(chart.LegendHint(0), "OBIS: 0-0:1.0.0*255 \rCLASS: 8 (Clock) \rATTR: 2 ");
    EXPECT_EQ(chart.LegendHint(5), "");

    // Over the chart: every shown curve with a point there, blocks apart.
    EXPECT_EQ(chart.ChartHint(1.7), "");
    chart.SetVisible(0, true);
    chart.SetVisible(1, true);
    // x is cut toward zero to a point index: 1.7 gives point 1 of each shown curve, each block
    // with its X and Y text, blocks separated by an empty line.
    EXPECT_EQ(chart.ChartHint(1.7),
              "OBIS: 0-0:1.0.0*255, 8, 2\rX: t1\rY: t1\r\r: Active energy import\rOBIS: 1-0:1.8.0*255, 3, 2\rX: t1\rY: 1 Wh");
    // 3.0 is past the last of three points, and -1.5 cuts to -1, so both hints are empty.
    EXPECT_EQ(chart.ChartHint(3.0), "");
    EXPECT_EQ(chart.ChartHint(-1.5), "");
    EXPECT_NE(chart.ChartHint(-0.5), "");  // cut toward zero: point 0
}

TEST(ChartData, RangeStepsAndSettings) {
    SeparatorScope point(U'.');
    TProfileElement meter;
    TFrameElement frame;
    for (const char* v : {"5", "7", "6"}) frame.Params.push_back(Cell(kImportLn, 0, 0, v));
    for (const char* v : {"-2", "1", "0"}) frame.Params.push_back(Cell(kExportLn, 1, 0, v));
    TChartData chart("P");
    chart.LoadFrame(&meter, &frame);
    // Nothing shown: 0 to 1. Positive data start at 0; negative ones below.
    EXPECT_EQ(chart.YRange().Min, 0);
    EXPECT_EQ(chart.YRange().Max, 1);
    chart.SetVisible(0, true);
    EXPECT_EQ(chart.YRange().Min, 0);
    EXPECT_EQ(chart.YRange().Max, 7);
    chart.SetVisible(1, true);
    EXPECT_EQ(chart.YRange().Min, -2);

    // Each value is held until the next x, then the curve jumps: values 5, 7, 6 give five points,
    // and the last value is not extended.
    EXPECT_EQ(chart.StepPoints(0),
              (std::vector<std::pair<double, double>>{{0, 5}, {1, 5}, {1, 7}, {2, 7}, {2, 6}}));
    // A curve index that does not exist gives no points.
    EXPECT_TRUE(chart.StepPoints(9).empty());

    struct Case {
        TChartType type;
        bool stairs;
        bool drawsStairs;
        int width;
    } cases[] = {{TChartType::Area, true, true, 1},      {TChartType::Bar, true, false, 0},
                 {TChartType::FastLine, true, true, 2},  {TChartType::Line, false, false, 2},
                 {TChartType::Point, true, false, 1}};
    for (const Case& c : cases) {
        chart.Type = c.type;
        chart.Stairs = c.stairs;
        EXPECT_EQ(chart.DrawsStairs(), c.drawsStairs) << static_cast<int>(c.type);
        EXPECT_EQ(chart.LineWidth(), c.width) << static_cast<int>(c.type);
        EXPECT_EQ(chart.Series().size(), 2u);  // the type changes nothing of the data
    }
}

TEST(ChartData, PlainTextStaysPlain) {
    // The characters <, >, & and " are escaped so a value is shown as written; text without them
    // is returned as it is.
    EXPECT_EQ(PlainTextAsRichText("<b>x</b> & \"y\""), "&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;");
    EXPECT_EQ(PlainTextAsRichText("230 V"), "230 V");
}
