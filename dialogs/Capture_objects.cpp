// Capture-object lists, moves and encoding (see Capture_objects.h).
#include "Capture_objects.h"

#include <algorithm>

#include "Cosem_classes.h"
#include "Device.h"
#include "Dialog_texts.h"
#include "Dlmsobject.h"
#include "Dlmsobjectlist.h"
#include "Dlmsprofilegeneric.h"
#include "Frame_editors.h"
#include "Logical_name.h"
#include "Profile.h"

namespace {

// capture_objects is attribute 3 of the profile generic class.
constexpr int kCaptureObjectsAttribute = 3;

// Looks the item up by logical name and class id through the device, first with compare length 6
// and then with 5 when that finds no name; empty without a device or profile.
std::string Describe(const TProfileElement* profile, const TCaptureObjectItem& item) {
    if (!gDevice || !profile) return std::string();
    // A temporary object-list entry is built only to carry the name and class id to GetObjectName.
    TDLMSObjectElement entry;
    entry.SetLogicalNameBytes(item.LogicalName.data());
    entry.SetClassId(item.ClassId);
    std::string text = gDevice->GetObjectName(profile, &entry, 6);
    if (text.empty()) text = gDevice->GetObjectName(profile, &entry, 5);
    return text;
}

}  // namespace

std::string CaptureObjectText(const TCaptureObjectItem& item) {
    // The description follows the closing brace and a space, so an item without a description
    // still ends in a space.
    return "{" + std::to_string(item.ClassId) + ", " + LogicalNameToStr(item.LogicalName.data()) + ", " +
           std::to_string(item.AttributeIndex) + ", " + std::to_string(item.DataIndex) + "} " + item.Description;
}

