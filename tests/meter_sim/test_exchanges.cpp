// Exact bytes of a few exchanges as IEC 62056-46/-53 give them: SNRM/UA with
// parameter negotiation, DISC, AARQ/AARE without authentication and with the
// low-level password, a GET of the clock, RLRQ/RLRE; over a real loopback
// socket with the raw test client.

#include <gtest/gtest.h>

#include "Meter_sim.h"
#include "Sim_hdlc.h"
#include "Sim_time.h"
#include "Test_client.h"

using namespace simtest;

namespace {

const Bytes kServer1{0x03};  // upper address 1, one byte

class Exchanges : public ::testing::Test {
protected:
    void Start(meter_sim::MeterConfig config = meter_sim::MeterConfig()) {
        meter = std::make_unique<meter_sim::Meter>(config);
        port = meter->StartTcp();
        pipe = TcpPipe(port);
        reader = std::make_unique<FrameReader>(*pipe);
    }
    // Sends one frame and returns the answer frame.
    Bytes Ask(const Bytes& frame) {
        pipe->Write(frame);
        return reader->Next();
    }
    Bytes Snrm128() {
        return H("7E A0 20 03 21 93 7D D9 81 80 14 05 02 00 80 06 02 00 80 07 04 00 00 00 01 08 04 00 00 00 01 CE 6A 7E");
    }

    std::unique_ptr<meter_sim::Meter> meter;
    uint16_t port = 0;
    std::unique_ptr<Pipe> pipe;
    std::unique_ptr<FrameReader> reader;
};

}  // namespace

TEST(Crc, BothImplementationsGiveTheCheckValue) {
    const std::string digits = "123456789";
    const Bytes b(digits.begin(), digits.end());
    EXPECT_EQ(Crc16(b), 0x906E);
    EXPECT_EQ(meter_sim::Fcs16(b.data(), b.size()), 0x906E);
}

TEST(Crc, TestClientBuildsTheStandardFrames) {
    // DISC and SNRM of client 16 to server 1, as published.
    EXPECT_EQ(MakeFrame(kServer1, 16, 0x53, Bytes()), H("7E A0 07 03 21 53 03 C7 7E"));
    EXPECT_EQ(MakeFrame(kServer1, 16, 0x93, Bytes()), H("7E A0 07 03 21 93 0F 01 7E"));
    EXPECT_EQ(MakeFrame(kServer1, 16, 0x93,
                        H("81 80 14 05 02 00 80 06 02 00 80 07 04 00 00 00 01 08 04 00 00 00 01")),
              H("7E A0 20 03 21 93 7D D9 81 80 14 05 02 00 80 06 02 00 80 07 04 00 00 00 01 08 04 00 00 00 01 CE 6A 7E"));
}

TEST_F(Exchanges, SnrmGetsUaWithTheNegotiatedParameters) {
    Start();
    // 128/128 and windows of 1 proposed; the meter (512 max) takes them.
    EXPECT_EQ(HexOf(Ask(Snrm128())),
              "7E A0 20 21 03 73 73 98 81 80 14 05 02 00 80 06 02 00 80 07 04 00 00 00 01 08 04 00 00 00 01 CE 6A 7E");
    // No parameters: the defaults of 128 and 1.
    Bytes ua = Ask(MakeFrame(kServer1, 16, 0x93, Bytes()));
    EXPECT_EQ(HexOf(ua),
              "7E A0 20 21 03 73 73 98 81 80 14 05 02 00 80 06 02 00 80 07 04 00 00 00 01 08 04 00 00 00 01 CE 6A 7E");
    EXPECT_EQ(meter->stats().snrm, 2u);
}

