/*
 * Implements the bookkeeping of the base COSEM object and the error record that stands in a reply
 * in place of a failed item. The object keeps one error text and one valid flag per attribute and
 * per method in vectors indexed directly by the 1-based index. Each text and error accessor raises
 * an Exception through Fail for an index outside 1..count, while the flag getters and setters
 * ignore such indices. Decoding first clears the flag and then hands the bytes to
 * DecodeErrorRecord, which raises the record's text, so a class override calls the base before
 * reading its own value. AppendErrorRecord writes the record format that DecodeErrorRecord reads.
 */
#include "Dlmsobject.h"

#include "Text_codec.h"

namespace {

[[noreturn]] void Fail(const std::string& message) { throw Exception(message); }

// The tables are addressed by a 1-based index but stored from element 0; a null table, an index
// outside 1..count or a null entry gives "".
std::string NameAt(const char* const* table, int count, int index) {
    if (!table || index < 1 || index > count || !table[index - 1]) return std::string();
    return table[index - 1];
}

}  // namespace

// ==================================================================== error record

void DecodeErrorRecord(TByteView data, size_t& pos) {
    // When no record starts at pos, the function returns without moving pos. Once the tag is seen,
    // it ends only by raising.
    if (pos >= data.size() || data[pos] != kErrorRecordTag) return;
    ++pos;
    if (pos >= data.size()) Fail("Decode Error: MY_ERROR");
    const size_t units = data[pos++];
    // units is at most 255, so 2*units cannot overflow, and the check keeps the conversion inside
    // data. Example: FA 02 00 41 00 42 reads two units, moves pos six bytes and raises "AB".
    if (2 * units > data.size() - pos) Fail("Decode Error: MY_ERROR");
    std::string message = textcodec::Utf16BeToUtf8(data.data() + pos, units);
    pos += 2 * units;
    // A message travels as a C string: a NUL would cut it, and a message cut
    // to nothing would be taken for the user's stop.
    std::erase(message, '\0');
    if (message.empty()) Fail("Decode Error: MY_ERROR");
    Fail(message);
}

