// Layout helpers of the dialogs (see Dialog_layout.h).
#include "Dialog_layout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

QHBoxLayout* MakeButtonRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel) {
    auto* row = new QHBoxLayout;
    ok = new QPushButton(dialog);
    ok->setObjectName(QStringLiteral("EnterBtn"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    cancel = new QPushButton(dialog);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setAutoDefault(false);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addStretch(1);
    row->addWidget(ok);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addStretch(1);
    return row;
}

void EnableWithLabel(QWidget* control, QLabel* label, bool enabled) {
    if (control) control->setEnabled(enabled);
    if (label) label->setEnabled(enabled);
}
