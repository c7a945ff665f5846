#pragma once
// The logic of the object page, without a window: the rows that show one
// COSEM object of a meter (description, class, version, one row per
// attribute and per method), their texts, looks and hints, the edit rules,
// the report table, and the steps through which the page's read and write
// procedures (Dlms_frame_worker.h) put results into the rows. The nineteen
// class pages differ only by their header (ClassPageHeader).
//
// The object page (TDLMSFrame, a TBaseFrame) owns one TDLMSFrameLogic. Its
// SetNode hands over the node as a TObjectNodeRef and rebuilds its value list
// when SetNode says the rows changed; its value-list handlers ask CellText,
// CellLook and the hints; EditCell says which editor to open (EditValue, the
// method-parameter editor or the in-place editor) and ValueEdited,
// MethodParameterEdited and CommitText take the result. Everything here runs
// on the window thread.
//
// The values live in the object-list entry's interface-class object
// (TDLMSObjectElement::GetObject), which outlives the rows. A worker never
// touches that object outside a synchronised step; while a worker of the
// page works on an object, no edit of that object is committed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Dlms_data_type.h"
#include "Page_report.h"
#include "User_frame_logic.h"

class TDLMSObject;
class TDLMSObjectElement;
class TProfileElement;

// Meter-tree node kinds the object page serves.
enum : int16_t { kObjectNodeKind = 4, kAttributeNodeKind = 5, kMethodNodeKind = 6 };

// What the page needs of a meter-tree node: its kind, the meter, the
// object-list entry and the attribute or method number (0 for the object and
// for group nodes).
struct TObjectNodeRef {
    int16_t Kind = 0;
    TProfileElement* Profile = nullptr;
    TDLMSObjectElement* Element = nullptr;
    int32_t Number = 0;
};

// Row kinds.
enum : int32_t { kDlmsRowBlank = 1, kDlmsRowInfo = 2, kDlmsRowAttribute = 3, kDlmsRowMethod = 4 };
// Information rows by number.
enum : int32_t { kDlmsInfoDescription = 1, kDlmsInfoClass = 2, kDlmsInfoVersion = 3 };

// The value and status of an attribute the access rights do not let read:
// "¤" (U+00A4).
extern const char* const kNoReadMark;
// What a report shows in place of a secret attribute's value.
extern const char* const kSecretMask;

struct TDLMSFrameRow {
    int32_t Kind = kDlmsRowBlank;
    std::string Name;    // column 0
    std::string Value;   // column 1
    std::string Status;  // "", an error text, or kNoReadMark
    int32_t Number = 0;  // info rows 1..3; attribute or method index; 0 for group and blank rows
};

// The bar at the left of a value cell.
enum class TDLMSBar {
    None,
    Writable,     // fuchsia: an attribute the access rights let write
    Executable,   // orange: a method the access rights let run
    Description,  // lime: the description row
};

struct TDLMSCellLook {
    TCellLook Look;  // background, in-progress name colour, bold name
    TDLMSBar Bar = TDLMSBar::None;
};

// What EditCell asks the page to do.
struct TDLMSEditRequest {
    enum TAction {
        NoEdit,           // nothing
        InPlace,          // open the in-place editor on the cell
        ValueEditor,      // TBaseFrame::EditValue with the fields below, then ValueEdited
        ParameterEditor,  // TBaseFrame::EditMethodParam (Object, Index), then MethodParameterEdited
    };
    TAction Action = NoEdit;
    int Row = -1;
    // The editors work on a copy of the object, so that nothing changes the
    // object until the edit is committed (and a worker may run meanwhile).
    std::shared_ptr<TDLMSObject> Object;
    int Index = 0;                    // attribute or method index
    int32_t Type = 255;               // the attribute's data-type tag
    TDLMSDataType* Value = nullptr;   // the value to edit: in Object, or ScalerUnit
    std::shared_ptr<TDLMSDataType> ScalerUnit;  // the register family's scaler_unit as a structure
    bool Writable = false;
    std::string Description;          // the object's name from the device file

    // The element and object the request was made for.
    const TDLMSObjectElement* Element = nullptr;
};

// What became of a committed text or value.
enum class TCommitResult {
    Dropped,  // the row or column takes no text
    Stored,   // the row shows the new value
    Invalid,  // the text did not parse: show "Frame/InvalidParameterValueText"
    Busy,     // a worker works on the object: nothing was changed
};

// One of the nineteen class pages.
struct TClassPageDef {
    uint16_t ClassId;
    const char* PageClass;    // "TClockFrame"
    const char* HeaderKey;    // "DLMS/ClockCaption"
    const char* HeaderText;   // "Clock"
    const char* ReadThread;   // "TClockFrameReadThread"
};
const std::vector<TClassPageDef>& ClassPages();
// The class page of a class_id, or null (the plain object page).
const TClassPageDef* FindClassPage(uint16_t classId);
// The header of the page for the class: the class page's caption and ":";
// empty for the plain object page.
std::string ClassPageHeader(uint16_t classId);

