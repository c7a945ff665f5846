// The same short session of a user over each kind of line: TCP, a serial
// line (a pseudo-terminal) opened with the IEC 62056-21 mode E sign-on, and a
// serial line behind a network serial server (UDP), each with the password
// association of the management client.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../model/Model_test_util.h"
#include "E2e_support.h"
#include "Hdlc.h"

using namespace e2e;

namespace {

// Three consecutive free UDP ports: the client's data and control endpoints
// of line 1 (base, base + 1) and the server's port (base + 2). The kernel
// picks the first; the server gets a fixed port too, so that nothing in the
// test takes a port of the kernel's choosing between the check and the binds.
uint16_t FreeUdpPorts() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int sockets[3];
        for (int& fd : sockets) fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        uint16_t base = 0;
        if (sockets[0] >= 0 && bind(sockets[0], reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(sockets[0], reinterpret_cast<sockaddr*>(&a), &size) == 0 && ntohs(a.sin_port) < 0xFFF0) {
            base = ntohs(a.sin_port);
            for (int k = 1; k < 3 && base != 0; ++k) {
                a.sin_port = htons(static_cast<uint16_t>(base + k));
                if (sockets[k] < 0 || bind(sockets[k], reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) base = 0;
            }
        }
        for (int fd : sockets)
            if (fd >= 0) close(fd);
        if (base != 0) return base;
    }
    throw std::runtime_error("no three free UDP ports in a row");
}

// Connect, the object list, a few reads, a write, a method, a profile read
// and the release: what a user does in a first session with a meter.
void ShortSession(Session& s) {
    s.UseManagement();
    ReadObjectList(s);
    ASSERT_GE(s.profile.ObjectList.Count(), 30u);
    EXPECT_EQ(s.Dlms().AssociationState, 2);

    TDLMSObject& clock = ObjectOf(*Find(s.profile, kClock));
    TDLMSObject& voltage = ObjectOf(*Find(s.profile, kVoltage));
    EXPECT_EQ(ReadAttributes(s.Dlms(), clock, {2, 3, 4}), std::vector<std::string>(3, ""));
    EXPECT_EQ(clock.GetAttributeText(2), "15.03.2024 Fr 10:20:30:00 [W]");
    EXPECT_EQ(ReadAttributes(s.Dlms(), voltage, {2, 3}), std::vector<std::string>(2, ""));
    EXPECT_EQ(voltage.ScaleText(voltage.GetAttributeText(2), 2), "230,1 V");

    TDLMSObject& u16 = ObjectOf(*Find(s.profile, kU16));
    u16.SetAttributeText("777", 2, 18);
    EXPECT_EQ(WriteAttributes(s.Dlms(), u16, {2})[0], "");
    EXPECT_EQ(ToHex(s.meter.AttributeValue(1, kU16, 2)), "12 03 09");

    clock.SetMethodParameterText("30", 6);
    EXPECT_EQ(RunMethod(s.Dlms(), clock, 6), "");
    EXPECT_EQ(ReadAttributes(s.Dlms(), clock, {2})[0], "");
    EXPECT_EQ(clock.GetAttributeText(2), "15.03.2024 Fr 10:21:00:00 [W]");

    TDLMSObject& profile = ObjectOf(*Find(s.profile, kLoadProfile));
    const std::vector<Bytes> rows = Get(s.Dlms(), {AttributeItem(profile, 2, dlms_test::EntryDescriptor(1, 3, 3, 3))});
    EXPECT_EQ(DecodeEntry(profile, 2, rows[0]), "");
    EXPECT_EQ(profile.GetAttributeText(2), "[{1000000}, {1000128}, {1000256}]");

    s.Dlms().Disconnect();
    EXPECT_EQ(s.Dlms().AssociationState, 1);
    EXPECT_EQ(s.Dlms().HDLC->RepeatCount, 0);
    const meter_sim::Stats stats = s.meter.stats();
    EXPECT_EQ(stats.associations, 1u);
    EXPECT_EQ(stats.rejectedAssociations, 0u);
    EXPECT_EQ(stats.badFrames, 0u);
    EXPECT_EQ(stats.lostLineBytes, 0u);
}

// Serial lines are slower than TCP: shorter time-outs, a gap between frames.
void SerialTimings(TProfileElement& p) {
    p.ResponseTimeout = 1000;
    p.InterframeTimeout = 20;
}

meter_sim::MeterConfig ModeEMeter() {
    meter_sim::MeterConfig config = FrozenMeter();
    config.modeE = true;
    config.modeEBaud = '5';  // 9600 after the sign-on
    return config;
}

}  // namespace

