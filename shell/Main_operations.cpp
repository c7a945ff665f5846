// The main window's operations on the selection (see Main_operations.h):
// read, read cycle, write, read object list, connect and stop through the
// nodes' pages; the walk the workers' end messages move on; the busy and
// ready states; the active path; the password prompt; the 200 ms timer with
// the idle disconnect, the commands that follow the focused meter's
// connection, and the error panel.

#include "Main_operations.h"

#include <QCoreApplication>
#include <QEvent>

#include "Client_release.h"
#include "Dialogs.h"
#include "Dlms.h"
#include "Frame_page.h"
#include "Frame_thread.h"
#include "Language.h"
#include "Main_host.h"
#include "Main_tree.h"
#include "Window_calls.h"

namespace {

// The root has no page; for any other node the node's page is cast to a frame page, so a node
// whose page is not a frame page gives null and the commands that use it do nothing.
TFramePage* PageOfNode(const TMeterNode* node) {
    return node && !node->IsRoot() ? AsFramePage(node->Data.Page) : nullptr;
}

}  // namespace

TMainOperations::TMainOperations(TMainTree& tree, TMainHost& host, IDialogs& dialogs, TWindowCalls& calls,
                                 std::function<int()> scale, QObject* parent)
    : QObject(parent), tree_(tree), host_(host), dialogs_(dialogs), calls_(calls), scale_(std::move(scale)) {
    // The tree's deletion hooks clear this object's node references before the nodes go; the
    // destructor sets them back to null so the tree never calls into a destroyed object.
    tree_.Tree().OnDeleting = [this](TMeterNode* node) { OnNodesDeleting(node, false); };
    tree_.Tree().OnDeletingChildren = [this](TMeterNode* node) { OnNodesDeleting(node, true); };
    // The walk engine calls back here: Start starts one node and returns its result code, Ready
    // ends the operation, and Log and Repaint go on to the host and the window.
    walk_.Start = [this](TMeterNode* node) { return StartNode(node); };
    walk_.Ready = [this](bool endOfWalk) {
        // Only the end of a whole walk during the batch parameterization records a result:
        // "success" when no parameter error text was set, else "error". It is set before SetReady,
        // so the PlaceEnded listener, told after the ready state, reads it.
        const bool place = endOfWalk && flags_.Parameterizing;
        if (place) placeResult_ = flags_.ParamErrorText.empty() ? "success" : "error";
        SetReady();
        if (place) emit PlaceEnded();
    };
    walk_.Log = [this](const std::string& text, uint32_t colour, int kind) { ReportMessage(text, colour, kind); };
    walk_.Repaint = [this] { emit TreeRepaint(); };
}

TMainOperations::~TMainOperations() {
    tree_.Tree().OnDeleting = nullptr;
    tree_.Tree().OnDeletingChildren = nullptr;
}

void TMainOperations::ReportMessage(const std::string& text, uint32_t colour, int kind) {
    host_.ReportMessage(text, colour, kind);
}

TMeterNode* TMainOperations::FocusedNode() const { return tree_.FocusedNode(); }

void TMainOperations::LogReady() {
    ReportMessage(Translate("MainForm/ReadyText"), clWarningPanel, kLogKindNormal);
    ReportMessage(std::string(), clWindow, kLogKindNormal);
}

// ---------------------------------------------------------------- states

void TMainOperations::ApplySelection() {
    ApplySelectionRules(actions_, FocusedNode(), activeNode_);
    emit ActionsChanged();
}

void TMainOperations::SetBusy() {
    // A new operation starts with no stop request left over from the last one; actions_.Stop,
    // which SetReady clears, is what the commands test as "an operation runs".
    walk_.State.StopRequest = false;
    ApplyBusyRules(actions_);
    emit ActionsChanged();
}

void TMainOperations::SetReady() {
    // Every piece of walk state is reset, and Stop is cleared so that commands are accepted again;
    // the active page lets go of its node before activeFrame_ is dropped, and the active path is
    // unmarked.
    walk_.State.CycleMode = false;
    walk_.State.Keys = TWalkKeys{};
    actions_.Stop = false;
    if (activeFrame_) activeFrame_->ActiveNode = nullptr;
    walk_.State.WriteMode = false;
    activeFrame_ = nullptr;
    walk_.State.WalkNode = nullptr;
    MarkActivePath(nullptr);
    emit TreeRepaint();
    emit TreeChanged();
    // During the batch parameterization "Ready" is not logged. The close request is tested last,
    // so the window closes only once the state is fully reset.
    if (!flags_.Parameterizing) LogReady();
    if (closeRequest_) emit CloseRequested();
}

