#include "Dlms_data_type.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "Logical_name.h"
#include "Model_text.h"
#include "Text_codec.h"

namespace {

[[noreturn]] void Fail(const std::string& message) { throw Exception(message); }

// Width in bytes of the scalar types, 0 for the others.
int ScalarWidth(int32_t tag) {
    switch (tag) {
    case dtBoolean: case dtInt8: case dtUInt8: case dtEnum: return 1;
    case dtInt16: case dtUInt16: return 2;
    case dtInt32: case dtUInt32: case dtFloat32: return 4;
    case dtInt64: case dtUInt64: case dtFloat64: return 8;
    default: return 0;
    }
}

uint64_t WidthMask(int width) { return width >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * width)) - 1; }

uint64_t ReadBigEndian(TByteView data, size_t pos, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | data[pos + i];
    return v;
}

void AppendBigEndian(TBytes& out, uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int64_t SignExtend(uint64_t v, int width) {
    if (width >= 8) return static_cast<int64_t>(v);
    const unsigned bits = 8u * static_cast<unsigned>(width);
    const uint64_t sign = uint64_t(1) << (bits - 1);
    v &= WidthMask(width);
    return static_cast<int64_t>((v ^ sign) - sign);
}

float FloatFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }
double DoubleFromBits(uint64_t bits) { return std::bit_cast<double>(bits); }
uint32_t BitsFromFloat(float f) { return std::bit_cast<uint32_t>(f); }
uint64_t BitsFromDouble(double d) { return std::bit_cast<uint64_t>(d); }

// Bytes needed for a bit string of the given number of bits.
uint64_t BitStringBytes(uint64_t bits) { return bits / 8 + (bits % 8 ? 1 : 0); }

// Moves pos past the content (behind its tag) of a value that is no array
// or structure, as DecodePlain reads it; false when the bytes do not hold it.
bool SkipContent(int32_t tag, TByteView data, size_t& pos) {
    uint64_t n = 0;
    switch (tag) {
    case dtNullData:
    case dtDontCare: return true;
    case dtBitString:
    case dtOctetString:
    case dtVisibleString:
    case dtStringUtf8: {
        uint32_t length = 0;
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
    default:
        n = static_cast<uint64_t>(ScalarWidth(tag));
        if (n == 0) return false;
    }
    if (n > data.size() - pos) return false;
    pos += n;
    return true;
}

std::string TwoDigits(unsigned v) {
    std::string s;
    s.push_back(static_cast<char>('0' + (v / 10) % 10));
    s.push_back(static_cast<char>('0' + v % 10));
    return s;
}

// ---------------------------------------------------------------- floats

std::string FormatFloat(double v, int precision) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    if (v == 0) return "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1);
    std::string sci(buf, res.ptr);
    // sci: [-]d[.ddd]e[+-]xx
    std::string out;
    size_t i = 0;
    if (sci[0] == '-') {
        out.push_back('-');
        i = 1;
    }
    size_t e = sci.find('e');
    std::string digits;
    for (size_t k = i; k < e; ++k)
        if (sci[k] != '.') digits.push_back(sci[k]);
    int exp = std::stoi(sci.substr(e + 1));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const std::string sep = GetDecimalSeparator();
    if (exp >= precision || std::fabs(v) < 0.00001) {
        out += digits[0];
        if (digits.size() > 1) out += sep + digits.substr(1);
        out += 'E';
        if (exp < 0) out += '-';
        out += std::to_string(exp < 0 ? -exp : exp);
    } else if (exp >= 0) {
        size_t intDigits = static_cast<size_t>(exp) + 1;
        if (digits.size() <= intDigits) {
            out += digits + std::string(intDigits - digits.size(), '0');
        } else {
            out += digits.substr(0, intDigits) + sep + digits.substr(intDigits);
        }
    } else {
        out += "0" + sep + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    }
    return out;
}

std::string IntegerConversionError(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}
std::string FloatConversionError(const std::string& text) {
    return "'" + text + "' is not a valid floating point value";
}

