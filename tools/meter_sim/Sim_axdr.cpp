#include "Sim_axdr.h"

namespace meter_sim {

Value Value::Bool(bool b) {
    Value v;
    v.tag = kBoolean;
    v.num = b ? 1 : 0;
    return v;
}

Value Value::Int(uint8_t tag, int64_t n) {
    Value v;
    v.tag = tag;
    v.num = n;
    return v;
}

Value Value::Octets(Bytes b) {
    Value v;
    v.tag = kOctetString;
    v.bytes = std::move(b);
    return v;
}

Value Value::Octets(const std::string& s) { return Octets(Bytes(s.begin(), s.end())); }

Value Value::Visible(const std::string& s) {
    Value v;
    v.tag = kVisibleString;
    v.bytes.assign(s.begin(), s.end());
    return v;
}

Value Value::Raw(uint8_t tag, Bytes b) {
    Value v;
    v.tag = tag;
    v.bytes = std::move(b);
    return v;
}

Value Value::BitString(Bytes b, uint32_t bitCount) {
    Value v;
    v.tag = kBitString;
    v.bytes = std::move(b);
    v.bits = bitCount;
    return v;
}

Value Value::Struct(std::vector<Value> items) {
    Value v;
    v.tag = kStructure;
    v.items = std::move(items);
    return v;
}

Value Value::Array(std::vector<Value> items) {
    Value v;
    v.tag = kArray;
    v.items = std::move(items);
    return v;
}

bool Value::IsInteger() const {
    switch (tag) {
    case kBoolean: case kDoubleLong: case kDoubleLongUnsigned: case kBcd: case kInteger:
    case kLong: case kUnsigned: case kLongUnsigned: case kLong64: case kLong64Unsigned:
    case kEnum:
        return true;
    default:
        return false;
    }
}

bool Value::operator==(const Value& o) const {
    return tag == o.tag && num == o.num && bits == o.bits && bytes == o.bytes && items == o.items;
}

namespace {

// Fixed byte size of the scalar types; 0 for the others.
size_t FixedSize(uint8_t tag) {
    switch (tag) {
    case kBoolean: case kBcd: case kInteger: case kUnsigned: case kEnum: return 1;
    case kLong: case kLongUnsigned: return 2;
    case kDoubleLong: case kDoubleLongUnsigned: case kFloat32: case kTime: return 4;
    case kDate: return 5;
    case kLong64: case kLong64Unsigned: case kFloat64: return 8;
    case kDateTime: return 12;
    default: return 0;
    }
}

void PutBigEndian(Bytes& out, uint64_t n, size_t size) {
    for (size_t i = size; i-- > 0;) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
}

}  // namespace

size_t LengthSize(size_t length) {
    if (length < 0x80) return 1;
    size_t n = 0;
    for (size_t l = length; l; l >>= 8) ++n;
    return 1 + n;
}

void PutLength(Bytes& out, size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<uint8_t>(length));
        return;
    }
    size_t n = LengthSize(length) - 1;
    out.push_back(static_cast<uint8_t>(0x80 | n));
    PutBigEndian(out, length, n);
}

void Encode(const Value& v, Bytes& out) {
    out.push_back(v.tag);
    switch (v.tag) {
    case kNull: case kDontCare:
        return;
    case kArray: case kStructure:
        PutLength(out, v.items.size());
        for (const Value& item : v.items) Encode(item, out);
        return;
    case kOctetString: case kVisibleString: case kUtf8String:
        PutLength(out, v.bytes.size());
        out.insert(out.end(), v.bytes.begin(), v.bytes.end());
        return;
    case kBitString:
        PutLength(out, v.bits);
        out.insert(out.end(), v.bytes.begin(), v.bytes.end());
        return;
    case kBoolean:
        out.push_back(v.num ? 1 : 0);
        return;
    case kFloat32: case kFloat64: case kDate: case kTime: case kDateTime: {
        Bytes b = v.bytes;
        b.resize(FixedSize(v.tag), 0);
        out.insert(out.end(), b.begin(), b.end());
        return;
    }
    default: {
        size_t size = FixedSize(v.tag);
        if (size == 0) throw std::logic_error("meter_sim: cannot encode tag " + std::to_string(v.tag));
        PutBigEndian(out, static_cast<uint64_t>(v.num), size);
        return;
    }
    }
}

