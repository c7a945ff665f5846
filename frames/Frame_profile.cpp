// The load-profile page: its selection panel, the Columns button, the
// reports of its table, the chart, and its registration.

#include "Frame_profile.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <algorithm>
#include <optional>

#include "Dialogs.h"
#include "Host.h"
#include "Language.h"
#include "Meter_tree.h"
#include "Page_factory.h"
#include "Profile_report.h"
#include "Scale.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Highest entry number the From and To boxes accept.
constexpr int kEntryMaximum = 999999;

// A stamp with out-of-range fields gives an invalid QDate.
QDate DateOf(const TProfileStamp& s) { return QDate(s.Year, s.Month, s.Day); }
QTime TimeOf(const TProfileStamp& s) { return QTime(s.Hour, s.Minute, s.Second, s.Millisecond); }

// The inverse of DateOf and TimeOf: each Qt field is narrowed to the stamp's 16-bit field.
TProfileStamp StampOf(const QDate& d, const QTime& t) {
    TProfileStamp s;
    s.Year = static_cast<uint16_t>(d.year());
    s.Month = static_cast<uint16_t>(d.month());
    s.Day = static_cast<uint16_t>(d.day());
    s.Hour = static_cast<uint16_t>(t.hour());
    s.Minute = static_cast<uint16_t>(t.minute());
    s.Second = static_cast<uint16_t>(t.second());
    s.Millisecond = static_cast<uint16_t>(t.msec());
    return s;
}

QDateEdit* DatePicker(QWidget* parent) {
    auto* p = new QDateEdit(parent);
    // Without the calendar popup, the date is changed with up-down arrows.
    p->setCalendarPopup(false);  // up-down mode
    p->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    p->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // as wide as its text needs
    return p;
}

QTimeEdit* TimePicker(QWidget* parent) {
    auto* p = new QTimeEdit(parent);
    p->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    p->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return p;
}

// QSpinBox clamps the initial value into 0 to kEntryMaximum.
QSpinBox* EntryEdit(QWidget* parent, int value) {
    auto* e = new QSpinBox(parent);
    e->setRange(0, kEntryMaximum);
    e->setValue(value);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // room for 999999
    return e;
}

// The dash's width follows the scale through the page's rules: 9 pixels at scale 100.
QLabel* Dash(QWidget* parent, TScaleRules& rules, int scale) {
    auto* l = new QLabel(QStringLiteral("-"), parent);
    l->setAlignment(Qt::AlignCenter);
    rules.Add(scale, [l](int s) { l->setFixedWidth(ScaledSize(9, s)); });
    return l;
}

// No margins or spacing of its own; gaps are added explicitly with AddScaledSpacing, so they scale
// too.
QHBoxLayout* Row(QWidget* panel) {
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

}  // namespace

// ---------------------------------------------------------------- construction

TProfileFrame::TProfileFrame(QWidget* owner, int scale, std::unique_ptr<TProfilePage> logic)
    : TUserFrame(owner, scale, logic ? std::move(logic) : std::make_unique<TProfilePage>()) {
    // A null logic was replaced by a default TProfilePage in the initializer, so Logic() is valid
    // here. The panel is built first, then the logic's selection is shown, then the item texts are
    // set and the panels' visibility is matched to the current item.
    BuildSelectionPanel();
    // The period starts empty: every picker at the same moment (the logic's
    // initial selection).
    ShowSelection();
    ApplySelectionTexts();
    cbSelectionChange();
}

TProfileFrame::~TProfileFrame() {
    // The read worker calls this page's hooks: it ends first.
    StopAndWait();
}

