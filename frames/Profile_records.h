#pragma once
// The records of a load-profile table as the page keeps them after a read.
//
// TRecordBuffer is the buffer value (an array of records) as the meter sent
// it: its bytes, where each record begins and how many values it holds. The
// frame read worker takes it from the buffer's reply on its own thread,
// reading it exactly as decoding it into the profile's buffer attribute
// would (the same checks, the same errors), without building a value per
// record: a million records of six values take their bytes and eight bytes a
// record. A value is decoded when it is asked for.
//
// TProfileRecords is the table the page shows of them: one cell per record
// and shown column, laid out after the frame's own rows by the rules of the
// frame grid (TRecordBlock), each cell's text made when it is asked for (the
// table is painted, a report or the chart reads it) by the rules of a record
// cell: the value's display text, through an object of its column's
// interface class, scaled with the object list's scaler and unit as the
// records were made, the device description appended. Everything but
// TRecordBuffer::Take runs on the window thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "Dlms_data_type.h"
#include "Profile.h"
#include "Profile_cells.h"
#include "User_frame_logic.h"

class TDLMSObject;
class TDLMSObjectList;

class TRecordBuffer {
public:
    // Reads the value of the buffer attribute (index) of object at pos of a
    // reply and keeps it; pos moves past it. A value the records can be
    // taken from directly (an array) is read with the checks decoding it
    // makes; anything else, or a value those checks refuse, is decoded into
    // the object, which raises what decoding raises (a value the object
    // takes is then kept from the object, whose value is emptied again).
    void Take(TByteView data, size_t& pos, TDLMSObject& object, int index);
    // Keeps a decoded buffer value (an array of records) by its encoding; a
    // value that has none (a program's own, never a meter's or a file's) is
    // kept decoded instead.
    void TakeValue(const TDLMSDataType& buffer);
    // Whether the buffer is kept as bytes (else decoded).
    bool Encoded() const { return !decoded_; }

    size_t Records() const { return recordAt_.size(); }
    // The number of values of a record (0 for one that is no structure or
    // array), and the fewest and most of any record.
    uint32_t Values(size_t record) const { return values_[record]; }
    uint32_t MinValues() const { return minValues_; }
    uint32_t MaxValues() const { return maxValues_; }
    // A value of a record, and a whole record, decoded (raises for bytes
    // that are gone or broken, which a kept buffer never holds).
    TDLMSDataType Value(size_t record, size_t value) const;
    TDLMSDataType Record(size_t record) const;
    // The buffer value as it came.
    const TBytes& Bytes() const { return bytes_; }
    // What the buffer holds in memory.
    size_t HeldBytes() const;

private:
    // Delimits the records of an array at bytes_[0]; false when a check of
    // the decoding fails.
    bool Delimit();

    TBytes bytes_;
    std::shared_ptr<const TDLMSDataType> decoded_;  // a buffer without an encoding
    std::vector<uint32_t> recordAt_;  // where each record begins in bytes_
    std::vector<uint32_t> values_;    // its number of values
    uint32_t minValues_ = 0;
    uint32_t maxValues_ = 0;
};

// The capture objects of a read as columns: each definition read through
// its getters, with its column's title; a broken definition keeps the
// getters' error instead (raised when a record reaches its column). The
// read worker works them out with the capture objects it reads.
struct TCaptureColumn {
    uint16_t ClassId = 0;
    std::array<uint8_t, 6> LogicalName{};
    int8_t Index = 0;
    std::string Title;  // "A-B:C.D.E*F, class id, attribute index"
    std::string Error;
};
using TCaptureColumns = std::vector<TCaptureColumn>;
TCaptureColumns CaptureColumns(std::vector<TDLMSDataType>& definitions);

// A shown column of a read: where its value lies in a record and what its
// capture object is, with the object list's scaler, unit and access rights
// of that object as the records were made.
struct TRecordColumn {
    size_t Position = 0;  // index of the value in a record
    const TCaptureColumn* Capture = nullptr;  // its capture object (the records keep them)
    uint16_t ClassId = 0;
    std::array<uint8_t, 6> LogicalName{};
    int8_t Index = 0;
    const std::string& Title() const { return Capture->Title; }
    bool Listed = false;  // the meter's object list holds the object
    int8_t Scaler = 0;
    uint8_t Unit = 0;
    uint8_t Access = 0;   // the attribute's access rights from the list
    bool Writable = false;
};

class TProfileRecords : public TRecordBlock, public TFrameRecordCells {
public:
    // The device description of a cell's text (the page's StoreValue).
    using TStore = TCellStore;