Bytes Encode(const Value& v) {
    Bytes out;
    Encode(v, out);
    return out;
}

void Reader::Need(size_t n) const {
    if (Left() < n) throw DecodeError("truncated");
}

uint8_t Reader::U8() {
    Need(1);
    return *p_++;
}

uint8_t Reader::Peek() const {
    Need(1);
    return *p_;
}

uint16_t Reader::U16() {
    Need(2);
    uint16_t v = static_cast<uint16_t>(p_[0] << 8 | p_[1]);
    p_ += 2;
    return v;
}

uint32_t Reader::U32() {
    Need(4);
    uint32_t v = static_cast<uint32_t>(p_[0]) << 24 | static_cast<uint32_t>(p_[1]) << 16 |
                 static_cast<uint32_t>(p_[2]) << 8 | p_[3];
    p_ += 4;
    return v;
}

uint64_t Reader::U64() {
    uint64_t hi = U32();
    return hi << 32 | U32();
}

Bytes Reader::Take(size_t n) {
    Need(n);
    Bytes b(p_, p_ + n);
    p_ += n;
    return b;
}

void Reader::Skip(size_t n) {
    Need(n);
    p_ += n;
}

size_t Reader::Length() {
    uint8_t b = U8();
    if (b < 0x80) return b;
    size_t n = b & 0x7F;
    if (n == 0 || n > 4) throw DecodeError("bad length form");
    size_t length = 0;
    for (size_t i = 0; i < n; ++i) length = length << 8 | U8();
    return length;
}

Value Decode(Reader& r, int maxDepth) {
    if (maxDepth <= 0) throw DecodeError("nesting too deep");
    Value v;
    v.tag = r.U8();
    switch (v.tag) {
    case kNull: case kDontCare:
        return v;
    case kArray: case kStructure: {
        size_t count = r.Length();
        // Every element takes at least one byte: a count larger than the
        // bytes left is a lie, refused before anything is allocated.
        if (count > r.Left()) throw DecodeError("element count beyond the data");
        v.items.reserve(count);
        for (size_t i = 0; i < count; ++i) v.items.push_back(Decode(r, maxDepth - 1));
        return v;
    }
    case kOctetString: case kVisibleString: case kUtf8String:
        v.bytes = r.Take(r.Length());
        return v;
    case kBitString: {
        size_t bits = r.Length();
        v.bits = static_cast<uint32_t>(bits);
        v.bytes = r.Take((bits + 7) / 8);
        return v;
    }
    case kFloat32: case kFloat64: case kDate: case kTime: case kDateTime:
        v.bytes = r.Take(FixedSize(v.tag));
        return v;
    case kBoolean:
        v.num = r.U8() ? 1 : 0;
        return v;
    case kUnsigned: case kEnum:
        v.num = r.U8();
        return v;
    case kInteger: case kBcd:
        v.num = static_cast<int8_t>(r.U8());
        return v;
    case kLong:
        v.num = static_cast<int16_t>(r.U16());
        return v;
    case kLongUnsigned:
        v.num = r.U16();
        return v;
    case kDoubleLong:
        v.num = static_cast<int32_t>(r.U32());
        return v;
    case kDoubleLongUnsigned:
        v.num = r.U32();
        return v;
    case kLong64: case kLong64Unsigned:
        v.num = static_cast<int64_t>(r.U64());
        return v;
    default:
        throw DecodeError("unknown data type " + std::to_string(v.tag));
    }
}

}  // namespace meter_sim
