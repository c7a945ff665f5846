// Building the operations of the tariff editor's spreadsheet report: row by
// row as the text report, with borders (the edges and inside lines of a
// range), bold caption rows and merged day-profile numbers in place of text
// rules.

#include "Tariff_xls_layout.h"

#include <algorithm>

#include "Exception.h"
#include "Host.h"
#include "Model_text.h"
#include "Page_report.h"
#include "Text_codec.h"

namespace {

// Collects the report as a flat list of operations in the order they must be replayed; each helper
// appends one or more of them. Columns and rows are 1-based sheet numbers, turned into addresses
// only through Cell and Range.
class TLayout {
public:
    std::vector<TXlsOp> ops;

    // Returns a reference to the element just pushed. It stays valid only until the next
    // push_back, so each caller sets its one extra field at once and keeps no reference.
    TXlsOp& Op(TXlsOpKind kind, const std::string& address, const char* object, const char* name) {
        TXlsOp op;
        op.Kind = kind;
        op.Address = address;
        op.Object = object;
        op.Name = name;
        ops.push_back(std::move(op));
        return ops.back();
    }
    void Value(int col, int row, const std::string& text) { Op(TXlsOpKind::SetValue, Cell(col, row), "", "").Text = text; }
    // A value of the meter: a number as a number cell, other texts as text.
    void MeterValue(int col, int row, const std::string& text) {
        // When XlsNumberOf finds no number in the text with the current decimal separator, the
        // cell is written as plain text. Otherwise the format goes in Name, the value in Real and
        // the shown text in Text, and ReplayXlsOps sets the number format before the value.
        const auto number = XlsNumberOf(text, GetDecimalSeparator());
        if (!number) return Value(col, row, text);
        TXlsOp& op = Op(TXlsOpKind::SetNumber, Cell(col, row), "", "");
        op.Name = number->Format;
        op.Real = number->Value;
        op.Text = number->Shown;
    }
    void Bold(const std::string& address) { Flag(address, "Font", "Bold", true); }
    void Flag(const std::string& address, const char* object, const char* name, bool flag) {
        Op(TXlsOpKind::SetSubPropertyBool, address, object, name).Flag = flag;
    }
    void Number(const std::string& address, const char* object, const char* name, int number) {
        Op(TXlsOpKind::SetSubPropertyInt, address, object, name).Number = number;
    }
    void Text(const std::string& address, const char* object, const char* name, const std::string& text) {
        Op(TXlsOpKind::SetSubProperty, address, object, name).Text = text;
    }
    // Every cell of the range framed: top, bottom, left, right, inside
    // horizontal and inside vertical borders, continuous.
    void Ruled(const std::string& range) {
        // Six operations on the same range, one per border index, each with LineStyle 1, in the
        // order of the comment above.
        for (int index : {8, 9, 7, 10, 12, 11}) {
            TXlsOp& op = Op(TXlsOpKind::SetIndexedSubPropertyInt, range, "Borders", "LineStyle");
            op.Index = index;
            op.Number = 1;
        }
    }
    void Merge(const std::string& range) { Op(TXlsOpKind::CallMethod, range, "", "Merge"); }
    void SelectAllCells() { Op(TXlsOpKind::CallSubMethod, "", "Cells", "Select"); }
    void AutoFitColumns() { Op(TXlsOpKind::CallSubSubMethod, "", "Selection", "AutoFit").SubObject = "EntireColumn"; }

