#pragma once
// The main window's logic apart from its widgets: the settings file, the
// text lookup and device catalogue, the log with the host the core talks to,
// the meter tree with its selection (Main_tree.h), the scale value and the
// batch places. Its two parts do the work on the tree: the operations on
// the selection (Main_operations.h: read, write, connect, stop, the walk,
// the timer) and the tree commands (Tree_commands.h: folders and meters
// edited, deleted, dropped, saved). The window (TMainForm, Main.h) builds
// the widgets around it and hands its commands to the parts; tests drive it
// without a window. It is the pages' host (Frame_host.h); the workers' end
// messages go to the operations. Everything here runs on the window thread
// except the host's entry points. QtCore only; the dialogs it needs come
// through IDialogs, what it needs of the window through TWindowCalls.

#include <QItemSelectionModel>
#include <QObject>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "Frame_host.h"
#include "Log_model.h"
#include "Main_host.h"
#include "Main_operations.h"
#include "Main_tree.h"
#include "Settings.h"
#include "Tree_commands.h"
#include "Window_calls.h"

class TDevice;
class TLanguage;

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
    // Releases every meter's client off the window thread and waits for
    // them, still serving the window's events (at close).
    void ReleaseAllClients();

    // ---- the parts and what the window gives

    TMainOperations& Operations() { return operations_; }
    TTreeCommands& Commands() { return commands_; }
    TWindowCalls& WindowCalls() { return calls_; }

    // ---- the tree

    TMeterTree& Tree() { return tree_.Tree(); }
    TMeterTreeModel& TreeModel() { return tree_.Model(); }
    QItemSelectionModel& Selection() { return tree_.Selection(); }
    TMeterStorage& Storage() { return tree_.Storage(); }
    // The meter profiles in the order loaded or added; the tree refers to them.
    TProfileList& Profiles() { return tree_.Profiles(); }
    TMeterNode* FocusedNode() const { return tree_.FocusedNode(); }
    // Clears the selection, then focuses and selects node (null: no focus).
    void FocusNode(TMeterNode* node) { tree_.FocusNode(node); }

    // ---- scale, places, language

    int Scale() const { return scale_; }
    // A value other than 100, 90, 80, 70, 60 becomes 100. True when the
    // scale changed (ScaleChanged tells the window).
    bool SetScale(int value);
    int PlaceCount() const { return placeCount_; }
    // The serial port of each place 1..PlaceCount, in order.
    const std::vector<std::string>& PlacePorts() const { return placePorts_; }
    // A place's state (places 1..kMaxPlaces; 0 beyond).
    int32_t PlaceState(int place) const;
    void SetPlaceState(int place, int32_t state);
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

    // ---- IPageHost
    QObject* EndReceiver() override { return &operations_; }
    TOperationFlags& OperationFlags() override { return operations_.Flags(); }
    void ShowHintText(const std::string& text) override;
    void HideHintText() override { ShowHintText(std::string()); }
    IDialogs& Dialogs() override { return dialogs_; }
    IPageDialogs& PageDialogs() override { return pageDialogs_ ? *pageDialogs_ : IPageHost::PageDialogs(); }
    std::string ChooseFile(TFileKind kind, const std::string& title) override;
    int ScalePercent() const override { return scale_; }
    std::string ProgramFolderPath() const override { return programFolder_; }
    void ShowChart() override { operations_.ShowChart(); }
    bool IsTreeRebuilding() const override { return commands_.TreeRebuilding(); }
    void FocusTreeNode(TMeterNode* node) override { FocusNode(node); }
    void LockMeterNode(TMeterNode* meterNode, bool lock) override { commands_.LockMeterNode(meterNode, lock); }
    std::function<void()> StoreObjectList(TMeterNode* objectListNode) override {
        return commands_.StoreObjectList(objectListNode);
    }

signals:
    // The status panel's text.
    void StatusText(const QString& text);
    // A log row was appended (the window scrolls to it when it autoscrolls).
    void LogRowAdded();
    // The activity indicator's caption.
    void ActivityCaption(const QString& caption);
    void ScaleChanged(int oldScale, int newScale);
    // The parts' signals, handed on: the focused node's page, fast panel and
    // commands are to be shown again; a deleted node took the page on show
    // with it; the object nodes below an object-list node were rebuilt; a
    // node is to be expanded or collapsed; a meter was loaded; the commands'
    // states changed; the tree is to be repainted; the error panel's text
    // and width; nodes are being deleted; the ready state was reached with a
    // close request; an operation of the batch parameterization ended.
    void TreeChanged();
    void PageDetach();
    void ObjectListRebuilt(TMeterNode* objectListNode);
    void ExpandNode(TMeterNode* node, bool expand);
    void MeterLoaded(TMeterNode* objectListNode);
    void ActionsChanged();
    void TreeRepaint();
    void ErrorPanelText(const QString& text);
    void ErrorPanelWidth(int width);
    void NodesDeleting(TMeterNode* subtree, bool children);
    void CloseRequested();
    void PlaceEnded();

private:
    void OnLine(const TReportMessage& message);
    void OnActivity(int step);

    IDialogs& dialogs_;
    IPageDialogs* pageDialogs_;
    TMainHost host_;
    TLogModel log_;
    TMainTree tree_;
    TWindowCalls calls_;
    TMainOperations operations_;
    TTreeCommands commands_;
    std::unique_ptr<TSettings> settings_;
    TSettingsValues values_;
    std::unique_ptr<TLanguage> language_;
    std::unique_ptr<TDevice> device_;
    TActivityIndicator activity_;
    std::string programFolder_;
    int scale_ = 101;  // set by the first SetScale
    int placeCount_ = 1;
    std::vector<std::string> placePorts_;
    std::array<int32_t, kMaxPlaces + 1> placeStates_{};  // index = place number 1..96
    bool hostInstalled_ = false;
};
