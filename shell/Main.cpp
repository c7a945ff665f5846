#include "Main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QWindow>

#include "Dlms.h"
#include "Language.h"
#include "Scale.h"
#include "Shell_icons.h"
#include "Widget_dialogs.h"
#include "Zcomport.h"

TMainForm* MainForm = nullptr;

namespace {

// The window's design size (at scale 100).
constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 480;
constexpr int kLogDesignHeight = 100;

QString Text(const char* key) { return QString::fromStdString(Translate(key)); }

// A colour of a log line: 0x00BBGGRR, or a system colour 0xFF0000nn.
QColor LineColour(int32_t colour, const QPalette& palette) {
    const auto c = static_cast<uint32_t>(colour);
    if ((c & 0xFF000000u) == 0xFF000000u) {
        switch (c & 0xFFu) {
        case 8:  // window text
            return palette.color(QPalette::Text);
        default:  // the window colour and every other system colour
            return palette.color(QPalette::Base);
        }
    }
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Draws the log's cells: the colour swatch, the marker column (red for an
// error, ">" on the selected row) and the text on alternating backgrounds.
class TLogDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QPalette& pal = option.palette;
        const bool selected = option.state & QStyle::State_Selected;
        const int32_t colour = index.data(TLogModel::ColourRole).toInt();
        QColor background = selected            ? pal.color(QPalette::Highlight)
                            : index.row() % 2   ? pal.color(QPalette::Base)
                                                : pal.color(QPalette::ToolTipBase);
        const QRect r = option.rect;
        p->save();
        if (index.column() == 0) {
            p->fillRect(r, LineColour(colour, pal));
        } else {
            const bool error = colour == 255;
            p->fillRect(r, error ? QColor(Qt::red) : background);
            p->setPen(selected || error ? QColor(Qt::white) : pal.color(QPalette::Text));
            if (index.column() == 1) {
                if (selected) p->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ">");
            } else {
                p->setFont(option.font);
                p->drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                            index.data(Qt::DisplayRole).toString());
            }
        }
        p->restore();
    }
};

// The server address: the arrows step within 0..16383, a typed number of
// up to five digits is taken as it is (the controller cuts it to 16 bits).
class TAddressSpinBox : public QSpinBox {
public:
    explicit TAddressSpinBox(QWidget* parent) : QSpinBox(parent) { setRange(0, 99999); }
    void stepBy(int steps) override { setValue(std::clamp(value() + steps, 0, 16383)); }

protected:
    StepEnabled stepEnabled() const override {
        StepEnabled s = StepNone;
        if (value() > 0) s |= StepDownEnabled;
        if (value() < 16383) s |= StepUpEnabled;
        return s;
    }
};

}  // namespace

// ---------------------------------------------------------------- construction

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    dialogs_ = std::make_unique<TWidgetDialogs>(this, [this] { return controller_ ? controller_->Scale : 100; });
    controller_ = std::make_unique<TMainController>(*dialogs_);
    MainForm = this;
    try {
        controller_->Open();
        baseFont_ = QApplication::font();
        values_ = controller_->ReadSettings();
        // The window is built at the stored scale.
        controller_->Scale = values_.Scale;

        BuildActions();
        BuildMenus();
        BuildToolBar();
        BuildCentral();
        BuildStatusBar();
        ApplyScaleToWidgets();
        ApplyTexts();
        BuildLanguageMenu();

        connect(controller_.get(), &TMainController::StatusText, this, [this](const QString& t) {
            WarningPanel->setText(t);
            WarningPanel->repaint();
        });
        connect(controller_.get(), &TMainController::LogRowAdded, this, &TMainForm::OnLogRowAdded);
        connect(controller_.get(), &TMainController::ActivityCaption, this, [this](const QString& c) {
            LedPanel->setText(c);
            LedPanel->update();
        });
        connect(controller_.get(), &TMainController::TreeChanged, this, &TMainForm::MeterTreeChange);
        connect(controller_.get(), &TMainController::PageDetach, this, &TMainForm::ShowEmptyPanel);
        connect(controller_.get(), &TMainController::ScaleChanged, this, &TMainForm::OnScaleChanged);
        connect(&controller_->Selection(), &QItemSelectionModel::currentChanged, this, &TMainForm::MeterTreeChange);
        FormCreate();
    } catch (...) {
        MainForm = nullptr;
        throw;
    }
}

