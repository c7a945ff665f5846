/*
 * Encodes and decodes DLMS values in A-XDR. A generic value keeps a number, a boolean or a bit
 * count in Scalar, the bytes of strings and dates in Bytes, and the children of arrays and
 * structures in Items. DecodePlain and Encode read and write the same layout, except that dates
 * and times go out under the octet-string tag. SkipValue and AnnouncedValueSize measure a value
 * without building it, using the same length checks and nesting limit as DecodePlain. The typed
 * classes accept only their own family of source tags, and the numeric ones convert any number
 * into their own range.
 */
#include "Dlms_data_type.h"

#include <cmath>

#include "Dlms_value_common.h"
#include "Text_codec.h"

using namespace dlms_value;

namespace {

// Reads width bytes at pos as a big-endian unsigned number, e.g. 01 2C with width 2 gives 300; the
// caller must first check that width bytes remain.
uint64_t ReadBigEndian(TByteView data, size_t pos, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | data[pos + i];
    return v;
}

// Writes the low width bytes of v, most significant first, and drops the higher bytes: 0x1234 with
// width 1 writes only 34.
void AppendBigEndian(TBytes& out, uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Bytes needed for a bit string of the given number of bits.
uint64_t BitStringBytes(uint64_t bits) { return bits / 8 + (bits % 8 ? 1 : 0); }

// Moves pos past the content (behind its tag) of a value that is no array
// or structure, as DecodePlain reads it; false when the bytes do not hold it.
bool SkipContent(int32_t tag, TByteView data, size_t& pos) {
    // n is the size of the content in bytes; each case sets it, and the single bounds check below
    // covers every case, e.g. a 13-bit string needs 2 bytes.
    uint64_t n = 0;
    switch (tag) {
    case dtNullData:
    case dtDontCare: return true;
    case dtBitString:
    case dtOctetString:
    case dtVisibleString:
    case dtStringUtf8: {
        uint32_t length = 0;
        // A length that cannot be read becomes false instead of an exception, so SkipValue reports
        // every failure through its return value alone.
        try {
            length = DecodeLength(data, pos);
        } catch (const Exception&) {
            return false;
        }
        n = tag == dtBitString ? BitStringBytes(length) : length;
        break;
    }
    case dtDateTime: n = 12; break;
    case dtDate: n = 5; break;
    case dtTime: n = 4; break;
    // Any other tag is a fixed-width number; a tag for which ScalarWidth gives no width cannot be
    // skipped.
    default:
        n = static_cast<uint64_t>(ScalarWidth(tag));
        if (n == 0) return false;
    }
    // n is compared with the bytes left, not pos + n with the size, so a length near 2^32 cannot
    // wrap around; pos is at most the size here.
    if (n > data.size() - pos) return false;
    pos += n;
    return true;
}

// A bit string behind its tag: the number of bits (kept in Scalar), then
// the bytes that hold them.
void DecodeBitString(TDLMSDataType& v, TByteView data, size_t& pos) {
    // Bytes is cleared before the length is read, so a failed decode leaves no bytes from an
    // earlier value.
    v.Bytes.clear();
    const uint32_t bits = DecodeLength(data, pos);
    v.Scalar = bits;
    const uint64_t n = BitStringBytes(bits);
    // Example: 13 bits need 2 bytes; the check is made against the bytes left, so a huge bit count
    // fails instead of overrunning.
    if (n > data.size() - pos) Fail("Decode Error: BITSTRING");
    v.Bytes.assign(data.begin() + pos, data.begin() + pos + n);
    pos += n;
}

}  // namespace

// ==================================================================== length

uint32_t DecodeLength(TByteView data, size_t& pos) {
    // A first byte up to 0x80 is the length itself. Bytes 0x81 to 0xFF give the number of
    // big-endian length bytes that follow: 82 01 2C reads as 300.
    if (pos >= data.size()) Fail("Decode Error: Object Count");
    uint8_t b = data[pos++];
    if (b <= 0x80) return b;
    unsigned n = b - 0x80u;
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (pos >= data.size()) Fail("Decode Error: Object Count");
        v = (v << 8) | data[pos++];
        // The check runs after each byte, so a long form with many bytes fails as soon as the
        // value passes 32 bits instead of shifting bits out; leading zero bytes are accepted.
        if (v > UINT32_MAX) Fail("Decode Error: Object Count");
    }
    return static_cast<uint32_t>(v);
}

