// The meter settings dialog: Protocol and Frames pages (see Dlg_connection.h).
#include "Dlg_connection.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

#include "Cosem_classes.h"
#include "Device.h"
#include "Dialog_boxes.h"
#include "Dialog_icons.h"
#include "Dialog_layout.h"
#include "Dialog_texts.h"
#include "Dlg_edit_frame.h"
#include "Dlg_edit_frame_param.h"
#include "Frame_tree_model.h"
#include "Logical_name.h"
#include "Number_edit.h"
#include "Scale.h"
#include "Zcomport.h"

namespace {

// Q and S convert between std::string and QString as UTF-8, through QString::fromStdString and
// toStdString.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// A sunken frame used as a separator: HLine between grid rows, VLine between toolbar groups.
QFrame* Line(QWidget* parent, QFrame::Shape shape) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Label keys of the numeric edits.
const char* NumberKey(TNumberField f) { return NumberFieldInfo(f).LabelKey; }

// The frame tree's highlight colour is set for both the Active and Inactive palette groups, so the
// selected row looks the same after focus leaves the tree.
const QColor kFocusColour(145, 194, 234);

}  // namespace

// ---------------------------------------------------------------- tree view

TFrameTreeView::TFrameTreeView(QWidget* parent) : QTreeView(parent) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // During a drag, hovering over a collapsed frame for 700 ms opens it, so a node can be dropped
    // among its children.
    setAutoExpandDelay(700);
}

void TFrameTreeView::startDrag(Qt::DropActions supportedActions) {
    // A drag starts only while Ctrl is held; a plain press-and-move just changes the selection.
    if (!(QApplication::keyboardModifiers() & Qt::ControlModifier)) return;
    QTreeView::startDrag(supportedActions);
}

bool TFrameTreeView::Accepts(const QDropEvent* event) const {
    // A drop is allowed only from this same view, with Ctrl still held, over a row, and while a
    // current row exists; that current row is the node being moved.
    return event->source() == this && (event->modifiers() & Qt::ControlModifier) &&
           indexAt(event->position().toPoint()).isValid() && currentIndex().isValid();
}

void TFrameTreeView::dragEnterEvent(QDragEnterEvent* event) {
    // Drags coming from other widgets or applications are refused at entry, so no move events
    // follow for them.
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QTreeView::dragEnterEvent(event);
}

void TFrameTreeView::dragMoveEvent(QDragMoveEvent* event) {
    // The base call runs first so the indicator is drawn, and only then is the event refused when
    // Accepts fails.
    QTreeView::dragMoveEvent(event);  // draws the drop indicator
    if (!Accepts(event)) event->ignore();
}

void TFrameTreeView::dropEvent(QDropEvent* event) {
    // Acceptance, indicator position and target are read before the drag state is reset below.
    const bool accepted = Accepts(event);
    // Where the pointer was relative to the row, as the last move showed it.
    const DropIndicatorPosition where = dropIndicatorPosition();
    const QModelIndex target = indexAt(event->position().toPoint());
    // The base dropEvent is never called, so the view does its cleanup itself: stops auto-scroll,
    // leaves the drag state and repaints to erase the indicator.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    // OnViewport means the pointer was over empty space, which has no target node.
    if (!accepted || where == QAbstractItemView::OnViewport) {
        event->ignore();
        return;
    }
    // AboveItem maps to Above, BelowItem to Below, and anything else (OnItem) to On.
    const TDropMode mode = where == QAbstractItemView::AboveItem   ? TDropMode::Above
                           : where == QAbstractItemView::BelowItem ? TDropMode::Below
                                                                   : TDropMode::On;
    // The move is the dialog's; the model gets no drop of its own.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // BuildFramesPage connects this signal to DropNode, which makes the move in frameTree_.
    emit nodeDropped(target, mode);
}

// ---------------------------------------------------------------- dialog

TConnectionDialog::TConnectionDialog(QWidget* owner, int scale) : QDialog(owner), Scale(NormalizeScale(scale)) {
    setObjectName(QStringLiteral("ConnectionForm"));
    // Frame and parameter editors run through RunEditor; it defaults to a modal exec and can be
    // replaced so the editors run some other way.
    RunEditor = [](QDialog& editor) { return editor.exec(); };

    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* nameLabel = new QLabel(this);
    // Labels are registered by text key so that ApplyTexts can set their captions and
    // ApplyEnabling can find them.
    labels_["ConnectionForm/ProfileNameLabelCaption"] = nameLabel;
    ProfileNameEdit = new QLineEdit(QStringLiteral("Default"), this);
    ProfileNameEdit->setObjectName(QStringLiteral("ProfileNameEdit"));
    auto* idLabel = new QLabel(QStringLiteral("ID:"), this);
    cbDeviceID = new QComboBox(this);
    cbDeviceID->setObjectName(QStringLiteral("cbDeviceID"));
    // The device ID is editable, and NoInsert keeps typed text as edit text only, without adding
    // it to the list.
    cbDeviceID->setEditable(true);
    cbDeviceID->setInsertPolicy(QComboBox::NoInsert);
    top->addWidget(nameLabel);
    top->addWidget(ProfileNameEdit, 3);
    top->addSpacing(12);
    top->addWidget(idLabel);
    top->addWidget(cbDeviceID, 2);
    main->addLayout(top);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setTabPosition(QTabWidget::West);
    ParamsTabSheet = new QWidget(PageControl);
    FramesTabSheet = new QWidget(PageControl);
    PageControl->addTab(ParamsTabSheet, QString());
    PageControl->addTab(FramesTabSheet, QString());
    main->addWidget(PageControl, 1);
    // Both pages are built before the ports are listed and the texts applied, because cbComName,
    // the labels and the buttons those steps use are created here.
    BuildProtocolPage(ParamsTabSheet);
    BuildFramesPage(FramesTabSheet);
    main->addLayout(MakeButtonRow(this, EnterBtn, CancelBtn));

    // The serial ports of the machine; the first one is chosen.
    std::vector<std::string> ports;
    EnumComPorts(ports);
    for (const std::string& p : ports) cbComName->addItem(Q(p));
    if (cbComName->count() > 0) cbComName->setCurrentIndex(0);
    PageControl->setCurrentIndex(0);
    // Device IDs come from gDevice's names; with no gDevice the list stays empty and only typed
    // text is possible.
    if (gDevice)
        for (int i = 0; i < gDevice->GetCount(); ++i) cbDeviceID->addItem(Q(gDevice->GetName(i)));
    // ApplyTexts fills the scheme list that WriteForm later indexes. FillAuthenticationItems marks
    // entries for the default shown_. UpdateCommands disables the frame commands while the tree is
    // empty.
    ApplyTexts();
    FillAuthenticationItems(shown_);
    UpdateCommands();
    // 651 by 446 is the size before ApplyScale adapts the dialog to Scale.
    resize(651, 446);
    ApplyScale(this, Scale);
}