TMainForm::~TMainForm() {
    // The views let go of the controller's models before it goes.
    if (MeterTree) MeterTree->setModel(nullptr);
    if (LogStringGrid) LogStringGrid->setModel(nullptr);
    controller_.reset();
    if (MainForm == this) MainForm = nullptr;
}

QAction* TMainForm::MakeAction(const QString& icon, const QKeySequence& shortcut, bool enabled) {
    auto* a = new QAction(this);
    if (!icon.isEmpty()) a->setIcon(ShellIcon(icon));
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    a->setEnabled(enabled);
    return a;
}

void TMainForm::BuildActions() {
    TMainController& c = *controller_;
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
    auto* scaleGroup = new QActionGroup(this);
    for (int i = 0; i < 5; ++i) {
        ScaleActions[i] = MakeAction(QString(), QKeySequence());
        ScaleActions[i]->setCheckable(true);
        scaleGroup->addAction(ScaleActions[i]);
        const int value = kScaleValues[i];
        connect(ScaleActions[i], &QAction::triggered, this, [this, value] { SetScale(value); });
    }

    connect(AddFolderAction, &QAction::triggered, this, [&c] { c.EditFolder(false, false); });
    connect(InsertFolderAction, &QAction::triggered, this, [&c] { c.EditFolder(false, true); });
    connect(EditFolderAction, &QAction::triggered, this, [&c] { c.EditFolder(true, false); });
    connect(DelFolderAction, &QAction::triggered, this, [&c] { c.DelFolder(); });
    connect(AddMeterAction, &QAction::triggered, this, [&c] { c.EditMeter(false); });
    connect(EditMeterAction, &QAction::triggered, this, [&c] { c.EditMeter(true); });
    connect(DelMeterAction, &QAction::triggered, this, [&c] { c.DelMeter(); });
    connect(SaveAllMetersAction, &QAction::triggered, this, [&c] { c.SaveAllMeters(); });
    connect(ExitAction, &QAction::triggered, this, &QWidget::close);
    connect(LogClearAction, &QAction::triggered, this, &TMainForm::LogClearActionExecute);
    connect(LogCopyAction, &QAction::triggered, this, &TMainForm::LogCopyActionExecute);
    connect(LogCopyAllAction, &QAction::triggered, this, &TMainForm::LogCopyAllActionExecute);
    connect(LogShowAction, &QAction::triggered, this, &TMainForm::LogShowActionExecute);
    connect(TraceHDLCAction, &QAction::toggled, this, [&c](bool on) { c.Host().SetTraceHDLC(on); });
    connect(TraceDLMSAction, &QAction::toggled, this, [&c](bool on) { c.Host().SetTraceDLMS(on); });
    connect(ExpandAction, &QAction::triggered, this, [this] { MeterTree->expandAll(); });
    connect(CollapseAction, &QAction::triggered, this, [this] { MeterTree->collapseAll(); });
    // The operations on the meter (connect, read, write, stop, reports) run
    // through the pages and are connected with them; About opens the about box.
}

void TMainForm::BuildMenus() {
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
    connect(TreePopupMenu, &QMenu::aboutToShow, this, &TMainForm::TreePopupMenuPopup);

    LogPopupMenu = new QMenu(this);
    LogPopupMenu->addActions({LogCopyAction, LogCopyAllAction});
    LogPopupMenu->addSeparator();
    // Clear has a shorter caption here than in the Config menu.
    logClearPopupItem_ = LogPopupMenu->addAction(QString());
    connect(logClearPopupItem_, &QAction::triggered, LogClearAction, &QAction::trigger);
}

void TMainForm::BuildToolBar() {
    ToolPanel = addToolBar(QString());
    ToolPanel->setObjectName("ToolPanel");
    ToolPanel->setMovable(false);
    ToolPanel->setFloatable(false);
    ToolPanel->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolPanel->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolPanel->addActions({AddFolderAction, InsertFolderAction, EditFolderAction, DelFolderAction});
    ToolPanel->addSeparator();
    ToolPanel->addActions({AddMeterAction, EditMeterAction, DelMeterAction});
    ToolPanel->addSeparator();
    ToolPanel->addActions({ConnectAction, ReadParamAction, CycleParamAction, WriteParamAction, ParamParamAction,
                           StopAction});
    ToolPanel->addSeparator();
    ToolPanel->addActions({SaveCfgAction, LoadCfgAction, SaveTxtAction, SaveXlsAction, GraphAction, PrintAction});
    ToolPanel->addSeparator();
    ToolPanel->addActions({ExpandAction, CollapseAction});
    ToolPanel->addSeparator();
    ToolPanel->addActions({AboutAction, ExitAction});
}

