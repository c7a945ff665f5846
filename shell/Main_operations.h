#pragma once
// The main window's operations on the selection: read, read cycle, write,
// read object list, connect and stop through the nodes' pages; the walk the
// workers' end messages move on and the flags of the running operation; the
// busy and ready states with the commands they enable; the active path; the
// password prompt; the chart window of a frame node; the 200 ms timer with
// the idle disconnect and the commands that follow the focused meter's
// connection; the error panel with the link's and the window's error counts.
// Everything runs on the window thread. QtCore only.

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "Action_rules.h"
#include "Frame_host.h"
#include "Walk.h"

class IDialogs;
class TFramePage;
class TMainHost;
class TMainTree;
class TMeterNode;
class TProfileElement;
struct TWindowCalls;

// The page commands that hand over to the focused node's page.
enum class TPageCommand { SaveCfg, LoadCfg, SaveTxt, SaveXls, Graph, Print };

class TMainOperations : public QObject {
    Q_OBJECT
public:
    // scale gives the window's scale value (the error panel's width).
    TMainOperations(TMainTree& tree, TMainHost& host, IDialogs& dialogs, TWindowCalls& calls,
                    std::function<int()> scale, QObject* parent = nullptr);
    ~TMainOperations() override;

    // ---- the commands

    // Read and Read cycle from the focused node; keys widen the walk (the
    // buttons pass the keys held, menus and shortcuts none).
    void StartRead(bool cycle, TWalkKeys keys = {});
    // Write from the focused node (keys only on frame, attribute and method nodes).
    void StartWrite(TWalkKeys keys = {});
    // Read object list (true) or Read scaler unit (false) of the focused node's meter.
    void ReadObjectList(bool objectList);
    // Connect (toggles the connection) or, with false, disconnect.
    void ConnectCommand(bool connect);
    // The Connect button is down after a click that asks to connect.
    void SetConnectDown(bool down);
    void StopCommand();
    // The focused node's page command.
    void PageCommand(TPageCommand command);
    // The Graph command of a frame page: the chart of the focused frame node.
    void ShowChart();
    // A running walk starts no further node (the window goes).
    void StopWalking();
    // The ready state closes the window: it is reached when the running
    // operation has ended.
    void CloseWhenReady();
    // The selection rules for the focused node (the window's tree change).
    void ApplySelection();
    // "Ready" on the status panel and in the log, then an empty line.
    void LogReady();

    // ---- the batch parameterization
    // While on, an operation's end tells the batch its result (PlaceResult,
    // PlaceEnded) instead of logging "Ready".
    void SetParameterizing(bool on);
    // "success" or "error" after a batch place's write; empty before.
    const std::string& PlaceResult() const { return placeResult_; }
    // Clears the place result and the first error of the batch write.
    void ClearPlaceResult();

    // ---- the timer and the error panel

    // The 200 ms timer: the idle disconnect, the focused meter's commands
    // and the error panel.
    void TimerTick();
    // A double click on the error panel (with Ctrl: the counters reset).
    void ErrorPanelDoubleClick(bool ctrl);
    bool ErrorPanelOn() const { return errorPanelOn_; }
    // An exception nobody caught on the window thread: counted, and logged
    // when exception tracing is on.
    void AppException(const std::string& message);
    void SetTraceExceptions(bool on) { traceExceptions_ = on; }
    int ExceptionCount() const { return exceptionCount_; }

    // ---- what the window and the page host read

    // The commands' states; ActionsChanged tells the window.
    const TActionStates& Actions() const { return actions_; }
    // CycleRepeat, the object-list requests, Parameterizing, ParamErrorText:
    // the page host hands them to the pages' workers.
    TOperationFlags& Flags() { return flags_; }
    const TWalkState& WalkState() const { return walk_.State; }
    // The node of the running operation and its page (Stop goes to it).
    TMeterNode* ActiveNode() const { return activeNode_; }
    TFramePage* ActiveFrame() const { return activeFrame_; }
    // The node whose chart window is open.
    TMeterNode* ChartNode() const { return chartNode_; }
    // The node the activity panel's double click shows: the active node, or
    // the meter of an active object list.
    TMeterNode* ActiveShowNode() const;
    // Whether the meter node's meter is part of the running operation.
    bool MeterInUse(const TMeterNode* meterNode) const;

    // A page worker ended (the end message).
    void WorkerEnded();

signals:
    void ActionsChanged();
    void TreeRepaint();
    // The focused node's page, fast panel and commands are to be shown again.
    void TreeChanged();
    // Nodes are being deleted: pages let go of them. The subtree goes, or
    // with children set only the nodes below it.
    void NodesDeleting(TMeterNode* subtree, bool children);
    // The ready state was reached with a close request: the window closes.
    void CloseRequested();
    // An operation of the batch parameterization ended: PlaceResult is set.
    void PlaceEnded();
    void ErrorPanelText(const QString& text);
    void ErrorPanelWidth(int width);

protected:
    // The workers' end messages.
    bool event(QEvent* event) override;

private:
    void ReportMessage(const std::string& text, uint32_t colour, int kind);
    TMeterNode* FocusedNode() const;
    void SetBusy();
    void SetReady();
    // Moves the active-path flag (and the active node) to node and its
    // ancestors up to the meter.
    void MarkActivePath(TMeterNode* node);
    // Prepares the password of the association, asking for it when the
    // meter says so.
    void AskPassword(TProfileElement* profile);
    int StartNode(TMeterNode* node);
    void Handover(TMeterNode* node, TFramePage* page);
    void OnNodesDeleting(TMeterNode* subtree, bool children);
    void NotAvailable(const char* key);
    // An operation begins on a meter: the busy state, the password when one
    // is asked for, and the meter's client may run again.
    void BeginOperation(TProfileElement* profile);
    // The walk starts at node: its path is marked active; the result of the
    // first start (0: a worker runs, >0: not available, <0: failed).
    int StartWalk(TMeterNode* node);
    // The end of a start that did not walk on: the tree is repainted when a
    // worker runs, else "not available" is reported (r > 0) and the ready
    // state returns.
    void StartEnded(int r, const char* notAvailableKey);

    TMainTree& tree_;
    TMainHost& host_;
    IDialogs& dialogs_;
    TWindowCalls& calls_;
    std::function<int()> scale_;
    TWalkEngine walk_;
    TMeterNode* activeNode_ = nullptr;
    TFramePage* activeFrame_ = nullptr;
    TMeterNode* chartNode_ = nullptr;
    TOperationFlags flags_;
    std::string placeResult_;
    TActionStates actions_;
    bool closeRequest_ = false;
    bool errorPanelOn_ = false;
    bool traceExceptions_ = false;
    int exceptionCount_ = 0;
    bool timerRunning_ = false;
    // The error panel's text as last sent; the timer sends only a change.
    std::optional<std::string> errorPanelText_;
};
