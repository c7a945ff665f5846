// Typed entries in the tariff grids: validation, normalisation, the list
// rule (an entry emptied in a filled row frees it and the rows below it, a
// bad entry is refused and frees nothing), Escape, the edit gate, the
// calendar name and the cell colours.

#include <gtest/gtest.h>

#include "Dlmsactivitycalendar.h"
#include "Tariff_test_support.h"
#include "Tariff_util.h"

namespace {

using namespace tariff_test;
using tariffutil::Trimmed;
namespace TK = TariffKind;
using O = TCellOutcome;

constexpr TFamily T = TFamily::Tiben;
constexpr TFamily U = TFamily::Ulvet;
constexpr TFamily M = TFamily::Morvask;

// Fills rows 1 .. rows - 1 of a grid as entries.
void FillBefore(TTariffEditor& e, TGridId id, int rows) {
    TTariffGrid& g = e.Grid(id);
    for (int r = 1; r < rows; ++r) {
        switch (id) {
        case TGridId::Seasons: g.SetCell(1, r, "01.01"); g.SetCell(2, r, "W1"); break;
        case TGridId::Weeks: for (int c = 1; c <= 7; ++c) g.SetCell(c, r, "D1"); break;
        case TGridId::Holidays: g.SetCell(0, r, std::to_string(r)); g.SetCell(1, r, "01.01.xxxx"); g.SetCell(2, r, "D1"); break;
        default: g.SetCell(1, r, "00:00"); g.SetCell(2, r, e.Family() == U ? "A" : "T1"); break;
        }
    }
}

// The hints of a refused entry (the default texts).
const std::string kInvalid = "Not a valid entry";
const std::string kNoSuchDay = "The month has no such day";
const std::string kYear = "The year is 2000 to 2100, or xxxx for every year";
const std::string kGap = "The row above is free: fill the rows in order";

struct EntryCase {
    TFamily family;
    TGridId grid;
    int col, row;
    const char* typed;
    O outcome;
    const char* after;  // the row afterwards (holidays from column 0, others from column 1)
    std::string hint = "";  // after the typed text and ": "; "" for an entry that is taken
    int filledBefore = -1;  // rows filled before the edited one; -1: all above it
};

// Typed into a free row after filled ones (or into an earlier row): the row
// as it is afterwards, the hint, and the rows below the edited one never
// changed (a filled row follows the edited one).
void Check(const EntryCase& c) {
    TPage p(c.family);
    p.editor.ShowSchedule(1);
    FillBefore(p.editor, c.grid, c.filledBefore < 0 ? c.row : c.filledBefore + 1);
    TTariffGrid& g = p.editor.Grid(c.grid);
    const int first = c.grid == TGridId::Holidays ? 0 : 1;
    // A row below the edited one that must survive whatever is typed.
    const int below = c.row + 2;
    for (int col = first; col < g.ColCount(); ++col) g.SetCell(col, below, "keep");
    SCOPED_TRACE(std::string(FamilyGroup(c.family)) + " '" + c.typed + "' at " + std::to_string(c.col) + "," +
                 std::to_string(c.row));
    EXPECT_EQ(p.editor.EnterText(c.grid, c.col, c.row, c.typed), c.outcome);
    EXPECT_EQ(RowText(g, c.row, first), c.after);
    const std::string typed = Trimmed(c.typed);
    EXPECT_EQ(p.editor.EntryHint, c.hint.empty() ? "" : typed.empty() ? c.hint : typed + ": " + c.hint);
    for (int col = first; col < g.ColCount(); ++col) EXPECT_EQ(g.Cell(col, below), "keep") << col;
    EXPECT_FALSE(p.editor.EditState(c.grid).Editing);
}

TEST(TariffCells, SeasonStart) {
    const EntryCase cases[] = {
        {T, TGridId::Seasons, 1, 1, "5.3", O::Valid, "05.03|W1"},
        {T, TGridId::Seasons, 1, 1, "5/3", O::Valid, "05.03|W1"},
        {T, TGridId::Seasons, 1, 1, " 5-3 ", O::Valid, "05.03|W1"},
        {U, TGridId::Seasons, 1, 1, "5.3", O::Valid, "05.03|W1"},
        {T, TGridId::Seasons, 1, 1, "29.2", O::Valid, "29.02|W1"},  // every year: 29 February exists
        {T, TGridId::Seasons, 1, 1, "30.04", O::Valid, "30.04|W1"},
        // A day past the month's end is refused like a bad year.
        {T, TGridId::Seasons, 1, 1, "30.02", O::Refused, "--.--|---", kNoSuchDay},
        {T, TGridId::Seasons, 1, 1, "31.4", O::Refused, "--.--|---", kNoSuchDay},
        {M, TGridId::Seasons, 1, 2, "31.11", O::Refused, "--.--|---", kNoSuchDay},
        {T, TGridId::Seasons, 1, 1, "0.5", O::Refused, "--.--|---", kInvalid},
        {T, TGridId::Seasons, 1, 1, "32.1", O::Refused, "--.--|---", kInvalid},
        {T, TGridId::Seasons, 1, 1, "1.13", O::Refused, "--.--|---", kInvalid},
        {T, TGridId::Seasons, 1, 1, "15", O::Refused, "--.--|---", kInvalid},
        {M, TGridId::Seasons, 1, 2, "1.1.", O::Refused, "--.--|---", kInvalid},
        {T, TGridId::Seasons, 1, 2, "5.3", O::Valid, "05.03|W1"},
        {T, TGridId::Seasons, 1, 3, "5.3", O::Refused, "--.--|---", kGap, 1},  // row 2 is free
        // A free cell opened and left as it was: nothing to say.
        {T, TGridId::Seasons, 1, 2, "--.--", O::Refused, "--.--|---"},
    };
    for (const EntryCase& c : cases) Check(c);
}

TEST(TariffCells, SeasonWeek) {
    const EntryCase cases[] = {
        {T, TGridId::Seasons, 2, 1, "w3", O::Valid, "01.01|W3"},
        {M, TGridId::Seasons, 2, 1, "12", O::Valid, "01.01|W12"},
        {T, TGridId::Seasons, 2, 1, "W13", O::Refused, "--.--|---", kInvalid},
        {T, TGridId::Seasons, 2, 1, "0", O::Refused, "--.--|---", kInvalid},
        {T, TGridId::Seasons, 2, 1, "", O::Refused, "--.--|---"},  // a free row emptied: nothing entered
        {U, TGridId::Seasons, 2, 1, "0", O::Valid, "01.01|"},
        {U, TGridId::Seasons, 2, 1, "", O::Valid, "01.01|"},
        {U, TGridId::Seasons, 2, 1, "W", O::Refused, "--.--|---", kInvalid},
        {U, TGridId::Seasons, 2, 1, "W7", O::Valid, "01.01|W7"},
        {T, TGridId::Seasons, 2, 3, "W2", O::Refused, "--.--|---", kGap, 1},
    };
    for (const EntryCase& c : cases) Check(c);
}

TEST(TariffCells, WeekDays) {
    const EntryCase cases[] = {
        {T, TGridId::Weeks, 3, 3, "7", O::Valid, "D7|D7|D7|D7|D7|D7|D7"},  // a new week: one profile on all days
        {M, TGridId::Weeks, 1, 1, "d12", O::Valid, "D12|D12|D12|D12|D12|D12|D12"},
        {T, TGridId::Weeks, 1, 1, "D25", O::Refused, "---|---|---|---|---|---|---", kInvalid},
        {T, TGridId::Weeks, 1, 1, "DD5", O::Refused, "---|---|---|---|---|---|---", kInvalid},
        {T, TGridId::Weeks, 4, 4, "D2", O::Refused, "---|---|---|---|---|---|---", kGap, 2},
    };
    for (const EntryCase& c : cases) Check(c);
    // In a week that is set only the edited day changes.
    TPage p(T);
    p.editor.ShowSchedule(1);
    FillBefore(p.editor, TGridId::Weeks, 3);
    EXPECT_EQ(p.editor.EnterText(TGridId::Weeks, 3, 2, "D7"), O::Valid);
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Weeks), 2), "D1|D1|D7|D1|D1|D1|D1");
    // A bad day changes nothing but gives the hint.
    EXPECT_EQ(p.editor.EnterText(TGridId::Weeks, 5, 1, "D0"), O::Refused);
    EXPECT_EQ(p.editor.EntryHint, "D0: " + kInvalid);
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Weeks), 1), "D1|D1|D1|D1|D1|D1|D1");
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Weeks), 2), "D1|D1|D7|D1|D1|D1|D1");
    EXPECT_EQ(p.Value(TK::PassiveWeeks).Items.size(), 2u);
    // Emptying a day of week 2 ends the list there.
    EXPECT_EQ(p.editor.EnterText(TGridId::Weeks, 5, 2, ""), O::Freed);
    EXPECT_EQ(p.editor.EntryHint, "");
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Weeks), 1), "D1|D1|D1|D1|D1|D1|D1");
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Weeks), 2), "---|---|---|---|---|---|---");
    EXPECT_EQ(p.Value(TK::PassiveWeeks).Items.size(), 1u);
    // The Ulvet week table cannot be edited.
    TPage u(U);
    u.editor.ShowSchedule(1);
    EXPECT_EQ(u.editor.EnterText(TGridId::Weeks, 1, 1, "D2"), O::None);
}

