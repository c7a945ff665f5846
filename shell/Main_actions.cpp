// The main window's commands (see Main.h): its actions with their
// shortcuts and pictures, the menus, the tool bar and the tree's pop-up
// that show them, the Language menu, the texts of the active language, and
// the states the controller's rules give the actions.

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolBar>
#include <QTreeView>

#include "About_dialog.h"
#include "Language.h"
#include "Main.h"
#include "Param_host.h"
#include "Scale.h"
#include "Shell_icons.h"

namespace {

// Looks the key up in the active language and turns the result into a QString. Every caption, hint
// and menu title in ApplyTexts goes through it, so calling ApplyTexts again after a language
// switch rewrites them all.
QString Text(const char* key) { return QString::fromStdString(Translate(key)); }

// Reads the modifiers held at the moment of the call, not those of any event, and folds Ctrl, Alt
// and Shift into the walk keys the operations take. Only the tool-button handlers call it, so menu
// items and shortcuts start their operations without keys.
TWalkKeys KeysHeld() {
    const Qt::KeyboardModifiers m = QGuiApplication::keyboardModifiers();
    return WalkKeysFrom(m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier), m.testFlag(Qt::ShiftModifier));
}

}  // namespace

// Each action is a child of the window, so Qt deletes it with the window. An empty icon name or
// shortcut leaves that part unset, and enabled is only the starting state until ApplyActionStates
// sets the state the controller's rules give.
QAction* TMainForm::MakeAction(const QString& icon, const QKeySequence& shortcut, bool enabled) {
    auto* a = new QAction(this);
    if (!icon.isEmpty()) a->setIcon(ShellIcon(icon));
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    a->setEnabled(enabled);
    return a;
}

