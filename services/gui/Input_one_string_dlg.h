#pragma once
// The one-line input: a caption, an edit of at most 100 characters, OK and
// Cancel. OK with a blank text is refused with a message box unless the
// request accepts an empty answer.

#include <QDialog>

#include "Dialogs.h"

class QLineEdit;
class QPushButton;

class TInputOneStringDialog : public QDialog {
    Q_OBJECT
public:
    // dialogs shows the refusal message.
    TInputOneStringDialog(QWidget* owner, int scalePercent, const TInputOneString& request, IDialogs& dialogs);

    QLineEdit* Edit() const { return edit_; }
    QPushButton* OkBtn() const { return okBtn_; }
    QPushButton* CancelBtn() const { return cancelBtn_; }
    QString Text() const;

private:
    void OkBtnClick();

    IDialogs& dialogs_;
    bool acceptEmpty_;
    QLineEdit* edit_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    QPushButton* cancelBtn_ = nullptr;
};
