// The chart as a picture and on paper (see Chart_output.h).

#include "Chart_output.h"

#include <QChart>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImageWriter>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QWidget>
#include <algorithm>

#include "Paths.h"
#include "Printing.h"

std::string ImageStartFolder() {
    // The candidates are tried in order; an empty program folder path is skipped.
    for (const QString& folder : {QString::fromStdString(ProgramFolder()), QDir::homePath(), QDir::tempPath()}) {
        const QFileInfo info(folder);
        if (!folder.isEmpty() && info.isDir() && info.isWritable()) return folder.toStdString();
    }
    return QDir::tempPath().toStdString();
}

bool SaveChartImage(QWidget* view, const std::string& fileName) {
    // The grab is taken at the view's current size and converted to RGB32 before it is written as
    // a BMP.
    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QSaveFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::WriteOnly)) return false;
    QImageWriter writer(&file, "bmp");
    if (!writer.write(image)) {
        // cancelWriting drops the temporary file, so an existing file of that name stays as it
        // was; only commit replaces it.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::string PrintChartPage(QChart* chart, QPrinter& printer, const std::function<void()>& layout) {
    const QSizeF shown = chart->size();
    bool resized = false;
    const std::string why = RunPrintJob(printer, [&](QPainter& painter) {
        // k is the printer's DPI relative to 96, at least 1. Example: at 600 DPI k is 6.25, so a
        // page 4960 printer pixels wide is laid out 793.6 wide.
        const double k = std::max(1.0, printer.logicalDpiX() / 96.0);
        const QSizeF page(printer.width() / k, printer.height() / k);
        // Set inside the job, so the chart is put back only when the job got as far as drawing.
        resized = true;
        chart->resize(page);
        if (layout) layout();
        painter.scale(k, k);
        // Renders the part of the scene at the chart's position, one page size large, onto the
        // scaled page.
        chart->scene()->render(&painter, QRectF(QPointF(0, 0), page), QRectF(chart->pos(), page));
    });
    if (resized) {
        chart->resize(shown);
        if (layout) layout();
    }
    return why;
}
