// The operations on the selection end to end, headless, against the test
// meter: the main window's logic with the test pages connects, reads and
// disconnects a meter through the page base; Stop during a long read ends
// it at once and leaves the meter usable; a read cycle; a walk over frames;
// the meter of a running operation is neither edited nor deleted, and
// deleting another meter does not take Stop away; the idle disconnect and
// releasing a silent meter's client never hold up the window thread.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "../comm/Dlms_test_support.h"
#include "Client_release.h"
#include "Dlms.h"
#include "Hdlc.h"
#include "Dlms_class_registry.h"
#include "Fake_dialogs.h"
#include "Frame_page.h"
#include "Main_controller.h"
#include "../frames/Page_test_support.h"
#include "Qt_test_app.h"
#include "Shell_test_util.h"
#include "Test_pages.h"

using namespace std::chrono;
using page_test::WaitFor;

namespace {

// A started controller with test pages and meters on the test meter.
struct Ops {
    bool app = (TestApp(), true);  // before any widget
    TempHome home;
    TempDir cwd;
    ScopedCwd inCwd{cwd.path()};
    FakeDialogs dialogs;
    dlms_test::TcpSession session{shell_test::FrozenMeter()};
    std::unique_ptr<TMainController> c;
    QWidget pageOwner;

    Ops() {
        TestApp();
        RegisterInterfaceClasses();
        c = shell_test::StartedController(dialogs);
        c->SetScale(100);
        c->WindowCalls().AssignPage = [this](TMeterNode* node) {
            if (TBaseFrame* page = shell_test::MakeTestPage(node->Data.Kind, &pageOwner, 100)) {
                node->Data.Page = page;
                page->SetNode(node);
            }
        };
    }
    ~Ops() {
        // Every client released while the test meter still answers.
        c->ReleaseAllClients();
    }

    // A meter on the test meter with its object-list node and frames.
    TMeterNode* AddMeter(const std::string& name, int frames = 1) {
        return shell_test::AddTestMeter(*c, session.profile, name, frames);
    }
    static TMeterNode* FrameNode(TMeterNode* meter, int i = 0) { return meter->Child(1 + i); }

    // Focuses a node as the window's tree change does: its page, the commands.
    void Focus(TMeterNode* node) {
        c->FocusNode(node);
        if (!node->Data.Page) c->WindowCalls().AssignPage(node);
        if (TFramePage* page = AsFramePage(node->Data.Page)) page->SetNode(node);
        c->Operations().ApplySelection();
    }
    bool Busy() const { return c->Operations().Actions().Stop; }
    bool WaitReady(int ms = 20000) { return WaitFor([&] { return !Busy(); }, ms); }
    std::vector<std::string> Log() const {
        std::vector<std::string> out;
        const TLogRows& rows = c->LogModel().Rows();
        for (size_t i = 0; i < rows.Count(); ++i) out.push_back(rows.At(i).Text);
        return out;
    }
    int Count(const std::string& suffix) const {
        int n = 0;
        for (const auto& t : Log())
            if (t.size() >= suffix.size() && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0) ++n;
        return n;
    }
    int Containing(const std::string& part) const {
        int n = 0;
        for (const auto& t : Log())
            if (t.find(part) != std::string::npos) ++n;
        return n;
    }
    void ExpectFrameRead(TMeterNode* frameNode) {
        for (const auto& p : frameNode->Data.FrameElement()->Params) {
            EXPECT_TRUE(p->ErrorText.empty()) << p->Title << ": " << p->ErrorText;
            EXPECT_FALSE(p->ValueText.empty()) << p->Title;
        }
    }
    static void ClearValues(TMeterNode* frameNode) {
        for (auto& p : frameNode->Data.FrameElement()->Params) p->ValueText.clear();
    }
};

}  // namespace

