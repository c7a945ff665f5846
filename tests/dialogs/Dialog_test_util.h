#pragma once
// Helpers of the dialog tests: documents of the program's form, a folder
// with a device description (and a language) installed as the program's
// catalogue for the lifetime of a test, object lists made from OBIS texts,
// capture objects and an empty profile generic object.
#include <memory>
#include <string>

#include "Capture_objects.h"
#include "Device.h"
#include "Dlms_class_registry.h"
#include "Dlms_factory.h"
#include "Dlmsobject.h"
#include "Dlmsobjectlist.h"
#include "Language.h"
#include "Logical_name.h"
#include "TestHost.h"

inline const std::string kTestApp = "ulvet-dlms";

inline std::string Doc(const std::string& id, const std::string& rootAttrs, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<doc app=\"" + kTestApp + "\" id=\"" + id +
           "\" ver=\"1.0\"" + rootAttrs + ">" + body + "</doc>\n";
}

// Appends an entry of the object list.
inline TDLMSObjectElement* AddEntry(TDLMSObjectList& list, const std::string& obis, int classId) {
    auto e = std::make_unique<TDLMSObjectElement>();
    uint8_t b[6];
    StrToLogicalName(obis, b);
    e->SetLogicalNameBytes(b);
    e->SetClassId(static_cast<uint16_t>(classId));
    TDLMSObjectElement* p = e.get();
    list.Add(std::move(e));
    return p;
}

// A capture object of an OBIS text.
inline TCaptureObjectItem CaptureItem(const std::string& obis, uint16_t classId, int32_t attribute = 2,
                                      int32_t data = 0) {
    TCaptureObjectItem i;
    StrToLogicalName(obis, i.LogicalName.data());
    i.ClassId = classId;
    i.AttributeIndex = attribute;
    i.DataIndex = data;
    return i;
}

// A profile generic object (class 7) whose capture objects were never read.
inline std::unique_ptr<TDLMSObject> NewProfileGeneric(const std::string& obis) {
    if (!IsDLMSClassRegistered(7)) RegisterInterfaceClasses();
    auto o = CreateDLMSObject(7);
    o->SetLogicalNameText(obis);
    return o;
}

// A temporary current directory holding the device file "Ulvet M3" (body as
// given) and, when a language body is given, the language "Deutsch"; gDevice
// (and gLanguage with the language active) point at them until destruction.
class ScopedCatalogue {
public:
    explicit ScopedCatalogue(const std::string& deviceBody, const std::string& languageBody = std::string()) {
        WriteTextFile(dir_.file("meter.xml"), Doc("device", " value=\"Ulvet M3\"", deviceBody));
        if (!languageBody.empty()) WriteTextFile(dir_.file("de.xml"), Doc("language", " name=\"Deutsch\"", languageBody));
        cwd_ = std::make_unique<ScopedCwd>(dir_.path());
        device_ = std::make_unique<TDevice>(kTestApp);
        gDevice = device_.get();
        if (!languageBody.empty()) {
            language_ = std::make_unique<TLanguage>(kTestApp);
            language_->Select("Deutsch", "", "");
            gLanguage = language_.get();
        }
    }
    ~ScopedCatalogue() {
        gDevice = nullptr;
        gLanguage = nullptr;
        cwd_.reset();
    }
    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
    TestHost host_;
    ScopedHost installed_{host_};
    std::unique_ptr<ScopedCwd> cwd_;
    std::unique_ptr<TDevice> device_;
    std::unique_ptr<TLanguage> language_;
};
