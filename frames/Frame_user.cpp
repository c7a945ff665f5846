// The frame-of-parameters page: its grid in the value list, cell painting,
// editing, write marks, hints, CFG files, and its read and write workers.

#include "Frame_user.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

#include "Dialogs.h"
#include "Exception.h"
#include "Frame_cfg.h"
#include "Host.h"
#include "Language.h"
#include "Meter_tree.h"
#include "User_frame_edit.h"
#include "User_frame_worker.h"

namespace {

// Writes a line to the main window's log with the normal log kind; here it reports a CFG load
// refused while a worker runs.
void LogLine(const std::string& text, uint32_t colour) { Host().ReportMessage(text, colour, kLogKindNormal); }

// Cell colours of a frame page.
const QColor kErrorCell(255, 0, 0);
// The darker red for an error cell that has the focus; like kErrorCell, it gets white text.
const QColor kErrorFocusedCell(128, 0, 0);
// The text colour of a cell whose value is in progress; it is applied after the error colours, so
// it also replaces their white text.
const QColor kInProgressText(224, 224, 0);

}  // namespace

// ---------------------------------------------------------------- construction

TUserFrame::TUserFrame(QWidget* owner, int scale, std::unique_ptr<TUserFrameLogic> logic)
    : TBaseFrame(owner, scale), logic_(logic ? std::move(logic) : std::make_unique<TUserFrameLogic>()) {
    // The logic reports its changes through this hook to the virtual LogicChanged, so a
    // descendant's override sees them too.
    logic_->Changed = [this](TFrameChange change) { LogicChanged(change); };
    Flags |= kFrameHasCfg;
    ValueList->show();
    // The list itself gets the Space key that toggles write marks; its viewport gets the Resize
    // events that refit the columns.
    ValueList->installEventFilter(this);
    ValueList->viewport()->installEventFilter(this);
}

TUserFrame::~TUserFrame() {
    // The workers reach the page's rows and hooks: they end first.
    StopAndWait();
    // Cleared only after the workers have stopped, so no change the logic reports from here on
    // calls back into the frame being destroyed.
    logic_->Changed = nullptr;
}

// Rows rebuilds the whole grid, while Values only refreshes the texts and repaints; any other kind
// is ignored here and left to overrides.
void TUserFrame::LogicChanged(TFrameChange change) {
    if (change == TFrameChange::Rows) {
        ShowLayout();
    } else if (change == TFrameChange::Values) {
        ValueList->Model().Refresh();
        InvalidateView();
    }
}

// ---------------------------------------------------------------- layout

const TFrameLayout& TUserFrame::BuildRows(const TConstParamDescr* table, int count, uint8_t mask) {
    // The logic builds the layout and the grid is then rebuilt from it, so the returned layout is
    // the one on screen.
    const TFrameLayout& layout = Logic().BuildRows(table, count, mask);
    ShowLayout();
    return layout;
}

// Each fixed row keeps its own grid row, and the record rows are numbered after them: with 3 fixed
// rows, the record rows start at grid row 4.
void TUserFrame::ShowLayout() {
    const TFrameLayout& layout = Logic().Layout();
    SetCaption(layout.Header);
    TValueListModel& m = ValueList->Model();
    m.BeginRebuild();
    m.SetColumns(layout.Columns);
    m.Clear();
    for (const TUserRowData& r : layout.Rows) AddRow(nullptr, r.Kind, r.GridRow);
    // The rows of the records that follow, however many, in one step.
    m.AddRows(layout.RecordRows, kUserRowKind, static_cast<int32_t>(layout.Rows.size()) + 1);
    m.EndRebuild();
    MainPanelResize();
}

// A null parent makes a top-level row.
TValueRow* TUserFrame::AddRow(TValueRow* parent, int32_t kind, int32_t gridRow) {
    return ValueList->Model().AddRow(parent, kind, gridRow);
}

// Only rows of kUserRowKind map to layout data, found by the row's Id; any other row, or null,
// gives nothing, and then it shows empty text, cannot be edited and gets no hints.
std::optional<TUserRowData> TUserFrame::RowData(const TValueRow* row) const {
    if (!row || row->Kind != kUserRowKind) return std::nullopt;
    return Logic().LayoutRow(row->Id);
}