TConnectionDialog::~TConnectionDialog() = default;

QLabel* TConnectionDialog::Label(const std::string& key) const {
    auto it = labels_.find(key);
    // Null for a key that was never registered through labels_.
    return it == labels_.end() ? nullptr : it->second;
}

void TConnectionDialog::BuildProtocolPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);
    // Each caption label goes into labels_ under its key; registering the same key again would
    // replace the earlier entry in the map.
    auto label = [this, page](const std::string& key) {
        auto* l = new QLabel(page);
        labels_[key] = l;
        return l;
    };
    auto lineEdit = [page](const char* name) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto combo = [page](const char* name, const std::vector<std::string>& items) {
        auto* c = new QComboBox(page);
        c->setObjectName(QString::fromLatin1(name));
        for (const auto& i : items) c->addItem(QString::fromStdString(i));
        return c;
    };
    // Every numeric edit is created up front in TNumberField order, with the up-down range from
    // its field info. Its object name is the label key after the first '/', so a key "Form/X"
    // names the edit "X".
    for (int i = 0; i < static_cast<int>(TNumberField::Count); ++i) {
        const auto f = static_cast<TNumberField>(i);
        const TNumberFieldInfo& info = NumberFieldInfo(f);
        auto* e = new TNumberEdit(page, false, info.UpDownMin, info.UpDownMax);
        e->setObjectName(QString::fromLatin1(info.LabelKey).section('/', 1));
        NumberEdits[static_cast<size_t>(i)] = e;
    }
    // Left and right pairs of a row.
    int row = 0;
    // pair and numbers share row through the capture. Logical column 0 uses grid columns 0 and 1,
    // and column 1 uses grid columns 2 and 3; only numbers advances row itself.
    auto pair = [&](int column, QWidget* l, QWidget* control) {
        grid->addWidget(l, row, column * 2);
        grid->addWidget(control, row, column * 2 + 1);
    };
    auto numbers = [&](TNumberField left, TNumberField right) {
        pair(0, label(NumberKey(left)), Number(left));
        pair(1, label(NumberKey(right)), Number(right));
        ++row;
    };

    ManufacturerIDEdit = lineEdit("ManufacturerIDEdit");
    MeterSerNumEdit = lineEdit("MeterSerNumEdit");
    pair(0, label("ConnectionForm/ManufacturerIDLabelCaption"), ManufacturerIDEdit);
    pair(1, label("ConnectionForm/MeterSerNumLabelCaption"), MeterSerNumEdit);
    ++row;

    cbMedia = combo("cbMedia", kMediaItems);
    cbMedia->setCurrentIndex(1);
    cbAssociation = combo("cbAssociation", kAssociationItems);
    // Association stays disabled; ApplyEnabling disables it again each time.
    cbAssociation->setEnabled(false);
    pair(0, label("ConnectionForm/MediaLabelCaption"), cbMedia);
    pair(1, label("ConnectionForm/AssociationLabelCaption"), cbAssociation);
    ++row;

    auto* start = new QWidget(page);
    auto* startRow = new QHBoxLayout(start);
    startRow->setContentsMargins(0, 0, 0, 0);
    StartGroup = new QButtonGroup(this);
    rbDLMS = new QRadioButton(QStringLiteral("DLMS"), start);
    rbDirectHDLC = new QRadioButton(QStringLiteral("DIRECT_HDLC"), start);
    rbModeE = new QRadioButton(QStringLiteral("MODE_E"), start);
    rbWakeUpModeE = new QRadioButton(QStringLiteral("WAKEUP_MODE_E"), start);
    // Button ids 0 to 3 follow the order DLMS, DIRECT_HDLC, MODE_E, WAKEUP_MODE_E. These ids are
    // the form's StartProtocol values, read back through checkedId and set through button(id).
    int id = 0;
    for (QRadioButton* b : {rbDLMS, rbDirectHDLC, rbModeE, rbWakeUpModeE}) {
        StartGroup->addButton(b, id++);
        startRow->addWidget(b);
    }
    rbDLMS->setObjectName(QStringLiteral("rbDLMS"));
    rbDirectHDLC->setObjectName(QStringLiteral("rbDirectHDLC"));
    rbModeE->setObjectName(QStringLiteral("rbModeE"));
    rbWakeUpModeE->setObjectName(QStringLiteral("rbWakeUpModeE"));
    startRow->addStretch(1);
    rbDirectHDLC->setChecked(true);
    grid->addWidget(label("ConnectionForm/StartProtocolLabelCaption"), row, 0);
    // The start-protocol buttons span grid columns 1 to 3.
    grid->addWidget(start, row, 1, 1, 3);
    ++row;

    cbAuthentication = combo("cbAuthentication", kAuthenticationItems);
    cbPasswordRequest = new QCheckBox(page);
    cbPasswordRequest->setObjectName(QStringLiteral("cbPasswordRequest"));
    PasswordEdit = lineEdit("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    pair(0, label("ConnectionForm/AuthenticationLabelCaption"), cbAuthentication);
    auto* request = new QHBoxLayout;
    request->addWidget(cbPasswordRequest);
    request->addStretch(1);
    request->addWidget(label("ConnectionForm/PasswordLabelCaption"));
    // The password-request box and the password label share grid column 2 of this row, with the
    // password edit in column 3.
    grid->addLayout(request, row, 2);
    grid->addWidget(PasswordEdit, row, 3);
    ++row;

    cbWithCipher = new QCheckBox(page);
    cbWithCipher->setObjectName(QStringLiteral("cbWithCipher"));
    // Ciphering is shown but never enabled here or in ApplyEnabling.
    cbWithCipher->setEnabled(false);
    grid->addWidget(label("ConnectionForm/EncryptionLabelCaption"), row, 0);
    grid->addWidget(cbWithCipher, row, 1, 1, 3);
    ++row;

    // The scheme list starts empty; ApplyTexts fills it with translated texts from kSchemeKeys.
    cbScheme = combo("cbScheme", {});
    pair(0, label("ConnectionForm/ClientAddressLabelCaption"), Number(TNumberField::ClientAddress));
    pair(1, label("ConnectionForm/SchemeLabelCaption"), cbScheme);
    ++row;
    numbers(TNumberField::ServerAddress, TNumberField::ServerPhysicalAddress);
    grid->addWidget(Line(page, QFrame::HLine), row++, 0, 1, 4);

    cbComName = combo("cbComName", {});
    // The port name is editable, so a port the machine did not list can still be typed.
    cbComName->setEditable(true);
    cbComName->setInsertPolicy(QComboBox::NoInsert);
    cbComBaudrate = combo("cbComBaudrate", kBaudItems);
    cbComBaudrate->setCurrentIndex(6);
    cbComDatabits = combo("cbComDatabits", kDataBitsItems);
    cbComDatabits->setCurrentIndex(3);
    cbComParity = combo("cbComParity", kParityItems);
    cbComStopbits = combo("cbComStopbits", kStopBitsItems);
    cbUseTibenPorts = new QCheckBox(QStringLiteral("TIBEN"), page);
    cbUseTibenPorts->setObjectName(QStringLiteral("cbUseTibenPorts"));
    auto* serial = new QHBoxLayout;
    serial->addWidget(cbComName, 3);
    // The casts give the initializer list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(cbComBaudrate), static_cast<QWidget*>(cbComDatabits),
                       static_cast<QWidget*>(cbComParity), static_cast<QWidget*>(cbComStopbits)})
        serial->addWidget(w, 1);
    serial->addWidget(cbUseTibenPorts);
    grid->addWidget(label("ConnectionForm/SerialPortLabelCaption"), row, 0);
    grid->addLayout(serial, row, 1, 1, 3);
    ++row;

    ModemInitEdit = lineEdit("ModemInitEdit");
    ModemDialEdit = lineEdit("ModemDialEdit");
    pair(0, label("ConnectionForm/ModemInitLabelCaption"), ModemInitEdit);
    pair(1, label("ConnectionForm/ModemDialLabelCaption"), ModemDialEdit);
    ++row;
    IPAddressEdit = lineEdit("IPAddressEdit");
    pair(0, label("ConnectionForm/IPAddressLabelCaption"), IPAddressEdit);
    pair(1, label(NumberKey(TNumberField::IPPort)), Number(TNumberField::IPPort));
    ++row;
    numbers(TNumberField::CosemTxBufSize, TNumberField::CosemRxBufSize);
    numbers(TNumberField::HDLCTxBufSize, TNumberField::HDLCRxBufSize);
    numbers(TNumberField::HDLCTxWindow, TNumberField::HDLCRxWindow);
    grid->addWidget(Line(page, QFrame::HLine), row++, 0, 1, 4);
    numbers(TNumberField::InterframeTimeout, TNumberField::InactivityTimeout);
    numbers(TNumberField::ResponseTimeout, TNumberField::DiscToNDMTimeout);
    pair(0, label(NumberKey(TNumberField::RepeateAttempts)), Number(TNumberField::RepeateAttempts));
    ++row;
    // A stretching empty last row keeps the rows at the top, and columns 1 and 3 (the controls)
    // take any extra width.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // activated and idClicked fire only on user action, not on setCurrentIndex or setChecked, so
    // filling the widgets from code never runs UpdateControls.
    connect(cbMedia, &QComboBox::activated, this, [this] { UpdateControls(); });
    connect(cbAuthentication, &QComboBox::activated, this, [this] { UpdateControls(); });
    connect(StartGroup, &QButtonGroup::idClicked, this, [this] { UpdateControls(); });
}

