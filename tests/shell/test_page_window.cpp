// The main window with its pages, headless: a frame node's page is made and
// shown when the node is focused, read from the test meter by the Read
// button (Shift widens the walk to the following frames), saved as a text
// report through the page command, charted by the Graph command (the frame
// of parameters), and the window with the page open after
// the read is rendered (ULVET_RENDER_DIR: main_window_page.png there).
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QStackedWidget>
#include <QTimer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <fstream>

#include "../comm/Dlms_test_support.h"
#include "../frames/Page_test_support.h"
#include "Dlg_chart.h"
#include "Dlms_class_registry.h"
#include "Dlms.h"
#include "Frame_profile.h"
#include "Frame_user.h"
#include "Meter_pages.h"
#include "Main.h"
#include "Page_factory.h"
#include "Qt_test_app.h"
#include "Test_pages.h"

using page_test::WaitFor;

namespace {

struct Window {
    bool app = (TestApp(), true);
    TempHome home;
    TempDir cwd;
    ScopedCwd inCwd{cwd.path()};
    dlms_test::TcpSession session{shell_test::FrozenMeter()};
    std::unique_ptr<TMainForm> w;
    TMeterNode* meter = nullptr;

    Window() {
        RegisterInterfaceClasses();
        for (int kind : {int(kNodeMeter), int(kNodeObjectList), int(kFrameManual)})
            RegisterNodePage(kind, [kind](QWidget* owner, int scale) {
                return shell_test::MakeTestPage(kind, owner, scale);
            });
        w = std::make_unique<TMainForm>();
        w->resize(980, 620);
        w->show();
        meter = shell_test::AddTestMeter(w->Controller(), session.profile, "Test meter", 3, true);
        w->MeterTree->expandAll();
    }
    ~Window() {
        if (w) w->Controller().ReleaseAllClients();
        w.reset();
        ClearPageMakers();
    }
    TMeterNode* Frame(int i) const { return meter->Child(1 + i); }
    bool WaitReady() { return WaitFor([&] { return !w->StopAction->isEnabled(); }); }
};

}  // namespace

TEST(PageWindow, AFocusedFrameShowsItsPageAndTheReadButtonReadsIt) {
    Window win;
    TMainForm& w = *win.w;
    w.Controller().FocusNode(win.Frame(0));
    auto* page = dynamic_cast<shell_test::TestFramePage*>(win.Frame(0)->Data.Page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(w.ShownPage, page);
    EXPECT_EQ(w.FrameStack->currentWidget(), page);
    EXPECT_TRUE(w.ReadParamAction->isEnabled());
    EXPECT_TRUE(w.ReadBtn->isEnabled());
    EXPECT_TRUE(w.SaveCfgAction->isEnabled());

    // The tool button with Shift: this frame and the ones after it.
    auto* button = qobject_cast<QToolButton*>(w.ToolPanel->widgetForAction(w.ReadBtn));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(w.StopAction->isEnabled());
    EXPECT_FALSE(w.ReadParamAction->isEnabled());
    ASSERT_TRUE(win.WaitReady());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(win.Frame(i)->Data.FrameElement()->Params[0]->ValueText.empty()) << i;
    EXPECT_TRUE(w.ReadParamAction->isEnabled());
    const TValueListModel& m = page->ValueList->Model();
    ASSERT_EQ(m.TopLevelCount(), 6);
    EXPECT_EQ(m.CellText(*m.TopLevel(1), 0), "Active energy import");
    EXPECT_FALSE(m.CellText(*m.TopLevel(1), 1).empty());

    // The report of the page on show.
    const std::string file = win.cwd.file("report.txt");
    w.Controller().WindowCalls().FileChooser = [&](TFileKind kind, const std::string&) {
        EXPECT_EQ(kind, TFileKind::Txt);
        return file;
    };
    w.SaveTxtAction->trigger();
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);  // UTF-16 LE byte-order mark

    // Shown after the read, with the tree on the page's frame.
    w.Controller().FocusNode(win.Frame(0));
    QTest::qWait(50);
    const QPixmap shot = w.grab();
    EXPECT_FALSE(shot.isNull());
    if (const char* dir = std::getenv("ULVET_RENDER_DIR"))
        shot.save(QString::fromStdString(std::string(dir) + "/main_window_page.png"));
}

