// The "Parameterize" dialog (see Dlg_param.h).
#include "Dlg_param.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "Dialog_hints.h"
#include "Dialog_texts.h"
#include "Scale.h"
#include "Shell_icons.h"
#include "Zcomport.h"

namespace {

// Converts the host's and runner's std::string texts to QString for the grid, the labels and the
// picker.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Design sizes (at scale 100).
constexpr int kDesignWidth = 440;
constexpr int kDesignHeight = 400;
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 310;
// The tool panel's height and the buttons' size are fixed, taken from these values through
// ScaledSize.
constexpr int kToolPanelHeight = 50;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 40;
// This is the smallest width of the number column; ApplySizes widens it to fit "96" in the bold
// header font.
constexpr int kNumberWidth = 20;
// This is the smallest width of the port column; ApplySizes widens it to the longest port text, up
// to a scaled 180.
constexpr int kPortWidth = 60;

// Turns PlaceCellLook's logical backgrounds into colours. The fixed, grid and info backgrounds
// follow the palette, while the off, success and error states use fixed RGB colours. Any other
// value falls back to the palette's base colour.
QColor Background(TPlaceBackground b, const QPalette& palette) {
    switch (b) {
    case TPlaceBackground::Fixed: return palette.color(QPalette::Button);
    case TPlaceBackground::Grid: return palette.color(QPalette::Base);
    case TPlaceBackground::InfoBk: return palette.color(QPalette::ToolTipBase);
    case TPlaceBackground::OffHatch: return QColor(255, 224, 224);
    case TPlaceBackground::Success: return QColor(0, 255, 0);
    case TPlaceBackground::Error: return QColor(255, 0, 0);
    }
    return palette.color(QPalette::Base);
}

// Normal text follows the palette; the off, busy and error fonts use fixed grey, yellow and white.
QColor FontColour(TPlaceFont f, const QPalette& palette) {
    switch (f) {
    case TPlaceFont::Normal: return palette.color(QPalette::Text);
    case TPlaceFont::Off: return QColor(192, 192, 192);
    case TPlaceFont::Busy: return QColor(255, 255, 0);
    case TPlaceFont::OnError: return QColor(255, 255, 255);
    }
    return palette.color(QPalette::Text);
}

}  // namespace

// ---------------------------------------------------------------- the grid

TPlaceGridModel::TPlaceGridModel(IParamHost& host, const TParamRunner& runner, QObject* parent)
    : QAbstractTableModel(parent), host_(host), runner_(runner) {}

// rows_ is the clamped place count cached by Reset, so the row count changes only when Reset runs.
int TPlaceGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

// The three columns are the place number, the port and the state text.
int TPlaceGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

// Row r shows place r + 1, since places count from 1. StateRole carries the host's raw state for
// the delegate.
QVariant TPlaceGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) return {};
    const int place = index.row() + 1;
    if (role == StateRole) return host_.PlaceState(place);
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return QString::number(place);
        case 1: return Q(host_.PlacePort(place));
        // Column 2 shows the runner's state text for the place.
        default: return Q(runner_.StateText(place));
        }
    }
    // A long error text that the cell cuts off can be read in full.
    if (role == Qt::ToolTipRole && index.column() == 2) return PlainToolTip(Q(runner_.StateText(place)));
    return {};
}

// Only horizontal display headers have text: a number mark, "Port", and a blank state column.
QVariant TPlaceGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case 0: return QStringLiteral("\u2116");
    case 1: return QStringLiteral("Port");
    default: return QString();
    }
}

// The count is clamped between begin and end, so the view sees the new row count. For example, a
// host count of -3 gives no rows, and a count above kParamPlaceLimit gives kParamPlaceLimit rows.
void TPlaceGridModel::Reset() {
    beginResetModel();
    rows_ = std::clamp(host_.PlaceCount(), 0, kParamPlaceLimit);
    endResetModel();
}

// Repaints every cell without changing the row count; an empty grid emits nothing. It is used for
// state changes during a batch and after clicks.
void TPlaceGridModel::Refresh() {
    if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, 2));
}

