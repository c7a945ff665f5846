#pragma once
// Text lookup. Every text the program shows or logs has a key made of a group
// and a name ("MainForm/ReadyText") and an English default in DefaultTexts.
// A language file is an XML document of the program (id "language") in the
// current directory whose root carries the language's "name"; below the root
// one element per group, below it one element per name, whose attribute
// "text" is the translation:
//
//   <doc app="ulvet-dlms" id="language" ver="1.0" name="Deutsch">
//     <MainForm><ReadyText text="Bereit"/></MainForm>
//   </doc>
//
// TLanguage lists the language files at start-up (sorted by language name),
// keeps the one chosen at start-up open as the dictionary and answers
// lookups from any thread. A lookup never fails: no dictionary, a missing key
// or an unreadable entry give the default.

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TMyXmlFile;

// One usable language file: its bare name in the current directory and the
// language name of its root.
struct TLangFile {
    std::string FileName;
    std::string Name;
};

class TLanguage {
public:
    // Scans the current directory for "*.xml" language files of programId.
    // Files of another program or kind are skipped silently; a file that
    // cannot be read (not well-formed, unreadable) is skipped and reported in
    // the error colour. Never raises because of a file.
    explicit TLanguage(const std::string& programId);
    ~TLanguage();
    TLanguage(const TLanguage&) = delete;
    TLanguage& operator=(const TLanguage&) = delete;

    int GetCount() const;
    // The language name of entry index; empty outside 0..count-1.
    std::string GetName(int index) const;
    // Chooses a language by name. With an empty key its file becomes the
    // dictionary (the start-up call) and the result is empty; with a key the
    // text of that key in that language (default def) is returned and the
    // dictionary stays as it is. Either way the current name becomes name.
    // An empty name gives def; a name not listed or a file that no longer
    // opens gives an empty text and changes nothing.
    std::string Select(const std::string& name, const std::string& key, const std::string& def);
    // The name chosen last (empty when none).
    std::string GetCurrentName() const;
    // The text of key in the dictionary, else def. Callable from any thread.
    std::string GetText(std::string_view key, std::string_view def) const;
    // The same with the key's entry of DefaultTexts as the default.
    std::string GetText(std::string_view key) const;

    const std::vector<TLangFile>& Files() const { return files_; }

private:
    std::string programId_;
    mutable std::mutex nameMutex_;
    std::string currentName_;
    std::vector<TLangFile> files_;
    // The dictionary in use; dictionaries are kept until destruction so that
    // a lookup on another thread never reads a freed document.
    std::atomic<const TMyXmlFile*> dictionary_{nullptr};
    std::vector<std::unique_ptr<TMyXmlFile>> opened_;
};

// The program-wide text lookup, created by the main window (null before).
extern TLanguage* gLanguage;

// One entry of the default-text table.
struct TDefaultText {
    std::string_view Key;
    std::string_view Text;
};

// The English defaults, sorted by key (byte order), one entry per key.
std::span<const TDefaultText> DefaultTexts();
// The English default of key; empty for a key the table does not hold.
std::string_view DefaultText(std::string_view key);
// The text of key in the active language (gLanguage), else its English
// default. What the program's code calls to show a text.
std::string Translate(std::string_view key);

// Orders texts by their UTF-16 code units (the order of the language menu).
bool Utf16Less(std::string_view a, std::string_view b);
