// The DLMS client and its HDLC link against the test meter over loopback TCP:
// link opening, association, GET/SET/ACTION with block transfer, segmentation,
// the meter's faults, stop requests and traces.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Dlms.h"
#include "Dlmsobjectlist.h"
#include "Dlms_test_support.h"
#include "Hdlc.h"
#include "Meter_sim.h"
#include "Profile.h"
#include "Read_write_object.h"
#include "TestHost.h"

using namespace dlms_test;

namespace {

// The SNRM trace line the client is expected to write with the session's default profile, compared
// as a whole against the host's log.
const char* const kDefaultSnrm =
    "HDLC -> 7E A0 20 03 21 93 7D D9 81 80 14 05 02 00 80 06 02 00 80 07 04 00 00 00 01 08 04 00 00 00 01 CE 6A 7E";

}  // namespace

// Connects with both traces on, then checks the trace lines, the AARQ/AARE outcome and the link
// parameters, and finally that disconnecting undoes the association.
TEST(DlmsClient, OpensTheLinkWithTheExactSnrmAndAssociates) {
    TcpSession s;
    s.host.traceHdlc = true;
    s.host.traceDlms = true;
    TDLMS& c = s.Client();
    c.Connect();
    EXPECT_TRUE(s.host.Logged(kDefaultSnrm));
    // The TCP trace line is built from the session's own port and the profile's response time-out,
    // so it matches whichever port the loopback session was given.
    EXPECT_TRUE(s.host.Logged("HDLC -- tcp addr=127.0.0.1 port=" + std::to_string(s.port) +
                              " rbsz=160 wbsz=160 wtime=" + std::to_string(s.profile.ResponseTimeout)));
    EXPECT_TRUE(s.host.Logged("DLMS -> E6 E6 00 60 1D A1 09 06 07 60 85 74 05 08 01 01 BE 10 04 0E 01 00 00 00 06 5F "
                              "1F 04 00 00 7E 1F 01 00"));
    // IsAlive gives 1 while associated and -1 after a disconnect; AssociationState reads 2 once
    // associated (a refused association leaves it at 1).
    EXPECT_EQ(c.IsAlive(), 1);
    EXPECT_EQ(c.AssociationState, 2);
    EXPECT_EQ(c.AareInfo.Result, 0);
    EXPECT_EQ(c.AareInfo.VAAName, 7);
    EXPECT_TRUE(c.AareInfo.HasApplicationContextName && c.AareInfo.HasInitiate);
    EXPECT_EQ(c.AarqInfo.MaxPDU, 256);
    EXPECT_EQ(c.MaxSendPdu, 256);  // the meter takes 1024, the client proposes 256
    const THDLC& link = *c.HDLC;
    // The addresses the link sent (client 16, upper server 1) must come back unchanged in the last
    // received frame.
    EXPECT_EQ(link.SentClient, 16);
    EXPECT_EQ(link.SentServerUpper, 1);
    EXPECT_EQ(link.LastClient, 16);
    EXPECT_EQ(link.LastServerUpper, 1);
    // With the default buffers both proposals are 128, and the meter's answer keeps the negotiated
    // sizes at 128 in both directions.
    EXPECT_EQ(link.ProposedMaxInfoTx, 128);
    EXPECT_EQ(link.ProposedMaxInfoRx, 128);
    EXPECT_EQ(link.MaxInfoTx, 128);
    EXPECT_EQ(link.MaxInfoRx, 128);
    // A clean connect needs no repeated frame.
    EXPECT_EQ(link.RepeatCount, 0);

    // Disconnect sends the release request and then the DISC frame, both checked in the trace; the
    // AARE result goes back to 1, the value it has before any association.
    c.Disconnect();
    EXPECT_EQ(c.IsAlive(), -1);
    EXPECT_TRUE(s.host.Logged("DLMS -> E6 E6 00 62 00"));
    EXPECT_TRUE(s.host.Logged("HDLC -> 7E A0 07 03 21 53 03 C7 7E"));
    EXPECT_EQ(c.AareInfo.Result, 1);
}

// For each pair of proposal and meter limits, each negotiated size is the smaller of the client's
// proposal and the meter's opposite limit.
TEST(DlmsClient, NegotiatedSizesNeverExceedTheProposal) {
    struct Case {
        int proposeTx, proposeRx;
        uint16_t meterTx, meterRx;  // the meter's own limits
    };
    // E.g. the case proposing 64/1000 against a meter of 2030/100 gives Tx = min(64, 100) = 64 and
    // Rx = min(1000, 2030) = 1000; 2030/2030 against 512/256 gives Tx 256 and Rx 512.
    const Case cases[] = {
        {128, 128, 512, 512}, {2030, 2030, 512, 256}, {64, 1000, 2030, 100}, {300, 40, 2030, 2030},
    };
    for (const Case& k : cases) {
        meter_sim::MeterConfig config;
        config.maxInfoTx = k.meterTx;
        config.maxInfoRx = k.meterRx;
        // Each case builds a fresh session, because the meter's limits come from the config it is
        // created with.
        TcpSession s(config);
        s.profile.HDLCTxBufSize = k.proposeTx;
        s.profile.HDLCRxBufSize = k.proposeRx;
        TDLMS& c = s.Client();
        c.Connect();
        const THDLC& link = *c.HDLC;
        EXPECT_LE(link.MaxInfoTx, k.proposeTx);
        EXPECT_LE(link.MaxInfoRx, k.proposeRx);
        // The transmit size is bounded by what the meter can receive, and the receive size by what
        // it can send; the streamed values identify the failing case.
        EXPECT_EQ(link.MaxInfoTx, std::min<int>(k.proposeTx, k.meterRx)) << k.proposeTx << "/" << k.meterRx;
        EXPECT_EQ(link.MaxInfoRx, std::min<int>(k.proposeRx, k.meterTx)) << k.proposeRx << "/" << k.meterTx;
        // Reading something long exercises both directions at these sizes.
        std::vector<TDLMSReadWriteObject> items{Item(1, kManyValues, 2)};
        Bytes result;
        c.Get(items, result);
        // The result holds the item count followed by one entry per item, which is the layout
        // WithCount builds for the comparison.
        EXPECT_EQ(result, WithCount({s.meter.AttributeValue(1, ToObis(kManyValues), 2)}));
    }
}

