#include "Printing.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPainter>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <exception>

namespace {

TPrintDialogRun& Runner() {
    static TPrintDialogRun run;
    return run;
}

std::string Text(const QString& s) { return s.toStdString(); }

std::string Shown(const QFileInfo& info) { return Text(QDir::toNativeSeparators(info.absoluteFilePath())); }

// A name of something that is there and is neither a regular file nor a
// folder: a pipe, a device, a socket.
bool NamesSpecialFile(const QString& file) {
    struct stat st {};
    return !file.isEmpty() && ::stat(QFile::encodeName(file).constData(), &st) == 0 && !S_ISREG(st.st_mode) &&
           !S_ISDIR(st.st_mode);
}

// The OK button of Qt's print dialog tries the file chosen by opening it to
// append (and asks before overwriting one that is there); opening a pipe
// waits for a reader. A pipe or a device skips the try: the dialog takes it
// and the job refuses it.
void SkipFileTryForSpecialFiles(QPrintDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!name) return;
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>()) {
        if (!QObject::disconnect(box, SIGNAL(accepted()), &dialog, SLOT(_q_checkFields()))) continue;
        QObject::connect(box, &QDialogButtonBox::accepted, &dialog, [&dialog, name] {
            if (name->isEnabled() && NamesSpecialFile(name->text()))
                dialog.accept();
            else
                QMetaObject::invokeMethod(&dialog, "_q_checkFields");
        });
    }
}

// A print preview paints its pages through the printer's picture engine;
// nothing goes to the printer or the file then.
bool PaintsPreview(const QPrinter& printer) {
    const QPaintEngine* engine = printer.paintEngine();
    return engine && engine->type() == QPaintEngine::Picture;
}

// Why the PDF file a job wrote is not what the job made: missing, empty, or
// cut short (its end, written last, names where its cross-reference table
// begins: a file cut short lacks that end or has fewer bytes before it).
std::string WrittenFileProblem(const QString& file) {
    const QFileInfo info(file);
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return "the file was not written: " + Shown(info);
    if (st.st_size == 0) return "the file is empty: " + Shown(info);
    const std::string cut = "the file was not written in whole (a write error or no space left): " + Shown(info);
    QFile in(file);
    // A file the user can write but not read is not checked further.
    if (!in.open(QIODevice::ReadOnly)) return {};
    if (!in.read(5).startsWith("%PDF-")) return cut;
    const qint64 size = in.size();
    const qint64 tailStart = std::max<qint64>(0, size - 1024);
    if (!in.seek(tailStart)) return cut;
    const QByteArray tail = in.readAll().trimmed();
    if (!tail.endsWith("%%EOF")) return cut;
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0) return cut;
    bool number = false;
    const qint64 table =
        tail.mid(at + 9, tail.size() - 5 - at - 9).trimmed().toLongLong(&number);
    if (!number || table <= 0 || table >= size || !in.seek(table)) return cut;
    // A cross-reference table, or a cross-reference stream object.
    const QByteArray head = in.read(4);
    if (head != "xref" && (head.isEmpty() || !std::isdigit(static_cast<unsigned char>(head[0])))) return cut;
    return {};
}

}  // namespace

void SetPrintDialogRun(TPrintDialogRun run) { Runner() = std::move(run); }

bool ChoosePrinter(QWidget* owner, QPrinter& printer) {
    QPrintDialog dialog(&printer, owner);
    SkipFileTryForSpecialFiles(dialog);
    const int result = Runner() ? Runner()(dialog) : dialog.exec();
    return result == QDialog::Accepted;
}

void UsePrintDialogIn(QPrintPreviewDialog& preview) {
    const QString text = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : preview.findChildren<QAction*>()) {
        if (action->text() != text) continue;
        QObject::disconnect(action, &QAction::triggered, &preview, nullptr);
        QObject::connect(action, &QAction::triggered, &preview, [&preview] {
            if (!ChoosePrinter(&preview, *preview.printer())) return;
            if (auto* pages = preview.findChild<QPrintPreviewWidget*>()) pages->print();
            preview.accept();
        });
    }
}

std::string PrinterProblem(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        if (printer.isValid()) return {};
        return printer.printerName().isEmpty() ? std::string("no printer is installed")
                                               : "the printer is not available: " + Text(printer.printerName());
    }
    const QString file = printer.outputFileName();
    if (file.isEmpty()) return "no file was chosen to print to";
    const QFileInfo info(file);
    if (info.isDir()) return "the file to print to is a folder: " + Text(file);
    // A pipe, a device or a socket: opening a pipe waits for a reader.
    if (NamesSpecialFile(file))
        return "the file to print to is not a regular file: " + Shown(info);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir()) return "the folder does not exist: " + Text(QDir::toNativeSeparators(info.absolutePath()));
    if (info.exists() ? !info.isWritable() : !folder.isWritable())
        return "the file cannot be written: " + Text(QDir::toNativeSeparators(info.absoluteFilePath()));
    return {};
}

std::string RunPrintJob(QPrinter& printer, const std::function<void(QPainter&)>& paint) {
    const bool preview = PaintsPreview(printer);
    if (!preview)
        if (std::string why = PrinterProblem(printer); !why.empty()) return why;
    const bool toFile = !preview && printer.outputFormat() == QPrinter::PdfFormat;
    const QString file = printer.outputFileName();
    const QByteArray path = QFile::encodeName(file);
    struct stat st {};
    const bool existed = toFile && ::lstat(path.constData(), &st) == 0;

    std::string why;
    QPainter painter;
    if (!painter.begin(&printer)) {
        why = "the printer did not start the job";
    } else {
        bool thrown = true;
        try {
            paint(painter);
            thrown = false;
        } catch (const std::exception& e) {
            why = e.what();
        } catch (...) {
        }
        if (thrown) {
            if (why.empty()) why = "the print job failed";
            // The job that failed is aborted, not sent half-printed.
            printer.abort();
            painter.end();
        } else if (!painter.end()) {
            why = "the print job failed";
        }
    }
    if (!toFile) return why;
    if (why.empty()) why = WrittenFileProblem(file);
    // What a failed job made is no file for the user; a file that was there
    // before stays.
    if (!why.empty() && !existed && ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(path.constData());
    return why;
}

std::unique_ptr<QPrinter> CopyPrinter(const QPrinter& printer) {
    auto copy = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The file name first: naming a file (or none) also switches the format.
    copy->setOutputFileName(printer.outputFileName());
    copy->setOutputFormat(printer.outputFormat());
    if (printer.outputFormat() == QPrinter::NativeFormat) copy->setPrinterName(printer.printerName());
    copy->setDocName(printer.docName());
    copy->setFullPage(printer.fullPage());
    copy->setPageLayout(printer.pageLayout());
    copy->setColorMode(printer.colorMode());
    copy->setDuplex(printer.duplex());
    copy->setCopyCount(printer.copyCount());
    return copy;
}
