/*
 * Converts between OBIS text and the six bytes of a logical name.
 */
#include "Obis_text.h"

#include "Text_codec.h"

bool StrToLogicalName(const std::string& text, uint8_t out[6]) {
    int count = 0;
    unsigned value = 0;
    bool ok = true;
    for (char32_t c : textcodec::DecodeUtf8(text)) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<unsigned>(c - '0');
            // This is checked after every digit, so value never exceeds 2559 and cannot overflow.
            if (value > 255) {
                ok = false;
                break;
            }
        } else {
            if (count == 6) {
                ok = false;
                break;
            }
            out[count++] = static_cast<uint8_t>(value);
            value = 0;
        }
    }
    // A text that has no separator after its fifth group takes the pending value as F.
    // "1-0:1.8.0*255" ends with count 5 and value 255, and "1.2.3.4.5." gives F = 0.
    if (ok && count == 5) out[count++] = static_cast<uint8_t>(value);
    if (ok && count == 6) return true;
    for (int i = 0; i < 5; ++i) out[i] = 0;
    out[5] = 255;
    return false;
}

std::string LogicalNameToStr(const uint8_t b[6]) {
    return std::to_string(b[0]) + "-" + std::to_string(b[1]) + ":" + std::to_string(b[2]) + "." +
           std::to_string(b[3]) + "." + std::to_string(b[4]) + "*" + std::to_string(b[5]);
}
