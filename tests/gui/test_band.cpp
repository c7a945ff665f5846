// The print bands: strips and cells, text formats, and whole reports printed
// to PDF files (pages counted), a failed job.
#include <gtest/gtest.h>

#include <QPrinter>
#include <fstream>
#include <regex>
#include <sstream>

#include "Band.h"
#include "Printing.h"
#include "Exception.h"
#include "Qt_test_app.h"
#include "TestHost.h"

namespace {

// The whole file is read and -1 is returned unless it starts with "%PDF". The regex needs a
// character after "Page" that is not 's', so "/Type /Page/" counts while the "/Type /Pages" tree
// nodes do not.
int PdfPages(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string data = s.str();
    if (data.rfind("%PDF", 0) != 0) return -1;
    const std::regex page("/Type\\s*/Page[^s]");
    return static_cast<int>(std::distance(std::sregex_iterator(data.begin(), data.end(), page), std::sregex_iterator()));
}

// Row 0 is the header, so Grid(5) has four data rows, and row i holds i*17. The three column
// widths add up to Width (100+150+150=400).
TStringGrid Grid(int rows, int tag = 0) {
    TStringGrid g;
    g.Width = 400;
    g.ColWidths = {100, 150, 150};
    g.Tag = tag;
    g.Cells.push_back({"Parameter", "Value", "Unit"});
    for (int i = 1; i < rows; ++i) g.Cells.push_back({"Row " + std::to_string(i), std::to_string(i * 17), "kWh"});
    return g;
}

// The grid band is nested in a 100-wide indent band, which is nested in the "Energies" header
// band.
std::unique_ptr<TBand> Chain(const TStringGrid* grid) {
    return std::make_unique<THeaderBand>("Energies", new TIndentBand(100, new TStringGridBand(grid, nullptr)));
}

}  // namespace

// 30 of the 50 pixels come off the top, leaving y 50 and height 20; asking for 21 then returns an
// empty rect and leaves r as it was, while asking for 0 gives a zero-height strip at the top.
TEST(Band, StripsComeOffTheTopAndCellsOffTheLeft) {
    QRect r(10, 20, 100, 50);
    EXPECT_EQ(TakeTopRect(r, 30), QRect(10, 20, 100, 30));
    EXPECT_EQ(r, QRect(10, 50, 100, 20));
    EXPECT_EQ(TakeTopRect(r, 21), QRect(0, 0, 0, 0));  // does not fit: nothing taken
    EXPECT_EQ(r, QRect(10, 50, 100, 20));
    EXPECT_EQ(TakeTopRect(r, 0), QRect(10, 50, 100, 0));
    QRect row(0, 0, 100, 10);
    // The first 60 of the 100 pixels are taken; the second call gets only the 40 left, and the
    // third gets none.
    EXPECT_EQ(TakeLeftRect(row, 60), QRect(0, 0, 60, 10));
    EXPECT_EQ(TakeLeftRect(row, 60), QRect(60, 0, 40, 10));  // cut at the edge
    EXPECT_EQ(TakeLeftRect(row, 60).width(), 0);             // beyond it: no width
}

