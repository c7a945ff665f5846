// The about box (see About_dialog.h).
#include "About_dialog.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "About_texts.h"
#include "Dialog_hints.h"
#include "Scale.h"

// The picture lives in a resource of this static library; it is registered
// by name, as the linker would drop an unreferenced resource object.
static void InitAboutResources() { Q_INIT_RESOURCE(About_dialog); }

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Builds a centred label under the dialog with the given object name; with Qt::PlainText the texts
// are shown literally, so any markup characters in them are never read as rich text.
QLabel* Centred(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

}  // namespace

// Scale is normalized once here, and every pixel size below goes through ScaledSize with it, so
// the design's pixel values grow with the scale.
TAboutDialog::TAboutDialog(QWidget* owner, int scale) : QDialog(owner), Scale(NormalizeScale(scale)) {
    InitAboutResources();
    setObjectName(QStringLiteral("AboutDialog"));
    // Set before any click can arrive; UrlLabelClick calls whatever OpenUrl holds at click time,
    // so a caller may replace it after construction.
    OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    const TAboutTexts texts = AboutTexts(ProgramVersionInfo());

    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("TopPanel"));
    top->setFrameShape(QFrame::Panel);
    top->setFrameShadow(QFrame::Raised);
    top->setFixedHeight(ScaledSize(158, Scale));
    ProgramIcon = new QLabel(top);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setAlignment(Qt::AlignCenter);
    // The picture stretched proportionally into its box.
    const QPixmap picture(QStringLiteral(":/about/picture.jpg"));
    // A missing or unreadable resource gives a null pixmap; the label then stays empty instead of
    // showing a scaled empty image.
    if (!picture.isNull())
        ProgramIcon->setPixmap(picture.scaled(ScaledSize(392, Scale), ScaledSize(151, Scale), Qt::KeepAspectRatio,
                                              Qt::SmoothTransformation));
    ProgramIcon->setCursor(Qt::PointingHandCursor);
    ProgramIcon->setToolTip(PlainToolTip(Q(texts.Url)));
    // QLabel has no click signal, so clicks on the picture reach eventFilter through this filter
    // (the same is done for UrlLabel).
    ProgramIcon->installEventFilter(this);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(ScaledSize(2, Scale), ScaledSize(2, Scale), ScaledSize(2, Scale),
                                  ScaledSize(2, Scale));
    topLayout->addWidget(ProgramIcon);

    ProductName = Centred(this, "ProductName");
    ProductName->setText(Q(texts.ProductName));
    Version = Centred(this, "Version");
    Version->setText(Q(texts.Version));
    Notice = Centred(this, "Notice");
    Notice->setText(Q(texts.Notice));
    UrlLabel = Centred(this, "UrlLabel");
    UrlLabel->setText(Q(texts.Url));
    UrlLabel->setCursor(Qt::PointingHandCursor);
    UrlLabel->setToolTip(PlainToolTip(Q(texts.Url)));
    {
        // The blue colour goes into this label's own palette copy, so only the address label
        // changes colour.
        QPalette p = UrlLabel->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        UrlLabel->setPalette(p);
    }
    UrlLabel->installEventFilter(this);

    EnterBtn = new QPushButton(this);
    EnterBtn->setObjectName(QStringLiteral("EnterBtn"));
    EnterBtn->setDefault(true);
    connect(EnterBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(ScaledSize(7, Scale), ScaledSize(7, Scale), ScaledSize(7, Scale), ScaledSize(7, Scale));
    main->addWidget(top);
    main->addSpacing(ScaledSize(4, Scale));
    for (QLabel* l : {ProductName, Version, Notice, UrlLabel}) main->addWidget(l);
    main->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(EnterBtn);
    buttons->addStretch(1);
    main->addLayout(buttons);

    // ApplyTexts sets EnterBtn's text, so it must run after the button has been created.
    ApplyTexts();
    ApplyScale(this, Scale);
    // The design's client area, grown where the fonts need more.
    QFont urlFont = UrlLabel->font();
    // The underline and bold are set before sizeHint is read, so the fixed size below allows for
    // the wider bold and underlined text.
    urlFont.setUnderline(true);
    UrlLabel->setFont(urlFont);
    QFont productFont = ProductName->font();
    productFont.setBold(true);
    ProductName->setFont(productFont);
    const QSize needed = sizeHint();
    // Example: if ScaledSize gives 414 and the hint asks for 430 pixels of width, the width is
    // 430; the height is at least the scaled 311. A fixed size also keeps the user from resizing
    // the box.
    setFixedSize(std::max(ScaledSize(414, Scale), needed.width()), std::max(ScaledSize(311, Scale), needed.height()));
}

void TAboutDialog::ApplyTexts() {
    // The texts are built again here rather than kept from the constructor; only the caption and
    // the button text are taken from them.
    const TAboutTexts texts = AboutTexts(ProgramVersionInfo());
    setWindowTitle(Q(texts.Caption));
    EnterBtn->setText(Q(texts.OkText));
}

void TAboutDialog::UrlLabelClick() {
    // Always opens kMakerUrl, not the text shown in UrlLabel; nothing happens when OpenUrl has
    // been cleared.
    if (OpenUrl) OpenUrl(QUrl(QString::fromLatin1(kMakerUrl)));
}

bool TAboutDialog::eventFilter(QObject* watched, QEvent* event) {
    // A left-button release on either watched label counts as a click; Qt delivers the release to
    // the label that got the press even when the pointer has left it.
    if ((watched == UrlLabel || watched == ProgramIcon) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        UrlLabelClick();
        // Returning true consumes the release; every other event goes on to the base class.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
