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

using namespace e2e;

namespace {

size_t CountLogged(const TestHost& host, const std::string& part) {
    size_t n = 0;
    for (const TestHost::Line& line : host.Lines())
        if (line.text.find(part) != std::string::npos) ++n;
    return n;
}

}  // namespace

// Association, the object list, a profile in blocks, SET, ACTION and the
// release, with the meter expecting after every reply an I frame numbered
// one above what the client has sent.
TEST(E2eFieldMeters, WholeSessionWithAMeterThatCountsTheClosingPoll) {
    TcpSession s;
    s.host.traceHdlc = true;
    s.host.traceDlms = true;
    s.meter.faults().SetCountPolls(true);

    // The public client's association, as seen on the wire of such a meter:
    // after the AARQ, one I frame sent, the client's poll (N(R) 1) is answered
    // with N(R) 2.
    s.Dlms().Connect();
    EXPECT_TRUE(s.host.Logged("HDLC -> 7E A0 07 03 21 31 17 87 7E"));
    EXPECT_TRUE(s.host.Logged("HDLC <- 7E A0 07 21 03 51 11 42 7E"));
    EXPECT_TRUE(s.host.Logged("HDLC -- the meter counted the poll: N(R)=2, V(S) 1 -> 2"));
    EXPECT_EQ(s.Dlms().AssociationState, 2);
    s.Dlms().Disconnect();

    s.UseManagement();
    ReadObjectList(s);
    ASSERT_GT(s.profile.ObjectList.Count(), 20);

    // The load profile, 40 rows by entry in blocks of at most 256 bytes.
    TDLMSObject& profile = ObjectOf(*Find(s.profile, kLoadProfile, 7));
    ASSERT_EQ(ReadAttributes(s.Dlms(), profile, {3})[0], "");
    const std::vector<Bytes> rows = Get(s.Dlms(), {AttributeItem(profile, 2, dlms_test::EntryDescriptor(1, 40, 1, 6))});
    EXPECT_EQ(DecodeEntry(profile, 2, rows[0]), "");
    EXPECT_EQ(AttributeAs<TDLMSDataType>(profile.GetAttributeValue(2))->Items.size(), 40u);

    // SET and ACTION.
    EXPECT_EQ(Set(s.Dlms(), {dlms_test::Item(1, kU16, 2, {}, {0x12, 0x04, 0xD2})}), std::vector<Bytes>{{0x00}});
    EXPECT_EQ(s.meter.AttributeValue(1, kU16, 2), (Bytes{0x12, 0x04, 0xD2}));
    TDLMSObject& clock = ObjectOf(*Find(s.profile, kClock, 8));
    EXPECT_EQ(RunMethod(s.Dlms(), clock, 1), "");
    EXPECT_EQ(s.meter.MeterTime(), *meter_sim::ParseLocalTime("2024-03-15 10:15:00"));

    // The release is answered and taken like every other reply.
    s.Dlms().Disconnect();
    EXPECT_TRUE(s.host.Logged("DLMS <- E6 E7 00 63"));

    // Not one frame repeated, not one reconnect: the poll was counted after
    // every reply, and the next I frame always carried the number expected.
    EXPECT_EQ(s.Dlms().HDLC->RepeatCount, 0);
    EXPECT_EQ(s.Dlms().RetryCount, 0);
    EXPECT_EQ(s.meter.stats().associations, 2u);
    EXPECT_EQ(CountLogged(s.host, "the meter counted the poll"), CountLogged(s.host, "DLMS <- "));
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