TEST(E2eLines, Tcp) {
    SeparatorScope comma(U',');
    TcpSession s;
    ShortSession(s);
    EXPECT_EQ(s.meter.stats().connections, 1u);
}

TEST(E2eLines, PseudoTerminalWithModeE) {
    SeparatorScope comma(U',');
    Session s(ModeEMeter());
    s.profile.ComPort = s.meter.StartPty();
    s.profile.CommunicationMedia = kMediaSerial;
    s.profile.StartProtocol = kStartModeE;
    s.profile.MeterSerNum = s.meter.config().serialNumber;
    s.profile.DiscToNDMTimeout = 200;  // the line settles after the break
    SerialTimings(s.profile);
    ShortSession(s);
    EXPECT_EQ(s.meter.stats().signOns, 1u);
    EXPECT_EQ(s.meter.stats().modeESwitches, 1u);
}

TEST(E2eLines, NetworkSerialServer) {
    SeparatorScope comma(U',');
    Session s(FrozenMeter());
    meter_sim::UdpOptions udp;
    udp.bindPortBase = FreeUdpPorts();
    udp.port = static_cast<uint16_t>(udp.bindPortBase + 2);
    udp.line = 1;
    const uint16_t serverPort = s.meter.StartUdp(udp);
    s.host.tiben1 = {"127.0.0.1", serverPort, udp.bindPortBase};
    s.profile.CommunicationMedia = kMediaSerial;
    s.profile.UseTibenPorts = true;
    s.profile.ComPort = "COM1";
    SerialTimings(s.profile);
    ShortSession(s);
}

// Link and association settings a user may choose, against a meter that
// offers more: the frame sizes, windows and PDU sizes are negotiated down,
// and reading, block transfer both ways and segmentation work at every size.
TEST(E2eLines, SettingsAUserMayChoose) {
    struct Row {
        int32_t frame;     // HDLC information field, both ways
        uint8_t window;
        int32_t pdu;       // APDU size, both ways
        uint8_t scheme;    // bytes of the server address
    } rows[] = {
        {32, 1, 64, 1}, {64, 7, 100, 2}, {128, 1, 256, 4}, {512, 7, 1024, 1}, {2030, 7, 65535, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("frame " + std::to_string(row.frame) + ", window " + std::to_string(row.window) + ", PDU " +
                     std::to_string(row.pdu) + ", address bytes " + std::to_string(row.scheme));
        meter_sim::MeterConfig config = FrozenMeter();
        config.maxInfoTx = config.maxInfoRx = 2030;
        config.maxWindowTx = config.maxWindowRx = 7;
        config.maxReceivePdu = 4096;
        config.physicalAddress = 17;
        TcpSession s(config);
        s.UseManagement();
        s.profile.HDLCTxBufSize = s.profile.HDLCRxBufSize = row.frame;
        s.profile.HDLCTxWindow = s.profile.HDLCRxWindow = row.window;
        s.profile.CosemTxBufSize = s.profile.CosemRxBufSize = row.pdu;
        s.profile.ServerScheme = row.scheme;
        s.profile.ServerPhysicalAddress = 17;
        ReadObjectList(s);
        ASSERT_GE(s.profile.ObjectList.Count(), 30u);
        // 400 values read, 3000 bytes written and read back.
        TDLMSObject& many = ObjectOf(*Find(s.profile, kManyValues));
        EXPECT_EQ(ReadAttributes(s.Dlms(), many, {2})[0], "");
        TBytes again;
        many.EncodeAttribute(again, 2);
        EXPECT_EQ(again, s.meter.AttributeValue(1, kManyValues, 2));
        TDLMSObject& octets = ObjectOf(*Find(s.profile, kOctets));
        std::string text = "<";
        for (int k = 0; k < 3000; ++k) text += (k ? "," : "") + std::to_string(k % 251);
        octets.SetAttributeText(text + ">", 2, 9);
        EXPECT_EQ(WriteAttributes(s.Dlms(), octets, {2})[0], "");
        EXPECT_EQ(ReadAttributes(s.Dlms(), octets, {2})[0], "");
        EXPECT_EQ(octets.GetAttributeText(2), text + ">");
        EXPECT_EQ(s.Dlms().HDLC->RepeatCount, 0);
        EXPECT_LE(s.Dlms().HDLC->MaxInfoTx.load(), row.frame);
        EXPECT_LE(s.Dlms().MaxSendPdu, row.pdu);
    }
}
