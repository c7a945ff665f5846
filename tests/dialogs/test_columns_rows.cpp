// The rows of the column selection dialog: rows and ticks from the capture
// objects and the page's column choice, titles from the device description,
// the select-all box, the ticks written back, and choices that do not fit.

#include <gtest/gtest.h>

#include "../frames/Profile_test_util.h"
#include "Dlg_columns_rows.h"
#include "Dlmsprofilegeneric.h"
#include "Exception.h"

using namespace profile_test;

namespace {

std::vector<TDLMSDataType> Columns(const std::vector<Def>& defs) { return CaptureObjectValues(defs); }

TColumnBits Bits(std::initializer_list<int> bits) {
    TColumnBits b;
    for (int x : bits) b.Append(x != 0);
    return b;
}

std::vector<Def> FourColumns() { return {{8, kClockLn}, {1, kStatusLn}, {3, kImportLn}, {3, kExportLn, 2, 5}}; }

}  // namespace

TEST(ColumnRows, TicksFollowTheChoiceAndComeBack) {
    std::vector<TDLMSDataType> columns = Columns(FourColumns());
    TColumnRows rows;
    rows.SetColumns(columns, Bits({1, 0, 1, 1}), nullptr);
    ASSERT_EQ(rows.Count(), 4u);
    EXPECT_TRUE(rows.At(0).Checked);
    EXPECT_FALSE(rows.At(1).Checked);
    // A capture object without a catalogue entry: its numbers and one blank.
    EXPECT_EQ(rows.Text(0), "{8, 0-0:1.0.0*255, 2, 0} ");
    EXPECT_EQ(rows.Text(3), "{3, 1-0:2.8.0*255, 2, 5} ");
    EXPECT_EQ(rows.Text(4), "");
    TColumnBits back(4);
    rows.GetColumns(back);
    EXPECT_EQ(back, Bits({1, 0, 1, 1}));

    // The select-all box clears every row; OK then clears every bit.
    rows.CheckAll(false);
    rows.GetColumns(back);
    EXPECT_EQ(back, Bits({0, 0, 0, 0}));
    rows.SetChecked(2, true);
    rows.SetChecked(9, true);
    rows.GetColumns(back);
    EXPECT_EQ(back, Bits({0, 0, 1, 0}));

    // Written into a shorter set (the page's list changed under the open
    // dialog): no bit beyond its size.
    TColumnBits shorter(2, true);
    rows.GetColumns(shorter);
    EXPECT_EQ(shorter, Bits({0, 0}));
}

TEST(ColumnRows, ChoiceThatDoesNotFitShowsNothing) {
    std::vector<TDLMSDataType> columns = Columns(FourColumns());
    TColumnRows rows;
    rows.SetColumns(columns, Bits({1, 1, 1}), nullptr);
    EXPECT_EQ(rows.Count(), 0u);
    rows.SetColumns(columns, TColumnBits(), nullptr);
    EXPECT_EQ(rows.Count(), 0u);
    TColumnBits choice = Bits({1, 0, 1});
    rows.GetColumns(choice);  // OK on an empty list changes nothing
    EXPECT_EQ(choice, Bits({1, 0, 1}));
}

TEST(ColumnRows, TitlesFromTheDeviceDescription) {
    DeviceScope device({{"1-0:1.8.0*255", 3, "Active energy import"}});
    std::vector<TDLMSDataType> columns = Columns(FourColumns());
    TProfileElement meter;
    meter.DeviceID = DeviceScope::kDevice;
    TColumnRows rows;
    rows.SetColumns(columns, TColumnBits(4, true), &meter);
    EXPECT_EQ(rows.Text(2), "{3, 1-0:1.8.0*255, 2, 0} Active energy import");
    EXPECT_EQ(rows.At(2).Item.Description, "Active energy import");
    EXPECT_EQ(rows.At(1).Item.Description, "");
    // Without a meter there are no titles.
    TColumnRows plain;
    plain.SetColumns(columns, TColumnBits(4, true), nullptr);
    EXPECT_EQ(plain.At(2).Item.Description, "");
}

TEST(ColumnRows, BrokenCaptureObjectIsRefused) {
    std::vector<TDLMSDataType> columns = Columns(FourColumns());
    columns[1].Items.resize(2);
    TColumnRows rows;
    EXPECT_THROW(rows.SetColumns(columns, TColumnBits(4, true), nullptr), Exception);
    EXPECT_EQ(rows.Count(), 0u);
}
