#include "Main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QScreen>
#include <QWindow>

#include "About_dialog.h"
#include "Dialog_boxes.h"
#include "Dialog_hints.h"
#include "Dlg_chart.h"
#include "Dlg_columns.h"
#include "Dlg_connection.h"
#include "Dlg_edit_struct.h"
#include "Dlg_profile_generic_capture_objects.h"
#include "Dlms.h"
#include "Frame_base.h"
#include "Language.h"
#include "Page_factory.h"
#include "Param_host.h"
#include "Scale.h"
#include "Shell_icons.h"
#include "Value_editing.h"
#include "Widget_dialogs.h"
#include "Zcomport.h"

TMainForm* MainForm = nullptr;

namespace {

// The window's design size (at scale 100).
constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 480;
constexpr int kLogDesignHeight = 100;

QString Text(const char* key) { return QString::fromStdString(Translate(key)); }

TWindowRect RectOf(const QRect& r) { return {r.left(), r.top(), r.width(), r.height()}; }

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

// Whether the tree draws a node highlighted: on the path of the running
// operation, or a meter whose client is connected and alive.
bool Highlighted(const TMeterNode* n) {
    if (!n || n->IsRoot()) return false;
    if (n->Data.Flags & kNodeActivePath) return true;
    const TProfileElement* p = n->Data.Profile;
    return n->Data.Kind == kNodeMeter && p && p->DLMS && p->DLMS->IsAlive() > 0;
}

// The tree's colours: a highlighted node on yellow, the focused one in
// yellow text on the selection colour.
class TMeterTreeDelegate : public QStyledItemDelegate {
public:
    TMeterTreeDelegate(QObject* parent, TMeterTreeModel& model) : QStyledItemDelegate(parent), model_(model) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!Highlighted(model_.NodeOf(index))) return;
        const QColor yellow(224, 224, 0);
        if (option->state & QStyle::State_Selected)
            option->palette.setColor(QPalette::HighlightedText, yellow);
        else
            option->backgroundBrush = yellow;
    }

private:
    TMeterTreeModel& model_;
};

// The meter tree's view: folders and meters move by drag and drop while
// Ctrl is held; a node whose meter's object list is being read, or that has
// no children, does not expand.
class TMeterTreeView : public QTreeView {
public:
    TMeterTreeView(TMainController& controller) : controller_(controller) {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
    }

protected:
    static constexpr const char* kMime = "application/x-ulvet-meter-node";

    TMeterNode* NodeAt(const QPoint& pos) const { return controller_.TreeModel().NodeOf(indexAt(pos)); }

    TTreeDropPlace PlaceAt(const QPoint& pos) const {
        const QModelIndex i = indexAt(pos);
        if (!i.isValid()) return TTreeDropPlace::Nowhere;
        const QRect r = visualRect(i);
        const int margin = std::max(2, r.height() / 4);
        if (pos.y() < r.top() + margin) return TTreeDropPlace::Above;
        if (pos.y() > r.bottom() - margin) return TTreeDropPlace::Below;
        return TTreeDropPlace::On;
    }

    bool Accepts(const QDropEvent* e) const {
        return e->source() == this && e->mimeData()->hasFormat(kMime) &&
               e->modifiers().testFlag(Qt::ControlModifier) &&
               MayDropOn(controller_.FocusedNode(), NodeAt(e->position().toPoint()));
    }

