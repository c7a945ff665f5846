// The single capture-object editor (see Dlg_capture_object.h).
#include "Dlg_capture_object.h"

#include <QComboBox>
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
#include "Dlmsobjectlist.h"
#include "Frame_editors.h"
#include "Logical_name.h"
#include "Number_edit.h"
#include "Profile.h"
#include "Scale.h"

namespace {

// Shorthand for turning the std::string texts of the dialog logic into QString.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Labels show plain text, so a translated caption is never read as rich text.
QLabel* Label(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

// meterProfile may be null, which leaves the OBIS list empty. captureObject may be null, and
// accept then closes without reading or writing anything.
TCaptureObjectDialog::TCaptureObjectDialog(QWidget* owner, int scale, const TProfileElement* meterProfile,
                                           TCaptureObjectItem* captureObject)
    : QDialog(owner), Scale(NormalizeScale(scale)), MeterProfile(meterProfile), CaptureObject(captureObject) {
    setObjectName(QStringLiteral("CaptureObjectDialog"));
    ObisLabel = Label(this);
    cbObisEdit = new QComboBox(this);
    cbObisEdit->setObjectName(QStringLiteral("cbObisEdit"));
    cbObisEdit->setEditable(true);
    // NoInsert keeps typed codes out of the drop-down list.
    cbObisEdit->setInsertPolicy(QComboBox::NoInsert);
    cbObisEdit->setMaxVisibleItems(20);
    for (const std::string& obis : ObisItems(meterProfile ? &meterProfile->ObjectList : nullptr))
        cbObisEdit->addItem(Q(obis));
    // A start code that the line's own code replaces below when a line is given.
    cbObisEdit->setEditText(QStringLiteral("0-0:0.0.0*0"));
    DescrLabel = Label(this);
    DescrEdit = MakeDescriptionEdit(this, "DescrEdit");
    ClassLabel = Label(this);
    cbClass = new QComboBox(this);
    cbClass->setObjectName(QStringLiteral("cbClass"));
    cbClass->setMaxVisibleItems(20);
    for (const std::string& item : ClassItems()) cbClass->addItem(Q(item));
    cbClass->setCurrentIndex(0);
    AttributeLabel = Label(this);
    AttributeEdit = new TNumberEdit(this, true, 0, 127);
    AttributeEdit->setObjectName(QStringLiteral("AttributeEdit"));
    // The attribute starts at 2 in both its text and its position, and the index starts at 0.
    AttributeEdit->setText(QStringLiteral("2"));
    AttributeEdit->SetPosition(2);
    cbAttribute = new QComboBox(this);
    cbAttribute->setObjectName(QStringLiteral("cbAttribute"));
    IndexLabel = Label(this);
    IndexEdit = new TNumberEdit(this, false, 0, 65535);
    IndexEdit->setObjectName(QStringLiteral("IndexEdit"));
    IndexEdit->setText(QStringLiteral("0"));

    auto* grid = new QGridLayout;
    grid->addWidget(ObisLabel, 0, 0);
    grid->addWidget(cbObisEdit, 0, 1);
    grid->addWidget(DescrLabel, 1, 0);
    grid->addWidget(DescrEdit, 1, 1);
    grid->addWidget(ClassLabel, 2, 0);
    grid->addWidget(cbClass, 2, 1);
    auto* attribute = new QHBoxLayout;
    attribute->addWidget(AttributeEdit);
    attribute->addWidget(cbAttribute, 1);
    grid->addWidget(AttributeLabel, 3, 0);
    grid->addLayout(attribute, 3, 1);
    auto* index = new QHBoxLayout;
    index->addWidget(IndexEdit);
    index->addStretch(1);
    grid->addWidget(IndexLabel, 4, 0);
    grid->addLayout(index, 4, 1);
    grid->setColumnStretch(1, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addStretch(1);
    // MakeButtonRow fills EnterBtn and CancelBtn, which ApplyTexts needs, so the row must be built
    // before the texts are applied.
    main->addLayout(MakeButtonRow(this, EnterBtn, CancelBtn));

    // The line's values; then the OBIS code gives only the description and
    // the class its attributes, so the dialog opens with the line's class
    // and numbers.
    if (CaptureObject) {
        cbObisEdit->setEditText(Q(LogicalNameToStr(CaptureObject->LogicalName.data())));
        cbClass->setCurrentIndex(GetCosemClassIndex(CaptureObject->ClassId));
        AttributeEdit->SetPosition(CaptureObject->AttributeIndex);
        AttributeEdit->setText(QString::number(CaptureObject->AttributeIndex));
        IndexEdit->SetPosition(CaptureObject->DataIndex);
        IndexEdit->setText(QString::number(CaptureObject->DataIndex));
    }
    // The order matters: with byUser false, the OBIS code only fills the description and the class
    // only fills its attribute list. AttributeEditChange then selects the list item for the line's
    // number. The signals are connected afterwards, so these first calls do not trigger each
    // other.
    ApplyTexts();
    cbObisEditChange(false);
    cbClassChange(false);
    AttributeEditChange();

    // Only the user's changes of the OBIS code and the class follow through.
    connect(cbObisEdit->lineEdit(), &QLineEdit::textEdited, this, [this] { cbObisEditChange(true); });
    connect(cbObisEdit, &QComboBox::textActivated, this, [this] { cbObisEditChange(true); });
    connect(cbClass, &QComboBox::activated, this, [this] { cbClassChange(true); });
    connect(AttributeEdit, &TNumberEdit::textChanged, this, [this] { AttributeEditChange(); });
    connect(cbAttribute, &QComboBox::activated, this, [this](int item) { cbAttributeChange(item); });
    // The base size is set first and ApplyScale is called last, after all widgets exist.
    resize(355, 166);
    ApplyScale(this, Scale);
}

void TCaptureObjectDialog::ApplyTexts() {
    setWindowTitle(Q(DlgText("CaptureObjectForm/Caption")));
    ObisLabel->setText(Q(DlgLabel("CaptureObjectForm/ObisLabelCaption")));
    DescrLabel->setText(Q(DlgLabel("CaptureObjectForm/DescrLabelCaption")));
    ClassLabel->setText(Q(DlgLabel("CaptureObjectForm/ClassLabelCaption")));
    AttributeLabel->setText(Q(DlgLabel("CaptureObjectForm/AttributeLabelCaption")));
    IndexLabel->setText(Q(DlgLabel("CaptureObjectForm/IndexLabelCaption")));
    EnterBtn->setText(Q(DlgText("Common/BtnOKText")));
    CancelBtn->setText(Q(DlgText("Common/BtnCancelText")));
}

// DescribeObis returns the description and reports a known object through entry. Only a user's
// change of a known code moves the class to that object's class and rebuilds the attribute list.
void TCaptureObjectDialog::cbObisEditChange(bool byUser) {
    const TDLMSObjectElement* entry = nullptr;
    const std::string description = DescribeObis(MeterProfile, cbObisEdit->currentText().toStdString(), &entry);
    DescrEdit->setText(Q(description));
    if (entry && byUser) {
        cbClass->setCurrentIndex(GetCosemClassIndex(entry->GetClassId()));
        cbClassChange(true);
    }
}

void TCaptureObjectDialog::cbClassChange(bool byUser) {
    const TAttributeChoice choice = AttributeChoice(GetCosemClassId(cbClass->currentIndex()), false);
    {
        // The blocker covers only the clearing and refilling. An invalid class returns with an
        // empty list and leaves the attribute range unchanged.
        const QSignalBlocker block(cbAttribute);
        cbAttribute->clear();
        if (!choice.Valid) return;
        for (const std::string& item : choice.Items) cbAttribute->addItem(Q(item));
    }
    // The number's range follows the class. A user's change then lines the list up with the number
    // it already holds.
    AttributeEdit->SetRange(choice.Min, choice.Max);
    if (byUser) AttributeEditChange();
}

void TCaptureObjectDialog::AttributeEditChange() {
    const QSignalBlocker block(cbAttribute);
    // The list item follows the typed number. The position is updated only if the text reads as a
    // 32-bit integer; otherwise it keeps its last value.
    cbAttribute->setCurrentIndex(CaptureAttributeItem(AttributeEdit->text().toStdString(), cbAttribute->count()));
    int64_t v = 0;
    if (ReadInteger(AttributeEdit->text().toStdString(), INT32_MIN, INT32_MAX, v) == TIntRead::Ok)
        AttributeEdit->SetPosition(static_cast<int>(v));
}

void TCaptureObjectDialog::cbAttributeChange(int item) {
    // No selection (-1) is ignored. Item i stands for attribute i + 1, so item 1 sets the number
    // 2.
    if (item < 0) return;
    AttributeEdit->SetPosition(item + 1);
    AttributeEdit->setText(QString::number(item + 1));
}

// Collects the raw texts and positions for ReadCaptureEditor, which parses and checks them.
TCaptureEditorInput TCaptureObjectDialog::Input() const {
    TCaptureEditorInput in;
    in.Obis = cbObisEdit->currentText().toStdString();
    in.ClassRow = cbClass->currentIndex();
    in.Attribute = AttributeEdit->text().toStdString();
    in.AttributePosition = AttributeEdit->Position();
    in.Index = IndexEdit->text().toStdString();
    in.IndexPosition = IndexEdit->Position();
    in.Description = DescrEdit->text().toStdString();
    return in;
}

// The check runs on a copy, so the caller's line changes only when every value reads correctly. On
// failure the error is shown and the dialog stays open.
void TCaptureObjectDialog::accept() {
    if (!CaptureObject) {
        QDialog::accept();
        return;
    }
    std::string message;
    TCaptureObjectItem item = *CaptureObject;
    if (!ReadCaptureEditor(Input(), item, &message)) {
        ShowDialogError(this, DlgText("Common/ErrorText"), message);
        return;
    }
    *CaptureObject = item;
    QDialog::accept();
}