TEST(Band, TextFormatsMapToQtFlags) {
    EXPECT_EQ(DrawTextFlags(kDtLeft), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(DrawTextFlags(kDtCenter), Qt::AlignHCenter | Qt::AlignTop);
    // The ellipsis flag adds nothing to the Qt flags; word break alone brings TextWordWrap.
    EXPECT_EQ(DrawTextFlags(kDtCenter | kDtWordBreak | kDtWordEllipsis),
              Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap);
    // Vertical centring needs a single line.
    EXPECT_EQ(DrawTextFlags(kDtVCenter), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(DrawTextFlags(kDtVCenter | kDtSingleLine | kDtRight),
              Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine);
}

TEST(Band, FontsAreMonospacedAtTheirSizes) {
    TestApp();
    TStringGrid g = Grid(2, 2);
    THeaderBand header("h", nullptr);
    TStringGridBand grid(&g, nullptr);
    TStringBand line("l", nullptr);
    // Each band gets its font when it is built: header 12 pt bold underlined, grid 7 pt and
    // centred, string band 8 pt with the TypeWriter hint.
    EXPECT_EQ(header.Font.pointSize(), 12);
    EXPECT_TRUE(header.Font.bold());
    EXPECT_TRUE(header.Font.underline());
    EXPECT_EQ(grid.Font.pointSize(), 7);
    EXPECT_EQ(grid.DrawFormat, kDtCenter);
    EXPECT_EQ(line.Font.pointSize(), 8);
    EXPECT_EQ(line.Font.styleHint(), QFont::TypeWriter);
}

TEST(Band, AReportPrintsToPdfWithPageBreaksBetweenRows) {
    TestApp();
    TempDir dir;
    int previous = 0;
    // Each larger row count must give strictly more pages than the one before, and 400 rows must
    // reach at least 3 pages.
    for (int rows : {5, 200, 400}) {
        const std::string path = dir.file("report" + std::to_string(rows) + ".pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        printer.setPageSize(QPageSize(QPageSize::A4));
        const TStringGrid grid = Grid(rows, 1);
        TReporter report;
        report.Printer = &printer;
        report.FirstBand = Chain(&grid);
        ASSERT_NO_THROW(PrintBandReport(report));
        // Margins: 15 mm left, 10 mm top, 3 mm right and bottom, in whole
        // printer pixels per millimetre.
        const int perMm = printer.width() / printer.widthMM();
        EXPECT_EQ(report.PageRect.left(), 15 * perMm);
        EXPECT_EQ(report.PageRect.top(), 10 * (printer.height() / printer.heightMM()));
        const int pages = PdfPages(path);
        EXPECT_GE(pages, 1) << rows;
        EXPECT_GT(pages, previous) << rows;
        previous = pages;
    }
    EXPECT_GE(previous, 3);
}

TEST(Band, LandscapeHoldsFewerRowsPerPage) {
    TestApp();
    TempDir dir;
    int pages[2] = {};
    // For the same 300 rows, orientation 1 is expected to need more pages than orientation 0.
    for (int orientation : {0, 1}) {
        const std::string path = dir.file("o" + std::to_string(orientation) + ".pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        const TStringGrid grid = Grid(300);
        TReporter report;
        report.Orientation = orientation;
        report.Printer = &printer;
        report.FirstBand = Chain(&grid);
        PrintBandReport(report);
        pages[orientation] = PdfPages(path);
    }
    EXPECT_GT(pages[1], pages[0]);
}

TEST(Band, AFailedJobRaisesThePrintingErrorAndRestoresTheCursor) {
    TestApp();
    QPrinter printer;
    // The native format with a printer name that is not installed makes the job fail.
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName("no such printer here");
    const TStringGrid grid = Grid(3);
    TReporter report;
    report.Printer = &printer;
    report.FirstBand = Chain(&grid);
    try {
        PrintBandReport(report);
        FAIL() << "printed";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Ошибка печати");
    }
    // The reason stays with the report (no printer here, or not that one).
    EXPECT_FALSE(report.Error.empty());
    EXPECT_EQ(report.Error, PrinterProblem(printer));
    // No override cursor may remain after the failed job.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The driver is free again for the next report.
    TempDir dir;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(QString::fromStdString(dir.file("next.pdf")));
    TReporter next;
    next.Printer = &pdf;
    next.FirstBand = Chain(&grid);
    EXPECT_NO_THROW(PrintBandReport(next));
}

TEST(Band, RendersAReport) {
    // This test runs only when the variable names a directory, and it leaves band_report.pdf there
    // to be looked at. Row 3 carries a value too long for its column.
    const char* dir = std::getenv("ULVET_RENDER_DIR");
    if (!dir) GTEST_SKIP() << "ULVET_RENDER_DIR not set";
    TestApp();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromUtf8(dir) + "/band_report.pdf");
    printer.setPageSize(QPageSize(QPageSize::A4));
    TStringGrid grid = Grid(120, 1);
    grid.Cells[0][1] = "Value read from the meter";
    grid.Cells[3][1] = "A long value that does not fit into its column of the table";
    TReporter report;
    report.Printer = &printer;
    report.FirstBand = Chain(&grid);
    EXPECT_NO_THROW(PrintBandReport(report));
}
