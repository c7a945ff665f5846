/*
 * Builds the fixtures of the load-profile tests: the A-XDR bytes made by the header's helpers are
 * decoded into class-7 objects, either as a standalone capture-object array or through the rows of
 * a frame. ProfileFrame makes the rows that Row finds and Fill decodes into. Cells and RecordTexts
 * then gather the record cells, both those held in Params and those made from the frame's
 * TProfileRecords. DeviceScope swaps the global gDevice for a device read from a temporary folder
 * and puts the old one back when destroyed.
 */
#include "Profile_test_util.h"

#include <gtest/gtest.h>

#include "Dlmsprofilegeneric.h"
#include "Profile_records.h"

namespace profile_test {

// Decodes exactly the bytes CaptureObjects builds, so a Def list gives the child values that a
// decoded attribute 3 holds.
std::vector<TDLMSDataType> CaptureObjectValues(const std::vector<Def>& defs) {
    EnsureClasses();
    TCaptureObjectsArray array;
    const TBytes bytes = CaptureObjects(defs);
    size_t pos = 0;
    array.Decode(bytes, pos);
    return array.Items;
}

void Decode(TDLMSObject& object, int attribute, const TBytes& bytes) {
    size_t pos = 0;
    object.DecodeAttribute(bytes, pos, attribute);
    // Fails the test when decoding leaves bytes unread, not only when it stops early.
    EXPECT_EQ(pos, bytes.size());
}

std::unique_ptr<TFrameElement> ProfileFrame(bool withRegister, const Ln& profile) {
    auto frame = std::make_unique<TFrameElement>();
    frame->Title = "Load profile";
    frame->Type = kFrameLoadProfile;
    frame->Flags = kFrameEnabled;
    // The index is the attribute number, and Row later finds rows by class 7 and this index, so
    // the register row (class 3) is never picked.
    auto add = [&](const std::string& title, uint16_t classId, const Ln& ln, int8_t index) {
        auto p = std::make_unique<TParamElement>();
        p->Title = title;
        p->Flags = kParamUserEnabled;
        p->ClassId = classId;
        p->LogicalName = ln;
        p->Index = index;
        p->Column = "Value";
        frame->AddUserParam(std::move(p));
    };
    add("Capture objects", 7, profile, 3);
    add("Buffer", 7, profile, 2);
    if (withRegister) add("Active energy", 3, kImportLn, 2);
    return frame;
}

// Returns the first matching row, or nullptr when the frame has none.
TParamElement* Row(TFrameElement& frame, int attribute) {
    for (auto& p : frame.Params)
        if (p && p->ClassId == 7 && p->Index == attribute) return p.get();
    return nullptr;
}

void Fill(TFrameElement& frame, const TBytes& captureObjects, const TBytes& buffer) {
    EnsureClasses();
    // Attribute 3 takes captureObjects and attribute 2 takes buffer. Each row gets its own object,
    // created only when it has none and named by the row's logical name. ASSERT_NE leaves the
    // function at the first missing row.
    for (int attribute : {3, 2}) {
        TParamElement* row = Row(frame, attribute);
        ASSERT_NE(row, nullptr);
        if (!row->Object) row->Object = CreateDLMSObject(7);
        row->Object->SetLogicalNameBytes(row->LogicalName.data());
        Decode(*row->Object, attribute, attribute == 3 ? captureObjects : buffer);
    }
}

CellList Cells(const TFrameElement& frame) {
    CellList cells;
    for (const auto& p : frame.Params)
        if (p && p->Kind == kParamKindProfileCell) cells.Add(p.get());
    // Cells kept apart are made per record k and column c, and the list owns them, so its pointers
    // stay valid while the CellList lives.
    if (const auto* records = dynamic_cast<const TProfileRecords*>(frame.RecordCells.get()))
        for (size_t k = 0; k < records->Buffer().Records(); ++k)
            for (size_t c = 0; c < records->CellCount(k); ++c) cells.Own(records->MakeCell(k, c));
    return cells;
}

std::vector<std::string> RecordTexts(const TFrameElement& frame, int record) {
    std::vector<std::string> texts;
    for (const TParamElement* c : Cells(frame))
        if (c->CellRecord == record - 1) texts.push_back(c->ValueText);
    return texts;
}

// old_ is taken in the initializer, so the destructor always restores the earlier gDevice.
DeviceScope::DeviceScope(const std::vector<Name>& names) : old_(gDevice) {
    std::string objects;
    for (const Name& n : names)
        objects += "<object logical_name=\"" + n.logicalName + "\" class_id=\"" + std::to_string(n.classId) +
                   "\" text=\"" + n.text + "\"/>";
    WriteTextFile(dir_.file("meter.xml"), std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") +
                                              "<doc app=\"ulvet-dlms\" id=\"device\" ver=\"1.0\" value=\"" + kDevice +
                                              "\"><objects>" + objects + "</objects></doc>\n");
    // The working directory moves to the folder holding meter.xml before TDevice is built.
    cwd_ = std::make_unique<ScopedCwd>(dir_.path());
    device_ = std::make_unique<TDevice>("ulvet-dlms");
    gDevice = device_.get();
}

DeviceScope::~DeviceScope() { gDevice = old_; }

}  // namespace profile_test
