#pragma once
// The main window's logic apart from its widgets: the settings file, the
// text lookup and device catalogue, the log with the host the core talks to,
// the meter tree with its selection and its files, the folder and meter
// commands, the batch places and the scale value, and the operations on the
// selection (Main_operations.cpp): read, read cycle, write, connect and stop
// through the nodes' pages, the walk their end messages move on, the busy
// and ready states with the commands they enable, the 200 ms timer with the
// idle disconnect and the error panel. The window (TMainForm, Main.h) builds
// the widgets around it and forwards its commands here; tests drive it
// without a window. It is the pages' host (Frame_host.h) and receives the
// workers' end messages. Everything here runs on the window thread except
// the host's entry points. QtCore only; the dialogs it needs come through
// IDialogs, the window's pages through AsFramePage.

#include <QItemSelectionModel>
#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Action_rules.h"
#include "Dialogs.h"
#include "Frame_host.h"
#include "Log_model.h"
#include "Main_host.h"
#include "Meter_storage.h"
#include "Meter_tree.h"
#include "Meter_tree_model.h"
#include "Settings.h"
#include "Walk.h"

class TDevice;
class TFramePage;
class TLanguage;

// The server address typed into the fast panel as a 16-bit value; 65535 for
// a text that is not a number.
uint16_t ServerAddressFromText(const std::string& text);

// The page commands that hand over to the focused node's page.
enum class TPageCommand { SaveCfg, LoadCfg, SaveTxt, SaveXls, Graph, Print };

class TMainController : public QObject, public IPageHost {
    Q_OBJECT
public:
    // The name of the settings file in the program folder.
    static constexpr const char* kSettingsFileName = "ulvet-dlms.xml";

    // pageDialogs: the pages' own dialogs (null: every request is a cancel).
    explicit TMainController(IDialogs& dialogs, IPageDialogs* pageDialogs = nullptr, QObject* parent = nullptr);
    ~TMainController() override;

    // ---- start-up and shutdown

    // The program folder, the settings file (created when missing; a file
    // that is not a settings document of the program raises), the text
    // lookup with the saved language and the device catalogue; installs the
    // host. The window calls it first.
    void Open();
    // Reads the settings (applying the trace switches, the network serial
    // server endpoints and the serial port table); the window applies the
    // rest to its widgets.
    const TSettingsValues& ReadSettings();
    // Loads the meter tree, logs the ready text, switches every batch place
    // on and reads the place ports.
    void Start();
    // Writes the settings kept at close (values as the window sets them;
    // language and place count are added here). A failure is shown and false.
    bool WriteSettings(TSettingsValues values);

    std::string ProgramFolder;
    int Scale = 101;  // set by the first SetScale
    bool TraceExceptions = false;
    int ExceptionCount = 0;
    bool CloseRequest = false;
    int PlaceCount = 1;
    std::vector<std::string> PlacePorts;
    std::array<int32_t, kMaxPlaces + 1> PlaceStates{};  // index = place number 1..96
    // True while an object subtree is rebuilt.
    bool TreeRebuilding = false;
    // The meter profiles in the order loaded or added; the tree refers to them.
    TProfileList ProfileList;
    // The meter settings dialog: fills the profile on OK and returns 1, or 3
    // when the frame tree was edited (the frame list is then rebuilt); 0 when
    // cancelled. Unset: every call is a cancel.
    std::function<int(TProfileElement& profile)> MeterSettingsDialog;

    // A value other than 100, 90, 80, 70, 60 becomes 100. True when the
    // scale changed (ScaleChanged tells the window).
    bool SetScale(int value);
    void SetPlaceCount(int count);
    void SetPlacePort(const std::string& name, int place);
    // Chooses the language of the Language menu's entry index for the next
    // start and logs the notice.
    void SelectLanguage(int index);

    // ---- log, trace, messages

