// The passive calendar and the special days rebuilt from the grids: the
// records' exact bytes as the page writes them, per family.

#include <gtest/gtest.h>

#include "Dlmsactivitycalendar.h"
#include "Dlmsholidaystable.h"
#include "Tariff_test_support.h"

namespace {

using namespace tariff_test;
namespace TK = TariffKind;

// A season start of day.month every year at 00:00 as its twelve bytes.
std::string Start(int day, int month) {
    return "09 0C FF FF " + Hex({static_cast<uint8_t>(month), static_cast<uint8_t>(day)}) + " FF 00 00 FF FF 80 00 FF";
}

std::string Octets(const std::string& text) {
    return "09 " + Hex({static_cast<uint8_t>(text.size())}) + " " + Hex(TBytes(text.begin(), text.end()));
}

void SetRow(TTariffGrid& g, int row, const std::vector<std::string>& cells, int firstCol = 1) {
    for (size_t k = 0; k < cells.size(); ++k) g.SetCell(firstCol + static_cast<int>(k), row, cells[k]);
}

struct SeasonCase {
    TFamily family;
    std::string expected;
};

TEST(TariffRebuild, SeasonsNamedByFamily) {
    const std::string s1 = Start(1, 3), s2 = Start(1, 10), s3 = Start(5, 11);
    const SeasonCase cases[] = {
        {TFamily::Tiben, "01 03 02 03 " + Octets("0") + " " + s1 + " " + Octets("1") + " 02 03 " + Octets("1") + " " + s2 +
                             " " + Octets("0") + " 02 03 " + Octets("2") + " " + s3 + " " + Octets("0")},
        {TFamily::Ulvet, "01 03 02 03 " + Octets("S01") + " " + s1 + " " + Octets("W02") + " 02 03 " + Octets("S02") + " " +
                             s2 + " " + Octets("W01") + " 02 03 " + Octets("S03") + " " + s3 + " " + Octets("W00")},
        {TFamily::Morvask, "01 03 02 03 " + Octets("se0   ") + " " + s1 + " " + Octets("week1 ") + " 02 03 " +
                               Octets("se1   ") + " " + s2 + " " + Octets("week0 ") + " 02 03 " + Octets("se2   ") + " " +
                               s3 + " " + Octets("week0 ")},
    };
    for (const SeasonCase& c : cases) {
        SCOPED_TRACE(FamilyGroup(c.family));
        TPage p(c.family);
        p.editor.ShowSchedule(1);
        TTariffGrid& g = p.editor.Grid(TGridId::Seasons);
        SetRow(g, 1, {"01.03", "W2"});
        SetRow(g, 2, {"01.10", "W1"});
        // Ulvet: an empty week cell is week 0; elsewhere it counts as W1.
        SetRow(g, 3, {"05.11", c.family == TFamily::Ulvet ? "" : "W"});
        SetRow(g, 5, {"01.12", "W3"});  // after a free row: never written
        p.editor.Rebuild(TGridId::Seasons);
        EXPECT_EQ(EncodedHex(p.Row(TK::PassiveSeasons)), c.expected);
    }
}

// Morvask seasons name the week profile that the weeks grid shows, also when
// the meter named its week profiles otherwise; an edit of the weeks renames
// the profiles and the seasons follow.
TEST(TariffRebuild, MorvaskSeasonsNameTheShownWeekProfile) {
    TPage p(TFamily::Morvask);
    p.Value(TK::PassiveWeeks).Items = {TWeekProfileStruct("WORK", {0, 0, 0, 0, 0, 1, 1}),
                                       TWeekProfileStruct("HOLY", {1, 1, 1, 1, 1, 1, 1})};
    p.Bind();
    p.editor.ShowSchedule(1);
    ASSERT_EQ(p.editor.EnterText(TGridId::Seasons, 2, 1, "w2"), TCellOutcome::Valid);
    ASSERT_EQ(p.editor.EnterText(TGridId::Seasons, 1, 2, "1.6"), TCellOutcome::Valid);
    EXPECT_EQ(EncodedHex(p.Row(TK::PassiveSeasons)),
              "01 02 02 03 " + Octets("se0   ") + " " + Start(1, 1) + " " + Octets("HOLY") + " 02 03 " + Octets("se1   ") +
                  " " + Start(1, 6) + " " + Octets("WORK"));

    // The user edits the weeks: they get the family's names, and every season
    // that named the profile of a row now names that row's new profile.
    ASSERT_EQ(p.editor.EnterText(TGridId::Weeks, 7, 2, "D3"), TCellOutcome::Valid);
    EXPECT_EQ(EncodedHex(p.Row(TK::PassiveWeeks)),
              "01 02 02 08 " + Octets("week0 ") + " 11 00 11 00 11 00 11 00 11 00 11 01 11 01 02 08 " + Octets("week1 ") +
                  " 11 01 11 01 11 01 11 01 11 01 11 01 11 02");
    EXPECT_EQ(EncodedHex(p.Row(TK::PassiveSeasons)),
              "01 02 02 03 " + Octets("se0   ") + " " + Start(1, 1) + " " + Octets("week1 ") + " 02 03 " +
                  Octets("se1   ") + " " + Start(1, 6) + " " + Octets("week0 "));
    // Shown again, the seasons still point at the same rows.
    p.editor.ShowSchedule(0);
    p.editor.ShowSchedule(1);
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Seasons), 1), "01.01|W2");
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Seasons), 2), "01.06|W1");
}