// A null list gives an empty vector. Each entry becomes attribute 2, data index 0; descriptions
// stay empty without a device or profile.
std::vector<TCaptureObjectItem> ObjectListItems(const TDLMSObjectList* list, const TProfileElement* profile) {
    std::vector<TCaptureObjectItem> items;
    if (!list) return items;
    for (const auto& e : *list) {
        TCaptureObjectItem item;
        item.LogicalName = e->GetLogicalName().Bytes;
        item.ClassId = e->GetClassId();
        item.AttributeIndex = 2;
        item.DataIndex = 0;
        if (gDevice && profile) item.Description = gDevice->GetObjectName(profile, e.get(), 6);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<TCaptureObjectItem> CaptureObjectsOf(TDLMSObject& profileGeneric, const TProfileElement* profile) {
    std::vector<TCaptureObjectItem> items;
    const TDLMSDataType* value =
        AttributeAs<TDLMSDataType>(profileGeneric.GetAttributeValue(kCaptureObjectsAttribute));
    // When attribute 3 holds no value of this type, the list is empty and no error is raised.
    if (!value) return items;
    for (const TDLMSDataType& element : value->Items) {
        TCaptureObjectItem item = CaptureObjectItemOf(element);
        item.Description = Describe(profile, item);
        items.push_back(std::move(item));
    }
    return items;
}

TCaptureObjectItem CaptureObjectItemOf(const TDLMSDataType& definition) {
    // The accessors are called on a local copy, so the caller's definition is not touched.
    TDLMSDataType copy = definition;
    TCaptureObjectItem item;
    item.ClassId = static_cast<uint16_t>(TCaptureObjectDefinitionStruct::GetClassId(copy).AsUInt64());
    const TBytes& name = TCaptureObjectDefinitionStruct::GetLogicalName(copy).Bytes;
    std::copy_n(name.begin(), 6, item.LogicalName.begin());
    // The attribute index is read as signed, because capture attribute indexes may be negative;
    // the data index is read as unsigned.
    item.AttributeIndex = static_cast<int32_t>(TCaptureObjectDefinitionStruct::GetAttributeIndex(copy).AsInt64());
    item.DataIndex = static_cast<int32_t>(TCaptureObjectDefinitionStruct::GetDataIndex(copy).AsUInt64());
    return item;
}

// Example: one item with class 8, name 0-0:1.0.0*255, attribute 2 and data index 0 adds, after 01
// and the count, 02 04 12 00 08 09 06 00 00 01 00 00 FF 0F 02 12 00 00.
TBytes EncodeCaptureObjects(const std::vector<TCaptureObjectItem>& items) {
    TBytes out;
    out.push_back(dtArray);
    EncodeLength(out, static_cast<uint32_t>(items.size()));
    for (const TCaptureObjectItem& item : items) {
        // The range checks run item by item while encoding; a throw discards `out`, so no partial
        // encoding is returned.
        if (item.AttributeIndex < INT8_MIN || item.AttributeIndex > INT8_MAX)
            throw Exception(RangeMessage("CaptureObjectForm/AttributeLabelCaption", INT8_MIN, INT8_MAX));
        if (item.DataIndex < 0 || item.DataIndex > UINT16_MAX)
            throw Exception(RangeMessage("CaptureObjectForm/IndexLabelCaption", 0, UINT16_MAX));
        // The class id is written big-endian: high byte first, then low byte.
        out.insert(out.end(), {dtStructure, 0x04, dtUInt16, static_cast<uint8_t>(item.ClassId >> 8),
                               static_cast<uint8_t>(item.ClassId), dtOctetString, 0x06});
        out.insert(out.end(), item.LogicalName.begin(), item.LogicalName.end());
        // The attribute index goes through int8_t, so -1 is written as 0xFF.
        out.insert(out.end(), {dtInt8, static_cast<uint8_t>(static_cast<int8_t>(item.AttributeIndex)), dtUInt16,
                               static_cast<uint8_t>(item.DataIndex >> 8), static_cast<uint8_t>(item.DataIndex)});
    }
    return out;
}

void StoreCaptureObjects(TDLMSObject& profileGeneric, const std::vector<TCaptureObjectItem>& items) {
    const TBytes data = EncodeCaptureObjects(items);
    size_t pos = 0;
    // The object takes the value through its own decoder, from offset 0 of the encoding.
    profileGeneric.DecodeAttribute(data, pos, kCaptureObjectsAttribute);
}

// ---------------------------------------------------------------- the list

void TCaptureObjectList::Clear() {
    Lines.clear();
    // Clearing also drops the focus, since no line is left for it.
    Focused = -1;
}

void TCaptureObjectList::SetItems(const std::vector<TCaptureObjectItem>& items) {
    Clear();
    // Every line starts unselected, and there is no focus.
    for (const auto& item : items) Lines.push_back({item, false});
}

std::vector<TCaptureObjectItem> TCaptureObjectList::Items() const {
    std::vector<TCaptureObjectItem> items;
    for (const auto& line : Lines) items.push_back(line.Item);
    return items;
}

std::vector<TCaptureObjectItem> TCaptureObjectList::SelectedItems() const {
    std::vector<TCaptureObjectItem> items;
    for (const auto& line : Lines)
        if (line.Selected) items.push_back(line.Item);
    return items;
}

void TCaptureObjectList::ClearSelection() {
    for (auto& line : Lines) line.Selected = false;
}

void TCaptureObjectList::Select(int line, bool selected) {
    // A line number outside 0..Count()-1 is ignored.
    if (line >= 0 && line < Count()) Lines[static_cast<size_t>(line)].Selected = selected;
}

void TCaptureObjectList::Insert(const std::vector<TCaptureObjectItem>& items) {
    if (items.empty()) return;
    ClearSelection();
    for (const auto& item : items) {
        // Example: lines A B C with A focused; inserting X and Y puts X at 1 (focus 1), then Y at
        // 2 (focus 2), giving A X Y B C with X and Y selected.
        const int at = HasFocus() ? Focused + 1 : Count();
        Lines.insert(Lines.begin() + at, TCaptureLine{item, true});
        Focused = at;
    }
}

void TCaptureObjectList::DeleteSelected() {
    // Example: lines A B C D E with B and D selected gives last 3 and deletedUpToLast 2. After the
    // erase, A C E remain, and the focus is 3+1-2 = 2, which is E.
    int last = -1;
    for (int i = 0; i < Count(); ++i)
        if (Lines[static_cast<size_t>(i)].Selected) last = i;
    if (last < 0) return;
    // The first line after the last deleted one survives (it is not selected).
    const int deletedUpToLast = static_cast<int>(
        std::count_if(Lines.begin(), Lines.begin() + last + 1, [](const TCaptureLine& l) { return l.Selected; }));
    const bool hasNext = last + 1 < Count();
    std::erase_if(Lines, [](const TCaptureLine& l) { return l.Selected; });
    // When the last line was deleted, the new last line is focused; when every line was deleted,
    // Count()-1 is -1, so there is no focus and nothing is selected.
    Focused = hasNext ? last + 1 - deletedUpToLast : Count() - 1;
    if (HasFocus()) Lines[static_cast<size_t>(Focused)].Selected = true;
}

bool TCaptureObjectList::MoveBlock(int position) {
    // Splits the lines into the selected block and the rest, both in their old order, and records
    // each line's old index; position counts unselected lines only.
    std::vector<TCaptureLine> block, rest;
    std::vector<int> blockFrom, restFrom;
    for (int i = 0; i < Count(); ++i) {
        const auto& line = Lines[static_cast<size_t>(i)];
        (line.Selected ? block : rest).push_back(line);
        (line.Selected ? blockFrom : restFrom).push_back(i);
    }
    if (block.empty()) return false;
    // Clamping makes any position past the unselected lines put the block at the bottom;
    // MoveBottom relies on this by passing Count().
    position = std::clamp(position, 0, static_cast<int>(rest.size()));
    // `from` maps each new index to its old one. Example: A B* C D* E at position 1 gives A B D C
    // E with from = 0 1 3 2 4, so a focus on old index 3 (D) becomes 2.
    std::vector<int> from(restFrom.begin(), restFrom.begin() + position);
    from.insert(from.end(), blockFrom.begin(), blockFrom.end());
    from.insert(from.end(), restFrom.begin() + position, restFrom.end());
    rest.insert(rest.begin() + position, block.begin(), block.end());
    Lines = std::move(rest);
    // The focus stays with its line.
    if (Focused >= 0) {
        auto at = std::find(from.begin(), from.end(), Focused);
        // A focus index that matches no old line is dropped to -1.
        Focused = at == from.end() ? -1 : static_cast<int>(at - from.begin());
    }
    return true;
}

bool TCaptureObjectList::MoveTop() { return MoveBlock(0); }

bool TCaptureObjectList::MoveUp() {
    // The first selected line goes before the line preceding it, which is
    // unselected and so keeps its place among the others.
    for (int i = 0; i < Count(); ++i)
        if (Lines[static_cast<size_t>(i)].Selected) return MoveBlock(std::max(i - 1, 0));
    return false;
}

bool TCaptureObjectList::MoveDown() {
    // The last selected line goes after the line following it.
    int last = -1, selected = 0;
    for (int i = 0; i < Count(); ++i)
        if (Lines[static_cast<size_t>(i)].Selected) {
            last = i;
            ++selected;
        }
    if (last < 0) return false;
    // Among the rest, last+1-selected lines lie before the last selected line, and one more passes
    // the line that follows it. Example: A B* C D* E gives last 3, selected 2, position 3, so the
    // result is A C E B D.
    const int rest = Count() - selected;
    // When the last selected line is already the final line, position `rest` puts the block at the
    // bottom.
    return MoveBlock(last + 1 < Count() ? last + 2 - selected : rest);
}

bool TCaptureObjectList::MoveBottom() { return MoveBlock(Count()); }

// ---------------------------------------------------------------- the editor

TCaptureObjectsEditor::TCaptureObjectsEditor(const TProfileElement* profile, const TDLMSObjectList* list,
                                             TDLMSObject& profileGeneric, bool editable)
    : profile_(profile), object_(profileGeneric), editable_(editable) {
    Left.SetItems(ObjectListItems(list, profile));
    // Left is filled once; Undo fills Right from the object and may raise, which then fails the
    // construction.
    Undo();
}

TCaptureCommands TCaptureObjectsEditor::Commands() const {
    TCaptureCommands c;
    // Add depends on the left list's focus, not on its selection; every command on a single right
    // line needs a right focus.
    c.Add = Left.HasFocus();
    c.Delete = c.Edit = c.MoveTop = c.MoveUp = c.MoveDown = c.MoveBottom = Right.HasFocus();
    c.DeleteAll = Right.Count() > 0;
    return c;
}

void TCaptureObjectsEditor::Undo() { Right.SetItems(CaptureObjectsOf(object_, profile_)); }

void TCaptureObjectsEditor::Add() {
    if (editable_) Right.Insert(Left.SelectedItems());
}

void TCaptureObjectsEditor::Delete() {
    if (editable_) Right.DeleteSelected();
}

void TCaptureObjectsEditor::DeleteAll() {
    if (editable_) Right.Clear();
}

void TCaptureObjectsEditor::Move(bool (TCaptureObjectList::*move)()) {
    // The editable check is made once for all four moves; the move's result is discarded.
    if (editable_) (Right.*move)();
}

void TCaptureObjectsEditor::MoveTop() { Move(&TCaptureObjectList::MoveTop); }
void TCaptureObjectsEditor::MoveUp() { Move(&TCaptureObjectList::MoveUp); }
void TCaptureObjectsEditor::MoveDown() { Move(&TCaptureObjectList::MoveDown); }
void TCaptureObjectsEditor::MoveBottom() { Move(&TCaptureObjectList::MoveBottom); }

// The single editor needs the profile, so there is no editing without one.
bool TCaptureObjectsEditor::CanEdit() const { return editable_ && Right.HasFocus() && profile_ != nullptr; }

bool TCaptureObjectsEditor::SetFocusedItem(const TCaptureObjectItem& item) {
    if (!CanEdit()) return false;
    // CanEdit has checked that Focused lies inside the right list.
    Right.Lines[static_cast<size_t>(Right.Focused)].Item = item;
    return true;
}

void TCaptureObjectsEditor::Accept() {
    // A read-only editor never re-encodes, so the object keeps its exact value.
    if (editable_) StoreCaptureObjects(object_, Right.Items());
}

// ---------------------------------------------------------------- single editor

int CaptureAttributeItem(const std::string& text, int count) {
    int64_t v = -1;
    // Unreadable text gives -1. Example: with count 5, "3" gives 2, while "0" and "6" give -1.
    if (ReadInteger(text, INT32_MIN, INT32_MAX, v) != TIntRead::Ok) return -1;
    return v > 0 && v <= count ? static_cast<int>(v - 1) : -1;
}

bool ReadCaptureEditor(const TCaptureEditorInput& in, TCaptureObjectItem& item, std::string* message) {
    // Both start at the up-downs' positions and keep them when the text is no number; only
    // OutOfRange refuses.
    int64_t attribute = in.AttributePosition, index = in.IndexPosition;
    if (ReadInteger(in.Attribute, INT8_MIN, INT8_MAX, attribute) == TIntRead::OutOfRange) {
        if (message) *message = RangeMessage("CaptureObjectForm/AttributeLabelCaption", INT8_MIN, INT8_MAX);
        return false;
    }
    if (ReadInteger(in.Index, 0, UINT16_MAX, index) == TIntRead::OutOfRange) {
        if (message) *message = RangeMessage("CaptureObjectForm/IndexLabelCaption", 0, UINT16_MAX);
        return false;
    }
    // The item is written only after both checks pass, so a refusal leaves it unchanged.
    StrToLogicalName(in.Obis, item.LogicalName.data());
    // The row of the class list is turned into a class id through GetCosemClassId.
    item.ClassId = static_cast<uint16_t>(GetCosemClassId(in.ClassRow));
    item.AttributeIndex = static_cast<int32_t>(attribute);
    item.DataIndex = static_cast<int32_t>(index);
    item.Description = in.Description;
    return true;
}
