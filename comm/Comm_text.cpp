#include "Comm_text.h"

#include "Language.h"

std::string CommText(const std::string& key) {
    const std::string text = Translate(key);
    return text.empty() ? key : text;
}
