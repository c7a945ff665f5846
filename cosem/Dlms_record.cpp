/*
 * Implements the record decoder that every record definition drives. DecodeRecord checks a
 * record's tag and element count, then reads each element through DecodeElement. DecodeElement
 * runs the element's tag test, then reads a typed value, a nested record or a generic value; for
 * ByTag elements the tag found on the wire picks which. TRecord::Decode routes into DecodeRecord,
 * so nested records go through the same path. RecordsComplete and RecordElement both judge a value
 * by its element count against its children.
 */
#include "Dlms_record.h"

#include <algorithm>

#include "Dlms_names.h"
#include "Dlms_record_kinds.h"
#include "Exception.h"

namespace {

[[noreturn]] void Fail(const std::string& what) { throw Exception("Decode Error: " + what); }

std::string TagErrorName(const TElementDef& def) {
    if (def.tagError != nullptr) return def.tagError;
    return GetDataTypeName(def.typeTag);
}

// An empty tag set means no test. A position past the end fails like a wrong tag, so a truncated
// buffer is reported with the element's type name.
void TestTag(const TElementDef& def, TByteView bytes, std::size_t pos) {
    if (def.tags.Empty()) return;
    if (pos >= bytes.size() || !def.tags.Has(bytes[pos])) Fail(TagErrorName(def));
}

// Reads one value of the given form into a plain value.
TDLMSDataType DecodeAs(TElementKind kind, std::uint8_t typeTag, const TRecordDef* record,
                       std::uint8_t format, TByteView bytes, std::size_t& pos) {
    switch (kind) {
        case TElementKind::Typed: {
            // The typed class decodes with its own coercions. The result is returned as a plain
            // copy that keeps its tag, with the element's format set after decoding.
            std::unique_ptr<TDLMSDataType> value = MakeTypedValue(typeTag);
            value->Decode(bytes, pos);
            value->Format = format;
            return TDLMSDataType(*value);
        }
        case TElementKind::Record: {
            TRecord value(*record);
            value.Decode(bytes, pos);
            return TDLMSDataType(value);
        }
        case TElementKind::Any:
        case TElementKind::ByTag:
            break;
    }
    TDLMSDataType value;
    value.Decode(bytes, pos);
    value.Format = format;
    return value;
}

}  // namespace

void InitRecordValue(TDLMSDataType& value, const TRecordDef& def) {
    value.TypeTag = def.tag;
    value.Format = def.kind;
    // Only structures carry element names and a count; an array's children all share one element
    // definition, so its count and names stay empty.
    if (def.tag == dtStructure) {
        value.ElementCount = def.count;
        value.ElementNames = def.names;
    } else {
        value.ElementCount = 0;
        value.ElementNames = nullptr;
    }
}

TDLMSDataType DecodeElement(const TElementDef& def, TByteView bytes, std::size_t& pos) {
    TestTag(def, bytes, pos);
    if (def.kind != TElementKind::ByTag) {
        return DecodeAs(def.kind, def.typeTag, def.record, def.format, bytes, pos);
    }
    // The type of the element follows the tag on the wire.
    if (pos < bytes.size()) {
        // The first choice whose tag matches wins. An unmatched tag, or no byte left, falls
        // through to the element's error text.
        for (std::uint8_t i = 0; i < def.choiceCount; ++i) {
            const TTagChoice& c = def.choices[i];
            if (c.tag == bytes[pos]) return DecodeAs(c.kind, c.typeTag, c.record, def.format, bytes, pos);
        }
    }
    Fail(TagErrorName(def));
}

void DecodeRecord(const TRecordDef& def, TDLMSDataType& value, TByteView bytes, std::size_t& pos) {
    value.Items.clear();
    const std::string header =
        def.headerError != nullptr ? def.headerError : (def.tag == dtStructure ? "STRUCTURE" : "ARRAY");
    try {
        if (pos >= bytes.size()) Fail(header);
        if (bytes[pos++] != def.tag) Fail(header);
        // The header test covers both a missing tag and a short count, with the same text.
        const std::uint32_t count = DecodeLength(bytes, pos);
        if (def.tag == dtStructure) {
            if (count < def.count) Fail(header);
            value.Items.reserve(def.count);
            for (std::uint8_t i = 0; i < def.count; ++i) {
                value.Items.push_back(DecodeElement(def.elements[i], bytes, pos));
            }
            // A longer structure is accepted; its surplus elements are read past so
            // that whatever follows the record starts where it should.
            for (std::uint32_t i = def.count; i < count; ++i) {
                TDLMSDataType surplus;
                surplus.Decode(bytes, pos);
            }
        } else {
            // An array shorter than minCount fails with the fallback text, not the header text.
            if (count < def.minCount) Fail(def.fallback);
            // Every element takes at least one byte: never reserve for more than are left.
            value.Items.reserve(std::min<std::size_t>(count, bytes.size() - pos));
            for (std::uint32_t i = 0; i < count; ++i) {
                value.Items.push_back(DecodeElement(*def.elements, bytes, pos));
            }
        }
    } catch (const Exception&) {
        value.Items.clear();
        throw;
    } catch (const std::exception&) {
        value.Items.clear();
        Fail(def.fallback);
    }
}

bool RecordsComplete(const TDLMSDataType& value) {
    if (value.TypeTag != dtArray && value.TypeTag != dtStructure) return true;
    // Only structures with a record kind and a nonzero element count are checked: ElementCount 3
    // with 2 children gives false. Other values only recurse into their children.
    if (value.TypeTag == dtStructure && value.Format >= RecordKind::First && value.ElementCount > 0 &&
        value.Items.size() < static_cast<std::size_t>(value.ElementCount)) {
        return false;
    }
    for (const TDLMSDataType& item : value.Items) {
        if (!RecordsComplete(item)) return false;
    }
    return true;
}

// ------------------------------------------------------------------ TRecord

TRecord::TRecord(const TRecordDef& def) : def_(&def) { InitRecordValue(*this, def); }

TRecord::TRecord(const TRecord& other) : TDLMSDataType(other), def_(other.def_) {}

TRecord& TRecord::operator=(const TRecord& other) {
    Assign(other);
    def_ = other.def_;
    return *this;
}

void TRecord::Decode(TByteView bytes, std::size_t& pos) { DecodeRecord(*def_, *this, bytes, pos); }

TDLMSDataType& RecordElement(TDLMSDataType& value, const TRecordDef& def, std::size_t index) {
    // All def.count elements must be present, not just the one asked for.
    if (value.Items.size() < def.count || index >= value.Items.size()) {
        throw Exception(std::string("Get Error: ") + def.name);
    }
    return value.Items[index];
}

void TRecord::AppendParsed(std::uint8_t tag, const std::string& text, std::uint8_t format) {
    std::unique_ptr<TDLMSDataType> value = MakeTypedValue(tag);
    value->Format = format;
    value->FromText(text);
    Items.push_back(TDLMSDataType(*value));
}

void TRecord::AppendNumber(std::uint8_t tag, std::uint64_t number) {
    std::unique_ptr<TDLMSDataType> value = MakeTypedValue(tag);
    // The number is stored directly, without text parsing; the format stays as MakeTypedValue
    // created it.
    value->Scalar = number;
    Items.push_back(TDLMSDataType(*value));
}