    void startDrag(Qt::DropActions) override {
        TMeterNode* node = controller_.FocusedNode();
        if (!QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier) || !MayDragNode(node)) return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setData(kMime, QByteArray());
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction);
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (e->source() == this && e->mimeData()->hasFormat(kMime))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (Accepts(e)) {
            e->acceptProposedAction();
            ShowDropMark(e->position().toPoint());
        } else {
            e->ignore();
            HideDropMark();
        }
    }
    void dragLeaveEvent(QDragLeaveEvent* e) override {
        HideDropMark();
        QTreeView::dragLeaveEvent(e);
    }
    void dropEvent(QDropEvent* e) override {
        HideDropMark();
        if (!Accepts(e)) {
            e->ignore();
            return;
        }
        const QPoint pos = e->position().toPoint();
        try {
            DropNode(controller_.Tree(), controller_.FocusedNode(), NodeAt(pos), PlaceAt(pos));
        } catch (...) {
        }
        e->acceptProposedAction();
        try {
            controller_.Storage().SaveMeterTree();
        } catch (const std::exception& ex) {
            controller_.ReportMessage(ex.what(), clError, kLogKindNormal);
        }
    }

    // The drop mark: a line above or below the target node, or a frame
    // round it when the dragged node goes inside.
    void paintEvent(QPaintEvent* e) override {
        QTreeView::paintEvent(e);
        if (dropPlace_ == TTreeDropPlace::Nowhere || dropRect_.isNull()) return;
        QPainter p(viewport());
        const QColor mark(145, 194, 234);
        p.setPen(QPen(mark, 2));
        const QRect r = dropRect_.adjusted(1, 1, -1, -1);
        switch (dropPlace_) {
            case TTreeDropPlace::Above: p.drawLine(r.left(), r.top(), r.right(), r.top()); break;
            case TTreeDropPlace::Below: p.drawLine(r.left(), r.bottom(), r.right(), r.bottom()); break;
            case TTreeDropPlace::On: p.drawRect(r); break;
            case TTreeDropPlace::Nowhere: break;
        }
    }

private:
    void ShowDropMark(const QPoint& pos) {
        const TTreeDropPlace place = PlaceAt(pos);
        const QModelIndex i = indexAt(pos);
        QRect rect = i.isValid() ? visualRect(i) : QRect();
        if (!rect.isNull()) rect.setRight(viewport()->width() - 1);
        if (place == dropPlace_ && rect == dropRect_) return;
        dropPlace_ = place;
        dropRect_ = rect;
        viewport()->update();
    }
    void HideDropMark() {
        if (dropPlace_ == TTreeDropPlace::Nowhere) return;
        dropPlace_ = TTreeDropPlace::Nowhere;
        dropRect_ = QRect();
        viewport()->update();
    }

    TMainController& controller_;
    TTreeDropPlace dropPlace_ = TTreeDropPlace::Nowhere;
    QRect dropRect_;
};

}  // namespace

// ---------------------------------------------------------------- construction

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    dialogs_ = std::make_unique<TWidgetDialogs>(this, [this] { return controller_ ? controller_->Scale : 100; });
    pageDialogs_ = std::make_unique<TPageDialogs>(this, [this] { return controller_ ? controller_->Scale : 100; });
    controller_ = std::make_unique<TMainController>(*dialogs_, pageDialogs_.get());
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
        controller_->AssignPage = [this](TMeterNode* node) { AssignPage(node); };
        controller_->ShowHint = [this](const std::string& text) { ShowHintText(text); };
        // The dialogs' hints go to the same hint window.
        SetDialogHintWindow([this](QWidget*, const QPoint&, const std::string& text) { ShowHintText(text); });
        controller_->FileChooser = [this](TFileKind kind, const std::string& title) {
            return ChooseFile(static_cast<int>(kind), title);
        };
        controller_->ChartWindow = [this](TMeterNode* node, const std::string& title, bool load) {
            ShowChartWindow(this, Scale(), node->Data.Profile, node->Data.FrameElement(), title, load);
        };
        controller_->ChartReload = [](TMeterNode* node) {
            ReloadChartWindow(node->Data.Profile, node->Data.FrameElement());
        };
        controller_->MeterSettingsDialog = [this](TProfileElement& profile) -> int {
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
        Timer = new QTimer(this);
        Timer->setInterval(200);
        connect(Timer, &QTimer::timeout, controller_.get(), &TMainController::TimerTick);
        HintTimer = new QTimer(this);
        HintTimer->setInterval(2000);
        connect(HintTimer, &QTimer::timeout, this, &TMainForm::HideHintText);
        LedPanel->installEventFilter(this);
        ErrorPanel->installEventFilter(this);
        FormCreate();
        Timer->start();
    } catch (...) {
        MainForm = nullptr;
        throw;
    }
}