void TProfileFrame::BuildSelectionPanel() {
    SelectionPanel = new QWidget(TopPanel);
    SelectionPanel->setObjectName("SelectionPanel");
    ScaleRules.Add(Scale, [this](int s) { SelectionPanel->setFont(ScaledAppFont(SelectionPanel, s)); });
    QHBoxLayout* row = Row(SelectionPanel);

    cbSelection = new QComboBox(SelectionPanel);
    cbSelection->setObjectName("cbSelection");
    // Three empty items whose texts ApplySelectionTexts fills; an item's index is the selection
    // mode stored in Selection.Mode and compared in cbSelectionChange.
    cbSelection->addItems({QString(), QString(), QString()});
    ScaleRules.Add(Scale, [this](int s) { cbSelection->setMinimumWidth(ScaledSize(80, s)); });
    cbSelection->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(cbSelection);
    AddScaledSpacing(ScaleRules, Scale, row, 4);

    PeriodPanel = new QWidget(SelectionPanel);
    PeriodPanel->setObjectName("PeriodPanel");
    QHBoxLayout* period = Row(PeriodPanel);
    PeriodDatePickerFrom = DatePicker(PeriodPanel);
    PeriodTimePickerFrom = TimePicker(PeriodPanel);
    Label1 = Dash(PeriodPanel, ScaleRules, Scale);
    PeriodDatePickerTo = DatePicker(PeriodPanel);
    PeriodTimePickerTo = TimePicker(PeriodPanel);
    for (QWidget* w : std::initializer_list<QWidget*>{PeriodDatePickerFrom, PeriodTimePickerFrom, Label1,
                                                      PeriodDatePickerTo, PeriodTimePickerTo})
        period->addWidget(w);
    // Both panels start hidden; cbSelectionChange shows the one for the current item.
    PeriodPanel->hide();
    row->addWidget(PeriodPanel);

    EntryPanel = new QWidget(SelectionPanel);
    EntryPanel->setObjectName("EntryPanel");
    QHBoxLayout* entries = Row(EntryPanel);
    FromEdit = EntryEdit(EntryPanel, 1);
    Label2 = Dash(EntryPanel, ScaleRules, Scale);
    ToEdit = EntryEdit(EntryPanel, 0);
    entries->addWidget(FromEdit);
    entries->addWidget(Label2);
    entries->addWidget(ToEdit);
    EntryPanel->hide();
    row->addWidget(EntryPanel);
    AddScaledSpacing(ScaleRules, Scale, row, 4);

    ColumnsBtn = new QPushButton(SelectionPanel);
    ColumnsBtn->setObjectName("ColumnsBtn");
    // The button stays disabled until the logic reports a Controls change with
    // ColumnsButtonEnabled set.
    ColumnsBtn->setEnabled(false);
    row->addWidget(ColumnsBtn);
    AddScaledSpacing(ScaleRules, Scale, row, 2);

    // The panel lies at the right of the caption line, which grows to hold
    // it (after the base's rule has set the line's own height).
    ScaleRules.Add(Scale, [this](int) {
        // The base's minimum height is kept as a floor: the line only grows, never shrinks below
        // its own height.
        TopPanel->setFixedHeight(std::max(TopPanel->minimumHeight(), SelectionPanel->sizeHint().height()));
    });
    TopPanel->layout()->addWidget(SelectionPanel);

    // Visibility changes first, then TakeSelection stores the new mode with the rest of the
    // widgets.
    connect(cbSelection, &QComboBox::currentIndexChanged, this, [this] {
        cbSelectionChange();
        TakeSelection();
    });
    // Every editor's change copies the whole selection from all widgets, not just the changed
    // field.
    for (QDateEdit* p : {PeriodDatePickerFrom, PeriodDatePickerTo})
        connect(p, &QDateEdit::dateChanged, this, [this] { TakeSelection(); });
    for (QTimeEdit* p : {PeriodTimePickerFrom, PeriodTimePickerTo})
        connect(p, &QTimeEdit::timeChanged, this, [this] { TakeSelection(); });
    for (QSpinBox* e : {FromEdit, ToEdit}) connect(e, &QSpinBox::valueChanged, this, [this] { TakeSelection(); });
    connect(ColumnsBtn, &QPushButton::clicked, this, &TProfileFrame::ColumnsBtnClick);
}

