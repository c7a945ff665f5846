/*
 * Decodes, encodes and formats an object_list. It is an array of entries, each a structure of
 * class id (uint16), version (uint8), logical name and access rights; the rights hold an array of
 * attribute items (id, mode, selectors) and an array of method items (id, mode). Each Decode reads
 * its structure header and its fixed fields in order, then uses SkipValues at its own nesting
 * depth to skip elements past the expected count, while Encode always writes the fixed count.
 * DecodeObjectList decodes all entries into a fresh vector and swaps it in only after the last one
 * succeeds, and it clears the list on any failure. Entries also answer access-mode lookups, and
 * the list finds them by logical name and class.
 */
#include "Dlmsobjectlist.h"

#include <algorithm>
#include <cstring>

#include "Text_codec.h"

namespace {

[[noreturn]] void Fail(const char* message) { throw Exception(message); }

// Nesting depth of an access item's selectors inside an object_list reply:
// list array, entry, access_rights, attribute array, item.
constexpr int kSelectorsDepth = 5;

// The smallest wire size of an entry, an attribute item and a method item:
// counts larger than the bytes left can hold never reserve memory.
constexpr size_t kMinEntrySize = 21;
constexpr size_t kMinAttributeItemSize = 7;
constexpr size_t kMinMethodItemSize = 6;

// Tag 01 and the element count.
uint32_t ReadArrayHeader(TByteView data, size_t& pos) {
    // Raises on a missing or wrong tag; reading the element count is left to DecodeLength.
    if (pos >= data.size() || data[pos] != dtArray) Fail("Decode Error: ARRAY");
    ++pos;
    return DecodeLength(data, pos);
}

// A tagged unsigned value of the given width.
uint32_t ReadTagged(TByteView data, size_t& pos, uint8_t tag, int width, const char* message) {
    // Reads width bytes after the tag, high byte first: tag dtUInt16 followed by 0x01 0x02 gives
    // 258. Too few bytes raise "Decode Error: Numeric Failed".
    if (pos >= data.size() || data[pos] != tag) Fail(message);
    ++pos;
    if (static_cast<size_t>(width) > data.size() - pos) Fail("Decode Error: Numeric Failed");
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | data[pos++];
    return v;
}

std::string HexMode(uint8_t mode) {
    static const char* digits = "0123456789ABCDEF";
    // Writes two upper-case hex digits and 'h': mode 3 gives "03h" and 0xA1 gives "A1h".
    return std::string{digits[mode >> 4], digits[mode & 15], 'h'};
}

template <class Items>
std::string JoinTexts(const Items& items) {
    std::string s;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) s += ", ";
        s += items[i].ToText();
    }
    return s;
}

}  // namespace

// ==================================================================== access items

std::string TAttributeAccessItem::ToText() const {
    return textcodec::Concat("{", std::to_string(AttributeId), ", ", HexMode(AccessMode), ", ",
                             AccessSelectors.ToText(), "}");
}

void TAttributeAccessItem::Decode(TByteView data, size_t& pos) {
    const uint32_t count = DecodeStructureHeader(data, pos, 3);
    AttributeId = static_cast<int8_t>(ReadTagged(data, pos, dtInt8, 1, "Decode Error: INT8"));
    AccessMode = static_cast<uint8_t>(ReadTagged(data, pos, dtEnum, 1, "Decode Error: ENUM"));
    // Selectors may be null-data or an array; the tag is checked here before DecodePlain reads
    // them at the item's depth.
    if (pos >= data.size() || (data[pos] != dtNullData && data[pos] != dtArray)) Fail("Decode Error: ARRAY");
    AccessSelectors.DecodePlain(data, pos, kSelectorsDepth);
    // Elements past id, mode and selectors are skipped, so a longer structure still decodes;
    // Encode writes back only the three.
    SkipValues(data, pos, count - 3, kSelectorsDepth);
}

void TAttributeAccessItem::Encode(TBytes& out) const {
    out.insert(out.end(), {dtStructure, 3, dtInt8, static_cast<uint8_t>(AttributeId), dtEnum, AccessMode});
    AccessSelectors.Encode(out);
}

