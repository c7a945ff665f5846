// The main window (see Main.h): building and wiring it, the log panel, the
// scale, the activation of the program's windows and the close.

#include "Main.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>

#include "Dialog_boxes.h"
#include "Dialog_hints.h"
#include "Dlg_chart.h"
#include "Dlg_columns.h"
#include "Dlg_connection.h"
#include "Dlg_edit_struct.h"
#include "Dlg_profile_generic_capture_objects.h"
#include "Frame_base.h"
#include "Language.h"
#include "Log_delegate.h"
#include "Meter_tree_view.h"
#include "Scale.h"
#include "Shell_icons.h"
#include "Value_editing.h"
#include "Widget_dialogs.h"

// The one main window, reached through this pointer by the application's notify and by the dialog
// hooks. It is set during construction and cleared when construction fails or the window is
// destroyed.
TMainForm* MainForm = nullptr;

namespace {

// The window's design size (at scale 100).
constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 480;
constexpr int kLogDesignHeight = 100;

TWindowRect RectOf(const QRect& r) { return {r.left(), r.top(), r.width(), r.height()}; }

// The server address: the arrows step within 0..16383, a typed number of
// up to five digits is taken as it is (the controller cuts it to 16 bits).
class TAddressSpinBox : public QSpinBox {
public:
    // The range of 0..99999 lets any five-digit number be typed, while the arrows clamp to
    // 0..16383. A typed 20000 stepped down by one becomes 16383, not 19999.
    explicit TAddressSpinBox(QWidget* parent) : QSpinBox(parent) { setRange(0, 99999); }
    void stepBy(int steps) override { setValue(std::clamp(value() + steps, 0, 16383)); }

protected:
    // Down is disabled at 0 and below, and up at 16383 and above.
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
    // The dialogs ask for the scale each time they build one. The controller is created after
    // them, so until it exists they use 100.
    dialogs_ = std::make_unique<TWidgetDialogs>(this, [this] { return controller_ ? controller_->Scale() : 100; });
    pageDialogs_ = std::make_unique<TPageDialogs>(this, [this] { return controller_ ? controller_->Scale() : 100; });
    controller_ = std::make_unique<TMainController>(*dialogs_, pageDialogs_.get());
    // This is set before the controller opens, so anything reported through MainForm during the
    // rest of construction reaches this window.
    MainForm = this;
    try {
        controller_->Open();
        baseFont_ = QApplication::font();
        values_ = controller_->ReadSettings();
        // The window is built at the stored scale.
        controller_->SetScale(values_.Scale);

        BuildActions();
        BuildMenus();
        BuildToolBar();
        BuildCentral();
        BuildStatusBar();
        // ApplyScaleToWidgets uses the tool bar, tree, log grid, status panels and menus, so it
        // must run after every Build call.
        ApplyScaleToWidgets();
        ApplyTexts();
        BuildLanguageMenu();

        connect(controller_.get(), &TMainController::StatusText, this, [this](const QString& t) {
            WarningPanel->setText(t);
            // repaint draws the status text at once instead of on a later pass of the event loop,
            // so it shows while the window thread is still busy.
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
        connect(controller_.get(), &TMainController::ActionsChanged, this, &TMainForm::ApplyActionStates);
        connect(controller_.get(), &TMainController::TreeRepaint, this, [this] { MeterTree->viewport()->update(); });
        connect(controller_.get(), &TMainController::ErrorPanelText, this, [this](const QString& t) {
            ErrorPanel->setText(t);
        });
        connect(controller_.get(), &TMainController::ErrorPanelWidth, this,
                [this](int width) { ErrorPanel->setFixedWidth(width); });
        connect(controller_.get(), &TMainController::NodesDeleting, this, &TMainForm::OnNodesDeleting);
        connect(controller_.get(), &TMainController::ExpandNode, this, [this](TMeterNode* node, bool expand) {
            MeterTree->setExpanded(controller_->TreeModel().IndexOf(node), expand);
        });
        connect(controller_.get(), &TMainController::CloseRequested, this,
                [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); });
        connect(controller_.get(), &TMainController::MeterLoaded, this, [this](TMeterNode* objectListNode) {
            // A loaded meter's object list has a page of its own.
            if (!objectListNode || objectListNode->Data.Page) return;
            if (TBaseFrame* page = MakePage(kNodeObjectList, false)) {
                objectListNode->Data.Page = page;
                page->SetNode(objectListNode);
            }
        });
        // These are the calls through which the controller reaches the window; the destructor
        // empties them again.
        TWindowCalls& calls = controller_->WindowCalls();
        calls.AssignPage = [this](TMeterNode* node) { AssignPage(node); };
        calls.ShowHint = [this](const std::string& text) { ShowHintText(text); };
        // The dialogs' hints go to the same hint window.
        SetDialogHintWindow([this](QWidget*, const QPoint&, const std::string& text) { ShowHintText(text); });
        calls.FileChooser = [this](TFileKind kind, const std::string& title) {
            return ChooseFile(static_cast<int>(kind), title);
        };
        calls.ChartWindow = [this](TMeterNode* node, const std::string& title, bool load) {
            ShowChartWindow(this, Scale(), node->Data.Profile, node->Data.FrameElement(), title, load);
        };
        calls.ChartReload = [](TMeterNode* node) {
            ReloadChartWindow(node->Data.Profile, node->Data.FrameElement());
        };
        // Returns 0 when the dialog is cancelled, otherwise the result of GetProfile on the
        // profile.
        calls.MeterSettingsDialog = [this](TProfileElement& profile) -> int {
            TConnectionDialog dialog(this, Scale());
            dialog.SetProfile(&profile);
            if (dialog.exec() != QDialog::Accepted) return 0;
            return dialog.GetProfile(&profile);
        };
        // The dialogs' error box and question are the main window's message box.
        SetDialogErrorBox([this](QWidget*, const std::string& caption, const std::string& text) {
            ShowMessageDlg(text, caption, kMsgInformation);
        });
        SetDialogQuestionBox([this](QWidget*, const std::string& caption, const std::string& text) {
            return ShowMessageDlg(text, caption, kMsgQuestion) == kMrYes;
        });
        // The pages' editors of structured values.
        SetValueEditDialogs(
            [this](QWidget* owner, const TValueEditRequest& r, const TDLMSDataType& value, TDLMSDataType& edited) {
                TStructDialog dialog(owner, Scale(), r.Profile, r.Object, r.AttributeIndex, value, {}, r.Writable);
                dialog.setWindowTitle(QString::fromStdString(
                    EditorTitle(dialog.windowTitle().toStdString(), r.Description)));
                // The edited value is copied out only on acceptance, while the dialog's result is
                // returned either way.
                const int result = dialog.exec();
                if (result == QDialog::Accepted) edited = dialog.GetValue();
                return result;
            },
            [this](QWidget* owner, TMeterNode*, const TValueEditRequest& r) {
                TProfileGenericCaptureObjectsDialog dialog(owner, Scale(), r.Profile, *r.Object, r.Writable);
                dialog.setWindowTitle(QString::fromStdString(
                    EditorTitle(dialog.windowTitle().toStdString(), r.Description)));
                return dialog.exec();
            });
        // Each 200 ms tick drives TMainOperations::TimerTick. The timer starts only after
        // FormCreate, so the first tick finds the window placed and the controller started.
        Timer = new QTimer(this);
        Timer->setInterval(200);
        connect(Timer, &QTimer::timeout, &controller_->Operations(), &TMainOperations::TimerTick);
        HintTimer = new QTimer(this);
        // Each 2000 ms timeout hides the hint window.
        HintTimer->setInterval(2000);
        connect(HintTimer, &QTimer::timeout, this, &TMainForm::HideHintText);
        // These filters let double clicks on the two panels reach eventFilter.
        LedPanel->installEventFilter(this);
        ErrorPanel->installEventFilter(this);
        FormCreate();
        Timer->start();
    } catch (...) {
        // No call may reach a window that was not fully built, so the pointer is cleared before
        // the exception goes on.
        MainForm = nullptr;
        throw;
    }
}

TMainForm::~TMainForm() {
    // From here on nothing reaches the window, whether it was closed first
    // or not: what the controller still does while it goes (a traced meter
    // disconnecting logs its frames, a page's worker ends) stays with it.
    if (MainForm == this) MainForm = nullptr;
    // Each hook's function captures this, so each one is emptied before the window goes.
    SetDialogHintWindow({});
    SetDialogErrorBox({});
    SetDialogQuestionBox({});
    SetValueEditDialogs({}, {});
    if (Timer) Timer->stop();
    HideHintText();
    if (controller_) {
        // After this, no controller or selection signal can call a slot of this window.
        QObject::disconnect(controller_.get(), nullptr, this, nullptr);
        QObject::disconnect(&controller_->Selection(), nullptr, this, nullptr);
        controller_->WindowCalls() = TWindowCalls();
        // A running walk starts no further node.
        controller_->Operations().StopWalking();
    }
    // The pages end their workers while the controller still receives
    // their calls; then the views let go of the controller's models.
    for (TBaseFrame* page : pages_) page->StopAndWait();
    // Hidden while whole: hiding lays a page out, which asks it for texts.
    for (TBaseFrame* page : pages_) page->hide();
    // The views let go of the models before the controller that owns those models is destroyed.
    if (MeterTree) MeterTree->setModel(nullptr);
    if (LogStringGrid) LogStringGrid->setModel(nullptr);
    controller_.reset();
}

void TMainForm::BuildCentral() {
    TMainController& c = *controller_;
    MeterTree = new TMeterTreeView(c.TreeModel(), c.Selection(), c.Commands());
    MeterTree->setObjectName("MeterTree");
    MeterTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tree model turns a node's image number into the icon that TreeImage gives.
    c.TreeModel().SetDecoration([](int image) { return QVariant::fromValue(TreeImage(image)); });
    connect(MeterTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { TreePopupMenu->popup(MeterTree->viewport()->mapToGlobal(pos)); });

    EmptyPanel = new QWidget;
    EmptyPanel->setObjectName("EmptyPanel");
    FrameStack = new QStackedWidget;
    // EmptyPanel is the stack's first page, shown when the focused node has no page of its own.
    FrameStack->addWidget(EmptyPanel);
    FrameScrollBox = new QScrollArea;
    FrameScrollBox->setObjectName("FrameScrollBox");
    // With widgetResizable set, the scroll area sizes the page stack to fit its viewport.
    FrameScrollBox->setWidgetResizable(true);
    FrameScrollBox->setWidget(FrameStack);

    TreeSplitter = new QSplitter(Qt::Horizontal);
    TreeSplitter->setObjectName("TreeSplitter");
    TreeSplitter->addWidget(MeterTree);
    TreeSplitter->addWidget(FrameScrollBox);
    // All extra width goes to the page side, so the tree keeps its width when the window grows.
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
    // With fixed sections and the last one stretched, column 2, the text, takes all the remaining
    // width. Columns 0 and 1 get their widths in ApplyScaleToWidgets.
    LogStringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    LogStringGrid->horizontalHeader()->setStretchLastSection(true);
    LogStringGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    LogStringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A minimum height of 0 lets the splitter close the log completely, and LogPanelResize then
    // unchecks LogShowAction.
    LogStringGrid->setMinimumHeight(0);
    LogStringGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LogStringGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { LogPopupMenu->popup(LogStringGrid->viewport()->mapToGlobal(pos)); });

