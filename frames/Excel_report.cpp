// TExcelReport: the automation-style operations on the in-memory sheet (see
// Excel_report.h); SaveAs hands the sheet to the workbook writer.

#include "Excel_report.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

#include "Text_codec.h"
#include "Xlsx_file.h"

using namespace xlcodes;

namespace {

// Codes of the spreadsheet's automation interface (besides the alignments).
constexpr int xlEdgeLeft = 7, xlEdgeTop = 8, xlEdgeBottom = 9, xlEdgeRight = 10, xlInsideVertical = 11,
              xlInsideHorizontal = 12;
// Line styles and weights as the automation interface numbers them. BorderCode and ReweightBorder
// turn them into the workbook writer's kXlsBorder kinds.
constexpr int xlContinuous = 1, xlLineStyleNone = -4142, xlDash = -4115, xlDot = -4118, xlDouble = -4119,
              xlDashDot = 4, xlDashDotDot = 5, xlSlantDashDot = 13;
constexpr int xlHairline = 1, xlThin = 2, xlMedium = -4138, xlThick = 4;
constexpr int xlUnderlineStyleNone = -4142;

// Largest block a single value or format call may touch cell by cell.
constexpr int64_t kMaxCellsPerCall = 1000000;
// AutoFit bounds (characters).
constexpr double kMaxColumnWidth = 255;

// Lowercases byte by byte, so property and object names compare case-insensitively. The unsigned
// char cast keeps bytes above 127 valid arguments for tolower.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Lets limits and widths count characters rather than UTF-8 bytes.
std::u32string CodePoints(const std::string& s) { return textcodec::DecodeUtf8(s); }

// A number written with "." whatever the locale says; false unless the
// whole text is the number.
bool ParseNumber(const std::string& text, double& out) {
    // from_chars ignores the locale and rejects a leading plus, hence the skip. "2.5" gives 2.5;
    // "2,5", " 2" and "2.5x" give false; "inf" parses but fails the finiteness test.
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+') ++first;  // a plus sign may lead
    const auto [end, error] = std::from_chars(first, last, out);
    return error == std::errc() && end == last && std::isfinite(out);
}

// The shortest text that reads back as the number.
std::string NumberText(double v) {
    // to_chars without a precision gives the shortest form that reads back unchanged, so 0.1
    // becomes "0.1".
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Text accepts "-1" as true to match ArgToNumber, which turns true into -1. Any other word, such
// as "yes", fails the conversion rather than meaning false.
bool ArgToBool(const TXlsArg& a, bool& out) {
    switch (a.Type) {
    case TXlsArg::Bool: out = a.BoolValue; return true;
    case TXlsArg::Int: out = a.IntValue != 0; return true;
    case TXlsArg::Number: out = a.NumberValue != 0; return true;
    case TXlsArg::Text: {
        const std::string t = Lower(a.TextValue);
        if (t == "true" || t == "1" || t == "-1") { out = true; return true; }
        if (t == "false" || t == "0") { out = false; return true; }
        return false;
    }
    }
    return false;
}

bool ArgToNumber(const TXlsArg& a, double& out) {
    switch (a.Type) {
    // True becomes -1 and false 0, the same numbers ArgToBool accepts back.
    case TXlsArg::Bool: out = a.BoolValue ? -1 : 0; return true;
    case TXlsArg::Int: out = static_cast<double>(a.IntValue); return true;
    case TXlsArg::Number: out = a.NumberValue; return std::isfinite(out);
    case TXlsArg::Text: return ParseNumber(a.TextValue, out);
    }
    return false;
}

bool ArgToInt(const TXlsArg& a, int& out) {
    double d = 0;
    // Only whole numbers within ±1e9 pass, so the cast cannot overflow: 3.0 gives 3, while 2.5 and
    // 5e9 fail.
    if (!ArgToNumber(a, d) || d != std::floor(d) || std::fabs(d) > 1e9) return false;
    out = static_cast<int>(d);
    return true;
}

// A plain decimal number as a person writes it: optional minus, digits
// without a superfluous leading zero, optional fraction and exponent.
bool IsPlainNumber(const std::string& t) {
    // A leading plus is accepted as well. "12.50" and "-0.5e3" pass; "007", "1.", ".5" and
    // "1e1234" fail. More than 15 integer digits also fail, so such texts stay text.
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    const size_t digitsStart = i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    const size_t intDigits = i - digitsStart;
    if (intDigits == 0 || intDigits > 15) return false;
    if (intDigits > 1 && t[digitsStart] == '0') return false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        const size_t f = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
        if (i == f) return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        const size_t e = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
        if (i == e || i - e > 3) return false;
    }
    return i == t.size();
}

// Line kind (kXlsBorder...) of LineStyle and Weight.
int BorderCode(int lineStyle, int weight) {
    // Weight matters only for continuous lines and for the dash kinds that have a medium variant.
    // xlDash at xlMedium gives kXlsBorderMediumDashed, at any other weight kXlsBorderDashed. An
    // unknown style gives -1, which callers use to refuse the value.
    switch (lineStyle) {
    case xlLineStyleNone: return kXlsBorderNone;
    case xlContinuous:
        switch (weight) {
        case xlHairline: return kXlsBorderHair;
        case xlMedium: return kXlsBorderMedium;
        case xlThick: return kXlsBorderThick;
        default: return kXlsBorderThin;
        }
    case xlDash: return weight == xlMedium ? kXlsBorderMediumDashed : kXlsBorderDashed;
    case xlDot: return kXlsBorderDotted;
    case xlDouble: return kXlsBorderDouble;
    case xlDashDot: return weight == xlMedium ? kXlsBorderMediumDashDot : kXlsBorderDashDot;
    case xlDashDotDot: return weight == xlMedium ? kXlsBorderMediumDashDotDot : kXlsBorderDashDotDot;
    case xlSlantDashDot: return kXlsBorderSlantDashDot;
    default: return -1;
    }
}

// The same line drawn at another weight.
int ReweightBorder(int code, int weight) {
    // None stays none whatever the weight. Every other line becomes the solid kind of the given
    // weight, so a dashed edge reweighted to xlMedium turns into kXlsBorderMedium. An unknown
    // weight gives -1.
    if (code == kXlsBorderNone) return code;
    switch (weight) {
    case xlHairline: return kXlsBorderHair;
    case xlThin: return kXlsBorderThin;
    case xlMedium: return kXlsBorderMedium;
    case xlThick: return kXlsBorderThick;
    default: return -1;
    }
}

// Whitelists of the codes each alignment property accepts; xlCenter, xlJustify and xlDistributed
// are valid for both.
bool IsHorizontalAlign(int v) {
    return v == xlLeft || v == xlCenter || v == xlRight || v == xlGeneral || v == xlFill || v == xlJustify ||
           v == xlCenterAcrossSelection || v == xlDistributed;
}
bool IsVerticalAlign(int v) {
    return v == xlTop || v == xlCenter || v == xlBottom || v == xlJustify || v == xlDistributed;
}

// 0xBBGGRR (the spreadsheet's colour numbers) as 0xRRGGBB.
uint32_t BgrToRgb(int v) {
    // Example: 0x0000FF becomes 0xFF0000, and 0x123456 becomes 0x563412. Bits above the low 24,
    // such as those of a negative value, are dropped first.
    const uint32_t u = static_cast<uint32_t>(v) & 0xFFFFFF;
    return ((u & 0xFF) << 16) | (u & 0xFF00) | ((u >> 16) & 0xFF);
}

bool ValidSheetName(const std::string& name) {
    // The length is counted in code points and must be 1 to 31. No brackets, colon, star, question
    // mark or slashes are allowed, and no apostrophe at either end.
    const std::u32string cp = CodePoints(name);
    if (cp.empty() || cp.size() > 31) return false;
    for (char32_t c : cp)
        if (c == '[' || c == ']' || c == ':' || c == '*' || c == '?' || c == '/' || c == '\\')
            return false;
    return cp.front() != '\'' && cp.back() != '\'';
}

}  // namespace

