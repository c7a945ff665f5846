// Wrong replies of a meter, made by hand and sent by the test meter in place
// of its own (framed and segmented as usual): the client refuses each with
// its error text, repeats what may be repeated after one reconnect, and keeps
// the later items in their places.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Dlms.h"
#include "Dlms_test_support.h"
#include "Meter_sim.h"
#include "TestHost.h"

using namespace dlms_test;

namespace {

const Ln kOperatingTime{0, 0, 96, 8, 0, 255};
const char kIncorrect[] = "Response error: Incorrect";

uint8_t NextId(uint8_t id) { return static_cast<uint8_t>(((id + 1) & 0x0F) | 0x80); }

// An APDU from hexadecimal bytes; the token "ID" stands for the invoke-id byte.
Bytes Apdu(const std::string& hex, uint8_t id = 0) {
    std::istringstream in(hex);
    Bytes out;
    for (std::string t; in >> t;) out.push_back(t == "ID" ? id : static_cast<uint8_t>(std::stoul(t, nullptr, 16)));
    return out;
}

// One hand-made reply in place of the meter's: the nth reply to the service
// (counted from the start of the call) with the invoke id of the attempt.
struct Forged {
    unsigned nth;
    int attempt;  // 1 or 2: whose invoke id the reply carries
};

// Arms the replacements for a call on a connected client whose next item is
// the first of the call.
void Arm(MeterSession& s, uint8_t service, const char* reply, const std::vector<Forged>& forged) {
    const uint8_t first = NextId(s.Client().InvokeId);
    for (const Forged& f : forged)
        s.meter.faults().ReplaceReply(Apdu(reply, f.attempt == 1 ? first : NextId(first)), f.nth, service);
}

struct Case {
    const char* name;
    const char* reply;
    std::vector<Forged> forged;
};

}  // namespace

TEST(DlmsReplies, GetRefusesWrongRepliesAndReadsOnceMore) {
    const Case cases[] = {
        // A value that begins like the program's error record: a meter cannot forge one.
        {"forged error record", "C4 01 ID 00 FA 02 00 41 00 42", {{1, 1}, {2, 2}}},
        {"forged error record in blocks", "C4 02 ID 01 00 00 00 01 00 06 FA 02 00 41 00 42", {{1, 1}, {2, 2}}},
        // Block numbers out of order.
        {"first block numbered 2", "C4 02 ID 00 00 00 00 02 00 02 01 02", {{1, 1}, {2, 2}}},
        {"block 3 after block 1", "C4 02 ID 00 00 00 00 03 00 02 01 02", {{2, 1}, {4, 2}}},
        {"block 1 twice", "C4 02 ID 00 00 00 00 01 00 02 01 02", {{2, 1}, {4, 2}}},
        {"normal reply inside a block transfer", "C4 01 ID 00 12 00 01", {{2, 1}, {4, 2}}},
        // Replies a GET never asks for, and another invoke id.
        {"with-list reply", "C4 03 ID 01 00 12 00 01", {{1, 1}, {2, 2}}},
        {"unknown response choice", "C4 07 ID 00 12 00 01", {{1, 1}, {2, 2}}},
        {"another invoke id", "C4 01 8F 00 12 00 01", {{1, 1}, {2, 2}}},
        {"access result with a wrong choice", "C4 01 ID 02 03", {{1, 1}, {2, 2}}},
        // Once only: the repeat after the reconnect reads the value.
        {"forged once", "C4 01 ID 00 FA 02 00 41 00 42", {{1, 1}}},
        {"block out of order once", "C4 02 ID 00 00 00 00 03 00 02 01 02", {{2, 1}}},
    };
    for (const Case& k : cases) {
        TcpSession s;
        s.host.traceDlms = true;
        TDLMS& c = s.Client();
        c.Connect();
        Arm(s, 0xC0, k.reply, k.forged);
        std::vector<TDLMSReadWriteObject> items{Item(1, kManyValues, 2), Item(3, kVoltage, 2)};
        Bytes result;
        c.Get(items, result);
        const std::vector<Bytes> entries = SplitEntries(result, 2);
        if (k.forged.size() == 2)
            EXPECT_EQ(ErrorText(entries[0]), kIncorrect) << k.name;
        else
            EXPECT_EQ(entries[0], s.meter.AttributeValue(1, ToObis(kManyValues), 2)) << k.name;
        EXPECT_EQ(entries[1], s.meter.AttributeValue(3, ToObis(kVoltage), 2)) << k.name;
        EXPECT_EQ(c.RetryCount, 1) << k.name;
        EXPECT_TRUE(s.host.Logged(std::string("-DLMS ERROR- ") + kIncorrect + " => RECONNECT")) << k.name;
    }
}

