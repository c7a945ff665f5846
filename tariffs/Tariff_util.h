#pragma once
// Small text helpers of the tariff editor: integers read the way the grids
// read them, character counts of UTF-8 texts, trimming and blank filling.

#include <cstdint>
#include <string>
#include <string_view>

#include "Text_codec.h"

namespace tariffutil {

// A decimal integer with leading blanks and an optional sign, nothing after
// its digits; def for any other text and for values beyond the int range.
inline int ParseInt(std::string_view text, int def) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return def;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return def;
        value = value * 10 + (c - '0');
        if (value > 0x7FFFFFFFLL) return def;
    }
    return static_cast<int>(negative ? -value : value);
}

// The number of characters (code points) of a UTF-8 text.
inline size_t CharCount(std::string_view text) { return textcodec::DecodeUtf8(text).size(); }

// The first n characters of a UTF-8 text.
inline std::string FirstChars(std::string_view text, size_t n) {
    std::u32string chars = textcodec::DecodeUtf8(text);
    if (chars.size() > n) chars.resize(n);
    return textcodec::EncodeUtf8(chars);
}

// Without leading and trailing blanks and control characters.
inline std::string Trimmed(std::string_view text) { return std::string(textcodec::Trim(text)); }

// Blanks appended until the text has n characters.
inline std::string PadRight(std::string text, size_t n) {
    for (size_t count = CharCount(text); count < n; ++count) text += ' ';
    return text;
}

// "%.2d" of a number 0..99.
inline std::string TwoDigits(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

// An Ulvet tariff set: the letters A..H (either case) set bits 0..7, blanks
// are skipped; false for a text with any other character.
inline bool ParseTariffLetters(std::string_view text, int& set) {
    set = 0;
    for (char c : text) {
        if (c == ' ') continue;
        if (c >= 'A' && c <= 'H')
            set |= 1 << (c - 'A');
        else if (c >= 'a' && c <= 'h')
            set |= 1 << (c - 'a');
        else
            return false;
    }
    return true;
}

// The letters of the set bits 0..7 of a tariff set, in the order A..H.
inline std::string TariffLetters(int set) {
    std::string letters;
    for (int bit = 0; bit < 8; ++bit)
        if (set & (1 << bit)) letters += static_cast<char>('A' + bit);
    return letters;
}

}  // namespace tariffutil
