#pragma once
// The working of the load-profile page (a frame node of type 102) without
// its widgets: a frame of parameters (TUserFrameLogic) whose hooks take the
// read-start selection, make the buffer's GET selective, keep the buffer and
// capture_objects rows aside during a read (the buffer as the meter sent it,
// taken by the read worker), and make the buffer's records the table's rows
// that follow the frame's own when the read ends; the column choice; the
// page's steps of a CFG load.
//
// The page widget (TProfileFrame) owns one as its frame logic. Its selection
// controls write into Selection whenever they change (and when the logic
// asks for the page's input, TFrameChange::TakeInput, before a read takes
// the selection); its SetNode calls SetNode; its Columns button calls
// ChooseColumns with the page dialogs of its host; its LoadCfg calls LoadCfg
// and then puts Selection back into its controls. The frame read worker
// (TUserFrameReader) calls the hooks. The logic tells the widget through
// Changed when it laid the rows out again (Rows) and when
// ColumnsButtonEnabled changed (Controls). Everything runs on the window
// thread.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Dlms_data_type.h"
#include "Frame_cfg.h"
#include "Profile.h"
#include "Profile_access.h"
#include "Profile_columns.h"
#include "Profile_records.h"
#include "User_frame_logic.h"

class IPageDialogs;

// The selection controls of the page's top panel, as values.
struct TProfileSelection {
    int Mode = kReadAllRecords;  // item of the selection box
    TProfileStamp From;          // the from date and time pickers
    TProfileStamp To;            // the to date and time pickers
    int EntryFrom = 1;           // the from and to record numbers (0..999999)
    int EntryTo = 0;

    // The controls of a new page, and after a CFG load: all records, records
    // 1 to 0, both bounds at now (an empty period).
    static TProfileSelection Initial(const TProfileStamp& now);
    // Which panel the selection box shows: the period pickers, the record
    // numbers, or neither.
    bool ShowsPeriod() const { return Mode == kReadPeriod; }
    bool ShowsEntries() const { return Mode == kReadEntries; }
};

// The current local date and time, to the millisecond.
TProfileStamp LocalNow();

class TProfilePage : public TUserFrameLogic {
public:
    TProfilePage();
    ~TProfilePage() override;

    // The node the page shows (its meter and frame; either may be null).
    // With both: the read buffer and capture_objects rows (class 7,
    // attributes 2 and 3) are locked, so that they are never written, and
    // the rows are laid out again.
    void SetNode(TProfileElement* meter, TFrameElement* frame);

    // ---- the hooks of a read
    // Asks the widget for its input, takes the selection from the controls
    // and puts the frame's own
    // parameters back (the records of the last read go): the first time it
    // keeps them as the page's parameter set, later it restores that set.
    void ResetData() override;
    // The access bytes of a row: 1 with the descriptor of the selection for
    // the buffer row (class 7, attribute 2; nothing for all records), 0 with
    // none for every other row.
    int GetAccessSelection(TParamElement* param, TBytes& selection) override;
    // Keeps the first buffer and capture_objects rows of the read aside (1,
    // text emptied); a capture_objects list of another length than the
    // column choice replaces the columns and chooses them all. Every other
    // row is shown as the frame page shows it.
    int ShowValue(TParamElement* param, std::string& text) override;
    // The first buffer row of a read is kept as the meter sent it, and the
    // first capture_objects row's definitions are also worked out as
    // columns, both by the read worker on its own thread: a taker for each,
    // null for other rows.
    std::shared_ptr<TValueTaker> TakeValueOf(TParamElement* param) override;
    // Puts the frame's own rows back (with value objects for the rows that
    // are read), makes the records of the kept buffer the table's rows that
    // follow them (when both rows were kept and name the same profile) and
    // lays the rows out again.
    void ProcessData() override;

    // ---- CFG load: the frame page's load between the page's own steps; the
    // selection returns to its initial state. The file is loaded into a
    // stand-in of the frame first and checked whole, its capture objects
    // included: the page changes only when all of it loaded. False (one red
    // "Load configuration error" line, the page as it was) when the page has
    // no meter or frame, or the file did not load. Records that hold fewer
    // values than the capture objects (a read of chosen columns, saved as
    // it came) load with each value under the column the file's record
    // cells name; a file that does not say which columns they are, or names
    // columns that do not fit, is refused the same way.
    bool LoadCfg(const std::string& fileName, const TCfgProgress& progress = {});

    // ---- the Columns button
    // Whether the dialog has anything to show (capture objects taken over).
    bool CanChooseColumns() const { return !Columns.empty() && !ColumnSelection.Empty(); }
    // Takes the dialog's choice after OK; it acts at the next read. A choice
    // made for another column list (the list changed while the dialog was
    // open) is dropped: false.
    bool ApplyColumnChoice(const TColumnBits& chosen);
    // The Columns button: nothing while there is nothing to choose (kMrNone);
    // else the Columns dialog with Columns, ColumnSelection and the meter's
    // names, whose choice after OK is applied. The dialog's modal result.
    int ChooseColumns(IPageDialogs& dialogs);

    // The column of a record cell is the title of its shown column; every
    // other parameter names its own.
    const std::string& ParamColumn(const TParamElement& param) const override;

