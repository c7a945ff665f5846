#pragma once
// The logic of a frame of parameters, without a window: how a frame's
// parameter rows are laid out as a grid (rows by title, columns by column
// title, the cell map of the frame element), what each cell shows and how it
// is painted, the write marks, committing an edited cell, the hints, and the
// eight hooks that the frame workers and the CFG loader call on the window
// thread.
//
// The frame-of-parameters page (TUserFrame, a TBaseFrame) owns one object of
// this class, or of a class derived from it that overrides the hooks (the
// date-and-time, load-profile and tariff pages' logic), and hands it to its
// workers. The page hands its node over with SetNodeData (from its SetNode),
// rebuilds its value list from the TFrameLayout that BuildRows returns, and
// asks CellText, CellLook, WriteMark ... for each cell. What the logic changes
// on its own (inside a hook) it tells the page through Changed. Everything
// here runs on the window thread.
//
// The frame element's NoUserParams flag is what the frame pages call "user
// defined": set while the frame's parameters are the user's own (a new
// frame, a CFG file loaded into it); cleared when a family page fills the
// frame from its built-in table or a parameter is appended from the meter
// file or the settings dialog.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Const_param_descr.h"
#include "Dlms_data_type.h"
#include "Profile.h"

class TDLMSObject;

// Row kind of every value-list row of a frame page (the page base draws
// write marks only on rows of this kind).
constexpr int32_t kUserRowKind = 5;

// The data of one value-list row.
struct TUserRowData {
    int32_t Kind = kUserRowKind;
    std::string Caption;    // the title of the row's first parameter
    int32_t GridRow = 0;    // from 1
    bool operator==(const TUserRowData&) const = default;
};

// What the value list shows after a layout.
struct TFrameLayout {
    std::string Header;                 // the page caption
    std::vector<std::string> Columns;   // column 0 "Parameter", then the column titles; empty: no column
    std::vector<TUserRowData> Rows;     // the rows of the frame's parameters in order; row k has GridRow k + 1
    int32_t RecordRows = 0;             // the rows of a record block that follow them
    int32_t RowCount() const { return static_cast<int32_t>(Rows.size()) + RecordRows; }
};

// A cell of a record block: a record and the index of the cell among the
// record's cells; Record < 0: none.
struct TRecordCell {
    int64_t Record = -1;
    int32_t Cell = -1;
    explicit operator bool() const { return Record >= 0; }
};

// The grid as the frame's parameters left it, for a record block to place
// its cells after them.
struct TRecordGrid {
    int32_t FrameRows = 0;  // grid rows 1..FrameRows hold the frame's parameters
    // The grid column of a column title: found, or added at the end while
    // there is room; -1 beyond the last column.
    std::function<int32_t(const std::string& title)> Column;
    // A frame row's caption, the frame rows of a caption in order, and
    // whether a frame row's column holds a parameter.
    std::function<std::string(int32_t gridRow)> Caption;
    std::function<std::vector<int32_t>(const std::string& caption)> RowsTitled;
    std::function<bool(int32_t gridRow, int32_t column)> Used;
};

// Rows that a page shows after its frame's own rows without keeping them as
// parameters of the frame: a load profile's records, one cell per record
// and shown column. The cells are placed by the rules of the frame grid (a
// cell in the grid column of its title, in the first row titled with its
// record's number whose column is free: the frame's rows of that title,
// then rows of the record's own, in record order) and answered for by the
// block: their texts, whether a cell failed, and each as a parameter when
// one is needed (hints, the value dialog).
class TRecordBlock {
public:
    virtual ~TRecordBlock() = default;
    // Places the cells; returns the number of the block's own rows.
    virtual int32_t LayOut(const TRecordGrid& grid) = 0;
    // The caption of one of its own rows (from 0).
    virtual std::string Caption(int32_t row) const = 0;
    // The block's cell at a grid cell (gridRow from 1: a frame row may hold
    // one too); none when the cell shows none of its cells.
    virtual TRecordCell CellAt(int32_t gridRow, int32_t column) const = 0;
    virtual std::string CellText(const TRecordCell& cell) const = 0;
    virtual bool CellFailed(const TRecordCell& cell) const = 0;
    virtual std::unique_ptr<TParamElement> CellParam(const TRecordCell& cell) const = 0;
};

