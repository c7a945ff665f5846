// What the page's write keeps from the meter: a passive calendar whose seasons
// or weeks name a profile it does not hold (the page names the row), and a
// special days table longer than the grid shows. Offline, on the editor and
// the rows of a family page.

#include <gtest/gtest.h>

#include "../common/TestHost.h"
#include "Dlmsactivitycalendar.h"
#include "Dlmsholidaystable.h"
#include "Tariff_test_support.h"
#include "Tariff_write_gate.h"

namespace {

using namespace tariff_test;
namespace TK = TariffKind;

struct Season {
    std::string name, week;
};
struct Week {
    std::string name;
    std::array<int, 7> days;
};

TDLMSDataType Day(int id) {
    TDLMSDataType schedule = TDayScheduleArray();
    schedule.Items.push_back(TDayProfileActionStruct("00:00", "<0,0,10,0,100,255>", 1));
    return TDayProfileStruct(id, schedule);
}

// A passive calendar put into the rows as if read.
void Passive(TPage& p, const std::vector<Season>& seasons, const std::vector<Week>& weeks,
             const std::vector<int>& days) {
    p.Value(TK::PassiveSeasons).Items.clear();
    for (const Season& s : seasons)
        p.Value(TK::PassiveSeasons).Items.push_back(TSeasonProfileStruct(s.name, "01.01.xxxx 00:00", s.week));
    p.Value(TK::PassiveWeeks).Items.clear();
    for (const Week& w : weeks) p.Value(TK::PassiveWeeks).Items.push_back(TWeekProfileStruct(w.name, w.days));
    p.Value(TK::PassiveDays).Items.clear();
    for (int id : days) p.Value(TK::PassiveDays).Items.push_back(Day(id));
    p.Bind();
}

struct ProblemCase {
    const char* what;
    TFamily family;
    std::vector<Season> seasons;
    std::vector<Week> weeks;
    std::vector<int> days;
    std::vector<std::string> problems;
};

TEST(TariffWriteCheck, ProfilesTheCalendarNames) {
    const std::array<int, 7> work{0, 0, 0, 0, 0, 1, 1};
    const ProblemCase cases[] = {
        {"whole", TFamily::Tiben, {{"0", "0"}, {"1", "1"}}, {{"0", work}, {"1", {1, 1, 1, 1, 1, 1, 1}}}, {0, 1}, {}},
        {"empty", TFamily::Tiben, {}, {}, {}, {}},
        {"a week names a missing day", TFamily::Tiben, {{"0", "0"}}, {{"0", work}}, {0},
         {"Weeks W1, Sa: D2 does not exist"}},
        {"a season names a missing week", TFamily::Tiben, {{"0", "0"}, {"1", "1"}}, {{"0", work}}, {0, 1},
         {"Seasons S2: W2 does not exist"}},
        // Tiben places records by their numbers.
        {"numbered rows", TFamily::Tiben, {{"4", "7"}}, {{"2", {0, 0, 0, 0, 0, 0, 5}}}, {0},
         {"Seasons S5: W8 does not exist", "Weeks W3, Su: D6 does not exist"}},
        {"Ulvet whole, week 0 names no week", TFamily::Ulvet, {{"S01", "W01"}, {"S02", "W00"}}, {{"W01", work}},
         {0, 1}, {}},
        {"Ulvet: a week beyond the table", TFamily::Ulvet, {{"S01", "W01"}, {"S02", "W03"}},
         {{"W01", work}, {"W02", work}}, {0, 1}, {"Seasons S2: W3 does not exist"}},
        {"Ulvet: a day profile missing", TFamily::Ulvet, {{"S01", "W01"}}, {{"W01", {0, 0, 0, 0, 0, 3, 3}}}, {0, 1},
         {"Weeks W1, Sa: D4 does not exist"}},
        {"Morvask whole", TFamily::Morvask, {{"se0   ", "week1 "}}, {{"week0 ", work}, {"week1 ", work}}, {0, 1}, {}},
        {"Morvask: names compared whole", TFamily::Morvask, {{"se0   ", "week1"}}, {{"week1 ", work}}, {0, 1},
         {"Seasons S1: week1 does not exist"}},
    };
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(c.what);
        TPage p(c.family);
        Passive(p, c.seasons, c.weeks, c.days);
        std::vector<std::string> texts;
        for (const auto& problem : p.editor.PassiveCalendarProblems()) texts.push_back(problem.Text);
        EXPECT_EQ(texts, c.problems);
    }
}

