#pragma once
// What the chart window draws, without its widgets: the curves of a frame
// (one per charted parameter of a frame of parameters, one per shown column
// of a load profile), their points, the legend rows, the reference curve
// whose labels name the horizontal axis, the axis labels, the hints and the
// drawing settings. The window (Qt Charts) draws from it.
//
// A parameter is charted when it has a class id and an attribute and is a
// load-profile cell (kind 204) or not locked. Plain parameters get one curve
// each in list order; the cells of a profile fall onto one curve per column
// after the curves of the parameters before them. Every load appends one
// point per charted parameter (X = its place on the curve, Y = the number its
// value text starts with, label = the whole text); a load that needs another
// number of curves builds them anew: hidden, reference curve 0.
//
// Texts given out here are plain text (titles and hints come from meters
// and files): a view that shows them in a rich-text capable field passes
// them through PlainTextAsRichText. Hint lines end with "\r", as every hint
// of the program; an axis label's two lines are joined by "\n".

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TFrameElement;
class TProfileElement;

enum class TChartType : int { Area = 0, Bar = 1, FastLine = 2, Line = 3, Point = 4 };

struct TChartSeries {
    std::string Title;                // "A-B:C.D.E*F, class id, attribute"
    std::vector<double> Y;            // point i lies at X = i
    std::vector<std::string> Labels;  // the value text of each point
    bool Visible = false;
};

struct TLegendNodeData {
    std::string Text;  // the title, " - " and the object's name when it has one
    int SeriesIndex = 0;
    bool Visible = false;
};

struct TChartRange {
    double Min = 0;
    double Max = 1;
};

class TChartData {
public:
    // title: the frame's caption; a trailing ":" is dropped.
    explicit TChartData(const std::string& title);

    const std::string& Title() const { return title_; }
    // The window caption: the translated "Graph", " - ", the title.
    std::string Caption() const;

    // Loads the frame's values (nothing when either is null). True when the
    // curves were built anew.
    bool LoadFrame(TProfileElement* meter, const TFrameElement* frame);

    const std::vector<TChartSeries>& Series() const { return series_; }
    const std::vector<TLegendNodeData>& Legend() const { return legend_; }

    // The curve whose labels name the horizontal axis; -1 none.
    int RefSeries() const { return refSeries_; }
    // Only a curve that exists can become the reference.
    void SetRefSeries(int series);
    // Ticks or unticks a legend row: its curve is shown or hidden.
    void SetVisible(size_t legendRow, bool visible);

    // Drawing settings (the window's tool bar).
    TChartType Type = TChartType::Area;
    bool Stairs = true;
    bool ThreeD = true;  // kept; the chart is drawn flat
    // Whether curves are drawn as steps, and their line width (0: the
    // type has no line).
    bool DrawsStairs() const;
    int LineWidth() const;
    // The points of a curve as steps: each value held up to the next point.
    std::vector<std::pair<double, double>> StepPoints(size_t series) const;

    // The vertical axis over the shown curves: from 0 (or the lowest value
    // when a value is negative) to the highest value (at least 1 above).
    TChartRange YRange() const;

    // The label of the horizontal axis at a point: the reference curve's
    // label there, a date-time as its date over its time, a date as the
    // date, a time as the time, any other text as it is; "???" without a
    // reference curve or point.
    std::string AxisLabel(long pointIndex) const;
    // The hints shown while Ctrl is held: over a legend row, and over the
    // chart at axis position x (every shown curve with a point there).
    std::string LegendHint(size_t legendRow) const;
    std::string ChartHint(double x) const;

    // The number a value text starts with (the part before its first blank,
    // with the locale's decimal separator); 0 and false when it is none.
    static double ValueOf(const std::string& text, bool* ok = nullptr);

private:
    std::string title_;
    TProfileElement* meter_ = nullptr;
    std::vector<TChartSeries> series_;
    std::vector<TLegendNodeData> legend_;
    int refSeries_ = -1;
};

// A plain text escaped so that a field which interprets rich text shows it
// as it is.
std::string PlainTextAsRichText(const std::string& text);
