// The structure value editor's logic: rows and their names, bits of a bit
// string and the bytes given back, typed element values, the array commands,
// nested editors, and an editor opened read-only.
#include <gtest/gtest.h>

#include "../model/Model_test_util.h"
#include "Dialog_test_util.h"
#include "Dlmsprofilegeneric.h"
#include "Profile.h"
#include "Struct_editor.h"

namespace {

using V = TDLMSDataType;

// Makes a long-unsigned (dtUInt16) element, whose type ValueHint reports as 18 (UINT16).
V U16(uint64_t v) { return V::Unsigned(dtUInt16, v); }

// Collects column 0, the row names, of every row in order.
std::vector<std::string> Names(const TStructEditor& e) {
    std::vector<std::string> names;
    for (int r = 0; r < e.RowCount(); ++r) names.push_back(e.CellText(r, 0));
    return names;
}

std::vector<std::string> Values(const TStructEditor& e) {
    std::vector<std::string> values;
    for (int r = 0; r < e.RowCount(); ++r) values.push_back(e.CellText(r, 1));
    return values;
}

}  // namespace

TEST(StructEditor, CaptionsByKind) {
    struct Case {
        V value;
        const char* caption;
        int rows;
    } cases[] = {
        {V::Array({U16(1), U16(2)}), "Array", 2},
        {V::Structure({U16(1)}), "Structure", 1},
        {V::BitString(8, {0x01}), "Bit String", 8},
        {U16(5), "???", 0},
    };
    for (const auto& c : cases) {
        // With no profile and no object there is no catalogue to name rows; {} is the editor's
        // path and true opens it editable.
        TStructEditor e(nullptr, nullptr, 2, c.value, {}, true);
        EXPECT_EQ(e.Caption(), c.caption);
        EXPECT_EQ(e.RowCount(), c.rows);
        EXPECT_EQ(e.GetValue(), c.value);
    }
}

// In scaler-unit format the structure names its two rows itself, even with a catalogue entry for
// the attribute; the same value in plain format takes the catalogue's names.
TEST(StructEditor, ScalerAndUnitNamesNeedNoCatalogue) {
    ScopedCatalogue catalogue(R"(<arrays><object logical_name="1-0:1.8.0*255" class_id="3" attribute="3"/>
        <element index="1" text="From the catalogue"/></arrays>)");
    TProfileElement profile;
    profile.DeviceID = "Ulvet M3";
    TDLMSObject reg(3);
    reg.SetLogicalNameText("1-0:1.8.0*255");
    V su = V::Structure({V::Integer(dtInt8, 7), V::Unsigned(dtEnum, 27)});
    su.Format = fmtScalerUnit;
    TStructEditor e(&profile, &reg, 3, su, {}, true);
    EXPECT_EQ(Names(e), (std::vector<std::string>{"0 scaler", "1 unit"}));
    su.Format = fmtPlain;
    TStructEditor plain(&profile, &reg, 3, su, {}, true);
    // Catalogue indices are 1-based while rows are 0-based: index 1 names row 0, and row 1, with
    // no entry, shows only its number.
    EXPECT_EQ(Names(plain), (std::vector<std::string>{"0 From the catalogue", "1"}));
}

