#pragma once
// Helpers of the load-profile tests: capture-object lists and buffers as a
// meter sends them (A-XDR bytes), decoded into a profile generic object, and
// a load-profile frame holding the capture_objects and buffer rows.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Dlms_class_registry.h"
#include "Dlms_data_type.h"
#include "Dlms_factory.h"
#include "Device.h"
#include "Profile.h"
#include "TestHost.h"

namespace profile_test {

using Ln = std::array<uint8_t, 6>;

inline const Ln kProfileLn{1, 0, 99, 1, 0, 255};
inline const Ln kClockLn{0, 0, 1, 0, 0, 255};
inline const Ln kStatusLn{0, 0, 96, 10, 1, 255};
inline const Ln kImportLn{1, 0, 1, 8, 0, 255};
inline const Ln kExportLn{1, 0, 2, 8, 0, 255};
inline const Ln kVoltageLn{1, 0, 32, 7, 0, 255};

inline void EnsureClasses() {
    if (!IsDLMSClassRegistered(1)) RegisterInterfaceClasses();
}

struct Def {
    uint16_t classId;
    Ln ln;
    int8_t attribute = 2;
    uint16_t dataIndex = 0;
};

inline void PutLength(TBytes& b, size_t n) { EncodeLength(b, static_cast<uint32_t>(n)); }

inline void PutDefinition(TBytes& b, const Def& d) {
    b.insert(b.end(), {0x02, 0x04, 0x12, static_cast<uint8_t>(d.classId >> 8), static_cast<uint8_t>(d.classId), 0x09, 0x06});
    b.insert(b.end(), d.ln.begin(), d.ln.end());
    b.insert(b.end(), {0x0F, static_cast<uint8_t>(d.attribute), 0x12, static_cast<uint8_t>(d.dataIndex >> 8),
                       static_cast<uint8_t>(d.dataIndex)});
}

inline TBytes CaptureObjects(const std::vector<Def>& defs) {
    TBytes b{0x01};
    PutLength(b, defs.size());
    for (const Def& d : defs) PutDefinition(b, d);
    return b;
}

// A-XDR values of a record.
inline TBytes U32(uint32_t v) {
    return {0x06, static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}
inline TBytes U8(uint8_t v) { return {0x11, v}; }
// A clock time as an octet string of 12 bytes.
inline TBytes Time(int year, int month, int day, int hour, int minute, uint16_t deviation = 0xFF88,
                   uint8_t status = 0x00) {
    return {0x09, 0x0C, static_cast<uint8_t>(year >> 8), static_cast<uint8_t>(year), static_cast<uint8_t>(month),
            static_cast<uint8_t>(day), 0xFF, static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), 0x00, 0x00,
            static_cast<uint8_t>(deviation >> 8), static_cast<uint8_t>(deviation), status};
}

using Record = std::vector<TBytes>;

inline TBytes Buffer(const std::vector<Record>& records) {
    TBytes b{0x01};
    PutLength(b, records.size());
    for (const Record& r : records) {
        b.push_back(0x02);
        PutLength(b, r.size());
        for (const TBytes& v : r) b.insert(b.end(), v.begin(), v.end());
    }
    return b;
}

// The capture-object definitions of a list, as the child values of a
// decoded capture_objects array.
std::vector<TDLMSDataType> CaptureObjectValues(const std::vector<Def>& defs);

// Decodes bytes into an attribute of an object (must succeed).
void Decode(TDLMSObject& object, int attribute, const TBytes& bytes);

// A load-profile frame: a caption-less row of the profile's capture_objects
// and one of its buffer (both read and shown), and optionally a register row.
std::unique_ptr<TFrameElement> ProfileFrame(bool withRegister = false, const Ln& profile = kProfileLn);

// The frame's row of a class-7 attribute.
TParamElement* Row(TFrameElement& frame, int attribute);

// Gives the capture_objects and buffer rows their values as a read does:
// objects made and decoded (the texts are left to the page).
void Fill(TFrameElement& frame, const TBytes& captureObjects, const TBytes& buffer);

// The record cells of a frame, in order: those the frame keeps as
// parameters and those it keeps apart (the records of a load-profile page),
// made as parameters and owned by the list.
class CellList {
public:
    size_t size() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }
    const TParamElement* operator[](size_t i) const { return cells_[i]; }
    const TParamElement* back() const { return cells_.back(); }
    auto begin() const { return cells_.begin(); }
    auto end() const { return cells_.end(); }
    void Add(const TParamElement* cell) { cells_.push_back(cell); }
    void Own(std::unique_ptr<TParamElement> cell) {
        cells_.push_back(cell.get());
        owned_.push_back(std::move(cell));
    }

private:
    std::vector<const TParamElement*> cells_;
    std::vector<std::shared_ptr<TParamElement>> owned_;
};
CellList Cells(const TFrameElement& frame);
// The value texts of the cells of one record (from 1).
std::vector<std::string> RecordTexts(const TFrameElement& frame, int record);

// A device catalogue installed as gDevice for its lifetime, with one device
// "Test meter" whose file names the objects given as (logical name text,
// class id, name); the current directory is its folder meanwhile.
class DeviceScope {
public:
    struct Name {
        std::string logicalName;
        int classId;
        std::string text;
    };
    explicit DeviceScope(const std::vector<Name>& names);
    ~DeviceScope();
    static constexpr const char* kDevice = "Test meter";

private:
    TempDir dir_;
    std::unique_ptr<ScopedCwd> cwd_;
    std::unique_ptr<TDevice> device_;
    TDevice* old_;
};

}  // namespace profile_test
