#pragma once
// The meter profile: everything the program knows about one meter. How to
// reach it and associate with it (the connection settings, stored in the
// meter file), the object list read from it, the frames (pages of parameter
// rows) the user defined for it, and the DLMS client that talks to it while
// it is connected.
//
// These are plain records with public fields. Lists own their elements;
// frames and parameter rows are destroyed through virtual destructors so
// that pages may keep subclasses in them.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Dlms_release.h"
#include "Dlmsobject.h"
#include "Dlmsobjectlist.h"
#include "Profile_settings.h"

// An ordered list that owns its elements: any vector operation (append,
// insert at a position, erase, reorder) keeps ownership right.
template <class T>
class TOwnedList : public std::vector<std::unique_ptr<T>> {
public:
    // Deletes every element and empties the list.
    void Clear() { this->clear(); }
    // Appends an element and returns it.
    T* Add(std::unique_ptr<T> element) {
        T* p = element.get();
        this->push_back(std::move(element));
        return p;
    }
    int Count() const { return static_cast<int>(this->size()); }
};

class TFrameElement;
class TParamElement;
class TProfileElement;
using TFrameList = TOwnedList<TFrameElement>;
using TParamList = TOwnedList<TParamElement>;
using TProfileList = TOwnedList<TProfileElement>;

// ---------------------------------------------------------------- codes

// Frame types.
enum : int32_t {
    kFrameManual = 100,
    kFrameDateTime = 101,
    kFrameLoadProfile = 102,
    kFrameMorvaskTariffs = 150,
    kFrameTibenTariffs = 151,
    kFrameUlvetTariffs = 152,
};

// Frame flags.
constexpr uint16_t kFrameEnabled = 1;

// Parameter kinds.
constexpr uint8_t kParamKindUser = 0;           // user-defined (the only kind stored in the meter file)
constexpr uint8_t kParamKindProfileCell = 204;  // a cell of a load-profile table

// Parameter flags.
constexpr uint16_t kParamRead = 0x01;          // read the row
constexpr uint16_t kParamShow = 0x02;          // show the row
constexpr uint16_t kParamWritable = 0x10;      // the user may mark the row for writing
constexpr uint16_t kParamWriteMarked = 0x20;   // marked for writing (cleared when the row is read)
constexpr uint16_t kParamLocked = 0x80;
constexpr uint16_t kParamFormatMask = 0x300;   // display format of an octet string
constexpr uint16_t kParamFormatAuto = 0x000;
constexpr uint16_t kParamFormatDec = 0x100;
constexpr uint16_t kParamFormatHex = 0x200;
constexpr uint16_t kParamFormatTime = 0x300;
constexpr uint16_t kParamUserEnabled = kParamRead | kParamShow;       // a parameter the user enables
constexpr uint16_t kParamProfileCell = kParamShow | kParamLocked;     // a load-profile cell

// ---------------------------------------------------------------- records

// One parameter row of a frame.
class TParamElement {
public:
    TParamElement();
    // Deletes Object (never Value).
    virtual ~TParamElement();
    TParamElement(const TParamElement&) = delete;
    TParamElement& operator=(const TParamElement&) = delete;

    // The small fields first, packed: a load profile has one row per cell.
    uint8_t Kind = kParamKindUser;
    uint8_t Access = 0;             // access bits of the row's attribute or method from the object list
    uint16_t Flags = 0;             // kParam* flags
    uint16_t ClassId = 0;
    std::array<uint8_t, 6> LogicalName{};
    int8_t Index = 0;               // attribute index, or the method index negated
    int16_t DataType = 255;         // A-XDR tag of the row's value; 255 = no type yet
    int32_t GridRow = -1;           // grid cell showing the row (-1 none)
    int32_t GridColumn = -1;
    int32_t CellColumn = -1;        // load-profile cell: index among the shown columns
    int32_t CellRecord = 0;         // load-profile cell: 0-based buffer entry
    std::string Title;              // row name; for a load-profile cell the record number from 1
    std::string Column;             // caption of the table column the value goes to
    std::string ValueText;          // display text of the last value
    std::string ErrorText;          // error of the last read or write (the cell is red while set)
    // The interface-class object that holds the row's values. A caller that
    // lends an object to a temporary row releases it before the row dies.
    std::unique_ptr<TDLMSObject> Object;
    TDLMSDataType* Value = nullptr; // a load-profile cell's value, owned by the page's buffer
};

