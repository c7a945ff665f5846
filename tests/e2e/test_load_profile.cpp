// The load profile as its page reads it: the buffer with the page's range or
// entry descriptor built from the capture objects, decoded through the
// profile generic class, each cell formatted as the page formats it (through
// the interface class of its column with the scaler and unit of the object
// list), and every row checked against the rows the meter computes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../model/Model_test_util.h"
#include "Dlmsprofilegeneric.h"
#include "E2e_support.h"
#include "Hdlc.h"
#include "Profile_access.h"
#include "Profile_cells.h"

using namespace e2e;

namespace {

// A bound of the period as the page's pickers give it.
TProfileStamp Bound(const std::string& localTime) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    EXPECT_EQ(std::sscanf(localTime.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &sec), 6);
    auto u = [](int v) { return static_cast<uint16_t>(v); };
    return {u(y), u(mo), u(d), u(h), u(mi), u(sec), 0};
}

// The page's profile: capture objects read, scalers and units of the object
// list known.
struct ProfilePage {
    explicit ProfilePage(Session& session) : s(session) {
        ReadObjectList(s);
        // The object list is read with the scalers and units of its registers.
        for (const auto& e : s.profile.ObjectList) {
            if (e->GetClassId() != 3 && e->GetClassId() != 4) continue;
            TDLMSObject& o = ObjectOf(*e);
            EXPECT_EQ(ReadAttributes(s.Dlms(), o, {3})[0], "");
            e->SetScalerUnit(static_cast<int8_t>(o.GetScaler()), static_cast<uint8_t>(o.GetUnit()));
        }
        element = Find(s.profile, kLoadProfile, 7);
        EXPECT_EQ(ReadAttributes(s.Dlms(), ObjectOf(*element), {3})[0], "");
    }
    TDLMSObject& Profile() { return ObjectOf(*element); }
    std::vector<TDLMSDataType>& Columns() { return AttributeAs<TDLMSDataType>(Profile().GetAttributeValue(3))->Items; }

    // Selector 1 as the page builds it: the clock's time restricts the rows,
    // the chosen columns follow (none: every column).
    TBytes RangeDescriptor(const std::string& from, const std::string& to, const std::vector<size_t>& chosen = {}) {
        TColumnBits bits(chosen.empty() ? 0 : Columns().size());
        for (size_t c : chosen) bits.Set(c, true);
        return ::RangeDescriptor(Bound(from), Bound(to), Columns(), bits);
    }

    // Reads the buffer (decoded through the class) and returns its records.
    std::vector<TDLMSDataType>& ReadBuffer(TBytes access) {
        const std::vector<Bytes> entries = Get(s.Dlms(), {AttributeItem(Profile(), 2, std::move(access))});
        EXPECT_EQ(DecodeEntry(Profile(), 2, entries.at(0)), "");
        return AttributeAs<TDLMSDataType>(Profile().GetAttributeValue(2))->Items;
    }

    // A cell formatted as the page formats it.
    std::string Cell(size_t column, const TDLMSDataType& value) {
        return TColumnFormatter(Columns().at(column), &s.profile.ObjectList).Format(value, nullptr);
    }

    Session& s;
    TDLMSObjectElement* element = nullptr;
};

