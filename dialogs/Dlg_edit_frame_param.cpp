// The parameter editor (see Dlg_edit_frame_param.h).
#include "Dlg_edit_frame_param.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "Cosem_classes.h"
#include "Dialog_boxes.h"
#include "Dialog_layout.h"
#include "Dialog_texts.h"
#include "Number_edit.h"
#include "Profile.h"
#include "Scale.h"

namespace {

// Sunken horizontal line, placed across both grid columns to separate the name, object and column
// groups.
QFrame* Bevel(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

// The profile may be null; accept then validates without an object list, and cbObisEditChange
// hands DescribeObis the null pointer.
TEditFrameParamDialog::TEditFrameParamDialog(QWidget* owner, int scale, const TProfileElement* profile)
    : QDialog(owner), Scale(NormalizeScale(scale)), MeterProfile(profile) {
    setObjectName(QStringLiteral("EditFrameParamDialog"));
    NameLabel = new QLabel(this);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    ObisLabel = new QLabel(this);
    cbObisEdit = new QComboBox(this);
    cbObisEdit->setObjectName(QStringLiteral("cbObisEdit"));
    // Editable with NoInsert, so typed OBIS text stays in the edit line and is never added as a
    // list item.
    cbObisEdit->setEditable(true);
    cbObisEdit->setInsertPolicy(QComboBox::NoInsert);
    cbObisEdit->setEditText(QStringLiteral("0-0:0.0.0*0"));
    DescrLabel = new QLabel(this);
    DescrEdit = MakeDescriptionEdit(this, "DescrEdit");
    ClassLabel = new QLabel(this);
    cbClass = new QComboBox(this);
    cbClass->setObjectName(QStringLiteral("cbClass"));
    cbClass->setMaxVisibleItems(20);
    for (const std::string& item : ClassItems()) cbClass->addItem(QString::fromStdString(item));
    cbClass->setCurrentIndex(0);
    AttributeLabel = new QLabel(this);
    // The starting text "2" is set before the textChanged connection below, so it does not run
    // AttributeEditChange.
    AttributeEdit = new TNumberEdit(this, true, 1, 1);
    AttributeEdit->setObjectName(QStringLiteral("AttributeEdit"));
    AttributeEdit->setText(QStringLiteral("2"));
    AttributeEdit->SetPosition(2);
    // Stays empty until cbClassChange fills it from the chosen class.
    cbAttribute = new QComboBox(this);
    cbAttribute->setObjectName(QStringLiteral("cbAttribute"));
    ColumnLabel = new QLabel(this);
    cbColumnEdit = new QComboBox(this);
    cbColumnEdit->setObjectName(QStringLiteral("cbColumnEdit"));
    cbColumnEdit->setEditable(true);
    cbColumnEdit->setInsertPolicy(QComboBox::NoInsert);
    OctetStringFormatLabel = new QLabel(this);
    cbOctetStringFormat = new QComboBox(this);
    cbOctetStringFormat->setObjectName(QStringLiteral("cbOctetStringFormat"));
    // The row index of these four items is what Input stores as OctetStringFormat.
    cbOctetStringFormat->addItems({QStringLiteral("AUTO"), QStringLiteral("DEC"), QStringLiteral("HEX"),
                                   QStringLiteral("TIME")});

    auto* grid = new QGridLayout;
    grid->addWidget(NameLabel, 0, 0);
    grid->addWidget(NameEdit, 0, 1);
    grid->addWidget(Bevel(this), 1, 0, 1, 2);
    grid->addWidget(ObisLabel, 2, 0);
    grid->addWidget(cbObisEdit, 2, 1);
    grid->addWidget(DescrLabel, 3, 0);
    grid->addWidget(DescrEdit, 3, 1);
    grid->addWidget(ClassLabel, 4, 0);
    grid->addWidget(cbClass, 4, 1);
    auto* number = new QHBoxLayout;
    number->addWidget(AttributeEdit);
    number->addWidget(cbAttribute, 1);
    grid->addWidget(AttributeLabel, 5, 0);
    grid->addLayout(number, 5, 1);
    grid->addWidget(Bevel(this), 6, 0, 1, 2);
    grid->addWidget(ColumnLabel, 7, 0);
    grid->addWidget(cbColumnEdit, 7, 1);
    grid->addWidget(OctetStringFormatLabel, 8, 0);
    grid->addWidget(cbOctetStringFormat, 8, 1);
    grid->setColumnStretch(1, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addStretch(1);
    main->addLayout(MakeButtonRow(this, EnterBtn, CancelBtn));

    // The handlers are connected only after the starting values are in place, so setup runs none
    // of them; cbClass and cbAttribute react to activated, which Qt emits for user choices only.
    connect(cbObisEdit, &QComboBox::editTextChanged, this, [this] { cbObisEditChange(); });
    connect(cbClass, &QComboBox::activated, this, [this] { cbClassChange(); });
    connect(AttributeEdit, &TNumberEdit::textChanged, this, [this] { AttributeEditChange(); });
    connect(cbAttribute, &QComboBox::activated, this, [this](int item) { cbAttributeChange(item); });
    ApplyTexts();
    resize(355, 236);
    ApplyScale(this, Scale);
}

void TEditFrameParamDialog::ApplyTexts() {
    NameLabel->setText(QString::fromStdString(DlgLabel("ConnectionForm/ParamNameLabelCaption")));
    ObisLabel->setText(QString::fromStdString(DlgLabel("ConnectionForm/ParamObisLabelCaption")));
    DescrLabel->setText(QString::fromStdString(DlgLabel("ConnectionForm/ParamDescrLabelCaption")));
    ClassLabel->setText(QString::fromStdString(DlgLabel("ConnectionForm/ParamClassLabelCaption")));
    AttributeLabel->setText(QString::fromStdString(DlgLabel("ConnectionForm/ParamAttributeLabelCaption")));
    ColumnLabel->setText(QString::fromStdString(DlgLabel("ConnectionForm/ParamColumnLabelCaption")));
    OctetStringFormatLabel->setText(QString::fromStdString(DlgLabel("ConnectionForm/OctetStringFormatCaption")));
    EnterBtn->setText(QString::fromStdString(DlgText("Common/BtnOKText")));
    CancelBtn->setText(QString::fromStdString(DlgText("Common/BtnCancelText")));
}

// Runs the OBIS handler once on showing, so the description and class match the OBIS text present
// then, including the default set before the connection existed.
void TEditFrameParamDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    cbObisEditChange();
}

// DescribeObis always supplies the description; the class combo moves only when it also returns a
// profile entry, so an unknown OBIS keeps the user's class.
void TEditFrameParamDialog::cbObisEditChange() {
    const TDLMSObjectElement* entry = nullptr;
    const std::string description = DescribeObis(MeterProfile, cbObisEdit->currentText().toStdString(), &entry);
    if (entry) SelectClass(GetCosemClassIndex(entry->GetClassId()));
    DescrEdit->setText(QString::fromStdString(description));
}

// setCurrentIndex does not emit activated, so the class handler is called directly to refill the
// attribute list.
void TEditFrameParamDialog::SelectClass(int row) {
    cbClass->setCurrentIndex(row);
    cbClassChange();
}

// With an invalid choice the attribute list stays empty and the number edit keeps its old range
// and text; otherwise the range is set before AttributeEditChange maps the current number onto the
// new list.
void TEditFrameParamDialog::cbClassChange() {
    const TAttributeChoice choice = AttributeChoice(GetCosemClassId(cbClass->currentIndex()), true);
    cbAttribute->clear();
    if (!choice.Valid) return;
    for (const std::string& item : choice.Items) cbAttribute->addItem(QString::fromStdString(item));
    AttributeEdit->SetRange(choice.Min, choice.Max);
    AttributeEditChange();
}

// Text that is not an integer in the 32-bit range counts as 0, e.g. "abc" gives number 0; the
// blocker silences the combo's signals while its row follows the number.
void TEditFrameParamDialog::AttributeEditChange() {
    int64_t v = 0;
    if (ReadInteger(AttributeEdit->text().toStdString(), INT32_MIN, INT32_MAX, v) != TIntRead::Ok) v = 0;
    const int number = static_cast<int>(v);
    const QSignalBlocker block(cbAttribute);
    cbAttribute->setCurrentIndex(ItemForNumber(number, AttributeEdit->Minimum(), AttributeEdit->Maximum()));
    AttributeEdit->SetPosition(number);
}

// Row -1 means nothing chosen. SetPosition runs before setText, whose textChanged then runs
// AttributeEditChange to reselect the matching row.
void TEditFrameParamDialog::cbAttributeChange(int item) {
    if (item < 0) return;
    const int number = NumberForItem(item, AttributeEdit->Minimum());
    AttributeEdit->SetPosition(number);
    AttributeEdit->setText(QString::number(number));
}

// Fields are passed raw for ReadParamEditor to check; the class row may be -1, but a missing
// format selection becomes 0, the AUTO item.
TParamEditorInput TEditFrameParamDialog::Input() const {
    TParamEditorInput in;
    in.Name = NameEdit->text().toStdString();
    in.Obis = cbObisEdit->currentText().toStdString();
    in.ClassRow = cbClass->currentIndex();
    in.Attribute = AttributeEdit->text().toStdString();
    in.Column = cbColumnEdit->currentText().toStdString();
    in.OctetStringFormat = std::max(cbOctetStringFormat->currentIndex(), 0);
    return in;
}

// On a refused input the message is shown, focus goes to the attribute edit whatever field failed,
// values_ keeps its old content and the dialog stays open; only valid values are stored, before
// QDialog::accept ends the modal run.
void TEditFrameParamDialog::accept() {
    std::string message;
    TParamValues values;
    if (!ReadParamEditor(Input(), MeterProfile ? &MeterProfile->ObjectList : nullptr, values, &message)) {
        ShowDialogError(this, DlgText("Common/ErrorText"), message);
        AttributeEdit->Edit()->setFocus();
        return;
    }
    values_ = values;
    QDialog::accept();
}