    LogSplitter = new QSplitter(Qt::Vertical);
    LogSplitter->setObjectName("LogSplitter");
    LogSplitter->addWidget(TreeSplitter);
    LogSplitter->addWidget(LogStringGrid);
    LogSplitter->setStretchFactor(0, 1);
    // Only the log may collapse; the tree and pages may not.
    LogSplitter->setCollapsible(0, false);
    LogSplitter->setCollapsible(1, true);
    // Dragging the splitter keeps LogShowAction in step with the log's visible height.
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
    // As plain text, a message that contains markup characters shows exactly as it is.
    WarningPanel->setTextFormat(Qt::PlainText);
    // A minimum width of 1 lets a long status text be cut instead of widening the status bar.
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

    TTreeCommands& c = controller_->Commands();
    // The port is passed on when a list entry is chosen and when typing in the field ends. The
    // address is passed on at every change of its text.
    connect(cbComName, &QComboBox::textActivated, this, [&c](const QString& t) { c.SetComPort(t.toStdString()); });
    connect(cbComName->lineEdit(), &QLineEdit::editingFinished, this,
            [this, &c] { c.SetComPort(cbComName->currentText().toStdString()); });
    connect(ServerAddressEdit, &QSpinBox::textChanged, this,
            [&c](const QString& t) { c.SetServerAddress(t.toStdString()); });
}

void TMainForm::FormCreate() {
    TMainController& c = *controller_;
    TSettingsValues& v = values_;
    if (!v.HasPlace) {
        // A first start: a size that suits the screen.
        const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s) {
            const QRect area = s->availableGeometry();
            // PlaceOnFirstStart writes the place into the values, and FitToScreen below uses them.
            PlaceOnFirstStart(v, TScreenArea{area.left(), area.top(), area.width(), area.height()}, c.Scale());
        }
    }
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(255, 255, 128));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);
    // Only the scale action whose value equals the current scale is checked. A scale outside the
    // five values leaves none checked.
    for (int i = 0; i < 5; ++i) ScaleActions[i]->setChecked(kScaleValues[i] == c.Scale());

    // The stored rectangle is passed through FitToScreen so the window lands on the screens that
    // are there now.
    FitToScreen({{v.Left, v.Top, v.Width, v.Height}, c.Scale(), {}});
    storedState_ = v.State;
    // The stored tree width is capped at the window width, and the page side gets at least 1
    // pixel.
    const int tree = std::min(v.TreeSplitter, width());
    TreeSplitter->setSizes({tree, std::max(1, width() - tree)});
    LogShowAction->setChecked(v.LogShow);
    // Called here so that the splitter matches the restored show state.
    LogShowActionExecute();
    LogScrollAction->setChecked(v.LogScroll);
    TraceHDLCAction->setChecked(v.TraceHDLC);
    TraceDLMSAction->setChecked(v.TraceDLMS);
    // The controller starts only after the window is placed. MeterTreeChange then applies the
    // command rules for the current focus.
    c.Start();
    MeterTreeChange();
}

