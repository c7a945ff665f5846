// Meters that send their bytes slowly: the wait for one frame is bounded by
// the response time-out and the time the frame's bytes need on the line at
// the configured rate (on TCP by the time-out alone), however a meter drips;
// an honest meter at 300 baud still gets its frames through.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Dlms.h"
#include "Dlms_test_support.h"
#include "Hdlc.h"
#include "Hdlc_frame.h"
#include "Meter_sim.h"

using namespace dlms_test;

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Slack for a loaded machine on top of a bound; far below what an unbounded
// wait for a dripping meter takes.
constexpr int64_t kSlackMs = 1500;

// One SNRM, no repeat: its outcome and how long it took.
struct Attempt {
    std::string failure;
    int64_t ms = 0;
};

Attempt Snrm(TDLMS& c) {
    c.HDLC->Open();
    const auto start = Clock::now();
    Attempt a;
    a.failure = Failure([&] { c.HDLC->Command(hdlc::kCtrlSNRM, hdlc::kExpectUA); });
    a.ms = MsSince(start);
    return a;
}

}  // namespace

TEST(SlowMeters, DrippingMeterOverTcpTimesOutWithinTheResponseTime) {
    struct Case {
        const char* name;
        bool noise;  // bytes that never make a flag, or the UA itself
    };
    for (const Case k : {Case{"noise, never a flag", true}, Case{"a valid frame", false}}) {
        TcpSession s;
        s.profile.ResponseTimeout = 300;
        s.profile.RepeateAttempts = 1;
        s.meter.faults().SetByteDelay(200);
        s.meter.faults().SetNoise(k.noise);
        const Attempt a = Snrm(s.Client());
        EXPECT_EQ(a.failure, "Port error: Read timeout") << k.name;
        EXPECT_LT(a.ms, 300 + 500 + kSlackMs) << k.name;
        EXPECT_GE(a.ms, 300 + 500) << k.name;
    }
}

namespace {

// The meter on a pseudo-terminal at 300 baud, HDLC without mode E.
struct Line300 : MeterSession {
    Line300() : MeterSession(Config()) {
        profile.ComPort = meter.StartPty();
        profile.ComBaud = 300;
        profile.ResponseTimeout = 300;
        profile.InterframeTimeout = 200;  // silence that ends a frame: 400 ms
        profile.RepeateAttempts = 1;
    }
    static meter_sim::MeterConfig Config() {
        meter_sim::MeterConfig config;
        config.serialBaud = 300;
        return config;
    }
};

}  // namespace

TEST(SlowMeters, HonestMeterAt300BaudGetsItsFrame) {
    Line300 s;
    // About the time of a character at 300 baud (8N1: 33.3 ms): the UA of
    // 31 bytes needs a second on the line, more than the response time-out.
    s.meter.faults().SetByteDelay(30);
    const Attempt a = Snrm(s.Client());
    EXPECT_EQ(a.failure, "<none>");
    EXPECT_GT(a.ms, 300 + 500);
    EXPECT_EQ(s.Client().HDLC->FrameType, hdlc::kTypeUA);
}

TEST(SlowMeters, DrippingMeterAt300BaudTimesOutWithinItsFramesLineTime) {
    Line300 s;
    s.meter.faults().SetByteDelay(200);  // six times slower than the line
    const Attempt a = Snrm(s.Client());
    EXPECT_EQ(a.failure, "Port error: Read timeout");
    // The response time-out, and 31 characters of the UA at 300 baud.
    const int64_t bound = 300 + 500 + 31 * 34;
    EXPECT_LT(a.ms, bound + kSlackMs);
}
