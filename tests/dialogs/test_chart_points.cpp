// The chart's plot points and label places: a long line reduced per pixel
// column keeps every column's first, lowest, highest and last point and the
// neighbours outside the range; short lines and ranges are kept whole;
// points keep one per pixel; labels are spaced so that they do not touch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Chart_points.h"

namespace {

TPlotPoints Saw(size_t n) {
    TPlotPoints p;
    for (size_t i = 0; i < n; ++i) p.emplace_back(static_cast<double>(i), static_cast<double>((i * 37) % 101));
    return p;
}

// The highest and lowest value of the points whose x lies in [from, to).
std::pair<double, double> Extremes(const TPlotPoints& points, double from, double to) {
    double low = INFINITY, high = -INFINITY;
    for (const auto& [x, y] : points)
        if (x >= from && x < to) {
            low = std::min(low, y);
            high = std::max(high, y);
        }
    return {low, high};
}

}  // namespace

TEST(ChartPoints, ShortLinesAndRangesAreKeptWhole) {
    const TPlotPoints line = Saw(100);
    EXPECT_EQ(ReduceLine(line, 0, 99, 800), line);
    // A range inside the line: its points and one neighbour on each side.
    const TPlotPoints part = ReduceLine(line, 10.5, 20.5, 800);
    ASSERT_EQ(part.size(), 12u);
    EXPECT_EQ(part.front().first, 10);
    EXPECT_EQ(part.back().first, 21);
    EXPECT_TRUE(ReduceLine({}, 0, 1, 10).empty());
    EXPECT_TRUE(ReduceLine(line, 5, 4, 10).empty());
    // No plot width yet: nothing dropped.
    EXPECT_EQ(ReduceLine(line, 0, 99, 0), line);
}

TEST(ChartPoints, LongLineKeepsEveryColumnsExtremes) {
    const TPlotPoints line = Saw(20000);
    for (const auto& [from, to, columns] : std::vector<std::tuple<double, double, int>>{
             {0, 19999, 800}, {1000.5, 9000.25, 333}, {0, 19999, 1}}) {
        const TPlotPoints reduced = ReduceLine(line, from, to, columns);
        ASSERT_LE(reduced.size(), 4u * static_cast<size_t>(columns) + 2) << columns;
        // A subsequence of the line, x still rising.
        EXPECT_TRUE(std::includes(line.begin(), line.end(), reduced.begin(), reduced.end())) << columns;
        // Every column shows the same lowest and highest value.
        const double width = (to - from) / columns;
        for (int c = 0; c < columns; c += std::max(1, columns / 50)) {
            const double a = from + c * width, b = c + 1 == columns ? to + 1e-9 : a + width;
            EXPECT_EQ(Extremes(reduced, a, b), Extremes(line, a, b)) << columns << " column " << c;
        }
    }
}

TEST(ChartPoints, StepsStayStepsWhenReduced) {
    // Steps of a stair curve: the reduced curve still only runs flat or
    // straight up and down.
    TPlotPoints steps;
    for (size_t i = 0; i < 5000; ++i) {
        const double y = static_cast<double>((i * 7) % 13);
        if (i > 0) steps.emplace_back(static_cast<double>(i), steps.back().second);
        steps.emplace_back(static_cast<double>(i), y);
    }
    const TPlotPoints reduced = ReduceLine(steps, 0, 4999, 4000);  // few enough: whole
    EXPECT_EQ(reduced, steps);
    const TPlotPoints fewer = ReduceLine(steps, 0, 4999, 100);
    EXPECT_LE(fewer.size(), 402u);
    EXPECT_EQ(fewer.front(), steps.front());
    EXPECT_EQ(fewer.back(), steps.back());
}

TEST(ChartPoints, ScatterKeepsOnePointPerPixel) {
    TPlotPoints points;
    for (int i = 0; i < 1000; ++i) points.emplace_back(i, i % 2 ? 0.0 : 10.0);
    // 10 columns, 2 rows: in each column one low and one high point.
    const TPlotPoints reduced = ReduceScatter(points, 0, 999, 10, 0, 10, 2);
    ASSERT_EQ(reduced.size(), 20u);
    EXPECT_EQ(reduced[0], (std::pair<double, double>{0, 10}));
    EXPECT_EQ(reduced[1], (std::pair<double, double>{1, 0}));
    // Outside the range: dropped; above the plot: its top row.
    const TPlotPoints column = ReduceScatter(points, 100, 109, 1, 0, 5, 4);
    EXPECT_EQ(column, (TPlotPoints{{100, 10}, {101, 0}}));
    EXPECT_EQ(ReduceScatter(points, 100, 101, 0, 0, 5, 4).size(), 2u);
}

TEST(ChartPoints, LabelsStandApart) {
    struct Case {
        double from, to, width, label;
        long first, step, count;
    } cases[] = {
        {0, 9, 900, 50, 0, 1, 10},          // room for every point
        {0, 9999, 800, 70, 0, 1000, 10},    // 0.08 px per point: every 1000th
        {0, 9999, 800, 90, 0, 2000, 5},
        {250.5, 300, 500, 40, 255, 5, 10},   // every fifth point
        {-0.5, 4.5, 500, 40, 0, 1, 5},      // bars: from -0.5
    };
    for (const Case& c : cases) {
        const std::vector<long> p = LabelPositions(c.from, c.to, c.width, c.label);
        ASSERT_EQ(static_cast<long>(p.size()), c.count) << c.to << " " << c.label;
        EXPECT_EQ(p.front(), c.first);
        if (p.size() > 1) {
            EXPECT_EQ(p[1] - p[0], c.step);
            EXPECT_GE((p[1] - p[0]) * c.width / (c.to - c.from), c.label);
        }
    }
    EXPECT_TRUE(LabelPositions(0, 10, 0, 50).empty());
    EXPECT_TRUE(LabelPositions(5, 4, 100, 50).empty());
    EXPECT_EQ(LabelPositions(0, 1e15, 800, 80).size(), 11u);  // a huge range: a huge step
}

TEST(ChartPoints, VerticalAxisEndsOnRoundSteps) {
    struct Case {
        double low, high;
        int maxTicks;
        double min, max;
        int ticks;
    } cases[] = {
        {0, 2300000, 8, 0, 2500000, 6},  // step 500000
        {0, 7, 11, 0, 7, 8},             // step 1
        {0, 7, 3, 0, 10, 3},             // step 5
        {-35.5, 112, 9, -40, 120, 9},    // below 0: down to a step
        {-35.5, 112, 8, -50, 150, 5},
        {0, 1, 6, 0, 1, 6},              // step 0.2
        {5, 5, 5, 5, 6, 3},              // an empty range: one unit
        {0, 0.000123, 5, 0, 0.00015, 4}, // small steps
    };
    for (const Case& c : cases) {
        const TAxisSteps a = NiceAxis(c.low, c.high, c.maxTicks);
        EXPECT_NEAR(a.Min, c.min, 1e-12) << c.low << ".." << c.high;
        EXPECT_NEAR(a.Max, c.max, 1e-9) << c.low << ".." << c.high;
        EXPECT_EQ(a.Ticks, c.ticks) << c.low << ".." << c.high;
        EXPECT_LE(a.Min, c.low);
        EXPECT_GE(a.Max, c.high);
    }
}