TEST(PageWindow, TheMenuCommandTakesNoKeysAndStopEndsTheCycle) {
    Window win;
    TMainForm& w = *win.w;
    w.Controller().FocusNode(win.Frame(0));
    // A cycle from the menu reads only the focused frame, pass after pass.
    w.CycleParamAction->trigger();
    ASSERT_TRUE(WaitFor([&] { return w.Controller().Operations().WalkState().CycleCount >= 1; }));
    w.StopAction->trigger();
    ASSERT_TRUE(win.WaitReady());
    EXPECT_FALSE(win.Frame(0)->Data.FrameElement()->Params[0]->ValueText.empty());
    EXPECT_TRUE(win.Frame(1)->Data.FrameElement()->Params[0]->ValueText.empty());
}

TEST(PageWindow, TheActivityPanelShowsThePageOfTheRunningOperation) {
    Window win;
    TMainForm& w = *win.w;
    w.Controller().FocusNode(win.Frame(1));
    win.session.meter.faults().SetByteDelay(20);
    w.ReadParamAction->trigger();
    ASSERT_TRUE(w.StopAction->isEnabled());
    w.Controller().FocusNode(win.Frame(0));
    EXPECT_EQ(w.ShownPage, win.Frame(0)->Data.Page);
    QTest::mouseDClick(w.LedPanel, Qt::LeftButton);
    EXPECT_EQ(w.Controller().FocusedNode(), win.Frame(1));
    EXPECT_EQ(w.ShownPage, win.Frame(1)->Data.Page);
    // Back on the node of the operation: nothing starts from it.
    EXPECT_FALSE(w.ReadParamAction->isEnabled());
    EXPECT_FALSE(w.ConnectAction->isEnabled());
    w.StopAction->trigger();
    ASSERT_TRUE(win.WaitReady());
    win.session.meter.faults().Clear();
}

TEST(PageWindow, GraphOpensTheChartOfTheFocusedFrameWithItsValues) {
    Window win;
    RegisterUserFramePages();  // the frame of parameters itself on frame nodes
    TMainForm& w = *win.w;
    w.Controller().FocusNode(win.Frame(0));
    auto* page = dynamic_cast<TUserFrame*>(win.Frame(0)->Data.Page);
    ASSERT_NE(page, nullptr);
    w.ReadParamAction->trigger();
    ASSERT_TRUE(win.WaitReady());
    ASSERT_TRUE(w.GraphAction->isEnabled());
    if (const char* dir = std::getenv("ULVET_RENDER_DIR")) {
        QTest::qWait(50);
        w.grab().save(QString::fromStdString(std::string(dir) + "/main_window_user_frame.png"));
    }

    std::string title;
    size_t curves = 0;
    size_t clockPoints = 0;
    // The window is modal: it is looked at and closed from its own event loop.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!gChartForm || !gChartForm->isVisible()) return;
        title = gChartForm->ChartData().Title();
        curves = gChartForm->ChartData().Series().size();
        if (curves > 0) clockPoints = gChartForm->ChartData().Series()[0].Y.size();
        gChartForm->reject();
    });
    closer.start(10);
    w.GraphAction->trigger();
    closer.stop();
    EXPECT_EQ(title, "Instant values");
    EXPECT_EQ(curves, static_cast<size_t>(win.Frame(0)->Data.FrameElement()->Params.Count()));
    EXPECT_EQ(clockPoints, 1u) << "one point per read";
    EXPECT_EQ(gChartForm, nullptr);
    EXPECT_EQ(w.Controller().Operations().ChartNode(), nullptr);
}

