#include "Printing.h"

#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

namespace {

TPrintDialogRun& Runner() {
    static TPrintDialogRun run;
    return run;
}

std::string Text(const QString& s) { return s.toStdString(); }

}  // namespace

void SetPrintDialogRun(TPrintDialogRun run) { Runner() = std::move(run); }

bool ChoosePrinter(QWidget* owner, QPrinter& printer) {
    QPrintDialog dialog(&printer, owner);
    const int result = Runner() ? Runner()(dialog) : dialog.exec();
    return result == QDialog::Accepted;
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
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir()) return "the folder does not exist: " + Text(QDir::toNativeSeparators(info.absolutePath()));
    if (info.exists() ? !info.isWritable() : !folder.isWritable())
        return "the file cannot be written: " + Text(QDir::toNativeSeparators(info.absoluteFilePath()));
    return {};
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
