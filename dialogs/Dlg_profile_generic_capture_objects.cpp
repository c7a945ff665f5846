// The capture-objects selection dialog (see Dlg_profile_generic_capture_objects.h).
#include "Dlg_profile_generic_capture_objects.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Dialog_boxes.h"
#include "Dialog_hints.h"
#include "Dialog_icons.h"
#include "Dialog_layout.h"
#include "Dialog_list.h"
#include "Dialog_texts.h"
#include "Dlg_capture_object.h"
#include "Profile.h"
#include "Scale.h"

namespace {

// Converts a std::string to a QString, read as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---------------------------------------------------------------- list model

TCaptureListModel::TCaptureListModel(TCaptureObjectList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list) {}

// A flat list has no child rows, so any valid parent gets 0; otherwise there is one row per line
// of the logic's list.
int TCaptureListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : list_.Count(); }

QVariant TCaptureListModel::data(const QModelIndex& index, int role) const {
    // A row past the list's end gets no data, so a view that asks before the next Reset sees
    // nothing rather than reading past the vector.
    if (!index.isValid() || index.row() >= list_.Count()) return QVariant();
    const TCaptureObjectItem& item = list_.Lines[static_cast<size_t>(index.row())].Item;
    switch (role) {
    case Qt::DisplayRole: return Q(CaptureObjectText(item));
    case Qt::ToolTipRole: return PlainToolTip(Q(CaptureObjectText(item)));
    default: return QVariant();
    }
}

void TCaptureListModel::Reset() {
    beginResetModel();
    endResetModel();
}

// Repaints one row without a reset, so the view keeps its selection and current line; a line
// outside the list is ignored.
void TCaptureListModel::LineChanged(int line) {
    if (line >= 0 && line < list_.Count()) emit dataChanged(index(line), index(line));
}

// ---------------------------------------------------------------- dialog

