// The load-profile page's text and spreadsheet reports (see Profile_report.h).

#include "Profile_report.h"

#include <algorithm>
#include <cstring>

#include "Device.h"
#include "Exception.h"
#include "Text_codec.h"
#include "Xml_file.h"

namespace {

std::string Trimmed(const std::string& text) { return std::string(textcodec::Trim(text)); }

// Width of a text as the report counts it: UTF-16 code units.
size_t Width(const std::string& text) { return textcodec::Utf8ToUtf16(text).size(); }

}  // namespace

std::vector<std::pair<std::string, std::string>> ReportLegend(const TReportTable& table, const TProfileElement* meter) {
    std::vector<std::pair<std::string, std::string>> legend;
    if (!gDevice) return legend;
    for (int c = 0; c < table.ColumnCount(); ++c) {
        std::string header = table.Header(c);
        std::string name = gDevice->GetObjectNameFromText(meter, header);
        if (!name.empty()) legend.emplace_back(std::move(header), std::move(name));
    }
    return legend;
}

std::vector<std::string> ProfileTextReport(const std::string& caption, const TReportTable& table,
                                           const TProfileElement* meter, const TReportProgress& progress) {
    std::vector<std::string> lines{caption, std::string()};
    const auto legend = ReportLegend(table, meter);
    for (const auto& [header, name] : legend) lines.push_back(header + " - " + name);
    if (!legend.empty()) lines.emplace_back();

    const int columns = table.ColumnCount();
    const int rows = table.RowCount();
    std::vector<size_t> width(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        size_t w = Width(Trimmed(table.Header(c)));
        for (int r = 0; r < rows; ++r) w = std::max(w, Width(Trimmed(table.Text(r, c))));
        width[static_cast<size_t>(c)] = w + 3;
    }
    auto rule = [&](char fill) {
        std::string s = "+";
        for (size_t w : width) s += std::string(w - 1, fill) + "+";
        return s;
    };
    auto line = [&](auto textOf) {
        std::string s;
        for (int c = 0; c < columns; ++c) {
            const std::string text = Trimmed(textOf(c));
            s += "| " + text + std::string(width[static_cast<size_t>(c)] - 2 - Width(text), ' ');
        }
        return s + "|";
    };
    lines.reserve(lines.size() + static_cast<size_t>(rows) + 4);
    lines.push_back(rule('-'));
    lines.push_back(line([&](int c) { return table.Header(c); }));
    lines.push_back(rule('='));
    for (int r = 0; r < rows; ++r) {
        lines.push_back(line([&](int c) { return table.Text(r, c); }));
        if (progress) progress(r + 1);
    }
    lines.push_back(rule('-'));
    return lines;
}

std::string EncodeTextReport(const std::vector<std::string>& lines) {
    std::string bytes = "\xFF\xFE";
    auto put = [&bytes](char16_t u) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    };
    for (const std::string& l : lines) {
        for (char16_t u : textcodec::Utf8ToUtf16(l)) put(u);
        put(u'\r');
        put(u'\n');
    }
    return bytes;
}

void SaveTextReport(const std::string& fileName, const std::vector<std::string>& lines) {
    if (int err = WriteFileAtomically(fileName, EncodeTextReport(lines), 0644))
        throw Exception(fileName + ": " + std::strerror(err));
}

// ---------------------------------------------------------------- spreadsheet

std::string ColumnLetters(int column) {
    std::string letters;
    for (int n = std::max(column, 0) + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

std::string CellAddress(int column, int row) { return ColumnLetters(column) + std::to_string(row); }

bool TXlsOp::operator==(const TXlsOp& o) const {
    return Kind == o.Kind && Address == o.Address && std::strcmp(Object, o.Object) == 0 &&
           std::strcmp(Property, o.Property) == 0 && Index == o.Index && Text == o.Text && Int == o.Int &&
           Bool == o.Bool;
}

std::vector<TXlsOp> ProfileXlsReport(const std::string& caption, const TReportTable& table,
                                     const TProfileElement* meter, const TReportProgress& progress) {
    std::vector<TXlsOp> ops;
    auto value = [&ops](std::string address, std::string text) {
        TXlsOp op;
        op.Kind = TXlsOpKind::SetValue;
        op.Address = std::move(address);
        op.Text = std::move(text);
        ops.push_back(std::move(op));
    };
    auto op = [&ops](TXlsOpKind kind, std::string address, const char* object, const char* property) -> TXlsOp& {
        TXlsOp o;
        o.Kind = kind;
        o.Address = std::move(address);
        o.Object = object;
        o.Property = property;
        ops.push_back(std::move(o));
        return ops.back();
    };

    const int columns = table.ColumnCount();
    const int rows = table.RowCount();
    const std::string last = ColumnLetters(std::max(columns, 1) - 1);
    ops.reserve(static_cast<size_t>(rows + 1) * static_cast<size_t>(std::max(columns, 1)) + 32);

    op(TXlsOpKind::SetPropertyInt, "A:" + last, "", "HorizontalAlignment").Int = -4131;
    op(TXlsOpKind::SetProperty, "A:" + last, "", "NumberFormat").Text = "@";
    value("A1", caption);
    op(TXlsOpKind::SetSubPropertyInt, "A1", "Font", "Size").Int = 12;
    op(TXlsOpKind::SetSubPropertyBool, "A1", "Font", "Bold").Bool = true;
    op(TXlsOpKind::SetSubPropertyBool, "A1", "Font", "Underline").Bool = true;

    int row = 3;
    const auto legend = ReportLegend(table, meter);
    for (const auto& [header, name] : legend) {
        value(CellAddress(0, row), header);
        value(CellAddress(1, row), name);
        ++row;
    }
    if (!legend.empty()) ++row;

    const int top = row;
    for (int c = 0; c < columns; ++c) value(CellAddress(c, top), Trimmed(table.Header(c)));
    op(TXlsOpKind::SetSubPropertyBool, std::to_string(top) + ":" + std::to_string(top), "Font", "Bold").Bool = true;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) value(CellAddress(c, top + 1 + r), table.Text(r, c));
        if (progress) progress(r + 1);
    }

    const std::string range = "A" + std::to_string(top) + ":" + last + std::to_string(top + rows);
    op(TXlsOpKind::CallSubMethod, range, "EntireColumn", "AutoFit");
    for (int edge : {8, 9, 7, 10, 12, 11}) {
        TXlsOp& border = op(TXlsOpKind::SetIndexedSubPropertyInt, range, "Borders", "LineStyle");
        border.Index = edge;
        border.Int = 1;
    }
    return ops;
}
