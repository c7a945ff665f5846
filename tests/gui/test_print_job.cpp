// One print job as every print runs it (RunPrintJob): a job that fails leaves
// no file it made behind and keeps a file that was there before; a file that
// is gone after the job is a failure; the pages of a print preview are drawn
// without a look at the file (none is written then), while its print is
// checked as any other.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "Printing.h"
#include "Qt_test_app.h"
#include "TestHost.h"

namespace {

bool Exists(const std::string& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0;
}

std::string Head(const std::string& file) {
    QFile f(QString::fromStdString(file));
    return f.open(QIODevice::ReadOnly) ? f.read(5).toStdString() : std::string();
}

}  // namespace

TEST(PrintJob, AFailedJobRemovesTheFileItMadeAndKeepsOneThatWasThere) {
    TestApp();
    TempDir dir;
    struct Case {
        const char* what;
        std::string file;
        bool there;  // the file is there before the job
        std::function<void(QPainter&, const std::string& file)> paint;
        std::string reason;
        bool stays;
    } cases[] = {
        {"a job that prints", dir.file("printed.pdf"), false,
         [](QPainter& p, const std::string&) { p.drawText(100, 100, "page"); }, "", true},
        {"a job that breaks, new file", dir.file("broken.pdf"), false,
         [](QPainter& p, const std::string&) {
             p.drawText(100, 100, "page");
             throw std::runtime_error("the band broke");
         },
         "the band broke", false},
        {"a job that breaks, a file that was there", dir.file("users.pdf"), true,
         [](QPainter&, const std::string&) { throw std::runtime_error("the band broke"); }, "the band broke", true},
        {"the file is taken away while the job runs", dir.file("gone.pdf"), false,
         [](QPainter& p, const std::string& file) {
             p.drawText(100, 100, "page");
             ::unlink(file.c_str());
         },
         "the file was not written: " + dir.file("gone.pdf"), false},
    };
    for (const Case& c : cases) {
        if (c.there) WriteTextFile(c.file, "the user's file");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(QString::fromStdString(c.file));
        const std::string file = c.file;
        EXPECT_EQ(RunPrintJob(printer, [&](QPainter& p) { c.paint(p, file); }), c.reason) << c.what;
        EXPECT_EQ(Exists(c.file), c.stays) << c.what;
        if (c.reason.empty()) {
            EXPECT_EQ(Head(c.file), "%PDF-") << c.what;
        }
    }
}

TEST(PrintJob, APreviewDrawsItsPagesWithoutTheFileAndItsPrintIsChecked) {
    TestApp();
    TempDir dir;
    const std::string fifo = dir.file("pipe.pdf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFileName(QString::fromStdString(fifo));
    QPrintPreviewWidget preview(&printer);
    std::vector<std::string> results;
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* p) {
        results.push_back(RunPrintJob(*p, [](QPainter& painter) { painter.drawText(100, 100, "page"); }));
    });
    preview.updatePreview();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], "");
    EXPECT_EQ(preview.pageCount(), 1);
    // Its print goes to the pipe: refused before anything opens it.
    preview.print();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], "the file to print to is not a regular file: " + fifo);
}