TEST(TariffRebuild, WeeksOfTibenAndMorvask) {
    struct Case { TFamily family; std::string name; } cases[] = {{TFamily::Tiben, "0"}, {TFamily::Morvask, "week0 "}};
    for (const Case& c : cases) {
        TPage p(c.family);
        p.editor.ShowSchedule(1);
        TTariffGrid& g = p.editor.Grid(TGridId::Weeks);
        SetRow(g, 1, {"D1", "D1", "D1", "D1", "D1", "D2", "D2"});
        SetRow(g, 2, {"---", "D3", "D3", "D3", "D3", "D3", "D3"});  // Monday free: the list ends
        p.editor.Rebuild(TGridId::Weeks);
        EXPECT_EQ(EncodedHex(p.Row(TK::PassiveWeeks)),
                  "01 01 02 08 " + Octets(c.name) + " 11 00 11 00 11 00 11 00 11 00 11 01 11 01")
            << FamilyGroup(c.family);
    }
    // The Ulvet week table is never rebuilt.
    TPage u(TFamily::Ulvet);
    u.Value(TK::PassiveWeeks).Items = {TWeekProfileStruct("W01", {1, 1, 1, 1, 1, 1, 1})};
    u.Bind();
    u.editor.ShowSchedule(1);
    u.editor.Rebuild(TGridId::Weeks);
    EXPECT_EQ(u.Value(TK::PassiveWeeks).Items.size(), 1u);
}

