// The client with the extreme numbers a profile can hold (a hand-edited
// meter file, a typed setting): every read ends with the value or with a
// clear error, and nothing overflows on the way (the UBSan build of these
// tests, make test-ubsan, checks the arithmetic).

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Dlms.h"
#include "Dlms_test_support.h"
#include "Hdlc.h"
#include "Profile.h"

using namespace dlms_test;

namespace {

// Reads one value: "" when the meter's value came back, else the failure.
std::string ReadOne(MeterSession& s) {
    std::vector<TDLMSReadWriteObject> items{Item(1, kU16, 2)};
    Bytes result;
    const std::string failure = Failure([&] { s.Client().Get(items, result); });
    if (failure != "<none>") return failure;
    const std::vector<Bytes> entries = SplitEntries(result, 1);
    if (entries[0] != s.meter.AttributeValue(1, ToObis(kU16), 2)) return "entry: " + ErrorText(entries[0]);
    return "";
}

void Largest(TProfileSettings& p) {
    p.CosemTxBufSize = p.CosemRxBufSize = INT32_MAX;
    p.ResponseTimeout = p.InterframeTimeout = p.InactivityTimeout = INT32_MAX;
    p.RepeateAttempts = INT32_MAX;
}

}  // namespace

TEST(HostileSettings, ExtremeNumbersEndInTheValueOrAClearError) {
    struct Case {
        const char* what;
        std::function<void(TProfileSettings&)> set;
        const char* failure;  // "" the value is read; else the start of the error
    } cases[] = {
        {"the largest buffers, time-outs and repeats", Largest, ""},
        {"the smallest time-outs and repeats",
         [](TProfileSettings& p) {
             p.ResponseTimeout = p.InterframeTimeout = p.InactivityTimeout = INT32_MIN;
             p.DiscToNDMTimeout = p.RepeateAttempts = INT32_MIN;
         },
         "Port error: "},
        {"COSEM buffers below zero", [](TProfileSettings& p) { p.CosemTxBufSize = p.CosemRxBufSize = INT32_MIN; },
         "Buffer error: Overflow"},
        {"an HDLC send buffer no port holds", [](TProfileSettings& p) { p.HDLCTxBufSize = INT32_MAX; },
         "Port error: Invalid value - HDLC TX buffer size"},
        {"an HDLC receive buffer no port holds", [](TProfileSettings& p) { p.HDLCRxBufSize = (1 << 20) - 31; },
         "Port error: Invalid value - HDLC RX buffer size"},
        {"an HDLC receive buffer below zero", [](TProfileSettings& p) { p.HDLCRxBufSize = INT32_MIN; },
         "Port error: Invalid value - HDLC RX buffer size"},
        {"the largest HDLC buffers a port holds",
         [](TProfileSettings& p) { p.HDLCTxBufSize = p.HDLCRxBufSize = (1 << 20) - 32; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TcpSession s;
        c.set(s.profile);
        const std::string failure = ReadOne(s);
        if (*c.failure == '\0')
            EXPECT_EQ(failure, "");
        else
            EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
        // The session's disconnect pauses for DiscToNDMTimeout.
        s.profile.DiscToNDMTimeout = 0;
    }
}

// A serial line whose silence between bytes is the largest number: frames
// end by their length, and the value comes back.
TEST(HostileSettings, TheLargestTimesOnASerialLine) {
    MeterSession s{meter_sim::MeterConfig()};
    s.profile.ComPort = s.meter.StartPty();
    Largest(s.profile);
    EXPECT_EQ(ReadOne(s), "");
}

// The largest pause before connecting: Stop ends it at once.
TEST(HostileSettings, StopEndsTheLargestPauseBeforeConnecting) {
    TcpSession s;
    s.profile.DiscToNDMTimeout = INT32_MAX;
    TDLMS& c = s.Client();
    auto read = std::async(std::launch::async, [&] {
        std::vector<TDLMSReadWriteObject> items{Item(1, kU16, 2)};
        Bytes result;
        return Failure([&] { c.Get(items, result); });
    });
    EXPECT_EQ(read.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    c.SetAbort(true);
    ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(read.get(), "") << "a stop is an exception without a message";
    s.profile.DiscToNDMTimeout = 0;
}