// The road to a dangling week: emptying a day profile in the middle
// of the table removes it while a week still names it.
TEST(TariffWriteCheck, EmptyingADayProfileAWeekNames) {
    TPage p(TFamily::Tiben);
    Passive(p, {{"0", "0"}}, {{"0", {0, 0, 0, 0, 0, 1, 1}}}, {0, 1, 2});
    p.editor.ShowSchedule(1);
    p.editor.SelectDayProfile(TGridId::Days, 1);
    p.editor.SelectCell(TGridId::Days, 2, 1);
    p.editor.RunCommand(200);  // "---" on the first switch point: the profile is empty
    EXPECT_EQ(p.Value(TK::PassiveDays).Items.size(), 2u);
    const auto problems = p.editor.PassiveCalendarProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].Grid, TGridId::Weeks);
    EXPECT_EQ(problems[0].Text, "Weeks W1, Sa: D2 does not exist");
}

// BeforeWrite with "Write tariff schedule" marked: the passive calendar rows
// keep their records, lose the mark and carry the reason; the special days
// still go; the log says it in red; the gate skips the activation.
TEST(TariffWriteCheck, ACalendarNamingAMissingProfileIsNotWritten) {
    TestHost host;
    ScopedHost installed(host);
    TPage p(TFamily::Morvask);
    Passive(p, {{"se0   ", "week0 "}}, {{"week0 ", {0, 0, 0, 0, 0, 4, 4}}}, {0});
    p.Row(TK::WriteCheck).Flags |= kParamWriteMarked;
    TParamElement activate;
    activate.ClassId = 20;
    activate.Index = -1;
    p.editor.BeforeWrite(p.rows);

    const std::string reason = "The passive calendar is not written: Weeks W1, Sa: D5 does not exist";
    for (uint8_t kind = TK::PassiveName; kind <= TK::PassiveDays; ++kind) {
        EXPECT_EQ(p.Row(kind).Flags & kParamWriteMarked, 0) << int(kind);
        EXPECT_EQ(p.Row(kind).ErrorText, reason) << int(kind);
    }
    EXPECT_EQ(p.Value(TK::PassiveWeeks).Items.size(), 1u);
    EXPECT_NE(p.Row(TK::SpecialDays).Flags & kParamWriteMarked, 0);
    EXPECT_EQ(p.Row(TK::SpecialDays).ErrorText, "");
    EXPECT_TRUE(p.editor.ScheduleRefused());
    ASSERT_EQ(host.Lines().size(), 1u);
    EXPECT_EQ(host.Lines()[0].text, reason);
    EXPECT_EQ(host.Lines()[0].colour, clError);
    std::string why;
    EXPECT_FALSE(TTariffWriteGate(TFamily::Morvask, &p.editor).MaySend(activate, &why));
    EXPECT_EQ(why, "Activation skipped: the tariff schedule was not written completely");

    // The page says which row: after the write the weeks caption is red and
    // its hint names the row.
    p.editor.ShowSchedule(1);
    p.editor.AfterWrite();
    EXPECT_EQ(p.editor.GridHint(TGridId::Weeks, 1, 0, true), reason);
    EXPECT_EQ(p.editor.CellStyle(TGridId::Weeks, 1, 0, false, false).Background, TGridBackground::Error);

    // Made whole, the calendar goes.
    ASSERT_EQ(p.editor.EnterText(TGridId::Weeks, 6, 1, "D1"), TCellOutcome::Valid);
    ASSERT_EQ(p.editor.EnterText(TGridId::Weeks, 7, 1, "D1"), TCellOutcome::Valid);
    p.Row(TK::WriteCheck).Flags |= kParamWriteMarked;
    p.editor.BeforeWrite(p.rows);
    EXPECT_FALSE(p.editor.ScheduleRefused());
    for (uint8_t kind = TK::PassiveName; kind <= TK::SpecialDays; ++kind)
        EXPECT_NE(p.Row(kind).Flags & kParamWriteMarked, 0) << int(kind);
    EXPECT_TRUE(TTariffWriteGate(TFamily::Morvask, &p.editor).MaySend(activate));
    // Without the write check nothing is checked: nothing is written.
    Passive(p, {{"se0   ", "none"}}, {}, {});
    p.Row(TK::WriteCheck).Flags &= static_cast<uint16_t>(~kParamWriteMarked);
    p.editor.BeforeWrite(p.rows);
    EXPECT_FALSE(p.editor.ScheduleRefused());
}