TEST(StructEditor, NamesFromTheCatalogueAlongThePathElseTheRecordsOwn) {
    ScopedCatalogue catalogue(R"(<arrays><object logical_name="0-0:13.0.0*255" class_id="20" attribute="3"/>
        <element index="1" text="Season"><element index="2" text="start"/></element>
        <element index="2" text="Second"/></arrays>)");
    TProfileElement profile;
    profile.DeviceID = "Ulvet M3";
    TDLMSObject calendar(20);
    calendar.SetLogicalNameText("0-0:13.0.0*255");
    const V season = V::Structure({V::OctetString({1}), V::OctetString({2}), V::OctetString({3})});
    const V seasons = V::Array({season, season});
    TStructEditor outer(&profile, &calendar, 3, seasons, {}, true);
    EXPECT_EQ(Names(outer), (std::vector<std::string>{"0 Season", "1 Second"}));
    // The nested editor of row 0 gets the path {1}, the 1-based element index, so its rows are
    // named from the children of catalogue element 1: child index 2 names row 1 "start", and rows
    // 0 and 2 stay bare.
    auto inner = outer.NestedEditor(0);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->Path(), std::vector<int>{1});
    EXPECT_EQ(Names(*inner), (std::vector<std::string>{"0", "1 start", "2"}));
    // NestedCaption joins the inner caption with the outer row's name in parentheses.
    EXPECT_EQ(outer.NestedCaption(0, inner->Caption()), "Structure (0 Season)");

    // A record's own element names when the catalogue has none.
    TCaptureObjectDefinitionStruct record;
    const TBytes bytes = Hex("02 04 12 00 08 09 06 00 00 01 00 00 FF 0F 02 12 00 00");
    size_t pos = 0;
    record.Decode(bytes, pos);
    // The catalogue covers attribute 3 only, so for attribute 2 the rows take the element names of
    // the decoded capture-object record itself.
    TStructEditor named(&profile, &calendar, 2, record, {}, true);
    EXPECT_EQ(Names(named), (std::vector<std::string>{"0 class_id", "1 logical_name", "2 attribute_index",
                                                      "3 data_index"}));
}

TEST(StructEditor, BitsAreRowsAndComeBackAsTheSameBytes) {
    // Bits run from the most significant bit of each byte: 0xA0 sets bits 0 and 2, 0x01 sets bit
    // 15, giving checked rows 0, 2 and 15.
    TStructEditor e(nullptr, nullptr, 2, V::BitString(16, {0xA0, 0x01}), {}, true);
    ASSERT_EQ(e.RowCount(), 16);
    EXPECT_EQ(e.CellText(15, 0), "15");
    std::vector<int> checked;
    for (int r = 0; r < e.RowCount(); ++r)
        if (e.Rows()[static_cast<size_t>(r)].Checked) checked.push_back(r);
    EXPECT_EQ(checked, (std::vector<int>{0, 2, 15}));
    EXPECT_EQ(e.GetValue(), V::BitString(16, {0xA0, 0x01}));

    // Bit text is trimmed and must be exactly 0 or 1; "2" and "1 0" are rejected and leave the bit
    // as it was.
    EXPECT_EQ(e.SetText(1, " 1 "), TStructEdit::Done);
    EXPECT_EQ(e.SetText(15, "0"), TStructEdit::Done);
    EXPECT_EQ(e.SetText(3, "2"), TStructEdit::Invalid);
    EXPECT_EQ(e.SetText(3, "1 0"), TStructEdit::Invalid);
    EXPECT_EQ(e.SetChecked(8, true), TStructEdit::Done);
    EXPECT_EQ(e.CellText(1, 1), "1");
    EXPECT_EQ(e.CellText(3, 1), "0");
    // With bits 1 and 8 set and bit 15 cleared, the bytes become 0xE0 (bits 0, 1, 2) and 0x80 (bit
    // 8).
    EXPECT_EQ(e.GetValue(), V::BitString(16, {0xE0, 0x80}));

    // A bit count that leaves padding bits keeps its count and bytes.
    TStructEditor twelve(nullptr, nullptr, 2, V::BitString(12, {0xFF, 0xF0}), {}, true);
    // Twelve bits still fill two bytes, so all 16 positions are rows, padding included.
    EXPECT_EQ(twelve.RowCount(), 16);
    twelve.SetChecked(0, false);
    const V& out = twelve.GetValue();
    EXPECT_EQ(out.Scalar, 12u);
    EXPECT_EQ(out.Bytes, (TBytes{0x7F, 0xF0}));
    TBytes encoded;
    out.Encode(encoded);
    // Clearing bit 0 turned 0xFF into 0x7F; the count stays 12, so the encoding is tag 04, count
    // 0C, then both bytes with their padding bits unchanged.
    EXPECT_EQ(ToHex(encoded), "04 0C 7F F0");
}

