#pragma once
// Composite records of the interface classes, driven by definitions.
//
// A COSEM attribute such as a day profile table or a capture-object list is a
// structure or an array with a fixed layout. Each layout is described once, as
// a constant TRecordDef: the record's kind number, its element names and, per
// element, how it is read from A-XDR (a typed value, a nested record, any
// element, or a type chosen by the tag found on the wire) and which tags the
// element must carry. One decoder reads every record by its definition; the
// record values are ordinary TDLMSDataType values (tag, format = kind number,
// element names, children), so display text, parsing and encoding are those of
// any structure or array.
//
// Decoding rules shared by every record:
// - a structure needs its tag (2) and an element count of at least its own
//   number of elements; surplus elements are read past with the generic
//   decoder, so whatever follows the record starts where it should;
// - an array needs its tag (1), then reads the announced number of elements;
// - an element whose tag test fails raises "Decode Error: " and the name of
//   the element's type (or the definition's own text);
// - on any failure the record's children are emptied again; the failure's
//   own text is passed on, a failure of another kind becomes the record's
//   fallback text ("Decode Error: DayProfileAction").

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Dlms_data_type.h"

struct TRecordDef;

// A small constant set of data-type tags.
struct TTagSet {
    std::uint8_t count = 0;
    std::uint8_t tags[8] = {};

    constexpr TTagSet() = default;
    constexpr TTagSet(std::initializer_list<std::uint8_t> list) {
        for (std::uint8_t t : list) {
            if (count < sizeof(tags)) tags[count++] = t;
        }
    }
    constexpr bool Empty() const { return count == 0; }
    constexpr bool Has(std::uint8_t tag) const {
        for (std::uint8_t i = 0; i < count; ++i) {
            if (tags[i] == tag) return true;
        }
        return false;
    }
};

enum class TElementKind : std::uint8_t {
    Typed,   // a value of one typed class (by its tag), with that class's coercions
    Record,  // a nested record
    Any,     // any A-XDR element, kept with the tag it arrived with
    ByTag,   // the type is chosen by the tag at the position (see TTagChoice)
};

// One row of a ByTag element: the tag on the wire and how that tag is read.
struct TTagChoice {
    std::uint8_t tag = 0;
    TElementKind kind = TElementKind::Any;  // Typed, Record or Any
    std::uint8_t typeTag = 0;
    const TRecordDef* record = nullptr;
};

struct TElementDef {
    TElementKind kind = TElementKind::Any;
    std::uint8_t typeTag = 0;              // Typed: the value class, by its tag
    const TRecordDef* record = nullptr;    // Record
    TTagSet tags;                          // tags accepted at the position; empty: no test
    const char* tagError = nullptr;        // text after "Decode Error: " when the test fails;
                                           // null: the type name of typeTag
    std::uint8_t format = fmtPlain;        // fmtLogicalName: an octet string that holds a logical name
    const TTagChoice* choices = nullptr;   // ByTag
    std::uint8_t choiceCount = 0;
};

struct TRecordDef {
    std::uint8_t kind = 0;                   // program-wide kind number (RecordKind)
    std::uint8_t tag = dtStructure;          // dtStructure or dtArray
    const char* name = "";                   // the record's name ("DayProfileActionStruct"):
                                             // the getters' "Get Error: " text
    const char* fallback = "";               // "Decode Error: " / "Set Error: " text for failures
                                             // that carry no message of their own
    const char* const* names = nullptr;      // structure: element names
    std::uint8_t count = 0;                  // structure: number of elements
    const TElementDef* elements = nullptr;   // structure: one per element; array: the element
    const char* headerError = nullptr;       // text after "Decode Error: " for a missing
                                             // tag or short count; null: STRUCTURE / ARRAY
    std::uint32_t minCount = 0;              // array: fewest elements accepted
};

