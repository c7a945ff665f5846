// The window's host: log lines from any thread reach the window thread in
// the order of the calls, activity steps are posted and never make a caller
// wait, trace switches and endpoints are readable from any thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <thread>

#include "Main_host.h"
#include "Qt_test_app.h"

namespace {

// Pumps the Qt event loop in 20 ms slices until done() holds or timeoutMs runs out. A timeout
// returns silently, so each caller follows it with its own assertion on the count.
void ProcessUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

TEST(MainHost, LinesOfWorkersArriveInOrderOnTheWindowThread) {
    TestApp();
    TMainHost host;
    std::vector<std::string> received;
    std::vector<bool> onWindowThread;
    // The slot records each text and whether it ran on the host's own thread. The check after the
    // wait then shows that the lines were delivered to the window thread.
    QObject::connect(&host, &TMainHost::LineReady, [&](const TReportMessage& m) {
        received.push_back(m.Text);
        onWindowThread.push_back(QThread::currentThread() == host.thread());
    });
    // Four workers each send 200 lines, 800 in all. Each text is "thread:index", so the check
    // below can recover who sent a line and where it stood in that thread's sequence.
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&host, t] {
            for (int i = 0; i < kLines; ++i) host.ReportMessage(std::to_string(t) + ":" + std::to_string(i), 0, 0);
        });
    for (auto& w : workers) w.join();
    EXPECT_TRUE(received.empty());  // queued, not handled on the workers
    ProcessUntil([&] { return received.size() == kThreads * kLines; });
    ASSERT_EQ(received.size(), size_t(kThreads * kLines));
    for (bool b : onWindowThread) EXPECT_TRUE(b);
    // Each thread's lines keep their order.
    std::vector<int> next(kThreads, 0);
    // next[t] is the index that thread t's next line must carry. After "2:0" and "2:1", next[2] is
    // 2, so a "2:3" arriving before "2:2" fails. Lines of different threads may interleave freely.
    for (const auto& r : received) {
        const int t = std::stoi(r.substr(0, r.find(':')));
        const int i = std::stoi(r.substr(r.find(':') + 1));
        EXPECT_EQ(i, next[t]++);
    }
}

TEST(MainHost, ALineOfTheWindowThreadIsHandledAtOnce) {
    TestApp();
    TMainHost host;
    std::string got;
    QObject::connect(&host, &TMainHost::LineReady, [&](const TReportMessage& m) { got = m.Text + "@" + m.Time; });
    // Sent with clWindow from the window thread itself, the line is expected to reach the slot
    // before ReportMessage returns, so no event processing happens in between.
    host.ReportMessage("now", clWindow, 0);
    EXPECT_EQ(got.substr(0, 4), "now@");
    // 23 is the length of the time stamp "dd-mm-yyyy hh:mm:ss.zzz", for example "05-03-2024
    // 09:07:03.042".
    EXPECT_EQ(got.size(), 4 + 23u);
}

TEST(MainHost, ActivityIsPostedEvenFromTheWindowThread) {
    TestApp();
    TMainHost host;
    std::vector<int> steps;
    QObject::connect(&host, &TMainHost::ActivityStep, [&](int s) { steps.push_back(s); });
    // Even on the window thread the step is only queued, so steps stays empty until events are
    // processed.
    host.SignalActivity(Activity::BeforeWrite);
    EXPECT_TRUE(steps.empty());
    std::thread worker([&] {
        host.SignalActivity(Activity::AfterWrite);
        host.SignalActivity(Activity::Clear);
    });
    worker.join();  // the worker never waited for the window
    ProcessUntil([&] { return steps.size() == 3; });
    // The test expects the steps in posting order, with BeforeWrite, AfterWrite and Clear carried
    // as 1, 2 and 0.
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 0}));
}

// Seventeen BeforeRead steps show each of four characters for four steps: an em dash, a backslash,
// a bar and a slash. The seventeenth step wraps back to the dash. Clear empties the caption but
// leaves Tag at 17, and the next step shows the dash again.
TEST(ActivityIndicator, EachCharacterStaysForFourStepsAndClearKeepsTheCount) {
    TActivityIndicator a;
    std::string seen;
    for (int i = 0; i < 17; ++i) {
        a.Step(static_cast<int>(Activity::BeforeRead));
        // The em dash is mapped to "-" so the expected string stays ASCII.
        seen += a.Caption == "\u2014" ? "-" : a.Caption;
    }
    EXPECT_EQ(seen, "----\\\\\\\\||||////-");
    a.Step(static_cast<int>(Activity::Clear));
    EXPECT_EQ(a.Caption, "");
    EXPECT_EQ(a.Tag, 17);
    a.Step(1);
    EXPECT_EQ(a.Caption, "\u2014");
}

TEST(MainHost, SwitchesEndpointsAndPortTableAreReadFromAnyThread) {
    TestApp();
    TMainHost host;
    // These are the defaults before any Set call is made.
    EXPECT_EQ(host.TibenServer(1).ServerIpAdr, "127.0.0.1");
    EXPECT_EQ(host.TibenServer(2).BindPort, 30000);
    host.SetTraceHDLC(true);
    host.SetTibenServers({"127.0.0.2", 10005, 21000}, {"127.0.0.3", 10006, 31000});
    host.SetComPorts({{3, "/dev/ttyUSB0"}});
    // Each start value is the opposite of the expected result, so the assertions only pass if the
    // worker's reads overwrite them.
    bool hdlc = false, dlms = true;
    TibenEndpoint second;
    std::string com3, com4;
    std::thread worker([&] {
        hdlc = host.IsTraceHDLC();
        dlms = host.IsTraceDLMS();
        second = host.TibenServer(2);
        com3 = host.SerialDevicePath(3);
        // Port 4 has no table entry, and for it the test expects "/dev/ttyS3".
        com4 = host.SerialDevicePath(4);
    });
    worker.join();
    EXPECT_TRUE(hdlc);
    EXPECT_FALSE(dlms);
    EXPECT_EQ(second.ServerIpAdr, "127.0.0.3");
    EXPECT_EQ(second.ServerPort, 10006);
    EXPECT_EQ(com3, "/dev/ttyUSB0");
    EXPECT_EQ(com4, "/dev/ttyS3");
}
