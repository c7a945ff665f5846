// The text and spreadsheet reports of a page's value list.

#include "Page_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "Excel_report.h"
#include "Exception.h"
#include "Dlms_names.h"
#include "Host.h"
#include "Model_text.h"
#include "Text_codec.h"
#include "Xml_file.h"

namespace {

std::string Trimmed(const std::string& s) { return std::string(textcodec::Trim(s)); }

// Widths count UTF-16 units, not UTF-8 bytes. A two-byte letter counts once, so the padding lines
// up in the UTF-16 file that TextReportBytes writes.
size_t Utf16Length(const std::string& s) { return textcodec::Utf8ToUtf16(s).size(); }

// A row shorter than the column list reads as empty cells.
const std::string& CellOf(const std::vector<std::string>& row, size_t column) {
    static const std::string empty;
    return column < row.size() ? row[column] : empty;
}

void LogError(const std::string& message) { Host().ReportMessage(message, clError, kLogKindNormal); }

}  // namespace

std::vector<std::string> TextReportLines(const TPageTable& table, const TReportProgress& progress) {
    const size_t n = table.Columns.size();
    std::vector<size_t> widths(n);
    for (size_t c = 0; c < n; ++c) {
        size_t w = Utf16Length(Trimmed(table.Columns[c]));
        for (const auto& row : table.Rows) w = std::max(w, Utf16Length(Trimmed(CellOf(row, c))));
        // The 3 covers the bar and a space on each side of the text. For example, a longest text
        // of 5 gives width 8: the rule has 7 fill characters and a '+', and each field has "| ",
        // the text and 1 space.
        widths[c] = w + 3;
    }
    auto rule = [&](char fill) {
        std::string line = "+";
        for (size_t w : widths) line += std::string(w - 1, fill) + "+";
        return line;
    };
    auto fields = [&](auto cellText) {
        std::string line;
        for (size_t c = 0; c < n; ++c) {
            const std::string text = Trimmed(cellText(c));
            line += "| " + text + std::string(widths[c] - Utf16Length(text) - 2, ' ');
        }
        return line + "|";
    };
    // The order is caption, blank line, dash rule, titles, '=' rule, rows, then a closing dash
    // rule.
    std::vector<std::string> lines{table.Caption, std::string(), rule('-')};
    lines.push_back(fields([&](size_t c) { return table.Columns[c]; }));
    lines.push_back(rule('='));
    for (size_t k = 0; k < table.Rows.size(); ++k) {
        // Progress gets the index of each row before that row is formatted.
        if (progress) progress(static_cast<int>(k));
        lines.push_back(fields([&](size_t c) { return CellOf(table.Rows[k], c); }));
    }
    lines.push_back(rule('-'));
    return lines;
}

std::string TextReportBytes(const std::vector<std::string>& lines) {
    // The byte-order mark for little-endian UTF-16; put below writes each unit low byte first.
    std::string bytes = "\xFF\xFE";
    auto put = [&](char16_t u) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    };
    for (const std::string& line : lines) {
        for (char16_t u : textcodec::Utf8ToUtf16(line)) put(u);
        // Every line ends with CR LF, the last one included.
        put(u'\r');
        put(u'\n');
    }
    return bytes;
}

bool SaveTextReportLines(const std::vector<std::string>& lines, const std::string& fileName) {
    try {
        const int error = WriteFileAtomically(fileName, TextReportBytes(lines), kXmlFileModePrivate);
        // A nonzero result is turned into an exception, so both kinds of failure are logged and
        // return false.
        if (error != 0) throw Exception("Error writing file: " + fileName);
        return true;
    } catch (const std::exception& e) {
        LogError(e.what());
        return false;
    }
}

bool SaveTextReport(const TPageTable& table, const std::string& fileName, const TReportProgress& progress) {
    return SaveTextReportLines(TextReportLines(table, progress), fileName);
}