void TMainForm::BuildCentral() {
    TMainController& c = *controller_;
    MeterTree = new QTreeView;
    MeterTree->setObjectName("MeterTree");
    MeterTree->setHeaderHidden(true);
    MeterTree->setModel(&c.TreeModel());
    MeterTree->setSelectionModel(&c.Selection());
    MeterTree->setSelectionMode(QAbstractItemView::SingleSelection);
    MeterTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MeterTree->setUniformRowHeights(true);
    // Long node texts scroll sideways instead of being cut.
    MeterTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    MeterTree->header()->setStretchLastSection(false);
    MeterTree->setContextMenuPolicy(Qt::CustomContextMenu);
    c.TreeModel().SetDecoration([](int image) { return QVariant::fromValue(TreeImage(image)); });
    connect(MeterTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { TreePopupMenu->popup(MeterTree->viewport()->mapToGlobal(pos)); });

    EmptyPanel = new QWidget;
    EmptyPanel->setObjectName("EmptyPanel");
    FrameStack = new QStackedWidget;
    FrameStack->addWidget(EmptyPanel);
    FrameScrollBox = new QScrollArea;
    FrameScrollBox->setObjectName("FrameScrollBox");
    FrameScrollBox->setWidgetResizable(true);
    FrameScrollBox->setWidget(FrameStack);

    TreeSplitter = new QSplitter(Qt::Horizontal);
    TreeSplitter->setObjectName("TreeSplitter");
    TreeSplitter->addWidget(MeterTree);
    TreeSplitter->addWidget(FrameScrollBox);
    TreeSplitter->setStretchFactor(1, 1);
    TreeSplitter->setChildrenCollapsible(false);

    LogStringGrid = new QTableView;
    LogStringGrid->setObjectName("LogStringGrid");
    LogStringGrid->setModel(&c.LogModel());
    LogStringGrid->setItemDelegate(new TLogDelegate(LogStringGrid));
    LogStringGrid->horizontalHeader()->hide();
    LogStringGrid->verticalHeader()->hide();
    LogStringGrid->setShowGrid(false);
    LogStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    LogStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    LogStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LogStringGrid->setWordWrap(false);
    LogStringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    LogStringGrid->horizontalHeader()->setStretchLastSection(true);
    LogStringGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    LogStringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LogStringGrid->setMinimumHeight(0);
    LogStringGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LogStringGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { LogPopupMenu->popup(LogStringGrid->viewport()->mapToGlobal(pos)); });

    LogSplitter = new QSplitter(Qt::Vertical);
    LogSplitter->setObjectName("LogSplitter");
    LogSplitter->addWidget(TreeSplitter);
    LogSplitter->addWidget(LogStringGrid);
    LogSplitter->setStretchFactor(0, 1);
    LogSplitter->setCollapsible(0, false);
    LogSplitter->setCollapsible(1, true);
    connect(LogSplitter, &QSplitter::splitterMoved, this, &TMainForm::LogPanelResize);
    setCentralWidget(LogSplitter);
}

