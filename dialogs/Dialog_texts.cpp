// Text lookup of the dialogs (see Dialog_texts.h).
#include "Dialog_texts.h"

#include "Language.h"

std::string DlgText(std::string_view key) { return Translate(key); }

std::string DlgText(std::string_view key, std::string_view def) {
    if (gLanguage) return gLanguage->GetText(key, def);
    return std::string(def);
}

std::string DlgLabel(std::string_view key) { return DlgText(key) + ":"; }

std::string DlgFormat(std::string text, std::initializer_list<std::string> args) {
    // One pass, so that an argument holding "%2" is not replaced again.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(text[i + 1] - '1');
            if (n < args.size()) {
                out += *(args.begin() + n);
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