// With grid row 5 the top-level row at index 4 is tried first; if its Id differs, every top-level
// row is scanned, and null is returned when none matches.
TValueRow* TUserFrame::FindRow(int32_t gridRow) const {
    const TValueListModel& m = ValueList->Model();
    // Rows are added in grid-row order: row k shows grid row k + 1.
    TValueRow* row = m.TopLevel(gridRow - 1);
    if (row && row->Id == gridRow) return row;
    for (int i = 0; i < m.TopLevelCount(); ++i)
        if (m.TopLevel(i)->Id == gridRow) return m.TopLevel(i);
    return nullptr;
}

// With a 500-pixel viewport and columns of 100, 120 and 80 (300 in all), each column gains 200 / 3
// = 66 pixels. Columns are never narrowed, and with no columns the function returns before the
// division.
void TUserFrame::MainPanelResize() {
    const int n = ValueList->Model().ColumnCount();
    if (n == 0) return;
    // Each column as wide as its texts and title; what is left of the
    // panel is shared out. Texts are never cut.
    ValueList->FitColumns();
    int total = 0;
    for (int c = 0; c < n; ++c) total += ValueList->columnWidth(c);
    const int available = ValueList->viewport()->width();
    if (total >= available) return;
    const int extra = (available - total) / n;
    for (int c = 0; c < n; ++c) ValueList->setColumnWidth(c, ValueList->columnWidth(c) + extra);
}

// ---------------------------------------------------------------- the main window's slots

void TUserFrame::SetNode(TMeterNode* node) {
    // Without a node the logic keeps the data it had; only NodeForgotten clears it.
    TBaseFrame::SetNode(node);
    if (!Node) return;
    Logic().SetNodeData(Node->Data.Profile, Node->Data.FrameElement());
    BuildRows(nullptr, 0, 0);
}

// The read and write workers call this through Synchronize once they have finished.
void TUserFrame::UpdateView(TMeterNode*) {
    ValueList->Model().Refresh();
    MainPanelResize();
    InvalidateView();
}

void TUserFrame::NodeForgotten() {
    Logic().SetNodeData(nullptr, nullptr);
    ValueList->Model().Clear();
}

// The shown node and the active node must both still carry the frame element and profile that the
// logic was set up with; otherwise Read and Write return -1 without starting a worker.
bool TUserFrame::HasFrameToRun() const {
    const TUserFrameLogic& logic = Logic();
    return Node && logic.Frame() && logic.Profile() && ActiveNode &&
           ActiveNode->Data.FrameElement() == logic.Frame() && ActiveNode->Data.Profile == logic.Profile();
}

// Any open in-place editor is closed first, so its text is never committed while the worker holds
// the rows.
int TUserFrame::StartFrameWorker(TBaseFrameThread* worker) {
    CancelInPlaceEdit();
    return StartWorker(worker);
}

int TUserFrame::Read() {
    // Cleared because StopRequested also tests the page's BreakFlag, and a stop left over from the
    // last run would end this run at once.
    BreakFlag = false;
    if (!HasFrameToRun()) return -1;
    return StartFrameWorker(new TUserFrameReadThread(this));
}

int TUserFrame::Write() {
    BreakFlag = false;
    if (!HasFrameToRun()) return -1;
    return StartFrameWorker(new TUserFrameWriteThread(this));
}

void TUserFrame::ShowGraph() { PageHost().ShowChart(); }

// The progress range is the number of parameters, or 0 without a frame; the callback moves it
// forward as the save proceeds.
void TUserFrame::SaveCfg(const std::string& fileName) {
    const int count = Logic().Frame() ? Logic().Frame()->Params.Count() : 0;
    auto progress = PageHost().Dialogs().ShowProgress(Translate("MainForm/SavingCfgText"), count);
    SaveFrameCfg(Logic(), fileName, [&](int done) { progress->SetPosition(done); });
}

void TUserFrame::LoadCfg(const std::string& fileName) {
    if (Running()) {
        // A worker holds the rows: they are not replaced under it.
        LogLine(Translate("Frame/LoadConfigErrorText"), clError);
        return;
    }
    // The block limits the progress object to the load itself; the grid is then rebuilt from what
    // was loaded.
    CancelInPlaceEdit();
    {
        const int count = Logic().Frame() ? Logic().Frame()->Params.Count() : 0;
        auto progress = PageHost().Dialogs().ShowProgress(Translate("MainForm/LoadingCfgText"), count);
        LoadFrameCfg(Logic(), fileName, [&](int done) { progress->SetPosition(done); });
    }
    ShowLayout();
}