void TMainForm::BuildStatusBar() {
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    LedPanel = new QLabel;
    LedPanel->setObjectName("LedPanel");
    LedPanel->setAlignment(Qt::AlignCenter);
    LedPanel->setFrameShape(QFrame::Panel);
    LedPanel->setFrameShadow(QFrame::Sunken);
    QFont bold = LedPanel->font();
    bold.setBold(true);
    LedPanel->setFont(bold);
    WarningPanel = new QLabel;
    WarningPanel->setObjectName("WarningPanel");
    WarningPanel->setFrameShape(QFrame::Panel);
    WarningPanel->setFrameShadow(QFrame::Sunken);
    WarningPanel->setTextFormat(Qt::PlainText);
    WarningPanel->setMinimumWidth(1);

    FastPanel = new QWidget;
    FastPanel->setObjectName("FastPanel");
    auto* fast = new QHBoxLayout(FastPanel);
    fast->setContentsMargins(0, 0, 0, 0);
    PortFastPanel = new QWidget;
    auto* port = new QHBoxLayout(PortFastPanel);
    port->setContentsMargins(0, 0, 0, 0);
    ComNameLabel = new QLabel;
    cbComName = new QComboBox;
    cbComName->setObjectName("cbComName");
    cbComName->setEditable(true);
    cbComName->setInsertPolicy(QComboBox::NoInsert);
    cbComName->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    port->addWidget(ComNameLabel);
    port->addWidget(cbComName);
    AddressFastPanel = new QWidget;
    auto* address = new QHBoxLayout(AddressFastPanel);
    address->setContentsMargins(0, 0, 0, 0);
    ServerAddressLabel = new QLabel;
    ServerAddressEdit = new TAddressSpinBox(AddressFastPanel);
    ServerAddressEdit->setObjectName("ServerAddressEdit");
    address->addWidget(ServerAddressLabel);
    address->addWidget(ServerAddressEdit);
    fast->addWidget(PortFastPanel);
    fast->addWidget(AddressFastPanel);

    ErrorPanel = new QLabel;
    ErrorPanel->setObjectName("ErrorPanel");
    ErrorPanel->setFrameShape(QFrame::Panel);
    ErrorPanel->setFrameShadow(QFrame::Sunken);

    layout->addWidget(LedPanel);
    layout->addWidget(WarningPanel, 1);
    layout->addWidget(FastPanel);
    layout->addWidget(ErrorPanel);
    statusBar()->addWidget(bar, 1);
    statusBar()->setSizeGripEnabled(true);

    TMainController& c = *controller_;
    connect(cbComName, &QComboBox::textActivated, this, [&c](const QString& t) { c.SetComPort(t.toStdString()); });
    connect(cbComName->lineEdit(), &QLineEdit::editingFinished, this,
            [this, &c] { c.SetComPort(cbComName->currentText().toStdString()); });
    connect(ServerAddressEdit, &QSpinBox::textChanged, this,
            [&c](const QString& t) { c.SetServerAddress(t.toStdString()); });
}

void TMainForm::BuildLanguageMenu() {
    languageGroup_ = new QActionGroup(this);
    if (!gLanguage) return;
    const std::string current = gLanguage->GetCurrentName();
    bool checked = false;
    for (int i = 0; i < gLanguage->GetCount(); ++i) {
        const std::string name = gLanguage->GetName(i);
        QAction* item = LanguageMenu->addAction(QString::fromStdString(name));
        item->setCheckable(true);
        languageGroup_->addAction(item);
        if (!checked && name == current) {
            item->setChecked(true);
            checked = true;
        }
        connect(item, &QAction::triggered, this, [this, i] { controller_->SelectLanguage(i); });
    }
}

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
        if (r.caption) r.action->setText(Text(r.caption));
        // The hints belong to the tool buttons; menus do not show them.
        r.action->setToolTip(r.hint ? Text(r.hint) : r.action->text());
    }
    for (const auto& [item, action] : popupItems_) item->setText(action->text());
    for (int i = 0; i < 5; ++i)
        ScaleActions[i]->setText(Text(("MainForm/SystemMenuCaption" + std::to_string(i)).c_str()));
    logClearPopupItem_->setText(Text("MainForm/LogClearMenuCaption"));
    MeterMenu->setTitle(Text("MainForm/MeterMenuCaption"));
    FrameMenu->setTitle(Text("MainForm/FrameMenuCaption"));
    ConfigMenu->setTitle(Text("MainForm/ConfigMenuCaption"));
    LanguageMenu->setTitle(Text("MainForm/LanguageMenuCaption"));
    HelpMenu->setTitle(Text("MainForm/HelpMenuCaption"));
    ComNameLabel->setText(Text("ConnectionForm/SerialPortLabelCaption"));
    ServerAddressLabel->setText(Text("ConnectionForm/ServerPhysicalAddressLabelCaption"));
}

QString TMainForm::CaptionBase() const {
    const bool russian = gLanguage && gLanguage->GetCurrentName() == "Русский";
    return russian ? QStringLiteral("Улвет - DLMS") : QStringLiteral("Ulvet - DLMS");
}

void TMainForm::FormCreate() {
    TMainController& c = *controller_;
    const TSettingsValues& v = values_;
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(255, 255, 128));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);
    for (int i = 0; i < 5; ++i) ScaleActions[i]->setChecked(kScaleValues[i] == c.Scale);

    const QSize minimum(ScaledSize(kDesignWidth, c.Scale), ScaledSize(kDesignHeight, c.Scale));
    setMinimumSize(minimum);
    setGeometry(v.Left, v.Top, std::max(v.Width, minimum.width()), std::max(v.Height, minimum.height()));
    storedState_ = v.State;
    const int rest = std::max(1, width() - v.TreeSplitter);
    TreeSplitter->setSizes({v.TreeSplitter, rest});
    LogShowAction->setChecked(v.LogShow);
    LogShowActionExecute();
    LogScrollAction->setChecked(v.LogScroll);
    TraceHDLCAction->setChecked(v.TraceHDLC);
    TraceDLMSAction->setChecked(v.TraceDLMS);
    c.Start();
    MeterTreeChange();
}