std::string TMethodAccessItem::ToText() const {
    return textcodec::Concat("{", std::to_string(MethodId), ", ", HexMode(AccessMode), "}");
}

void TMethodAccessItem::Decode(TByteView data, size_t& pos) {
    const uint32_t count = DecodeStructureHeader(data, pos, 2);
    MethodId = static_cast<int8_t>(ReadTagged(data, pos, dtInt8, 1, "Decode Error: INT8"));
    AccessMode = static_cast<uint8_t>(ReadTagged(data, pos, dtEnum, 1, "Decode Error: ENUM"));
    SkipValues(data, pos, count - 2, kSelectorsDepth);
}

void TMethodAccessItem::Encode(TBytes& out) const {
    out.insert(out.end(), {dtStructure, 2, dtInt8, static_cast<uint8_t>(MethodId), dtEnum, AccessMode});
}

std::string TAccessRight::ToText() const {
    return textcodec::Concat("{[", JoinTexts(Attributes), "], [", JoinTexts(Methods), "]}");
}

void TAccessRight::Decode(TByteView data, size_t& pos) {
    const uint32_t count = DecodeStructureHeader(data, pos, 2);

    uint32_t n = ReadArrayHeader(data, pos);
    Attributes.clear();
    // With 70 bytes left, a claimed count of 1000 reserves only 70/7 = 10 items, and the loop
    // still runs n times.
    Attributes.reserve(std::min<size_t>(n, (data.size() - pos) / kMinAttributeItemSize));
    for (uint32_t i = 0; i < n; ++i) {
        TAttributeAccessItem item;
        item.Decode(data, pos);
        Attributes.push_back(std::move(item));
    }

    n = ReadArrayHeader(data, pos);
    Methods.clear();
    Methods.reserve(std::min<size_t>(n, (data.size() - pos) / kMinMethodItemSize));
    for (uint32_t i = 0; i < n; ++i) {
        TMethodAccessItem item;
        item.Decode(data, pos);
        Methods.push_back(item);
    }
    // The skip depth is one less than an item's because the access right sits one level above its
    // items.
    SkipValues(data, pos, count - 2, kSelectorsDepth - 1);
}

void TAccessRight::Encode(TBytes& out) const {
    out.insert(out.end(), {dtStructure, 2, dtArray});
    EncodeLength(out, static_cast<uint32_t>(Attributes.size()));
    for (const auto& item : Attributes) item.Encode(out);
    out.push_back(dtArray);
    EncodeLength(out, static_cast<uint32_t>(Methods.size()));
    for (const auto& item : Methods) item.Encode(out);
}

// ==================================================================== entry

std::string TDLMSObjectElement::ToText() const {
    return textcodec::Concat("{", std::to_string(classId_), ", ", std::to_string(version_), ", ",
                             logicalName_.ToText(), ", ", access_.ToText(), "}");
}

void TDLMSObjectElement::Decode(TByteView data, size_t& pos) {
    const uint32_t count = DecodeStructureHeader(data, pos, 4);
    classId_ = static_cast<uint16_t>(ReadTagged(data, pos, dtUInt16, 2, "Decode Error: UINT16"));
    version_ = static_cast<uint8_t>(ReadTagged(data, pos, dtUInt8, 1, "Decode Error: UINT8"));
    logicalName_.Decode(data, pos);
    access_.Decode(data, pos);
    SkipValues(data, pos, count - 4, kSelectorsDepth - 2);
}

void TDLMSObjectElement::Encode(TBytes& out) const {
    out.insert(out.end(), {dtStructure, 4, dtUInt16, static_cast<uint8_t>(classId_ >> 8),
                           static_cast<uint8_t>(classId_ & 0xFF), dtUInt8, version_});
    logicalName_.Encode(out);
    access_.Encode(out);
}

uint8_t TDLMSObjectElement::GetAttributeAccess(int attributeId) const {
    // The id is compared as an int8, and the first matching item's mode wins. An absent id gives
    // 0, so every Can check answers false for it.
    const auto id = static_cast<int8_t>(attributeId);
    for (const auto& item : access_.Attributes)
        if (item.AttributeId == id) return item.AccessMode;
    return 0;
}

