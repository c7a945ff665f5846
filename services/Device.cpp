/*
 * Keeps a catalogue of the device description XML files found in the current directory, keyed by
 * the device name that each document carries as its root value. IndexOf opens a document on first
 * use and loads the object descriptions (logical name, class id, text and translations) that
 * NameOf searches. Other lookups walk the document directly: event texts and bit names for values,
 * and element names inside arrays. SetObjectName writes a name back, saves the file and then
 * updates or drops the cached state. The string-id methods lock mutex_ around files_, and the
 * profile overloads map a profile to its device id and delegate.
 */
#include "Device.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "Dlmsobject.h"
#include "Dlmsobjectlist.h"
#include "Exception.h"
#include "Host.h"
#include "Language.h"
#include "Logical_name.h"
#include "Profile.h"
#include "Text_codec.h"
#include "Xml_file.h"

// Starts as nullptr; nothing in this file assigns it.
TDevice* gDevice = nullptr;

namespace {

constexpr const char* kDeviceId = "device";

void ReportError(const std::string& message) { Host().ReportMessage(message, clError, kLogKindNormal); }

std::string CurrentLanguage() { return gLanguage ? gLanguage->GetCurrentName() : std::string(); }

// Names of the regular "*.xml" files of the current directory (the suffix in
// any letter case), in the order the directory lists them.
std::vector<std::string> XmlFilesOfCurrentDirectory() {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // At least one character must come before the four-character suffix, so a file named just
        // ".xml" is skipped.
        if (name.size() < 5) continue;
        std::string suffix = name.substr(name.size() - 4);
        // Only ASCII letters are lowered, so "METER.XML" and "meter.Xml" both match.
        for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (suffix != ".xml") continue;
        struct stat st;
        // stat follows symbolic links, so a link to a regular file is listed, while directories
        // and entries that cannot be stat'ed are not.
        if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(std::move(name));
    }
    closedir(dir);
    return names;
}

// The six bytes of an OBIS text (0.0.0.0.0.255 when it is none).
std::array<uint8_t, 6> ObisBytes(const std::string& text) {
    std::array<uint8_t, 6> b{};
    // The result flag is ignored because on failure StrToLogicalName has already written the
    // 0.0.0.0.0.255 default.
    StrToLogicalName(text, b.data());
    return b;
}

// A decimal integer of the whole text, or nothing.
bool WholeInteger(const std::string& text, int64_t& value) {
    textcodec::ParsedInteger p;
    if (!textcodec::ParseDecimal(text, p) || !textcodec::FitsSigned(p, INT64_MIN, INT64_MAX)) return false;
    value = textcodec::AsSigned(p);
    return true;
}

// An element's text, replaced by its translation into the current language.
std::string TranslatedText(const TMyXmlFile& doc, TXmlNode node) {
    std::string text = doc.ReadString(node, "text", "");
    const std::string language = CurrentLanguage();
    if (language.empty()) return text;
    // The first lang child whose value equals the current language wins, and its text is returned
    // even when it is empty.
    for (TXmlNode lang = doc.FindNode(node, "lang/"); lang; lang = doc.FindNextSibling(lang, "lang/")) {
        if (doc.ReadString(lang, "value", "") == language) return doc.ReadString(lang, "text", "");
    }
    return text;
}

// Iterates the children of parent named name ("events", "object", ...).
template <class F>
void ForEachChild(const TMyXmlFile& doc, TXmlNode parent, const std::string& name, F&& f) {
    const std::string step = name + "/";
    for (TXmlNode node = doc.FindNode(parent, step); node; node = doc.FindNextSibling(node, step)) {
        // A callback that returns false stops only this level; the nested searches below pass
        // their result outward through captured variables.
        if (!f(node)) return;
    }
}

// Whether an "object" of an events or arrays group names the attribute.
bool ObjectMatches(const TMyXmlFile& doc, TXmlNode object, const std::array<uint8_t, 6>& logicalName,
                   uint16_t classId, int attributeIndex) {
    // The logical name is compared as bytes, so any text that StrToLogicalName reads, such as
    // "1.0.1.8.0.255", matches. A missing attribute reads as -1.
    return ObisBytes(doc.ReadString(object, "logical_name", "")) == logicalName &&
           doc.ReadInt(object, "class_id", 0) == classId && doc.ReadInt(object, "attribute", -1) == attributeIndex;
}

