// The column selection dialog (see Dlg_columns.h).
#include "Dlg_columns.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "Dialog_layout.h"
#include "Dialog_list.h"
#include "Dialog_texts.h"
#include "Meter_tree.h"
#include "Scale.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Column 0 holds the check box alone, column 1 the row's text.
constexpr int kColumns = 2;

}  // namespace

// ---------------------------------------------------------------- model

TColumnsListModel::TColumnsListModel(TColumnRows& rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows) {}

// A flat table: only the invisible root has rows.
int TColumnsListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.Count());
}

int TColumnsListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

// Column 0 answers only the check state, column 1 only its display text; every other role or cell
// gives an empty QVariant.
QVariant TColumnsListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return QVariant();
    const size_t row = static_cast<size_t>(index.row());
    if (index.column() == 0 && role == Qt::CheckStateRole) return rows_.At(row).Checked ? Qt::Checked : Qt::Unchecked;
    if (index.column() == 1 && role == Qt::DisplayRole) return Q(rows_.Text(row));
    return QVariant();
}

// Only column 0's check state can be set; the new state goes into rows_, and just that cell is
// reported changed.
bool TColumnsListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
    rows_.SetChecked(static_cast<size_t>(index.row()), value.toInt() == Qt::Checked);
    emit dataChanged(index, index);
    return true;
}

// Column 0 is user-checkable and no cell is editable.
Qt::ItemFlags TColumnsListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

// rows_ is refilled in place, so the reset makes views read the row count and every cell again.
void TColumnsListModel::Reset() {
    beginResetModel();
    endResetModel();
}

// CheckAll keeps the row count, so one change signal over the whole table is enough; an empty
// table emits nothing.
void TColumnsListModel::AllChanged() {
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

// ---------------------------------------------------------------- dialog

TColumnsDialog::TColumnsDialog(QWidget* owner, int scale, const TMeterNode* node)
    : QDialog(owner), Scale(NormalizeScale(scale)), Node(node) {
    setObjectName(QStringLiteral("ColumnsForm"));
    model_ = new TColumnsListModel(rows_, this);

    auto* topPanel = new QWidget(this);
    topPanel->setObjectName(QStringLiteral("TopPanel"));
    auto* top = new QHBoxLayout(topPanel);
    CheckBox = new QCheckBox(topPanel);
    CheckBox->setObjectName(QStringLiteral("CheckBox"));
    // Starts ticked; SetColumns does not change it.
    CheckBox->setChecked(true);
    top->addWidget(CheckBox);
    top->addStretch(1);

    ValueList = MakeDialogValueList(this, model_, Scale, this);
    ValueList->horizontalHeader()->hide();
    // Cells are never edited as text; a tick changes through the indicator, Space (eventFilter) or
    // the select-all box.
    ValueList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ValueList->horizontalHeader()->setStretchLastSection(true);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    CopyCellMenu = PopupMenu->addAction(QString());

    auto* main = new QVBoxLayout(this);
    main->addWidget(topPanel);
    main->addWidget(ValueList, 1);
    main->addLayout(MakeButtonRow(this, EnterBtn, CancelBtn));
    // Zero for now; the last line of the constructor sets the left margin once the tick column's
    // width is known.
    top->setContentsMargins(0, 0, 0, 0);

    // clicked fires only on a user's click, not on setChecked, so ticks change only then.
    connect(CheckBox, &QCheckBox::clicked, this, [this] { CheckBoxClick(); });
    connect(CopyCellMenu, &QAction::triggered, this, [this] { CopyCellMenuClick(); });
    // The copy item is prepared before the menu opens at the pointer, mapped from viewport to
    // screen coordinates.
    connect(ValueList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenuPopup();
        PopupMenu->popup(ValueList->viewport()->mapToGlobal(pos));
    });
    // Moving the current cell repaints the whole viewport.
    connect(ValueList->selectionModel(), &QItemSelectionModel::currentChanged, ValueList->viewport(),
            qOverload<>(&QWidget::update));

    ApplyTexts();
    // The base size is set before ApplyScale, so it is scaled with the rest of the dialog.
    resize(480, 360);
    ApplyScale(this, Scale);
    // Set after scaling the size: a minimum above the unscaled size would
    // otherwise be scaled twice.
    setMinimumSize(ScaledSize(400, Scale), ScaledSize(300, Scale));
    // The popup menu is a separate window and is given the scaled font explicitly.
    PopupMenu->setFont(font());
    // Column 0 holds the check box alone; the select-all box stands above it.
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, ValueList);
    // The tick column is the indicator plus 8 scaled pixels of space, but at least 16 scaled
    // pixels.
    const int tick = std::max(ScaledSize(16, Scale), indicator + ScaledSize(8, Scale));
    ValueList->horizontalHeader()->resizeSection(0, tick);
    FitDialogListRows(ValueList, Scale);
    // The select-all box is shifted by the list frame plus half the tick column's spare space, so
    // it stands above the indicators below.
    top->setContentsMargins(ValueList->frameWidth() + (tick - indicator) / 2 - 1, 0, 0, 0);
}

