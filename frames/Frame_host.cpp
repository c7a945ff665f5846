// The page host installed by the main window, and the one in its place
// before there is a main window.

#include "Frame_host.h"

#include "Dialogs.h"
#include "Page_dialogs.h"
#include "Paths.h"

namespace {

class TNullDialogs : public IDialogs {
public:
    // Questions are answered No and every other kind Ok, so code running before the main window
    // exists never takes a question as confirmed.
    int ShowMessageDlg(const std::string&, const std::string&, int kind) override {
        return kind == kMsgQuestion ? kMrNo : kMrOk;
    }
    bool InputOneString(TInputOneString&) override { return false; }
    // A progress object that drops every position, so callers can report progress without checking
    // for a host.
    std::unique_ptr<IProgress> ShowProgress(const std::string&, int) override {
        struct TNone : IProgress {
            void SetMaximum(int) override {}
            void SetPosition(int) override {}
        };
        return std::make_unique<TNone>();
    }
};

class TNullPageDialogs : public IPageDialogs {
public:
    int ChooseColumns(TColumnChoice&) override { return kMrCancel; }
};

class TNullPageHost : public IPageHost {
public:
    QObject* EndReceiver() override { return nullptr; }
    TOperationFlags& OperationFlags() override { return flags_; }
    void ShowHintText(const std::string&) override {}
    void HideHintText() override {}
    IDialogs& Dialogs() override { return dialogs_; }
    std::string ChooseFile(TFileKind, const std::string&) override { return {}; }
    int ScalePercent() const override { return 100; }
    // Unlike the other answers, this is the real program folder, so files are still found before a
    // window is installed.
    std::string ProgramFolderPath() const override { return ::ProgramFolder(); }
    void ShowChart() override {}

private:
    TOperationFlags flags_;
    TNullDialogs dialogs_;
};

TNullPageDialogs gNullPageDialogs;
TNullPageHost gNullHost;
IPageHost* gHost = nullptr;

}  // namespace

// The default for any host that does not override it: every Columns request answers Cancel.
IPageDialogs& IPageHost::PageDialogs() { return gNullPageDialogs; }

// Falls back to the null host while none is installed.
IPageHost& PageHost() { return gHost ? *gHost : gNullHost; }

// Passing nullptr brings the null host back.
void SetPageHost(IPageHost* host) { gHost = host; }