// Special days beyond the grid's 256 rows: the grid shows what fits and says
// the rest is not shown; an edit leaves the table as read; the write refuses
// the table.
TEST(TariffWriteCheck, SpecialDaysBeyondTheGridAreNeverWrittenCut) {
    TestHost host;
    ScopedHost installed(host);
    for (const bool many : {true, false}) {
        SCOPED_TRACE(many ? "300 entries" : "an index beyond the grid");
        TPage p(TFamily::Tiben);
        std::vector<TDLMSDataType>& entries = p.Value(TK::SpecialDays).Items;
        const int count = many ? 300 : 2;
        for (int i = 0; i < count; ++i)
            entries.push_back(TSpecDayEntryStruct(many || i == 0 ? i : 300, "01.01.xxxx", 0));
        const std::string read = EncodedHex(p.Row(TK::SpecialDays));
        host.Clear();
        p.Bind();
        EXPECT_TRUE(p.editor.SpecialDaysCut());
        const std::string cut = "The special days table is longer than the page shows (256 rows): it is not written (" +
                                std::to_string(count) + ")";
        EXPECT_EQ(p.editor.SpecialDaysError, cut);
        EXPECT_EQ(p.editor.Grid(TGridId::Holidays).RowCount(), many ? 257 : 25);
        ASSERT_EQ(host.Lines().size(), 1u);
        EXPECT_EQ(host.Lines()[0].text, "Holidays: " + cut);

        // Edited: the grid changes, the table stays whole, the note stays.
        p.editor.ShowSchedule(1);
        ASSERT_EQ(p.editor.EnterText(TGridId::Holidays, 1, 1, "2.1"), TCellOutcome::Valid);
        EXPECT_EQ(EncodedHex(p.Row(TK::SpecialDays)), read);
        EXPECT_EQ(p.editor.SpecialDaysError, cut);

        p.Row(TK::WriteCheck).Flags |= kParamWriteMarked;
        p.editor.BeforeWrite(p.rows);
        EXPECT_EQ(p.Row(TK::SpecialDays).Flags & kParamWriteMarked, 0);
        EXPECT_EQ(p.Row(TK::SpecialDays).ErrorText, cut);
        EXPECT_NE(p.Row(TK::PassiveSeasons).Flags & kParamWriteMarked, 0);
        EXPECT_TRUE(p.editor.ScheduleRefused());
        p.editor.AfterWrite();
        EXPECT_EQ(p.editor.GridHint(TGridId::Holidays, 1, 0, true), cut);
    }
    // 256 entries fit.
    TPage p(TFamily::Tiben);
    for (int i = 0; i < 256; ++i) p.Value(TK::SpecialDays).Items.push_back(TSpecDayEntryStruct(i, "01.01.xxxx", 0));
    p.Bind();
    EXPECT_FALSE(p.editor.SpecialDaysCut());
    EXPECT_EQ(p.editor.SpecialDaysError, "");
}

}  // namespace