TEST(Operations, ConnectReadAndDisconnectAMeterNodeThroughThePageBase) {
    Ops o;
    TMeterNode* meter = o.AddMeter("Test meter");
    TMeterNode* frame = Ops::FrameNode(meter);
    TProfileElement* p = meter->Data.Profile;

    o.Focus(meter);
    ASSERT_TRUE(o.c->Operations().Actions().Connect);
    o.c->Operations().ConnectCommand(true);
    EXPECT_TRUE(o.Busy());
    EXPECT_EQ(o.c->Operations().ActiveNode(), meter);
    EXPECT_TRUE(meter->Data.Flags & kNodeActivePath);
    ASSERT_TRUE(o.WaitReady());
    ASSERT_TRUE(p->DLMS);
    EXPECT_GT(p->DLMS->IsAlive(), 0);
    EXPECT_EQ(o.Count("  Connect"), 1);
    EXPECT_FALSE(meter->Data.Flags & kNodeActivePath);
    EXPECT_EQ(o.c->Operations().ActiveFrame(), nullptr);

    // Read on the meter node has nothing to do: ready without a line.
    const size_t before = o.Log().size();
    o.c->Operations().StartRead(false);
    EXPECT_FALSE(o.Busy());
    EXPECT_EQ(o.Log().size(), before + 2);  // "Ready" and the empty line

    o.Focus(frame);
    o.c->Operations().StartRead(false);
    EXPECT_TRUE(o.Busy());
    EXPECT_TRUE(frame->Data.Flags & kNodeActivePath);
    EXPECT_TRUE(meter->Data.Flags & kNodeActivePath);
    ASSERT_TRUE(o.WaitReady());
    o.ExpectFrameRead(frame);
    EXPECT_EQ(frame->Data.FrameElement()->Params[0]->ValueText.substr(0, 10), "15.03.2024");
    // The page shows what was read.
    auto* page = dynamic_cast<shell_test::TestFramePage*>(frame->Data.Page);
    ASSERT_NE(page, nullptr);
    const TValueListModel& m = page->ValueList->Model();
    ASSERT_EQ(m.TopLevelCount(), 5);
    EXPECT_EQ(m.CellText(*m.TopLevel(0), 0), "Clock");
    EXPECT_EQ(m.CellText(*m.TopLevel(0), 1), frame->Data.FrameElement()->Params[0]->ValueText);

    o.Focus(meter);
    o.c->Operations().ConnectCommand(false);
    ASSERT_TRUE(o.WaitReady());
    EXPECT_LT(p->DLMS->IsAlive(), 0);
    EXPECT_EQ(o.Count("  Disconnect"), 1);
    EXPECT_EQ(o.session.meter.stats().associations, 1u);
}

TEST(Operations, StopDuringALongReadEndsAtOnceAndTheMeterStaysUsable) {
    Ops o;
    TMeterNode* meter = o.AddMeter("Slow meter");
    TMeterNode* frame = Ops::FrameNode(meter);
    o.Focus(frame);
    o.c->Operations().ConnectCommand(true);
    ASSERT_TRUE(o.WaitReady());
    const uint64_t apdus = o.session.meter.stats().apdus;

    // Every byte of the meter's answers now takes 30 ms: a reply of a few
    // dozen bytes takes more than a second.
    o.session.meter.faults().SetByteDelay(30);
    o.c->Operations().StartRead(false);
    ASSERT_TRUE(WaitFor([&] { return o.session.meter.stats().apdus > apdus; }));
    QTest::qWait(100);  // the answer is on its way
    ASSERT_TRUE(o.Busy());
    const auto t0 = steady_clock::now();
    o.c->Operations().StopCommand();
    ASSERT_TRUE(o.WaitReady());
    const auto stopped = duration_cast<milliseconds>(steady_clock::now() - t0);
    EXPECT_LT(stopped.count(), 500) << "Stop took " << stopped.count() << " ms";
    std::printf("Stop took %lld ms\n", static_cast<long long>(stopped.count()));
    EXPECT_EQ(o.Count("  Interrupt"), 1);
    EXPECT_EQ(o.Count("  Break"), 1);
    EXPECT_EQ(o.Containing("-ERROR- "), 0);

    // The next read works.
    o.session.meter.faults().Clear();
    Ops::ClearValues(frame);
    o.c->Operations().StartRead(false);
    ASSERT_TRUE(o.WaitReady());
    o.ExpectFrameRead(frame);
}

