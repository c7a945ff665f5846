// The dialogs' error and question boxes (see Dialog_boxes.h).
#include "Dialog_boxes.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "Dialog_texts.h"

namespace {

// The error box is kept in a function-local static, so it is built on first use and
// SetDialogErrorBox can replace it before or after any box was shown; an empty function counts as
// none installed.
TDialogErrorBox& ErrorBox() {
    static TDialogErrorBox box;
    return box;
}

TDialogQuestionBox& QuestionBox() {
    static TDialogQuestionBox box;
    return box;
}

}  // namespace

// An installed box handles the whole call; otherwise a modal QMessageBox shows the text as plain
// text, so markup in a message appears exactly as typed.
void ShowDialogError(QWidget* parent, const std::string& caption, const std::string& text) {
    if (ErrorBox()) {
        ErrorBox()(parent, caption, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    // The OK caption comes from the language table, so it follows the dialogs' language rather
    // than Qt's translation.
    box.button(QMessageBox::Ok)->setText(QString::fromStdString(DlgText("Common/BtnOKText")));
    box.exec();
}

bool AskDialogQuestion(QWidget* parent, const std::string& caption, const std::string& text) {
    if (QuestionBox()) return QuestionBox()(parent, caption, text);
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(QString::fromStdString(DlgText("Common/BtnYesText")));
    box.button(QMessageBox::No)->setText(QString::fromStdString(DlgText("Common/BtnNoText")));
    // No is the default, so Enter without a choice declines; any result of exec other than Yes
    // gives false.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Moving in an empty function clears the override, and the next call falls back to QMessageBox.
void SetDialogErrorBox(TDialogErrorBox box) { ErrorBox() = std::move(box); }
void SetDialogQuestionBox(TDialogQuestionBox box) { QuestionBox() = std::move(box); }
