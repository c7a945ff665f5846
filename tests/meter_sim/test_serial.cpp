// Serial lines: HDLC over a pseudo-terminal (with the IEC 62056-21 mode E
// sign-on and the baud rate check) and over UDP as a network serial server.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "Meter_sim.h"
#include "Test_client.h"

using namespace simtest;

namespace {

// Polls until the condition holds; the time-out is only a safety net.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

const Bytes kCrLf{0x0D, 0x0A};

// SNRM, AARQ (public client) and a GET of the test value.
void TalkHdlc(Pipe& pipe) {
    Client c(pipe, 16);
    c.Connect();
    Bytes aare = c.Associate();
    ASSERT_GE(aare.size(), 18u) << c.error;
    EXPECT_EQ(aare[17], 0);
    EXPECT_EQ(HexOf(c.Get(1, H("00 00 80 00 00 FF"), 2)), "12 03 E8") << c.error;
}

}  // namespace

TEST(Pty, HdlcAtTheConfiguredRate) {
    meter_sim::MeterConfig cfg;
    cfg.serialBaud = 9600;
    meter_sim::Meter meter(cfg);
    std::string path = meter.StartPty();
    SerialPipe line(path, 9600);
    TalkHdlc(line);
    // A second client on the same line after the first one left.
    SerialPipe again(path, 9600);
    TalkHdlc(again);
}

TEST(Pty, BytesAtAnotherRateAreLost) {
    meter_sim::MeterConfig cfg;
    cfg.serialBaud = 19200;
    meter_sim::Meter meter(cfg);
    SerialPipe line(meter.StartPty(), 9600);
    FrameReader reader(line);
    line.Write(MakeFrame(Bytes{0x03}, 16, 0x93, Bytes()));
    ASSERT_TRUE(WaitFor([&] { return meter.stats().lostLineBytes > 0; }));
    EXPECT_TRUE(reader.Next(100).empty());
    line.Baud(19200);
    TalkHdlc(line);
    // Without the check any rate is heard.
    cfg.checkLineSettings = false;
    meter_sim::Meter lenient(cfg);
    SerialPipe other(lenient.StartPty(), 2400);
    TalkHdlc(other);
}

TEST(Pty, ModeESignOnBaudSwitchAndBreak) {
    meter_sim::MeterConfig cfg;
    cfg.modeE = true;
    cfg.modeEBaud = '5';
    meter_sim::Meter meter(cfg);
    SerialPipe line(meter.StartPty(), 300);
    FrameReader reader(line);
    for (int round = 0; round < 2; ++round) {
        line.Write(Text("/?12345678!\r\n"));
        EXPECT_EQ(Str(reader.Until(kCrLf)), "/ULV5\\2ULVETSIM\r\n");
        line.Write(H("06 32 35 32 0D 0A"));  // ACK 2 5 2: HDLC (mode E) at 9600 baud
        ASSERT_TRUE(WaitFor([&] { return meter.stats().modeESwitches == static_cast<uint64_t>(round + 1); }));
        line.Baud(9600);
        TalkHdlc(line);
        // DISC, then the break at the HDLC rate: back to the sign-on at 300 baud.
        line.Write(MakeFrame(Bytes{0x03}, 16, 0x53, Bytes()));
        std::optional<Frame> ua = ParseFrame(reader.Next());
        ASSERT_TRUE(ua);
        EXPECT_EQ(ua->control, 0x73);
        line.Write(H("01 42 30 03 0D 0A"));
        ASSERT_TRUE(WaitFor([&] { return meter.stats().modeEBreaks == static_cast<uint64_t>(round + 1); }));
        line.Baud(300);
    }
    EXPECT_EQ(meter.stats().signOns, 2u);
}

TEST(Pty, ModeERefusals) {
    meter_sim::MeterConfig cfg;
    cfg.modeE = true;
    cfg.modeEBaud = '5';
    cfg.serialNumber = "4711";
    meter_sim::Meter meter(cfg);
    SerialPipe line(meter.StartPty(), 300);
    FrameReader reader(line);
    // Another device address: silence.
    line.Write(Text("/?12345678!\r\n"));
    EXPECT_TRUE(reader.Until(kCrLf, 200).empty());
    // The sign-on at 9600 baud is not heard.
    line.Baud(9600);
    line.Write(Text("/?!\r\n"));
    ASSERT_TRUE(WaitFor([&] { return meter.stats().lostLineBytes > 0; }));
    line.Baud(300);
    // Wake-up zeros before the request are ignored; the empty address is any meter.
    line.Write(Bytes(20, 0x00));
    line.Write(Text("/?!\r\n"));
    EXPECT_EQ(Str(reader.Until(kCrLf)), "/ULV5\\2ULVETSIM\r\n");
    // A faster rate than offered ('6' for 19200) is refused: still at the sign-on.
    line.Write(H("06 32 36 32 0D 0A"));
    line.Write(Text("/?4711!\r\n"));
    EXPECT_EQ(Str(reader.Until(kCrLf)), "/ULV5\\2ULVETSIM\r\n");
    // A slower one ('4' for 4800) is taken.
    line.Write(H("06 32 34 32 0D 0A"));
    ASSERT_TRUE(WaitFor([&] { return meter.stats().modeESwitches == 1; }));
    line.Baud(4800);
    TalkHdlc(line);
    EXPECT_EQ(meter.stats().signOns, 2u);
}