void TMainForm::ShowAsStored() {
    // The window is shown maximized, minimized or normal as stored in the settings that were read
    // at construction.
    if (storedState_ == kWindowMaximized)
        showMaximized();
    else if (storedState_ == kWindowMinimized)
        showMinimized();
    else
        show();
}

// ---------------------------------------------------------------- scale

void TMainForm::ApplyScaleToWidgets() {
    const int s = controller_->Scale();
    QFont f = baseFont_;
    ScaleFont(f, s);
    setFont(f);
    // Menus are windows of their own: they do not take the window's font.
    for (QMenu* m : {MeterMenu, FrameMenu, ConfigMenu, LanguageMenu, HelpMenu, TreePopupMenu, LogPopupMenu})
        if (m) m->setFont(f);
    QFont tip = f;
    // This is the rule of HintFontPoints, but with a lower limit of 1: scale 100 gives 8 points
    // and 125 gives 6.
    tip.setPointSize(std::max(1, 800 / s));
    QToolTip::setFont(tip);
    const int icon = ScaledSize(16, s);
    ToolPanel->setIconSize(QSize(icon, icon));
    MeterTree->setIconSize(QSize(icon, icon));
    // The row height is the larger of the scaled icon size and the font's height plus 2 pixels.
    const int rowHeight = std::max(ScaledSize(16, s), QFontMetrics(f).height() + 2);
    LogStringGrid->verticalHeader()->setMinimumSectionSize(1);
    LogStringGrid->verticalHeader()->setDefaultSectionSize(rowHeight);
    // The swatch column is 5 pixels at every scale. The marker column is wide enough for ">" plus
    // 6 pixels, and at least the scaled icon size.
    LogStringGrid->setColumnWidth(0, 5);
    LogStringGrid->setColumnWidth(1, std::max(ScaledSize(16, s), QFontMetrics(f).horizontalAdvance(">") + 6));
    LedPanel->setFixedWidth(ScaledSize(15, s) + 4);
    // At scale 100 the error panel is 150 pixels wide when on and 10 when off; at scale 200 it is
    // 75 and 5.
    ErrorPanel->setFixedWidth((controller_->Operations().ErrorPanelOn() ? 15000 : 1000) / s);
    ServerAddressEdit->setMinimumWidth(QFontMetrics(f).horizontalAdvance("999999") + ScaledSize(24, s));
}

