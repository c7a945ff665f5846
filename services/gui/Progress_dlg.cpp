/*
 * Shows a fixed-size progress bar window above the others, with no close or help button and with
 * its font and size scaled, and lets it paint once before the caller's job starts. Position and
 * maximum changes repaint the bar at once; Step also handles pending non-input events.
 */
#include "Progress_dlg.h"

#include <QApplication>
#include <QProgressBar>
#include <QVBoxLayout>

#include "Scale.h"

TProgressForm::TProgressForm(QWidget* owner, int scalePercent, const QString& caption, int maximum) : QDialog(owner) {
    const int scale = NormalizeScale(scalePercent);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    QFont f = font();
    ScaleFont(f, scale);
    setFont(f);
    bar_ = new QProgressBar(this);
    // A negative maximum becomes 0, keeping the range valid.
    bar_->setRange(0, std::max(0, maximum));
    bar_->setValue(0);
    bar_->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar_);
    // At scale 60 this is 823 by 36 pixels.
    setFixedSize(ScaledSize(494, scale), ScaledSize(22, scale));
    show();
    // One pass so that the window appears before the job blocks the thread.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Gives a visible owner back the front and the focus once the window that held input closes.
TProgressForm::~TProgressForm() {
    if (QWidget* owner = parentWidget(); owner && owner->isVisible()) {
        owner->raise();
        owner->activateWindow();
    }
}

void TProgressForm::SetMaximum(int maximum) {
    bar_->setMaximum(std::max(0, maximum));
    bar_->repaint();
}

void TProgressForm::SetPosition(int position) {
    bar_->setValue(std::clamp(position, bar_->minimum(), bar_->maximum()));
    bar_->repaint();
}

void TProgressForm::Step(int position) {
    SetPosition(position);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
