// The page workers: synchronised calls on the window thread, the end
// message with the page's thread field already clear, how a failure that
// ends the work is logged, Stop, a page destroyed while its worker waits,
// and the connect and disconnect workers against the test meter.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../comm/Dlms_test_support.h"
#include "Client_release.h"
#include "Dlms.h"
#include "Exception.h"
#include "Frame_base.h"
#include "Page_test_support.h"
#include "Qt_test_app.h"

using page_test::TestPageHost;
using page_test::WaitFor;

namespace {

// A worker that runs a function on its thread.
class FnWorker : public TBaseFrameThread {
public:
    FnWorker(TFramePage* page, std::function<void(FnWorker&)> work)
        : TBaseFrameThread(page, TSide::Read), work_(std::move(work)) {}

protected:
    void Execute() override { work_(*this); }

private:
    std::function<void(FnWorker&)> work_;
};

class FnPage : public TBaseFrame {
public:
    using TBaseFrame::TBaseFrame;
    std::function<void(FnWorker&)> work;
    int Read() override { return StartWorker(new FnWorker(this, work)); }
};

// A meter node of a tree, with its profile.
struct MeterNode {
    TMeterTree tree;
    TMeterNode* node;
    explicit MeterNode(TProfileElement* profile) {
        node = AddNode(tree, nullptr, kNodeMeter, {}, 0, {}, profile);
    }
};

struct Fixture {
    TestHost log;
    ScopedHost scopedLog{log};
    TestPageHost host;
    Fixture() { TestApp(); }
    std::vector<TestHost::Line> Lines() const { return log.Lines(); }
};

// A page working on a meter node of the test meter (whose session has the log).
struct MeterPage {
    Fixture f;
    dlms_test::TcpSession s;
    MeterNode meter{&s.profile};
    FnPage page{nullptr, 100};
    MeterPage() { page.ActiveNode = meter.node; }
    bool WaitEnds(int n) { return WaitFor([&] { return f.host.receiver.ends == n; }); }
};

}  // namespace

TEST(FrameThread, StepsRunOnTheWindowThreadAndTheEndComesWithTheFieldClear) {
    Fixture f;
    FnPage page(nullptr, 100);
    f.host.receiver.page = &page;
    const std::thread::id window = std::this_thread::get_id();
    std::thread::id stepThread, workThread;
    int value = 0;
    page.work = [&](FnWorker& w) {
        workThread = std::this_thread::get_id();
        w.Synchronize([&] {
            stepThread = std::this_thread::get_id();
            value = 42;
        });
        // What a step raises comes back to the worker.
        try {
            w.Synchronize([] { throw Exception("from the window"); });
        } catch (const Exception& e) {
            value += e.Message() == "from the window" ? 1 : 0;
        }
    };
    ASSERT_EQ(page.Read(), 0);
    EXPECT_TRUE(page.Running());
    ASSERT_TRUE(WaitFor([&] { return f.host.receiver.ends == 1; }));
    EXPECT_EQ(value, 43);
    EXPECT_EQ(stepThread, window);
    EXPECT_NE(workThread, window);
    EXPECT_TRUE(f.host.receiver.fieldClearAtEnd);
    EXPECT_FALSE(page.Running());
    EXPECT_TRUE(f.Lines().empty());
}

TEST(FrameThread, AFailureIsLoggedOnceAsErrorOrBreak) {
    struct Case {
        const char* what;
        std::function<void()> raise;
        bool breakFlag;
        std::string text;
        uint32_t colour;
    };
    const Case cases[] = {
        {"error", [] { throw Exception("Port error: Not open"); }, false, "-ERROR- Port error: Not open", clError},
        {"empty message", [] { throw Exception(""); }, false, "Break", clBlack},
        {"after Stop", [] { throw Exception("Time-out"); }, true, "Break", clBlack},
        {"other exception", [] { throw std::runtime_error("x"); }, false, "-ERROR- Undefined exception", clError},
    };
    for (const Case& c : cases) {
        Fixture f;
        FnPage page(nullptr, 100);
        page.work = [&](FnWorker&) {
            if (c.breakFlag) page.BreakFlag = true;
            c.raise();
        };
        ASSERT_EQ(page.Read(), 0);
        ASSERT_TRUE(WaitFor([&] { return f.host.receiver.ends == 1; })) << c.what;
        const auto lines = f.Lines();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0].text, c.text) << c.what;
        EXPECT_EQ(lines[0].colour, c.colour) << c.what;
    }
}

