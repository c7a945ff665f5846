// The object page's window and its read and write workers (see the header).

#include "Dlms_frame.h"

#include <QHeaderView>
#include <QTimer>
#include <algorithm>

#include "Dialogs.h"
#include "Dlms_frame_worker.h"
#include "Language.h"
#include "Meter_tree.h"
#include "Scale.h"

namespace {

// The widest the value column grows for a long value; beyond it the text is cut.
constexpr int kMaxValueColumnWidth = 4000;

// The colours of the object page's value cells.
const QColor kErrorCell(255, 0, 0);
// Focused error cells get a darker red; both error backgrounds take white text.
const QColor kErrorFocusedCell(128, 0, 0);
// Text colour of a cell whose read or write is in progress; it is set after the background, so it
// wins over the white error text.
const QColor kWorkingName(224, 224, 0);
// Bar colour of description rows; writable and executable rows take the shared frame colours.
const QColor kBarDescription(0, 255, 0);

}  // namespace

// A null or root node gives an empty reference; otherwise the node's kind, profile, object element
// and number are copied, so the logic and workers work from these values instead of the tree node.
TObjectNodeRef ObjectNodeRef(const TMeterNode* node) {
    TObjectNodeRef ref;
    if (!node || node->IsRoot()) return ref;
    ref.Kind = node->Data.Kind;
    ref.Profile = node->Data.Profile;
    ref.Element = node->Data.ObjectElement();
    ref.Number = node->Data.Number;
    return ref;
}

// ---------------------------------------------------------------- page

TDLMSFrame::TDLMSFrame(QWidget* owner, int scale) : TBaseFrame(owner, scale) {
    // Columns are set before any row exists; FillRows and UpdateView set them again only when the
    // titles differ.
    ValueList->Model().SetColumns(TDLMSFrameLogic::Columns());
    // F2 opens the in-place editor too; Enter and a double click go
    // through EditCell.
    ValueList->setEditTriggers(QAbstractItemView::EditKeyPressed);
    ValueList->header()->setSectionsClickable(false);
    ValueList->header()->setSectionsMovable(false);
    // Moving focus in the list moves the tree's focus through ValueListChange.
    connect(ValueList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ValueListChange(); });
    ValueList->show();
}

TDLMSFrame::~TDLMSFrame() {
    // The workers reach the logic: they end first.
    StopAndWait();
}

TValueRow* TDLMSFrame::ListRow(int row) const { return ValueList->Model().TopLevel(row); }

void TDLMSFrame::SetNode(TMeterNode* node) {
    // Null and root nodes leave the page as it is.
    if (!node || node->IsRoot()) return;
    // Another attribute or method of the object shown keeps rows and node.
    if (!logic_.SetNode(ObjectNodeRef(node), PageHost().IsTreeRebuilding())) return;
    // The base node and the rows change only when the logic accepts the node as a new object.
    TBaseFrame::SetNode(node);
    FillRows();
}

void TDLMSFrame::NodeForgotten() {
    // An empty reference with the rebuild flag set clears the logic's node, and the rows are
    // refilled from it.
    logic_.SetNode(TObjectNodeRef(), true);
    FillRows();
}

void TDLMSFrame::FillRows() {
    TValueListModel& m = ValueList->Model();
    const std::vector<std::string> titles = TDLMSFrameLogic::Columns();
    if (m.Columns() != titles) m.SetColumns(titles);
    // Updating keeps ValueListChange from moving the tree's focus while the model is rebuilt.
    Updating = true;
    m.BeginRebuild();
    m.Clear();
    const auto& rows = logic_.Rows();
    // A row's Id is its index in logic_.Rows(); every cell callback passes it back to the logic.
    for (size_t i = 0; i < rows.size(); ++i) m.AddRow(nullptr, rows[i].Kind, static_cast<int32_t>(i));
    m.EndRebuild();
    Updating = false;
    FitColumns();
    ValueList->show();
}

void TDLMSFrame::FitColumns() {
    // The names as wide as the widest (at least the design width), the
    // values across the rest of the page or as wide as the widest value.
    const int names = std::max(ScaledSize(130, Scale), ValueList->ContentWidth(0));
    ValueList->setColumnWidth(0, names);
    const int rest = ValueList->viewport()->width() - names;
    const int values = std::min(ValueList->ContentWidth(1), kMaxValueColumnWidth);
    ValueList->setColumnWidth(1, std::max(rest, values));
}

void TDLMSFrame::resizeEvent(QResizeEvent* event) {
    TBaseFrame::resizeEvent(event);
    FitColumns();
}

void TDLMSFrame::InvalidateView() {
    TBaseFrame::InvalidateView();
    FitColumns();
}

