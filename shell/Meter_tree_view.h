#pragma once
// The meter tree's view: one column of node texts and pictures over the
// tree's item model and selection. A node on the path of the running
// operation, or a meter whose client is connected, is drawn on yellow (in
// yellow text when focused). Folders and meters move by drag and drop while
// Ctrl is held, with a mark where the node would go (the tree commands
// drop it); a node whose meter's object list is being read, or that has no
// children, does not expand.

#include <QRect>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "Meter_tree.h"

class QItemSelectionModel;
class TMeterTreeModel;
class TTreeCommands;

// Whether the tree draws a node highlighted: on the path of the running
// operation, or a meter whose client is connected and alive.
bool HighlightedNode(const TMeterNode* node);

// The tree's colours: a highlighted node on yellow, the focused one in
// yellow text on the selection colour.
class TMeterTreeDelegate : public QStyledItemDelegate {
public:
    TMeterTreeDelegate(QObject* parent, TMeterTreeModel& model) : QStyledItemDelegate(parent), model_(model) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TMeterTreeModel& model_;
};

class TMeterTreeView : public QTreeView {
public:
    TMeterTreeView(TMeterTreeModel& model, QItemSelectionModel& selection, TTreeCommands& commands,
                   QWidget* parent = nullptr);

protected:
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    // The drop mark: a line above or below the target node, or a frame
    // round it when the dragged node goes inside.
    void paintEvent(QPaintEvent* e) override;

private:
    TMeterNode* NodeAt(const QPoint& pos) const;
    TMeterNode* FocusedNode() const;
    TTreeDropPlace PlaceAt(const QPoint& pos) const;
    bool Accepts(const QDropEvent* e) const;
    void ShowDropMark(const QPoint& pos);
    void HideDropMark();

    TMeterTreeModel& model_;
    TTreeCommands& commands_;
    TTreeDropPlace dropPlace_ = TTreeDropPlace::Nowhere;
    QRect dropRect_;
};
