// The main window's operations on the selection: read, read cycle, write,
// read object list, connect and stop through the nodes' pages; the walk the
// workers' end messages move on; the busy and ready states; the active path;
// the password prompt; the 200 ms timer with the idle disconnect, the
// commands that follow the focused meter's connection, and the error panel.

#include <QCoreApplication>
#include <QEvent>

#include "Client_release.h"
#include "Dlms.h"
#include "Frame_page.h"
#include "Frame_thread.h"
#include "Language.h"
#include "Main_controller.h"

namespace {

TFramePage* PageOfNode(const TMeterNode* node) {
    return node && !node->IsRoot() ? AsFramePage(node->Data.Page) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- states

void TMainController::ApplySelection() {
    ApplySelectionRules(Actions, FocusedNode(), ActiveNode);
    emit ActionsChanged();
}

void TMainController::SetBusy() {
    Walk.State.StopRequest = false;
    ApplyBusyRules(Actions);
    emit ActionsChanged();
}

void TMainController::SetReady() {
    Walk.State.CycleMode = false;
    Walk.State.Keys = TWalkKeys{};
    Actions.Stop = false;
    if (ActiveFrame) ActiveFrame->ActiveNode = nullptr;
    Walk.State.WriteMode = false;
    ActiveFrame = nullptr;
    Walk.State.WalkNode = nullptr;
    MarkActivePath(nullptr);
    emit TreeRepaint();
    emit TreeChanged();
    if (!Flags.Parameterizing) LogReady();
    if (CloseRequest) emit CloseRequested();
}

void TMainController::MarkActivePath(TMeterNode* node) {
    auto mark = [this](TMeterNode* from, bool on) {
        for (TMeterNode* n = from; n && !n->IsRoot(); n = n->Parent()) {
            if (on)
                n->Data.Flags |= kNodeActivePath;
            else
                n->Data.Flags &= ~kNodeActivePath;
            tree_.NotifyChanged(n);
            if (n->Data.Kind == kNodeMeter) break;
        }
    };
    if (node != ActiveNode) mark(ActiveNode, false);
    // A chart window opened while its frame was read takes the values now.
    if (ChartNode && ChartNode == ActiveNode && ChartReload) ChartReload(ChartNode);
    ActiveNode = node;
    mark(node, true);
}

void TMainController::AskPassword(TProfileElement* profile) {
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

bool TMainController::MeterInUse(const TMeterNode* meterNode) const {
    if (!meterNode) return false;
    if (Actions.Stop) {
        for (const TMeterNode* n : {static_cast<const TMeterNode*>(ActiveNode), static_cast<const TMeterNode*>(Walk.State.WalkNode),
                                    static_cast<const TMeterNode*>(Walk.State.StartNode)})
            if (n && meterNode->Contains(n)) return true;
    }
    return meterNode->Data.Profile && IsMeterBusy(meterNode->Data.Profile) && !IsReleasing(meterNode->Data.Profile);
}

// ---------------------------------------------------------------- starting

void TMainController::Handover(TMeterNode* node, TFramePage* page) {
    if (ActiveFrame) ActiveFrame->ActiveNode = nullptr;
    page->ActiveNode = node;
    ActiveFrame = page;
}

void TMainController::NotAvailable(const char* key) { ReportMessage(Translate(key), clWindow, kLogKindNormal); }

int TMainController::StartNode(TMeterNode* node) {
    if (!node || !node->Data.Profile) return 1;
    if (!node->Data.Page && AssignPage) AssignPage(node);
    TFramePage* page = PageOfNode(node);
    if (!page) return 1;
    Handover(node, page);
    MarkActivePath(node);
    Flags.CycleRepeat = Walk.State.CycleRepeat;
    return Walk.State.WriteMode ? page->Write() : page->Read();
}

void TMainController::BeginOperation(TProfileElement* profile) {
    SetBusy();
    AskPassword(profile);
    if (profile->DLMS) profile->DLMS->SetAbort(false);
}

int TMainController::StartWalk(TMeterNode* node) {
    MarkActivePath(node);
    Walk.State.WalkNode = Walk.State.StartNode = node;
    return Walk.TryStart(node);
}

void TMainController::StartEnded(int r, const char* notAvailableKey) {
    if (r == 0) {
        emit TreeRepaint();
        return;
    }
    if (r > 0) NotAvailable(notAvailableKey);
    SetReady();
}

void TMainController::StartRead(bool cycle, TWalkKeys keys) {
    if (Actions.Stop) return;  // one operation at a time
    TMeterNode* node = FocusedNode();
    TFramePage* page = PageOfNode(node);
    if (!page || !node->Data.Profile) return;
    Walk.Reset();
    Walk.State.Keys = keys;
    Walk.State.StartLevel = node->Level();
    Handover(node, page);
    if (node->Data.Kind == kNodeObjectList) {
        const bool anew = !node->HasChildren() || keys.Siblings;
        Flags.ReadObjectListRequest = Flags.ReadScalerUnitRequest = anew;
        if (anew) Walk.State.Keys = TWalkKeys{};
    }
    BeginOperation(node->Data.Profile);
    Walk.State.CycleMode = cycle;
    const int r = StartWalk(node);
    if (r != 0 && node->Data.Kind == kNodeObjectList) {
        // The list is read: its objects are read one after the other.
        ReportMessage(Translate("MainForm/ReadObjectsText"), clWarningPanel, kLogKindNormal);
        Walk.State.Keys = TWalkKeys{false, true};
        Walk.State.WalkNode = Walk.State.StartNode = node->FirstChild();
        Walk.Next();
        return;
    }
    StartEnded(r, "MainForm/ReadingIsNotAvailableText");
}

void TMainController::StartWrite(TWalkKeys keys) {
    if (Actions.Stop) return;  // one operation at a time
    TMeterNode* node = FocusedNode();
    TFramePage* page = PageOfNode(node);
    if (!page || !node->Data.Profile) return;
    Walk.Reset();
    Walk.State.WriteMode = true;
    const int kind = node->Data.Kind;
    // A write from a meter, object-list or object node never walks.
    Walk.State.Keys = kind == kNodeMeter || kind == kNodeObjectList || kind == kNodeObject ? TWalkKeys{} : keys;
    Walk.State.StartLevel = node->Level();
    Handover(node, page);
    Flags.ReadObjectListRequest = Flags.ReadScalerUnitRequest = false;
    BeginOperation(node->Data.Profile);
    StartEnded(StartWalk(node), "MainForm/WritingIsNotAvailableText");
}

void TMainController::ReadObjectList(bool objectList) {
    if (Actions.Stop) return;  // one operation at a time
    TMeterNode* node = FindObjectListNode(FocusedNode());
    if (!node) return;
    if (node != FocusedNode()) FocusNode(node);
    TFramePage* page = PageOfNode(node);
    if (!page && AssignPage) {
        AssignPage(node);
        page = PageOfNode(node);
    }
    if (!page || !node->Data.Profile) return;
    const int level = Walk.State.StartLevel;
    Walk.Reset();
    Walk.State.StartLevel = level;
    Handover(node, page);
    Flags.ReadObjectListRequest = objectList;
    Flags.ReadScalerUnitRequest = !objectList;
    BeginOperation(node->Data.Profile);
    StartEnded(StartWalk(node), "MainForm/ReadingIsNotAvailableText");
}

void TMainController::ConnectCommand(bool connect) {
    if (Actions.Stop) return;  // one operation at a time
    TMeterNode* node = FocusedNode();
    TFramePage* page = PageOfNode(node);
    if (!page || !node->Data.Profile) {
        if (Actions.ConnectDown) {
            Actions.ConnectDown = false;
            emit ActionsChanged();
        }
        return;
    }
    Walk.Reset();
    Handover(node, page);
    BeginOperation(node->Data.Profile);
    MarkActivePath(node);
    const int r = connect ? page->Connect() : page->Disconnect();
    if (r == 0) {
        emit TreeRepaint();
        return;
    }
    if (r > 0) {
        if (Actions.ConnectDown) {
            NotAvailable("MainForm/ConnectingIsNotAvailableText");
            Actions.ConnectDown = false;
        } else {
            NotAvailable("MainForm/DisconnectingIsNotAvailableText");
            Actions.ConnectDown = true;
        }
        emit ActionsChanged();
    }
    SetReady();
}

void TMainController::StopCommand() {
    Walk.State.StopRequest = true;
    if (!ActiveFrame) return;
    ReportMessage(Translate("MainForm/InterruptText"), clBlack, kLogKindNormal);
    try {
        ActiveFrame->Stop();
    } catch (...) {
    }
}

void TMainController::PageCommand(TPageCommand command) {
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

void TMainController::WorkerEnded() {
    // The end message of a worker that no operation waits for (a page's
    // own worker outside a walk) changes nothing.
    if (!Actions.Stop) return;
    Walk.WorkerEnded(ActiveFrame ? ActiveFrame->ActiveNode : ActiveNode);
}

bool TMainController::event(QEvent* e) {
    if (e->type() == kFrameEndEvent) {
        WorkerEnded();
        return true;
    }
    return QObject::event(e);
}

void TMainController::OnNodesDeleting(TMeterNode* subtree) {
    if (!subtree) return;
    TWalkState& w = Walk.State;
    if (w.WalkNode && subtree->Contains(w.WalkNode)) w.WalkNode = nullptr;
    if (w.StartNode && subtree->Contains(w.StartNode)) w.StartNode = nullptr;
    if (ChartNode && subtree->Contains(ChartNode)) ChartNode = nullptr;
    // The running operation keeps its page (Stop still reaches it); only
    // the node reference goes.
    if (ActiveNode && subtree->Contains(ActiveNode)) ActiveNode = nullptr;
    emit NodesDeleting(subtree);
}

// ---------------------------------------------------------------- timer and panels

void TMainController::TimerTick() {
    if (timerRunning_) return;
    timerRunning_ = true;
    try {
        if (!ActiveNode) {
            bool tried = false;
            for (const auto& p : ProfileList) {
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
            const TActionStates before = Actions;
            const int alive = profile->DLMS ? profile->DLMS->IsAlive() : -2;
            ApplyTimerRules(Actions, focused, alive, IsMeterBusy(profile));
            if (Actions != before) emit ActionsChanged();
            if (const TDLMS* client = profile->DLMS.get()) {
                const TClientCounters c = client->Counters();
                counters.HasClient = true;
                counters.RetryCount = c.RetryCount;
                counters.HasLink = c.HasLink;
                counters.RepeatCount = c.RepeatCount;
            }
        }
        std::string text = ::ErrorPanelText(ErrorPanelOn, counters, TraceExceptions, ExceptionCount);
        if (text != errorPanelText_) {
            emit ErrorPanelText(QString::fromStdString(text));
            errorPanelText_ = std::move(text);
        }
    } catch (...) {
    }
    timerRunning_ = false;
}

void TMainController::ErrorPanelDoubleClick(bool ctrl) {
    if (ctrl) {
        ExceptionCount = 0;
        TMeterNode* focused = FocusedNode();
        TProfileElement* profile = focused ? focused->Data.Profile : nullptr;
        if (profile && profile->DLMS) profile->DLMS->ResetCounters();
        return;
    }
    ErrorPanelOn = !ErrorPanelOn;
    emit ErrorPanelWidth((ErrorPanelOn ? 15000 : 1000) / std::max(1, Scale));
}

TMeterNode* TMainController::ActiveShowNode() const {
    if (!ActiveNode) return nullptr;
    if (ActiveNode->Data.Kind == kNodeObjectList) return ActiveNode->Parent();
    return ActiveNode;
}

void TMainController::ShowHintText(const std::string& text) {
    if (ShowHint) ShowHint(text);
}

std::string TMainController::ChooseFile(TFileKind kind, const std::string& title) {
    return FileChooser ? FileChooser(kind, title) : std::string();
}

void TMainController::ShowChart() {
    // The Graph command of a frame page: the chart of the focused frame node.
    TMeterNode* node = FocusedNode();
    TFramePage* page = PageOfNode(node);
    if (!page || !node->Data.Profile || !node->Data.FrameElement() || !ChartWindow || ChartNode) return;
    ChartNode = node;
    try {
        ChartWindow(node, page->Caption(), node != ActiveNode);
    } catch (...) {
        // A chart that fails to load or show is not shown.
    }
    ChartNode = nullptr;
}

void TMainController::ReleaseAllClients() {
    for (const auto& p : ProfileList)
        if (p && p->DLMS && !IsMeterBusy(p.get())) ReleaseClientLater(*p);
    WaitAllReleases();
}
