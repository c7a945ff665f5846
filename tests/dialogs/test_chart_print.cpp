// The chart window's printing as a user meets it on a machine without a
// printer: Print opens the standard print dialog, whose "Print to File (PDF)"
// writes the chart to that file (landscape until the preview chose
// otherwise); a print that cannot start says why in the log and leaves the
// printer usable, so that Print Preview -> Print -> PDF file still writes the
// file. With ULVET_RENDER_DIR set the PDF is kept there (chart_print.pdf).
#include <gtest/gtest.h>

#include <QAction>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTest>
#include <filesystem>
#include <sys/stat.h>

#include "Chart_test_util.h"
#include "Dlg_chart.h"
#include "Print_test_util.h"
#include "Qt_test_app.h"
#include "TestHost.h"
#include "Window_test_util.h"

using chart_test::Plain;

namespace {

struct ChartWithCurves {
    bool app = (TestApp(), true);
    TestHost host;
    ScopedHost installed{host};
    TProfileElement meter;
    TFrameElement frame;
    TChartForm form{nullptr, 100, "Instant values:"};

    ChartWithCurves() {
        frame.Params.push_back(Plain(profile_test::Ln{1, 0, 1, 8, 0, 255}, 3, 2, "0 Wh"));
        frame.Params.push_back(Plain(profile_test::Ln{1, 0, 2, 8, 0, 255}, 3, 2, "0 Wh"));
        for (int read = 0; read < 8; ++read) {
            frame.Params[0]->ValueText = std::to_string(100 + 10 * read) + " Wh";
            frame.Params[1]->ValueText = std::to_string(50 + 5 * (read % 3)) + " Wh";
            form.LoadFrame(&meter, &frame);
        }
        form.LegendListChecked(0, true);
        form.LegendListChecked(1, true);
        form.resize(800, 500);
    }
};

// Presses the preview's own Print button; the print dialog it opens is
// filled with the PDF file and accepted (press: its Print button pressed, as
// a user does).
int PrintFromPreview(QDialog& dialog, const QString& pdf, bool& filled, bool press = false) {
    QAction* print = nullptr;
    for (QAction* a : dialog.findChildren<QAction*>())
        if (a->text() == QStringLiteral("Print")) print = a;
    if (!print) return 0;
    QTimer::singleShot(0, &dialog, [print, pdf, &filled, press] {
        // The print dialog is modal on top of the preview: it is filled once shown.
        auto* poll = new QTimer(print);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, pdf, &filled, press] {
            QPrintDialog* shown = print_test::ShownPrintDialog();
            if (!shown) return;
            poll->stop();
            poll->deleteLater();
            if (press) {
                filled = true;
                print_test::FillAndPressPrint(*shown, pdf);
                return;
            }
            filled = print_test::FillPrintToPdf(*shown, pdf);
            filled ? shown->accept() : shown->reject();
        });
        poll->start(20);
        print->trigger();
    });
    return dialog.exec();
}

}  // namespace

TEST(ChartPrint, PrintGoesThroughThePrintDialogToAPdfFile) {
    ChartWithCurves c;
    ShowAndWait(c.form);
    TempDir dir;
    const QString pdf = QString::fromStdString(dir.file("chart.pdf"));
    int shown = 0;
    print_test::PrintDialogScope run([&](QPrintDialog& dialog) {
        ++shown;
        // The dialog offers the chart's landscape page.
        EXPECT_EQ(dialog.printer()->pageLayout().orientation(), QPageLayout::Landscape);
        return print_test::AcceptPrintToPdf(dialog, pdf);
    });
    c.form.PrintBtnClick();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(c.host.Lines().empty());
    EXPECT_EQ(print_test::PdfPages(pdf), 1);
    const QSizeF page = print_test::PdfPageSize(pdf);
    EXPECT_GT(page.width(), page.height());
    EXPECT_GT(print_test::FileBytes(pdf).size(), 2000);
    if (const char* out = std::getenv("ULVET_RENDER_DIR"))
        std::filesystem::copy_file(pdf.toStdString(), std::string(out) + "/chart_print.pdf",
                                   std::filesystem::copy_options::overwrite_existing);

    // Cancel: nothing printed, nothing logged.
    print_test::PrintDialogScope cancel([](QPrintDialog&) { return int(QDialog::Rejected); });
    c.form.PrintBtnClick();
    EXPECT_TRUE(c.host.Lines().empty());
}

