// The frame tree of the meter settings dialog (see Frame_tree.h).
#include "Frame_tree.h"

#include <algorithm>

#include "Cosem_classes.h"
#include "Logical_name.h"

// A frame target takes any dragged node as its last child on a drop onto it, but accepts a node
// above or below it only when that node is a frame, which then becomes its sibling. A parameter
// target puts the dragged node before it when dropped above and after it when dropped on or below.
// Any other target kind gives None, which Drop treats as no move.
TDropPlace DropPlace(int targetKind, TDropMode mode, int draggedKind) {
    if (targetKind == fnFrame) {
        switch (mode) {
        case TDropMode::Above: return draggedKind == fnFrame ? TDropPlace::Before : TDropPlace::None;
        case TDropMode::On: return TDropPlace::LastChild;
        case TDropMode::Below: return draggedKind == fnFrame ? TDropPlace::After : TDropPlace::None;
        }
    }
    if (targetKind == fnParam) return mode == TDropMode::Above ? TDropPlace::Before : TDropPlace::After;
    return TDropPlace::None;
}

TFrameTree::TFrameTree() = default;

// Top-level nodes have no Parent, so their sibling list is the invisible root's children.
std::vector<std::unique_ptr<TFrameNodeData>>& TFrameTree::Siblings(TFrameNodeData* node, TFrameNodeData& root) {
    return node->Parent ? node->Parent->Children : root.Children;
}

// Linear search of the node's sibling list; it also gives -1 for a node that is no longer in its
// parent's list, such as one just detached.
int TFrameTree::RowOf(const TFrameNodeData* node) const {
    if (!node) return -1;
    const auto& list = node->Parent ? node->Parent->Children : root_.Children;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == node) return static_cast<int>(i);
    return -1;
}

void TFrameTree::Build(const TFrameList& frames) {
    root_.Children.clear();
    // The old nodes were destroyed along with the cleared children, so the current pointer must
    // not survive them.
    current_ = nullptr;
    AddFrameNodes(nullptr, frames);
    // AddNode never sets changed_, so this only resets a flag left by earlier edits.
    changed_ = false;
}

// Each frame's sub-frames are added before its parameters, so a frame's children begin with its
// sub-frames.
void TFrameTree::AddFrameNodes(TFrameNodeData* parent, const TFrameList& frames) {
    for (const auto& f : frames) {
        // Null entries in the list are skipped.
        if (!f) continue;
        TFrameNodeData* node = AddNode(parent, fnFrame, false, 0, std::string(), 0, {}, f->Type, f->Title);
        // AddNode checks every new node, so the stored flags override that default here.
        node->Checked = f->Flags != 0;
        AddFrameNodes(node, f->SubFrames);
        // Frames whose type keeps no parameters, or that are marked NoUserParams, get no parameter
        // nodes. Of the rest, only user-kind parameters are shown, and only the format bits of
        // their flags are kept.
        if (!FrameTypeHasParams(f->Type) || f->NoUserParams) continue;
        for (const auto& p : f->Params) {
            if (!p || p->Kind != kParamKindUser) continue;
            TFrameNodeData* pn = AddNode(node, fnParam, false, p->Flags & kParamFormatMask, p->Column, p->ClassId,
                                         p->LogicalName, p->Index, p->Title);
            pn->Checked = (p->Flags & kParamUserEnabled) != 0;
        }
    }
}

TFrameNodeData* TFrameTree::AddNode(TFrameNodeData* node, int kind, bool after, uint16_t format,
                                    const std::string& column, uint16_t classId,
                                    const std::array<uint8_t, 6>& logicalName, int32_t number,
                                    const std::string& title) {
    auto made = std::make_unique<TFrameNodeData>();
    made->Kind = kind;
    made->Title = title;
    made->Number = number;
    if (kind == fnParam) made->LogicalName = logicalName;
    made->ClassId = classId;
    made->Column = column;
    made->Format = format;
    made->Checked = true;
    TFrameNodeData* p = made.get();
    // Sibling placement covers a frame added after `node` and a parameter placed next to another
    // parameter. A parameter given a frame falls through and becomes that frame's last child.
    if ((kind == fnFrame && after) || (kind == fnParam && node && node->IsParam())) {
        // Only a frame can get here without a node, and it then goes last at top level.
        if (!node) {
            root_.Children.push_back(std::move(made));
            return p;
        }
        made->Parent = node->Parent;
        auto& list = Siblings(node, root_);
        const auto at = std::find_if(list.begin(), list.end(), [node](const auto& n) { return n.get() == node; });
        // If `node` is not found among its siblings, the new node is appended at the end instead
        // of after it.
        list.insert(at == list.end() ? list.end() : at + 1, std::move(made));
        return p;
    }
    // `node` may be null, which makes the new node a top-level one.
    made->Parent = node;
    (node ? node->Children : root_.Children).push_back(std::move(made));
    return p;
}

