#pragma once
// Printing as a user does it: the standard print dialog (QPrintDialog) is
// filled through its own fields (the "Print to File (PDF)" entry of the
// printer list, the file name) and accepted, so that the dialog itself sets
// the printer up, as it does for a user. And what the PDF files hold: their
// pages and page size. And files that cannot take a print: a pipe nobody
// reads, a device, a full disk (a small full tmpfs, where the test may mount
// one) and a limit on the size of the files written (it stands for a full
// disk where no tmpfs can be mounted).

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSizeF>
#include <QTimer>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// Answers Yes to the question boxes that come up while owner lives (the
// print dialog asks before it overwrites a file that is there).
inline void AnswerYes(QObject* owner) {
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, poll, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
    });
    poll->start(20);
}

// Fills the dialog with the PDF file as a user does and presses its Print
// button (the dialog's own checks of the file run then); a question whether
// to overwrite the file is answered Yes.
inline void FillAndPressPrint(QPrintDialog& dialog, const QString& file) {
    auto* box = dialog.findChild<QDialogButtonBox*>();
    QPushButton* ok = box ? box->button(QDialogButtonBox::Ok) : nullptr;
    if (!ok || !FillPrintToPdf(dialog, file)) {
        dialog.reject();
        return;
    }
    AnswerYes(&dialog);
    ok->click();
}

// Runs the dialog modally as a user printing to `file` who presses Print.
inline int PressPrintToPdf(QPrintDialog& dialog, const QString& file) {
    QTimer::singleShot(0, &dialog, [&dialog, file] { FillAndPressPrint(dialog, file); });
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

// A named pipe that nobody reads: opening it to write waits for a reader.
// Should the program wait there, a reader comes after 10 s and reads all
// that is written, so that the test ends; Waited() tells.
class StuckFifo {
public:
    explicit StuckFifo(std::string path) : path_(std::move(path)) {
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        if (made_) reader_ = std::thread([this] { Serve(); });
    }
    ~StuckFifo() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (reader_.joinable()) reader_.join();
    }
    StuckFifo(const StuckFifo&) = delete;
    StuckFifo& operator=(const StuckFifo&) = delete;
    bool Made() const { return made_; }
    bool Waited() const { return waited_; }
    // Still a pipe (nothing replaced or removed it).
    bool StillThere() const {
        struct stat st {};
        return ::lstat(path_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    }

private:
    void Serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::seconds(10), [this] { return stop_; })) return;
        waited_ = true;
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        while (!stop_) {
            char buffer[4096];
            if (fd < 0 || ::read(fd, buffer, sizeof buffer) <= 0)
                wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stop_; });
        }
        if (fd >= 0) ::close(fd);
    }

    std::string path_;
    bool made_ = false;
    std::atomic<bool> waited_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread reader_;
};

// Files written by this process grow to at most `bytes` while it lives; a
// write past it fails with EFBIG (SIGXFSZ is ignored meanwhile), as on a
// full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
};

// A small tmpfs mounted on folder (made here) and filled so that `room`
// bytes are left (a multiple of its 4 KiB pages). Mounting needs root;
// Mounted() is false where the test cannot mount.
class FullTmpfs {
public:
    FullTmpfs(std::string folder, long room) : folder_(std::move(folder)) {
        if (::mkdir(folder_.c_str(), 0700) != 0) return;
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0) return;
        mounted_ = true;
        const std::string fill = folder_ + "/fill";
        const int fd = ::open(fill.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return;
        static const char page[4096] = {};
        long written = 0;
        while (::write(fd, page, sizeof page) == static_cast<ssize_t>(sizeof page)) written += sizeof page;
        full_ = errno == ENOSPC && ::ftruncate(fd, written - room) == 0;
        ::close(fd);
    }
    ~FullTmpfs() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        ::rmdir(folder_.c_str());
    }
    FullTmpfs(const FullTmpfs&) = delete;
    FullTmpfs& operator=(const FullTmpfs&) = delete;
    bool Mounted() const { return mounted_ && full_; }
    std::string File(const std::string& name) const { return folder_ + "/" + name; }