void TDLMSFrame::UpdateView(TMeterNode* node) {
    TValueListModel& m = ValueList->Model();
    const std::vector<std::string> titles = TDLMSFrameLogic::Columns();
    if (m.Columns() != titles) {
        m.SetColumns(titles);
        FitColumns();
    }
    if (!node || node->IsRoot()) return;
    const TValueRow* focused = ValueList->FocusedRow();
    // FocusRow gets the current focused Id (-1 for none) and returns the row to focus, or a
    // negative number to leave focus alone.
    const int target = logic_.FocusRow(ObjectNodeRef(node), focused ? focused->Id : -1);
    if (target >= 0) {
        // Guarded so that focus set from the tree does not travel back to the tree through
        // ValueListChange.
        Updating = true;
        ValueList->FocusCell(ListRow(target), 1);
        ValueList->scrollTo(m.IndexOf(ListRow(target), 1));
        Updating = false;
    }
    InvalidateView();
}

void TDLMSFrame::ValueListChange() {
    if (Updating || !Node) return;
    const TValueRow* row = ValueList->FocusedRow();
    // Ids outside the logic's rows are ignored, as are rows with a negative Id.
    if (!row || row->Id < 0 || row->Id >= static_cast<int>(logic_.Rows().size())) return;
    const TDLMSFrameRow& r = logic_.Rows()[static_cast<size_t>(row->Id)];
    // Only attribute and method rows have tree children to go to.
    if (r.Kind != kDlmsRowAttribute && r.Kind != kDlmsRowMethod) return;
    TMeterNode* object = FindObjectNode(Node);
    if (!object) return;
    const int16_t childKind = r.Kind == kDlmsRowAttribute ? kNodeAttribute : kNodeMethod;
    TMeterNode* target = nullptr;
    // A child of the matching kind with the row's number is the target; failing that its children
    // are searched, and a match there is given the object's page before it is focused.
    for (TMeterNode* c = object->FirstChild(); c && !target; c = c->NextSibling()) {
        if (c->Data.Kind != childKind) continue;
        if (c->Data.Number == r.Number) {
            target = c;
            break;
        }
        for (TMeterNode* g = c->FirstChild(); g; g = g->NextSibling()) {
            if (g->Data.Number != r.Number) continue;
            g->Data.Page = object->Data.Page;
            target = g;
            break;
        }
    }
    if (!target) return;
    // FocusTreeNode can come back into this page; Updating stops that from starting another tree
    // move.
    Updating = true;
    PageHost().FocusTreeNode(target);
    Updating = false;
}

int TDLMSFrame::Read() {
    // The break flag is cleared first so that a break from an earlier run does not stop this one.
    BreakFlag.store(false, std::memory_order_release);
    // -100 means no active node; any nonzero result of ReadResult is passed back unchanged.
    if (!ActiveNode) return -100;
    const TObjectNodeRef active = ObjectNodeRef(ActiveNode);
    const int r = TDLMSFrameLogic::ReadResult(&active);
    if (r != 0) return r;
    return StartWorker(NewReadThread());
}

// Class pages override this to make their own read worker.
TDLMSFrameReadThread* TDLMSFrame::NewReadThread() { return new TDLMSFrameReadThread(this); }

int TDLMSFrame::Write() {
    BreakFlag.store(false, std::memory_order_release);
    if (!ActiveNode) return -100;
    const TObjectNodeRef active = ObjectNodeRef(ActiveNode);
    const int r = TDLMSFrameLogic::WriteResult(&active);
    if (r != 0) return r;
    // A method that cuts the meter's supply runs only when the user says so.
    const std::string question = TDLMSFrameLogic::ConfirmationQuestion(active);
    // A declined confirmation gives -1 and starts no worker.
    if (!question.empty() &&
        PageHost().Dialogs().ShowMessageDlg(question, Translate("Common/WarningText"), kMsgQuestion) != kMrYes)
        return -1;
    return StartWorker(new TDLMSFrameWriteThread(this));
}

// ---------------------------------------------------------------- cells

std::string TDLMSFrame::ValueListGetText(const TValueRow& row, int column) const {
    return logic_.CellText(row.Id, column);
}

bool TDLMSFrame::ValueListEditable(const TValueRow& row, int column) const { return logic_.MayEdit(row.Id, column); }

void TDLMSFrame::ValueListNewText(const TValueRow& row, int column, const std::string& text) {
    switch (logic_.CommitText(row.Id, column, text)) {
    // The message is queued with a zero timer so that it opens after the in-place editor has
    // closed.
    case TCommitResult::Invalid:
        // After the editor has closed.
        QTimer::singleShot(0, this, [] {
            PageHost().Dialogs().ShowMessageDlg(Translate("Frame/InvalidParameterValueText"),
                                                Translate("Common/ErrorText"), kMsgInformation);
        });
        break;
    case TCommitResult::Stored:
        InvalidateView();
        break;
    default:
        break;
    }
}

