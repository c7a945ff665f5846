// The frame tree's item model (see Frame_tree_model.h).
#include "Frame_tree_model.h"

#include <QBrush>
#include <QColor>

#include "Dialog_icons.h"
#include "Dialog_texts.h"

namespace {

// These are the backgrounds of frame rows and of parameters at odd sibling positions, as chosen by
// Shade.
const QColor kFrameShade(192, 220, 192);  // money green
const QColor kOddShade(255, 255, 225);    // the tooltip background

}  // namespace

TFrameTreeModel::TFrameTreeModel(TFrameTree& tree, QObject* parent) : QAbstractItemModel(parent), tree_(tree) {
    // There is one header caption per column, looked up by the column number appended to the key.
    for (int i = 0; i < 5; ++i)
        headers_ << QString::fromStdString(DlgText("ConnectionForm/FrameTreeHeaderCaption" + std::to_string(i)));
    // The four pictures ImageIndex can return are loaded once here and looked up by number in
    // data().
    for (int image : {4, 5, 7, 9}) images_[image] = FrameTreeImage(image);
}

TFrameNodeData* TFrameTreeModel::NodeAt(const QModelIndex& index) const {
    // createIndex stores the node pointer in each index. An invalid index stands for the root and
    // gives nullptr.
    return index.isValid() ? static_cast<TFrameNodeData*>(index.internalPointer()) : nullptr;
}

QModelIndex TFrameTreeModel::IndexOf(const TFrameNodeData* node, int column) const {
    if (!node) return QModelIndex();
    // The row is the node's position among its siblings. A null node, such as the parent of a
    // top-level node, or a node no longer in the tree gives the invalid root index.
    const int row = tree_.RowOf(node);
    if (row < 0) return QModelIndex();
    return createIndex(row, column, const_cast<TFrameNodeData*>(node));
}

QModelIndex TFrameTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const TFrameNodeData* p = parent.isValid() ? NodeAt(parent) : &tree_.Root();
    // Rows out of range and columns beyond the five give an invalid index.
    if (row < 0 || column < 0 || column >= 5 || row >= static_cast<int>(p->Children.size())) return QModelIndex();
    return createIndex(row, column, p->Children[static_cast<size_t>(row)].get());
}

QModelIndex TFrameTreeModel::parent(const QModelIndex& child) const {
    const TFrameNodeData* node = NodeAt(child);
    // Top-level nodes have a null Parent, so their parent index is the invalid root index.
    return node ? IndexOf(node->Parent) : QModelIndex();
}

int TFrameTreeModel::rowCount(const QModelIndex& parent) const {
    // Only items in column 0 have children, so a view shows no branches under the other columns.
    if (parent.isValid() && parent.column() != 0) return 0;
    const TFrameNodeData* p = parent.isValid() ? NodeAt(parent) : &tree_.Root();
    return static_cast<int>(p->Children.size());
}

int TFrameTreeModel::columnCount(const QModelIndex&) const { return 5; }

QVariant TFrameTreeModel::data(const QModelIndex& index, int role) const {
    const TFrameNodeData* node = NodeAt(index);
    if (!node) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const QString text = QString::fromStdString(TFrameTree::CellText(*node, index.column()));
        // An empty cell gives no tooltip rather than an empty one.
        return role == Qt::ToolTipRole && text.isEmpty() ? QVariant() : QVariant(text);
    }
    case Qt::DecorationRole:
        if (index.column() == 0) {
            auto it = images_.find(TFrameTree::ImageIndex(*node));
            // An image number missing from the map shows no picture.
            if (it != images_.end()) return it->second;
        }
        return QVariant();
    case Qt::CheckStateRole:
        if (index.column() == 0) return node->Checked ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::BackgroundRole:
        switch (tree_.Shade(*node)) {
        case TRowShade::Frame: return QBrush(kFrameShade);
        case TRowShade::OddParam: return QBrush(kOddShade);
        case TRowShade::Plain: return QVariant();
        }
        return QVariant();
    default:
        return QVariant();
    }
}

bool TFrameTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TFrameNodeData* node = NodeAt(index);
    // Only the check box in column 0 can be edited.
    if (!node || role != Qt::CheckStateRole || index.column() != 0) return false;
    // Any state other than fully checked counts as unchecked. SetChecked also marks the tree
    // changed.
    tree_.SetChecked(node, value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    // This is emitted after dataChanged, so listeners see the new state.
    emit checkToggled();
    return true;
}

Qt::ItemFlags TFrameTreeModel::flags(const QModelIndex& index) const {
    // The invisible root accepts drops. Real rows are selectable, draggable and drop targets in
    // every column, and only column 0 has a check box.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TFrameTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
        return headers_[section];
    return QVariant();
}

// Drag and drop offers both move and copy.
Qt::DropActions TFrameTreeModel::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }

Qt::DropActions TFrameTreeModel::supportedDragActions() const { return Qt::MoveAction | Qt::CopyAction; }