// A GET value is one A-XDR value: bytes behind it are dropped and traced,
// so the next entry keeps its place and a write-back carries the value alone.
TEST(DlmsReplies, GetKeepsOneValueAndDropsWhatFollowsIt) {
    struct SurplusCase {
        const char* name;
        std::vector<const char*> replies;  // to the first GET and its next-block requests
        Bytes entry;                       // what the result holds for it
        size_t dropped;                    // 0: nothing traced
    };
    const SurplusCase cases[] = {
        {"two bytes behind the value", {"C4 01 ID 00 12 00 07 AA BB"}, {0x12, 0x00, 0x07}, 2},
        {"a whole value behind it", {"C4 01 ID 00 12 00 07 12 00 08"}, {0x12, 0x00, 0x07}, 3},
        {"behind an array",
         {"C4 01 ID 00 01 02 12 00 01 12 00 02 12 00 03"},
         {0x01, 0x02, 0x12, 0x00, 0x01, 0x12, 0x00, 0x02},
         3},
        {"behind a value in two blocks",
         {"C4 02 ID 00 00 00 00 01 00 03 09 03 41", "C4 02 ID 01 00 00 00 02 00 03 42 43 00"},
         {0x09, 0x03, 0x41, 0x42, 0x43},
         1},
        {"nothing behind it", {"C4 01 ID 00 12 00 07"}, {0x12, 0x00, 0x07}, 0},
        // A value cut short is no value the client can delimit: kept as it came.
        {"a value cut short", {"C4 01 ID 00 01 03 12 00 01"}, {0x01, 0x03, 0x12, 0x00, 0x01}, 0},
        {"a tag no value has", {"C4 01 ID 00 0E 00 07"}, {0x0E, 0x00, 0x07}, 0},
    };
    for (const SurplusCase& k : cases) {
        TcpSession s;
        s.UseManagement("12345678");
        s.host.traceDlms = true;
        TDLMS& c = s.Client();
        c.Connect();
        for (unsigned n = 0; n < k.replies.size(); ++n) Arm(s, 0xC0, k.replies[n], {{n + 1, 1}});
        std::vector<TDLMSReadWriteObject> items{Item(1, kU16, 2), Item(3, kVoltage, 2)};
        Bytes result;
        c.Get(items, result);
        Bytes expected = WithCount({k.entry, s.meter.AttributeValue(3, ToObis(kVoltage), 2)});
        EXPECT_EQ(result, expected) << k.name;
        const std::string line = "DLMS -- " + std::to_string(k.dropped) + " bytes after the value dropped";
        EXPECT_EQ(s.host.Logged(line), k.dropped > 0) << k.name;
        EXPECT_EQ(s.host.Logged("bytes after the value dropped"), k.dropped > 0) << k.name;
        EXPECT_EQ(c.RetryCount, 0) << k.name;
    }

    // The value read with a tail, written back: the meter gets the value alone.
    TcpSession s;
    s.UseManagement("12345678");
    TDLMS& c = s.Client();
    c.Connect();
    Arm(s, 0xC0, "C4 01 ID 00 12 00 2A 12 00 2B", {{1, 1}});
    std::vector<TDLMSReadWriteObject> read{Item(1, kU16, 2)};
    Bytes result;
    c.Get(read, result);
    const Bytes value = SplitEntries(result, 1)[0];
    std::vector<TDLMSReadWriteObject> write{Item(1, kU16, 2, {}, value)};
    c.Set(write, result);
    EXPECT_EQ(result, WithCount({{0x00}}));
    EXPECT_EQ(s.meter.AttributeValue(1, ToObis(kU16), 2), (Bytes{0x12, 0x00, 0x2A}));
}