// The lambdas below hold references to the controller's commands, operations and host, so
// controller_ must exist before this runs. The three tool-button actions are made last because
// ButtonAction copies their icon, text and state from actions that must already exist.
void TMainForm::BuildActions() {
    TTreeCommands& commands = controller_->Commands();
    TMainOperations& operations = controller_->Operations();
    // Actions that need a selection start disabled. Add folder, add meter, save all, exit, the log
    // and trace switches, About, expand and collapse start enabled.
    AddFolderAction = MakeAction("folder-new", Qt::Key_F7);
    InsertFolderAction = MakeAction("folder-insert", QKeySequence(Qt::SHIFT | Qt::Key_F7), false);
    EditFolderAction = MakeAction("folder-edit", Qt::Key_F6, false);
    DelFolderAction = MakeAction("folder-delete", Qt::Key_F8, false);
    AddMeterAction = MakeAction("meter-new", QKeySequence(Qt::CTRL | Qt::Key_N));
    EditMeterAction = MakeAction("meter-edit", QKeySequence(Qt::CTRL | Qt::Key_E), false);
    DelMeterAction = MakeAction("meter-delete", QKeySequence(Qt::CTRL | Qt::Key_D), false);
    ReadObjectListAction = MakeAction(QString(), QKeySequence(), false);
    ReadScalerUnitAction = MakeAction(QString(), QKeySequence(), false);
    SaveAllMetersAction = MakeAction(QString(), QKeySequence());
    ExitAction = MakeAction("exit", QKeySequence(Qt::CTRL | Qt::Key_X));
    // Checkable so the button can stay down. ApplyActionStates sets its checked state from the
    // controller's ConnectDown.
    ConnectAction = MakeAction("connect", QKeySequence(Qt::CTRL | Qt::Key_S), false);
    ConnectAction->setCheckable(true);
    CycleParamAction = MakeAction("read-cycle", QKeySequence(Qt::CTRL | Qt::Key_T), false);
    ReadParamAction = MakeAction("read", QKeySequence(Qt::CTRL | Qt::Key_R), false);
    WriteParamAction = MakeAction("write", QKeySequence(Qt::CTRL | Qt::Key_W), false);
    ParamParamAction = MakeAction("param", QKeySequence(Qt::CTRL | Qt::Key_P), false);
    StopAction = MakeAction("stop", QKeySequence(Qt::CTRL | Qt::Key_C), false);
    SaveCfgAction = MakeAction("save-cfg", Qt::Key_F2, false);
    LoadCfgAction = MakeAction("load-cfg", Qt::Key_F3, false);
    SaveTxtAction = MakeAction("save-txt", Qt::Key_F4, false);
    SaveXlsAction = MakeAction("save-xls", Qt::Key_F5, false);
    GraphAction = MakeAction("graph", QKeySequence(Qt::CTRL | Qt::Key_G), false);
    PrintAction = MakeAction("print", QKeySequence(), false);
    // Print is hidden in the menu and tool bar, yet ApplyTexts and ApplyActionStates still give it
    // a text and a state.
    PrintAction->setVisible(false);
    LogClearAction = MakeAction(QString(), QKeySequence());
    LogCopyAction = MakeAction(QString(), QKeySequence());
    LogCopyAllAction = MakeAction(QString(), QKeySequence());
    LogShowAction = MakeAction(QString(), QKeySequence());
    LogShowAction->setCheckable(true);
    LogScrollAction = MakeAction(QString(), QKeySequence());
    LogScrollAction->setCheckable(true);
    TraceHDLCAction = MakeAction(QString(), QKeySequence());
    TraceHDLCAction->setCheckable(true);
    TraceDLMSAction = MakeAction(QString(), QKeySequence());
    TraceDLMSAction->setCheckable(true);
    AboutAction = MakeAction("about", QKeySequence(Qt::CTRL | Qt::Key_O));
    ExpandAction = MakeAction("expand", QKeySequence());
    CollapseAction = MakeAction("collapse", QKeySequence());
    // The group is exclusive, so checking one scale command unchecks the others. Each lambda keeps
    // its own copy of the i-th entry of kScaleValues and passes it to SetScale.
    auto* scaleGroup = new QActionGroup(this);
    for (int i = 0; i < 5; ++i) {
        ScaleActions[i] = MakeAction(QString(), QKeySequence());
        ScaleActions[i]->setCheckable(true);
        scaleGroup->addAction(ScaleActions[i]);
        const int value = kScaleValues[i];
        connect(ScaleActions[i], &QAction::triggered, this, [this, value] { SetScale(value); });
    }

    // EditFolder takes (edit, insert): Add is (false, false), Insert is (false, true) and Edit is
    // (true, false).
    connect(AddFolderAction, &QAction::triggered, this, [&commands] { commands.EditFolder(false, false); });
    connect(InsertFolderAction, &QAction::triggered, this, [&commands] { commands.EditFolder(false, true); });
    connect(EditFolderAction, &QAction::triggered, this, [&commands] { commands.EditFolder(true, false); });
    connect(DelFolderAction, &QAction::triggered, this, [&commands] { commands.DelFolder(); });
    connect(AddMeterAction, &QAction::triggered, this, [&commands] { commands.EditMeter(false); });
    connect(EditMeterAction, &QAction::triggered, this, [&commands] { commands.EditMeter(true); });
    connect(DelMeterAction, &QAction::triggered, this, [&commands] { commands.DelMeter(); });
    connect(SaveAllMetersAction, &QAction::triggered, this, [&commands] { commands.SaveAllMeters(); });
    // Exit goes through close, so closeEvent runs just as it does for the window's close button.
    connect(ExitAction, &QAction::triggered, this, &QWidget::close);
    // The About dialog is made on the stack at the current scale, runs modally through exec and is
    // destroyed when exec returns.
    connect(AboutAction, &QAction::triggered, this, [this] {
        TAboutDialog about(this, Scale());
        about.exec();
    });
    connect(LogClearAction, &QAction::triggered, this, &TMainForm::LogClearActionExecute);
    connect(LogCopyAction, &QAction::triggered, this, &TMainForm::LogCopyActionExecute);
    connect(LogCopyAllAction, &QAction::triggered, this, &TMainForm::LogCopyAllActionExecute);
    connect(LogShowAction, &QAction::triggered, this, &TMainForm::LogShowActionExecute);
    TMainHost& host = controller_->Host();
    // Bound to toggled rather than triggered, so a setChecked call from code also reaches the
    // host, not only a click.
    connect(TraceHDLCAction, &QAction::toggled, this, [&host](bool on) { host.SetTraceHDLC(on); });
    connect(TraceDLMSAction, &QAction::toggled, this, [&host](bool on) { host.SetTraceDLMS(on); });
    connect(ExpandAction, &QAction::triggered, this, &TMainForm::ExpandAll);
    connect(CollapseAction, &QAction::triggered, this, [this] { MeterTree->collapseAll(); });
    // Menu items and shortcuts take no keys; the tool buttons do.
    connect(ReadParamAction, &QAction::triggered, this, [&operations] { operations.StartRead(false); });
    connect(CycleParamAction, &QAction::triggered, this, [&operations] { operations.StartRead(true); });
    // Parameterizing is cleared before the write starts, so a write from the menu or shortcut is
    // always a plain write; WriteBtnClick keeps the same order.
    connect(WriteParamAction, &QAction::triggered, this, [&operations] {
        operations.SetParameterizing(false);
        operations.StartWrite();
    });
    // Passes a non-null sender, so ConnectActionExecute takes the toggle path and reads the
    // checked state.
    connect(ConnectAction, &QAction::triggered, this, [this] { ConnectActionExecute(ConnectAction); });
    connect(ParamParamAction, &QAction::triggered, this, [this] { RunParamDialog(this, *controller_, Scale()); });
    connect(StopAction, &QAction::triggered, this, &TMainForm::StopActionExecute);
    // The flag chooses the job: true reads the object list, false (the next line) reads the scaler
    // units.
    connect(ReadObjectListAction, &QAction::triggered, this, [&operations] { operations.ReadObjectList(true); });
    connect(ReadScalerUnitAction, &QAction::triggered, this, [&operations] { operations.ReadObjectList(false); });
    connect(SaveCfgAction, &QAction::triggered, this, [&operations] { operations.PageCommand(TPageCommand::SaveCfg); });
    connect(LoadCfgAction, &QAction::triggered, this, [&operations] { operations.PageCommand(TPageCommand::LoadCfg); });
    connect(SaveTxtAction, &QAction::triggered, this, [&operations] { operations.PageCommand(TPageCommand::SaveTxt); });
    connect(SaveXlsAction, &QAction::triggered, this, [&operations] { operations.PageCommand(TPageCommand::SaveXls); });
    connect(GraphAction, &QAction::triggered, this, [&operations] { operations.PageCommand(TPageCommand::Graph); });
    connect(PrintAction, &QAction::triggered, this, [&operations] { operations.PageCommand(TPageCommand::Print); });
    // The tool bar gets separate actions so that a click can read the keys held. A menu item or
    // shortcut runs the source action, whose lambda above passes no keys.
    ReadBtn = ButtonAction(ReadParamAction, &TMainForm::ReadBtnClick);
    CycleReadBtn = ButtonAction(CycleParamAction, &TMainForm::CycleReadBtnClick);
    WriteBtn = ButtonAction(WriteParamAction, &TMainForm::WriteBtnClick);
}

