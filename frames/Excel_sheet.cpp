// The sheet of a spreadsheet report: addresses and formats (see Excel_sheet.h).

#include "Excel_sheet.h"

#include <algorithm>
#include <cctype>

// ---------------------------------------------------------------- addresses

std::string XlsColumnName(int column) {
    if (column < 1 || column > kXlsMaxColumns) return {};
    std::string name;
    for (int n = column; n > 0; n = (n - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

std::string XlsCellAddress(int row, int column) { return XlsColumnName(column) + std::to_string(row); }

std::string XlsRangeAddress(int firstRow, int firstColumn, int lastRow, int lastColumn) {
    return XlsCellAddress(firstRow, firstColumn) + ":" + XlsCellAddress(lastRow, lastColumn);
}

std::string XlsColumnsAddress(int firstColumn, int lastColumn) {
    return XlsColumnName(firstColumn) + ":" + XlsColumnName(lastColumn);
}

std::string XlsRowsAddress(int firstRow, int lastRow) {
    return std::to_string(firstRow) + ":" + std::to_string(lastRow);
}

namespace {

// One part of an address: column letters and/or a row number (1-based).
struct TPart {
    int Column = 0;  // 0 = none
    int Row = 0;     // 0 = none
};

bool ParsePart(const std::string& s, TPart& part) {
    size_t i = 0;
    if (i < s.size() && s[i] == '$') ++i;
    int column = 0;
    size_t letters = 0;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) {
        if (++letters > 3) return false;
        column = column * 26 + (std::toupper(static_cast<unsigned char>(s[i])) - 'A' + 1);
        ++i;
    }
    if (i < s.size() && s[i] == '$') {
        if (letters == 0) return false;
        ++i;
    }
    int row = 0;
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        if (++digits > 7) return false;
        row = row * 10 + (s[i] - '0');
        ++i;
    }
    if (i != s.size() || (letters == 0 && digits == 0)) return false;
    if (letters > 0 && (column < 1 || column > kXlsMaxColumns)) return false;
    if (digits > 0 && (row < 1 || row > kXlsMaxRows)) return false;
    part.Column = column;
    part.Row = row;
    return true;
}

}  // namespace

bool ParseXlsRange(const std::string& address, TXlsRange& range) {
    const size_t colon = address.find(':');
    TPart a, b;
    if (colon == std::string::npos) {
        if (!ParsePart(address, a) || a.Column == 0 || a.Row == 0) return false;
        b = a;
    } else {
        if (address.find(':', colon + 1) != std::string::npos) return false;
        if (!ParsePart(address.substr(0, colon), a) || !ParsePart(address.substr(colon + 1), b)) return false;
    }
    TXlsRange r;
    if (a.Column && a.Row && b.Column && b.Row) {
        r.FirstRow = std::min(a.Row, b.Row) - 1;
        r.LastRow = std::max(a.Row, b.Row) - 1;
        r.FirstColumn = std::min(a.Column, b.Column) - 1;
        r.LastColumn = std::max(a.Column, b.Column) - 1;
    } else if (a.Column && !a.Row && b.Column && !b.Row) {
        r.WholeColumns = true;
        r.FirstRow = 0;
        r.LastRow = kXlsMaxRows - 1;
        r.FirstColumn = std::min(a.Column, b.Column) - 1;
        r.LastColumn = std::max(a.Column, b.Column) - 1;
    } else if (!a.Column && a.Row && !b.Column && b.Row) {
        r.WholeRows = true;
        r.FirstColumn = 0;
        r.LastColumn = kXlsMaxColumns - 1;
        r.FirstRow = std::min(a.Row, b.Row) - 1;
        r.LastRow = std::max(a.Row, b.Row) - 1;
    } else {
        return false;
    }
    range = r;
    return true;
}

// ---------------------------------------------------------------- style

void TXlsStyle::Overlay(const TXlsStyle& o) {
    if (o.FontName) FontName = o.FontName;
    if (o.FontSize) FontSize = o.FontSize;
    if (o.Bold) Bold = o.Bold;
    if (o.Italic) Italic = o.Italic;
    if (o.Underline) Underline = o.Underline;
    if (o.FontColor) FontColor = o.FontColor;
    if (o.FillColor) FillColor = o.FillColor;
    if (o.HorizontalAlign) HorizontalAlign = o.HorizontalAlign;
    if (o.VerticalAlign) VerticalAlign = o.VerticalAlign;
    if (o.WrapText) WrapText = o.WrapText;
    if (o.NumberFormat) NumberFormat = o.NumberFormat;
    for (int k = 0; k < 4; ++k)
        if (o.Border[k]) Border[k] = o.Border[k];
}
