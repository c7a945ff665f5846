// The object-list page's window and its read worker (see the header).

#include "Objectlist_frame.h"

#include <QHeaderView>
#include <algorithm>
#include <vector>

#include "Meter_tree.h"
#include "Scale.h"

namespace {

// The live object-list pages (window thread only).
std::vector<TObjectListFrame*>& Pages() {
    // Built on first use and holding only live pages: each constructor appends its page and each
    // destructor erases it, so RefillPages never walks a destroyed page.
    static std::vector<TObjectListFrame*> pages;
    return pages;
}

// The bar colour that ValueListCellPaint puts on the class and description columns.
const QColor kBar(0, 255, 0);

}  // namespace

TObjectListFrame::TObjectListFrame(QWidget* owner, int scale) : TBaseFrame(owner, scale) {
    // A new page's logic has no profile yet, so RefillPages passes over it until SetNode fills it.
    Pages().push_back(this);
    SetCaption(TObjectListFrameLogic::HeaderText());
    ValueList->Model().SetColumns(TObjectListFrameLogic::Columns());
    ValueList->setEditTriggers(QAbstractItemView::EditKeyPressed);
    ValueList->header()->setSectionsClickable(false);
    ValueList->header()->setSectionsMovable(false);
    ValueList->show();
    // A page that is not yet visible only sets fitWhenShown_ here, and showEvent fits the widths
    // later.
    FitColumns();
}

TObjectListFrame::~TObjectListFrame() {
    // The worker is stopped and awaited before the page leaves Pages(). The worker holds page_ and
    // reads this page's logic, and its StoreObjectList step refills pages through that list.
    StopAndWait();
    auto& pages = Pages();
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
}

void TObjectListFrame::RefillPages(const TProfileElement* profile) {
    // Pages that were never filled, or were cleared, have a null Profile(), so a null argument
    // would match them all.
    if (!profile) return;
    for (TObjectListFrame* page : Pages()) {
        if (page->logic_.Profile() != profile) continue;
        // A page still on this meter's node rebuilds its rows from the new list, so no row keeps
        // pointing at the entries that are freed right after.
        if (page->Node && page->Node->Data.Profile == profile) {
            page->FillObjectList();
        } else {
            // Rows of a meter the page no longer shows: they go.
            page->logic_ = TObjectListFrameLogic();
            // The reset logic has no profile, so later refills skip this page until it is filled
            // again.
            page->FillRows();
        }
    }
}

void TObjectListFrame::SetNode(TMeterNode* node) {
    TBaseFrame::SetNode(node);
    FillObjectList();
}

void TObjectListFrame::FillObjectList() {
    if (!Node || !Node->Data.Profile) return;
    logic_.Fill(Node->Data.Profile);
    FillRows();
}

void TObjectListFrame::NodeForgotten() {
    // Resetting drops the profile as well as the rows, so the page shows nothing and RefillPages
    // no longer matches it.
    logic_ = TObjectListFrameLogic();
    FillRows();
}

void TObjectListFrame::FillRows() {
    TValueListModel& m = ValueList->Model();
    m.BeginRebuild();
    m.Clear();
    // Row i shows entry i; however many, in one step.
    m.AddRows(static_cast<int>(logic_.Rows().size()), 0, 0);
    m.EndRebuild();
    // The name and class columns follow their longest text, so they are refitted after every fill.
    FitColumns();
}

void TObjectListFrame::FitColumns() {
    if (!isVisible()) {
        fitWhenShown_ = true;
        return;
    }
    fitWhenShown_ = false;
    // Each of the name and class columns takes the wider of a scaled minimum and its longest text.
    // The description takes what is left of the viewport, but never less than its own text or the
    // scaled minimum. For example, a 600-pixel viewport with widths of 130 and 100 leaves 370.
    const int name = std::max(ScaledSize(130, Scale), ValueList->ContentWidth(0));
    const int kind = std::max(ScaledSize(100, Scale), ValueList->ContentWidth(1));
    ValueList->setColumnWidth(0, name);
    ValueList->setColumnWidth(1, kind);
    // This can be negative on a narrow viewport; the max below catches that.
    const int rest = ValueList->viewport()->width() - name - kind;
    ValueList->setColumnWidth(2, std::max({rest, ValueList->ContentWidth(2), ScaledSize(100, Scale)}));
}

void TObjectListFrame::resizeEvent(QResizeEvent* event) {
    TBaseFrame::resizeEvent(event);
    FitColumns();
}

void TObjectListFrame::showEvent(QShowEvent* event) {
    TBaseFrame::showEvent(event);
    // A resize always refits, so a show only refits when an earlier fit was put off.
    if (fitWhenShown_) FitColumns();
}

void TObjectListFrame::UpdateView(TMeterNode*) {
    SetCaption(TObjectListFrameLogic::HeaderText());
    const std::vector<std::string> titles = TObjectListFrameLogic::Columns();
    // The titles come from Translate each call. They are set and refitted only when they differ;
    // otherwise only the view is invalidated.
    if (ValueList->Model().Columns() != titles) {
        ValueList->Model().SetColumns(titles);
        FitColumns();
    }
    InvalidateView();
}

