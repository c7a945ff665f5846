// Parsing COSEM values from text: numbers in the type's range, floats in
// the locale's form or with a point, byte lists, dates and times with their
// weekday and season.

#include <charconv>
#include <cmath>
#include <limits>

#include "Dlms_data_type.h"
#include "Dlms_value_common.h"
#include "Model_text.h"
#include "Text_codec.h"

using namespace dlms_value;

namespace {

// The quoted text is whatever the caller passes; the Boolean and integer branches pass the trimmed
// text.
std::string IntegerConversionError(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}
std::string FloatConversionError(const std::string& text) {
    return "'" + text + "' is not a valid floating point value";
}

// Decimal text in the locale's form (or with a point) to a double.
double ParseFloatText(const std::string& text) {
    // Only the first occurrence of the locale's separator becomes a point, and a point is left as
    // it is. With the separator "," both "3,5" and "3.5" read as 3.5.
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
    // std::from_chars accepts a leading minus but not a plus, so one plus sign is skipped here.
    if (b != e && *b == '+') ++b;
    auto res = std::from_chars(b, e, v, std::chars_format::general);
    // The general format also takes exponents such as "1e3". Requiring res.ptr to reach the end
    // rejects trailing text such as "1.5x", and an empty text fails too.
    if (t.empty() || res.ec != std::errc() || res.ptr != e) Fail(FloatConversionError(text));
    return v;
}

// ---------------------------------------------------------------- byte lists

// "<d,d,...>" with decimal numbers 0..255, or "[hh...]" with hex pairs. Other
// texts are no byte list.
bool ParseByteList(const std::string& s, TBytes& out) {
    // The output is cleared first, so a text that is no byte list always leaves it empty.
    out.clear();
    const size_t n = s.size();
    // The loop also visits the closing '>', which stores the last number. "<1,2,255>" gives {1, 2,
    // 255}. "<>", "<1,,2>", "<1,>" and "<256>" all fail.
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
                // A separator with no digit before it fails, and '>' is accepted only as the last
                // character.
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
        // The decimal form failed; since the text starts with '<', the hex test below cannot match
        // and false follows.
        out.clear();
    }
    // An odd number of hex digits is rejected, and "[]" yields true with an empty list. "[0aFF]"
    // gives {0x0A, 0xFF}.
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


// Parser of typed dates and times over the prepared text (trimmed, " \n"
// appended).
class DateTimeParser {
public:
    // The text is decoded to code points so that weekday names and season letters compare by
    // character. The appended blank lets the last field pass Blanks, and the '\n' is what End
    // looks for.
    explicit DateTimeParser(const std::string& text) {
        s_ = textcodec::DecodeUtf8(textcodec::Trim(text));
        s_ += U" \n";
    }

    // The output is year high byte, year low byte, month, day, weekday. "-1.xx.xxxx" gives FF FF,
    // FF, FE and then the weekday.
    bool Date(uint8_t out[5]) {
        int day, month, year;
        if (!Field(kDay, day) || !Expect('.') || !Field(kMonth, month) || !Expect('.') || !Field(kYear, year))
            return false;
        if (!Blanks()) return false;
        // ParseWeekday returns 255 without moving when no name follows, so the weekday is
        // optional. It returns -1 for a name glued to other text, which fails the date.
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
        // Seconds and hundredths may be left out and then stay 0xFF, so "9:30" gives 9, 30, FF,
        // FF.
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
        // 0xFF is the result when no bracket follows.
        status = 0xFF;
        if (At(p_) != '[') return true;
        char32_t letter = textcodec::UpperCase(At(p_ + 1));
        if (At(p_ + 2) != ']' || At(p_ + 3) != ' ') return false;
        // The letters come from the active language and are compared upper-cased by their first
        // code point. Summer is tested first, so it wins if both letters are the same.
        std::u32string summer = textcodec::UpperCase(textcodec::DecodeUtf8(SummerLetter()));
        std::u32string winter = textcodec::UpperCase(textcodec::DecodeUtf8(WinterLetter()));
        if (!summer.empty() && letter == summer[0])
            status = 0x80;
        else if (!winter.empty() && letter == winter[0])
            status = 0x00;
        else
            return false;
        // Moving 3 leaves the blank after ']' in place for Blanks, which requires at least one.
        p_ += 3;
        return Blanks();
    }

    // Blanks, then the end mark and nothing else.
    bool End() {
        while (At(p_) == ' ') ++p_;
        // The '\n' must be the appended last character, so any leftover text, or a '\n' typed
        // inside the text, fails.
        return At(p_) == '\n' && p_ + 1 == s_.size();
    }

private:
    enum Kind { kDay, kMonth, kYear, kHour, kMinSec, kHundredths };

