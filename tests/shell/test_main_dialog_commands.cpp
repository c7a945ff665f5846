// The main window's side of the dialogs, headless: a dialog's hint shows in
// the window's one hint window (a carriage return ends a line, texts stay
// plain); Parameterize opens the batch dialog while the window is
// parameterizing; About opens the about box.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <filesystem>

#include "About_dialog.h"
#include "Dialog_hints.h"
#include "Dlg_param.h"
#include "Dlms_class_registry.h"
#include "Frame_base.h"
#include "Main.h"
#include "Qt_test_app.h"
#include "TestHost.h"

namespace {

struct DemoWindow {
    TempHome home;
    TempDir cwd;
    ScopedCwd inCwd{cwd.path()};
    bool ready = [this] {
        TestApp();
        RegisterInterfaceClasses();
        std::filesystem::copy(std::string(ULVET_SOURCE_DIR) + "/data/demo/meters", home.path() + "/meters",
                              std::filesystem::copy_options::recursive);
        return true;
    }();
    TMainForm w;

    std::unique_ptr<TBaseFrame> page;  // a page of the test's own when the window has none

    ~DemoWindow() {
        if (page && frameNode) frameNode->Data.Page = nullptr;
    }
    TMeterNode* Meter() { return w.Controller().Tree().FirstTopLevel()->FirstChild(); }
    // Focuses the demo meter's "Energies" frame with a page.
    TMeterNode* FocusFrame() {
        for (TMeterNode* n = Meter()->FirstChild(); n; n = n->NextSibling())
            if (n->Data.FrameElement() && n->Data.FrameElement()->Title == "Energies") frameNode = n;
        if (!frameNode) return nullptr;
        if (!frameNode->Data.Page) {
            page = std::make_unique<TBaseFrame>(nullptr, 100);
            frameNode->Data.Page = page.get();
        }
        frameNode->Data.Page->SetNode(frameNode);
        w.Controller().FocusNode(frameNode);
        w.Controller().Operations().ApplySelection();
        return frameNode;
    }
    TMeterNode* frameNode = nullptr;
};

// Runs check on the modal window that `open` shows, then closes it.
template <class Dialog>
bool WithModal(const std::function<void()>& open, const std::function<void(Dialog&)>& check) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!d) return;
        seen = true;
        check(*d);
        static_cast<QDialog*>(d)->reject();
    });
    open();
    return seen;
}

}  // namespace

TEST(MainDialogCommands, DialogHintsShowInTheWindowsHintWindowLineByLine) {
    DemoWindow t;
    ShowDialogHint(nullptr, QPoint(), "Class: 7\rLogical name: 1-0:99.1.0.255\r");
    ASSERT_NE(t.w.HintWindow, nullptr);
    EXPECT_EQ(t.w.HintWindow->text(), "Class: 7\nLogical name: 1-0:99.1.0.255");
    EXPECT_EQ(t.w.HintWindow->textFormat(), Qt::PlainText);
    ShowDialogHint(nullptr, QPoint(), "<b>meter</b>\r");
    ASSERT_NE(t.w.HintWindow, nullptr);
    EXPECT_EQ(t.w.HintWindow->text(), "<b>meter</b>");
    ShowDialogHint(nullptr, QPoint(), "");
    EXPECT_EQ(t.w.HintWindow, nullptr);
}

TEST(MainDialogCommands, ParameterizeOpensTheBatchDialogWhileTheWindowIsParameterizing) {
    DemoWindow t;
    TMainController& c = t.w.Controller();
    c.SetPlaceCount(3);
    ASSERT_NE(t.FocusFrame(), nullptr);
    ASSERT_TRUE(t.w.ParamParamAction->isEnabled());
    bool parameterizing = false;
    int rows = 0;
    const bool seen = WithModal<TParamDialog>([&] { t.w.ParamParamAction->trigger(); },
                                              [&](TParamDialog& d) {
                                                  parameterizing = c.Operations().Flags().Parameterizing;
                                                  rows = d.StringGrid->model()->rowCount();
                                                  EXPECT_EQ(d.windowTitle(), "Parameterize");
                                              });
    EXPECT_TRUE(seen);
    EXPECT_TRUE(parameterizing);
    EXPECT_EQ(rows, 3);
    EXPECT_FALSE(c.Operations().Flags().Parameterizing);
}

TEST(MainDialogCommands, AboutOpensTheAboutBox) {
    DemoWindow t;
    EXPECT_TRUE(WithModal<TAboutDialog>([&] { t.w.AboutAction->trigger(); }, [](TAboutDialog&) {}));
}