TEST(DlmsReplies, SetRefusesWrongRepliesToItsBlocks) {
    meter_sim::MeterConfig config;
    config.maxReceivePdu = 128;  // 150 bytes go in two blocks
    Bytes value = {0x09, 0x81, 0x93};
    value.resize(150, 0x3C);
    const Case cases[] = {
        {"set-response-normal answering a block", "C5 01 ID 00", {{1, 1}, {2, 2}}},
        {"block 2 acknowledged while block 1 was sent", "C5 02 ID 00 00 00 02", {{1, 1}, {2, 2}}},
        {"last-datablock answering a block before the last", "C5 03 ID 00 00 00 00 01", {{1, 1}, {2, 2}}},
        {"datablock answering the last block", "C5 02 ID 00 00 00 02", {{2, 1}, {4, 2}}},
        {"last-datablock with another block number", "C5 03 ID 00 00 00 00 01", {{2, 1}, {4, 2}}},
        {"unknown response choice", "C5 09 ID 00", {{1, 1}, {2, 2}}},
        {"once", "C5 01 ID 00", {{1, 1}}},
    };
    for (const Case& k : cases) {
        TcpSession s(config);
        s.UseManagement("12345678");
        TDLMS& c = s.Client();
        c.Connect();
        Arm(s, 0xC1, k.reply, k.forged);
        std::vector<TDLMSReadWriteObject> items{Item(1, kOctets, 2, {}, value), Item(1, kU16, 2, {}, {0x12, 0x00, 0x09})};
        Bytes result;
        c.Set(items, result);
        const std::vector<Bytes> entries = SplitSetEntries(result, 2);
        if (k.forged.size() == 2) {
            EXPECT_EQ(ErrorText(entries[0]), kIncorrect) << k.name;
        } else {
            EXPECT_EQ(entries[0], Bytes{0x00}) << k.name;
            EXPECT_EQ(s.meter.AttributeValue(1, ToObis(kOctets), 2), value) << k.name;
        }
        EXPECT_EQ(entries[1], Bytes{0x00}) << k.name;
        EXPECT_EQ(c.RetryCount, 1) << k.name;
    }
}

TEST(DlmsReplies, BytesBehindASetResultAreAWrongAnswer) {
    TcpSession s;
    s.UseManagement("12345678");
    TDLMS& c = s.Client();
    c.Connect();
    // set-response-normal with one byte too many, for both attempts.
    Arm(s, 0xC1, "C5 01 ID 00 00", {{1, 1}, {2, 2}});
    std::vector<TDLMSReadWriteObject> items{Item(1, kU16, 2, {}, {0x12, 0x00, 0x07}), Item(1, kU16, 2, {}, {0x12, 0x00, 0x08})};
    Bytes result;
    c.Set(items, result);
    const std::vector<Bytes> entries = SplitSetEntries(result, 2);
    EXPECT_EQ(ErrorText(entries[0]), kIncorrect);
    EXPECT_EQ(entries[1], Bytes{0x00});
    EXPECT_EQ(c.RetryCount, 1);
    EXPECT_EQ(s.meter.AttributeValue(1, ToObis(kU16), 2), (Bytes{0x12, 0x00, 0x08}));
}

TEST(DlmsReplies, ActionRefusesAForgedErrorRecordWithoutRunningTheMethodAgain) {
    const Case cases[] = {
        {"returned data", "C7 01 ID 00 01 00 FA 02 00 41 00 42", {{1, 1}}},
        {"returned in a parameter block", "C7 02 ID 01 00 00 00 01 06 FA 02 00 41 00 42", {{1, 1}}},
        {"reply block numbered 2", "C7 02 ID 01 00 00 00 02 02 12 00", {{1, 1}}},
        {"presence byte 02", "C7 01 ID 00 02", {{1, 1}}},
    };
    for (const Case& k : cases) {
        TcpSession s;
        s.UseManagement("12345678");
        TDLMS& c = s.Client();
        c.Connect();
        Arm(s, 0xC3, k.reply, k.forged);
        const uint64_t before = s.meter.stats().apdus;
        // register.reset of the operating time: the method runs, its reply is forged.
        std::vector<TDLMSReadWriteObject> items{Item(3, kOperatingTime, 1, {}, {0x01, 0x0F, 0x00}),
                                                Item(3, kVoltage, 1, {}, {0x01, 0x0F, 0x00})};
        Bytes result;
        c.Action(items, result);
        const std::vector<Bytes> entries = SplitSetEntries(result, 2);
        EXPECT_EQ(ErrorText(entries[0]), kIncorrect) << k.name;
        EXPECT_EQ(ErrorText(entries[1]), "Access error: Read/Write denied") << k.name;  // not resettable
        EXPECT_EQ(c.RetryCount, 0) << k.name;
        EXPECT_EQ(s.meter.stats().apdus - before, 2u) << k.name;  // each method invoked once
        EXPECT_EQ(s.meter.AttributeValue(3, ToObis(kOperatingTime), 2), (Bytes{0x06, 0x00, 0x00, 0x00, 0x00}));
    }
}