// Decimal text in the locale's form (or with a point) to a double.
double ParseFloatText(const std::string& text) {
    std::string t(textcodec::Trim(text));
    const std::string sep = GetDecimalSeparator();
    if (sep != ".") {
        const size_t at = t.find(sep);
        if (at != std::string::npos) t = textcodec::Concat(std::string_view(t).substr(0, at), ".",
                                                           std::string_view(t).substr(at + sep.size()));
    }
    double v = 0;
    const char* b = t.data();
    const char* e = b + t.size();
    if (b != e && *b == '+') ++b;
    auto res = std::from_chars(b, e, v, std::chars_format::general);
    if (t.empty() || res.ec != std::errc() || res.ptr != e) Fail(FloatConversionError(text));
    return v;
}

// ---------------------------------------------------------------- byte lists

// "<d,d,...>" with decimal numbers 0..255, or "[hh...]" with hex pairs. Other
// texts are no byte list.
bool ParseByteList(const std::string& s, TBytes& out) {
    out.clear();
    const size_t n = s.size();
    if (n >= 2 && s.front() == '<' && s.back() == '>') {
        bool ok = true;
        unsigned value = 0;
        bool haveDigit = false;
        for (size_t i = 1; i < n && ok; ++i) {
            char c = s[i];
            if (c >= '0' && c <= '9') {
                value = value * 10 + static_cast<unsigned>(c - '0');
                haveDigit = true;
                if (value > 255) ok = false;
            } else if (c == ',' || c == '>') {
                if (!haveDigit || (c == '>' && i != n - 1)) {
                    ok = false;
                } else {
                    out.push_back(static_cast<uint8_t>(value));
                    value = 0;
                    haveDigit = false;
                }
            } else {
                ok = false;
            }
        }
        if (ok) return true;
        out.clear();
    }
    if (n >= 2 && s.front() == '[' && s.back() == ']' && (n - 2) % 2 == 0) {
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        for (size_t i = 1; i + 1 < n; i += 2) {
            int hi = hex(s[i]);
            int lo = hex(s[i + 1]);
            if (hi < 0 || lo < 0) {
                out.clear();
                return false;
            }
            out.push_back(static_cast<uint8_t>(hi * 16 + lo));
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- dates

std::string DayText(uint8_t v) {
    if (v == 0xFF) return "xx";
    if (v == 0xFE) return "-1";
    if (v == 0xFD) return "-2";
    if (v >= 1 && v <= 31) return TwoDigits(v);
    return "??";
}
std::string MonthText(uint8_t v) {
    if (v == 0xFF) return "xx";
    if (v == 0xFE) return "SS";
    if (v == 0xFD) return "WS";
    if (v >= 1 && v <= 12) return TwoDigits(v);
    return "??";
}
std::string RangeText(uint8_t v, unsigned max) {
    if (v == 0xFF) return "xx";
    if (v <= max) return TwoDigits(v);
    return "??";
}
std::string DateText(const uint8_t* b) {
    std::string s = DayText(b[3]) + "." + MonthText(b[2]) + ".";
    if (b[0] == 0xFF && b[1] == 0xFF)
        s += "xxxx";
    else
        s += std::to_string((unsigned(b[0]) << 8) | b[1]);
    s += " ";
    if (b[4] == 0xFF)
        s += "xx";
    else if (b[4] >= 1 && b[4] <= 7)
        s += GetWeekdayName(b[4] - 1);
    else
        s += "??";
    return s;
}
std::string TimeText(const uint8_t* b) {
    std::string s = textcodec::Concat(RangeText(b[0], 23), ":", RangeText(b[1], 59), ":", RangeText(b[2], 59));
    if (b[3] != 0xFF) {
        s += ':';
        s += RangeText(b[3], 99);
    }
    return s;
}

std::string SummerLetter() { return ModelText("Common/SummerSeasonLetter", "S"); }
std::string WinterLetter() { return ModelText("Common/WinterSeasonLetter", "W"); }

// Parser of typed dates and times over the prepared text (trimmed, " \n"
// appended).
class DateTimeParser {
public:
    explicit DateTimeParser(const std::string& text) {
        s_ = textcodec::DecodeUtf8(textcodec::Trim(text));
        s_ += U" \n";
    }

    bool Date(uint8_t out[5]) {
        int day, month, year;
        if (!Field(kDay, day) || !Expect('.') || !Field(kMonth, month) || !Expect('.') || !Field(kYear, year))
            return false;
        if (!Blanks()) return false;
        int wd = ParseWeekday(s_, p_);
        if (wd < 0) return false;
        out[0] = static_cast<uint8_t>(year >> 8);
        out[1] = static_cast<uint8_t>(year);
        out[2] = static_cast<uint8_t>(month);
        out[3] = static_cast<uint8_t>(day);
        out[4] = static_cast<uint8_t>(wd);
        return true;
    }

    bool Time(uint8_t out[4]) {
        int hour, minute, second = 0xFF, hundredths = 0xFF;
        if (!Field(kHour, hour) || !Expect(':') || !Field(kMinSec, minute)) return false;
        if (At(p_) == ':') {
            ++p_;
            if (!Field(kMinSec, second)) return false;
            if (At(p_) == ':') {
                ++p_;
                if (!Field(kHundredths, hundredths)) return false;
            }
        }
        if (!Blanks()) return false;
        out[0] = static_cast<uint8_t>(hour);
        out[1] = static_cast<uint8_t>(minute);
        out[2] = static_cast<uint8_t>(second);
        out[3] = static_cast<uint8_t>(hundredths);
        return true;
    }

    // Optional "[S]" or "[W]" followed by a blank: 0x80, 0x00; none: 0xFF.
    bool Season(uint8_t& status) {
        status = 0xFF;
        if (At(p_) != '[') return true;
        char32_t letter = textcodec::UpperCase(At(p_ + 1));
        if (At(p_ + 2) != ']' || At(p_ + 3) != ' ') return false;
        std::u32string summer = textcodec::UpperCase(textcodec::DecodeUtf8(SummerLetter()));
        std::u32string winter = textcodec::UpperCase(textcodec::DecodeUtf8(WinterLetter()));
        if (!summer.empty() && letter == summer[0])
            status = 0x80;
        else if (!winter.empty() && letter == winter[0])
            status = 0x00;
        else
            return false;
        p_ += 3;
        return Blanks();
    }

    // Blanks, then the end mark and nothing else.
    bool End() {
        while (At(p_) == ' ') ++p_;
        return At(p_) == '\n' && p_ + 1 == s_.size();
    }

private:
    enum Kind { kDay, kMonth, kYear, kHour, kMinSec, kHundredths };

    char32_t At(size_t i) const { return i < s_.size() ? s_[i] : 0; }

    bool Expect(char32_t c) {
        if (At(p_) != c) return false;
        ++p_;
        return true;
    }
    // At least one blank, then any blanks.
    bool Blanks() {
        if (At(p_) != ' ') return false;
        while (At(p_) == ' ') ++p_;
        return true;
    }

    bool Field(Kind kind, int& value) {
        char32_t c = At(p_);
        if (c == 'x' || c == '?') {
            while (At(p_) == 'x' || At(p_) == '?') ++p_;
            value = kind == kYear ? 0xFFFF : 0xFF;
            return true;
        }
        if (kind == kDay && c == '-') {
            char32_t d = At(p_ + 1);
            if (d != '1' && d != '2') return false;
            value = d == '1' ? 0xFE : 0xFD;
            p_ += 2;
            return true;
        }
        if (c < '0' || c > '9') return false;
        uint32_t v = 0;
        while (At(p_) >= '0' && At(p_) <= '9') {
            v = v * 10 + static_cast<uint32_t>(At(p_) - '0');
            if (kind == kYear)
                v &= 0xFFFF;  // the low 16 bits of the number count
            else if (v > 100000)
                v = 100000;  // far out of range either way
            ++p_;
        }
        value = static_cast<int>(v);
        switch (kind) {
        case kDay: return (value >= 1 && value <= 31) || (value >= 253 && value <= 255);
        case kMonth: return (value >= 1 && value <= 12) || value == 255;
        case kYear: return true;
        case kHour: return value <= 23 || value == 255;
        case kMinSec: return value <= 59 || value == 255;
        case kHundredths: return value <= 99 || value == 255;
        }
        return false;
    }

    std::u32string s_;
    size_t p_ = 0;
};

// ---------------------------------------------------------------- integers from text

struct IntRange {
    bool isSigned;
    int64_t min;
    int64_t max;
    uint64_t umax;
    const char* message;
};

bool IntegerRange(int32_t tag, IntRange& r) {
    switch (tag) {
    case dtInt8: r = {true, INT8_MIN, INT8_MAX, 0, "Parse Error: INT8"}; return true;
    case dtInt16: r = {true, INT16_MIN, INT16_MAX, 0, "Parse Error: INT16"}; return true;
    case dtInt32: r = {true, INT32_MIN, INT32_MAX, 0, "Parse Error: INT32"}; return true;
    case dtInt64: r = {true, INT64_MIN, INT64_MAX, 0, "Parse Error: INT64"}; return true;
    case dtUInt8: r = {false, 0, 0, UINT8_MAX, "Parse Error: UINT8"}; return true;
    case dtUInt16: r = {false, 0, 0, UINT16_MAX, "Parse Error: UINT16"}; return true;
    case dtUInt32: r = {false, 0, 0, UINT32_MAX, "Parse Error: UINT32"}; return true;
    case dtUInt64: r = {false, 0, 0, UINT64_MAX, "Parse Error: UINT64"}; return true;
    case dtEnum: r = {false, 0, 0, UINT8_MAX, "Parse Error: ENUM"}; return true;
    default: return false;
    }
}

}  // namespace

// ==================================================================== length

uint32_t DecodeLength(TByteView data, size_t& pos) {
    if (pos >= data.size()) Fail("Decode Error: Object Count");
    uint8_t b = data[pos++];
    if (b <= 0x80) return b;
    unsigned n = b - 0x80u;
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (pos >= data.size()) Fail("Decode Error: Object Count");
        v = (v << 8) | data[pos++];
        if (v > UINT32_MAX) Fail("Decode Error: Object Count");
    }
    return static_cast<uint32_t>(v);
}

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

void SkipValues(TByteView data, size_t& pos, uint32_t count, int depth) {
    for (uint32_t i = 0; i < count; ++i) {
        TDLMSDataType surplus;
        surplus.DecodePlain(data, pos, depth);
    }
}

bool SkipValue(TByteView data, size_t& pos) {
    size_t p = pos;
    // Values still to read at each open level; level 0 holds the value itself,
    // and an array or structure read at level L nests L deep.
    uint32_t left[kMaxNestingDepth + 1];
    int level = 0;
    left[0] = 1;
    while (level >= 0) {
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
        if (level >= kMaxNestingDepth) return false;
        uint32_t count = 0;
        try {
            count = DecodeLength(data, p);
        } catch (const Exception&) {
            return false;
        }
        if (count > data.size() - p) return false;
        left[++level] = count;
    }
    pos = p;
    return true;
}

uint64_t AnnouncedValueSize(TByteView data) {
    size_t p = 0;
    if (SkipValue(data, p)) return p;
    if (data.empty()) return 0;
    p = 1;
    uint32_t length = 0;
    try {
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
        return p + uint64_t{length} * (end - p);
    }
    default: return 0;
    }
}