void TProfileFrame::ApplySelectionTexts() {
    cbSelection->setItemText(0, Q(Translate("Frame/AllSelectionText")));
    cbSelection->setItemText(1, Q(Translate("Frame/PeriodSelectionText")));
    cbSelection->setItemText(2, Q(Translate("Frame/EntrySelectionText")));
    ColumnsBtn->setText(Q(Translate("Frame/ColumnsText")));
}

// ---------------------------------------------------------------- selection

void TProfileFrame::cbSelectionChange() {
    // With no current item (index -1), both panels are hidden.
    const int item = cbSelection->currentIndex();
    PeriodPanel->setVisible(item == kReadPeriod);
    EntryPanel->setVisible(item == kReadEntries);
}

void TProfileFrame::TakeSelection() {
    // Each setter in ShowSelection fires a change signal. Without this guard, the first setDate
    // would store the widgets' still-old values over the selection fields not yet shown.
    if (showing_) return;
    TProfileSelection& selection = Logic().Selection;
    selection.Mode = cbSelection->currentIndex();
    selection.From = StampOf(PeriodDatePickerFrom->date(), PeriodTimePickerFrom->time());
    selection.To = StampOf(PeriodDatePickerTo->date(), PeriodTimePickerTo->time());
    selection.EntryFrom = FromEdit->value();
    selection.EntryTo = ToEdit->value();
}

void TProfileFrame::ShowSelection() {
    const TProfileSelection& selection = Logic().Selection;
    showing_ = true;
    // The mode is clamped so that any stored value still selects an item: mode 5 shows item 2,
    // mode -1 shows item 0.
    cbSelection->setCurrentIndex(std::clamp(selection.Mode, 0, 2));
    PeriodDatePickerFrom->setDate(DateOf(selection.From));
    PeriodTimePickerFrom->setTime(TimeOf(selection.From));
    PeriodDatePickerTo->setDate(DateOf(selection.To));
    PeriodTimePickerTo->setTime(TimeOf(selection.To));
    FromEdit->setValue(selection.EntryFrom);
    ToEdit->setValue(selection.EntryTo);
    showing_ = false;
    // When the index did not change, setCurrentIndex sends no signal, so visibility is matched
    // here explicitly.
    cbSelectionChange();
}

void TProfileFrame::LogicChanged(TFrameChange change) {
    // interpretText commits any half-typed text in the pickers and number boxes, so TakeSelection
    // reads what the user sees.
    if (change == TFrameChange::TakeInput) {
        // What is being typed in a picker or a number counts.
        for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{
                 PeriodDatePickerFrom, PeriodTimePickerFrom, PeriodDatePickerTo, PeriodTimePickerTo, FromEdit, ToEdit})
            box->interpretText();
        TakeSelection();
    } else if (change == TFrameChange::Controls) {
        ColumnsBtn->setEnabled(Logic().ColumnsButtonEnabled);
    } else {
        // Every other kind of change is left to the base page.
        TUserFrame::LogicChanged(change);
    }
}

// The page dialogs come from the host; without a host the request is answered with Cancel.
void TProfileFrame::ColumnsBtnClick() { Logic().ChooseColumns(PageHost().PageDialogs()); }

// ---------------------------------------------------------------- the main window's slots

void TProfileFrame::SetNode(TMeterNode* node) {
    // With a null node the base keeps the previous node; only when the page has never had one is
    // there nothing to bind.
    TBaseFrame::SetNode(node);
    if (!Node) return;
    Logic().SetNode(Node->Data.Profile, Node->Data.FrameElement());
    // The grid is laid out here only when the logic lacks a profile or frame after binding.
    if (!Logic().Profile() || !Logic().Frame()) ShowLayout();
}

void TProfileFrame::NodeForgotten() {
    Logic().ForgetNode();
    TUserFrame::NodeForgotten();
}

