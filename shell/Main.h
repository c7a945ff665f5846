#pragma once
// The workbench's main window: menus, tool bar, the meter tree, the page
// area, the log and the status bar around TMainController, which holds the
// logic. Other window parts reach it through the global MainForm: the log,
// the trace switches, the message box, the scale value, the tree's look-ups,
// the batch places and the page area. Each node's page is made here by the
// makers the pages register (Page_factory.h); the operations on the
// selection run in the controller's operations, the Read, Read cycle and
// Write buttons pass the keys held (Ctrl, Alt or Shift) to them; the tree
// commands (folders, meters, drag and drop) run in its tree commands.
//
// Its sources by job: Main.cpp builds and wires the window (the tree view,
// Meter_tree_view.h; the log, Log_delegate.h; the status bar) and keeps the
// log, the scale, the activation and the close; Main_actions.cpp the
// actions, menus, tool bar, texts and command states; Main_pages.cpp the
// page area, the file chooser and the hint window.

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Main_controller.h"
#include "Window_place.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolBar;
class QTreeView;
class TBaseFrame;
class TPageDialogs;
class TWidgetDialogs;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and runs the start-up (settings, language, device
    // catalogue, meter tree). A settings file that is not the program's raises.
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    TMainController& Controller() { return *controller_; }
    // Shows the window in the state the settings file keeps (normal,
    // minimized or maximized).
    void ShowAsStored();

    // ---- what other window parts call
    void ReportMessage(const std::string& text, uint32_t colour, int kind) {
        controller_->ReportMessage(text, colour, kind);
    }
    bool IsTraceDLMS() const { return controller_->Host().IsTraceDLMS(); }
    bool IsTraceHDLC() const { return controller_->Host().IsTraceHDLC(); }
    bool IsLogScroll() const;
    int ShowMessageDlg(const std::string& text, const std::string& caption, int kind) {
        return Dialogs().ShowMessageDlg(text, caption, kind);
    }
    IDialogs& Dialogs() { return controller_->Dialogs(); }
    int Scale() const { return controller_->Scale(); }
    void SetScale(int value) { controller_->SetScale(value); }
    void SetPlaceCount(int count) { controller_->SetPlaceCount(count); }
    void SetPlacePort(const std::string& name, int place) { controller_->SetPlacePort(name, place); }
    TMeterNode* FindObjectNode(TMeterNode* node) const { return ::FindObjectNode(node); }
    TMeterNode* FindMeterNode(TMeterNode* node) const { return ::FindMeterNode(node); }
    TMeterNode* FindObjectListNode(TMeterNode* node) const { return ::FindObjectListNode(node); }
    // Stores the object list an object-list page has read (raises on failure).
    void StoreObjectList(TMeterNode* objectListNode) {
        if (const std::function<void()> write = controller_->StoreObjectList(objectListNode)) write();
    }
    bool TreeRebuilding() const { return controller_->IsTreeRebuilding(); }
    // An exception no handler caught (the application's hook).
    void AppException(const std::string& message) { controller_->Operations().AppException(message); }
    void ApplyTexts();
    // Shows what belongs to the focused node: the fast panel, the caption,
    // the commands, and the node's page (made on first need).
    void MeterTreeChange();

    // ---- pages: one shared page for meters, one for object lists without a
    // page of their own, one per object class; one per frame node.
    TBaseFrame* MeterProfilePage = nullptr;
    TBaseFrame* ObjectListPage = nullptr;
    std::map<int, TBaseFrame*> ObjectPages;  // by class id; -1: every other class
    TBaseFrame* ShownPage = nullptr;
    // Gives the node's record a page when a maker is registered for it.
    void AssignPage(TMeterNode* node);
    TBaseFrame* AssignObjectPage(TMeterNode* objectNode);
    // The page of the running operation (null when idle).
    TBaseFrame* ActiveFrame() const;
    const std::vector<TBaseFrame*>& Pages() const { return pages_; }

    // ---- operations (the buttons read the keys held)
    void ReadBtnClick();
    void CycleReadBtnClick();
    void WriteBtnClick();
    // Connect (toggle) for a sender, disconnect for null (the batch dialog).
    void ConnectActionExecute(QObject* sender);
    void StopActionExecute() { controller_->Operations().StopCommand(); }
    // Write without keys for the batch dialog.
    void StartWrite() { controller_->Operations().StartWrite(); }

    // ---- the hint window at the mouse cursor (2 s)
    void ShowHintText(const std::string& text);
    void HideHintText();
    QLabel* HintWindow = nullptr;
    QTimer* HintTimer = nullptr;
    QTimer* Timer = nullptr;  // 200 ms: idle disconnect, commands, error panel

    // ---- the page area: pages live in FrameScrollBox; one is on show, or
    // the empty panel.
    void ShowPageWidget(QWidget* page);
    void ShowEmptyPanel();
    QWidget* ShownPageWidget() const;

    // ---- actions (menus, tool bar and pop-ups show them)
    QAction* AddFolderAction = nullptr;
    QAction* InsertFolderAction = nullptr;
    QAction* EditFolderAction = nullptr;
    QAction* DelFolderAction = nullptr;
    QAction* AddMeterAction = nullptr;
    QAction* EditMeterAction = nullptr;
    QAction* DelMeterAction = nullptr;
    QAction* ReadObjectListAction = nullptr;
    QAction* ReadScalerUnitAction = nullptr;
    QAction* SaveAllMetersAction = nullptr;
    QAction* ExitAction = nullptr;
    QAction* ConnectAction = nullptr;
    QAction* CycleParamAction = nullptr;
    QAction* ReadParamAction = nullptr;
    QAction* WriteParamAction = nullptr;
    QAction* ParamParamAction = nullptr;
    QAction* StopAction = nullptr;
    QAction* SaveCfgAction = nullptr;
    QAction* LoadCfgAction = nullptr;
    QAction* SaveTxtAction = nullptr;
    QAction* SaveXlsAction = nullptr;
    QAction* GraphAction = nullptr;
    QAction* PrintAction = nullptr;
    QAction* LogClearAction = nullptr;
    QAction* LogCopyAction = nullptr;
    QAction* LogCopyAllAction = nullptr;
    QAction* LogShowAction = nullptr;
    QAction* LogScrollAction = nullptr;
    QAction* TraceHDLCAction = nullptr;
    QAction* TraceDLMSAction = nullptr;
    QAction* AboutAction = nullptr;
    QAction* ExpandAction = nullptr;
    QAction* CollapseAction = nullptr;
    // The five scale commands (100, 90, 80, 70, 60).
    QAction* ScaleActions[5] = {};
    // The tool buttons Read, Read cycle and Write: their own actions, which
    // follow ReadParamAction, CycleParamAction and WriteParamAction.
    QAction* ReadBtn = nullptr;
    QAction* CycleReadBtn = nullptr;
    QAction* WriteBtn = nullptr;

    // ---- widgets
    QMenu* MeterMenu = nullptr;
    QMenu* FrameMenu = nullptr;
    QMenu* ConfigMenu = nullptr;
    QMenu* LanguageMenu = nullptr;
    QMenu* HelpMenu = nullptr;
    QMenu* TreePopupMenu = nullptr;
    QMenu* LogPopupMenu = nullptr;
    QToolBar* ToolPanel = nullptr;
    QSplitter* LogSplitter = nullptr;
    QSplitter* TreeSplitter = nullptr;
    QTreeView* MeterTree = nullptr;
    QScrollArea* FrameScrollBox = nullptr;
    QStackedWidget* FrameStack = nullptr;
    QWidget* EmptyPanel = nullptr;
    QTableView* LogStringGrid = nullptr;
    QLabel* LedPanel = nullptr;
    QLabel* WarningPanel = nullptr;
    QWidget* FastPanel = nullptr;
    QWidget* PortFastPanel = nullptr;
    QWidget* AddressFastPanel = nullptr;
    QLabel* ComNameLabel = nullptr;
    QComboBox* cbComName = nullptr;
    QLabel* ServerAddressLabel = nullptr;
    QSpinBox* ServerAddressEdit = nullptr;
    QLabel* ErrorPanel = nullptr;

    // The window was activated: the program's other windows (the chart
    // window, dialogs) come to the front with it, a modal one on top.
    void FormActivate();
    // How FormActivate brings a window up (raise when unset); tests look.
    std::function<void(QWidget*)> RaiseWindow;

    // ---- log commands
    void LogClearActionExecute();
    void LogCopyActionExecute();
    void LogCopyAllActionExecute();
    void LogShowActionExecute();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* MakeAction(const QString& icon, const QKeySequence& shortcut, bool enabled = true);
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildCentral();
    void BuildStatusBar();
    void BuildLanguageMenu();
    void FormCreate();
    void ApplyScaleToWidgets();
    void OnScaleChanged(int oldScale, int newScale);
    // Places the window where the wish puts it at the scale, fitted with its
    // frame to the screen's work area (see FitWindowRect) with the minimum
    // size of the scale, and keeps the wish for the next scale (see
    // NextWindowWish).
    void FitToScreen(TWindowWish wish);
    // The window system's frame around the window (none while it is not
    // shown).
    TWindowFrame Frame() const;
    void OnLogRowAdded();
    void LogPanelResize();
    void TreePopupMenuPopup();
    QString CaptionBase() const;
    void ApplyActionStates();
    void ExpandAll();
    void OnNodesDeleting(TMeterNode* subtree, bool children);
    TBaseFrame* MakePage(int kind, bool object);
    QAction* ButtonAction(QAction* source, void (TMainForm::*click)());
    std::string ChooseFile(int kind, const std::string& title);

    std::unique_ptr<TWidgetDialogs> dialogs_;
    std::unique_ptr<TPageDialogs> pageDialogs_;
    TSettingsValues values_;  // as read at start
    std::vector<std::pair<QAction*, QAction*>> popupItems_;  // tree pop-up item, its action
    std::unique_ptr<TMainController> controller_;
    QActionGroup* languageGroup_ = nullptr;
    QAction* logClearPopupItem_ = nullptr;
    QFont baseFont_;
    int storedState_ = 1;
    TWindowWish wish_;  // what the window wanted at its scale, and what it got
    bool closing_ = false;
    bool treeChanging_ = false;
    std::vector<TBaseFrame*> pages_;
};

// The main window while it exists (null before and after).
extern TMainForm* MainForm;

// The program's visible windows other than main, in the order they come to
// the front: windows and dialogs (no menus, hints or tool tips), the active
// modal window last.
std::vector<QWidget*> WindowsToBringUp(const QWidget* main);