    // ---- the read buffer and its records
    // Once its records are made, the page keeps the buffer row's value as
    // the bytes the meter sent instead of decoded; the records are a table
    // of those bytes whose cells' texts are made when they are shown (the
    // record cells are not parameters of the frame; see Profile_records.h).
    // What needs a value itself gets it back:
    // The value of a record cell (null for another parameter or when the
    // records are gone). The cell's Value then points at it until the
    // records go.
    const TDLMSDataType* CellValue(TParamElement& cell);
    // The page's node is going: its meter and frame are let go untouched.
    void ForgetNode();
    // The records of the last read; null for none.
    const TProfileRecords* Records() const { return records_.get(); }
    // The buffer row's object whose value is kept as bytes; null for none.
    TDLMSObject* KeptBufferObject() const { return keptObject_; }
    // Bytes held for the kept buffer and its records.
    size_t KeptBufferBytes() const;
    // While one lives, the buffer row's object holds its decoded value again
    // (a CFG file saves it, a value dialog shows it).
    class TDecodedBuffer {
    public:
        explicit TDecodedBuffer(TProfilePage& page);
        ~TDecodedBuffer();
        TDecodedBuffer(const TDecodedBuffer&) = delete;
        TDecodedBuffer& operator=(const TDecodedBuffer&) = delete;

    private:
        TProfilePage& page_;
        bool decoded_ = false;
    };
    // While one lives, the frame's parameter list holds every record cell
    // after its own rows, as parameters (a CFG file saves them).
    class TRecordCells {
    public:
        explicit TRecordCells(TProfilePage& page);
        ~TRecordCells();
        TRecordCells(const TRecordCells&) = delete;
        TRecordCells& operator=(const TRecordCells&) = delete;

    private:
        TProfilePage& page_;
        TFrameElement* frame_ = nullptr;
        int32_t own_ = 0;
    };

    // While one lives, the buffer row's object holds its decoded value with
    // one value per capture object in each record, in capture-object order;
    // a column the read did not ask for holds null-data. A CFG file saved
    // meanwhile loads with each value under its column, whatever columns and
    // records the read chose (a load takes every column as present).
    class TCfgBuffer {
    public:
        explicit TCfgBuffer(TProfilePage& page);
        ~TCfgBuffer();
        TCfgBuffer(const TCfgBuffer&) = delete;
        TCfgBuffer& operator=(const TCfgBuffer&) = delete;

    private:
        TDecodedBuffer decoded_;
        TDLMSDataType* buffer_ = nullptr;      // the object's value while it is widened
        std::vector<TDLMSDataType> records_;  // its records as read, meanwhile
    };

    // ---- state
    TProfileSelection Selection;                   // the controls, kept by the widget
    std::function<TProfileStamp()> Now = LocalNow; // the clock of CFG loads (tests set their own)
    TDLMSObject* CaptureObjectsObject = nullptr;   // not owned; set during a read only
    TDLMSObject* BufferObject = nullptr;
    std::array<uint8_t, 6> CaptureObjectsName{};
    std::array<uint8_t, 6> BufferName{};
    std::vector<TDLMSDataType> Columns;  // copies of the capture-object definitions
    bool TakeUserParams = true;
    TParamList UserParams;               // the frame's own parameters, without objects
    TColumnBits ColumnSelection;         // the user's choice
    TColumnBits ReadColumns;             // the choice the running read started with
    int ReadMode = kReadAllRecords;
    TProfileStamp PeriodFrom;
    TProfileStamp PeriodTo;
    uint32_t EntryFrom = 0;
    uint32_t EntryTo = 0;
    uint16_t FromSelectedValue = 0;      // 1-based first and last chosen column, 0: none
    uint16_t ToSelectedValue = 0;
    bool ColumnsButtonEnabled = false;

private:
    void EnableColumns(bool enabled);
    // Whether the frame still holds the kept buffer's row and object.
    bool HoldsKeptBuffer() const;
    // The buffer row's value back into its object; false when it is gone.
    bool DecodeKeptBuffer();
    // Empties the decoded buffer of the kept object (its bytes stay).
    void DropDecodedBuffer();
    // Lets go of the records and the kept bytes (the buffer row's object is
    // going or got a new value).
    void ForgetKeptBuffer();
    void TakeSelectedValueRange();
    void LayOut();

    // What the buffer's request of this read asked for (the decoding must
    // match it even when the column list changes later in the read).
    bool requested_ = false;
    int requestMode_ = kReadAllRecords;
    TColumnBits requestColumns_;

    // The buffer taken by the worker for this read's buffer row, and the
    // buffer of the records being made (taken, kept from before, or null:
    // in the object).
    class TBufferTaker;
    std::shared_ptr<TBufferTaker> taker_;
    std::shared_ptr<const TRecordBuffer> captured_;
    // The same for the capture objects: their columns, and a copy of the
    // definitions for Columns, both made by the worker.
    class TCaptureTaker;
    std::shared_ptr<TCaptureTaker> captureTaker_;
    std::shared_ptr<const TCaptureColumns> captureColumns_;
    // A kept buffer whose records are made again, and its object.
    std::shared_ptr<const TRecordBuffer> again_;
    TDLMSObject* againObject_ = nullptr;

    // The records of the kept buffer, the object whose attribute it is and
    // the frame it belongs to.
    std::shared_ptr<TProfileRecords> records_;  // the frame's RecordCells too
    TDLMSObject* keptObject_ = nullptr;
    TFrameElement* keptFrame_ = nullptr;
    // The capture object of each value a kept record holds, and the number
    // of capture objects.
    std::vector<size_t> heldColumns_;
    size_t heldCount_ = 0;
    // Records decoded for CellValue, by record index.
    std::map<int32_t, std::unique_ptr<TDLMSDataType>> lentRecords_;
    // This page while it lives, for the records the frame keeps as well.
    std::shared_ptr<TProfilePage*> self_ = std::make_shared<TProfilePage*>(this);
};

// A copy of a frame's own parameter as the page keeps it: every field but
// the value object and the value it pointed at; kind 0.
std::unique_ptr<TParamElement> CopyUserParam(const TParamElement& param);