// ---------------------------------------------------------------- cells

TPageTable TUserFrame::ReportTable() const {
    // Rows with layout data take the logic's report text, which may differ from the shown text;
    // any other row uses the model's own cell text.
    TPageTable table;
    table.Caption = Caption();
    const TValueListModel& m = ValueList->Model();
    table.Columns = m.Columns();
    for (int i = 0; i < m.TopLevelCount(); ++i) {
        const TValueRow& row = *m.TopLevel(i);
        const std::optional<TUserRowData> d = RowData(&row);
        std::vector<std::string> cells;
        for (int c = 0; c < m.ColumnCount(); ++c)
            cells.push_back(d ? Logic().ReportCellText(*d, c) : m.CellText(row, c));
        table.Rows.push_back(std::move(cells));
    }
    return table;
}

std::string TUserFrame::ValueListGetText(const TValueRow& row, int column) const {
    const std::optional<TUserRowData> d = RowData(&row);
    return d ? Logic().CellText(*d, column) : std::string();
}

bool TUserFrame::ValueListEditable(const TValueRow& row, int column) const {
    // The logic decides by column and by whether a worker runs; the row must also have layout
    // data.
    return TUserFrameLogic::MayEditInPlace(column, Running()) && RowData(&row);
}

void TUserFrame::ValueListNewText(const TValueRow& row, int column, const std::string& text) {
    const std::optional<TUserRowData> d = RowData(&row);
    if (!d || Running()) return;
    TUserFrameLogic& logic = Logic();
    const TParamElement* p = logic.CellParam(*d, column);
    // Only a parameter with an object, a nonzero class id and a nonzero index can take text typed
    // into its cell.
    if (!p || !p->Object || p->ClassId == 0 || p->Index == 0) return;
    // An editor left without a change stores nothing.
    if (text == logic.CellText(*d, column)) return;
    // When the logic rejects the text, an information message is shown; the view is repainted in
    // either case.
    if (!logic.CommitEdit(*d, column, text, Running()))
        PageHost().Dialogs().ShowMessageDlg(Translate("Frame/InvalidParameterValueText"),
                                            Translate("Common/ErrorText"), kMsgInformation);
    InvalidateView();
}

void TUserFrame::ValueListDblClick(TValueRow* row, int column) {
    // Column 0 never opens an editor.
    if (row && column > 0) EditCell(row, column);
}

void TUserFrame::ValueListCellPaint(const TValueRow& row, int column, bool focused, TCellPaint& paint) const {
    TBaseFrame::ValueListCellPaint(row, column, focused, paint);
    // The base colours are applied first; the logic's look then overrides them only for user rows,
    // while the bold setting is always taken from the look.
    const std::optional<TUserRowData> d = RowData(&row);
    if (!d) return;
    const TCellLook look = Logic().CellLook(*d, row.Index(), column, focused);
    if (look.Background == TCellBackground::Error) {
        paint.Background = kErrorCell;
        paint.Text = Qt::white;
    } else if (look.Background == TCellBackground::ErrorFocused) {
        paint.Background = kErrorFocusedCell;
        paint.Text = Qt::white;
    }
    if (look.InProgress) paint.Text = kInProgressText;
    paint.Bold = look.Bold;
}

void TUserFrame::EditCell(TValueRow* row, int column) {
    const std::optional<TUserRowData> found = RowData(row);
    if (!found || Running() || !Node) return;
    // The dialogs run their own event loop: keep the row by value.
    const TUserRowData data = *found;
    const TUserEditRequest request = PrepareUserFrameEdit(Logic(), data, column, Running());
    int result = 0;
    switch (request.Action) {
    case TUserEditRequest::NoEdit:
        return;
    case TUserEditRequest::ValueEditor:
        result = EditValue(Logic().Profile(), request.Object, request.Value, request.DataType, request.Index,
                           request.Description, request.Writable);
        break;
    case TUserEditRequest::ParameterEditor:
        result = EditMethodParam(request.Object, request.Index);
        break;
    }
    // Running is tested again because a worker may have started while a dialog's event loop ran;
    // the dialog's result is then dropped and nothing happens.
    TUserEditOutcome outcome = TUserEditOutcome::Nothing;
    try {
        if (!Running()) outcome = FinishUserFrameEdit(Logic(), request, result);
    } catch (const std::exception&) {
        PageHost().Dialogs().ShowMessageDlg(Translate("Frame/InvalidParameterValueText"),
                                            Translate("Common/ErrorText"), kMsgInformation);
        return;
    }
    if (outcome == TUserEditOutcome::InPlace) {
        // The row is looked up again by its grid row, since the grid may have been rebuilt while
        // the dialog was open; when it is gone, no editor opens.
        if (TValueRow* shown = FindRow(data.GridRow)) ValueList->EditCellInPlace(shown, column);
    } else if (outcome == TUserEditOutcome::Stored) {
        ValueList->Model().Refresh();
        InvalidateView();
    }
}

