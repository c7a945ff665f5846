// The calendar and the special days shown in the grids, per family.

#include <gtest/gtest.h>

#include "Dlmsactivitycalendar.h"
#include "Dlmsholidaystable.h"
#include "Tariff_test_support.h"

namespace {

using namespace tariff_test;
using K = TTariffEditor;
namespace TK = TariffKind;

constexpr const char* kScript = "<0,0,10,0,100,255>";

// Appends one switch point per pair in the order given, so a test can build a day profile whose
// times are deliberately out of order; every point names the same script, and no expectation
// depends on it.
TDLMSDataType DayProfile(int dayId, const std::vector<std::pair<std::string, int>>& actions) {
    TDayProfileStruct profile(dayId, TDayScheduleArray());
    for (const auto& [time, selector] : actions)
        profile.GetDaySchedule().push_back(TDayProfileActionStruct(time, kScript, selector));
    return profile;
}

// An editor not yet bound to page rows shows only header rows and placeholder rows, and every grid
// in every family is read-only until a page is bound.
TEST(TariffShow, NewEditorShowsPlaceholders) {
    for (TFamily family : {TFamily::Tiben, TFamily::Ulvet, TFamily::Morvask}) {
        TTariffEditor e(family);
        EXPECT_EQ(e.ScheduleType.Index, 0);
        EXPECT_EQ(e.ScheduleType.Items, (std::vector<std::string>{"Active", "Passive"}));
        EXPECT_EQ(e.ScheduleLabel, "Schedule:");
        EXPECT_TRUE(e.NameReadOnly);
        const TTariffGrid& s = e.Grid(TGridId::Seasons);
        // Thirteen rows are the header plus S1 to S12, the last of which is row 12.
        EXPECT_EQ(s.RowCount(), 13);
        EXPECT_EQ(RowText(s, 0, 0), "S\u2116|DD:MM|W\u2116");
        EXPECT_EQ(RowText(s, 12, 0), "S12|--.--|---");
        EXPECT_EQ(RowText(e.Grid(TGridId::Weeks), 0, 0), "W\u2116|Mo|Tu|We|Th|Fr|Sa|Su");
        EXPECT_EQ(RowText(e.Grid(TGridId::Weeks), 3, 0), "W3|---|---|---|---|---|---|---");
        EXPECT_EQ(RowText(e.Grid(TGridId::Holidays), 0, 0), "|DD:MM:YYYY|D\u2116");
        // Twenty-five rows are the header plus 24 special-day rows.
        EXPECT_EQ(e.Grid(TGridId::Holidays).RowCount(), 25);
        for (TGridId id : e.GridIds()) EXPECT_FALSE(e.Grid(id).Editable);
    }
    TTariffEditor u(TFamily::Ulvet);
    // Ulvet has no single Days grid: its day profiles are split between a Workdays grid and a
    // Weekdays grid, each with its own day combo.
    EXPECT_EQ(RowText(u.Grid(TGridId::Workdays), 0, 0), "|hh:mm|T");
    // The Workdays combo runs D1 to D23 and the Weekdays combo D2 to D24, so combo index k stands
    // for D(2k+1) and D(2k+2) respectively.
    EXPECT_EQ(u.DayCombo(TGridId::Workdays).Items.front(), "D1");
    EXPECT_EQ(u.DayCombo(TGridId::Workdays).Items.back(), "D23");
    EXPECT_EQ(u.DayCombo(TGridId::Weekdays).Items.front(), "D2");
    EXPECT_EQ(u.DayCombo(TGridId::Weekdays).Items.back(), "D24");
    EXPECT_EQ(u.Grid(TGridId::Workdays).ColWidths[2], 7000);
    TTariffEditor t(TFamily::Tiben);
    EXPECT_EQ(RowText(t.Grid(TGridId::Days), 0, 0), "|hh:mm|T\u2116");
    EXPECT_EQ(t.DayCombo(TGridId::Days).Items.size(), 24u);
}

// Tiben puts the season named by number n in row n+1 and shows its week number w as W(w+1), so
// "15" with week "4" lands in row 16 as W5.
TEST(TariffShow, TibenSeasonsPlacedByTheirNumbers) {
    TPage p(TFamily::Tiben);
    p.Value(TK::PassiveSeasons).Items = {
        TSeasonProfileStruct("0", "01.03.xxxx 00:00", "0"), TSeasonProfileStruct("1", "15.06.xxxx 00:00", "1"),
        TSeasonProfileStruct("2", "xx.10.xxxx 00:00", "0"), TSeasonProfileStruct("S1", "01.01.xxxx 00:00", "0"),
        TSeasonProfileStruct("15", "01.12.xxxx 00:00", "4"),
        TSeasonProfileStruct("60000", "01.12.xxxx 00:00", "4"),  // far beyond any grid: not placed
        TSeasonProfileStruct("2147483647", "01.12.xxxx 00:00", "2147483647")};
    p.Bind();
    // Index 1 is the passive view; only this view makes the grid and the name editable.
    p.editor.ShowSchedule(1);
    const TTariffGrid& g = p.editor.Grid(TGridId::Seasons);
    EXPECT_EQ(RowText(g, 1), "01.03|W1");
    EXPECT_EQ(RowText(g, 2), "15.06|W2");
    EXPECT_EQ(RowText(g, 3), "xx.10|W1");
    // No season is numbered 3, so row 4 keeps the placeholder.
    EXPECT_EQ(RowText(g, 4), "--.--|---");
    // The grid grows from 13 to 17 rows to reach season 15; the rows in between keep placeholders,
    // and the two huge numbers add no rows.
    ASSERT_EQ(g.RowCount(), 17);
    EXPECT_EQ(RowText(g, 13, 0), "S13|--.--|---");
    EXPECT_EQ(RowText(g, 16, 0), "S16|01.12|W5");
    EXPECT_TRUE(g.Editable);
    EXPECT_FALSE(p.editor.NameReadOnly);
}

TEST(TariffShow, SeasonStartOfAnotherSizeShowsThePlaceholder) {
    TPage p(TFamily::Tiben);
    TSeasonProfileStruct odd("0", "01.03.xxxx 00:00", "0");
    // The season start is given three bytes instead of the size the struct builds, so only the
    // date falls back to "--.--" while the week still shows.
    odd.GetSeasonStart().Bytes = {1, 2, 3};
    p.Value(TK::ActiveSeasons).Items = {odd};
    p.Bind();
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Seasons), 1), "--.--|W1");
}