void TMainForm::OnScaleChanged(int oldScale, int newScale) {
    // Only the action whose value is the new scale is checked.
    for (int i = 0; i < 5; ++i) ScaleActions[i]->setChecked(kScaleValues[i] == newScale);
    ApplyScaleToWidgets();
    // Every page built so far, shown or not, and every open window of the
    // program take the new scale by the rules they were built with.
    for (TBaseFrame* page : pages_) page->SetScale(newScale);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<TScalable*>(w); window && w != this) window->SetScale(newScale);
    // The window keeps its look: it grows or shrinks by the ratio, as far
    // as the screen's work area allows, and so do the tree beside the pages
    // and the log below them. What the screen cut or moved at one scale
    // comes back when the scale returns.
    if (oldScale > 0 && !isMaximized())
        FitToScreen(NextWindowWish(wish_, RectOf(geometry()), oldScale, Frame()));
    // A previous scale of 0 or less skips all the resizing.
    if (oldScale > 0) {
        for (QSplitter* splitter : {TreeSplitter, LogSplitter}) {
            QList<int> sizes = splitter->sizes();
            if (sizes.size() < 2) continue;
            // The part rescaled is the tree, index 0, in TreeSplitter and the log, index 1, in
            // LogSplitter. The other part takes the rest.
            const int first = splitter == LogSplitter ? 1 : 0;  // the log is the lower part
            const int total = sizes[0] + sizes[1];
            // Example: sizes 200 and 600 going from scale 100 to 125 give 200 * 100 / 125 = 160,
            // capped at the total of 800, and the other part becomes 640.
            sizes[first] = std::min(total, sizes[first] * oldScale / newScale);
            sizes[1 - first] = total - sizes[first];
            splitter->setSizes(sizes);
        }
    }
}