// For a parameter this is its Parent, the frame that holds it.
TFrameNodeData* TFrameTree::FrameOfCurrent() const {
    if (!current_) return nullptr;
    return current_->IsFrame() ? current_ : current_->Parent;
}

// With no current node, only adding a frame is offered. A frame offers the four frame commands,
// plus adding a parameter if its type keeps parameters. A parameter offers adding, editing and
// deleting parameters.
TFrameCommands TFrameTree::Commands() const {
    TFrameCommands c;
    if (!current_) {
        c.AddFrame = true;
        return c;
    }
    if (current_->IsFrame()) {
        c.AddFrame = c.InsertFrame = c.EditFrame = c.DelFrame = true;
        // For example, a frame whose type FrameTypeHasParams rejects returns here without
        // AddParam.
        if (!FrameTypeHasParams(current_->Number)) return c;
    }
    c.AddParam = true;
    if (current_->IsParam()) c.EditParam = c.DelParam = true;
    return c;
}

TFrameNodeData* TFrameTree::AddFrame(const std::string& title, int32_t type, bool insert) {
    // A current parameter refuses a new frame.
    if (current_ && !current_->IsFrame()) return nullptr;
    changed_ = true;
    // Add (insert false) passes after=true and places the frame right after the current frame.
    // Insert makes it the current frame's last sub-frame. With no current node, both go last at
    // top level.
    TFrameNodeData* node = AddNode(current_, fnFrame, !insert, 0, std::string(), 0, {}, type, title);
    current_ = node;
    return node;
}

bool TFrameTree::EditFrame(const std::string& title, int32_t type) {
    if (!current_ || !current_->IsFrame()) return false;
    changed_ = true;
    current_->Title = title;
    current_->Number = type;
    return true;
}

// Both deletions share this code. The kind must match, so DeleteFrame does nothing while a
// parameter is current.
bool TFrameTree::DeleteCurrent(int kind) {
    if (!current_ || current_->Kind != kind) return false;
    changed_ = true;
    // The returned owner is discarded, so the node and its whole subtree are destroyed here.
    Detach(current_);
    current_ = nullptr;
    return true;
}

bool TFrameTree::DeleteFrame() { return DeleteCurrent(fnFrame); }

TFrameNodeData* TFrameTree::AddParam(const TParamValues& v) {
    if (!current_ || (current_->IsFrame() && !FrameTypeHasParams(current_->Number))) return nullptr;
    changed_ = true;
    // A current parameter gets the new one right after it; a current frame gets it as its last
    // child.
    TFrameNodeData* node =
        AddNode(current_, fnParam, false, v.Format, v.Column, v.ClassId, v.LogicalName, v.Number, v.Title);
    current_ = node;
    return node;
}

bool TFrameTree::EditParam(const TParamValues& v) {
    if (!current_ || !current_->IsParam()) return false;
    changed_ = true;
    current_->Title = v.Title;
    current_->Number = v.Number;
    current_->LogicalName = v.LogicalName;
    current_->ClassId = v.ClassId;
    current_->Column = v.Column;
    // Only the mask bits come from the editor; the node's other format bits stay.
    current_->Format = static_cast<uint16_t>((current_->Format & ~kParamFormatMask) | (v.Format & kParamFormatMask));
    return true;
}

bool TFrameTree::DeleteParam() { return DeleteCurrent(fnParam); }

// The tree is marked changed even when the check state stays the same.
void TFrameTree::SetChecked(TFrameNodeData* node, bool checked) {
    if (!node) return;
    node->Checked = checked;
    changed_ = true;
}

std::vector<std::string> TFrameTree::ColumnItems() const {
    std::vector<std::string> items;
    const TFrameNodeData* frame = FrameOfCurrent();
    if (!frame) return items;
    // The empty column always comes first, so children without a column add nothing. For example,
    // children with columns A, "", A, B give "", A, B.
    items.emplace_back();
    for (const auto& child : frame->Children)
        if (std::find(items.begin(), items.end(), child->Column) == items.end()) items.push_back(child->Column);
    return items;
}

// Ownership of the subtree moves to the caller. The result is nullptr if the node is not found
// among its siblings.
std::unique_ptr<TFrameNodeData> TFrameTree::Detach(TFrameNodeData* node) {
    auto& list = Siblings(node, root_);
    auto at = std::find_if(list.begin(), list.end(), [node](const auto& n) { return n.get() == node; });
    if (at == list.end()) return nullptr;
    std::unique_ptr<TFrameNodeData> owned = std::move(*at);
    list.erase(at);
    owned->Parent = nullptr;
    // The current node may lie in the removed subtree.
    for (TFrameNodeData* n = current_; n; n = n->Parent)
        if (n == node) {
            current_ = nullptr;
            break;
        }
    return owned;
}

