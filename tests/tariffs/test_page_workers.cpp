// Read, edit, write and activate a passive calendar and special days against
// the test meter through each family page's own read and write workers, the
// editor driven through its operations; a write whose schedule part fails,
// which must not activate anything; a read that cannot reach the meter and a
// row the meter refuses.

#include <gtest/gtest.h>

#include "Tariff_page_on_meter.h"
#include "Tariff_test_support.h"
#include "Tariff_write_gate.h"

namespace {

using namespace tariff_page_test;
using tariff_test::EncodedHex;
using tariff_test::Hex;
using tariff_test::RowText;

// The user's passive schedule: a name, one season from 1 April, one week,
// a day profile with two switch points and one special day.
void EditPassive(TTariffEditor& e) {
    const bool ulvet = e.Family() == TFamily::Ulvet;
    e.ShowSchedule(1);
    e.NameEdited("SUMMER");
    ASSERT_EQ(e.EnterText(TGridId::Seasons, 1, 1, "1.4"), TCellOutcome::Valid);
    if (!ulvet) {
        ASSERT_EQ(e.EnterText(TGridId::Weeks, 1, 1, "D1"), TCellOutcome::Valid);
        ASSERT_EQ(e.EnterText(TGridId::Weeks, 6, 1, "D2"), TCellOutcome::Valid);
        ASSERT_EQ(e.EnterText(TGridId::Weeks, 7, 1, "D2"), TCellOutcome::Valid);
    }
    ASSERT_EQ(e.EnterText(DayGrid(e.Family()), 1, 1, "0:00"), TCellOutcome::Valid);
    ASSERT_EQ(e.EnterText(DayGrid(e.Family()), 1, 2, "7:30"), TCellOutcome::Valid);
    ASSERT_EQ(e.EnterText(DayGrid(e.Family()), 2, 2, ulvet ? "b" : "t2"), TCellOutcome::Valid);
    ASSERT_EQ(e.EnterText(TGridId::Holidays, 2, 1, "2"), TCellOutcome::Valid);
    ASSERT_EQ(e.EnterText(TGridId::Holidays, 1, 1, "24.12"), TCellOutcome::Valid);
}

bool HasActivateNow(TFamily family) { return family != TFamily::Tiben; }

// The user's marks: the write check, the activation date (when asked) and
// activate now (Ulvet, Morvask).
template <class Fixture>
void MarkWrite(Fixture& f, bool activationDate) {
    f.Row(TK::WriteCheck).Flags |= kParamWriteMarked;
    if (activationDate) {
        f.ClassRow(10).Object->SetAttributeText("01.05.2024 00:00", 10, 250);
        f.ClassRow(10).Flags |= kParamWriteMarked;
    }
    if (HasActivateNow(f.family)) f.ClassRow(-1).Flags |= kParamWriteMarked;
}

class TariffPageWorkers : public ::testing::TestWithParam<TFamily> {};

TEST_P(TariffPageWorkers, ReadEditWriteAndActivate) {
    WithPage(GetParam(), [](auto& f) {
        const TFamily family = f.family;
        const bool ulvet = family == TFamily::Ulvet;
        TTariffEditor& e = f.Editor();
        ASSERT_TRUE(f.Run(&TUserFrame::Read));

        // The meter's active calendar as the family shows it (the grids filled
        // from every record are checked in test_family_meters).
        EXPECT_EQ(e.NameText, family == TFamily::Tiben ? "TB2024" : ulvet ? "ULVET24 " : "MV-2024 ");
        EXPECT_EQ(e.ScheduleType.Index, 0);
        const TGridId days = DayGrid(family);
        e.SelectDayProfile(days, ulvet ? 1 : 2);  // day id 2
        EXPECT_EQ(RowText(e.Grid(days), 1), ulvet ? "00:00|A" : "00:00|T1");
        EXPECT_EQ(RowText(e.Grid(days), 2), ulvet ? "06:30|C" : "06:30|T3");
        EXPECT_EQ(RowText(e.Grid(TGridId::Seasons), 3), "01.10|W1");
        EXPECT_EQ(RowText(e.Grid(TGridId::Weeks), 2), ulvet ? "D3|D3|D3|D3|D3|D4|D4" : "D3|D3|D3|D3|D3|D2|D2");
        EXPECT_EQ(RowText(e.Grid(TGridId::Holidays), 3, 0), ulvet ? "3|25.12.xxxx|D4" : "3|25.12.xxxx|D2");
        for (uint8_t kind = TK::ActiveName; kind <= TK::SpecialDays; ++kind)
            EXPECT_EQ(f.Row(kind).ErrorText, "") << int(kind);
        const std::string activeName = f.Stored(e2e::kCalendar, 2);

        // The user rewrites the passive calendar the meter holds.
        e.ShowSchedule(1);
        EXPECT_EQ(e.NameText, family == TFamily::Tiben ? "TB2025" : ulvet ? "ULVET25 " : "MV-2025 ");
        EditPassive(e);
        MarkWrite(f, family == TFamily::Tiben);
        ASSERT_TRUE(f.Run(&TUserFrame::Write));
        for (auto& row : f.frame->Params)
            if (TK::IsSchedule(row->Kind) || IsActivationRow(*row)) {
                EXPECT_EQ(row->ErrorText, "") << int(row->Kind);
            }
        for (auto& row : f.frame->Params) EXPECT_EQ(row->Flags & kParamWriteMarked, 0) << row->Title;

        // The meter holds exactly what the page built.
        for (uint8_t kind = TK::PassiveName; kind <= TK::PassiveDays; ++kind)
            EXPECT_EQ(f.Stored(e2e::kCalendar, kind - 1), EncodedHex(f.Row(kind))) << int(kind);
        EXPECT_EQ(f.Stored(e2e::kSpecialDays, 2), EncodedHex(f.Row(TK::SpecialDays)));
        // The user's 24 December in row 1, the meter's two other special days below it.
        EXPECT_EQ(f.Stored(e2e::kSpecialDays, 2),
                  ulvet ? "01 03 02 03 12 00 00 09 05 FF FF 0C 18 FF 11 01 02 03 12 00 01 09 05 07 E8 05 09 FF 11 FF "
                          "02 03 12 00 02 09 05 FF FF 0C 19 FF 11 03"
                        : "01 03 02 03 12 00 00 09 05 FF FF 0C 18 FF 11 01 02 03 12 00 01 09 05 07 E8 05 09 FF 11 01 "
                          "02 03 12 00 02 09 05 FF FF 0C 19 FF 11 01");
        const std::string name = family == TFamily::Tiben ? "SUMMER" : "SUMMER  ";
        EXPECT_EQ(f.Stored(e2e::kCalendar, 6),
                  "09 " + Hex({static_cast<uint8_t>(name.size())}) + " " + Hex(TBytes(name.begin(), name.end())));
        if (family == TFamily::Tiben) {
            // Activated by date: the meter keeps its active calendar until then.
            EXPECT_EQ(f.Stored(e2e::kCalendar, 10), "09 0C 07 E8 05 01 FF 00 00 FF FF 80 00 FF");
            EXPECT_EQ(f.Stored(e2e::kCalendar, 2), activeName);
        } else {
            // Activated now: the passive calendar became the active one.
            EXPECT_EQ(f.Stored(e2e::kCalendar, 2), f.Stored(e2e::kCalendar, 6));
            EXPECT_EQ(f.Stored(e2e::kCalendar, 5), f.Stored(e2e::kCalendar, 9));
        }

        // Read again: the passive view shows what was written, in the same rows.
        ASSERT_TRUE(f.Run(&TUserFrame::Read));
        e.ShowSchedule(1);
        EXPECT_EQ(e.NameText, name);
        EXPECT_EQ(RowText(e.Grid(TGridId::Seasons), 1), "01.04|W1");
        if (!ulvet) {
            EXPECT_EQ(RowText(e.Grid(TGridId::Weeks), 1), "D1|D1|D1|D1|D1|D2|D2");
        }
        EXPECT_EQ(RowText(e.Grid(days), 1), std::string("00:00|") + (ulvet ? "A" : "T1"));
        EXPECT_EQ(RowText(e.Grid(days), 2), std::string("07:30|") + (ulvet ? "B" : "T2"));
        EXPECT_EQ(RowText(e.Grid(TGridId::Holidays), 1, 0), "1|24.12.xxxx|D2");
        EXPECT_EQ(RowText(e.Grid(TGridId::Holidays), 2, 0), ulvet ? "2|09.05.2024|D ?" : "2|09.05.2024|D2");
    });
}

// A write in which a schedule row failed activates nothing: the activation
// rows are skipped and the log says why. The grids keep the user's records,
// and the next edit keeps the rest of the day table.
TEST_P(TariffPageWorkers, FailedScheduleRowSkipsTheActivation) {
    WithPage(GetParam(), [](auto& f) {
        const TFamily family = f.family;
        TTariffEditor& e = f.Editor();
        ASSERT_TRUE(f.Run(&TUserFrame::Read));
        const std::string activeName = f.Stored(e2e::kCalendar, 2);
        EditPassive(e);
        MarkWrite(f, true);
        f.RefuseSet(4);  // name, seasons, weeks, then the day profiles
        ASSERT_TRUE(f.Run(&TUserFrame::Write));

        EXPECT_EQ(f.Row(TK::PassiveDays).ErrorText, "Access error: Read/Write denied");
        EXPECT_EQ(f.Row(TK::SpecialDays).ErrorText, "");
        const std::string skipped = "Activation skipped: the tariff schedule was not written completely";
        EXPECT_EQ(f.ClassRow(10).ErrorText, skipped);
        if (HasActivateNow(family)) {
            EXPECT_EQ(f.ClassRow(-1).ErrorText, skipped);
        }
        EXPECT_TRUE(f.s.host.Logged(skipped));
        // Nothing was activated: no activation time, the active calendar unchanged.
        EXPECT_EQ(f.Stored(e2e::kCalendar, 10), "09 0C FF FF FF FF FF FF FF FF FF 80 00 FF");
        EXPECT_EQ(f.Stored(e2e::kCalendar, 2), activeName);

        // The failed write shows in the caption and the hint; the grid keeps the
        // user's switch points, also after switching views.
        EXPECT_EQ(e.DaysError, "Access error: Read/Write denied");
        EXPECT_EQ(e.GridHint(DayGrid(family), 1, 0, true), "Access error: Read/Write denied");
        e.ShowSchedule(0);
        e.ShowSchedule(1);
        EXPECT_EQ(RowText(e.Grid(DayGrid(family)), 2).substr(0, 5), "07:30");
        EXPECT_EQ(e.DaysError, "Access error: Read/Write denied");
        // The next edit adds to the day table instead of starting it anew: the
        // meter's day profiles 0 and 1 stay, Ulvet's workdays D3 (day id 2) is added.
        e.SelectDayProfile(DayGrid(family), 1);
        ASSERT_EQ(e.EnterText(DayGrid(family), 1, 1, "6:00"), TCellOutcome::Valid);
        auto* table = AttributeAs<TDLMSDataType>(f.Row(TK::PassiveDays).Object->GetAttributeValue(9));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Items.size(), family == TFamily::Ulvet ? 3u : 2u);

        // Written again whole, the schedule is activated.
        MarkWrite(f, true);
        ASSERT_TRUE(f.Run(&TUserFrame::Write));
        for (auto& row : f.frame->Params)
            if (TK::IsSchedule(row->Kind) || IsActivationRow(*row)) {
                EXPECT_EQ(row->ErrorText, "") << int(row->Kind);
            }
        EXPECT_EQ(f.Stored(e2e::kCalendar, 10), "09 0C 07 E8 05 01 FF 00 00 FF FF 80 00 FF");
        if (HasActivateNow(family)) {
            EXPECT_EQ(f.Stored(e2e::kCalendar, 2), f.Stored(e2e::kCalendar, 6));
        }
    });
}

