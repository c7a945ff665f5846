// Layout helpers of the dialogs (see Dialog_layout.h).
#include "Dialog_layout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "Dialog_icons.h"
#include "Scale.h"

// The buttons are parented to the dialog, but their captions are left empty for the caller to set.
// The row has no parent, so the caller must add it to a layout, which then owns it.
QHBoxLayout* MakeButtonRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel) {
    auto* row = new QHBoxLayout;
    ok = new QPushButton(dialog);
    ok->setObjectName(QStringLiteral("EnterBtn"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    cancel = new QPushButton(dialog);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    // Cancel is not auto-default, so Enter still presses OK while Cancel has the focus.
    cancel->setAutoDefault(false);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Three equal stretches around the two buttons give the equal gaps on the left, between and on
    // the right.
    row->addStretch(1);
    row->addWidget(ok);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addStretch(1);
    return row;
}

// Either pointer may be null; only the non-null ones are changed.
void EnableWithLabel(QWidget* control, QLabel* label, bool enabled) {
    if (control) control->setEnabled(enabled);
    if (label) label->setEnabled(enabled);
}

QToolButton* MakeToolButton(QWidget* parent, const char* name, TToolIcon icon, int scale) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(ToolIcon(icon));
    b->setAutoRaise(true);
    ScaleToolButton(b, scale);
    return b;
}

// The button is 23 by 22 and its icon 16 by 16, each converted by ScaledSize at the given scale.
void ScaleToolButton(QToolButton* button, int scale) {
    button->setFixedSize(ScaledSize(23, scale), ScaledSize(22, scale));
    button->setIconSize(QSize(ScaledSize(16, scale), ScaledSize(16, scale)));
}

QLineEdit* MakeDescriptionEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    // The Base colour is replaced by the Button colour, so the read-only edit does not look
    // editable.
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    edit->setPalette(p);
    return edit;
}
