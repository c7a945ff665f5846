// The selective access of a load-profile read: the range and entry
// descriptors byte by byte, the chosen columns, the A-XDR count of the
// selected values and a broken capture object.

#include <gtest/gtest.h>

#include "Dlmsprofilegeneric.h"
#include "Exception.h"
#include "Profile_access.h"
#include "Profile_test_util.h"

using namespace profile_test;

namespace {

std::vector<Def> FiveColumns() {
    return {{8, kClockLn}, {1, kStatusLn, 2}, {3, kImportLn}, {3, kExportLn}, {3, kVoltageLn, 2, 7}};
}

TColumnBits Bits(std::initializer_list<int> bits) {
    TColumnBits b;
    for (int x : bits) b.Append(x != 0);
    return b;
}

TBytes Tail(const TBytes& b, size_t from) { return TBytes(b.begin() + static_cast<long>(from), b.end()); }

const TProfileStamp kFrom{2020, 3, 15, 10, 20, 30, 500};
const TProfileStamp kTo{2020, 3, 16, 0, 0, 0, 0};

}  // namespace

TEST(ProfileAccess, RangeDescriptorHead) {
    std::vector<TDLMSDataType> none;
    const TBytes b = RangeDescriptor(kFrom, kTo, none, TColumnBits());
    ASSERT_EQ(b.size(), 51u);
    const TBytes head = {0x01, 0x02, 0x04, 0x02, 0x04, 0x12, 0x00, 0x08, 0x09, 0x06, 0x00, 0x00,
                         0x01, 0x00, 0x00, 0xFF, 0x0F, 0x02, 0x12, 0x00, 0x00, 0x09, 0x0C};
    EXPECT_EQ(TBytes(b.begin(), b.begin() + 23), head);
    // 15 March 2020 10:20:30: weekday, hundredths, deviation and status not
    // specified; the milliseconds are not sent.
    EXPECT_EQ(TBytes(b.begin() + 23, b.begin() + 35),
              (TBytes{0x07, 0xE4, 0x03, 0x0F, 0xFF, 0x0A, 0x14, 0x1E, 0xFF, 0x80, 0x00, 0xFF}));
    EXPECT_EQ(TBytes(b.begin() + 35, b.begin() + 37), (TBytes{0x09, 0x0C}));
    EXPECT_EQ(TBytes(b.begin() + 37, b.begin() + 49),
              (TBytes{0x07, 0xE4, 0x03, 0x10, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x80, 0x00, 0xFF}));
    EXPECT_EQ(Tail(b, 49), (TBytes{0x01, 0x00}));
}

TEST(ProfileAccess, EveryColumnWhenNoneOrAllAreChosen) {
    std::vector<TDLMSDataType> columns = CaptureObjectValues(FiveColumns());
    std::vector<TDLMSDataType> none;
    struct Case {
        const char* what;
        std::vector<TDLMSDataType>* columns;
        TColumnBits bits;
    } cases[] = {
        {"no capture objects known", &none, TColumnBits()},
        {"columns known, no choice taken", &columns, TColumnBits()},
        {"every column chosen", &columns, Bits({1, 1, 1, 1, 1})},
        {"no column chosen", &columns, Bits({0, 0, 0, 0, 0})},
    };
    for (Case& c : cases) {
        const TBytes b = RangeDescriptor(kFrom, kTo, *c.columns, c.bits);
        EXPECT_EQ(b.size(), 51u) << c.what;
        EXPECT_EQ(Tail(b, 49), (TBytes{0x01, 0x00})) << c.what;
    }
}

