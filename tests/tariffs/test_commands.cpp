// The grid popup menu: when a press opens it, what it offers, what each
// command writes; and the error hints.

#include <gtest/gtest.h>

#include "Dlmsholidaystable.h"
#include "Tariff_test_support.h"

namespace {

using namespace tariff_test;
namespace TK = TariffKind;

// Each item becomes Caption=Tag, joined by commas; a separator gives only its caption, so the
// Ulvet holiday list reads "D ?=313,-,D2=301".
std::string Captions(const std::vector<TPopupItem>& items) {
    std::string s;
    for (const TPopupItem& i : items) s += (s.empty() ? "" : ",") + i.Caption + (i.Separator ? "" : "=" + std::to_string(i.Tag));
    return s;
}

TEST(TariffCommands, MenusByFamily) {
    // An empty string is a column that offers no menu. Ulvet menus put a blank item after "---",
    // which shifts W1 to tag 2. Its holiday menu offers "D ?" (313), then a separator, then only
    // the even profiles D2 to D24.
    struct Case { TFamily family; TGridId grid; int col; std::string items; } cases[] = {
        {TFamily::Tiben, TGridId::Seasons, 2, "---=0,W1=1,W2=2,W3=3,W4=4,W5=5,W6=6,W7=7,W8=8,W9=9,W10=10,W11=11,W12=12"},
        {TFamily::Tiben, TGridId::Seasons, 1, ""},
        {TFamily::Morvask, TGridId::Days, 2, "---=200,T1=201,T2=202,T3=203,T4=204"},
        {TFamily::Tiben, TGridId::Days, 1, ""},
        {TFamily::Ulvet, TGridId::Seasons, 2, "---=0, =1,W1=2,W2=3,W3=4,W4=5,W5=6,W6=7,W7=8,W8=9,W9=10,W10=11,W11=12,W12=13"},
        {TFamily::Ulvet, TGridId::Workdays, 2, "---=200, =201,A=202,B=203,C=204,D=205,E=206,F=207,G=208,H=209"},
        {TFamily::Ulvet, TGridId::Weekdays, 2, "---=250, =251,A=252,B=253,C=254,D=255,E=256,F=257,G=258,H=259"},
        {TFamily::Ulvet, TGridId::Holidays, 2,
         "---=300,D ?=313,-,D2=301,D4=302,D6=303,D8=304,D10=305,D12=306,D14=307,D16=308,D18=309,D20=310,D22=311,D24=312"},
        {TFamily::Ulvet, TGridId::Weeks, 1, ""},
        {TFamily::Ulvet, TGridId::Holidays, 1, ""},
    };
    for (const auto& c : cases) {
        TTariffEditor e(c.family);
        EXPECT_EQ(Captions(e.PopupItems(c.grid, c.col, 1)), c.items) << FamilyGroup(c.family) << " col " << c.col;
    }
    // Tiben's week menu is "---" and D1 to D24, 25 items, with D24 tagged 124; its holiday menu
    // puts D1 at index 1 with tag 301.
    TTariffEditor t(TFamily::Tiben);
    const std::vector<TPopupItem> weeks = t.PopupItems(TGridId::Weeks, 6, 1);
    ASSERT_EQ(weeks.size(), 25u);
    EXPECT_EQ(weeks[24].Caption, "D24");
    EXPECT_EQ(weeks[24].Tag, 124);
    const std::vector<TPopupItem> holidays = t.PopupItems(TGridId::Holidays, 2, 1);
    ASSERT_EQ(holidays.size(), 25u);
    EXPECT_EQ(holidays[1].Caption, "D1");
    EXPECT_EQ(holidays[1].Tag, 301);
}

TEST(TariffCommands, WhenAPressOpensTheMenu) {
    TPage p(TFamily::Tiben);
    bool busy = false;
    p.editor.OperationRunning = [&] { return busy; };
    // The active view: the cell is selected, no menu.
    TMouseDownResult r = p.editor.MouseDown(TGridId::Seasons, 2, 1, true);
    EXPECT_TRUE(r.Menu.empty());
    EXPECT_FALSE(r.FocusMainPanel);
    EXPECT_EQ(p.editor.Grid(TGridId::Seasons).Row, 1);

    p.editor.ShowSchedule(1);
    // A menu opens only for a right press in a menu column on a row whose previous row is filled,
    // and never while an operation runs.
    EXPECT_FALSE(p.editor.MouseDown(TGridId::Seasons, 2, 1, true).Menu.empty());  // row 1: no previous row
    EXPECT_TRUE(p.editor.MouseDown(TGridId::Seasons, 2, 2, true).Menu.empty());   // row 1 is free
    EXPECT_TRUE(p.editor.MouseDown(TGridId::Seasons, 2, 1, false).Menu.empty());  // left button
    EXPECT_TRUE(p.editor.MouseDown(TGridId::Seasons, 1, 1, true).Menu.empty());   // no menu in this column
    busy = true;
    EXPECT_TRUE(p.editor.MouseDown(TGridId::Seasons, 2, 1, true).Menu.empty());
    busy = false;
    // Filling row 1 straight in the grid is enough for row 2 to get a menu, so the check reads the
    // grid cells, not the record.
    p.editor.Grid(TGridId::Seasons).SetCell(2, 1, "W1");
    EXPECT_FALSE(p.editor.MouseDown(TGridId::Seasons, 2, 2, true).Menu.empty());

    // A press on a caption or the fixed column only moves the focus, which
    // closes an open edit.
    p.editor.SelectCell(TGridId::Holidays, 1, 1);
    ASSERT_TRUE(p.editor.BeginEdit(TGridId::Holidays, 1, 1));
    p.editor.EditChanged(TGridId::Holidays, "24.12");
    // The press on fixed column 0 commits the open edit, so 24.12 is stored as 24.12.xxxx before
    // the focus moves.
    r = p.editor.MouseDown(TGridId::Holidays, 0, 3, true);
    EXPECT_TRUE(r.FocusMainPanel);
    EXPECT_TRUE(r.Menu.empty());
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Holidays), 1, 0), "1|24.12.xxxx|D1");
    EXPECT_TRUE(p.editor.MouseDown(TGridId::Holidays, 2, 0, true).FocusMainPanel);
    // A press outside the cells moves the focus even with the left button.
    EXPECT_TRUE(p.editor.MouseDown(TGridId::Holidays, -1, -1, false).FocusMainPanel);
}