void TMainOperations::MarkActivePath(TMeterNode* node) {
    // The mark walks up from a node through its ancestors and stops after the meter node or at the
    // root, so only the path within one meter is flagged; each node it changes is reported to the
    // tree for repainting.
    auto mark = [this](TMeterNode* from, bool on) {
        for (TMeterNode* n = from; n && !n->IsRoot(); n = n->Parent()) {
            if (on)
                n->Data.Flags |= kNodeActivePath;
            else
                n->Data.Flags &= ~kNodeActivePath;
            tree_.Tree().NotifyChanged(n);
            if (n->Data.Kind == kNodeMeter) break;
        }
    };
    // The old path is cleared only when the node changes. Example: with the path attribute, object
    // X, meter M active, marking M clears all three and then sets M alone.
    if (node != activeNode_) mark(activeNode_, false);
    // A chart window opened while its frame was read takes the values now.
    if (chartNode_ && chartNode_ == activeNode_ && calls_.ChartReload) calls_.ChartReload(chartNode_);
    activeNode_ = node;
    mark(node, true);
}

void TMainOperations::AskPassword(TProfileElement* profile) {
    // Nothing is prepared when the profile does not authenticate or its client's IsAlive is above
    // zero. Otherwise the stored password becomes the association password, and only a profile
    // with PasswordRequest is prompted: a cancelled prompt keeps the stored one, while an accepted
    // empty text replaces it.
    if (!profile || profile->Authentication == kAuthNone) return;
    if (profile->DLMS && profile->DLMS->IsAlive() > 0) return;
    profile->AssociationPassword = profile->Password;
    if (!profile->PasswordRequest) return;
    TInputOneString request;
    request.Caption = Translate("MainForm/EnterPasswordText");
    request.Width = 300;
    request.AcceptEmpty = true;
    request.Password = true;
    if (dialogs_.InputOneString(request)) profile->AssociationPassword = request.Text;
}

bool TMainOperations::MeterInUse(const TMeterNode* meterNode) const {
    if (!meterNode) return false;
    // While an operation runs, the meter counts as in use when it contains the active node, the
    // walk's current node or its start node; otherwise only the profile's busy check decides, and
    // a profile being released does not count.
    if (actions_.Stop) {
        for (const TMeterNode* n : {static_cast<const TMeterNode*>(activeNode_), static_cast<const TMeterNode*>(walk_.State.WalkNode),
                                    static_cast<const TMeterNode*>(walk_.State.StartNode)})
            if (n && meterNode->Contains(n)) return true;
    }
    return meterNode->Data.Profile && IsMeterBusy(meterNode->Data.Profile) && !IsReleasing(meterNode->Data.Profile);
}

// ---------------------------------------------------------------- starting

void TMainOperations::Handover(TMeterNode* node, TFramePage* page) {
    // Only one page at a time holds an ActiveNode: the previous page's is cleared before the new
    // page takes the node, so Stop and the end message reach a single page.
    if (activeFrame_) activeFrame_->ActiveNode = nullptr;
    page->ActiveNode = node;
    activeFrame_ = page;
}

void TMainOperations::NotAvailable(const char* key) { ReportMessage(Translate(key), clWindow, kLogKindNormal); }

int TMainOperations::StartNode(TMeterNode* node) {
    // The codes match StartWalk's: 1 makes the caller report "not available" for a node without a
    // profile or page; a missing page is made first through AssignPage.
    if (!node || !node->Data.Profile) return 1;
    if (!node->Data.Page && calls_.AssignPage) calls_.AssignPage(node);
    TFramePage* page = PageOfNode(node);
    if (!page) return 1;
    Handover(node, page);
    MarkActivePath(node);
    // The page host hands CycleRepeat to the page's worker, so it is copied from the walk state
    // before the start.
    flags_.CycleRepeat = walk_.State.CycleRepeat;
    return walk_.State.WriteMode ? page->Write() : page->Read();
}

