// The tariff editor's widgets: the schedule panel, the grids with their
// caption rows, cell drawing and in-place editors, the day-profile
// selectors, the grid popup and the hints. Every handler forwards to the
// editor and shows the result.

#include "Tariff_view.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "Frame_host.h"
#include "Scale.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The colours of the grids (the window's palette for the system colours).
QColor BackgroundColour(TGridBackground b, const QPalette& p) {
    switch (b) {
    case TGridBackground::Fixed: return p.color(QPalette::Button);
    case TGridBackground::Error: return QColor(255, 0, 0);
    case TGridBackground::Highlight: return p.color(QPalette::Highlight);
    case TGridBackground::Window: return p.color(QPalette::Base);
    case TGridBackground::InfoBk: return QColor(255, 255, 225);
    }
    return p.color(QPalette::Base);
}

// Only White is a fixed colour; every other foreground uses the palette's window text.
QColor ForegroundColour(TGridForeground f, const QPalette& p) {
    return f == TGridForeground::White ? QColor(255, 255, 255) : p.color(QPalette::WindowText);
}

const QColor kGridLine(192, 192, 192);

// The texts a column may have to show besides its caption and placeholders,
// so that the column is wide enough for any of them.
std::vector<std::string> WidestTexts(TFamily family, TGridId id, int col) {
    const bool ulvet = family == TFamily::Ulvet;
    switch (id) {
    case TGridId::Seasons: return col == 1 ? std::vector<std::string>{"00.00"} : std::vector<std::string>{"W12", "S12"};
    case TGridId::Weeks: return {"D24", "W12"};
    case TGridId::Days:
    case TGridId::Workdays:
    case TGridId::Weekdays:
        if (col == 0) return {};
        if (col == 1) return {"00:00"};
        return ulvet ? std::vector<std::string>{"ABCDEFGH"} : std::vector<std::string>{"T4"};
    case TGridId::Holidays:
        if (col == 0) return {"256"};
        if (col == 1) return {"00.00.0000"};
        return {"D24", "D ?"};
    }
    return {};
}

}  // namespace

// The signal blocker keeps clear, addItem and setCurrentIndex from emitting while the box is
// brought in line with the editor's combo. Items are rebuilt only when their count or any text
// differs, but the index is set every time.
void ShowCombo(QComboBox* box, const TCombo& combo) {
    if (!box) return;
    const QSignalBlocker block(box);
    bool same = box->count() == static_cast<int>(combo.Items.size());
    for (int i = 0; same && i < box->count(); ++i) same = box->itemText(i) == Q(combo.Items[static_cast<size_t>(i)]);
    if (!same) {
        box->clear();
        for (const std::string& item : combo.Items) box->addItem(Q(item));
    }
    box->setCurrentIndex(combo.Index);
}

// ---------------------------------------------------------------- model

TTariffGridModel::TTariffGridModel(TTariffEditor& editor, TGridId id, QObject* parent)
    : QAbstractTableModel(parent), editor_(editor), id_(id), rows_(std::max(0, editor.Grid(id).RowCount() - 1)) {}

// Model row r is grid row r + 1. Grid row 0 is the caption row, shown by the header instead, so
// rows_ is the grid's row count minus one and never negative.
int TTariffGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TTariffGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : editor_.Grid(id_).ColCount();
}

QVariant TTariffGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return Q(editor_.Grid(id_).Cell(index.column(), index.row() + 1));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

QVariant TTariffGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return Q(editor_.Grid(id_).Cell(section, 0));
    return {};
}

Qt::ItemFlags TTariffGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (index.column() == 0) return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The editing option follows each cell selection (and the view switch);
    // typed characters reach a cell only while editing is allowed.
    if (editor_.Grid(id_).Editable && editor_.KeyAllowed()) f |= Qt::ItemIsEditable;
    return f;
}

// A changed row count needs a model reset so the view rebuilds its rows. Otherwise all cells and
// all header sections are marked changed at once.
void TTariffGridModel::Refresh() {
    const int rows = std::max(0, editor_.Grid(id_).RowCount() - 1);
    if (rows != rows_) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
        return;
    }
    // The guard avoids building index(-1, …) when the grid has only its caption row.
    if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// ---------------------------------------------------------------- caption row

