// The display text of COSEM values: numbers, floats in the locale's form,
// strings, bit strings, dates and times.

#include <charconv>
#include <cmath>

#include "Dlms_data_type.h"
#include "Dlms_value_common.h"
#include "Model_text.h"
#include "Obis_text.h"
#include "Text_codec.h"

using namespace dlms_value;

namespace {

// Only the last two decimal digits are written, zero-padded, so 7 gives "07"; every caller passes
// values of at most 99.
std::string TwoDigits(unsigned v) {
    std::string s;
    s.push_back(static_cast<char>('0' + (v / 10) % 10));
    s.push_back(static_cast<char>('0' + v % 10));
    return s;
}

// ---------------------------------------------------------------- floats

std::string FormatFloat(double v, int precision) {
    // NaN, infinities and zero are answered first, because the digit parsing below expects a
    // mantissa and an 'e' exponent.
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    if (v == 0) return "0";
    char buf[64];
    // Scientific form with precision-1 digits after the point gives exactly precision significant
    // digits, rounded by to_chars; callers pass 7 for float32 and 15 for float64.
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
    // The mantissa digits are gathered without sign or point and the exponent is parsed; the next
    // step drops trailing zeros but keeps at least one digit.
    int exp = std::stoi(sci.substr(e + 1));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const std::string sep = GetDecimalSeparator();
    // Exponent form is chosen when the integer part would need more than precision digits or the
    // magnitude is below 0.00001, and the exponent carries a minus but never a plus sign. With
    // precision 7, 1.5e10 gives digits "15" and exp 10, so "1", sep, "5E10"; 1e-6 gives "1E-6".
    if (exp >= precision || std::fabs(v) < 0.00001) {
        out += digits[0];
        if (digits.size() > 1) out += sep + digits.substr(1);
        out += 'E';
        if (exp < 0) out += '-';
        out += std::to_string(exp < 0 ? -exp : exp);
    } else if (exp >= 0) {
        // Fixed form with exp+1 integer digits: 1234.5 at precision 7 gives digits "12345" and exp
        // 3, so "1234", sep, "5"; 1e6 pads the single "1" with zeros to "1000000".
        size_t intDigits = static_cast<size_t>(exp) + 1;
        if (digits.size() <= intDigits) {
            out += digits + std::string(intDigits - digits.size(), '0');
        } else {
            out += digits.substr(0, intDigits) + sep + digits.substr(intDigits);
        }
    } else {
        // A magnitude below 1 gets -exp-1 zeros after the separator: 0.00123 has exp -3, so "0",
        // sep, "00123".
        out += "0" + sep + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    }
    return out;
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
    // The bytes are year high byte, year low byte, month, day and weekday, and the text runs day,
    // month, year and weekday name. "xxxx" appears only when both year bytes are 0xFF, and weekday
    // 1..7 selects name 0..6.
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
    // The bytes are hour, minute, second and hundredths; the hundredths field is appended only
    // when it is not 0xFF.
    std::string s = textcodec::Concat(RangeText(b[0], 23), ":", RangeText(b[1], 59), ":", RangeText(b[2], 59));
    if (b[3] != 0xFF) {
        s += ':';
        s += RangeText(b[3], 99);
    }
    return s;
}
}  // namespace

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
            // Each byte shows as eight bits, most significant first, with bytes joined by '.':
            // 0xA5,0x01 gives "10100101.00000001".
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
        // A six-byte logical name uses its own notation. Other octet strings show as Latin-1 text
        // when no byte is below 32 or equal to 127, and otherwise as decimal bytes, so 0x41,0x00
        // gives "<65,0>". An empty string counts as printable.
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
        // The text ends at the first NUL byte, or at the end of Bytes when there is none.
        size_t n = 0;
        while (n < Bytes.size() && Bytes[n] != 0) ++n;
        return textcodec::Latin1ToUtf8(Bytes.data(), n);
    }
    case dtStringUtf8:
        return textcodec::SanitizeUtf8(Bytes.data(), Bytes.size());
    // These types have no display text; Fail is called with a message naming the type.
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
        // Bytes 0..4 hold the date and bytes 5..8 the time; a status byte 11 of 0xFF adds nothing.
        std::string s = DateText(b.data()) + " " + TimeText(b.data() + 5);
        const uint8_t status = b[11];
        if (status != 0xFF) {
            // Any set bit among the low four status bits adds " ?", and bit 7 chooses SummerLetter
            // over WinterLetter for the bracketed letter.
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