void TMainForm::FitToScreen(TWindowWish wish) {
    const int scale = controller_->Scale();
    // The minimum is the design size of 640 by 480, scaled.
    const QSize minimum(ScaledSize(kDesignWidth, scale), ScaledSize(kDesignHeight, scale));
    std::vector<TWindowRect> areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen's work area comes first in the list, followed by the other screens.
    if (primary) areas.push_back(RectOf(primary->availableGeometry()));
    for (QScreen* screen : screens)
        if (screen != primary) areas.push_back(RectOf(screen->availableGeometry()));
    // A default-constructed settings record gives the fallback rectangle.
    const TSettingsValues first;
    const TWindowRect defaults{first.Left, first.Top, first.Width, first.Height};
    wish.Wanted = SaneWindowRect(wish.Wanted, defaults);
    const TWindowRect r = FitWindowRect(WishedWindowRect(wish, scale), areas, defaults, minimum.width(),
                                        minimum.height(), Frame());
    // On a screen smaller than the minimum the window takes the whole area.
    setMinimumSize(std::min(minimum.width(), r.Width), std::min(minimum.height(), r.Height));
    setGeometry(r.Left, r.Top, r.Width, r.Height);
    // Placed records where the window actually ended up, which NextWindowWish compares against at
    // the next change of scale.
    wish.Placed = RectOf(geometry());
    wish_ = wish;
}

