// The table of a frame page's parameters (see Profile_grid.h).

#include "Profile_grid.h"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "Language.h"

TFrameGrid::TFrameGrid(const TParamList& params) : params_(params) {
    // The string_view keys point into the parameters' Title and Column strings, which stay valid
    // only while the list is unchanged.
    std::unordered_map<std::string_view, int> columnOf;
    std::unordered_map<std::string_view, std::vector<int32_t>> rowsOf;  // rows by caption
    std::vector<std::vector<std::pair<int, int32_t>>> placed;          // per row: (column, parameter)

    // Opens a row captioned by this parameter and files it under the parameter's title, so later
    // parameters of that title can find it.
    auto newRow = [&](int32_t param) {
        const auto row = static_cast<int32_t>(captions_.size());
        captions_.push_back(param);
        placed.emplace_back();
        rowsOf[params_[static_cast<size_t>(param)]->Title].push_back(row);
        return row;
    };
    // Whether a row already holds a parameter in this column; each row takes at most one per
    // column.
    auto used = [&](int32_t row, int column) {
        for (const auto& [c, p] : placed[static_cast<size_t>(row)])
            if (c == column) return true;
        return false;
    };

    for (size_t i = 0; i < params.size(); ++i) {
        const TParamElement* p = params[i].get();
        if (!p || !(p->Flags & kParamShow)) continue;
        const auto index = static_cast<int32_t>(i);
        int32_t row = -1;
        // A caption row with attribute 0 also takes a column below and is placed in its own row;
        // with another attribute it only captions.
        if (p->ClassId == 0) row = newRow(index);
        int column = -1;
        if (p->Index == 0 || p->ClassId != 0) {
            auto found = columnOf.find(p->Column);
            if (found != columnOf.end()) {
                column = found->second;
            } else if (static_cast<int>(headers_.size()) < kMaxColumns) {
                // Column 0 gets its header only when the first value column is made. Past
                // kMaxColumns the column stays -1 and the parameter is not placed.
                if (headers_.empty()) headers_.push_back(Translate("Common/ParameterText"));
                column = static_cast<int>(headers_.size());
                headers_.push_back(p->Column);
                columnOf.emplace(p->Column, column);
            }
        }
        // Two parameters titled "Voltage" in one column: the first fills the earliest free
        // "Voltage" row, the second finds that cell used and opens a new row.
        if (p->ClassId != 0 && p->Index != 0 && column >= 1) {
            auto same = rowsOf.find(p->Title);
            if (same != rowsOf.end())
                for (int32_t r : same->second)
                    if (!used(r, column)) {
                        row = r;
                        break;
                    }
            if (row < 0) row = newRow(index);
        }
        if (row >= 0 && column >= 1) placed[static_cast<size_t>(row)].emplace_back(column, index);
    }

    const size_t columns = headers_.size();
    // Placement is collected per row first because the column count is known only once every
    // parameter is seen; -1 marks an empty cell.
    cells_.assign(captions_.size() * columns, -1);
    for (size_t r = 0; r < placed.size(); ++r)
        for (const auto& [c, p] : placed[r]) cells_[r * columns + static_cast<size_t>(c)] = p;
}

std::string TFrameGrid::Header(int column) const {
    return column >= 0 && column < ColumnCount() ? headers_[static_cast<size_t>(column)] : std::string();
}

const TParamElement* TFrameGrid::Cell(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 1 || column >= ColumnCount()) return nullptr;
    // Row-major: with 3 columns, row 2 column 1 sits at 2 * 3 + 1 = 7.
    const int32_t p = cells_[static_cast<size_t>(row) * headers_.size() + static_cast<size_t>(column)];
    return p < 0 ? nullptr : params_[static_cast<size_t>(p)].get();
}

const TParamElement* TFrameGrid::RowParam(int row) const {
    if (row < 0 || row >= RowCount()) return nullptr;
    return params_[static_cast<size_t>(captions_[static_cast<size_t>(row)])].get();
}

std::string TFrameGrid::Text(int row, int column) const {
    if (column == 0) {
        const TParamElement* p = RowParam(row);
        if (!p || p->Title.empty() || p->Title[0] == ')') return std::string();
        return p->Title;
    }
    const TParamElement* p = Cell(row, column);
    return p ? p->ValueText : std::string();
}
