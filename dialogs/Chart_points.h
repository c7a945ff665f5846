#pragma once
// What the chart window hands to the plot, without widgets: the points of a
// curve reduced to what a plot of so many pixels can show, and the places of
// the labels of the horizontal axis.
//
// A load profile gives curves of ten thousand points and more; drawn as
// they are, an area or a point cloud of that size takes a noticeable time
// at every repaint. A line keeps, in every pixel column, its first, lowest,
// highest and last point (in their order), which draws the same picture;
// points keep one point per pixel. Points are (X, Y) pairs with X rising.

#include <utility>
#include <vector>

using TPlotPoints = std::vector<std::pair<double, double>>;

// The part of a line over [xFrom, xTo], with the nearest point outside each
// end (so that the line runs to the plot's edges), reduced for a plot of
// `columns` pixels. Nothing is dropped while there are at most four points
// per column.
TPlotPoints ReduceLine(const TPlotPoints& points, double xFrom, double xTo, int columns);

// The points over [xFrom, xTo], one per pixel of a plot of columns x rows
// showing [yFrom, yTo] (points above or below the plot each keep their
// column's top or bottom pixel row).
TPlotPoints ReduceScatter(const TPlotPoints& points, double xFrom, double xTo, int columns, double yFrom,
                          double yTo, int rows);

// The ends and ticks of the vertical axis over [low, high]: the ends are
// multiples of a step of 1, 2 or 5 times a power of ten, the least such step
// that needs no more than maxTicks ticks (at least 2). A range starting at 0
// starts the axis at 0.
struct TAxisSteps {
    double Min = 0;
    double Max = 1;
    int Ticks = 2;
};
TAxisSteps NiceAxis(double low, double high, int maxTicks);

// The point indexes the horizontal axis labels over [xFrom, xTo] on a plot
// of plotWidth pixels, when a label takes labelWidth pixels: every step-th
// index, the step being the least of 1, 2, 5, 10, 20, 50, ... that keeps
// the labels apart. Empty for an empty range or plot.
std::vector<long> LabelPositions(double xFrom, double xTo, double plotWidth, double labelWidth);