// A password association must succeed, and no trace line may show the password, neither in the
// DLMS APDU nor in the HDLC frame that carries it.
TEST(DlmsClient, PasswordAssociationAndTracesMaskThePassword) {
    TcpSession s;
    s.host.traceHdlc = true;
    s.host.traceDlms = true;
    s.UseManagement("12345678");
    TDLMS& c = s.Client();
    c.Connect();
    EXPECT_EQ(c.AssociationState, 2);
    // UseManagement makes the client send a password with mechanism 1.
    EXPECT_TRUE(c.AarqInfo.PasswordPresent);
    EXPECT_EQ(c.AarqInfo.Mechanism, 1);
    // "12345678" never appears in a trace line, neither in the APDU nor in the frame.
    bool sawMask = false;
    for (const TestHost::Line& line : s.host.Lines()) {
        // The bytes tested for are the password's characters in hex; every logged line is checked,
        // HDLC and DLMS alike.
        EXPECT_EQ(line.text.find("31 32 33 34 35 36 37 38"), std::string::npos) << line.text;
        // rfind with position 0 tests whether the line starts with the AARQ prefix; that line must
        // carry the masked form instead of the password.
        if (line.text.rfind("DLMS -> E6 E6 00 60", 0) == 0) {
            EXPECT_NE(line.text.find("80 08 ** ** ** ** ** ** ** **"), std::string::npos) << line.text;
            sawMask = true;
        }
    }
    // sawMask makes sure the AARQ line was logged at all, so the loop cannot pass with nothing
    // checked.
    EXPECT_TRUE(sawMask);
}

// A refused password makes Connect throw with the access error; the AARE result stays non-zero and
// the association state stays at 1.
TEST(DlmsClient, WrongPasswordIsRefused) {
    TcpSession s;
    s.UseManagement("wrong");
    TDLMS& c = s.Client();
    try {
        c.Connect();
        FAIL() << "connected with a wrong password";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Access error: No active association");
    }
    EXPECT_NE(c.AareInfo.Result, 0);
    EXPECT_EQ(c.AssociationState, 1);

    // The same through a GET: the call ends with the connect's message.
    s.meter.faults().SetRejectPassword(true);
    // With the meter set to reject passwords, even the right one fails, and a GET that connects on
    // demand throws the same message as Connect.
    s.UseManagement("12345678");
    std::vector<TDLMSReadWriteObject> items{Item(8, kClock, 2)};
    Bytes result;
    EXPECT_EQ(Failure([&] { c.Get(items, result); }), "Access error: No active association");
}

// Mechanisms 2, 3, 5 and 7 and ciphering are refused by the client itself: the meter's stats show
// no TCP connection and no SNRM after all five attempts.
TEST(DlmsClient, HigherSecurityIsRefusedBeforeAnythingIsSent) {
    TcpSession s;
    for (int mechanism : {2, 3, 5, 7}) {
        s.profile.Authentication = mechanism;
        EXPECT_EQ(Failure([&] { s.Client().Connect(); }), "Request error: Authentication mechanism not supported");
    }
    s.profile.Authentication = 0;
    s.profile.WithCipher = true;
    EXPECT_EQ(Failure([&] { s.Client().Connect(); }), "Request error: Ciphering not supported");
    EXPECT_EQ(s.meter.stats().connections, 0u);
    EXPECT_EQ(s.meter.stats().snrm, 0u);
}

// Errors take the entry slot of the item that caused them, so valid values before and after an
// undefined or denied object keep their positions.
TEST(DlmsClient, GetReadsSingleValuesAndErrorsStayInTheirPlace) {
    TcpSession s;
    TDLMS& c = s.Client();
    std::vector<TDLMSReadWriteObject> items{Item(3, kActiveImport, 3), Item(1, kUndefined, 2),
                                            Item(1, kAllTypes, 2), Item(1, kDenied, 2), Item(3, kVoltage, 2)};
    Bytes result;
    c.Get(items, result);  // connects on demand
    // SplitEntries skips the leading count and cuts the remainder into five entries, failing the
    // test if the shape differs.
    const std::vector<Bytes> entries = SplitEntries(result, 5);
    EXPECT_EQ(entries[0], s.meter.AttributeValue(3, ToObis(kActiveImport), 3));
    EXPECT_EQ(ErrorText(entries[1]), "Access error: Object undefined");
    EXPECT_EQ(entries[2], s.meter.AttributeValue(1, ToObis(kAllTypes), 2));
    EXPECT_EQ(ErrorText(entries[3]), "Access error: Read/Write denied");
    EXPECT_EQ(entries[4], s.meter.AttributeValue(3, ToObis(kVoltage), 2));
    // No item needed a reconnect: errors reported by the meter are data, not link failures.
    EXPECT_EQ(c.RetryCount, 0);
    // Values go only into result; the request items' Data stays empty.
    for (auto& item : items) EXPECT_TRUE(item.Data.empty());

    std::vector<TDLMSReadWriteObject> none;
    // An empty item list is rejected with a Get error before anything is sent.
    EXPECT_EQ(Failure([&] { c.Get(none, result); }), "Get error: Null request");
}