TWindowFrame TMainForm::Frame() const {
    // A hidden window has no frame, so every side is 0.
    if (!isVisible()) return {};
    const QRect inner = geometry(), outer = frameGeometry();
    // The frame's widths on the left, top, right and bottom are the distances between the outer
    // and inner rectangles.
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// ---------------------------------------------------------------- log

bool TMainForm::IsLogScroll() const { return LogScrollAction->isChecked(); }

void TMainForm::OnLogRowAdded() {
    // The log follows new rows only while LogScrollAction is checked.
    if (!IsLogScroll()) return;
    const int last = controller_->LogModel().rowCount() - 1;
    if (last < 0) return;
    // Making the last row's text cell current selects that row, which shows its ">" marker.
    LogStringGrid->setCurrentIndex(controller_->LogModel().index(last, 2));
    LogStringGrid->scrollToBottom();
}

void TMainForm::LogClearActionExecute() { controller_->LogClear(); }

void TMainForm::LogCopyActionExecute() {
    const QModelIndex current = LogStringGrid->currentIndex();
    // -1 means no row is current; the controller decides what text that gives.
    QApplication::clipboard()->setText(
        QString::fromStdString(controller_->LogCopyText(current.isValid() ? current.row() : -1)));
}

void TMainForm::LogCopyAllActionExecute() {
    // The progress window has the row count as its maximum and is moved to the end only when the
    // copy succeeds. It goes when the function returns.
    const auto progress =
        Dialogs().ShowProgress(Translate("MainForm/CopyLogText"), controller_->LogModel().rowCount());
    try {
        QApplication::clipboard()->setText(QString::fromStdString(controller_->LogCopyAllText()));
        progress->SetPosition(controller_->LogModel().rowCount());
    } catch (const std::exception& e) {
        // A failed copy is logged as an error instead of leaving the action.
        ReportMessage(e.what(), clError, kLogKindNormal);
    }
}

void TMainForm::LogShowActionExecute() {
    // When shown, the log gets its scaled design height of 100, and 0 when hidden. The upper part
    // keeps at least 1 pixel.
    const int total = std::max(2, LogSplitter->height());
    const int log = LogShowAction->isChecked() ? ScaledSize(kLogDesignHeight, Scale()) : 0;
    LogSplitter->setSizes({std::max(1, total - log), log});
}

void TMainForm::LogPanelResize() {
    const QList<int> sizes = LogSplitter->sizes();
    if (sizes.size() < 2) return;
    // A log under 2 pixels high counts as hidden: its space goes to the upper part and the action
    // is unchecked.
    if (sizes[1] < 2) {
        LogShowAction->setChecked(false);
        LogSplitter->setSizes({sizes[0] + sizes[1], 0});
    } else {
        LogShowAction->setChecked(true);
    }
}

// ---------------------------------------------------------------- tree

void TMainForm::ExpandAll() {
    TMeterTreeModel& m = controller_->TreeModel();
    controller_->Tree().ForEach([&](TMeterNode* node) {
        // Each node passes through MayExpandNode, and only the nodes it accepts are expanded.
        if (MayExpandNode(node)) MeterTree->expand(m.IndexOf(node));
    });
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == LedPanel) {
            // A double click on the activity panel focuses the running operation's node, if there
            // is one. The click is consumed either way.
            if (TMeterNode* node = controller_->Operations().ActiveShowNode()) controller_->FocusNode(node);
            return true;
        }
        if (watched == ErrorPanel) {
            const auto* m = static_cast<QMouseEvent*>(event);
            // Whether Ctrl was held is passed on with the double click.
            controller_->Operations().ErrorPanelDoubleClick(m->modifiers().testFlag(Qt::ControlModifier));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- activation

std::vector<QWidget*> WindowsToBringUp(const QWidget* main) {
    std::vector<QWidget*> windows;
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The main window, the modal window, hidden windows and minimized windows are skipped
        // here.
        if (w == main || w == modal || !w->isVisible() || w->isMinimized()) continue;
        // Windows and dialogs; not menus, hints or tool tips.
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Window || type == Qt::Dialog) windows.push_back(w);
    }
    // A modal window ends on top: it is the one the user can work in.
    if (modal && modal != main && modal->isVisible()) windows.push_back(modal);
    return windows;
}

void TMainForm::FormActivate() {
    for (QWidget* w : WindowsToBringUp(this)) {
        // The RaiseWindow hook is used when one is set; otherwise plain raise is used.
        if (RaiseWindow)
            RaiseWindow(w);
        else
            w->raise();
    }
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Each time the main window becomes active, the program's other open windows are raised with
    // it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

// ---------------------------------------------------------------- close

void TMainForm::closeEvent(QCloseEvent* event) {
    TMainController& c = *controller_;
    // An operation runs while Stop is enabled: it is stopped first and the
    // window closes itself when it has ended.
    if (StopAction->isEnabled()) {
        // The close-when-ready request is made before Stop fires, so it is already in place when
        // the operation ends.
        c.Operations().CloseWhenReady();
        StopAction->trigger();
        event->ignore();
        return;
    }
    // The settings are written on the first pass only. A close that arrives after the clients'
    // release has started is simply accepted.
    if (closing_) {
        event->accept();
        return;
    }
    closing_ = true;
    TSettingsValues v;
    v.State = isMinimized() ? kWindowMinimized : isMaximized() ? kWindowMaximized : kWindowNormal;
    // A minimized or maximized window stores its normal geometry when that is valid, so a later
    // restore gets the unmaximized size.
    const QRect normal = (isMinimized() || isMaximized()) && normalGeometry().isValid() ? normalGeometry() : geometry();
    v.Left = normal.left();
    v.Top = normal.top();
    v.Width = normal.width();
    v.Height = normal.height();
    const QList<int> sizes = TreeSplitter->sizes();
    // With no splitter sizes, the tree width is stored as 150.
    v.TreeSplitter = sizes.isEmpty() ? 150 : sizes[0];
    v.LogShow = LogShowAction->isChecked();
    v.LogScroll = LogScrollAction->isChecked();
    c.WriteSettings(v);
    // The meters' connections are released off the window thread; the
    // window waits for them, still handling its events.
    setEnabled(false);
    // The window stays disabled while the clients are released.
    c.ReleaseAllClients();
    event->accept();
}