TTariffGridHeader::TTariffGridHeader(TTariffGridView* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {
    // Sections cannot be clicked or resized. Mouse tracking lets mouseMoveEvent show hints without
    // a pressed button.
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setMouseTracking(true);
}

void TTariffGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // Caption cells are styled as grid row 0, never current and never focused. Their right and
    // bottom lines are drawn by hand in the grid-line colour.
    const TGridCellStyle style = grid_->Editor().CellStyle(grid_->Id(), logicalIndex, 0, false, false);
    painter->save();
    painter->fillRect(rect, BackgroundColour(style.Background, palette()));
    painter->setPen(kGridLine);
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    QFont f = grid_->font();
    f.setBold(style.Bold);
    painter->setFont(f);
    painter->setPen(ForegroundColour(style.Foreground, palette()));
    painter->drawText(rect, Qt::AlignCenter, model()->headerData(logicalIndex, Qt::Horizontal).toString());
    painter->restore();
}

void TTariffGridHeader::mousePressEvent(QMouseEvent* event) {
    // A caption cell is no data cell: the press only takes the focus away.
    grid_->Press(logicalIndexAt(event->position().toPoint()), 0, event->button() == Qt::RightButton,
                 event->globalPosition().toPoint());
}

void TTariffGridHeader::mouseMoveEvent(QMouseEvent* event) {
    const int col = logicalIndexAt(event->position().toPoint());
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Outside every section logicalIndexAt gives -1, and then the row passed is -1 as well instead
    // of the caption row 0.
    grid_->View()->ShowHint(grid_->Editor().GridHint(grid_->Id(), col, col < 0 ? -1 : 0, shift));
}

// ---------------------------------------------------------------- cells

TTariffCellDelegate::TTariffCellDelegate(TTariffGridView* grid) : QStyledItemDelegate(grid), grid_(grid) {}

void TTariffCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // current compares this cell with the view's current index. The editor picks colours and
    // boldness from it and from whether the grid or its in-place editor has focus.
    const bool current = grid_->currentIndex() == index;
    const TGridCellStyle style = grid_->Editor().CellStyle(grid_->Id(), index.column(), TTariffGridView::GridRow(index),
                                                       current, grid_->GridFocused());
    const QRect r = option.rect;
    painter->save();
    painter->fillRect(r, BackgroundColour(style.Background, option.palette));
    QFont f = option.font;
    f.setBold(style.Bold);
    painter->setFont(f);
    painter->setPen(ForegroundColour(style.Foreground, option.palette));
    painter->drawText(r, Qt::AlignCenter, index.data().toString());
    if (style.LineAfter) {
        // Monday to Friday apart from the weekend.
        painter->setPen(kGridLine);
        painter->drawLine(r.right(), r.top() + 1, r.right(), r.bottom() - 1);
    }
    painter->restore();
}

QWidget* TTariffCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    // Returning nullptr when the editor refuses the edit leaves the cell without an in-place
    // editor.
    if (!grid_->Editor().BeginEdit(grid_->Id(), index.column(), TTariffGridView::GridRow(index))) return nullptr;
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFont(grid_->font());
    TTariffGridView* grid = grid_;
    // textEdited fires only for user changes, not for setText. Each keystroke therefore reaches
    // EditChanged, but the text set by setEditorData does not.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [grid](const QString& text) {
        grid->Editor().EditChanged(grid->Id(), text.toStdString());
    });
    // open_ remembers the editor for CommitEdit until destroyEditor clears it.
    open_ = edit;
    return edit;
}

void TTariffCellDelegate::setEditorData(QWidget* editor, const QModelIndex&) const {
    auto* edit = static_cast<QLineEdit*>(editor);
    // The text starts from the editor's StartText, not from the model. All of it is selected, so
    // the first typed character replaces it.
    edit->setText(Q(grid_->Editor().EditState(grid_->Id()).StartText));
    edit->selectAll();
}

void TTariffCellDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const {
    // The editor closes: its text is the entry.
    TTariffEditor& e = grid_->Editor();
    // The model is never written. The final text goes to EditChanged, then EndEdit decides on the
    // entry, and the whole view is refreshed before any hint is shown.
    e.EditChanged(grid_->Id(), static_cast<QLineEdit*>(editor)->text().toStdString());
    e.EndEdit(grid_->Id());
    grid_->View()->Refresh();
    // A refused entry: the cell has its text back, the hint says why. An
    // emptied entry has freed its row and the rows below it: no hint.
    if (!e.EntryHint.empty()) grid_->View()->ShowHint(e.EntryHint);
}

void TTariffCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const {
    editor->setGeometry(option.rect);
}

void TTariffCellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // Cleared here so that CommitEdit never uses an editor Qt has already destroyed.
    if (editor == open_) open_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

// ---------------------------------------------------------------- grid

TTariffGridView::TTariffGridView(TTariffView* view, TGridId id, int scale)
    : QTableView(view), view_(view), id_(id) {
    model_ = new TTariffGridModel(view->Editor(), id, this);
    setModel(model_);
    setHorizontalHeader(new TTariffGridHeader(this));
    delegate_ = new TTariffCellDelegate(this);
    setItemDelegate(delegate_);
    // Only RevertModelCache, the hint Qt sends for Escape, cancels. A commit has already gone
    // through setModelData, and CommitEdit closes with NoHint so it does not cancel here.
    connect(delegate_, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // Escape: the cell gets its text back.
                if (hint != QAbstractItemDelegate::RevertModelCache) return;
                Editor().CancelEdit(id_);
                view_->Refresh();
            });

    verticalHeader()->hide();
    // The minimum of 1 lets the fixed scaled row height go below the style's default minimum
    // section size.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(ScaledSize(16, scale));
    horizontalHeader()->setMinimumSectionSize(1);
    // Room a scroll bar does not take goes to the last column.
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setFixedHeight(ScaledSize(16, scale));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed lets a typed character open the editor directly, but only on cells whose flags
    // include ItemIsEditable.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // There is no horizontal scroll bar; NeededWidth sizes the group so that all columns and a
    // vertical scroll bar fit.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setGridStyle(Qt::SolidLine);
    setWordWrap(false);
    setMouseTracking(true);
    setTabKeyNavigation(false);

    QFont f = font();
    f.setPixelSize(ScaledSize(11, scale));
    f.setBold(false);
    setFont(f);
    horizontalHeader()->setFont(f);

    // Design widths, widened where this font needs more for a caption or
    // for the widest value of the column.
    const TTariffGrid& g = Editor().Grid(id_);
    QFont bold = f;
    bold.setBold(true);
    const QFontMetrics plain(f), strong(bold);
    for (int c = 0; c < g.ColCount(); ++c) {
        // The design width is ColWidths / 100, scaled. It grows to the widest of the bold caption,
        // every cell text and the WidestTexts entries, plus 6 scaled pixels of margin.
        int width = ScaledSize(g.ColWidths[static_cast<size_t>(c)] / 100, scale);
        int text = strong.horizontalAdvance(Q(g.Cell(c, 0)));
        for (int r = 1; r < g.RowCount(); ++r) text = std::max(text, plain.horizontalAdvance(Q(g.Cell(c, r))));
        for (const std::string& s : WidestTexts(Editor().Family(), id_, c))
            text = std::max(text, plain.horizontalAdvance(Q(s)));
        width = std::max(width, text + ScaledSize(6, scale));
        setColumnWidth(c, width);
    }
}

TTariffEditor& TTariffGridView::Editor() const { return view_->Editor(); }

