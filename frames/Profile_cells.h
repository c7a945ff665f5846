#pragma once
// The cells of a load-profile table: one per record and shown column, a
// TParamElement of kind 204 (locked, shown, never read) that names the
// column's capture object and carries the value's text as the column's
// interface class shows it, scaled with the object list's scaler and unit.
// Which values of a record belong to which column, the columns' titles and
// how a value is formatted are worked out here; the page keeps its records
// as the meter sent them (Profile_records.h) and makes a cell as a parameter
// only where one is needed (a CFG file, a hint, a value dialog, the chart).
// MakeRecordCells makes every cell of a decoded buffer at once.
//
// Cells made in numbers come from one block (TProfileCell) instead of one
// heap allocation each.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dlms_data_type.h"
#include "Dlmsobject.h"
#include "Profile.h"
#include "Profile_access.h"
#include "Profile_columns.h"

// A record cell. Cells are allocated from blocks: Reserve(n) prepares one
// block for the next n cells; a block is freed when its last cell is
// deleted. Cells are deleted like any parameter (through TParamList).
class TProfileCell final : public TParamElement {
public:
    TProfileCell();

    static void Reserve(size_t count);
    static void* operator new(size_t size);
    static void operator delete(void* cell) noexcept;
    // Bytes of the blocks held now (what the cells themselves occupy).
    static size_t BlockBytes();
};

// The title of a column and of its cells: "A-B:C.D.E*F, class id, attribute
// index" (the clock's time: "0-0:1.0.0*255, 8, 2").
std::string ColumnTitle(const std::array<uint8_t, 6>& logicalName, uint16_t classId, int attributeIndex);

// The text of a value of a column: its display text, then through an object
// of the column's class (set from that text, read back) and, when the
// object list holds the object (listed: the object holds its scaler and
// unit), scaled. A failure of the class keeps the text reached so far; a
// value without a display text gives "" and its failure in *error.
std::string FormatColumnValue(TDLMSObject& object, const TDLMSDataType& value, int8_t index, bool listed,
                              std::string* error);

// How the cells of one column are made, from its capture-object definition.
class TColumnFormatter {
public:
    // Reads the definition through its getters (which raise "Get Error:
    // CaptureObjectDefinitionStruct" for a broken one) and looks the object
    // up in the meter's object list (null: none).
    TColumnFormatter(TDLMSDataType& definition, const TDLMSObjectList* objectList);

    // The text of a value of this column: its display text, then through an
    // object of the column's class (set from that text, read back) and, when
    // the object list holds the object, scaled with its scaler and unit. A
    // failure of the class keeps the text reached so far; a value without a
    // display text gives "" and its failure in *error. The column's one
    // object serves every value: each is set before it is read back, and the
    // object's text does not depend on its scaler, so the texts are those a
    // fresh object per value gives.
    std::string Format(const TDLMSDataType& value, std::string* error);

    uint16_t ClassId = 0;
    std::array<uint8_t, 6> LogicalName{};
    int8_t Index = 0;
    std::string Title;

private:
    std::unique_ptr<TDLMSObject> object_;
    bool listed_ = false;
};

// What decides which values of a record belong to which column.
struct TRecordLayout {
    std::vector<TDLMSDataType>* Definitions = nullptr;  // the capture objects of the read
    const TColumnBits* ReadColumns = nullptr;           // the column choice the read started with
    int ReadMode = kReadAllRecords;                     // the selection item the read started with

    // Whether column i is shown: every column beyond the choice is.
    bool Shown(size_t i) const { return i >= ReadColumns->Size() || ReadColumns->Test(i); }
};

// A shown column and where its value lies in each record of the reply.
struct TShownColumn {
    size_t Column;    // index of the capture object
    size_t Position;  // index of the value in a record
};
// The shown columns in order: a record's values are taken in order, a
// shown column takes the next value, an unshown one skips a value only where
// the reply holds every column (all records, or no column chosen) or, for
// an entry range, once the first shown column was met. A record whose
// values run out ends there; surplus values are not shown.
std::vector<TShownColumn> ShownColumns(const TRecordLayout& layout);

// The capture object of each value a record of the reply holds, in order:
// every column where the reply holds every column, the chosen ones (and
// the columns beyond the choice) for a period, the first to the last chosen
// for an entry range.
std::vector<size_t> HeldColumns(const TRecordLayout& layout);

// Called for each new cell with its text before it is kept (the page's
// StoreValue: the device description is appended).
using TCellStore = std::function<void(TParamElement& cell, std::string& text)>;

// The number of cells MakeRecordCells makes for this buffer.
size_t CountRecordCells(const TDLMSDataType& buffer, const TRecordLayout& layout);

// The titles of the shown columns, in order: the column of a record cell
// is the title of its shown column (TParamElement::CellColumn); the cells
// carry no title of their own.
std::vector<std::string> ShownColumnTitles(std::vector<TDLMSDataType>& definitions,
                                           const std::vector<TShownColumn>& shown);

// Appends the cells of every record of the buffer (an array of records, in
// the order the meter sent them, numbered from 1) to out, with the values
// of the shown columns (ShownColumns). The cells point into the buffer,
// which must outlive them or be unlinked from them.
void MakeRecordCells(TDLMSDataType& buffer, const TRecordLayout& layout, const TDLMSObjectList* objectList,
                     const TCellStore& store, TParamList& out);
