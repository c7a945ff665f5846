#include "Meter_tree_model.h"

#include <algorithm>

#include "Node_text.h"

namespace {

// A node's text as the view shows it. The view measures the text of every
// row again at each layout; a name or title longer than anyone reads in a
// tree is shown cut, so that a file of long titles cannot slow it down.
constexpr qsizetype kShownTextLength = 256;

QString ShownText(const std::string& text) {
    // At most four bytes a character: enough bytes for the characters shown.
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(
                                                   std::min<size_t>(text.size(), 4 * kShownTextLength + 4)));
    if (s.size() <= kShownTextLength) return s;
    qsizetype cut = kShownTextLength - 1;
    if (s.at(cut - 1).isHighSurrogate()) --cut;
    s.truncate(cut);
    s += QChar(0x2026);
    return s;
}

}  // namespace

TMeterTreeModel::TMeterTreeModel(TMeterTree& tree, QObject* parent) : QAbstractItemModel(parent), tree_(tree) {
    tree_.AddObserver(this);
}

TMeterTreeModel::~TMeterTreeModel() { tree_.RemoveObserver(this); }

TMeterNode* TMeterTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TMeterNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TMeterTreeModel::IndexOf(const TMeterNode* node) const {
    if (!node || node->IsRoot()) return QModelIndex();
    return createIndex(node->Row(), 0, const_cast<TMeterNode*>(node));
}

QModelIndex TMeterTreeModel::ParentIndex(TMeterNode* container) const {
    return container == tree_.Root() ? QModelIndex() : IndexOf(container);
}

void TMeterTreeModel::RefreshAll() {
    if (tree_.Empty()) return;
    // dataChanged covers one parent at a time; a layout signal repaints all.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

QModelIndex TMeterTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return QModelIndex();
    const TMeterNode* container = parent.isValid() ? NodeOf(parent) : tree_.Root();
    TMeterNode* child = container ? container->Child(row) : nullptr;
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex TMeterTreeModel::parent(const QModelIndex& child) const {
    const TMeterNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TMeterTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    const TMeterNode* container = parent.isValid() ? NodeOf(parent) : tree_.Root();
    return container ? container->ChildCount() : 0;
}

int TMeterTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool TMeterTreeModel::hasChildren(const QModelIndex& parent) const {
    // Without making an object's attribute and method nodes before they are shown.
    if (parent.column() > 0) return false;
    const TMeterNode* container = parent.isValid() ? NodeOf(parent) : tree_.Root();
    return container && container->HasChildren();
}

QVariant TMeterTreeModel::data(const QModelIndex& index, int role) const {
    const TMeterNode* node = NodeOf(index);
    if (!node) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return ShownText(NodeText(&node->Data));
    case ImageIndexRole:
        return NodeImageIndex(&node->Data);
    case Qt::DecorationRole: {
        const int image = NodeImageIndex(&node->Data);
        return image >= 0 && decoration_ ? decoration_(image) : QVariant();
    }
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
        return colours_ ? colours_(node, role) : QVariant();
    default:
        return QVariant();
    }
}

void TMeterTreeModel::BeginInsert(TMeterNode* parent, int first, int last) {
    beginInsertRows(ParentIndex(parent), first, last);
}

void TMeterTreeModel::EndInsert() { endInsertRows(); }

void TMeterTreeModel::BeginRemove(TMeterNode* parent, int first, int last) {
    beginRemoveRows(ParentIndex(parent), first, last);
}

void TMeterTreeModel::EndRemove() { endRemoveRows(); }

void TMeterTreeModel::BeginMove(TMeterNode* from, int row, TMeterNode* to, int toRow) {
    beginMoveRows(ParentIndex(from), row, row, ParentIndex(to), toRow);
}

void TMeterTreeModel::EndMove() { endMoveRows(); }

void TMeterTreeModel::BeginReset() { beginResetModel(); }

void TMeterTreeModel::EndReset() { endResetModel(); }

void TMeterTreeModel::Changed(TMeterNode* node) {
    const QModelIndex i = IndexOf(node);
    if (i.isValid()) emit dataChanged(i, i);
}
