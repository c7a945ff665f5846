/*
 * Keeps the meter tree that the view shows. Each node owns its children through unique pointers,
 * and the tree owns a hidden root whose children are the top level. Every structural change goes
 * through TMeterTree, so registered observers get a Begin/End pair around it and count_ stays
 * right; BeginUpdate and EndUpdate nest and replace those notices with one reset. Object nodes are
 * only marked when appended, and their attribute and method nodes are made later by
 * MakeMembersNow. The free functions below place new nodes by kind, rebuild a meter's object and
 * frame nodes from its profile, and hold the drag-and-drop rules for folders and meters.
 */
#include "Meter_tree.h"

#include <algorithm>

#include "Dlms_names.h"
#include "Dlmsobjectlist.h"

// True only for the six frame kind constants listed; every other kind value gives false.
bool IsFrameKind(int kind) {
    switch (kind) {
    case kFrameManual:
    case kFrameDateTime:
    case kFrameLoadProfile:
    case kFrameMorvaskTariffs:
    case kFrameTibenTariffs:
    case kFrameUlvetTariffs:
        return true;
    default:
        return false;
    }
}

TFrameElement* TMeterNodeData::FrameElement() const {
    const auto* p = std::get_if<TFrameElement*>(&Element);
    return p ? *p : nullptr;
}

TDLMSObjectElement* TMeterNodeData::ObjectElement() const {
    const auto* p = std::get_if<TDLMSObjectElement*>(&Element);
    return p ? *p : nullptr;
}

// ---------------------------------------------------------------- TMeterNode

TMeterNode* TMeterNode::Parent() const { return parent_ && parent_->parent_ ? parent_ : nullptr; }

// An out-of-range row gives null, which NextSibling and PrevSibling rely on at both ends of the
// list.
TMeterNode* TMeterNode::Child(int row) const {
    if (row < 0 || row >= ChildCount()) return nullptr;
    return children_[static_cast<size_t>(row)].get();
}

namespace {

// Whether an object of the class has attribute or method nodes.
bool HasMembers(const TMeterNodeData& d) {
    // Decides at Append time whether a new node is marked pending; a class with neither attributes
    // nor methods never gets member nodes.
    const TDLMSObjectElement* e = d.ObjectElement();
    if (d.Kind != kNodeObject || !e) return false;
    const auto classId = static_cast<int16_t>(e->GetClassId());
    return GetAttributeCount(classId) > 0 || GetMethodCount(classId) > 0;
}

}  // namespace

void TMeterNode::MakeMembersNow() const {
    // Cleared first, so the members are made at most once, even when there is no object element
    // and nothing is added.
    membersPending_ = false;
    TDLMSObjectElement* e = Data.ObjectElement();
    if (!e) return;
    auto* self = const_cast<TMeterNode*>(this);
    size_t count = 0;
    // Appends a node sharing this object's profile and element at the end of parent, with Number
    // telling which member it is (0 for a group), and counts it.
    auto add = [&](TMeterNode* parent, int16_t kind, int32_t number) {
        auto node = std::make_unique<TMeterNode>();
        node->Data.Kind = kind;
        node->Data.Profile = Data.Profile;
        node->Data.Element = e;
        node->Data.Number = number;
        node->Data.Node = node.get();
        node->parent_ = parent;
        TMeterNode* raw = node.get();
        node->row_ = static_cast<int>(parent->children_.size());
        parent->children_.push_back(std::move(node));
        ++count;
        return raw;
    };
    const auto classId = static_cast<int16_t>(e->GetClassId());
    const int attributes = GetAttributeCount(classId);
    // Each group node (Number 0) holds one node per member, numbered from 1; a class with 3
    // attributes and 2 methods gets 2 groups and 5 members, 7 nodes in all.
    if (attributes > 0) {
        TMeterNode* group = add(self, kNodeAttribute, 0);
        for (int i = 1; i <= attributes; ++i) add(group, kNodeAttribute, i);
    }
    const int methods = GetMethodCount(classId);
    if (methods > 0) {
        TMeterNode* group = add(self, kNodeMethod, 0);
        for (int i = 1; i <= methods; ++i) add(group, kNodeMethod, i);
    }
    // Only the root holds the tree pointer, so it is found by climbing; no observer is told of
    // these rows.
    const TMeterNode* root = this;
    while (root->parent_) root = root->parent_;
    if (root->tree_) root->tree_->count_ += count;
}

