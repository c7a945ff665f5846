#pragma once
// The progress window of a long job on the window thread: a caption and a
// bar. While it exists the other windows of the program take no input; it
// paints itself at each step without running the event loop.

#include <QDialog>

class QProgressBar;

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    TProgressForm(QWidget* owner, int scalePercent, const QString& caption, int maximum);
    ~TProgressForm() override;

    QProgressBar* ProgressBar() const { return bar_; }
    void SetMaximum(int maximum);
    void SetPosition(int position);
    // SetPosition, then one pass over the pending events without user input.
    void Step(int position);

private:
    QProgressBar* bar_ = nullptr;
};