// Copies the icon, text, tool tip and enabled state now, then again on every changed signal of the
// source. ApplyTexts and ApplyActionStates therefore touch only the source action. The checked
// state is not copied. A click runs the given member function, not the source's trigger, so the
// keyless lambdas on the source never run from the tool bar.
QAction* TMainForm::ButtonAction(QAction* source, void (TMainForm::*click)()) {
    auto* a = new QAction(this);
    auto follow = [a, source] {
        a->setIcon(source->icon());
        a->setText(source->text());
        a->setToolTip(source->toolTip());
        a->setEnabled(source->isEnabled());
    };
    follow();
    connect(source, &QAction::changed, a, follow);
    connect(a, &QAction::triggered, this, click);
    return a;
}

// Same as the Read menu item, but with the keys held at the click.
void TMainForm::ReadBtnClick() { controller_->Operations().StartRead(false, KeysHeld()); }

void TMainForm::CycleReadBtnClick() { controller_->Operations().StartRead(true, KeysHeld()); }

// Parameterizing is cleared before StartWrite, in the same order as the menu's Write.
void TMainForm::WriteBtnClick() {
    controller_->Operations().SetParameterizing(false);
    controller_->Operations().StartWrite(KeysHeld());
}

// For a click, the action has already flipped its checked state, so isChecked tells whether the
// user asked to connect. That state goes to the operations before the command. A null sender (the
// batch dialog) leaves the down state alone.
void TMainForm::ConnectActionExecute(QObject* sender) {
    // The toggle button is down after a click that asks to connect.
    if (sender) controller_->Operations().SetConnectDown(ConnectAction->isChecked());
    // True asks for the connect toggle; false (null sender) asks to disconnect.
    controller_->Operations().ConnectCommand(sender != nullptr);
}