    // The records of a read: the kept buffer, the read's capture objects as
    // columns and the shown ones among them (a broken capture object that a
    // record reaches raises its error), the meter's object list (may be
    // null).
    TProfileRecords(std::shared_ptr<const TRecordBuffer> buffer, std::shared_ptr<const TCaptureColumns> capture,
                    const std::vector<TShownColumn>& shown, const TDLMSObjectList* objectList, TStore store);
    ~TProfileRecords() override;

    const TRecordBuffer& Buffer() const { return *buffer_; }
    const std::shared_ptr<const TRecordBuffer>& SharedBuffer() const { return buffer_; }
    const std::vector<TRecordColumn>& Columns() const { return columns_; }
    // The cells of a record: the shown columns whose value it holds.
    size_t CellCount(size_t record) const;
    // Every cell of every record, in order.
    size_t TotalCells() const;

    // The text of a cell (and whether its value has no display text: the
    // cell's error), made now; the same text the cell parameter gets.
    std::string Text(size_t record, size_t cell, bool* failed = nullptr) const;
    // The record cell as a parameter: kind 204, locked and shown, its
    // record number, its column's capture object, text, error and type.
    std::unique_ptr<TParamElement> MakeCell(size_t record, size_t cell) const;

    // ---- TFrameRecordCells: every cell in order, as MakeCell makes it.
    void ForEachCell(const std::function<void(const TParamElement&)>& visit) const override;

    // ---- TRecordBlock
    int32_t LayOut(const TRecordGrid& grid) override;
    std::string Caption(int32_t row) const override;
    TRecordCell CellAt(int32_t gridRow, int32_t column) const override;
    std::string CellText(const TRecordCell& cell) const override;
    bool CellFailed(const TRecordCell& cell) const override;
    std::unique_ptr<TParamElement> CellParam(const TRecordCell& cell) const override;

private:
    struct TCachedText {
        int64_t Key = -1;
        std::string Text;
        bool Failed = false;
    };
    // The grid row of a record's own rows, and the record of a row.
    int32_t FirstRow(size_t record) const;
    // The grid row and column a record's cell lands in (row -1: none).
    std::pair<int32_t, int32_t> Where(size_t record, size_t cell) const;
    bool RecordOfRow(int32_t row, size_t& record, int32_t& part) const;
    const TCachedText& Cached(size_t record, size_t cell) const;
    TDLMSObject* Formatter(const TRecordColumn& column) const;

    std::shared_ptr<const TRecordBuffer> buffer_;
    std::shared_ptr<const TCaptureColumns> capture_;
    std::vector<TRecordColumn> columns_;
    TStore store_;

    // Cells by value count: cellsFor_[v] the cells of a record of v values
    // (v beyond the table: all of them).
    std::vector<uint32_t> cellsFor_;

    // The layout. A record's cells are placed as the frame grid places
    // parameters: the cell's grid column by its title, its row the first
    // row of its record's title whose column is free (a cell of class 0
    // gets a new row). The k-th cell of a record lands where the k-th cell
    // of every other record lands (records whose number also titles frame
    // rows aside), so the places are worked out once for the column list.
    struct TPlace {
        int32_t Part = -1;    // own row of its record; -1: in no row
        int32_t Column = -1;  // grid column the cell shows in (-1: none)
    };
    int32_t frameRows_ = 0;            // grid rows of the frame's own parameters
    int32_t ownRows_ = 0;              // rows of the records' own
    std::vector<int32_t> gridColumn_;  // each cell column's grid column (-1: none or beyond the last)
    std::vector<TPlace> place_;        // where each cell goes
    std::vector<int32_t> rowsAfter_;   // own rows a record of n cells has
    // Cells by (own row, grid column), in order: the last one a record
    // holds is shown.
    std::unordered_map<int64_t, std::vector<int32_t>> at_;
    bool regular_ = true;              // one own row per record
    std::vector<uint32_t> rowStart_;   // otherwise: the first own row of each record, and the end
    // Records whose number is also the title of frame rows: their cells
    // fill those rows first, then rows of their own.
    struct TTitled {
        std::vector<TPlace> Places;          // by cell; Part < 0 with Column > 0: a frame row (FrameRow)
        std::vector<int32_t> FrameRow;       // by cell: the frame row, or -1
        int32_t Rows = 0;                    // own rows
    };
    std::map<size_t, TTitled> titled_;
    std::map<std::pair<int32_t, int32_t>, TRecordCell> inFrameRows_;

    // The interface-class objects that format the cells, one per class (a
    // second per class for the columns the object list holds).
    mutable std::map<std::tuple<uint16_t, bool, int8_t>, std::unique_ptr<TDLMSObject>> formatters_;
    mutable std::vector<TCachedText> cache_;
};
