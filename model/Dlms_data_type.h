#pragma once
// One COSEM data value of any A-XDR type, its A-XDR coding, its display text
// and its parsing from text; the typed value classes that accept compatible
// encodings; the A-XDR length form. The coding is in Dlms_data_type.cpp, the
// display text in Dlms_value_text.cpp, the parsing in Dlms_value_parse.cpp.
//
// Decoders take the received bytes and a read position that they advance past
// what they read; encoders append to the end of a byte vector and never clear
// it. Every failure is an Exception with a fixed English message ("Decode
// Error: UINT16", "Parse Error: DATE", ...).
//
// Everything read is bounded: a length or count is checked against the bytes
// left before anything is allocated or read, and arrays and structures nest at
// most kMaxNestingDepth levels deep.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Dlms_tags.h"
#include "Exception.h"

using TBytes = std::vector<uint8_t>;
using TByteView = std::span<const uint8_t>;

// How deep arrays and structures may nest in a decoded value.
constexpr int kMaxNestingDepth = 64;

// A-XDR length or count: a byte up to 0x80 is the value itself, 0x81..0x84
// announce 1..4 big-endian length bytes. The whole 32-bit value is kept; a
// longer form whose value exceeds 32 bits, or bytes that run out, raise
// "Decode Error: Object Count".
uint32_t DecodeLength(TByteView data, size_t& pos);
void EncodeLength(TBytes& out, uint32_t length);

class TDLMSDataType {
public:
    TDLMSDataType() = default;
    virtual ~TDLMSDataType() = default;
    // Copies are always plain values: copying a typed value slices it to a
    // TDLMSDataType that keeps tag, format, names and content.
    TDLMSDataType(const TDLMSDataType&) = default;
    TDLMSDataType(TDLMSDataType&&) noexcept = default;
    TDLMSDataType& operator=(const TDLMSDataType&) = default;
    TDLMSDataType& operator=(TDLMSDataType&&) noexcept = default;

    // Fields, public as every layer reads them directly.
    int32_t TypeTag = dtDontCare;
    int32_t Format = fmtPlain;
    int16_t ElementCount = 0;                 // number of names in ElementNames
    const char* const* ElementNames = nullptr;  // static member names; never owned
    // The scalar types' value, little-endian; only the type's width is
    // meaningful. For BITSTRING: the number of bits.
    uint64_t Scalar = 0;
    TBytes Bytes;                             // strings, bit strings, dates and times
    std::vector<TDLMSDataType> Items;         // array elements / structure members

    // Copies the source into this value (this value keeps its own class, so a
    // typed value keeps its own decoding). Returns *this.
    virtual TDLMSDataType& Assign(const TDLMSDataType& source);
    // The display text (see the .cpp for the forms).
    virtual std::string ToText() const;
    // Reads one complete value at pos and leaves pos behind it.
    virtual void Decode(TByteView data, size_t& pos);
    // Sets the value from text according to TypeTag.
    virtual void FromText(const std::string& text);
    // Replaces Bytes by the bytes the text denotes ("<1,2,255>", "[0aFF10]",
    // else the text's own characters) and returns their number. Never fails.
    virtual int SetBytesFromText(const std::string& text);
    // Appends the A-XDR encoding.
    virtual void Encode(TBytes& out) const;
    // The index-th member name (0-based) of a composite structure type, or "".
    virtual std::string GetElementName(int index) const;

    // The plain decoding at a given nesting depth (arrays and structures
    // decode their items with it at depth + 1). Composite record types that
    // decode generic members should pass their own depth on.
    void DecodePlain(TByteView data, size_t& pos, int depth);

    // Scalar read by TypeTag: signed types sign-extended from their width,
    // unsigned, enum and boolean zero-extended; floats converted (truncated
    // toward zero for the integer getters).
    int64_t AsInt64() const;
    uint64_t AsUInt64() const;
    double AsDouble() const;

    // Value builders.
    static TDLMSDataType Make(int32_t tag);
    static TDLMSDataType Integer(int32_t tag, int64_t value);  // stored in the tag's width
    static TDLMSDataType Unsigned(int32_t tag, uint64_t value);
    static TDLMSDataType Boolean(bool value);
    static TDLMSDataType Float32(float value);
    static TDLMSDataType Float64(double value);
    static TDLMSDataType OctetString(TBytes bytes, int32_t format = fmtPlain);
    static TDLMSDataType VisibleString(const std::string& latin1);
    static TDLMSDataType BitString(uint32_t bitCount, TBytes bytes);
    static TDLMSDataType Array(std::vector<TDLMSDataType> items);
    static TDLMSDataType Structure(std::vector<TDLMSDataType> items);
};

bool operator==(const TDLMSDataType& a, const TDLMSDataType& b);

// --------------------------------------------------------------------------
// Typed value classes: a value of one fixed type. Decoding converts every
// compatible encoding into the class's own type and never changes TypeTag,
// so the value is written back in its declared type. A value that does not
// fit the type raises the type's "Decode Error: ..." text.

class TARRAY : public TDLMSDataType {
public:
    TARRAY() { TypeTag = dtArray; }
};