// ---------------------------------------------------------------- menus and tool bar

void TMainForm::BuildMenus() {
    // Menus get empty titles here and ApplyTexts fills them in. The order of addMenu calls is the
    // order on the menu bar.
    MeterMenu = menuBar()->addMenu(QString());
    MeterMenu->addActions({AddFolderAction, InsertFolderAction, EditFolderAction, DelFolderAction});
    MeterMenu->addSeparator();
    MeterMenu->addActions({AddMeterAction, EditMeterAction, DelMeterAction});
    MeterMenu->addSeparator();
    MeterMenu->addActions({ReadObjectListAction, ReadScalerUnitAction});
    MeterMenu->addSeparator();
    MeterMenu->addAction(SaveAllMetersAction);
    MeterMenu->addSeparator();
    MeterMenu->addAction(ExitAction);

    FrameMenu = menuBar()->addMenu(QString());
    FrameMenu->addAction(ConnectAction);
    FrameMenu->addSeparator();
    FrameMenu->addActions({ReadParamAction, CycleParamAction, WriteParamAction, ParamParamAction, StopAction});
    FrameMenu->addSeparator();
    FrameMenu->addActions({SaveCfgAction, LoadCfgAction});
    FrameMenu->addSeparator();
    FrameMenu->addActions({SaveTxtAction, SaveXlsAction});
    FrameMenu->addSeparator();
    FrameMenu->addActions({GraphAction, PrintAction});

    ConfigMenu = menuBar()->addMenu(QString());
    ConfigMenu->addActions({LogClearAction, LogShowAction, LogScrollAction});
    ConfigMenu->addSeparator();
    // Left empty here; BuildLanguageMenu fills it, so BuildMenus must run first.
    LanguageMenu = ConfigMenu->addMenu(QString());
    ConfigMenu->addSeparator();
    ConfigMenu->addActions({TraceHDLCAction, TraceDLMSAction});
    // The scale commands: a window's own system menu is the window
    // manager's on this platform, so they follow here.
    ConfigMenu->addSeparator();
    for (QAction* a : ScaleActions) ConfigMenu->addAction(a);

    HelpMenu = menuBar()->addMenu(QString());
    HelpMenu->addAction(AboutAction);

    // The tree's pop-up has items of its own: each shows only while its
    // action is enabled, and runs that action.
    TreePopupMenu = new QMenu(this);
    // Each pop-up item is its own action that forwards its click to the real action's trigger, so
    // the same handler runs. The pair is kept so ApplyTexts can copy the caption and
    // TreePopupMenuPopup can set visibility.
    auto popupItem = [this](QAction* action) {
        auto* item = TreePopupMenu->addAction(QString());
        connect(item, &QAction::triggered, action, &QAction::trigger);
        popupItems_.push_back({item, action});
    };
    for (QAction* a : {AddFolderAction, InsertFolderAction, EditFolderAction, DelFolderAction}) popupItem(a);
    TreePopupMenu->addSeparator();
    for (QAction* a : {AddMeterAction, EditMeterAction, DelMeterAction}) popupItem(a);
    TreePopupMenu->addSeparator();
    for (QAction* a : {ReadParamAction, WriteParamAction, ParamParamAction}) popupItem(a);
    // Visibility is worked out again each time the menu opens, so changes in the actions' enabled
    // states need no tracking.
    connect(TreePopupMenu, &QMenu::aboutToShow, this, &TMainForm::TreePopupMenuPopup);

    LogPopupMenu = new QMenu(this);
    LogPopupMenu->addActions({LogCopyAction, LogCopyAllAction});
    LogPopupMenu->addSeparator();
    // Clear has a shorter caption here than in the Config menu.
    logClearPopupItem_ = LogPopupMenu->addAction(QString());
    // Forwards to LogClearAction, so both Clear items share one handler and only the captions
    // differ.
    connect(logClearPopupItem_, &QAction::triggered, LogClearAction, &QAction::trigger);
}