namespace {

// The name of season or week profile k (from 0) in the family's form.
std::string RecordName(TFamily family, bool season, int k) {
    switch (family) {
    case TFamily::Tiben: return std::to_string(k);
    case TFamily::Ulvet: return (season ? "S" : "W") + std::string(k + 1 < 10 ? "0" : "") + std::to_string(k + 1);
    case TFamily::Morvask: {
        std::string name = (season ? "se" : "week") + std::to_string(k);
        name.resize(std::max<size_t>(name.size(), 6), ' ');
        return name;
    }
    }
    return std::string();
}

// A calendar of n seasons and m week profiles in the family's forms (season
// k names week k, or the last), and day profiles {day_id, switch points}.
struct Calendar {
    std::vector<Season> seasons;
    std::vector<Week> weeks;
    std::vector<std::pair<int, int>> days;
};
Calendar Numbered(TFamily family, int seasons, int weeks, std::vector<std::pair<int, int>> days) {
    Calendar c;
    for (int k = 0; k < weeks; ++k) c.weeks.push_back({RecordName(family, false, k), {0, 0, 0, 0, 0, 0, 0}});
    for (int k = 0; k < seasons; ++k)
        c.seasons.push_back({RecordName(family, true, k), RecordName(family, false, std::min(k, weeks - 1))});
    c.days = std::move(days);
    return c;
}

// The calendar put into the rows of the active (kinds 4 .. 6) or the
// passive schedule (8 .. 10).
void Fill(TPage& p, const Calendar& c, bool passive) {
    const uint8_t shift = passive ? 4 : 0;
    std::vector<TDLMSDataType>& seasons = p.Value(TK::ActiveSeasons + shift).Items;
    std::vector<TDLMSDataType>& weeks = p.Value(TK::ActiveWeeks + shift).Items;
    std::vector<TDLMSDataType>& days = p.Value(TK::ActiveDays + shift).Items;
    seasons.clear();
    weeks.clear();
    days.clear();
    for (const Season& s : c.seasons) seasons.push_back(TSeasonProfileStruct(s.name, "01.01.xxxx 00:00", s.week));
    for (const Week& w : c.weeks) weeks.push_back(TWeekProfileStruct(w.name, w.days));
    for (const auto& [id, points] : c.days) {
        TDayProfileStruct day(id, TDayScheduleArray());
        for (int k = 0; k < points; ++k)
            day.GetDaySchedule().push_back(TDayProfileActionStruct("00:00", "<0,0,10,0,100,255>", 1));
        days.push_back(day);
    }
}

}  // namespace