void TConnectionDialog::BuildFramesPage(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(2, 2, 2, 2);
    auto* tools = new QHBoxLayout;
    tools->setSpacing(1);
    auto tool = [&](const char* name, TToolIcon icon) {
        // Each tool button is created at the dialog's scale and appended to the toolbar in call
        // order.
        QToolButton* b = MakeToolButton(page, name, icon, Scale);
        tools->addWidget(b);
        return b;
    };
    auto gap = [&] { tools->addWidget(Line(page, QFrame::VLine)); };
    ExpandBtn = tool("ExpandBtn", TToolIcon::Expand);
    CollapseBtn = tool("CollapseBtn", TToolIcon::Collapse);
    gap();
    AddFrameBtn = tool("AddFrameBtn", TToolIcon::AddFrame);
    InsertFrameBtn = tool("InsertFrameBtn", TToolIcon::InsertFrame);
    EditFrameBtn = tool("EditFrameBtn", TToolIcon::EditFrame);
    DelFrameBtn = tool("DelFrameBtn", TToolIcon::DelFrame);
    gap();
    AddParamBtn = tool("AddParamBtn", TToolIcon::AddParam);
    EditParamBtn = tool("EditParamBtn", TToolIcon::EditParam);
    DelParamBtn = tool("DelParamBtn", TToolIcon::DelParam);
    tools->addStretch(1);
    column->addLayout(tools);

    FrameTree = new TFrameTreeView(page);
    FrameTree->setObjectName(QStringLiteral("FrameTree"));
    // The model shows and changes the dialog's own frameTree_; the view never owns the frame data.
    model_ = new TFrameTreeModel(frameTree_, this);
    FrameTree->setModel(model_);
    FrameTree->setSelectionMode(QAbstractItemView::SingleSelection);
    FrameTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    FrameTree->setContextMenuPolicy(Qt::CustomContextMenu);
    FrameTree->setUniformRowHeights(true);
    FrameTree->setAllColumnsShowFocus(true);
    // Icons are 16 pixels scaled to Scale, the same factor the tool buttons use.
    FrameTree->setIconSize(QSize(ScaledSize(16, Scale), ScaledSize(16, Scale)));
    QPalette palette = FrameTree->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, kFocusColour);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    FrameTree->setPalette(palette);
    // The design widths, widened where a caption would not fit.
    const int widths[] = {200, 140, 100, 45, 140};
    for (int i = 0; i < 5; ++i) {
        const QString caption = model_->headerData(i, Qt::Horizontal).toString();
        // The header font is scaled as the widget fonts are, so the measured caption width matches
        // what is drawn.
        QFont font = FrameTree->header()->font();
        ScaleFont(font, Scale);
        const int fit = QFontMetrics(font).horizontalAdvance(caption) + ScaledSize(16, Scale);
        // Width is the larger of the scaled design width and the caption plus a scaled padding of
        // 16. For column 3, designed at 45, a caption 60 wide gets 60 plus the scaled 16 whenever
        // that exceeds the scaled 45.
        FrameTree->header()->resizeSection(i, std::max(ScaledSize(widths[i], Scale), fit));
    }
    FrameTree->header()->setStretchLastSection(true);
    FrameTree->header()->setSectionsClickable(true);
    column->addWidget(FrameTree, 1);

    FramePopupMenu = new QMenu(this);
    // Actions start without text; ApplyTexts gives them the same texts as the matching button
    // hints.
    AddParamMenuItem = FramePopupMenu->addAction(QString());
    EditParamMenuItem = FramePopupMenu->addAction(QString());
    DelParamMenuItem = FramePopupMenu->addAction(QString());
    FramePopupMenu->addSeparator();
    AddFrameMenuItem = FramePopupMenu->addAction(QString());
    InsertFrameMenuItem = FramePopupMenu->addAction(QString());
    EditFrameMenuItem = FramePopupMenu->addAction(QString());
    DelFrameMenuItem = FramePopupMenu->addAction(QString());

    // Each command gets one toolbar button and one popup item that call the same member function.
    auto both = [this](QToolButton* b, QAction* a, void (TConnectionDialog::*command)()) {
        connect(b, &QToolButton::clicked, this, [this, command] { (this->*command)(); });
        connect(a, &QAction::triggered, this, [this, command] { (this->*command)(); });
    };
    both(AddFrameBtn, AddFrameMenuItem, &TConnectionDialog::AddFrameMenuItemClick);
    both(InsertFrameBtn, InsertFrameMenuItem, &TConnectionDialog::InsertFrameMenuItemClick);
    both(EditFrameBtn, EditFrameMenuItem, &TConnectionDialog::EditFrameMenuItemClick);
    both(DelFrameBtn, DelFrameMenuItem, &TConnectionDialog::DelFrameMenuItemClick);
    both(AddParamBtn, AddParamMenuItem, &TConnectionDialog::AddParamMenuItemClick);
    both(EditParamBtn, EditParamMenuItem, &TConnectionDialog::EditParamMenuItemClick);
    both(DelParamBtn, DelParamMenuItem, &TConnectionDialog::DelParamMenuItemClick);
    connect(ExpandBtn, &QToolButton::clicked, FrameTree, &QTreeView::expandAll);
    connect(CollapseBtn, &QToolButton::clicked, FrameTree, &QTreeView::collapseAll);
    connect(FrameTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // While Updating, model resets and re-expansion can move the view's current row;
                // those changes are ignored so they do not overwrite frameTree_'s current node.
                if (Updating) return;
                frameTree_.SetCurrent(model_->NodeAt(current));
                UpdateCommands();
            });
    connect(FrameTree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        TFrameNodeData* node = model_->NodeAt(index);
        // A double-click edits only a parameter; on a frame the view's own expand or collapse
        // applies.
        if (node && node->IsParam()) EditParamMenuItemClick();
    });
    connect(FrameTree, &QWidget::customContextMenuRequested, this, &TConnectionDialog::ShowFramePopup);
    // Clicking a column header clears the selection and the current node, so frame commands that
    // need no node apply.
    connect(FrameTree->header(), &QHeaderView::sectionClicked, this, [this] { SelectNode(nullptr); });
    connect(FrameTree, &TFrameTreeView::nodeDropped, this, [this](const QModelIndex& target, TDropMode mode) {
        // The dragged node is frameTree_'s current node, kept in step with the view's current row
        // by the currentChanged handler.
        DropNode(frameTree_.Current(), model_->NodeAt(target), mode);
    });
}