TEST(TariffCells, SwitchPoints) {
    const EntryCase cases[] = {
        {T, TGridId::Days, 1, 1, "7:5", O::Valid, "07:05|T1"},
        {M, TGridId::Days, 1, 1, "7-5", O::Valid, "07:05|T1"},
        {U, TGridId::Workdays, 1, 1, "7:5", O::Valid, "07:05|A"},
        {U, TGridId::Weekdays, 1, 1, "23:59", O::Valid, "23:59|A"},
        {T, TGridId::Days, 1, 1, "24:00", O::Refused, "--:--|---", kInvalid},
        {T, TGridId::Days, 1, 1, "7.5", O::Refused, "--:--|---", kInvalid},
        {T, TGridId::Days, 1, 1, "7:60", O::Refused, "--:--|---", kInvalid},
        {T, TGridId::Days, 2, 1, "t3", O::Valid, "00:00|T3"},
        {M, TGridId::Days, 2, 1, "4", O::Valid, "00:00|T4"},
        {T, TGridId::Days, 2, 1, "T5", O::Refused, "--:--|---", kInvalid},
        {U, TGridId::Workdays, 2, 1, "ca", O::Valid, "00:00|AC"},
        {U, TGridId::Workdays, 2, 1, "B B", O::Valid, "00:00|B"},
        {U, TGridId::Weekdays, 2, 1, "hgfedcba", O::Valid, "00:00|ABCDEFGH"},
        {U, TGridId::Workdays, 2, 1, "", O::Valid, "00:00|"},
        {U, TGridId::Workdays, 2, 1, "AI", O::Refused, "--:--|---", kInvalid},
        {U, TGridId::Workdays, 2, 1, "A1", O::Refused, "--:--|---", kInvalid},
        {T, TGridId::Days, 2, 3, "T2", O::Refused, "--:--|---", kGap, 1},
    };
    for (const EntryCase& c : cases) Check(c);
}

