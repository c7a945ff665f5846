/*
 * Finds the program's language files in the current directory, reads only the language name of
 * each, and keeps the list sorted by that name. Select reopens a listed file either to install it
 * as the shared dictionary or to read a single key from it. A dictionary is published through an
 * atomic pointer, and its document stays in opened_ until destruction, so GetText may run on other
 * threads meanwhile. Translate falls back to the sorted English table while gLanguage is null.
 */
#include "Language.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Exception.h"
#include "Host.h"
#include "Xml_file.h"

TLanguage* gLanguage = nullptr;

namespace {

constexpr const char* kLanguageId = "language";

bool HasXmlExtension(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".xml";
}

// Appends the UTF-16 code units of the next character of s at i; bytes that
// are not valid UTF-8 count as one Latin-1 character each.
void NextUnits(std::string_view s, size_t& i, std::vector<uint16_t>& out) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Lead bytes 0xC2..0xDF announce one continuation byte, 0xE0..0xEF two and 0xF0..0xF7 three;
    // ASCII, continuation bytes, 0xC0, 0xC1 and 0xF8 up take none.
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
    if (c >= 0xF8) extra = 0;
    uint32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    // The whole sequence must lie inside s; a lead byte too near the end falls back to one Latin-1
    // unit.
    bool valid = i + extra < s.size() || extra == 0;
    for (int k = 1; valid && k <= extra; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) valid = false;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Only the lead byte is consumed on failure, so the bytes after it are examined again as
    // characters of their own.
    if (!valid || cp > 0x10FFFF) {
        out.push_back(c);
        ++i;
        return;
    }
    i += 1 + extra;
    // Example: U+1F600 becomes 0xF600 here and leaves as the pair 0xD83D, 0xDE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<uint16_t>(cp));
    }
}

std::vector<uint16_t> ToUtf16Units(std::string_view s) {
    std::vector<uint16_t> units;
    units.reserve(s.size());
    for (size_t i = 0; i < s.size();) NextUnits(s, i, units);
    return units;
}

void ReportFailure(const Exception& e) { Host().ReportMessage(e.Message(), clError, kLogKindNormal); }

}  // namespace

// Code-unit order differs from byte order: characters above U+FFFF, stored as units
// 0xD800..0xDFFF, sort before U+E000..U+FFFF here, though after them in UTF-8.
bool Utf16Less(std::string_view a, std::string_view b) {
    std::vector<uint16_t> ua = ToUtf16Units(a), ub = ToUtf16Units(b);
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

TLanguage::TLanguage(const std::string& programId) : programId_(programId) {
    // Directory order is arbitrary; taking the names in order makes the list
    // (and so which of two files with one language name wins) the same on
    // every run.
    std::vector<std::string> names;
    std::error_code ec;
    // A directory that cannot be read ends the scan with the names gathered so far, without an
    // error.
    for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (HasXmlExtension(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());

    for (const auto& name : names) {
        try {
            TMyXmlFile file(name, programId_, false, kLanguageId);
            std::string language = file.ReadString(TXmlNode(), "name", "");
            if (!language.empty()) files_.push_back({name, language});
        } catch (const Exception& e) {
            // A document of another program or kind is none of our business;
            // a damaged one is reported and skipped.
            if (e.HelpContext() != kXmlHelpWrongForm) ReportFailure(e);
        }
    }

    // Exchange sort by language name, as the language menu has always
    // ordered it.
    for (size_t i = 0; i + 1 < files_.size(); ++i)
        for (size_t j = i + 1; j < files_.size(); ++j)
            if (Utf16Less(files_[j].Name, files_[i].Name)) std::swap(files_[i], files_[j]);
}

TLanguage::~TLanguage() = default;

int TLanguage::GetCount() const { return static_cast<int>(files_.size()); }

std::string TLanguage::GetName(int index) const {
    if (index < 0 || index >= GetCount()) return std::string();
    return files_[static_cast<size_t>(index)].Name;
}

std::string TLanguage::Select(const std::string& name, const std::string& key, const std::string& def) {
    if (name.empty()) return def;
    auto entry = std::find_if(files_.begin(), files_.end(), [&](const TLangFile& f) { return f.Name == name; });
    if (entry == files_.end()) return std::string();
    std::unique_ptr<TMyXmlFile> file;
    try {
        file = std::make_unique<TMyXmlFile>(entry->FileName, programId_, false, kLanguageId);
    } catch (const Exception& e) {
        if (e.HelpContext() != kXmlHelpWrongForm) ReportFailure(e);
        return std::string();
    }
    {
        // The name is recorded before the key test, so even a one-key lookup changes what
        // GetCurrentName returns.
        std::lock_guard<std::mutex> lock(nameMutex_);
        currentName_ = name;
    }
    if (key.empty()) {
        // The release store pairs with the acquire load in GetText; ownership moves to opened_, so
        // a dictionary replaced later stays valid for readers still using it.
        dictionary_.store(file.get(), std::memory_order_release);
        opened_.push_back(std::move(file));
        return std::string();
    }
    return file->ReadString(TXmlNode(), key + "/text", def);
}

std::string TLanguage::GetCurrentName() const {
    std::lock_guard<std::mutex> lock(nameMutex_);
    return currentName_;
}

std::string TLanguage::GetText(std::string_view key, std::string_view def) const {
    const TMyXmlFile* dictionary = dictionary_.load(std::memory_order_acquire);
    if (!dictionary) return std::string(def);
    std::string path(key);
    path += "/text";
    return dictionary->ReadString(TXmlNode(), path, std::string(def));
}

std::string TLanguage::GetText(std::string_view key) const { return GetText(key, DefaultText(key)); }

std::string_view DefaultText(std::string_view key) {
    // The binary search relies on DefaultTexts being sorted by byte order with one entry per key;
    // otherwise a key can be missed and give empty text.
    auto table = DefaultTexts();
    auto it = std::lower_bound(table.begin(), table.end(), key,
                               [](const TDefaultText& e, std::string_view k) { return e.Key < k; });
    if (it == table.end() || it->Key != key) return {};
    return it->Text;
}

std::string Translate(std::string_view key) {
    // Before gLanguage exists, texts come straight from the English defaults.
    if (gLanguage) return gLanguage->GetText(key);
    return std::string(DefaultText(key));
}