    // Positions past the end read as 0, so look-ahead such as At(p_ + 3) never indexes out of
    // range.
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
        // A run of 'x' or '?' means "not specified": 0xFFFF for the year, 0xFF for every other
        // field.
        if (c == 'x' || c == '?') {
            while (At(p_) == 'x' || At(p_) == '?') ++p_;
            value = kind == kYear ? 0xFFFF : 0xFF;
            return true;
        }
        // Only the day field takes "-1" and "-2", stored as 0xFE and 0xFD.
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
            // Masking at each step keeps v equal to the number modulo 65536, so the year "70000"
            // becomes 4464. Other fields saturate at 100000 so that long digit runs cannot
            // overflow and still fail the range check.
            if (kind == kYear)
                v &= 0xFFFF;  // the low 16 bits of the number count
            else if (v > 100000)
                v = 100000;  // far out of range either way
            ++p_;
        }
        value = static_cast<int>(v);
        switch (kind) {
        // Typed special values are accepted as numbers too: a day of "254" equals "-1". Months
        // take only 255 as a special value, not 253 or 254.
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

}  // namespace

// Each character becomes one byte through Latin-1. "[0102]" gives 2 bytes, while "abc", being no
// byte list, gives the 3 bytes of its characters.
int TDLMSDataType::SetBytesFromText(const std::string& text) {
    const std::string s = textcodec::Utf8ToLatin1(text);
    Bytes.clear();
    if (s.empty()) return 0;
    if (!ParseByteList(s, Bytes)) Bytes.assign(s.begin(), s.end());
    return static_cast<int>(Bytes.size());
}

void TDLMSDataType::FromText(const std::string& text) {
    // Types with no text form throw with their own message, so none of those cases falls through.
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
        // Only ASCII letters are lowered, by adding 32.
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
            // Any nonzero integer within 32 bits is true: "-5" gives 1 and "0" gives 0, while
            // "5000000000" fails.
            Scalar = v.magnitude != 0 ? 1 : 0;
        }
        return;
    }
    case dtInt8: case dtInt16: case dtInt32: case dtInt64:
    case dtUInt8: case dtUInt16: case dtUInt32: case dtUInt64: case dtEnum: {
        IntRange r{};
        // Each tag of this case has a range, so r is always filled.
        IntegerRange(TypeTag, r);
        const std::string t(textcodec::Trim(text));
        textcodec::ParsedInteger v;
        if (!textcodec::ParseDecimal(t, v)) {
            // A sign and digits only, but beyond 64 bits: out of the type's range.
            size_t first = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
            bool digitsOnly = t.size() > first;
            for (size_t i = first; i < t.size(); ++i)
                if (t[i] < '0' || t[i] > '9') digitsOnly = false;
            // Digits with an optional sign get the type's message, for example "Parse Error:
            // INT8"; text such as "12a" gets the conversion message instead.
            Fail(digitsOnly ? std::string(r.message) : IntegerConversionError(t));
        }
        const int width = ScalarWidth(TypeTag);
        if (r.isSigned) {
            if (!textcodec::FitsSigned(v, r.min, r.max)) Fail(r.message);
            // A signed value is stored as two's complement cut to the type's width, so "-1" as
            // INT16 becomes 0xFFFF.
            Scalar = static_cast<uint64_t>(textcodec::AsSigned(v)) & WidthMask(width);
        } else {
            if (!textcodec::FitsUnsigned(v, r.umax)) Fail(r.message);
            // A negative value that passes the unsigned range check is stored as 0.
            Scalar = v.negative ? 0 : v.magnitude;
        }
        return;
    }
    case dtFloat32: {
        const double d = ParseFloatText(text);
        // Only finite values are range-checked, so "1e39" fails while infinities and NaN from
        // from_chars pass through.
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
            Fail(FloatConversionError(text));
        Scalar = BitsFromFloat(static_cast<float>(d));
        return;
    }
    case dtFloat64:
        // Scalar holds the bit pattern, not the numeric value.
        Scalar = BitsFromDouble(ParseFloatText(text));
        return;
    case dtOctetString:
        SetBytesFromText(text);
        return;
    case dtVisibleString:
        Bytes.clear();
        // Each code point keeps only its low 8 bits: U+20AC becomes 0xAC.
        for (char32_t cp : textcodec::DecodeUtf8(text)) Bytes.push_back(static_cast<uint8_t>(cp & 0xFF));
        return;
    case dtStringUtf8:
        // The UTF-8 bytes are stored exactly as given.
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
        // The list forms must have the exact byte count of the type: 12, 5 or 4.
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
            // The time goes to bytes 5..8 after the 5 date bytes, and Season must follow the time.
            ok = p.Date(b) && p.Time(b + 5) && p.Season(status) && p.End();
            // Bytes 9 and 10 are always 0x80 and 0x00, whatever the text says.
            b[9] = 0x80;
            b[10] = 0x00;
            b[11] = status;
        }
        // Fail throws, so the bytes filled above are never kept when parsing fails.
        if (!ok) Fail(message);
        Bytes.assign(b, b + n);
        return;
    }
    default:
        // An unknown tag is reset to dtDontCare before throwing, so the object is left marked as
        // not set.
        TypeTag = dtDontCare;
        Fail("Parse Error: DLMSDataType");
    }
}

bool ParseByteListText(const std::string& text, TBytes& out) {
    // The Latin-1 conversion makes each character one byte, as ParseByteList expects.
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
    // Names from GetWeekdayName(0..6) are compared case-insensitively, and name 0 returns 1. Empty
    // names and names longer than the rest of the text are skipped.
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
    // With no match the position stays unchanged, so the caller can go on at the same place.
    return 255;
}