// ==================================================================== value

TDLMSDataType& TDLMSDataType::Assign(const TDLMSDataType& source) {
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

void TDLMSDataType::Decode(TByteView data, size_t& pos) { DecodePlain(data, pos, 0); }

void TDLMSDataType::DecodePlain(TByteView data, size_t& pos, int depth) {
    if (pos >= data.size()) Fail("Decode Error: DLMSDataType");
    const int32_t tag = data[pos++];
    TypeTag = tag;
    // The value holds only what is decoded now (besides its format and names).
    if (tag != dtArray && tag != dtStructure) Items.clear();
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
            if (i == Items.size()) Items.emplace_back();
            TDLMSDataType& item = Items[i];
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
        Scalar = data[pos++] ? 1 : 0;
        return;
    case dtBitString: {
        Bytes.clear();
        const uint32_t bits = DecodeLength(data, pos);
        Scalar = bits;
        const uint64_t n = BitStringBytes(bits);
        if (n > data.size() - pos) Fail("Decode Error: BITSTRING");
        Bytes.assign(data.begin() + pos, data.begin() + pos + n);
        pos += n;
        return;
    }
    case dtOctetString:
    case dtVisibleString:
    case dtStringUtf8: {
        Bytes.clear();
        const uint32_t n = DecodeLength(data, pos);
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
        const size_t n = tag == dtDateTime ? 12 : tag == dtDate ? 5 : 4;
        if (n > data.size() - pos)
            Fail(tag == dtDateTime ? "Decode Error: DATETIME" : tag == dtDate ? "Decode Error: DATE" : "Decode Error: TIME");
        Bytes.assign(data.begin() + pos, data.begin() + pos + n);
        pos += n;
        return;
    }
    case dtGeneralizedTime: Fail("Decode Error: GENERALIZED_TIME");
    case dtBcd: Fail("Decode Error: BCD");
    case dtCompactArray: Fail("Decode Error: COMPACT_ARRAY");
    default: {
        const int width = ScalarWidth(tag);
        if (width == 0) {
            TypeTag = dtDontCare;
            Fail("Decode Error: DLMSDataType (" + std::to_string(tag) + ")");
        }
        if (static_cast<size_t>(width) > data.size() - pos) Fail("Decode Error: Numeric Failed");
        Scalar = ReadBigEndian(data, pos, width);
        pos += static_cast<size_t>(width);
        return;
    }
    }
}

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
        out.push_back((Scalar & 0xFF) ? 1 : 0);
        return;
    case dtBitString: {
        const uint32_t bits = static_cast<uint32_t>(Scalar);
        out.push_back(dtBitString);
        EncodeLength(out, bits);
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
        if (width == 0) Fail("Encode Error: DLMSDataType");
        out.push_back(static_cast<uint8_t>(TypeTag));
        AppendBigEndian(out, Scalar, width);
        return;
    }
    }
}

