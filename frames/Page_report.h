#pragma once
// The text (TXT) and spreadsheet (.xlsx) reports of a page: its caption, the
// column titles of its value list and the texts of its top-level rows, as
// the list shows them. The page base collects the table from its value list
// and calls these from its SaveTxt and SaveXls; the progress callback gets
// the number of rows done before each row (the page moves its progress bar
// and lets the window repaint).

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TPageTable {
    std::string Caption;                          // the page caption
    std::vector<std::string> Columns;             // column titles, in column order
    std::vector<std::vector<std::string>> Rows;   // top-level rows; missing cells are empty
};

using TReportProgress = std::function<void(int rowsDone)>;

// The lines of the text report (without line ends):
//   caption, empty line, rule, titles, double rule, one line per row, rule;
// rules "+---+--+", fields "| text" padded to the column width, where a
// width is the longest trimmed title or text of the column (UTF-16 code
// units) plus 3.
std::vector<std::string> TextReportLines(const TPageTable& table, const TReportProgress& progress = {});

// The file's bytes: UTF-16 little-endian with a byte-order mark, each line
// ended by CR LF.
std::string TextReportBytes(const std::vector<std::string>& lines);

// Writes report lines to fileName (as TextReportBytes, atomically and
// owner-only, as a report may hold a meter's secret); a failure is logged in
// red and gives false.
bool SaveTextReportLines(const std::vector<std::string>& lines, const std::string& fileName);

// Writes the text report to fileName (atomically: a failure leaves no
// partial file). On failure the message is logged in red and false returned.
bool SaveTextReport(const TPageTable& table, const std::string& fileName, const TReportProgress& progress = {});

// A value of a page that is a number, for a spreadsheet: the number, and
// the number format that shows it as the page did (as many decimals, the
// unit after it in quotes).
struct TXlsNumber {
    double Value = 0;
    std::string Format;  // "0", "0.00", "0.000E+00", each maybe followed by ' "unit"'
    std::string Shown;   // the text without the blanks around it
};

// The number a cell text shows, as the pages show values: an optional minus
// sign, decimal digits (no superfluous leading zero), optionally the
// decimal separator and digits and an exponent ("E", optional minus,
// digits), optionally followed by one blank and a unit name of the unit
// table ("1123768 W·h", "230,1 V"); blanks around it do not count. At most
// 15 significant digits (what a spreadsheet number keeps). Anything else
// (dates, times, names, logical names, "0042", "-0") is no number.
std::optional<TXlsNumber> XlsNumberOf(const std::string& text, const std::string& decimalSeparator);

// Writes one value of the page's table into a cell (row and column from 1):
// a number (XlsNumberOf with the locale's decimal separator) as a number
// cell in its number format, any other text as text.
class TExcelReport;
void XlsReportValue(TExcelReport& report, int row, int column, const std::string& text);

// The spreadsheet report on the sheet "Отчет": caption in A1 (12 pt, bold,
// underlined), titles in row 3 (bold), rows from row 4, every report column
// left-aligned text, panes frozen above row 4, the table's columns fitted to
// their texts and ruled. Values that are numbers are number cells, their unit
// in their number format. Fails with "Open error" or "Save error", logged in
// red; returns false then.
bool SaveXlsReport(const TPageTable& table, const std::string& fileName, const TReportProgress& progress = {});

// The pieces that every spreadsheet report shares (formatting results are
// not checked). Head: the table's columns left-aligned text, the caption in
// A1 in 12 points, bold and underlined. Table: the trimmed titles in row
// titleRow (bold), the rows below it as they are (XlsReportValue). Rules:
// the table's columns fitted and the table ruled around and inside.
void XlsReportHead(TExcelReport& report, const std::string& caption, int columns);
void XlsReportTable(TExcelReport& report, const TPageTable& table, int titleRow, const TReportProgress& progress = {});
void XlsReportRules(TExcelReport& report, const TPageTable& table, int titleRow);