std::optional<TXlsNumber> XlsNumberOf(const std::string& text, const std::string& decimalSeparator) {
    const std::string t = Trimmed(text);
    // The text before the first space is the number, and the rest, if any, must be a non-empty
    // name from UnitNames.
    const size_t blank = t.find(' ');
    const std::string number = t.substr(0, blank);
    std::string unit;
    if (blank != std::string::npos) {
        unit = t.substr(blank + 1);
        // Any unit of the table, as the value's scaler and unit name it.
        const bool known = std::any_of(std::begin(UnitNames), std::end(UnitNames),
                                       [&](const char* name) { return *name && unit == name; });
        // A quote is refused because the unit is later wrapped in quotes inside the number format.
        if (!known || unit.find('"') != std::string::npos) return std::nullopt;
    }
    // [-] digits [separator digits] [E [-] digits]
    size_t i = 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i;
        return number.substr(from, i - from);
    };
    const bool negative = i < number.size() && number[i] == '-';
    if (negative) ++i;
    const std::string whole = digits();
    // Leading zeros keep a text a text: "007" stays text, while "0" and "0,5" pass.
    if (whole.empty() || (whole.size() > 1 && whole[0] == '0')) return std::nullopt;
    std::string fraction;
    // The separator is the caller's, usually the locale's. A separator with no digits after it
    // refuses the number, and an empty separator allows no fraction.
    if (!decimalSeparator.empty() && number.compare(i, decimalSeparator.size(), decimalSeparator) == 0) {
        i += decimalSeparator.size();
        fraction = digits();
        if (fraction.empty()) return std::nullopt;
    }
    std::string exponent;
    if (i < number.size() && (number[i] == 'E' || number[i] == 'e')) {
        ++i;
        if (i < number.size() && number[i] == '-') exponent = "-", ++i;
        const std::string e = digits();
        // Only a '-' sign is taken; a '+' stays unread and fails the end check below.
        if (e.empty() || e.size() > 3) return std::nullopt;
        exponent += e;
    }
    if (i != number.size()) return std::nullopt;
    const std::string significant = (whole == "0" ? std::string() : whole) + fraction;
    // Leading zeros are not counted, and more than 15 significant digits are refused. For example,
    // "0,000123" gives "000123", which is 3 digits, and all zeros count as 0.
    if (significant.size() - std::min(significant.size(), significant.find_first_not_of('0')) > 15) return std::nullopt;
    // This is rewritten with '.' for from_chars. For example, "-1,50E-3" with "," becomes
    // "-1.50e-3", and the format below becomes "0.00E+00".
    const std::string plain = std::string(negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction) +
                              (exponent.empty() ? "" : "e" + exponent);
    TXlsNumber out;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), out.Value);
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(out.Value)) return std::nullopt;
    // "-0" would show without its sign.
    if (negative && out.Value == 0) return std::nullopt;
    out.Format = fraction.empty() ? "0" : "0." + std::string(fraction.size(), '0');
    if (!exponent.empty()) out.Format += "E+00";
    if (!unit.empty()) out.Format += " \"" + unit + "\"";
    out.Shown = t;
    return out;
}

// A number is written with its own format and its trimmed text; anything else becomes a text cell.
void XlsReportValue(TExcelReport& report, int row, int column, const std::string& text) {
    const std::string address = XlsCellAddress(row, column);
    if (const auto number = XlsNumberOf(text, GetDecimalSeparator())) {
        report.SetProperty(address, "NumberFormat", number->Format);
        report.SetNumber(address, number->Value, number->Shown);
    } else {
        report.SetValue(address, text);
    }
}

void XlsReportHead(TExcelReport& report, const std::string& caption, int columns) {
    if (columns > 0) {
        report.SetPropertyInt(XlsColumnsAddress(1, columns), "HorizontalAlignment", -4131);
        // The used columns are first set to the text format "@", so only cells that XlsReportValue
        // writes as numbers get a numeric format.
        report.SetProperty(XlsColumnsAddress(1, columns), "NumberFormat", "@");
    }
    report.SetValue("A1", caption);
    report.SetSubPropertyInt("A1", "Font", "Size", 12);
    report.SetSubPropertyBool("A1", "Font", "Bold", true);
    report.SetSubPropertyBool("A1", "Font", "Underline", true);
}

// Titles go in titleRow and data rows start right below it; columns are 1-based.
void XlsReportTable(TExcelReport& report, const TPageTable& table, int titleRow, const TReportProgress& progress) {
    const int n = static_cast<int>(table.Columns.size());
    const int rows = static_cast<int>(table.Rows.size());
    for (int c = 0; c < n; ++c) report.SetValue(XlsCellAddress(titleRow, c + 1), Trimmed(table.Columns[c]));
    report.SetSubPropertyBool(XlsRowsAddress(titleRow, titleRow), "Font", "Bold", true);
    for (int k = 0; k < rows; ++k) {
        if (progress) progress(k);
        for (int c = 0; c < n; ++c) XlsReportValue(report, titleRow + 1 + k, c + 1, CellOf(table.Rows[k], c));
    }
}

void XlsReportRules(TExcelReport& report, const TPageTable& table, int titleRow) {
    const int n = static_cast<int>(table.Columns.size());
    if (n == 0) return;
    // The range runs from the title row to the last data row.
    const std::string range = XlsRangeAddress(titleRow, 1, titleRow + static_cast<int>(table.Rows.size()), n);
    report.CallSubMethod(range, "EntireColumn", "AutoFit");
    for (int edge : {8, 9, 7, 10, 12, 11}) report.SetIndexedSubPropertyInt(range, "Borders", edge, "LineStyle", 1);
}

bool SaveXlsReport(const TPageTable& table, const std::string& fileName, const TReportProgress& progress) {
    TExcelReport report;
    bool ok = false;
    try {
        if (!report.IsOpen()) throw Exception("Open error");
        // Formatting results are not checked: a format that fails is skipped.
        report.SetSheetName("", "Отчет");
        XlsReportHead(report, table.Caption, static_cast<int>(table.Columns.size()));
        XlsReportTable(report, table, 3, progress);
        // Row 4 is the first data row below the titles in row 3. Freezing panes there keeps the
        // caption and titles on screen.
        report.CallMethod(XlsRowsAddress(4, 4), "Select");
        report.SetSubPropertyBool("", "ActiveWindow", "FreezePanes", true);
        XlsReportRules(report, table, 3);
        if (report.SaveAs(fileName) != 0) throw Exception("Save error");
        ok = true;
    } catch (const std::exception& e) {
        LogError(e.what());
    }
    // Quit runs after success and after failure alike.
    report.Quit();
    return ok;
}
