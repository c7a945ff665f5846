// The text and spreadsheet reports of a page's value list.

#include "Page_report.h"

#include <algorithm>

#include "Excel_report.h"
#include "Exception.h"
#include "Host.h"
#include "Text_codec.h"
#include "Xml_file.h"

namespace {

std::string Trimmed(const std::string& s) { return std::string(textcodec::Trim(s)); }

size_t Utf16Length(const std::string& s) { return textcodec::Utf8ToUtf16(s).size(); }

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
    std::vector<std::string> lines{table.Caption, std::string(), rule('-')};
    lines.push_back(fields([&](size_t c) { return table.Columns[c]; }));
    lines.push_back(rule('='));
    for (size_t k = 0; k < table.Rows.size(); ++k) {
        if (progress) progress(static_cast<int>(k));
        lines.push_back(fields([&](size_t c) { return CellOf(table.Rows[k], c); }));
    }
    lines.push_back(rule('-'));
    return lines;
}

std::string TextReportBytes(const std::vector<std::string>& lines) {
    std::string bytes = "\xFF\xFE";
    auto put = [&](char16_t u) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    };
    for (const std::string& line : lines) {
        for (char16_t u : textcodec::Utf8ToUtf16(line)) put(u);
        put(u'\r');
        put(u'\n');
    }
    return bytes;
}

bool SaveTextReportLines(const std::vector<std::string>& lines, const std::string& fileName) {
    try {
        const int error = WriteFileAtomically(fileName, TextReportBytes(lines), kXmlFileModePrivate);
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

void XlsReportHead(TExcelReport& report, const std::string& caption, int columns) {
    if (columns > 0) {
        report.SetPropertyInt(XlsColumnsAddress(1, columns), "HorizontalAlignment", -4131);
        report.SetProperty(XlsColumnsAddress(1, columns), "NumberFormat", "@");
    }
    report.SetValue("A1", caption);
    report.SetSubPropertyInt("A1", "Font", "Size", 12);
    report.SetSubPropertyBool("A1", "Font", "Bold", true);
    report.SetSubPropertyBool("A1", "Font", "Underline", true);
}

void XlsReportTable(TExcelReport& report, const TPageTable& table, int titleRow, const TReportProgress& progress) {
    const int n = static_cast<int>(table.Columns.size());
    const int rows = static_cast<int>(table.Rows.size());
    for (int c = 0; c < n; ++c) report.SetValue(XlsCellAddress(titleRow, c + 1), Trimmed(table.Columns[c]));
    report.SetSubPropertyBool(XlsRowsAddress(titleRow, titleRow), "Font", "Bold", true);
    for (int k = 0; k < rows; ++k) {
        if (progress) progress(k);
        for (int c = 0; c < n; ++c) report.SetValue(XlsCellAddress(titleRow + 1 + k, c + 1), CellOf(table.Rows[k], c));
    }
}

void XlsReportRules(TExcelReport& report, const TPageTable& table, int titleRow) {
    const int n = static_cast<int>(table.Columns.size());
    if (n == 0) return;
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
        report.CallMethod(XlsRowsAddress(4, 4), "Select");
        report.SetSubPropertyBool("", "ActiveWindow", "FreezePanes", true);
        XlsReportRules(report, table, 3);
        if (report.SaveAs(fileName) != 0) throw Exception("Save error");
        ok = true;
    } catch (const std::exception& e) {
        LogError(e.what());
    }
    report.Quit();
    return ok;
}