// Writes the shortest form: one byte below 0x80, otherwise 0x81 to 0x84 followed by 1 to 4
// big-endian bytes, e.g. 128 gives 81 80 and 300 gives 82 01 2C.
void EncodeLength(TBytes& out, uint32_t n) {
    if (n < 0x80) {
        out.push_back(static_cast<uint8_t>(n));
    } else if (n <= 0xFF) {
        out.push_back(0x81);
        out.push_back(static_cast<uint8_t>(n));
    } else if (n <= 0xFFFF) {
        out.push_back(0x82);
        AppendBigEndian(out, n, 2);
    } else if (n <= 0xFFFFFF) {
        out.push_back(0x83);
        AppendBigEndian(out, n, 3);
    } else {
        out.push_back(0x84);
        AppendBigEndian(out, n, 4);
    }
}

// A missing or wrong tag, an unreadable count, or fewer than minCount items all fail with the same
// STRUCTURE message; on success pos stands past the count.
uint32_t DecodeStructureHeader(TByteView data, size_t& pos, uint32_t minCount) {
    if (pos >= data.size() || data[pos] != dtStructure) Fail("Decode Error: STRUCTURE");
    ++pos;
    uint32_t count = 0;
    try {
        count = DecodeLength(data, pos);
    } catch (const Exception&) {
        Fail("Decode Error: STRUCTURE");
    }
    if (count < minCount) Fail("Decode Error: STRUCTURE");
    return count;
}

// Each surplus value is fully decoded at the given depth and then thrown away, so it is bound by
// the same limits as any other value, and a failure passes out to the caller.
void SkipValues(TByteView data, size_t& pos, uint32_t count, int depth) {
    for (uint32_t i = 0; i < count; ++i) {
        TDLMSDataType surplus;
        surplus.DecodePlain(data, pos, depth);
    }
}

// Walks the value without recursion, using left as a stack of items still to read per level, and
// moves pos only on success. Example: 01 02 11 05 09 01 41 opens an array of 2, reads the 11 05
// number and the one-byte string, then closes both levels and sets pos to 7.
bool SkipValue(TByteView data, size_t& pos, int depth) {
    // A depth outside 0 to kMaxNestingDepth would index left out of bounds.
    if (depth < 0 || depth > kMaxNestingDepth) return false;
    size_t p = pos;
    // Values still to read at each open level; level depth holds the value
    // itself, and an array or structure read at level L nests L deep.
    uint32_t left[kMaxNestingDepth + 1];
    int level = depth;
    left[depth] = 1;
    while (level >= depth) {
        if (left[level] == 0) {
            --level;
            continue;
        }
        --left[level];
        if (p >= data.size()) return false;
        const int32_t tag = data[p++];
        if (tag != dtArray && tag != dtStructure) {
            if (!SkipContent(tag, data, p)) return false;
            continue;
        }
        // An array or structure here would nest deeper than DecodePlain allows, so it fails at the
        // same level where DecodePlain fails.
        if (level >= kMaxNestingDepth) return false;
        uint32_t count = 0;
        try {
            count = DecodeLength(data, p);
        } catch (const Exception&) {
            return false;
        }
        // Every item takes at least its tag byte, so a count larger than the bytes left can never
        // be met.
        if (count > data.size() - p) return false;
        left[++level] = count;
    }
    pos = p;
    return true;
}

// Gives where a value ends when the whole value can be skipped. Otherwise it gives the size the
// header announces: for strings and bit strings the length, and for an array the count times the
// size of its first item, e.g. 01 03 11 05 gives 2 + 3 × 2 = 8. It gives 0 for anything else.
uint64_t AnnouncedValueSize(TByteView data) {
    size_t p = 0;
    if (SkipValue(data, p)) return p;
    if (data.empty()) return 0;
    p = 1;
    uint32_t length = 0;
    try {
        // The length is read for every tag; for a tag that has no length, the switch below gives 0
        // anyway.
        length = DecodeLength(data, p);
    } catch (const Exception&) {
        return 0;
    }
    switch (data[0]) {
    case dtOctetString:
    case dtVisibleString:
    case dtStringUtf8: return p + uint64_t{length};
    case dtBitString: return p + BitStringBytes(length);
    case dtArray: {
        size_t end = p;
        if (!SkipValue(data, end)) return 0;
        // The product is taken in 64 bits, since a count up to 2^32 times an item size could
        // overflow a 32-bit result.
        return p + uint64_t{length} * (end - p);
    }
    default: return 0;
    }
}

