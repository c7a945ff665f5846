#pragma once
// The walk over the meter tree: the user's Read, Read cycle and Write run one
// node after the other, each node's page starting a worker, and the walk
// moves on when that worker's end message arrives. Ctrl on the button widens
// the walk to the start node's subtree, Alt (or Shift) to its following
// siblings, both to the following siblings with their subtrees. Nodes that
// start nothing are skipped; a read cycle starts again from the start node
// after each pass until the user stops it.
//
// Plain logic over the tree (no Qt): the main window gives the engine a way
// to start a node and to end in the ready state, and forwards the end
// messages to WorkerEnded. Everything runs on the window thread.

#include <cstdint>
#include <functional>
#include <string>

class TMeterNode;

// Which nodes a walk takes: the start node only, its subtree (Ctrl), its
// following siblings (Alt), or both.
struct TWalkKeys {
    bool Subtree = false;   // Ctrl
    bool Siblings = false;  // Alt, or Shift (Alt is often the window manager's)
};
// The keys held on a button: Ctrl widens to the subtree, Alt or Shift to the
// following siblings.
TWalkKeys WalkKeysFrom(bool ctrl, bool alt, bool shift);

// The node after `node` in a walk: its first child (subtree), else its next
// sibling when the walk takes siblings or the sibling lies below the start
// level (subtree), else the next sibling of the nearest ancestor that is
// still inside the walk. Null when the walk has no further node.
TMeterNode* NextWalkNode(const TMeterNode* node, TWalkKeys keys, int startLevel);

// What a walk is doing; the fields the main window and the page workers read.
struct TWalkState {
    TMeterNode* WalkNode = nullptr;   // the node whose operation runs or is tried next
    TMeterNode* StartNode = nullptr;  // where the walk (and each cycle pass) starts
    int StartLevel = 0;
    TWalkKeys Keys;
    bool WriteMode = false;
    bool CycleMode = false;    // a read cycle: passes repeat until Stop
    bool CycleRepeat = false;  // the current pass is not the first
    int CycleCount = 0;
    bool StopRequest = false;
};

class TWalkEngine {
public:
    // Starts the node's operation: 0 when a worker started (its end message
    // follows), anything else when the node starts nothing (skipped).
    std::function<int(TMeterNode* node)> Start;
    // The walk is over: the ready state. endOfWalk is true when it ended at
    // a worker's end message with no next node (a batch place takes its
    // result then), false when it ended while looking for a node to start.
    std::function<void(bool endOfWalk)> Ready;
    // A log line (text, colour, kind).
    std::function<void(const std::string&, uint32_t, int)> Log;
    // The tree is to be repainted (the active path moved).
    std::function<void()> Repaint;

    TWalkState State;

    // Clears the state for a new operation.
    void Reset();
    // Tries one node: Start, remembering that this pass started something.
    int TryStart(TMeterNode* node);
    // Goes on from State.WalkNode to the first node that starts; ends in the
    // ready state when there is none (a cycle starts its next pass, unless
    // the pass that ended started nothing: then it ends too).
    void Next();
    // A worker ended (the end message). `lastNode` is the node it worked on.
    void WorkerEnded(TMeterNode* lastNode);

private:
    void CycleLine();
    bool passStarted_ = false;
};