TEST(TariffRebuild, DayProfileSelectorsAndScripts) {
    struct Case { TFamily family; TGridId grid; std::vector<std::string> tariffs; std::string expected; } cases[] = {
        {TFamily::Tiben, TGridId::Days, {"T1", "T2", "T1"}, "00 01 00 02 00 01"},
        {TFamily::Morvask, TGridId::Days, {"T1", "T2", "T1"}, "00 00 00 01 00 00"},
        {TFamily::Ulvet, TGridId::Workdays, {"A", "BD", ""}, "00 01 00 0A 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FamilyGroup(c.family));
        TPage p(c.family);
        p.editor.ShowSchedule(1);
        TTariffGrid& g = p.editor.Grid(c.grid);
        SetRow(g, 1, {"--:--", c.tariffs[0]});  // a time not set goes out as 00:00
        SetRow(g, 2, {"07:00", c.tariffs[1]});
        SetRow(g, 3, {"23:00", c.tariffs[2]});
        p.editor.Rebuild(c.grid);
        const std::string script = c.family == TFamily::Ulvet ? "09 06 00 00 00 00 00 00" : "09 06 00 00 0A 00 64 FF";
        const std::string sel = c.expected;
        auto action = [&](const char* time, size_t k) {
            return std::string("02 03 09 04 ") + time + " FF FF " + script + " 12 " + sel.substr(k * 6, 5);
        };
        EXPECT_EQ(EncodedHex(p.Row(TK::PassiveDays)),
                  "01 01 02 02 11 00 01 03 " + action("00 00", 0) + " " + action("07 00", 1) + " " + action("17 00", 2));
    }
}

// Day profiles are found by their day_id: editing D5 of a table with the
// profiles 3 and 0 replaces nothing else and adds profile 4 (before the first
// profile with a higher day_id, here at the end); emptying its grid removes
// it again.
TEST(TariffRebuild, DayProfilesByDayId) {
    TPage p(TFamily::Tiben);
    TDayProfileStruct three(3, TDayScheduleArray());
    three.GetDaySchedule().push_back(TDayProfileActionStruct("06:00", "<0,0,10,0,100,255>", 2));
    TDayProfileStruct zero(0, TDayScheduleArray());
    zero.GetDaySchedule().push_back(TDayProfileActionStruct("00:00", "<0,0,10,0,100,255>", 1));
    p.Value(TK::PassiveDays).Items = {three, zero};
    p.Bind();
    p.editor.ShowSchedule(1);
    const std::string threeHex = "02 02 11 03 01 01 02 03 09 04 06 00 FF FF 09 06 00 00 0A 00 64 FF 12 00 02";
    const std::string zeroHex = "02 02 11 00 01 01 02 03 09 04 00 00 FF FF 09 06 00 00 0A 00 64 FF 12 00 01";

    p.editor.SelectDayProfile(TGridId::Days, 4);
    ASSERT_EQ(p.editor.EnterText(TGridId::Days, 2, 1, "t3"), TCellOutcome::Valid);
    const std::string fourHex = "02 02 11 04 01 01 02 03 09 04 00 00 FF FF 09 06 00 00 0A 00 64 FF 12 00 03";
    EXPECT_EQ(EncodedHex(p.Row(TK::PassiveDays)), "01 03 " + threeHex + " " + zeroHex + " " + fourHex);

    // D1 is the profile with day_id 0, the second of the table.
    p.editor.SelectDayProfile(TGridId::Days, 0);
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Days), 1), "00:00|T1");
    ASSERT_EQ(p.editor.EnterText(TGridId::Days, 2, 1, "4"), TCellOutcome::Valid);
    EXPECT_EQ(EncodedHex(p.Row(TK::PassiveDays)),
              "01 03 " + threeHex + " " + zeroHex.substr(0, zeroHex.size() - 2) + "04 " + fourHex);

    p.editor.SelectDayProfile(TGridId::Days, 4);
    p.editor.SelectCell(TGridId::Days, 2, 1);
    p.editor.RunCommand(200);  // "---": the profile has no switch point left
    EXPECT_EQ(EncodedHex(p.Row(TK::PassiveDays)),
              "01 02 " + threeHex + " " + zeroHex.substr(0, zeroHex.size() - 2) + "04");
}

// A day table that failed to read starts anew with the user's profile; one
// whose write failed keeps its other profiles.
TEST(TariffRebuild, DayTableAfterAFailedReadOrWrite) {
    for (bool readFailed : {true, false}) {
        TPage p(TFamily::Morvask);
        TDayProfileStruct zero(0, TDayScheduleArray());
        zero.GetDaySchedule().push_back(TDayProfileActionStruct("00:00", "<0,0,10,0,100,255>", 1));
        p.Value(TK::PassiveDays).Items = {zero};
        if (readFailed) p.Row(TK::PassiveDays).ErrorText = "Decode Error: ARRAY";
        p.Bind();
        if (!readFailed) {
            p.Row(TK::PassiveDays).ErrorText = "Access error: Type unmatched";
            p.editor.AfterWrite();
        }
        p.editor.ShowSchedule(1);
        p.editor.SelectDayProfile(TGridId::Days, 1);
        ASSERT_EQ(p.editor.EnterText(TGridId::Days, 1, 1, "8:00"), TCellOutcome::Valid);
        EXPECT_EQ(p.Value(TK::PassiveDays).Items.size(), readFailed ? 1u : 2u) << readFailed;
        EXPECT_EQ(p.editor.DaysError, "");
        EXPECT_EQ(p.Row(TK::PassiveDays).ErrorText, "");
    }
}