void TDLMSFrame::ValueListDblClick(TValueRow* row, int column) {
    // Only the value column opens an editor on double click.
    if (row && column == 1) EditCell(row, 1);
}

void TDLMSFrame::EditCell(TValueRow* row, int column) {
    if (!row) return;
    // The logic decides how the cell is edited; the page only opens the editor it names.
    const TDLMSEditRequest request = logic_.EditCell(row->Id, column);
    TCommitResult outcome = TCommitResult::Dropped;
    switch (request.Action) {
    case TDLMSEditRequest::NoEdit:
        return;
    case TDLMSEditRequest::InPlace:
        ValueList->EditCellInPlace(row, 1);
        return;
    case TDLMSEditRequest::ValueEditor: {
        const int result = EditValue(logic_.Node().Profile, request.Object.get(), request.Value, request.Type,
                                     request.Index, request.Description, request.Writable);
        // ValueEdited sets the outcome and returns true when the in-place editor should open as
        // well.
        if (logic_.ValueEdited(request, result, &outcome)) ValueList->EditCellInPlace(row, 1);
        break;
    }
    case TDLMSEditRequest::ParameterEditor: {
        const int result = EditMethodParam(request.Object.get(), request.Index);
        if (logic_.MethodParameterEdited(request, result, &outcome)) ValueList->EditCellInPlace(row, 1);
        break;
    }
    }
    // The page repaints only when a value was stored; dropped or invalid edits leave it as it is.
    if (outcome == TCommitResult::Stored) InvalidateView();
}

void TDLMSFrame::ValueListCellPaint(const TValueRow& row, int column, bool focused, TCellPaint& paint) const {
    // The base paints first; the object page then overrides background, text colour, boldness and
    // bar.
    TBaseFrame::ValueListCellPaint(row, column, focused, paint);
    const TDLMSCellLook look = logic_.CellLook(row.Id, column, focused);
    switch (look.Look.Background) {
    case TCellBackground::Error:
        paint.Background = kErrorCell;
        paint.Text = Qt::white;
        break;
    case TCellBackground::ErrorFocused:
        paint.Background = kErrorFocusedCell;
        paint.Text = Qt::white;
        break;
    default:
        break;  // the base's header column, focus and alternating rows
    }
    if (look.Look.InProgress) paint.Text = kWorkingName;
    paint.Bold = look.Look.Bold;
    switch (look.Bar) {
    case TDLMSBar::Writable:
        paint.Bar = frame_colours::kMarkMarked;
        break;
    case TDLMSBar::Executable:
        paint.Bar = frame_colours::kMarkMethod;
        break;
    case TDLMSBar::Description:
        paint.Bar = kBarDescription;
        break;
    case TDLMSBar::None:
        break;
    }
}

// ---------------------------------------------------------------- hints and report

std::string TDLMSFrame::GetCellInfoHint(const THitInfo& hit) {
    // A hit without a row gives no hint.
    return hit.Row ? logic_.CellInfoHint(hit.Row->Id, hit.Column) : std::string();
}

std::string TDLMSFrame::GetCellStatusHint(const THitInfo& hit) {
    return hit.Row ? logic_.CellStatusHint(hit.Row->Id, hit.Column) : std::string();
}

std::string TDLMSFrame::GetHeaderInfoHint(const THitInfo& hit) { return TDLMSFrameLogic::HeaderInfoHint(hit.Column); }

TPageTable TDLMSFrame::ReportTable() const { return logic_.ReportTable(Caption()); }

// ---------------------------------------------------------------- workers

TDLMSFrameReadThread::TDLMSFrameReadThread(TDLMSFrame* page)
    : TBaseFrameThread(page, TSide::Read), page_(page), active_(ObjectNodeRef(Node)) {}

// Runs on the worker thread with the page's logic and the node reference taken when the worker was
// made, so a later change of the page's node does not redirect it.
void TDLMSFrameReadThread::Execute() { TDLMSFrameReader(page_->Logic(), active_, RunControl()).Run(); }

TDLMSFrameWriteThread::TDLMSFrameWriteThread(TDLMSFrame* page)
    : TBaseFrameThread(page, TSide::Write), page_(page), active_(ObjectNodeRef(Node)) {}

// The writer uses the same logic and the node reference taken at construction.
void TDLMSFrameWriteThread::Execute() { TDLMSFrameWriter(page_->Logic(), active_, RunControl()).Run(); }