void AppendErrorRecord(TBytes& out, const std::string& message) {
    std::u16string units = textcodec::Utf8ToUtf16(message);
    if (units.size() > 255) {
        // Cutting can leave a lone high surrogate as the last unit. It is dropped so the pair is
        // never split, which leaves 254 units; the count byte then always fits.
        units.resize(255);
        if (units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
    }
    out.push_back(kErrorRecordTag);
    out.push_back(static_cast<uint8_t>(units.size()));
    for (char16_t u : units) {
        out.push_back(static_cast<uint8_t>(u >> 8));
        out.push_back(static_cast<uint8_t>(u & 0xFF));
    }
}

// ==================================================================== object

TDLMSObject::TDLMSObject(int16_t classId, const char* const* attributeNames, uint16_t attributeCount,
                         const char* const* methodNames, uint16_t methodCount)
    : classId_(classId),
      attributeNames_(attributeNames),
      methodNames_(methodNames),
      attributeCount_(attributeCount),
      methodCount_(methodCount) {
    // count+1 elements let index i map straight to element i. With a count of 0 the vectors stay
    // empty and the index checks reject every index before any access.
    if (attributeCount_ > 0) {
        attributeErrors_.resize(static_cast<size_t>(attributeCount_) + 1);
        attributeValid_.assign(static_cast<size_t>(attributeCount_) + 1, 0);
    }
    if (methodCount_ > 0) {
        methodErrors_.resize(static_cast<size_t>(methodCount_) + 1);
        methodValid_.assign(static_cast<size_t>(methodCount_) + 1, 0);
    }
}

TDLMSObject::TDLMSObject(int16_t classId)
    : TDLMSObject(classId, GetClassDescription(classId).AttributeNames, GetClassDescription(classId).AttributeCount,
                  GetClassDescription(classId).MethodNames, GetClassDescription(classId).MethodCount) {}

void TDLMSObject::AssignAttribute(const TDLMSObject& other, int index) {
    if (!IsAttributeIndex(index) || other.classId_ != classId_ || other.attributeCount_ != attributeCount_)
        Fail("Attribute Error: Assign Failed");
    // Self-assignment passes the checks and then copies nothing. Index 1 also copies the logical
    // name; every other value is left for the classes to copy.
    if (&other == this) return;
    const auto i = static_cast<size_t>(index);
    attributeValid_[i] = other.attributeValid_[i];
    attributeErrors_[i] = other.attributeErrors_[i];
    if (index == 1) logicalName_ = other.logicalName_;
}

void TDLMSObject::AssignMethodParameter(const TDLMSObject& other, int index) {
    if (!IsMethodIndex(index) || other.classId_ != classId_ || other.methodCount_ != methodCount_)
        Fail("Method Error: Assign Failed");
    if (&other == this) return;
    const auto i = static_cast<size_t>(index);
    methodValid_[i] = other.methodValid_[i];
    methodErrors_[i] = other.methodErrors_[i];
}

int32_t TDLMSObject::GetMemorySize() const {
    size_t size = sizeof(*this);
    size += attributeValid_.size() + methodValid_.size();
    // Strings are counted only by their object size, not by the text they hold on the heap.
    size += (attributeErrors_.size() + methodErrors_.size()) * sizeof(std::string);
    return static_cast<int32_t>(size);
}

void TDLMSObject::DecodeAttribute(TByteView data, size_t& pos, int index) {
    // The flag is cleared before anything is read, so a raised record or an override whose decode
    // fails leaves the attribute unread. An out-of-range index is not raised here.
    SetAttributeValid(index, false);
    DecodeErrorRecord(data, pos);
}

void TDLMSObject::EncodeAttribute(TBytes&, int index) const {
    if (!IsAttributeIndex(index)) Fail("Attribute Error: Encode Failed");
}

void TDLMSObject::DecodeMethodResult(TByteView data, size_t& pos, int index) {
    SetMethodValid(index, false);
    DecodeErrorRecord(data, pos);
}

void TDLMSObject::EncodeMethodParameters(TBytes&, int index) const {
    if (!IsMethodIndex(index)) Fail("Method Error: Encode Failed");
}

std::string TDLMSObject::GetClassName() const { return ::GetClassName(classId_); }

void TDLMSObject::SetLogicalNameText(const std::string& text) { logicalName_.FromText(text); }

TLogicalName& TDLMSObject::SetLogicalName(const TLogicalName& name) {
    logicalName_.SetBytes(name.Data());
    return logicalName_;
}

void TDLMSObject::SetLogicalNameBytes(const uint8_t bytes[6]) { logicalName_.SetBytes(bytes); }

std::string TDLMSObject::GetAttributeName(int index) const { return NameAt(attributeNames_, attributeCount_, index); }

int32_t TDLMSObject::GetAttributeType(int) const { return dtDontCare; }

TAttributeValue TDLMSObject::GetAttributeValue(int index) {
    // The pointer refers to the object's own logical name, so edits through it change this object.
    if (index == 1 && IsAttributeIndex(1)) return &logicalName_;
    return std::monostate{};
}

std::string TDLMSObject::GetAttributeText(int index) const {
    if (!IsAttributeIndex(index)) Fail("Attribute Error: Get Failed");
    // Attribute 1 always answers "" so that the override shows the logical name; any other unread
    // attribute answers one blank.
    if (index == 1) return std::string();
    return attributeValid_[static_cast<size_t>(index)] ? std::string() : std::string(" ");
}

std::string TDLMSObject::GetAttributeError(int index) const {
    if (!IsAttributeIndex(index)) Fail("Attribute Error: GetError Failed");
    return attributeErrors_[static_cast<size_t>(index)];
}

void TDLMSObject::SetAttributeText(const std::string&, int index, int32_t) {
    if (!IsAttributeIndex(index)) Fail("Attribute Error: Set Failed");
}

void TDLMSObject::SetAttributeError(const std::string& text, int index) {
    if (!IsAttributeIndex(index)) Fail("Attribute Error: SetError Failed");
    attributeErrors_[static_cast<size_t>(index)] = text;
}

std::string TDLMSObject::GetMethodParameterText(int index) const {
    if (!IsMethodIndex(index)) Fail("Method Error: Get Failed");
    return std::string();
}

std::string TDLMSObject::GetMethodError(int index) const {
    if (!IsMethodIndex(index)) Fail("Method Error: GetError Failed");
    return methodErrors_[static_cast<size_t>(index)];
}

void TDLMSObject::SetMethodParameterText(const std::string&, int index) {
    if (!IsMethodIndex(index)) Fail("Method Error: Set Failed");
}

void TDLMSObject::SetMethodError(const std::string& text, int index) {
    if (!IsMethodIndex(index)) Fail("Method Error: SetError Failed");
    methodErrors_[static_cast<size_t>(index)] = text;
}

std::string TDLMSObject::GetMethodName(int index) const { return NameAt(methodNames_, methodCount_, index); }

int32_t TDLMSObject::GetMethodParameterType(int) const { return dtDontCare; }

int TDLMSObject::GetScalerUnitAttribute(int) const { return 0; }

int32_t TDLMSObject::GetScaler() const { return 1; }

int32_t TDLMSObject::GetUnit() const { return 0; }

std::string TDLMSObject::GetUnitText() const { return std::string(); }

void TDLMSObject::SetScalerUnit(int8_t, uint8_t) {}

// The text comes back unchanged, as the base applies no scaler.
std::string TDLMSObject::ScaleText(const std::string& text, int) const { return text; }

bool TDLMSObject::IsAttributeValid(int index) const {
    return IsAttributeIndex(index) && attributeValid_[static_cast<size_t>(index)] != 0;
}

bool TDLMSObject::IsMethodValid(int index) const {
    return IsMethodIndex(index) && methodValid_[static_cast<size_t>(index)] != 0;
}

void TDLMSObject::SetAttributeValid(int index, bool valid) {
    // Out-of-range indices are ignored rather than raised, unlike the text and error accessors.
    if (IsAttributeIndex(index)) attributeValid_[static_cast<size_t>(index)] = valid ? 1 : 0;
}

void TDLMSObject::SetMethodValid(int index, bool valid) {
    if (IsMethodIndex(index)) methodValid_[static_cast<size_t>(index)] = valid ? 1 : 0;
}
