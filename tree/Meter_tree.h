#pragma once
// The meter tree of the main window: the user's folders and meters and, below
// each meter, its object list (objects with their attribute and method nodes)
// and its frames. Every node carries one record, TMeterNodeData, that says
// what the node is and which meter profile, page and model element it
// belongs to.
//
// This is plain data with the placement rules of the tree; it includes no Qt
// header. The window shows it through TMeterTreeModel, which listens to the
// tree's changes (ITreeObserver). Nodes are owned by their parent; the tree
// owns an invisible root whose children are the top level. Profiles, frame
// elements, object-list entries and pages are owned elsewhere: a record only
// refers to them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Profile.h"

class TBaseFrame;
class TDLMSObjectElement;
class TMeterNode;
class TMeterTree;

// Node kinds. A frame node's kind is its frame type (kFrameManual ..
// kFrameUlvetTariffs of Profile.h).
enum : int16_t {
    kNodeNone = 0,  // the invisible root
    kNodeFolder = 1,
    kNodeMeter = 2,
    kNodeObjectList = 3,
    kNodeObject = 4,
    kNodeAttribute = 5,  // Number 0: the attribute group node
    kNodeMethod = 6,     // Number 0: the method group node
};

// Whether a kind is one of the six frame types.
bool IsFrameKind(int kind);

// Flags of a record.
constexpr uint16_t kNodeReadingObjectList = 1;  // the meter's object list is being read: no expanding
constexpr uint16_t kNodeActivePath = 2;         // on the path of the running operation

// The model element of a node: a frame node's frame element, or the object
// list entry of object, attribute and method nodes.
using TNodeElement = std::variant<std::monostate, TFrameElement*, TDLMSObjectElement*>;

struct TMeterNodeData {
    TMeterNode* Node = nullptr;         // the node that carries the record
    int16_t Kind = kNodeNone;
    uint16_t Flags = 0;
    TProfileElement* Profile = nullptr; // the node's meter; none for folders
    TBaseFrame* Page = nullptr;         // the page that shows the node; owned by the window
    TNodeElement Element;
    int32_t Number = 0;                 // attribute or method index, 0 for a group node
    // A folder's title. A meter node without a profile stands for a meter
    // file that failed to load: its title is that file's name, so that the
    // tree file keeps the entry.
    std::string Title;

    TFrameElement* FrameElement() const;
    TDLMSObjectElement* ObjectElement() const;
};

class TMeterNode {
public:
    TMeterNodeData Data;

    // The parent node; null for top-level nodes and for the root.
    TMeterNode* Parent() const;
    bool IsRoot() const { return parent_ == nullptr; }
    // An object node's attribute and method nodes are made when its
    // children are first asked for (ChildCount, Child and what uses them);
    // HasChildren answers without making them.
    int ChildCount() const {
        MakeMembers();
        return static_cast<int>(children_.size());
    }
    bool HasChildren() const { return !children_.empty() || membersPending_; }
    TMeterNode* Child(int row) const;
    TMeterNode* FirstChild() const { return Child(0); }
    TMeterNode* LastChild() const { return Child(ChildCount() - 1); }
    TMeterNode* NextSibling() const;
    TMeterNode* PrevSibling() const;
    // Index among the parent's children (top-level nodes: among the top level).
    int Row() const;
    // Depth: 0 for top-level nodes (-1 for the root).
    int Level() const;
    // True when this node is node or one of its ancestors.
    bool Contains(const TMeterNode* node) const;
    // Whether node goes when this node's subtree is deleted, or with
    // children set only the nodes below this one (null never goes).
    bool Loses(const TMeterNode* node, bool children) const {
        return node && (!children || node != this) && Contains(node);
    }

private:
    friend class TMeterTree;
    // Makes the pending attribute and method nodes of an object node (they
    // are the node's first children; no observer is told: no view has asked
    // for rows the node did not have yet).
    void MakeMembers() const {
        if (membersPending_) MakeMembersNow();
    }
    void MakeMembersNow() const;

    TMeterNode* parent_ = nullptr;  // the root for top-level nodes
    mutable int row_ = 0;           // cached index in parent_->children_
    mutable bool membersPending_ = false;
    mutable std::vector<std::unique_ptr<TMeterNode>> children_;
    TMeterTree* tree_ = nullptr;    // the root's tree
};

// Told about every change of the tree's shape, in the order a Qt item model
// needs: Begin before and End after the change. "parent" is the node whose
// children change (the root for the top level).
class ITreeObserver {
public:
    virtual ~ITreeObserver() = default;
    virtual void BeginInsert(TMeterNode* parent, int first, int last) = 0;
    virtual void EndInsert() = 0;
    virtual void BeginRemove(TMeterNode* parent, int first, int last) = 0;
    virtual void EndRemove() = 0;
    virtual void BeginMove(TMeterNode* from, int row, TMeterNode* to, int toRow) = 0;
    virtual void EndMove() = 0;
    virtual void BeginReset() = 0;
    virtual void EndReset() = 0;
    // A record changed (text, flags).
    virtual void Changed(TMeterNode* node) = 0;
};

class TMeterTree {
public:
    TMeterTree();
    ~TMeterTree();
    TMeterTree(const TMeterTree&) = delete;
    TMeterTree& operator=(const TMeterTree&) = delete;