// A worker's lines reach the log before the window logs the end of its
// operation, however the threads are scheduled: read after read on a busy
// machine, each read's "Data processing" comes before its "Ready", and the
// log and the status panel end on the end's lines.
TEST(Operations, TheLogEndsOnTheEndOfEachReadWhileThreadsAreBusy) {
    const auto EndsWith = [](const std::string& t, const std::string& end) {
        return t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0;
    };
    Ops o;
    TMeterNode* meter = o.AddMeter("Busy meter");
    TMeterNode* frame = Ops::FrameNode(meter);
    o.Focus(frame);
    o.c->Operations().ConnectCommand(true);
    ASSERT_TRUE(o.WaitReady());
    QSignalSpy status(o.c.get(), &TMainController::StatusText);

    std::atomic<bool> spin{true};
    std::vector<std::thread> busy;
    for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i)
        busy.emplace_back([&spin] {
            volatile uint64_t n = 0;
            while (spin.load(std::memory_order_relaxed)) n = n + 1;
        });
    const int reads = 40;
    for (int i = 0; i < reads; ++i) {
        o.c->Operations().StartRead(false);
        ASSERT_TRUE(o.WaitReady()) << "read " << i;
        // Whatever is still on its way arrives now.
        QTest::qWait(5);
        const std::vector<std::string> log = o.Log();
        ASSERT_GE(log.size(), 2u);
        EXPECT_TRUE(log[log.size() - 1].empty()) << "read " << i << ": " << log[log.size() - 1];
        EXPECT_TRUE(EndsWith(log[log.size() - 2], "  Ready")) << "read " << i << ": " << log[log.size() - 2];
        ASSERT_FALSE(status.isEmpty());
        EXPECT_EQ(status.last().at(0).toString().toStdString(), " Ready") << "read " << i;
    }
    spin = false;
    for (std::thread& t : busy) t.join();

    // Each read's lines in the order they happened.
    std::vector<std::string> order;
    for (const std::string& t : o.Log())
        if (EndsWith(t, "  Data processing") || EndsWith(t, "  Ready")) order.push_back(t.substr(t.rfind("  ") + 2));
    ASSERT_GE(order.size(), static_cast<size_t>(2 * reads));
    order.erase(order.begin(), order.end() - 2 * reads);
    for (int i = 0; i < reads; ++i) {
        EXPECT_EQ(order[static_cast<size_t>(2 * i)], "Data processing") << "read " << i;
        EXPECT_EQ(order[static_cast<size_t>(2 * i + 1)], "Ready") << "read " << i;
    }
}

TEST(Operations, AReadCycleRunsPassAfterPassUntilStop) {
    Ops o;
    TMeterNode* meter = o.AddMeter("Cycle meter");
    TMeterNode* frame = Ops::FrameNode(meter);
    QSignalSpy status(o.c.get(), &TMainController::StatusText);
    o.Focus(frame);
    o.c->Operations().ApplySelection();
    ASSERT_TRUE(o.c->Operations().Actions().CycleParam);
    o.c->Operations().StartRead(true);
    ASSERT_TRUE(WaitFor([&] { return o.c->Operations().WalkState().CycleCount >= 2; }));
    EXPECT_TRUE(o.c->Operations().WalkState().CycleRepeat);
    o.c->Operations().StopCommand();
    ASSERT_TRUE(o.WaitReady());
    // One "Read cycle" line; the counted ones only on the status panel.
    EXPECT_EQ(o.Count("  Read cycle"), 1);
    EXPECT_EQ(o.Count(")"), 0);
    bool counted = false;
    for (const auto& args : status)
        if (args.at(0).toString() == " Read cycle (2)") counted = true;
    EXPECT_TRUE(counted);
    // The progress line of a read only on the first pass.
    EXPECT_EQ(o.Count("  Reading values"), 1);
    EXPECT_EQ(o.Count("  Interrupt"), 1);
    o.ExpectFrameRead(frame);
    EXPECT_FALSE(o.c->Operations().WalkState().CycleMode);
    EXPECT_FALSE(o.c->Operations().Flags().CycleRepeat && o.Busy());
}

