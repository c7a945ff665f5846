#pragma once
// Helpers of the chart tests: the parameters a chart is drawn from, a plain
// parameter of a frame and a cell of a load-profile table.
#include <memory>
#include <string>

#include "../frames/Profile_test_util.h"
#include "Profile.h"

namespace chart_test {

using profile_test::Ln;

inline std::unique_ptr<TParamElement> Plain(const Ln& ln, uint16_t classId, int8_t index, const std::string& value,
                                            uint16_t flags = kParamUserEnabled) {
    auto p = std::make_unique<TParamElement>();
    p->Title = "p";
    p->LogicalName = ln;
    p->ClassId = classId;
    p->Index = index;
    p->ValueText = value;
    p->Flags = flags;
    return p;
}

inline std::unique_ptr<TParamElement> Cell(const Ln& ln, int column, int record, const std::string& value) {
    auto p = Plain(ln, 3, 2, value, kParamProfileCell);
    p->Kind = kParamKindProfileCell;
    p->CellColumn = column;
    p->CellRecord = record;
    return p;
}

}  // namespace chart_test
