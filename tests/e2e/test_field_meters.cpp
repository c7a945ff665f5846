// Sessions with meters that behave as some deployed meters do: one that
// counts the poll closing every reply as a frame it received, and one that
// sends a row more after the array of a selective profile read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../model/Model_test_util.h"
#include "Dlmsprofilegeneric.h"
#include "E2e_support.h"
#include "Hdlc.h"
#include "Profile_access.h"

using namespace e2e;

namespace {

size_t CountLogged(const TestHost& host, const std::string& part) {
    size_t n = 0;
    for (const TestHost::Line& line : host.Lines())
        if (line.text.find(part) != std::string::npos) ++n;
    return n;
}

}  // namespace

// The HDLC lines of the trace, in order.
std::vector<std::string> HdlcLines(const TestHost& host) {
    std::vector<std::string> lines;
    for (const TestHost::Line& line : host.Lines())
        if (line.text.rfind("HDLC ", 0) == 0) lines.push_back(line.text);
    return lines;
}

// Whether the lines hold these in this order (each a prefix of a line).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    size_t k = 0;
    for (const std::string& line : lines)
        if (k < expected.size() && line.rfind(expected[k], 0) == 0) ++k;
    return k == expected.size();
}

// Association, the object list in several frames, a profile in blocks, a
// selective read, SET, ACTION, the release and a second association, with a
// meter that counts the poll closing every reply as a frame it received: its
// N(R) runs ahead of the client's V(S), while it checks the client's N(S)
// against its true count and drops a frame numbered otherwise without a word.
TEST(E2eFieldMeters, WholeSessionWithAMeterThatCountsTheClosingPoll) {
    TcpSession s;
    s.host.traceHdlc = true;
    s.host.traceDlms = true;
    s.meter.faults().SetCountPolls(true);

    // The public client (16: 0x21; server 1: 0x03). After the AARQ the poll
    // (N(R) 1) is answered with N(R) 2; the GET of the object list still goes
    // out as N(S) 1 with N(R) 1, and the segments of the reply acknowledge it
    // with N(R) 3.
    s.Dlms().Connect();
    EXPECT_EQ(s.Dlms().AssociationState, 2);
    ReadObjectList(s);
    ASSERT_GT(s.profile.ObjectList.Count(), 20);
    const std::vector<std::string> lines = HdlcLines(s.host);
    EXPECT_TRUE(InOrder(lines, {
                                   "HDLC -> 7E A0 2B 03 21 10",        // AARQ
                                   "HDLC <- 7E A0 ",                   // AARE
                                   "HDLC -> 7E A0 07 03 21 31 17 87 7E",
                                   "HDLC <- 7E A0 07 21 03 51 11 42 7E",
                                   "HDLC -- the meter counted the closing poll: N(R)=2, V(S)=1, polls counted 1",
                                   "HDLC -> 7E A0 19 03 21 32",        // GET
                                   "HDLC <- 7E A8 ",                   // first segment
                                   "HDLC -> 7E A0 07 03 21 51 11 E4 7E",
                                   "HDLC <- 7E A8 ",
                                   "HDLC -> 7E A0 07 03 21 71 13 C5 7E",
                                   "HDLC <- 7E A0 0C 21 03 76",        // last segment
                                   // The closing poll is answered by an I frame
                                   // without information that counts it: N(S) 4,
                                   // N(R) 4 = V(S) 2 + 2.
                                   "HDLC -> 7E A0 07 03 21 91 1D 22 7E",
                                   "HDLC <- 7E A0 07 21 03 98 DC 19 7E",
                                   "HDLC -- the meter counted the closing poll: N(R)=4, V(S)=2, polls counted 2",
                                   // The next block's GET: N(S) 2, N(R) 5.
                                   "HDLC -> 7E A0 13 03 21 B4",
                                   "HDLC <- 7E A8 89 21 03 BA",
                               }))
        << ::testing::PrintToString(lines);
    s.Dlms().Disconnect();

    // The management client: the object list again, the load profile by
    // entry in blocks, a selective read by range, SET, ACTION, the release.
    s.UseManagement();
    ReadObjectList(s);
    ASSERT_GT(s.profile.ObjectList.Count(), 20);
    TDLMSObject& profile = ObjectOf(*Find(s.profile, kLoadProfile, 7));
    ASSERT_EQ(ReadAttributes(s.Dlms(), profile, {3})[0], "");
    const std::vector<Bytes> rows = Get(s.Dlms(), {AttributeItem(profile, 2, dlms_test::EntryDescriptor(1, 40, 1, 6))});
    EXPECT_EQ(DecodeEntry(profile, 2, rows[0]), "");
    EXPECT_EQ(AttributeAs<TDLMSDataType>(profile.GetAttributeValue(2))->Items.size(), 40u);
    std::vector<TDLMSDataType>& columns = AttributeAs<TDLMSDataType>(profile.GetAttributeValue(3))->Items;
    const TBytes byRange = RangeDescriptor({2024, 1, 2, 10, 0, 0, 0}, {2024, 1, 2, 12, 15, 0, 0}, columns, TColumnBits(0));
    const std::vector<Bytes> range = Get(s.Dlms(), {AttributeItem(profile, 2, byRange)});
    EXPECT_EQ(DecodeEntry(profile, 2, range[0]), "");
    EXPECT_GT(AttributeAs<TDLMSDataType>(profile.GetAttributeValue(2))->Items.size(), 0u);

    EXPECT_EQ(Set(s.Dlms(), {dlms_test::Item(1, kU16, 2, {}, {0x12, 0x04, 0xD2})}), std::vector<Bytes>{{0x00}});
    EXPECT_EQ(s.meter.AttributeValue(1, kU16, 2), (Bytes{0x12, 0x04, 0xD2}));
    TDLMSObject& clock = ObjectOf(*Find(s.profile, kClock, 8));
    EXPECT_EQ(RunMethod(s.Dlms(), clock, 1), "");
    EXPECT_EQ(s.meter.MeterTime(), *meter_sim::ParseLocalTime("2024-03-15 10:15:00"));
    s.Dlms().Disconnect();
    EXPECT_TRUE(s.host.Logged("DLMS <- E6 E7 00 63"));

    // A second association on a new link starts the count again.
    s.Dlms().Connect();
    EXPECT_EQ(s.Dlms().AssociationState, 2);
    EXPECT_EQ(s.Dlms().HDLC->PollsCounted(), 1);
    EXPECT_EQ(ReadAttributes(s.Dlms(), clock, {2})[0], "");
    s.Dlms().Disconnect();

    // Not one frame repeated, not one reconnect: every frame the client sent
    // carried the numbers the meter expected.
    EXPECT_EQ(s.Dlms().HDLC->RepeatCount, 0);
    EXPECT_EQ(s.Dlms().RetryCount, 0);
    EXPECT_EQ(s.meter.stats().associations, 3u);
    EXPECT_EQ(CountLogged(s.host, "the meter counted the closing poll"), CountLogged(s.host, "DLMS <- "));
}