TEST(TariffRebuild, SpecialDays) {
    struct Case { TFamily family; std::vector<std::string> profiles; std::string ids; } cases[] = {
        {TFamily::Tiben, {"D2", "D1", "D ?"}, "01 00 00"},
        {TFamily::Morvask, {"D2", "D1", "D24"}, "01 00 17"},
        {TFamily::Ulvet, {"D2", "D24", "D ?"}, "01 17 FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FamilyGroup(c.family));
        TPage p(c.family);
        TTariffGrid& g = p.editor.Grid(TGridId::Holidays);
        SetRow(g, 1, {"", "25.12.xxxx", c.profiles[0]}, 0);
        SetRow(g, 2, {"", "01.01.2030", c.profiles[1]}, 0);
        SetRow(g, 3, {"", "-1.02.xxxx", c.profiles[2]}, 0);
        p.editor.Rebuild(TGridId::Holidays);  // also in the active view
        EXPECT_EQ(EncodedHex(p.Row(TK::SpecialDays)),
                  "01 03 02 03 12 00 00 09 05 FF FF 0C 19 FF 11 " + c.ids.substr(0, 2) +
                      " 02 03 12 00 01 09 05 07 EE 01 01 FF 11 " + c.ids.substr(3, 2) +
                      " 02 03 12 00 02 09 05 FF FF 02 FE FF 11 " + c.ids.substr(6, 2));
    }
}

// A rebuild commits only when every row parsed; otherwise the records stay
// and the grid's caption shows why.
TEST(TariffRebuild, NothingCommittedWhenARowDoesNotParse) {
    TPage p(TFamily::Tiben);
    p.Value(TK::SpecialDays).Items = {TSpecDayEntryStruct(0, "24.12.xxxx", 1)};
    p.Bind();
    const std::string before = EncodedHex(p.Row(TK::SpecialDays));
    TTariffGrid& g = p.editor.Grid(TGridId::Holidays);
    SetRow(g, 2, {"2", "32.13.xxxx", "D1"}, 0);
    p.editor.Rebuild(TGridId::Holidays);
    EXPECT_EQ(EncodedHex(p.Row(TK::SpecialDays)), before);
    EXPECT_EQ(p.editor.SpecialDaysError, "Parse Error: DATE");
    EXPECT_EQ(p.editor.CellStyle(TGridId::Holidays, 1, 0, false, false).Background, TGridBackground::Error);

    p.editor.ShowSchedule(1);
    TTariffGrid& days = p.editor.Grid(TGridId::Days);
    SetRow(days, 1, {"00:00", "T70000"});
    p.editor.Rebuild(TGridId::Days);
    EXPECT_EQ(p.editor.DaysError, "Set Error: DayProfileAction");
    EXPECT_TRUE(p.Value(TK::PassiveDays).Items.empty());
}

TEST(TariffRebuild, NotWhileTheMeterIsBusyNorInTheActiveView) {
    TPage p(TFamily::Tiben);
    bool busy = true;
    p.editor.OperationRunning = [&] { return busy; };
    p.editor.ShowSchedule(1);
    SetRow(p.editor.Grid(TGridId::Seasons), 1, {"01.02", "W1"});
    SetRow(p.editor.Grid(TGridId::Holidays), 1, {"1", "01.02.xxxx", "D1"}, 0);
    p.editor.Rebuild(TGridId::Seasons);
    p.editor.Rebuild(TGridId::Holidays);
    EXPECT_TRUE(p.Value(TK::PassiveSeasons).Items.empty());
    EXPECT_TRUE(p.Value(TK::SpecialDays).Items.empty());
    busy = false;
    p.editor.ShowSchedule(0);
    SetRow(p.editor.Grid(TGridId::Seasons), 1, {"01.02", "W1"});
    SetRow(p.editor.Grid(TGridId::Holidays), 1, {"1", "01.02.xxxx", "D1"}, 0);
    p.editor.Rebuild(TGridId::Seasons);
    p.editor.Rebuild(TGridId::Holidays);
    EXPECT_TRUE(p.Value(TK::PassiveSeasons).Items.empty());
    EXPECT_EQ(p.Value(TK::SpecialDays).Items.size(), 1u);
}

// Tiben names its records by their rows, so what was rebuilt shows in the
// same rows again.
TEST(TariffRebuild, TibenRoundTrip) {
    TPage p(TFamily::Tiben);
    p.editor.ShowSchedule(1);
    SetRow(p.editor.Grid(TGridId::Seasons), 1, {"01.03", "W2"});
    SetRow(p.editor.Grid(TGridId::Seasons), 2, {"01.10", "W1"});
    SetRow(p.editor.Grid(TGridId::Weeks), 1, {"D1", "D1", "D1", "D1", "D1", "D2", "D2"});
    SetRow(p.editor.Grid(TGridId::Weeks), 2, {"D2", "D2", "D2", "D2", "D2", "D2", "D2"});
    p.editor.Rebuild(TGridId::Seasons);
    p.editor.Rebuild(TGridId::Weeks);
    p.editor.ShowSchedule(0);
    p.editor.ShowSchedule(1);
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Seasons), 1), "01.03|W2");
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Seasons), 2), "01.10|W1");
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Weeks), 2), "D2|D2|D2|D2|D2|D2|D2");
}

}  // namespace
