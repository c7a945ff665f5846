#pragma once
// The item model of the meter tree for the tree view: one column, the node's
// text, its picture and its record. It follows TMeterTree's changes. QtCore
// only; the view gives the pictures (SetDecoration).

#include <QAbstractItemModel>
#include <functional>

#include "Meter_tree.h"

class TMeterTreeModel : public QAbstractItemModel, private ITreeObserver {
    Q_OBJECT
public:
    // The record's picture index (see NodeImageIndex) under this role.
    static constexpr int ImageIndexRole = Qt::UserRole + 1;

    explicit TMeterTreeModel(TMeterTree& tree, QObject* parent = nullptr);
    ~TMeterTreeModel() override;

    TMeterTree& Tree() const { return tree_; }
    // The node of an index (null for the invalid index) and the index of a
    // node (invalid for null and the root).
    TMeterNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TMeterNode* node) const;
    // The picture shown for a picture index (a QIcon in a QVariant).
    void SetDecoration(std::function<QVariant(int imageIndex)> decoration) { decoration_ = std::move(decoration); }
    // Colours of a node's text (the yellow highlight is drawn by the view).
    void SetColours(std::function<QVariant(const TMeterNode*, int role)> colours) { colours_ = std::move(colours); }
    // Repaints every node (text and colours).
    void RefreshAll();

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void BeginInsert(TMeterNode* parent, int first, int last) override;
    void EndInsert() override;
    void BeginRemove(TMeterNode* parent, int first, int last) override;
    void EndRemove() override;
    void BeginMove(TMeterNode* from, int row, TMeterNode* to, int toRow) override;
    void EndMove() override;
    void BeginReset() override;
    void EndReset() override;
    void Changed(TMeterNode* node) override;

    QModelIndex ParentIndex(TMeterNode* container) const;

    TMeterTree& tree_;
    std::function<QVariant(int)> decoration_;
    std::function<QVariant(const TMeterNode*, int)> colours_;
};
