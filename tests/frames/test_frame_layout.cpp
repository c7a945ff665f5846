// The frame of parameters without a window: layout, cell map, cell texts
// and looks, write marks, edits, value formats and hints.

#include <gtest/gtest.h>

#include "Dlms_class_registry.h"
#include "Dlms_factory.h"
#include "Frame_test_support.h"
#include "TestHost.h"
#include "User_frame_logic.h"

using namespace frame_test;

namespace {

// Logical names in the form the hints print, so kU1 shows as 1-0:32.7.0*255; kU1 and kU2 differ
// only in their third part, so rows on them are separate objects. kNone is used for caption rows
// of class 0.
const Ln kU1{1, 0, 32, 7, 0, 255};
const Ln kU2{1, 0, 52, 7, 0, 255};
const Ln kClock{0, 0, 1, 0, 0, 255};
const Ln kData{0, 0, 128, 0, 0, 255};
const Ln kNone{0, 0, 0, 0, 0, 0};

struct Fixture {
    Fixture() {
        // Registration runs once per process: a later fixture finds class 1 registered and skips
        // it, so tests can build fixtures in any order.
        if (!IsDLMSClassRegistered(1)) RegisterInterfaceClasses();
        frame = profile.Frames.Add(std::make_unique<TFrameElement>());
        frame->Title = "Grid";
        frame->Type = kFrameManual;
        // The page is bound only after the frame exists, because BuildRows, CellParam and the
        // hints all work on this frame.
        page.SetNodeData(&profile, frame);
    }
    TParamElement* Add(std::unique_ptr<TParamElement> p) { return frame->Params.Add(std::move(p)); }
    // Layout rows are stored from index 0 while grid rows count from 1, because grid row 0 is the
    // header, so Row(2) returns Rows[1]; at() makes a wrong number fail loudly instead of reading
    // past the end.
    TUserRowData Row(int gridRow) const { return page.Layout().Rows.at(gridRow - 1); }

    TProfileElement profile;
    TFrameElement* frame;
    RecordingPage page;
};

}  // namespace

TEST(FrameLayout, AnEmptyFrameHasTheHeaderOnly) {
    Fixture f;
    // With no table and no parameters the grid is still sized to one header row and one column,
    // and the map holds a single -1 for that empty cell.
    const TFrameLayout& l = f.page.BuildRows(nullptr, 0, 0);
    EXPECT_EQ(l.Header, "Grid:");
    EXPECT_TRUE(l.Columns.empty());
    EXPECT_TRUE(l.Rows.empty());
    EXPECT_EQ(f.frame->RowCount, 1);
    EXPECT_EQ(f.frame->ColumnCount, 1);
    EXPECT_EQ(f.frame->CellMap, std::vector<int32_t>{-1});
    // The subtitle is shown in brackets only while NoUserParams is set, as it is on the fixture's
    // frame; clearing the flag drops the bracket again.
    f.frame->Subtitle = "own";
    EXPECT_EQ(f.page.BuildRows(nullptr, 0, 0).Header, "Grid [own]:");
    f.frame->NoUserParams = false;
    EXPECT_EQ(f.page.BuildRows(nullptr, 0, 0).Header, "Grid:");
}

