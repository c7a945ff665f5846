// The grid popup menu of the tariff editor (what a right press offers and
// what each command writes into the grid) and the error hints over the grid
// captions and the name edit.
//
// A command's tag is the grid's base number plus an index: seasons 0, weeks
// 100, day profiles 200 (Ulvet: workdays 200, weekdays 250), holidays 300.
// The tag equal to the base clears the row and every row below it; larger
// tags write a value. Every command ends with the grid's rebuild.

#include "Language.h"
#include "Tariff_editor.h"

namespace {

struct TMenuGrid {
    TGridId id;
    int base;
    int checkCol;  // the column whose previous row decides "free"
};

TMenuGrid MenuGridOfTag(TFamily family, int tag, bool& found) {
    found = true;
    if (tag >= 0 && tag <= 99) return {TGridId::Seasons, 0, 2};
    if (tag >= 300 && tag <= 399) return {TGridId::Holidays, 300, 2};
    if (family == TFamily::Ulvet) {
        if (tag >= 200 && tag <= 249) return {TGridId::Workdays, 200, 2};
        if (tag >= 250 && tag <= 299) return {TGridId::Weekdays, 250, 2};
    } else {
        if (tag >= 100 && tag <= 199) return {TGridId::Weeks, 100, 1};
        if (tag >= 200 && tag <= 299) return {TGridId::Days, 200, 2};
    }
    found = false;
    return {TGridId::Seasons, 0, 2};
}

}  // namespace

TMouseDownResult TTariffEditor::MouseDown(TGridId id, int col, int row, bool rightButton) {
    TMouseDownResult result;
    if (col < 1 || row < 1) {
        // Outside the data cells the focus goes to the page, which closes an
        // open edit of the grid.
        Validate(id);
        result.FocusMainPanel = true;
        return result;
    }
    SelectCell(id, col, row);
    if (!rightButton || !Grid(id).Editable || Busy()) return result;
    result.Menu = PopupItems(id, col, row);
    return result;
}

std::vector<TPopupItem> TTariffEditor::PopupItems(TGridId id, int col, int row) const {
    const bool ulvet = family_ == TFamily::Ulvet;
    int base = 0;
    int checkCol = 2;
    switch (id) {
    case TGridId::Seasons: base = 0; break;
    case TGridId::Weeks:
        if (ulvet || col < 1 || col > 7) return {};
        base = 100;
        checkCol = 1;
        break;
    case TGridId::Days: base = 200; break;
    case TGridId::Workdays: base = 200; break;
    case TGridId::Weekdays: base = 250; break;
    case TGridId::Holidays: base = 300; break;
    }
    if (id != TGridId::Weeks && col != 2) return {};
    const TTariffGrid& g = Grid(id);
    if (row < 1 || row >= g.RowCount()) return {};
    if (row >= 2 && g.Cell(checkCol, row - 1) == kNoValue) return {};

    std::vector<TPopupItem> items;
    items.push_back({kNoValue, base, false});
    auto add = [&](const std::string& caption, int tag) { items.push_back({caption, tag, false}); };
    switch (id) {
    case TGridId::Seasons:
        if (ulvet) add(" ", 1);
        for (int w = 1; w <= 12; ++w) add("W" + std::to_string(w), ulvet ? w + 1 : w);
        break;
    case TGridId::Weeks:
        for (int d = 1; d <= 24; ++d) add("D" + std::to_string(d), 100 + d);
        break;
    case TGridId::Days:
        for (int t = 1; t <= 4; ++t) add("T" + std::to_string(t), 200 + t);
        break;
    case TGridId::Workdays:
    case TGridId::Weekdays:
        add(" ", base + 1);
        for (int k = 0; k < 8; ++k) add(std::string(1, static_cast<char>('A' + k)), base + 2 + k);
        break;
    case TGridId::Holidays:
        if (ulvet) {
            add("D ?", 313);
            items.push_back({"-", -1, true});
            for (int k = 1; k <= 12; ++k) add("D" + std::to_string(2 * k), 300 + k);
        } else {
            for (int d = 1; d <= 24; ++d) add("D" + std::to_string(d), 300 + d);
        }
        break;
    }
    return items;
}

void TTariffEditor::RunCommand(int tag) {
    bool found = false;
    const TMenuGrid m = MenuGridOfTag(family_, tag, found);
    if (!found || !HasGrid(m.id)) return;
    TTariffGrid& g = Grid(m.id);
    const int C = g.Col;
    const int R = g.Row;
    const bool ulvet = family_ == TFamily::Ulvet;

    if (tag == m.base) {
        // The menu opens on the value column, so its row and every row below
        // become free rows.
        FreeRows(m.id, R);
    } else if (!(R >= 2 && g.Cell(m.checkCol, R - 1) == kNoValue)) {
        switch (m.id) {
        case TGridId::Seasons:
            g.SetCell(C, R, ulvet ? (tag == 1 ? std::string() : "W" + std::to_string(tag - 1)) : "W" + std::to_string(tag));
            if (g.Cell(C - 1, R) == kNoSeasonStart) g.SetCell(C - 1, R, "01.01");
            break;
        case TGridId::Weeks: {
            const std::string t = "D" + std::to_string(tag - 100);
            g.SetCell(C, R, t);
            for (int c = 1; c <= 7; ++c)
                if (g.Cell(c, R) == kNoValue) g.SetCell(c, R, t);
            break;
        }
        case TGridId::Days:
        case TGridId::Workdays:
        case TGridId::Weekdays:
            if (ulvet) {
                const int letter = tag - m.base - 1;  // 0: no tariff
                g.SetCell(C, R, letter == 0 ? std::string() : std::string(1, static_cast<char>('A' + letter - 1)));
            } else {
                g.SetCell(C, R, "T" + std::to_string(tag - 200));
            }
            if (g.Cell(C - 1, R) == kNoSwitchTime) g.SetCell(C - 1, R, "00:00");
            break;
        case TGridId::Holidays:
            if (ulvet)
                g.SetCell(C, R, tag == 313 ? std::string("D ?") : "D" + std::to_string(2 * tag - 600));
            else
                g.SetCell(C, R, "D" + std::to_string(tag - 300));
            if (g.Cell(C - 1, R) == kNoDate) g.SetCell(C - 1, R, "01.01.xxxx");
            g.SetCell(0, R, std::to_string(R));
            break;
        }
    }
    Rebuild(m.id);
}

std::string TTariffEditor::GridHint(TGridId id, int col, int row, bool shift) const {
    if (!shift || row != 0 || col < 0) return std::string();
    const std::string& error = GridError(id);
    return error.empty() ? Translate("Common/NoErrorsText") : error;
}

std::string TTariffEditor::NameHint(bool shift) const {
    if (!shift) return std::string();
    return NameError.empty() ? Translate("Common/NoErrorsText") : NameError;
}