bool TFrameTree::Drop(TFrameNodeData* dragged, TFrameNodeData* target, TDropMode mode) {
    if (!dragged || !target) return false;
    // This is set before the placement checks, so even a refused drop counts as a change.
    changed_ = true;
    const TDropPlace place = DropPlace(target->Kind, mode, dragged->Kind);
    if (place == TDropPlace::None) return false;
    for (const TFrameNodeData* n = target; n; n = n->Parent)
        if (n == dragged) return false;  // onto itself or into its own subtree
    // Detach clears current_ when it lies inside the dragged subtree. That node only moves and
    // stays alive, so the current node is saved here and restored.
    TFrameNodeData* current = current_;
    std::unique_ptr<TFrameNodeData> owned = Detach(dragged);
    if (!owned) return false;
    current_ = current;
    if (place == TDropPlace::LastChild) {
        owned->Parent = target;
        target->Children.push_back(std::move(owned));
        return true;
    }
    owned->Parent = target->Parent;
    // The target's list is looked up after detaching, so removing the dragged node cannot shift
    // the position found. The target is always found because it is not inside the dragged subtree.
    auto& list = Siblings(target, root_);
    auto at = std::find_if(list.begin(), list.end(), [target](const auto& n) { return n.get() == target; });
    // After means inserting at the position that follows the target.
    if (place == TDropPlace::After) ++at;
    list.insert(at, std::move(owned));
    return true;
}

void TFrameTree::Store(TFrameList& frames) const { StoreNodes(root_, &frames, nullptr); }

// The root call passes frames, and deeper levels pass the parent element. So top-level frames go
// into the list, and nested frames go into their parent's SubFrames.
void TFrameTree::StoreNodes(const TFrameNodeData& node, TFrameList* frames, TFrameElement* parent) {
    for (const auto& child : node.Children) {
        if (child->IsFrame()) {
            auto f = std::make_unique<TFrameElement>();
            f->Title = TrimRight(child->Title);
            f->Type = child->Number;
            f->Flags = child->Checked ? kFrameEnabled : 0;
            TFrameElement* made = f.get();
            if (frames) {
                frames->Add(std::move(f));
            } else if (parent) {
                parent->SubFrames.Add(std::move(f));
            } else {
                continue;
            }
            // The children are stored only after the frame element exists, so its sub-frames and
            // parameters attach to it.
            StoreNodes(*child, nullptr, made);
        } else if (child->IsParam() && parent && node.IsFrame()) {
            auto p = std::make_unique<TParamElement>();
            p->Title = TrimRight(child->Title);
            // The flags are rebuilt from the check and the format bits alone.
            p->Flags = static_cast<uint16_t>((child->Checked ? kParamUserEnabled : 0) | (child->Format & kParamFormatMask));
            p->Kind = kParamKindUser;
            // The editor keeps numbers within the signed 8-bit index.
            p->Index = static_cast<int8_t>(std::clamp<int32_t>(child->Number, INT8_MIN, INT8_MAX));
            p->LogicalName = child->LogicalName;
            p->ClassId = child->ClassId;
            p->Column = TrimRight(child->Column);
            parent->AddUserParam(std::move(p));
        }
    }
}

// Frames fill only the name and type columns. Parameters fill all five, with the OBIS text in
// column 1 and a method's negative number shown as it is in column 3.
std::string TFrameTree::CellText(const TFrameNodeData& node, int column) {
    if (node.IsFrame()) {
        if (column == 0) return node.Title;
        if (column == 1) return FrameTypeText(node.Number);
        return std::string();
    }
    switch (column) {
    case 0: return node.Title;
    case 1: return LogicalNameToStr(node.LogicalName.data());
    case 2: {
        // Class 0 means no class was chosen, and it leaves the cell empty.
        if (node.ClassId == 0) return std::string();
        const int row = GetCosemClassIndex(node.ClassId);
        return std::to_string(GetCosemClassId(row)) + " - " + std::string(CosemClasses[row].Name);
    }
    case 3: return std::to_string(node.Number);
    case 4: return node.Column;
    default: return std::string();
    }
}

int TFrameTree::ImageIndex(const TFrameNodeData& node) {
    if (node.IsFrame()) return 4;
    if (node.ClassId == 0 || node.Number == 0) return 5;
    return node.Number > 0 ? 7 : 9;
}

TRowShade TFrameTree::Shade(const TFrameNodeData& node) const {
    if (node.IsFrame()) return TRowShade::Frame;
    // The position counts all siblings, sub-frames included. For example, parameters at rows 1 and
    // 3 are shaded, while those at rows 0 and 2 are plain.
    const int index = RowOf(&node);
    return index % 2 == 1 ? TRowShade::OddParam : TRowShade::Plain;
}