TProfileGenericCaptureObjectsDialog::TProfileGenericCaptureObjectsDialog(QWidget* owner, int scale,
                                                                         const TProfileElement* meterProfile,
                                                                         TDLMSObject& profileGeneric, bool editable)
    : QDialog(owner), Scale(NormalizeScale(scale)), MeterProfile(meterProfile) {
    setObjectName(QStringLiteral("ProfileGenericCaptureObjectsDialog"));
    // By default the single-object editor runs modally, and its exec result decides whether
    // EditCellMenuClick stores the edit.
    RunEditor = [](QDialog& editor) { return editor.exec(); };
    // Both lists are built here; a capture object the object cannot give
    // raises before any widget exists.
    editor_ = std::make_unique<TCaptureObjectsEditor>(meterProfile, meterProfile ? &meterProfile->ObjectList : nullptr,
                                                      profileGeneric, editable);
    // Each model reads one of the editor's lists through a reference, so editor_ has to exist
    // before the models are built.
    leftModel_ = new TCaptureListModel(editor_->Left, this);
    rightModel_ = new TCaptureListModel(editor_->Right, this);

    // A half of the dialog: its label over its list, its tool buttons on
    // the list's right.
    auto half = [this](const char* name, QLabel*& label, QListView* list, QWidget*& tools, const char* toolsName,
                       QVBoxLayout*& column) {
        auto* panel = new QWidget(this);
        panel->setObjectName(QString::fromLatin1(name));
        label = new QLabel(panel);
        label->setTextFormat(Qt::PlainText);
        tools = new QWidget(panel);
        tools->setObjectName(QString::fromLatin1(toolsName));
        // The button column keeps a fixed scaled width, so every bit of extra width goes to the
        // list.
        tools->setFixedWidth(ScaledSize(26, Scale));
        column = new QVBoxLayout(tools);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(ScaledSize(2, Scale));
        auto* grid = new QGridLayout(panel);
        grid->setContentsMargins(0, 0, 0, 0);
        // The label spans both grid columns, so it sits over the list and its buttons alike.
        grid->addWidget(label, 0, 0, 1, 2);
        grid->addWidget(list, 1, 0);
        grid->addWidget(tools, 1, 1);
        // Row 1 and column 0 take all the spare space, so the list grows with the dialog while the
        // label and the buttons keep their size.
        grid->setRowStretch(1, 1);
        grid->setColumnStretch(0, 1);
        return panel;
    };
    // Each button is appended to its column, so buttons run top to bottom in the order of these
    // calls.
    auto tool = [this](QWidget* panel, QVBoxLayout* column, const char* name, TToolIcon icon) {
        QToolButton* b = MakeToolButton(panel, name, icon, Scale);
        column->addWidget(b);
        return b;
    };

    // Left: all objects with the add and undo buttons.
    vstLeft = MakeList(leftModel_, editor_->Left);
    vstLeft->setObjectName(QStringLiteral("vstLeft"));
    QVBoxLayout* leftTools = nullptr;
    QWidget* leftPanel = half("LeftPanel", LeftLabel, vstLeft, LeftToolPanel, "LeftToolPanel", leftTools);
    AddObjectBtn = tool(LeftToolPanel, leftTools, "AddObjectBtn", TToolIcon::AddObject);
    UndoBtn = tool(LeftToolPanel, leftTools, "UndoBtn", TToolIcon::Undo);
    // The stretch after the last button keeps the buttons packed at the top.
    leftTools->addStretch(1);

    // Right: the capture objects with their commands.
    vstRight = MakeList(rightModel_, editor_->Right);
    vstRight->setObjectName(QStringLiteral("vstRight"));
    QVBoxLayout* rightTools = nullptr;
    QWidget* rightPanel = half("RightPanel", RightLabel, vstRight, RightToolPanel, "RightToolPanel", rightTools);
    DelObjectBtn = tool(RightToolPanel, rightTools, "DelObjectBtn", TToolIcon::DelObject);
    DelAllObjectsBtn = tool(RightToolPanel, rightTools, "DelAllObjectsBtn", TToolIcon::DelAllObjects);
    // Gaps split the right-hand buttons into delete, move and edit groups.
    rightTools->addSpacing(ScaledSize(6, Scale));
    Up2ObjectBtn = tool(RightToolPanel, rightTools, "Up2ObjectBtn", TToolIcon::MoveTop);
    UpObjectBtn = tool(RightToolPanel, rightTools, "UpObjectBtn", TToolIcon::MoveUp);
    DownObjectBtn = tool(RightToolPanel, rightTools, "DownObjectBtn", TToolIcon::MoveDown);
    Down2ObjectBtn = tool(RightToolPanel, rightTools, "Down2ObjectBtn", TToolIcon::MoveBottom);
    rightTools->addSpacing(ScaledSize(6, Scale));
    EditObjectBtn = tool(RightToolPanel, rightTools, "EditObjectBtn", TToolIcon::EditObject);
    rightTools->addStretch(1);

    // The two halves share the width equally.
    auto* middle = new QHBoxLayout;
    middle->addWidget(leftPanel, 1);
    middle->addWidget(rightPanel, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(middle, 1);
    // ApplyTexts below sets the texts of EnterBtn and CancelBtn, so this row has to be built
    // before it runs.
    main->addLayout(MakeButtonRow(this, EnterBtn, CancelBtn));

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // Both actions start without text; ApplyTexts gives them their captions.
    CopyCellMenu = PopupMenu->addAction(QString());
    PopupMenu->addSeparator();
    EditCellMenu = PopupMenu->addAction(QString());

    // Maps each tool button to its handler; EditObjectBtn runs the same handler as the popup's
    // edit item.
    const std::pair<QToolButton*, void (TProfileGenericCaptureObjectsDialog::*)()> commands[] = {
        {AddObjectBtn, &TProfileGenericCaptureObjectsDialog::AddObjectBtnClick},
        {UndoBtn, &TProfileGenericCaptureObjectsDialog::UndoBtnClick},
        {DelObjectBtn, &TProfileGenericCaptureObjectsDialog::DelObjectBtnClick},
        {DelAllObjectsBtn, &TProfileGenericCaptureObjectsDialog::DelAllObjectsBtnClick},
        {Up2ObjectBtn, &TProfileGenericCaptureObjectsDialog::Up2ObjectBtnClick},
        {UpObjectBtn, &TProfileGenericCaptureObjectsDialog::UpObjectBtnClick},
        {DownObjectBtn, &TProfileGenericCaptureObjectsDialog::DownObjectBtnClick},
        {Down2ObjectBtn, &TProfileGenericCaptureObjectsDialog::Down2ObjectBtnClick},
        {EditObjectBtn, &TProfileGenericCaptureObjectsDialog::EditCellMenuClick},
    };
    for (const auto& [button, command] : commands)
        connect(button, &QToolButton::clicked, this, [this, c = command] { (this->*c)(); });
    connect(CopyCellMenu, &QAction::triggered, this, [this] { CopyCellMenuClick(); });
    connect(EditCellMenu, &QAction::triggered, this, [this] { EditCellMenuClick(); });
    // A double click adds on the left and deletes on the right, going through the same handlers as
    // the buttons and so through the same read-only check.
    connect(vstLeft, &QAbstractItemView::doubleClicked, this, [this] { AddObjectBtnClick(); });
    connect(vstRight, &QAbstractItemView::doubleClicked, this, [this] { DelObjectBtnClick(); });
    for (QListView* list : {vstLeft, vstRight}) {
        // The menu is prepared before it is shown, so its enabled states and CopyText match the
        // list it opens over; pos is in viewport coordinates, so it is mapped from the viewport.
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
            PopupMenuPopup(list);
            PopupMenu->popup(list->viewport()->mapToGlobal(pos));
        });
    }

    // ApplyTexts needs every label, button and action to exist already.
    ApplyTexts();
    // A read-only dialog offers no commands.
    if (!editor_->Editable()) {
        LeftToolPanel->hide();
        RightToolPanel->hide();
    }
    // Copies the logic's first selection and focus into both views; ShowLines sets updating_, so
    // these changes are not written back.
    ShowLines(vstLeft, leftModel_, editor_->Left);
    ShowLines(vstRight, rightModel_, editor_->Right);
    UpdateCommands();
    // These sizes are set before ApplyScale, which receives the dialog with them already in place.
    resize(784, 562);
    setMinimumSize(400, 300);
    ApplyScale(this, Scale);
    // The popup menu opens as its own window, which does not take its parent's font, so the
    // dialog's font is copied onto it after ApplyScale.
    QFont menuFont = font();
    PopupMenu->setFont(menuFont);
}