void TConnectionDialog::ApplyTexts() {
    setWindowTitle(Q(DlgText("ConnectionForm/Caption")));
    PageControl->setTabText(0, Q(DlgText("ConnectionForm/ParamsTabSheetCaption")));
    PageControl->setTabText(1, Q(DlgText("ConnectionForm/FramesTabSheetCaption")));
    // Every registered label takes its caption from DlgLabel of its own key.
    for (auto& [key, l] : labels_) l->setText(Q(DlgLabel(key)));
    // This must follow the loop: the password label sits after the password-request box on one
    // row, so its caption is rewritten with a "/ " prefix.
    if (QLabel* l = Label("ConnectionForm/PasswordLabelCaption")) l->setText(Q("/ " + DlgLabel("ConnectionForm/PasswordLabelCaption")));
    cbPasswordRequest->setText(Q(DlgText("ConnectionForm/PasswordRequestCaption")));
    // Ciphering is not carried out: the box says so and cannot be changed.
    cbWithCipher->setText(Q(DlgText("Interface/UnsupportedCipheringText")));
    // Refilling the scheme list resets the choice to the first item, so texts must be applied
    // before WriteForm sets the form's scheme.
    cbScheme->clear();
    for (const std::string& key : kSchemeKeys) cbScheme->addItem(Q(DlgText(key)));
    cbScheme->setCurrentIndex(0);
    const std::pair<QToolButton*, const char*> hints[] = {
        {ExpandBtn, "Common/ExpandBtnHint"},
        {CollapseBtn, "Common/CollapseBtnHint"},
        {AddFrameBtn, "ConnectionForm/AddFrameBtnHint"},
        {InsertFrameBtn, "ConnectionForm/InsertFrameBtnHint"},
        {EditFrameBtn, "ConnectionForm/EditFrameBtnHint"},
        {DelFrameBtn, "ConnectionForm/DelFrameBtnHint"},
        {AddParamBtn, "ConnectionForm/AddParamBtnHint"},
        {EditParamBtn, "ConnectionForm/EditParamBtnHint"},
        {DelParamBtn, "ConnectionForm/DelParamBtnHint"},
    };
    for (const auto& [button, key] : hints) button->setToolTip(Q(DlgText(key)));
    const std::pair<QAction*, const char*> items[] = {
        {AddParamMenuItem, "ConnectionForm/AddParamBtnHint"},   {EditParamMenuItem, "ConnectionForm/EditParamBtnHint"},
        {DelParamMenuItem, "ConnectionForm/DelParamBtnHint"},   {AddFrameMenuItem, "ConnectionForm/AddFrameBtnHint"},
        {InsertFrameMenuItem, "ConnectionForm/InsertFrameBtnHint"}, {EditFrameMenuItem, "ConnectionForm/EditFrameBtnHint"},
        {DelFrameMenuItem, "ConnectionForm/DelFrameBtnHint"},
    };
    // The popup items reuse the hint keys of the matching toolbar buttons as their texts.
    for (const auto& [action, key] : items) action->setText(Q(DlgText(key)));
    EnterBtn->setText(Q(DlgText("Common/BtnOKText")));
    CancelBtn->setText(Q(DlgText("Common/BtnCancelText")));
}