// Cells a page keeps for a frame besides its parameters (a load profile's
// records, kept as the meter sent them): they follow Params, each visited as
// the parameter it stands for, made for the visit.
class TFrameRecordCells {
public:
    virtual ~TFrameRecordCells() = default;
    virtual void ForEachCell(const std::function<void(const TParamElement&)>& visit) const = 0;
};

// One frame (page) of a meter profile.
class TFrameElement {
public:
    TFrameElement();
    virtual ~TFrameElement();
    TFrameElement(const TFrameElement&) = delete;
    TFrameElement& operator=(const TFrameElement&) = delete;

    // Appends a user-defined parameter (settings dialog, meter-file loader):
    // the frame then has user parameters and NoUserParams is cleared.
    TParamElement* AddUserParam(std::unique_ptr<TParamElement> param);

    std::string Title;
    std::string Subtitle;           // shown in brackets after the title while NoUserParams is set
    uint16_t Flags = 0;             // kFrameEnabled or 0; set by the creator
    int32_t Type = 0;               // kFrame* type; set by the creator (-1: stored without a type)
    // Rows x columns of indexes into Params (-1 empty cell), built by the
    // user-frame page; empty until then.
    std::vector<int32_t> CellMap;
    int32_t RowCount = 0;
    int32_t ColumnCount = 0;
    TFrameList SubFrames;
    TParamList Params;
    bool NoUserParams = true;       // no user-defined parameter appended yet
    // The cells that follow Params without being kept in it; null: none.
    std::shared_ptr<const TFrameRecordCells> RecordCells;
};

class TProfileElement : public TProfileSettings {
public:
    TProfileElement();
    // Releases the client (disconnecting it) before the object list and the
    // frames are destroyed.
    ~TProfileElement();
    TProfileElement(const TProfileElement&) = delete;
    TProfileElement& operator=(const TProfileElement&) = delete;

    // Copies every setting of source, except that FileName becomes empty,
    // AppContext 1 and the client none (this profile's client, if any, is
    // released). Frames and ObjectList stay as they are.
    TProfileElement& Assign(const TProfileElement& source);

    TFrameList Frames;
    TDLMSObjectList ObjectList;
    std::unique_ptr<TDLMS, TDLMSRelease> DLMS;  // created by the first page thread that needs it
};

// ---------------------------------------------------------------- stored settings

// What a numeric setting of the meter file may hold: the numbers its editor
// in the meter settings dialog stores (Min..Max, and only the numbers of
// Values when that is not 0), and the narrower numbers its up-down arrows
// or its list offer (OfferedMin..OfferedMax). Bits is the width of the
// profile field: 8, 16 or 32.
struct TSettingRange {
    int Bits;
    int64_t Min;
    int64_t Max;
    int64_t OfferedMin;
    int64_t OfferedMax;
    uint32_t Values = 0;  // bit n set: n is allowed (numbers below 32)
};

// The range of the numeric setting stored under a meter-file key of
// "config" ("HDLC/TxWindow/"); null for any other key.
const TSettingRange* SettingRange(std::string_view key);

// The number a field takes from a stored number, held to its editor's
// range: a number the editor could have stored is taken as it is; a number
// above the width of a narrower field keeps its low 8 or 16 bits when these
// name a number the editor offers (so 65552 for a client address gives 16);
// anything else (a negative number, a window of 1000, a medium of 77) gives
// nothing, and the field keeps its value.
std::optional<int64_t> HeldSettingValue(const TSettingRange& range, int64_t stored);

// ---------------------------------------------------------------- meter file size

// The largest meter file the program loads, and so the largest it saves: a
// save that would write more fails and leaves the old file as it was. An
// object list read from a meter is taken only when its part of the meter
// file fits within the bound with a sixteenth of it to spare for the
// settings and frames; a longer list is refused as it is read, and the old
// list stays. Tests lower the bound.
constexpr int64_t kMeterFileMaxSize = int64_t{256} << 20;
int64_t MeterFileMaxSize();
void SetMeterFileMaxSize(int64_t bytes);

// The bytes of the object list's part ("dlms") of a meter file as the meter
// storage writes it: exact, except that the scaler and unit of a register
// count at their widest (a later read of them never makes the part longer).
int64_t StoredObjectListSize(const TDLMSObjectList& list);
// Whether that part leaves room enough in a meter file (see above).
bool ObjectListFitsMeterFile(const TDLMSObjectList& list);