void TMainForm::ShowAsStored() {
    if (storedState_ == kWindowMaximized)
        showMaximized();
    else if (storedState_ == kWindowMinimized)
        showMinimized();
    else
        show();
}

// ---------------------------------------------------------------- scale

void TMainForm::ApplyScaleToWidgets() {
    const int s = controller_->Scale;
    QFont f = baseFont_;
    ScaleFont(f, s);
    setFont(f);
    // Menus are windows of their own: they do not take the window's font.
    for (QMenu* m : {MeterMenu, FrameMenu, ConfigMenu, LanguageMenu, HelpMenu, TreePopupMenu, LogPopupMenu})
        if (m) m->setFont(f);
    QFont tip = f;
    tip.setPointSize(std::max(1, 800 / s));
    QToolTip::setFont(tip);
    const int icon = ScaledSize(16, s);
    ToolPanel->setIconSize(QSize(icon, icon));
    MeterTree->setIconSize(QSize(icon, icon));
    const int rowHeight = std::max(ScaledSize(16, s), QFontMetrics(f).height() + 2);
    LogStringGrid->verticalHeader()->setMinimumSectionSize(1);
    LogStringGrid->verticalHeader()->setDefaultSectionSize(rowHeight);
    LogStringGrid->setColumnWidth(0, 5);
    LogStringGrid->setColumnWidth(1, std::max(ScaledSize(16, s), QFontMetrics(f).horizontalAdvance(">") + 6));
    LedPanel->setFixedWidth(ScaledSize(15, s) + 4);
    ErrorPanel->setFixedWidth(ScaledSize(10, s));
    ServerAddressEdit->setMinimumWidth(QFontMetrics(f).horizontalAdvance("999999") + ScaledSize(24, s));
}

void TMainForm::OnScaleChanged(int oldScale, int newScale) {
    for (int i = 0; i < 5; ++i) ScaleActions[i]->setChecked(kScaleValues[i] == newScale);
    ApplyScaleToWidgets();
    // The window keeps its look: it grows or shrinks by the ratio.
    if (oldScale > 0 && !isMaximized()) {
        setMinimumSize(ScaledSize(kDesignWidth, newScale), ScaledSize(kDesignHeight, newScale));
        resize(width() * oldScale / newScale, height() * oldScale / newScale);
    }
}

// ---------------------------------------------------------------- log

bool TMainForm::IsLogScroll() const { return LogScrollAction->isChecked(); }

void TMainForm::OnLogRowAdded() {
    if (!IsLogScroll()) return;
    const int last = controller_->LogModel().rowCount() - 1;
    if (last < 0) return;
    LogStringGrid->setCurrentIndex(controller_->LogModel().index(last, 2));
    LogStringGrid->scrollToBottom();
}

void TMainForm::LogClearActionExecute() { controller_->LogClear(); }

void TMainForm::LogCopyActionExecute() {
    const QModelIndex current = LogStringGrid->currentIndex();
    QApplication::clipboard()->setText(
        QString::fromStdString(controller_->LogCopyText(current.isValid() ? current.row() : -1)));
}

void TMainForm::LogCopyAllActionExecute() {
    const auto progress =
        Dialogs().ShowProgress(Translate("MainForm/CopyLogText"), controller_->LogModel().rowCount());
    try {
        QApplication::clipboard()->setText(QString::fromStdString(controller_->LogCopyAllText()));
        progress->SetPosition(controller_->LogModel().rowCount());
    } catch (const std::exception& e) {
        ReportMessage(e.what(), clError, kLogKindNormal);
    }
}

void TMainForm::LogShowActionExecute() {
    const int total = std::max(2, LogSplitter->height());
    const int log = LogShowAction->isChecked() ? ScaledSize(kLogDesignHeight, Scale()) : 0;
    LogSplitter->setSizes({std::max(1, total - log), log});
}

void TMainForm::LogPanelResize() {
    const QList<int> sizes = LogSplitter->sizes();
    if (sizes.size() < 2) return;
    if (sizes[1] < 2) {
        LogShowAction->setChecked(false);
        LogSplitter->setSizes({sizes[0] + sizes[1], 0});
    } else {
        LogShowAction->setChecked(true);
    }
}

