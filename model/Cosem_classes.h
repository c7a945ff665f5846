#pragma once
// The COSEM interface classes the class pickers of the dialogs offer: one row
// per class with its English name (as in the standard's class list, never
// translated) and its class_id. Row 0 is the empty entry; the rows are in
// ascending class_id order, so a combo box filled in row order has the row as
// its item index.

#include <cstdint>
#include <string_view>

struct TCosemClassDescr {
    std::string_view Name;
    int32_t ClassId;
};

constexpr int kCosemClassCount = 78;
extern const TCosemClassDescr CosemClasses[kCosemClassCount];

// Number of rows (78).
int GetCosemClassCount();
// The row holding classId; 0 when no row does (also for class_id 0).
int GetCosemClassIndex(int classId);
// The class_id of a row; 0 for a row outside the table.
int GetCosemClassId(int row);