// Ulvet places seasons by their position in the table, not by name; the week name "W01" shows as
// W1 and "W00" leaves the week cell empty.
TEST(TariffShow, UlvetSeasonsByPosition) {
    TPage p(TFamily::Ulvet);
    p.Value(TK::ActiveSeasons).Items = {
        TSeasonProfileStruct("S01", "01.04.xxxx 00:00", "W01"), TSeasonProfileStruct("S02", "01.10.xxxx 00:00", "W00"),
        TSeasonProfileStruct("S03", "01.11.xxxx 00:00", "W1"),  // a two-character week name: skipped
        TSeasonProfileStruct("S04", "01.12.xxxx 00:00", "W07")};
    p.Bind();
    const TTariffGrid& g = p.editor.Grid(TGridId::Seasons);
    EXPECT_EQ(RowText(g, 1), "01.04|W1");
    EXPECT_EQ(RowText(g, 2), "01.10|");
    // The third season names a week with only two characters, so the whole row is skipped and
    // keeps its placeholder.
    EXPECT_EQ(RowText(g, 3), "--.--|---");
    EXPECT_EQ(RowText(g, 4), "01.12|W7");
    EXPECT_FALSE(g.Editable);  // the active view
}

// Morvask looks a season's week name up among the week profile names and shows that profile's
// position: "HOLY" is the second profile, so W2.
TEST(TariffShow, MorvaskSeasonsNameTheirWeekProfile) {
    TPage p(TFamily::Morvask);
    p.Value(TK::PassiveWeeks).Items = {TWeekProfileStruct("week0 ", {0, 0, 0, 0, 0, 1, 1}),
                                       TWeekProfileStruct("HOLY", {1, 1, 1, 1, 1, 1, 1})};
    p.Value(TK::PassiveSeasons).Items = {
        TSeasonProfileStruct("x", "01.01.xxxx 00:00", "HOLY"), TSeasonProfileStruct("y", "01.03.xxxx 00:00", "week0"),
        TSeasonProfileStruct("z", "01.05.xxxx 00:00", "week0 ")};
    p.Bind();
    p.editor.ShowSchedule(1);
    const TTariffGrid& g = p.editor.Grid(TGridId::Seasons);
    EXPECT_EQ(RowText(g, 1), "01.01|W2");
    EXPECT_EQ(RowText(g, 2), "--.--|---");  // "week0" without its blank names no profile
    EXPECT_EQ(RowText(g, 3), "01.05|W1");
    // Week cells show day_id plus one, so the profile {0,0,0,0,0,1,1} reads D1 five times and then
    // D2 twice.
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Weeks), 1), "D1|D1|D1|D1|D1|D2|D2");
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Weeks), 2), "D2|D2|D2|D2|D2|D2|D2");
}