// The same for element names: the logical name compared as text with the
// object's display form.
bool ObjectMatchesByText(const TMyXmlFile& doc, TXmlNode object, const TDLMSObject& cosem, int attributeIndex) {
    // Here the text must equal ToText exactly: "1-0:1.8.0*255" matches, but "1.0.1.8.0.255" does
    // not.
    return doc.ReadString(object, "logical_name", "") == cosem.GetLogicalName().ToText() &&
           doc.ReadInt(object, "class_id", 0) == cosem.GetClassId() &&
           doc.ReadInt(object, "attribute", -1) == attributeIndex;
}

// The first "element" child of node with that index.
TXmlNode ElementWithIndex(const TMyXmlFile& doc, TXmlNode node, int index) {
    TXmlNode found;
    ForEachChild(doc, node, "element", [&](TXmlNode element) {
        if (doc.ReadInt(element, "index", -1) != index) return true;
        found = element;
        return false;
    });
    return found;
}

// A value text as the 64-bit value whose bits are named: unsigned types to
// their full range; 0 when the text is no integer.
std::string DeviceOf(const TProfileElement* profile) { return profile ? profile->DeviceID : std::string(); }

uint64_t BitValue(const std::string& text) {
    textcodec::ParsedInteger p;
    if (!textcodec::ParseDecimal(textcodec::Trim(text), p)) return 0;
    // A negative value keeps its two's-complement bits, so "-1" gives all 64 bits set. A value
    // below INT64_MIN, or text that is no integer, gives 0.
    if (!p.negative) return p.magnitude;
    return textcodec::FitsSigned(p, INT64_MIN, 0) ? static_cast<uint64_t>(textcodec::AsSigned(p)) : 0;
}

}  // namespace

// ==================================================================== catalogue

TDevice::TDevice(const std::string& programId) : programId_(programId) {
    for (const std::string& name : XmlFilesOfCurrentDirectory()) {
        try {
            // Each file is parsed here only to read its device name. The document is then
            // discarded, and Document stays nullptr until IndexOf needs it.
            TMyXmlFile doc(name, programId_, false, kDeviceId);
            std::string device = doc.ReadString(TXmlNode(), "value", "");
            // Documents without a device name are left out without a report.
            if (!device.empty()) files_.push_back(TDeviceFile{name, std::move(device), nullptr, {}});
        } catch (const Exception& e) {
            // Documents of another program or kind are not ours; a broken
            // device file is skipped and reported, it never stops start-up.
            if (e.HelpContext() != kXmlHelpWrongForm) ReportError(e.Message());
        }
    }
}

TDevice::~TDevice() = default;

int TDevice::GetCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(files_.size());
}

std::string TDevice::GetName(int index) const {
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= static_cast<int>(files_.size())) return std::string();
    return files_[static_cast<size_t>(index)].DeviceName;
}

int TDevice::IndexOf(const std::string& deviceName) {
    std::lock_guard lock(mutex_);
    if (deviceName.empty()) return -1;
    for (size_t i = 0; i < files_.size(); ++i) {
        TDeviceFile& file = files_[i];
        if (file.DeviceName != deviceName) continue;
        // The first use of a device opens its document and loads its descriptions; later calls
        // reuse them.
        if (!file.Document) {
            try {
                file.Document = std::make_unique<TMyXmlFile>(file.FileName, programId_, false, kDeviceId);
            } catch (const Exception& e) {
                ReportError(e.Message());
                return -1;  // the next call tries again
            }
            // The descriptions are loaded before returning so that NameOf, which runs right after
            // IndexOf, finds them.
            LoadObjects(static_cast<int>(i));
        }
        return static_cast<int>(i);
    }
    return -1;
}

void TDevice::LoadObjects(int index) {
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= static_cast<int>(files_.size())) return;
    TDeviceFile& file = files_[static_cast<size_t>(index)];
    if (!file.Document) return;
    // The list is cleared first so that a reload replaces it rather than appending to it. An
    // exception part way through keeps the descriptions read until then.
    file.Descriptions.clear();
    const TMyXmlFile& doc = *file.Document;
    try {
        for (TXmlNode node = doc.FindNode(TXmlNode(), "objects/object/"); node;
             node = doc.FindNextSibling(node, "object/")) {
            TObjectDescription d;
            d.LogicalName = ObisBytes(doc.ReadString(node, "logical_name", ""));
            d.ClassId = static_cast<uint16_t>(doc.ReadInt(node, "class_id", 0));
            d.Text = doc.ReadString(node, "text", "");
            ForEachChild(doc, node, "lang", [&](TXmlNode lang) {
                d.Translations.push_back({doc.ReadString(lang, "value", ""), doc.ReadString(lang, "text", "")});
                return true;
            });
            file.Descriptions.push_back(std::move(d));
        }
    } catch (const Exception& e) {
        ReportError(e.Message());
    }
}