// A 500-row load profile is read by block transfer along with its capture objects, then a
// selective read by entry descriptor.
TEST(DlmsClient, GetProfileByBlockTransferAndSelectiveAccess) {
    meter_sim::MeterConfig config;
    config.profileRows = 500;
    config.clockFrozen = true;
    // The meter clock is frozen just after the last row, so the buffer compared after the read
    // equals the one the client received.
    config.clockStart = config.profileStart + 500 * 900;
    TcpSession s(config);
    TDLMS& c = s.Client();
    std::vector<TDLMSReadWriteObject> items{Item(7, kLoadProfile, 2), Item(7, kLoadProfile, 3)};
    Bytes result;
    c.Get(items, result);
    const Bytes buffer = s.meter.AttributeValue(7, ToObis(kLoadProfile), 2);
    ASSERT_GT(buffer.size(), 15000u);
    EXPECT_EQ(result, WithCount({buffer, s.meter.AttributeValue(7, ToObis(kLoadProfile), 3)}));
    // The buffer of over 15000 bytes needs more than 70 block requests, which shows the transfer
    // really was blockwise.
    EXPECT_GT(s.meter.stats().apdus, 70u);  // one request per block

    // Entries 3 to 12, columns 1 to 3: an array of ten structures of three.
    std::vector<TDLMSReadWriteObject> selected{Item(7, kLoadProfile, 2, EntryDescriptor(3, 12, 1, 3))};
    // The descriptor asks for rows 3 to 12 and columns 1 to 3; only the head of the reply is
    // checked.
    c.Get(selected, result);
    ASSERT_GE(result.size(), 5u);
    // After the count of 1 come the array head of ten and the head of the first structure of
    // three, as the comment above describes.
    EXPECT_EQ((Bytes{result[0], result[1], result[2], result[3], result[4]}), (Bytes{0x01, 0x01, 0x0A, 0x02, 0x03}));
}

// Writes one long value in blocks, one read-only value that must be denied, and one short value
// written whole.
TEST(DlmsClient, SetWritesWholeAndInBlocks) {
    meter_sim::MeterConfig config;
    config.maxReceivePdu = 128;  // the meter's limit makes long values go in blocks
    TcpSession s(config);
    s.UseManagement("12345678");
    TDLMS& c = s.Client();
    c.Connect();
    // The client's send PDU size follows the meter's receive limit of 128.
    EXPECT_EQ(c.MaxSendPdu, 128);

    Bytes longValue = {0x09, 0x82, 0x03, 0xE8};  // octet string of 1000 bytes
    for (int k = 0; k < 1000; ++k) longValue.push_back(static_cast<uint8_t>(k * 7));
    const Bytes shortValue = {0x12, 0x04, 0xD2};
    std::vector<TDLMSReadWriteObject> items{Item(1, kOctets, 2, {}, longValue), Item(1, kReadOnlyU16, 2, {}, shortValue),
                                            Item(1, kU16, 2, {}, shortValue)};
    const uint64_t before = s.meter.stats().apdus;
    Bytes result;
    c.Set(items, result);
    // SplitSetEntries expects three set results, each either the single byte 0 for success or an
    // error record.
    const std::vector<Bytes> entries = SplitSetEntries(result, 3);
    EXPECT_EQ(entries[0], Bytes{0x00});
    EXPECT_EQ(ErrorText(entries[1]), "Access error: Read/Write denied");
    EXPECT_EQ(entries[2], Bytes{0x00});
    // The 1004-byte value (4 header bytes and 1000 data bytes) in blocks of at most 120 needs at
    // least 9 requests, plus one each for the two other items.
    EXPECT_GE(s.meter.stats().apdus - before, 9u + 2u);  // 1000 bytes in blocks of at most 120
    // The meter must hold exactly what was sent, header included.
    EXPECT_EQ(s.meter.AttributeValue(1, ToObis(kOctets), 2), longValue);
    EXPECT_EQ(s.meter.AttributeValue(1, ToObis(kU16), 2), shortValue);
    EXPECT_EQ(c.RetryCount, 0);
}

// A 70000-byte value is refused by the client with an overflow error, while the next item still
// goes through.
TEST(DlmsClient, SetRefusesWhatCannotBeCut) {
    TcpSession s;
    s.UseManagement("12345678");
    TDLMS& c = s.Client();
    Bytes huge(70000, 0x00);
    std::vector<TDLMSReadWriteObject> items{Item(1, kOctets, 2, {}, huge), Item(1, kU16, 2, {}, Bytes{0x12, 0x00, 0x07})};
    Bytes result;
    // The counter is taken before the on-demand connect, so the expected two APDUs are the
    // association and the second item; the huge value sends none.
    const uint64_t before = s.meter.stats().apdus;
    c.Set(items, result);
    const std::vector<Bytes> entries = SplitSetEntries(result, 2);
    EXPECT_EQ(ErrorText(entries[0]), "Set error: Overflow");
    EXPECT_EQ(entries[1], Bytes{0x00});
    EXPECT_EQ(s.meter.stats().apdus - before, 1u + 1u);  // the association and the second item only
}

// Runs two methods while the meter's receive limit of 24 bytes forces the first method's
// parameters into blocks.
TEST(DlmsClient, ActionRunsMethodsWithParameterBlocks) {
    meter_sim::MeterConfig config;
    config.maxReceivePdu = 24;  // too small for the parameters in one request
    TcpSession s(config);
    s.host.traceDlms = true;
    s.UseManagement("12345678");
    TDLMS& c = s.Client();
    // special_days_table.insert(index 7, 24 December, day 2)
    const Bytes entry = {0x01, 0x02, 0x03, 0x12, 0x00, 0x07, 0x09, 0x05, 0xFF, 0xFF, 0x0C, 0x18, 0xFF, 0x11, 0x02};
    // The first item calls method 1 with the special-day entry; the second calls method 9 with a
    // short parameter.
    std::vector<TDLMSReadWriteObject> items{Item(11, kSpecialDays, 1, {}, entry), Item(11, kSpecialDays, 9, {}, {0x01, 0x12, 0x00, 0x01})};
    Bytes result;
    c.Action(items, result);
    const std::vector<Bytes> entries = SplitSetEntries(result, 2);
    EXPECT_EQ(entries[0], Bytes{0x00});
    // Only the first item must succeed; the second item's result must start with 0xFA.
    EXPECT_EQ(entries[1].at(0), 0xFA);
    const Bytes table = s.meter.AttributeValue(11, ToObis(kSpecialDays), 2);
    // The entry without its first three bytes must appear somewhere in the meter's table after the
    // insert.
    EXPECT_NE(std::search(table.begin(), table.end(), entry.begin() + 3, entry.end()), table.end());
    EXPECT_EQ(c.RetryCount, 0);

    std::vector<TDLMSReadWriteObject> none;
    // An empty list is refused the same way as for GET.
    EXPECT_EQ(Failure([&] { c.Action(none, result); }), "Action error: Null request");
}