    TMeterNode* Root() const { return root_.get(); }
    int TopLevelCount() const { return root_->ChildCount(); }
    TMeterNode* FirstTopLevel() const { return root_->FirstChild(); }
    bool Empty() const { return root_->children_.empty(); }
    // Every node below the root.
    size_t Count() const { return count_; }

    void AddObserver(ITreeObserver* observer);
    void RemoveObserver(ITreeObserver* observer);
    // Called before a node and its subtree are deleted (the window drops
    // references to them: the focus, a running operation's node).
    std::function<void(TMeterNode*)> OnDeleting;
    // Called once before every child of a node goes at once, each with its
    // subtree (DeleteChildren without keep; a long object list's nodes): the
    // node itself stays. Without it, OnDeleting is called for each child.
    std::function<void(TMeterNode*)> OnDeletingChildren;

    // Inserts a node below parent (null: the top level) at row (-1 or past
    // the end: the end). The record's Node is set to the new node.
    TMeterNode* Insert(TMeterNode* parent, int row, TMeterNodeData data);
    // Appends count nodes below parent (null: the top level), in order, told
    // to the observers as one insertion; fill writes the record of each new
    // node in turn. An object node (kind 4) gets its attribute and method
    // nodes when they are first asked for.
    void Append(TMeterNode* parent, size_t count, const std::function<void(TMeterNodeData&)>& fill);
    // Deletes a node with its subtree.
    void Delete(TMeterNode* node);
    // Deletes the children of node (null: the top level) for which keep
    // answers false (every child without keep).
    void DeleteChildren(TMeterNode* node, const std::function<bool(const TMeterNode*)>& keep = {});
    // Moves a node with its subtree below newParent (null: the top level) to
    // row (-1: the end), counted before the move. A node cannot move into its
    // own subtree: false and nothing moves.
    bool Move(TMeterNode* node, TMeterNode* newParent, int row);
    void Clear();
    // Shape changes between BeginUpdate and the matching EndUpdate reach the
    // observers as one reset.
    void BeginUpdate();
    void EndUpdate();
    // Tells the observers that a record changed.
    void NotifyChanged(TMeterNode* node);

    // Visits every node below from (null: the whole tree) in pre-order;
    // attribute and method nodes not made yet are not made for it.
    void ForEach(const std::function<void(TMeterNode*)>& visit, TMeterNode* from = nullptr) const;

private:
    friend class TMeterNode;
    TMeterNode* Container(TMeterNode* parent) const { return parent ? parent : root_.get(); }
    static void Free(std::vector<std::unique_ptr<TMeterNode>> nodes);
    // Counts node and its subtree out (stack: room to walk it in).
    void CountRemoved(const TMeterNode* node, std::vector<const TMeterNode*>& stack);

    std::unique_ptr<TMeterNode> root_;
    std::vector<ITreeObserver*> observers_;
    int updating_ = 0;
    size_t count_ = 0;
};

// ---------------------------------------------------------------- placement

// Adds a node with its record. Folder: number != 0 makes it the last child of
// parent, 0 puts it directly after parent. Meter: directly after a meter
// parent, the last child of a folder parent, else the end of the top level.
// Other kinds: the last child of parent. Without a parent: the end of the top
// level.
TMeterNode* AddNode(TMeterTree& tree, TMeterNode* parent, int16_t kind, const std::string& title, int32_t number,
                    TNodeElement element, TProfileElement* profile);

// The node itself or its nearest ancestor of kind meter; null when none.
TMeterNode* FindMeterNode(TMeterNode* node);
// The first object-list child of the node's meter; null when none.
TMeterNode* FindObjectListNode(TMeterNode* node);
// The node itself or its nearest ancestor of kind object; null when none.
TMeterNode* FindObjectNode(TMeterNode* node);

// Replaces the children of an object-list node with one object node per
// entry of its profile's object list, each with its attribute and method
// group nodes (only for a class that has attributes or methods), made when
// they are first asked for.
void BuildObjectNodes(TMeterTree& tree, TMeterNode* objectListNode);
// Replaces the frame nodes of the node's meter (every child but the
// object-list node) with the nodes of the profile's enabled frames. Returns
// the meter node (null when there is none; unchanged without a profile).
TMeterNode* BuildFrameNodes(TMeterTree& tree, TMeterNode* node, TProfileElement* profile);
// Adds the nodes of the enabled frames of a list below parent, each with its
// enabled sub-frames.
void AddFrameNodes(TMeterTree& tree, TMeterNode* parent, const TFrameList& frames, TProfileElement* profile);

// ---------------------------------------------------------------- the view's rules

// A node may be expanded when it has a record and children and its meter's
// object list is not being read.
bool MayExpandNode(const TMeterNode* node);
// Folders and meters with a profile may be dragged (while Ctrl is held).
bool MayDragNode(const TMeterNode* node);
// A dragged folder or meter may be dropped on a folder or a meter with a
// profile, never on itself or into its own subtree.
bool MayDropOn(const TMeterNode* dragged, const TMeterNode* target);
// Where a drop lands relative to its target.
enum class TTreeDropPlace { Above, On, Below, Nowhere };
// Moves dragged with its subtree: above the target, into a target folder
// as its last child or after a target meter, or below the target. False
// when the drop is not allowed or nothing moved.
bool DropNode(TMeterTree& tree, TMeterNode* dragged, TMeterNode* target, TTreeDropPlace place);
