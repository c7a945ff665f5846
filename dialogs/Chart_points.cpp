// Points and axis label places of the chart's plot (see Chart_points.h).

#include "Chart_points.h"

#include <algorithm>
#include <cmath>

namespace {

// The pixel column of x: -1 left of the range, `columns` right of it.
long Column(double x, double xFrom, double width, int columns) {
    // Example: from 0, width 10, 5 columns: x=10 gives 5, clamped to column 4; x=10.1 gives 5,
    // which is right of the range.
    if (x < xFrom) return -1;
    if (x > xFrom + width) return columns;
    // With zero width, only x equal to xFrom gets this far, and it goes to column 0.
    if (width <= 0) return 0;
    return std::min<long>(columns - 1, static_cast<long>((x - xFrom) / width * columns));
}

long Row(double y, double yFrom, double yTo, int rows) {
    // An empty or inverted y range, or y at or below yFrom, gives row 0; y at or above yTo gives
    // the top row.
    if (!(yTo > yFrom) || y <= yFrom) return 0;
    if (y >= yTo) return rows - 1;
    return std::min<long>(rows - 1, static_cast<long>((y - yFrom) / (yTo - yFrom) * rows));
}

size_t FirstFrom(const TPlotPoints& points, double x) {
    // The binary searches require the points to be sorted by x.
    return static_cast<size_t>(
        std::lower_bound(points.begin(), points.end(), x, [](const auto& p, double v) { return p.first < v; }) -
        points.begin());
}

size_t FirstAfter(const TPlotPoints& points, double x) {
    return static_cast<size_t>(
        std::upper_bound(points.begin(), points.end(), x, [](double v, const auto& p) { return v < p.first; }) -
        points.begin());
}

}  // namespace

TPlotPoints ReduceLine(const TPlotPoints& points, double xFrom, double xTo, int columns) {
    if (points.empty() || !(xTo >= xFrom)) return {};
    size_t begin = FirstFrom(points, xFrom);
    size_t end = FirstAfter(points, xTo);
    // One point on each side, just outside the range, is kept so that the line runs to the plot's
    // edges.
    if (begin > 0) --begin;
    if (end < points.size()) ++end;
    // Without columns, or with at most four points per column on average, the visible points are
    // returned as they are.
    if (columns <= 0 || end - begin <= 4 * static_cast<size_t>(columns))
        return TPlotPoints(points.begin() + static_cast<long>(begin), points.begin() + static_cast<long>(end));

    const double width = xTo - xFrom;
    TPlotPoints out;
    out.reserve(4 * static_cast<size_t>(columns) + 2);
    for (size_t i = begin; i < end;) {
        const long column = Column(points[i].first, xFrom, width, columns);
        size_t low = i, high = i, last = i;
        // The points of one column are consecutive, because the points are sorted by x.
        for (size_t j = i + 1; j < end && Column(points[j].first, xFrom, width, columns) == column; ++j) {
            if (points[j].second < points[low].second) low = j;
            if (points[j].second > points[high].second) high = j;
            last = j;
        }
        // Each column keeps its first point, its lowest and highest points in x order, and its
        // last point, with repeats dropped. Example: y values 5 1 9 3 keep all four; y values 1 5
        // 9 keep 1 and 9 only.
        size_t keep[4] = {i, std::min(low, high), std::max(low, high), last};
        for (size_t k = 0; k < 4; ++k)
            if (k == 0 || keep[k] != keep[k - 1]) out.push_back(points[keep[k]]);
        i = last + 1;
    }
    return out;
}

TPlotPoints ReduceScatter(const TPlotPoints& points, double xFrom, double xTo, int columns, double yFrom,
                          double yTo, int rows) {
    if (points.empty() || !(xTo >= xFrom)) return {};
    const size_t begin = FirstFrom(points, xFrom);
    const size_t end = FirstAfter(points, xTo);
    // Unlike ReduceLine, no outside points are added here.
    if (columns <= 0 || rows <= 0)
        return TPlotPoints(points.begin() + static_cast<long>(begin), points.begin() + static_cast<long>(end));

    TPlotPoints out;
    // `taken` marks the rows used in the current column; `touched` lists those rows, so a new
    // column resets only them.
    std::vector<char> taken(static_cast<size_t>(rows), 0);
    std::vector<long> touched;
    long column = -2;
    for (size_t i = begin; i < end; ++i) {
        const long c = Column(points[i].first, xFrom, xTo - xFrom, columns);
        if (c != column) {
            for (long r : touched) taken[static_cast<size_t>(r)] = 0;
            touched.clear();
            column = c;
        }
        const long r = Row(points[i].second, yFrom, yTo, rows);
        // Only the first point that falls in each pixel cell is kept.
        if (taken[static_cast<size_t>(r)]) continue;
        taken[static_cast<size_t>(r)] = 1;
        touched.push_back(r);
        out.push_back(points[i]);
    }
    return out;
}

std::vector<long> LabelPositions(double xFrom, double xTo, double plotWidth, double labelWidth) {
    std::vector<long> positions;
    if (!(xTo >= xFrom) || !(plotWidth > 0) || !std::isfinite(xFrom) || !std::isfinite(xTo)) return positions;
    const double perIndex = plotWidth / std::max(xTo - xFrom, 1e-9);
    const double need = std::max(labelWidth, 1.0);
    long step = 1;
    // The step runs through 1 2 5 10 20 50 and so on until its pixels reach the label width.
    // Example: 0..1000 over 500 px with a 40 px label gives a step of 100, so the labels are at 0,
    // 100, …, 1000.
    for (long decade = 1, k = 0; static_cast<double>(step) * perIndex < need && decade < 100000000000000000L; ++k) {
        static constexpr long kMantissa[3] = {1, 2, 5};
        if (k % 3 == 0 && k > 0) decade *= 10;
        step = kMantissa[k % 3] * decade;
    }
    // The first label is the first multiple of step at or above xFrom.
    const long first = static_cast<long>(std::ceil(xFrom / static_cast<double>(step))) * step;
    for (long p = first; static_cast<double>(p) <= xTo; p += step) positions.push_back(p);
    return positions;
}

TAxisSteps NiceAxis(double low, double high, int maxTicks) {
    TAxisSteps axis;
    if (!std::isfinite(low) || !std::isfinite(high)) return axis;
    // An equal or inverted range is widened to one unit above low.
    if (!(high > low)) high = low + 1;
    maxTicks = std::max(maxTicks, 2);
    // Example: 3..97 with 6 ticks gives raw 18.8 and a base of 10; 10 needs 11 ticks, so 20 is
    // chosen, giving 0..100 with 6 ticks.
    const double raw = (high - low) / (maxTicks - 1);
    double step = std::pow(10.0, std::floor(std::log10(raw)));
    for (int k = 0; k < 64; ++k) {
        static constexpr double kMantissa[3] = {1, 2, 5};
        // k/3 is integer division, so the candidates run through 1, 2 and 5 times each power of
        // ten above the base.
        const double candidate = kMantissa[k % 3] * step * std::pow(10.0, k / 3);
        const double min = std::floor(low / candidate) * candidate;
        const double max = std::ceil(high / candidate) * candidate;
        const long ticks = std::lround((max - min) / candidate) + 1;
        if (ticks <= maxTicks) {
            axis.Min = min;
            axis.Max = max;
            // At least two ticks are reported.
            axis.Ticks = static_cast<int>(std::max(ticks, 2L));
            return axis;
        }
    }
    // When none of the 64 candidates fits, the range is returned as given and Ticks keeps its
    // default.
    axis.Min = low;
    axis.Max = high;
    return axis;
}
