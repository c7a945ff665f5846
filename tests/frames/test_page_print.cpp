// A page's Print command as a user meets it: the standard print dialog,
// filled with a PDF file name and accepted, writes the page to that file
// (portrait unless the dialog chose landscape); Cancel prints nothing; a
// print that cannot start says why in the log. The page is a frame of
// parameters read from the test meter. With ULVET_RENDER_DIR set the PDF is
// kept there (page_print.pdf) to be looked at.
#include <gtest/gtest.h>

#include <QPrintDialog>
#include <QPrinter>
#include <filesystem>

#include "Frame_page_on_meter.h"
#include "Frame_test_support.h"
#include "Print_test_util.h"

using frame_test::Param;

namespace {

struct ReadPage : frame_test::FramePageOnMeter<TUserFrame> {
    ReadPage()
        : FramePageOnMeter("Instant values", kFrameManual, [](TFrameElement& f) {
              f.Params.Add(Param("Clock", "Value", 8, e2e::kClock, 2));
              f.Params.Add(Param("Voltage L1", "Value", 3, e2e::kVoltage, 2));
              f.Params.Add(Param("Counter", "Value", 1, e2e::kU16, 2));
          }, QSize(640, 240)) {}
};

}  // namespace

TEST(PagePrint, ThePrintDialogWritesThePageToAPdfFile) {
    ReadPage f;
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    TempDir dir;
    const QString pdf = QString::fromStdString(dir.file("page.pdf"));
    int shown = 0;
    print_test::PrintDialogScope run([&](QPrintDialog& dialog) {
        ++shown;
        return print_test::AcceptPrintToPdf(dialog, pdf);
    });
    f.s.host.Clear();
    f.page->Print();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(f.s.host.Logged("Ошибка печати"));
    EXPECT_EQ(print_test::PdfPages(pdf), 1);
    const QSizeF page = print_test::PdfPageSize(pdf);
    EXPECT_LT(page.width(), page.height()) << "portrait";
    if (const char* out = std::getenv("ULVET_RENDER_DIR"))
        std::filesystem::copy_file(pdf.toStdString(), std::string(out) + "/page_print.pdf",
                                   std::filesystem::copy_options::overwrite_existing);

    // Landscape chosen in the dialog is kept.
    const QString wide = QString::fromStdString(dir.file("wide.pdf"));
    print_test::PrintDialogScope landscape([&](QPrintDialog& dialog) {
        dialog.printer()->setPageOrientation(QPageLayout::Landscape);
        return print_test::AcceptPrintToPdf(dialog, wide);
    });
    f.page->Print();
    const QSizeF turned = print_test::PdfPageSize(wide);
    EXPECT_GT(turned.width(), turned.height());
}

TEST(PagePrint, CancelPrintsNothingAndAFailedPrintSaysWhy) {
    ReadPage f;
    TempDir dir;
    {
        print_test::PrintDialogScope cancel([](QPrintDialog&) { return int(QDialog::Rejected); });
        f.s.host.Clear();
        f.page->Print();
        EXPECT_TRUE(f.s.host.Lines().empty());
    }
    struct Case {
        const char* what;
        std::function<void(QPrinter&)> choose;
        std::string reason;
    } cases[] = {
        {"no file", [](QPrinter& p) { p.setOutputFormat(QPrinter::PdfFormat); p.setOutputFileName(QString()); p.setOutputFormat(QPrinter::PdfFormat); },
         "Ошибка печати: no file was chosen to print to"},
        {"missing folder", [&](QPrinter& p) { p.setOutputFileName(QString::fromStdString(dir.file("none/p.pdf"))); },
         "Ошибка печати: the folder does not exist: " + dir.file("none")},
        {"a folder", [&](QPrinter& p) { p.setOutputFileName(QString::fromStdString(dir.path())); p.setOutputFormat(QPrinter::PdfFormat); },
         "Ошибка печати: the file to print to is a folder: " + dir.path()},
        {"no such printer", [](QPrinter& p) { p.setOutputFormat(QPrinter::NativeFormat); p.setPrinterName("no such printer here"); },
         ""},
    };
    for (const Case& c : cases) {
        // The dialog was accepted with a destination that cannot be printed to.
        print_test::PrintDialogScope accept([&](QPrintDialog& dialog) {
            c.choose(*dialog.printer());
            return int(QDialog::Accepted);
        });
        f.s.host.Clear();
        f.page->Print();
        const auto lines = f.s.host.Lines();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0].colour, clError) << c.what;
        if (!c.reason.empty())
            EXPECT_EQ(lines[0].text, c.reason) << c.what;
        else
            EXPECT_EQ(lines[0].text.rfind("Ошибка печати: ", 0), 0u) << lines[0].text;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
}

// A file that cannot take the page: a pipe or a device is refused before the
// job begins (a pipe nobody reads would hold the window in open()); a full
// disk leaves the file empty or cut short, which is a failure too, and the
// file the failed print made is removed (a file of the user's stays). Each
// says why in one red line. Printed as a user does: the dialog's Print
// button pressed on the file named in it.
TEST(PagePrint, AFileThatCannotTakeThePageIsRefusedOrReportedAndNothingWaits) {
    ReadPage f;
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    TempDir dir;
    std::string file = dir.file("probe.pdf");
    print_test::PrintDialogScope run(
        [&](QPrintDialog& dialog) { return print_test::PressPrintToPdf(dialog, QString::fromStdString(file)); });
    f.s.host.Clear();
    f.page->Print();
    EXPECT_TRUE(f.s.host.Lines().empty());
    EXPECT_EQ(print_test::PdfPages(QString::fromStdString(file)), 1);
    const long whole = print_test::FileSize(file);
    ASSERT_GT(whole, 8192);

    for (const print_test::BadDestination& row : print_test::BadDestinations(dir.path(), whole)) {
        file = row.file;
        f.s.host.Clear();
        {
            const std::shared_ptr<void> held = row.prepare();
            f.page->Print();
        }
        const auto lines = f.s.host.Lines();
        ASSERT_EQ(lines.size(), 1u) << row.what;
        EXPECT_EQ(lines[0].colour, clError) << row.what;
        EXPECT_EQ(lines[0].text, "Ошибка печати: " + row.reason) << row.what;
        EXPECT_EQ(row.after(), "") << row.what;
    }
}
