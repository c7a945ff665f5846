/*
 * Looks up texts of the communication stack in the active language, builds the "head: detail"
 * messages that Raise throws with a kind chosen from the key pair, and formats the hexadecimal and
 * failure lines of the HDLC trace. MaskTraceBytes relies on the column layout HexTraceLine
 * produces, so the two must change together.
 */
#include "Dlms_text.h"

#include <string_view>

#include "Language.h"
#include "Text_codec.h"

std::string GetCommText(const TTextKey& key) {
    // Without a loaded language every key yields its built-in default.
    return gLanguage ? gLanguage->GetText(key.Key, key.Default) : std::string(key.Default);
}

std::string JoinCommText(const TTextKey& head, const TTextKey& detail) {
    return GetCommText(head) + ": " + GetCommText(detail);
}

namespace {
// Compares the key strings by content, not by pointer, so any TTextKey with the same Key matches;
// the defaults play no part.
bool Is(const TTextKey& key, const TTextKey& known) { return std::string_view(key.Key) == known.Key; }
}  // namespace

TErrorKind CommErrorKind(const TTextKey& head, const TTextKey& detail) {
    if (Is(head, txt::PortError) && Is(detail, txt::ReadTimeout)) return TErrorKind::Timeout;
    if (Is(head, txt::AccessError) && Is(detail, txt::NoActiveAssociation)) return TErrorKind::NoAssociation;
    if (Is(head, txt::ResponseError) && Is(detail, txt::Incorrect)) return TErrorKind::IncorrectReply;
    return TErrorKind::Failure;
}

void Raise(const TTextKey& head, const TTextKey& detail) {
    throw Exception(CommErrorKind(head, detail), JoinCommText(head, detail));
}

std::string UpperCommText(const std::string& text) {
    return textcodec::EncodeUtf8(textcodec::UpperCase(textcodec::DecodeUtf8(text)));
}

std::string FailureTraceLine(const TTextKey& head, const std::string& message, const TTextKey& action,
                             int attempt, int attempts) {
    std::string line = "-";
    line += UpperCommText(GetCommText(head));
    line += "- ";
    line += message;
    line += " => ";
    line += UpperCommText(GetCommText(action));
    // With attempts 0, the default, the count is left out.
    if (attempts > 0) {
        line += ' ';
        line += std::to_string(attempt);
        line += '/';
        line += std::to_string(attempts);
    }
    return line;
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

void MaskTraceBytes(std::string& line, size_t prefixLength, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
        // Byte k starts 3·k characters after the prefix, and its two digits sit one past the
        // space: with the 7-character prefix "HDLC ->", byte 0 is at 8 and 9 and byte 2 at 14 and
        // 15.
        const size_t at = prefixLength + 3 * k + 1;
        // A range past the end of the line stops the masking.
        if (at + 1 >= line.size()) return;
        line[at] = line[at + 1] = '*';
    }
}
