// The link on its own against the test meter over loopback TCP: an APDU sent
// in I frames and its reply collected, with and without segments, with an
// ordinary meter and one that counts the poll closing each reply.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Dlms_apdu.h"
#include "Dlms_test_support.h"
#include "Hdlc.h"
#include "Hdlc_frame.h"
#include "Ztcpport.h"

using namespace dlms_test;

namespace {

const Bytes kLlcRequest = {0xE6, 0xE6, 0x00};

// The request APDU: LLC header, tag, body.
Bytes Request(uint8_t tag, const Bytes& body) {
    Bytes apdu = kLlcRequest;
    apdu.push_back(tag);
    apdu.insert(apdu.end(), body.begin(), body.end());
    return apdu;
}

Bytes Aarq() {
    apdu::TAarqInput in;
    TAssociationParams request;
    apdu::TSecretRange secret;
    Bytes body;
    apdu::BuildAarq(body, in, request, secret);
    return Request(apdu::kAARQ, body);
}

Bytes Get(uint8_t id, uint16_t classId, const Ln& ln, uint8_t attribute) {
    Bytes body;
    apdu::BuildGetRequest(body, id, apdu::TItemRef{classId, ln.data(), attribute}, {});
    return Request(apdu::kGetRequest, body);
}

// One APDU there and back; the reply.
Bytes Carry(THDLC& link, const Bytes& request, int32_t limit = 4096) {
    link.SendApdu(request.data(), static_cast<int32_t>(request.size()));
    Bytes reply(static_cast<size_t>(limit));
    int32_t length = -1;
    link.ReceiveApdu(reply.data(), limit, length);
    reply.resize(static_cast<size_t>(length));
    return reply;
}

Bytes GetReply(uint8_t id, const Bytes& value) {
    Bytes reply = {0xE6, 0xE7, 0x00, 0xC4, 0x01, id, 0x00};
    reply.insert(reply.end(), value.begin(), value.end());
    return reply;
}

}  // namespace

TEST(HdlcExchange, TheLinkCarriesApdusBothWays) {
    struct Case {
        const char* name;
        int frame;         // the HDLC sizes proposed
        bool countsPolls;  // the meter counts the poll closing each reply
    };
    const Case cases[] = {
        {"one frame each way", 128, false},
        {"segments both ways", 32, false},
        {"one frame each way, polls counted", 128, true},
        {"segments both ways, polls counted", 32, true},
    };
    for (const Case& k : cases) {
        TcpSession s;
        s.host.traceHdlc = true;
        s.meter.faults().SetCountPolls(k.countsPolls);
        s.profile.HDLCTxBufSize = s.profile.HDLCRxBufSize = k.frame;
        TZTcpPort port;
        THDLC link(&s.profile, &port);
        int hooked = 0;
        link.SetFrameHook([&] { ++hooked; });
        link.Open();
        link.Command(hdlc::kCtrlSNRM, hdlc::kExpectUA);
        s.host.Clear();

        const Bytes aare = Carry(link, Aarq());
        EXPECT_TRUE(link.RequestSent()) << k.name;
        ASSERT_GE(aare.size(), 4u) << k.name;
        EXPECT_EQ(Bytes(aare.begin(), aare.begin() + 4), (Bytes{0xE6, 0xE7, 0x00, apdu::kAARE})) << k.name;
        EXPECT_EQ(Carry(link, Get(0x81, 3, kVoltage, 2)), GetReply(0x81, s.meter.AttributeValue(3, ToObis(kVoltage), 2)))
            << k.name;
        // A reply of several frames at either size: the first block of a long value.
        const Bytes many = Carry(link, Get(0x82, 1, kManyValues, 2));
        EXPECT_GT(many.size(), static_cast<size_t>(k.frame)) << k.name;
        ASSERT_GE(many.size(), 4u) << k.name;
        const apdu::TGetResponse block = apdu::ParseGetResponse(apdu::TBytesView(many).subspan(4));
        EXPECT_EQ(block.Choice, 2) << k.name;
        EXPECT_EQ(block.Block, 1u) << k.name;
        const Bytes value = s.meter.AttributeValue(1, ToObis(kManyValues), 2);
        ASSERT_LE(block.Data.size(), value.size()) << k.name;
        EXPECT_TRUE(std::equal(block.Data.begin(), block.Data.end(), value.begin())) << k.name;

        EXPECT_EQ(link.PollsCounted(), k.countsPolls ? 3 : 0) << k.name;
        EXPECT_EQ(link.RepeatCount, 0) << k.name;
        // Every I frame and RR poll of the exchanges went past the hook.
        int sent = 0;
        for (const TestHost::Line& line : s.host.Lines()) sent += line.text.rfind("HDLC ->", 0) == 0;
        EXPECT_EQ(hooked, sent) << k.name;
        EXPECT_GE(sent, 6) << k.name;
        link.Disconnect();
    }
}

TEST(HdlcExchange, AReplyLongerThanTheLimitIsRefusedNotCut) {
    TcpSession s;
    TZTcpPort port;
    THDLC link(&s.profile, &port);
    link.Open();
    link.Command(hdlc::kCtrlSNRM, hdlc::kExpectUA);
    Carry(link, Aarq());
    EXPECT_EQ(Failure([&] { Carry(link, Get(0x81, 1, kManyValues, 2), 100); }), "Response error: Incorrect");
    link.Disconnect();
}