// True when focus is on the grid itself or on a child such as its open line edit, so editing a
// cell still counts as the grid having focus.
bool TTariffGridView::GridFocused() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void TTariffGridView::CommitEdit() {
    QWidget* editor = delegate_->OpenEditor();
    if (!editor || state() != EditingState) return;
    // commitData runs setModelData, which hands the text to the editor. Closing with NoHint keeps
    // the closeEditor handler from cancelling it.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

int TTariffGridView::NeededWidth() const {
    // Adds the frame on both sides, room for a vertical scroll bar and every column; BuildGrids
    // fixes the group width from this value.
    int width = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    for (int c = 0; c < model_->columnCount(); ++c) width += columnWidth(c);
    return width;
}

void TTariffGridView::Press(int col, int row, bool rightButton, const QPoint& globalPos) {
    // The editor decides first: it may send focus away from the grid or return a popup menu.
    const TMouseDownResult result = Editor().MouseDown(id_, col, row, rightButton);
    if (result.FocusMainPanel) {
        // Leaving the grid closes an open in-place editor; its entry was
        // taken by the press already.
        CommitEdit();
        view_->FocusPage();
        view_->Refresh();
        return;
    }
    CommitEdit();
    setFocus(Qt::MouseFocusReason);
    // selecting_ keeps currentChanged from calling SelectCell for this move, which already reached
    // the editor through MouseDown. The model row is row - 1, so a press on the caption (row 0) or
    // outside the cells (-1) gives an invalid index and no current cell.
    selecting_ = true;
    setCurrentIndex(model_->index(row - 1, col));
    selecting_ = false;
    view_->Refresh();
    // The popup opens after the refresh, so the grid already shows the new selection under the
    // menu.
    if (!result.Menu.empty()) view_->Popup(result.Menu, globalPos);
}

// QTableView's own press handling is never called; selection and editing go only through Press.
void TTariffGridView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    const int col = index.isValid() ? index.column() : -1;
    const int row = index.isValid() ? GridRow(index) : -1;
    Press(col, row, event->button() == Qt::RightButton, event->globalPosition().toPoint());
}

void TTariffGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // A double click starts editing only on the current cell, the one Press made current on the
    // first click.
    if (event->button() == Qt::LeftButton && index.isValid() && index == currentIndex())
        edit(index, QAbstractItemView::DoubleClicked, event);
}

void TTariffGridView::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    view_->ShowHint(index.isValid() ? Editor().GridHint(id_, index.column(), GridRow(index), shift) : std::string());
}

void TTariffGridView::keyPressEvent(QKeyEvent* event) {
    // Enter opens the editor on the current cell, as a double click does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState &&
        currentIndex().isValid()) {
        edit(currentIndex(), QAbstractItemView::EditKeyPressed, event);
        return;
    }
    QTableView::keyPressEvent(event);
}

void TTariffGridView::keyboardSearch(const QString&) {
    // Letters are entries, never a search.
}

void TTariffGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Moves made by Press (selecting_) and invalid indexes stop here.
    if (selecting_ || !current.isValid()) return;
    // Moved with the keyboard: the cell selection of the editor.
    Editor().SelectCell(id_, current.column(), GridRow(current));
    view_->Refresh();
}

// Repainted on focus changes because the cell styles depend on GridFocused.
void TTariffGridView::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    viewport()->update();
}

void TTariffGridView::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    viewport()->update();
}

// ---------------------------------------------------------------- the view

TTariffView::TTariffView(QWidget* parent, TTariffEditor& editor, int scale, std::function<void()> focusPage)
    : QWidget(parent), editor_(editor), scale_(NormalizeScale(scale)), focusPage_(std::move(focusPage)) {
    // Menus run through PopupExec; Popup treats a null result as no choice.
    PopupExec = [](QMenu& menu, const QPoint& pos) { return menu.exec(pos); };
    // From the application's font: the page's is the window's, scaled already.
    setFont(ScaledAppFont(this, scale_));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildSchedulePanel();
    layout->addWidget(SchedulePanel);
    BuildGrids();
    layout->addWidget(ScrollBox, 1);
    // Refresh fills the schedule combo, name and grids from the editor once all widgets exist.
    Refresh();
}