void TMainForm::BuildToolBar() {
    ToolPanel = addToolBar(QString());
    // An object name lets QMainWindow's saved state tell this tool bar apart.
    ToolPanel->setObjectName("ToolPanel");
    ToolPanel->setMovable(false);
    ToolPanel->setFloatable(false);
    ToolPanel->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Stops the right-click menu that would let the user hide the tool bar.
    ToolPanel->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolPanel->addActions({AddFolderAction, InsertFolderAction, EditFolderAction, DelFolderAction});
    ToolPanel->addSeparator();
    ToolPanel->addActions({AddMeterAction, EditMeterAction, DelMeterAction});
    ToolPanel->addSeparator();
    // The key-reading button actions take the place of ReadParamAction, CycleParamAction and
    // WriteParamAction here.
    ToolPanel->addActions({ConnectAction, ReadBtn, CycleReadBtn, WriteBtn, ParamParamAction, StopAction});
    ToolPanel->addSeparator();
    ToolPanel->addActions({SaveCfgAction, LoadCfgAction, SaveTxtAction, SaveXlsAction, GraphAction, PrintAction});
    ToolPanel->addSeparator();
    ToolPanel->addActions({ExpandAction, CollapseAction});
    ToolPanel->addSeparator();
    ToolPanel->addActions({AboutAction, ExitAction});
}

// ---------------------------------------------------------------- texts and states

void TMainForm::BuildLanguageMenu() {
    // The group is made even when no language service exists, so languageGroup_ is never null
    // afterwards. An exclusive group keeps at most one language checked.
    languageGroup_ = new QActionGroup(this);
    if (!gLanguage) return;
    const std::string current = gLanguage->GetCurrentName();
    bool checked = false;
    for (int i = 0; i < gLanguage->GetCount(); ++i) {
        const std::string name = gLanguage->GetName(i);
        QAction* item = LanguageMenu->addAction(QString::fromStdString(name));
        item->setCheckable(true);
        languageGroup_->addAction(item);
        // Only the first item whose name equals the current one is checked, even if names repeat;
        // when none matches, no item is checked.
        if (!checked && name == current) {
            item->setChecked(true);
            checked = true;
        }
        // The index is captured by copy, and the language is selected by its position in the list.
        connect(item, &QAction::triggered, this, [this, i] { controller_->SelectLanguage(i); });
    }
}