TEST(Operations, AltReadsTheFramesAfterTheChosenOne) {
    Ops o;
    TMeterNode* meter = o.AddMeter("Walk meter", 3);
    o.Focus(Ops::FrameNode(meter, 1));
    o.c->Operations().StartRead(false, TWalkKeys{false, true});
    ASSERT_TRUE(o.WaitReady());
    for (auto& p : Ops::FrameNode(meter, 0)->Data.FrameElement()->Params) EXPECT_TRUE(p->ValueText.empty());
    o.ExpectFrameRead(Ops::FrameNode(meter, 1));
    o.ExpectFrameRead(Ops::FrameNode(meter, 2));
    EXPECT_EQ(o.Count("  Ready"), 2);  // the start and the end of the walk
}

TEST(Operations, TheMeterOfARunningOperationStaysAndStopStillReachesItsPage) {
    Ops o;
    TMeterNode* busy = o.AddMeter("Busy meter");
    TMeterNode* other = o.AddMeter("Other meter");
    TProfileElement* busyProfile = busy->Data.Profile;
    o.Focus(Ops::FrameNode(busy));
    o.session.meter.faults().SetByteDelay(30);
    o.c->Operations().StartRead(false);
    ASSERT_TRUE(o.Busy());
    TFramePage* activePage = o.c->Operations().ActiveFrame();
    ASSERT_NE(activePage, nullptr);

    // Neither the meter of the operation nor any of its nodes may go.
    int edited = 0;
    o.c->WindowCalls().MeterSettingsDialog = [&](TProfileElement&) { return ++edited, 1; };
    o.Focus(busy);
    o.c->Operations().ApplySelection();
    EXPECT_FALSE(o.c->Operations().Actions().EditMeter);
    EXPECT_FALSE(o.c->Operations().Actions().DelMeter);
    o.c->Commands().DelMeter();
    o.c->Commands().EditMeter(true);
    EXPECT_EQ(o.c->Tree().TopLevelCount(), 2);
    EXPECT_EQ(edited, 0);
    EXPECT_EQ(o.c->Profiles().front().get(), busyProfile);

    // One operation at a time: a second start changes nothing.
    o.Focus(Ops::FrameNode(other));
    o.c->Operations().StartRead(false);
    o.c->Operations().ConnectCommand(true);
    EXPECT_EQ(o.c->Operations().ActiveFrame(), activePage);
    EXPECT_FALSE(other->Data.Profile->DLMS);

    // Another meter goes; the operation keeps its page.
    o.Focus(other);
    o.c->Commands().DelMeter();
    EXPECT_EQ(o.c->Tree().TopLevelCount(), 1);
    EXPECT_EQ(o.c->Operations().ActiveFrame(), activePage);
    const auto t0 = steady_clock::now();
    o.c->Operations().StopCommand();
    ASSERT_TRUE(o.WaitReady());
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - t0).count(), 500);
    o.session.meter.faults().Clear();
    WaitAllReleases();
}