TEST(Pty, ModeEAcknowledgementTimesOut) {
    meter_sim::MeterConfig cfg;
    cfg.modeE = true;
    cfg.modeEAckTimeoutMs = 100;
    meter_sim::Meter meter(cfg);
    SerialPipe line(meter.StartPty(), 300);
    FrameReader reader(line);
    line.Write(Text("/?!\r\n"));
    EXPECT_FALSE(reader.Until(kCrLf).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    line.Write(H("06 32 35 32 0D 0A"));  // too late: the meter waits for a new sign-on
    line.Write(Text("/?!\r\n"));
    EXPECT_FALSE(reader.Until(kCrLf).empty());
    EXPECT_EQ(meter.stats().modeESwitches, 0u);
    EXPECT_EQ(meter.stats().signOns, 2u);
}

class Udp : public ::testing::Test {
protected:
    void Start(meter_sim::MeterConfig cfg = meter_sim::MeterConfig(), int lineNumber = 1) {
        meter = std::make_unique<meter_sim::Meter>(cfg);
        // The client binds fixed ports from the base: line n uses base + 2n - 2 (data), base + 2n - 1 (control).
        uint16_t pair = FreeUdpPortPair();
        base = static_cast<uint16_t>(pair - 2 * lineNumber + 2);
        meter_sim::UdpOptions o;
        o.bindPortBase = base;
        o.line = lineNumber;
        port = meter->StartUdp(o);
        control = std::make_unique<UdpPipe>(pair + 1, port);
        data = std::make_unique<UdpPipe>(pair, port);
    }

    std::unique_ptr<meter_sim::Meter> meter;
    uint16_t base = 0, port = 0;
    std::unique_ptr<UdpPipe> control, data;
};

TEST_F(Udp, InitThenFramesAsDatagrams) {
    Start(meter_sim::MeterConfig(), 3);
    control->Write(Text("init 19200 n 8 1"));
    control->Write(Text("init 19200 n 8 1"));
    TalkHdlc(*data);
    EXPECT_EQ(meter->stats().ignoredDatagrams, 0u);
}

TEST_F(Udp, OtherPortsAndOtherLineSettingsAreNotHeard) {
    Start();
    control->Write(Text("init 9600 e 8 2"));  // not the meter's 19200 8N1
    FrameReader reader(*data);
    data->Write(MakeFrame(Bytes{0x03}, 16, 0x93, Bytes()));
    ASSERT_TRUE(WaitFor([&] { return meter->stats().lostLineBytes > 0; }));
    EXPECT_TRUE(reader.Next(100).empty());
    // From a port that belongs to no line.
    UdpPipe stranger(0, port);
    stranger.Write(MakeFrame(Bytes{0x03}, 16, 0x93, Bytes()));
    ASSERT_TRUE(WaitFor([&] { return meter->stats().ignoredDatagrams == 1; }));
    control->Write(Text("init 19200 n 8 1"));
    TalkHdlc(*data);
}

TEST_F(Udp, ModeEThroughTheServer) {
    meter_sim::MeterConfig cfg;
    cfg.modeE = true;
    cfg.modeEBaud = '5';
    Start(cfg);
    FrameReader reader(*data);
    control->Write(Text("init 300 e 7 1"));
    data->Write(Text("/?!\r\n"));
    EXPECT_EQ(Str(reader.Until(kCrLf)), "/ULV5\\2ULVETSIM\r\n");
    data->Write(H("06 32 35 32 0D 0A"));
    ASSERT_TRUE(WaitFor([&] { return meter->stats().modeESwitches == 1; }));
    // The line still runs at 300 baud 7E1 until the server is told otherwise.
    data->Write(MakeFrame(Bytes{0x03}, 16, 0x93, Bytes()));
    ASSERT_TRUE(WaitFor([&] { return meter->stats().lostLineBytes > 0; }));
    EXPECT_TRUE(reader.Next(100).empty());
    control->Write(Text("init 9600 n 8 1"));
    TalkHdlc(*data);
}

TEST(UdpNoControl, ClientSendsFromTheNextPort) {
    meter_sim::Meter meter;
    uint16_t pair = FreeUdpPortPair();
    meter_sim::UdpOptions o;
    o.port = pair;
    o.control = false;
    ASSERT_EQ(meter.StartUdp(o), pair);
    UdpPipe data(pair + 1, pair);
    TalkHdlc(data);
}