TEST(FrameLayout, RowsByTitleAndColumnsByColumnTitle) {
    Fixture f;
    f.Add(Param("Phases:", "", 0, kNone, 0));                 // 0: caption row, its column ""
    f.Add(Param("U", "L1", 3, kU1, 2));                       // 1: row 2, column L1
    f.Add(Param("U", "L2", 3, kU2, 2));                       // 2: same row, column L2
    // Same title and column as param 1: the cell at row 2, column L1 is taken, so a new row 3 is
    // opened instead of overwriting it.
    f.Add(Param("U", "L1", 3, kU1, 2));                       // 3: a second row U
    // The title matches row 1 and that row's L2 cell is still free, so the parameter joins the row
    // rather than opening a new one.
    f.Add(Param("Phases:", "L2", 3, kU2, 3));                 // 4: joins the caption row
    f.Add(Param(")hidden caption", "L1", 1, kData, 2));       // 5: row 4, empty caption
    // With index 0 it gets column 4 (L3) but row -1, so the header gains L3 while the map has no
    // cell for it.
    f.Add(Param("Class only", "L3", 3, kU1, 0));              // 6: a column, no row
    // With these flags, which lack the user flag, the parameter is left out of both rows and
    // columns (-1, -1), so L4 never appears.
    f.Add(Param("Not shown", "L4", 3, kU1, 2, kParamRead));   // 7: not laid out
    const TFrameLayout& l = f.page.BuildRows(nullptr, 0, 0);
    // Column 0 is the Parameter column; titles follow in first-seen order, the caption's empty
    // title included.
    EXPECT_EQ(l.Columns, (std::vector<std::string>{"Parameter", "", "L1", "L2", "L3"}));
    EXPECT_EQ(l.Rows, (std::vector<TUserRowData>{{5, "Phases:", 1}, {5, "U", 2}, {5, "U", 3}, {5, ")hidden caption", 4}}));
    struct Cell { int param, row, column; } cells[] = {
        {0, 1, 1}, {1, 2, 2}, {2, 2, 3}, {3, 3, 2}, {4, 1, 3}, {5, 4, 2}, {6, -1, 4}, {7, -1, -1}};
    for (auto c : cells) {
        EXPECT_EQ(f.frame->Params[c.param]->GridRow, c.row) << c.param;
        EXPECT_EQ(f.frame->Params[c.param]->GridColumn, c.column) << c.param;
    }
    // Both counts include the header: four laid-out rows plus row 0, and four titled columns plus
    // the Parameter column.
    EXPECT_EQ(f.frame->RowCount, 5);
    EXPECT_EQ(f.frame->ColumnCount, 5);
    for (auto c : cells) {
        if (c.row < 1 || c.column < 1) continue;
        // The map is column-major with a stride of RowCount, so param 4 at row 1, column 3 sits at
        // 3 * 5 + 1 = 16; the count below shows that no other cell holds an index.
        EXPECT_EQ(f.frame->CellMap[c.column * 5 + c.row], c.param) << c.param;
        EXPECT_EQ(f.page.CellParam(c.row, c.column), f.frame->Params[c.param].get());
    }
    EXPECT_EQ(std::count_if(f.frame->CellMap.begin(), f.frame->CellMap.end(), [](int v) { return v >= 0; }), 6);
    // Outside the map: nothing.
    for (auto [r, c] : {std::pair{0, 1}, {5, 1}, {1, 0}, {1, 5}, {-1, -1}}) EXPECT_EQ(f.page.CellParam(r, c), nullptr);

    // CellText gives a parameter's ValueText in data columns and the row title in column 0.
    f.frame->Params[1]->ValueText = "230 V";
    EXPECT_EQ(f.page.CellText(f.Row(2), 2), "230 V");
    EXPECT_EQ(f.page.CellText(f.Row(2), 0), "U");
    EXPECT_EQ(f.page.CellText(f.Row(4), 0), "") << "a caption beginning with ) shows nothing";
    // Row 3 holds only param 3 in column 2, so column 3 has no parameter and its text is empty.
    EXPECT_EQ(f.page.CellText(f.Row(3), 3), "");
    // The caption row's first cell is bold; an ordinary parameter row's is not.
    EXPECT_TRUE(f.page.CellLook(f.Row(1), 0, 0, false).Bold);
    EXPECT_FALSE(f.page.CellLook(f.Row(2), 1, 0, false).Bold);
}

