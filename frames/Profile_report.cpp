// The load-profile page's text and spreadsheet reports (see Profile_report.h).

#include "Profile_report.h"

#include "Device.h"
#include "Excel_report.h"
#include "Exception.h"
#include "Host.h"
#include "User_frame_logic.h"

// Rows are requested by grid number from 1 up to the layout's row count, and any number LayoutRow
// gives nothing for is skipped, so the table can end up with fewer rows than were reserved. Each
// row gets one cell per column title, column 0 (the caption) included, through ReportCellText, so
// secret values come out masked.
TPageTable FrameTable(const TUserFrameLogic& page) {
    const TFrameLayout& layout = page.Layout();
    TPageTable table;
    table.Caption = layout.Header;
    table.Columns = layout.Columns;
    table.Rows.reserve(static_cast<size_t>(layout.RowCount()));
    for (int32_t r = 1; r <= layout.RowCount(); ++r) {
        const std::optional<TUserRowData> row = page.LayoutRow(r);
        if (!row) continue;
        std::vector<std::string> cells;
        cells.reserve(layout.Columns.size());
        for (size_t c = 0; c < layout.Columns.size(); ++c)
            cells.push_back(page.ReportCellText(*row, static_cast<int32_t>(c)));
        table.Rows.push_back(std::move(cells));
    }
    return table;
}

std::vector<std::pair<std::string, std::string>> ReportLegend(const TPageTable& table, const TProfileElement* meter) {
    std::vector<std::pair<std::string, std::string>> legend;
    // With no device loaded there are no names to look up, so the legend is empty and neither
    // report carries one.
    if (!gDevice) return legend;
    for (const std::string& title : table.Columns) {
        std::string name = gDevice->GetObjectNameFromText(meter, title);
        if (!name.empty()) legend.emplace_back(title, std::move(name));
    }
    return legend;
}

std::vector<std::string> ProfileTextReport(const TPageTable& table, const TProfileElement* meter,
                                           const TReportProgress& progress) {
    std::vector<std::string> lines = TextReportLines(table, progress);
    std::vector<std::string> legend;
    // Each pair becomes one line. An empty line closes the block only when there is at least one
    // entry, so a page with no named column keeps the lines of the plain text report unchanged.
    for (const auto& [title, name] : ReportLegend(table, meter)) legend.push_back(title + " - " + name);
    if (!legend.empty()) {
        legend.emplace_back();
        lines.insert(lines.begin() + 2, legend.begin(), legend.end());  // after the caption and its empty line
    }
    return lines;
}

bool SaveProfileTextReport(const TPageTable& table, const TProfileElement* meter, const std::string& fileName,
                           const TReportProgress& progress) {
    return SaveTextReportLines(ProfileTextReport(table, meter, progress), fileName);
}

int WriteProfileXlsReport(TExcelReport& report, const TPageTable& table, const TProfileElement* meter,
                          const TReportProgress& progress) {
    XlsReportHead(report, table.Caption, static_cast<int>(table.Columns.size()));
    // Row 1 holds the caption and row 2 stays empty, so the legend starts at 3. For example, two
    // entries fill rows 3 and 4, row becomes 5, the spacer makes it 6, and the header row is 6;
    // with no entries the header row is 3.
    int row = 3;
    const auto legend = ReportLegend(table, meter);
    for (const auto& [title, name] : legend) {
        report.SetValue(XlsCellAddress(row, 1), title);
        report.SetValue(XlsCellAddress(row, 2), name);
        ++row;
    }
    if (!legend.empty()) ++row;
    XlsReportTable(report, table, row, progress);
    XlsReportRules(report, table, row);
    return row;
}

bool SaveProfileXlsReport(const TPageTable& table, const TProfileElement* meter, const std::string& fileName,
                          const TReportProgress& progress) {
    TExcelReport report;
    bool ok = false;
    try {
        if (!report.IsOpen()) throw Exception("Open error");
        WriteProfileXlsReport(report, table, meter, progress);
        if (report.SaveAs(fileName) != 0) throw Exception("Save error");
        ok = true;
    } catch (const std::exception& e) {
        Host().ReportMessage(e.what(), clError, kLogKindNormal);
    }
    // Quit runs after the try block, both on success and after any caught failure, so the workbook
    // is closed on either path. Only a SaveAs that returns 0 counts as success.
    report.Quit();
    return ok;
}
