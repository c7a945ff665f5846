// The meter's own building blocks: A-XDR, calendar arithmetic, logical
// names, frame cutting.

#include <gtest/gtest.h>

#include "Meter_sim.h"
#include "Sim_axdr.h"
#include "Sim_hdlc.h"
#include "Sim_time.h"
#include "Test_client.h"

using namespace meter_sim;
using simtest::H;
using simtest::HexOf;

// Builds one structure holding one value of each type the encoder supports, 19 in all, so the
// count after tag 02 is 13. The 3-bit bit string fits in the single byte A0, and the Raw values
// (float, date, time) are written as their tag plus their bytes with no length.
TEST(Axdr, EncodesEveryType) {
    Value v = Value::Struct({
        Value::Null(), Value::Bool(true), Value::BitString(Bytes{0xA0}, 3), Value::I32(-2), Value::U32(0x01020304),
        Value::Octets(Bytes{1, 2}), Value::Visible("AB"), Value::Int(kBcd, 0x12), Value::I8(-1), Value::I16(-2),
        Value::U8(200), Value::U16(0xABCD), Value::Int(kLong64, -1), Value::Int(kLong64Unsigned, 0x0102030405060708),
        Value::Enum(7), Value::Raw(kFloat32, Bytes{0x3F, 0x80, 0, 0}), Value::Raw(kDate, Bytes{0x07, 0xE8, 1, 2, 3}),
        Value::Raw(kTime, Bytes{1, 2, 3, 4}), Value::Array({Value::U8(1), Value::U8(2)}),
    });
    EXPECT_EQ(HexOf(Encode(v)),
              "02 13 00 03 01 04 03 A0 05 FF FF FF FE 06 01 02 03 04 09 02 01 02 0A 02 41 42 0D 12 0F FF 10 FF FE"
              " 11 C8 12 AB CD 14 FF FF FF FF FF FF FF FF 15 01 02 03 04 05 06 07 08 16 07 17 3F 80 00 00"
              " 1A 07 E8 01 02 03 1B 01 02 03 04 01 02 11 01 11 02");
    // Decoding the same bytes must give back an equal value, and AtEnd confirms that no byte was
    // left unread.
    Bytes b = Encode(v);
    Reader r(b);
    EXPECT_EQ(Decode(r), v);
    EXPECT_TRUE(r.AtEnd());
}

TEST(Axdr, LengthForms) {
    // Up to 127 the length is a single byte; above that, 0x80 plus a count of big-endian bytes
    // follows. For example, 70000 = 0x011170 needs three bytes, giving 83 01 11 70.
    for (auto [n, hex] : std::vector<std::pair<size_t, const char*>>{
             {0, "00"}, {127, "7F"}, {128, "81 80"}, {255, "81 FF"}, {256, "82 01 00"}, {70000, "83 01 11 70"}}) {
        Bytes b;
        PutLength(b, n);
        EXPECT_EQ(HexOf(b), hex);
        Reader r(b);
        EXPECT_EQ(r.Length(), n);
        // LengthSize must predict exactly how many bytes PutLength wrote.
        EXPECT_EQ(LengthSize(n), b.size());
    }
}

TEST(Axdr, DecodingIsBounded) {
    const char* bad[] = {
        "01 82 FF FF",        // 65535 elements in no bytes
        "02 05 11 01",        // structure cut short
        "09 81",              // length cut short
        "09 85 00 00 00 00 01",  // length of five bytes
        "07",                 // no such type
        "06 00 00",           // double-long-unsigned cut short
        "13 00",              // compact array: not served
        "",
    };
    // Every input is cut short, names an unknown or unsupported tag, or announces more than it
    // holds, and each must end in DecodeError.
    for (const char* hex : bad) {
        Bytes b = H(hex);
        Reader r(b);
        EXPECT_THROW(Decode(r), DecodeError) << hex;
    }
    // Nesting: 20 arrays of one element.
    Bytes deep;
    // The 20 nested arrays end in a complete unsigned8, so the input is well formed and only a
    // nesting limit can refuse it.
    for (int i = 0; i < 20; ++i) deep.insert(deep.end(), {0x01, 0x01});
    deep.insert(deep.end(), {0x11, 0x00});
    Reader r(deep);
    EXPECT_THROW(Decode(r), DecodeError);
}

