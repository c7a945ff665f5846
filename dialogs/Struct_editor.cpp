// The structure value editor's rows, edits and result (see Struct_editor.h).
#include "Struct_editor.h"

#include "Device.h"
#include "Dialog_texts.h"
#include "Dlms_names.h"
#include "Frame_editors.h"

namespace {

// BITSTRING counts as composite along with ARRAY and STRUCTURE, so a bit-string element is never
// edited as text; it opens a nested editor whose rows are its bits.
bool IsCompositeTag(int tag) { return tag == dtArray || tag == dtStructure || tag == dtBitString; }

}  // namespace

// The editor works on its own copy in value_, and element rows point into value_.Items. Any change
// to the size of that vector must therefore be followed by BuildRows. kind_ is taken from the tag
// once, here.
TStructEditor::TStructEditor(const TProfileElement* profile, const TDLMSObject* object, int attributeIndex,
                             const TDLMSDataType& value, std::vector<int> path, bool editable)
    : profile_(profile),
      object_(object),
      attributeIndex_(attributeIndex),
      value_(value),
      path_(std::move(path)),
      editable_(editable),
      kind_(value.TypeTag) {
    BuildRows();
}

std::string TStructEditor::Caption() const {
    switch (kind_) {
    case dtArray: return DlgText("Common/ArrayText");
    case dtStructure: return DlgText("Common/StructureText");
    case dtBitString: return DlgText("Common/BitStringText");
    default: return "???";
    }
}

// Returns false and leaves name unchanged when there is no device, profile or object. number is
// 1-based, and path_ names the enclosing elements.
bool TStructEditor::DescribeElement(std::string& name, int number) const {
    return gDevice && profile_ && object_ &&
           gDevice->DescribeElement(profile_, name, path_, attributeIndex_, object_, number) != 0;
}

void TStructEditor::BuildRows() {
    rows_.clear();
    if (kind_ == dtArray || kind_ == dtStructure) {
        // For a scaler_unit structure the catalogue is not asked at all. Items 0 and 1 become "0
        // scaler" and "1 unit".
        const bool scalerUnit = kind_ == dtStructure && value_.Format == fmtScalerUnit;
        for (size_t i = 0; i < value_.Items.size(); ++i) {
            TStructRow row;
            row.Number = static_cast<int>(i) + 1;
            row.Value = &value_.Items[i];
            // The name starts with the 0-based index while Number is 1-based. The third item gets
            // Name "2" and Number 3.
            row.Name = std::to_string(i);
            if (scalerUnit) {
                if (i == 0) row.Name += " scaler";
                if (i == 1) row.Name += " unit";
            } else {
                // The catalogue name comes first. Only a structure falls back to the value's own
                // element name, so an unnamed array element keeps just its index.
                if (!DescribeElement(row.Name, row.Number) && kind_ == dtStructure) {
                    const std::string element = value_.GetElementName(static_cast<int>(i));
                    if (!element.empty()) row.Name += " " + element;
                }
            }
            rows_.push_back(std::move(row));
        }
    } else if (kind_ == dtBitString) {
        // Every byte gives eight rows from bit 7 down, and k runs across bytes. A first byte 0xA0
        // gives rows 0 to 7 as 1,0,1,0,0,0,0,0, and the next byte's bit 7 becomes row 8. Value
        // stays null, which is what marks a bit row.
        int k = 0;
        for (uint8_t byte : value_.Bytes) {
            for (int bit = 7; bit >= 0; --bit, ++k) {
                TStructRow row;
                row.Number = k + 1;
                row.Name = std::to_string(k);
                DescribeElement(row.Name, row.Number);
                row.Checked = (byte >> bit) & 1;
                rows_.push_back(std::move(row));
            }
        }
    }
}

bool TStructEditor::IsBitRow(int row) const { return RowExists(row) && !rows_[static_cast<size_t>(row)].Value; }

bool TStructEditor::IsComposite(int row) const {
    return RowExists(row) && rows_[static_cast<size_t>(row)].Value &&
           IsCompositeTag(rows_[static_cast<size_t>(row)].Value->TypeTag);
}

std::string TStructEditor::CellText(int row, int column) const {
    if (!RowExists(row)) return "?SLO?";
    const TStructRow& r = rows_[static_cast<size_t>(row)];
    if (column == 0) return r.Name;
    if (column == 1) {
        if (!r.Value) return r.Checked ? "1" : "0";
        return r.Value->ToText();
    }
    return "???";
}

std::string TStructEditor::ValueHint(int row, int column) const {
    // A bit row, the name column or a missing row gets no hint.
    if (!RowExists(row) || column < 1 || !rows_[static_cast<size_t>(row)].Value) return std::string();
    const int tag = rows_[static_cast<size_t>(row)].Value->TypeTag;
    return " TYPE: " + std::to_string(tag) + " (" + GetDataTypeName(static_cast<int16_t>(tag)) + ") ";
}

