#pragma once
// The "Frames" page of the meter settings dialog as plain data: a tree of
// frame and parameter nodes built from a profile's frames, the commands
// offered for the current node, adding, inserting, editing, deleting and
// checking nodes, moving a node by drag and drop, the cell texts and shades,
// and storing the tree back as new frame elements. The view (Dlg_connection)
// shows it through an item model and calls these operations. No widget
// header here.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Frame_editors.h"
#include "Profile.h"

enum TFrameNodeKind : int { fnFrame = 2, fnParam = 3 };

// One node of the tree: a frame (type code in Number) or a parameter
// (attribute index in Number: positive attribute, negative method).
struct TFrameNodeData {
    int Kind = fnFrame;
    std::string Title;
    std::array<uint8_t, 6> LogicalName{};
    uint16_t ClassId = 0;
    int32_t Number = 0;
    std::string Column;
    uint16_t Format = 0;  // parameters: the octet-string format in bits 8-9
    bool Checked = false;
    TFrameNodeData* Parent = nullptr;  // nullptr for top-level nodes
    std::vector<std::unique_ptr<TFrameNodeData>> Children;

    bool IsFrame() const { return Kind == fnFrame; }
    bool IsParam() const { return Kind == fnParam; }
};

// The commands the page offers for the current node.
struct TFrameCommands {
    bool AddFrame = false;
    bool InsertFrame = false;
    bool EditFrame = false;
    bool DelFrame = false;
    bool AddParam = false;
    bool EditParam = false;
    bool DelParam = false;
    bool operator==(const TFrameCommands&) const = default;
};

// Where a dragged node is dropped relative to the node under the mouse.
enum class TDropMode { Above, On, Below };
enum class TDropPlace { None, Before, After, LastChild };
TDropPlace DropPlace(int targetKind, TDropMode mode, int draggedKind);

// How a row is shaded: frames, parameters at odd positions, others plain.
enum class TRowShade { Plain, Frame, OddParam };

class TFrameTree {
public:
    TFrameTree();

    // Empties the tree and builds it from frames: every frame with its
    // sub-frames first, then the user's own parameters (kind 0) of frames
    // that keep parameters and have some defined. Clears Changed and the
    // current node.
    void Build(const TFrameList& frames);
    // Appends new elements built from the tree to frames (the caller empties
    // it first): frames with their checks as flags, sub-frames and
    // parameters; nothing else of the old elements is carried over.
    void Store(TFrameList& frames) const;

    // The top-level nodes (children of the invisible root).
    TFrameNodeData& Root() { return root_; }
    const TFrameNodeData& Root() const { return root_; }
    // Position of a node among its siblings (-1 for none).
    int RowOf(const TFrameNodeData* node) const;
    static std::vector<std::unique_ptr<TFrameNodeData>>& Siblings(TFrameNodeData* node, TFrameNodeData& root);

    // Makes a node: a frame with `after` right after `node` (last top-level
    // node without one), a parameter after a parameter `node`, otherwise the
    // last child of `node` (or of the root). The new node is checked.
    TFrameNodeData* AddNode(TFrameNodeData* node, int kind, bool after, uint16_t format, const std::string& column,
                            uint16_t classId, const std::array<uint8_t, 6>& logicalName, int32_t number,
                            const std::string& title);

    // The current node (nullptr: none) and the commands it offers.
    TFrameNodeData* Current() const { return current_; }
    void SetCurrent(TFrameNodeData* node) { current_ = node; }
    TFrameCommands Commands() const;

    // The commands. Each does nothing (and returns nullptr or false) when
    // its precondition on the current node fails; a new node becomes current.
    // Add frame: after the current frame (or last top level); insert frame:
    // last sub-frame of the current frame (or last top level).
    TFrameNodeData* AddFrame(const std::string& title, int32_t type, bool insert);
    bool EditFrame(const std::string& title, int32_t type);
    bool DeleteFrame();
    // Add parameter: after the current parameter, or last child of the
    // current frame (not for a frame that keeps no parameters).
    TFrameNodeData* AddParam(const TParamValues& values);
    // Edit parameter: the format's bits 8-9 are replaced, its other bits kept.
    bool EditParam(const TParamValues& values);
    bool DeleteParam();
    void SetChecked(TFrameNodeData* node, bool checked);

    // The column texts offered for a parameter of the current node's frame:
    // "" first, then each child's column once, in order.
    std::vector<std::string> ColumnItems() const;

    // Moves `dragged` by a drop on `target`. Marks the tree changed whenever
    // both are given, also when the placement allows no move; a move into
    // the node's own subtree or onto itself does not happen. True when moved.
    bool Drop(TFrameNodeData* dragged, TFrameNodeData* target, TDropMode mode);

    // Whether the user changed the tree since Build.
    bool Changed() const { return changed_; }

    // Cell texts of the five columns: name, type or OBIS, class, number, column.
    static std::string CellText(const TFrameNodeData& node, int column);
    // Picture of column 0: 4 frame; 5 parameter without class or number; 7
    // attribute; 9 method.
    static int ImageIndex(const TFrameNodeData& node);
    TRowShade Shade(const TFrameNodeData& node) const;

private:
    void AddFrameNodes(TFrameNodeData* parent, const TFrameList& frames);
    static void StoreNodes(const TFrameNodeData& node, TFrameList* frames, TFrameElement* parent);
    std::unique_ptr<TFrameNodeData> Detach(TFrameNodeData* node);
    bool DeleteCurrent(int kind);
    TFrameNodeData* FrameOfCurrent() const;

    TFrameNodeData root_;
    TFrameNodeData* current_ = nullptr;
    bool changed_ = false;
};
