/*
 * Maps a message key to its built-in English text by a linear search of a fixed table; any unknown
 * key is returned unchanged as its own text.
 */
#include "Comm_text.h"

#include <cstring>

namespace {
struct TDefaultText {
    const char* key;
    const char* text;
};

constexpr TDefaultText kDefaults[] = {
    {"Interface/BufferErrorText", "Buffer error"},
    {"Common/OverflowText", "Overflow"},
    {"Interface/ResponseErrorText", "Response error"},
    {"Common/IncorrectText", "Incorrect"},
};
}  // namespace

std::string CommText(const std::string& key) {
    for (const auto& d : kDefaults)
        if (key == d.key) return d.text;
    return key;
}