// The pointer stays valid until SetObjectName resets the document after adding an element.
TMyXmlFile* TDevice::DocumentOf(const std::string& deviceId) {
    const int index = IndexOf(deviceId);
    if (index < 0) return nullptr;
    return files_[static_cast<size_t>(index)].Document.get();
}

std::string TDevice::NameOf(const std::string& deviceId, const uint8_t* logicalName, uint16_t classId,
                            int compareLength) {
    // A compare length of 5 ignores the F group; any value other than 5 or 6 compares all six
    // bytes.
    const size_t n = (compareLength == 5 || compareLength == 6) ? static_cast<size_t>(compareLength) : 6;
    const int index = IndexOf(deviceId);
    if (index < 0) return std::string();
    const std::string language = CurrentLanguage();
    for (const TObjectDescription& d : files_[static_cast<size_t>(index)].Descriptions) {
        if (d.ClassId != classId || std::memcmp(d.LogicalName.data(), logicalName, n) != 0) continue;
        // Without a current language, the untranslated text of the first match is returned, even
        // when it is empty.
        if (language.empty()) return d.Text;
        for (const TLangText& t : d.Translations)
            if (t.Value == language) return t.Text;
        // no translation here: the next matching description may have one
    }
    return std::string();
}

std::string TDevice::GetObjectName(const std::string& deviceId, const TDLMSObjectElement* entry,
                                   int compareLength) {
    std::lock_guard lock(mutex_);
    if (!entry) return std::string();
    return NameOf(deviceId, entry->GetLogicalName().Data(), entry->GetClassId(), compareLength);
}

std::string TDevice::GetObjectNameFromText(const std::string& deviceId, const std::string& text) {
    std::lock_guard lock(mutex_);
    if (deviceId.empty()) return std::string();
    // Expects "<OBIS>, <class id>, <attribute>". For example, "1-0:1.8.0*255, 3, 2" looks up class
    // 3 with all six bytes. The attribute must be nonzero but takes no part in the lookup.
    const size_t cut = text.find(", ");
    if (cut == std::string::npos) return std::string();
    uint8_t ln[6];
    if (!StrToLogicalName(text.substr(0, cut), ln)) return std::string();
    const std::string rest = text.substr(cut + 2);
    const size_t cut2 = rest.find(", ");
    int64_t classId = 0;
    int64_t attribute = 0;
    if (cut2 != std::string::npos) {
        if (!WholeInteger(rest.substr(0, cut2), classId)) classId = 0;
        if (!WholeInteger(rest.substr(cut2 + 2), attribute)) attribute = 0;
    }
    // Text without a second ", " leaves both values at 0, so it gives an empty name.
    if (classId == 0 || attribute == 0) return std::string();
    return NameOf(deviceId, ln, static_cast<uint16_t>(classId), 6);
}

int TDevice::DescribeValue(const std::string& deviceId, const TDeviceValueRef* value, std::string& text) {
    std::lock_guard lock(mutex_);
    if (!value) return 0;
    TMyXmlFile* doc = DocumentOf(deviceId);
    if (!doc) return 0;
    try {
        // Event codes.
        int64_t code = -999;
        // Text that is no integer is searched with -999, so only an event with that code can
        // match.
        if (!WholeInteger(text, code)) code = -999;
        int result = 0;
        // Event lists belong to a group. When an object of the group names the attribute, the
        // group's events apply, and the first event with the code ends all three loops.
        ForEachChild(*doc, TXmlNode(), "events", [&](TXmlNode group) {
            ForEachChild(*doc, group, "object", [&](TXmlNode object) {
                if (!ObjectMatches(*doc, object, value->LogicalName, value->ClassId, value->AttributeIndex))
                    return true;
                ForEachChild(*doc, group, "event", [&](TXmlNode event) {
                    if (doc->ReadInt(event, "code", -1) != code) return true;
                    const std::string description = TranslatedText(*doc, event);
                    // The text gains the description in parentheses, so "5" becomes "5
                    // (<description>)". A found event with no text still returns 1 and leaves the
                    // text as it is.
                    if (!description.empty()) text += " (" + description + ")";
                    result = 1;
                    return false;
                });
                return result == 0;
            });
            return result == 0;
        });
        if (result) return 1;

        // Bit names of an unsigned value: index 1 is the most significant bit
        // of the first byte (bit 7), index 8 its bit 0, index 9 bit 15, ...
        const int32_t type = value->ValueType;
        // Only these four type codes get bit names; any other type ends with 0 after the event
        // search.
        if (type != 17 && type != 18 && type != 6 && type != 21) return 0;
        const uint64_t bits = BitValue(text);
        ForEachChild(*doc, TXmlNode(), "arrays", [&](TXmlNode group) {
            ForEachChild(*doc, group, "object", [&](TXmlNode object) {
                if (!ObjectMatches(*doc, object, value->LogicalName, value->ClassId, value->AttributeIndex))
                    return true;
                std::string names;
                ForEachChild(*doc, group, "element", [&](TXmlNode element) {
                    const int index = doc->ReadInt(element, "index", -1);
                    if (index < 1 || index > 64) return true;
                    // Bytes are counted from the least significant one, and bits within a byte
                    // from the top: index 16 is bit 8 and index 64 is bit 56. A value of 128 sets
                    // only index 1.
                    const int bit = 8 * ((index - 1) / 8) + 7 - ((index - 1) % 8);
                    if (!((bits >> bit) & 1)) return true;
                    const std::string name = TranslatedText(*doc, element);
                    // A set bit whose element has no text adds nothing.
                    if (name.empty()) return true;
                    if (!names.empty()) names += ", ";
                    names += name;
                    return true;
                });
                if (!names.empty()) text += " (" + names + ")";
                // The first matching object ends the search with 1, even when no named bit is set
                // and the text stays unchanged.
                result = 1;
                return false;
            });
            return result == 0;
        });
        return result;
    } catch (const Exception& e) {
        ReportError(e.Message());
        return 0;
    }
}