std::string TDLMSDataType::ToText() const {
    switch (TypeTag) {
    case dtNullData:
        return "\u00AD";  // soft hyphen
    case dtArray:
    case dtStructure: {
        std::string s(1, TypeTag == dtArray ? '[' : '{');
        for (size_t i = 0; i < Items.size(); ++i) {
            if (i) s += ", ";
            s += Items[i].ToText();
        }
        s += TypeTag == dtArray ? ']' : '}';
        return s;
    }
    case dtBoolean:
        return (Scalar & 0xFF) ? "true" : "false";
    case dtBitString: {
        std::string s;
        for (size_t i = 0; i < Bytes.size(); ++i) {
            if (i) s += '.';
            for (int bit = 7; bit >= 0; --bit) s += ((Bytes[i] >> bit) & 1) ? '1' : '0';
        }
        return s;
    }
    case dtInt8: case dtInt16: case dtInt32: case dtInt64:
        return std::to_string(AsInt64());
    case dtUInt8: case dtUInt16: case dtUInt32: case dtUInt64: case dtEnum:
        return std::to_string(AsUInt64());
    case dtFloat32:
        return FormatFloat(FloatFromBits(static_cast<uint32_t>(Scalar)), 7);
    case dtFloat64:
        return FormatFloat(DoubleFromBits(Scalar), 15);
    case dtOctetString: {
        if (Format == fmtLogicalName && Bytes.size() == 6) return LogicalNameToStr(Bytes.data());
        bool printable = true;
        for (uint8_t b : Bytes)
            if (b < 32 || b == 127) printable = false;
        if (printable) return textcodec::Latin1ToUtf8(Bytes.data(), Bytes.size());
        std::string s = "<";
        for (size_t i = 0; i < Bytes.size(); ++i) {
            if (i) s += ',';
            s += std::to_string(Bytes[i]);
        }
        return s + ">";
    }
    case dtVisibleString: {
        size_t n = 0;
        while (n < Bytes.size() && Bytes[n] != 0) ++n;
        return textcodec::Latin1ToUtf8(Bytes.data(), n);
    }
    case dtStringUtf8:
        return textcodec::SanitizeUtf8(Bytes.data(), Bytes.size());
    case dtGeneralizedTime: Fail("UnicodeString Error: GENERALIZED_TIME");
    case dtBcd: Fail("UnicodeString Error: BCD");
    case dtCompactArray: Fail("UnicodeString Error: COMPACT_ARRAY");
    case dtDateTime:
    case dtDate:
    case dtTime:
        return DateTimeText(TypeTag, Bytes);
    case dtDontCare:
        return "??";
    default:
        return "???";
    }
}