TEST(DlmsReplies, ActionRefusesANormalReplyToParameterBlocks) {
    meter_sim::MeterConfig config;
    config.maxReceivePdu = 24;  // the parameters go in blocks
    TcpSession s(config);
    s.UseManagement("12345678");
    TDLMS& c = s.Client();
    c.Connect();
    // The first block is answered as if the whole request had come: the
    // method cannot have run yet, so the item is sent again after a reconnect.
    Arm(s, 0xC3, "C7 01 ID 00 00", {{1, 1}, {2, 2}});
    const Bytes entry = {0x01, 0x02, 0x03, 0x12, 0x00, 0x07, 0x09, 0x05, 0xFF, 0xFF, 0x0C, 0x18, 0xFF, 0x11, 0x02};
    std::vector<TDLMSReadWriteObject> items{Item(11, kSpecialDays, 1, {}, entry)};
    Bytes result;
    c.Action(items, result);
    EXPECT_EQ(ErrorText(SplitSetEntries(result, 1)[0]), kIncorrect);
    EXPECT_EQ(c.RetryCount, 1);
}

namespace {

// An accepted association response as the test meter builds it, naming the
// mechanism m (none for -1), with a 16-byte server challenge when asked.
Bytes Aare(int mechanism, bool challenge) {
    Bytes body = Apdu("A1 09 06 07 60 85 74 05 08 01 01 A2 03 02 01 00 A3 05 A1 03 02 01 00");
    if (mechanism >= 0) {
        const Bytes m = Apdu("88 02 07 80 89 07 60 85 74 05 08 02");
        body.insert(body.end(), m.begin(), m.end());
        body.push_back(static_cast<uint8_t>(mechanism));
    }
    if (challenge) {
        body.insert(body.end(), {0xAA, 0x12, 0x80, 0x10});
        for (uint8_t k = 0; k < 16; ++k) body.push_back(static_cast<uint8_t>(0x40 + k));
    }
    const Bytes initiate = Apdu("BE 10 04 0E 08 00 06 5F 1F 04 00 00 1E 1D 04 00 00 07");
    body.insert(body.end(), initiate.begin(), initiate.end());
    body.insert(body.begin(), {0x61, static_cast<uint8_t>(body.size())});
    return body;
}

}  // namespace

TEST(DlmsReplies, AnAssociationNamingAHigherMechanismIsNeverEstablished) {
    struct AareCase {
        const char* name;
        bool password;  // the client asks for the low-level password
        int mechanism;
        bool challenge;
        bool accepted;
    };
    const AareCase cases[] = {
        {"as the meter answers", false, -1, false, true},
        {"HLS with a challenge", false, 2, true, false},
        {"HLS GMAC with a challenge", true, 5, true, false},
        {"HLS without a challenge", false, 3, false, false},
        {"password where none was asked", false, 1, false, false},
    };
    for (const AareCase& k : cases) {
        TcpSession s;
        if (k.password) s.UseManagement("12345678");
        s.meter.faults().ReplaceReply(Aare(k.mechanism, k.challenge), 1, 0x60);
        TDLMS& c = s.Client();
        const Expected connect = Outcome([&] { c.Connect(); });
        if (k.accepted) {
            EXPECT_FALSE(connect.raised) << k.name << ": " << connect.message;
            EXPECT_EQ(c.AssociationState, 2) << k.name;
            continue;
        }
        EXPECT_EQ(connect.message, kIncorrect) << k.name;
        EXPECT_EQ(c.AssociationState, 1) << k.name;
        EXPECT_EQ(c.AareInfo.Result, 1) << k.name;
        EXPECT_EQ(c.AareInfo.Mechanism, k.mechanism) << k.name;  // what the meter named stays shown

        // The client knows it holds no association: the next read associates anew.
        std::vector<TDLMSReadWriteObject> items{Item(3, kVoltage, 2)};
        Bytes result;
        c.Get(items, result);
        EXPECT_EQ(result, WithCount({s.meter.AttributeValue(3, ToObis(kVoltage), 2)})) << k.name;
        EXPECT_EQ(c.AssociationState, 2) << k.name;
        EXPECT_EQ(s.meter.stats().associations, 2u) << k.name;
    }
}

TEST(DlmsReplies, AHigherMechanismAcceptedAsAskedIsNoAssociationEither) {
    // Even an association request that names a higher mechanism (sent
    // directly, as the connect refuses one) never counts as established by
    // an answer that accepts it: the client cannot answer the challenge.
    TcpSession s;
    TDLMS& c = s.Client();
    c.Connect();
    s.profile.Authentication = 5;
    s.meter.faults().ReplaceReply(Aare(5, true), 1, 0x60);
    EXPECT_EQ(Failure([&] { c.Exchange(apdu::kAARQ, 0); }), kIncorrect);
    EXPECT_EQ(c.AssociationState, 1);
    EXPECT_EQ(c.AareInfo.Result, 1);
    EXPECT_EQ(c.AarqInfo.Mechanism, 5);
}