    static std::string Cell(int col, int row) { return XlsColumnName(col) + std::to_string(row); }
    static std::string Range(int col1, int row1, int col2, int row2) { return Cell(col1, row1) + ":" + Cell(col2, row2); }
};

// A grid's rows 0 .. count - 1, columns 0 .. cols - 1, from sheet column
// firstCol and row firstRow: caption row bold, the whole table ruled.
void AddGridTable(TLayout& x, const TTariffGrid& g, int cols, int count, int firstCol, int firstRow) {
    // Grid row j goes to sheet row firstRow + j, and grid column c to sheet column firstCol + c.
    // For example, with count 3 and firstRow 10 the table fills rows 10 to 12, and row 10 is the
    // grid's caption row that is made bold.
    for (int j = 0; j < count; ++j)
        for (int c = 0; c < cols; ++c) x.Value(firstCol + c, firstRow + j, g.Cell(c, j));
    x.Bold(TLayout::Range(firstCol, firstRow, firstCol + cols - 1, firstRow));
    x.Ruled(TLayout::Range(firstCol, firstRow, firstCol + cols - 1, firstRow + count - 1));
}

// One day-profile section from row t: its caption, the numbers, the column
// captions and the switch points. Returns its last row.
int AddDaySection(TLayout& x, TTariffEditor& editor, TGridId dayGrid, int t) {
    // Profiles is the number of day profiles side by side. Lines is the number of grid rows,
    // caption row included.
    const TDayExtent extent = DayProfileExtent(editor, dayGrid);
    const int n = extent.Profiles;
    const TTariffGrid& g = editor.Grid(dayGrid);
    x.Value(1, t, editor.GroupCaption(dayGrid) + ":");
    x.Bold(TLayout::Cell(1, t));
    // Profile k takes the two columns 2k-1 and 2k. With n = 3 the numbers are merged over columns
    // 1-2, 3-4 and 5-6.
    for (int k = 1; k <= n; ++k) {
        x.Value(2 * k - 1, t + 1, DayProfileNumber(editor, dayGrid, k - 1));
        x.Merge(TLayout::Range(2 * k - 1, t + 1, 2 * k, t + 1));
    }
    for (int k = 1; k <= n; ++k) {
        // The column captions come from grid row 0 and are repeated over each profile's pair of
        // columns.
        x.Value(2 * k - 1, t + 2, g.Cell(1, 0));
        x.Value(2 * k, t + 2, g.Cell(2, 0));
    }
    for (int j = 1; j < extent.Lines; ++j) {
        for (int k = 1; k <= n; ++k) {
            // g is the one grid that shows the selected profile, so the selection must come before
            // the two reads below it. Otherwise every pair of columns would repeat the same
            // profile.
            editor.SelectDayProfile(dayGrid, k - 1);
            x.Value(2 * k - 1, t + 2 + j, g.Cell(1, j));
            x.Value(2 * k, t + 2 + j, g.Cell(2, j));
        }
    }
    // Bolds both the number row t+1 and the caption row t+2.
    x.Bold(TLayout::Range(1, t + 1, 2 * n, t + 2));
    x.Ruled(TLayout::Range(1, t + 1, 2 * n, t + 1 + extent.Lines));
    return t + 1 + extent.Lines;
}

}  // namespace

// Application-level operations have an empty Address and then print without a leading dot.
// SetValue, SetNumber and CallMethod use the address alone, with no object.
std::string TXlsOp::ToString() const {
    const std::string target = Address.empty() ? std::string() : Address + ".";
    const std::string object = target + Object;
    switch (Kind) {
    case TXlsOpKind::SetValue: return Address + " := " + Text;
    case TXlsOpKind::SetNumber: return Address + " := " + Text + " [" + Name + "]";
    case TXlsOpKind::SetSubProperty: return object + "." + Name + " := " + Text;
    case TXlsOpKind::SetSubPropertyBool: return object + "." + Name + " := " + (Flag ? "true" : "false");
    case TXlsOpKind::SetSubPropertyInt: return object + "." + Name + " := " + std::to_string(Number);
    case TXlsOpKind::SetIndexedSubPropertyInt:
        return object + "(" + std::to_string(Index) + ")." + Name + " := " + std::to_string(Number);
    case TXlsOpKind::CallMethod: return Address + "." + Name + "()";
    case TXlsOpKind::CallSubMethod: return object + "." + Name + "()";
    case TXlsOpKind::CallSubSubMethod: return object + "." + SubObject + "." + Name + "()";
    }
    return std::string();
}