TEST(Operations, TheIdleDisconnectRunsOffTheWindowThread) {
    Ops o;
    TMeterNode* meter = o.AddMeter("Idle meter");
    TProfileElement* p = meter->Data.Profile;
    p->InactivityTimeout = 200;
    o.Focus(meter);
    o.c->Operations().ConnectCommand(true);
    ASSERT_TRUE(o.WaitReady());
    ASSERT_GT(p->DLMS->IsAlive(), 0);
    QSignalSpy repaint(o.c.get(), &TMainController::TreeRepaint);
    ASSERT_TRUE(WaitFor([&] { return p->DLMS->IsAlive() == 0; }));
    // The link waits after its DISC: the release takes most of a second.
    p->DiscToNDMTimeout = 800;
    const auto t0 = steady_clock::now();
    o.c->Operations().TimerTick();
    // The tick has returned while the release still runs.
    EXPECT_TRUE(IsReleasing(p));
    EXPECT_GE(repaint.count(), 1);
    // While it is released another tick starts nothing, and the meter's
    // settings are not edited.
    o.c->Operations().TimerTick();
    EXPECT_EQ(ReleasesPending(), 1);
    int edited = 0;
    o.c->WindowCalls().MeterSettingsDialog = [&](TProfileElement&) { return ++edited, 1; };
    o.c->Commands().EditMeter(true);
    EXPECT_EQ(edited, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsReleasing(p); }));
    EXPECT_GE(duration_cast<milliseconds>(steady_clock::now() - t0).count(), 700);
    EXPECT_LT(p->DLMS->IsAlive(), 0);
}

TEST(Operations, DeletingAConnectedMeterAndClosingNeverWaitOnTheWindowThread) {
    Ops o;
    TMeterNode* first = o.AddMeter("First");
    TMeterNode* second = o.AddMeter("Second");
    for (TMeterNode* m : {first, second}) {
        o.Focus(m);
        o.c->Operations().ConnectCommand(true);
        ASSERT_TRUE(o.WaitReady());
    }
    // The links wait after their DISC: each release takes most of a second.
    for (TMeterNode* m : {first, second}) m->Data.Profile->DiscToNDMTimeout = 800;
    o.Focus(second);
    o.c->Commands().DelMeter();
    // The meter is gone from the tree while its release still runs.
    EXPECT_EQ(o.c->Tree().TopLevelCount(), 1);
    EXPECT_EQ(ReleasesPending(), 1);

    // Closing: every client released while the window keeps handling events.
    bool served = false;
    QTimer::singleShot(10, [&] { served = true; });
    const auto t0 = steady_clock::now();
    o.c->ReleaseAllClients();
    EXPECT_GE(duration_cast<milliseconds>(steady_clock::now() - t0).count(), 700);
    EXPECT_TRUE(served);
    EXPECT_EQ(ReleasesPending(), 0);
    EXPECT_FALSE(first->Data.Profile->DLMS);
}

TEST(Operations, ThePasswordIsAskedWhenTheMeterSaysSo) {
    Ops o;
    TMeterNode* meter = o.AddMeter("Management");
    TProfileElement* p = meter->Data.Profile;
    p->ClientAddress = 1;
    p->Authentication = kAuthLow;
    p->Password = "wrong";
    p->PasswordRequest = true;
    o.dialogs.inputs.push_back(std::string("12345678"));
    o.Focus(meter);
    o.c->Operations().ConnectCommand(true);
    ASSERT_TRUE(o.WaitReady());
    ASSERT_EQ(o.dialogs.requests.size(), 1u);
    EXPECT_EQ(o.dialogs.requests[0].Caption, "Enter the password");
    EXPECT_TRUE(o.dialogs.requests[0].Password);
    EXPECT_TRUE(o.dialogs.requests[0].AcceptEmpty);
    // The typed password opened the association; the stored one stays.
    EXPECT_GT(p->DLMS->IsAlive(), 0);
    EXPECT_EQ(p->Password, "wrong");
    // Connected and alive: not asked again (the command disconnects).
    o.c->Operations().ConnectCommand(true);
    ASSERT_TRUE(o.WaitReady());
    EXPECT_EQ(o.dialogs.requests.size(), 1u);
    // Cancel keeps the stored password, and the meter refuses it.
    o.c->Operations().ConnectCommand(true);
    ASSERT_TRUE(o.WaitReady());
    EXPECT_EQ(o.dialogs.requests.size(), 2u);
    EXPECT_EQ(o.Containing("-ERROR- "), 1);
}

