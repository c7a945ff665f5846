#pragma once
// Helpers of the page-base tests: a page host that counts the workers' end
// messages (and notes whether the page's thread field was already clear),
// waiting with the window's event loop running, and a meter node.
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <functional>

#include "Dialogs.h"
#include "Dlg_columns.h"
#include "Frame_page.h"
#include "Frame_thread.h"
#include "Meter_tree.h"

namespace page_test {

class EndCounter : public QObject {
public:
    int ends = 0;
    bool fieldClearAtEnd = true;
    TFramePage* page = nullptr;
    std::function<void()> onEnd;

    bool event(QEvent* e) override {
        if (e->type() != kFrameEndEvent) return QObject::event(e);
        ++ends;
        if (page && page->Running()) fieldClearAtEnd = false;
        if (onEnd) onEnd();
        return true;
    }
};

class NoDialogs : public IDialogs {
public:
    int ShowMessageDlg(const std::string&, const std::string&, int) override { return kMrOk; }
    bool InputOneString(TInputOneString&) override { return false; }
    std::unique_ptr<IProgress> ShowProgress(const std::string&, int) override {
        struct None : IProgress {
            void SetMaximum(int) override {}
            void SetPosition(int) override {}
        };
        return std::make_unique<None>();
    }
};

// Installed for its lifetime.
class TestPageHost : public IPageHost {
public:
    EndCounter receiver;
    TOperationFlags flags;
    NoDialogs dialogs;
    // The pages' own dialogs: the real ones, run by pageDialogs.Run when set.
    TPageDialogs pageDialogs{nullptr, [] { return 100; }};
    std::string chosenFile;
    std::vector<std::string> hints;

    TestPageHost() { SetPageHost(this); }
    ~TestPageHost() override { SetPageHost(nullptr); }

    QObject* EndReceiver() override { return &receiver; }
    TOperationFlags& OperationFlags() override { return flags; }
    void ShowHintText(const std::string& text) override { hints.push_back(text); }
    void HideHintText() override { hints.push_back(std::string()); }
    IDialogs& Dialogs() override { return dialogs; }
    IPageDialogs& PageDialogs() override { return pageDialogs; }
    std::string ChooseFile(TFileKind, const std::string&) override { return chosenFile; }
    int ScalePercent() const override { return 100; }
    std::string ProgramFolderPath() const override { return "."; }
    void ShowChart() override {}
};

// Runs the event loop until pred holds (generous: a loaded machine).
inline bool WaitFor(const std::function<bool()>& pred, int ms = 20000) { return QTest::qWaitFor(pred, ms); }

}  // namespace page_test
