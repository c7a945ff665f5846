#pragma once
// The about box: the program's picture, its description and version line
// from the build, the maker's notice and the maker's web address, which a
// click on the address or the picture opens in the desktop's browser.

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

class TAboutDialog : public QDialog {
    Q_OBJECT
public:
    TAboutDialog(QWidget* owner, int scale);

    // Opens the maker's web page (UrlLabel and ProgramIcon clicks).
    void UrlLabelClick();

    // How a web page is opened: the desktop's browser; tests replace it.
    std::function<void(const QUrl&)> OpenUrl;

    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Notice;
    QLabel* UrlLabel;
    QPushButton* EnterBtn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyTexts();

    int Scale;
};