TEST(FrameLayout, AccessRightsAndTheWritableFlagComeFromTheObjectList) {
    Fixture f;
    // Rights are given per attribute in order, so attribute 2 of kU1 gets 3 and attribute 3 gets
    // 1.
    AddEntry(f.profile, 3, kU1, {1, 3, 1});
    // Clock attributes get right 1; method 1 gets 1 and method 2 gets 0, matching indexes -1 and
    // -2 below.
    AddEntry(f.profile, 8, kClock, {1, 1}, {1, 0});
    // Right 3 on an attribute or 1 on a method sets the writable bit 0x10, and a lower right
    // clears it. Only an entry matching both class and logical name counts, so the last two cases
    // get access 0 and keep their flags.
    struct Case { const char* title; uint16_t cls; Ln ln; int8_t index; uint16_t flags; uint8_t access; uint16_t after; } cases[] = {
        {"rw attribute", 3, kU1, 2, 0x03, 3, 0x13},
        {"read-only attribute clears 0x10", 3, kU1, 3, 0x13, 1, 0x03},
        {"executable method", 8, kClock, -1, 0x03, 1, 0x13},
        {"method without right", 8, kClock, -2, 0x13, 0, 0x03},
        {"not in the list keeps its flags", 1, kData, 2, 0x13, 0, 0x13},
        {"other class is not the object", 1, kU1, 2, 0x03, 0, 0x03},
    };
    for (auto c : cases) f.Add(Param(c.title, "V", c.cls, c.ln, c.index, c.flags));
    // BuildRows copies the rights from the object list into each parameter's Access and Flags
    // while it lays out the rows.
    f.page.BuildRows(nullptr, 0, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(f.frame->Params[i]->Access, cases[i].access) << cases[i].title;
        EXPECT_EQ(f.frame->Params[i]->Flags, cases[i].after) << cases[i].title;
    }
}

TEST(FrameLayout, AFamilyTableFillsTheFrameByItsMask) {
    Fixture f;
    f.Add(Param("old", "V", 1, kData, 2));
    // Each entry starts with its mask: mask 0x01 takes the first and the third (0x03) entries and
    // skips the 0x02 one, giving two parameters.
    const TConstParamDescr table[] = {
        {0x01, 7, 0x03, "", "", "Meter number", {0, 0, 96, 1, 0, 255}, 1, 2, "Value"},
        {0x02, 7, 0x03, "", "", "Only for mask 2", {0, 0, 96, 1, 1, 255}, 1, 2, "Value"},
        {0x03, 9, 0x13, "", "Common/ValueText", "ignored default", {0, 0, 1, 0, 0, 255}, 8, -1, "Value"},
    };
    // A table replaces the frame's earlier parameters, so "old" is gone, and leaves NoUserParams
    // false.
    f.page.BuildRows(table, 3, 0x01);
    ASSERT_EQ(f.frame->Params.Count(), 2);
    EXPECT_EQ(f.frame->Params[0]->Title, "Meter number");
    EXPECT_EQ(f.frame->Params[0]->Kind, 7);
    EXPECT_EQ(f.frame->Params[1]->Title, "ignored default") << "the key's text (no language: the caption)";
    // The table's -1 index is kept, so this is a method row.
    EXPECT_EQ(f.frame->Params[1]->Index, -1);
    EXPECT_FALSE(f.frame->NoUserParams);
    EXPECT_EQ(f.page.Layout().Rows.size(), 2u);
    // A null table keeps the parameters and only lays them out.
    f.page.BuildRows(nullptr, 3, 0x01);
    EXPECT_EQ(f.frame->Params.Count(), 2);
}

TEST(FrameLayout, ColumnsStopAtTheLimit) {
    Fixture f;
    // All 300 share the title U, so they fill one row, each opening a new column until the limit
    // is reached.
    for (int c = 0; c < 300; ++c) f.Add(Param("U", "C" + std::to_string(c), 3, kU1, 2));
    const TFrameLayout& l = f.page.BuildRows(nullptr, 0, 0);
    EXPECT_EQ(l.Columns.size(), static_cast<size_t>(kMaxFrameColumns));
    // Column 0 is Parameter, so the kMaxFrameColumns titles end at grid column 254, 255 columns in
    // all; parameter 254 finds no column and gets neither row nor column.
    EXPECT_EQ(f.frame->Params[253]->GridColumn, 254);
    EXPECT_EQ(f.frame->Params[254]->GridColumn, -1);
    EXPECT_EQ(f.frame->Params[254]->GridRow, -1);
    EXPECT_EQ(l.Rows.size(), 1u);
}