TMainForm::~TMainForm() {
    // From here on nothing reaches the window, whether it was closed first
    // or not: what the controller still does while it goes (a traced meter
    // disconnecting logs its frames, a page's worker ends) stays with it.
    if (MainForm == this) MainForm = nullptr;
    SetDialogHintWindow({});
    SetDialogErrorBox({});
    SetDialogQuestionBox({});
    SetValueEditDialogs({}, {});
    if (Timer) Timer->stop();
    HideHintText();
    if (controller_) {
        QObject::disconnect(controller_.get(), nullptr, this, nullptr);
        QObject::disconnect(&controller_->Selection(), nullptr, this, nullptr);
        controller_->AssignPage = nullptr;
        controller_->ShowHint = nullptr;
        controller_->FileChooser = nullptr;
        controller_->ChartWindow = nullptr;
        controller_->ChartReload = nullptr;
        controller_->MeterSettingsDialog = nullptr;
        // A running walk starts no further node.
        controller_->Walk.State.StopRequest = true;
    }
    // The pages end their workers while the controller still receives
    // their calls; then the views let go of the controller's models.
    for (TBaseFrame* page : pages_) page->StopAndWait();
    // Hidden while whole: hiding lays a page out, which asks it for texts.
    for (TBaseFrame* page : pages_) page->hide();
    if (MeterTree) MeterTree->setModel(nullptr);
    if (LogStringGrid) LogStringGrid->setModel(nullptr);
    controller_.reset();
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
    connect(AboutAction, &QAction::triggered, this, [this] {
        TAboutDialog about(this, Scale());
        about.exec();
    });
    connect(LogClearAction, &QAction::triggered, this, &TMainForm::LogClearActionExecute);
    connect(LogCopyAction, &QAction::triggered, this, &TMainForm::LogCopyActionExecute);
    connect(LogCopyAllAction, &QAction::triggered, this, &TMainForm::LogCopyAllActionExecute);
    connect(LogShowAction, &QAction::triggered, this, &TMainForm::LogShowActionExecute);
    connect(TraceHDLCAction, &QAction::toggled, this, [&c](bool on) { c.Host().SetTraceHDLC(on); });
    connect(TraceDLMSAction, &QAction::toggled, this, [&c](bool on) { c.Host().SetTraceDLMS(on); });
    connect(ExpandAction, &QAction::triggered, this, &TMainForm::ExpandAll);
    connect(CollapseAction, &QAction::triggered, this, [this] { MeterTree->collapseAll(); });
    // Menu items and shortcuts take no keys; the tool buttons do.
    connect(ReadParamAction, &QAction::triggered, this, [&c] { c.StartRead(false); });
    connect(CycleParamAction, &QAction::triggered, this, [&c] { c.StartRead(true); });
    connect(WriteParamAction, &QAction::triggered, this, [&c] {
        c.Flags.Parameterizing = false;
        c.StartWrite();
    });
    connect(ConnectAction, &QAction::triggered, this, [this] { ConnectActionExecute(ConnectAction); });
    connect(ParamParamAction, &QAction::triggered, this, [this] { RunParamDialog(this, *controller_, Scale()); });
    connect(StopAction, &QAction::triggered, this, &TMainForm::StopActionExecute);
    connect(ReadObjectListAction, &QAction::triggered, this, [&c] { c.ReadObjectList(true); });
    connect(ReadScalerUnitAction, &QAction::triggered, this, [&c] { c.ReadObjectList(false); });
    connect(SaveCfgAction, &QAction::triggered, this, [&c] { c.PageCommand(TPageCommand::SaveCfg); });
    connect(LoadCfgAction, &QAction::triggered, this, [&c] { c.PageCommand(TPageCommand::LoadCfg); });
    connect(SaveTxtAction, &QAction::triggered, this, [&c] { c.PageCommand(TPageCommand::SaveTxt); });
    connect(SaveXlsAction, &QAction::triggered, this, [&c] { c.PageCommand(TPageCommand::SaveXls); });
    connect(GraphAction, &QAction::triggered, this, [&c] { c.PageCommand(TPageCommand::Graph); });
    connect(PrintAction, &QAction::triggered, this, [&c] { c.PageCommand(TPageCommand::Print); });
    ReadBtn = ButtonAction(ReadParamAction, &TMainForm::ReadBtnClick);
    CycleReadBtn = ButtonAction(CycleParamAction, &TMainForm::CycleReadBtnClick);
    WriteBtn = ButtonAction(WriteParamAction, &TMainForm::WriteBtnClick);
}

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