TEST(Calendar, DateTimeBytes) {
    // Zero seconds is 1970-01-01 00:00:00 (07 B2 is 1970), a Thursday, so the day-of-week byte is
    // 4; the hundredths byte is written as 00.
    EXPECT_EQ(HexOf(EncodeDateTime(0, 0, 0)), "07 B2 01 01 04 00 00 00 00 00 00 00");             // Thursday
    // One second earlier is 1969-12-31 23:59:59. A deviation of -60 is written as big-endian two's
    // complement, FF C4, and the third argument becomes the last byte.
    EXPECT_EQ(HexOf(EncodeDateTime(-1, -60, 0x80)), "07 B1 0C 1F 03 17 3B 3B 00 FF C4 80");       // Wednesday
    EXPECT_EQ(HexOf(EncodeDateTime(*ParseLocalTime("2024-02-29 23:59:58"), 0x7FFF, 0)),
              "07 E8 02 1D 04 17 3B 3A 00 7F FF 00");
    // 2100 is not a leap year, and its 1 March (08 34 is 2100) falls on a Monday, day 01.
    EXPECT_EQ(HexOf(EncodeDateTime(*ParseLocalTime("2100-03-01"), 0, 0)), "08 34 03 01 01 00 00 00 00 00 00 00");
    // An impossible date, an impossible month or free text gives an empty optional rather than a
    // normalized time.
    EXPECT_FALSE(ParseLocalTime("2023-02-29 00:00:00"));
    EXPECT_FALSE(ParseLocalTime("2024-13-01"));
    EXPECT_FALSE(ParseLocalTime("yesterday"));
    // Deviation bytes 80 00 map to kDeviationUnspecified, and LocalSeconds reads back the same
    // local time as the parse.
    DateTimeFields f = SplitDateTime(H("07 E8 02 1D 04 17 3B 3A 00 80 00 00"));
    EXPECT_EQ(f.deviation, kDeviationUnspecified);
    EXPECT_EQ(LocalSeconds(f), ParseLocalTime("2024-02-29 23:59:58"));
}

TEST(LogicalName, ParsedAndPrinted) {
    // The dash-colon form, a star before the last group, and six dotted groups all print in
    // dash-colon-dot form. Too few or too many groups, a group above 255, empty text or non-digits
    // throw invalid_argument.
    EXPECT_EQ(ObisText(ParseObis("1-0:1.8.0.255")), "1-0:1.8.0.255");
    EXPECT_EQ(ObisText(ParseObis("0-0:1.0.0*255")), "0-0:1.0.0.255");
    EXPECT_EQ(ObisText(ParseObis("1.0.99.1.0.255")), "1-0:99.1.0.255");
    for (const char* bad : {"1-0:1.8.0", "1-0:1.8.0.256", "1-0:1.8.0.255.1", "", "a-b:c.d.e.f", "1--0:1.8.0.255"})
        EXPECT_THROW(ParseObis(bad), std::invalid_argument) << bad;
}

TEST(Frames, SplitterFindsFramesInAStream) {
    Bytes ua = simtest::MakeFrame(Bytes{0x03}, 16, 0x73, Bytes());
    Bytes rr = simtest::MakeFrame(Bytes{0x03}, 16, 0x31, Bytes());
    FrameSplitter s;
    // Noise, two frames sharing one flag, a start that is no frame.
    Bytes stream = H("00 FF 7E 7E");
    // Dropping the last byte of ua removes its closing flag, so the opening flag of rr must serve
    // as both end and start.
    stream.insert(stream.end(), ua.begin(), ua.end() - 1);
    stream.insert(stream.end(), rr.begin(), rr.end());
    Bytes tail = H("7E A0 02 7E");
    stream.insert(stream.end(), tail.begin(), tail.end());
    // Fed one byte at a time.
    std::vector<Bytes> found;
    for (uint8_t b : stream) {
        // Feeding single bytes checks that frames spanning many Feed calls are still found. Next
        // is drained after every byte, since any byte may complete a frame.
        s.Feed(&b, 1);
        while (std::optional<Bytes> f = s.Next()) found.push_back(*f);
    }
    ASSERT_EQ(found.size(), 2u);
    // Frames come back without their flags, so the expected bodies drop the first and last byte.
    EXPECT_EQ(HexOf(found[0]), HexOf(Bytes(ua.begin() + 1, ua.end() - 1)));
    EXPECT_EQ(HexOf(found[1]), HexOf(Bytes(rr.begin() + 1, rr.end() - 1)));
    // The leading 00 FF and the rejected tail start count as dropped; the check is only a lower
    // bound.
    EXPECT_GE(s.DroppedBytes(), 3u);
}