TEST(ProfileAccess, ChosenColumnsInCaptureOrder) {
    std::vector<TDLMSDataType> columns = CaptureObjectValues(FiveColumns());
    const TBytes b = RangeDescriptor(kFrom, kTo, columns, Bits({0, 1, 0, 1, 0}));
    ASSERT_EQ(b.size(), 51u + 2 * 18);
    EXPECT_EQ(TBytes(b.begin() + 49, b.begin() + 51), (TBytes{0x01, 0x02}));
    EXPECT_EQ(TBytes(b.begin() + 51, b.begin() + 69),
              (TBytes{0x02, 0x04, 0x12, 0x00, 0x01, 0x09, 0x06, 0, 0, 96, 10, 1, 255, 0x0F, 0x02, 0x12, 0x00, 0x00}));
    EXPECT_EQ(Tail(b, 69),
              (TBytes{0x02, 0x04, 0x12, 0x00, 0x03, 0x09, 0x06, 1, 0, 2, 8, 0, 255, 0x0F, 0x02, 0x12, 0x00, 0x00}));
    // The data index goes out as it stands.
    const TBytes last = RangeDescriptor(kFrom, kTo, columns, Bits({0, 0, 0, 0, 1}));
    EXPECT_EQ(Tail(last, last.size() - 3), (TBytes{0x12, 0x00, 0x07}));
}

TEST(ProfileAccess, SelectedValuesCountTakesTheLengthForm) {
    // Many columns: the count of chosen ones above 127 takes 81 n, above 255
    // takes 82 hi lo; every chosen column is listed.
    std::vector<Def> defs;
    for (int i = 0; i < 400; ++i) defs.push_back({3, {1, 0, 1, 8, static_cast<uint8_t>(i % 250), 255}});
    std::vector<TDLMSDataType> columns = CaptureObjectValues(defs);
    struct Case {
        size_t chosen;
        TBytes count;
    } cases[] = {{127, {0x7F}}, {128, {0x81, 0x80}}, {200, {0x81, 0xC8}}, {255, {0x81, 0xFF}}, {300, {0x82, 0x01, 0x2C}}};
    for (const Case& c : cases) {
        TColumnBits bits(columns.size());
        for (size_t i = 0; i < c.chosen; ++i) bits.Set(i * 400 / c.chosen, true);
        ASSERT_EQ(bits.CountSet(), c.chosen);
        const TBytes b = RangeDescriptor(kFrom, kTo, columns, bits);
        EXPECT_EQ(b[49], 0x01);
        EXPECT_EQ(TBytes(b.begin() + 50, b.begin() + 50 + static_cast<long>(c.count.size())), c.count) << c.chosen;
        EXPECT_EQ(b.size(), 50 + c.count.size() + 18 * c.chosen) << c.chosen;
    }
}

TEST(ProfileAccess, BrokenCaptureObjectRefusesTheDescriptor) {
    std::vector<TDLMSDataType> columns = CaptureObjectValues(FiveColumns());
    columns[3].Items.resize(3);  // a definition without its data index
    try {
        RangeDescriptor(kFrom, kTo, columns, Bits({0, 1, 0, 1, 0}));
        FAIL() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Get Error: CaptureObjectDefinitionStruct");
    }
    // A logical name of five bytes is refused as well.
    columns = CaptureObjectValues(FiveColumns());
    columns[1].Items[1].Bytes.pop_back();
    TBytes out;
    EXPECT_THROW(AppendColumnEntry(out, columns[1]), Exception);
    EXPECT_TRUE(out.empty());
    // Unchosen broken columns are not looked at.
    EXPECT_EQ(RangeDescriptor(kFrom, kTo, columns, Bits({1, 0, 1, 0, 0})).size(), 51u + 2 * 18);
}

TEST(ProfileAccess, EntryDescriptor) {
    // Records 1 to 0 (to the last) with every column of five.
    EXPECT_EQ(EntryDescriptor(1, 0, 1, 5),
              (TBytes{0x02, 0x02, 0x04, 0x06, 0x00, 0x00, 0x00, 0x01, 0x06, 0x00, 0x00, 0x00, 0x00, 0x12, 0x00, 0x01,
                      0x12, 0x00, 0x05}));
    // Numbers go out as they stand, large ones big-endian.
    EXPECT_EQ(EntryDescriptor(999999, 70000, 0, 0),
              (TBytes{0x02, 0x02, 0x04, 0x06, 0x00, 0x0F, 0x42, 0x3F, 0x06, 0x00, 0x01, 0x11, 0x70, 0x12, 0x00, 0x00,
                      0x12, 0x00, 0x00}));
}