std::string DateTimeText(int32_t tag, const TBytes& b) {
    switch (tag) {
    case dtDate:
        return b.size() == 5 ? DateText(b.data()) : "?";
    case dtTime:
        return b.size() == 4 ? TimeText(b.data()) : "?";
    case dtDateTime: {
        if (b.size() != 12) return "?";
        std::string s = DateText(b.data()) + " " + TimeText(b.data() + 5);
        const uint8_t status = b[11];
        if (status != 0xFF) {
            if (status & 0x0F) s += " ?";
            s += " [" + ((status & 0x80) ? SummerLetter() : WinterLetter()) + "]";
        }
        return s;
    }
    default:
        return "?";
    }
}

std::string TDLMSDataType::GetElementName(int index) const {
    if (index < 0 || index >= ElementCount || !ElementNames || !ElementNames[index]) return std::string();
    return ElementNames[index];
}

int TDLMSDataType::SetBytesFromText(const std::string& text) {
    const std::string s = textcodec::Utf8ToLatin1(text);
    Bytes.clear();
    if (s.empty()) return 0;
    if (!ParseByteList(s, Bytes)) Bytes.assign(s.begin(), s.end());
    return static_cast<int>(Bytes.size());
}

void TDLMSDataType::FromText(const std::string& text) {
    switch (TypeTag) {
    case dtNullData: Fail("Parse Error: NULLDATA");
    case dtArray: Fail("Parse Error: ARRAY");
    case dtStructure: Fail("Parse Error: STRUCTURE");
    case dtBitString: Fail("Parse Error: BITSTRING");
    case dtGeneralizedTime: Fail("Parse Error: GENERALIZED_TIME");
    case dtBcd: Fail("Parse Error: BCD");
    case dtCompactArray: Fail("Parse Error: COMPACT_ARRAY");
    case dtDontCare: Fail("Parse Error: DONTCARE");
    case dtBoolean: {
        std::string t(textcodec::Trim(text));
        std::string lower;
        for (char c : t) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (lower == "false") {
            Scalar = 0;
        } else if (lower == "true") {
            Scalar = 1;
        } else {
            // The integer conversion of a typed integer: signed 32-bit.
            textcodec::ParsedInteger v;
            if (!textcodec::ParseDecimal(t, v) || !textcodec::FitsSigned(v, INT32_MIN, INT32_MAX))
                Fail(IntegerConversionError(t));
            Scalar = v.magnitude != 0 ? 1 : 0;
        }
        return;
    }
    case dtInt8: case dtInt16: case dtInt32: case dtInt64:
    case dtUInt8: case dtUInt16: case dtUInt32: case dtUInt64: case dtEnum: {
        IntRange r{};
        IntegerRange(TypeTag, r);
        const std::string t(textcodec::Trim(text));
        textcodec::ParsedInteger v;
        if (!textcodec::ParseDecimal(t, v)) {
            // A sign and digits only, but beyond 64 bits: out of the type's range.
            size_t first = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
            bool digitsOnly = t.size() > first;
            for (size_t i = first; i < t.size(); ++i)
                if (t[i] < '0' || t[i] > '9') digitsOnly = false;
            Fail(digitsOnly ? std::string(r.message) : IntegerConversionError(t));
        }
        const int width = ScalarWidth(TypeTag);
        if (r.isSigned) {
            if (!textcodec::FitsSigned(v, r.min, r.max)) Fail(r.message);
            Scalar = static_cast<uint64_t>(textcodec::AsSigned(v)) & WidthMask(width);
        } else {
            if (!textcodec::FitsUnsigned(v, r.umax)) Fail(r.message);
            Scalar = v.negative ? 0 : v.magnitude;
        }
        return;
    }
    case dtFloat32: {
        const double d = ParseFloatText(text);
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
            Fail(FloatConversionError(text));
        Scalar = BitsFromFloat(static_cast<float>(d));
        return;
    }
    case dtFloat64:
        Scalar = BitsFromDouble(ParseFloatText(text));
        return;
    case dtOctetString:
        SetBytesFromText(text);
        return;
    case dtVisibleString:
        Bytes.clear();
        for (char32_t cp : textcodec::DecodeUtf8(text)) Bytes.push_back(static_cast<uint8_t>(cp & 0xFF));
        return;
    case dtStringUtf8:
        Bytes.assign(text.begin(), text.end());
        return;
    case dtDateTime:
    case dtDate:
    case dtTime: {
        const size_t n = TypeTag == dtDateTime ? 12 : TypeTag == dtDate ? 5 : 4;
        const char* message = TypeTag == dtDateTime ? "Parse Error: DATETIME"
                              : TypeTag == dtDate   ? "Parse Error: DATE"
                                                    : "Parse Error: TIME";
        // Raw bytes only in the explicit list forms; any other text is read
        // field by field, so a short text such as "9:30" is a time.
        TBytes list;
        if (ParseByteList(textcodec::Utf8ToLatin1(text), list)) {
            if (list.size() != n) Fail(message);
            Bytes = std::move(list);
            return;
        }
        DateTimeParser p(text);
        uint8_t b[12];
        bool ok;
        if (TypeTag == dtDate) {
            ok = p.Date(b) && p.End();
        } else if (TypeTag == dtTime) {
            ok = p.Time(b) && p.End();
        } else {
            uint8_t status = 0xFF;
            ok = p.Date(b) && p.Time(b + 5) && p.Season(status) && p.End();
            b[9] = 0x80;
            b[10] = 0x00;
            b[11] = status;
        }
        if (!ok) Fail(message);
        Bytes.assign(b, b + n);
        return;
    }
    default:
        TypeTag = dtDontCare;
        Fail("Parse Error: DLMSDataType");
    }
}