TProfileGenericCaptureObjectsDialog::~TProfileGenericCaptureObjectsDialog() = default;

QListView* TProfileGenericCaptureObjectsDialog::MakeList(TCaptureListModel* model, TCaptureObjectList& lines) {
    auto* list = new QListView(this);
    list->setModel(model);
    list->setItemDelegate(new TDialogListDelegate(list, Scale));
    // Extended selection lets the user pick several lines; TakeSelection then marks each of them
    // selected in the logic.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Lines are never edited in place; changes go through EditCellMenuClick and its own dialog.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformItemSizes(true);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    auto take = [this, list, &lines] {
        // While ShowLines is changing the view's selection, each partial change would be written
        // back into the logic, so the update is skipped.
        if (updating_) return;
        TakeSelection(list, lines);
        UpdateCommands();
        list->viewport()->update();
    };
    // Both signals are wired because the current line can move without the selection changing (for
    // example with Ctrl and an arrow key), and the logic's focus has to follow it.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, take);
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, take);
    return list;
}

void TProfileGenericCaptureObjectsDialog::ApplyTexts() {
    setWindowTitle(Q(DlgText("ProfileGenericCaptureObjectsForm/Caption")));
    LeftLabel->setText(Q(DlgLabel("ProfileGenericCaptureObjectsForm/LeftLabelCaption")));
    RightLabel->setText(Q(DlgLabel("ProfileGenericCaptureObjectsForm/RightLabelCaption")));
    // EditObjectBtn's hint reuses the caption of the popup's edit item.
    const std::pair<QToolButton*, const char*> hints[] = {
        {AddObjectBtn, "ProfileGenericCaptureObjectsForm/AddObjectBtnHint"},
        {DelObjectBtn, "ProfileGenericCaptureObjectsForm/DelObjectBtnHint"},
        {DelAllObjectsBtn, "ProfileGenericCaptureObjectsForm/DelAllObjectsBtnHint"},
        {Up2ObjectBtn, "ProfileGenericCaptureObjectsForm/Up2ObjectBtnHint"},
        {UpObjectBtn, "ProfileGenericCaptureObjectsForm/UpObjectBtnHint"},
        {DownObjectBtn, "ProfileGenericCaptureObjectsForm/DownObjectBtnHint"},
        {Down2ObjectBtn, "ProfileGenericCaptureObjectsForm/Down2ObjectBtnHint"},
        {UndoBtn, "ProfileGenericCaptureObjectsForm/UndoBtnHint"},
        {EditObjectBtn, "ProfileGenericCaptureObjectsForm/EditCellMenuCaption"},
    };
    for (const auto& [button, key] : hints) button->setToolTip(PlainToolTip(Q(DlgText(key))));
    CopyCellMenu->setText(Q(DlgText("Frame/CopyCellMenuCaption")));
    EditCellMenu->setText(Q(DlgText("ProfileGenericCaptureObjectsForm/EditCellMenuCaption")));
    EnterBtn->setText(Q(DlgText("Common/BtnOKText")));
    CancelBtn->setText(Q(DlgText("Common/BtnCancelText")));
}