// The meter sends one row more than the array of a selective read declares:
// the client keeps the array, so the page decodes the rows it asked for, and
// the next entry of the same call keeps its place.
TEST(E2eFieldMeters, SurplusRowAfterASelectiveProfileRead) {
    for (uint32_t rows : {3u, 12u}) {  // in one reply, and in blocks
        TcpSession s;
        s.host.traceDlms = true;
        s.meter.faults().SetSurplusRow(true);
        ReadObjectList(s);
        TDLMSObject& profile = ObjectOf(*Find(s.profile, kLoadProfile, 7));
        ASSERT_EQ(ReadAttributes(s.Dlms(), profile, {3})[0], "");
        // Entries 1 to `rows`, columns clock, status and A+: 23 bytes a row.
        const std::vector<Bytes> entries =
            Get(s.Dlms(), {AttributeItem(profile, 2, dlms_test::EntryDescriptor(1, rows, 1, 3)),
                           dlms_test::Item(3, kVoltage, 2)});
        EXPECT_EQ(entries[0].size(), 2 + 23 * rows) << rows;
        EXPECT_EQ(DecodeEntry(profile, 2, entries[0]), "") << rows;
        EXPECT_EQ(AttributeAs<TDLMSDataType>(profile.GetAttributeValue(2))->Items.size(), rows) << rows;
        EXPECT_EQ(entries[1], s.meter.AttributeValue(3, kVoltage, 2)) << rows;
        EXPECT_TRUE(s.host.Logged("DLMS -- 23 bytes after the value dropped")) << rows;
        EXPECT_EQ(s.Dlms().RetryCount, 0) << rows;
    }
}
