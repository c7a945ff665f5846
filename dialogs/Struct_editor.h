#pragma once
// The logic of the structure value editor: one composite COSEM value (an
// ARRAY, a STRUCTURE or a BITSTRING) as a flat list of rows, one per element
// or bit, with the rows' names (fixed for a scaler_unit, else from the
// device catalogue, else the value's own element names), their texts,
// editing an element from text, toggling a bit, inserting, adding and
// deleting array elements, the nested editor of a composite element, and the
// value it gives back. It edits a copy of the caller's value; an editor
// opened read-only changes nothing. No widget header here.

#include <memory>
#include <string>
#include <vector>

#include "Dlms_data_type.h"

class TDLMSObject;
class TProfileElement;

// One row: an element (Value points into the editor's copy) or a bit (Value
// null, Checked its state). Number counts from 1.
struct TStructRow {
    int Number = 0;
    std::string Name;
    TDLMSDataType* Value = nullptr;
    bool Checked = false;
};

enum class TStructEdit { Done, Invalid, ReadOnly };
enum class TArrayCommand { Insert, Add, Delete };

class TStructEditor {
public:
    // profile and object choose the catalogue's element names (either may be
    // null); path: the 1-based element numbers from the outermost value down
    // to this one (empty for the outermost editor).
    TStructEditor(const TProfileElement* profile, const TDLMSObject* object, int attributeIndex,
                  const TDLMSDataType& value, std::vector<int> path, bool editable);
    TStructEditor(const TStructEditor&) = delete;
    TStructEditor& operator=(const TStructEditor&) = delete;

    // The value's tag: 1 ARRAY, 2 STRUCTURE, 4 BITSTRING (others: no rows).
    int Kind() const { return kind_; }
    bool Editable() const { return editable_; }
    const std::vector<int>& Path() const { return path_; }
    // "Array", "Structure", "Bit String" or "???".
    std::string Caption() const;

    const std::vector<TStructRow>& Rows() const { return rows_; }
    int RowCount() const { return static_cast<int>(rows_.size()); }
    bool IsBitRow(int row) const;
    // An element that is itself an ARRAY, STRUCTURE or BITSTRING.
    bool IsComposite(int row) const;

    // Column 0: the name; column 1: "1"/"0" for a bit, else the element's
    // text; "?SLO?" for a row that does not exist, "???" for other columns.
    std::string CellText(int row, int column) const;
    // " TYPE: <tag> (<type name>) " for an element's value column, else "".
    std::string ValueHint(int row, int column) const;

    // Whether the in-place editor may open on a cell (editable, a value
    // column of an existing scalar element or bit).
    bool CanEditInPlace(int row, int column) const;
    // A typed text: a bit takes "0" or "1" (blanks around ignored), an
    // element parses it by its type; a text that does not parse leaves the
    // element as it was.
    TStructEdit SetText(int row, const std::string& text);
    // A bit's check box.
    TStructEdit SetChecked(int row, bool checked);

    // The editor of a composite element: the same profile, object, attribute
    // and editable flag, the path extended by the row's number. nullptr for
    // a row that is not composite.
    std::unique_ptr<TStructEditor> NestedEditor(int row) const;
    // The nested editor's caption: its own caption + " (" + row name + ")".
    std::string NestedCaption(int row, const std::string& nestedCaption) const;
    // Takes a nested editor's value back into the element.
    TStructEdit ReplaceElement(int row, const TDLMSDataType& value);

    // Insert (a copy before the row's element), Add (a copy after it),
    // Delete. Only for an editable ARRAY, an existing row and a value column.
    // Done: the rows are rebuilt and focus receives the row to focus (-1:
    // none, the array became empty).
    bool ArrayCommandsAvailable() const { return editable_ && kind_ == dtArray; }
    TStructEdit RunArrayCommand(TArrayCommand command, int row, int column, int& focus);

    // The edited value; for a BITSTRING its bytes are rebuilt from the bits,
    // eight rows to a byte from the most significant bit, with the same
    // number of bytes and bits as before. Valid while the editor lives.
    const TDLMSDataType& GetValue();

private:
    void BuildRows();
    // Appends the catalogue's name of an element or bit; true when it did.
    bool DescribeElement(std::string& name, int number) const;
    bool RowExists(int row) const { return row >= 0 && row < RowCount(); }

    const TProfileElement* profile_;
    const TDLMSObject* object_;
    int attributeIndex_;
    TDLMSDataType value_;
    std::vector<int> path_;
    bool editable_;
    int kind_;
    std::vector<TStructRow> rows_;
};