void TMainOperations::BeginOperation(TProfileElement* profile) {
    SetBusy();
    AskPassword(profile);
    // A client left aborted by an earlier Stop may run again before the walk starts.
    if (profile->DLMS) profile->DLMS->SetAbort(false);
}

int TMainOperations::StartWalk(TMeterNode* node) {
    MarkActivePath(node);
    // Both the current and the start node are cleared by SetReady and by the deletion hook.
    walk_.State.WalkNode = walk_.State.StartNode = node;
    return walk_.TryStart(node);
}

void TMainOperations::StartEnded(int r, const char* notAvailableKey) {
    // 0 means a worker runs and its end message carries the operation on, so the busy state stays.
    // Any other code ends the operation: a positive one logs the message first, a negative one
    // returns to ready without it.
    if (r == 0) {
        emit TreeRepaint();
        return;
    }
    if (r > 0) NotAvailable(notAvailableKey);
    SetReady();
}

void TMainOperations::StartRead(bool cycle, TWalkKeys keys) {
    if (actions_.Stop) return;  // one operation at a time
    TMeterNode* node = FocusedNode();
    TFramePage* page = PageOfNode(node);
    if (!page || !node->Data.Profile) return;
    walk_.Reset();
    walk_.State.Keys = keys;
    walk_.State.StartLevel = node->Level();
    Handover(node, page);
    if (node->Data.Kind == kNodeObjectList) {
        // An object list is read anew when it has no objects yet or the siblings key is held; a
        // fresh read asks the worker for the list and the scaler units and drops the keys. A list
        // that has objects, read without keys, asks for neither.
        const bool anew = !node->HasChildren() || keys.Siblings;
        flags_.ReadObjectListRequest = flags_.ReadScalerUnitRequest = anew;
        if (anew) walk_.State.Keys = TWalkKeys{};
    }
    BeginOperation(node->Data.Profile);
    walk_.State.CycleMode = cycle;
    const int r = StartWalk(node);
    // Here no "not available" is reported; Next carries the walk on from the first object with
    // only the second key set.
    if (r != 0 && node->Data.Kind == kNodeObjectList) {
        // The list is read: its objects are read one after the other.
        ReportMessage(Translate("MainForm/ReadObjectsText"), clWarningPanel, kLogKindNormal);
        walk_.State.Keys = TWalkKeys{false, true};
        walk_.State.WalkNode = walk_.State.StartNode = node->FirstChild();
        walk_.Next();
        return;
    }
    StartEnded(r, "MainForm/ReadingIsNotAvailableText");
}

void TMainOperations::StartWrite(TWalkKeys keys) {
    if (actions_.Stop) return;  // one operation at a time
    TMeterNode* node = FocusedNode();
    TFramePage* page = PageOfNode(node);
    if (!page || !node->Data.Profile) return;
    walk_.Reset();
    walk_.State.WriteMode = true;
    const int kind = node->Data.Kind;
    // A write from a meter, object-list or object node never walks.
    walk_.State.Keys = kind == kNodeMeter || kind == kNodeObjectList || kind == kNodeObject ? TWalkKeys{} : keys;
    walk_.State.StartLevel = node->Level();
    Handover(node, page);
    // A write never asks for the object list or the scaler units.
    flags_.ReadObjectListRequest = flags_.ReadScalerUnitRequest = false;
    BeginOperation(node->Data.Profile);
    StartEnded(StartWalk(node), "MainForm/WritingIsNotAvailableText");
}

void TMainOperations::ReadObjectList(bool objectList) {
    if (actions_.Stop) return;  // one operation at a time
    // The command works from any node of a meter: the object list node is found, the focus moves
    // to it, and its page is made when missing.
    TMeterNode* node = FindObjectListNode(FocusedNode());
    if (!node) return;
    if (node != FocusedNode()) tree_.FocusNode(node);
    TFramePage* page = PageOfNode(node);
    if (!page && calls_.AssignPage) {
        calls_.AssignPage(node);
        page = PageOfNode(node);
    }
    if (!page || !node->Data.Profile) return;
    // Unlike the other commands, the start level is not taken from this node: the one already in
    // the walk state survives the reset.
    const int level = walk_.State.StartLevel;
    walk_.Reset();
    walk_.State.StartLevel = level;
    Handover(node, page);
    flags_.ReadObjectListRequest = objectList;
    flags_.ReadScalerUnitRequest = !objectList;
    BeginOperation(node->Data.Profile);
    StartEnded(StartWalk(node), "MainForm/ReadingIsNotAvailableText");
}