// ==================================================================== value

TDLMSDataType& TDLMSDataType::Assign(const TDLMSDataType& source) {
    // The self check avoids copying a value's containers onto themselves.
    if (&source == this) return *this;
    TypeTag = source.TypeTag;
    Format = source.Format;
    ElementCount = source.ElementCount;
    ElementNames = source.ElementNames;
    Scalar = source.Scalar;
    Bytes = source.Bytes;
    Items = source.Items;
    return *this;
}

// Decoding starts at depth 0, so arrays and structures may nest kMaxNestingDepth levels below the
// top value.
void TDLMSDataType::Decode(TByteView data, size_t& pos) { DecodePlain(data, pos, 0); }

void TDLMSDataType::DecodePlain(TByteView data, size_t& pos, int depth) {
    if (pos >= data.size()) Fail("Decode Error: DLMSDataType");
    const int32_t tag = data[pos++];
    // The tag is stored before its content is checked, so a failed decode leaves the tag it read,
    // except for an unknown tag, which becomes don't-care below.
    TypeTag = tag;
    // The value holds only what is decoded now (besides its format and names).
    if (tag != dtArray && tag != dtStructure) Items.clear();
    // Numbers keep no bytes; strings and dates clear Bytes in their own cases.
    if (ScalarWidth(tag) != 0) Bytes.clear();
    Scalar = 0;
    switch (tag) {
    case dtNullData:
    case dtDontCare:
        Bytes.clear();
        return;
    case dtArray:
    case dtStructure: {
        Bytes.clear();
        // Items are cleared before failing, so a value that is too deep holds no children left
        // over from an earlier decode.
        if (depth >= kMaxNestingDepth) {
            Items.clear();
            Fail("Decode Error: DLMSDataType");
        }
        const uint32_t count = DecodeLength(data, pos);
        // Every item takes at least its tag byte.
        if (count > data.size() - pos) {
            Items.clear();
            Fail("Decode Error: DLMSDataType");
        }
        // Items already there are decoded into again, so a value read again
        // (a profile buffer read anew) reuses its storage.
        if (Items.size() > count) Items.erase(Items.begin() + count, Items.end());
        Items.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            // A new item is appended only when i reaches the current size; the items before it are
            // decoded into again.
            if (i == Items.size()) Items.emplace_back();
            TDLMSDataType& item = Items[i];
            // A reused item may carry a format or element names from an earlier value, so each one
            // is reset to a plain, unnamed value first.
            item.Format = fmtPlain;
            item.ElementCount = 0;
            item.ElementNames = nullptr;
            try {
                item.DecodePlain(data, pos, depth + 1);
            } catch (...) {
                // Keep the items decoded before the failure, drop the rest.
                Items.erase(Items.begin() + i, Items.end());
                throw;
            }
        }
        return;
    }
    case dtBoolean:
        if (pos >= data.size()) Fail("Decode Error: BOOLEAN");
        // Any nonzero content byte reads as 1.
        Scalar = data[pos++] ? 1 : 0;
        return;
    case dtBitString:
        DecodeBitString(*this, data, pos);
        return;
    case dtOctetString:
    case dtVisibleString:
    case dtStringUtf8: {
        Bytes.clear();
        const uint32_t n = DecodeLength(data, pos);
        // The comparison is made against the bytes left, so a length near 2^32 cannot wrap the
        // bounds check.
        if (n > data.size() - pos)
            Fail(tag == dtStringUtf8 ? "Decode Error: UTF8_STRING" : "Decode Error: OCTET_STRING");
        Bytes.assign(data.begin() + pos, data.begin() + pos + n);
        pos += n;
        return;
    }
    case dtDateTime:
    case dtDate:
    case dtTime: {
        Bytes.clear();
        // The content sizes are fixed (12, 5 or 4 bytes) and follow the tag with no length byte.
        const size_t n = tag == dtDateTime ? 12 : tag == dtDate ? 5 : 4;
        if (n > data.size() - pos)
            Fail(tag == dtDateTime ? "Decode Error: DATETIME" : tag == dtDate ? "Decode Error: DATE" : "Decode Error: TIME");
        Bytes.assign(data.begin() + pos, data.begin() + pos + n);
        pos += n;
        return;
    }
    // Generalized time, BCD and compact array are not decoded; each fails with its own message.
    case dtGeneralizedTime: Fail("Decode Error: GENERALIZED_TIME");
    case dtBcd: Fail("Decode Error: BCD");
    case dtCompactArray: Fail("Decode Error: COMPACT_ARRAY");
    default: {
        const int width = ScalarWidth(tag);
        if (width == 0) {
            // An unknown tag leaves the value as don't-care, a tag Encode can write, instead of
            // keeping the tag it cannot handle.
            TypeTag = dtDontCare;
            Fail("Decode Error: DLMSDataType (" + std::to_string(tag) + ")");
        }
        if (static_cast<size_t>(width) > data.size() - pos) Fail("Decode Error: Numeric Failed");
        // Example: a uint16 with bytes 01 2C gives Scalar 300. Signed numbers are stored raw here
        // and are sign-extended only when read through AsInt64.
        Scalar = ReadBigEndian(data, pos, width);
        pos += static_cast<size_t>(width);
        return;
    }
    }
}