TEST(FrameLayout, WriteMarks) {
    Fixture f;
    // Flag bits as these cases use them: 0x10 writable, 0x20 marked, 0x80 locked. A negative index
    // gives a method mark, 0x20 shows Marked, and 0x80 hides the mark although 0x10 is set.
    struct Case { const char* what; int8_t index; uint16_t flags; TWriteMark mark; } cases[] = {
        {"writable attribute", 2, 0x13, TWriteMark::Attribute},
        {"writable method", -1, 0x13, TWriteMark::Method},
        {"marked", 2, 0x33, TWriteMark::Marked},
        {"locked", 2, 0x93, TWriteMark::None},
        {"not writable", 2, 0x03, TWriteMark::None},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        f.Add(Param("R" + std::to_string(i), "V", 1, kData, cases[i].index, cases[i].flags));
    f.page.BuildRows(nullptr, 0, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TUserRowData row = f.Row(static_cast<int>(i) + 1);
        EXPECT_EQ(f.page.WriteMark(row, 1, false), cases[i].mark) << cases[i].what;
        EXPECT_EQ(f.page.WriteMark(row, 1, true), TWriteMark::None) << cases[i].what << " while a worker runs";
        // No toggle happens while a worker runs, so the flags read next are still the ones
        // BuildRows left.
        EXPECT_FALSE(f.page.ToggleWriteMark(row, 1, true));
        const uint16_t before = f.frame->Params[i]->Flags;
        // A toggle succeeds exactly when a mark is shown and flips only bit 0x20, so the Marked
        // row becomes unmarked and the writable ones become marked.
        EXPECT_EQ(f.page.ToggleWriteMark(row, 1, false), cases[i].mark != TWriteMark::None) << cases[i].what;
        EXPECT_EQ(f.frame->Params[i]->Flags ^ before, cases[i].mark != TWriteMark::None ? 0x20 : 0) << cases[i].what;
        // Column 0, and a row whose Kind differs, never carry a mark.
        EXPECT_EQ(f.page.WriteMark(row, 0, false), TWriteMark::None);
        TUserRowData other = row;
        other.Kind = 4;
        EXPECT_EQ(f.page.WriteMark(other, 1, false), TWriteMark::None);
    }
}

TEST(FrameLayout, CellLooks) {
    Fixture f;
    f.Add(Param("A", "V", 1, kData, 2));
    f.Add(Param("B", "V", 1, kData, 2));
    f.page.BuildRows(nullptr, 0, 0);
    f.frame->Params[1]->ErrorText = "failed";
    // ActiveRow and ActiveColumn give the grid cell in progress, so only row 1, column 1 reports
    // InProgress.
    f.page.ActiveRow = 1;
    f.page.ActiveColumn = 1;
    // The second argument sets the shading: position 0 is Plain and 1 is Alternate, column 0 is
    // Header, focus turns Plain into Focused, and an error gives Error or ErrorFocused.
    EXPECT_EQ(f.page.CellLook(f.Row(1), 0, 0, false).Background, TCellBackground::Header);
    EXPECT_EQ(f.page.CellLook(f.Row(1), 0, 1, false).Background, TCellBackground::Plain);
    EXPECT_EQ(f.page.CellLook(f.Row(1), 0, 1, true).Background, TCellBackground::Focused);
    EXPECT_TRUE(f.page.CellLook(f.Row(1), 0, 1, false).InProgress);
    EXPECT_EQ(f.page.CellLook(f.Row(2), 1, 1, false).Background, TCellBackground::Error);
    EXPECT_EQ(f.page.CellLook(f.Row(2), 1, 1, true).Background, TCellBackground::ErrorFocused);
    EXPECT_FALSE(f.page.CellLook(f.Row(2), 1, 1, false).InProgress);
    f.frame->Params[1]->ErrorText.clear();
    // With the error cleared, position 1 falls back to Alternate.
    EXPECT_EQ(f.page.CellLook(f.Row(2), 1, 1, false).Background, TCellBackground::Alternate);
}

TEST(FrameLayout, OctetStringFormats) {
    Fixture f;
    auto object = CreateDLMSObject(1);
    auto param = Param("Octets", "V", 1, kData, 2);
    // Each value is an encoded octet string (0x09, then its length). Format bits 0x100, 0x200 and
    // 0x300 give decimal, hex or date and time text; under 0x300 the length picks date (5 bytes),
    // time (4) or both (12), and 0x07E8 is the year 2024.
    struct Case { TBytes value; uint16_t format; std::string text; } cases[] = {
        {{0x09, 3, 1, 2, 255}, 0x100, "<1,2,255>"},
        {{0x09, 3, 1, 2, 255}, 0x200, "[0102FF]"},
        {{0x09, 5, 0x07, 0xE8, 3, 15, 5}, 0x300, "15.03.2024 Fr"},
        {{0x09, 4, 10, 20, 30, 0}, 0x300, "10:20:30:00"},
        {{0x09, 12, 0x07, 0xE8, 3, 15, 5, 10, 20, 30, 0, 0xFF, 0xC4, 0}, 0x300, "15.03.2024 Fr 10:20:30:00 [W]"},
    };
    for (const auto& c : cases) {
        size_t pos = 0;
        object->DecodeAttribute(c.value, pos, 2);
        // Or-ing the format onto kParamUserEnabled replaces the previous case's format bits each
        // round.
        param->Flags = kParamUserEnabled | c.format;
        EXPECT_EQ(TUserFrameLogic::FormatValue(object.get(), param.get()), c.text) << c.format;
    }
    // Format 3 with 7 bytes, and format 0: the attribute's own text.
    size_t pos = 0;
    // Seven bytes fit none of the date and time lengths, so format 3 falls back to
    // GetAttributeText.
    const TBytes seven{0x09, 7, 1, 2, 3, 4, 5, 6, 7};
    object->DecodeAttribute(seven, pos, 2);
    param->Flags = kParamUserEnabled | 0x300;
    EXPECT_EQ(TUserFrameLogic::FormatValue(object.get(), param.get()), object->GetAttributeText(2));
    // Index 1 makes FormatValue print attribute 1, the logical name, which this object shows as
    // 0-0:0.0.0*0.
    param->Index = 1;
    EXPECT_EQ(TUserFrameLogic::FormatValue(object.get(), param.get()), "0-0:0.0.0*0");
    // Without an object the text is empty.
    EXPECT_EQ(TUserFrameLogic::FormatValue(nullptr, param.get()), "");
}

TEST(FrameLayout, AnEditIsStoredShownButNotMarked) {
    Fixture f;
    // Attribute 2 of kData gets right 3, so the Limit row is writable after BuildRows.
    AddEntry(f.profile, 1, kData, {1, 3});
    TParamElement* p = f.Add(Param("Limit", "V", 1, kData, 2));
    TParamElement* unread = f.Add(Param("Unread", "V", 1, kData, 2));
    f.page.BuildRows(nullptr, 0, 0);
    p->Object = CreateDLMSObject(1);
    size_t pos = 0;
    // 0x12 0x00 0x05 decodes as UINT16 (type 18, as the hint test shows) with value 5.
    const TBytes u16{0x12, 0x00, 0x05};
    p->Object->DecodeAttribute(u16, pos, 2);
    p->ValueText = "5";
    // The suffix ending up in ValueText shows that the edited text came back through the ShowValue
    // hook.
    f.page.appendToShown = " (shown)";
    EXPECT_FALSE(f.page.CommitEdit(f.Row(1), 1, "1234", true)) << "a worker runs on the frame";
    EXPECT_EQ(p->ValueText, "5");
    EXPECT_TRUE(f.page.calls.empty());
    // MayEditInPlace refuses while a worker runs and when its first argument is 0.
    EXPECT_FALSE(TUserFrameLogic::MayEditInPlace(1, true));
    EXPECT_TRUE(TUserFrameLogic::MayEditInPlace(1, false));
    EXPECT_FALSE(TUserFrameLogic::MayEditInPlace(0, false));
    ASSERT_TRUE(f.page.CommitEdit(f.Row(1), 1, "1234"));
    EXPECT_EQ(p->ValueText, "1234 (shown)");
    // AfterEdit comes before ShowValue, and neither marks the row for writing.
    EXPECT_EQ(f.page.calls, (std::vector<std::string>{"AfterEdit Limit = 1234", "ShowValue Limit = 1234"}));
    EXPECT_EQ(p->Flags & kParamWriteMarked, 0);
    TBytes encoded;
    p->Object->EncodeAttribute(encoded, 2);
    // UINT16 1234 encodes as 0x04D2 after the type byte 0x12.
    EXPECT_EQ(encoded, (TBytes{0x12, 0x04, 0xD2}));
    // A text that does not parse leaves the row as it was.
    EXPECT_FALSE(f.page.CommitEdit(f.Row(1), 1, "seventy"));
    // 70000 is above 65535, the UINT16 maximum, so it fails just as a non-number does.
    EXPECT_FALSE(f.page.CommitEdit(f.Row(1), 1, "70000"));
    EXPECT_EQ(p->ValueText, "1234 (shown)");
    // A row never read has no object to take the text; column 0 has no parameter.
    EXPECT_FALSE(f.page.CommitEdit(f.Row(2), 1, "1"));
    EXPECT_EQ(unread->ValueText, "");
    EXPECT_FALSE(f.page.CommitEdit(f.Row(1), 0, "1"));
}

TEST(FrameLayout, Hints) {
    Fixture f;
    // The right 3 on attribute 2 of kU1 and the right 1 on method 1 of the clock appear in the
    // hints as [rw] and [x].
    AddEntry(f.profile, 3, kU1, {1, 3, 1});
    AddEntry(f.profile, 8, kClock, {1, 1}, {1});
    TParamElement* u = f.Add(Param("U", "V", 3, kU1, 2));
    f.Add(Param("Adjust", "V", 8, kClock, -1));
    f.Add(Param("Caption:", "V", 0, kNone, 0));
    f.page.BuildRows(nullptr, 0, 0);
    EXPECT_EQ(f.page.CellInfoHint(f.Row(1), 1),
              "OBIS: 1-0:32.7.0*255 \rCLASS: 3 (Register) \rATTR: 2 value [rw] \rTYPE: ??? ");
    u->DataType = 18;
    EXPECT_EQ(f.page.CellInfoHint(f.Row(1), 1),
              "OBIS: 1-0:32.7.0*255 \rCLASS: 3 (Register) \rATTR: 2 value [rw] \rTYPE: 18 (UINT16) ");
    // Only the first 60 characters are compared: OBIS, class and the start of the method line up
    // to inside the method name.
    EXPECT_EQ(f.page.CellInfoHint(f.Row(2), 1).substr(0, 60),
              std::string("OBIS: 0-0:1.0.0*255 \rCLASS: 8 (Clock) \rMET: 1 adjust_to_quarter [x]").substr(0, 60));
    // A caption row of class 0, and column 0, have no object hint.
    EXPECT_EQ(f.page.CellInfoHint(f.Row(3), 1), "");
    EXPECT_EQ(f.page.CellInfoHint(f.Row(1), 0), "");
    // The status hint is the row's ErrorText plus a space, or "No errors " when that is empty;
    // caption rows get nothing.
    EXPECT_EQ(f.page.CellStatusHint(f.Row(1), 1), "No errors ");
    u->ErrorText = "Access error: Read/Write denied";
    EXPECT_EQ(f.page.CellStatusHint(f.Row(1), 1), "Access error: Read/Write denied ");
    EXPECT_EQ(f.page.CellStatusHint(f.Row(3), 1), "");
    // HeaderInfoHint takes a grid column: 0 is Parameter, 1 is the single titled column V, and a
    // column past the end gives empty text.
    EXPECT_EQ(f.page.HeaderInfoHint(1), "V");
    EXPECT_EQ(f.page.HeaderInfoHint(0), "Parameter");
    EXPECT_EQ(f.page.HeaderInfoHint(7), "");
}

TEST(FrameLayout, HeaderHintOfALoadProfileColumn) {
    Fixture f;
    // A column title of the form "logical name, class, attribute" becomes an object hint when the
    // class is known; class 0 and a title that does not parse are shown as written.
    f.Add(Param("1", "0-0:1.0.0*255, 8, 2", 3, kU1, 2));
    f.Add(Param("1", "1-0:1.8.0*255, 0, 2", 3, kU1, 2));
    f.Add(Param("1", "not, a, name", 3, kU1, 2));
    f.page.BuildRows(nullptr, 0, 0);
    EXPECT_EQ(f.page.HeaderInfoHint(1), "OBIS: 0-0:1.0.0*255 \rCLASS: 8 (Clock) \rATTR: 2 ");
    EXPECT_EQ(f.page.HeaderInfoHint(2), "1-0:1.8.0*255, 0, 2");
    EXPECT_EQ(f.page.HeaderInfoHint(3), "not, a, name");
}