TEST(TariffCells, SpecialDayDates) {
    const EntryCase cases[] = {
        {T, TGridId::Holidays, 1, 1, "25.12", O::Valid, "1|25.12.xxxx|D1"},
        {T, TGridId::Holidays, 1, 1, "25.12.2030", O::Valid, "1|25.12.2030|D1"},
        {T, TGridId::Holidays, 1, 1, "25-12/2030", O::Valid, "1|25.12.2030|D1"},
        {T, TGridId::Holidays, 1, 1, "25.12.xxxx", O::Valid, "1|25.12.xxxx|D1"},
        {U, TGridId::Holidays, 1, 1, "25.12", O::Valid, "1|25.12.xxxx|D ?"},
        // A year outside 2000..2100 is refused, not turned into every year.
        {T, TGridId::Holidays, 1, 1, "25.12.99", O::Refused, "|--.--.----|---", kYear},
        {T, TGridId::Holidays, 1, 1, "25.12.2101", O::Refused, "|--.--.----|---", kYear},
        {T, TGridId::Holidays, 1, 1, "25.12.20x0", O::Refused, "|--.--.----|---", kYear},
        // Dates are checked against the month in their year; 29.02 every year is fine.
        {T, TGridId::Holidays, 1, 1, "29.02.2024", O::Valid, "1|29.02.2024|D1"},
        {T, TGridId::Holidays, 1, 1, "29.02", O::Valid, "1|29.02.xxxx|D1"},
        {T, TGridId::Holidays, 1, 1, "29.02.2023", O::Refused, "|--.--.----|---", kNoSuchDay},
        {T, TGridId::Holidays, 1, 1, "29.02.2100", O::Refused, "|--.--.----|---", kNoSuchDay},
        {T, TGridId::Holidays, 1, 1, "31.04.xxxx", O::Refused, "|--.--.----|---", kNoSuchDay},
        {U, TGridId::Holidays, 1, 3, "31.4", O::Refused, "|--.--.----|---", kNoSuchDay},
        {T, TGridId::Holidays, 1, 1, "25", O::Refused, "|--.--.----|---", kInvalid},
        {T, TGridId::Holidays, 1, 3, "25.12", O::Refused, "|--.--.----|---", kGap, 1},
    };
    for (const EntryCase& c : cases) Check(c);
}