void TProfileGenericCaptureObjectsDialog::TakeSelection(QListView* view, TCaptureObjectList& lines) {
    const QItemSelectionModel* selection = view->selectionModel();
    // The model has one row for each logic line, so row i's selection becomes line i's.
    for (int i = 0; i < lines.Count(); ++i) lines.Select(i, selection->isRowSelected(i, QModelIndex()));
    const QModelIndex current = view->currentIndex();
    // With no current index the focus becomes -1.
    lines.Focused = current.isValid() ? current.row() : -1;
}

void TProfileGenericCaptureObjectsDialog::ShowLines(QListView* view, TCaptureListModel* model,
                                                    const TCaptureObjectList& lines) {
    updating_ = true;
    // The reset clears the view's selection and current index, which is why both are rebuilt from
    // the logic below.
    model->Reset();
    QItemSelection selection;
    for (int i = 0; i < lines.Count(); ++i)
        if (lines.Lines[static_cast<size_t>(i)].Selected) selection.select(model->index(i), model->index(i));
    QItemSelectionModel* sm = view->selectionModel();
    // ClearAndSelect swaps the whole selection in one step, leaving out any line the logic does
    // not mark.
    sm->select(selection, QItemSelectionModel::ClearAndSelect);
    if (lines.HasFocus()) {
        const QModelIndex focused = model->index(lines.Focused);
        // NoUpdate moves the current line without selecting it, so focus and selection stay
        // exactly as the logic holds them.
        sm->setCurrentIndex(focused, QItemSelectionModel::NoUpdate);
        view->scrollTo(focused);
    } else {
        sm->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    // The flag is cleared only after the whole selection has been set.
    updating_ = false;
    view->viewport()->update();
}

// Enables each button from the logic's command set; UndoBtn is not among them, so it is never
// disabled here.
void TProfileGenericCaptureObjectsDialog::UpdateCommands() {
    const TCaptureCommands c = editor_->Commands();
    AddObjectBtn->setEnabled(c.Add);
    DelObjectBtn->setEnabled(c.Delete);
    EditObjectBtn->setEnabled(c.Edit);
    Up2ObjectBtn->setEnabled(c.MoveTop);
    UpObjectBtn->setEnabled(c.MoveUp);
    DownObjectBtn->setEnabled(c.MoveDown);
    Down2ObjectBtn->setEnabled(c.MoveBottom);
    DelAllObjectsBtn->setEnabled(c.DeleteAll);
}

void TProfileGenericCaptureObjectsDialog::RunRight(void (TCaptureObjectsEditor::*command)()) {
    // The read-only check is needed here as well, because double clicks still reach these handlers
    // when the tool panels are hidden.
    if (!editor_->Editable()) return;
    (editor_.get()->*command)();
    // Only the right list is shown again, even after Add; the left list's view and selection stay
    // as they were.
    ShowLines(vstRight, rightModel_, editor_->Right);
    UpdateCommands();
}

void TProfileGenericCaptureObjectsDialog::AddObjectBtnClick() { RunRight(&TCaptureObjectsEditor::Add); }
void TProfileGenericCaptureObjectsDialog::DelObjectBtnClick() { RunRight(&TCaptureObjectsEditor::Delete); }
void TProfileGenericCaptureObjectsDialog::DelAllObjectsBtnClick() { RunRight(&TCaptureObjectsEditor::DeleteAll); }
void TProfileGenericCaptureObjectsDialog::Up2ObjectBtnClick() { RunRight(&TCaptureObjectsEditor::MoveTop); }
void TProfileGenericCaptureObjectsDialog::UpObjectBtnClick() { RunRight(&TCaptureObjectsEditor::MoveUp); }
void TProfileGenericCaptureObjectsDialog::DownObjectBtnClick() { RunRight(&TCaptureObjectsEditor::MoveDown); }
void TProfileGenericCaptureObjectsDialog::Down2ObjectBtnClick() { RunRight(&TCaptureObjectsEditor::MoveBottom); }

void TProfileGenericCaptureObjectsDialog::UndoBtnClick() {
    // Reading the object again may raise like the constructor did; the
    // right list is then left as it was.
    try {
        editor_->Undo();
    } catch (const std::exception& e) {
        ShowDialogError(this, DlgText("Common/ErrorText"), e.what());
    }
    // The right list is shown again whether or not Undo raised.
    ShowLines(vstRight, rightModel_, editor_->Right);
    UpdateCommands();
}

void TProfileGenericCaptureObjectsDialog::EditCellMenuClick() {
    // CanEdit guards the lookup below, which treats Right.Focused as a valid line.
    if (!editor_->CanEdit()) return;
    const int line = editor_->Right.Focused;
    // The editor works on a copy, so a cancelled edit leaves the line as it was.
    TCaptureObjectItem item = editor_->Right.Lines[static_cast<size_t>(line)].Item;
    TCaptureObjectDialog dialog(this, Scale, MeterProfile, &item);
    if (RunEditor(dialog) != QDialog::Accepted) return;
    editor_->SetFocusedItem(item);
    // Only the edited line is repainted, so the right list keeps its selection.
    rightModel_->LineChanged(line);
}

void TProfileGenericCaptureObjectsDialog::PopupMenuPopup(QListView* list) {
    const TCaptureObjectList& lines = list == vstLeft ? editor_->Left : editor_->Right;
    const bool focused = lines.HasFocus();
    CopyCellMenu->setEnabled(focused);
    EditCellMenu->setEnabled(focused);
    // Editing is offered only on the right list of an editable dialog; copying is offered on both
    // lists.
    EditCellMenu->setVisible(editor_->Editable() && list == vstRight);
    // The text is taken when the menu opens, so Copy uses the line that had focus at that moment.
    CopyText = focused ? Q(CaptureObjectText(lines.Lines[static_cast<size_t>(lines.Focused)].Item)) : QString();
}

void TProfileGenericCaptureObjectsDialog::CopyCellMenuClick() { CopyToClipboard(CopyText); }

void TProfileGenericCaptureObjectsDialog::accept() {
    if (!editor_->Editable()) {
        reject();
        return;
    }
    try {
        editor_->Accept();
    } catch (const std::exception& e) {
        ShowDialogError(this, DlgText("Common/ErrorText"), e.what());
        // The early return keeps the dialog open after a refused Accept, and the object stays
        // unchanged.
        return;
    }
    QDialog::accept();
}
