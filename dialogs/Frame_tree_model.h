#pragma once
// The item model that shows the meter settings dialog's frame tree
// (TFrameTree) in a tree view: five columns of cell texts, the row pictures,
// the check boxes of column 0 and the row shades. Structural changes of the
// TFrameTree go through Change(). No widget header.

#include <QAbstractItemModel>
#include <QIcon>
#include <map>

#include "Frame_tree.h"

class TFrameTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    TFrameTreeModel(TFrameTree& tree, QObject* parent);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

    // The node of an index (nullptr for the root) and the index of a node.
    TFrameNodeData* NodeAt(const QModelIndex& index) const;
    QModelIndex IndexOf(const TFrameNodeData* node, int column = 0) const;
    // Runs a structural change of the tree inside a model reset, so that no
    // view holds an index of a removed node while it changes.
    template <class F>
    auto Change(F change) {
        beginResetModel();
        struct End {
            TFrameTreeModel* model;
            ~End() { model->endResetModel(); }
        } end{this};
        return change();
    }

signals:
    // A check box was toggled by the user.
    void checkToggled();

private:
    TFrameTree& tree_;
    QStringList headers_;
    std::map<int, QIcon> images_;
};
