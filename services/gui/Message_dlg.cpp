/*
 * Builds the modal message box. MessageDlgSetup picks the picture, button captions and results
 * from the kind and caption, and the constructor creates the controls. Layout then measures them
 * and lets LayoutMessageDlg place everything before the dialog is shown. Yes closes with the
 * setup's result and No with kMrNo. Esc or closing the window goes through reject to the setup's
 * escape result.
 */
#include "Message_dlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "Dialog_rules.h"
#include "Dialogs.h"
#include "Scale.h"

namespace {

// Error and question have their own standard icons; every other index gets the information icon.
QStyle::StandardPixmap PixmapOf(int imageIndex) {
    switch (imageIndex) {
    case kMsgImageError:
        return QStyle::SP_MessageBoxCritical;
    case kMsgImageQuestion:
        return QStyle::SP_MessageBoxQuestion;
    default:
        return QStyle::SP_MessageBoxInformation;
    }
}

}  // namespace

TMessageDlg::TMessageDlg(QWidget* owner, int scalePercent, const QString& text, const QString& caption, int kind)
    : QDialog(owner), scale_(NormalizeScale(scalePercent)) {
    // Kept above other windows.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(caption);
    QFont f = font();
    ScaleFont(f, scale_);
    setFont(f);

    const TMessageDlgSetup setup = MessageDlgSetup(kind, caption.toStdString());
    imageIndex_ = setup.ImageIndex;
    escapeResult_ = setup.EscapeResult;

    image_ = new QLabel(this);
    label_ = new QLabel(text, this);
    label_->setAlignment(Qt::AlignCenter);
    // Plain text, so the message is shown as written, without rich-text markup.
    label_->setTextFormat(Qt::PlainText);
    yesBtn_ = new QPushButton(QString::fromStdString(setup.YesText), this);
    noBtn_ = new QPushButton(QString::fromStdString(setup.NoText), this);
    yesBtn_->setDefault(true);
    yesBtn_->setAutoDefault(true);
    noBtn_->setAutoDefault(false);
    // Hidden unless the kind is a question.
    noBtn_->setVisible(setup.NoVisible);
    const int yesResult = setup.YesResult;
    // kMrYes for a question, kMrOk otherwise.
    connect(yesBtn_, &QPushButton::clicked, this, [this, yesResult] { done(yesResult); });
    connect(noBtn_, &QPushButton::clicked, this, [this] { done(kMrNo); });
    if (imageIndex_ != kMsgImageNone) {
        const int side = ScaledSize(32, scale_);
        const QPixmap picture = style()->standardIcon(PixmapOf(imageIndex_)).pixmap(side, side);
        // An icon that has no picture this large is drawn larger, not left small.
        image_->setPixmap(picture.width() < side
                              ? picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : picture);
    }
    // Runs after the captions and the No visibility are set, since Layout reads the buttons' size
    // hints and visibility.
    Layout();
}

// Esc and the close button give kMrNo for a question and kMrOk otherwise, instead of QDialog's
// rejected result.
void TMessageDlg::reject() { done(escapeResult_); }

void TMessageDlg::Layout() {
    TMessageDlgGeometry g;
    g.ImageLeft = ScaledSize(12, scale_);
    g.ImageTop = ScaledSize(8, scale_);
    g.ImageWidth = g.ImageHeight = ScaledSize(32, scale_);
    g.ButtonWidth = std::max(ScaledSize(80, scale_), std::max(yesBtn_->sizeHint().width(), noBtn_->sizeHint().width()));
    g.ButtonHeight = std::max(ScaledSize(25, scale_), yesBtn_->sizeHint().height());
    // isVisibleTo is used because the dialog is not shown yet, so isVisible would be false.
    g.NoVisible = noBtn_->isVisibleTo(this);
    g.LabelTop = ScaledSize(8, scale_);
    // A long message wraps at two thirds of the screen instead of making a
    // box wider than the screen.
    QSize text = label_->sizeHint();
    int widest = ScaledSize(560, scale_);
    // Example: an available screen width of 1200 caps the message at 800 pixels. A message 900
    // wide then wraps at that width, with the height that heightForWidth gives.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        widest = std::min(widest, screen->availableGeometry().width() * 2 / 3);
    if (text.width() > widest) {
        label_->setWordWrap(true);
        text = QSize(widest, label_->heightForWidth(widest));
    }
    g.LabelWidth = text.width();
    // At least the picture's height, so the buttons fall below both.
    g.LabelHeight = std::max(text.height(), g.ImageHeight);
    LayoutMessageDlg(g, scale_);
    image_->setGeometry(g.ImageLeft, g.ImageTop, g.ImageWidth, g.ImageHeight);
    label_->setGeometry(g.LabelLeft, g.LabelTop, g.LabelWidth, g.LabelHeight);
    yesBtn_->setGeometry(g.YesLeft, g.ButtonTop, g.ButtonWidth, g.ButtonHeight);
    noBtn_->setGeometry(g.NoLeft, g.ButtonTop, g.ButtonWidth, g.ButtonHeight);
    // The box cannot be resized; its size is the computed client size.
    setFixedSize(g.ClientWidth, g.ClientHeight);
}