// The delegate draws each cell itself. PlaceCellLook chooses the background, font, boldness and
// centring from the column, the place number, the raw state and whether the cell has text.
void TPlaceGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const int32_t state = index.data(TPlaceGridModel::StateRole).toInt();
    const TPlaceCellLook look = PlaceCellLook(index.column(), index.row() + 1, state, !text.isEmpty());
    const QRect r = option.rect;
    p->save();
    p->fillRect(r, Background(look.Background, option.palette));
    // The off background gets a grid of slightly darker lines every 4 pixels over the fill.
    if (look.Background == TPlaceBackground::OffHatch) {
        p->setPen(QColor(255, 208, 208));
        for (int y = r.top(); y <= r.bottom(); y += 4) p->drawLine(r.left(), y, r.right(), y);
        for (int x = r.left(); x <= r.right(); x += 4) p->drawLine(x, r.top(), x, r.bottom());
    }
    QFont f = option.font;
    f.setBold(look.Bold);
    p->setFont(f);
    // Left-aligned text is inset 2 pixels from the cell edge.
    const QRect textRect = look.Centered ? r : r.adjusted(2, 0, 0, 0);
    const int flags = static_cast<int>((look.Centered ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter) |
                      Qt::TextSingleLine;
    // The text is cut on the right to fit the cell; the tooltip in data() gives the full state
    // text.
    const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, textRect.width());
    if (look.Font == TPlaceFont::Busy) {
        // Yellow on the light fixed colour reads only with a dark edge.
        p->setPen(QColor(96, 96, 96));
        p->drawText(textRect.translated(1, 1), flags, shown);
    }
    p->setPen(FontColour(look.Font, option.palette));
    p->drawText(textRect, flags, shown);
    // Restoring the painter keeps the pen and font changes from reaching the next cell drawn with
    // it.
    p->restore();
}

// ---------------------------------------------------------------- the dialog