void TMainOperations::ConnectCommand(bool connect) {
    if (actions_.Stop) return;  // one operation at a time
    TMeterNode* node = FocusedNode();
    TFramePage* page = PageOfNode(node);
    // Without a page or a profile the command ends at once, and a Connect button left down is
    // raised again.
    if (!page || !node->Data.Profile) {
        if (actions_.ConnectDown) {
            actions_.ConnectDown = false;
            emit ActionsChanged();
        }
        return;
    }
    walk_.Reset();
    Handover(node, page);
    BeginOperation(node->Data.Profile);
    MarkActivePath(node);
    // No walk runs here: the page itself connects or disconnects. After a not-available result the
    // button shows the state left: up after a failed connect, down after a failed disconnect.
    const int r = connect ? page->Connect() : page->Disconnect();
    if (r == 0) {
        emit TreeRepaint();
        return;
    }
    if (r > 0) {
        if (actions_.ConnectDown) {
            NotAvailable("MainForm/ConnectingIsNotAvailableText");
            actions_.ConnectDown = false;
        } else {
            NotAvailable("MainForm/DisconnectingIsNotAvailableText");
            actions_.ConnectDown = true;
        }
        emit ActionsChanged();
    }
    SetReady();
}

void TMainOperations::StopCommand() {
    // The stop request is set even with no active page, so a walk between nodes starts no further
    // node; an exception from the page's Stop is swallowed so the command returns.
    walk_.State.StopRequest = true;
    if (!activeFrame_) return;
    ReportMessage(Translate("MainForm/InterruptText"), clBlack, kLogKindNormal);
    try {
        activeFrame_->Stop();
    } catch (...) {
    }
}

void TMainOperations::SetConnectDown(bool down) { actions_.ConnectDown = down; }

void TMainOperations::StopWalking() { walk_.State.StopRequest = true; }

void TMainOperations::CloseWhenReady() { closeRequest_ = true; }

void TMainOperations::SetParameterizing(bool on) { flags_.Parameterizing = on; }

void TMainOperations::ClearPlaceResult() {
    placeResult_.clear();
    flags_.ParamErrorText.clear();
}

void TMainOperations::PageCommand(TPageCommand command) {
    TFramePage* page = PageOfNode(FocusedNode());
    if (!page) return;
    switch (command) {
    case TPageCommand::SaveCfg: page->SaveCfgMenuClick(); break;
    case TPageCommand::LoadCfg: page->LoadCfgMenuClick(); break;
    case TPageCommand::SaveTxt: page->SaveTxtMenuClick(); break;
    case TPageCommand::SaveXls: page->SaveXlsMenuClick(); break;
    case TPageCommand::Graph: page->ShowGraph(); break;
    case TPageCommand::Print: page->Print(); break;
    }
}

// ---------------------------------------------------------------- the walk

void TMainOperations::WorkerEnded() {
    // The end message of a worker that no operation waits for (a page's
    // own worker outside a walk) changes nothing.
    if (!actions_.Stop) return;
    // The walk moves on from the node the active page holds, or from the active node when no page
    // is active.
    walk_.WorkerEnded(activeFrame_ ? activeFrame_->ActiveNode : activeNode_);
}

bool TMainOperations::event(QEvent* e) {
    // Events of the frame end type are consumed here; every other event goes to QObject.
    if (e->type() == kFrameEndEvent) {
        WorkerEnded();
        return true;
    }
    return QObject::event(e);
}

void TMainOperations::OnNodesDeleting(TMeterNode* subtree, bool children) {
    if (!subtree) return;
    TWalkState& w = walk_.State;
    // Loses tells whether the deletion takes the node; each reference that would dangle is cleared
    // before the window's pages are told.
    if (subtree->Loses(w.WalkNode, children)) w.WalkNode = nullptr;
    if (subtree->Loses(w.StartNode, children)) w.StartNode = nullptr;
    if (subtree->Loses(chartNode_, children)) chartNode_ = nullptr;
    // The running operation keeps its page (Stop still reaches it); only
    // the node reference goes.
    if (subtree->Loses(activeNode_, children)) activeNode_ = nullptr;
    emit NodesDeleting(subtree, children);
}

