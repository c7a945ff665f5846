// Which editor a frame-of-parameters cell opens and what is stored after
// it answered, without a window: rows of the user's own frame, family rows
// (only shown, never changed), and answers that come after a worker replaced
// the row's object.

#include <gtest/gtest.h>

#include "Dlms_class_registry.h"
#include "Dlms_factory.h"
#include "Dlmsobject.h"
#include "Frame_test_support.h"
#include "TestHost.h"
#include "User_frame_edit.h"

using namespace frame_test;

namespace {

// Six-byte logical names for the five entries the fixture puts in the profile; each row added by
// the tests uses one of them, so a row's logical name and class must match an entry here.
const Ln kData{0, 0, 128, 0, 0, 255};
const Ln kReadOnly{0, 0, 128, 0, 9, 255};
const Ln kRegister{1, 0, 32, 7, 0, 255};
const Ln kAssociation{0, 0, 40, 0, 0, 255};
const Ln kDisconnect{0, 0, 96, 3, 10, 255};

// Members are built in declaration order, so the ScopedHost is built after the TestHost it
// installs and destroyed before it. The page is pointed at the profile and frame only once both
// exist.
struct Fixture {
    TestHost host;
    ScopedHost installed{host};
    TProfileElement profile;
    TFrameElement* frame;
    RecordingPage page;

    Fixture() {
        // Registration is checked first, so each Fixture after the first in a run reuses the
        // classes already registered.
        if (!IsDLMSClassRegistered(1)) RegisterInterfaceClasses();
        // The entries for kData and kReadOnly differ only in their second number. The tests expect
        // attribute 2 writable on kData and not on kReadOnly, so these lists decide whether a row
        // may be written.
        AddEntry(profile, 1, kData, {1, 3});
        AddEntry(profile, 1, kReadOnly, {1, 1});
        AddEntry(profile, 3, kRegister, {1, 3, 3});
        AddEntry(profile, 15, kAssociation, {1, 3});
        AddEntry(profile, 70, kDisconnect, {1, 1, 1}, {1, 1});
        // Frames.Add keeps the frame and returns a raw pointer to it; that pointer stays valid for
        // as long as the profile does.
        frame = profile.Frames.Add(std::make_unique<TFrameElement>());
        frame->Title = "Edit";
        frame->Type = kFrameManual;
        // The page knows rows only through Layout(), which is filled by BuildRows; a test must
        // call BuildRows after its last Add and before Row or Prepare.
        page.SetNodeData(&profile, frame);
    }
    // A row holding an object of its class whose attribute has the text given.
    TParamElement* Add(const std::string& title, uint16_t classId, const Ln& ln, int8_t index,
                       const std::string& value = {}, uint8_t kind = kParamKindUser) {
        // The row's object gets the entry's class and logical name. With an empty value the
        // attribute is left unset and ValueText stays empty; otherwise both get the same text,
        // typed as dtUInt16.
        TParamElement* p = frame->Params.Add(Param(title, "Value", classId, ln, index));
        p->Kind = kind;
        p->Object = CreateDLMSObject(static_cast<int16_t>(classId));
        p->Object->SetLogicalNameBytes(ln.data());
        if (!value.empty()) {
            p->Object->SetAttributeText(value, index, dtUInt16);
            p->ValueText = value;
        }
        return p;
    }
    // GridRow counts from 1 while Rows counts from 0, so GridRow 1 reads Rows[0]; at() throws for
    // a row that BuildRows did not place.
    TUserRowData Row(const TParamElement* p) { return page.Layout().Rows.at(static_cast<size_t>(p->GridRow - 1)); }
    // Column 1 is the "Value" column that every Param row here is given.
    TUserEditRequest Prepare(const TParamElement* p, bool running = false) {
        return PrepareUserFrameEdit(page, Row(p), 1, running);
    }
};

}  // namespace

