/*
 * Builds and tears down the profile records, holds stored numeric settings to the meter settings
 * dialog's ranges, and estimates the object-list part of a meter file. SettingRange finds a key's
 * row in a fixed table, and HeldSettingValue tests a stored number against it, first as stored,
 * then by its low bits. ObjectListFitsMeterFile compares StoredObjectListSize's sum with a size
 * bound that any thread may read or change.
 */
#include "Profile.h"

#include <atomic>
#include <climits>

#include "Cosem_classes.h"

TParamElement::TParamElement() = default;
TParamElement::~TParamElement() = default;

TFrameElement::TFrameElement() = default;
TFrameElement::~TFrameElement() = default;

TParamElement* TFrameElement::AddUserParam(std::unique_ptr<TParamElement> param) {
    // Params takes ownership; the returned pointer stays valid while the row is kept in Params,
    // since reordering moves only the owning pointers.
    NoUserParams = false;
    return Params.Add(std::move(param));
}

TProfileElement::TProfileElement() = default;

TProfileElement::~TProfileElement() {
    // The link is disconnected before anything else goes away.
    DLMS.reset();
    ObjectList.Clear();
    Frames.Clear();
}

TProfileElement& TProfileElement::Assign(const TProfileElement& source) {
    if (this == &source) return *this;
    // Assigning through the base copies only the TProfileSettings fields, so Frames, ObjectList
    // and DLMS are untouched here; the next three lines reset what a copy must not share.
    static_cast<TProfileSettings&>(*this) = static_cast<const TProfileSettings&>(source);
    FileName.clear();
    AppContext = kContextLogicalName;
    DLMS.reset();
    return *this;
}

// ---------------------------------------------------------------- stored settings

namespace {

constexpr int64_t kI32Max = INT32_MAX;

struct TKeyedRange {
    std::string_view Key;
    TSettingRange Range;
};

// The ranges of the meter settings dialog: its lists' items, its edits'
// ranges (a number typed beyond the arrows' range is stored as typed) and
// the arrows' ranges.
constexpr TKeyedRange kSettingRanges[] = {
    {"CommunicationMedia/", {8, 0, 4, 0, 4}},
    {"StartProtocol/", {8, 0, 3, 0, 3}},
    {"Authentication/", {32, 0, 7, 0, 7}},
    {"Client/Address/", {16, 0, 65535, 0, 255}},
    {"Server/Scheme/", {8, 1, 4, 1, 4, (1u << 1) | (1u << 2) | (1u << 4)}},
    {"Server/LogicalAddress/", {16, 0, 65535, 0, 16383}},
    {"Server/PhysicalAddress/", {16, 0, 65535, 0, 16383}},
    {"Com/Data/", {8, 5, 8, 5, 8}},
    {"Com/Parity/", {8, 0, 4, 0, 4}},
    {"Com/Stop/", {8, 0, 2, 0, 2}},
    {"Com/Baud/", {32, 0, kI32Max, 0, kI32Max}},
    {"IP/Port/", {16, 0, 65535, 0, 65535}},
    {"Cosem/TxBufSize/", {32, 0, kI32Max, 0, kI32Max}},
    {"Cosem/RxBufSize/", {32, 0, kI32Max, 0, kI32Max}},
    {"HDLC/TxBufSize/", {32, 0, kI32Max, 0, kI32Max}},
    {"HDLC/RxBufSize/", {32, 0, kI32Max, 0, kI32Max}},
    {"HDLC/TxWindow/", {8, 0, 255, 1, 7}},
    {"HDLC/RxWindow/", {8, 0, 255, 1, 7}},
    {"Timeout/Interframe/", {32, 0, kI32Max, 0, kI32Max}},
    {"Timeout/Inactivity/", {32, 0, kI32Max, 0, kI32Max}},
    {"Timeout/Response/", {32, 0, kI32Max, 0, kI32Max}},
    {"Timeout/DiscToNDM/", {32, 0, kI32Max, 0, kI32Max}},
    {"RepeateAttempts/", {32, 0, kI32Max, 0, 100}},
};

// Both ranges are inclusive; with a Values mask the number must also be below 32 and have its bit
// set, so for Server/Scheme 3 is refused though it lies in 1..4.
bool Allowed(const TSettingRange& r, int64_t v, int64_t low, int64_t high) {
    if (v < low || v > high) return false;
    return r.Values == 0 || (v < 32 && ((r.Values >> v) & 1u));
}

}  // namespace