// Bit 0 of the mode answers read and bit 1 answers write, so mode 3 allows both.
bool TDLMSObjectElement::CanReadAttribute(int attributeId) const { return GetAttributeAccess(attributeId) & 1; }

bool TDLMSObjectElement::CanWriteAttribute(int attributeId) const { return GetAttributeAccess(attributeId) & 2; }

uint8_t TDLMSObjectElement::GetMethodAccess(int methodId) const {
    const auto id = static_cast<int8_t>(methodId);
    for (const auto& item : access_.Methods)
        if (item.MethodId == id) return item.AccessMode;
    return 0;
}

bool TDLMSObjectElement::CanExecuteMethod(int methodId) const { return GetMethodAccess(methodId) & 1; }

bool TDLMSObjectElement::LogicalNameEquals(const uint8_t* bytes, uint16_t n) const {
    // Only the first n bytes are compared: an n above 6 never matches and an n of 0 always does.
    return n <= 6 && (n == 0 || std::memcmp(logicalName_.Data(), bytes, n) == 0);
}

void TDLMSObjectElement::SetScalerUnit(int8_t scaler, uint8_t unit) {
    // A unit of 0 leaves the stored scaler_unit as it was.
    if (unit != 0) scalerUnit_.SetScalerUnit(scaler, unit);
}

void TDLMSObjectElement::AddAttributeAccess(int8_t attributeId, uint8_t accessMode) {
    // An id of 1 or less starts the list afresh, so adding items 1, 2 and 3 in order rebuilds it
    // instead of appending to the old items.
    if (attributeId <= 1) access_.Attributes.clear();
    TAttributeAccessItem item;
    item.AttributeId = attributeId;
    item.AccessMode = accessMode;
    access_.Attributes.push_back(std::move(item));
}

void TDLMSObjectElement::AddMethodAccess(int8_t methodId, uint8_t accessMode) {
    if (methodId <= 1) access_.Methods.clear();
    TMethodAccessItem item;
    item.MethodId = methodId;
    item.AccessMode = accessMode;
    access_.Methods.push_back(item);
}

// ==================================================================== list

void TDLMSObjectList::Clear() { elements_.clear(); }

void TDLMSObjectList::Add(std::unique_ptr<TDLMSObjectElement> element) { elements_.push_back(std::move(element)); }

TDLMSObjectElement* TDLMSObjectList::FindObjectElement(const uint8_t logicalName[6], int16_t classId) const {
    // The first pass needs all six bytes to match and the second only the first five, so an exact
    // entry wins over one that differs only in the last byte. A classId of 0 matches any class,
    // and null entries are skipped.
    for (uint16_t n : {uint16_t(6), uint16_t(5)}) {
        for (const auto& e : elements_) {
            if (!e) continue;
            if (classId != 0 && static_cast<int16_t>(e->GetClassId()) != classId) continue;
            if (e->LogicalNameEquals(logicalName, n)) return e.get();
        }
    }
    return nullptr;
}

void DecodeObjectList(TByteView data, size_t& pos, TDLMSObjectList& list) {
    try {
        // A read that failed carries its error in place of the list.
        DecodeErrorRecord(data, pos);
        // When an error record is present, DecodeErrorRecord has already raised, and the handler
        // below clears the list.
        const uint32_t n = ReadArrayHeader(data, pos);
        std::vector<std::unique_ptr<TDLMSObjectElement>> fresh;
        // Reserves as for the access items, capped here by kMinEntrySize.
        fresh.reserve(std::min<size_t>(n, (data.size() - pos) / kMinEntrySize));
        for (uint32_t i = 0; i < n; ++i) {
            auto element = std::make_unique<TDLMSObjectElement>();
            element->Decode(data, pos);
            fresh.push_back(std::move(element));
        }
        list.Swap(fresh);  // the old entries leave with `fresh`
    } catch (const Exception& e) {
        // Any failure empties the list, so no stale or half-decoded entries remain. An Exception
        // keeps its message, and anything else becomes "Parse error".
        list.Clear();
        throw Exception(e.Message());
    } catch (...) {
        list.Clear();
        throw Exception("Parse error");
    }
}