int TDevice::DescribeElement(const std::string& deviceId, std::string& text, const std::vector<int>& indexPath,
                             int attributeIndex, const TDLMSObject* object, int elementIndex) {
    std::lock_guard lock(mutex_);
    if (!object) return 0;
    TMyXmlFile* doc = DocumentOf(deviceId);
    if (!doc) return 0;
    int result = -1;  // -1: go on searching
    try {
        ForEachChild(*doc, TXmlNode(), "arrays", [&](TXmlNode group) {
            ForEachChild(*doc, group, "object", [&](TXmlNode obj) {
                if (!ObjectMatchesByText(*doc, obj, *object, attributeIndex)) return true;
                TXmlNode node = group;
                // Each step of indexPath selects an element child by its index, starting at the
                // group. A missing step ends the whole search with 0.
                for (int step : indexPath) {
                    node = ElementWithIndex(*doc, node, step);
                    if (!node) {
                        result = 0;
                        return false;
                    }
                }
                TXmlNode element = ElementWithIndex(*doc, node, elementIndex);
                // If the final element is missing, the search goes on with the next object of the
                // group.
                if (!element) return true;
                const std::string name = TranslatedText(*doc, element);
                if (name.empty()) {
                    // An element found without a name returns 0 and ends the search.
                    result = 0;
                } else {
                    text += " " + name;
                    result = 1;
                }
                return false;
            });
            return result < 0;
        });
    } catch (const Exception& e) {
        ReportError(e.Message());
        return 0;
    }
    // When no object matches at all, the result is also 0.
    return result < 0 ? 0 : result;
}

int TDevice::HasElementNames(const std::string& deviceId, const TDLMSObject* object, int attributeIndex) {
    std::lock_guard lock(mutex_);
    if (!object) return 0;
    TMyXmlFile* doc = DocumentOf(deviceId);
    if (!doc) return 0;
    int result = 0;
    try {
        ForEachChild(*doc, TXmlNode(), "arrays", [&](TXmlNode group) {
            ForEachChild(*doc, group, "object", [&](TXmlNode obj) {
                // Only the existence of a matching object in an arrays group is checked, not the
                // existence of any element.
                if (ObjectMatchesByText(*doc, obj, *object, attributeIndex)) result = 1;
                return result == 0;
            });
            return result == 0;
        });
    } catch (const Exception& e) {
        ReportError(e.Message());
        return 0;
    }
    return result;
}