// Writes the tag, then the content. Dates and times are written as octet strings with a length
// byte, so a date decoded under its own tag encodes to different bytes.
void TDLMSDataType::Encode(TBytes& out) const {
    switch (TypeTag) {
    case dtNullData:
    case dtDontCare:
        out.push_back(static_cast<uint8_t>(TypeTag));
        return;
    case dtArray:
    case dtStructure:
        out.push_back(static_cast<uint8_t>(TypeTag));
        EncodeLength(out, static_cast<uint32_t>(Items.size()));
        for (const auto& item : Items) item.Encode(out);
        return;
    case dtBoolean:
        out.push_back(dtBoolean);
        // Only the low byte counts: any nonzero value there writes 1.
        out.push_back((Scalar & 0xFF) ? 1 : 0);
        return;
    case dtBitString: {
        const uint32_t bits = static_cast<uint32_t>(Scalar);
        out.push_back(dtBitString);
        EncodeLength(out, bits);
        // The byte count must match the bit count, e.g. 13 bits need 2 bytes; when it does not,
        // out already holds the tag and the length.
        if (Bytes.size() != BitStringBytes(bits)) Fail("Encode Error: BITSTRING");
        out.insert(out.end(), Bytes.begin(), Bytes.end());
        return;
    }
    case dtOctetString:
    case dtVisibleString:
    case dtStringUtf8:
    case dtDateTime:
    case dtDate:
    case dtTime:
        // Dates and times go out as octet strings.
        out.push_back(static_cast<uint8_t>(TypeTag >= dtDateTime ? dtOctetString : TypeTag));
        EncodeLength(out, static_cast<uint32_t>(Bytes.size()));
        out.insert(out.end(), Bytes.begin(), Bytes.end());
        return;
    case dtGeneralizedTime:
        // For this case and the next two, the tag is appended before the failure, so out ends with
        // that tag byte.
        out.push_back(dtGeneralizedTime);
        Fail("Encode Error: GENERALIZED_TIME");
    case dtBcd:
        out.push_back(dtBcd);
        Fail("Encode Error: BCD");
    case dtCompactArray:
        out.push_back(dtCompactArray);
        Fail("Encode Error: COMPACT_ARRAY");
    default: {
        const int width = ScalarWidth(TypeTag);
        // A tag without a width fails before anything is written.
        if (width == 0) Fail("Encode Error: DLMSDataType");
        out.push_back(static_cast<uint8_t>(TypeTag));
        AppendBigEndian(out, Scalar, width);
        return;
    }
    }
}

// ---------------------------------------------------------------- scalar access

