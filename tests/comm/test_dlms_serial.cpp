// The client over serial lines: a pseudo-terminal (HDLC directly and after
// the IEC 62056-21 mode E sign-on) and the network serial server over UDP.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "Dlms.h"
#include "Dlms_test_support.h"
#include "Hdlc.h"
#include "Meter_sim.h"
#include "Profile.h"
#include "TestHost.h"

using namespace dlms_test;

namespace {

// The meter on a serial line: what a line needs is slower than TCP.
struct SerialSession : MeterSession {
    explicit SerialSession(meter_sim::MeterConfig config) : MeterSession(std::move(config)) {
        profile.ResponseTimeout = 400;
        profile.InterframeTimeout = 20;
        host.traceHdlc = true;
    }
    bool Logged(const std::string& text) const { return host.Logged(text); }
};

meter_sim::MeterConfig ModeEMeter() {
    meter_sim::MeterConfig config;
    config.modeE = true;
    config.modeEBaud = '5';  // 9600
    config.serialNumber = "12345678";
    return config;
}

// Reads a value and checks it against the meter.
void ReadVoltage(SerialSession& s) {
    std::vector<TDLMSReadWriteObject> items{Item(3, kVoltage, 2), Item(1, kManyValues, 2)};
    Bytes result;
    s.Client().Get(items, result);
    EXPECT_EQ(result, WithCount({s.meter.AttributeValue(3, ToObis(kVoltage), 2),
                                 s.meter.AttributeValue(1, ToObis(kManyValues), 2)}));
}

// Two free UDP ports in a row (base, base + 1) for the client's data and
// control endpoints.
uint16_t FreeUdpPair() {
    std::mt19937 random(static_cast<unsigned>(getpid()) * 7919u + static_cast<unsigned>(time(nullptr)));
    for (int attempt = 0; attempt < 200; ++attempt) {
        const uint16_t base = static_cast<uint16_t>(40000 + 2 * (random() % 10000));
        bool free = true;
        int fds[2] = {-1, -1};
        for (int k = 0; k < 2 && free; ++k) {
            fds[k] = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(base + k));
            a.sin_addr.s_addr = htonl(INADDR_ANY);
            free = fds[k] >= 0 && bind(fds[k], reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        }
        for (int fd : fds)
            if (fd >= 0) close(fd);
        if (free) return base;
    }
    throw std::runtime_error("no free UDP ports");
}

}  // namespace

TEST(DlmsSerial, DirectHdlcOverAPseudoTerminal) {
    SerialSession s{meter_sim::MeterConfig()};
    s.profile.ComPort = s.meter.StartPty();
    s.Client().Connect();
    EXPECT_TRUE(s.Logged("HDLC -- com name=" + s.profile.ComPort +
                         " data=8 parity=0 stop=0 baud=19200 btime=20 rbsz=160 wbsz=160 wtime=400 rtime=400"));
    EXPECT_TRUE(s.Logged("HDLC -> 7E A0 20 03 21 93 7D D9 81 80 14 05 02 00 80 06 02 00 80 07 04 00 00 00 01 08 04 "
                         "00 00 00 01 CE 6A 7E"));
    ReadVoltage(s);
    EXPECT_EQ(s.Client().HDLC->RepeatCount, 0);
    EXPECT_EQ(s.meter.stats().lostLineBytes, 0u);
}

TEST(DlmsSerial, ModeESignOnThenHdlc) {
    for (int startProtocol : {2, 3}) {
        SerialSession s{ModeEMeter()};
        s.profile.ComPort = s.meter.StartPty();
        s.profile.StartProtocol = static_cast<uint8_t>(startProtocol);
        s.profile.MeterSerNum = " 12345678 ";
        // The pause after DISC and after the break, as a real line needs it:
        // the meter must have taken the bytes before the line changes speed.
        s.profile.DiscToNDMTimeout = 200;
        s.Client().Connect();
        EXPECT_TRUE(s.Logged("HDLC -- com name=" + s.profile.ComPort +
                             " data=7 parity=2 stop=0 baud=300 btime=300 rbsz=160 wbsz=160 wtime=400 rtime=400"));
        if (startProtocol == 3) {
            std::string wakeUp = "HDLC ->";
            for (int k = 0; k < 66; ++k) wakeUp += " 00";
            EXPECT_TRUE(s.Logged(wakeUp));
        }
        // "/?12345678!" CR LF, the identification, the acknowledgement 06 "252" CR LF.
        EXPECT_TRUE(s.Logged("HDLC -> 2F 3F 31 32 33 34 35 36 37 38 21 0D 0A"));
        EXPECT_TRUE(s.Logged("HDLC <- 2F 55 4C 56 35 5C 32"));
        EXPECT_TRUE(s.Logged("HDLC -> 06 32 35 32 0D 0A"));
        EXPECT_TRUE(s.Logged("HDLC -- com baud=9600 data=8 parity=0 stop=0 btime=20"));
        ReadVoltage(s);
        EXPECT_EQ(s.meter.stats().signOns, 1u);
        EXPECT_EQ(s.meter.stats().lostLineBytes, 0u);

        // Closing sends DISC and the IEC 62056-21 break.
        s.Client().Disconnect();
        EXPECT_TRUE(s.Logged("HDLC -> 7E A0 07 03 21 53 03 C7 7E"));
        EXPECT_TRUE(s.Logged("HDLC -> 01 42 30 03 0D 0A"));
        // The meter is back at the sign-on: the next connection signs on again.
        ReadVoltage(s);
        EXPECT_EQ(s.meter.stats().signOns, 2u);
    }
}

