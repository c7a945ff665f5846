#pragma once
// Helpers of the frame tests: parameter rows, a frame page that records its
// hooks, and a meter profile with an object list.

#include <array>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Profile.h"
#include "User_frame_logic.h"

namespace frame_test {

using Ln = std::array<uint8_t, 6>;

inline std::unique_ptr<TParamElement> Param(const std::string& title, const std::string& column, uint16_t classId,
                                            const Ln& ln, int8_t index, uint16_t flags = kParamUserEnabled) {
    auto p = std::make_unique<TParamElement>();
    p->Title = title;
    p->Column = column;
    p->ClassId = classId;
    p->LogicalName = ln;
    p->Index = index;
    p->Flags = flags;
    return p;
}

// The process's time zone for a test's lifetime (TZ, as POSIX writes it:
// "UTC-1" is an hour east of UTC).
class TzScope {
public:
    explicit TzScope(const char* zone) {
        if (const char* was = std::getenv("TZ")) was_ = was;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TzScope() {
        if (was_)
            setenv("TZ", was_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> was_;
};

// An object-list entry with the access modes of attributes 1..n and methods 1..m.
inline void AddEntry(TProfileElement& profile, uint16_t classId, const Ln& ln, std::vector<uint8_t> attributes,
                     std::vector<uint8_t> methods = {}, int8_t scaler = 0, uint8_t unit = 0) {
    auto e = std::make_unique<TDLMSObjectElement>();
    e->SetClassId(classId);
    e->SetLogicalNameBytes(ln.data());
    for (size_t i = 0; i < attributes.size(); ++i) e->AddAttributeAccess(static_cast<int8_t>(i + 1), attributes[i]);
    for (size_t i = 0; i < methods.size(); ++i) e->AddMethodAccess(static_cast<int8_t>(i + 1), methods[i]);
    if (unit) e->SetScalerUnit(scaler, unit);
    profile.ObjectList.Add(std::move(e));
}

// A page that records which hook ran, on which thread, with which text.
class RecordingPage : public TUserFrameLogic {
public:
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;
    std::string appendToShown;  // ShowValue appends this to the text

    void ResetData() override { Note("ResetData"); }
    void BeforeWrite() override { Note("BeforeWrite"); }
    int GetAccessSelection(TParamElement* p, TBytes& s) override {
        Note("GetAccessSelection " + (p ? p->Title : std::string("-")));
        return TUserFrameLogic::GetAccessSelection(p, s);
    }
    int ShowValue(TParamElement* p, std::string& text) override {
        Note("ShowValue " + (p ? p->Title : std::string("-")) + " = " + text);
        text += appendToShown;
        return TUserFrameLogic::ShowValue(p, text);
    }
    void ProcessData() override { Note("ProcessData"); }
    void AfterWrite() override { Note("AfterWrite"); }
    int AfterEdit(TParamElement* p, std::string& text) override {
        Note("AfterEdit " + (p ? p->Title : std::string("-")) + " = " + text);
        return 0;
    }

    void Note(const std::string& what) {
        calls.push_back(what);
        threads.push_back(std::this_thread::get_id());
    }
};

}  // namespace frame_test
