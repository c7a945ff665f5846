#include "Dlms_text.h"

#include "Language.h"

namespace {

// Decodes one UTF-8 sequence at s[i]; returns the code point (or the byte
// itself for a malformed sequence) and advances i.
char32_t NextCodePoint(const std::string& s, size_t& i) {
    constexpr char32_t kRawByte = 0x80000000u;  // a byte that is not valid UTF-8
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = c;
    if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; }
    else if (c >= 0x80) { ++i; return c | kRawByte; }
    if (i + extra >= s.size() && extra > 0) { ++i; return c | kRawByte; }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) { ++i; return c | kRawByte; }
        cp = (cp << 6) | (d & 0x3F);
    }
    i += extra + 1;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp & 0x80000000u) { out.push_back(static_cast<char>(cp & 0xFF)); return; }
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

char32_t ToUpper(char32_t cp) {
    if (cp >= U'a' && cp <= U'z') return cp - 0x20;
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;          // Latin-1
    if (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2) return cp - 0x20;       // Greek
    if (cp >= 0x430 && cp <= 0x44F) return cp - 0x20;                      // Cyrillic а..я
    if (cp >= 0x450 && cp <= 0x45F) return cp - 0x50;                      // ѐ..џ
    return cp;
}

}  // namespace

std::string GetCommText(const TTextKey& key) {
    return gLanguage ? gLanguage->GetText(key.Key, key.Default) : std::string(key.Default);
}

std::string JoinCommText(const TTextKey& head, const TTextKey& detail) {
    return GetCommText(head) + ": " + GetCommText(detail);
}

std::string UpperCommText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) AppendUtf8(out, ToUpper(NextCodePoint(text, i)));
    return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp = NextCodePoint(text, i);
        if (cp & 0x80000000u) cp &= 0xFF;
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

std::string HexTraceLine(const char* prefix, const uint8_t* data, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string line(prefix);
    line.reserve(line.size() + 3 * n);
    for (size_t k = 0; k < n; ++k) {
        line.push_back(' ');
        line.push_back(digits[data[k] >> 4]);
        line.push_back(digits[data[k] & 0x0F]);
    }
    return line;
}