void TConnectionDialog::FillAuthenticationItems(const TConnectionForm& form) {
    // No signal of the box reaches its handlers while item texts and states change.
    const QSignalBlocker block(cbAuthentication);
    // When the box's model is not a QStandardItemModel the cast gives null; then only the texts
    // are set, with no enabling or tooltips.
    auto* items = qobject_cast<QStandardItemModel*>(cbAuthentication->model());
    const std::string unsupported = DlgText("Interface/UnsupportedText");
    const QString why = Q(DlgText("Interface/UnsupportedAuthenticationText"));
    for (int i = 0; i < static_cast<int>(kAuthenticationItems.size()); ++i) {
        std::string text = kAuthenticationItems[static_cast<size_t>(i)];
        // Higher authentication levels get the translated unsupported word in brackets after their
        // name, and a tooltip explaining why.
        if (IsHigherAuthentication(i)) text += " (" + unsupported + ")";
        cbAuthentication->setItemText(i, Q(text));
        if (!items) continue;
        if (QStandardItem* item = items->item(i)) {
            // AuthenticationSelectable decides per form whether the user can pick an entry. A
            // disabled entry can still be selected from code, as WriteForm does right after this
            // call.
            item->setEnabled(AuthenticationSelectable(form, i));
            if (IsHigherAuthentication(i)) item->setToolTip(why);
        }
    }
}