TEST(StructEditor, BitNamesFromTheCatalogue) {
    ScopedCatalogue catalogue(R"(<arrays><object logical_name="0-0:96.5.0*255" class_id="1" attribute="2"/>
        <element index="1" text="Cover open"/><element index="9" text="Clock invalid"/></arrays>)");
    TProfileElement profile;
    profile.DeviceID = "Ulvet M3";
    TDLMSObject status(1);
    status.SetLogicalNameText("0-0:96.5.0*255");
    // Bit names use the same 1-based indices: index 1 names row 0, index 9 names row 8.
    TStructEditor e(&profile, &status, 2, V::BitString(16, {0x80, 0x00}), {}, true);
    EXPECT_EQ(e.CellText(0, 0), "0 Cover open");
    EXPECT_EQ(e.CellText(1, 0), "1");
    EXPECT_EQ(e.CellText(8, 0), "8 Clock invalid");
}

TEST(StructEditor, TypedElementsParseByTheirType) {
    TStructEditor e(nullptr, nullptr, 2, V::Structure({U16(5), V::VisibleString("ab"), V::Array({})}), {}, true);
    EXPECT_EQ(Values(e)[0], "5");
    // The type hint appears in the value column only.
    EXPECT_EQ(e.ValueHint(0, 1), " TYPE: 18 (UINT16) ");
    EXPECT_EQ(e.ValueHint(0, 0), "");
    EXPECT_EQ(e.CellText(0, 2), "???");
    EXPECT_EQ(e.CellText(7, 0), "?SLO?");
    EXPECT_TRUE(e.CanEditInPlace(0, 1));
    EXPECT_FALSE(e.CanEditInPlace(0, 0));
    EXPECT_FALSE(e.CanEditInPlace(2, 1));  // a composite element opens its own editor
    EXPECT_EQ(e.SetText(0, "300"), TStructEdit::Done);
    // 70000 is beyond the 16-bit range of 0 to 65535 and "abc" is not a number; both are rejected
    // and the earlier 300 stays.
    EXPECT_EQ(e.SetText(0, "70000"), TStructEdit::Invalid);
    EXPECT_EQ(e.SetText(0, "abc"), TStructEdit::Invalid);
    // A composite element takes no text, and SetChecked applies only to bit rows.
    EXPECT_EQ(e.SetText(2, "[]"), TStructEdit::Invalid);
    EXPECT_EQ(e.SetChecked(0, true), TStructEdit::Invalid);
    EXPECT_EQ(e.GetValue().Items[0], U16(300));
    EXPECT_EQ(e.GetValue().Items[1], V::VisibleString("ab"));
    TStructEditor bits(nullptr, nullptr, 2, V::BitString(8, {0}), {}, true);
    EXPECT_EQ(bits.ValueHint(0, 1), "");
}

TEST(StructEditor, ArrayCommands) {
    const V three = V::Array({U16(1), U16(2), U16(3)});
    struct Case {
        TArrayCommand command;
        int row, column;
        TStructEdit result;
        const char* values;
        int focus;
    } cases[] = {
        {TArrayCommand::Add, 2, 1, TStructEdit::Done, "1 2 3 3", 3},
        {TArrayCommand::Insert, 0, 1, TStructEdit::Done, "1 1 2 3", 0},
        {TArrayCommand::Add, 0, 1, TStructEdit::Done, "1 1 2 3", 1},
        {TArrayCommand::Delete, 2, 1, TStructEdit::Done, "1 2", 1},
        {TArrayCommand::Delete, 0, 1, TStructEdit::Done, "2 3", 0},
        {TArrayCommand::Insert, 0, 0, TStructEdit::Invalid, "1 2 3", -9},
        {TArrayCommand::Insert, 3, 1, TStructEdit::Invalid, "1 2 3", -9},
    };
    // Add copies the row's element after it and focuses the copy (row 2 gives 1 2 3 3, focus 3);
    // Insert copies it before and focuses the row's own index; Delete removes it and focuses the
    // row before, or row 0. Column 0 and a row past the end are Invalid.
    for (const auto& c : cases) {
        TStructEditor e(nullptr, nullptr, 2, three, {}, true);
        // -9 is a sentinel that invalid commands leave in place.
        int focus = -9;
        EXPECT_EQ(e.RunArrayCommand(c.command, c.row, c.column, focus), c.result);
        std::string values;
        for (const auto& v : Values(e)) values += (values.empty() ? "" : " ") + v;
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(focus, c.focus);
        // Rows and elements stay in step after every command, done or not.
        EXPECT_EQ(e.RowCount(), static_cast<int>(e.GetValue().Items.size()));
    }
    // Add on the last, then delete it again; the only element deleted leaves an empty array.
    TStructEditor e(nullptr, nullptr, 2, V::Array({U16(1)}), {}, true);
    int focus = -9;
    ASSERT_EQ(e.RunArrayCommand(TArrayCommand::Delete, 0, 1, focus), TStructEdit::Done);
    // Deleting the only element leaves no row to focus, so focus becomes -1; Add on row 0 of the
    // empty array is then Invalid.
    EXPECT_EQ(focus, -1);
    EXPECT_EQ(e.RowCount(), 0);
    EXPECT_EQ(e.RunArrayCommand(TArrayCommand::Add, 0, 1, focus), TStructEdit::Invalid);
    EXPECT_EQ(e.GetValue(), V::Array({}));
    // Only arrays.
    TStructEditor s(nullptr, nullptr, 2, V::Structure({U16(1)}), {}, true);
    // A structure reports array commands unavailable and rejects them.
    EXPECT_FALSE(s.ArrayCommandsAvailable());
    EXPECT_EQ(s.RunArrayCommand(TArrayCommand::Add, 0, 1, focus), TStructEdit::Invalid);
}

