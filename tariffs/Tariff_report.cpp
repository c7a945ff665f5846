// The grid measures that both tariff reports use.

#include "Tariff_report.h"

#include <algorithm>

// Scans from the bottom data row up to row 1 and stops at the first used row; row 0 is never
// tested, so 0 can only mean that no data row is used.
int LastUsedRow(const TTariffGrid& grid, TGridId id) {
    for (int r = grid.RowCount() - 1; r >= 1; --r)
        if (RowUsed(grid, id, r)) return r;
    return 0;
}

TDayExtent DayProfileExtent(TTariffEditor& editor, TGridId dayGrid) {
    const int count = static_cast<int>(editor.DayCombo(dayGrid).Items.size());
    std::vector<int> used(static_cast<size_t>(std::max(count, 0)), 0);
    // Going from the last item down to item 0 leaves the selector on the first profile when the
    // function returns.
    for (int k = count - 1; k >= 0; --k) {
        editor.SelectDayProfile(dayGrid, k);
        used[static_cast<size_t>(k)] = LastUsedRow(editor.Grid(dayGrid), dayGrid);
    }
    TDayExtent extent;
    for (int k = count - 1; k >= 0; --k) {
        if (used[static_cast<size_t>(k)] > 0) {
            extent.Profiles = k + 1;
            break;
        }
    }
    int last = 1;
    for (int k = 0; k < extent.Profiles && k < count; ++k) last = std::max(last, used[static_cast<size_t>(k)]);
    extent.Lines = last + 1;
    return extent;
}

std::string DayProfileNumber(const TTariffEditor& editor, TGridId dayGrid, int item) {
    int number = item + 1;
    // Ulvet alternates the two grids: item 0 is D1 for workdays and D2 for weekdays, and item 2 is
    // D5 or D6.
    if (editor.Family() == TFamily::Ulvet) number = 2 * item + (dayGrid == TGridId::Weekdays ? 2 : 1);
    return "D" + std::to_string(number);
}