// ---------------------------------------------------------------- report

struct TExcelReport::TTarget {
    // The kind of object a Set or Call address resolves to. Area serves the range-based kinds;
    // Index is used only by Borders.
    enum Kind { Application, Window, Range, Font, Interior, Borders };
    Kind Type = Application;
    TXlsRange Area;
    int Index = 0;  // Borders
};

TExcelReport::TExcelReport(const std::string& templateFileName) {
    // Only a new, empty sheet is supported: a template name returns before Opened is set, with the
    // reason in LastError.
    if (!templateFileName.empty()) {
        LastError = "templates cannot be opened";
        return;
    }
    Opened = true;
}

TExcelReport::~TExcelReport() = default;

// Records the reason and returns -1, so callers can return Fail(...) directly. A success leaves
// LastError as it was.
int TExcelReport::Fail(const std::string& why) {
    LastError = why;
    return -1;
}

// Turns an address plus a chain of object names into one target. For example, "A1:B2" with
// {"font"} gives Font over A1:B2, and "" with {"selection", "interior"} gives Interior over
// Selection. Any name not allowed at its step returns false.
bool TExcelReport::Resolve(const std::string& address, const std::vector<std::string>& objects, int index,
                           TTarget& t) {
    // An empty address starts at the application, where only selection, cells or activewindow may
    // follow; a nonempty one must parse as a range.
    if (address.empty()) {
        t.Type = TTarget::Application;
    } else {
        if (!ParseXlsRange(address, t.Area)) return false;
        t.Type = TTarget::Range;
    }
    for (size_t k = 0; k < objects.size(); ++k) {
        const std::string o = Lower(objects[k]);
        const bool last = k + 1 == objects.size();
        if (t.Type == TTarget::Application) {
            if (o == "selection") {
                t.Type = TTarget::Range;
                t.Area = Selection;
            } else if (o == "cells") {
                t.Type = TTarget::Range;
                t.Area = TXlsRange{0, 0, kXlsMaxRows - 1, kXlsMaxColumns - 1, true, true};
            } else if (o == "activewindow") {
                t.Type = TTarget::Window;
            } else {
                return false;
            }
        } else if (t.Type == TTarget::Range) {
            // columns, rows and cells keep the area as it is. entirecolumn and entirerow widen it
            // to full lines, so B3:C4 with entirecolumn covers columns B to C over every row, with
            // WholeColumns set.
            if (o == "entirecolumn" || o == "columns") {
                if (o == "entirecolumn") {
                    t.Area.FirstRow = 0;
                    t.Area.LastRow = kXlsMaxRows - 1;
                    t.Area.WholeColumns = true;
                }
            } else if (o == "entirerow" || o == "rows") {
                if (o == "entirerow") {
                    t.Area.FirstColumn = 0;
                    t.Area.LastColumn = kXlsMaxColumns - 1;
                    t.Area.WholeRows = true;
                }
            } else if (o == "cells") {
            } else if (o == "font") {
                t.Type = TTarget::Font;
            } else if (o == "interior") {
                t.Type = TTarget::Interior;
            } else if (o == "borders" && last && index != 0) {
                // Borders must be the last object and carry a nonzero index, which picks the edge.
                // Window, Font, Interior and Borders accept no further object.
                t.Type = TTarget::Borders;
                t.Index = index;
            } else {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// Returns the stored cell or inserts one, so every lookup through it grows Cells; callers bound
// block sizes before looping over it.
TXlsCell& TExcelReport::CellAt(int row, int column) {
    auto it = Cells.find({row, column});
    if (it != Cells.end()) return it->second;
    TXlsCell cell;
    cell.Style = SheetStyle;
    // A new cell starts from the sheet style, with its column's style and then its row's style
    // overlaid, so formats set on whole lines reach cells created later.
    if (auto c = Columns.find(column); c != Columns.end()) cell.Style.Overlay(c->second.Style);
    if (auto r = Rows.find(row); r != Rows.end()) cell.Style.Overlay(r->second.Style);
    return Cells.emplace(std::make_pair(row, column), std::move(cell)).first->second;
}

template <class Change>
void TExcelReport::ChangeStyle(const TXlsRange& range, Change change) {
    // Applies change to every style the range covers; the lambda gets the row and column, or -1
    // for a line-level style. A whole sheet changes the sheet style and all existing line styles;
    // whole columns or rows change, or create, their own line styles.
    const bool sheet = range.WholeColumns && range.WholeRows;
    if (sheet) {
        change(SheetStyle, -1, -1);
        for (auto& [c, line] : Columns) change(line.Style, -1, c);
        for (auto& [r, line] : Rows) change(line.Style, r, -1);
    } else if (range.WholeColumns) {
        for (int c = range.FirstColumn; c <= range.LastColumn; ++c) {
            auto it = Columns.find(c);
            // A column line that did not exist yet is seeded from the sheet style before the
            // change, so it keeps the formats the sheet already had.
            if (it == Columns.end()) {
                it = Columns.emplace(c, TXlsLine{}).first;
                it->second.Style = SheetStyle;
            }
            change(it->second.Style, -1, c);
        }
    } else if (range.WholeRows) {
        for (int r = range.FirstRow; r <= range.LastRow; ++r) {
            auto it = Rows.find(r);
            if (it == Rows.end()) {
                it = Rows.emplace(r, TXlsLine{}).first;
                it->second.Style = SheetStyle;
            }
            change(it->second.Style, r, -1);
        }
    }
    // Whole lines touch only cells that already exist, which stays bounded. A plain block creates
    // every cell through CellAt, which is why callers bound its size.
    if (range.WholeColumns || range.WholeRows) {
        for (auto& [key, cell] : Cells)
            if (range.Contains(key.first, key.second)) change(cell.Style, key.first, key.second);
    } else {
        for (int r = range.FirstRow; r <= range.LastRow; ++r)
            for (int c = range.FirstColumn; c <= range.LastColumn; ++c) change(CellAt(r, c).Style, r, c);
    }
}

namespace {
int64_t CellCount(const TXlsRange& r) {
    // Computed in 64 bits so a whole-sheet area cannot overflow; A1:C4 gives 4 × 3 = 12.
    return int64_t(r.LastRow - r.FirstRow + 1) * int64_t(r.LastColumn - r.FirstColumn + 1);
}
}  // namespace

bool TExcelReport::SetValues(const TXlsRange& range, const TXlsArg& value) {
    // Whole lines are refused, since a value is written into every cell of the block.
    if (range.WholeColumns || range.WholeRows || CellCount(range) > kMaxCellsPerCall) return false;
    std::string text;
    double number = 0;
    bool isNumber = false;
    bool forceNumber = false;  // a number whatever the cell's format
    switch (value.Type) {
    case TXlsArg::Text: text = value.TextValue; break;
    // An integer is a number unless the cell is formatted "@". Booleans are stored as the texts
    // TRUE and FALSE.
    case TXlsArg::Int: text = std::to_string(value.IntValue); number = static_cast<double>(value.IntValue); isNumber = true; break;
    case TXlsArg::Bool: text = value.BoolValue ? "TRUE" : "FALSE"; break;
    case TXlsArg::Number:
        if (!std::isfinite(value.NumberValue)) return false;
        number = value.NumberValue;
        // A Number keeps the caller's shown text when one is given. SetNumber with 1.5 and "1,50"
        // stores Text "1,50" and Value 1.5, and the cell is a number cell even under "@".
        text = value.TextValue.empty() ? NumberText(number) : value.TextValue;
        isNumber = forceNumber = true;
        break;
    }
    // Cell text is capped at 32767 characters, counted in code points.
    if (CodePoints(text).size() > 32767) return false;
    for (int r = range.FirstRow; r <= range.LastRow; ++r) {
        for (int c = range.FirstColumn; c <= range.LastColumn; ++c) {
            TXlsCell& cell = CellAt(r, c);
            cell.Text = text;
            // The "@" format keeps number-like text as text. "12.5" in a General cell becomes the
            // number 12.5 but stays text in an "@" cell; "012" is text in either.
            const bool asText = cell.Style.NumberFormat && *cell.Style.NumberFormat == "@";
            // An empty value blanks the cell but keeps its style.
            if (text.empty()) {
                cell.Type = TXlsCell::BlankCell;
            } else if (forceNumber || (!asText && (isNumber || IsPlainNumber(text)))) {
                cell.Type = TXlsCell::NumberCell;
                // Text that passed IsPlainNumber is parsed into Value; Int and Number arguments
                // take number directly.
                if (isNumber || !ParseNumber(text, cell.Value)) cell.Value = number;
            } else {
                cell.Type = TXlsCell::TextCell;
            }
        }
    }
    return true;
}

bool TExcelReport::SetRangeProperty(const TXlsRange& range, const std::string& property, const TXlsArg& value) {
    const std::string p = Lower(property);
    if (p == "value" || p == "formula") {
        // A formula is stored as its text: reports hold values only.
        return SetValues(range, value);
    }
    if (p == "numberformat") {
        // A format code must be text of 1 to 255 bytes.
        if (value.Type != TXlsArg::Text || value.TextValue.empty() || value.TextValue.size() > 255) return false;
        ChangeStyle(range, [&](TXlsStyle& s, int, int) { s.NumberFormat = value.TextValue; });
        return true;
    }
    if (p == "horizontalalignment" || p == "verticalalignment") {
        int v = 0;
        const bool horizontal = p == "horizontalalignment";
        if (!ArgToInt(value, v) || !(horizontal ? IsHorizontalAlign(v) : IsVerticalAlign(v))) return false;
        // The conditional picks which member is assigned, through a reference to the chosen field.
        ChangeStyle(range, [&](TXlsStyle& s, int, int) { (horizontal ? s.HorizontalAlign : s.VerticalAlign) = v; });
        return true;
    }
    if (p == "wraptext") {
        bool b = false;
        if (!ArgToBool(value, b)) return false;
        ChangeStyle(range, [&](TXlsStyle& s, int, int) { s.WrapText = b; });
        return true;
    }
    if (p == "columnwidth" || p == "rowheight") {
        double d = 0;
        // Widths run from 0 to kMaxColumnWidth and heights from 0 to 409. Sizes go to the line,
        // not to cells, and new lines are seeded from the sheet style.
        if (!ArgToNumber(value, d) || d < 0 || d > (p == "columnwidth" ? kMaxColumnWidth : 409)) return false;
        if (p == "columnwidth") {
            for (int c = range.FirstColumn; c <= range.LastColumn; ++c) {
                auto [it, added] = Columns.try_emplace(c);
                if (added) it->second.Style = SheetStyle;
                it->second.Size = d;
            }
        } else {
            // A whole-column range spans every row, so a height set on it is refused once the row
            // span reaches kMaxCellsPerCall.
            if (range.LastRow - range.FirstRow >= kMaxCellsPerCall) return false;
            for (int r = range.FirstRow; r <= range.LastRow; ++r) {
                auto [it, added] = Rows.try_emplace(r);
                if (added) it->second.Style = SheetStyle;
                it->second.Size = d;
            }
        }
        return true;
    }
    return false;
}

bool TExcelReport::SetFontProperty(const TXlsRange& range, const std::string& property, const TXlsArg& value) {
    const std::string p = Lower(property);
    bool b = false;
    if (p == "bold" || p == "italic") {
        if (!ArgToBool(value, b)) return false;
        const bool bold = p == "bold";
        ChangeStyle(range, [&](TXlsStyle& s, int, int) { (bold ? s.Bold : s.Italic) = b; });
        return true;
    }
    // An integer is an underline style: xlUnderlineStyleNone or 0 means off, and any other code
    // means on. Other types go through ArgToBool. The style keeps only on or off.
    if (p == "underline") {
        int v = 0;
        if (value.Type == TXlsArg::Int && ArgToInt(value, v)) {
            b = v != xlUnderlineStyleNone && v != 0;
        } else if (!ArgToBool(value, b)) {
            return false;
        }
        ChangeStyle(range, [&](TXlsStyle& s, int, int) { s.Underline = b; });
        return true;
    }
    if (p == "size") {
        double d = 0;
        // Font sizes run from 1 to 409 points, and font names from 1 to 31 bytes.
        if (!ArgToNumber(value, d) || d < 1 || d > 409) return false;
        ChangeStyle(range, [&](TXlsStyle& s, int, int) { s.FontSize = d; });
        return true;
    }
    if (p == "name") {
        if (value.Type != TXlsArg::Text || value.TextValue.empty() || value.TextValue.size() > 31) return false;
        ChangeStyle(range, [&](TXlsStyle& s, int, int) { s.FontName = value.TextValue; });
        return true;
    }
    if (p == "color") {
        int v = 0;
        if (!ArgToInt(value, v)) return false;
        // Colours arrive in the spreadsheet's BGR order and are stored as RGB.
        ChangeStyle(range, [&](TXlsStyle& s, int, int) { s.FontColor = BgrToRgb(v); });
        return true;
    }
    return false;
}

bool TExcelReport::SetBorderProperty(const TXlsRange& range, int index, const std::string& property,
                                     const TXlsArg& value) {
    // Borders of whole columns or rows would rule cells without end.
    if (range.WholeColumns || range.WholeRows || CellCount(range) > kMaxCellsPerCall) return false;
    const std::string p = Lower(property);
    int v = 0;
    if (!ArgToInt(value, v)) return false;
    const bool weight = p == "weight";
    if (!weight && p != "linestyle") return false;
    // LineStyle is validated with the thin weight, and Weight against a thin line, so a bad value
    // is refused before any cell changes.
    if (!weight && BorderCode(v, xlThin) < 0) return false;
    if (weight && ReweightBorder(kXlsBorderThin, v) < 0) return false;
    // Which edges of the cell at (r, c) the index names: 0 left, 1 top, 2 right, 3 bottom.
    auto edges = [&](int r, int c, bool e[4]) {
        // For B2:D4 and xlInsideVertical, C3 gets left and right edges, B3 only its right and D3
        // only its left. xlEdgeTop marks the top of row 2 only.
        e[0] = e[1] = e[2] = e[3] = false;
        switch (index) {
        case xlEdgeLeft: e[0] = c == range.FirstColumn; break;
        case xlEdgeTop: e[1] = r == range.FirstRow; break;
        case xlEdgeRight: e[2] = c == range.LastColumn; break;
        case xlEdgeBottom: e[3] = r == range.LastRow; break;
        case xlInsideVertical: e[0] = c > range.FirstColumn; e[2] = c < range.LastColumn; break;
        case xlInsideHorizontal: e[1] = r > range.FirstRow; e[3] = r < range.LastRow; break;
        }
    };
    // The index is checked here, before ChangeStyle creates any cell; the lambda above is only a
    // definition.
    if (index < xlEdgeLeft || index > xlInsideHorizontal) return false;
    ChangeStyle(range, [&](TXlsStyle& s, int r, int c) {
        bool e[4];
        edges(r, c, e);
        for (int k = 0; k < 4; ++k) {
            if (!e[k]) continue;
            // Weight redraws an existing edge at the new weight; an edge never drawn is read as
            // none and stays none. LineStyle always draws the thin variant of the style.
            if (weight)
                s.Border[k] = ReweightBorder(s.Border[k].value_or(kXlsBorderNone), v);
            else
                s.Border[k] = BorderCode(v, xlThin);
        }
    });
    return true;
}

// Resolves the target, refuses an oversized plain block, then dispatches the property by target
// kind. Returns 0 on success, or -1 with LastError naming the failure.
int TExcelReport::Set(const std::string& address, const std::vector<std::string>& objects, int index,
                      const std::string& property, const TXlsArg& value) {
    if (!Opened) return Fail("not open");
    TTarget t;
    if (!Resolve(address, objects, index, t)) return Fail("unknown address or object");
    // A block is changed cell by cell: bounded. Whole lines keep formats of their own.
    if (t.Type != TTarget::Application && t.Type != TTarget::Window && !t.Area.WholeColumns && !t.Area.WholeRows &&
        CellCount(t.Area) > kMaxCellsPerCall)
        return Fail("range too large");
    bool ok = false;
    const std::string p = Lower(property);
    switch (t.Type) {
    case TTarget::Application:
        // Switches of a spreadsheet program that has no window here.
        ok = p == "displayalerts" || p == "interactive" || p == "visible" || p == "screenupdating";
        break;
    case TTarget::Window:
        if (p == "freezepanes") {
            bool b = false;
            ok = ArgToBool(value, b);
            if (ok) {
                // Panes freeze at the selection's top-left cell. A selection starting at B3 gives
                // FrozenAt (2, 1); a whole-column selection freezes no rows. True with the
                // selection at A1 changes nothing, and false unfreezes.
                if (b && (Selection.FirstRow > 0 || Selection.FirstColumn > 0))
                    FrozenAt = std::make_pair(Selection.WholeColumns ? 0 : Selection.FirstRow,
                                              Selection.WholeRows ? 0 : Selection.FirstColumn);
                else if (!b)
                    FrozenAt.reset();
            }
        }
        break;
    // Range, Font and Borders properties are handed on with the resolved area; Interior knows only
    // Color.
    case TTarget::Range: ok = SetRangeProperty(t.Area, property, value); break;
    case TTarget::Font: ok = SetFontProperty(t.Area, property, value); break;
    case TTarget::Interior:
        if (p == "color") {
            int v = 0;
            ok = ArgToInt(value, v);
            if (ok) ChangeStyle(t.Area, [&](TXlsStyle& s, int, int) { s.FillColor = BgrToRgb(v); });
        }
        break;
    case TTarget::Borders: ok = SetBorderProperty(t.Area, t.Index, property, value); break;
    }
    return ok ? 0 : Fail("property not set: " + property);
}

// True when the cell lies in a merge that spans more than one column; AutoFit ignores such cells.
bool TExcelReport::IsMergedAcross(int row, int column) const {
    for (const TXlsRange& m : Merges)
        if (m.Contains(row, column) && m.LastColumn > m.FirstColumn) return true;
    return false;
}

// Estimates a width from character classes: 2 for the listed wide east-Asian ranges, 0.55 for
// narrow letters and punctuation, 1.45 for wide letters, 1.2 for other capitals, and 1 otherwise.
double TExcelReport::FitWidth(const std::string& text, const TXlsStyle& style) {
    double units = 0;
    for (char32_t c : CodePoints(text)) {
        if (c >= 0x1100 && (c <= 0x115F || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                            (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) || c >= 0x20000))
            units += 2.0;
        else if (c == 'i' || c == 'j' || c == 'l' || c == '.' || c == ',' || c == ':' || c == ';' || c == '\'' ||
                 c == '|' || c == '!' || c == ' ' || c == 'I' || c == 'f' || c == 't' || c == 'r')
            units += 0.55;
        else if (c == 'm' || c == 'w' || c == 'M' || c == 'W' || c == '@' || c == '%' || c == 0x0416 ||
                 c == 0x0436 || c == 0x0428 || c == 0x0448 || c == 0x0429 || c == 0x0449 || c == 0x042E ||
                 c == 0x044E || c == 0x0424 || c == 0x0444)
            units += 1.45;
        else if ((c >= 'A' && c <= 'Z') || (c >= 0x0410 && c <= 0x042F))
            units += 1.2;
        else
            units += 1.0;
    }
    if (units == 0) return 0;
    // The width is scaled from 11 points, widened 8% for bold, padded by one and rounded up to
    // hundredths. "ab" at 11 points gives 3, "abcd" at 22 points gives 9, and empty text gives 0.
    double width = units * style.FontSize.value_or(11.0) / 11.0;
    if (style.Bold.value_or(false)) width *= 1.08;
    return std::min(kMaxColumnWidth, std::ceil((width + 1.0) * 100) / 100);
}

void TExcelReport::AutoFitColumns(const TXlsRange& range) {
    // A column without text keeps its width, as the spreadsheet does.
    std::map<int, double> widths;
    // The widest qualifying cell of each column wins; blank cells and cells of horizontal merges
    // are skipped.
    for (const auto& [key, cell] : Cells) {
        const int c = key.second;
        if (c < range.FirstColumn || c > range.LastColumn || cell.Type == TXlsCell::BlankCell ||
            IsMergedAcross(key.first, c))
            continue;
        double& w = widths[c];
        w = std::max(w, FitWidth(cell.Text, cell.Style));
    }
    for (const auto& [c, width] : widths) {
        // Only columns that have text change. A missing column line is added, seeded from the
        // sheet style.
        auto [it, added] = Columns.try_emplace(c);
        if (added) it->second.Style = SheetStyle;
        it->second.Size = width;
    }
}

// Resolves with index 0, so borders never resolve here. The application knows only calculate, and
// only ranges take the other methods.
int TExcelReport::Call(const std::string& address, const std::vector<std::string>& objects, const std::string& method) {
    if (!Opened) return Fail("not open");
    TTarget t;
    if (!Resolve(address, objects, 0, t)) return Fail("unknown address or object");
    const std::string m = Lower(method);
    if (t.Type == TTarget::Application) {
        // calculate succeeds without effect, as cells hold values, not formulas.
        if (m == "calculate") return 0;
        return Fail("unknown method: " + method);
    }
    if (t.Type != TTarget::Range) return Fail("unknown method: " + method);
    // Select and Activate only move Selection, which selection-based addresses and FreezePanes
    // then use.
    if (m == "select" || m == "activate") {
        Selection = t.Area;
        return 0;
    }
    if (m == "merge") {
        if (t.Area.WholeColumns || t.Area.WholeRows) return Fail("merge of whole lines");
        if (CellCount(t.Area) > kMaxCellsPerCall) return Fail("merge too large");
        // Merging a single cell is accepted and stores nothing.
        if (t.Area.FirstRow == t.Area.LastRow && t.Area.FirstColumn == t.Area.LastColumn) return 0;
        // A merge over an existing merge joins them, as the spreadsheet does.
        TXlsRange merged = t.Area;
        // The grown area may reach merges it missed before, so the scan repeats until a full pass
        // absorbs nothing. After each erase the scan restarts, so the iterator is never used past
        // it. Example: with A1:B1 and C2:D2 stored, merging B1:C2 absorbs A1:B1 into A1:C2, then
        // C2:D2 into A1:D2, leaving one merge.
        for (bool grown = true; grown;) {
            grown = false;
            for (auto it = Merges.begin(); it != Merges.end(); ++it) {
                const TXlsRange& m2 = *it;
                if (m2.FirstRow > merged.LastRow || m2.LastRow < merged.FirstRow || m2.FirstColumn > merged.LastColumn ||
                    m2.LastColumn < merged.FirstColumn)
                    continue;
                merged.FirstRow = std::min(merged.FirstRow, m2.FirstRow);
                merged.LastRow = std::max(merged.LastRow, m2.LastRow);
                merged.FirstColumn = std::min(merged.FirstColumn, m2.FirstColumn);
                merged.LastColumn = std::max(merged.LastColumn, m2.LastColumn);
                Merges.erase(it);
                grown = true;
                break;
            }
        }
        Merges.push_back(merged);
        return 0;
    }
    if (m == "unmerge") {
        // Every merge that overlaps the range at all is removed, even one reaching beyond it.
        std::erase_if(Merges, [&](const TXlsRange& r) {
            return !(r.FirstRow > t.Area.LastRow || r.LastRow < t.Area.FirstRow || r.FirstColumn > t.Area.LastColumn ||
                     r.LastColumn < t.Area.FirstColumn);
        });
        return 0;
    }
    if (m == "autofit") {
        if (t.Area.WholeColumns) {
            AutoFitColumns(t.Area);
            return 0;
        }
        if (t.Area.WholeRows) return 0;  // rows take their height from their fonts when opened
        return Fail("AutoFit needs whole columns or rows");
    }
    if (m == "clearcontents") {
        // Cells whose style equals the default are dropped. The others stay as blank cells with
        // empty text, so their formats survive.
        std::erase_if(Cells, [&](const auto& kv) {
            return t.Area.Contains(kv.first.first, kv.first.second) && kv.second.Style == TXlsStyle{};
        });
        for (auto& [key, cell] : Cells)
            if (t.Area.Contains(key.first, key.second)) {
                cell.Type = TXlsCell::BlankCell;
                cell.Text.clear();
            }
        return 0;
    }
    return Fail("unknown method: " + method);
}

int TExcelReport::SetValue(const std::string& address, const std::string& text) {
    // An empty address would resolve to the application, so it is refused here with its own
    // message.
    if (address.empty()) return Opened ? Fail("no address") : Fail("not open");
    return Set(address, {}, 0, "Value", TXlsArg::FromText(text));
}

int TExcelReport::SetNumber(const std::string& address, double value, const std::string& shown) {
    if (address.empty()) return Opened ? Fail("no address") : Fail("not open");
    // shown is kept as the cell's text while value becomes its number; an empty shown lets
    // SetValues write the shortest form.
    return Set(address, {}, 0, "Value", TXlsArg::FromNumber(value, shown));
}

int TExcelReport::SetProperty(const std::string& address, const std::string& property, const std::string& text) {
    return Set(address, {}, 0, property, TXlsArg::FromText(text));
}

int TExcelReport::SetPropertyInt(const std::string& address, const std::string& property, int value) {
    return Set(address, {}, 0, property, TXlsArg::FromInt(value));
}

int TExcelReport::SetSubProperty(const std::string& address, const std::string& object, const std::string& property,
                                 const std::string& text) {
    // Each Sub variant passes its one object name with index 0, so borders are reachable only
    // through SetIndexedSubPropertyInt.
    return Set(address, {object}, 0, property, TXlsArg::FromText(text));
}

int TExcelReport::SetSubPropertyBool(const std::string& address, const std::string& object,
                                     const std::string& property, bool value) {
    return Set(address, {object}, 0, property, TXlsArg::FromBool(value));
}

int TExcelReport::SetSubPropertyInt(const std::string& address, const std::string& object,
                                    const std::string& property, int value) {
    return Set(address, {object}, 0, property, TXlsArg::FromInt(value));
}

int TExcelReport::SetIndexedSubPropertyInt(const std::string& address, const std::string& object, int index,
                                           const std::string& property, int value) {
    return Set(address, {object}, index, property, TXlsArg::FromInt(value));
}

int TExcelReport::CallMethod(const std::string& address, const std::string& method) {
    return Call(address, {}, method);
}

int TExcelReport::CallSubMethod(const std::string& address, const std::string& object, const std::string& method) {
    return Call(address, {object}, method);
}

int TExcelReport::CallSubSubMethod(const std::string& address, const std::string& object,
                                   const std::string& subObject, const std::string& method) {
    // Both objects go to Resolve in order before the method is looked up.
    return Call(address, {object, subObject}, method);
}

int TExcelReport::SetSheetName(const std::string& sheet, const std::string& name) {
    if (!Opened) return Fail("not open");
    // The report has one sheet, addressed by an empty name, its current name or "1".
    if (!sheet.empty() && sheet != SheetName && sheet != "1") return Fail("no such sheet: " + sheet);
    if (!ValidSheetName(name)) return Fail("invalid sheet name");
    SheetName = name;
    return 0;
}

int TExcelReport::Quit() {
    // Opened becomes false, so later Set, Call, SaveAs and SetSheetName fail with "not open".
    // SheetName and Selection are left as they were.
    Opened = false;
    Cells.clear();
    Columns.clear();
    Rows.clear();
    Merges.clear();
    SheetStyle = TXlsStyle{};
    FrozenAt.reset();
    return 0;
}

int TExcelReport::SaveAs(const std::string& fileName) {
    if (!Opened) return Fail("not open");
    if (fileName.empty()) return Fail("no file name");
    Selection = TXlsRange{};  // "A1", as the saved workbook opens
    // The writer returns an empty string on success; any other text becomes LastError.
    const std::string failure = WriteXlsxFile(*this, fileName);
    return failure.empty() ? 0 : Fail(failure);
}