TEST(PageWindow, AReadTheMeterDoesNotAnswerSaysWhyInItsRowsTheLogAndTheStatusPanel) {
    // A frame of parameters and a load profile, read from a meter that never
    // answers: the read ends with the red error line, every row that is read
    // carries the error (red, and its Shift hint says it), and the status
    // panel ends on the log's last line.
    Window win;
    RegisterUserFramePages();
    RegisterProfileFramePage();
    TMainForm& w = *win.w;
    TProfileElement* profile = win.meter->Data.Profile;
    profile->ResponseTimeout = 10;  // each wait for the meter: half a second more
    profile->RepeateAttempts = 1;
    profile->DiscToNDMTimeout = 0;
    TFrameElement* loadProfile = profile->Frames.Add(std::make_unique<TFrameElement>());
    loadProfile->Title = "Load profile";
    loadProfile->Type = kFrameLoadProfile;
    loadProfile->Flags = kFrameEnabled;
    for (int8_t attribute : {3, 2}) {
        auto p = std::make_unique<TParamElement>();
        p->Title = attribute == 3 ? "Capture objects" : "Buffer";
        p->Column = "Value";
        p->ClassId = 7;
        p->LogicalName = {1, 0, 99, 1, 0, 255};
        p->Index = attribute;
        p->Flags = kParamUserEnabled;
        loadProfile->AddUserParam(std::move(p));
    }
    TMeterNode* profileNode = AddNode(w.Controller().Tree(), win.meter, kFrameLoadProfile, {}, 0,
                                      TNodeElement(loadProfile), profile);
    win.session.meter.faults().SetSilent(true);

    for (TMeterNode* node : {win.Frame(0), profileNode}) {
        w.Controller().LogClear();
        w.Controller().FocusNode(node);
        auto* page = dynamic_cast<TUserFrame*>(node->Data.Page);
        ASSERT_NE(page, nullptr);
        w.ReadParamAction->trigger();
        ASSERT_TRUE(win.WaitReady());
        QTest::qWait(50);  // the lines the worker queued have arrived

        // The log: the progress line, the red error line, the ready line.
        const TLogRows& log = w.Controller().LogModel().Rows();
        std::vector<std::pair<int32_t, std::string>> lines;
        for (size_t i = 0; i < log.Count(); ++i)
            if (!log.At(i).Text.empty())
                lines.emplace_back(log.At(i).Colour, log.At(i).Text.substr(log.At(i).Text.find("  ") + 2));
        ASSERT_EQ(lines.size(), 3u) << page->Caption();
        EXPECT_EQ(lines[0].second, "Reading values");
        EXPECT_EQ(lines[1].first, static_cast<int32_t>(clError));
        EXPECT_EQ(lines[1].second, "-ERROR- Port error: Read timeout");
        EXPECT_EQ(lines[2].second, "Ready");
        EXPECT_EQ(w.WarningPanel->text().toStdString(), " " + lines[2].second) << "the status panel ends as the log";

        // Every row that is read carries the error; its hint says it.
        for (const auto& p : page->Logic().Frame()->Params)
            EXPECT_EQ(p->ErrorText, "Port error: Read timeout") << page->Caption() << ": " << p->Title;
        THitInfo hit;
        hit.Row = page->ValueList->Model().TopLevel(0);
        hit.Column = 1;
        TCellPaint paint;
        page->ValueListCellPaint(*hit.Row, 1, false, paint);
        EXPECT_EQ(paint.Background, QColor(255, 0, 0));
        page->ValueListMouseMove(hit, Qt::ShiftModifier);
        ASSERT_NE(w.HintWindow, nullptr);
        EXPECT_EQ(w.HintWindow->text().trimmed().toStdString(), "Port error: Read timeout");
        if (const char* dir = std::getenv("ULVET_RENDER_DIR")) {
            QTest::qWait(50);
            w.grab().save(QString::fromStdString(std::string(dir) + "/main_window_read_failed_" +
                                                 std::to_string(node->Data.Kind) + ".png"));
            w.HintWindow->grab().save(QString::fromStdString(std::string(dir) + "/read_failed_hint.png"));
        }
        w.HideHintText();
    }
    win.session.meter.faults().Clear();
}

// The window destroyed without its close handler (no settings written, no
// connections released first) while a meter is connected with tracing on,
// idle or in the middle of a read: the destruction logs the traced
// disconnect nowhere it cannot, and ends cleanly.
TEST(PageWindow, TheWindowGoesWithoutItsCloseWhileATracedMeterIsConnected) {
    for (bool reading : {false, true}) {
        Window win;
        TMainForm& w = *win.w;
        w.TraceHDLCAction->setChecked(true);
        w.TraceDLMSAction->setChecked(true);
        w.Controller().FocusNode(win.meter);
        w.ConnectAction->trigger();
        ASSERT_TRUE(win.WaitReady()) << reading;
        TProfileElement* profile = win.meter->Data.Profile;
        ASSERT_TRUE(profile->DLMS && profile->DLMS->IsAlive() > 0) << reading;
        if (reading) {
            win.session.meter.faults().SetByteDelay(5);
            w.Controller().FocusNode(win.Frame(0));
            w.ReadParamAction->trigger();
            ASSERT_TRUE(w.StopAction->isEnabled());
            QTest::qWait(30);
        }
        win.w.reset();
        EXPECT_EQ(MainForm, nullptr);
        win.session.meter.faults().Clear();
    }
}