void TTariffView::BuildSchedulePanel() {
    SchedulePanel = new QWidget(this);
    SchedulePanel->setObjectName("SchedulePanel");
    SchedulePanel->setFixedHeight(ScaledSize(30, scale_));
    auto* row = new QHBoxLayout(SchedulePanel);
    row->setContentsMargins(ScaledSize(8, scale_), 0, ScaledSize(8, scale_), 0);
    row->setSpacing(ScaledSize(6, scale_));

    ScheduleLabel = new QLabel(Q(editor_.ScheduleLabel), SchedulePanel);
    ScheduleType = new QComboBox(SchedulePanel);
    ScheduleType->setFixedWidth(ScaledSize(100, scale_));
    NameLabel = new QLabel(Q(editor_.NameLabel), SchedulePanel);
    ScheduleNameEdit = new QLineEdit(SchedulePanel);
    ScheduleNameEdit->setFixedWidth(ScaledSize(100, scale_));
    ScheduleNameEdit->setMouseTracking(true);
    // The filter blocks changing keys while editing is not allowed and shows the name hint on
    // mouse moves.
    ScheduleNameEdit->installEventFilter(this);
    row->addWidget(ScheduleLabel);
    row->addWidget(ScheduleType);
    row->addSpacing(ScaledSize(12, scale_));
    row->addWidget(NameLabel);
    row->addWidget(ScheduleNameEdit);
    row->addStretch(1);

    // activated fires only for a user choice, not for the index changes ShowCombo makes.
    connect(ScheduleType, &QComboBox::activated, this, [this](int item) { ScheduleChosen(item); });
    connect(ScheduleNameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Every keystroke in the name goes to the editor, and Refresh then shows the editor's
        // verdict, such as the red colour.
        editor_.NameEdited(text.toStdString());
        Refresh();
    });
}

