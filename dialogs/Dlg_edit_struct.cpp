// The structure value editor (see Dlg_edit_struct.h).
#include "Dlg_edit_struct.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "Dialog_boxes.h"
#include "Dialog_hints.h"
#include "Dialog_layout.h"
#include "Dialog_list.h"
#include "Dialog_texts.h"
#include "Scale.h"

namespace {

// Converts the editor logic's std::string texts to QString for the list, the menu and the window
// titles.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Column 0 holds the number and name, column 1 the value; kColumns - 1 is the last column used
// when clamping focus and when repainting a row.
constexpr int kColumns = 2;

}  // namespace

// ---------------------------------------------------------------- model

TStructListModel::TStructListModel(TStructEditor& editor, QObject* parent)
    : QAbstractTableModel(parent), editor_(editor) {}

// The model is flat: any valid parent has no children, and the top level has one row per editor
// row.
int TStructListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : editor_.RowCount(); }

int TStructListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

// Both columns show the editor's cell text. Only the value column has an edit value, so the
// in-place editor opens on the current text. Column 0 gives nothing to edit.
QVariant TStructListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    const int row = index.row(), column = index.column();
    switch (role) {
    case Qt::DisplayRole: return Q(editor_.CellText(row, column));
    case Qt::EditRole: return column >= 1 ? QVariant(Q(editor_.CellText(row, column))) : QVariant();
    // Check boxes appear only on bit rows and only in column 0, read from that row's Checked flag;
    // a read-only value still shows them.
    case Qt::CheckStateRole:
        if (column == 0 && editor_.IsBitRow(row))
            return editor_.Rows()[static_cast<size_t>(row)].Checked ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default: return QVariant();
    }
}

// The view can write two things: typed text in column 1, which goes through SetText, and a check
// toggle in column 0, which goes through SetChecked. Any other role or column is refused. Only a
// Done result repaints the row.
bool TStructListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) return false;
    const int row = index.row();
    TStructEdit result = TStructEdit::Invalid;
    if (role == Qt::EditRole && index.column() == 1) {
        result = editor_.SetText(row, value.toString().toStdString());
        // The signal lets the dialog report the refusal while the row keeps its old text.
        if (result == TStructEdit::Invalid) emit editRefused();
    } else if (role == Qt::CheckStateRole && index.column() == 0) {
        result = editor_.SetChecked(row, value.toInt() == Qt::Checked);
    } else {
        return false;
    }
    // Any result other than Done tells the view that nothing changed and leaves the row unpainted.
    if (result != TStructEdit::Done) return false;
    RowChanged(row);
    return true;
}

// Every valid cell is enabled and selectable. Column 1 is editable only where the editor allows
// in-place editing of that cell. Column 0 is checkable only on bit rows of an editable value.
Qt::ItemFlags TStructListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() >= 1 && editor_.CanEditInPlace(index.row(), index.column())) f |= Qt::ItemIsEditable;
    if (index.column() == 0 && editor_.IsBitRow(index.row()) && editor_.Editable()) f |= Qt::ItemIsUserCheckable;
    return f;
}

// Only the horizontal display header has text: column 0 gets a fixed mark and the value column
// stays blank.
QVariant TStructListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    return section == 0 ? QStringLiteral("\u2116") : QString();
}

// The empty begin/end pair tells the view that the whole row set was replaced; it is needed after
// an array insert, add or delete changes the row count.
void TStructListModel::Reset() {
    beginResetModel();
    endResetModel();
}