// The write check decides: unmarked, no schedule row is written.
TEST_P(TariffPageWorkers, NothingWrittenWithoutTheWriteCheck) {
    WithPage(GetParam(), [](auto& f) {
        ASSERT_TRUE(f.Run(&TUserFrame::Read));
        std::vector<std::string> held;
        for (int index = 2; index <= 10; ++index) held.push_back(f.Stored(e2e::kCalendar, index));
        const std::string specialDays = f.Stored(e2e::kSpecialDays, 2);
        EditPassive(f.Editor());
        ASSERT_TRUE(f.Run(&TUserFrame::Write));
        for (int index = 2; index <= 10; ++index) EXPECT_EQ(f.Stored(e2e::kCalendar, index), held[index - 2u]);
        EXPECT_EQ(f.Stored(e2e::kSpecialDays, 2), specialDays);
    });
}

INSTANTIATE_TEST_SUITE_P(Families, TariffPageWorkers,
                         ::testing::Values(TFamily::Tiben, TFamily::Ulvet, TFamily::Morvask),
                         [](const auto& info) { return std::string(FamilyGroup(info.param)); });

// A connection that cannot be made ends the read: every row to be read
// carries the failure, nothing is bound, the log says why in red.
TEST(TariffPageWorkerErrors, NoMeterEndsTheRead) {
    TariffPageOnMeter<TTarifsUlvetFrame> f;
    f.s.Dlms().Disconnect();
    f.s.meter.Stop();
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    EXPECT_NE(f.Row(TK::PassiveSeasons).ErrorText, "");
    EXPECT_EQ(f.Row(TK::WriteCheck).ErrorText, "");
    EXPECT_EQ(f.Editor().BoundRow(TK::PassiveSeasons), nullptr);
    bool logged = false;
    for (const auto& line : f.s.host.Lines()) logged |= line.colour == clError && line.text.rfind("-ERROR- ", 0) == 0;
    EXPECT_TRUE(logged);
}

// On a meter of no family the Ulvet meter type (0-0:96.1.3) is no object:
// the row carries the meter's refusal and the log says it in red, naming it.
TEST(TariffPageWorkerErrors, ARefusedRowSaysSo) {
    TariffPageOnMeter<TTarifsUlvetFrame> f{meter_sim::MeterConfig{}};
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    const TParamElement& type = *f.frame->Params[0];
    ASSERT_EQ(type.Title, "Meter type");
    EXPECT_NE(type.ErrorText, "");
    std::vector<std::string> red;
    for (const auto& line : f.s.host.Lines())
        if (line.colour == clError) red.push_back(line.text);
    EXPECT_EQ(red, std::vector<std::string>{"-ERROR- Meter type: " + type.ErrorText});
}

}  // namespace