int TDevice::SetObjectName(const std::string& deviceId, const TDLMSObjectElement* entry, const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!entry) return 0;
    const int index = IndexOf(deviceId);
    if (index < 0) return 0;
    TDeviceFile& file = files_[static_cast<size_t>(index)];
    // IndexOf has opened the document whenever it returns an index, so Document is set here.
    TMyXmlFile& doc = *file.Document;
    const std::array<uint8_t, 6> ln = entry->GetLogicalName().Bytes;
    const uint16_t classId = entry->GetClassId();
    const std::string language = CurrentLanguage();
    try {
        TXmlNode object;
        TXmlNode lastObject;
        for (TXmlNode node = doc.FindNode(TXmlNode(), "objects/object/"); node;
             node = doc.FindNextSibling(node, "object/")) {
            // The last object is kept so that a new one can be appended after it.
            lastObject = node;
            if (ObisBytes(doc.ReadString(node, "logical_name", "")) == ln &&
                doc.ReadInt(node, "class_id", 0) == classId) {
                object = node;
                break;
            }
        }
        TXmlNode target;      // where the name goes
        TXmlNode lastLang;
        // A lang child is looked for only when a language is set; without one, the object element
        // itself holds the name.
        if (object && !language.empty()) {
            for (TXmlNode lang = doc.FindNode(object, "lang/"); lang; lang = doc.FindNextSibling(lang, "lang/")) {
                lastLang = lang;
                if (doc.ReadString(lang, "value", "") == language) {
                    target = lang;
                    break;
                }
            }
        }
        // This is true only when an existing lang child for the language is rewritten. A new
        // element, or a text on the object itself, makes the document reread at the next use.
        const bool onlyTranslationText = static_cast<bool>(target);
        if (!object) {
            object = lastObject ? doc.ForceNextSibling(lastObject, "object/")
                                : doc.ForceNode(TXmlNode(), "objects/object/");
            if (!object) throw Exception("Fail");
            // A new object carries the logical name in OBIS text form and the class id in decimal.
            doc.SetValue(object, "logical_name", LogicalNameToStr(ln.data()));
            doc.SetValue(object, "class_id", std::to_string(classId));
        }
        if (!target) {
            if (language.empty()) {
                target = object;
            } else {
                // A new lang child is appended after the object's last one, or created as the
                // first.
                target = lastLang ? doc.ForceNextSibling(lastLang, "lang/") : doc.ForceNode(object, "lang/");
                if (!target) throw Exception("Fail");
                doc.SetValue(target, "value", language);
            }
        }
        doc.SetValue(target, "text", name);
        // If saving throws, 0 is returned and the cached descriptions are not updated.
        doc.Save();
        // The cache is updated first and then dropped below when the structure changed, because
        // the next IndexOf reloads it from the saved file.
        UpdateDescription(index, entry, name);
        // A new element changes the structure: reread the whole file at the
        // next use.
        if (!onlyTranslationText) {
            file.Document.reset();
            file.Descriptions.clear();
        }
        return 1;
    } catch (const Exception& e) {
        ReportError(e.Message());
        return 0;
    }
}

void TDevice::UpdateDescription(int index, const TDLMSObjectElement* entry, const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!entry || index < 0 || index >= static_cast<int>(files_.size())) return;
    const std::string language = CurrentLanguage();
    for (TObjectDescription& d : files_[static_cast<size_t>(index)].Descriptions) {
        // Only the first description with the entry's logical name and class id is changed.
        if (d.LogicalName != entry->GetLogicalName().Bytes || d.ClassId != entry->GetClassId()) continue;
        if (language.empty()) {
            d.Text = name;
            return;
        }
        for (TLangText& t : d.Translations) {
            if (t.Value == language) {
                t.Text = name;
                return;
            }
        }
        // A language with no translation yet gets a new one, so later NameOf calls find the name.
        d.Translations.push_back({language, name});
        return;
    }
}

// ==================================================================== by profile

std::string TDevice::GetObjectName(const TProfileElement* profile, const TDLMSObjectElement* entry,
                                   int compareLength) {
    return GetObjectName(DeviceOf(profile), entry, compareLength);
}

std::string TDevice::GetObjectNameFromText(const TProfileElement* profile, const std::string& text) {
    return GetObjectNameFromText(DeviceOf(profile), text);
}

int TDevice::DescribeValue(const TProfileElement* profile, const TParamElement* param, std::string& text) {
    if (!param) return 0;
    // The parameter's logical name, class id, attribute index and data type become the value
    // reference that the event and bit-name search matches.
    TDeviceValueRef value;
    value.LogicalName = param->LogicalName;
    value.ClassId = param->ClassId;
    value.AttributeIndex = param->Index;
    value.ValueType = param->DataType;
    return DescribeValue(DeviceOf(profile), &value, text);
}

int TDevice::DescribeElement(const TProfileElement* profile, std::string& text, const std::vector<int>& indexPath,
                             int attributeIndex, const TDLMSObject* object, int elementIndex) {
    return DescribeElement(DeviceOf(profile), text, indexPath, attributeIndex, object, elementIndex);
}

int TDevice::HasElementNames(const TProfileElement* profile, const TDLMSObject* object, int attributeIndex) {
    return HasElementNames(DeviceOf(profile), object, attributeIndex);
}

int TDevice::SetObjectName(const TProfileElement* profile, const TDLMSObjectElement* entry, const std::string& name) {
    return SetObjectName(DeviceOf(profile), entry, name);
}