void TConnectionDialog::WriteForm(const TConnectionForm& f) {
    // No handler runs while the widgets take the form's values; SetProfile runs UpdateControls
    // once they are all in.
    const QSignalBlocker b1(cbMedia), b2(cbAuthentication), b3(StartGroup);
    ProfileNameEdit->setText(Q(f.ProfileName));
    cbDeviceID->setEditText(Q(f.DeviceID));
    ManufacturerIDEdit->setText(Q(f.ManufacturerID));
    MeterSerNumEdit->setText(Q(f.MeterSerNum));
    cbMedia->setCurrentIndex(f.Media);
    // A StartProtocol with no matching button id leaves the radio buttons as they were.
    if (QAbstractButton* b = StartGroup->button(f.StartProtocol)) b->setChecked(true);
    cbAssociation->setCurrentIndex(f.Association);
    // The entries are re-enabled for this form before its authentication is selected.
    FillAuthenticationItems(f);
    cbAuthentication->setCurrentIndex(f.Authentication);
    PasswordEdit->setText(Q(f.Password));
    cbPasswordRequest->setChecked(f.PasswordRequest);
    cbWithCipher->setChecked(f.WithCipher);
    cbScheme->setCurrentIndex(f.Scheme);
    // An exact, case-sensitive match selects a listed port. The edit text is then set anyway, so a
    // port missing from the list still shows.
    const int port = cbComName->findText(Q(f.ComPort), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (port >= 0) cbComName->setCurrentIndex(port);
    cbComName->setEditText(Q(f.ComPort));
    // The baud list is replaced by the form's own items before its index is applied.
    cbComBaudrate->clear();
    for (const std::string& item : f.BaudItems) cbComBaudrate->addItem(Q(item));
    cbComBaudrate->setCurrentIndex(f.Baud);
    cbComDatabits->setCurrentIndex(f.DataBits);
    cbComParity->setCurrentIndex(f.Parity);
    cbComStopbits->setCurrentIndex(f.StopBits);
    cbUseTibenPorts->setChecked(f.UseTibenPorts);
    ModemInitEdit->setText(Q(f.ModemInit));
    ModemDialEdit->setText(Q(f.ModemDial));
    IPAddressEdit->setText(Q(f.IPAddress));
    for (int i = 0; i < static_cast<int>(TNumberField::Count); ++i) {
        const auto field = static_cast<TNumberField>(i);
        TNumberEdit* e = Number(field);
        e->setText(Q(f.Number(field)));
        // The up-down position follows the text; non-numeric text gives position 0 through toInt.
        e->SetPosition(e->text().toInt());
    }
}

TConnectionForm TConnectionDialog::ReadForm() const {
    TConnectionForm f;
    f.ProfileName = S(ProfileNameEdit->text());
    f.DeviceID = S(cbDeviceID->currentText());
    f.ManufacturerID = S(ManufacturerIDEdit->text());
    f.MeterSerNum = S(MeterSerNumEdit->text());
    f.Media = cbMedia->currentIndex();
    // checkedId is -1 when no button is checked; this is clamped to 0, the first protocol.
    f.StartProtocol = std::max(StartGroup->checkedId(), 0);
    f.Association = cbAssociation->currentIndex();
    f.Authentication = cbAuthentication->currentIndex();
    // StoredAuthentication has no widget; it is carried over from the form last shown.
    f.StoredAuthentication = shown_.StoredAuthentication;
    f.PasswordRequest = cbPasswordRequest->isChecked();
    f.Password = S(PasswordEdit->text());
    f.WithCipher = cbWithCipher->isChecked();
    f.Scheme = cbScheme->currentIndex();
    f.ComPort = S(cbComName->currentText());
    f.BaudItems.clear();
    // The whole baud list is read back, so the items WriteForm put in return unchanged.
    for (int i = 0; i < cbComBaudrate->count(); ++i) f.BaudItems.push_back(S(cbComBaudrate->itemText(i)));
    f.Baud = cbComBaudrate->currentIndex();
    f.DataBits = cbComDatabits->currentIndex();
    f.Parity = cbComParity->currentIndex();
    f.StopBits = cbComStopbits->currentIndex();
    f.UseTibenPorts = cbUseTibenPorts->isChecked();
    f.ModemInit = S(ModemInitEdit->text());
    f.ModemDial = S(ModemDialEdit->text());
    f.IPAddress = S(IPAddressEdit->text());
    for (int i = 0; i < static_cast<int>(TNumberField::Count); ++i)
        f.Number(static_cast<TNumberField>(i)) = S(NumberEdits[static_cast<size_t>(i)]->text());
    return f;
}

void TConnectionDialog::UpdateControls() {
    // UpdateEnabling may change the form's start protocol along with the enabling. Only that
    // change is written back to the widgets, with the radio set silently, before the enabling is
    // applied.
    TConnectionForm f = ReadForm();
    const int start = f.StartProtocol;
    UpdateEnabling(f, enabling_);
    if (f.StartProtocol != start) {
        const QSignalBlocker block(StartGroup);
        StartGroup->button(f.StartProtocol)->setChecked(true);
    }
    ApplyEnabling();
}

void TConnectionDialog::ApplyEnabling() {
    const TConnectionEnabling& e = enabling_;
    rbModeE->setEnabled(e.ModeEButtons);
    rbWakeUpModeE->setEnabled(e.ModeEButtons);
    // EnableWithLabel turns a control and its caption label on or off together.
    EnableWithLabel(MeterSerNumEdit, Label("ConnectionForm/MeterSerNumLabelCaption"), e.MeterSerNum);
    EnableWithLabel(cbComName, Label("ConnectionForm/SerialPortLabelCaption"), e.SerialPort);
    cbUseTibenPorts->setEnabled(e.UseTibenPorts);
    for (QWidget* w : {cbComBaudrate, cbComDatabits, cbComParity, cbComStopbits}) w->setEnabled(e.LineSettings);
    EnableWithLabel(ModemInitEdit, Label("ConnectionForm/ModemInitLabelCaption"), e.Modem);
    EnableWithLabel(ModemDialEdit, Label("ConnectionForm/ModemDialLabelCaption"), e.Modem);
    EnableWithLabel(IPAddressEdit, Label("ConnectionForm/IPAddressLabelCaption"), e.IP);
    EnableWithLabel(Number(TNumberField::IPPort), Label(NumberKey(TNumberField::IPPort)), e.IP);
    EnableWithLabel(Number(TNumberField::InterframeTimeout), Label(NumberKey(TNumberField::InterframeTimeout)),
                    e.Interframe);
    EnableWithLabel(PasswordEdit, Label("ConnectionForm/PasswordLabelCaption"), e.Password);
    cbPasswordRequest->setEnabled(e.Password);
    for (TNumberField f : {TNumberField::HDLCTxBufSize, TNumberField::HDLCRxBufSize, TNumberField::HDLCTxWindow,
                           TNumberField::HDLCRxWindow})
        EnableWithLabel(Number(f), Label(NumberKey(f)), e.HDLC);
    // Association and ciphering stay disabled whatever the enabling says.
    cbAssociation->setEnabled(false);
    cbWithCipher->setEnabled(false);
}

void TConnectionDialog::SetProfile(TProfileElement* profile) {
    Profile = profile;
    // With a null profile only the pointer is stored; the widgets and frame tree keep their
    // content.
    if (!profile) return;
    // shown_ keeps the form as loaded, which is also where ReadForm takes StoredAuthentication
    // from.
    ProfileToForm(*profile, shown_);
    WriteForm(shown_);
    // Updating holds while the tree is rebuilt, so current-row changes caused by the model reset
    // are ignored.
    Updating = true;
    model_->Change([&] { frameTree_.Build(profile->Frames); });
    Updating = false;
    UpdateControls();
    SelectNode(nullptr);
    UpdateCommands();
}

uint16_t TConnectionDialog::GetProfile(TProfileElement* profile) {
    if (!profile) return 0;
    TConnectionForm f = ReadForm();
    // When FormToProfile refuses the form the result is 0, and the frames are not stored.
    if (!FormToProfile(f, *profile, nullptr)) return 0;
    {
        // The lists show what was stored for a choice they lacked.
        const QSignalBlocker b1(cbMedia), b2(StartGroup);
        cbMedia->setCurrentIndex(f.Media);
        cbScheme->setCurrentIndex(f.Scheme);
        // button(f.StartProtocol) is used directly, so StartProtocol must be a valid id 0 to 3
        // here.
        StartGroup->button(f.StartProtocol)->setChecked(true);
    }
    // kSettingsStored is always set on success; kFramesStored is added only when the tree was
    // changed, and then the profile's frames are cleared and rewritten from the tree.
    uint16_t result = kSettingsStored;
    if (frameTree_.Changed()) {
        profile->Frames.Clear();
        frameTree_.Store(profile->Frames);
        result |= kFramesStored;
    }
    return result;
}

void TConnectionDialog::accept() {
    TFormProblem problem;
    // A form that fails the check keeps the dialog open: the Params page is shown, the error
    // reported, and focus goes to the failing numeric edit with its text selected, or otherwise to
    // the port box.
    if (!CheckConnectionForm(ReadForm(), &problem)) {
        PageControl->setCurrentWidget(ParamsTabSheet);
        ShowDialogError(this, DlgText("Common/ErrorText"), problem.Message);
        if (problem.What == TFormProblem::Number) {
            Number(problem.Field)->Edit()->setFocus();
            Number(problem.Field)->Edit()->selectAll();
        } else {
            cbComName->setFocus();
        }
        return;
    }
    QDialog::accept();
}

void TConnectionDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each time the dialog is shown, the frame tree starts with no selection and every frame
    // collapsed, and typing goes to the profile name.
    SelectNode(nullptr);
    FrameTree->collapseAll();
    ProfileNameEdit->setFocus();
}