bool TStructEditor::CanEditInPlace(int row, int column) const {
    return editable_ && column >= 1 && RowExists(row) && !IsComposite(row);
}

TStructEdit TStructEditor::SetText(int row, const std::string& text) {
    if (!editable_) return TStructEdit::ReadOnly;
    if (!RowExists(row) || IsComposite(row)) return TStructEdit::Invalid;
    TStructRow& r = rows_[static_cast<size_t>(row)];
    // A null Value means a bit row, which takes only the exact texts 0 or 1 after trimming.
    if (!r.Value) {
        const std::string bit = TrimBoth(text);
        if (bit != "0" && bit != "1") return TStructEdit::Invalid;
        r.Checked = bit == "1";
        return TStructEdit::Done;
    }
    // Parsed into a copy, so that a failure leaves the element whole.
    TDLMSDataType parsed = *r.Value;
    try {
        parsed.FromText(text);
    } catch (const std::exception&) {
        return TStructEdit::Invalid;
    }
    r.Value->Assign(parsed);
    return TStructEdit::Done;
}

TStructEdit TStructEditor::SetChecked(int row, bool checked) {
    if (!editable_) return TStructEdit::ReadOnly;
    if (!IsBitRow(row)) return TStructEdit::Invalid;
    rows_[static_cast<size_t>(row)].Checked = checked;
    return TStructEdit::Done;
}

std::unique_ptr<TStructEditor> TStructEditor::NestedEditor(int row) const {
    // IsComposite also proves that the row exists and that its Value is non-null, so the
    // dereferences below hold.
    if (!IsComposite(row)) return nullptr;
    const TStructRow& r = rows_[static_cast<size_t>(row)];
    std::vector<int> path = path_;
    // For element 3 under an editor with path {2}, the nested path becomes {2,3}.
    path.push_back(r.Number);
    return std::make_unique<TStructEditor>(profile_, object_, attributeIndex_, *r.Value, std::move(path),
                                           editable_);
}

std::string TStructEditor::NestedCaption(int row, const std::string& nestedCaption) const {
    if (!RowExists(row) || rows_[static_cast<size_t>(row)].Name.empty()) return nestedCaption;
    return nestedCaption + " (" + rows_[static_cast<size_t>(row)].Name + ")";
}

TStructEdit TStructEditor::ReplaceElement(int row, const TDLMSDataType& value) {
    if (!editable_) return TStructEdit::ReadOnly;
    // Unlike SetText, this accepts a composite element (the nested editor's result). It refuses
    // only bit rows.
    if (!RowExists(row) || !rows_[static_cast<size_t>(row)].Value) return TStructEdit::Invalid;
    rows_[static_cast<size_t>(row)].Value->Assign(value);
    return TStructEdit::Done;
}

TStructEdit TStructEditor::RunArrayCommand(TArrayCommand command, int row, int column, int& focus) {
    if (!editable_) return TStructEdit::ReadOnly;
    if (kind_ != dtArray || column < 1 || !RowExists(row)) return TStructEdit::Invalid;
    auto& items = value_.Items;
    // In an array, Number is always index + 1 after BuildRows, so i is the element behind the row.
    const size_t i = static_cast<size_t>(rows_[static_cast<size_t>(row)].Number - 1);
    if (i >= items.size()) return TStructEdit::Invalid;
    switch (command) {
    case TArrayCommand::Insert: {
        // The copy is taken before insert because insert may reallocate and invalidate items[i].
        TDLMSDataType copy = items[i];
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(i), std::move(copy));
        // Insert focuses the new copy at the old index; Add focuses the copy right after the
        // original.
        focus = static_cast<int>(i);
        break;
    }
    case TArrayCommand::Add: {
        TDLMSDataType copy = items[i];
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(copy));
        focus = static_cast<int>(i) + 1;
        break;
    }
    case TArrayCommand::Delete:
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        // Deleting the last of three elements (i = 2) leaves a size of 2, so focus goes to 1.
        // Deleting the only element gives -1.
        focus = i < items.size() ? static_cast<int>(i) : static_cast<int>(items.size()) - 1;
        break;
    }
    // Insert and erase move elements and shift numbers, so the row pointers and numbers are
    // rebuilt.
    BuildRows();
    return TStructEdit::Done;
}

const TDLMSDataType& TStructEditor::GetValue() {
    // Row k sets mask 0x80 >> (k % 8) in byte k / 8; for example, row 9 sets 0x40 in byte 1. Rows
    // come in multiples of eight, so the byte count stays as it was.
    if (kind_ == dtBitString) {
        TBytes bytes;
        for (size_t k = 0; k < rows_.size(); ++k) {
            if (k % 8 == 0) bytes.push_back(0);
            if (rows_[k].Checked) bytes.back() |= static_cast<uint8_t>(0x80 >> (k % 8));
        }
        value_.Bytes = std::move(bytes);
    }
    // The reference points into this editor and is valid only while the editor lives.
    return value_;
}
