#pragma once
// Helpers of the tariff tests: the rows of a family page built from its
// table as the frame of parameters builds them, calendar and special-day
// objects put into the schedule rows, and byte texts for comparisons.

#include <memory>
#include <string>
#include <vector>

#include "Dlms_data_type.h"
#include "Dlmsobjectlist.h"
#include "Profile.h"
#include "Tariff_editor.h"

namespace tariff_test {

// One parameter per table row that the mask takes, in table order, with the
// row's kind, flags, logical name, class, attribute and column; the access
// byte and the write-allowed flag from the object list when it lists the
// row's object.
void BuildRows(TFamily family, uint8_t mask, const TDLMSObjectList* objects, TParamList& rows);

// A page of a family with every row (client 1) and the schedule rows given
// value objects (an activity calendar or a special days table) that were
// "read" without error; the editor bound to them.
struct TPage {
    explicit TPage(TFamily family);
    // The attribute value of the schedule row of a kind.
    TDLMSDataType& Value(uint8_t kind);
    TParamElement& Row(uint8_t kind);
    // Binds the rows again (the end of a read) and shows the active schedule.
    void Bind() { editor.ProcessData(rows); }

    TParamList rows;
    TTariffEditor editor;
};

// "02 03 09 ..." of bytes.
std::string Hex(const TBytes& bytes);
// The encoding of an attribute of the row's object.
std::string EncodedHex(TParamElement& row);

// The cells of a grid row from column 1 on, joined by "|".
std::string RowText(const TTariffGrid& grid, int row, int firstCol = 1);

}  // namespace tariff_test