TEST(UserFrameEdit, WhichEditorACellOpens) {
    Fixture f;
    TParamElement* data = f.Add("Data", 1, kData, 2, "5");
    TParamElement* readOnly = f.Add("Read only", 1, kReadOnly, 2, "6");
    TParamElement* name = f.Add("Name", 1, kData, 1);
    TParamElement* scalerUnit = f.Add("Scaler", 3, kRegister, 3);
    TParamElement* list = f.Add("List", 15, kAssociation, 2);
    TParamElement* method = f.Add("Off", 70, kDisconnect, -1);
    // This row is added without an object and without value text, which is why both the action and
    // the value are expected empty.
    TParamElement* unread = f.frame->Params.Add(Param("Unread", "Value", 1, kData, 2));
    f.page.BuildRows(nullptr, 0, 0);
    // The scaler and unit are set after BuildRows but still reach the request, because Prepare
    // reads the object when it is called.
    scalerUnit->Object->SetScalerUnit(-1, 35);

    const struct {
        const TParamElement* row;
        TUserEditRequest::TAction action;
        bool writable;
        bool value;
    } cases[] = {
        {data, TUserEditRequest::ValueEditor, true, true},
        {readOnly, TUserEditRequest::ValueEditor, false, true},
        {name, TUserEditRequest::ValueEditor, false, false},  // the logical name: no value (in place)
        {scalerUnit, TUserEditRequest::ValueEditor, true, true},
        {list, TUserEditRequest::NoEdit, true, false},
        {unread, TUserEditRequest::NoEdit, false, false},
    };
    for (const auto& c : cases) {
        const TUserEditRequest r = f.Prepare(c.row);
        EXPECT_EQ(r.Action, c.action) << c.row->Title;
        // A NoEdit request is checked only for its action; its other fields are not compared.
        if (c.action == TUserEditRequest::NoEdit) continue;
        EXPECT_EQ(r.Writable, c.writable) << c.row->Title;
        EXPECT_EQ(r.Value != nullptr, c.value) << c.row->Title;
        // Each editor gets its own copy of the object, so changing r.Value cannot touch the row
        // until the answer is finished.
        EXPECT_NE(r.Object, c.row->Object.get()) << "the editors get a copy: " << c.row->Title;
        EXPECT_EQ(r.Description, c.row->Title);
    }
    EXPECT_EQ(f.Prepare(data).DataType, dtUInt16);
    const TUserEditRequest su = f.Prepare(scalerUnit);
    ASSERT_EQ(su.Value->Items.size(), 2u);
    EXPECT_EQ(su.Value->Format, fmtScalerUnit);
    EXPECT_EQ(su.Value->Items[0].AsInt64(), -1);
    EXPECT_EQ(su.Value->Items[1].AsUInt64(), 35u);
    // A method with a parameter text opens the parameter editor when writable.
    const TUserEditRequest m = f.Prepare(method);
    // Whether class 70 has a parameter text for method 1 decides which outcome is expected, so the
    // test holds either way.
    if (method->Object->GetMethodParameterText(1).empty())
        EXPECT_EQ(m.Action, TUserEditRequest::NoEdit);
    else
        EXPECT_EQ(m.Action, TUserEditRequest::ParameterEditor);
    // Nothing while a worker runs.
    EXPECT_EQ(f.Prepare(data, true).Action, TUserEditRequest::NoEdit);
}