// The texts the page shows for row `index` of the meter, column by column.
std::vector<std::string> ExpectedCells(const meter_sim::MeterConfig& config, uint32_t index) {
    static const char* const kDays[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    const meter_sim::ProfileRow r = meter_sim::LoadProfileRow(config, index);
    const std::string t = meter_sim::FormatLocalTime(r.time);  // YYYY-MM-DD HH:MM:SS
    const int64_t days = r.time >= 0 ? r.time / 86400 : (r.time - 86399) / 86400;
    const std::string when = t.substr(8, 2) + "." + t.substr(5, 2) + "." + t.substr(0, 4) + " " +
                             kDays[((days + 3) % 7 + 7) % 7] + " " + t.substr(11) + ":00 [W]";
    return {when,
            std::to_string(r.status),
            std::to_string(r.activeImport) + " W·h",
            std::to_string(r.activeExport) + " W·h",
            std::to_string(r.reactiveImport) + " var·h",
            std::to_string(r.reactiveExport) + " var·h"};
}

// Checks the records against the meter rows from `first` on, cell by cell
// for the columns the reply holds.
void ExpectRows(ProfilePage& page, const std::vector<TDLMSDataType>& records, uint32_t first, size_t count,
                const std::vector<size_t>& columns) {
    ASSERT_EQ(records.size(), count);
    for (size_t k = 0; k < count; ++k) {
        const std::vector<std::string> expected = ExpectedCells(page.s.meter.config(), first + static_cast<uint32_t>(k));
        ASSERT_EQ(records[k].Items.size(), columns.size()) << "record " << k + 1;
        for (size_t c = 0; c < columns.size(); ++c)
            ASSERT_EQ(page.Cell(columns[c], records[k].Items[c]), expected[columns[c]])
                << "record " << k + 1 << ", column " << columns[c] + 1;
    }
}

const std::vector<size_t> kEveryColumn = {0, 1, 2, 3, 4, 5};

}  // namespace

TEST(E2eLoadProfile, ByRange) {
    TcpSession s;
    ProfilePage page(s);
    ASSERT_EQ(page.Columns().size(), 6u);
    EXPECT_EQ(ExpectedCells(s.meter.config(), 136)[0], "02.01.2024 Tu 10:00:00:00 [W]");

    // 2 January 10:00 to 12:15: rows 136 to 145 (a quarter of an hour each).
    ExpectRows(page, page.ReadBuffer(page.RangeDescriptor("2024-01-02 10:00:00", "2024-01-02 12:15:00")), 136, 10,
               kEveryColumn);
    // Bounds between captures take the rows inside.
    ExpectRows(page, page.ReadBuffer(page.RangeDescriptor("2024-01-02 10:00:01", "2024-01-02 10:44:59")), 137, 2,
               kEveryColumn);
    // Columns 2 and 4 chosen: the reply holds those two.
    ExpectRows(page, page.ReadBuffer(page.RangeDescriptor("2024-01-03 00:00:00", "2024-01-03 01:00:00", {1, 3})), 192, 5,
               {1, 3});
    // Before the first capture and after the last: no rows.
    ExpectRows(page, page.ReadBuffer(page.RangeDescriptor("2023-12-31 00:00:00", "2023-12-31 23:59:59")), 0, 0, {});
    ExpectRows(page, page.ReadBuffer(page.RangeDescriptor("2025-01-01 00:00:00", "2025-01-02 00:00:00")), 0, 0, {});
    // A window over the end of the buffer: up to its last row (1000 rows: 999 is the last).
    ExpectRows(page, page.ReadBuffer(page.RangeDescriptor("2024-01-11 09:30:00", "2024-01-12 00:00:00")), 998, 2,
               kEveryColumn);
}

TEST(E2eLoadProfile, ByEntry) {
    TcpSession s;
    ProfilePage page(s);
    // Entries 991 to the last (to_entry 0), every column.
    ExpectRows(page, page.ReadBuffer(EntryDescriptor(991, 0, 1, 6)), 990, 10, kEveryColumn);
    // Entries 5 to 7, columns 3 to 4.
    ExpectRows(page, page.ReadBuffer(EntryDescriptor(5, 7, 3, 4)), 4, 3, {2, 3});
    // Selected values 0 and 0: every column.
    ExpectRows(page, page.ReadBuffer(EntryDescriptor(1, 2, 0, 0)), 0, 2, kEveryColumn);
    // A first entry beyond the last: no rows.
    ExpectRows(page, page.ReadBuffer(EntryDescriptor(1001, 1005, 1, 6)), 0, 0, {});
}

