#pragma once
// The device-description catalogue. A device description is an XML document
// of the program (id "device") in the current directory that tells what one
// type of meter calls its COSEM objects and values:
//
//   <doc app="ulvet-dlms" id="device" ver="1.0" value="Ulvet M3">
//     <objects>
//       <object logical_name="1-0:1.8.0*255" class_id="3" text="Active energy import">
//         <lang value="Deutsch" text="Wirkenergie Bezug"/>
//       </object>
//     </objects>
//     <events>                                   any number of groups
//       <object logical_name="0.0.99.98.0.255" class_id="7" attribute="2"/>
//       <event code="5" text="Power down"><lang value="Deutsch" text="Netzausfall"/></event>
//     </events>
//     <arrays>                                   any number of groups
//       <object logical_name="0-0:96.5.0*255" class_id="1" attribute="2"/>
//       <element index="1" text="Cover open"/>   bit 1..64 of a value, or an element
//       <element index="2" text="Season"><element index="1" text="start"/></element>
//     </arrays>
//   </doc>
//
// The root's "value" names the device; a meter profile chooses its device by
// that name (its DeviceID). Object names, event texts and bit and element
// names may carry translations; the current language is gLanguage's.
//
// The catalogue is created once at start-up (gDevice). Device files are
// listed then; each is opened at its first use and kept. Look-ups never raise:
// a missing device or a file that fails to open gives the nothing-found result
// (0 or an empty text) and the failure is logged in the error colour. The
// catalogue serialises its own operations, so any thread may ask it.
//
// The look-ups take the meter profile (TProfileElement, whose DeviceID names
// its device) or the device name itself (an empty name stands for no profile).

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TMyXmlFile;
class TDLMSObject;
class TDLMSObjectElement;
class TParamElement;
class TProfileElement;

// What DescribeValue needs of a parameter row: the attribute it names and the
// data type of its value.
struct TDeviceValueRef {
    std::array<uint8_t, 6> LogicalName{};
    uint16_t ClassId = 0;
    int8_t AttributeIndex = 0;
    int32_t ValueType = 255;
};

struct TLangText {
    std::string Value;  // the language name
    std::string Text;
};

struct TObjectDescription {
    std::array<uint8_t, 6> LogicalName{};
    uint16_t ClassId = 0;
    std::string Text;
    std::vector<TLangText> Translations;
};

struct TDeviceFile {
    std::string FileName;    // in the current directory
    std::string DeviceName;  // the root's "value"
    std::unique_ptr<TMyXmlFile> Document;  // opened on first use
    std::vector<TObjectDescription> Descriptions;
};

class TDevice {
public:
    // Lists the device files of programId in the current directory, in the
    // order the directory gives them. Documents of another program or kind
    // are skipped silently; a file that cannot be read is skipped and logged.
    explicit TDevice(const std::string& programId);
    ~TDevice();
    TDevice(const TDevice&) = delete;
    TDevice& operator=(const TDevice&) = delete;

    int GetCount() const;
    // The device name of an entry; "" outside 0..count-1.
    std::string GetName(int index) const;
    // The first entry of exactly that name, or -1 (also for ""). Opens the
    // entry's document on first use; a failure is logged and gives -1.
    int IndexOf(const std::string& deviceName);
    // Rebuilds the entry's object names from its open document.
    void LoadObjects(int index);

    // The object's name in the current language: the first description whose
    // first compareLength bytes of the logical name (5 or 6; else 6) and class
    // id match the entry's. With a language active only a translation into it
    // counts. "" when none.
    std::string GetObjectName(const std::string& deviceId, const TDLMSObjectElement* entry, int compareLength);
    // The same from a text "<logical name>, <class id>, <attribute index>";
    // "" unless the name parses and class id and index are both non-zero.
    std::string GetObjectNameFromText(const std::string& deviceId, const std::string& text);
    // Appends " (event text)" for an event code, or " (bit names)" for the set
    // bits of an unsigned value, to text. 1 when the attribute is described.
    int DescribeValue(const std::string& deviceId, const TDeviceValueRef* value, std::string& text);
    // Appends " " and the name of an element of an array or structure
    // attribute (indexPath leads to nested elements). 1 when a name was added.
    int DescribeElement(const std::string& deviceId, std::string& text, const std::vector<int>& indexPath,
                        int attributeIndex, const TDLMSObject* object, int elementIndex);
    // 1 when the device file names elements of that attribute.
    int HasElementNames(const std::string& deviceId, const TDLMSObject* object, int attributeIndex);
    // Stores a name for the object (a translation when a language is active)
    // and saves the file. 1 on success; failures are logged and give 0.
    int SetObjectName(const std::string& deviceId, const TDLMSObjectElement* entry, const std::string& name);
    // Brings the cached names of an entry in line with a stored name.
    void UpdateDescription(int index, const TDLMSObjectElement* entry, const std::string& name);

    // The same look-ups for a meter profile (its DeviceID; no profile: nothing
    // found) and a parameter row (its logical name, class id, attribute index
    // and data type).
    std::string GetObjectName(const TProfileElement* profile, const TDLMSObjectElement* entry, int compareLength);
    std::string GetObjectNameFromText(const TProfileElement* profile, const std::string& text);
    int DescribeValue(const TProfileElement* profile, const TParamElement* param, std::string& text);
    int DescribeElement(const TProfileElement* profile, std::string& text, const std::vector<int>& indexPath,
                        int attributeIndex, const TDLMSObject* object, int elementIndex);
    int HasElementNames(const TProfileElement* profile, const TDLMSObject* object, int attributeIndex);
    int SetObjectName(const TProfileElement* profile, const TDLMSObjectElement* entry, const std::string& name);

private:
    std::string NameOf(const std::string& deviceId, const uint8_t* logicalName, uint16_t classId,
                       int compareLength);
    // The open document of the profile's device, or nullptr.
    TMyXmlFile* DocumentOf(const std::string& deviceId);

    std::string programId_;
    mutable std::recursive_mutex mutex_;
    std::vector<TDeviceFile> files_;
};

// The program-wide catalogue, created by the main window (null before).
extern TDevice* gDevice;