    TMainHost& Host() { return host_; }
    TLogModel& LogModel() { return log_; }
    void ReportMessage(const std::string& text, uint32_t colour, int kind) { host_.ReportMessage(text, colour, kind); }
    void LogClear() { log_.Clear(); }
    std::string LogCopyText(int row) const { return log_.Rows().CopyText(row < 0 ? SIZE_MAX : size_t(row)); }
    std::string LogCopyAllText() const { return log_.Rows().CopyAllText(); }
    // "Ready" on the status panel and in the log, then an empty line.
    void LogReady();
    // An exception nobody caught on the window thread: counted, and logged
    // when exception tracing is on.
    void AppException(const std::string& message);
    int ShowMessageDlg(const std::string& text, const std::string& caption, int kind) {
        return dialogs_.ShowMessageDlg(text, caption, kind);
    }
    IDialogs& Dialogs() override { return dialogs_; }
    IPageDialogs& PageDialogs() override { return pageDialogs_ ? *pageDialogs_ : IPageHost::PageDialogs(); }

    // ---- the tree

    TMeterTree& Tree() { return tree_; }
    TMeterTreeModel& TreeModel() { return model_; }
    QItemSelectionModel& Selection() { return selection_; }
    TMeterStorage& Storage() { return storage_; }
    TMeterNode* FocusedNode() const;
    // Clears the selection, then focuses and selects node (null: no focus).
    void FocusNode(TMeterNode* node);

    // Folder commands: add after the focused node (or at the end), insert as
    // the focused folder's last child, rename the focused folder.
    void EditFolder(bool edit, bool insert);
    void DelFolder();
    // Meter commands: add a meter with a copy of the focused meter's
    // settings, edit the focused meter's settings.
    void EditMeter(bool edit);
    void DelMeter();
    // The fast panel: the focused meter's serial port and server address.
    void SetComPort(const std::string& port);
    void SetServerAddress(const std::string& text);

    void LoadMeters();
    void SaveAllMeters();
    // Rebuilds the object nodes below an object-list node from its profile.
    void RebuildObjectNodes(TMeterNode* objectListNode);
    // Rebuilds the frame nodes of the node's meter and focuses the meter.
    TMeterNode* RebuildFrameNodes(TMeterNode* node, TProfileElement* profile);
    // Stores a freshly read object list: rebuilds the object nodes and
    // writes the list into the meter file. Raises the failure to the caller.
    std::function<void()> StoreObjectList(TMeterNode* objectListNode) override;

    // ---- operations on the selection (Main_operations.cpp)

    // The walk: WalkNode, StartNode, StartLevel, the keys, the cycle, Stop.
    TWalkEngine Walk;
    TMeterNode* ActiveNode = nullptr;   // the node of the running operation
    TFramePage* ActiveFrame = nullptr;  // its page; Stop goes to it
    TMeterNode* ChartNode = nullptr;    // the node whose chart window is open
    // CycleRepeat, the object-list requests, Parameterizing, ParamErrorText.
    TOperationFlags Flags;
    std::string PlaceResult;  // "success" or "error" after a batch place's write
    // The commands' states; ActionsChanged tells the window.
    TActionStates Actions;
    bool ErrorPanelOn = false;

    // Gives a node a page when it can (the window's pages); unset: none.
    std::function<void(TMeterNode* node)> AssignPage;
    // The window's hint, file chooser and chart window (unset: nothing).
    std::function<void(const std::string& text)> ShowHint;
    std::function<std::string(TFileKind kind, const std::string& title)> FileChooser;
    // The chart window of a frame node, shown modally: titled with its
    // page's caption, loaded from the node's meter and frame when load is
    // true (false: the node's frame is being read; the reload at the end of
    // that read fills it).
    std::function<void(TMeterNode* node, const std::string& title, bool load)> ChartWindow;
    // Fills the open chart window again from its node (the read of its frame ended).
    std::function<void(TMeterNode* node)> ChartReload;

    // Read and Read cycle from the focused node; keys widen the walk (the
    // buttons pass the keys held, menus and shortcuts none).
    void StartRead(bool cycle, TWalkKeys keys = {});
    // Write from the focused node (keys only on frame, attribute and method nodes).
    void StartWrite(TWalkKeys keys = {});
    // Read object list (true) or Read scaler unit (false) of the focused node's meter.
    void ReadObjectList(bool objectList);
    // Connect (toggles the connection) or, with false, disconnect.
    void ConnectCommand(bool connect);
    void StopCommand();
    // The focused node's page command.
    void PageCommand(TPageCommand command);
    // A page worker ended (the end message).
    void WorkerEnded();