void TTariffView::BuildGrids() {
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName("ScrollBox");
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollContent = new QWidget(ScrollBox);
    auto* row = new QHBoxLayout(ScrollContent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    QFont groupFont = font();
    groupFont.setPixelSize(ScaledSize(11, scale_));
    groupFont.setBold(true);
    const std::vector<TGridId> dayGrids = editor_.DayGridIds();
    // One group is made per grid id. Groups, Grids and DayCombos are filled in step, so one index
    // means the same grid in all three, with nullptr in DayCombos for grids without a profile
    // selector.
    for (TGridId id : editor_.GridIds()) {
        auto* group = new QGroupBox(Q(editor_.GroupCaption(id)), ScrollContent);
        group->setFont(groupFont);
        auto* box = new QVBoxLayout(group);
        const int margin = ScaledSize(3, scale_);
        box->setContentsMargins(margin, margin, margin, margin);
        box->setSpacing(0);
        auto* grid = new TTariffGridView(this, id, scale_);
        // The grid is created with the view as parent, which it keeps as view_, and is then moved
        // into its group.
        grid->setParent(group);
        // The strip above the grid: the day-profile selector, or nothing.
        QWidget* strip = new QWidget(group);
        strip->setFixedHeight(ScaledSize(22, scale_));
        auto* stripRow = new QHBoxLayout(strip);
        stripRow->setContentsMargins(0, 0, 0, ScaledSize(2, scale_));
        QComboBox* combo = nullptr;
        if (std::find(dayGrids.begin(), dayGrids.end(), id) != dayGrids.end()) {
            combo = new QComboBox(strip);
            combo->setFont(grid->font());
            stripRow->addWidget(combo);
            connect(combo, &QComboBox::activated, this, [this, id](int item) { DayProfileChosen(id, item); });
        }
        box->addWidget(strip);
        box->addWidget(grid, 1);
        group->setFixedWidth(grid->NeededWidth() + 2 * margin + ScaledSize(4, scale_));
        row->addWidget(group);
        Groups.push_back(group);
        Grids.push_back(grid);
        DayCombos.push_back(combo);
    }
    // The stretch keeps the groups packed to the left when the page is wider than they are.
    row->addStretch(1);
    ScrollBox->setWidget(ScrollContent);
}

// Linear search over the grids; gives nullptr for an id that has no grid.
TTariffGridView* TTariffView::GridView(TGridId id) const {
    for (TTariffGridView* g : Grids)
        if (g->Id() == id) return g;
    return nullptr;
}

// Relies on Grids and DayCombos sharing indexes.
QComboBox* TTariffView::DayComboOf(TGridId id) const {
    for (size_t i = 0; i < Grids.size(); ++i)
        if (Grids[i]->Id() == id) return DayCombos[i];
    return nullptr;
}

void TTariffView::Refresh() {
    ShowCombo(ScheduleType, editor_.ScheduleType);
    // setText is called only when the text differs, because setText also moves the cursor to the
    // end while the user is typing.
    if (ScheduleNameEdit->text() != Q(editor_.NameText)) ScheduleNameEdit->setText(Q(editor_.NameText));
    ScheduleNameEdit->setReadOnly(editor_.NameReadOnly);
    QPalette p = ScheduleNameEdit->palette();
    const QPalette normal = QApplication::palette(ScheduleNameEdit);
    // Red background with white text while NameRed is set; otherwise the application's palette
    // colours.
    p.setColor(QPalette::Base, editor_.NameRed ? QColor(255, 0, 0) : normal.color(QPalette::Base));
    p.setColor(QPalette::Text, editor_.NameRed ? QColor(255, 255, 255) : normal.color(QPalette::Text));
    ScheduleNameEdit->setPalette(p);
    for (size_t i = 0; i < Grids.size(); ++i) {
        Grids[i]->GridModel()->Refresh();
        // The header viewport is updated too, since caption cells paint from CellStyle.
        Grids[i]->horizontalHeader()->viewport()->update();
        Grids[i]->viewport()->update();
        if (DayCombos[i]) ShowCombo(DayCombos[i], editor_.DayCombo(Grids[i]->Id()));
    }
}

// Applies any open in-place edit before the schedule or day profile changes, so the entry goes to
// the grid it was typed in.
void TTariffView::CommitEdits() {
    for (TTariffGridView* g : Grids) g->CommitEdit();
}

void TTariffView::ScheduleChosen(int item) {
    CommitEdits();
    editor_.ShowSchedule(item);
    Refresh();
}

void TTariffView::DayProfileChosen(TGridId dayGrid, int item) {
    CommitEdits();
    editor_.SelectDayProfile(dayGrid, item);
    Refresh();
}

// A popup command goes to the editor, and the view then shows its result.
void TTariffView::RunCommand(int tag) {
    editor_.RunCommand(tag);
    Refresh();
}

void TTariffView::ShowHint(const std::string& text) { PageHost().ShowHintText(text); }

void TTariffView::FocusPage() {
    if (focusPage_) focusPage_();
}

// Each action carries its item's Tag, and separators carry none. A dismissed menu yields null and
// runs nothing.
void TTariffView::Popup(const std::vector<TPopupItem>& items, const QPoint& globalPos) {
    QMenu menu(this);
    QFont f = menu.font();
    ScaleFont(f, scale_);
    menu.setFont(f);
    for (const TPopupItem& item : items) {
        if (item.Separator) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(Q(item.Caption));
        a->setData(item.Tag);
    }
    QAction* chosen = PopupExec ? PopupExec(menu, globalPos) : nullptr;
    if (chosen && chosen->data().isValid()) RunCommand(chosen->data().toInt());
}

bool TTariffView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ScheduleNameEdit) {
        if (event->type() == QEvent::KeyPress) {
            // Nothing reaches the name while it may not be edited: typed
            // characters, deleting, pasting.
            auto* key = static_cast<QKeyEvent*>(event);
            // Control keys such as Ctrl+C produce no printable text, so only real typing counts as
            // typed.
            const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint();
            const bool changes = typed || key->key() == Qt::Key_Backspace ||
                                 key->key() == Qt::Key_Delete || key->matches(QKeySequence::Paste) ||
                                 key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo) ||
                                 key->matches(QKeySequence::Redo);
            // Returning true swallows the key. Copy and select-all pass even while changes are
            // refused.
            if (changes && !editor_.KeyAllowed() && !key->matches(QKeySequence::Copy) &&
                !key->matches(QKeySequence::SelectAll))
                return true;
        } else if (event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            ShowHint(editor_.NameHint(mouse->modifiers() & Qt::ShiftModifier));
        }
    }
    // Every other event, and every key not swallowed above, goes on to the line edit.
    return QWidget::eventFilter(watched, event);
}