private:
    std::string folder_;
    bool mounted_ = false;
    bool full_ = false;
};

// Destinations that cannot take a print, each through the print path of a
// page or of the chart. `prepare` makes what stands in the way and gives
// what must be held while the print runs; the print then logs exactly one
// red line, "Ошибка печати: " + reason, and `after` tells what is wrong with
// the destination afterwards (empty: all is as it should be).
struct BadDestination {
    std::string what;
    std::string file;
    std::string reason;
    std::function<std::shared_ptr<void>()> prepare;
    std::function<std::string()> after;
};

inline bool Exists(const std::string& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0;
}

// The table of destinations in folder; a print that succeeds writes `whole`
// bytes. Full tmpfs rows come only where one can be mounted.
inline std::vector<BadDestination> BadDestinations(const std::string& folder, long whole) {
    const std::string cut = "the file was not written in whole (a write error or no space left): ";
    const auto removed = [](const std::string& file) {
        return [file] { return Exists(file) ? "the file the failed print made is still there" : std::string(); };
    };
    std::vector<BadDestination> rows;
    {
        // The reader that comes late is there only while the print runs.
        const std::string fifo = folder + "/pipe.pdf";
        auto stuck = std::make_shared<std::shared_ptr<StuckFifo>>();
        rows.push_back({"a pipe nobody reads", fifo, "the file to print to is not a regular file: " + fifo,
                        [stuck, fifo] { return *stuck = std::make_shared<StuckFifo>(fifo); },
                        [stuck]() -> std::string {
                            const std::shared_ptr<StuckFifo> pipe = std::move(*stuck);
                            if (!pipe || !pipe->Made()) return "no pipe was made";
                            if (pipe->Waited()) return "the print waited for a reader of the pipe";
                            return pipe->StillThere() ? std::string() : "the pipe is gone";
                        }});
    }
    rows.push_back({"a device that takes nothing", "/dev/full", "the file to print to is not a regular file: /dev/full",
                    [] { return std::shared_ptr<void>(); },
                    [] {
                        struct stat st {};
                        return ::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode) ? std::string()
                                                                                     : "/dev/full is no device now";
                    }});
    {
        const std::string file = folder + "/nothing.pdf";
        rows.push_back({"no byte may be written", file, "the file is empty: " + file,
                        [] { return std::make_shared<FileSizeLimit>(0); }, removed(file)});
    }
    {
        const std::string file = folder + "/half.pdf";
        rows.push_back({"the disk fills in the middle", file, cut + file,
                        [whole] { return std::make_shared<FileSizeLimit>(whole / 2); }, removed(file)});
    }
    {
        // A file of the user's: the print overwrites it, but a failed print
        // does not remove it.
        const std::string file = folder + "/users.pdf";
        rows.push_back({"the disk fills while a file of the user's is overwritten", file, cut + file,
                        [file, whole] {
                            QFile kept(QString::fromStdString(file));
                            if (kept.open(QIODevice::WriteOnly)) kept.write("the user's file");
                            return std::make_shared<FileSizeLimit>(whole / 2);
                        },
                        [file] { return Exists(file) ? std::string() : "the user's file was removed"; }});
    }
    // A real full disk: a tmpfs with no room at all, and one with room for a
    // part of the file.
    for (const long room : {0L, 4096L}) {
        const std::string mount = folder + "/tmpfs" + std::to_string(room);
        auto disk = std::make_shared<FullTmpfs>(mount, room);
        if (!disk->Mounted() || room >= whole) {
            std::fprintf(stderr, "No full tmpfs here (%s): the file-size limit stands for a full disk.\n",
                         room >= whole ? "the file is too small" : "it cannot be mounted");
            continue;
        }
        const std::string file = disk->File("print.pdf");
        rows.push_back({"a full tmpfs with " + std::to_string(room) + " bytes left", file,
                        (room == 0 ? "the file is empty: " : cut) + file, [disk] { return disk; }, removed(file)});
    }
    return rows;
}

// The size of a file (-1 when it is not there).
inline long FileSize(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

}  // namespace print_test