TEST(UserFrameEdit, AnAcceptedValueIsStoredInTheRow) {
    Fixture f;
    TParamElement* data = f.Add("Data", 1, kData, 2, "5");
    TParamElement* readOnly = f.Add("Read only", 1, kReadOnly, 2, "6");
    TParamElement* scalerUnit = f.Add("Scaler", 3, kRegister, 3);
    f.page.BuildRows(nullptr, 0, 0);

    // Cancelled, in place, stored.
    TUserEditRequest r = f.Prepare(data);
    // Only the request's copy changes here; the three answers that follow show when, if ever, 9
    // reaches the row.
    r.Value->Scalar = 9;
    EXPECT_EQ(FinishUserFrameEdit(f.page, r, -1), TUserEditOutcome::Nothing);
    EXPECT_EQ(data->Object->GetAttributeText(2), "5");
    EXPECT_EQ(FinishUserFrameEdit(f.page, r, 0), TUserEditOutcome::InPlace);
    // The recorded calls are cleared so that only what the accepted answer shows is compared.
    f.page.calls.clear();
    EXPECT_EQ(FinishUserFrameEdit(f.page, r, 1), TUserEditOutcome::Stored);
    EXPECT_EQ(data->Object->GetAttributeText(2), "9");
    EXPECT_EQ(data->ValueText, "9");
    EXPECT_EQ(f.page.calls, (std::vector<std::string>{"ShowValue Data = 9"}));
    EXPECT_FALSE(data->Flags & kParamWriteMarked) << "an edit marks nothing";

    // A row that may not be written only shows its value.
    r = f.Prepare(readOnly);
    r.Value->Scalar = 1;
    EXPECT_EQ(FinishUserFrameEdit(f.page, r, 1), TUserEditOutcome::Nothing);
    EXPECT_EQ(FinishUserFrameEdit(f.page, r, 0), TUserEditOutcome::Nothing);
    EXPECT_EQ(readOnly->Object->GetAttributeText(2), "6");

    // The register family's scaler_unit.
    r = f.Prepare(scalerUnit);
    // The scaler is stored as the bit pattern of an int8: -2 becomes 254, and GetScaler reads it
    // back as -2.
    r.Value->Items[0].Scalar = static_cast<uint8_t>(static_cast<int8_t>(-2));
    r.Value->Items[1].Scalar = 33;
    EXPECT_EQ(FinishUserFrameEdit(f.page, r, 1), TUserEditOutcome::Stored);
    EXPECT_EQ(scalerUnit->Object->GetScaler(), -2);
    EXPECT_EQ(scalerUnit->Object->GetUnit(), 33);

    // A read replaced the row's object while the dialog was open: the answer
    // is dropped, the fresh value stays.
    r = f.Prepare(data);
    r.Value->Scalar = 11;
    // The row now holds a different object than the one the request was copied from, so Finish
    // returns Nothing and the new 12 stays.
    data->Object = CreateDLMSObject(1);
    data->Object->SetAttributeText("12", 2, dtUInt16);
    EXPECT_EQ(FinishUserFrameEdit(f.page, r, 1), TUserEditOutcome::Nothing);
    EXPECT_EQ(data->Object->GetAttributeText(2), "12");
}

TEST(UserFrameEdit, AFamilyRowIsOnlyShown) {
    Fixture f;
    // Kind 3 rows are the family rows of the header. Even with a value and an object, the editor
    // opens read-only and the answer is never stored.
    TParamElement* read = f.Add("Read", 1, kData, 2, "5", 3);
    // This row has no object, so the editor's value can come only from ValueText and DataType:
    // "42" as dtUInt16 gives 42.
    TParamElement* loaded = f.frame->Params.Add(Param("Loaded", "Value", 1, kReadOnly, 2));
    loaded->Kind = 3;
    loaded->ValueText = "42";
    loaded->DataType = dtUInt16;
    TParamElement* list = f.Add("List", 15, kAssociation, 2, {}, 3);
    f.page.BuildRows(nullptr, 0, 0);
    // The object's address is kept to prove that a refused answer neither replaces nor rebuilds
    // the row's object.
    const TDLMSObject* own = read->Object.get();

    TUserEditRequest r = f.Prepare(read);
    ASSERT_EQ(r.Action, TUserEditRequest::ValueEditor);
    EXPECT_FALSE(r.Writable);
    EXPECT_NE(r.Object, own);
    ASSERT_TRUE(r.Value);
    EXPECT_EQ(r.Value->AsUInt64(), 5u);
    r.Value->Scalar = 7;
    EXPECT_EQ(FinishUserFrameEdit(f.page, r, 1), TUserEditOutcome::Nothing);
    EXPECT_EQ(read->Object.get(), own) << "the row keeps its object";
    EXPECT_EQ(read->Object->GetAttributeText(2), "5");
    EXPECT_EQ(read->ValueText, "5");

    // A row without object shows what its text says; it still has none.
    r = f.Prepare(loaded);
    ASSERT_EQ(r.Action, TUserEditRequest::ValueEditor);
    ASSERT_TRUE(r.Value);
    EXPECT_EQ(r.Value->AsUInt64(), 42u);
    EXPECT_FALSE(loaded->Object);
    EXPECT_EQ(loaded->ValueText, "42");
    // The association's object list is never opened.
    EXPECT_EQ(f.Prepare(list).Action, TUserEditRequest::NoEdit);
}