std::vector<TXlsOp> BuildTariffXlsLayout(TTariffEditor& editor, const std::string& pageCaption,
                                         const TValueListSnapshot& values, const std::function<void(int)>& progress) {
    TLayout x;
    // The whole sheet: left-aligned text.
    x.SelectAllCells();
    // Acts on the selection made by the previous operation, so this order must stay.
    x.Number("", "Selection", "HorizontalAlignment", -4131);
    // Marks every cell as text first. Only MeterValue cells get a number format of their own,
    // which ReplayXlsOps sets when it writes them.
    x.Text("", "Selection", "NumberFormat", "@");

    x.Value(1, 1, pageCaption);
    x.Number("A1", "Font", "Size", 12);
    x.Flag("A1", "Font", "Bold", true);
    x.Flag("A1", "Font", "Underline", true);

    // The parameter table from row 3: trimmed captions, untrimmed cells.
    const int nc = static_cast<int>(values.Captions.size());
    const int n = static_cast<int>(values.Rows.size());
    for (int c = 0; c < nc; ++c)
        x.Value(c + 1, 3, std::string(textcodec::Trim(values.Captions[static_cast<size_t>(c)])));
    x.Bold("3:3");
    // progress gets i before row i is written, which equals the number of rows already written.
    for (int i = 0; i < n; ++i) {
        if (progress) progress(i);
        const std::vector<std::string>& row = values.Rows[static_cast<size_t>(i)];
        // A row shorter than the captions gets empty cells, so the ruled table stays rectangular.
        for (int c = 0; c < nc; ++c)
            x.MeterValue(c + 1, 4 + i, static_cast<size_t>(c) < row.size() ? row[static_cast<size_t>(c)] : std::string());
    }
    // Rules the caption row 3 and the n value rows 4 to 3+n. It is skipped when there are no
    // captions, since the range would then end in column 0.
    if (nc > 0) x.Ruled(TLayout::Range(1, 3, nc, 3 + n));

    // With n = 5 rows, last is 8.
    int last = 3 + n;  // the last row written
    for (int i = 0; i < static_cast<int>(editor.ScheduleType.Items.size()); ++i) {
        // Switches the editor to schedule i. Every label, text and grid read below then belongs to
        // that schedule.
        editor.ShowSchedule(i);
        const int r = last + 2;
        x.Value(1, r, editor.ScheduleLabel);
        x.Value(2, r, editor.ScheduleType.Text());
        x.Bold(TLayout::Range(1, r, 2, r));
        x.Value(1, r + 1, editor.NameLabel);
        x.Value(2, r + 1, editor.NameText);
        x.Bold(TLayout::Range(1, r + 1, 2, r + 1));
        x.Value(1, r + 3, editor.GroupCaption(TGridId::Seasons) + ":");
        x.Value(5, r + 3, editor.GroupCaption(TGridId::Weeks) + ":");
        x.Bold(TLayout::Cell(1, r + 3));
        x.Bold(TLayout::Cell(5, r + 3));
        // LastUsedRow is an index, so adding 1 counts the rows from the caption row 0 through the
        // last used one.
        const int ns = 1 + LastUsedRow(editor.Grid(TGridId::Seasons), TGridId::Seasons);
        const int nw = 1 + LastUsedRow(editor.Grid(TGridId::Weeks), TGridId::Weeks);
        AddGridTable(x, editor.Grid(TGridId::Seasons), 3, ns, 1, r + 4);
        AddGridTable(x, editor.Grid(TGridId::Weeks), 8, nw, 5, r + 4);
        // Both tables start at r+4, and the longer one ends at r+3+max. Taking ns 3 and nw 5, the
        // tables fill r+4 to r+8, t is r+10, and row r+9 stays blank.
        int t = r + 5 + std::max(ns, nw);
        // Ulvet: the weekday section starts in the row after the workday table.
        for (TGridId dayGrid : editor.DayGridIds()) t = AddDaySection(x, editor, dayGrid, t) + 1;
        // last is the final row of the last day section, or r+4+max(ns, nw) when there are no day
        // grids.
        last = t - 1;
    }

    const int g = last + 2;
    const TTariffGrid& holidays = editor.Grid(TGridId::Holidays);
    x.Value(1, g, editor.GroupCaption(TGridId::Holidays) + ":");
    x.Bold(TLayout::Cell(1, g));
    AddGridTable(x, holidays, 3, 1 + LastUsedRow(holidays, TGridId::Holidays), 1, g + 1);

    // Leaves the editor on schedule 0 once the loop has cycled through all of them.
    editor.ShowSchedule(0);
    // AutoFit acts on the selection, so all cells are selected again first.
    x.SelectAllCells();
    x.AutoFitColumns();
    return x.ops;
}

bool SaveTariffXlsReport(TTariffEditor& editor, const std::string& pageCaption, const TValueListSnapshot& values,
                         const std::string& fileName, const std::function<void(int)>& progress) {
    TExcelReport report;
    bool ok = false;
    try {
        // A workbook that did not open is reported like any other failure, through the catch
        // blocks below.
        if (!report.IsOpen()) throw Exception("Open error");
        ReplayXlsOps(BuildTariffXlsLayout(editor, pageCaption, values, progress), report);
        // Any nonzero result of SaveAs counts as failure. The writer's LastError is added only
        // when it is not empty.
        if (report.SaveAs(fileName) != 0)
            throw Exception(report.LastError.empty() ? std::string("Save error") : "Save error: " + report.LastError);
        ok = true;
    } catch (const Exception& e) {
        Host().ReportMessage(e.Message(), clError, kLogKindNormal);
    } catch (const std::exception& e) {
        Host().ReportMessage(e.what(), clError, kLogKindNormal);
    }
    // Both exception types are caught, so Quit runs on success and on failure alike.
    report.Quit();
    return ok;
}