TEST_F(Exchanges, SnrmNegotiationTakesTheSmallerValues) {
    meter_sim::MeterConfig c;
    c.maxInfoTx = 512;
    c.maxInfoRx = 256;
    Start(c);
    struct Case {
        const char* proposal;  // 05 client transmit, 06 client receive, 07/08 windows
        const char* answer;    // 05 meter transmit, 06 meter receive
    } cases[] = {
        {"81 80 14 05 02 04 00 06 02 04 00 07 04 00 00 00 07 08 04 00 00 00 07",
         "81 80 14 05 02 02 00 06 02 01 00 07 04 00 00 00 01 08 04 00 00 00 01"},
        {"81 80 12 05 01 40 06 01 64 07 04 00 00 00 01 08 04 00 00 00 01",
         "81 80 12 05 01 64 06 01 40 07 04 00 00 00 01 08 04 00 00 00 01"},
        {"81 80 08 05 02 00 C8 06 02 01 2C", "81 80 14 05 02 01 2C 06 02 00 C8 07 04 00 00 00 01 08 04 00 00 00 01"},
    };
    for (const Case& k : cases) {
        std::optional<Frame> ua = ParseFrame(Ask(MakeFrame(kServer1, 16, 0x93, H(k.proposal))));
        ASSERT_TRUE(ua) << k.proposal;
        EXPECT_EQ(ua->control, 0x73);
        EXPECT_EQ(HexOf(ua->info), k.answer) << k.proposal;
    }
    // A parameter field that is not one: refused with DM.
    std::optional<Frame> dm = ParseFrame(Ask(MakeFrame(kServer1, 16, 0x93, H("81 80 05 05 01 00 06 01"))));
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->control, 0x1F);
}

TEST_F(Exchanges, DiscGetsUaThenDm) {
    Start();
    Ask(Snrm128());
    EXPECT_EQ(HexOf(Ask(H("7E A0 07 03 21 53 03 C7 7E"))), HexOf(MakeMeterFrame(16, kServer1, 0x73, Bytes())));
    // Disconnected now: DISC and I frames get DM.
    EXPECT_EQ(HexOf(Ask(H("7E A0 07 03 21 53 03 C7 7E"))), HexOf(MakeMeterFrame(16, kServer1, 0x1F, Bytes())));
    EXPECT_EQ(HexOf(Ask(MakeFrame(kServer1, 16, 0x10, H("E6 E6 00 62 00")))),
              HexOf(MakeMeterFrame(16, kServer1, 0x1F, Bytes())));
}

TEST_F(Exchanges, AarqWithoutAuthenticationGetsTheAare) {
    Start();
    Ask(Snrm128());
    // IEC 62056-53 example: LN referencing, no security, client max receive PDU 0x04B0.
    Bytes aarq = H("E6 E6 00 60 1D A1 09 06 07 60 85 74 05 08 01 01 BE 10 04 0E 01 00 00 00 06 5F 1F 04 00 00 7E 1F 04 B0");
    Bytes answer = Ask(MakeFrame(kServer1, 16, 0x10, aarq));
    Bytes aare = H("E6 E7 00 61 29 A1 09 06 07 60 85 74 05 08 01 01 A2 03 02 01 00 A3 05 A1 03 02 01 00"
                   " BE 10 04 0E 08 00 06 5F 1F 04 00 00 1E 1D 04 00 00 07");
    // I frame N(R) = 1, N(S) = 0, final bit.
    EXPECT_EQ(HexOf(answer), HexOf(MakeMeterFrame(16, kServer1, 0x30, aare)));
    // The poll that closes the reply is answered by RR N(R) = 1.
    EXPECT_EQ(HexOf(Ask(MakeFrame(kServer1, 16, 0x31, Bytes()))), HexOf(MakeMeterFrame(16, kServer1, 0x31, Bytes())));
    EXPECT_EQ(meter->stats().associations, 1u);
}

