// The enabling rules of the main window's commands.

#include "Action_rules.h"

#include "Meter_tree.h"

namespace {

// Gives the record only for an existing node that is not the root. A null node or the root gives
// null, and every rule below treats that as no record.
const TMeterNodeData* RecordOf(const TMeterNode* node) { return node && !node->IsRoot() ? &node->Data : nullptr; }

}  // namespace

TTreeEditStates TreeEditStates(const TMeterNode* focused) {
    TTreeEditStates s;
    const TMeterNodeData* d = RecordOf(focused);
    // With no record, or a record whose profile did not load, folder commands are offered only on
    // a folder node. AddFolder and AddMeter keep their defaults of true, so the root offers only
    // those two.
    if (!d || !d->Profile) {
        const bool folder = d && d->Kind == kNodeFolder;
        s.InsertFolder = s.EditFolder = s.DelFolder = folder;
        // A meter whose file did not load can only be taken out of the tree.
        s.DelMeter = d && d->Kind == kNodeMeter;
        return s;
    }
    // With a loaded profile, only a meter node may add a folder. Folder edits keep their false
    // defaults and AddMeter keeps true.
    s.AddFolder = d->Kind == kNodeMeter;
    s.EditMeter = s.DelMeter = true;
    return s;
}

void ApplySelectionRules(TActionStates& s, const TMeterNode* focused, const TMeterNode* active) {
    const TMeterNodeData* d = RecordOf(focused);
    if (!d || !d->Profile || d->Kind == kNodeFolder) {
        // The assignment goes through the base reference, so it overwrites only the seven
        // tree-edit fields; Stop and ConnectDown keep their earlier values.
        static_cast<TTreeEditStates&>(s) = TreeEditStates(focused);
        s.ReadObjectList = s.ReadScalerUnit = s.Connect = s.CycleParam = s.ReadParam = s.WriteParam = false;
        s.ParamParam = s.SaveCfg = s.LoadCfg = s.SaveTxt = s.SaveXls = s.Graph = s.Print = false;
        s.FastPanel = false;
        return;
    }
    s.AddFolder = d->Kind == kNodeMeter;
    s.InsertFolder = s.EditFolder = s.DelFolder = false;
    // When the focused node is the one the operation works on, every command that starts or edits
    // goes off. Stop, Graph, AddMeter and AddFolder are left as they were before.
    if (focused == active) {
        s.EditMeter = s.DelMeter = s.ReadObjectList = s.ReadScalerUnit = s.ReadParam = s.WriteParam = false;
        s.ParamParam = s.Connect = s.CycleParam = s.SaveCfg = s.LoadCfg = s.SaveTxt = s.SaveXls = s.Print = false;
        s.FastPanel = false;
        return;
    }
    // Whether an operation runs is read from Stop as earlier rule sets left it; ApplyBusyRules
    // turns it on.
    const bool running = s.Stop;
    // These are switched on only when the profile's DLMS is false; otherwise they keep whatever an
    // earlier rule set applied.
    if (!d->Profile->DLMS) {
        s.AddMeter = s.EditMeter = s.DelMeter = true;
        s.FastPanel = true;
    }
    // The meter of the running operation stays as it is until it ends.
    if (running && active && FindMeterNode(const_cast<TMeterNode*>(focused)) ==
                                 FindMeterNode(const_cast<TMeterNode*>(active))) {
        s.EditMeter = s.DelMeter = false;
        s.FastPanel = false;
    }
    // While an operation runs, the read and write commands keep their earlier states, which
    // ApplyBusyRules turned off.
    if (!running) {
        s.ReadObjectList = s.ReadScalerUnit = s.Connect = true;
        const int kind = d->Kind;
        const bool frame = IsFrameKind(kind);
        const bool object = kind == kNodeObject || kind == kNodeAttribute || kind == kNodeMethod;
        s.ReadParam = s.CycleParam = kind == kNodeObjectList || object || frame;
        s.WriteParam = object || frame;
        s.ParamParam = frame;
    }
    const bool frame = IsFrameKind(d->Kind);
    // These follow the node kind even while an operation runs. Text, spreadsheet and print output
    // is offered for any non-folder node with a loaded profile.
    s.SaveCfg = s.LoadCfg = s.Graph = frame;
    s.SaveTxt = s.SaveXls = s.Print = true;
}

void ApplyBusyRules(TActionStates& s) {
    s.EditMeter = s.DelMeter = s.ReadObjectList = s.ReadScalerUnit = s.Connect = s.CycleParam = false;
    s.ReadParam = s.WriteParam = s.ParamParam = s.SaveCfg = s.LoadCfg = s.SaveTxt = s.SaveXls = s.Print = false;
    s.FastPanel = false;
    s.Stop = true;
}

void ApplyTimerRules(TActionStates& s, const TMeterNode* focused, int alive, bool meterBusy) {
    const TMeterNodeData* d = RecordOf(focused);
    // Nodes without a loaded profile keep the states they have.
    if (!d || !d->Profile) return;
    const bool connected = alive > 0;
    // A disconnected meter keeps its states while an operation runs or its client is busy. For
    // example, alive -2 while idle gives ConnectDown false with edit and delete on, and alive 1
    // gives ConnectDown true with them off.
    if (!connected && (s.Stop || meterBusy)) return;
    s.ConnectDown = connected;
    s.AddFolder = d->Kind == kNodeMeter;
    s.InsertFolder = s.EditFolder = s.DelFolder = false;
    s.AddMeter = true;
    s.EditMeter = s.DelMeter = !connected;
    s.FastPanel = !connected;
}

std::string ErrorPanelText(bool panelOn, const TErrorCounters& c, bool traceExceptions, int exceptionCount) {
    if (!panelOn) return {};
    std::string t;
    // Example: a client with 3 retries and a link with 5 repeats, with 2 traced exceptions, gives
    // "DE:3 HE:5 EX:2". With no client but tracing on it gives " EX:2", with a leading space.
    if (c.HasClient) {
        t = "DE:" + std::to_string(c.RetryCount);
        if (c.HasLink) t += " HE:" + std::to_string(c.RepeatCount);
    }
    if (traceExceptions) t += " EX:" + std::to_string(exceptionCount);
    return t;
}

// Integer points: scale 100 gives 8, 150 gives 5, 200 gives 4. A zero or negative scale gives 8,
// which also avoids a division by zero.
int HintFontPoints(int scale) { return scale > 0 ? 800 / scale : 8; }