// row_ is only a cache: Insert and Delete do not renumber the siblings that shift. It is checked
// against the parent's list and searched again when stale; after row 0 is removed, a node cached
// at 2 is found at 1 and re-cached. The root, and a node missing from its parent's list, give 0.
int TMeterNode::Row() const {
    if (!parent_) return 0;
    const auto& siblings = parent_->children_;
    if (row_ >= 0 && static_cast<size_t>(row_) < siblings.size() && siblings[static_cast<size_t>(row_)].get() == this)
        return row_;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) {
            row_ = static_cast<int>(i);
            return row_;
        }
    return 0;
}

TMeterNode* TMeterNode::NextSibling() const { return parent_ ? parent_->Child(Row() + 1) : nullptr; }

TMeterNode* TMeterNode::PrevSibling() const { return parent_ ? parent_->Child(Row() - 1) : nullptr; }

// A top-level node (a child of the hidden root) is level 0; the root itself is -1.
int TMeterNode::Level() const {
    int level = -1;
    for (const TMeterNode* n = parent_; n; n = n->parent_) ++level;
    return level;
}

// A node counts as containing itself; Move and MayDropOn use this to refuse putting a node under
// itself or its own descendants.
bool TMeterNode::Contains(const TMeterNode* node) const {
    for (; node; node = node->parent_)
        if (node == this) return true;
    return false;
}

// ---------------------------------------------------------------- TMeterTree

// Frees nodes with their subtrees from the leaves up, so that a deep tree
// never makes the freeing recurse once per level.
void TMeterTree::Free(std::vector<std::unique_ptr<TMeterNode>> pending) {
    while (!pending.empty()) {
        std::unique_ptr<TMeterNode> n = std::move(pending.back());
        pending.pop_back();
        // The children are moved out before n is destroyed at the end of the pass, so every node
        // dies with no children and the work list takes the place of the call stack.
        for (auto& c : n->children_) pending.push_back(std::move(c));
    }
}

// Only the root carries the tree pointer that MakeMembersNow climbs to.
TMeterTree::TMeterTree() : root_(std::make_unique<TMeterNode>()) {
    root_->Data.Node = root_.get();
    root_->tree_ = this;
}

// The root's children are handed to Free; the root then dies empty.
TMeterTree::~TMeterTree() { Free(std::move(root_->children_)); }