TEST_F(Exchanges, AarqWithThePasswordIsCheckedByTheMeter) {
    Start();
    struct Case {
        uint8_t client;
        const char* aarq;
        const char* resultAndDiagnostic;
    } cases[] = {
        // IEC 62056-53 example with the password 12345678 (management client 1).
        {1,
         "60 36 A1 09 06 07 60 85 74 05 08 01 01 8A 02 07 80 8B 07 60 85 74 05 08 02 01 AC 0A 80 08 31 32 33 34 35 36 37 38"
         " BE 10 04 0E 01 00 00 00 06 5F 1F 04 00 00 7E 1F 04 B0",
         "A2 03 02 01 00 A3 05 A1 03 02 01 00"},
        // Wrong password: rejected-permanent, authentication-failure.
        {1,
         "60 36 A1 09 06 07 60 85 74 05 08 01 01 8A 02 07 80 8B 07 60 85 74 05 08 02 01 AC 0A 80 08 38 37 36 35 34 33 32 31"
         " BE 10 04 0E 01 00 00 00 06 5F 1F 04 00 00 7E 1F 04 B0",
         "A2 03 02 01 01 A3 05 A1 03 02 01 0D"},
        // The management client without authentication: mechanism name required.
        {1, "60 1D A1 09 06 07 60 85 74 05 08 01 01 BE 10 04 0E 01 00 00 00 06 5F 1F 04 00 00 7E 1F 04 B0",
         "A2 03 02 01 01 A3 05 A1 03 02 01 0C"},
        // The public client does not know the password mechanism.
        {16,
         "60 36 A1 09 06 07 60 85 74 05 08 01 01 8A 02 07 80 8B 07 60 85 74 05 08 02 01 AC 0A 80 08 31 32 33 34 35 36 37 38"
         " BE 10 04 0E 01 00 00 00 06 5F 1F 04 00 00 7E 1F 04 B0",
         "A2 03 02 01 01 A3 05 A1 03 02 01 0B"},
    };
    for (const Case& k : cases) {
        Client c(*pipe, k.client);
        c.Connect();
        Bytes aare = c.Exchange(H(k.aarq));
        Bytes expected = H("61 29 A1 09 06 07 60 85 74 05 08 01 01");
        Bytes rd = H(k.resultAndDiagnostic);
        expected.insert(expected.end(), rd.begin(), rd.end());
        Bytes ui = H("BE 10 04 0E 08 00 06 5F 1F 04 00 00 1E 1D 04 00 00 07");
        expected.insert(expected.end(), ui.begin(), ui.end());
        EXPECT_EQ(HexOf(aare), HexOf(expected)) << k.aarq << " " << c.error;
    }
    EXPECT_EQ(meter->stats().associations, 1u);
    EXPECT_EQ(meter->stats().rejectedAssociations, 3u);
}

TEST_F(Exchanges, AarqWithUnsupportedContextOrInitiateIsRefused) {
    Start();
    Client c(*pipe, 16);
    c.Connect();
    // Short-name referencing: application-context-name-not-supported.
    Bytes sn = c.Exchange(Aarq(0, "", 0x400, 2));
    EXPECT_EQ(HexOf(sn), "61 29 A1 09 06 07 60 85 74 05 08 01 02 A2 03 02 01 01 A3 05 A1 03 02 01 02"
                         " BE 10 04 0E 08 00 06 5F 1F 04 00 00 1E 1D 04 00 00 07");
    // DLMS version 5: the InitiateRequest is refused with a confirmed service error.
    Bytes v5 = H("60 1D A1 09 06 07 60 85 74 05 08 01 01 BE 10 04 0E 01 00 00 00 05 5F 1F 04 00 00 7E 1F 04 B0");
    EXPECT_EQ(HexOf(c.Exchange(v5)),
              "61 1F A1 09 06 07 60 85 74 05 08 01 01 A2 03 02 01 01 A3 05 A1 03 02 01 01 BE 06 04 04 0E 01 06 01");
    // No common service in the conformance block.
    Bytes none = H("60 1D A1 09 06 07 60 85 74 05 08 01 01 BE 10 04 0E 01 00 00 00 06 5F 1F 04 00 00 00 02 04 B0");
    EXPECT_EQ(HexOf(c.Exchange(none)),
              "61 1F A1 09 06 07 60 85 74 05 08 01 01 A2 03 02 01 01 A3 05 A1 03 02 01 01 BE 06 04 04 0E 01 06 02");
    // A client max receive PDU too small for any answer.
    Bytes tiny = H("60 1D A1 09 06 07 60 85 74 05 08 01 01 BE 10 04 0E 01 00 00 00 06 5F 1F 04 00 00 7E 1F 00 08");
    EXPECT_EQ(HexOf(c.Exchange(tiny)),
              "61 1F A1 09 06 07 60 85 74 05 08 01 01 A2 03 02 01 01 A3 05 A1 03 02 01 01 BE 06 04 04 0E 01 06 03");
    EXPECT_EQ(meter->stats().associations, 0u);
}