// Needs the actions, menus, pop-ups and the fast-panel labels to exist already, so it runs after
// the Build steps.
void TMainForm::ApplyTexts() {
    setWindowTitle(CaptionBase());
    struct TRow {
        QAction* action;
        const char* caption;
        const char* hint;
    };
    const TRow rows[] = {
        {AddFolderAction, "MainForm/AddFolderMenuCaption", "MainForm/AddFolderBtnHint"},
        {InsertFolderAction, "MainForm/InsertFolderMenuCaption", "MainForm/InsertFolderBtnHint"},
        {EditFolderAction, "MainForm/EditFolderMenuCaption", "MainForm/EditFolderBtnHint"},
        {DelFolderAction, "MainForm/DelFolderMenuCaption", "MainForm/DelFolderBtnHint"},
        {AddMeterAction, "MainForm/AddMenuCaption", "MainForm/AddMeterBtnHint"},
        {EditMeterAction, "MainForm/EditMenuCaption", "MainForm/EditMeterBtnHint"},
        {DelMeterAction, "MainForm/DelMenuCaption", "MainForm/DelMeterBtnHint"},
        {ReadObjectListAction, "MainForm/ReadObjectListMenuCaption", nullptr},
        {ReadScalerUnitAction, "MainForm/ReadScalerUnitMenuCaption", nullptr},
        {SaveAllMetersAction, "MainForm/SaveAllMenuCaption", nullptr},
        {ExitAction, "MainForm/ExitMenuCaption", "MainForm/ExitBtnHint"},
        {ConnectAction, "MainForm/ConnectMenuCaption", "MainForm/ConnectBtnHint"},
        {CycleParamAction, "MainForm/CycleReadMenuCaption", "MainForm/CycleReadBtnHint"},
        {ReadParamAction, "MainForm/ReadMenuCaption", "MainForm/ReadBtnHint"},
        {WriteParamAction, "MainForm/WriteMenuCaption", "MainForm/WriteBtnHint"},
        {ParamParamAction, "MainForm/ParamMenuCaption", "MainForm/ParamBtnHint"},
        {StopAction, "MainForm/StopMenuCaption", "MainForm/StopBtnHint"},
        {SaveCfgAction, "MainForm/SaveCfgMenuCaption", "MainForm/SaveCfgBtnHint"},
        {LoadCfgAction, "MainForm/LoadCfgMenuCaption", "MainForm/LoadCfgBtnHint"},
        {SaveTxtAction, "MainForm/SaveTxtMenuCaption", "MainForm/SaveTxtBtnHint"},
        {SaveXlsAction, "MainForm/SaveXlsMenuCaption", "MainForm/SaveXlsBtnHint"},
        {GraphAction, "MainForm/GraphMenuCaption", "MainForm/GraphBtnHint"},
        {PrintAction, "MainForm/PrintMenuCaption", "MainForm/PrintBtnHint"},
        {LogShowAction, "MainForm/ShowLogMenuCaption", nullptr},
        {LogClearAction, "MainForm/LogClearMenu2Caption", nullptr},
        {LogScrollAction, "MainForm/AutoScrollLogMenuCaption", nullptr},
        {LogCopyAction, "MainForm/LogCopyMenuCaption", nullptr},
        {LogCopyAllAction, "MainForm/LogCopyAllMenuCaption", nullptr},
        {TraceHDLCAction, "MainForm/TraceHDLCMenuCaption", nullptr},
        {TraceDLMSAction, "MainForm/TraceDLMSMenuCaption", nullptr},
        {AboutAction, "MainForm/AboutMenuCaption", "MainForm/AboutBtnHint"},
        {ExpandAction, nullptr, "Common/ExpandBtnHint"},
        {CollapseAction, nullptr, "Common/CollapseBtnHint"},
    };
    for (const TRow& r : rows) {
        // A null caption (Expand, Collapse) keeps the action's current text. The tool tip is set
        // after the text, so a row without a hint shows its new caption; for example,
        // LogShowAction's tool tip becomes its own caption.
        if (r.caption) r.action->setText(Text(r.caption));
        // The hints belong to the tool buttons; menus do not show them.
        r.action->setToolTip(r.hint ? Text(r.hint) : r.action->text());
    }
    // Runs after the loop above so the pop-up items take the captions just set.
    for (const auto& [item, action] : popupItems_) item->setText(action->text());
    // The key ends in the index, so the first scale command uses "MainForm/SystemMenuCaption0" and
    // the fifth uses "...4".
    for (int i = 0; i < 5; ++i)
        ScaleActions[i]->setText(Text(("MainForm/SystemMenuCaption" + std::to_string(i)).c_str()));
    // Uses a different key from LogClearAction, which takes "LogClearMenu2Caption", so the
    // pop-up's Clear can read shorter.
    logClearPopupItem_->setText(Text("MainForm/LogClearMenuCaption"));
    MeterMenu->setTitle(Text("MainForm/MeterMenuCaption"));
    FrameMenu->setTitle(Text("MainForm/FrameMenuCaption"));
    ConfigMenu->setTitle(Text("MainForm/ConfigMenuCaption"));
    LanguageMenu->setTitle(Text("MainForm/LanguageMenuCaption"));
    HelpMenu->setTitle(Text("MainForm/HelpMenuCaption"));
    ComNameLabel->setText(Text("ConnectionForm/SerialPortLabelCaption"));
    ServerAddressLabel->setText(Text("ConnectionForm/ServerPhysicalAddressLabelCaption"));
}

