#pragma once
// The table of a frame page as its value list shows it: column 0 holds the
// row captions, one further column per distinct column title, one row per
// caption row and per group of parameters that share a title (each in its
// own column). The load-profile page shows its own rows first, then one row
// per record (captioned with the record number) with a cell per shown
// column. The reports and the table view read texts from it; it keeps only
// indexes into the frame's parameter list (the parameters stay where they
// are), so it costs four bytes per cell.
//
// Placement rule: parameters without the shown flag are left out; a caption
// row (class id 0) opens a row of its own; a parameter with attribute 0 or a
// class id takes the column of its title (made when new, at most 254 value
// columns); a parameter with class id and attribute goes to the first row
// of its title whose cell in that column is free, or opens a new row.

#include <cstdint>
#include <string>
#include <vector>

#include "Profile.h"

// A table of texts, as reports read it.
class TReportTable {
public:
    virtual ~TReportTable() = default;
    virtual int ColumnCount() const = 0;
    virtual int RowCount() const = 0;
    virtual std::string Header(int column) const = 0;
    // The text shown in a cell (rows from 0).
    virtual std::string Text(int row, int column) const = 0;
};

class TFrameGrid : public TReportTable {
public:
    // Lays the parameters out; the list must stay unchanged while the grid
    // is used.
    explicit TFrameGrid(const TParamList& params);

    int ColumnCount() const override { return static_cast<int>(headers_.size()); }
    int RowCount() const override { return static_cast<int>(captions_.size()); }
    std::string Header(int column) const override;
    // Column 0: the row's caption (nothing when it begins with ")"); other
    // columns: the value text of the parameter in that cell.
    std::string Text(int row, int column) const override;
    // The parameter shown in a cell (column 1 or more), or null.
    const TParamElement* Cell(int row, int column) const;
    // The parameter whose title captions a row.
    const TParamElement* RowParam(int row) const;

    // At most this many columns, column 0 included.
    static constexpr int kMaxColumns = 255;

private:
    const TParamList& params_;
    std::vector<std::string> headers_;
    std::vector<int32_t> captions_;  // per row: index of its first parameter
    std::vector<int32_t> cells_;     // row-major, RowCount x ColumnCount; -1 empty
};
