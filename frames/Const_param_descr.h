#pragma once
// One row of a meter family's built-in parameter table. The family pages pass
// their table to TUserFrame::BuildRows, which turns every row whose
// visibility matches the page's access mask into a TParamElement.
#include <array>
#include <cstdint>
#include <string>

struct TConstParamDescr {
    uint8_t Visibility = 0;      // taken when Visibility & access mask != 0
    uint8_t Kind = 0;            // becomes TParamElement::Kind (the row kind)
    uint16_t Flags = 0;          // initial TParamElement::Flags
    std::string Spare;           // empty in every row; nothing reads it
    std::string Key;             // translation key of the caption; empty = none
    std::string Caption;         // English default caption
    std::array<uint8_t, 6> LogicalName{};
    uint16_t ClassId = 0;        // 0 = a row without a COSEM object
    int32_t Attribute = 0;       // attribute index; -n is method n
    std::string Column;          // column text of the value list
};