// Null and an observer already registered are ignored, so each observer hears each change once.
void TMeterTree::AddObserver(ITreeObserver* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TMeterTree::RemoveObserver(ITreeObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

TMeterNode* TMeterTree::Insert(TMeterNode* parent, int row, TMeterNodeData data) {
    TMeterNode* container = Container(parent);
    const int count = container->ChildCount();
    if (row < 0 || row > count) row = count;
    auto node = std::make_unique<TMeterNode>();
    TMeterNode* raw = node.get();
    raw->Data = std::move(data);
    raw->Data.Node = raw;
    raw->parent_ = container;
    raw->row_ = row;
    // Inside BeginUpdate, observers get only the reset, not this per-row notice.
    if (!updating_)
        for (auto* o : observers_) o->BeginInsert(container, row, row);
    container->children_.insert(container->children_.begin() + row, std::move(node));
    ++count_;
    if (!updating_)
        for (auto* o : observers_) o->EndInsert();
    return raw;
}

void TMeterTree::Append(TMeterNode* parent, size_t count, const std::function<void(TMeterNodeData&)>& fill) {
    if (count == 0) return;
    TMeterNode* container = Container(parent);
    // Runs before first is read, so any member rows this adds come ahead of the range the
    // observers are told of.
    container->MakeMembers();
    const int first = static_cast<int>(container->children_.size());
    // For example, 4 existing children and a count of 3 give rows 4 to 6.
    const int last = first + static_cast<int>(count) - 1;
    if (!updating_)
        for (auto* o : observers_) o->BeginInsert(container, first, last);
    container->children_.reserve(container->children_.size() + count);
    for (size_t i = 0; i < count; ++i) {
        auto node = std::make_unique<TMeterNode>();
        fill(node->Data);
        node->Data.Node = node.get();
        node->parent_ = container;
        node->row_ = static_cast<int>(container->children_.size());
        // Object nodes whose class has members are only marked here; their attribute and method
        // nodes, and the count for them, come later.
        node->membersPending_ = HasMembers(node->Data);
        container->children_.push_back(std::move(node));
    }
    count_ += count;
    if (!updating_)
        for (auto* o : observers_) o->EndInsert();
}

// Lowers count_ once per node of the subtree, including members already made; stack is the
// caller's buffer, reused across calls.
void TMeterTree::CountRemoved(const TMeterNode* node, std::vector<const TMeterNode*>& stack) {
    stack.push_back(node);
    while (!stack.empty()) {
        const TMeterNode* n = stack.back();
        stack.pop_back();
        --count_;
        for (const auto& c : n->children_) stack.push_back(c.get());
    }
}

// Null and the root are ignored; OnDeleting sees the node while it is still in place.
void TMeterTree::Delete(TMeterNode* node) {
    if (!node || node->IsRoot()) return;
    if (OnDeleting) OnDeleting(node);
    TMeterNode* container = node->parent_;
    const int row = node->Row();
    if (!updating_)
        for (auto* o : observers_) o->BeginRemove(container, row, row);
    std::vector<const TMeterNode*> stack;
    CountRemoved(node, stack);
    // The subtree leaves the list before the erase and is freed only after EndRemove, so observers
    // still deal with live nodes.
    std::unique_ptr<TMeterNode> owned = std::move(container->children_[static_cast<size_t>(row)]);
    container->children_.erase(container->children_.begin() + row);
    if (!updating_)
        for (auto* o : observers_) o->EndRemove();
    std::vector<std::unique_ptr<TMeterNode>> freed;
    freed.push_back(std::move(owned));
    Free(std::move(freed));
}

// With no keep and outside an update, all children go in one range: one notice, one removal, one
// free, and OnDeleting, if used, sees only the direct children. Otherwise each child goes through
// Delete, from the last row up so a removal never shifts a row still to be visited. A child for
// which keep returns true stays.
void TMeterTree::DeleteChildren(TMeterNode* node, const std::function<bool(const TMeterNode*)>& keep) {
    TMeterNode* container = Container(node);
    if (!keep && container->HasChildren() && !updating_) {
        // One notification for the whole range.
        if (OnDeletingChildren)
            OnDeletingChildren(container);
        else if (OnDeleting)
            for (TMeterNode* c = container->FirstChild(); c; c = c->NextSibling()) OnDeleting(c);
        for (auto* o : observers_) o->BeginRemove(container, 0, container->ChildCount() - 1);
        // The swap empties the container at once, so it has no children when EndRemove is sent.
        std::vector<std::unique_ptr<TMeterNode>> pending;
        pending.swap(container->children_);
        std::vector<const TMeterNode*> stack;
        for (const auto& c : pending) CountRemoved(c.get(), stack);
        for (auto* o : observers_) o->EndRemove();
        Free(std::move(pending));
        return;
    }
    for (int row = container->ChildCount() - 1; row >= 0; --row) {
        TMeterNode* c = container->Child(row);
        if (!keep || !keep(c)) Delete(c);
    }
}

// Refuses null, the root, and a target inside the node itself, which would cut the subtree off the
// tree; a row out of range appends; count_ is unchanged.
bool TMeterTree::Move(TMeterNode* node, TMeterNode* newParent, int row) {
    if (!node || node->IsRoot()) return false;
    TMeterNode* to = Container(newParent);
    if (node->Contains(to)) return false;
    TMeterNode* from = node->parent_;
    const int fromRow = node->Row();
    const int toCount = to->ChildCount();
    if (row < 0 || row > toCount) row = toCount;
    // Moving to its own place changes nothing.
    if (from == to && (row == fromRow || row == fromRow + 1)) return true;
    if (!updating_)
        for (auto* o : observers_) o->BeginMove(from, fromRow, to, row);
    std::unique_ptr<TMeterNode> owned = std::move(from->children_[static_cast<size_t>(fromRow)]);
    from->children_.erase(from->children_.begin() + fromRow);
    // The given row counts the node still in its list. For example, among A, B, C, D, moving A to
    // row 3 tells observers 3, lands at index 2 and gives B, C, A, D.
    if (from == to && row > fromRow) --row;
    owned->parent_ = to;
    owned->row_ = row;
    to->children_.insert(to->children_.begin() + row, std::move(owned));
    if (!updating_)
        for (auto* o : observers_) o->EndMove();
    return true;
}

// Observers get a single reset; inside it, DeleteChildren deletes each top-level node through
// Delete, so OnDeleting sees each of them.
void TMeterTree::Clear() {
    if (root_->children_.empty()) return;
    BeginUpdate();
    DeleteChildren(nullptr);
    EndUpdate();
}

// Nests: only the outermost call sends BeginReset, and while updating_ is above zero the
// per-change notices and NotifyChanged stay silent.
void TMeterTree::BeginUpdate() {
    if (updating_++ == 0)
        for (auto* o : observers_) o->BeginReset();
}

void TMeterTree::EndUpdate() {
    // An unmatched EndUpdate is ignored; only the call that brings the depth back to zero sends
    // EndReset.
    if (updating_ > 0 && --updating_ == 0)
        for (auto* o : observers_) o->EndReset();
}

void TMeterTree::NotifyChanged(TMeterNode* node) {
    if (!node || node->IsRoot() || updating_) return;
    for (auto* o : observers_) o->Changed(node);
}

// Visits in pre-order and row order without recursion; children are pushed in reverse so the first
// row is popped first. The start node itself is not visited, and null starts at the root. Pending
// members not yet made are not walked.
void TMeterTree::ForEach(const std::function<void(TMeterNode*)>& visit, TMeterNode* from) const {
    TMeterNode* container = from ? from : root_.get();
    std::vector<TMeterNode*> stack;
    auto push = [&stack](const TMeterNode* n) {
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
    };
    push(container);
    while (!stack.empty()) {
        TMeterNode* n = stack.back();
        stack.pop_back();
        visit(n);
        push(n);
    }
}

// ---------------------------------------------------------------- placement

TMeterNode* AddNode(TMeterTree& tree, TMeterNode* parent, int16_t kind, const std::string& title, int32_t number,
                    TNodeElement element, TProfileElement* profile) {
    // A folder goes inside parent when number is nonzero, and right after parent otherwise. A
    // meter goes after a meter parent or at the end of a folder parent. Any other kind goes at the
    // end of parent. With no parent, the root as parent, or a meter under another kind, the node
    // goes at the end of the top level.
    TMeterNode* under = nullptr;  // null: the top level
    int row = -1;                 // -1: the end
    if (parent && parent->IsRoot()) parent = nullptr;
    if (kind == kNodeFolder) {
        if (parent && number != 0) {
            under = parent;
        } else if (parent) {
            // Parent() is null for a top-level node, so the new folder then becomes a top-level
            // sibling.
            under = parent->Parent();
            row = parent->Row() + 1;
        }
    } else if (kind == kNodeMeter) {
        if (parent && parent->Data.Kind == kNodeMeter) {
            under = parent->Parent();
            row = parent->Row() + 1;
        } else if (parent && parent->Data.Kind == kNodeFolder) {
            under = parent;
        }
    } else {
        under = parent;
    }
    TMeterNodeData data;
    data.Kind = kind;
    data.Profile = profile;
    data.Element = element;
    data.Number = number;
    data.Title = title;
    return tree.Insert(under, row, std::move(data));
}

// Starts at node itself and climbs through Parent(), which stops below the root; null when no
// meter is above.
TMeterNode* FindMeterNode(TMeterNode* node) {
    for (; node && !node->IsRoot(); node = node->Parent())
        if (node->Data.Kind == kNodeMeter) return node;
    return nullptr;
}

TMeterNode* FindObjectListNode(TMeterNode* node) {
    TMeterNode* meter = FindMeterNode(node);
    if (!meter) return nullptr;
    for (TMeterNode* c = meter->FirstChild(); c; c = c->NextSibling())
        if (c->Data.Kind == kNodeObjectList) return c;
    return nullptr;
}

TMeterNode* FindObjectNode(TMeterNode* node) {
    for (; node && !node->IsRoot(); node = node->Parent())
        if (node->Data.Kind == kNodeObject) return node;
    return nullptr;
}

// Replaces every child of the object-list node with one node per non-null list entry. Null, the
// root, or a node without a profile change nothing.
void BuildObjectNodes(TMeterTree& tree, TMeterNode* objectListNode) {
    if (!objectListNode || objectListNode->IsRoot()) return;
    TProfileElement* profile = objectListNode->Data.Profile;
    if (!profile) return;
    tree.DeleteChildren(objectListNode);
    // The nodes are made straight from the list: a long list is not copied
    // into records first.
    const TDLMSObjectList& list = profile->ObjectList;
    // Null entries are counted out first so that Append is told the exact range. Entries a, null,
    // b give 2, and the fill below skips the null to reach b.
    size_t count = 0;
    for (const auto& entry : list)
        if (entry) ++count;
    auto next = list.begin();
    // next is shared across the fill calls; the count above keeps it from running past the end.
    tree.Append(objectListNode, count, [&](TMeterNodeData& data) {
        while (!*next) ++next;
        data.Kind = kNodeObject;
        data.Profile = profile;
        data.Element = (next++)->get();
    });
}

// A null frame, or one with Flags 0, is left out together with all its sub-frames; the recursion
// goes one level deeper per nested sub-frame list.
void AddFrameNodes(TMeterTree& tree, TMeterNode* parent, const TFrameList& frames, TProfileElement* profile) {
    for (const auto& frame : frames) {
        if (!frame || frame->Flags == 0) continue;
        // A type that does not fit a node kind shows as an unknown kind.
        const int16_t kind = frame->Type >= INT16_MIN && frame->Type <= INT16_MAX ? static_cast<int16_t>(frame->Type)
                                                                                  : int16_t{-1};
        TMeterNode* node = AddNode(tree, parent, kind, {}, 0, frame.get(), profile);
        AddFrameNodes(tree, node, frame->SubFrames, profile);
    }
}

// Returns the meter above node, unchanged when there is none or no profile. Otherwise every child
// except the object-list nodes is deleted and the frames are appended after them.
TMeterNode* BuildFrameNodes(TMeterTree& tree, TMeterNode* node, TProfileElement* profile) {
    TMeterNode* meter = FindMeterNode(node);
    if (!meter || !profile) return meter;
    tree.DeleteChildren(meter, [](const TMeterNode* c) { return c->Data.Kind == kNodeObjectList; });
    AddFrameNodes(tree, meter, profile->Frames, profile);
    return meter;
}

// ---------------------------------------------------------------- the view's rules

bool MayExpandNode(const TMeterNode* node) {
    // A node marked kNodeReadingObjectList may not be expanded, even when it has children.
    return node && !node->IsRoot() && !(node->Data.Flags & kNodeReadingObjectList) && node->HasChildren();
}

// Only folders, and meters that have a profile, can be moved; a meter node without a profile
// cannot.
bool MayDragNode(const TMeterNode* node) {
    if (!node || node->IsRoot()) return false;
    return node->Data.Kind == kNodeFolder || (node->Data.Kind == kNodeMeter && node->Data.Profile);
}

bool MayDropOn(const TMeterNode* dragged, const TMeterNode* target) {
    // Both ends must be draggable, so only folders and meters with a profile are targets; Contains
    // also refuses a drop on the node itself.
    return MayDragNode(dragged) && MayDragNode(target) && !dragged->Contains(target);
}

// Dropping on a folder puts the node at its end. Dropping on a meter, or below any target, puts it
// right after the target; above puts it at the target's row. A top-level target's Parent() is
// null, meaning the top level, and a drop to the node's own place returns true.
bool DropNode(TMeterTree& tree, TMeterNode* dragged, TMeterNode* target, TTreeDropPlace place) {
    if (!MayDropOn(dragged, target)) return false;
    switch (place) {
    case TTreeDropPlace::Above:
        return tree.Move(dragged, target->Parent(), target->Row());
    case TTreeDropPlace::On:
        if (target->Data.Kind == kNodeFolder) return tree.Move(dragged, target, -1);
        return tree.Move(dragged, target->Parent(), target->Row() + 1);
    case TTreeDropPlace::Below:
        return tree.Move(dragged, target->Parent(), target->Row() + 1);
    case TTreeDropPlace::Nowhere:
        return false;
    }
    return false;
}