// ---------------------------------------------------------------- scalar access

int64_t TDLMSDataType::AsInt64() const {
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
        return Scalar & WidthMask(ScalarWidth(TypeTag));
    case dtInt8: case dtInt16: case dtInt32: case dtInt64:
    case dtFloat32: case dtFloat64:
        return static_cast<uint64_t>(AsInt64());
    default:
        return Scalar;
    }
}

double TDLMSDataType::AsDouble() const {
    switch (TypeTag) {
    case dtFloat32: return FloatFromBits(static_cast<uint32_t>(Scalar));
    case dtFloat64: return DoubleFromBits(Scalar);
    case dtInt8: case dtInt16: case dtInt32: case dtInt64: return static_cast<double>(AsInt64());
    default: return static_cast<double>(AsUInt64());
    }
}

bool TDLMSDataType::IsSignedInteger() const {
    return TypeTag == dtInt8 || TypeTag == dtInt16 || TypeTag == dtInt32 || TypeTag == dtInt64;
}

bool TDLMSDataType::IsUnsignedInteger() const {
    return TypeTag == dtUInt8 || TypeTag == dtUInt16 || TypeTag == dtUInt32 || TypeTag == dtUInt64 ||
           TypeTag == dtEnum || TypeTag == dtBoolean;
}