// Tiny 32-byte HDLC information fields force segmentation both ways, for the AARQ, the SET and
// every reply.
TEST(DlmsClient, SegmentationBothWays) {
    TcpSession s;
    s.UseManagement("12345678");
    s.profile.HDLCTxBufSize = 32;  // the AARQ with its password and a SET go in several I frames
    s.profile.HDLCRxBufSize = 32;  // the AARE and every reply come in several
    // The COSEM buffers of 1024 keep the APDU sizes large, so segmentation is done by the HDLC
    // layer rather than by block transfer.
    s.profile.CosemRxBufSize = 1024;
    s.profile.CosemTxBufSize = 1024;
    TDLMS& c = s.Client();
    c.Connect();
    EXPECT_EQ(c.HDLC->MaxInfoTx, 32);
    Bytes value = {0x09, 0x81, 0xC8};
    value.resize(3 + 200, 0x5A);
    std::vector<TDLMSReadWriteObject> set{Item(1, kOctets, 2, {}, value)};
    Bytes result;
    c.Set(set, result);
    // One entry, and 0 for a successful set.
    EXPECT_EQ(result, (Bytes{0x01, 0x00}));
    std::vector<TDLMSReadWriteObject> get{Item(1, kOctets, 2), Item(1, kManyValues, 2)};
    c.Get(get, result);
    EXPECT_EQ(result, WithCount({value, s.meter.AttributeValue(1, ToObis(kManyValues), 2)}));
    // Segmented exchanges in both directions must go through without any repeated frame.
    EXPECT_EQ(c.HDLC->RepeatCount, 0);
}

// With the meter's split-frames fault on, an HDLC frame can arrive over several TCP reads; the
// client must assemble it without repeats or reconnects.
TEST(DlmsClient, FramesSplitAcrossTcpSegmentsAreReadWhole) {
    TcpSession s;
    s.host.traceHdlc = s.host.traceDlms = true;
    s.meter.faults().SetSplitFrames(true, 60);
    TDLMS& c = s.Client();
    std::vector<TDLMSReadWriteObject> items{Item(1, kManyValues, 2)};
    Bytes result;
    c.Get(items, result);
    EXPECT_EQ(result, WithCount({s.meter.AttributeValue(1, ToObis(kManyValues), 2)}));
    EXPECT_EQ(c.HDLC->RepeatCount, 0);
    EXPECT_EQ(c.RetryCount, 0);
}

// Each case arms one fault in the meter and expects the HDLC layer to recover by repeating,
// without a DLMS reconnect.
TEST(DlmsClient, LostAndDamagedFramesAreRepeated) {
    struct Case {
        const char* name;
        void (*arm)(meter_sim::Faults&);
        const char* trace;
    };
    // The trace text gives the attempt as "2/3", the second of three.
    const Case cases[] = {
        {"request lost", [](meter_sim::Faults& f) { f.DropReceivedFrame(1); }, "-HDLC ERROR- Port error: Read timeout => REPEATE 2/3"},
        {"reply lost", [](meter_sim::Faults& f) { f.DropSentFrame(1); }, "-HDLC ERROR- Port error: Read timeout => REPEATE 2/3"},
        {"reply damaged", [](meter_sim::Faults& f) { f.CorruptFcs(1); }, "-HDLC ERROR- Port error: Wrong answer => REPEATE 2/3"},
    };
    for (const Case& k : cases) {
        // Each case gets a fresh session, so a fault or counter from one case cannot affect the
        // next.
        TcpSession s;
        // A 200 ms response time-out keeps the waits for the lost frame short.
        s.profile.ResponseTimeout = 200;
        s.host.traceDlms = true;
        TDLMS& c = s.Client();
        c.Connect();
        // The fault is armed only after the association, so it hits the GET and not the link
        // setup.
        k.arm(s.meter.faults());
        std::vector<TDLMSReadWriteObject> items{Item(3, kVoltage, 2), Item(1, kManyValues, 2)};
        Bytes result;
        c.Get(items, result);
        EXPECT_EQ(result, WithCount({s.meter.AttributeValue(3, ToObis(kVoltage), 2),
                                     s.meter.AttributeValue(1, ToObis(kManyValues), 2)}))
            << k.name;
        EXPECT_GE(c.HDLC->RepeatCount, 1) << k.name;
        // RetryCount 0 shows the repeat happened on the link and no DLMS reconnect was needed.
        EXPECT_EQ(c.RetryCount, 0) << k.name;
        EXPECT_TRUE(s.host.Logged(k.trace)) << k.name;
    }
}

// A silent meter gets the SNRM three times, the first send and two repeats, and the connect then
// fails with the read time-out.
TEST(DlmsClient, SilentMeterGivesRepeatsThenTheTimeout) {
    TcpSession s;
    s.profile.ResponseTimeout = 100;
    s.host.traceHdlc = true;
    s.meter.faults().SetSilent(true);
    TDLMS& c = s.Client();
    EXPECT_EQ(Failure([&] { c.Connect(); }), "Port error: Read timeout");
    // The silent meter counts no SNRM at all, so every attempt went unanswered.
    EXPECT_EQ(s.meter.stats().snrm, 0u);
    EXPECT_EQ(c.HDLC->RepeatCount, 2);
    EXPECT_TRUE(s.host.Logged("-HDLC ERROR- Port error: Read timeout => REPEATE 2/3"));
    EXPECT_TRUE(s.host.Logged("-HDLC ERROR- Port error: Read timeout => REPEATE 3/3"));
    int snrms = 0;
    // Lines starting with the SNRM prefix are counted as SNRMs sent.
    for (const auto& line : s.host.Lines()) snrms += line.text.rfind("HDLC -> 7E A0 20 03 21 93", 0) == 0;
    EXPECT_EQ(snrms, 3);

    // A repeat setting of 0 or less is one attempt.
    s.profile.RepeateAttempts = 0;
    // The host log is cleared so only this connect's lines are counted.
    s.host.Clear();
    EXPECT_EQ(Failure([&] { c.Connect(); }), "Port error: Read timeout");
    snrms = 0;
    for (const auto& line : s.host.Lines()) snrms += line.text.rfind("HDLC -> 7E A0 20 03 21 93", 0) == 0;
    EXPECT_EQ(snrms, 1);
}

