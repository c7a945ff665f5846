// The load profile: computed rows, selective access by entry and by range,
// capture objects, capture and reset, a 10,000-row read.

#include <gtest/gtest.h>

#include "Test_session.h"

using namespace simtest;

namespace {

const char kProfile[] = "01 00 63 01 00 FF";

// Columns of the default load profile.
enum Column { kTime, kStatus, kAPlus, kAMinus, kRPlus, kRMinus };

std::string U32(uint32_t v) {
    return HexOf(Bytes{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                       static_cast<uint8_t>(v)});
}

// Row i of the default profile (2024-01-01 00:00, every 15 minutes, deviation
// -60), encoded by the test itself; rows of January only.
std::string Row(const meter_sim::MeterConfig& c, uint32_t i, const std::vector<Column>& cols) {
    meter_sim::ProfileRow r = meter_sim::LoadProfileRow(c, i);
    char head[16];
    std::snprintf(head, sizeof head, "02 %02X", static_cast<unsigned>(cols.size()));
    std::string s = head;
    for (Column col : cols) {
        switch (col) {
        case kTime: {
            unsigned day = 1 + i / 96, minutes = (i % 96) * 15, dow = (i / 96) % 7 + 1;
            char t[64];
            std::snprintf(t, sizeof t, " 09 0C 07 E8 01 %02X %02X %02X %02X 00 00 FF C4 00", day, dow, minutes / 60,
                          minutes % 60);
            s += t;
            break;
        }
        case kStatus: {
            char t[8];
            std::snprintf(t, sizeof t, " 11 %02X", r.status);
            s += t;
            break;
        }
        case kAPlus: s += " 06 " + U32(r.activeImport); break;
        case kAMinus: s += " 06 " + U32(r.activeExport); break;
        case kRPlus: s += " 06 " + U32(r.reactiveImport); break;
        case kRMinus: s += " 06 " + U32(r.reactiveExport); break;
        }
    }
    return s;
}

std::string Rows(const meter_sim::MeterConfig& c, uint32_t from, uint32_t to, const std::vector<Column>& cols) {
    char head[16];
    std::snprintf(head, sizeof head, "01 %02X", to - from + 1);
    std::string s = head;
    for (uint32_t i = from; i <= to; ++i) s += " " + Row(c, i, cols);
    return s;
}

const std::vector<Column> kAll{kTime, kStatus, kAPlus, kAMinus, kRPlus, kRMinus};

// Entry descriptor: rows and columns, 1-based, 0 = up to the last.
std::string ByEntry(uint32_t from, uint32_t to, uint16_t fromCol, uint16_t toCol) {
    char s[128];
    std::snprintf(s, sizeof s, "02 02 04 06 %s 06 %s 12 %02X %02X 12 %02X %02X", U32(from).c_str(), U32(to).c_str(),
                  fromCol >> 8, fromCol & 0xFF, toCol >> 8, toCol & 0xFF);
    return s;
}

const char kClockColumn[] = "02 04 12 00 08 09 06 00 00 01 00 00 FF 0F 02 12 00 00";
const char kAPlusColumn[] = "02 04 12 00 03 09 06 01 00 01 08 00 FF 0F 02 12 00 00";

// Range descriptor on the capture time; times as 12 date-time bytes.
std::string ByRange(const std::string& from, const std::string& to, const std::string& columns = "01 00") {
    return "01 02 04 " + std::string(kClockColumn) + " 09 0C " + from + " 09 0C " + to + " " + columns;
}

}  // namespace

class Profile : public Session {};

TEST_F(Profile, AttributesDescribeTheBuffer) {
    Start();
    EXPECT_EQ(GetHex(7, kProfile, 3),
              "01 06 02 04 12 00 08 09 06 00 00 01 00 00 FF 0F 02 12 00 00"
              " 02 04 12 00 01 09 06 00 00 60 0A 01 FF 0F 02 12 00 00"
              " 02 04 12 00 03 09 06 01 00 01 08 00 FF 0F 02 12 00 00"
              " 02 04 12 00 03 09 06 01 00 02 08 00 FF 0F 02 12 00 00"
              " 02 04 12 00 03 09 06 01 00 03 08 00 FF 0F 02 12 00 00"
              " 02 04 12 00 03 09 06 01 00 04 08 00 FF 0F 02 12 00 00");
    EXPECT_EQ(GetHex(7, kProfile, 4), "06 00 00 03 84");
    EXPECT_EQ(GetHex(7, kProfile, 5), "16 01");
    EXPECT_EQ(GetHex(7, kProfile, 7), "06 00 00 03 E8");
    EXPECT_EQ(GetHex(7, kProfile, 8), "06 00 00 03 E8");
    // The energy registers show the latest row.
    meter_sim::MeterConfig cfg;
    EXPECT_EQ(GetHex(3, "01 00 01 08 00 FF", 2), "06 " + U32(meter_sim::LoadProfileRow(cfg, 999).activeImport));
    EXPECT_EQ(GetHex(3, "01 00 01 08 00 FF", 3), "02 02 0F 00 16 1E");  // Wh
}