// A few thousand rows read whole with 128-byte HDLC frames and 256-byte
// APDUs: hundreds of GET blocks, each cut into segments.
TEST(E2eLoadProfile, ThousandsOfRowsInSmallFrames) {
    meter_sim::MeterConfig config = FrozenMeter();
    config.profileRows = 3000;
    TcpSession s(config);
    ASSERT_EQ(s.profile.HDLCRxBufSize, 128);
    ASSERT_EQ(s.profile.CosemRxBufSize, 256);
    ProfilePage page(s);
    const meter_sim::Stats before = s.meter.stats();
    const auto started = std::chrono::steady_clock::now();
    std::vector<TDLMSDataType>& records = page.ReadBuffer({});
    const auto took = std::chrono::steady_clock::now() - started;
    ExpectRows(page, records, 0, 3000, kEveryColumn);
    const meter_sim::Stats after = s.meter.stats();
    // About 114 kB in APDUs of at most 256 bytes, each in two or three frames.
    EXPECT_GT(after.apdus - before.apdus, 400u);
    EXPECT_GT(after.framesSent - before.framesSent, 2 * (after.apdus - before.apdus));
    EXPECT_EQ(s.Dlms().HDLC->RepeatCount, 0);
    EXPECT_EQ(s.Dlms().RetryCount, 0);
    RecordProperty("milliseconds", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    RecordProperty("apdus", static_cast<int>(after.apdus - before.apdus));
    RecordProperty("frames", static_cast<int>(after.framesSent - before.framesSent));
}

// New capture objects written from the columns read (the clock, an energy and
// the voltage, which is no column the meter keeps in its rows: its present
// value is captured): the buffer starts empty and each capture adds a row.
TEST(E2eLoadProfile, NewColumnsAndCaptures) {
    SeparatorScope comma(U',');
    TcpSession s;
    s.UseManagement();
    ProfilePage page(s);
    TDLMSObject& profile = page.Profile();
    std::vector<TDLMSDataType>& columns = page.Columns();
    ASSERT_EQ(columns.size(), 6u);
    TDLMSDataType voltage = columns[2];
    TCaptureObjectDefinitionStruct::GetClassId(voltage).Scalar = 3;
    TCaptureObjectDefinitionStruct::GetLogicalName(voltage).Bytes.assign(kVoltage.begin(), kVoltage.end());
    columns = {columns[0], columns[3], voltage};
    EXPECT_EQ(profile.GetAttributeText(3), "[{8, 0-0:1.0.0*255, 2, 0}, {3, 1-0:2.8.0*255, 2, 0}, {3, 1-0:32.7.0*255, 2, 0}]");
    ASSERT_EQ(WriteAttributes(s.Dlms(), profile, {3})[0], "");
    EXPECT_EQ(ReadAttributes(s.Dlms(), profile, {2, 3, 7}), std::vector<std::string>(3, ""));
    EXPECT_EQ(profile.GetAttributeText(2), "[]");
    EXPECT_EQ(profile.GetAttributeText(7), "0");
    EXPECT_EQ(page.Columns().size(), 3u);

    EXPECT_EQ(RunMethod(s.Dlms(), profile, 2), "");
    EXPECT_EQ(RunMethod(s.Dlms(), profile, 2), "");
    std::vector<TDLMSDataType>& records = page.ReadBuffer({});
    ASSERT_EQ(records.size(), 2u);
    // The rows after the 1000 the old columns had.
    for (uint32_t k = 0; k < 2; ++k) {
        const std::vector<std::string> expected = ExpectedCells(s.meter.config(), 1000 + k);
        ASSERT_EQ(records[k].Items.size(), 3u);
        EXPECT_EQ(page.Cell(0, records[k].Items[0]), expected[0]);
        EXPECT_EQ(page.Cell(1, records[k].Items[1]), expected[3]);
        EXPECT_EQ(page.Cell(2, records[k].Items[2]), "230,1 V");
    }
    // A column of an object the meter does not have is refused.
    TCaptureObjectDefinitionStruct::GetLogicalName(page.Columns()[2]).Bytes = {1, 0, 99, 99, 0, 255};
    EXPECT_EQ(WriteAttributes(s.Dlms(), profile, {3})[0], "Access error: Other reason");
}