// Only Tiben resolves seasons without the weeks table, because it places them by number.
TEST(TariffShow, SeasonsWithoutAWeeksRow) {
    // Ulvet and Morvask show seasons only with the weeks of the same view.
    for (TFamily family : {TFamily::Tiben, TFamily::Ulvet, TFamily::Morvask}) {
        TPage p(family);
        p.Value(TK::ActiveSeasons).Items = {TSeasonProfileStruct("S01", "01.04.xxxx 00:00", "W01")};
        if (family == TFamily::Tiben) p.Value(TK::ActiveSeasons).Items = {TSeasonProfileStruct("0", "01.04.xxxx 00:00", "0")};
        // The active weeks row is left without an object, as if it were never read.
        p.Row(TK::ActiveWeeks).Object.reset();
        p.Bind();
        EXPECT_EQ(p.editor.Grid(TGridId::Seasons).Cell(1, 1), family == TFamily::Tiben ? "01.04" : "--.--")
            << FamilyGroup(family);
    }
}

// Tiben puts week number n in row n+1: "14" goes to row 15 and grows the grid to 16 rows; "W" and
// the largest int are not placed.
TEST(TariffShow, WeeksPlacedByFamily) {
    TPage t(TFamily::Tiben);
    t.Value(TK::ActiveWeeks).Items = {TWeekProfileStruct("0", {0, 0, 0, 0, 0, 1, 1}),
                                      TWeekProfileStruct("14", {2, 2, 2, 2, 2, 2, 23}),
                                      TWeekProfileStruct("W", {2, 2, 2, 2, 2, 2, 2}),
                                      TWeekProfileStruct("2147483647", {2, 2, 2, 2, 2, 2, 2})};
    t.Bind();
    const TTariffGrid& g = t.editor.Grid(TGridId::Weeks);
    EXPECT_EQ(RowText(g, 1), "D1|D1|D1|D1|D1|D2|D2");
    ASSERT_EQ(g.RowCount(), 16);
    // Rows created only to reach a higher number stay fully empty, with no "---" placeholders and
    // not even a row label.
    EXPECT_EQ(RowText(g, 13, 0), "|||||||");  // rows added in between stay empty
    // Day_id 23 on Sunday shows as D24.
    EXPECT_EQ(RowText(g, 15, 0), "|D3|D3|D3|D3|D3|D3|D24");

    TPage m(TFamily::Morvask);
    m.Value(TK::ActiveWeeks).Items = {TWeekProfileStruct("A", {0, 0, 0, 0, 0, 0, 0}),
                                      TWeekProfileStruct("B", {3, 3, 3, 3, 3, 3, 3})};
    m.Bind();
    // Morvask places weeks by position: "B" is second, so row 2, and day_id 3 shows as D4.
    EXPECT_EQ(RowText(m.editor.Grid(TGridId::Weeks), 2), "D4|D4|D4|D4|D4|D4|D4");
}