TEST_F(Profile, ALargeObjectListAndAWideProfile) {
    // The meter's own object list, then one with 3000 extra data objects and
    // a profile that captures the first two of them as well.
    Start();
    const Bytes own = c->Get(15, H("00 00 28 00 00 FF"), 2);
    ASSERT_GE(own.size(), 2u) << c->error;
    ASSERT_EQ(own[0], 0x01);
    const size_t ownCount = own[1];
    meter_sim::MeterConfig config;
    config.extraObjects = 3000;
    config.profileExtraColumns = 2;
    config.profileRows = 3;
    Start(config);
    const Bytes list = c->Get(15, H("00 00 28 00 00 FF"), 2);
    // An array of ownCount + 3000 entries: the meter's own as before, then
    // data objects 0-0:129.0.0*0 .. 0-0:129.0.11.183 (2999), read only.
    const size_t count = ownCount + 3000;
    ASSERT_EQ(Bytes(list.begin(), list.begin() + 4),
              (Bytes{0x01, 0x82, static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)}));
    EXPECT_EQ(Bytes(list.begin() + 4, list.begin() + 4 + (own.size() - 2)), Bytes(own.begin() + 2, own.end()));
    const std::string entry = " 02 02 01 02 02 03 0F 01 16 01 00 02 03 0F 02 16 01 00 01 00";
    ASSERT_EQ(list.size(), 4 + (own.size() - 2) + 3000 * 35);
    EXPECT_EQ(HexOf(Bytes(list.end() - 35, list.end())), "02 04 12 00 01 11 00 09 06 00 00 81 00 0B B7" + entry);
    EXPECT_EQ(HexOf(Bytes(list.end() - 70, list.end() - 35)), "02 04 12 00 01 11 00 09 06 00 00 81 00 0B B6" + entry);
    // Each reads back its number; there is none beyond the last.
    EXPECT_EQ(GetHex(1, "00 00 81 00 0B B7", 2), "06 00 00 0B B7");
    EXPECT_EQ(GetHex(1, "00 00 81 00 0B B8", 2), "");
    // The wide profile: eight capture objects, each row with eight values.
    EXPECT_EQ(GetHex(7, kProfile, 3).substr(0, 5), "01 08");
    const std::string rows = GetHex(7, kProfile, 2);
    EXPECT_EQ(rows.substr(0, 11), "01 03 02 08");
    EXPECT_EQ(rows.substr(rows.size() - 29), "06 00 00 00 00 06 00 00 00 01");
}

TEST_F(Profile, SelectionByEntry) {
    Start();
    meter_sim::MeterConfig cfg;
    EXPECT_EQ(GetHex(7, kProfile, 2, ByEntry(5, 7, 1, 3)), Rows(cfg, 4, 6, {kTime, kStatus, kAPlus}));
    EXPECT_EQ(GetHex(7, kProfile, 2, ByEntry(1, 1, 0, 0)), Rows(cfg, 0, 0, kAll));
    EXPECT_EQ(GetHex(7, kProfile, 2, ByEntry(999, 0, 3, 0)), Rows(cfg, 998, 999, {kAPlus, kAMinus, kRPlus, kRMinus}));
    EXPECT_EQ(GetHex(7, kProfile, 2, ByEntry(1001, 0, 0, 0)), "01 00");
    EXPECT_EQ(GetHex(7, kProfile, 2, ByEntry(7, 5, 0, 0)), "01 00");
    EXPECT_EQ(GetHex(7, kProfile, 2, "02 02 03 06 00 00 00 01 06 00 00 00 01 12 00 01"), "");  // 3 elements
    EXPECT_EQ(c->error, "data-access-result 12");
}