void TProfileFrame::LoadCfg(const std::string& fileName) {
    // While a worker runs, the load is refused with a red message and the page stays as it was.
    if (Running()) {
        // A worker holds the rows: they are not replaced under it.
        Host().ReportMessage(Translate("Frame/LoadConfigErrorText"), clError, kLogKindNormal);
        return;
    }
    // An open cell editor is closed before the rows can change.
    CancelInPlaceEdit();
    {
        // The progress maximum is the frame's parameter count, 0 without a frame.
        const int count = Logic().Frame() ? Logic().Frame()->Params.Count() : 0;
        auto progress = PageHost().Dialogs().ShowProgress(Translate("MainForm/LoadingCfgText"), count);
        // The progress object lives only in this block, so it is destroyed before the selection
        // and grid are shown again.
        Logic().LoadCfg(fileName, [&](int done) { progress->SetPosition(done); });
    }
    // The logic's selection, which the load may have changed, is put back on the widgets before
    // the grid is laid out.
    ShowSelection();
    ShowLayout();
}

void TProfileFrame::SaveCfg(const std::string& fileName) {
    // The file holds the buffer row's value as read, each record widened to
    // every capture object so that its values load under their columns, and
    // the record cells.
    TProfilePage::TCfgBuffer saved(Logic());
    // Both objects live across the base save and are destroyed after it, in reverse order: the
    // cells first, then the buffer.
    TProfilePage::TRecordCells cells(Logic());
    TUserFrame::SaveCfg(fileName);
}

void TProfileFrame::SaveTxt(const std::string& fileName) {
    // The table is built once and gives both the progress maximum and the report's rows.
    const TPageTable table = FrameTable(Logic());
    auto progress =
        PageHost().Dialogs().ShowProgress(Translate("MainForm/SavingTxtText"), static_cast<int>(table.Rows.size()));
    SaveProfileTextReport(table, Logic().Profile(), fileName, [&](int done) { progress->SetPosition(done); });
}

void TProfileFrame::SaveXls(const std::string& fileName) {
    const TPageTable table = FrameTable(Logic());
    // The wait cursor is restored only after the block, once the progress object has been
    // destroyed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        auto progress = PageHost().Dialogs().ShowProgress(Translate("MainForm/SavingXlsText"),
                                                          static_cast<int>(table.Rows.size()));
        SaveProfileXlsReport(table, Logic().Profile(), fileName, [&](int done) { progress->SetPosition(done); });
    }
    QApplication::restoreOverrideCursor();
}

void TProfileFrame::ShowGraph() {
    // While a worker runs, the chart command does nothing.
    if (!Running()) PageHost().ShowChart();
}

void TProfileFrame::EditCell(TValueRow* row, int column) {
    // A record cell's value dialog shows the value as the meter sent it; the
    // buffer row's shows the whole buffer.
    const std::optional<TUserRowData> data = RowData(row);
    TProfilePage& logic = Logic();
    // A cell parameter is looked up only for a row that has user data and when no worker runs;
    // otherwise the base edit runs alone.
    TParamElement* param = data && !Running() ? logic.CellParam(*data, column) : nullptr;
    if (param) logic.CellValue(*param);
    std::optional<TProfilePage::TDecodedBuffer> decoded;
    // The decoded buffer exists only while the base's EditCell runs, and only for a cell whose
    // object is the kept buffer object.
    if (param && param->Object && param->Object.get() == logic.KeptBufferObject()) decoded.emplace(logic);
    TUserFrame::EditCell(row, column);
}

// ---------------------------------------------------------------- registration

void RegisterProfileFramePage() {
    // The factory creates the page with no logic, so the constructor gives it a default
    // TProfilePage.
    RegisterNodePage(kFrameLoadProfile,
                     [](QWidget* owner, int scale) -> TBaseFrame* { return new TProfileFrame(owner, scale); });
}
