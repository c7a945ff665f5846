#pragma once
// Printing as a user does it: the standard print dialog (QPrintDialog) is
// filled through its own fields (the "Print to File (PDF)" entry of the
// printer list, the file name) and accepted, so that the dialog itself sets
// the printer up, as it does for a user. And what the PDF files hold: their
// pages and page size.

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QSizeF>
#include <QTimer>

#include "Printing.h"

namespace print_test {

// Chooses printing to the PDF file `file` in the dialog's fields; false when
// the dialog has no such fields.
inline bool FillPrintToPdf(QPrintDialog& dialog, const QString& file) {
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!printers || !name || printers->count() == 0) return false;
    printers->setCurrentIndex(printers->count() - 1);  // the file entry comes after the printers
    if (!printers->currentText().contains(QStringLiteral("PDF"))) return false;
    name->setText(file);
    return true;
}

// Runs the dialog modally as a user printing to `file`: once it is shown
// (it builds its fields then) they are filled, then OK.
inline int AcceptPrintToPdf(QPrintDialog& dialog, const QString& file) {
    QTimer::singleShot(0, &dialog, [&dialog, file] {
        if (FillPrintToPdf(dialog, file))
            dialog.accept();
        else
            dialog.reject();
    });
    return dialog.exec();
}

// The print dialog on the screen now (one that another dialog opened).
inline QPrintDialog* ShownPrintDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// Installs a print dialog runner for the test's lifetime.
struct PrintDialogScope {
    explicit PrintDialogScope(TPrintDialogRun run) { SetPrintDialogRun(std::move(run)); }
    ~PrintDialogScope() { SetPrintDialogRun(nullptr); }
    PrintDialogScope(const PrintDialogScope&) = delete;
    PrintDialogScope& operator=(const PrintDialogScope&) = delete;
};

inline QByteArray FileBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The number of pages of a PDF file (-1 when it is no PDF file).
inline int PdfPages(const QString& file) {
    const QByteArray data = FileBytes(file);
    if (!data.startsWith("%PDF")) return -1;
    return static_cast<int>(QString::fromLatin1(data).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

// The size of the first page in points ("/MediaBox [0 0 w h]").
inline QSizeF PdfPageSize(const QString& file) {
    const QString text = QString::fromLatin1(FileBytes(file));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)")).match(text);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

}  // namespace print_test