namespace {
TWalkKeys KeysHeld() {
    const Qt::KeyboardModifiers m = QGuiApplication::keyboardModifiers();
    return WalkKeysFrom(m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier), m.testFlag(Qt::ShiftModifier));
}
}  // namespace

void TMainForm::ReadBtnClick() { controller_->StartRead(false, KeysHeld()); }

void TMainForm::CycleReadBtnClick() { controller_->StartRead(true, KeysHeld()); }

void TMainForm::WriteBtnClick() {
    controller_->Flags.Parameterizing = false;
    controller_->StartWrite(KeysHeld());
}

void TMainForm::ConnectActionExecute(QObject* sender) {
    // The toggle button is down after a click that asks to connect.
    if (sender) controller_->Actions.ConnectDown = ConnectAction->isChecked();
    controller_->ConnectCommand(sender != nullptr);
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
    ToolPanel->addActions({ConnectAction, ReadBtn, CycleReadBtn, WriteBtn, ParamParamAction, StopAction});
    ToolPanel->addSeparator();
    ToolPanel->addActions({SaveCfgAction, LoadCfgAction, SaveTxtAction, SaveXlsAction, GraphAction, PrintAction});
    ToolPanel->addSeparator();
    ToolPanel->addActions({ExpandAction, CollapseAction});
    ToolPanel->addSeparator();
    ToolPanel->addActions({AboutAction, ExitAction});
}

void TMainForm::BuildCentral() {
    TMainController& c = *controller_;
    MeterTree = new TMeterTreeView(c);
    MeterTree->setObjectName("MeterTree");
    MeterTree->setItemDelegate(new TMeterTreeDelegate(MeterTree, c.TreeModel()));
    connect(MeterTree, &QTreeView::expanded, this, [this, &c](const QModelIndex& index) {
        if (!MayExpandNode(c.TreeModel().NodeOf(index))) MeterTree->collapse(index);
    });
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
    TSettingsValues& v = values_;
    if (!v.HasPlace) {
        // A first start: a size that suits the screen.
        const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s) {
            const QRect area = s->availableGeometry();
            PlaceOnFirstStart(v, TScreenArea{area.left(), area.top(), area.width(), area.height()}, c.Scale);
        }
    }
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(255, 255, 128));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);
    for (int i = 0; i < 5; ++i) ScaleActions[i]->setChecked(kScaleValues[i] == c.Scale);

    FitToScreen({v.Left, v.Top, v.Width, v.Height});
    storedState_ = v.State;
    const int tree = std::min(v.TreeSplitter, width());
    TreeSplitter->setSizes({tree, std::max(1, width() - tree)});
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
    ErrorPanel->setFixedWidth((controller_->ErrorPanelOn ? 15000 : 1000) / s);
    ServerAddressEdit->setMinimumWidth(QFontMetrics(f).horizontalAdvance("999999") + ScaledSize(24, s));
}

void TMainForm::OnScaleChanged(int oldScale, int newScale) {
    for (int i = 0; i < 5; ++i) ScaleActions[i]->setChecked(kScaleValues[i] == newScale);
    ApplyScaleToWidgets();
    // Every page built so far, shown or not, and every open window of the
    // program take the new scale by the rules they were built with.
    for (TBaseFrame* page : pages_) page->SetScale(newScale);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<TScalable*>(w); window && w != this) window->SetScale(newScale);
    // The window keeps its look: it grows or shrinks by the ratio, as far
    // as the screen allows, and so do the tree beside the pages and the log
    // below them.
    if (oldScale > 0 && !isMaximized()) {
        const QRect g = geometry();
        FitToScreen({g.left(), g.top(), g.width() * oldScale / newScale, g.height() * oldScale / newScale});
    }
    if (oldScale > 0) {
        for (QSplitter* splitter : {TreeSplitter, LogSplitter}) {
            QList<int> sizes = splitter->sizes();
            if (sizes.size() < 2) continue;
            const int first = splitter == LogSplitter ? 1 : 0;  // the log is the lower part
            const int total = sizes[0] + sizes[1];
            sizes[first] = std::min(total, sizes[first] * oldScale / newScale);
            sizes[1 - first] = total - sizes[first];
            splitter->setSizes(sizes);
        }
    }
}