TEST_F(Profile, SurplusRowFollowsASelectiveRead) {
    meter_sim::MeterConfig cfg;
    cfg.profileRows = 3;
    Start(cfg);
    meter->faults().SetSurplusRow(true);
    EXPECT_EQ(GetHex(7, kProfile, 2, ByEntry(1, 2, 1, 3)),
              Rows(cfg, 0, 1, {kTime, kStatus, kAPlus}) + " " + Row(cfg, 2, {kTime, kStatus, kAPlus}));
    // A read of the whole buffer is left alone.
    EXPECT_EQ(GetHex(7, kProfile, 2), Rows(cfg, 0, 2, kAll));
}

TEST_F(Profile, SelectionByRange) {
    Start();
    meter_sim::MeterConfig cfg;
    // Row 10 is 02:30, row 12 03:00 on 2024-01-01 (deviation -60, the meter's own).
    EXPECT_EQ(GetHex(7, kProfile, 2, ByRange("07 E8 01 01 FF 02 1E 00 00 FF C4 00", "07 E8 01 01 FF 03 00 00 00 FF C4 00")),
              Rows(cfg, 10, 12, kAll));
    // Deviation not specified: the meter's local time.
    EXPECT_EQ(GetHex(7, kProfile, 2, ByRange("07 E8 01 01 FF 02 1E 00 00 80 00 00", "07 E8 01 01 FF 03 00 00 00 80 00 00")),
              Rows(cfg, 10, 12, kAll));
    // In UTC: 01:30 UTC is 02:30 local.
    EXPECT_EQ(GetHex(7, kProfile, 2, ByRange("07 E8 01 01 FF 01 1E 00 00 00 00 00", "07 E8 01 01 FF 02 00 00 00 00 00 00")),
              Rows(cfg, 10, 12, kAll));
    // Bounds between captures: 02:30:01 .. 03:14:59 gives rows 11 and 12.
    EXPECT_EQ(GetHex(7, kProfile, 2, ByRange("07 E8 01 01 FF 02 1E 01 00 FF C4 00", "07 E8 01 01 FF 03 0E 3B 00 FF C4 00")),
              Rows(cfg, 11, 12, kAll));
    // Selected columns.
    EXPECT_EQ(GetHex(7, kProfile, 2,
                     ByRange("07 E8 01 01 FF 02 1E 00 00 FF C4 00", "07 E8 01 01 FF 03 00 00 00 FF C4 00",
                             "01 02 " + std::string(kClockColumn) + " " + kAPlusColumn)),
              Rows(cfg, 10, 12, {kTime, kAPlus}));
    // Before the first row, after the last, reversed.
    EXPECT_EQ(GetHex(7, kProfile, 2, ByRange("07 E7 01 01 FF 00 00 00 00 FF C4 00", "07 E7 0C 1F FF 00 00 00 00 FF C4 00")),
              "01 00");
    EXPECT_EQ(GetHex(7, kProfile, 2, ByRange("07 E9 01 01 FF 00 00 00 00 FF C4 00", "07 E9 0C 1F FF 00 00 00 00 FF C4 00")),
              "01 00");
    EXPECT_EQ(GetHex(7, kProfile, 2, ByRange("07 E8 01 01 FF 03 00 00 00 FF C4 00", "07 E8 01 01 FF 02 00 00 00 FF C4 00")),
              "01 00");
    // The year not specified at the start: from the first row.
    EXPECT_EQ(GetHex(7, kProfile, 2, ByRange("FF FF FF FF FF FF FF FF FF 80 00 FF", "07 E8 01 01 FF 00 1E 00 00 FF C4 00")),
              Rows(cfg, 0, 2, kAll));
}

TEST_F(Profile, RangeErrors) {
    Start();
    std::string other = "01 02 04 02 04 12 00 03 09 06 01 00 01 08 00 FF 0F 02 12 00 00 06 00 00 00 00 06 00 00 00 10 01 00";
    EXPECT_EQ(GetHex(7, kProfile, 2, other), "");
    EXPECT_EQ(c->error, "data-access-result 250");  // only the clock restricts here
    EXPECT_EQ(GetHex(7, kProfile, 2, ByRange("07 E8 02 1E FF 00 00 00 00 FF C4 00", "07 E8 03 01 FF 00 00 00 00 FF C4 00")),
              "");
    EXPECT_EQ(c->error, "data-access-result 12");  // 30 February
    EXPECT_EQ(GetHex(7, kProfile, 2,
                     ByRange("07 E8 01 01 FF 02 1E 00 00 FF C4 00", "07 E8 01 01 FF 03 00 00 00 FF C4 00",
                             "01 01 02 04 12 00 03 09 06 01 00 0F 08 00 FF 0F 02 12 00 00")),
              "");
    EXPECT_EQ(c->error, "data-access-result 250");  // no such column
    EXPECT_EQ(GetHex(7, kProfile, 2, "03 02 00"), "");
    EXPECT_EQ(c->error, "data-access-result 250");  // selector 3
}