// ---------------------------------------------------------------- builders

TDLMSDataType TDLMSDataType::Make(int32_t tag) {
    TDLMSDataType v;
    v.TypeTag = tag;
    return v;
}

TDLMSDataType TDLMSDataType::Integer(int32_t tag, int64_t value) {
    TDLMSDataType v = Make(tag);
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
    return a.TypeTag == b.TypeTag && a.Format == b.Format && a.ElementCount == b.ElementCount &&
           a.ElementNames == b.ElementNames && a.Scalar == b.Scalar && a.Bytes == b.Bytes && a.Items == b.Items;
}

// ==================================================================== typed values

void TNumericValue::Decode(TByteView data, size_t& pos) {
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
    if (static_cast<size_t>(width) > data.size() - pos) Fail("Decode Error: Numeric Failed");
    raw = width ? ReadBigEndian(data, pos, width) : 0;
    pos += static_cast<size_t>(width);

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
        f = std::trunc(f);
        if (!std::isfinite(f) || f >= 18446744073709551616.0 || f < -9223372036854775808.0) Fail(message_);
        v.negative = f < 0;
        v.magnitude = v.negative ? static_cast<uint64_t>(-f) : static_cast<uint64_t>(f);
    } else if (isSigned) {
        const int64_t s = SignExtend(raw, width);
        v.negative = s < 0;
        v.magnitude = v.negative ? uint64_t(0) - static_cast<uint64_t>(s) : static_cast<uint64_t>(s);
    } else {
        v.magnitude = raw;
    }
    IntRange r{};
    IntegerRange(classTag_, r);
    const int target = ScalarWidth(classTag_);
    if (r.isSigned) {
        if (!textcodec::FitsSigned(v, r.min, r.max)) Fail(message_);
        Scalar = static_cast<uint64_t>(textcodec::AsSigned(v)) & WidthMask(target);
    } else {
        if (!textcodec::FitsUnsigned(v, r.umax)) Fail(message_);
        Scalar = v.negative ? 0 : v.magnitude;
    }
}