int64_t TDLMSDataType::AsInt64() const {
    // Signed tags are sign-extended from their width. Floats are truncated toward zero, with NaN
    // giving 0 and values beyond ±2^63 clamped; e.g. -2.7 gives -2 and 1e19 gives INT64_MAX. Other
    // tags go through AsUInt64 and are reinterpreted, so a uint64 above INT64_MAX reads as
    // negative.
    switch (TypeTag) {
    case dtInt8: case dtInt16: case dtInt32: case dtInt64:
        return SignExtend(Scalar, ScalarWidth(TypeTag));
    case dtFloat32:
    case dtFloat64: {
        const double d = AsDouble();
        if (std::isnan(d)) return 0;
        if (d >= 9.2233720368547758e18) return INT64_MAX;
        if (d <= -9.2233720368547758e18) return INT64_MIN;
        return static_cast<int64_t>(d);
    }
    default:
        return static_cast<int64_t>(AsUInt64());
    }
}

uint64_t TDLMSDataType::AsUInt64() const {
    switch (TypeTag) {
    case dtBoolean: case dtUInt8: case dtEnum: case dtUInt16: case dtUInt32: case dtUInt64:
        // Scalar is masked to the tag's width, so bytes above that width never show.
        return Scalar & WidthMask(ScalarWidth(TypeTag));
    case dtInt8: case dtInt16: case dtInt32: case dtInt64:
    case dtFloat32: case dtFloat64:
        // Signed and float values are reinterpreted from AsInt64, so an int8 holding -1 reads as
        // the largest uint64.
        return static_cast<uint64_t>(AsInt64());
    default:
        // Strings, dates and structures return Scalar as it is, e.g. the bit count of a bit
        // string.
        return Scalar;
    }
}

double TDLMSDataType::AsDouble() const {
    switch (TypeTag) {
    // Floats are kept in Scalar as their bit pattern, not as a number.
    case dtFloat32: return FloatFromBits(static_cast<uint32_t>(Scalar));
    case dtFloat64: return DoubleFromBits(Scalar);
    case dtInt8: case dtInt16: case dtInt32: case dtInt64: return static_cast<double>(AsInt64());
    default: return static_cast<double>(AsUInt64());
    }
}

// ---------------------------------------------------------------- builders

TDLMSDataType TDLMSDataType::Make(int32_t tag) {
    // Only the tag is set; every other field keeps its default.
    TDLMSDataType v;
    v.TypeTag = tag;
    return v;
}

TDLMSDataType TDLMSDataType::Integer(int32_t tag, int64_t value) {
    TDLMSDataType v = Make(tag);
    // The value is masked to the tag's width; a tag without a width keeps all 8 bytes.
    v.Scalar = static_cast<uint64_t>(value) & WidthMask(ScalarWidth(tag) ? ScalarWidth(tag) : 8);
    return v;
}

TDLMSDataType TDLMSDataType::Unsigned(int32_t tag, uint64_t value) {
    TDLMSDataType v = Make(tag);
    v.Scalar = value & WidthMask(ScalarWidth(tag) ? ScalarWidth(tag) : 8);
    return v;
}

TDLMSDataType TDLMSDataType::Boolean(bool value) { return Unsigned(dtBoolean, value ? 1 : 0); }

TDLMSDataType TDLMSDataType::Float32(float value) { return Unsigned(dtFloat32, BitsFromFloat(value)); }

TDLMSDataType TDLMSDataType::Float64(double value) { return Unsigned(dtFloat64, BitsFromDouble(value)); }

TDLMSDataType TDLMSDataType::OctetString(TBytes bytes, int32_t format) {
    TDLMSDataType v = Make(dtOctetString);
    v.Format = format;
    v.Bytes = std::move(bytes);
    return v;
}

TDLMSDataType TDLMSDataType::VisibleString(const std::string& latin1) {
    TDLMSDataType v = Make(dtVisibleString);
    v.Bytes.assign(latin1.begin(), latin1.end());
    return v;
}

// The byte count is not compared with bitCount here; Encode fails when they do not match.
TDLMSDataType TDLMSDataType::BitString(uint32_t bitCount, TBytes bytes) {
    TDLMSDataType v = Make(dtBitString);
    v.Scalar = bitCount;
    v.Bytes = std::move(bytes);
    return v;
}

TDLMSDataType TDLMSDataType::Array(std::vector<TDLMSDataType> items) {
    TDLMSDataType v = Make(dtArray);
    v.Items = std::move(items);
    return v;
}

TDLMSDataType TDLMSDataType::Structure(std::vector<TDLMSDataType> items) {
    TDLMSDataType v = Make(dtStructure);
    v.Items = std::move(items);
    return v;
}