TEST_F(Profile, ResetCaptureAndNewCaptureObjects) {
    meter_sim::MeterConfig cfg;
    cfg.profileRows = 10;
    Start(cfg);
    EXPECT_EQ(Ask("C3 01 81 00 07 " + std::string(kProfile) + " 01 01 0F 00"), "C7 01 81 00 00");  // reset
    EXPECT_EQ(GetHex(7, kProfile, 7), "06 00 00 00 00");
    EXPECT_EQ(GetHex(7, kProfile, 2), "01 00");
    EXPECT_EQ(Ask("C3 01 81 00 07 " + std::string(kProfile) + " 02 01 0F 00"), "C7 01 81 00 00");  // capture
    EXPECT_EQ(GetHex(7, kProfile, 7), "06 00 00 00 01");
    // The new row continues after the ten rows that were reset.
    meter_sim::ProfileRow r = meter_sim::LoadProfileRow(cfg, 10);
    std::string buffer = GetHex(7, kProfile, 2);
    EXPECT_EQ(buffer.substr(0, 11), "01 01 02 06");
    EXPECT_NE(buffer.find("06 " + U32(r.activeImport)), std::string::npos);
    // New capture objects (the clock and the voltage) empty the buffer.
    std::string cols = "01 02 " + std::string(kClockColumn) + " 02 04 12 00 03 09 06 01 00 20 07 00 FF 0F 02 12 00 00";
    EXPECT_EQ(Ask("C1 01 81 00 07 " + std::string(kProfile) + " 03 00 " + cols), "C5 01 81 00");
    EXPECT_EQ(GetHex(7, kProfile, 3), cols);
    EXPECT_EQ(GetHex(7, kProfile, 7), "06 00 00 00 00");
    Ask("C3 01 81 00 07 " + std::string(kProfile) + " 02 01 0F 00");
    buffer = GetHex(7, kProfile, 2);
    EXPECT_EQ(buffer.substr(0, 17), "01 01 02 02 09 0C");
    EXPECT_EQ(buffer.substr(buffer.size() - 8), "12 08 FD");
    // A capture object that does not exist is refused.
    EXPECT_EQ(Ask("C1 01 81 00 07 " + std::string(kProfile) +
                  " 03 00 01 01 02 04 12 00 03 09 06 01 00 63 07 00 FF 0F 02 12 00 00"),
              "C5 01 81 FA");
}

TEST_F(Profile, TenThousandRowsInBlocks) {
    meter_sim::MeterConfig cfg;
    cfg.profileRows = 10000;
    Start(cfg, 1, 512, 1024);
    Bytes data = c->Get(7, H(kProfile), 2);
    ASSERT_FALSE(data.empty()) << c->error;
    // 01 82 27 10, then 10,000 rows of 38 bytes.
    ASSERT_EQ(data.size(), 4u + 10000u * 38u);
    EXPECT_EQ(HexOf(Bytes(data.begin(), data.begin() + 4)), "01 82 27 10");
    for (uint32_t i : {0u, 1u, 4999u, 9999u}) {
        const uint8_t* row = data.data() + 4 + i * 38;
        EXPECT_EQ(row[0], 0x02);
        EXPECT_EQ(row[1], 0x06);
        uint32_t aPlus = static_cast<uint32_t>(row[19]) << 24 | row[20] << 16 | row[21] << 8 | row[22];
        EXPECT_EQ(aPlus, meter_sim::LoadProfileRow(cfg, i).activeImport) << i;
    }
    // 2024-01-01 00:00 + 9999 * 15 min = 2024-04-14 03:45 (a Sunday).
    const uint8_t* last = data.data() + 4 + 9999 * 38;
    EXPECT_EQ(HexOf(Bytes(last + 2, last + 16)), "09 0C 07 E8 04 0E 07 03 2D 00 00 FF C4 00");
}