// Seasons, week profiles, day profiles and switch points beyond what the
// grids hold: the grid shows what fits, its caption turns red with the table
// and its count as hint, the log says it once per table, an edit leaves the
// table as read, and the write refuses the passive calendar (the special days
// still go, nothing is activated). What fits is edited and written as usual.
TEST(TariffWriteCheck, CalendarTablesBeyondTheGridsAreNeverWrittenCut) {
    using T = TFamily;
    struct Case {
        const char* what;
        TFamily family;
        Calendar calendar;
        TGridId grid;  // the grid edited
        int col, row;
        const char* text;
        const char* cut;  // null: everything fits
    };
    std::vector<std::pair<int, int>> fullDays;
    for (int id = 0; id < 24; ++id) fullDays.push_back({id, id == 0 ? 256 : 1});
    const Case cases[] = {
        {"Tiben: a season numbered beyond the grid", T::Tiben, {{{"0", "0"}, {"256", "0"}}, {{"0", {}}}, {{0, 1}}},
         TGridId::Seasons, 1, 1, "2.1", "Seasons: the table is longer than the page shows (2)"},
        {"Ulvet: 257 seasons", T::Ulvet, Numbered(T::Ulvet, 257, 1, {{0, 1}}), TGridId::Seasons, 1, 1, "2.1",
         "Seasons: the table is longer than the page shows (257)"},
        {"Tiben: a week numbered beyond the grid", T::Tiben, {{{"0", "0"}}, {{"0", {}}, {"256", {}}}, {{0, 1}}},
         TGridId::Weeks, 1, 1, "D1", "Weeks: the table is longer than the page shows (2)"},
        {"Morvask: 257 week profiles", T::Morvask, Numbered(T::Morvask, 1, 257, {{0, 1}}), TGridId::Weeks, 1, 1, "D1",
         "Weeks: the table is longer than the page shows (257)"},
        {"Tiben: day profile D25", T::Tiben, Numbered(T::Tiben, 1, 1, {{0, 1}, {24, 1}}), TGridId::Days, 1, 1, "1:00",
         "Days: the table is longer than the page shows (2)"},
        {"Ulvet: day profile D25", T::Ulvet, Numbered(T::Ulvet, 1, 1, {{0, 1}, {24, 1}}), TGridId::Workdays, 1, 1,
         "1:00", "Workdays, Weekdays: the table is longer than the page shows (2)"},
        {"Morvask: 257 switch points", T::Morvask, Numbered(T::Morvask, 1, 1, {{0, 257}}), TGridId::Days, 1, 1, "1:00",
         "Days D1: the table is longer than the page shows (257)"},
        {"Ulvet: 257 switch points in D2", T::Ulvet, Numbered(T::Ulvet, 1, 1, {{0, 1}, {1, 257}}), TGridId::Workdays, 1,
         1, "1:00", "Weekdays D2: the table is longer than the page shows (257)"},
        {"Tiben: 256 of everything fit", T::Tiben, Numbered(T::Tiben, 256, 256, fullDays), TGridId::Seasons, 1, 1,
         "2.1", nullptr},
        {"Ulvet: 256 seasons fit", T::Ulvet, Numbered(T::Ulvet, 256, 1, {{0, 1}}), TGridId::Seasons, 1, 1, "2.1",
         nullptr},
    };
    TestHost host;
    ScopedHost installed(host);
    const std::string head = "The passive calendar is not written: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPage p(c.family);
        Fill(p, c.calendar, false);
        Fill(p, c.calendar, true);
        host.Clear();
        p.Bind();
        TTariffEditor& e = p.editor;
        const std::vector<std::string> cuts = c.cut ? std::vector<std::string>{c.cut} : std::vector<std::string>{};
        for (const bool passive : {false, true}) {
            std::vector<std::string> texts;
            for (const auto& cut : e.CalendarCuts(passive)) texts.push_back(cut.Text);
            EXPECT_EQ(texts, cuts) << passive;
        }
        std::vector<std::string> logged;
        for (const TestHost::Line& line : host.Lines()) {
            EXPECT_EQ(line.colour, clError) << line.text;
            logged.push_back(line.text);
        }
        std::vector<std::string> expected;
        if (c.cut) expected = {std::string("Active, ") + c.cut, head + c.cut};
        EXPECT_EQ(logged, expected);

        // The grid whose table is cut: a red caption and the hint, in both views.
        const TGridId cutGrid = c.cut ? e.CalendarCuts(false).front().Grid : c.grid;
        EXPECT_EQ(e.GridHint(cutGrid, 1, 0, true), c.cut ? c.cut : "No errors");
        EXPECT_EQ(e.CellStyle(cutGrid, 1, 0, false, false).Background == TGridBackground::Error, c.cut != nullptr);
        e.ShowSchedule(1);
        EXPECT_EQ(e.GridHint(cutGrid, 1, 0, true), c.cut ? head + c.cut : "No errors");

        // An edit leaves a cut table as read.
        auto passiveTables = [&] {
            std::vector<std::string> tables;
            for (uint8_t kind = TK::PassiveSeasons; kind <= TK::PassiveDays; ++kind)
                tables.push_back(EncodedHex(p.Row(kind)));
            return tables;
        };
        const std::vector<std::string> read = passiveTables();
        ASSERT_EQ(e.EnterText(c.grid, c.col, c.row, c.text), TCellOutcome::Valid);
        const std::vector<std::string> edited = passiveTables();
        if (c.cut) {
            EXPECT_EQ(edited, read);
            EXPECT_EQ(e.GridHint(cutGrid, 1, 0, true), head + c.cut);
        } else {
            EXPECT_NE(edited, read);
        }

        // The write: the passive calendar refused, the special days go.
        host.Clear();
        p.Row(TK::WriteCheck).Flags |= kParamWriteMarked;
        e.BeforeWrite(p.rows);
        EXPECT_EQ(e.ScheduleRefused(), c.cut != nullptr);
        for (uint8_t kind = TK::PassiveName; kind <= TK::PassiveDays; ++kind) {
            EXPECT_EQ((p.Row(kind).Flags & kParamWriteMarked) == 0, c.cut != nullptr) << int(kind);
            EXPECT_EQ(p.Row(kind).ErrorText, c.cut ? head + c.cut : "") << int(kind);
        }
        EXPECT_NE(p.Row(TK::SpecialDays).Flags & kParamWriteMarked, 0);
        EXPECT_EQ(host.Lines().size(), c.cut ? 1u : 0u);
        e.AfterWrite();
        EXPECT_EQ(e.GridHint(cutGrid, 1, 0, true), c.cut ? head + c.cut : "No errors");
    }
}
