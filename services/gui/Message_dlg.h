#pragma once
// The program's message box: a picture, the message and one or two buttons
// with translated captions (rules in Dialog_rules.h). Shown modally through
// IDialogs::ShowMessageDlg; exec() returns the modal result (kMrOk, kMrYes,
// kMrNo).

#include <QDialog>

class QLabel;
class QPushButton;

class TMessageDlg : public QDialog {
    Q_OBJECT
public:
    TMessageDlg(QWidget* owner, int scalePercent, const QString& text, const QString& caption, int kind);

    int Scale() const { return scale_; }
    int ImageIndex() const { return imageIndex_; }
    QPushButton* YesBtn() const { return yesBtn_; }
    QPushButton* NoBtn() const { return noBtn_; }
    QLabel* Label() const { return label_; }

    void reject() override;

private:
    void Layout();

    int scale_;
    int imageIndex_ = -1;
    int escapeResult_ = 0;
    QLabel* image_ = nullptr;
    QLabel* label_ = nullptr;
    QPushButton* yesBtn_ = nullptr;
    QPushButton* noBtn_ = nullptr;
};