TEST(TariffCells, SpecialDayProfiles) {
    const EntryCase cases[] = {
        {T, TGridId::Holidays, 2, 1, "D5", O::Valid, "1|01.01.xxxx|D5"},
        {M, TGridId::Holidays, 2, 2, "24", O::Valid, "2|01.01.xxxx|D24"},
        {T, TGridId::Holidays, 2, 1, "0", O::Refused, "|--.--.----|---", kInvalid},
        {U, TGridId::Holidays, 2, 1, "0", O::Valid, "1|01.01.xxxx|D ?"},
        {U, TGridId::Holidays, 2, 1, "D0", O::Valid, "1|01.01.xxxx|D ?"},
        {U, TGridId::Holidays, 2, 1, "D ?", O::Valid, "1|01.01.xxxx|D ?"},
        {U, TGridId::Holidays, 2, 1, "", O::Refused, "|--.--.----|---"},
        {U, TGridId::Holidays, 2, 1, "D25", O::Refused, "|--.--.----|---", kInvalid},
    };
    for (const EntryCase& c : cases) Check(c);
}

// A mistyped date in the middle of seven holidays: the cell gets its date
// back, the hint says why, and all seven stay in the grid and in the table.
TEST(TariffCells, AMistypedDateKeepsEveryRow) {
    for (const char* typed : {"31.4", "29.02.2023", "nonsense", "25.12.1999"}) {
        TPage p(T);
        p.editor.ShowSchedule(1);
        for (int r = 1; r <= 7; ++r)
            ASSERT_EQ(p.editor.EnterText(TGridId::Holidays, 1, r, std::to_string(r) + ".4"), O::Valid);
        ASSERT_EQ(p.Value(TK::SpecialDays).Items.size(), 7u);
        EXPECT_EQ(p.editor.EnterText(TGridId::Holidays, 1, 3, typed), O::Refused) << typed;
        EXPECT_FALSE(p.editor.EntryHint.empty()) << typed;
        for (int r = 1; r <= 7; ++r)
            EXPECT_EQ(RowText(p.editor.Grid(TGridId::Holidays), r, 0),
                      std::to_string(r) + "|0" + std::to_string(r) + ".04.xxxx|D1")
                << typed;
        EXPECT_EQ(p.Value(TK::SpecialDays).Items.size(), 7u) << typed;
        // The next entry that is taken clears the hint.
        EXPECT_EQ(p.editor.EnterText(TGridId::Holidays, 1, 3, "30.4"), O::Valid);
        EXPECT_EQ(p.editor.EntryHint, "");
    }
}

// The grids a family edits and the schedule row each one rebuilds.
std::vector<std::pair<TGridId, uint8_t>> EditedGrids(TFamily family) {
    if (family == U)
        return {{TGridId::Seasons, TK::PassiveSeasons}, {TGridId::Workdays, TK::PassiveDays},
                {TGridId::Weekdays, TK::PassiveDays}, {TGridId::Holidays, TK::SpecialDays}};
    return {{TGridId::Seasons, TK::PassiveSeasons}, {TGridId::Weeks, TK::PassiveWeeks},
            {TGridId::Days, TK::PassiveDays}, {TGridId::Holidays, TK::SpecialDays}};
}

// Types entries into rows 1 .. rows of a grid, as the user would.
void TypeRows(TTariffEditor& e, TGridId id, int rows) {
    for (int r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        const std::string text = id == TGridId::Seasons  ? "1." + n
                                 : id == TGridId::Weeks    ? "D" + n
                                 : id == TGridId::Holidays ? n + ".1"
                                                           : n + ":00";
        ASSERT_EQ(e.EnterText(id, 1, r, text), O::Valid) << text;
    }
}

// Every row of a grid, column 0 included.
std::string GridText(const TTariffGrid& g) {
    std::string text;
    for (int r = 1; r < g.RowCount(); ++r) text += RowText(g, r, 0) + "\n";
    return text;
}

