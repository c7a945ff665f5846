/*
 * Converts text between UTF-8, code points, Latin-1 bytes and UTF-16, and parses decimal integers
 * with range checks. DecodeOne is the strict UTF-8 reader behind both decoders: DecodeUtf8 turns
 * what it refuses into Latin-1 characters, SanitizeUtf8 into U+FFFD. The remaining conversions
 * build on DecodeUtf8 or AppendUtf8. An integer is read with ParseDecimal, checked with FitsSigned
 * or FitsUnsigned, and only then turned into a value by AsSigned.
 */
#include "Text_codec.h"

namespace textcodec {

namespace {

// Length of the UTF-8 sequence at p (1..4) and its code point, or 0 when the
// bytes there do not form a valid, shortest-form sequence.
size_t DecodeOne(const unsigned char* p, size_t left, char32_t& cp) {
    unsigned char b = p[0];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    size_t n;
    char32_t v;
    char32_t min;
    // 0xC0 and 0xC1 pass this test, but any value they build falls below min and is refused as
    // overlong.
    if ((b & 0xE0) == 0xC0) {
        n = 2; v = b & 0x1F; min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3; v = b & 0x0F; min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4; v = b & 0x07; min = 0x10000;
    } else {
        // A continuation byte 0x80..0xBF or a byte 0xF8..0xFF starts no sequence.
        return 0;
    }
    if (left < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (p[i] & 0x3F);
    }
    // Example: C0 80 builds 0, below min 0x80, so it is refused; ED A0 80 builds 0xD800, an
    // encoded surrogate, and is refused too.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    cp = v;
    return n;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t left = text.size();
    while (left > 0) {
        char32_t cp;
        size_t n = DecodeOne(p, left, cp);
        if (n == 0) {
            cp = p[0];  // not UTF-8: the byte as a Latin-1 character
            n = 1;
        }
        out.push_back(cp);
        p += n;
        left -= n;
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    // Replacing out-of-range values and surrogates with U+FFFD keeps the output valid UTF-8.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) AppendUtf8(out, cp);
    return out;
}

std::string Latin1ToUtf8(const uint8_t* bytes, size_t count) {
    std::string out;
    out.reserve(count);
    // Each byte is its own code point, so bytes 0x80..0xFF grow to two UTF-8 bytes each.
    for (size_t i = 0; i < count; ++i) AppendUtf8(out, bytes[i]);
    return out;
}

std::string Utf8ToLatin1(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : DecodeUtf8(text)) out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
    return out;
}

std::string SanitizeUtf8(const uint8_t* bytes, size_t count) {
    std::string out;
    out.reserve(count);
    size_t i = 0;
    while (i < count) {
        char32_t cp;
        size_t n = DecodeOne(bytes + i, count - i, cp);
        // Unlike DecodeUtf8, a refused byte becomes U+FFFD here; valid sequences are copied as
        // they stand.
        if (n == 0) {
            AppendUtf8(out, 0xFFFD);
            ++i;
        } else {
            out.append(reinterpret_cast<const char*>(bytes + i), n);
            i += n;
        }
    }
    return out;
}

std::string Utf16BeToUtf8(const uint8_t* bytes, size_t units) {
    std::string out;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        char32_t u = (char32_t(bytes[2 * i]) << 8) | bytes[2 * i + 1];
        // Example: D8 3D DE 00 combine to U+1F600; a high surrogate in the last unit or before a
        // unit that is not a low surrogate is written alone.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            char32_t lo = (char32_t(bytes[2 * i + 2]) << 8) | bytes[2 * i + 3];
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD here
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // DecodeUtf8 never yields a surrogate code point, so every pair written here is well-formed.
    for (char32_t cp : DecodeUtf8(text)) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string_view Trim(std::string_view text) {
    size_t b = 0;
    size_t e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
    // Text of only blanks and control bytes gives an empty view; the view points into text.
    return text.substr(b, e - b);
}

char32_t UpperCase(char32_t cp) {
    if (cp >= 'a' && cp <= 'z') return cp - 32;
    // 0xF7, the division sign, has no capital and is skipped.
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 32;      // Latin-1
    if (cp >= 0x100 && cp <= 0x17F) {                               // Latin Extended-A
        // In 0x139..0x148 and 0x179..0x17E capitals sit on odd codes (0x13A gives 0x139);
        // elsewhere in the block on even ones (0x101 gives 0x100).
        if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E))
            return (cp & 1) ? cp : cp - 1;
        // Dotless i, kra, apostrophe n and long s have no capital in this block and stay.
        if (cp == 0x131 || cp == 0x138 || cp == 0x149 || cp == 0x17F) return cp;
        return (cp & 1) ? cp - 1 : cp;
    }
    if (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2) return cp - 32;  // Greek
    if (cp >= 0x430 && cp <= 0x44F) return cp - 32;                 // Cyrillic
    // These capitals lie 80 below: 0x451 gives 0x401.
    if (cp >= 0x450 && cp <= 0x45F) return cp - 80;
    return cp;
}

std::u32string UpperCase(std::u32string_view text) {
    std::u32string out(text);
    for (auto& c : out) c = UpperCase(c);
    return out;
}

bool ParseDecimal(std::string_view text, ParsedInteger& result) {
    size_t i = 0;
    result = ParsedInteger{};
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        result.negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return false;
    uint64_t v = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        unsigned d = static_cast<unsigned>(c - '0');
        // Tested before multiplying: 18446744073709551615 parses, 18446744073709551616 does not.
        if (v > (UINT64_MAX - d) / 10) return false;
        v = v * 10 + d;
    }
    result.magnitude = v;
    return true;
}

bool FitsSigned(const ParsedInteger& v, int64_t min, int64_t max) {
    if (v.negative) {
        // -magnitude >= min  <=>  magnitude <= -min
        uint64_t limit = min >= 0 ? 0 : uint64_t(-(min + 1)) + 1;
        if (v.magnitude > limit) return false;
        if (v.magnitude == 0) return 0 >= min && 0 <= max;
        // 2^63 cannot be negated within int64_t, so it maps straight to INT64_MIN.
        int64_t value = v.magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(v.magnitude);
        return value <= max;
    }
    // A non-negative value needs max >= 0 and, for a positive min, a magnitude of at least min.
    return max >= 0 && v.magnitude <= uint64_t(max) && (min <= 0 || v.magnitude >= uint64_t(min));
}

bool FitsUnsigned(const ParsedInteger& v, uint64_t max) {
    if (v.negative) return v.magnitude == 0;
    return v.magnitude <= max;
}

int64_t AsSigned(const ParsedInteger& v) {
    if (!v.negative) return int64_t(v.magnitude);
    if (v.magnitude == uint64_t(INT64_MAX) + 1) return INT64_MIN;
    return -int64_t(v.magnitude);
}

}  // namespace textcodec
