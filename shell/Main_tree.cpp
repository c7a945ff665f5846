// The main window's meter tree (see Main_tree.h).

#include "Main_tree.h"

// The members are declared in the order profiles_, tree_, model_, selection_, storage_. That order
// lets each one be built on those before it: the model on the tree, the selection on the model,
// and the storage on the tree and the profiles.
TMainTree::TMainTree() : model_(tree_), selection_(&model_), storage_(std::string(), tree_, profiles_) {}

TMainTree::~TMainTree() { Clear(); }

TMeterNode* TMainTree::FocusedNode() const { return model_.NodeOf(selection_.currentIndex()); }

void TMainTree::FocusNode(TMeterNode* node) {
    selection_.clearSelection();
    const QModelIndex index = model_.IndexOf(node);
    if (index.isValid())
        selection_.setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        selection_.clearCurrentIndex();
}

// The tree's deletion callbacks are unset first, so emptying the tree calls none of them. The tree
// is emptied before the profiles, because its nodes point into the profile list.
void TMainTree::Clear() {
    tree_.OnDeleting = nullptr;
    tree_.OnDeletingChildren = nullptr;
    tree_.Clear();
    profiles_.Clear();
}