// The Days grid shows the profile whose day_id matches the selection, not the profile at that
// table position; day_id 0 is selected first, and here it is the second entry.
TEST(TariffShow, DayProfileByItsDayIdInMeterOrder) {
    TPage p(TFamily::Tiben);
    std::vector<std::pair<std::string, int>> many;
    // Times are "1x:yy" with x = k mod 10 and yy = 10+k: k=0 gives "10:10" and k=29 gives "19:39".
    for (int k = 0; k < 30; ++k) many.push_back({std::to_string(10 + k % 10) + ":" + std::to_string(10 + k), 3});
    p.Value(TK::ActiveDays).Items = {DayProfile(5, {{"07:00", 2}}), DayProfile(0, many),
                                     DayProfile(1, {{"23:00", 1}, {"06:00", 2}})};
    p.Bind();
    const TTariffGrid& g = p.editor.Grid(TGridId::Days);
    // Thirty switch points need 31 rows, more than the usual 25, so the grid grows.
    ASSERT_EQ(g.RowCount(), 31);  // 30 switch points
    EXPECT_EQ(RowText(g, 1), "10:10|T3");
    EXPECT_EQ(RowText(g, 30), "19:39|T3");
    p.editor.SelectDayProfile(TGridId::Days, 1);
    // Selecting a shorter profile shrinks the grid back to its usual 25 rows.
    EXPECT_EQ(g.RowCount(), 25);
    EXPECT_EQ(RowText(g, 1), "23:00|T1");  // not sorted
    EXPECT_EQ(RowText(g, 2), "06:00|T2");
    EXPECT_EQ(RowText(g, 3), "--:--|---");
    p.editor.SelectDayProfile(TGridId::Days, 5);
    EXPECT_EQ(RowText(g, 1), "07:00|T2");
    p.editor.SelectDayProfile(TGridId::Days, 3);  // no profile with day_id 3
    EXPECT_EQ(RowText(g, 1), "--:--|---");
}

// The selector shows as the tariff text: Tiben shows it unchanged (3 gives T3), Morvask adds one
// (3 gives T4, 0 gives T1), and Ulvet uses letter codes that are empty for 0 and for 0x100.
TEST(TariffShow, TariffTextsByFamily) {
    struct Case { TFamily family; int selector; const char* text; } cases[] = {
        {TFamily::Tiben, 3, "T3"}, {TFamily::Morvask, 3, "T4"}, {TFamily::Morvask, 0, "T1"},
        {TFamily::Ulvet, 5, "AC"}, {TFamily::Ulvet, 0, ""}, {TFamily::Ulvet, 0x81, "AH"}, {TFamily::Ulvet, 0x100, ""}};
    for (auto c : cases) {
        TPage p(c.family);
        p.Value(TK::ActiveDays).Items = {DayProfile(0, {{"00:00", c.selector}})};
        p.Bind();
        // Ulvet shows day_id 0 in the Workdays grid.
        const TGridId grid = c.family == TFamily::Ulvet ? TGridId::Workdays : TGridId::Days;
        // Cell(2, 1) is the tariff column of the first switch point.
        EXPECT_EQ(p.editor.Grid(grid).Cell(2, 1), c.text) << FamilyGroup(c.family) << " " << c.selector;
    }
}

// Ulvet Workdays show the even day_ids (D1, D3, …) and Weekdays the odd ones (D2, D4, …); each
// grid keeps its own selection.
TEST(TariffShow, UlvetWeekdaysShowTheOddDayIds) {
    TPage p(TFamily::Ulvet);
    p.Value(TK::PassiveDays).Items = {DayProfile(0, {{"00:00", 1}}), DayProfile(1, {{"06:00", 2}}),
                                      DayProfile(4, {{"08:00", 4}})};
    p.Bind();
    p.editor.ShowSchedule(1);
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Workdays), 1), "00:00|A");
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Weekdays), 1), "06:00|B");
    // Workdays index 2 is D5, which is day_id 4; the Weekdays selection is not changed.
    p.editor.SelectDayProfile(TGridId::Workdays, 2);  // D5: day_id 4
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Workdays), 1), "08:00|C");
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Weekdays), 1), "06:00|B");  // untouched
}