// A read whose frames all get lost after association is retried once after a reconnect; the
// reconnect itself times out and the GET throws that error.
TEST(DlmsClient, SilenceInTheMiddleOfAReadReconnectsOnce) {
    TcpSession s;
    s.profile.ResponseTimeout = 100;
    s.host.traceDlms = true;
    TDLMS& c = s.Client();
    c.Connect();
    // Every frame sent after the association is lost: the item is read again
    // after one reconnect, and that attempt fails too.
    s.meter.faults().SetSilent(true);
    std::vector<TDLMSReadWriteObject> items{Item(3, kVoltage, 2)};
    Bytes result;
    EXPECT_EQ(Failure([&] { c.Get(items, result); }), "Port error: Read timeout");  // the reconnect fails
    // Exactly one DLMS retry, shown by the RECONNECT trace line.
    EXPECT_EQ(c.RetryCount, 1);
    EXPECT_TRUE(s.host.Logged("-DLMS ERROR- Port error: Read timeout => RECONNECT"));
}

// The meter drops the connection at block 3 of the profile transfer; the client reconnects and
// reads both items again, giving a complete result.
TEST(DlmsClient, CutInMidTransferReconnectsAndReadsAgain) {
    meter_sim::MeterConfig config;
    config.profileRows = 300;
    TcpSession s(config);
    s.host.traceDlms = true;
    TDLMS& c = s.Client();
    c.Connect();
    s.meter.faults().CutAtBlock(3);
    std::vector<TDLMSReadWriteObject> items{Item(7, kLoadProfile, 2), Item(3, kVoltage, 2)};
    Bytes result;
    c.Get(items, result);
    EXPECT_EQ(result, WithCount({s.meter.AttributeValue(7, ToObis(kLoadProfile), 2),
                                 s.meter.AttributeValue(3, ToObis(kVoltage), 2)}));
    EXPECT_EQ(c.RetryCount, 1);
    EXPECT_EQ(s.meter.stats().cuts, 1u);
    // Two connections: the first one, cut, and the one opened for the retry.
    EXPECT_EQ(s.meter.stats().connections, 2u);
    EXPECT_TRUE(s.host.Logged("=> RECONNECT"));
}

// An ACTION whose reply is lost is not sent again, because the meter may already have run it; a
// GET in the same situation is retried.
TEST(DlmsClient, ActionIsNeverRepeatedOnceItsRequestWentOut) {
    TcpSession s;
    s.profile.ResponseTimeout = 100;
    // One attempt means the dropped reply fails the exchange at once instead of being recovered on
    // the link.
    s.profile.RepeateAttempts = 1;  // no link repeats: the lost reply fails the exchange
    s.UseManagement("12345678");
    TDLMS& c = s.Client();
    c.Connect();
    const int64_t before = s.meter.MeterTime();
    s.meter.faults().DropSentFrame(1);
    // clock.shift_time(+600): the meter shifts, its reply is lost.
    std::vector<TDLMSReadWriteObject> items{Item(8, kClock, 6, {}, {0x01, 0x10, 0x02, 0x58})};
    Bytes result;
    c.Action(items, result);
    const std::vector<Bytes> entries = SplitSetEntries(result, 1);
    // The time-out is recorded as the item's error entry instead of being thrown.
    EXPECT_EQ(ErrorText(entries[0]), "Port error: Read timeout");
    EXPECT_EQ(c.RetryCount, 0);
    // A shift of at least 600 but below 1200 seconds means the method ran exactly once.
    const int64_t shifted = s.meter.MeterTime() - before;
    EXPECT_GE(shifted, 600);
    EXPECT_LT(shifted, 1200);  // once, not twice

    // A GET in the same state is repeated after a reconnect.
    s.meter.faults().DropReceivedFrame(1);
    std::vector<TDLMSReadWriteObject> get{Item(3, kVoltage, 2)};
    c.Get(get, result);
    EXPECT_EQ(result, WithCount({s.meter.AttributeValue(3, ToObis(kVoltage), 2)}));
    EXPECT_EQ(c.RetryCount, 1);
}

// A stop set from another thread 300 ms in ends a connect to a silent meter long before the 20 s
// time-out.
TEST(DlmsClient, StopDuringConnectEndsAtOnce) {
    TcpSession s;
    s.profile.ResponseTimeout = 20000;
    s.meter.faults().SetSilent(true);
    TDLMS& c = s.Client();
    std::vector<TDLMSReadWriteObject> items{Item(3, kVoltage, 2)};
    Bytes result;
    auto started = std::chrono::steady_clock::now();
    // std::async runs the stopper on its own thread; get() waits for it before the checks.
    auto stopper = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        c.SetAbort(true);
    });
    // Outcome records whether the call threw and its message; a stop throws with an empty message.
    const Expected outcome = Outcome([&] { c.Get(items, result); });
    const auto took = std::chrono::steady_clock::now() - started;
    stopper.get();
    EXPECT_TRUE(outcome.raised);
    EXPECT_EQ(outcome.message, "");
    EXPECT_LT(took, std::chrono::seconds(3));
    // The stop ends the wait without starting any repeat.
    EXPECT_EQ(c.HDLC->RepeatCount, 0);
}

