#pragma once
// The main window's meter tree with what hangs on it: the meter profiles its
// nodes refer to, the item model and the selection the tree view shows, and
// the tree's files. The controller, its operations and its tree commands
// share it; everything here runs on the window thread. QtCore only.

#include <QItemSelectionModel>

#include "Meter_storage.h"
#include "Meter_tree.h"
#include "Meter_tree_model.h"

class TMainTree {
public:
    TMainTree();
    ~TMainTree();
    TMainTree(const TMainTree&) = delete;
    TMainTree& operator=(const TMainTree&) = delete;

    TMeterTree& Tree() { return tree_; }
    TMeterTreeModel& Model() { return model_; }
    QItemSelectionModel& Selection() { return selection_; }
    TMeterStorage& Storage() { return storage_; }
    // The meter profiles in the order loaded or added; the tree refers to them.
    TProfileList& Profiles() { return profiles_; }

    TMeterNode* FocusedNode() const;
    // Clears the selection, then focuses and selects node (null: no focus).
    void FocusNode(TMeterNode* node);

    // Empties the tree, then the profiles it referred to (their clients
    // still report to the host while they go).
    void Clear();

private:
    TProfileList profiles_;
    TMeterTree tree_;
    TMeterTreeModel model_;
    QItemSelectionModel selection_;
    TMeterStorage storage_;
};