TEST(Operations, TheTimerFollowsTheConnectionAndTheErrorPanelItsCounters) {
    Ops o;
    TMeterNode* meter = o.AddMeter("Counted");
    TProfileElement* p = meter->Data.Profile;
    QSignalSpy texts(o.c.get(), &TMainController::ErrorPanelText);
    QSignalSpy widths(o.c.get(), &TMainController::ErrorPanelWidth);
    o.Focus(meter);
    o.c->Operations().TimerTick();
    EXPECT_TRUE(o.c->Operations().Actions().EditMeter);
    EXPECT_FALSE(o.c->Operations().Actions().ConnectDown);
    o.c->Operations().ConnectCommand(true);
    ASSERT_TRUE(o.WaitReady());
    o.c->Operations().TimerTick();
    EXPECT_TRUE(o.c->Operations().Actions().ConnectDown);
    EXPECT_FALSE(o.c->Operations().Actions().EditMeter);
    EXPECT_FALSE(o.c->Operations().Actions().DelMeter);
    EXPECT_EQ(texts.last().at(0).toString(), "");  // the panel is off

    o.c->Operations().ErrorPanelDoubleClick(false);
    EXPECT_EQ(widths.last().at(0).toInt(), 150);
    p->DLMS->RetryCount = 2;
    p->DLMS->HDLC->RepeatCount = 5;
    o.c->Operations().TimerTick();
    EXPECT_EQ(texts.last().at(0).toString(), "DE:2 HE:5");
    o.c->Operations().ErrorPanelDoubleClick(true);  // Ctrl: the counters reset
    o.c->Operations().TimerTick();
    EXPECT_EQ(texts.last().at(0).toString(), "DE:0 HE:0");
    o.c->Operations().ErrorPanelDoubleClick(false);
    EXPECT_EQ(widths.last().at(0).toInt(), 10);
    o.c->Operations().TimerTick();
    EXPECT_EQ(texts.last().at(0).toString(), "");
}

TEST(Operations, GraphChartsTheFocusedFrameAndTheEndOfItsReadRefreshesTheChart) {
    Ops o;
    TMeterNode* meter = o.AddMeter("Chart meter");
    TMeterNode* frame = Ops::FrameNode(meter);
    struct Shown {
        TMeterNode* node;
        std::string title;
        bool load;
        bool charted;  // the controller's chart node while the window is shown
    };
    std::vector<Shown> shown;
    std::vector<TMeterNode*> reloads;
    std::function<void()> whileShown;
    o.c->WindowCalls().ChartWindow = [&](TMeterNode* node, const std::string& title, bool load) {
        shown.push_back({node, title, load, o.c->Operations().ChartNode() == node});
        if (whileShown) whileShown();
    };
    o.c->WindowCalls().ChartReload = [&](TMeterNode* node) { reloads.push_back(node); };

    // Only a frame node has a chart.
    o.Focus(meter);
    o.c->Operations().ShowChart();
    EXPECT_TRUE(shown.empty());

    o.Focus(frame);
    o.c->Operations().ShowChart();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].node, frame);
    EXPECT_EQ(shown[0].title, AsFramePage(frame->Data.Page)->Caption());
    EXPECT_TRUE(shown[0].load);
    EXPECT_TRUE(shown[0].charted);
    EXPECT_EQ(o.c->Operations().ChartNode(), nullptr);
    EXPECT_TRUE(reloads.empty());

    // Opened while its frame is read: empty at first, filled when the read ends.
    o.c->Operations().StartRead(false);
    ASSERT_TRUE(o.Busy());
    whileShown = [&] { EXPECT_TRUE(o.WaitReady()); };
    o.c->Operations().ShowChart();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[1].load);
    EXPECT_EQ(reloads, std::vector<TMeterNode*>{frame});
    EXPECT_EQ(o.c->Operations().ChartNode(), nullptr);
}