bool operator==(const TDLMSDataType& a, const TDLMSDataType& b) {
    // Format and element names are compared as well, so two values with the same encoding but a
    // different format are unequal.
    return a.TypeTag == b.TypeTag && a.Format == b.Format && a.ElementCount == b.ElementCount &&
           a.ElementNames == b.ElementNames && a.Scalar == b.Scalar && a.Bytes == b.Bytes && a.Items == b.Items;
}

// ==================================================================== typed values

void TNumericValue::Decode(TByteView data, size_t& pos) {
    // Accepts a boolean, an integer, a float, null data or don't-care, and converts it into the
    // range of classTag_; null data and don't-care read as 0. Example: an int16 holding -200 fails
    // for a uint8 target, while a uint16 holding 200 decodes to 200.
    if (pos >= data.size()) Fail(message_);
    const int32_t tag = data[pos];
    // The source value as a signed or unsigned 64-bit number, or a double.
    bool isFloat = false;
    bool isSigned = false;
    double f = 0;
    uint64_t raw = 0;
    int width = 0;
    switch (tag) {
    case dtNullData: case dtDontCare: width = 0; break;
    case dtBoolean: case dtUInt8: case dtEnum: case dtUInt16: case dtUInt32: case dtUInt64:
        width = ScalarWidth(tag);
        break;
    case dtInt8: case dtInt16: case dtInt32: case dtInt64:
        width = ScalarWidth(tag);
        isSigned = true;
        break;
    case dtFloat32: case dtFloat64:
        width = ScalarWidth(tag);
        isFloat = true;
        break;
    default:
        Fail(message_);
    }
    ++pos;
    // The width is checked against the bytes left before any byte is read.
    if (static_cast<size_t>(width) > data.size() - pos) Fail("Decode Error: Numeric Failed");
    raw = width ? ReadBigEndian(data, pos, width) : 0;
    pos += static_cast<size_t>(width);

    // For a boolean target, any nonzero source, including a nonzero float, becomes 1.
    if (classTag_ == dtBoolean) {
        if (isFloat)
            Scalar = (tag == dtFloat32 ? FloatFromBits(static_cast<uint32_t>(raw)) : DoubleFromBits(raw)) != 0 ? 1 : 0;
        else
            Scalar = raw != 0 ? 1 : 0;
        return;
    }

    // Bring the source into (negative, magnitude) and check the target range.
    textcodec::ParsedInteger v;
    if (isFloat) {
        f = tag == dtFloat32 ? FloatFromBits(static_cast<uint32_t>(raw)) : DoubleFromBits(raw);
        // The float is truncated first, so -0.5 becomes -0; that is not below 0, so it reads as
        // magnitude 0 and not as negative.
        f = std::trunc(f);
        // The bounds are 2^64 and -2^63, the widest magnitudes the unsigned and signed conversions
        // below can hold.
        if (!std::isfinite(f) || f >= 18446744073709551616.0 || f < -9223372036854775808.0) Fail(message_);
        v.negative = f < 0;
        v.magnitude = v.negative ? static_cast<uint64_t>(-f) : static_cast<uint64_t>(f);
    } else if (isSigned) {
        const int64_t s = SignExtend(raw, width);
        v.negative = s < 0;
        // The negation is done in unsigned arithmetic, so INT64_MIN gives its magnitude 2^63
        // without overflowing.
        v.magnitude = v.negative ? uint64_t(0) - static_cast<uint64_t>(s) : static_cast<uint64_t>(s);
    } else {
        v.magnitude = raw;
    }
    IntRange r{};
    IntegerRange(classTag_, r);
    const int target = ScalarWidth(classTag_);
    if (r.isSigned) {
        if (!textcodec::FitsSigned(v, r.min, r.max)) Fail(message_);
        // The result is stored masked to the target width, e.g. -1 into a 16-bit target keeps
        // 0xFFFF.
        Scalar = static_cast<uint64_t>(textcodec::AsSigned(v)) & WidthMask(target);
    } else {
        if (!textcodec::FitsUnsigned(v, r.umax)) Fail(message_);
        Scalar = v.negative ? 0 : v.magnitude;
    }
}

void TBITSTRING::Decode(TByteView data, size_t& pos) {
    // Unlike the string family, a bit string must carry its own tag; null data is not accepted.
    if (pos >= data.size() || data[pos] != dtBitString) Fail("Decode Error: BITSTRING");
    ++pos;
    DecodeBitString(*this, data, pos);
}