// A stop during a slow 5000-row block transfer ends the GET quickly, leaves the link marked out of
// step, and the next operation restores the link before it reads.
TEST(DlmsClient, StopDuringALongReadEndsAtOnce) {
    meter_sim::MeterConfig config;
    config.profileRows = 5000;
    TcpSession s(config);
    s.profile.ResponseTimeout = 20000;
    TDLMS& c = s.Client();
    c.Connect();
    // A 20 ms delay per frame stretches the transfer well past the 400 ms before the stop.
    s.meter.faults().SetFrameDelay(20);
    std::vector<TDLMSReadWriteObject> items{Item(7, kLoadProfile, 2), Item(3, kVoltage, 2)};
    Bytes result;
    auto stopper = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        c.SetAbort(true);
        // The stopper returns the moment it set the flag, so the time measured runs from the stop
        // to the end of the GET.
        return std::chrono::steady_clock::now();
    });
    const Expected outcome = Outcome([&] { c.Get(items, result); });
    const auto ended = std::chrono::steady_clock::now();
    const auto stopped = stopper.get();
    EXPECT_TRUE(outcome.raised);
    EXPECT_EQ(outcome.message, "");
    // Far below the 20 s response time-out, with room for a loaded machine.
    EXPECT_LT(ended - stopped, std::chrono::seconds(3));
    EXPECT_EQ(c.RetryCount, 0);
    // The count and no entry: the stop writes no error record.
    EXPECT_EQ(result, (Bytes{0x02}));

    // LinkOutOfStep reports that a reply may still be arriving on the interrupted link.
    EXPECT_TRUE(c.LinkOutOfStep());
    // The flag stays until the next operation clears it.
    EXPECT_EQ(Outcome([&] { c.Get(items, result); }).message, "");
    c.SetAbort(false);
    s.meter.faults().SetFrameDelay(0);
    std::vector<TDLMSReadWriteObject> one{Item(3, kVoltage, 2)};
    c.Get(one, result);
    // If the read fails, the error text after the count is shown in the failure message.
    EXPECT_EQ(result, WithCount({s.meter.AttributeValue(3, ToObis(kVoltage), 2)})) << ErrorText(Bytes(result.begin() + 1, result.end()));
    // The link stopped half-way was taken down and set up again first: the
    // meter may still have been sending the reply that was stopped.
    EXPECT_FALSE(c.LinkOutOfStep());
    // A second association proves the link was set up again before the read.
    EXPECT_EQ(s.meter.stats().associations, 2u);
}

// A connected client turns not-alive once idle longer than the inactivity time-out, and after a
// disconnect a GET associates again.
TEST(DlmsClient, IdleClientCountsAsNotAliveAndReconnectsOnUse) {
    TcpSession s;
    TDLMS& c = s.Client();
    EXPECT_EQ(c.IsAlive(), -1);
    c.Connect();
    EXPECT_EQ(c.IsAlive(), 1);
    // The time-out is read at every call: shorter than the pause now.
    s.profile.InactivityTimeout = 50;
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    // After 120 ms of pause against a 50 ms time-out, IsAlive gives 0: associated but idle.
    EXPECT_EQ(c.IsAlive(), 0);
    c.Disconnect();  // what the main window's timer does
    EXPECT_EQ(c.IsAlive(), -1);
    std::vector<TDLMSReadWriteObject> items{Item(3, kVoltage, 2)};
    Bytes result;
    c.Get(items, result);
    EXPECT_EQ(result, WithCount({s.meter.AttributeValue(3, ToObis(kVoltage), 2)}));
    // Two associations: the first Connect and the one the GET made on demand.
    EXPECT_EQ(s.meter.stats().associations, 2u);
}

// Error texts and traces use the active language file, and the translated time-out text still
// leads to a reconnect.
TEST(DlmsClient, ErrorTextsFollowTheActiveLanguage) {
    TempDir dir;
    // A minimal language file that names only the interface texts this test needs.
    WriteTextFile(dir.file("de.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<doc app=\"ulvet-dlms\" id=\"language\" ver=\"1.0\" name=\"Deutsch\">\n"
                  "  <Interface><PortErrorText text=\"Portfehler\"/><ReadTimeoutText text=\"Zeitablauf\"/>\n"
                  "  <AccessErrorText text=\"Zugriffsfehler\"/><ObjectUndefinedText text=\"Objekt unbekannt\"/>\n"
                  "  <DLMSErrorText text=\"DLMS-Fehler\"/><ReconnectText text=\"neu verbinden\"/></Interface>\n"
                  "</doc>\n");
    // LanguageScope activates the language named "Deutsch" from the temporary directory.
    LanguageScope language(dir.path(), "Deutsch");
    TcpSession s;
    s.profile.ResponseTimeout = 100;
    s.host.traceDlms = true;
    TDLMS& c = s.Client();
    std::vector<TDLMSReadWriteObject> items{Item(1, kUndefined, 2)};
    Bytes result;
    c.Get(items, result);
    // The access error and the object text are both translated.
    EXPECT_EQ(ErrorText(SplitEntries(result, 1)[0]), "Zugriffsfehler: Objekt unbekannt");
    // The translated time-out still leads to the reconnect.
    s.meter.faults().DropReceivedFrame(1);
    // One attempt sends the lost request straight to the DLMS reconnect, with no link repeat in
    // between.
    s.profile.RepeateAttempts = 1;
    std::vector<TDLMSReadWriteObject> get{Item(3, kVoltage, 2)};
    c.Get(get, result);
    EXPECT_EQ(c.RetryCount, 1);
    // The trace line uses the translated texts, with the error label and the reconnect word in
    // capitals.
    EXPECT_TRUE(s.host.Logged("-DLMS-FEHLER- Portfehler: Zeitablauf => NEU VERBINDEN"));
}

// Reads attribute 2 of the association object and decodes it into an object list, then checks that
// a wrong head fails the decode and empties the list.
TEST(DlmsClient, ReadsAndDecodesTheObjectList) {
    TcpSession s;
    TDLMS& c = s.Client();
    std::vector<TDLMSReadWriteObject> items{Item(15, kAssociation, 2)};
    Bytes result;
    c.Get(items, result);
    size_t pos = 0;
    // ReadLength moves pos past the item count that starts the result, so decoding starts at the
    // value itself.
    ReadLength(result, pos);
    TDLMSObjectList list;
    TDLMS::DecodeObjectList(result, pos, list);
    // The decode must consume the value exactly, with nothing left over.
    EXPECT_EQ(pos, result.size());
    ASSERT_GT(list.Count(), 20u);
    const uint8_t clock[6] = {0, 0, 1, 0, 0, 255};
    // The clock is looked up by its logical name and class 8; it must be listed with nine
    // attribute access entries.
    const TDLMSObjectElement* element = list.FindObjectElement(clock, 8);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetClassId(), 8);
    EXPECT_EQ(element->GetAttributeAccessCount(), 9);

    // A structure where the array belongs: the list ends empty.
    const Bytes notAnArray = {0x02, 0x00};
    pos = 0;
    // The list is filled from the first decode, so an empty count afterwards shows that the failed
    // decode cleared it.
    EXPECT_EQ(Failure([&] { TDLMS::DecodeObjectList(notAnArray, pos, list); }), "Decode Error: ARRAY");
    EXPECT_EQ(list.Count(), 0u);
}

