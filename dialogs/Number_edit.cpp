// The dialogs' numeric edit with up-down arrows (see Number_edit.h).
#include "Number_edit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "Frame_editors.h"

TNumberEdit::TNumberEdit(QWidget* parent, bool negative, int min, int max)
    : QWidget(parent), min_(min), max_(max) {
    // The line edit takes the stretch, and the two arrow buttons sit stacked at its right, fixed
    // at 16 pixels wide.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    edit_ = new QLineEdit(this);
    // The pattern allows the empty text and allows a leading minus only when negative is true.
    // Stepping enforces the range, not the validator.
    edit_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(negative ? QStringLiteral("-?[0-9]*") : QStringLiteral("[0-9]*")), edit_));
    row->addWidget(edit_, 1);
    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    for (QToolButton* b : {up_, down_}) {
        b->setArrowType(b == up_ ? Qt::UpArrow : Qt::DownArrow);
        // The arrows repeat while held and take no focus, so typing stays in the line edit.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
        b->setFixedWidth(16);
        arrows->addWidget(b);
    }
    row->addLayout(arrows);
    connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
    // Text changes are forwarded as the widget's own signal.
    connect(edit_, &QLineEdit::textChanged, this, &TNumberEdit::textChanged);
    // This is called last so the arrows' visibility matches the initial range.
    SetRange(min, max);
}

QString TNumberEdit::text() const { return edit_->text(); }

void TNumberEdit::setText(const QString& text) { edit_->setText(text); }

void TNumberEdit::SetRange(int min, int max) {
    min_ = min;
    max_ = max;
    // An empty range (min above max) hides both arrows, and Step then does nothing.
    up_->setVisible(min <= max);
    down_->setVisible(min <= max);
}

void TNumberEdit::SetPosition(int position) {
    // Delta 0 only pulls the position into the range; for example, 15 with range 0..10 becomes 10.
    // With an empty range the position is kept as given.
    position_ = min_ <= max_ ? StepNumber(position, 0, min_, max_) : position;
}

void TNumberEdit::Step(int delta) {
    if (min_ > max_) return;
    int64_t shown = 0;
    // The shown text is used when it reads as a 32-bit integer. Empty text or a lone minus falls
    // back to the last position.
    const int from = ReadInteger(edit_->text().toStdString(), INT32_MIN, INT32_MAX, shown) == TIntRead::Ok
                         ? static_cast<int>(shown)
                         : position_;
    // For example, with range 0..10, text 50 and the up arrow give 10, and empty text with
    // position 5 and the down arrow give 4.
    position_ = StepNumber(from, delta, min_, max_);
    edit_->setText(QString::number(position_));
}
