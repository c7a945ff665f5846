#pragma once
// What the tariff editor's text and spreadsheet reports share: the page's
// value list as shown (handed over by the view), the used rows of the grids
// and the extent of the day-profile tables. The reports take every text from
// the editor as shown and move its selectors to reach what is not on screen.

#include <string>
#include <vector>

#include "Tariff_editor.h"

// The page's value list as shown: its header captions in index order and,
// per top-level row in tree order, the display text of each column.
struct TValueListSnapshot {
    std::vector<std::string> Captions;
    std::vector<std::vector<std::string>> Rows;
};

// The last data row of a grid that differs from its placeholders in the
// tested columns (seasons 1-2, weeks 1-7, day grids 1-2, holidays 1-2);
// 0 when no row is used.
int LastUsedRow(const TTariffGrid& grid, TGridId id);

// The day profiles a report prints of one day-profile grid: Profiles = the
// position (from 1) of the last profile of the selector with a used row (1
// when none), Lines = 1 + the greatest used row over those profiles (at
// least 2). Found by choosing the selector's items from the last to the
// first, as a user would.
struct TDayExtent {
    int Profiles = 1;
    int Lines = 2;
};
TDayExtent DayProfileExtent(TTariffEditor& editor, TGridId dayGrid);

// The caption of a day-profile number cell of a report: "D" and the day
// profile number of selector item k (from 0): D1, D2 .. (Ulvet workdays D1,
// D3 ..; weekdays D2, D4 ..).
std::string DayProfileNumber(const TTariffEditor& editor, TGridId dayGrid, int item);