// Runs a command on a cell as the menu would: the press selects the cell.
void Command(TPage& p, TGridId grid, int col, int row, int tag) {
    // RunCommand acts on the selected cell, so the press must come first to select it.
    p.editor.MouseDown(grid, col, row, true);
    p.editor.RunCommand(tag);
}

TEST(TariffCommands, SeasonsClearFromARowDown) {
    TPage p(TFamily::Tiben);
    p.editor.ShowSchedule(1);
    // Tags 1 to 4 set weeks W1 to W4, and each new row starts on 01.01.
    for (int r = 1; r <= 4; ++r) Command(p, TGridId::Seasons, 2, r, r);
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Seasons), 4), "01.01|W4");
    EXPECT_EQ(p.Value(TK::PassiveSeasons).Items.size(), 4u);
    // Tag 0, the "---" item, in row 2 frees rows 2 to the last, and the record shrinks from 4
    // seasons to 1.
    Command(p, TGridId::Seasons, 2, 2, 0);
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Seasons), 1), "01.01|W1");
    for (int r = 2; r <= 12; ++r) EXPECT_EQ(RowText(p.editor.Grid(TGridId::Seasons), r), "--.--|---");
    EXPECT_EQ(p.Value(TK::PassiveSeasons).Items.size(), 1u);
}

TEST(TariffCommands, WeekProfileFillsTheFreeDays) {
    TPage p(TFamily::Morvask);
    p.editor.ShowSchedule(1);
    // Tag 107 on a free week puts D7 on all seven days, tag 102 changes only the pressed day, and
    // tag 100 frees the whole week and empties the record.
    Command(p, TGridId::Weeks, 3, 1, 107);
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Weeks), 1), "D7|D7|D7|D7|D7|D7|D7");
    Command(p, TGridId::Weeks, 3, 1, 102);
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Weeks), 1), "D7|D7|D2|D7|D7|D7|D7");
    EXPECT_EQ(p.Value(TK::PassiveWeeks).Items.size(), 1u);
    Command(p, TGridId::Weeks, 5, 1, 100);
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Weeks), 1), "---|---|---|---|---|---|---");
    EXPECT_TRUE(p.Value(TK::PassiveWeeks).Items.empty());
}

TEST(TariffCommands, TariffsAndSwitchTimes) {
    TPage p(TFamily::Tiben);
    p.editor.ShowSchedule(1);
    // Tag 203 gives T3 with the default switch time 00:00; the time typed afterwards keeps the
    // tariff chosen next.
    Command(p, TGridId::Days, 2, 1, 203);
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Days), 1), "00:00|T3");
    p.editor.EnterText(TGridId::Days, 1, 1, "6:30");
    Command(p, TGridId::Days, 2, 1, 201);
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Days), 1), "06:30|T1");
    // A value command after a free row changes nothing, but the rebuild runs.
    p.editor.DaysError = "x";
    // Row 2 is free, so tag 202 in row 3 writes nothing, yet the cleared DaysError shows that the
    // rebuild still ran.
    Command(p, TGridId::Days, 2, 3, 202);
    EXPECT_EQ(RowText(p.editor.Grid(TGridId::Days), 3), "--:--|---");
    EXPECT_EQ(p.editor.DaysError, "");
    ASSERT_EQ(p.Value(TK::PassiveDays).Items.size(), 1u);

    TPage u(TFamily::Ulvet);
    u.editor.ShowSchedule(1);
    // On Ulvet, 254 gives tariff C and the blank item 251 the empty set. Season tag 1 gives an
    // empty week and 13 gives W12; both keep their rows.
    Command(u, TGridId::Weekdays, 2, 1, 254);
    EXPECT_EQ(RowText(u.editor.Grid(TGridId::Weekdays), 1), "00:00|C");
    Command(u, TGridId::Weekdays, 2, 1, 251);
    EXPECT_EQ(RowText(u.editor.Grid(TGridId::Weekdays), 1), "00:00|");
    Command(u, TGridId::Seasons, 2, 1, 1);
    EXPECT_EQ(RowText(u.editor.Grid(TGridId::Seasons), 1), "01.01|");
    Command(u, TGridId::Seasons, 2, 2, 13);
    EXPECT_EQ(RowText(u.editor.Grid(TGridId::Seasons), 2), "01.01|W12");
}