void TMainForm::FitToScreen(const TWindowRect& wanted) {
    const int scale = controller_->Scale;
    const QSize minimum(ScaledSize(kDesignWidth, scale), ScaledSize(kDesignHeight, scale));
    std::vector<TWindowRect> areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) areas.push_back(RectOf(primary->availableGeometry()));
    for (QScreen* screen : screens)
        if (screen != primary) areas.push_back(RectOf(screen->availableGeometry()));
    const TSettingsValues first;
    const TWindowRect r =
        FitWindowRect(wanted, areas, {first.Left, first.Top, first.Width, first.Height}, minimum.width(),
                      minimum.height());
    // On a screen smaller than the minimum the window takes the whole area.
    setMinimumSize(std::min(minimum.width(), r.Width), std::min(minimum.height(), r.Height));
    setGeometry(r.Left, r.Top, r.Width, r.Height);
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
    if (treeChanging_) return;
    treeChanging_ = true;
    try {
        TMeterNode* node = controller_->FocusedNode();
        controller_->ApplySelection();
        TProfileElement* profile = node ? node->Data.Profile : nullptr;
        if (!profile || node->Data.Kind == kNodeFolder) {
            PortFastPanel->hide();
            AddressFastPanel->hide();
            FastPanel->hide();
            ShownPage = nullptr;
            ShowEmptyPanel();
            treeChanging_ = false;
            return;
        }
        const uint8_t media = profile->CommunicationMedia;
        const bool port = media == 0 || media == 2;
        const bool address = port || media == 1;
        PortFastPanel->setVisible(port);
        AddressFastPanel->setVisible(address);
        FastPanel->setVisible(port || address);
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

        // The node's page, made on first need.
        TBaseFrame* before = ShownPage;
        if (!node->Data.Page) AssignPage(node);
        TBaseFrame* page = node->Data.Page;
        if (!page) {
            ShownPage = nullptr;
            ShowEmptyPanel();
        } else {
            page->SetNode(node);
            ShownPage = page;
            ShowPageWidget(page);
            page->UpdateView(node);
        }
        if (before && before != ShownPage) before->hide();
    } catch (const std::exception&) {
    }
    treeChanging_ = false;
}

void TMainForm::ApplyActionStates() {
    const TActionStates& a = controller_->Actions;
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
    for (const auto& [action, on] : states) action->setEnabled(on);
    {
        const QSignalBlocker block(ConnectAction);
        ConnectAction->setChecked(a.ConnectDown);
    }
    for (QWidget* w : {static_cast<QWidget*>(cbComName), static_cast<QWidget*>(ComNameLabel),
                       static_cast<QWidget*>(ServerAddressEdit), static_cast<QWidget*>(ServerAddressLabel)})
        w->setEnabled(a.FastPanel);
}

void TMainForm::ExpandAll() {
    TMeterTreeModel& m = controller_->TreeModel();
    controller_->Tree().ForEach([&](TMeterNode* node) {
        if (MayExpandNode(node)) MeterTree->expand(m.IndexOf(node));
    });
}

// ---------------------------------------------------------------- pages

TBaseFrame* TMainForm::MakePage(int key, bool object) {
    const TPageMaker maker = object ? ObjectPageMaker(key) : NodePageMaker(key);
    if (!maker) return nullptr;
    TBaseFrame* page = maker(FrameStack, Scale());
    if (!page) return nullptr;
    pages_.push_back(page);
    FrameStack->addWidget(page);
    page->hide();
    return page;
}

void TMainForm::AssignPage(TMeterNode* node) {
    if (!node || node->IsRoot()) return;
    TMeterNodeData& d = node->Data;
    const auto shared = [&](TBaseFrame*& page, int kind) {
        if (!page) page = MakePage(kind, false);
        if (!page) return;
        page->SetNode(node);
        d.Page = page;
    };
    switch (d.Kind) {
    case kNodeMeter:
        shared(MeterProfilePage, kNodeMeter);
        return;
    case kNodeObjectList:
        shared(ObjectListPage, kNodeObjectList);
        return;
    case kNodeObject:
        AssignObjectPage(node);
        return;
    case kNodeAttribute:
    case kNodeMethod: {
        TMeterNode* object = ::FindObjectNode(node);
        if (!object) return;
        d.Page = object->Data.Page ? object->Data.Page : AssignObjectPage(object);
        return;
    }
    default:
        if (!IsFrameKind(d.Kind)) return;
        if (TBaseFrame* page = MakePage(d.Kind, false)) {
            d.Page = page;
            page->SetNode(node);
        }
    }
}

