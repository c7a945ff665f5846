#pragma once
// The chart as a picture and on paper, apart from the chart window: where
// the picture's file dialog starts, the picture written as a BMP file, and
// the chart drawn onto a printer's page.

#include <QString>
#include <functional>
#include <string>

class QChart;
class QPrinter;
class QWidget;

// Where the image file dialog starts: the program folder when it can be
// written to, else the home folder, else the temporary folder.
std::string ImageStartFolder();

// Saves what view shows, at its current size, as a BMP file (written whole
// or not at all); false when it cannot be written.
bool SaveChartImage(QWidget* view, const std::string& fileName);

// Draws chart onto the printer's page, filling it: the chart is laid out
// again at the page's proportions (at the screen's pixel size of the page;
// layout puts its points and labels in place for a size), drawn scaled onto
// the page, and put back. The job runs as every print job does (RunPrintJob):
// gives why it failed, empty when it printed.
std::string PrintChartPage(QChart* chart, QPrinter& printer, const std::function<void()>& layout);