TEST(StructEditor, NestedEditsReplaceOnlyTheirElement) {
    const V inner = V::Structure({U16(1), U16(2)});
    // The outer editor has path {4}; the nested editor of row 1 appends 2, the row's 1-based
    // index.
    TStructEditor outer(nullptr, nullptr, 2, V::Array({inner, inner}), {4}, true);
    EXPECT_TRUE(outer.IsComposite(1));
    EXPECT_EQ(outer.NestedEditor(5), nullptr);
    auto nested = outer.NestedEditor(1);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->Path(), (std::vector<int>{4, 2}));
    EXPECT_TRUE(nested->Editable());
    ASSERT_EQ(nested->SetText(0, "9"), TStructEdit::Done);
    // The nested edit reaches the outer value only through ReplaceElement, which swaps element 1
    // and leaves element 0 as it was.
    ASSERT_EQ(outer.ReplaceElement(1, nested->GetValue()), TStructEdit::Done);
    EXPECT_EQ(outer.GetValue(), V::Array({inner, V::Structure({U16(9), U16(2)})}));
    EXPECT_EQ(outer.CellText(1, 1), nested->GetValue().ToText());
}

TEST(StructEditor, AReadOnlyEditorChangesNothing) {
    const V value = V::Array({U16(1), V::BitString(8, {0x80}), V::Structure({U16(2)})});
    // Opened with editable false: each change returns ReadOnly, nested editors inherit it, and
    // focus and values stay untouched.
    TStructEditor e(nullptr, nullptr, 2, value, {}, false);
    int focus = -9;
    EXPECT_FALSE(e.CanEditInPlace(0, 1));
    EXPECT_FALSE(e.ArrayCommandsAvailable());
    EXPECT_EQ(e.SetText(0, "5"), TStructEdit::ReadOnly);
    EXPECT_EQ(e.RunArrayCommand(TArrayCommand::Add, 0, 1, focus), TStructEdit::ReadOnly);
    EXPECT_EQ(e.RunArrayCommand(TArrayCommand::Delete, 0, 1, focus), TStructEdit::ReadOnly);
    auto bits = e.NestedEditor(1);  // nested editors open read-only too
    ASSERT_TRUE(bits);
    EXPECT_FALSE(bits->Editable());
    EXPECT_EQ(bits->SetChecked(0, false), TStructEdit::ReadOnly);
    EXPECT_EQ(bits->SetText(1, "1"), TStructEdit::ReadOnly);
    EXPECT_EQ(e.ReplaceElement(1, V::BitString(8, {0x00})), TStructEdit::ReadOnly);
    EXPECT_EQ(focus, -9);
    EXPECT_EQ(e.GetValue(), value);
    EXPECT_EQ(bits->GetValue(), V::BitString(8, {0x80}));
}
