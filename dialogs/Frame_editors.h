#pragma once
// The logic of the frame editor and the parameter editor: the table of frame
// types and its list, the interface-class list, the attribute and method list
// of a class and how its items map to the signed attribute/method number,
// finding the object of an OBIS text in the meter's object list, and reading
// the parameter editor's controls into a parameter with its checks. The
// capture-object editor shares the class and OBIS parts. No widget header.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TDLMSObjectList;
class TDLMSObjectElement;
class TProfileElement;

// One frame type: its code, the prefix put before its translated text, and
// the text's key and English default. A row with Code 0 ends the table.
struct TFrameStruct {
    int32_t Code;
    const char* Prefix;
    const char* Key;
    const char* DefaultText;
};
extern const TFrameStruct FrameTypes[7];

// The type list's items in table order (prefix + translated text).
std::vector<std::string> FrameTypeItems();
// Number of listed types (6).
int FrameTypeCount();
// The list item of a code; item 0 (manual) for a code not in the table.
int FrameTypeIndex(int32_t code);
// The code of a list item; 100 for no selection or an item beyond the list.
int32_t FrameTypeCode(int index);
// The frame tree's type text of a code: the list item's text, "???" for a
// code not in the table.
std::string FrameTypeText(int32_t code);
// Whether a frame of this type keeps parameters of its own (types up to
// 100, 101 and 102; the tariff schedules build theirs).
bool FrameTypeHasParams(int32_t code);

// The interface-class list: item 0 empty, item i = "<class_id> - <name>" of
// row i of the class table.
std::vector<std::string> ClassItems();
std::string ClassItemText(int row);

// The attribute (and method) choices of a class. Items are "m." + method
// name from the highest method down, then "a." + attribute name from 1 up;
// Min is minus the method count (1 without methods), Max the attribute
// count. Class 0 gives no items and Valid false (range left as it was).
struct TAttributeChoice {
    bool Valid = false;
    std::vector<std::string> Items;
    int Min = 1;
    int Max = 0;
};
TAttributeChoice AttributeChoice(int classId, bool withMethods);
// The item that stands for a number (-1 for none, as for 0 or a number
// outside Min..Max).
int ItemForNumber(int number, int min, int max);
// The number an item stands for.
int NumberForItem(int item, int min);
// One step of the arrows: number + delta kept within min..max.
int StepNumber(int number, int delta, int min, int max);

// The first object-list entry matching all six bytes of the name, else the
// first matching the first five; nullptr when none (or no list).
const TDLMSObjectElement* FindObjectEntry(const TDLMSObjectList* list, const uint8_t logicalName[6]);
// The description of an OBIS text: the device catalogue's name of its entry
// (compare length 6), "" when none. entry receives the found entry.
std::string DescribeObis(const TProfileElement* profile, const std::string& obisText,
                         const TDLMSObjectElement** entry = nullptr);
// The class of a class-list row; for row 0 the class of the object-list
// entry of the logical name (six bytes, else five), else 0.
uint16_t ObjectClassId(int classRow, const uint8_t logicalName[6], const TDLMSObjectList* list);
// The OBIS texts of an object list, in list order.
std::vector<std::string> ObisItems(const TDLMSObjectList* list);

// What the parameter editor gives back.
struct TParamValues {
    std::string Title;
    std::array<uint8_t, 6> LogicalName{};
    uint16_t ClassId = 0;
    int32_t Number = 2;
    std::string Column;
    uint16_t Format = 0;  // bits 8-9
};
// The editor's controls.
struct TParamEditorInput {
    std::string Name;
    std::string Obis;
    int ClassRow = 0;
    std::string Attribute;
    std::string Column;
    int OctetStringFormat = 0;  // 0 AUTO, 1 DEC, 2 HEX, 3 TIME
};
// Reads the editor: an unreadable OBIS text gives 0.0.0.0.0.255, an empty or
// unreadable number 2; a number beyond the signed 8-bit range of a
// parameter's attribute index is refused (false, message set).
bool ReadParamEditor(const TParamEditorInput& in, const TDLMSObjectList* list, TParamValues& out,
                     std::string* message);

// Removes trailing (TrimRight) or leading and trailing (TrimBoth) blanks and
// control characters.
std::string TrimRight(const std::string& text);
std::string TrimBoth(const std::string& text);

// Reads a decimal integer (an optional minus and digits, blanks around it
// ignored) that must lie in min..max.
enum class TIntRead { Ok, NotNumber, OutOfRange };
TIntRead ReadInteger(const std::string& text, int64_t min, int64_t max, int64_t& value);
// The refusal of a number: "<label>: enter a whole number from <min> to <max>."
std::string RangeMessage(const char* labelKey, int64_t min, int64_t max);