class TDLMSFrameLogic {
public:
    TDLMSFrameLogic() = default;
    TDLMSFrameLogic(const TDLMSFrameLogic&) = delete;
    TDLMSFrameLogic& operator=(const TDLMSFrameLogic&) = delete;

    // ---- node and rows
    // Takes the node. The rows are rebuilt (true returned) when the tree is
    // being rebuilt, the page had no node yet, or the node names another
    // object-list entry; selecting another attribute or method of the object
    // shown keeps rows and node (false). A node without profile or entry
    // leaves the rows empty (true).
    bool SetNode(const TObjectNodeRef& node, bool treeRebuilding = false);
    const TObjectNodeRef& Node() const { return node_; }
    const std::vector<TDLMSFrameRow>& Rows() const { return rows_; }
    // Row positions; -1 when there is none.
    int DescriptionRow() const { return descriptionRow_; }
    int AttributesRow() const { return attributesRow_; }
    int MethodsRow() const { return methodsRow_; }
    int AttributeRow(int number) const;
    int MethodRow(int number) const;
    // Column titles ("Parameter", "Value"), from the active language.
    static std::vector<std::string> Columns();

    // ---- cells
    // The text of a cell (ValueListGetText): the description looked up
    // afresh, the no-read mark, or the row's value.
    std::string CellText(int row, int column) const;
    // How a cell is painted; focused: the row is the focused one.
    TDLMSCellLook CellLook(int row, int column, bool focused) const;
    std::string CellInfoHint(int row, int column) const;    // Ctrl
    std::string CellStatusHint(int row, int column) const;  // Shift
    static std::string HeaderInfoHint(int column);
    // The row to focus after a selection (UpdateView), or -1 to leave the
    // focus where it is.
    int FocusRow(const TObjectNodeRef& node, int focusedRow) const;

    // ---- editing
    // Whether the cell may take an edit now: column 1 of a row of an object
    // that no worker of the page works on.
    bool MayEdit(int row, int column) const;
    // What a double click or Enter on the cell opens.
    TDLMSEditRequest EditCell(int row, int column) const;
    // After TBaseFrame::EditValue returned result (>0 the value was changed,
    // 0 the editor did not handle it, <0 cancelled): a changed value of a
    // writable attribute is committed to the object. True when the page is
    // to open the in-place editor (result 0 on a writable attribute).
    bool ValueEdited(const TDLMSEditRequest& request, int result, TCommitResult* outcome = nullptr);
    // After TBaseFrame::EditMethodParam returned result; true when the page
    // is to open the in-place editor.
    bool MethodParameterEdited(const TDLMSEditRequest& request, int result, TCommitResult* outcome = nullptr);
    // The in-place editor's text: the description, an attribute's value (the
    // data type kept) or a method's parameter.
    TCommitResult CommitText(int row, int column, const std::string& text);

    // ---- operations
    // The result of the page's Read and Write for the active node: 0 when a
    // worker is to start, -1 nothing to do, -100 no node data.
    static int ReadResult(const TObjectNodeRef* active);
    static int WriteResult(const TObjectNodeRef* active);
    // The question the page asks before it starts a write for the active
    // node (remote_disconnect of a disconnect control); empty when none.
    static std::string ConfirmationQuestion(const TObjectNodeRef& active);

    // ---- what the workers set and call, on the window thread
    int32_t CurrentAttribute = -1;  // the attribute or method a worker works on; -1 none
    int32_t CurrentMethod = -1;
    const TDLMSObjectElement* CurrentElement = nullptr;
    void BeginWork(const TDLMSObjectElement* element);
    void EndWork(const TDLMSObjectElement* element);
    bool Busy(const TDLMSObjectElement* element) const;
    // Puts a result into the row of the element's attribute or method while
    // the page shows that element; otherwise changes nothing.
    void ShowAttribute(const TDLMSObjectElement* element, int index, const std::string& value,
                       const std::string& status);
    void ShowAttributeStatus(const TDLMSObjectElement* element, int index, const std::string& status);
    void ShowMethodStatus(const TDLMSObjectElement* element, int index, const std::string& status);

    // ---- report
    // The page as a table (the report of the page base); a secret
    // attribute's value shows as kSecretMask.
    TPageTable ReportTable(const std::string& caption) const;

    // The display text of an attribute with the device file's description
    // of its value appended.
    static std::string DescribedValue(const TProfileElement* profile, const TDLMSObjectElement& element,
                                      const TDLMSObject& object, int index, const std::string& text);

private:
    void AddRow(int32_t kind, int32_t number, std::string name, std::string value, std::string status);
    const TDLMSFrameRow* RowAt(int row) const;
    TDLMSObject* Object() const;
    bool ShowsElement(const TDLMSObjectElement* element) const;
    bool IsSecretRow(const TDLMSFrameRow& row) const;

    TObjectNodeRef node_;
    bool hasNode_ = false;
    std::vector<TDLMSFrameRow> rows_;
    int descriptionRow_ = -1;
    int attributesRow_ = -1;
    int methodsRow_ = -1;
    std::vector<const TDLMSObjectElement*> working_;  // one entry per running worker
};