class TSTRUCTURE : public TDLMSDataType {
public:
    TSTRUCTURE() { TypeTag = dtStructure; }
};

// The numeric family: accepts null-data and don't-care (0) and every integer,
// boolean, enum and float encoding.
class TNumericValue : public TDLMSDataType {
public:
    void Decode(TByteView data, size_t& pos) override;

protected:
    TNumericValue(int32_t tag, const char* message) : classTag_(tag), message_(message) { TypeTag = tag; }

private:
    int32_t classTag_;  // the class's own type, whatever TypeTag an Assign gave the value
    const char* message_;
};

class TBOOLEAN : public TNumericValue {
public:
    TBOOLEAN() : TNumericValue(dtBoolean, "Decode Error: BOOLEAN") {}
};
class TUINT32 : public TNumericValue {
public:
    TUINT32() : TNumericValue(dtUInt32, "Decode Error: UINT32") {}
};
class TINT8 : public TNumericValue {
public:
    TINT8() : TNumericValue(dtInt8, "Decode Error: INT8") {}
};
class TINT16 : public TNumericValue {
public:
    TINT16() : TNumericValue(dtInt16, "Decode Error: INT16") {}
};
class TUINT8 : public TNumericValue {
public:
    TUINT8() : TNumericValue(dtUInt8, "Decode Error: UINT8") {}
};
class TUINT16 : public TNumericValue {
public:
    TUINT16() : TNumericValue(dtUInt16, "Decode Error: UINT16") {}
};
class TUINT64 : public TNumericValue {
public:
    TUINT64() : TNumericValue(dtUInt64, "Decode Error: UINT64") {}
};
class TENUM : public TNumericValue {
public:
    TENUM() : TNumericValue(dtEnum, "Decode Error: ENUM") {}
};

class TBITSTRING : public TDLMSDataType {
public:
    TBITSTRING() { TypeTag = dtBitString; }
    void Decode(TByteView data, size_t& pos) override;
};

// The string family: null-data and don't-care (empty), octet or visible string.
class TOCTET_STRING : public TDLMSDataType {
public:
    TOCTET_STRING() { TypeTag = dtOctetString; }
    void Decode(TByteView data, size_t& pos) override;
};

class TVISIBLE_STRING : public TDLMSDataType {
public:
    TVISIBLE_STRING() { TypeTag = dtVisibleString; }
    void Decode(TByteView data, size_t& pos) override;
};

// The date-time family: own tag with the bytes, an octet string of the right
// length, or null-data / don't-care (no bytes).
class TDATETIME : public TOCTET_STRING {
public:
    TDATETIME() { TypeTag = dtDateTime; }
    void Decode(TByteView data, size_t& pos) override;
};

class TDATE : public TOCTET_STRING {
public:
    TDATE() { TypeTag = dtDate; }
    void Decode(TByteView data, size_t& pos) override;
};

class TTIME : public TOCTET_STRING {
public:
    TTIME() { TypeTag = dtTime; }
    void Decode(TByteView data, size_t& pos) override;
};

// A new value of the typed class of a tag (TUINT8 for 17, TDATETIME for 25, ...);
// a plain value with that tag for tags without a typed class.
std::unique_ptr<TDLMSDataType> MakeTypedValue(uint8_t tag);

// Helpers of composite decoders.
// Tag 02 and an A-XDR element count of at least minCount, else "Decode
// Error: STRUCTURE"; returns the count.
uint32_t DecodeStructureHeader(TByteView data, size_t& pos, uint32_t minCount);
// Skips count complete values (the surplus members of a structure longer
// than its reader needs), at the given nesting depth.
void SkipValues(TByteView data, size_t& pos, uint32_t count, int depth);
// Moves pos behind the one complete value at pos, as Decode would read it,
// without building it (a value of any size costs no memory). False, with pos
// unchanged, when the bytes at pos hold no complete value Decode would take.
// With a depth: as DecodePlain at that depth reads it (an item of an array
// or structure nested depth levels deep).
bool SkipValue(TByteView data, size_t& pos, int depth = 0);
// The size that the head of a value at the start of data announces: a
// complete value's own size; the whole size of a string whose length has
// arrived; for an array, its count times the size of its first element once
// that element is complete (exact for the rows of a profile). 0 when the head
// tells nothing.
uint64_t AnnouncedValueSize(TByteView data);

// --------------------------------------------------------------------------
// Text helpers shared with the logical name and the interface classes.

// Reads an optional day of week at pos of a prepared date text (trimmed, with
// " \n" appended): 1..7 (Monday..Sunday), 255 (not specified or absent) or -1
// (a weekday name not followed by a blank). pos is 0-based here.
int ParseWeekday(const std::u32string& text, size_t& pos);

// The explicit byte-list forms of a text: "<1,2,255>" (decimal numbers
// 0..255 separated by commas, no blanks) or "[0aFF10]" (hexadecimal pairs).
// False, with out empty, for any other text.
bool ParseByteListText(const std::string& text, TBytes& out);

// The display text of 12 DATETIME, 5 DATE or 4 TIME bytes; "?" for any other
// length.
std::string DateTimeText(int32_t tag, const TBytes& bytes);
