#pragma once
// What the A-XDR coding (Dlms_data_type.cpp), the display text
// (Dlms_value_text.cpp) and the parsing (Dlms_value_parse.cpp) of COSEM values
// share: the widths of the scalar types, float bit patterns, the ranges of
// the integer types and the season letters. Internal to the data model.

#include <bit>
#include <cstdint>
#include <string>

#include "Dlms_tags.h"
#include "Exception.h"
#include "Model_text.h"

namespace dlms_value {

[[noreturn]] inline void Fail(const std::string& message) { throw Exception(message); }

// Width in bytes of the scalar types, 0 for the others.
inline int ScalarWidth(int32_t tag) {
    switch (tag) {
    case dtBoolean: case dtInt8: case dtUInt8: case dtEnum: return 1;
    case dtInt16: case dtUInt16: return 2;
    case dtInt32: case dtUInt32: case dtFloat32: return 4;
    case dtInt64: case dtUInt64: case dtFloat64: return 8;
    default: return 0;
    }
}

inline uint64_t WidthMask(int width) { return width >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * width)) - 1; }

inline int64_t SignExtend(uint64_t v, int width) {
    if (width >= 8) return static_cast<int64_t>(v);
    const unsigned bits = 8u * static_cast<unsigned>(width);
    const uint64_t sign = uint64_t(1) << (bits - 1);
    v &= WidthMask(width);
    return static_cast<int64_t>((v ^ sign) - sign);
}

inline float FloatFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }
inline double DoubleFromBits(uint64_t bits) { return std::bit_cast<double>(bits); }
inline uint32_t BitsFromFloat(float f) { return std::bit_cast<uint32_t>(f); }
inline uint64_t BitsFromDouble(double d) { return std::bit_cast<uint64_t>(d); }

struct IntRange {
    bool isSigned;
    int64_t min;
    int64_t max;
    uint64_t umax;
    const char* message;
};

// The range and the "Parse Error: ..." text of an integer type; false for
// other types.
inline bool IntegerRange(int32_t tag, IntRange& r) {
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

// The season letters of a date-time text, in the active language.
inline std::string SummerLetter() { return ModelText("Common/SummerSeasonLetter", "S"); }
inline std::string WinterLetter() { return ModelText("Common/WinterSeasonLetter", "W"); }

}  // namespace dlms_value
