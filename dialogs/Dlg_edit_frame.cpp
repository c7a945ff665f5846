// The frame editor (see Dlg_edit_frame.h).
#include "Dlg_edit_frame.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Dialog_layout.h"
#include "Dialog_texts.h"
#include "Frame_editors.h"
#include "Scale.h"

// DescrEdit starts with the text "Default" and ApplyTexts selects the first type, so an editor the
// caller leaves untouched yields that name and the first row's type code; the dialog is resized
// before ApplyScale receives it.
TEditFrameDialog::TEditFrameDialog(QWidget* owner, int scale) : QDialog(owner), Scale(NormalizeScale(scale)) {
    setObjectName(QStringLiteral("EditFrameDialog"));
    auto* form = new QFormLayout;
    DescrLabel = new QLabel(this);
    DescrEdit = new QLineEdit(QStringLiteral("Default"), this);
    DescrEdit->setObjectName(QStringLiteral("DescrEdit"));
    TypeLabel = new QLabel(this);
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    form->addRow(DescrLabel, DescrEdit);
    form->addRow(TypeLabel, cbType);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addStretch(1);
    main->addLayout(MakeButtonRow(this, EnterBtn, CancelBtn));
    ApplyTexts();
    resize(331, 100);
    ApplyScale(this, Scale);
}

void TEditFrameDialog::ApplyTexts() {
    // Clearing first keeps a repeated call from adding the type list twice; row 0 stays selected
    // until SetType picks another.
    cbType->clear();
    for (const std::string& item : FrameTypeItems()) cbType->addItem(QString::fromStdString(item));
    cbType->setCurrentIndex(0);
    DescrLabel->setText(QString::fromStdString(DlgLabel("ConnectionForm/FrameDescrLabelCaption")));
    TypeLabel->setText(QString::fromStdString(DlgLabel("ConnectionForm/FrameTypeLabelCaption")));
    EnterBtn->setText(QString::fromStdString(DlgText("Common/BtnOKText")));
    CancelBtn->setText(QString::fromStdString(DlgText("Common/BtnCancelText")));
}

// The combo row goes through FrameTypeCode, so the header's promise of 100 with no selection rests
// on how FrameTypeCode treats row -1.
int TEditFrameDialog::GetType() const { return FrameTypeCode(cbType->currentIndex()); }

// FrameTypeIndex turns the code back into a row, the reverse of GetType's mapping.
void TEditFrameDialog::SetType(int code) { cbType->setCurrentIndex(FrameTypeIndex(code)); }

QString TEditFrameDialog::Name() const { return DescrEdit->text(); }

void TEditFrameDialog::SetName(const QString& name) { DescrEdit->setText(name); }