// A row's value that the page keeps its own way instead of in the row's
// object (a load profile's buffer, kept as the meter sent it).
class TValueTaker {
public:
    virtual ~TValueTaker() = default;
    // On the read worker's thread, with the row's reply: reads the value of
    // the object's attribute index at pos (pos moves past it), raising what
    // decoding it raises. The object is the row's new object.
    virtual void Take(TByteView reply, size_t& pos, TDLMSObject& object, int index) = 0;
};

// The most columns a frame page has (column 0 included).
constexpr int kMaxFrameColumns = 255;

// The write mark drawn at the left of a cell.
enum class TWriteMark {
    None,       // no mark: locked, not writable, no parameter, or a worker runs
    Attribute,  // lime: an attribute the user may mark
    Method,     // orange: a method the user may mark
    Marked,     // fuchsia: marked for writing
};

// How a cell is painted.
enum class TCellBackground { Header, Error, ErrorFocused, Focused, Alternate, Plain };
struct TCellLook {
    TCellBackground Background = TCellBackground::Plain;
    bool InProgress = false;  // the cell a worker is processing: text in 0x00E0E0
    bool Bold = false;        // a caption ending with ":" in column 0
};

// What a page's logic tells its view through Changed.
enum class TFrameChange {
    TakeInput,  // before the logic takes the page's input: the view hands over what is being typed or edited
    Rows,       // the rows were laid out again: the view shows the new layout
    Values,     // values the view shows changed: it shows them again
    Controls,   // the state of the page's own controls changed (the load profile's Columns button)
};

class TUserFrameLogic {
public:
    TUserFrameLogic() = default;
    virtual ~TUserFrameLogic() = default;
    TUserFrameLogic(const TUserFrameLogic&) = delete;
    TUserFrameLogic& operator=(const TUserFrameLogic&) = delete;

    // The view's listener; empty: nobody listens.
    std::function<void(TFrameChange)> Changed;

    // ---- the node the page shows
    void SetNodeData(TProfileElement* profile, TFrameElement* frame) {
        profile_ = profile;
        frame_ = frame;
    }
    TProfileElement* Profile() const { return profile_; }
    TFrameElement* Frame() const { return frame_; }

    // ---- what the workers set for the hooks and the painting
    int32_t ActiveColumn = -1;            // cell a worker is reading or writing; -1 none
    int32_t ActiveRow = -1;
    TParamElement* CurrentParam = nullptr;
    std::string CurrentText;
    TBytes AccessSelection;

    // ---- layout
    // With a table and a count: the frame's parameters become the table's
    // rows whose visibility matches the mask. Then the grid is laid out
    // again: access rights and flag 0x10 from the meter's object list, grid
    // rows and columns, the cell map. Nothing happens (an empty layout) when
    // the page has no profile or frame.
    const TFrameLayout& BuildRows(const TConstParamDescr* table, int count, uint8_t mask);
    const TFrameLayout& Layout() const { return layout_; }
    std::string HeaderText() const;
    // A row of the layout by its grid row (from 1): the frame's rows, then
    // the record block's.
    std::optional<TUserRowData> LayoutRow(int32_t gridRow) const;

    // ---- a record block laid out after the frame's rows (null: none); the
    // page that sets one keeps it until it sets another or null.
    void SetRecordBlock(TRecordBlock* block);
    TRecordBlock* RecordBlock() const { return records_; }

    // ---- cells (grid row from 1; column 0 holds the captions)
    // The parameter of a cell, or null. A record block's cell is a
    // parameter made for it, kept until the next layout.
    TParamElement* CellParam(int32_t gridRow, int32_t column) const;
    // Only a parameter of the frame itself.
    TParamElement* FrameCellParam(int32_t gridRow, int32_t column) const;
    TParamElement* CellParam(const TUserRowData& row, int32_t column) const {
        return row.Kind == kUserRowKind ? CellParam(row.GridRow, column) : nullptr;
    }
    // The text of a cell: the caption in column 0 (none when it is empty or
    // begins with ")"), the parameter's value text in the others.
    virtual std::string CellText(const TUserRowData& row, int32_t column) const;
    // The text of a cell in a report or a print-out: CellText, except that a
    // value of an attribute that holds a password or key (IsSecretAttribute)
    // shows as kSecretMask; the page itself shows it.
    std::string ReportCellText(const TUserRowData& row, int32_t column) const;
    // rowIndex: the row's position among the list's rows (odd rows alternate).
    TCellLook CellLook(const TUserRowData& row, int rowIndex, int32_t column, bool focused) const;