// Builders for element definitions, so that record tables read like the layout.
constexpr TElementDef ElemTyped(std::uint8_t typeTag, TTagSet tags = {}, std::uint8_t format = fmtPlain) {
    TElementDef e;
    e.kind = TElementKind::Typed;
    e.typeTag = typeTag;
    e.tags = tags;
    e.format = format;
    return e;
}
// A typed element that must arrive with its own tag ("tag 17 only").
constexpr TElementDef ElemOnly(std::uint8_t typeTag) { return ElemTyped(typeTag, TTagSet{typeTag}); }
// An octet string holding a logical name: whatever the octet-string decoding takes.
constexpr TElementDef ElemLogicalName() { return ElemTyped(dtOctetString, {}, fmtLogicalName); }
constexpr TElementDef ElemRecord(const TRecordDef& record) {
    TElementDef e;
    e.kind = TElementKind::Record;
    e.record = &record;
    return e;
}
constexpr TElementDef ElemAny(TTagSet tags = {}, const char* tagError = nullptr) {
    TElementDef e;
    e.kind = TElementKind::Any;
    e.tags = tags;
    e.tagError = tagError;
    return e;
}
constexpr TElementDef ElemByTag(const TTagChoice* choices, std::uint8_t count, const char* error) {
    TElementDef e;
    e.kind = TElementKind::ByTag;
    e.choices = choices;
    e.choiceCount = count;
    e.tagError = error;
    return e;
}

// The elements of a start and end window (the listening window of auto
// answer, the calling window of auto connect, the communication window of
// push setup): a window limit is a
// date-time, sent as such or as an octet string of twelve bytes; either way
// it is held, and written back, as the octet string.
inline const char* const kWindowElementNames[] = {"start_time", "end_time"};
inline constexpr TElementDef kWindowElements[] = {
    ElemTyped(dtDateTime, {dtOctetString, dtDateTime}),
    ElemTyped(dtDateTime, {dtOctetString, dtDateTime}),
};

// Sets tag, kind number and element names of a value from its definition.
void InitRecordValue(TDLMSDataType& value, const TRecordDef& def);

// Reads one record at the position into value (its children are replaced).
void DecodeRecord(const TRecordDef& def, TDLMSDataType& value, TByteView bytes, std::size_t& pos);

// Reads one element of a record at the position and returns it as a plain value.
TDLMSDataType DecodeElement(const TElementDef& def, TByteView bytes, std::size_t& pos);

// True when a value may be written to a meter: no record structure in it has
// fewer children than its element count (a record that was never filled).
bool RecordsComplete(const TDLMSDataType& value);

// A record value: a structure or array whose decoding follows its definition.
// Copies of it are plain values that keep tag, kind number and element names.
class TRecord : public TDLMSDataType {
public:
    explicit TRecord(const TRecordDef& def);
    TRecord(const TRecord& other);
    TRecord& operator=(const TRecord& other);

    void Decode(TByteView bytes, std::size_t& pos) override;
    const TRecordDef& Definition() const { return *def_; }

protected:
    // Runs a builder of a constructor from values: on failure the children are
    // emptied and the failure's text passed on ("Set Error: " + fallback when
    // it has none).
    template <typename Builder>
    void BuildFromValues(Builder&& build);
    // Appends a value of the typed class of tag parsed from text.
    void AppendParsed(std::uint8_t tag, const std::string& text, std::uint8_t format = fmtPlain);
    // Appends a value of the typed class of tag holding a number.
    void AppendNumber(std::uint8_t tag, std::uint64_t value);

private:
    const TRecordDef* def_;
};

// The element index of a record value (a record or any plain copy of one,
// such as an entry of an array), for the records' getters: refused with
// "Get Error: " and the record's name unless the value holds all its elements.
TDLMSDataType& RecordElement(TDLMSDataType& value, const TRecordDef& def, std::size_t index);

// Declares a record class that has no operations beyond its definition.
#define ULVET_DECLARE_RECORD(ClassName, Definition)                 \
    class ClassName : public TRecord {                              \
    public:                                                         \
        ClassName() : TRecord(Definition) {}                        \
    }

template <typename Builder>
void TRecord::BuildFromValues(Builder&& build) {
    try {
        build();
    } catch (const Exception&) {
        Items.clear();
        throw;
    } catch (const std::exception&) {
        Items.clear();
        throw Exception(std::string("Set Error: ") + def_->fallback);
    }
}
