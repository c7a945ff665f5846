#pragma once
// The logic of the capture-object editors of a profile generic object
// (class 7, attribute 3 capture_objects): the lines of the two lists (every
// object of the meter's object list on the left, the capture objects on the
// right), adding, deleting and moving lines with their selection and focus,
// the A-XDR encoding of the chosen capture objects and loading it into the
// object, and reading the single capture-object editor's controls. It works
// on the core's object list and object, so a view can pass what the meter
// tree holds. No widget header here.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Dlms_data_type.h"

class TDLMSObject;
class TDLMSObjectList;
class TProfileElement;

// One capture object: the record behind a line of either list.
struct TCaptureObjectItem {
    std::array<uint8_t, 6> LogicalName{};
    uint16_t ClassId = 0;
    int32_t AttributeIndex = 2;
    int32_t DataIndex = 0;
    std::string Description;
    bool operator==(const TCaptureObjectItem&) const = default;
};

// "{8, 0-0:1.0.0*255, 2, 0} " + description.
std::string CaptureObjectText(const TCaptureObjectItem& item);

// The left list: one line per object-list entry, attribute 2, data index 0,
// described by the profile's device (compare length 6).
std::vector<TCaptureObjectItem> ObjectListItems(const TDLMSObjectList* list, const TProfileElement* profile);
// The capture objects held by the object's attribute 3, in order, described
// by the device (six bytes, else five). An element that is no complete
// capture-object definition raises the record's "Get Error: ..." text.
std::vector<TCaptureObjectItem> CaptureObjectsOf(TDLMSObject& profileGeneric, const TProfileElement* profile);
// One capture-object definition as an item (no description); raises the
// record's "Get Error: ..." text for an incomplete one.
TCaptureObjectItem CaptureObjectItemOf(const TDLMSDataType& definition);
// The A-XDR array of capture-object definitions: 01, the count, then per
// line 02 04 12 <class> 09 06 <name> 0F <attribute> 12 <data index>. An
// attribute index outside -128..127 or a data index outside 0..65535 raises
// an Exception; nothing is cut to its low bits.
TBytes EncodeCaptureObjects(const std::vector<TCaptureObjectItem>& items);
// Encodes the items and decodes them into attribute 3 of the object.
void StoreCaptureObjects(TDLMSObject& profileGeneric, const std::vector<TCaptureObjectItem>& items);

// A list of lines with a multiple selection and one focused line (-1: none).
struct TCaptureLine {
    TCaptureObjectItem Item;
    bool Selected = false;
};
class TCaptureObjectList {
public:
    std::vector<TCaptureLine> Lines;
    int Focused = -1;

    int Count() const { return static_cast<int>(Lines.size()); }
    bool HasFocus() const { return Focused >= 0 && Focused < Count(); }
    void Clear();
    void SetItems(const std::vector<TCaptureObjectItem>& items);
    std::vector<TCaptureObjectItem> Items() const;
    std::vector<TCaptureObjectItem> SelectedItems() const;
    void ClearSelection();
    void Select(int line, bool selected = true);

    // Inserts copies after the focused line (at the end without one), in
    // order; they become the selection and the last one the focused line.
    void Insert(const std::vector<TCaptureObjectItem>& items);
    // Deletes the selected lines; the line after the last deleted one (else
    // the new last line) becomes focused and selected.
    void DeleteSelected();
    // The moves: the selected lines keep their order and end up as one block
    // at the top; before the line preceding the first of them; after the line
    // following the last of them; at the bottom. Selection and focus stay
    // with their lines. False when no line is selected.
    bool MoveTop();
    bool MoveUp();
    bool MoveDown();
    bool MoveBottom();

private:
    bool MoveBlock(int position);
};

// Which commands of the capture-objects dialog are enabled.
struct TCaptureCommands {
    bool Add = false;
    bool Delete = false;
    bool DeleteAll = false;
    bool MoveTop = false;
    bool MoveUp = false;
    bool MoveDown = false;
    bool MoveBottom = false;
    bool Edit = false;
    bool operator==(const TCaptureCommands&) const = default;
};

// The capture-objects dialog without its widgets. The object changes only on
// Accept; a read-only editor changes no line and Accept leaves the object as
// it is (not even re-encoded).
class TCaptureObjectsEditor {
public:
    // profile: for descriptions and the single-object editor (may be null);
    // list: the meter's object list (may be null); profileGeneric: the object
    // whose attribute 3 is edited. Builds both lists (may raise, see
    // CaptureObjectsOf).
    TCaptureObjectsEditor(const TProfileElement* profile, const TDLMSObjectList* list, TDLMSObject& profileGeneric,
                          bool editable);

    TCaptureObjectList Left;
    TCaptureObjectList Right;

    bool Editable() const { return editable_; }
    TCaptureCommands Commands() const;

    // Rebuilds the right list from the object, dropping every edit.
    void Undo();
    // Each does nothing unless editable.
    void Add();  // the left list's selected lines into the right list
    void Delete();
    void DeleteAll();
    void MoveTop();
    void MoveUp();
    void MoveDown();
    void MoveBottom();
    // Whether the focused right line may be edited in the single editor.
    bool CanEdit() const;
    // Replaces the focused right line (after the single editor's OK).
    bool SetFocusedItem(const TCaptureObjectItem& item);
    // OK: the right list encoded and loaded into the object (may raise; the
    // object is then as the decoding left it). Nothing when read-only.
    void Accept();

private:
    void Move(bool (TCaptureObjectList::*move)());

    const TProfileElement* profile_;
    TDLMSObject& object_;
    bool editable_;
};

// The single capture-object editor's controls.
struct TCaptureEditorInput {
    std::string Obis;
    int ClassRow = 0;
    std::string Attribute;
    int AttributePosition = 0;  // the up-down's position
    std::string Index;
    int IndexPosition = 0;
    std::string Description;
};
// Reads the editor into the item: an unreadable OBIS text gives
// 0.0.0.0.0.255; a text that is no number takes the up-down's position; an
// attribute index outside -128..127 or a data index outside 0..65535 is
// refused (false, message set, item unchanged).
bool ReadCaptureEditor(const TCaptureEditorInput& in, TCaptureObjectItem& item, std::string* message);
// The attribute item a number selects in the editor's list of count
// attributes: number - 1 for 1..count, else -1 (no item).
int CaptureAttributeItem(const std::string& text, int count);
