#pragma once
// The load-profile page's reports of its table (the frame's own rows, then
// one row per record).
//
// Text report: the page caption, an empty line, a legend of the columns whose
// titles name an object of the meter's device description ("title - name",
// then an empty line), and the table ruled as every page's text report.
//
// Spreadsheet report, on a new workbook: the table's columns left-aligned
// text, the caption in A1 (12 points, bold, underlined), the legend from row
// 3 (title in A, name in B, then an empty row), the bold header row, the rows
// as shown, the columns fitted and the table ruled. Unlike a page's report
// it keeps the sheet's name and freezes no panes.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Page_report.h"

class TProfileElement;
class TUserFrameLogic;

// The page's table as its value list shows it: the caption, the column
// titles and the text of every cell of every row (a password or key as
// ReportCellText masks it).
TPageTable FrameTable(const TUserFrameLogic& page);

// The columns whose title names an object: (title, object name).
std::vector<std::pair<std::string, std::string>> ReportLegend(const TPageTable& table, const TProfileElement* meter);

// The lines of the text report.
std::vector<std::string> ProfileTextReport(const TPageTable& table, const TProfileElement* meter,
                                           const TReportProgress& progress = {});
// Writes it (UTF-16, atomically); a failure is logged in red: false.
bool SaveProfileTextReport(const TPageTable& table, const TProfileElement* meter, const std::string& fileName,
                           const TReportProgress& progress = {});

// Writes the spreadsheet report; "Open error" or "Save error" (or another
// failure) is logged in red: false.
bool SaveProfileXlsReport(const TPageTable& table, const TProfileElement* meter, const std::string& fileName,
                          const TReportProgress& progress = {});
// The same onto an open report, without saving it (for callers that save it
// themselves); returns the header row.
int WriteProfileXlsReport(TExcelReport& report, const TPageTable& table, const TProfileElement* meter,
                          const TReportProgress& progress = {});