int TObjectListFrame::Read() {
    BreakFlag.store(false, std::memory_order_release);
    if (!ActiveNode) return -1;
    const TOperationFlags& flags = PageHost().OperationFlags();
    // The checks run on the window thread before any worker exists. For example, an object-list
    // node with neither request returns 1 and starts nothing, while either request alone returns
    // 0.
    const int r = TObjectListFrameLogic::ReadResult(ActiveNode->Data.Kind, flags.ReadObjectListRequest,
                                                    flags.ReadScalerUnitRequest);
    if (r != 0) return r;
    return StartWorker(new TObjectListFrameReadThread(this));
}

// ---------------------------------------------------------------- cells

std::string TObjectListFrame::ValueListGetText(const TValueRow& row, int column) const {
    return logic_.CellText(row.Id, column);
}

bool TObjectListFrame::ValueListEditable(const TValueRow&, int column) const {
    return TObjectListFrameLogic::MayEdit(column);
}

void TObjectListFrame::ValueListNewText(const TValueRow& row, int column, const std::string& text) {
    // Only a stored description refits, since its text may now be wider than the column.
    if (logic_.CommitText(row.Id, column, text) == TCommitResult::Stored) FitColumns();
}

void TObjectListFrame::EditCell(TValueRow* row, int column) {
    if (row && TObjectListFrameLogic::MayEdit(column)) ValueList->EditCellInPlace(row, column);
}

void TObjectListFrame::ValueListDblClick(TValueRow* row, int column) {
    if (!row) return;
    // Column 2 edits the description, column 0 selects the object, and column 1 falls through to a
    // null ObjectToSelect and does nothing.
    if (column == 2) {
        EditCell(row, column);
        return;
    }
    const TDLMSObjectElement* wanted = logic_.ObjectToSelect(row->Id, column);
    if (!wanted || !Node) return;
    // Only direct children of this page's node are searched. The first object node with the same
    // class_id and logical-name text gets focus; with no match nothing changes.
    for (TMeterNode* c = Node->FirstChild(); c; c = c->NextSibling()) {
        const TDLMSObjectElement* e = c->Data.ObjectElement();
        if (c->Data.Kind == kNodeObject && e && TObjectListFrameLogic::SameObject(*e, *wanted)) {
            PageHost().FocusTreeNode(c);
            return;
        }
    }
}

void TObjectListFrame::ValueListCellPaint(const TValueRow& row, int column, bool focused, TCellPaint& paint) const {
    TBaseFrame::ValueListCellPaint(row, column, focused, paint);
    if (column == 1 || column == 2) paint.Bar = kBar;
}

std::string TObjectListFrame::GetHeaderInfoHint(const THitInfo& hit) {
    return TObjectListFrameLogic::HeaderInfoHint(hit.Column);
}

// ---------------------------------------------------------------- worker

TObjectListFrameReadThread::TObjectListFrameReadThread(TObjectListFrame* page)
    : TBaseFrameThread(page, TSide::Read), page_(page), meterNode_(Node ? Node->Parent() : nullptr) {}

void TObjectListFrameReadThread::Execute() {
    // Node and Profile are this worker's; without either, nothing is read and no hook runs.
    if (!Node || !Profile) return;
    TMeterNode* const listNode = Node;
    // The parent counts only when it is a meter node; otherwise the lock hooks get null.
    TMeterNode* const meterNode = meterNode_ && meterNode_->Data.Kind == kNodeMeter ? meterNode_ : nullptr;
    const TProfileElement* const profile = Profile;
    TObjectListRunHooks hooks;
    hooks.CollapseMeterNode = [meterNode] { PageHost().LockMeterNode(meterNode, true); };
    hooks.ExpandMeterNode = [meterNode, listNode] {
        PageHost().LockMeterNode(meterNode, false);
        PageHost().FocusTreeNode(listNode);
    };
    // Shared between two hooks. StoreObjectList runs on the window thread and keeps the writer
    // that PageHost returns, and WriteMeterFile later calls it on this worker thread. Run calls
    // WriteMeterFile only after StoreObjectList ran.
    auto write = std::make_shared<std::function<void()>>();
    hooks.StoreObjectList = [listNode, profile, write](bool) {
        // The rows first: the old entries go right after this step.
        TObjectListFrame::RefillPages(profile);
        *write = PageHost().StoreObjectList(listNode);
    };
    hooks.WriteMeterFile = [write] {
        if (*write) (*write)();
    };
    // The reader gets this page's logic, so the device identifier it reads lands in the page's
    // DeviceIdText.
    TObjectListReader(page_->Logic(), Profile, Flags.ReadObjectListRequest, Flags.ReadScalerUnitRequest, RunControl(),
                      std::move(hooks))
        .Run();
}