TColumnsDialog::~TColumnsDialog() = default;

void TColumnsDialog::ApplyTexts() {
    setWindowTitle(Q(DlgText("ColumnsForm/Caption")));
    CopyCellMenu->setText(Q(DlgText("MainForm/LogCopyMenuCaption")));
    EnterBtn->setText(Q(DlgText("Common/BtnOKText")));
    CancelBtn->setText(Q(DlgText("Common/BtnCancelText")));
}

void TColumnsDialog::SetColumns(const std::vector<TDLMSDataType>& captureObjects, const TColumnBits& selection) {
    // Without Node there is no meter.
    SetColumns(captureObjects, selection, Node ? Node->Data.Profile : nullptr);
}

void TColumnsDialog::SetColumns(const std::vector<TDLMSDataType>& captureObjects, const TColumnBits& selection,
                                const TProfileElement* meter) {
    rows_.SetColumns(captureObjects, selection, meter);
    model_->Reset();
}

void TColumnsDialog::GetColumns(TColumnBits& selection) const { rows_.GetColumns(selection); }

void TColumnsDialog::CheckBoxClick() {
    // Every row follows the box, and then every cell is repainted.
    rows_.CheckAll(CheckBox->isChecked());
    model_->AllChanged();
    ValueList->viewport()->update();
}

void TColumnsDialog::ToggleRow(int row) {
    // An index out of range, such as the -1 for no current cell, is ignored. The change goes
    // through setData, so the model reports it as it would a click.
    if (row < 0 || static_cast<size_t>(row) >= rows_.Count()) return;
    model_->setData(model_->index(row, 0), rows_.At(static_cast<size_t>(row)).Checked ? Qt::Unchecked : Qt::Checked,
                    Qt::CheckStateRole);
}

void TColumnsDialog::PopupMenuPopup() {
    const QModelIndex current = ValueList->currentIndex();
    CopyCellMenu->setEnabled(current.isValid());
    // Column 0 has no display text, so a check-box cell copies an empty string.
    CopyText = current.isValid() ? model_->data(current, Qt::DisplayRole).toString() : QString();
}

void TColumnsDialog::CopyCellMenuClick() { CopyToClipboard(CopyText); }

bool TColumnsDialog::eventFilter(QObject* watched, QEvent* event) {
    // Space toggles the current row and is consumed, so the list does not handle the key as well.
    if (watched == ValueList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        ToggleRow(ValueList->currentIndex().isValid() ? ValueList->currentIndex().row() : -1);
        return true;
    }
    // Any button, right included, first moves the current row under the pointer, so the context
    // menu copies that cell; the press still goes on to the list.
    if (watched == ValueList->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Any button focuses the cell under the pointer.
        const QModelIndex index = ValueList->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid())
            ValueList->selectionModel()->setCurrentIndex(index,
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the page dialogs

TPageDialogs::TPageDialogs(QWidget* owner, std::function<int()> scale) : owner_(owner), scale_(std::move(scale)) {}

int TPageDialogs::ChooseColumns(TColumnChoice& request) {
    // Built without a node, so the meter comes from the request; with no scale callback the scale
    // is 100.
    TColumnsDialog dialog(owner_, scale_ ? scale_() : 100, nullptr);
    dialog.SetColumns(request.Columns, request.Chosen, request.Meter);
    // Run, when set, replaces the modal exec.
    const int result = Run ? Run(dialog) : dialog.exec();
    // The choice is written back only on Accepted; otherwise request.Chosen is left as it was.
    if (result == QDialog::Accepted) dialog.GetColumns(request.Chosen);
    return result;
}