    void SetBusy();
    void SetReady();
    // Moves the active-path flag (and ActiveNode) to node and its ancestors
    // up to the meter.
    void MarkActivePath(TMeterNode* node);
    // Prepares the password of the association, asking for it when the
    // meter says so.
    void AskPassword(TProfileElement* profile);

    // The 200 ms timer: the idle disconnect, the focused meter's commands
    // and the error panel.
    void TimerTick();
    // A double click on the error panel (with Ctrl: the counters reset).
    void ErrorPanelDoubleClick(bool ctrl);
    // The node the activity panel's double click shows: the active node, or
    // the meter of an active object list.
    TMeterNode* ActiveShowNode() const;
    // The selection rules for the focused node (the window's tree change).
    void ApplySelection();
    // Whether the meter node's meter is part of the running operation.
    bool MeterInUse(const TMeterNode* meterNode) const;
    // Releases every meter's client off the window thread and waits for
    // them, still serving the window's events (at close).
    void ReleaseAllClients();

    // ---- IPageHost
    QObject* EndReceiver() override { return this; }
    TOperationFlags& OperationFlags() override { return Flags; }
    void ShowHintText(const std::string& text) override;
    void HideHintText() override { ShowHintText(std::string()); }
    std::string ChooseFile(TFileKind kind, const std::string& title) override;
    int ScalePercent() const override { return Scale; }
    std::string ProgramFolderPath() const override { return ProgramFolder; }
    void ShowChart() override;
    bool IsTreeRebuilding() const override { return TreeRebuilding; }
    void FocusTreeNode(TMeterNode* node) override { FocusNode(node); }
    void LockMeterNode(TMeterNode* meterNode, bool lock) override;

protected:
    bool event(QEvent* event) override;

signals:
    // The status panel's text.
    void StatusText(const QString& text);
    // A log row was appended (the window scrolls to it when it autoscrolls).
    void LogRowAdded();
    // The activity indicator's caption.
    void ActivityCaption(const QString& caption);
    // The focused node's page, fast panel and commands are to be shown again.
    void TreeChanged();
    // A deleted node took the page on show with it: show the empty panel.
    void PageDetach();
    // The object nodes below an object-list node were rebuilt (its page refills).
    void ObjectListRebuilt(TMeterNode* objectListNode);
    // A node is to be expanded (true) or collapsed in the tree view.
    void ExpandNode(TMeterNode* node, bool expand);
    // A meter was loaded: its object-list node may get a page of its own.
    void MeterLoaded(TMeterNode* objectListNode);
    void ScaleChanged(int oldScale, int newScale);
    // The commands' states changed (Actions).
    void ActionsChanged();
    // The tree is to be repainted (active path, connections).
    void TreeRepaint();
    // The error panel's text and width.
    void ErrorPanelText(const QString& text);
    void ErrorPanelWidth(int width);
    // Nodes are being deleted: pages let go of them.
    void NodesDeleting(TMeterNode* subtree);
    // The ready state was reached with a close request: the window closes.
    void CloseRequested();
    // An operation of the batch parameterization ended: PlaceResult is set.
    void PlaceEnded();

private:
    void OnLine(const TReportMessage& message);
    int StartNode(TMeterNode* node);
    void Handover(TMeterNode* node, TFramePage* page);
    void OnNodesDeleting(TMeterNode* subtree);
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
    void OnActivity(int step);

    IDialogs& dialogs_;
    IPageDialogs* pageDialogs_;
    TMainHost host_;
    TLogModel log_;
    TMeterTree tree_;
    TMeterTreeModel model_;
    QItemSelectionModel selection_;
    TMeterStorage storage_;
    std::unique_ptr<TSettings> settings_;
    TSettingsValues values_;
    std::unique_ptr<TLanguage> language_;
    std::unique_ptr<TDevice> device_;
    TActivityIndicator activity_;
    bool hostInstalled_ = false;
    bool timerRunning_ = false;
    // The error panel's text as last sent; the timer sends only a change.
    std::optional<std::string> errorPanelText_;
};
