/*
 * Implements the A-XDR decoding and encoding and the text forms of a six-byte logical name and of
 * a scaler_unit pair. Each Decode reads from a byte view at a position that it moves past what it
 * consumed, and failures raise Exception with a "Decode Error: ..." text. ToText and ScaleText
 * share Multiplier, so both show scaling with the locale's decimal separator.
 */
#include "Logical_name.h"

#include "Dlms_names.h"
#include "Text_codec.h"

namespace {

[[noreturn]] void Fail(const char* message) { throw Exception(message); }

// "* 0,01" for scaler -2, "* 100" for scaler 2.
std::string Multiplier(int scaler) {
    // Negative scalers put -scaler-1 zeros between the separator and the 1: scaler -1 gives "*
    // 0,1" and scaler -3 gives "* 0,001".
    if (scaler < 0) return "* 0" + GetDecimalSeparator() + std::string(static_cast<size_t>(-scaler - 1), '0') + "1";
    return "* 1" + std::string(static_cast<size_t>(scaler), '0');
}

}  // namespace

// ==================================================================== logical name

std::string TLogicalName::ToText() const { return LogicalNameToStr(Bytes.data()); }

void TLogicalName::Decode(TByteView data, size_t& pos) {
    // Tag 0A is accepted as well as 09, but Encode always writes 09, so such a name is encoded
    // again as an octet-string.
    if (pos >= data.size() || (data[pos] != dtOctetString && data[pos] != dtVisibleString))
        Fail("Decode Error: LOGICAL_NAME");
    ++pos;
    if (pos >= data.size() || data[pos] != 6) Fail("Decode Error: LOGICAL_NAME");
    ++pos;
    for (int i = 0; i < 6; ++i) {
        if (pos >= data.size()) Fail("Decode Error: LOGICAL_NAME");
        Bytes[i] = data[pos++];
    }
}

void TLogicalName::FromText(const std::string& text) {
    uint8_t scratch[6];
    // Parsing into a local buffer keeps Bytes unchanged when the OBIS parse fails, because that
    // parse writes its default name on failure.
    if (StrToLogicalName(text, scratch)) {
        SetBytes(scratch);
        return;
    }
    // Raw bytes only from the explicit byte-list forms: a six-character text
    // is never taken as a name.
    TBytes list;
    if (ParseByteListText(text, list) && list.size() == 6) {
        SetBytes(list.data());
        return;
    }
    Fail("Parse Error: LOGICAL_NAME");
}

void TLogicalName::SetBytes(const uint8_t bytes[6]) {
    for (int i = 0; i < 6; ++i) Bytes[i] = bytes[i];
}

void TLogicalName::Encode(TBytes& out) const {
    out.push_back(dtOctetString);
    out.push_back(6);
    out.insert(out.end(), Bytes.begin(), Bytes.end());
}

// ==================================================================== scaler_unit

std::string TScalerUnitStruct::ToText() const {
    // The unit byte indexes the unit names; an empty name leaves only the multiplier, so scaler 3
    // gives "* 1000".
    const std::string unit = UnitNames[unit_];
    if (scaler_ == 0) return unit;
    std::string s = Multiplier(scaler_);
    if (!unit.empty()) s += " " + unit;
    return s;
}

void TScalerUnitStruct::Decode(TByteView data, size_t& pos) {
    // A failure in the header is outside the try below, so it propagates with the stored pair
    // untouched.
    const uint32_t count = DecodeStructureHeader(data, pos, 2);
    try {
        if (pos >= data.size() || data[pos] != dtInt8) Fail("Decode Error: INT8");
        ++pos;
        if (pos >= data.size()) Fail("Decode Error: INT8");
        const auto scaler = static_cast<int8_t>(data[pos++]);
        if (pos >= data.size() || data[pos] != dtEnum) Fail("Decode Error: ENUM");
        ++pos;
        if (pos >= data.size()) Fail("Decode Error: ENUM");
        const uint8_t unit = data[pos++];
        // Skip members a newer structure may carry, so that what follows the
        // structure is read from where it starts.
        SkipValues(data, pos, count - 2, 1);
        // The pair is stored only after the surplus members were skipped, so a failed skip also
        // ends in the reset to scaler 1 and unit 0.
        scaler_ = scaler;
        unit_ = unit;
    } catch (const Exception&) {
        scaler_ = 1;
        unit_ = 0;
        throw;
    } catch (...) {
        scaler_ = 1;
        unit_ = 0;
        Fail("Decode Error: SCALER_UNIT");
    }
}

void TScalerUnitStruct::FromText(const std::string&) { Fail("Parse Error: SCALER_UNIT"); }

void TScalerUnitStruct::Encode(TBytes& out) const {
    out.push_back(dtStructure);
    out.push_back(2);
    out.push_back(dtInt8);
    out.push_back(static_cast<uint8_t>(scaler_));
    out.push_back(dtEnum);
    out.push_back(unit_);
}

std::string TScalerUnitStruct::ScaleText(const std::string& valueText) const {
    const std::string unit = UnitNames[unit_];
    const std::string unitSuffix = unit.empty() ? std::string() : " " + unit;
    if (scaler_ == 0) return valueText + unitSuffix;

    // An integer: an optional minus sign and digits that fit 64 bits (signed
    // or unsigned).
    bool negative = !valueText.empty() && valueText[0] == '-';
    std::string digits = valueText.substr(negative ? 1 : 0);
    textcodec::ParsedInteger parsed;
    // The digit check rejects a plus sign, spaces and fractions. ParseDecimal, and FitsSigned for
    // negatives, reject values beyond 64 bits.
    bool isInteger = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos &&
                     textcodec::ParseDecimal(valueText, parsed) &&
                     (negative ? textcodec::FitsSigned(parsed, INT64_MIN, 0) : true);
    // A non-integer keeps its text and gets the multiplier as words: "1.5" with scaler 2 gives
    // "1.5 * 100" followed by the unit.
    if (!isInteger) return valueText + " " + Multiplier(scaler_) + unitSuffix;
    if (parsed.magnitude == 0) return valueText + unitSuffix;  // zero is never padded

    std::string scaled;
    if (scaler_ < 0) {
        const size_t k = static_cast<size_t>(-scaler_);
        const std::string sep = GetDecimalSeparator();
        // The separator moves -scaler digits to the left: "12345" with scaler -2 gives "123,45".
        // Too few digits are padded with zeros, so "5" with scaler -3 gives "0,005".
        if (digits.size() > k)
            scaled = digits.substr(0, digits.size() - k) + sep + digits.substr(digits.size() - k);
        else
            scaled = "0" + sep + std::string(k - digits.size(), '0') + digits;
    } else {
        scaled = digits + std::string(static_cast<size_t>(scaler_), '0');
    }
    // The sign goes back in front of the scaled digits: "-7" with scaler -1 gives "-0,7".
    return (negative ? "-" : "") + scaled + unitSuffix;
}