TEST(TariffCommands, HolidayRows) {
    TPage t(TFamily::Tiben);
    t.editor.ShowSchedule(1);
    // Tag 305 gives D5 and numbers the row 1; tag 300 clears the row, its number cell included,
    // and empties the table.
    Command(t, TGridId::Holidays, 2, 1, 305);
    EXPECT_EQ(RowText(t.editor.Grid(TGridId::Holidays), 1, 0), "1|01.01.xxxx|D5");
    EXPECT_EQ(t.editor.Grid(TGridId::Holidays).Cell(0, 1), "1");
    ASSERT_EQ(t.Value(TK::SpecialDays).Items.size(), 1u);
    Command(t, TGridId::Holidays, 2, 1, 300);
    EXPECT_EQ(RowText(t.editor.Grid(TGridId::Holidays), 1, 0), "|--.--.----|---");
    EXPECT_TRUE(t.Value(TK::SpecialDays).Items.empty());

    TPage u(TFamily::Ulvet);
    u.editor.ShowSchedule(1);
    Command(u, TGridId::Holidays, 2, 1, 313);
    Command(u, TGridId::Holidays, 2, 2, 305);
    EXPECT_EQ(RowText(u.editor.Grid(TGridId::Holidays), 1, 0), "1|01.01.xxxx|D ?");
    EXPECT_EQ(RowText(u.editor.Grid(TGridId::Holidays), 2, 0), "2|01.01.xxxx|D10");
    ASSERT_EQ(u.Value(TK::SpecialDays).Items.size(), 2u);
    // The record holds day id 255 for "D ?" and 9 for D10, as the tests expect.
    EXPECT_EQ(TSpecDayEntryStruct::GetDayId(u.Value(TK::SpecialDays).Items[0]).AsUInt64(), 255u);
    EXPECT_EQ(TSpecDayEntryStruct::GetDayId(u.Value(TK::SpecialDays).Items[1]).AsUInt64(), 9u);
}

TEST(TariffCommands, TagsOutsideTheFamilysGridsDoNothing) {
    TPage u(TFamily::Ulvet);
    u.editor.ShowSchedule(1);
    u.editor.SelectCell(TGridId::Weeks, 1, 1);
    // Tags that belong to no menu of the family, here a week tag on Ulvet, 400 and -1, leave every
    // grid as it was.
    u.editor.RunCommand(105);  // Ulvet has no week menu
    u.editor.RunCommand(400);
    u.editor.RunCommand(-1);
    EXPECT_EQ(RowText(u.editor.Grid(TGridId::Weeks), 1), "---|---|---|---|---|---|---");
}

TEST(TariffCommands, Hints) {
    TTariffEditor e(TFamily::Ulvet);
    e.DaysError = "Access error: Type unmatched";
    // DaysError is shown for both Ulvet day grids, in any cell; a grid without an error shows "No
    // errors".
    EXPECT_EQ(e.GridHint(TGridId::Workdays, 2, 0, true), "Access error: Type unmatched");
    EXPECT_EQ(e.GridHint(TGridId::Weekdays, 0, 0, true), "Access error: Type unmatched");
    EXPECT_EQ(e.GridHint(TGridId::Holidays, 0, 0, true), "No errors");
    // Column -1, or false as the last argument, gives no hint at all.
    EXPECT_EQ(e.GridHint(TGridId::Holidays, -1, 0, true), "");
    EXPECT_EQ(e.GridHint(TGridId::Holidays, 1, 0, false), "");
    // NameHint follows the same rule: "No errors" until NameError is set, and nothing when called
    // with false.
    EXPECT_EQ(e.NameHint(true), "No errors");
    EXPECT_EQ(e.NameHint(false), "");
    e.NameError = "Access error: Read/Write denied";
    EXPECT_EQ(e.NameHint(true), "Access error: Read/Write denied");
}

}  // namespace