// ---------------------------------------------------------------- timer and panels

void TMainOperations::TimerTick() {
    // The flag keeps a tick from re-entering while one runs; it is cleared after the catch, so an
    // exception does not leave the timer blocked.
    if (timerRunning_) return;
    timerRunning_ = true;
    try {
        // The idle disconnect runs only while no operation node is active: each profile with a
        // client that is not busy and whose IsAlive is 0 is disconnected later, with one repaint
        // for all.
        if (!activeNode_) {
            bool tried = false;
            for (const auto& p : tree_.Profiles()) {
                if (!p || !p->DLMS || IsMeterBusy(p.get())) continue;
                if (p->DLMS->IsAlive() == 0) {
                    DisconnectLater(p.get());
                    tried = true;
                }
            }
            if (tried) emit TreeRepaint();
        }
        TMeterNode* focused = FocusedNode();
        TProfileElement* profile = focused ? focused->Data.Profile : nullptr;
        TErrorCounters counters;
        if (profile) {
            const TActionStates before = actions_;
            // A profile without a client passes -2 to the rules in place of IsAlive;
            // ActionsChanged is emitted only when the states differ.
            const int alive = profile->DLMS ? profile->DLMS->IsAlive() : -2;
            ApplyTimerRules(actions_, focused, alive, IsMeterBusy(profile));
            if (actions_ != before) emit ActionsChanged();
            if (const TDLMS* client = profile->DLMS.get()) {
                const TClientCounters c = client->Counters();
                counters.HasClient = true;
                counters.RetryCount = c.RetryCount;
                counters.HasLink = c.HasLink;
                counters.RepeatCount = c.RepeatCount;
            }
        }
        // Without a focused client the counters stay default with HasClient false. The stored text
        // starts empty, so the first tick always sends.
        std::string text = ::ErrorPanelText(errorPanelOn_, counters, traceExceptions_, exceptionCount_);
        if (text != errorPanelText_) {
            emit ErrorPanelText(QString::fromStdString(text));
            errorPanelText_ = std::move(text);
        }
    } catch (...) {
    }
    timerRunning_ = false;
}

void TMainOperations::AppException(const std::string& message) {
    // The exception is counted even when it is not logged.
    ++exceptionCount_;
    if (traceExceptions_) ReportMessage(message, clWindow, kLogKindNormal);
}

void TMainOperations::ErrorPanelDoubleClick(bool ctrl) {
    if (ctrl) {
        exceptionCount_ = 0;
        TMeterNode* focused = FocusedNode();
        TProfileElement* profile = focused ? focused->Data.Profile : nullptr;
        if (profile && profile->DLMS) profile->DLMS->ResetCounters();
        return;
    }
    errorPanelOn_ = !errorPanelOn_;
    // The width falls as the scale grows: at 100 it is 150 on and 10 off, at 150 it is 100 and 6
    // (integer division). A missing scale function counts as 100, and a value below 1 counts as 1.
    emit ErrorPanelWidth((errorPanelOn_ ? 15000 : 1000) / std::max(1, scale_ ? scale_() : 100));
}

TMeterNode* TMainOperations::ActiveShowNode() const {
    if (!activeNode_) return nullptr;
    if (activeNode_->Data.Kind == kNodeObjectList) return activeNode_->Parent();
    return activeNode_;
}

void TMainOperations::ShowChart() {
    // The Graph command of a frame page: the chart of the focused frame node.
    TMeterNode* node = FocusedNode();
    TFramePage* page = PageOfNode(node);
    // Only one chart at a time: chartNode_ is set while the window call runs and cleared when it
    // returns or throws. The last argument is true when the chart's node is not the one being
    // read.
    if (!page || !node->Data.Profile || !node->Data.FrameElement() || !calls_.ChartWindow || chartNode_) return;
    chartNode_ = node;
    try {
        calls_.ChartWindow(node, page->Caption(), node != activeNode_);
    } catch (...) {
        // A chart that fails to load or show is not shown.
    }
    chartNode_ = nullptr;
}
