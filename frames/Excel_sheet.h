#pragma once
// The sheet of a spreadsheet report as plain data: cell addresses as the
// spreadsheet writes them, the formats of cells, columns, rows and the whole
// sheet, and the sheet's contents (cells, column widths, row heights, merged
// ranges, the selection, the frozen panes). TExcelReport (Excel_report.h)
// changes a sheet with the spreadsheet's automation vocabulary;
// WriteXlsxFile (Xlsx_file.h) writes one as a workbook.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// ---------------------------------------------------------------- addresses

// Column number (from 1) as letters: 1 "A", 26 "Z", 27 "AA", 16384 "XFD";
// empty outside 1..16384.
std::string XlsColumnName(int column);
// "B3" for row 3, column 2 (both from 1).
std::string XlsCellAddress(int row, int column);
// "A3:C10"
std::string XlsRangeAddress(int firstRow, int firstColumn, int lastRow, int lastColumn);
// "A:C"
std::string XlsColumnsAddress(int firstColumn, int lastColumn);
// "3:3"
std::string XlsRowsAddress(int firstRow, int lastRow);

// A parsed range, 0-based and inclusive. Whole columns run over every row,
// whole rows over every column.
struct TXlsRange {
    int FirstRow = 0, FirstColumn = 0, LastRow = 0, LastColumn = 0;
    bool WholeColumns = false;
    bool WholeRows = false;
    bool Contains(int row, int column) const {
        return row >= FirstRow && row <= LastRow && column >= FirstColumn && column <= LastColumn;
    }
    bool operator==(const TXlsRange&) const = default;
};

// Limits of a sheet (rows and columns).
constexpr int kXlsMaxRows = 1048576;
constexpr int kXlsMaxColumns = 16384;

// Parses "A1", "$A$1", "A1:C10", "A:C", "3:3" (letters in either case);
// false for anything else or outside the sheet.
bool ParseXlsRange(const std::string& address, TXlsRange& range);

// ---------------------------------------------------------------- codes

// Codes of the spreadsheet's automation interface that the formats keep.
namespace xlcodes {
constexpr int xlLeft = -4131, xlCenter = -4108, xlRight = -4152, xlGeneral = 1, xlFill = 5, xlJustify = -4130,
              xlCenterAcrossSelection = 7, xlDistributed = -4117;
constexpr int xlTop = -4160, xlBottom = -4107;
}  // namespace xlcodes

// The line kinds of cell edges, numbered as the workbook file numbers them.
constexpr int kXlsBorderNone = 0, kXlsBorderThin = 1, kXlsBorderMedium = 2, kXlsBorderDashed = 3,
              kXlsBorderDotted = 4, kXlsBorderThick = 5, kXlsBorderDouble = 6, kXlsBorderHair = 7,
              kXlsBorderMediumDashed = 8, kXlsBorderDashDot = 9, kXlsBorderMediumDashDot = 10,
              kXlsBorderDashDotDot = 11, kXlsBorderMediumDashDotDot = 12, kXlsBorderSlantDashDot = 13;

// ---------------------------------------------------------------- model

// The format of a cell, column, row or the whole sheet. Unset fields take the
// spreadsheet's default (or the value of a wider format below them).
struct TXlsStyle {
    std::optional<std::string> FontName;
    std::optional<double> FontSize;
    std::optional<bool> Bold;
    std::optional<bool> Italic;
    std::optional<bool> Underline;
    std::optional<uint32_t> FontColor;   // 0xRRGGBB
    std::optional<uint32_t> FillColor;   // 0xRRGGBB
    std::optional<int> HorizontalAlign;  // the spreadsheet's codes (-4131 left ...)
    std::optional<int> VerticalAlign;
    std::optional<bool> WrapText;
    std::optional<std::string> NumberFormat;
    // Lines of the edges (kXlsBorder...), left, top, right, bottom.
    std::optional<int> Border[4];

    // Takes every field that is set in other.
    void Overlay(const TXlsStyle& other);
    bool operator==(const TXlsStyle&) const = default;
};

struct TXlsCell {
    enum Kind { BlankCell, TextCell, NumberCell };
    Kind Type = BlankCell;
    std::string Text;   // also the number as the caller wrote it
    double Value = 0;
    TXlsStyle Style;    // the complete format of the cell
};

struct TXlsLine {
    std::optional<double> Size;  // column width (characters) or row height (points)
    TXlsStyle Style;             // format of the column's or row's empty cells
};

// The sheet's contents.
struct TXlsSheet {
    std::string SheetName = "Sheet1";
    std::map<std::pair<int, int>, TXlsCell> Cells;  // (row, column), 0-based
    std::map<int, TXlsLine> Columns;
    std::map<int, TXlsLine> Rows;
    TXlsStyle SheetStyle;                           // "Cells" formatted as a whole
    std::vector<TXlsRange> Merges;
    TXlsRange Selection;                            // A1 at first
    std::optional<std::pair<int, int>> FrozenAt;    // rows and columns kept in view
};
