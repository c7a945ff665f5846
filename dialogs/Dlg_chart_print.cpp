// The chart window's picture and paper (see Dlg_chart.h): the chart saved
// as a BMP file, printed through the print dialog, and the print preview.

#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImageWriter>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>

#include "Dialog_texts.h"
#include "Dlg_chart.h"
#include "Host.h"
#include "Paths.h"
#include "Printing.h"

std::string ImageStartFolder() {
    for (const QString& folder : {QString::fromStdString(ProgramFolder()), QDir::homePath(), QDir::tempPath()}) {
        const QFileInfo info(folder);
        if (!folder.isEmpty() && info.isDir() && info.isWritable()) return folder.toStdString();
    }
    return QDir::tempPath().toStdString();
}

void TChartForm::SaveImageBtnClick() {
    const std::string title = DlgText("Frame/SaveToFileCaption");
    const std::string file = ChooseImageFile ? ChooseImageFile(title, ImageStartFolder()) : std::string();
    if (file.empty()) return;
    Host().ReportMessage(title + ": " + file, clWindow, kLogKindNormal);
    if (!SaveImage(file)) {
        Host().ReportMessage(DlgText("Common/ErrorText") + ": " + file, clError, kLogKindNormal);
        return;
    }
    Host().ReportMessage(DlgText("MainForm/ReadyText"), clWarningPanel, kLogKindNormal);
    Host().ReportMessage(std::string(), clWindow, kLogKindNormal);
}

bool TChartForm::SaveImage(const std::string& fileName) {
    Settle();
    const QImage image = Chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QSaveFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::WriteOnly)) return false;
    QImageWriter writer(&file, "bmp");
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QPrinter& TChartForm::Printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPageOrientation(QPageLayout::Landscape);
        printer_->setPageMargins(QMarginsF(0, 0, 0, 0));
    }
    return *printer_;
}

bool TChartForm::PrintChart(QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The chart is laid out again at the page's proportions (at the screen's
    // pixel size of the page), drawn scaled onto the page, and put back.
    const double k = std::max(1.0, printer.logicalDpiX() / 96.0);
    const QSizeF page(printer.width() / k, printer.height() / k);
    const QSizeF shown = chart_->size();
    chart_->resize(page);
    Redraw();
    Settle();
    painter.scale(k, k);
    chart_->scene()->render(&painter, QRectF(QPointF(0, 0), page), QRectF(chart_->pos(), page));
    const bool done = painter.end();
    chart_->resize(shown);
    Redraw();
    Settle();
    return done;
}

void TChartForm::ReportPrintError(const QPrinter& printer) {
    std::string why = PrinterProblem(printer);
    if (why.empty()) why = "the printer did not take the job";
    Host().ReportMessage("Ошибка печати: " + why, clError, kLogKindNormal);
}

void TChartForm::PrintBtnClick() {
    // Until the preview chose otherwise the chart prints in landscape; the
    // print dialog shows that and may change it.
    if (Tag == 0) Printer().setPageOrientation(QPageLayout::Landscape);
    if (!ChoosePrinter(this, Printer())) return;
    // A job that cannot begin is not started: Qt would keep the printer busy.
    if (!PrinterProblem(Printer()).empty() || !PrintChart(Printer())) {
        ReportPrintError(Printer());
        printer_ = CopyPrinter(Printer());
    }
}

void TChartForm::PrintSettingsBtnClick() {
    Tag = 1;
    bool failed = false;
    {
        QPrintPreviewDialog preview(&Printer(), this);
        preview.setWindowTitle(QStringLiteral("Print Preview"));
        // The preview draws its pages through the same call, and so does its
        // Print button once the print dialog has chosen the printer or file.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &failed](QPrinter* printer) {
            if (PrintChart(*printer)) return;
            failed = true;
            ReportPrintError(*printer);
        });
        if (RunPreview) RunPreview(preview);
    }
    if (failed) printer_ = CopyPrinter(Printer());
}