void TBITSTRING::Decode(TByteView data, size_t& pos) {
    if (pos >= data.size() || data[pos] != dtBitString) Fail("Decode Error: BITSTRING");
    ++pos;
    Bytes.clear();
    const uint32_t bits = DecodeLength(data, pos);
    Scalar = bits;
    const uint64_t n = BitStringBytes(bits);
    if (n > data.size() - pos) Fail("Decode Error: BITSTRING");
    Bytes.assign(data.begin() + pos, data.begin() + pos + n);
    pos += n;
}

namespace {

void DecodeStringFamily(TDLMSDataType& v, TByteView data, size_t& pos, const char* message) {
    v.Bytes.clear();
    if (pos >= data.size()) Fail(message);
    const uint8_t tag = data[pos];
    if (tag == dtNullData || tag == dtDontCare) {
        ++pos;
        return;
    }
    if (tag != dtOctetString && tag != dtVisibleString) Fail(message);
    ++pos;
    const uint32_t n = DecodeLength(data, pos);
    if (n > data.size() - pos) Fail(message);
    v.Bytes.assign(data.begin() + pos, data.begin() + pos + n);
    pos += n;
}

// ownTag is the class's own tag (25, 26 or 27), not TypeTag: an Assign may
// have given the value another tag, and the class still reads its own size.
void DecodeDateFamily(TDLMSDataType& v, TByteView data, size_t& pos, int32_t ownTag, size_t n,
                      const char* message) {
    v.Bytes.clear();
    if (pos >= data.size()) Fail(message);
    const uint8_t tag = data[pos];
    if (tag == dtNullData || tag == dtDontCare) {
        ++pos;
        return;
    }
    if (tag == dtOctetString) {
        ++pos;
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

bool ParseByteListText(const std::string& text, TBytes& out) {
    return ParseByteList(textcodec::Utf8ToLatin1(text), out);
}

// ==================================================================== weekdays

int ParseWeekday(const std::u32string& s, size_t& pos) {
    auto at = [&](size_t i) -> char32_t { return i < s.size() ? s[i] : 0; };
    auto unspecified = [](char32_t c) { return c == 'x' || c == '?'; };
    if (unspecified(at(pos)) && unspecified(at(pos + 1)) && at(pos + 2) == ' ') {
        pos += 2;
        while (at(pos) == ' ') ++pos;
        return 255;
    }
    for (int day = 0; day < 7; ++day) {
        const std::u32string name = textcodec::UpperCase(textcodec::DecodeUtf8(GetWeekdayName(day)));
        if (name.empty() || pos + name.size() > s.size()) continue;
        bool match = true;
        for (size_t i = 0; i < name.size() && match; ++i)
            if (textcodec::UpperCase(s[pos + i]) != name[i]) match = false;
        if (!match) continue;
        pos += name.size();
        if (at(pos) != ' ') return -1;
        while (at(pos) == ' ') ++pos;
        return day + 1;
    }
    return 255;
}