TParamDialog::TParamDialog(QWidget* owner, IParamHost& host) : QDialog(owner), host_(host), runner_(host) {
    setObjectName(QStringLiteral("ParamForm"));
    // The model reads host_ and runner_ by reference; runner_ was built from host_ in the
    // initializer list.
    model_ = new TPlaceGridModel(host_, runner_, this);

    ToolPanel = new QWidget(this);
    ToolPanel->setObjectName(QStringLiteral("ToolPanel"));
    auto* tools = new QHBoxLayout(ToolPanel);
    PlaceLabel = new QLabel(ToolPanel);
    PlaceLabel->setObjectName(QStringLiteral("PlaceLabel"));
    PlaceLabel->setTextFormat(Qt::PlainText);
    PlaceEdit = new QSpinBox(ToolPanel);
    PlaceEdit->setObjectName(QStringLiteral("PlaceEdit"));
    // Any number may be typed; the count shown is clamped at once.
    PlaceEdit->setRange(0, 999);
    // With keyboard tracking each keystroke emits valueChanged, not only the end of editing.
    PlaceEdit->setKeyboardTracking(true);
    PlaceLabel->setBuddy(PlaceEdit);
    StartBtn = new QPushButton(ToolPanel);
    StartBtn->setObjectName(QStringLiteral("StartBtn"));
    StartBtn->setIcon(ShellIcon(QStringLiteral("write")));
    StopBtn = new QPushButton(ToolPanel);
    StopBtn->setObjectName(QStringLiteral("StopBtn"));
    StopBtn->setIcon(ShellIcon(QStringLiteral("stop")));
    // Enter belongs to the port picker, never to a button.
    for (QPushButton* b : {StartBtn, StopBtn}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    tools->addWidget(PlaceLabel);
    tools->addWidget(PlaceEdit);
    tools->addSpacing(16);
    tools->addWidget(StartBtn);
    tools->addWidget(StopBtn);
    tools->addStretch(1);

    StringGrid = new QTableView(this);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->setModel(model_);
    // The delegate paints every cell. The view has no selection and no editing, so clicks act only
    // through the event filter.
    StringGrid->setItemDelegate(new TPlaceGridDelegate(StringGrid));
    StringGrid->verticalHeader()->hide();
    StringGrid->setSelectionMode(QAbstractItemView::NoSelection);
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid->setWordWrap(false);
    StringGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    QHeaderView* header = StringGrid->horizontalHeader();
    // ApplySizes sets fixed widths for the number and port columns; the state column stretches
    // over the rest.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(true);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    // Mouse presses on both the cells and the header come to eventFilter, which turns them into
    // StringGridMouseDown calls.
    StringGrid->viewport()->installEventFilter(this);
    header->viewport()->installEventFilter(this);

    // The port picker lives on the grid's viewport and stays hidden until a port cell is
    // double-clicked. StringGridTopLeftChanged then lays it over that cell.
    ComboBox = new QComboBox(StringGrid->viewport());
    ComboBox->setObjectName(QStringLiteral("ComboBox"));
    ComboBox->setEditable(true);
    // With NoInsert, typed ports are not added to the list; CommitPicker still reads the typed
    // text through currentText.
    ComboBox->setInsertPolicy(QComboBox::NoInsert);
    ComboBox->hide();
    // The combo and its line edit send their keys through eventFilter, which takes Enter and
    // Escape.
    ComboBox->installEventFilter(this);
    if (ComboBox->lineEdit()) ComboBox->lineEdit()->installEventFilter(this);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(ToolPanel);
    main->addWidget(StringGrid, 1);

    // Every change of the text counts, an emptied edit among them; the
    // arrows change the value without touching the edit's signals.
    connect(PlaceEdit, &QSpinBox::valueChanged, this, [this] { PlaceEditChange(); });
    if (auto* edit = PlaceEdit->findChild<QLineEdit*>())
        connect(edit, &QLineEdit::textChanged, this, [this] { PlaceEditChange(); });
    connect(StartBtn, &QPushButton::clicked, this, [this] { StartBtnClick(); });
    connect(StopBtn, &QPushButton::clicked, this, [this] { StopBtnClick(); });
    // Scrolling and column resizing move the port cell, so each of them re-places an open picker.
    connect(StringGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { StringGridTopLeftChanged(); });
    connect(StringGrid->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { StringGridTopLeftChanged(); });
    connect(header, &QHeaderView::sectionResized, this, [this] { StringGridTopLeftChanged(); });
    // Changed repaints the grid; Ended restores the buttons and completes a pending close. The
    // destructor clears both callbacks, so the runner holds none into a dialog being destroyed.
    runner_.Changed = [this] { model_->Refresh(); };
    runner_.Ended = [this] { BatchEnded(); };

    ApplyTexts();
    // The dialog starts at scale 100. FormCreate then fills the port list and applies the place
    // count.
    ScaleBy(100);
    FormCreate();
}

TParamDialog::~TParamDialog() {
    runner_.Changed = nullptr;
    runner_.Ended = nullptr;
}

void TParamDialog::ApplyTexts() {
    setWindowTitle(Q(DlgText("ParamForm/Caption")));
    PlaceLabel->setText(Q(DlgLabel("ParamForm/PlaceLabelCaption")));
    StartBtn->setText(Q(DlgText("ParamForm/StartBtnCaption")));
    StopBtn->setText(Q(DlgText("ParamForm/StopBtnCaption")));
}

// Stop starts disabled because no batch runs yet. The ports come from EnumComPorts, and the first
// one is selected when there is any. The closing PlaceEditChange applies the shown count, resets
// the grid and sizes the columns.
void TParamDialog::FormCreate() {
    StopBtn->setEnabled(false);
    std::vector<std::string> ports;
    EnumComPorts(ports);
    for (const std::string& port : ports) ComboBox->addItem(Q(port));
    if (ComboBox->count() > 0) ComboBox->setCurrentIndex(0);
    ShowPlaceCount();
    PlaceEditChange();
}

// Writes the host's count back with updating_ set, so the valueChanged and textChanged signals
// this causes are ignored by PlaceEditChange instead of recursing. For example, with a count of 12
// and an emptied edit, the value may still be 12, so only the text is restored to "12".
void TParamDialog::ShowPlaceCount() {
    const int count = host_.PlaceCount();
    updating_ = true;
    if (PlaceEdit->value() != count) PlaceEdit->setValue(count);
    // The value may be unchanged while the text was cleared or out of range.
    if (PlaceEdit->text() != QString::number(count))
        if (auto* edit = PlaceEdit->findChild<QLineEdit*>()) edit->setText(QString::number(count));
    updating_ = false;
}

// Normalizes the percent and scales the application font. It then recomputes all sizes and resizes
// to the scaled design size, 440 by 400 at scale 100.
void TParamDialog::ScaleBy(int scalePercent) {
    scale_ = NormalizeScale(scalePercent);
    // From the application's font: an owner's font may be scaled already.
    QFont f = QApplication::font();
    ScaleFont(f, scale_);
    setFont(f);
    ApplySizes();
    resize(ScaledSize(kDesignWidth, scale_), ScaledSize(kDesignHeight, scale_));
}

// Recomputes every size from scale_ and the current fonts. It runs again after place count and
// port changes, because the port column's width depends on the port texts.
void TParamDialog::ApplySizes() {
    const int s = scale_;
    setMinimumSize(ScaledSize(kMinWidth, s), ScaledSize(kMinHeight, s));
    ToolPanel->setFixedHeight(ScaledSize(kToolPanelHeight, s));
    const int icon = ScaledSize(24, s);
    for (QPushButton* b : {StartBtn, StopBtn}) {
        b->setFixedSize(ScaledSize(kButtonWidth, s), ScaledSize(kButtonHeight, s));
        b->setIconSize(QSize(icon, icon));
    }
    QFont bold = font();
    bold.setBold(true);
    StringGrid->horizontalHeader()->setFont(bold);
    // The picker writes a little smaller than the dialog; its height is the rows' height.
    QFont small = font();
    // The picker font is 10/12 of the dialog font, by point size when one is set and else by pixel
    // size with a floor of 1. For example, 12 pt becomes 10 pt and 1 px stays 1 px.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 10 / 12);
    else if (small.pixelSize() > 0)
        small.setPixelSize(std::max(1, small.pixelSize() * 10 / 12));
    ComboBox->setFont(small);
    // The row height is the picker's own size hint, so the shown picker covers exactly one cell.
    const int rowHeight = ComboBox->sizeHint().height();
    StringGrid->verticalHeader()->setMinimumSectionSize(1);
    StringGrid->verticalHeader()->setDefaultSectionSize(rowHeight);
    // The number column is at least the scaled 20, and wide enough for "96" in bold plus 6 pixels.
    StringGrid->horizontalHeader()->resizeSection(0, std::max(ScaledSize(kNumberWidth, s),
                                                              QFontMetrics(bold).horizontalAdvance(QStringLiteral("96")) + 6));
    // The port column fits the longest port known (a device path is wider
    // than "COMn").
    QFontMetrics fm(font());
    int port = ScaledSize(kPortWidth, s);
    // Each port text adds 10 pixels of padding. For example, at scale 100 a port 35 pixels wide
    // gives max(60, 45) = 60; the cap of a scaled 180 keeps a long device path from crowding out
    // the state column.
    auto fit = [&](const QString& text) { port = std::max(port, fm.horizontalAdvance(text) + 10); };
    for (int p = 1; p <= host_.PlaceCount(); ++p) fit(Q(host_.PlacePort(p)));
    port = std::min(port, ScaledSize(180, s));
    StringGrid->horizontalHeader()->resizeSection(1, port);
    int list = 0;
    // The drop-down list is widened to its longest item plus 30 pixels, whatever the cell's width.
    for (int i = 0; i < ComboBox->count(); ++i)
        list = std::max(list, QFontMetrics(small).horizontalAdvance(ComboBox->itemText(i)) + 30);
    ComboBox->view()->setMinimumWidth(list);
    // New column widths may have moved the picker's cell, so an open picker is placed again.
    StringGridTopLeftChanged();
}

void TParamDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A resize can move the port cell too, so an open picker is placed again.
    StringGridTopLeftChanged();
}