TEST(ChartPrint, AFailedPrintSaysWhyAndThePreviewStillPrintsToAFile) {
    ChartWithCurves c;
    ShowAndWait(c.form);
    TempDir dir;
    {
        // OK in the dialog with a printer that cannot be printed on.
        print_test::PrintDialogScope accept([](QPrintDialog& dialog) {
            dialog.printer()->setOutputFileName(QString());
            dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
            return int(QDialog::Accepted);
        });
        c.form.PrintBtnClick();
    }
    ASSERT_EQ(c.host.Lines().size(), 1u);
    EXPECT_EQ(c.host.Lines()[0].text, "Ошибка печати: no file was chosen to print to");
    EXPECT_EQ(c.host.Lines()[0].colour, clError);
    c.host.Clear();

    // Print Preview -> Print -> the PDF file.
    const QString pdf = QString::fromStdString(dir.file("preview.pdf"));
    bool filled = false;
    c.form.RunPreview = [&](QDialog& dialog) { return PrintFromPreview(dialog, pdf, filled); };
    c.form.PrintSettingsBtnClick();
    EXPECT_TRUE(filled);
    EXPECT_TRUE(c.host.Lines().empty());
    EXPECT_EQ(print_test::PdfPages(pdf), 1);
    EXPECT_GT(print_test::FileBytes(pdf).size(), 2000);
}

// A file that cannot take the chart, through the Print button and through
// Print Preview -> Print: a pipe or a device is refused before the job
// begins (nothing waits for a reader of the pipe), a full disk is reported
// after it and the file the failed print made is removed; one red line says
// why. The print dialog's Print button is pressed as a user does.
TEST(ChartPrint, AFileThatCannotTakeTheChartIsRefusedOrReportedAndNothingWaits) {
    ChartWithCurves c;
    ShowAndWait(c.form);
    TempDir dir;
    std::string file = dir.file("probe.pdf");
    const auto pressPrint = [&](QPrintDialog& dialog) {
        return print_test::PressPrintToPdf(dialog, QString::fromStdString(file));
    };
    auto run = std::make_unique<print_test::PrintDialogScope>(pressPrint);
    c.form.PrintBtnClick();
    EXPECT_TRUE(c.host.Lines().empty());
    EXPECT_EQ(print_test::PdfPages(QString::fromStdString(file)), 1);
    const long whole = print_test::FileSize(file);
    ASSERT_GT(whole, 8192);

    for (const bool preview : {false, true}) {
        // The preview's Print button shows the dialog itself (no runner).
        if (preview) run.reset();
        const std::string folder = dir.file(preview ? "preview" : "print");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        for (const print_test::BadDestination& row : print_test::BadDestinations(folder, whole)) {
            const std::string what = row.what + (preview ? " (from the preview)" : "");
            file = row.file;
            c.host.Clear();
            bool filled = false;
            c.form.RunPreview = [&](QDialog& dialog) {
                return PrintFromPreview(dialog, QString::fromStdString(file), filled, true);
            };
            {
                const std::shared_ptr<void> held = row.prepare();
                preview ? c.form.PrintSettingsBtnClick() : c.form.PrintBtnClick();
            }
            if (preview) {
                EXPECT_TRUE(filled) << what;
            }
            const auto lines = c.host.Lines();
            ASSERT_EQ(lines.size(), 1u) << what;
            EXPECT_EQ(lines[0].colour, clError) << what;
            EXPECT_EQ(lines[0].text, "Ошибка печати: " + row.reason) << what;
            EXPECT_EQ(row.after(), "") << what;
        }
    }
    // The printer still prints after all that.
    run = std::make_unique<print_test::PrintDialogScope>(pressPrint);
    file = dir.file("after.pdf");
    c.host.Clear();
    c.form.PrintBtnClick();
    EXPECT_TRUE(c.host.Lines().empty());
    EXPECT_EQ(print_test::PdfPages(QString::fromStdString(file)), 1);
}

TEST(Printing, APrinterWhoseJobDidNotBeginIsReplacedByAUsableCopy) {
    TestApp();
    TempDir dir;
    QPrinter stuck(QPrinter::HighResolution);
    stuck.setOutputFormat(QPrinter::PdfFormat);
    stuck.setPageOrientation(QPageLayout::Landscape);
    EXPECT_EQ(PrinterProblem(stuck), "no file was chosen to print to");
    {
        QPainter painter;
        EXPECT_FALSE(painter.begin(&stuck));
    }
    // Qt keeps the printer busy now: it takes no file name any more.
    const QString file = QString::fromStdString(dir.file("copy.pdf"));
    auto copy = CopyPrinter(stuck);
    copy->setOutputFileName(file);
    EXPECT_EQ(copy->pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(PrinterProblem(*copy), "");
    QPainter painter;
    ASSERT_TRUE(painter.begin(copy.get()));
    painter.drawText(100, 100, "page");
    EXPECT_TRUE(painter.end());
    EXPECT_EQ(print_test::PdfPages(file), 1);
}