TBaseFrame* TMainForm::AssignObjectPage(TMeterNode* objectNode) {
    if (!objectNode) return nullptr;
    TDLMSObjectElement* element = objectNode->Data.ObjectElement();
    if (!element) return nullptr;
    const int classId = element->GetClassId();
    // A class without a page of its own shares the page of every other class.
    const int key = HasOwnObjectPage(classId) ? classId : -1;
    TBaseFrame*& page = ObjectPages[key];
    if (!page) page = MakePage(key, true);
    objectNode->Data.Page = page;
    return page;
}

TBaseFrame* TMainForm::ActiveFrame() const { return dynamic_cast<TBaseFrame*>(controller_->ActiveFrame); }

void TMainForm::OnNodesDeleting(TMeterNode* subtree) {
    for (TBaseFrame* page : pages_) page->ForgetNodes(subtree);
    if (ShownPage && !ShownPage->Node) {
        ShownPage = nullptr;
        ShowEmptyPanel();
    }
}

std::string TMainForm::ChooseFile(int kind, const std::string& title) {
    const auto k = static_cast<TFileKind>(kind);
    QFileDialog dialog(this, QString::fromStdString(title), QString::fromStdString(controller_->ProgramFolder));
    switch (k) {
    case TFileKind::Txt:
        dialog.setNameFilter("*.TXT (*.txt)");
        dialog.setDefaultSuffix("txt");
        break;
    case TFileKind::Xls:
        dialog.setNameFilter("*.XLSX (*.xlsx)");
        dialog.setDefaultSuffix("xlsx");
        break;
    case TFileKind::SaveCfg:
    case TFileKind::LoadCfg:
        dialog.setNameFilter("*.CFG (*.cfg)");
        dialog.setDefaultSuffix("cfg");
        break;
    }
    if (k == TFileKind::LoadCfg) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
}

// ---------------------------------------------------------------- hint window

void TMainForm::ShowHintText(const std::string& text) {
    // Hint lines end with a carriage return: each one a line of the window.
    QString lines = QString::fromStdString(text);
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (lines.endsWith(QLatin1Char('\n'))) lines.chop(1);
    if (lines.isEmpty()) {
        HideHintText();
        return;
    }
    HintTimer->stop();
    if (!HintWindow) {
        HintWindow = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        HintWindow->setObjectName("HintWindow");
        HintWindow->setTextFormat(Qt::PlainText);
        HintWindow->setMargin(2);
        HintWindow->setFrameShape(QFrame::Box);
        HintWindow->setPalette(QToolTip::palette());
        HintWindow->setAutoFillBackground(true);
    }
    QFont f = HintWindow->font();
    f.setPointSize(HintFontPoints(Scale()));
    HintWindow->setFont(f);
    HintWindow->setText(lines);
    HintWindow->adjustSize();
    // Below the cursor's hot spot by half a cursor's height.
    HintWindow->move(QCursor::pos() + QPoint(0, 16));
    HintWindow->show();
    HintTimer->start();
}

void TMainForm::HideHintText() {
    if (!HintWindow) return;
    if (HintTimer) HintTimer->stop();
    HintWindow->hide();
    HintWindow->deleteLater();
    HintWindow = nullptr;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == LedPanel) {
            if (TMeterNode* node = controller_->ActiveShowNode()) controller_->FocusNode(node);
            return true;
        }
        if (watched == ErrorPanel) {
            const auto* m = static_cast<QMouseEvent*>(event);
            controller_->ErrorPanelDoubleClick(m->modifiers().testFlag(Qt::ControlModifier));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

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

// ---------------------------------------------------------------- activation

std::vector<QWidget*> WindowsToBringUp(const QWidget* main) {
    std::vector<QWidget*> windows;
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* w : QApplication::topLevelWidgets()) {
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
        if (RaiseWindow)
            RaiseWindow(w);
        else
            w->raise();
    }
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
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
    // The meters' connections are released off the window thread; the
    // window waits for them, still handling its events.
    setEnabled(false);
    c.ReleaseAllClients();
    event->accept();
}