void TParamDialog::SetRunning(bool running) {
    // While running, Start and the place count are locked and only Stop is enabled.
    StartBtn->setEnabled(!running);
    PlaceEdit->setEnabled(!running);
    StopBtn->setEnabled(running);
}

// ---------------------------------------------------------------- handlers

void TParamDialog::PlaceEditChange() {
    // Changes that ShowPlaceCount makes itself are ignored.
    if (updating_) return;
    // An open picker is stored first, while its place still exists under the old count.
    CommitPicker();
    // The text is parsed rather than the spin value, so an emptied edit counts too. ShowPlaceCount
    // then shows whatever count the host kept.
    host_.SetPlaceCount(PlaceCountFromText(PlaceEdit->text().toStdString()));
    ShowPlaceCount();
    model_->Reset();
    ApplySizes();
}

// Row 0 is the header and row n ≥ 1 is place n. A double click on a place's port cell opens the
// picker. A click on the number column toggles every place from the header, or one place's state
// from its row. Other clicks only repaint.
void TParamDialog::StringGridMouseDown(int row, int column, bool doubleClick) {
    if (row < 0 || column < 0) return;
    if (doubleClick && row >= 1 && column == 1) {
        OpenPicker(row);
        return;
    }
    if (column == 0) {
        if (row == 0)
            TogglePlaces(host_);
        else
            host_.SetPlaceState(row, ToggledPlaceState(host_.PlaceState(row)));
    }
    model_->Refresh();
    StringGrid->viewport()->update();
}

// Places outside 1..PlaceCount are ignored. The current port is selected when it matches a list
// item exactly, case included; otherwise it is put into the edit text as it is, so a port missing
// from the enumerated list is kept.
void TParamDialog::OpenPicker(int place) {
    if (place < 1 || place > host_.PlaceCount()) return;
    PickerPlace = place;
    const QString text = Q(host_.PlacePort(place));
    const int i = ComboBox->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i >= 0)
        ComboBox->setCurrentIndex(i);
    else
        ComboBox->setEditText(text);
    ComboBox->show();
    ComboBox->raise();
    // The focus lets Enter and Escape reach the event filter.
    ComboBox->setFocus();
    StringGridTopLeftChanged();
}