// Repaints both cells of one row. Row numbers outside 0..RowCount()-1 emit nothing, so a stale
// number after a deletion is harmless.
void TStructListModel::RowChanged(int row) {
    if (row >= 0 && row < editor_.RowCount()) emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

// ---------------------------------------------------------------- dialog

TStructDialog::TStructDialog(QWidget* owner, int scale, const TProfileElement* meterProfile,
                             const TDLMSObject* object, int attributeIndex, const TDLMSDataType& value,
                             const std::vector<int>& path, bool editable)
    : TStructDialog(owner, scale,
                    std::make_unique<TStructEditor>(meterProfile, object, attributeIndex, value, path, editable)) {}

// Both the public constructor and nested editors use this one; nested editors pass the editor that
// NestedEditor made. The scale is normalized once here and handed on to nested dialogs.
TStructDialog::TStructDialog(QWidget* owner, int scale, std::unique_ptr<TStructEditor> editor)
    : QDialog(owner), Scale(NormalizeScale(scale)), editor_(std::move(editor)) {
    Build();
}

TStructDialog::~TStructDialog() = default;

void TStructDialog::Build() {
    setObjectName(QStringLiteral("StructDialog"));
    // The default runs the nested dialog modally and blocks in exec until it closes.
    RunEditor = [](QDialog& editor) { return editor.exec(); };
    model_ = new TStructListModel(*editor_, this);

    ValueList = MakeDialogValueList(this, model_, Scale, this);
    // The static_cast relies on the list's delegate being a TDialogListDelegate; edit marks are
    // drawn only for an editable value.
    static_cast<TDialogListDelegate*>(ValueList->itemDelegate())->EditMarks = editor_->Editable();
    // Only F2 opens the in-place editor by itself; Enter and a double click
    // go through EditNode.
    ValueList->setEditTriggers(QAbstractItemView::EditKeyPressed);
    // Mouse tracking delivers moves with no button pressed, which the hover hints in ListMouseMove
    // need.
    ValueList->setMouseTracking(true);
    ValueList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The two columns share the width equally.
    ValueList->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ValueList->horizontalHeader()->setHighlightSections(false);
    ValueList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    CopyCellMenu = PopupMenu->addAction(QString());
    QAction* separator = PopupMenu->addSeparator();
    AddBeforeMenu = PopupMenu->addAction(QString());
    AddAfterMenu = PopupMenu->addAction(QString());
    DeleteMenu = PopupMenu->addAction(QString());
    // Insert, add, delete and their separator show only for arrays; structures and bit strings
    // keep just the copy entry.
    const bool array = editor_->Kind() == dtArray;
    for (QAction* a : {separator, AddBeforeMenu, AddAfterMenu, DeleteMenu}) a->setVisible(array);

    auto* main = new QVBoxLayout(this);
    main->addWidget(ValueList, 1);
    main->addLayout(MakeButtonRow(this, EnterBtn, CancelBtn));

    connect(CopyCellMenu, &QAction::triggered, this, [this] { CopyCellMenuClick(); });
    // All three array entries share AddBeforeMenuClick; the command they pass chooses insert, add
    // or delete.
    connect(AddBeforeMenu, &QAction::triggered, this, [this] { AddBeforeMenuClick(TArrayCommand::Insert); });
    connect(AddAfterMenu, &QAction::triggered, this, [this] { AddBeforeMenuClick(TArrayCommand::Add); });
    connect(DeleteMenu, &QAction::triggered, this, [this] { AddBeforeMenuClick(TArrayCommand::Delete); });
    // The menu's enabled state and copy text are set from the focused cell first. The menu then
    // opens at the click point, mapped from viewport to screen coordinates.
    connect(ValueList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenuPopup();
        PopupMenu->popup(ValueList->viewport()->mapToGlobal(pos));
    });
    // Double clicks on the name column are ignored; on the value column they go through EditNode,
    // just as Enter does.
    connect(ValueList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() >= 1) EditNode(index.row(), index.column());
    });
    // A header click clears the current cell (row -1).
    connect(ValueList->horizontalHeader(), &QHeaderView::sectionClicked, this, [this] { FocusCell(-1, 0); });
    // The viewport is repainted so the focus mark follows the current cell.
    connect(ValueList->selectionModel(), &QItemSelectionModel::currentChanged, ValueList->viewport(),
            qOverload<>(&QWidget::update));
    // The refusal is shown once the in-place editor has closed.
    connect(model_, &TStructListModel::editRefused, this, [this] {
        ShowDialogError(this, DlgText("Common/ErrorText"), DlgText("Frame/InvalidParameterValueText"));
    }, Qt::QueuedConnection);

    ApplyTexts();
    resize(420, 300);
    setMinimumSize(200, 150);
    ApplyScale(this, Scale);
    // The menu and the bold header take the dialog font as ApplyScale left it.
    PopupMenu->setFont(font());
    QFont headerFont = font();
    headerFont.setBold(true);
    ValueList->horizontalHeader()->setFont(headerFont);
    // The rows are fitted last, once every font is final.
    FitDialogListRows(ValueList, Scale);
}