namespace {

// The start of the string and date-time families: the bytes cleared, and
// true (past the tag) when null data or don't-care stands for no value.
bool DecodeNoValue(TDLMSDataType& v, TByteView data, size_t& pos, const char* message) {
    // Bytes is cleared first, so both an absent value and a failure leave the value empty.
    v.Bytes.clear();
    if (pos >= data.size()) Fail(message);
    if (data[pos] != dtNullData && data[pos] != dtDontCare) return false;
    // Only the one null or don't-care byte is consumed.
    ++pos;
    return true;
}

void DecodeStringFamily(TDLMSDataType& v, TByteView data, size_t& pos, const char* message) {
    if (DecodeNoValue(v, data, pos, message)) return;
    const uint8_t tag = data[pos];
    // Either string tag is accepted, whichever class is decoding.
    if (tag != dtOctetString && tag != dtVisibleString) Fail(message);
    ++pos;
    const uint32_t n = DecodeLength(data, pos);
    if (n > data.size() - pos) Fail(message);
    v.Bytes.assign(data.begin() + pos, data.begin() + pos + n);
    pos += n;
}

// ownTag is the class's own tag (dtDateTime, dtDate or dtTime), not TypeTag: an Assign may
// have given the value another tag, and the class still reads its own size.
void DecodeDateFamily(TDLMSDataType& v, TByteView data, size_t& pos, int32_t ownTag, size_t n,
                      const char* message) {
    if (DecodeNoValue(v, data, pos, message)) return;
    const uint8_t tag = data[pos];
    if (tag == dtOctetString) {
        ++pos;
        // The octet-string form must announce exactly the class's own size, e.g. a length of 5 for
        // a date.
        if (DecodeLength(data, pos) != n) Fail(message);
    } else if (tag == ownTag) {
        ++pos;
    } else {
        Fail(message);
    }
    if (n > data.size() - pos) Fail(message);
    v.Bytes.assign(data.begin() + pos, data.begin() + pos + n);
    pos += n;
}

}  // namespace

void TOCTET_STRING::Decode(TByteView data, size_t& pos) {
    DecodeStringFamily(*this, data, pos, "Decode Error: OCTET_STRING");
}

void TVISIBLE_STRING::Decode(TByteView data, size_t& pos) {
    DecodeStringFamily(*this, data, pos, "Decode Error: VISIBLE_STRING");
}

void TDATETIME::Decode(TByteView data, size_t& pos) {
    DecodeDateFamily(*this, data, pos, dtDateTime, 12, "Decode Error: DATETIME");
}

void TDATE::Decode(TByteView data, size_t& pos) { DecodeDateFamily(*this, data, pos, dtDate, 5, "Decode Error: DATE"); }

void TTIME::Decode(TByteView data, size_t& pos) { DecodeDateFamily(*this, data, pos, dtTime, 4, "Decode Error: TIME"); }

// Tags without a typed class get a plain value carrying that tag.
std::unique_ptr<TDLMSDataType> MakeTypedValue(uint8_t tag) {
    switch (tag) {
        case dtArray: return std::make_unique<TARRAY>();
        case dtStructure: return std::make_unique<TSTRUCTURE>();
        case dtBoolean: return std::make_unique<TBOOLEAN>();
        case dtBitString: return std::make_unique<TBITSTRING>();
        case dtUInt32: return std::make_unique<TUINT32>();
        case dtOctetString: return std::make_unique<TOCTET_STRING>();
        case dtVisibleString: return std::make_unique<TVISIBLE_STRING>();
        case dtInt8: return std::make_unique<TINT8>();
        case dtInt16: return std::make_unique<TINT16>();
        case dtUInt8: return std::make_unique<TUINT8>();
        case dtUInt16: return std::make_unique<TUINT16>();
        case dtUInt64: return std::make_unique<TUINT64>();
        case dtEnum: return std::make_unique<TENUM>();
        case dtDateTime: return std::make_unique<TDATETIME>();
        case dtDate: return std::make_unique<TDATE>();
        case dtTime: return std::make_unique<TTIME>();
        default: break;
    }
    auto value = std::make_unique<TDLMSDataType>();
    value->TypeTag = tag;
    return value;
}