// ---------------------------------------------------------------- tree

void TMainForm::TreePopupMenuPopup() {
    for (const auto& [item, action] : popupItems_) item->setVisible(action->isEnabled());
}

void TMainForm::MeterTreeChange() {
    TMeterNode* node = controller_->FocusedNode();
    const TTreeEditStates s = TreeEditStates(node);
    AddFolderAction->setEnabled(s.AddFolder);
    InsertFolderAction->setEnabled(s.InsertFolder);
    EditFolderAction->setEnabled(s.EditFolder);
    DelFolderAction->setEnabled(s.DelFolder);
    AddMeterAction->setEnabled(s.AddMeter);
    EditMeterAction->setEnabled(s.EditMeter);
    DelMeterAction->setEnabled(s.DelMeter);

    TProfileElement* profile = node ? node->Data.Profile : nullptr;
    if (!profile || node->Data.Kind == kNodeFolder) {
        PortFastPanel->hide();
        AddressFastPanel->hide();
        FastPanel->hide();
        ShowEmptyPanel();
        return;
    }
    const uint8_t media = profile->CommunicationMedia;
    const bool port = media == 0 || media == 2;
    const bool address = port || media == 1;
    PortFastPanel->setVisible(port);
    AddressFastPanel->setVisible(address);
    FastPanel->setVisible(port || address);
    const bool free = !profile->DLMS || profile->DLMS->IsAlive() < 0;
    for (QWidget* w : {static_cast<QWidget*>(cbComName), static_cast<QWidget*>(ComNameLabel),
                       static_cast<QWidget*>(ServerAddressEdit), static_cast<QWidget*>(ServerAddressLabel)})
        w->setEnabled(free);
    {
        const QSignalBlocker blockPort(cbComName);
        const QSignalBlocker blockAddress(ServerAddressEdit);
        if (port) {
            if (cbComName->count() == 0) {
                std::vector<std::string> ports;
                EnumComPorts(ports);
                for (const auto& p : ports) cbComName->addItem(QString::fromStdString(p));
            }
            const QString current = QString::fromStdString(profile->ComPort);
            const int i = cbComName->findText(current);
            if (i >= 0)
                cbComName->setCurrentIndex(i);
            else
                cbComName->setEditText(current);
        }
        ServerAddressEdit->setValue(profile->ServerPhysicalAddress);
    }
    QString caption = CaptionBase() + " - " + QString::fromStdString(profile->ProfileName);
    if (!profile->DeviceID.empty()) caption += " // " + QString::fromStdString(profile->DeviceID);
    setWindowTitle(caption);
    // The pages of the nodes come with the page base.
    ShowEmptyPanel();
}

// ---------------------------------------------------------------- pages

void TMainForm::ShowPageWidget(QWidget* page) {
    if (!page) {
        ShowEmptyPanel();
        return;
    }
    if (FrameStack->indexOf(page) < 0) FrameStack->addWidget(page);
    FrameStack->setCurrentWidget(page);
    page->show();
}

void TMainForm::ShowEmptyPanel() { FrameStack->setCurrentWidget(EmptyPanel); }

QWidget* TMainForm::ShownPageWidget() const {
    QWidget* w = FrameStack->currentWidget();
    return w == EmptyPanel ? nullptr : w;
}

// ---------------------------------------------------------------- close

void TMainForm::closeEvent(QCloseEvent* event) {
    TMainController& c = *controller_;
    // An operation runs while Stop is enabled: it is stopped first and the
    // window closes itself when it has ended.
    if (StopAction->isEnabled()) {
        c.CloseRequest = true;
        StopAction->trigger();
        event->ignore();
        return;
    }
    if (closing_) {
        event->accept();
        return;
    }
    closing_ = true;
    TSettingsValues v;
    v.State = isMinimized() ? kWindowMinimized : isMaximized() ? kWindowMaximized : kWindowNormal;
    const QRect normal = (isMinimized() || isMaximized()) && normalGeometry().isValid() ? normalGeometry() : geometry();
    v.Left = normal.left();
    v.Top = normal.top();
    v.Width = normal.width();
    v.Height = normal.height();
    const QList<int> sizes = TreeSplitter->sizes();
    v.TreeSplitter = sizes.isEmpty() ? 150 : sizes[0];
    v.LogShow = LogShowAction->isChecked();
    v.LogScroll = LogScrollAction->isChecked();
    c.WriteSettings(v);
    event->accept();
}