TEST(FrameThread, StopEndsAWaitingWorkerWithTheBreakText) {
    Fixture f;
    FnPage page(nullptr, 100);
    std::atomic<bool> running{false};
    page.work = [&](FnWorker& w) {
        running = true;
        for (;;) {
            w.CheckStop();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    ASSERT_EQ(page.Read(), 0);
    ASSERT_TRUE(WaitFor([&] { return running.load(); }));
    // A second read-side worker is not started while one runs.
    EXPECT_EQ(page.Read(), 1);
    page.Stop();
    ASSERT_TRUE(WaitFor([&] { return f.host.receiver.ends == 1; }));
    ASSERT_EQ(f.Lines().size(), 1u);
    EXPECT_EQ(f.Lines()[0].text, "Break");
    // The next operation clears the break flag.
    page.work = [](FnWorker&) {};
    ASSERT_EQ(page.Read(), 0);
    EXPECT_FALSE(page.BreakFlag);
    ASSERT_TRUE(WaitFor([&] { return f.host.receiver.ends == 2; }));
}

TEST(FrameThread, APageGoingAwayCancelsTheCallItsWorkerWaitsIn) {
    Fixture f;
    auto page = std::make_unique<FnPage>(nullptr, 100);
    std::atomic<bool> calling{false};
    std::atomic<bool> stepRan{false};
    page->work = [&](FnWorker& w) {
        calling = true;
        w.Synchronize([&] { stepRan = true; });
    };
    ASSERT_EQ(page->Read(), 0);
    // The window thread handles no events: the worker waits in its call.
    for (int i = 0; i < 2000 && !calling; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(calling);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    page.reset();  // stops, cancels and waits
    QTest::qWait(50);
    EXPECT_FALSE(stepRan);
    EXPECT_EQ(f.host.receiver.ends, 0);
    ASSERT_EQ(f.Lines().size(), 1u);
    EXPECT_EQ(f.Lines()[0].text, "Break");
}

TEST(FrameThread, TheWorkerTakesTheOperationsFlagsWhenMade) {
    Fixture f;
    FnPage page(nullptr, 100);
    bool seen = false;
    page.work = [&](FnWorker& w) { seen = w.Flags.CycleRepeat && w.RunControl().CycleRepeat; };
    f.host.flags.CycleRepeat = true;
    ASSERT_EQ(page.Read(), 0);
    f.host.flags.CycleRepeat = false;
    ASSERT_TRUE(WaitFor([&] { return f.host.receiver.ends == 1; }));
    EXPECT_TRUE(seen);
}

// ---------------------------------------------------------------- against the test meter

TEST(FrameThread, ConnectTogglesTheConnection) {
    MeterPage m;
    Fixture& f = m.f;
    auto& s = m.s;
    FnPage& page = m.page;
    auto connect = [&](int n) {
        EXPECT_EQ(page.Connect(), 0);
        EXPECT_TRUE(IsMeterBusy(&s.profile));
        return WaitFor([&] { return f.host.receiver.ends == n; });
    };
    ASSERT_TRUE(connect(1));
    ASSERT_TRUE(s.profile.DLMS);
    EXPECT_GT(s.profile.DLMS->IsAlive(), 0);
    EXPECT_FALSE(IsMeterBusy(&s.profile));
    ASSERT_TRUE(connect(2));
    EXPECT_LT(s.profile.DLMS->IsAlive(), 0);
    ASSERT_TRUE(connect(3));
    EXPECT_GT(s.profile.DLMS->IsAlive(), 0);
    // The session's host has the meter's log.
    std::vector<std::string> texts;
    for (const auto& l : s.host.Lines()) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Connect", "Disconnect", "Connect"}));
    EXPECT_EQ(s.host.Lines()[0].colour, clWarningPanel);
    // Disconnect closes it; a second one has nothing to do.
    EXPECT_EQ(page.Disconnect(), 0);
    ASSERT_TRUE(WaitFor([&] { return f.host.receiver.ends == 4; }));
    EXPECT_LT(s.profile.DLMS->IsAlive(), 0);
    EXPECT_EQ(page.Disconnect(), 0);
    ASSERT_TRUE(WaitFor([&] { return f.host.receiver.ends == 5; }));
    EXPECT_EQ(s.host.Lines().size(), 4u);
    EXPECT_EQ(s.meter.stats().associations, 2u);
}

TEST(FrameThread, DisconnectWithoutAClientOrNodeLogsNothing) {
    Fixture f;
    TProfileElement profile;
    MeterNode meter(&profile);
    FnPage page(nullptr, 100);
    page.ActiveNode = meter.node;
    EXPECT_EQ(page.Disconnect(), 0);
    ASSERT_TRUE(WaitFor([&] { return f.host.receiver.ends == 1; }));
    EXPECT_FALSE(profile.DLMS);  // no client made for a disconnect
    page.ActiveNode = nullptr;
    EXPECT_EQ(page.Connect(), 0);
    ASSERT_TRUE(WaitFor([&] { return f.host.receiver.ends == 2; }));
    EXPECT_TRUE(f.Lines().empty());
}

TEST(FrameThread, AFailedConnectIsAnErrorLineAndTheClientStays) {
    MeterPage m;
    auto& s = m.s;
    s.profile.IPPort = 1;  // nobody listens there
    ASSERT_EQ(m.page.Connect(), 0);
    ASSERT_TRUE(m.WaitEnds(1));
    const auto lines = s.host.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Connect");
    EXPECT_EQ(lines.back().text.rfind("-ERROR- ", 0), 0u) << lines.back().text;
    EXPECT_EQ(lines.back().colour, clError);
    EXPECT_TRUE(s.profile.DLMS);
}

TEST(FrameThread, AWorkerWaitsForTheReleaseOfItsMetersClient) {
    MeterPage m;
    Fixture& f = m.f;
    auto& s = m.s;
    FnPage& page = m.page;
    ASSERT_EQ(page.Connect(), 0);
    ASSERT_TRUE(WaitFor([&] { return f.host.receiver.ends == 1; }));
    ASSERT_GT(s.profile.DLMS->IsAlive(), 0);
    // The meter answers slowly: the release takes a while, off this thread.
    s.meter.faults().SetFrameDelay(150);
    const auto t0 = std::chrono::steady_clock::now();
    DisconnectLater(&s.profile);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    EXPECT_TRUE(IsReleasing(&s.profile));
    EXPECT_TRUE(IsMeterBusy(&s.profile));
    // A connect now finds the port closed once the release is over.
    bool closedAtStart = false;
    page.work = [&](FnWorker& w) { closedAtStart = w.Client()->IsAlive() < 0; };
    ASSERT_EQ(page.Read(), 0);
    ASSERT_TRUE(WaitFor([&] { return f.host.receiver.ends == 2; }));
    EXPECT_TRUE(closedAtStart);
    EXPECT_FALSE(IsReleasing(&s.profile));
    s.meter.faults().Clear();
    WaitAllReleases();
    EXPECT_EQ(ReleasesPending(), 0);
}