TEST_F(Exchanges, GetOfTheClock) {
    meter_sim::MeterConfig c;
    c.clockStart = meter_sim::ParseLocalTime("2024-03-15 10:20:30");
    c.clockFrozen = true;
    c.timeZoneMinutes = 60;
    Start(c);
    Ask(Snrm128());
    Ask(MakeFrame(kServer1, 16, 0x10,
                  H("E6 E6 00 60 1D A1 09 06 07 60 85 74 05 08 01 01 BE 10 04 0E 01 00 00 00 06 5F 1F 04 00 00 7E 1F 04 B0")));
    // get-request-normal, invoke-id 0x81, class 8, 0-0:1.0.0.255, attribute 2; I frame N(R) 1, N(S) 1.
    Bytes answer = Ask(MakeFrame(kServer1, 16, 0x32, H("E6 E6 00 C0 01 81 00 08 00 00 01 00 00 FF 02 00")));
    // Friday 15 March 2024 10:20:30.00, deviation -60 minutes, status 0.
    Bytes reply = H("E6 E7 00 C4 01 81 00 09 0C 07 E8 03 0F 05 0A 14 1E 00 FF C4 00");
    EXPECT_EQ(HexOf(answer), HexOf(MakeMeterFrame(16, kServer1, 0x52, reply)));
}

TEST_F(Exchanges, ReleaseGetsRlre) {
    Start();
    Client c(*pipe, 16);
    c.Connect();
    ASSERT_FALSE(c.Associate().empty());
    EXPECT_EQ(HexOf(c.Exchange(H("62 00"))), "63 03 80 01 00");
    // Released: GET is not allowed any more.
    EXPECT_EQ(HexOf(c.Exchange(H("C0 01 81 00 08 00 00 01 00 00 FF 02 00"))), "D8 01 01");
}

TEST_F(Exchanges, AddressesOfTwoAndFourBytesAreAnsweredInKind) {
    meter_sim::MeterConfig c;
    c.logicalAddress = 1;
    c.physicalAddress = 0x91;  // needs the 4-byte form
    Start(c);
    // 4 bytes: upper 1, lower 0x91 = 145.
    Bytes server4{0x00, 0x02, 0x02, 0x23};
    std::optional<Frame> ua = ParseFrame(Ask(MakeFrame(server4, 16, 0x93, Bytes())));
    ASSERT_TRUE(ua);
    EXPECT_EQ(ua->control, 0x73);
    EXPECT_EQ(HexOf(ua->server), "00 02 02 23");
    EXPECT_EQ(ua->client, 16);
    // Another physical address is another meter: no answer.
    pipe->Write(MakeFrame(Bytes{0x00, 0x02, 0x02, 0x25}, 16, 0x93, Bytes()));
    EXPECT_TRUE(reader->Next(300).empty());
    // One byte: the upper address alone.
    ua = ParseFrame(Ask(MakeFrame(kServer1, 16, 0x93, Bytes())));
    ASSERT_TRUE(ua);
    EXPECT_EQ(HexOf(ua->server), "03");
}

TEST_F(Exchanges, TwoByteAddress) {
    meter_sim::MeterConfig c;
    c.physicalAddress = 0x11;
    Start(c);
    std::optional<Frame> ua = ParseFrame(Ask(MakeFrame(Bytes{0x02, 0x23}, 16, 0x93, Bytes())));
    ASSERT_TRUE(ua);
    EXPECT_EQ(HexOf(ua->server), "02 23");
}