// ---------------------------------------------------------------- frames page

template <class F>
auto TConnectionDialog::ChangeTree(F change) {
    // The open frames stay open; the tree's current node is selected again.
    std::set<const TFrameNodeData*> open;
    // Expanded rows are collected by node pointer over the whole tree before the change, since
    // model indexes do not survive the model reset.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model_->rowCount(parent); ++r) {
            const QModelIndex i = model_->index(r, 0, parent);
            if (FrameTree->isExpanded(i)) open.insert(model_->NodeAt(i));
            walk(i);
        }
    };
    walk(QModelIndex());
    Updating = true;
    // The change runs inside the model's Change, and its result goes back to the caller.
    auto result = model_->Change([&] { return change(); });
    // Nodes still present are reopened; new nodes stay collapsed and deleted ones drop out.
    std::function<void(const QModelIndex&)> reopen = [&](const QModelIndex& parent) {
        for (int r = 0; r < model_->rowCount(parent); ++r) {
            const QModelIndex i = model_->index(r, 0, parent);
            if (open.count(model_->NodeAt(i))) FrameTree->expand(i);
            reopen(i);
        }
    };
    reopen(QModelIndex());
    Updating = false;
    // The change may move the tree's current node, so the view is re-synced to it and its parents
    // expanded.
    SelectNode(frameTree_.Current());
    return result;
}

void TConnectionDialog::SelectNode(TFrameNodeData* node) {
    QItemSelectionModel* selection = FrameTree->selectionModel();
    if (!node) {
        selection->clearSelection();
        // NoUpdate leaves no current row without selecting anything.
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        frameTree_.SetCurrent(nullptr);
        UpdateCommands();
        return;
    }
    // Every ancestor is expanded so the row is visible before it is selected and scrolled to.
    for (const TFrameNodeData* p = node->Parent; p; p = p->Parent) FrameTree->expand(model_->IndexOf(p));
    const QModelIndex index = model_->IndexOf(node);
    // Setting the current row emits currentChanged, which when not Updating also sets frameTree_'s
    // current node; it is set explicitly below in case Updating is true.
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FrameTree->scrollTo(index);
    frameTree_.SetCurrent(node);
    UpdateCommands();
}

void TConnectionDialog::UpdateCommands() {
    const TFrameCommands c = frameTree_.Commands();
    const std::pair<QToolButton*, QAction*> pairs[] = {
        {AddFrameBtn, AddFrameMenuItem}, {InsertFrameBtn, InsertFrameMenuItem}, {EditFrameBtn, EditFrameMenuItem},
        {DelFrameBtn, DelFrameMenuItem}, {AddParamBtn, AddParamMenuItem},       {EditParamBtn, EditParamMenuItem},
        {DelParamBtn, DelParamMenuItem},
    };
    // The flags follow the order of pairs. A forbidden command disables its button and hides its
    // popup item.
    const bool on[] = {c.AddFrame, c.InsertFrame, c.EditFrame, c.DelFrame, c.AddParam, c.EditParam, c.DelParam};
    for (size_t i = 0; i < std::size(pairs); ++i) {
        pairs[i].first->setEnabled(on[i]);
        pairs[i].second->setVisible(on[i]);
    }
}

void TConnectionDialog::ShowFramePopup(const QPoint& pos) {
    const QModelIndex index = FrameTree->indexAt(pos);
    // The row under the pointer becomes current first, so the popup's visible items, set through
    // UpdateCommands, fit that row.
    SelectNode(model_->NodeAt(index));
    FramePopupMenu->popup(FrameTree->viewport()->mapToGlobal(pos));
}