// An entry committed empty in a filled row frees that row and every row
// below it; the grid and the rebuilt record are those of a grid where only
// the rows above were typed. In a free row it changes nothing.
TEST(TariffCells, EmptyingAFilledRowFreesItAndEveryRowBelow) {
    for (TFamily family : {T, U, M}) {
        for (auto [grid, kind] : EditedGrids(family)) {
            std::vector<int> cols = grid == TGridId::Weeks ? std::vector<int>{1, 5, 7} : std::vector<int>{1, 2};
            // Ulvet reads an empty week or tariff set as a value (below).
            if (family == U && grid != TGridId::Holidays) cols = {1};
            for (int col : cols) {
                for (const char* typed : {"", "   "}) {
                    SCOPED_TRACE(std::string(FamilyGroup(family)) + " grid " + std::to_string(int(grid)) + " col " +
                                 std::to_string(col) + " '" + typed + "'");
                    TPage p(family), shorter(family);
                    p.editor.ShowSchedule(1);
                    shorter.editor.ShowSchedule(1);
                    TypeRows(p.editor, grid, 5);
                    TypeRows(shorter.editor, grid, 2);
                    const std::string before = GridText(p.editor.Grid(grid));
                    const std::string record = EncodedHex(p.Row(kind));

                    // In the free row 6: nothing entered, nothing changed.
                    EXPECT_EQ(p.editor.EnterText(grid, col, 6, typed), O::Refused);
                    EXPECT_EQ(p.editor.EntryHint, "");
                    EXPECT_EQ(GridText(p.editor.Grid(grid)), before);
                    EXPECT_EQ(EncodedHex(p.Row(kind)), record);

                    // In the filled row 3: rows 3 .. the last are free.
                    EXPECT_EQ(p.editor.EnterText(grid, col, 3, typed), O::Freed);
                    EXPECT_EQ(p.editor.EntryHint, "");
                    EXPECT_FALSE(p.editor.EditState(grid).Editing);
                    EXPECT_EQ(GridText(p.editor.Grid(grid)), GridText(shorter.editor.Grid(grid)));
                    EXPECT_EQ(EncodedHex(p.Row(kind)), EncodedHex(shorter.Row(kind)));
                    EXPECT_NE(EncodedHex(p.Row(kind)), record);
                }
            }
        }
    }
}

// Ulvet: an emptied season week is week 0 and an emptied tariff set the
// empty set; the rows below stay.
TEST(TariffCells, UlvetEmptyValuesFreeNoRows) {
    for (TGridId grid : {TGridId::Seasons, TGridId::Workdays, TGridId::Weekdays}) {
        TPage p(U);
        p.editor.ShowSchedule(1);
        TypeRows(p.editor, grid, 5);
        EXPECT_EQ(p.editor.EnterText(grid, 2, 3, ""), O::Valid);
        const TTariffGrid& g = p.editor.Grid(grid);
        EXPECT_EQ(RowText(g, 3), grid == TGridId::Seasons ? "01.03|" : "03:00|");
        EXPECT_EQ(RowText(g, 5), grid == TGridId::Seasons ? "01.05|W1" : "05:00|A");
    }
}

