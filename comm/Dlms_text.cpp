#include "Dlms_text.h"

#include "Language.h"
#include "Text_codec.h"

std::string GetCommText(const TTextKey& key) {
    return gLanguage ? gLanguage->GetText(key.Key, key.Default) : std::string(key.Default);
}

std::string JoinCommText(const TTextKey& head, const TTextKey& detail) {
    return GetCommText(head) + ": " + GetCommText(detail);
}

std::string UpperCommText(const std::string& text) {
    return textcodec::EncodeUtf8(textcodec::UpperCase(textcodec::DecodeUtf8(text)));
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