// Destroying a profile element that owns a connected client sends the DISC, even with the stop
// flag still set.
TEST(DlmsClient, DestroyingTheProfileClosesItsLink) {
    TcpSession s;
    auto profile = std::make_unique<TProfileElement>();
    // Only the settings part of the session's profile is copied into the new element.
    static_cast<TProfileSettings&>(*profile) = static_cast<const TProfileSettings&>(s.profile);
    // The client is given the new profile, so it reads that element's settings.
    profile->DLMS.reset(new TDLMS(profile.get()));
    profile->DLMS->Connect();
    profile->DLMS->SetAbort(true);  // a stop left set must not keep the DISC from going out
    // No DISC yet: the link is still up after the connect.
    EXPECT_EQ(s.meter.stats().disc, 0u);
    profile.reset();
    // The meter takes the DISC on its own thread: wait for it (the deadline is only a safety net).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls every millisecond until the meter counts the DISC; the five-second deadline only
    // bounds the wait.
    while (s.meter.stats().disc == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(s.meter.stats().disc, 1u);
    // The host's last activity step must be 0 after the teardown.
    EXPECT_TRUE(s.host.ActivitySteps().size() > 0 && s.host.ActivitySteps().back() == 0);
}

// The meter sends one frame with a wrong sequence number; the client polls for it again and the
// read still gives both values.
TEST(DlmsClient, FrameWithAWrongSequenceNumberIsPolledAgain) {
    TcpSession s;
    s.profile.ResponseTimeout = 200;
    TDLMS& c = s.Client();
    c.Connect();
    // HDLC tracing is turned on after the connect, so only the GET's frames are logged.
    s.host.traceHdlc = true;
    s.meter.faults().WrongSequence(1);
    std::vector<TDLMSReadWriteObject> items{Item(1, kManyValues, 2), Item(3, kVoltage, 2)};
    Bytes result;
    c.Get(items, result);
    EXPECT_EQ(result, WithCount({s.meter.AttributeValue(1, ToObis(kManyValues), 2),
                                 s.meter.AttributeValue(3, ToObis(kVoltage), 2)}));
}

// A receive buffer smaller than the association offers makes replies that do not fit be refused
// with an error, not cut; a bound on block transfers ends that item with an error while the next
// item keeps its place.
TEST(DlmsClient, LongRepliesAreRefusedNotCut) {
    meter_sim::MeterConfig config;
    config.profileRows = 200;
    TcpSession s(config);
    // The receive buffer is made for 100 bytes; the association then offers
    // 1024, so the meter's replies do not fit.
    s.profile.CosemRxBufSize = 100;
    TDLMS& c = s.Client();
    s.profile.CosemRxBufSize = 1024;
    std::vector<TDLMSReadWriteObject> items{Item(1, kManyValues, 2)};
    Bytes result;
    c.Get(items, result);
    EXPECT_EQ(ErrorText(SplitEntries(result, 1)[0]), "Response error: Incorrect");
    // The refusal triggers one reconnect, and the second read is refused as well.
    EXPECT_EQ(c.RetryCount, 1);  // read once more after a reconnect, refused again
    // Resetting the session's client makes the next Client call build a new one with the new
    // settings.
    s.client.reset();

    // A block transfer above the bound ends the item with an error record;
    // the next item keeps its place.
    s.profile.CosemRxBufSize = 256;
    TDLMS& bounded = s.Client();
    // MaxTransferSize caps how much one block-transferred value may grow to.
    bounded.MaxTransferSize = 4000;
    std::vector<TDLMSReadWriteObject> two{Item(7, kLoadProfile, 2), Item(3, kVoltage, 2)};
    bounded.Get(two, result);
    const std::vector<Bytes> entries = SplitEntries(result, 2);
    EXPECT_EQ(ErrorText(entries[0]), "Buffer error: Overflow");
    EXPECT_EQ(entries[1], s.meter.AttributeValue(3, ToObis(kVoltage), 2));
    // The overflow is recorded for the item alone and causes no reconnect.
    EXPECT_EQ(bounded.RetryCount, 0);
}

// A value in blocks whose head tells its size (rows of one size) takes one
// buffer of that size, not a growing one and its copies; a transfer refused
// at the bound gives its room back.
TEST(DlmsClient, AValueInBlocksTakesTheRoomItsHeadAnnounces) {
    // With 40000 rows of 38 bytes the value is 1520004 bytes, head included.
    meter_sim::MeterConfig config;
    config.profileRows = 40000;  // 1.5 MB
    // Frames of 2030 bytes in both directions and the largest COSEM buffer keep the number of
    // exchanges low.
    config.maxInfoTx = config.maxInfoRx = 2030;
    TcpSession s(config);
    s.profile.HDLCTxBufSize = s.profile.HDLCRxBufSize = 2030;
    s.profile.CosemRxBufSize = 65535;
    TDLMS& c = s.Client();
    std::vector<TDLMSReadWriteObject> items{Item(7, kLoadProfile, 2)};
    Bytes result;
    c.Get(items, result);
    // 1 count byte, 4 bytes of array head and 40000 × 38 row bytes, 1520005 in all.
    ASSERT_EQ(result.size(), 1 + 4 + 40000 * 38u);  // count, array head, rows
    // EntrySize from offset 1 must cover everything after the count.
    EXPECT_EQ(EntrySize(result, 1), result.size() - 1);
    // Capacity equal to size shows the buffer was allocated once at the announced size, without
    // growth slack.
    EXPECT_EQ(result.capacity(), result.size());

    // 1200000 is below the 1520004 bytes the head announces, so the transfer is refused.
    c.MaxTransferSize = 1200000;
    c.Get(items, result);
    EXPECT_EQ(ErrorText(SplitEntries(result, 1)[0]), "Buffer error: Overflow");
    // After the refusal the result's capacity is below 64 KiB: the large buffer was given back.
    EXPECT_LT(result.capacity(), 65536u);
}

// When the meter's receive limit cannot hold a first block, SET and ACTION refuse the item locally
// and send nothing.
TEST(DlmsClient, BlocksThatCannotCarryDataAreNotSent) {
    meter_sim::MeterConfig config;
    config.maxReceivePdu = 20;  // below the 25 bytes a first block needs
    TcpSession s(config);
    s.UseManagement("12345678");
    TDLMS& c = s.Client();
    Bytes value = {0x09, 0x20};
    // A 34-byte value: a two-byte head followed by 32 bytes.
    value.resize(2 + 32, 0x11);
    std::vector<TDLMSReadWriteObject> set{Item(1, kOctets, 2, {}, value)};
    Bytes result;
    c.Set(set, result);
    EXPECT_EQ(ErrorText(SplitEntries(result, 1)[0]), "Set error: PDU size too short");
    std::vector<TDLMSReadWriteObject> action{Item(11, kSpecialDays, 1, {}, value)};
    c.Action(action, result);
    EXPECT_EQ(ErrorText(SplitEntries(result, 1)[0]), "Action error: PDU size too short");
    // The only APDU the meter saw is the association made on demand by the SET.
    EXPECT_EQ(s.meter.stats().apdus, 1u);  // the association only
}

// What the window reads of a client: its snapshot of the association and the
// link, its counters and their reset, and settings it is rebound to.
TEST(DlmsClient, WhatTheWindowReadsAndRebinds) {
    // The association snapshot and the counters the window reads, their reset, and rebinding the
    // client to another profile.
    TcpSession s;
    s.profile.ResponseTimeout = 200;
    s.host.traceHdlc = true;
    TDLMS& c = s.Client();
    const TAssociationSnapshot before = c.AssociationSnapshot();
    EXPECT_EQ(before.Alive, -1);
    // Before any association, the snapshot shows not alive and a response result of 1.
    EXPECT_EQ(before.Response.Result, 1);
    c.Connect();
    const TAssociationSnapshot a = c.AssociationSnapshot();
    EXPECT_EQ(a.Alive, 1);
    EXPECT_EQ(a.Request.MaxPDU, 256);
    EXPECT_EQ(a.Response.Result, 0);
    EXPECT_EQ(a.Response.VAAName, 7);
    EXPECT_EQ(a.SentClient, 16);
    EXPECT_EQ(a.SentServerUpper, 1);
    EXPECT_EQ(a.ReceivedClient, 16);
    EXPECT_EQ(a.ReceivedServerUpper, 1);
    EXPECT_EQ(a.ProposedMaxInfoTx, 128);
    EXPECT_EQ(a.ProposedMaxInfoRx, 128);
    // The peer's limits are only required to reach the client's 128-byte proposals.
    EXPECT_GE(a.PeerMaxInfoTx, 128);
    EXPECT_GE(a.PeerMaxInfoRx, 128);

    // A lost reply: the link repeats; the reset clears both counters.
    s.meter.faults().DropSentFrame(1);
    std::vector<TDLMSReadWriteObject> items{Item(3, kVoltage, 2)};
    Bytes result;
    c.Get(items, result);
    TClientCounters counters = c.Counters();
    EXPECT_TRUE(counters.HasLink);
    EXPECT_GE(counters.RepeatCount, 1);
    EXPECT_EQ(counters.RetryCount, 0);
    // RetryCount is set by hand so the reset is seen to clear a non-zero value too.
    c.RetryCount = 3;
    c.ResetCounters();
    counters = c.Counters();
    EXPECT_EQ(counters.RepeatCount, 0);
    EXPECT_EQ(counters.RetryCount, 0);

    // Rebound to other settings, the client and its link read only those: the
    // next association is the management client's, with its password.
    c.Disconnect();
    // other is a copy of the session's settings, changed to client address 1 with a password
    // association.
    TProfileElement other;
    static_cast<TProfileSettings&>(other) = static_cast<const TProfileSettings&>(s.profile);
    other.ClientAddress = 1;
    other.Authentication = 1;
    other.AssociationPassword = "12345678";
    c.RebindSettings(&other);
    // Changing the session's port to 1 would break a connect that still read it, so the connect
    // below succeeding shows the client reads only other.
    s.profile.IPPort = 1;  // no longer read
    s.host.Clear();
    c.Connect();
    // The SNRM prefix differs from the default one, and the request now carries a password.
    EXPECT_TRUE(s.host.Logged("HDLC -> 7E A0 20 03 03 93"));
    EXPECT_TRUE(c.AssociationSnapshot().Request.PasswordPresent);
    EXPECT_EQ(c.AssociationSnapshot().SentClient, 1);
    c.Disconnect();
    // other is destroyed before the session's client at the end of the test, so the client is
    // pointed back at the session's profile first.
    c.RebindSettings(&s.profile);
}
