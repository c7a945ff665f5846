#pragma once
// Small text helpers of the data model. Text is UTF-8; bytes shown as
// characters map one byte to one Latin-1 character, so nothing is lost in
// either direction.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace textcodec {

// Decodes UTF-8 into code points. A byte that does not start a valid sequence
// is taken as the Latin-1 character of that byte, so any byte string decodes.
std::u32string DecodeUtf8(std::string_view text);

// Appends the UTF-8 form of one code point (invalid ones become U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);
std::string EncodeUtf8(std::u32string_view text);

// One byte per character (Latin-1) to UTF-8.
std::string Latin1ToUtf8(const uint8_t* bytes, size_t count);
inline std::string Latin1ToUtf8(std::string_view bytes) {
    return Latin1ToUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// UTF-8 to one byte per character: characters above U+00FF become '?', as a
// conversion to an 8-bit code page does.
std::string Utf8ToLatin1(std::string_view text);

// Bytes that should be UTF-8, made valid: every byte that is not part of a
// valid sequence becomes U+FFFD.
std::string SanitizeUtf8(const uint8_t* bytes, size_t count);

// UTF-16 code units, high byte first, to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16BeToUtf8(const uint8_t* bytes, size_t units);

// UTF-8 to UTF-16 code units.
std::u16string Utf8ToUtf16(std::string_view text);

// Removes leading and trailing characters with codes up to 32.
std::string_view Trim(std::string_view text);

// Upper case of a letter of the Latin-1, Latin Extended-A, Greek and Cyrillic
// ranges (what weekday names and season letters of the language files use);
// other characters unchanged.
char32_t UpperCase(char32_t cp);
std::u32string UpperCase(std::u32string_view text);

// A decimal integer with an optional sign, digits only, no blanks.
struct ParsedInteger {
    bool negative = false;
    uint64_t magnitude = 0;
};
// False when the text is not such an integer or its magnitude exceeds 2^64-1.
bool ParseDecimal(std::string_view text, ParsedInteger& result);

// Whether a parsed integer lies in [min, max] (checks in the wide range).
bool FitsSigned(const ParsedInteger& v, int64_t min, int64_t max);
bool FitsUnsigned(const ParsedInteger& v, uint64_t max);
int64_t AsSigned(const ParsedInteger& v);  // only after FitsSigned

// The parts joined into one text (one allocation, no chain of temporaries).
template <class... Parts>
std::string Concat(const Parts&... parts) {
    std::string out;
    out.reserve((std::string_view(parts).size() + ... + 0));
    (out.append(std::string_view(parts)), ...);
    return out;
}

}  // namespace textcodec