void TStructDialog::ApplyTexts() {
    // The editor's caption is the title; for a nested editor EditNode then replaces it with
    // NestedCaption.
    setWindowTitle(Q(editor_->Caption()));
    CopyCellMenu->setText(Q(DlgText("MainForm/LogCopyMenuCaption")));
    AddBeforeMenu->setText(Q(DlgText("Common/InsertText")));
    AddAfterMenu->setText(Q(DlgText("Common/AddText")));
    DeleteMenu->setText(Q(DlgText("Common/DeleteText")));
    EnterBtn->setText(Q(DlgText("Common/BtnOKText")));
    CancelBtn->setText(Q(DlgText("Common/BtnCancelText")));
}

// Returns a reference into editor_, so it is valid only while this dialog lives. EditNode reads a
// nested dialog's value before that dialog goes out of scope.
const TDLMSDataType& TStructDialog::GetValue() { return editor_->GetValue(); }

// No current cell gives -1, for example after a header click or FocusCell(-1, ...).
int TStructDialog::FocusedRow() const {
    const QModelIndex current = ValueList->currentIndex();
    return current.isValid() ? current.row() : -1;
}

int TStructDialog::FocusedColumn() const {
    const QModelIndex current = ValueList->currentIndex();
    return current.isValid() ? current.column() : -1;
}

// Any row outside the list, including -1 and every row of an empty list, clears both the selection
// and the current cell. Otherwise the column is clamped to 0..1 and the whole row is selected and
// scrolled into view. For example, FocusCell(3, 5) makes cell (3, 1) current.
void TStructDialog::FocusCell(int row, int column) {
    QItemSelectionModel* sm = ValueList->selectionModel();
    if (row < 0 || row >= model_->rowCount()) {
        sm->clearSelection();
        sm->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        const QModelIndex index = model_->index(row, std::clamp(column, 0, kColumns - 1));
        sm->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ValueList->scrollTo(index);
    }
    ValueList->viewport()->update();
}

// A composite row opens a nested dialog on an editor for that element. The result is written back
// only if that dialog is accepted and ReplaceElement reports Done. A scalar cell is focused and
// opened in place only when CanEditInPlace allows it; otherwise nothing happens.
void TStructDialog::EditNode(int row, int column) {
    if (row < 0 || row >= editor_->RowCount()) return;
    if (editor_->IsComposite(row)) {
        TStructDialog nested(this, Scale, editor_->NestedEditor(row));
        // NestedCaption builds the nested title from the nested editor's own caption.
        nested.setWindowTitle(Q(editor_->NestedCaption(row, nested.windowTitle().toStdString())));
        if (RunEditor(nested) == QDialog::Accepted &&
            editor_->ReplaceElement(row, nested.GetValue()) == TStructEdit::Done)
            model_->RowChanged(row);
        return;
    }
    if (editor_->CanEditInPlace(row, column)) {
        const QModelIndex index = model_->index(row, column);
        FocusCell(row, column);
        ValueList->edit(index);
    }
}

std::string TStructDialog::GetValueHint(int row, int column) const { return editor_->ValueHint(row, column); }

// Status and header hints are empty here. ListMouseMove still passes the empty text to
// ShowDialogHint.
std::string TStructDialog::GetStatusHint(int, int) const { return std::string(); }

std::string TStructDialog::GetHeaderHint(int, int) const { return std::string(); }

// RunArrayCommand works on the focused row and column and returns in focus the row to select next.
// On Done the model is reset, since the row count changed, and that row is focused in the same
// column. Any other result leaves the list and the focus as they were.
void TStructDialog::AddBeforeMenuClick(TArrayCommand command) {
    const int column = FocusedColumn();
    int focus = -1;
    if (editor_->RunArrayCommand(command, FocusedRow(), column, focus) != TStructEdit::Done) return;
    model_->Reset();
    FocusCell(focus, column);
}

// Copy needs only a focused row. The array commands also need the editor to allow them and the
// value column to be focused. The text to copy is captured now, so Copy takes the cell that was
// focused when the menu opened.
void TStructDialog::PopupMenuPopup() {
    const int row = FocusedRow();
    const bool focused = row >= 0;
    CopyCellMenu->setEnabled(focused);
    const bool commands = focused && editor_->ArrayCommandsAvailable() && FocusedColumn() >= 1;
    for (QAction* a : {AddBeforeMenu, AddAfterMenu, DeleteMenu}) a->setEnabled(commands);
    CopyText = focused ? Q(editor_->CellText(row, FocusedColumn())) : QString();
}