    // ---- write marks
    // (flags AND 0x90) = 0x10: writable and not locked.
    static bool MayToggleWriteMark(const TParamElement& param);
    TWriteMark WriteMark(const TUserRowData& row, int32_t column, bool workerRunning) const;
    // Toggles flag 0x20 of the cell's parameter; false when the rules refuse.
    bool ToggleWriteMark(const TUserRowData& row, int32_t column, bool workerRunning);

    // ---- editing
    // Whether the cell may open the in-place editor: every column but 0,
    // and never while a worker runs on the frame.
    static bool MayEditInPlace(int32_t column, bool workerRunning) { return column > 0 && !workerRunning; }
    // Stores an edited text in the cell's parameter (its object parses it),
    // runs AfterEdit and ShowValue. False, with the row unchanged, when a
    // worker runs (an editor opened before it started commits nothing), the
    // cell has no parameter with an object, or the text does not parse: the
    // page then shows "Frame/InvalidParameterValueText" (not for a running
    // worker). An edit does not mark the parameter for writing.
    bool CommitEdit(const TUserRowData& row, int32_t column, const std::string& text, bool workerRunning = false);

    // ---- hints
    std::string CellInfoHint(const TUserRowData& row, int32_t column) const;    // Ctrl
    std::string CellStatusHint(const TUserRowData& row, int32_t column) const;  // Shift
    std::string HeaderInfoHint(int32_t column) const;                           // Ctrl over the header

    // The display text of the parameter's attribute in the object, with the
    // octet-string format of its flags (bits 8-9); empty when either is null.
    static std::string FormatValue(TDLMSObject* object, const TParamElement* param);

    // The title of the table column a parameter goes to: its Column. A page
    // whose rows name their column otherwise (the record cells of a load
    // profile, one title per column instead of one per cell) gives it here;
    // the layout and the CFG files use this.
    virtual const std::string& ParamColumn(const TParamElement& param) const { return param.Column; }

    // ---- hooks, always called on the window thread
    // Read worker, before the first request; CFG loads of the family and
    // load-profile pages.
    virtual void ResetData() {}
    // Write worker, before the first request.
    virtual void BeforeWrite() {}
    // Read worker, before each row's request: the selective-access bytes of
    // the row's GET. The base empties them.
    virtual int GetAccessSelection(TParamElement* param, TBytes& selection);
    // Read worker, before each row's request, after GetAccessSelection: a
    // taker of the row's value, which the worker then runs on the reply in
    // place of decoding it into the row's new object; null (the base): the
    // value is decoded into the object.
    virtual std::shared_ptr<TValueTaker> TakeValueOf(TParamElement* param);
    // A value just read, edited or loaded, before it is shown; the text may
    // be changed. The base returns StoreValue.
    virtual int ShowValue(TParamElement* param, std::string& text);
    // Appends the meter's device-description text of the value; 1 when
    // something was appended.
    virtual int StoreValue(TParamElement* param, std::string& text);
    // Read worker, after the last row.
    virtual void ProcessData() {}
    // Write worker, after the last request.
    virtual void AfterWrite() {}
    // After an edited text parsed, before it is stored and shown.
    virtual int AfterEdit(TParamElement* param, std::string& text);

protected:
    void Notify(TFrameChange change) const {
        if (Changed) Changed(change);
    }

private:
    TProfileElement* profile_ = nullptr;
    TFrameElement* frame_ = nullptr;
    TFrameLayout layout_;
    TRecordBlock* records_ = nullptr;
    // The record cells made as parameters, by grid cell.
    mutable std::map<std::pair<int32_t, int32_t>, std::unique_ptr<TParamElement>> recordParams_;
};

// The logical name 0-0:0.2.111*255: its attribute 2 is read from 0-0:0.2.1*255.
bool IsFirmwareAliasRow(const TParamElement& param);

// The text of a key with an English default given by the caller (a key of a
// family table, whose default is the table's caption).
std::string TextOrDefault(const std::string& key, const std::string& def);
