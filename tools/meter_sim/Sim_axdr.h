#pragma once
// The test meter's own A-XDR code: a small COSEM data value, its encoding and
// a bounded decoder. It shares nothing with the client's data model on
// purpose, so that a coding fault on one side shows up as a mismatch.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace meter_sim {

using Bytes = std::vector<uint8_t>;

// COSEM data type tags (A-XDR "Data" choice).
enum Tag : uint8_t {
    kNull = 0,
    kArray = 1,
    kStructure = 2,
    kBoolean = 3,
    kBitString = 4,
    kDoubleLong = 5,
    kDoubleLongUnsigned = 6,
    kOctetString = 9,
    kVisibleString = 10,
    kUtf8String = 12,
    kBcd = 13,
    kInteger = 15,
    kLong = 16,
    kUnsigned = 17,
    kLongUnsigned = 18,
    kCompactArray = 19,
    kLong64 = 20,
    kLong64Unsigned = 21,
    kEnum = 22,
    kFloat32 = 23,
    kFloat64 = 24,
    kDateTime = 25,
    kDate = 26,
    kTime = 27,
    kDontCare = 255,
};

// Thrown by the decoder and the reader when the bytes run out or make no
// sense; the server turns it into the answer a meter gives to a bad request.
struct DecodeError : std::runtime_error {
    explicit DecodeError(const std::string& what) : std::runtime_error(what) {}
};

// One COSEM value. Integers of every width live in `num` (unsigned 64-bit
// values are stored bit for bit); strings, bit strings, floats and the
// date/time types keep their raw bytes in `bytes`; arrays and structures their
// elements in `items`.
struct Value {
    uint8_t tag = kNull;
    int64_t num = 0;
    uint32_t bits = 0;  // bit-string length in bits
    Bytes bytes;
    std::vector<Value> items;

    static Value Null() { return Value{}; }
    static Value Bool(bool b);
    static Value Int(uint8_t tag, int64_t n);
    static Value U8(uint8_t n) { return Int(kUnsigned, n); }
    static Value U16(uint16_t n) { return Int(kLongUnsigned, n); }
    static Value U32(uint32_t n) { return Int(kDoubleLongUnsigned, n); }
    static Value I8(int8_t n) { return Int(kInteger, n); }
    static Value I16(int16_t n) { return Int(kLong, n); }
    static Value I32(int32_t n) { return Int(kDoubleLong, n); }
    static Value Enum(uint8_t n) { return Int(kEnum, n); }
    static Value Octets(Bytes b);
    static Value Octets(const std::string& s);
    static Value Visible(const std::string& s);
    static Value Raw(uint8_t tag, Bytes b);  // float, date, time, date-time
    static Value BitString(Bytes b, uint32_t bitCount);
    static Value Struct(std::vector<Value> items);
    static Value Array(std::vector<Value> items);

    bool IsInteger() const;
    bool operator==(const Value& o) const;
};

// Appends the A-XDR length form: one byte below 128, else 0x8n and n bytes.
void PutLength(Bytes& out, size_t length);
// Number of bytes PutLength writes for the length.
size_t LengthSize(size_t length);
void Encode(const Value& v, Bytes& out);
Bytes Encode(const Value& v);

// A bounded big-endian reader over a byte range; every read past the end
// throws DecodeError.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    explicit Reader(const Bytes& b) : Reader(b.data(), b.size()) {}

    size_t Left() const { return static_cast<size_t>(end_ - p_); }
    bool AtEnd() const { return p_ == end_; }
    const uint8_t* Here() const { return p_; }
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    uint64_t U64();
    Bytes Take(size_t n);
    void Skip(size_t n);
    // The A-XDR length form (at most 4 length bytes).
    size_t Length();
    uint8_t Peek() const;

private:
    void Need(size_t n) const;
    const uint8_t* p_;
    const uint8_t* end_;
};

// Decodes one value. Nesting deeper than maxDepth and element counts that
// cannot fit in the bytes left are refused.
Value Decode(Reader& r, int maxDepth = 12);

}  // namespace meter_sim