// Does nothing while the picker is hidden. The text and place are read before HidePicker and
// stored after it. The grid is then repainted and resized, since the port column may need to
// widen.
void TParamDialog::CommitPicker() {
    if (!ComboBox->isVisible()) return;
    const std::string text = ComboBox->currentText().toStdString();
    const int place = PickerPlace;
    HidePicker();
    host_.SetPlacePort(text, place);
    model_->Refresh();
    ApplySizes();
}

void TParamDialog::HidePicker() {
    if (!ComboBox->isVisible()) return;
    ComboBox->hide();
    // Focus returns to the grid so keys stop going to the hidden combo.
    StringGrid->setFocus();
}

void TParamDialog::StringGridTopLeftChanged() {
    // Lays the picker over the port cell of PickerPlace, which is model row PickerPlace - 1; a
    // hidden picker is left alone.
    if (!ComboBox->isVisible() || PickerPlace < 1) return;
    const QRect cell = StringGrid->visualRect(model_->index(PickerPlace - 1, 1));
    ComboBox->setGeometry(cell.left(), cell.top(), cell.width(), cell.height());
}

void TParamDialog::StartBtnClick() {
    // A click while running is ignored. An open picker is stored first, so its port takes part in
    // the batch. The buttons lock before Start and unlock again if Start returns false.
    if (runner_.Running()) return;
    CommitPicker();
    SetRunning(true);
    if (!runner_.Start()) SetRunning(false);
}

// This only asks the runner to stop; the buttons change later in BatchEnded through Ended.
void TParamDialog::StopBtnClick() { runner_.Stop(); }

void TParamDialog::BatchEnded() {
    SetRunning(false);
    model_->Refresh();
    // If a close was asked during the run, the flag is cleared and QDialog::reject is called
    // directly to close the dialog.
    if (closeRequested_) {
        closeRequested_ = false;
        QDialog::reject();
    }
}

// ---------------------------------------------------------------- events

bool TParamDialog::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Events may arrive while the controls are still being made.
    if (!ComboBox || !StringGrid) return QDialog::eventFilter(watched, event);
    // Enter stores the picker's port and Escape hides it without storing. Both are consumed; other
    // keys go on to the combo.
    if ((watched == ComboBox || watched == ComboBox->lineEdit()) && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CommitPicker();
            return true;
        }
        if (key == Qt::Key_Escape) {
            HidePicker();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    const bool grid = watched == StringGrid->viewport();
    const bool header = watched == StringGrid->horizontalHeader()->viewport();
    // Left presses and double clicks on cells or the header become StringGridMouseDown calls.
    // Every press here is consumed, so the view never handles one itself.
    if ((grid || header) && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        // While a batch runs the grid takes no clicks.
        if (runner_.Running()) return true;
        const auto* m = static_cast<QMouseEvent*>(event);
        const QPoint pos = m->position().toPoint();
        // Any other press, a right click included, first stores an open picker.
        CommitPicker();
        if (m->button() != Qt::LeftButton) return true;
        const bool twice = type == QEvent::MouseButtonDblClick;
        if (header) {
            // A header click passes row 0 with the column under the cursor; a cell click passes
            // the model row + 1.
            StringGridMouseDown(0, StringGrid->horizontalHeader()->logicalIndexAt(pos), twice);
        } else {
            const QModelIndex index = StringGrid->indexAt(pos);
            // A click below the last row hits no cell and does nothing beyond storing the picker.
            if (index.isValid()) StringGridMouseDown(index.row() + 1, index.column(), twice);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TParamDialog::closeEvent(QCloseEvent* event) {
    // While a batch runs, the close waits: closeRequested_ is set, the runner is asked to stop and
    // the event is ignored. BatchEnded closes the dialog once the batch has ended.
    if (!runner_.Running()) {
        QDialog::closeEvent(event);
        return;
    }
    // The batch stops first; the dialog closes when it has ended.
    closeRequested_ = true;
    runner_.Stop();
    event->ignore();
}

void TParamDialog::reject() {
    // Escape and other rejects wait in the same way: while running, the dialog stays open until
    // BatchEnded.
    if (!runner_.Running()) {
        QDialog::reject();
        return;
    }
    closeRequested_ = true;
    runner_.Stop();
}