// Picks one of two fixed captions by comparing the current language name with one exact name. Any
// other name, or no language service, gives the other caption.
QString TMainForm::CaptionBase() const {
    const bool russian = gLanguage && gLanguage->GetCurrentName() == "Русский";
    return russian ? QStringLiteral("Улвет - DLMS") : QStringLiteral("Ulvet - DLMS");
}

// Hides the items whose action is disabled instead of greying them out.
void TMainForm::TreePopupMenuPopup() {
    for (const auto& [item, action] : popupItems_) item->setVisible(action->isEnabled());
}

// Copies the controller's rule results onto the source actions only. The tool-button actions
// follow through their changed signal, and the tree pop-up items through TreePopupMenuPopup.
void TMainForm::ApplyActionStates() {
    const TActionStates& a = controller_->Operations().Actions();
    const std::pair<QAction*, bool> states[] = {
        {AddFolderAction, a.AddFolder},   {InsertFolderAction, a.InsertFolder},
        {EditFolderAction, a.EditFolder}, {DelFolderAction, a.DelFolder},
        {AddMeterAction, a.AddMeter},     {EditMeterAction, a.EditMeter},
        {DelMeterAction, a.DelMeter},     {ReadObjectListAction, a.ReadObjectList},
        {ReadScalerUnitAction, a.ReadScalerUnit}, {ConnectAction, a.Connect},
        {CycleParamAction, a.CycleParam}, {ReadParamAction, a.ReadParam},
        {WriteParamAction, a.WriteParam}, {ParamParamAction, a.ParamParam},
        {StopAction, a.Stop},             {SaveCfgAction, a.SaveCfg},
        {LoadCfgAction, a.LoadCfg},       {SaveTxtAction, a.SaveTxt},
        {SaveXlsAction, a.SaveXls},       {GraphAction, a.Graph},
        {PrintAction, a.Print},
    };
    // setEnabled emits changed, which is what brings ReadBtn, CycleReadBtn and WriteBtn up to
    // date.
    for (const auto& [action, on] : states) action->setEnabled(on);
    {
        // While the blocker lives, ConnectAction emits no signals, so setting its checked state
        // here reaches no listener as if it were a user's change. The inner braces end the block
        // right after setChecked.
        const QSignalBlocker block(ConnectAction);
        ConnectAction->setChecked(a.ConnectDown);
    }
    // The port and address controls and their labels share one enabled flag from the rules.
    for (QWidget* w : {static_cast<QWidget*>(cbComName), static_cast<QWidget*>(ComNameLabel),
                       static_cast<QWidget*>(ServerAddressEdit), static_cast<QWidget*>(ServerAddressLabel)})
        w->setEnabled(a.FastPanel);
}