TEST(DlmsSerial, ModeEToAnotherMeterIsRepeatedThenTimesOut) {
    SerialSession s{ModeEMeter()};
    s.profile.ComPort = s.meter.StartPty();
    s.profile.StartProtocol = 2;
    s.profile.MeterSerNum = "87654321";  // the meter does not answer this address
    EXPECT_EQ(Failure([&] { s.Client().Connect(); }), "Port error: Read timeout");
    EXPECT_TRUE(s.Logged("HDLC -- REPEATE 2/3"));
    EXPECT_TRUE(s.Logged("HDLC -- REPEATE 3/3"));
    EXPECT_EQ(s.meter.stats().signOns, 0u);
}

TEST(DlmsSerial, StopDuringTheWakeUpWaitEndsAtOnce) {
    SerialSession s{ModeEMeter()};
    s.profile.ComPort = s.meter.StartPty();
    s.profile.StartProtocol = 3;
    TDLMS& c = s.Client();
    auto stopper = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        c.SetAbort(true);
        return std::chrono::steady_clock::now();
    });
    const Expected outcome = Outcome([&] { c.Connect(); });
    const auto ended = std::chrono::steady_clock::now();
    EXPECT_TRUE(outcome.raised);
    EXPECT_EQ(outcome.message, "");
    EXPECT_LT(ended - stopper.get(), std::chrono::milliseconds(100));
}

TEST(DlmsSerial, NetworkSerialServerOverUdp) {
    meter_sim::MeterConfig config;
    SerialSession s{config};
    meter_sim::UdpOptions udp;
    udp.bindPortBase = FreeUdpPair();
    udp.line = 1;
    const uint16_t serverPort = s.meter.StartUdp(udp);
    s.host.tiben1 = {"127.0.0.1", serverPort, udp.bindPortBase};
    s.profile.UseTibenPorts = true;
    s.profile.ComPort = "COM1";
    s.profile.ResponseTimeout = 1000;
    s.Client().Connect();
    EXPECT_TRUE(s.Logged("HDLC -- tiben addr=127.0.0.1 sport=" + std::to_string(serverPort) +
                         " bport=" + std::to_string(udp.bindPortBase) + " name=COM1 data=8 parity=0 stop=0 baud=19200"));
    ReadVoltage(s);
    EXPECT_EQ(s.Client().HDLC->RepeatCount, 0);
    EXPECT_EQ(s.meter.stats().lostLineBytes, 0u);
}

// A mode E start through the network serial server: the server runs the line
// at 300 baud 7E1 for the sign-on and must be told the new speed after the
// acknowledgement, or the meter never hears the HDLC frames.
TEST(DlmsSerial, ModeEThroughTheNetworkSerialServer) {
    SerialSession s{ModeEMeter()};
    meter_sim::UdpOptions udp;
    udp.bindPortBase = FreeUdpPair();
    udp.line = 1;
    const uint16_t serverPort = s.meter.StartUdp(udp);
    s.host.tiben1 = {"127.0.0.1", serverPort, udp.bindPortBase};
    s.profile.UseTibenPorts = true;
    s.profile.ComPort = "COM1";
    s.profile.StartProtocol = 2;
    s.profile.ResponseTimeout = 1000;
    s.Client().Connect();
    EXPECT_TRUE(s.Logged("HDLC -- tiben baud=9600 data=8 parity=0 stop=0"));
    ReadVoltage(s);
    EXPECT_EQ(s.meter.stats().modeESwitches, 1u);
    EXPECT_EQ(s.meter.stats().lostLineBytes, 0u);
}