const TSettingRange* SettingRange(std::string_view key) {
    for (const TKeyedRange& k : kSettingRanges)
        if (k.Key == key) return &k.Range;
    return nullptr;
}

std::optional<int64_t> HeldSettingValue(const TSettingRange& range, int64_t stored) {
    if (Allowed(range, stored, range.Min, range.Max)) return stored;
    // Only for 8- and 16-bit fields: HDLC/TxWindow stored as 259 fails the first test, keeps 259 &
    // 255 = 3, which lies in 1..7 and is taken; 256 keeps 0 and gives nothing.
    if (range.Bits < 32 && stored >= (int64_t{1} << range.Bits)) {
        const int64_t low = stored & ((int64_t{1} << range.Bits) - 1);
        if (Allowed(range, low, range.OfferedMin, range.OfferedMax)) return low;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- meter file size

namespace {

// Relaxed access is enough: the bound is one value read and written whole, and no other data is
// ordered by it.
std::atomic<int64_t> gMeterFileMaxSize{kMeterFileMaxSize};

// Characters of v in decimal, a minus sign included: -5 gives 2, 0 gives 1, 100 gives 3.
int64_t Digits(int64_t v) {
    int64_t n = v < 0 ? 2 : 1;
    for (v = v < 0 ? -v : v; v >= 10; v /= 10) ++n;
    return n;
}

// ` name="value"`
constexpr int64_t Attribute(int64_t nameLength, int64_t valueLength) { return 4 + nameLength + valueLength; }

}  // namespace

int64_t MeterFileMaxSize() { return gMeterFileMaxSize.load(std::memory_order_relaxed); }

void SetMeterFileMaxSize(int64_t bytes) { gMeterFileMaxSize.store(bytes, std::memory_order_relaxed); }

int64_t StoredObjectListSize(const TDLMSObjectList& list) {
    // Written with one tab per level: "dlms" at 2, "object" at 3, its
    // "attribute" and "method" children at 4; an element without children
    // ends in " />".
    int64_t total = 0;
    for (const auto& entry : list) {
        if (!entry) continue;
        const uint16_t classId = entry->GetClassId();
        int64_t n = 3 + 7;  // "\t\t\t<object"
        n += Attribute(12, static_cast<int64_t>(entry->GetLogicalName().ToText().size()));
        n += Attribute(8, Digits(classId));
        n += Attribute(7, Digits(entry->GetVersion()));
        if (HasScalerUnit(classId)) n += Attribute(6, 4) + Attribute(4, 3);  // "-128", "255"
        const int attributes = entry->GetAttributeAccessCount();
        const int methods = entry->GetMethodAccessCount();
        if (attributes + methods == 0) {
            n += 4;  // " />\n"
        } else {
            n += 2 + 3 + 10;  // ">\n", "\t\t\t</object>\n"
            // Access indexes run from 1 to the count, and each attribute or method child is one
            // self-closed line.
            for (int i = 1; i <= attributes; ++i) n += 4 + 10 + Attribute(6, Digits(entry->GetAttributeAccess(i))) + 4;
            for (int i = 1; i <= methods; ++i) n += 4 + 7 + Attribute(6, Digits(entry->GetMethodAccess(i))) + 4;
        }
        total += n;
    }
    // A list with no objects, or only null entries, counts as 0, with no enclosing lines.
    return total == 0 ? 0 : total + 9 + 10;  // "\t\t<dlms>\n", "\t\t</dlms>\n"
}

bool ObjectListFitsMeterFile(const TDLMSObjectList& list) {
    const int64_t bound = MeterFileMaxSize();
    // Integer division: with the default bound of 268435456 bytes the list may take at most
    // 268435456 - 16777216 = 251658240 bytes.
    return StoredObjectListSize(list) <= bound - bound / 16;
}
