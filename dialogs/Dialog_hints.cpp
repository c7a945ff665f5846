// The dialogs' hints (see Dialog_hints.h).
#include "Dialog_hints.h"

#include <QPoint>
#include <QTextDocument>
#include <QToolTip>

namespace {

TDialogHintWindow& HintWindow() {
    static TDialogHintWindow window;
    return window;
}

}  // namespace

void ShowDialogHint(QWidget* over, const QPoint& globalPos, const std::string& text) {
    if (HintWindow()) {
        HintWindow()(over, globalPos, text);
        return;
    }
    if (text.empty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(globalPos, PlainToolTip(QString::fromStdString(text)), over);
}

void SetDialogHintWindow(TDialogHintWindow window) { HintWindow() = std::move(window); }

QString PlainToolTip(const QString& text) {
    if (text.isEmpty()) return QString();
    // Hint lines end with a carriage return: each one a line of the tip.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return Qt::convertFromPlainText(lines, Qt::WhiteSpaceNoWrap);
}
