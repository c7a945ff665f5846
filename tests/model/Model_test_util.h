#pragma once
// Helpers of the model tests: hexadecimal byte texts, errors, the decimal separator.

#include <string>

#include "Dlms_data_type.h"
#include "Logical_name.h"

// "02 02 11 05" (blanks optional) to bytes.
inline TBytes Hex(const std::string& text) {
    TBytes out;
    int half = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (half < 0) {
            half = v;
        } else {
            out.push_back(static_cast<uint8_t>(half * 16 + v));
            half = -1;
        }
    }
    return out;
}

inline std::string ToHex(const TBytes& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) s += ' ';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

// The message of the exception a call raises, or "(no exception)".
template <class F>
std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no exception)";
}

// Sets the decimal separator for a test's lifetime.
class SeparatorScope {
public:
    explicit SeparatorScope(char32_t sep) { SetDecimalSeparator(sep); }
    ~SeparatorScope() { SetDecimalSeparator(0); }
    SeparatorScope(const SeparatorScope&) = delete;
    SeparatorScope& operator=(const SeparatorScope&) = delete;
};