TEST(Frames, ParseStatus) {
    auto body = [](Bytes f) { return Bytes(f.begin() + 1, f.end() - 1); };
    ClientFrame out;
    // Server bytes 02 23 form a two-byte address: each byte shifted right by one gives upper 1 and
    // lower 0x11, and the set low bit of 23 ends the address.
    Bytes ok = body(simtest::MakeFrame(Bytes{0x02, 0x23}, 16, 0x10, H("E6 E6 00 62 00")));
    ASSERT_EQ(ParseClientFrame(ok.data(), ok.size(), out), ParseStatus::Ok);
    EXPECT_EQ(out.serverUpper, 1);
    EXPECT_EQ(out.serverLower, 0x11);
    EXPECT_EQ(out.serverSize, 2);
    EXPECT_EQ(out.client, 16);
    EXPECT_EQ(HexOf(out.info), "E6 E6 00 62 00");

    Bytes badFcs = ok;
    badFcs.back() ^= 1;
    EXPECT_EQ(ParseClientFrame(badFcs.data(), badFcs.size(), out), ParseStatus::BadFcs);
    // A three-byte server address is refused even though MakeFrame gave it a correct FCS.
    Bytes three = body(simtest::MakeFrame(Bytes{0x02, 0x02, 0x23}, 16, 0x93, Bytes()));
    EXPECT_EQ(ParseClientFrame(three.data(), three.size(), out), ParseStatus::BadAddress);
    Bytes evenClient = body(simtest::MakeFrame(Bytes{0x03}, 16, 0x93, Bytes()));
    evenClient[3] = 0x20;  // client address without its end bit
    // The FCS is recomputed and stored low byte first, so that only the address, not the checksum,
    // is wrong.
    uint16_t fcs = Fcs16(evenClient.data(), evenClient.size() - 2);
    evenClient[evenClient.size() - 2] = static_cast<uint8_t>(fcs);
    evenClient[evenClient.size() - 1] = static_cast<uint8_t>(fcs >> 8);
    EXPECT_EQ(ParseClientFrame(evenClient.data(), evenClient.size(), out), ParseStatus::BadAddress);
}

TEST(FaultSwitches, CountDownOnce) {
    Faults f;
    // The countdown fires on the third call only, then stays off.
    f.DropReceivedFrame(3);
    EXPECT_FALSE(f.TakeDropReceived());
    EXPECT_FALSE(f.TakeDropReceived());
    EXPECT_TRUE(f.TakeDropReceived());
    EXPECT_FALSE(f.TakeDropReceived());
    // CutAtBlock fires only for the named block number and only once.
    f.CutAtBlock(2);
    EXPECT_FALSE(f.TakeCutAtBlock(1));
    EXPECT_TRUE(f.TakeCutAtBlock(2));
    EXPECT_FALSE(f.TakeCutAtBlock(2));
    f.CorruptFcs(1);
    f.SetSilent(true);
    // Clear resets both the pending counters and the silent switch.
    f.Clear();
    EXPECT_FALSE(f.TakeCorruptFcs());
    EXPECT_FALSE(f.Silent());
}

TEST(ProfileRows, ComputedFromTheIndex) {
    MeterConfig c;
    // Rows are computed from the index alone: row 9 comes 9 × 15 minutes = 2 h 15 min after row 0
    // at 2024-01-01 00:00.
    ProfileRow r0 = LoadProfileRow(c, 0), r9 = LoadProfileRow(c, 9);
    EXPECT_EQ(r0.time, *ParseLocalTime("2024-01-01 00:00:00"));
    EXPECT_EQ(r9.time, *ParseLocalTime("2024-01-01 02:15:00"));
    EXPECT_EQ(r0.activeImport, 1000000u);
    EXPECT_EQ(r9.activeImport, 1000000u + 125u * 9 + 3u);
    // Strict growth is checked across the first 1001 rows.
    for (uint32_t i = 0; i < 1000; ++i)
        EXPECT_LT(LoadProfileRow(c, i).activeImport, LoadProfileRow(c, i + 1).activeImport);  // energy only grows
}