// An entry that is not empty and not valid, typed over a filled row in the
// middle of a grid: refused with the reason, and not a cell of the grid nor
// a byte of the rebuilt record changes.
TEST(TariffCells, ABadEntryInAFilledRowIsRefusedAndFreesNothing) {
    struct Bad {
        TGridId grid;  // Days stands for the family's day grids
        int col;
        const char* typed;
        const std::string& hint;
    };
    const Bad bad[] = {
        {TGridId::Seasons, 1, "31.4", kNoSuchDay}, {TGridId::Seasons, 1, "0.5", kInvalid},
        {TGridId::Seasons, 1, "32.1", kInvalid},   {TGridId::Seasons, 1, "1.13", kInvalid},
        {TGridId::Seasons, 1, "15", kInvalid},     {TGridId::Seasons, 2, "W13", kInvalid},
        {TGridId::Seasons, 2, "AI", kInvalid},     {TGridId::Weeks, 3, "D25", kInvalid},
        {TGridId::Weeks, 1, "AI", kInvalid},       {TGridId::Days, 1, "24:00", kInvalid},
        {TGridId::Days, 1, "7.5", kInvalid},       {TGridId::Days, 2, "AI", kInvalid},
        {TGridId::Days, 2, "T5", kInvalid},        {TGridId::Holidays, 1, "29.02.2023", kNoSuchDay},
        {TGridId::Holidays, 1, "31.4", kNoSuchDay}, {TGridId::Holidays, 1, "25.12.1999", kYear},
        {TGridId::Holidays, 1, "15", kInvalid},    {TGridId::Holidays, 2, "D25", kInvalid},
        {TGridId::Holidays, 2, "AI", kInvalid},
    };
    for (TFamily family : {T, U, M}) {
        for (auto [grid, kind] : EditedGrids(family)) {
            for (const Bad& b : bad) {
                const bool dayGrid = grid == TGridId::Days || grid == TGridId::Workdays || grid == TGridId::Weekdays;
                if (b.grid != grid && !(b.grid == TGridId::Days && dayGrid)) continue;
                SCOPED_TRACE(std::string(FamilyGroup(family)) + " grid " + std::to_string(int(grid)) + " '" + b.typed +
                             "'");
                TPage p(family);
                p.editor.ShowSchedule(1);
                TypeRows(p.editor, grid, 5);
                const std::string before = GridText(p.editor.Grid(grid));
                const std::string record = EncodedHex(p.Row(kind));
                EXPECT_EQ(p.editor.EnterText(grid, b.col, 3, b.typed), O::Refused);
                EXPECT_EQ(p.editor.EntryHint, std::string(b.typed) + ": " + b.hint);
                EXPECT_EQ(GridText(p.editor.Grid(grid)), before);
                EXPECT_EQ(EncodedHex(p.Row(kind)), record);
            }
        }
    }
}

TEST(TariffCells, UnchangedSpecialCellsStay) {
    TPage p(U);
    p.editor.ShowSchedule(1);
    FillBefore(p.editor, TGridId::Seasons, 3);
    p.editor.Grid(TGridId::Seasons).SetCell(2, 1, "");
    FillBefore(p.editor, TGridId::Holidays, 3);
    p.editor.Grid(TGridId::Holidays).SetCell(2, 1, "D ?");
    for (auto [grid, col] : {std::pair{TGridId::Seasons, 2}, std::pair{TGridId::Holidays, 2}}) {
        p.editor.SelectCell(grid, col, 1);
        std::string text;
        ASSERT_TRUE(p.editor.BeginEdit(grid, col, 1, &text));
        EXPECT_EQ(p.editor.EndEdit(grid), O::Valid);
        EXPECT_EQ(p.editor.Grid(grid).Cell(col, 1), text);
        EXPECT_NE(p.editor.Grid(grid).Cell(col, 2), kNoValue);
    }
}

TEST(TariffCells, EscapeAndTheEditLifecycle) {
    TPage p(T);
    p.editor.ShowSchedule(1);
    p.Row(TK::PassiveSeasons).ErrorText = "old";
    p.editor.SeasonsError = "old";
    p.editor.SelectCell(TGridId::Seasons, 1, 1);
    ASSERT_TRUE(p.editor.BeginEdit(TGridId::Seasons, 1, 1));
    p.editor.EditChanged(TGridId::Seasons, "4.4");
    p.editor.CancelEdit(TGridId::Seasons);
    EXPECT_EQ(p.editor.Grid(TGridId::Seasons).Cell(1, 1), kNoSeasonStart);
    EXPECT_EQ(p.editor.SeasonsError, "");  // the rebuild still ran
    EXPECT_EQ(p.editor.EndEdit(TGridId::Seasons), O::None);  // nothing open any more

    // Selecting another cell closes an open edit.
    ASSERT_TRUE(p.editor.BeginEdit(TGridId::Seasons, 1, 1));
    p.editor.EditChanged(TGridId::Seasons, "4.4");
    p.editor.SelectCell(TGridId::Seasons, 2, 1);
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Seasons), 1), "04.04|W1");
    EXPECT_EQ(p.Value(TK::PassiveSeasons).Items.size(), 1u);
    // Fixed cells open no editor.
    EXPECT_FALSE(p.editor.BeginEdit(TGridId::Seasons, 0, 1));
    EXPECT_FALSE(p.editor.BeginEdit(TGridId::Seasons, 1, 0));
}

