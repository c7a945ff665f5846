// The walk over the meter tree: which node comes next, how a pass of a read
// cycle starts again, and when the walk is over.

#include "Walk.h"

#include "Host.h"
#include "Language.h"
#include "Meter_tree.h"

TWalkKeys WalkKeysFrom(bool ctrl, bool alt, bool shift) { return TWalkKeys{ctrl, alt || shift}; }

TMeterNode* NextWalkNode(const TMeterNode* node, TWalkKeys keys, int startLevel) {
    if (!node) return nullptr;
    if (keys.Subtree && node->HasChildren()) return node->FirstChild();
    if (TMeterNode* next = node->NextSibling())
        if (keys.Siblings || (keys.Subtree && next->Level() > startLevel)) return next;
    if (!keys.Subtree) return nullptr;
    // Climb: the next sibling of the nearest ancestor that is still part of
    // the walk (below the start level, or at it when siblings are walked).
    for (const TMeterNode* n = node->Parent(); n; n = n->Parent()) {
        const int level = n->Level();
        const bool inside = keys.Siblings ? level >= startLevel : level > startLevel;
        if (!inside) return nullptr;
        if (TMeterNode* next = n->NextSibling()) return next;
    }
    return nullptr;
}

void TWalkEngine::Reset() {
    State = TWalkState{};
    passStarted_ = false;
}

int TWalkEngine::TryStart(TMeterNode* node) {
    const int r = Start ? Start(node) : 1;
    if (r == 0) passStarted_ = true;
    return r;
}

void TWalkEngine::CycleLine() {
    const std::string text = Translate("MainForm/ReadCycleText");
    if (!State.CycleRepeat) {
        State.CycleRepeat = true;
        if (Log) Log(text, clWarningPanel, kLogKindNormal);
    } else {
        ++State.CycleCount;
        if (Log) Log(text + " (" + std::to_string(State.CycleCount) + ")", clWarningPanel, kLogKindStatusOnly);
    }
}

void TWalkEngine::Next() {
    // A loop, not a recursion: each turn is one pass of a cycle.
    for (;;) {
        while (!State.StopRequest && State.WalkNode) {
            TMeterNode* node = State.WalkNode;
            if (TryStart(node) == 0) {
                if (Repaint) Repaint();
                return;
            }
            // A node that starts nothing is passed over; the walk goes on
            // with the node that would have followed it.
            State.WalkNode = NextWalkNode(node, State.Keys, State.StartLevel);
        }
        if (State.StopRequest || State.WriteMode || !State.CycleMode || !State.StartNode || !passStarted_) {
            if (Ready) Ready(false);
            return;
        }
        CycleLine();
        passStarted_ = false;
        State.WalkNode = State.StartNode;
    }
}

void TWalkEngine::WorkerEnded(TMeterNode* lastNode) {
    TMeterNode* n = State.WalkNode;
    if (n) {
        if (TMeterNode* next = NextWalkNode(n, State.Keys, State.StartLevel)) {
            State.WalkNode = next;
            Next();
            return;
        }
    }
    // The end of the walk.
    if (!n || State.StopRequest || !State.CycleMode || State.WriteMode) {
        if (Ready) Ready(true);
        return;
    }
    // A read cycle goes on. A pass that has just read an object list reads
    // the list's objects from now on.
    if (lastNode && lastNode->Data.Kind == kNodeObjectList) {
        if (Log) Log(Translate("MainForm/ReadObjectsText"), clWindow, kLogKindNormal);
        State.WalkNode = State.StartNode = lastNode->FirstChild();
        State.Keys = TWalkKeys{false, true};
        passStarted_ = false;
        Next();
        return;
    }
    CycleLine();
    passStarted_ = false;
    State.WalkNode = State.StartNode;
    Next();
    if (Repaint) Repaint();
}