// Special days are placed by their index: index i goes to row i+1, so index 40 grows the grid to
// 42 rows, while 65535 is not placed.
TEST(TariffShow, SpecialDays) {
    TPage t(TFamily::Tiben);
    t.Value(TK::SpecialDays).Items = {TSpecDayEntryStruct(0, "25.12.xxxx", 1), TSpecDayEntryStruct(40, "01.01.2030", 0),
                                      TSpecDayEntryStruct(65535, "02.01.2030", 0)};  // beyond any grid
    t.Bind();
    const TTariffGrid& g = t.editor.Grid(TGridId::Holidays);
    ASSERT_EQ(g.RowCount(), 42);
    // The first cell is the entry number and the last is day_id plus one, so day_id 1 shows as D2.
    EXPECT_EQ(RowText(g, 1, 0), "1|25.12.xxxx|D2");
    // An unused row between placed entries shows placeholders with an empty number cell.
    EXPECT_EQ(RowText(g, 30, 0), "|--.--.----|---");
    EXPECT_EQ(RowText(g, 41, 0), "41|01.01.2030|D1");

    TPage u(TFamily::Ulvet);
    u.Value(TK::SpecialDays).Items = {TSpecDayEntryStruct(0, "25.12.xxxx", 255), TSpecDayEntryStruct(1, "26.12.xxxx", 23)};
    u.Bind();
    // Ulvet shows day_id 255 as "D ?" instead of D256.
    EXPECT_EQ(RowText(u.editor.Grid(TGridId::Holidays), 1, 0), "1|25.12.xxxx|D ?");
    EXPECT_EQ(RowText(u.editor.Grid(TGridId::Holidays), 2, 0), "2|26.12.xxxx|D24");
}

// Tiben shows the name bytes as text, or as a list of byte values if any byte is zero; Ulvet cuts
// the name at the first zero; Morvask keeps a trailing blank and shows byte 0xE4 as U+00E4.
TEST(TariffShow, CalendarNames) {
    struct Case { TFamily family; TBytes bytes; const char* shown; } cases[] = {
        {TFamily::Tiben, {'W', 'I', 'N'}, "WIN"},
        {TFamily::Tiben, {'A', 0, 'B'}, "<65,0,66>"},
        {TFamily::Ulvet, {'A', 'B', 0, 'C'}, "AB"},
        {TFamily::Morvask, {'S', 'U', 'M', ' '}, "SUM "},
        {TFamily::Morvask, {'K', 0xE4}, "K\u00E4"},
    };
    for (const Case& c : cases) {
        TPage p(c.family);
        p.Value(TK::ActiveName).Bytes = c.bytes;
        p.Bind();
        EXPECT_EQ(p.editor.NameText, c.shown) << FamilyGroup(c.family);
        EXPECT_FALSE(p.editor.NameRed);
    }
}