void TStructDialog::CopyCellMenuClick() { CopyToClipboard(CopyText); }

// For a read-only value OK rejects the dialog, so the caller sees Rejected and takes no value.
void TStructDialog::accept() {
    if (!editor_->Editable()) {
        reject();
        return;
    }
    QDialog::accept();
}

// ListKey's return value decides whether the list still sees a key. Mouse moves over the viewport
// show a hint and are then passed on.
bool TStructDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ValueList && event->type() == QEvent::KeyPress) return ListKey(static_cast<QKeyEvent*>(event));
    if (watched == ValueList->viewport() && event->type() == QEvent::MouseMove)
        ListMouseMove(static_cast<QMouseEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool TStructDialog::ListKey(QKeyEvent* event) {
    // Keys of an open in-place editor reach the list too: the list's own
    // handling keeps them (it does not pass Enter on to the dialog).
    if (!ValueList->hasFocus()) return false;
    const int row = FocusedRow(), column = FocusedColumn();
    // With no current row the list handles every key itself.
    if (row < 0) return false;
    // The list's space key toggles a bit from either column.
    if (event->key() == Qt::Key_Space && editor_->IsBitRow(row)) {
        // On a read-only value the space key is still consumed but changes nothing. The toggle
        // goes through setData, so it follows the same SetChecked and repaint path as a click.
        if (editor_->Editable())
            model_->setData(model_->index(row, 0),
                            editor_->Rows()[static_cast<size_t>(row)].Checked ? Qt::Unchecked : Qt::Checked,
                            Qt::CheckStateRole);
        return true;
    }
    // The remaining keys are handled only on the value column; on the name column the list's own
    // key handling applies.
    if (column < 1) return false;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int lastRow = model_->rowCount() - 1, lastColumn = kColumns - 1;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: EditNode(row, column); return true;
    // Without Ctrl, PageUp and PageDown fall through to the list's own paging; with Ctrl they jump
    // to the first or last row.
    case Qt::Key_PageUp:
        if (!ctrl) return false;
        FocusCell(0, column);
        return true;
    case Qt::Key_PageDown:
        if (!ctrl) return false;
        FocusCell(lastRow, column);
        return true;
    // Home and End stay in the row unless Ctrl is held, which moves to the first or last row. With
    // two columns both keys land on column 1, and Left and Right never go below column 1.
    case Qt::Key_Home: FocusCell(ctrl ? 0 : row, 1); return true;
    case Qt::Key_End: FocusCell(ctrl ? lastRow : row, lastColumn); return true;
    case Qt::Key_Left: FocusCell(row, ctrl ? 1 : std::max(column - 1, 1)); return true;
    case Qt::Key_Right: FocusCell(row, ctrl ? lastColumn : std::min(column + 1, lastColumn)); return true;
    // Insert and Delete run the array commands directly; nothing changes unless RunArrayCommand
    // reports Done.
    case Qt::Key_Insert: AddBeforeMenuClick(TArrayCommand::Insert); return true;
    case Qt::Key_Delete: AddBeforeMenuClick(TArrayCommand::Delete); return true;
    default: return false;
    }
}

// Outside any cell the row and column are -1. The modifiers choose the hint, tested in order: Ctrl
// gives the value hint, then Shift the status hint, and no Alt the header hint. Alt alone leaves
// the text empty.
void TStructDialog::ListMouseMove(QMouseEvent* event) {
    const QModelIndex index = ValueList->indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() : -1, column = index.isValid() ? index.column() : -1;
    const Qt::KeyboardModifiers mods = event->modifiers();
    std::string text;
    if (mods & Qt::ControlModifier)
        text = GetValueHint(row, column);
    else if (mods & Qt::ShiftModifier)
        text = GetStatusHint(row, column);
    else if (!(mods & Qt::AltModifier))
        text = GetHeaderHint(row, column);
    ShowDialogHint(ValueList->viewport(), event->globalPosition().toPoint(), text);
}