void TConnectionDialog::AddFrame(bool insert) {
    TFrameNodeData* current = frameTree_.Current();
    // Adding or inserting needs no current node or a frame; with a parameter current nothing
    // happens.
    if (current && !current->IsFrame()) return;
    TEditFrameDialog editor(this, Scale);
    editor.setWindowTitle(Q(DlgText(insert ? "ConnectionForm/InsertFrameBtnHint" : "ConnectionForm/AddFrameBtnHint")));
    // The editor starts from the current frame's name and type; without one, the name is the type
    // list's current text.
    if (current) {
        editor.SetName(Q(current->Title));
        editor.SetType(current->Number);
    } else {
        editor.SetName(editor.cbType->currentText());
    }
    // A cancelled editor leaves the tree unchanged.
    if (RunEditor(editor) != QDialog::Accepted) return;
    // The insert flag chooses between inserting at the current frame and adding.
    ChangeTree([&] { return frameTree_.AddFrame(S(editor.Name()), editor.GetType(), insert); });
}

void TConnectionDialog::AddFrameMenuItemClick() { AddFrame(false); }

void TConnectionDialog::InsertFrameMenuItemClick() { AddFrame(true); }

void TConnectionDialog::EditFrameMenuItemClick() {
    TFrameNodeData* current = frameTree_.Current();
    if (!current || !current->IsFrame()) return;
    TEditFrameDialog editor(this, Scale);
    editor.setWindowTitle(Q(DlgText("ConnectionForm/EditFrameBtnHint")));
    editor.SetName(Q(current->Title));
    editor.SetType(current->Number);
    if (RunEditor(editor) != QDialog::Accepted) return;
    ChangeTree([&] { return frameTree_.EditFrame(S(editor.Name()), editor.GetType()); });
}

void TConnectionDialog::DelFrameMenuItemClick() {
    TFrameNodeData* current = frameTree_.Current();
    if (!current || !current->IsFrame()) return;
    // Deletion asks first, naming the frame by its title.
    if (!AskDialogQuestion(this, DlgText("Common/WarningText"),
                           DlgText("ConnectionForm/DelFrameText") + " '" + current->Title + "' ?"))
        return;
    ChangeTree([&] { return frameTree_.DeleteFrame(); });
}

void TConnectionDialog::PrepareParamDialog(TEditFrameParamDialog& editor) {
    editor.cbObisEdit->clear();
    // OBIS choices come from the profile's object list, or from ObisItems with null when no
    // profile is set.
    for (const std::string& obis : ObisItems(Profile ? &Profile->ObjectList : nullptr))
        editor.cbObisEdit->addItem(Q(obis));
    TFrameNodeData* current = frameTree_.Current();
    // With a current node, the column list is filled, sorted and left with no selected item, so
    // its edit text stays empty unless a parameter sets it.
    if (current) {
        editor.cbColumnEdit->clear();
        for (const std::string& column : frameTree_.ColumnItems()) editor.cbColumnEdit->addItem(Q(column));
        editor.cbColumnEdit->model()->sort(0);
        editor.cbColumnEdit->setCurrentIndex(-1);
    }
    if (current && current->IsParam()) {
        editor.NameEdit->setText(Q(current->Title));
        editor.cbObisEdit->setEditText(Q(LogicalNameToStr(current->LogicalName.data())));
        editor.SelectClass(GetCosemClassIndex(current->ClassId));
        editor.AttributeEdit->setText(QString::number(current->Number));
        editor.cbColumnEdit->setEditText(Q(current->Column));
        // Format bits under kParamFormatMask are shifted down by 8 to give the octet-string format
        // index, so a masked value of 0x0200 selects index 2.
        editor.cbOctetStringFormat->setCurrentIndex((current->Format & kParamFormatMask) >> 8);
    } else {
        // A new parameter starts with the OBIS text 0-0:0.0.0*0.
        editor.cbObisEdit->setEditText(QStringLiteral("0-0:0.0.0*0"));
    }
}

void TConnectionDialog::AddParamMenuItemClick() {
    TFrameNodeData* current = frameTree_.Current();
    // A parameter can be added only with a current node that is either a parameter or a frame
    // whose type FrameTypeHasParams allows.
    if (!current || (current->IsFrame() && !FrameTypeHasParams(current->Number))) return;
    TEditFrameParamDialog editor(this, Scale, Profile);
    editor.setWindowTitle(Q(DlgText("ConnectionForm/AddParamBtnHint")));
    PrepareParamDialog(editor);
    if (RunEditor(editor) != QDialog::Accepted) return;
    ChangeTree([&] { return frameTree_.AddParam(editor.Values()); });
}

void TConnectionDialog::EditParamMenuItemClick() {
    TFrameNodeData* current = frameTree_.Current();
    if (!current || !current->IsParam()) return;
    TEditFrameParamDialog editor(this, Scale, Profile);
    editor.setWindowTitle(Q(DlgText("ConnectionForm/EditParamBtnHint")));
    PrepareParamDialog(editor);
    if (RunEditor(editor) != QDialog::Accepted) return;
    ChangeTree([&] { return frameTree_.EditParam(editor.Values()); });
}

void TConnectionDialog::DelParamMenuItemClick() {
    TFrameNodeData* current = frameTree_.Current();
    if (!current || !current->IsParam()) return;
    if (!AskDialogQuestion(this, DlgText("Common/WarningText"),
                           DlgText("ConnectionForm/DelParamText") + " '" + current->Title + "' ?"))
        return;
    ChangeTree([&] { return frameTree_.DeleteParam(); });
}

void TConnectionDialog::DropNode(TFrameNodeData* dragged, TFrameNodeData* target, TDropMode mode) {
    if (!dragged || !target) return;
    ChangeTree([&] {
        // The dragged node is made current inside the change, so ChangeTree selects it again
        // wherever Drop puts it.
        frameTree_.SetCurrent(dragged);
        return frameTree_.Drop(dragged, target, mode);
    });
}