// A row that failed to read keeps its grid at the placeholders and paints
// its caption red; the hint tells the error.
TEST(TariffShow, ReadErrorsLeaveThePlaceholders) {
    // The seasons row carries a read error, so its records are ignored even though the value holds
    // one season.
    TPage p(TFamily::Tiben);
    p.Value(TK::ActiveSeasons).Items = {TSeasonProfileStruct("0", "01.03.xxxx 00:00", "0")};
    p.Value(TK::ActiveName).Bytes = {'A'};
    p.Row(TK::ActiveSeasons).ErrorText = "Access error: Read/Write denied";
    p.Row(TK::ActiveName).ErrorText = "Access error: Read/Write denied";
    p.Bind();
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Seasons), 1), "--.--|---");
    EXPECT_EQ(p.editor.SeasonsError, "Access error: Read/Write denied");
    // Only the first cell is painted as an error; its neighbour keeps the fixed background.
    EXPECT_EQ(p.editor.CellStyle(TGridId::Seasons, 0, 0, false, false).Background, TGridBackground::Error);
    EXPECT_EQ(p.editor.CellStyle(TGridId::Seasons, 0, 1, false, false).Background, TGridBackground::Fixed);
    // The hint gives the error only for the cell asked for with second index 0 and the flag true;
    // another cell or a false flag gives an empty string, and a grid without an error says "No
    // errors".
    EXPECT_EQ(p.editor.GridHint(TGridId::Seasons, 1, 0, true), "Access error: Read/Write denied");
    EXPECT_EQ(p.editor.GridHint(TGridId::Weeks, 1, 0, true), "No errors");
    EXPECT_EQ(p.editor.GridHint(TGridId::Seasons, 1, 0, false), "");
    EXPECT_EQ(p.editor.GridHint(TGridId::Seasons, 1, 1, true), "");
    // A name row with a read error shows no text, even though its value holds a byte.
    EXPECT_EQ(p.editor.NameText, "");
    EXPECT_TRUE(p.editor.NameRed);
    EXPECT_EQ(p.editor.NameHint(true), "Access error: Read/Write denied");
}

// A failed write is not a failed read: switching views shows the user's
// records again; only the caption and the name edit are red.
TEST(TariffShow, WriteErrorsKeepTheRecordsShown) {
    // Nothing is bound, so the entry is made into the passive view's empty grid.
    TPage p(TFamily::Tiben);
    p.editor.ShowSchedule(1);
    // "1.3" is stored as 01.03, and the new season's week shows as W1.
    ASSERT_EQ(p.editor.EnterText(TGridId::Seasons, 1, 1, "1.3"), TCellOutcome::Valid);
    p.editor.NameEdited("WINTER");
    p.Row(TK::PassiveSeasons).ErrorText = "Access error: Type unmatched";
    p.Row(TK::PassiveName).ErrorText = "Access error: Type unmatched";
    p.editor.AfterWrite();
    EXPECT_EQ(p.editor.SeasonsError, "Access error: Type unmatched");
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Seasons), 1), "01.03|W1");
    // Switching to the active view and back shows the passive records again, because a write error
    // leaves them in place.
    p.editor.ShowSchedule(0);
    p.editor.ShowSchedule(1);
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Seasons), 1), "01.03|W1");
    EXPECT_EQ(p.editor.SeasonsError, "Access error: Type unmatched");
    EXPECT_EQ(p.editor.NameText, "WINTER");
    EXPECT_TRUE(p.editor.NameRed);
}

// The passive weeks grid is editable in every family except Ulvet.
TEST(TariffShow, ActiveViewIsReadOnly) {
    for (TFamily family : {TFamily::Tiben, TFamily::Ulvet, TFamily::Morvask}) {
        TPage p(family);
        p.editor.ShowSchedule(1);
        EXPECT_EQ(p.editor.Grid(TGridId::Weeks).Editable, family != TFamily::Ulvet);
        p.editor.ShowSchedule(0);
        for (TGridId id : p.editor.GridIds()) {
            // Selecting a cell in the active view must not make the grid editable or let an edit
            // begin.
            p.editor.SelectCell(id, 1, 1);
            EXPECT_FALSE(p.editor.Grid(id).Editable);
            EXPECT_FALSE(p.editor.BeginEdit(id, 1, 1));
        }
        EXPECT_TRUE(p.editor.NameReadOnly);
        EXPECT_FALSE(p.editor.KeyAllowed());
    }
}

// Showing the passive view never writes the shown name back into the calendar.
TEST(TariffShow, ShowingThePassiveViewStoresNothing) {
    // Binding and showing the passive view only reads the name bytes; the bytes are compared
    // afterwards to show they are unchanged.
    TPage p(TFamily::Morvask);
    p.Value(TK::PassiveName).Bytes = {'S', 'U', 'M'};
    p.Bind();
    p.editor.ShowSchedule(1);
    EXPECT_EQ(p.editor.NameText, "SUM");
    EXPECT_EQ(p.Value(TK::PassiveName).Bytes, (TBytes{'S', 'U', 'M'}));
}

}  // namespace
