/*
 * Builds the one-line input dialog from a TInputOneString request and sizes it with the rules in
 * Dialog_rules. OK goes through OkBtnClick, which checks the text with InputOneStringAccepts. On a
 * refusal it reports through the IDialogs it was given and the dialog stays open; otherwise it
 * closes with kMrOk. Cancel rejects, and the caller reads Text after exec returns.
 */
#include "Input_one_string_dlg.h"

#include <QLineEdit>
#include <QPushButton>

#include "Dialog_rules.h"
#include "Language.h"
#include "Scale.h"

TInputOneStringDialog::TInputOneStringDialog(QWidget* owner, int scalePercent, const TInputOneString& request,
                                             IDialogs& dialogs)
    : QDialog(owner), dialogs_(dialogs), acceptEmpty_(request.AcceptEmpty) {
    // Every size below is scaled by this one normalised value.
    const int scale = NormalizeScale(scalePercent);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QString::fromStdString(request.Caption));
    QFont f = font();
    ScaleFont(f, scale);
    setFont(f);

    edit_ = new QLineEdit(this);
    edit_->setMaxLength(kInputOneStringMaxLength);
    edit_->setText(QString::fromStdString(request.Text));
    if (request.Password) {
        edit_->setEchoMode(QLineEdit::Password);
        edit_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    }
    okBtn_ = new QPushButton(QString::fromStdString(Translate("Common/BtnOKText")), this);
    cancelBtn_ = new QPushButton(QString::fromStdString(Translate("Common/BtnCancelText")), this);
    // Enter presses OK, so it too goes through the check in OkBtnClick.
    okBtn_->setDefault(true);
    cancelBtn_->setAutoDefault(false);
    connect(okBtn_, &QPushButton::clicked, this, &TInputOneStringDialog::OkBtnClick);
    connect(cancelBtn_, &QPushButton::clicked, this, &QDialog::reject);

    TInputOneStringGeometry g;
    // The design width is at least 120 before scaling.
    g.FormWidth = ScaledSize(std::max(request.Width, 120), scale);
    // Both buttons share the width of the wider caption, and are at least the scaled 80.
    g.OkWidth = g.CancelWidth =
        std::max(ScaledSize(80, scale), std::max(okBtn_->sizeHint().width(), cancelBtn_->sizeHint().width()));
    LayoutInputOneString(g, scale);
    const int margin = ScaledSize(8, scale);
    const int editHeight = std::max(ScaledSize(21, scale), edit_->sizeHint().height());
    const int buttonHeight = std::max(ScaledSize(25, scale), okBtn_->sizeHint().height());
    const int editTop = ScaledSize(14, scale);
    edit_->setGeometry(margin, editTop, g.EditWidth, editHeight);
    const int buttonTop = editTop + editHeight + ScaledSize(11, scale);
    okBtn_->setGeometry(g.OkLeft, buttonTop, g.OkWidth, buttonHeight);
    cancelBtn_->setGeometry(g.CancelLeft, buttonTop, g.CancelWidth, buttonHeight);
    setFixedSize(g.FormWidth, buttonTop + buttonHeight + ScaledSize(11, scale));
    edit_->setFocus();
    // The initial text is selected, so typing replaces it.
    edit_->selectAll();
}

QString TInputOneStringDialog::Text() const { return edit_->text(); }

void TInputOneStringDialog::OkBtnClick() {
    // Focus goes back to the edit so the user keeps typing there after the refusal.
    edit_->setFocus();
    if (!InputOneStringAccepts(edit_->text().toStdString(), acceptEmpty_)) {
        // Kind information with the error caption shows one OK button and the error picture.
        dialogs_.ShowMessageDlg(Translate("Common/InvalidValueText") + "!", Translate("Common/ErrorText"),
                                kMsgInformation);
        return;
    }
    // kMrOk is 1, the value of QDialog::Accepted, so exec reports acceptance.
    done(kMrOk);
}
