// The meter tree's view (see Meter_tree_view.h).

#include "Meter_tree_view.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <algorithm>

#include "Dlms.h"
#include "Meter_tree_model.h"
#include "Tree_commands.h"

namespace {

// This format marks drags that start in this view. Its payload stays empty, because the dragged
// node is always the focused one.
constexpr const char* kMime = "application/x-ulvet-meter-node";

}  // namespace

// The root is never highlighted. The active-path flag is enough on its own. Otherwise the node
// must be a meter whose profile has a client reporting IsAlive() above zero.
bool HighlightedNode(const TMeterNode* n) {
    if (!n || n->IsRoot()) return false;
    if (n->Data.Flags & kNodeActivePath) return true;
    const TProfileElement* p = n->Data.Profile;
    return n->Data.Kind == kNodeMeter && p && p->DLMS && p->DLMS->IsAlive() > 0;
}

// The base class fills the option first, and only highlighted nodes are changed. A selected row
// keeps the selection background and gets yellow text; any other highlighted row gets a yellow
// background.
void TMeterTreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!HighlightedNode(model_.NodeOf(index))) return;
    const QColor yellow(224, 224, 0);
    if (option->state & QStyle::State_Selected)
        option->palette.setColor(QPalette::HighlightedText, yellow);
    else
        option->backgroundBrush = yellow;
}

TMeterTreeView::TMeterTreeView(TMeterTreeModel& model, QItemSelectionModel& selection, TTreeCommands& commands,
                               QWidget* parent)
    : QTreeView(parent), model_(model), commands_(commands) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setItemDelegate(new TMeterTreeDelegate(this, model_));
    // A node that MayExpandNode refuses is collapsed again as soon as it opens, so it never stays
    // expanded.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!MayExpandNode(model_.NodeOf(index))) collapse(index);
    });
    setHeaderHidden(true);
    // setModel puts a new selection model on the view, so the shared selection has to be set after
    // it, or the view would not use it.
    setModel(&model_);
    setSelectionModel(&selection);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    // Long node texts scroll sideways instead of being cut.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // With no stretched last section, the column keeps its content width, and long texts get a
    // horizontal scroll bar.
    header()->setStretchLastSection(false);
}

TMeterNode* TMeterTreeView::NodeAt(const QPoint& pos) const { return model_.NodeOf(indexAt(pos)); }

TMeterNode* TMeterTreeView::FocusedNode() const {
    return selectionModel() ? model_.NodeOf(selectionModel()->currentIndex()) : nullptr;
}

// The top and bottom quarter of a row (at least 2 px) mean Above and Below, and the rest means On.
// For example, a row at top 100 that is 20 px high has a margin of 5: y 100..104 is Above,
// 105..114 is On, and 115..119 is Below.
TTreeDropPlace TMeterTreeView::PlaceAt(const QPoint& pos) const {
    const QModelIndex i = indexAt(pos);
    if (!i.isValid()) return TTreeDropPlace::Nowhere;
    const QRect r = visualRect(i);
    const int margin = std::max(2, r.height() / 4);
    if (pos.y() < r.top() + margin) return TTreeDropPlace::Above;
    if (pos.y() > r.bottom() - margin) return TTreeDropPlace::Below;
    return TTreeDropPlace::On;
}

// All four checks are made on every move and again at the drop. Ctrl can be released mid-drag, and
// the node under the cursor changes, so a drop accepted earlier may be refused later.
bool TMeterTreeView::Accepts(const QDropEvent* e) const {
    return e->source() == this && e->mimeData()->hasFormat(kMime) && e->modifiers().testFlag(Qt::ControlModifier) &&
           MayDropOn(FocusedNode(), NodeAt(e->position().toPoint()));
}

// The actions Qt passes in are ignored, and only a move is offered. Without Ctrl, or for a node
// MayDragNode refuses, no drag starts. exec runs until the drop or cancel is handled by this
// view's drag events.
void TMeterTreeView::startDrag(Qt::DropActions) {
    TMeterNode* node = FocusedNode();
    if (!QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier) || !MayDragNode(node)) return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(kMime, QByteArray());
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
}

// Every own drag with the format is accepted on entry, whatever the target is. This keeps move
// events coming, and dragMoveEvent then decides place by place.
void TMeterTreeView::dragEnterEvent(QDragEnterEvent* e) {
    if (e->source() == this && e->mimeData()->hasFormat(kMime))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TMeterTreeView::dragMoveEvent(QDragMoveEvent* e) {
    if (Accepts(e)) {
        e->acceptProposedAction();
        ShowDropMark(e->position().toPoint());
    } else {
        e->ignore();
        HideDropMark();
    }
}

void TMeterTreeView::dragLeaveEvent(QDragLeaveEvent* e) {
    HideDropMark();
    QTreeView::dragLeaveEvent(e);
}

// The mark is hidden first, so it goes even when the drop is refused. Place and target are read at
// the drop point before the drop is accepted. DropFocused moves the focused node and saves the
// tree.
void TMeterTreeView::dropEvent(QDropEvent* e) {
    HideDropMark();
    if (!Accepts(e)) {
        e->ignore();
        return;
    }
    const QPoint pos = e->position().toPoint();
    const TTreeDropPlace place = PlaceAt(pos);
    TMeterNode* target = NodeAt(pos);
    e->acceptProposedAction();
    commands_.DropFocused(target, place);
}

// The mark is painted on the viewport after the base painting, so it lies over the rows. It is
// inset by 1 px so the 2-px pen stays inside the row.
void TMeterTreeView::paintEvent(QPaintEvent* e) {
    QTreeView::paintEvent(e);
    if (dropPlace_ == TTreeDropPlace::Nowhere || dropRect_.isNull()) return;
    QPainter p(viewport());
    const QColor mark(145, 194, 234);
    p.setPen(QPen(mark, 2));
    const QRect r = dropRect_.adjusted(1, 1, -1, -1);
    switch (dropPlace_) {
        case TTreeDropPlace::Above: p.drawLine(r.left(), r.top(), r.right(), r.top()); break;
        case TTreeDropPlace::Below: p.drawLine(r.left(), r.bottom(), r.right(), r.bottom()); break;
        case TTreeDropPlace::On: p.drawRect(r); break;
        case TTreeDropPlace::Nowhere: break;
    }
}

// The row rectangle is widened to the viewport's right edge, so the mark spans the whole width and
// not just the text. The viewport is repainted only when the place or the rectangle has changed,
// not on every move.
void TMeterTreeView::ShowDropMark(const QPoint& pos) {
    const TTreeDropPlace place = PlaceAt(pos);
    const QModelIndex i = indexAt(pos);
    QRect rect = i.isValid() ? visualRect(i) : QRect();
    if (!rect.isNull()) rect.setRight(viewport()->width() - 1);
    if (place == dropPlace_ && rect == dropRect_) return;
    dropPlace_ = place;
    dropRect_ = rect;
    viewport()->update();
}

// When no mark is shown this returns at once, so refused moves repaint nothing.
void TMeterTreeView::HideDropMark() {
    if (dropPlace_ == TTreeDropPlace::Nowhere) return;
    dropPlace_ = TTreeDropPlace::Nowhere;
    dropRect_ = QRect();
    viewport()->update();
}