// Returns false and leaves the view as it is when the focused row has no layout data or the logic
// refuses the toggle.
bool TUserFrame::ToggleFocusedWriteMark() {
    const std::optional<TUserRowData> d = RowData(ValueList->FocusedRow());
    if (!d || !Logic().ToggleWriteMark(*d, ValueList->FocusedColumn(), Running())) return false;
    InvalidateView();
    return true;
}

void TUserFrame::CancelInPlaceEdit() { ValueList->CancelEditing(); }

bool TUserFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ValueList->viewport() && event->type() == QEvent::Resize) {
        MainPanelResize();
    } else if (watched == ValueList && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
               !ValueList->IsEditing()) {
        // The Space key is consumed only when a cell past column 0 has the focus, even if the
        // toggle is refused; otherwise it reaches the base filter.
        if (ValueList->FocusedRow() && ValueList->FocusedColumn() > 0) {
            ToggleFocusedWriteMark();
            return true;
        }
    }
    return TBaseFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------- hints

std::string TUserFrame::GetCellInfoHint(const THitInfo& hit) {
    const std::optional<TUserRowData> d = RowData(hit.Row);
    return d ? Logic().CellInfoHint(*d, hit.Column) : std::string();
}

std::string TUserFrame::GetCellStatusHint(const THitInfo& hit) {
    const std::optional<TUserRowData> d = RowData(hit.Row);
    return d ? Logic().CellStatusHint(*d, hit.Column) : std::string();
}

std::string TUserFrame::GetHeaderInfoHint(const THitInfo& hit) {
    // Header hints need a node; cell hints above need a user row.
    return Node ? Logic().HeaderInfoHint(hit.Column) : std::string();
}

// ---------------------------------------------------------------- workers

TUserFrameReadThread::TUserFrameReadThread(TUserFrame* page)
    : TBaseFrameThread(page, TSide::Read),
      Page(page),
      Logic(page->Logic()),
      FrameElement(Node ? Node->Data.FrameElement() : nullptr) {}

void TUserFrameReadThread::Execute() {
    // A failure raised by the reader passes to the worker's run, which logs it, and UpdateView is
    // skipped.
    TUserFrameReader(Logic, Profile, FrameElement, RunControl()).Run();
    try {
        // Synchronize raises the stop once the page has cancelled the calls; that is swallowed
        // here, because the page is then waiting for the worker to end.
        Synchronize([this] { Page->UpdateView(nullptr); });
    } catch (...) {
        // The page is going away.
    }
}

// The frame element comes from the page's active node at the time the worker is made, not when it
// runs.
TUserFrameWriteThread::TUserFrameWriteThread(TUserFrame* page)
    : TBaseFrameThread(page, TSide::Write),
      Page(page),
      Logic(page->Logic()),
      FrameElement(Node ? Node->Data.FrameElement() : nullptr) {}

void TUserFrameWriteThread::Execute() { WriteRows({}); }

void TUserFrameWriteThread::WriteRows(TWriteRowGate rows) {
    const TFrameRunResult result = TUserFrameWriter(Logic, Profile, FrameElement, RunControl(), std::move(rows)).Run();
    try {
        Synchronize([&] {
            // A batch place's result: its first error.
            TOperationFlags& flags = PageHost().OperationFlags();
            // Only the first error of a batch is kept: the text is set only when the live flags
            // hold none yet, and only for a run made while Parameterizing was set.
            if (Flags.Parameterizing && flags.ParamErrorText.empty()) flags.ParamErrorText = result.ParamErrorText;
            Page->UpdateView(nullptr);
        });
    } catch (...) {
        // The page is going away.
    }
}
