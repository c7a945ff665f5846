// The chart window's data (see Dlg_chart_data.h).

#include "Dlg_chart_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "Device.h"
#include "Dlms_data_type.h"
#include "Dlms_names.h"
#include "Dlmsobjectlist.h"
#include "Language.h"
#include "Logical_name.h"
#include "Profile.h"
#include "Text_codec.h"

namespace {

// A parameter is charted only with a nonzero class id and attribute index; a load-profile cell is
// charted even when locked, any other kind only while its kParamLocked flag is clear.
bool Charted(const TParamElement& p) {
    return p.ClassId != 0 && p.Index != 0 && (p.Kind == kParamKindProfileCell || !(p.Flags & kParamLocked));
}

// Walks the charted parameters with the curve each belongs to.
template <class Visit>
int WalkCharted(const TFrameElement& frame, Visit visit) {
    // next is the first free curve index; profileBase is the curve that column 0 of the profile
    // cells falls on, fixed at the first cell. Two plain parameters take curves 0 and 1, then
    // cells of columns 0 to 2 take 2, 3 and 4 in every record, and next ends at 5.
    int next = 0;
    int profileBase = -1;
    const auto walk = [&](const TParamElement& p) {
        if (!Charted(p)) return;
        int index;
        if (p.Kind == kParamKindProfileCell) {
            // Set once, so the cells of every record with the same column land on the same curve,
            // and each record adds one point per column.
            if (profileBase < 0) profileBase = next;
            index = profileBase + p.CellColumn;
            if (index < 0) return;  // a cell without its column: no curve
            // next grows past the highest column seen, so a plain parameter walked after the cells
            // gets a curve beyond them.
            next = std::max(next, index + 1);
        } else {
            index = next++;
        }
        visit(p, index);
    };
    for (const auto& p : frame.Params)
        if (p) walk(*p);
    // The cells the frame keeps apart (a load profile's records) follow.
    if (frame.RecordCells) frame.RecordCells->ForEachCell(walk);
    // The curve count, which LoadFrame compares with the curves it already has.
    return next;
}

// LegendHint parses this text back: logical name, class id and attribute, separated by ", ".
std::string SeriesTitle(const TParamElement& p) {
    return LogicalNameToStr(p.LogicalName.data()) + ", " + std::to_string(p.ClassId) + ", " + std::to_string(p.Index);
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Counts decoded characters, not UTF-8 bytes.
size_t Characters(const std::string& text) { return textcodec::DecodeUtf8(text).size(); }

// The value parsed as a date-time, date or time of exactly its size; false
// when it is none.
bool ParseAs(int32_t tag, size_t size, const std::string& text, TDLMSDataType& value) {
    // Any exception from FromText means the text is not of that type; a parse that succeeds still
    // fails when its byte size differs from the one asked for (12, 5 or 4).
    value = TDLMSDataType::Make(tag);
    try {
        value.FromText(text);
    } catch (...) {
        return false;
    }
    return value.Bytes.size() == size;
}

// "OBIS", "CLASS" and "ATTR" lines of an object, after its name line.
std::string ObjectLines(TProfileElement* meter, const uint8_t ln[6], int classId, int attribute) {
    std::string text;
    // Without gDevice, the name line is left out and the text starts at the OBIS line.
    if (gDevice) {
        TDLMSObjectElement entry;
        entry.SetLogicalNameBytes(ln);
        entry.SetClassId(static_cast<uint16_t>(classId));
        const std::string name = gDevice->GetObjectName(meter, &entry, 6);
        if (!name.empty()) text = ": " + name + " \r";
    }
    return text + "OBIS: " + LogicalNameToStr(ln) + " \r" + "CLASS: " + std::to_string(classId) + " (" +
           GetClassName(classId) + ") \r" + "ATTR: " + std::to_string(attribute) + " ";
}

// A decimal number of a title part; 0 when it is none.
int TitleNumber(const std::string& text) {
    // from_chars must consume the whole text, so "" or "3x" give 0, which LegendHint treats as
    // having no hint.
    int value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end ? value : 0;
}

}  // namespace

TChartData::TChartData(const std::string& title) : title_(title) {
    // Only one trailing colon is dropped.
    if (!title_.empty() && title_.back() == ':') title_.pop_back();
}

std::string TChartData::Caption() const { return Translate("Chart/Caption") + " - " + title_; }

// The first load always builds. Later loads count the needed curves without visiting; the same
// count keeps legend, visibility and reference and appends points, and any other count clears the
// curves.
bool TChartData::LoadFrame(TProfileElement* meter, const TFrameElement* frame) {
    if (!meter || !frame) return false;
    meter_ = meter;
    bool rebuild = true;
    if (!series_.empty()) {
        const int needed = WalkCharted(*frame, [](const TParamElement&, int) {});
        if (static_cast<size_t>(needed) == series_.size())
            rebuild = false;
        else
            series_.clear();
    }
    WalkCharted(*frame, [this](const TParamElement& p, int index) {
        // Curves are grown on demand; a column index past the current end leaves empty curves in
        // the gap.
        if (series_.size() <= static_cast<size_t>(index)) series_.resize(static_cast<size_t>(index) + 1);
        TChartSeries& s = series_[static_cast<size_t>(index)];
        // The title is rewritten on every visit, so the last parameter on a curve names it.
        s.Title = SeriesTitle(p);
        s.Y.push_back(ValueOf(p.ValueText));
        s.Labels.push_back(p.ValueText);
    });
    if (rebuild) {
        // Built curves start hidden, with the reference at curve 0; the legend gets one row per
        // curve, in curve order.
        refSeries_ = series_.empty() ? -1 : 0;
        legend_.clear();
        for (size_t i = 0; i < series_.size(); ++i) {
            series_[i].Visible = false;
            TLegendNodeData row;
            row.SeriesIndex = static_cast<int>(i);
            row.Text = series_[i].Title;
            const std::string name = gDevice ? gDevice->GetObjectNameFromText(meter_, series_[i].Title) : std::string();
            if (!name.empty()) row.Text += " - " + name;
            legend_.push_back(std::move(row));
        }
    }
    return rebuild;
}

void TChartData::SetRefSeries(int series) {
    // An index out of range is ignored and the previous reference stays.
    if (series >= 0 && static_cast<size_t>(series) < series_.size()) refSeries_ = series;
}

void TChartData::SetVisible(size_t legendRow, bool visible) {
    if (legendRow >= legend_.size()) return;
    TLegendNodeData& row = legend_[legendRow];
    row.Visible = visible;
    // A row whose curve index is out of range changes only the row's own tick.
    if (row.SeriesIndex >= 0 && static_cast<size_t>(row.SeriesIndex) < series_.size())
        series_[static_cast<size_t>(row.SeriesIndex)].Visible = visible;
}

bool TChartData::DrawsStairs() const {
    // Bars and points are never drawn as stairs, whatever Stairs says.
    return Stairs && (Type == TChartType::Area || Type == TChartType::FastLine || Type == TChartType::Line);
}

int TChartData::LineWidth() const {
    switch (Type) {
    case TChartType::FastLine:
    case TChartType::Line:
        return 2;
    case TChartType::Area:
    case TChartType::Point:
        return 1;
    case TChartType::Bar:
        break;
    }
    return 0;
}

// Each value is held up to the next index, then the curve rises or falls there: Y {3, 5, 4} gives
// (0,3) (1,3) (1,5) (2,5) (2,4), 2n-1 points. An unknown curve or one without points gives none.
std::vector<std::pair<double, double>> TChartData::StepPoints(size_t series) const {
    std::vector<std::pair<double, double>> points;
    if (series >= series_.size()) return points;
    const std::vector<double>& y = series_[series].Y;
    points.reserve(y.empty() ? 0 : 2 * y.size() - 1);
    for (size_t i = 0; i < y.size(); ++i) {
        if (i > 0) points.emplace_back(static_cast<double>(i), y[i - 1]);
        points.emplace_back(static_cast<double>(i), y[i]);
    }
    return points;
}

TChartRange TChartData::YRange() const {
    // Starting at {0, 0} keeps 0 inside the range: visible values {-2, 7} give {-2, 7}; no visible
    // points or all zeros give {0, 1}.
    TChartRange r{0, 0};
    for (const TChartSeries& s : series_) {
        if (!s.Visible) continue;
        for (double v : s.Y) {
            r.Min = std::min(r.Min, v);
            r.Max = std::max(r.Max, v);
        }
    }
    if (r.Max <= r.Min) r.Max = r.Min + 1;
    return r;
}

std::string TChartData::AxisLabel(long pointIndex) const {
    if (refSeries_ < 0 || static_cast<size_t>(refSeries_) >= series_.size()) return "???";
    const std::vector<std::string>& labels = series_[static_cast<size_t>(refSeries_)].Labels;
    if (pointIndex < 0 || static_cast<size_t>(pointIndex) >= labels.size()) return "???";
    const std::string& s = labels[static_cast<size_t>(pointIndex)];
    const size_t length = Characters(s);
    TDLMSDataType v;
    // A label whose character count equals the type's size is not tried as that type. A date-time
    // yields the first and third blank-separated words of its text as two lines; a missing word
    // leaves that line empty.
    if (length != 12 && ParseAs(dtDateTime, 12, s, v)) {
        const std::vector<std::string> w = Words(v.ToText());
        return (w.empty() ? std::string() : w[0]) + "\n" + (w.size() > 2 ? w[2] : std::string());
    }
    if (length != 5 && ParseAs(dtDate, 5, s, v)) {
        const std::vector<std::string> w = Words(v.ToText());
        return w.empty() ? std::string() : w[0];
    }
    if (length != 4 && ParseAs(dtTime, 4, s, v)) return v.ToText();
    return s;
}

// Rebuilds the object from the curve title: "X, 3, 2" gives logical name X, class 3, attribute 2.
// An unreadable name, a missing part or a zero number gives no hint.
std::string TChartData::LegendHint(size_t legendRow) const {
    if (legendRow >= legend_.size()) return std::string();
    const int index = legend_[legendRow].SeriesIndex;
    if (index < 0 || static_cast<size_t>(index) >= series_.size()) return std::string();
    const std::string& title = series_[static_cast<size_t>(index)].Title;
    const size_t comma = title.find(", ");
    uint8_t ln[6];
    if (!StrToLogicalName(title.substr(0, comma), ln)) return std::string();
    int classId = 0;
    int attribute = 0;
    if (comma != std::string::npos) {
        const std::string rest = title.substr(comma + 2);
        const size_t second = rest.find(", ");
        if (second != std::string::npos) {
            classId = TitleNumber(rest.substr(0, second));
            attribute = TitleNumber(rest.substr(second + 2));
        }
    }
    if (classId == 0 || attribute == 0) return std::string();
    return ObjectLines(meter_, ln, classId, attribute);
}

// x is cut to a point index (2.7 → point 2); negative or non-finite x gives no hint, and the 1e15
// cap keeps the conversion to size_t in range.
std::string TChartData::ChartHint(double x) const {
    std::string text;
    const double cut = std::trunc(x);
    if (!std::isfinite(cut) || cut < 0) return text;
    const auto c = static_cast<size_t>(std::min(cut, 1e15));
    const TChartSeries* ref =
        refSeries_ >= 0 && static_cast<size_t>(refSeries_) < series_.size() ? &series_[static_cast<size_t>(refSeries_)] : nullptr;
    // One block per shown curve that has a point at that index; blocks are separated by an empty
    // line. The X line is empty when the reference curve is shorter.
    for (const TChartSeries& s : series_) {
        if (!s.Visible || c >= s.Labels.size()) continue;
        if (!text.empty()) text += "\r\r";
        const std::string name = gDevice ? gDevice->GetObjectNameFromText(meter_, s.Title) : std::string();
        if (!name.empty()) text += ": " + name + "\r";
        text += "OBIS: " + s.Title + "\r";
        if (ref) text += "X: " + (c < ref->Labels.size() ? ref->Labels[c] : std::string()) + "\r";
        text += "Y: " + s.Labels[c];
    }
    return text;
}

double TChartData::ValueOf(const std::string& text, bool* ok) {
    if (ok) *ok = false;
    // Only the text before the first blank counts: "12,5 kWh" is read from "12,5".
    const std::string part = text.substr(0, text.find(' '));
    const std::string separator = GetDecimalSeparator();
    std::string number;
    for (size_t i = 0; i < part.size();) {
        // With "," as the separator, "1.5" gives 0 rather than 1 or 15; with "." as the separator
        // the first branch takes every point.
        if (!separator.empty() && part.compare(i, separator.size(), separator) == 0) {
            number += '.';
            i += separator.size();
        } else if (part[i] == '.') {
            return 0;  // a point that is not the decimal separator
        } else {
            number += part[i++];
        }
    }
    // The plus sign is removed because from_chars does not accept one.
    if (!number.empty() && number[0] == '+') number.erase(0, 1);
    double value = 0;
    const char* end = number.data() + number.size();
    auto [p, ec] = std::from_chars(number.data(), end, value);
    // The whole remaining text must parse to a finite number; otherwise the result is 0 and ok
    // stays false.
    if (ec != std::errc() || p != end || !std::isfinite(value)) return 0;
    if (ok) *ok = true;
    return value;
}

std::string PlainTextAsRichText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Only these four characters are replaced; every other byte is copied, so UTF-8 passes
    // unchanged.
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}
