#pragma once
// A numeric edit of the dialogs: a one-line edit that takes digits (and, when
// asked, a leading minus) with optional up and down arrows. The arrows step
// the number shown by one within their own range; a number typed into the
// edit is not limited by them (the dialog checks it on OK).

#include <QWidget>

class QLineEdit;
class QToolButton;

class TNumberEdit : public QWidget {
    Q_OBJECT
public:
    // Without a range (min above max) no arrows are shown.
    TNumberEdit(QWidget* parent, bool negative = false, int min = 1, int max = 0);

    QString text() const;
    void setText(const QString& text);
    // The arrows' range; min above max hides them.
    void SetRange(int min, int max);
    int Minimum() const { return min_; }
    int Maximum() const { return max_; }
    // The arrows' position: the last number set through them or shown.
    int Position() const { return position_; }
    void SetPosition(int position);
    // One step of the arrows (+1 up, -1 down).
    void Step(int delta);
    QLineEdit* Edit() const { return edit_; }

signals:
    void textChanged(const QString& text);

private:
    QLineEdit* edit_;
    QToolButton* up_;
    QToolButton* down_;
    int min_;
    int max_;
    int position_ = 0;
};