TEST(TariffCells, NoEditingWhileTheMeterIsBusy) {
    TPage p(M);
    bool busy = false;
    p.editor.OperationRunning = [&] { return busy; };
    p.editor.ShowSchedule(1);
    EXPECT_TRUE(p.editor.KeyAllowed());
    // An editor opened before the operation is validated as usual, but the
    // calendar objects are left alone until the operation ends.
    p.editor.SelectCell(TGridId::Seasons, 1, 1);
    ASSERT_TRUE(p.editor.BeginEdit(TGridId::Seasons, 1, 1));
    p.editor.EditChanged(TGridId::Seasons, "2.2");
    busy = true;
    EXPECT_FALSE(p.editor.KeyAllowed());
    EXPECT_EQ(p.editor.EndEdit(TGridId::Seasons), O::Valid);
    EXPECT_TRUE(p.Value(TK::PassiveSeasons).Items.empty());
    p.editor.SelectCell(TGridId::Seasons, 1, 2);
    EXPECT_FALSE(p.editor.Grid(TGridId::Seasons).Editable);
    p.editor.NameEdited("NEW");
    EXPECT_TRUE(p.Value(TK::PassiveName).Bytes.empty());
    busy = false;
    EXPECT_EQ(p.editor.EnterText(TGridId::Seasons, 2, 1, "W1"), O::Valid);
    EXPECT_EQ(p.Value(TK::PassiveSeasons).Items.size(), 1u);
}

TEST(TariffCells, CalendarNameFittedByFamily) {
    struct Case { TFamily family; const char* typed; std::string stored; } cases[] = {
        {T, "  SUMMER2024  ", "SUMMER"}, {T, "W", "W"}, {U, "WINTER", "WINTER  "}, {M, "SUMMER2024", "SUMMER20"},
        {M, "\tA\t", "A       "}};
    for (const Case& c : cases) {
        TPage p(c.family);
        p.Row(TK::PassiveName).ErrorText = "Access error";
        p.Bind();
        p.editor.ShowSchedule(1);
        EXPECT_TRUE(p.editor.NameRed);
        p.editor.NameEdited(c.typed);
        const TBytes& bytes = p.Value(TK::PassiveName).Bytes;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.stored) << c.typed;
        EXPECT_EQ(p.editor.NameText, c.typed);
        EXPECT_EQ(p.Row(TK::PassiveName).ErrorText, "");
        EXPECT_EQ(p.editor.NameError, "");
        EXPECT_FALSE(p.editor.NameRed);
    }
    // Not in the active view.
    TPage p(T);
    p.editor.NameEdited("X");
    EXPECT_TRUE(p.Value(TK::PassiveName).Bytes.empty());
}

TEST(TariffCells, CellColours) {
    TTariffEditor e(T);
    using B = TGridBackground;
    struct Case { TGridId grid; int col, row; bool selected, focused; bool bold; B background; TGridForeground fg; bool line; } cases[] = {
        {TGridId::Seasons, 1, 0, false, false, true, B::Fixed, TGridForeground::WindowText, false},
        {TGridId::Seasons, 0, 3, false, false, false, B::Fixed, TGridForeground::WindowText, false},
        {TGridId::Seasons, 1, 1, false, false, false, B::Window, TGridForeground::WindowText, false},
        {TGridId::Seasons, 1, 2, false, false, false, B::InfoBk, TGridForeground::WindowText, false},
        {TGridId::Seasons, 1, 2, true, false, false, B::InfoBk, TGridForeground::WindowText, false},
        {TGridId::Seasons, 1, 2, true, true, false, B::Highlight, TGridForeground::White, false},
        {TGridId::Weeks, 5, 3, false, false, false, B::Window, TGridForeground::WindowText, true},
        {TGridId::Weeks, 6, 3, false, false, false, B::Window, TGridForeground::WindowText, false},
    };
    for (const auto& c : cases) {
        const TGridCellStyle s = e.CellStyle(c.grid, c.col, c.row, c.selected, c.focused);
        EXPECT_EQ(s.Bold, c.bold);
        EXPECT_EQ(s.Background, c.background) << c.col << "," << c.row;
        EXPECT_EQ(s.Foreground, c.fg);
        EXPECT_EQ(s.LineAfter, c.line);
    }
    e.DaysError = "x";
    EXPECT_EQ(e.CellStyle(TGridId::Days, 0, 0, false, false).Background, B::Error);
    EXPECT_EQ(e.CellStyle(TGridId::Days, 0, 0, false, false).Foreground, TGridForeground::White);
    EXPECT_EQ(e.CellStyle(TGridId::Days, 0, 1, false, false).Background, B::Fixed);
}

}  // namespace
