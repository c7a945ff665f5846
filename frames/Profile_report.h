#pragma once
// The load-profile page's reports of its table.
//
// Text report: the page caption, an empty line, a legend of the columns whose
// titles name an object of the meter's device description ("title - name",
// then an empty line), and the table ruled with "+", "-", "=" and "|", every
// field as wide as its widest trimmed text plus three. Saved as UTF-16
// little-endian with a byte-order mark and CR LF line ends, in one atomic
// write.
//
// Spreadsheet report: the operations of the spreadsheet writer (TExcelReport)
// in the order the page makes them, for the writer to replay on a new
// workbook: text format and left alignment on the table's columns, the
// caption in A1 (12 points, bold, underlined), the legend from row 3, the
// bold header row, the rows (texts untrimmed), then auto-fitted columns and
// continuous borders around and inside the table. Columns past Z are
// addressed AA, AB, ... so wide tables come out whole.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Profile_grid.h"

class TProfileElement;

// Called with the number of table rows done, for the progress window.
using TReportProgress = std::function<void(int rowsDone)>;

// The columns whose header names an object: (header, object name).
std::vector<std::pair<std::string, std::string>> ReportLegend(const TReportTable& table, const TProfileElement* meter);

// The lines of the text report.
std::vector<std::string> ProfileTextReport(const std::string& caption, const TReportTable& table,
                                           const TProfileElement* meter, const TReportProgress& progress = {});

// The bytes of a text report file: byte-order mark, UTF-16 little-endian,
// each line ended by CR LF.
std::string EncodeTextReport(const std::vector<std::string>& lines);

// Writes the file atomically (nothing is left behind on failure); raises an
// Exception with the reason when it cannot be written.
void SaveTextReport(const std::string& fileName, const std::vector<std::string>& lines);

// ---------------------------------------------------------------- spreadsheet

// A cell address: column from 0 (A, ..., Z, AA, ...), row from 1 ("A1").
std::string CellAddress(int column, int row);
std::string ColumnLetters(int column);

enum class TXlsOpKind {
    SetValue,                  // (address, text)
    SetProperty,               // (address, property, text)
    SetPropertyInt,            // (address, property, integer)
    SetSubPropertyInt,         // (address, object, property, integer)
    SetSubPropertyBool,        // (address, object, property, flag)
    SetIndexedSubPropertyInt,  // (address, object, index, property, integer)
    CallSubMethod,             // (address, object, method)
};

struct TXlsOp {
    TXlsOpKind Kind = TXlsOpKind::SetValue;
    std::string Address;
    const char* Object = "";
    const char* Property = "";  // property or method name
    int Index = 0;
    std::string Text;
    int Int = 0;
    bool Bool = false;

    bool operator==(const TXlsOp& o) const;
};

// The operations of the spreadsheet report (everything between opening the
// workbook and saving it).
std::vector<TXlsOp> ProfileXlsReport(const std::string& caption, const TReportTable& table,
                                     const TProfileElement* meter, const TReportProgress& progress = {});

// Replays operations on a writer with the operations of TExcelReport.
// Returns the number of values it refused; the results of the formatting
// calls are not looked at (a formatting call that fails is skipped).
template <class Report>
int ReplayXls(Report& report, const std::vector<TXlsOp>& ops) {
    int failed = 0;
    for (const TXlsOp& op : ops) {
        switch (op.Kind) {
        case TXlsOpKind::SetValue:
            if (report.SetValue(op.Address, op.Text) != 0) ++failed;
            break;
        case TXlsOpKind::SetProperty:
            report.SetProperty(op.Address, op.Property, op.Text);
            break;
        case TXlsOpKind::SetPropertyInt:
            report.SetPropertyInt(op.Address, op.Property, op.Int);
            break;
        case TXlsOpKind::SetSubPropertyInt:
            report.SetSubPropertyInt(op.Address, op.Object, op.Property, op.Int);
            break;
        case TXlsOpKind::SetSubPropertyBool:
            report.SetSubPropertyBool(op.Address, op.Object, op.Property, op.Bool);
            break;
        case TXlsOpKind::SetIndexedSubPropertyInt:
            report.SetIndexedSubPropertyInt(op.Address, op.Object, op.Index, op.Property, op.Int);
            break;
        case TXlsOpKind::CallSubMethod:
            report.CallSubMethod(op.Address, op.Object, op.Property);
            break;
        }
    }
    return failed;
}
