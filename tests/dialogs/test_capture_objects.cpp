// The capture-object editors' logic: encoding the chosen capture objects into
// a profile generic object, reading them back, the list commands (add,
// delete, moves) with selection and focus, a read-only editor, and the single
// capture-object editor's checks.
#include <gtest/gtest.h>

#include "../model/Model_test_util.h"
#include "Capture_objects.h"
#include "Cosem_classes.h"
#include "Dialog_test_util.h"
#include "Dlms_class_registry.h"
#include "Dlms_factory.h"
#include "Profile.h"

namespace {

TCaptureObjectItem Item(const std::string& obis, uint16_t classId, int32_t attribute = 2, int32_t data = 0) {
    // Attribute 2 and data index 0 unless given.
    return CaptureItem(obis, classId, attribute, data);
}

std::unique_ptr<TDLMSObject> ProfileGeneric() { return NewProfileGeneric("1-0:99.1.0*255"); }

// Lines named by their data index: A=1 .. E=5; "*" marks selected lines.
TCaptureObjectList Letters(const std::string& selected) {
    // Five lines share the OBIS and class and differ only in data index 1 to 5, so that Order can
    // name them by letter. A line is selected when its letter appears in `selected`.
    TCaptureObjectList list;
    for (char c = 'A'; c <= 'E'; ++c) {
        TCaptureObjectItem i = Item("0-0:1.0.0*255", 8, 2, c - 'A' + 1);
        list.Lines.push_back({i, selected.find(c) != std::string::npos});
    }
    return list;
}

std::string Order(const TCaptureObjectList& list) {
    std::string s;
    for (const auto& l : list.Lines) {
        // Data index 3 becomes 'C', and a '*' follows each selected line.
        s += static_cast<char>('A' + l.Item.DataIndex - 1);
        if (l.Selected) s += '*';
    }
    return s;
}

}  // namespace

TEST(CaptureObjects, LineText) {
    TCaptureObjectItem clock = Item("0-0:1.0.0*255", 8);
    clock.Description = "Clock";
    // The description follows the closing brace after a space, which stays even when the
    // description is empty.
    EXPECT_EQ(CaptureObjectText(clock), "{8, 0-0:1.0.0*255, 2, 0} Clock");
    EXPECT_EQ(CaptureObjectText(Item("1-0:1.8.0*255", 3, -1, 65535)), "{3, 1-0:1.8.0*255, -1, 65535} ");
}

// Each entry is a structure of four (02 04): class as long-unsigned (12), logical name as a
// six-byte octet string (09 06), attribute as integer (0F) and data index as long-unsigned. So -1
// becomes FF, -128 becomes 80, 127 becomes 7F, 65535 becomes FF FF and 256 becomes 01 00.
TEST(CaptureObjects, Encoding) {
    struct Case {
        std::vector<TCaptureObjectItem> items;
        const char* hex;
    } cases[] = {
        {{}, "01 00"},
        {{Item("0-0:1.0.0*255", 8)}, "01 01 02 04 12 00 08 09 06 00 00 01 00 00 FF 0F 02 12 00 00"},
        {{Item("1-0:1.8.0*255", 3, -1, 65535), Item("0-0:96.1.0*255", 1, 127, 256)},
         "01 02 02 04 12 00 03 09 06 01 00 01 08 00 FF 0F FF 12 FF FF"
         " 02 04 12 00 01 09 06 00 00 60 01 00 FF 0F 7F 12 01 00"},
        {{Item("0-0:1.0.0*255", 65535, -128, 0)}, "01 01 02 04 12 FF FF 09 06 00 00 01 00 00 FF 0F 80 12 00 00"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToHex(EncodeCaptureObjects(c.items)), ToHex(Hex(c.hex)));
    // A long list takes the long count form.
    const TBytes many = EncodeCaptureObjects(std::vector<TCaptureObjectItem>(200, Item("0-0:1.0.0*255", 8)));
    // Counts above 127 take a length byte: 0x81 means one count byte follows, here 0xC8 = 200.
    // Each entry takes 2+3+8+2+3 = 18 bytes.
    EXPECT_EQ(ToHex(TBytes(many.begin(), many.begin() + 3)), "01 81 C8");
    EXPECT_EQ(many.size(), 3u + 200u * 18u);
}

TEST(CaptureObjects, IndexesBeyondTheirFieldsAreRefusedNotCut) {
    struct Case {
        int32_t attribute, data;
        const char* message;
    } cases[] = {
        {128, 0, "Attribute: enter a whole number from -128 to 127"},
        {-129, 0, "Attribute: enter a whole number from -128 to 127"},
        {2, 70000, "Index: enter a whole number from 0 to 65535"},
        {2, -1, "Index: enter a whole number from 0 to 65535"},
    };
    for (const auto& c : cases) {
        auto pg = ProfileGeneric();
        // A valid list is stored first, so the check after the refusal shows whether the object
        // was altered.
        StoreCaptureObjects(*pg, {Item("0-0:1.0.0*255", 8)});
        try {
            // The bad item comes second, so any partial store would show up.
            StoreCaptureObjects(*pg, {Item("1-0:1.8.0*255", 3), Item("0-0:1.0.0*255", 8, c.attribute, c.data)});
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // The object keeps what it held.
        EXPECT_EQ(CaptureObjectsOf(*pg, nullptr), (std::vector<TCaptureObjectItem>{Item("0-0:1.0.0*255", 8)}));
    }
}

TEST(CaptureObjects, StoredObjectsReadBackFromTheObject) {
    auto pg = ProfileGeneric();
    EXPECT_TRUE(CaptureObjectsOf(*pg, nullptr).empty());  // never read
    const std::vector<TCaptureObjectItem> items = {Item("0-0:1.0.0*255", 8), Item("1-0:1.8.0*255", 3, 2, 0),
                                                   Item("0-0:96.10.1*255", 1, 2, 3)};
    StoreCaptureObjects(*pg, items);
    // Storing an empty list still marks attribute 3 as valid.
    EXPECT_TRUE(pg->IsAttributeValid(3));
    EXPECT_EQ(CaptureObjectsOf(*pg, nullptr), items);
    StoreCaptureObjects(*pg, {});
    EXPECT_TRUE(pg->IsAttributeValid(3));
    EXPECT_TRUE(CaptureObjectsOf(*pg, nullptr).empty());
}

TEST(CaptureObjects, AShortDefinitionInTheObjectRaises) {
    auto pg = ProfileGeneric();
    StoreCaptureObjects(*pg, {Item("0-0:1.0.0*255", 8)});
    TDLMSDataType* value = AttributeAs<TDLMSDataType>(pg->GetAttributeValue(3));
    ASSERT_TRUE(value);
    // The first definition loses its last element, leaving three, which reading refuses.
    value->Items[0].Items.pop_back();
    try {
        CaptureObjectsOf(*pg, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Get Error: CaptureObjectDefinitionStruct");
    }
}

// MoveUp gathers the selected lines into one block that starts one line above the first selected
// line, and never above the top. MoveDown ends the block one line below the last selected line,
// and never past the end. For example, with BD selected MoveDown places D at 4 and B at 3, giving
// ACEB*D*. A move returns true even when nothing changes position, as for A with MoveUp.
TEST(CaptureObjects, Moves) {
    struct Case {
        const char* selected;
        bool (TCaptureObjectList::*move)();
        const char* after;
    } cases[] = {
        {"CE", &TCaptureObjectList::MoveUp, "AC*E*BD"},     {"CE", &TCaptureObjectList::MoveTop, "C*E*ABD"},
        {"CE", &TCaptureObjectList::MoveDown, "ABDC*E*"},   {"CE", &TCaptureObjectList::MoveBottom, "ABDC*E*"},
        {"BD", &TCaptureObjectList::MoveUp, "B*D*ACE"},     {"BD", &TCaptureObjectList::MoveTop, "B*D*ACE"},
        {"BD", &TCaptureObjectList::MoveDown, "ACEB*D*"},
        {"BD", &TCaptureObjectList::MoveBottom, "ACEB*D*"}, {"A", &TCaptureObjectList::MoveUp, "A*BCDE"},
        {"E", &TCaptureObjectList::MoveDown, "ABCDE*"},     {"AE", &TCaptureObjectList::MoveDown, "BCDA*E*"},
        {"AE", &TCaptureObjectList::MoveUp, "A*E*BCD"},     {"C", &TCaptureObjectList::MoveDown, "ABDC*E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected + std::string(" -> ") + c.after);
        TCaptureObjectList list = Letters(c.selected);
        list.Focused = 2;  // C
        EXPECT_TRUE((list.*c.move)());
        EXPECT_EQ(Order(list), c.after);
        // The focus follows line C to wherever it moved.
        EXPECT_EQ(list.Lines.at(static_cast<size_t>(list.Focused)).Item.DataIndex, 3);  // still C
    }
    TCaptureObjectList none = Letters("");
    // With no selection, a move reports false and changes nothing.
    EXPECT_FALSE(none.MoveUp());
    EXPECT_EQ(Order(none), "ABCDE");
}

TEST(CaptureObjects, AddedLinesFollowTheFocusedLineAndBecomeTheSelection) {
    TCaptureObjectList right = Letters("A");
    right.Focused = 1;
    std::vector<TCaptureObjectItem> added;
    for (int d : {7, 8, 9}) added.push_back(Item("0-0:1.0.0*255", 8, 2, d));
    right.Insert(added);
    EXPECT_EQ(Order(right), "ABG*H*I*CDE");
    EXPECT_EQ(right.Focused, 4);
    TCaptureObjectList empty;
    empty.Insert(added);
    EXPECT_EQ(Order(empty), "G*H*I*");
    empty.Insert({});
    EXPECT_EQ(Order(empty), "G*H*I*");
}

// After a delete, the focus and the selection go to the line that followed the last deleted line,
// or to the new last line when none follows. For example, deleting BD leaves ACE with E at index
// 2. Deleting everything gives -1, and with nothing selected the list and the focus stay as they
// were.
TEST(CaptureObjects, DeletingFocusesTheNextLine) {
    struct Case {
        const char* selected;
        const char* after;
        int focused;
    } cases[] = {
        {"E", "ABCD*", 3}, {"A", "B*CDE", 0}, {"BD", "ACE*", 2}, {"DE", "ABC*", 2},
        {"ABCDE", "", -1}, {"", "ABCDE", 4},
    };
    for (const auto& c : cases) {
        TCaptureObjectList list = Letters(c.selected);
        list.Focused = 4;
        list.DeleteSelected();
        EXPECT_EQ(Order(list), c.after) << c.selected;
        EXPECT_EQ(list.Focused, c.focused) << c.selected;
    }
}

TEST(CaptureObjects, TheEditorChangesTheObjectOnlyOnAccept) {
    // The device file supplies the descriptions shown in both lists.
    ScopedCatalogue catalogue(R"(<objects>
        <object logical_name="0-0:1.0.0*255" class_id="8" text="Clock"/>
        <object logical_name="1-0:1.8.0*255" class_id="3" text="Energy"/></objects>)");
    TProfileElement profile;
    profile.DeviceID = "Ulvet M3";
    AddEntry(profile.ObjectList, "0-0:1.0.0*255", 8);
    AddEntry(profile.ObjectList, "1-0:1.8.0*255", 3);
    AddEntry(profile.ObjectList, "0-0:96.1.0*255", 1);
    auto pg = ProfileGeneric();
    StoreCaptureObjects(*pg, {Item("0-0:1.0.0*7", 8, 2, 0)});

    TCaptureObjectsEditor editor(&profile, &profile.ObjectList, *pg, true);
    ASSERT_EQ(editor.Left.Count(), 3);
    EXPECT_EQ(CaptureObjectText(editor.Left.Lines[1].Item), "{3, 1-0:1.8.0*255, 2, 0} Energy");
    EXPECT_EQ(CaptureObjectText(editor.Left.Lines[2].Item), "{1, 0-0:96.1.0*255, 2, 0} ");
    ASSERT_EQ(editor.Right.Count(), 1);
    EXPECT_EQ(editor.Right.Lines[0].Item.Description, "Clock");  // found on five bytes
    // With nothing selected, only the third command is available.
    EXPECT_EQ(editor.Commands(), (TCaptureCommands{false, false, true, false, false, false, false, false}));

    editor.Left.Focused = 2;
    editor.Left.Select(1);
    editor.Left.Select(2);
    // Add appends the two selected left lines to the right, where the focus lands on the last of
    // them. SetFocusedItem then replaces that line.
    editor.Add();
    EXPECT_EQ(editor.Right.Count(), 3);
    EXPECT_EQ(editor.Commands(), (TCaptureCommands{true, true, true, true, true, true, true, true}));
    EXPECT_TRUE(editor.CanEdit());
    TCaptureObjectItem edited = Item("0-0:96.1.0*255", 1, 2, 9);
    EXPECT_TRUE(editor.SetFocusedItem(edited));
    // Only Accept writes the right list into the object.
    EXPECT_EQ(CaptureObjectsOf(*pg, nullptr).size(), 1u);  // nothing stored yet
    editor.Accept();
    EXPECT_EQ(CaptureObjectsOf(*pg, nullptr),
              (std::vector<TCaptureObjectItem>{Item("0-0:1.0.0*7", 8), Item("1-0:1.8.0*255", 3), edited}));

    editor.DeleteAll();
    EXPECT_EQ(editor.Right.Count(), 0);
    // Undo reloads the right list from the object, which after Accept holds three items.
    editor.Undo();
    EXPECT_EQ(editor.Right.Count(), 3);  // what the object holds now
}

TEST(CaptureObjects, AReadOnlyEditorChangesNothing) {
    TProfileElement profile;
    AddEntry(profile.ObjectList, "1-0:1.8.0*255", 3);
    auto pg = ProfileGeneric();
    const std::vector<TCaptureObjectItem> items = {Item("0-0:1.0.0*255", 8), Item("1-0:1.8.0*255", 3, 2, 1)};
    StoreCaptureObjects(*pg, items);
    TCaptureObjectsEditor editor(&profile, &profile.ObjectList, *pg, false);
    editor.Left.Focused = 0;
    editor.Left.Select(0);
    editor.Right.Focused = 0;
    editor.Right.Select(0);
    // In a read-only editor, Add, MoveDown, Delete and DeleteAll leave the right list as it was
    // loaded.
    editor.Add();
    editor.MoveDown();
    editor.Delete();
    EXPECT_FALSE(editor.CanEdit());
    EXPECT_FALSE(editor.SetFocusedItem(Item("9-9:9.9.9*9", 1)));
    editor.DeleteAll();
    EXPECT_EQ(editor.Right.Items(), items);
    editor.Accept();
    EXPECT_EQ(CaptureObjectsOf(*pg, nullptr), items);

    // OK of a read-only editor stores nothing: an attribute never read stays unread.
    auto unread = ProfileGeneric();
    TCaptureObjectsEditor browse(&profile, &profile.ObjectList, *unread, false);
    browse.Accept();
    // Accept of a read-only editor writes nothing, so attribute 3 stays unread.
    EXPECT_FALSE(unread->IsAttributeValid(3));
}

TEST(CaptureObjects, TheSingleEditorChecksItsNumbers) {
    struct Case {
        const char* attribute;
        const char* index;
        bool accepted;
        int32_t attr, data;
        const char* message;
    } cases[] = {
        {"3", "0", true, 3, 0, ""},
        {"", "", true, 2, 5, ""},  // no numbers: the up-downs' positions
        {"2", "65535", true, 2, 65535, ""},
        {"2", "70000", false, 0, 0, "Index: enter a whole number from 0 to 65535"},
        {"200", "0", false, 0, 0, "Attribute: enter a whole number from -128 to 127"},
        {"-5", "0", true, -5, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " / " + c.index);
        TCaptureEditorInput in;
        in.Obis = "1-0:1.8.0*255";
        in.ClassRow = GetCosemClassIndex(3);
        in.Attribute = c.attribute;
        in.AttributePosition = 2;
        in.Index = c.index;
        in.IndexPosition = 5;
        in.Description = "Energy";
        TCaptureObjectItem item = Item("0-0:1.0.0*255", 8);
        const TCaptureObjectItem before = item;
        std::string message;
        EXPECT_EQ(ReadCaptureEditor(in, item, &message), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(item, before);
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            continue;
        }
        TCaptureObjectItem expected = Item("1-0:1.8.0*255", 3, c.attr, c.data);
        expected.Description = "Energy";
        EXPECT_EQ(item, expected);
    }
    TCaptureEditorInput bad;
    bad.Obis = "garbage";
    TCaptureObjectItem item;
    // An unreadable OBIS is still accepted, giving zeros with 255 in the last byte and class 0.
    ASSERT_TRUE(ReadCaptureEditor(bad, item, nullptr));
    EXPECT_EQ(item.LogicalName, (std::array<uint8_t, 6>{0, 0, 0, 0, 0, 255}));
    EXPECT_EQ(item.ClassId, 0);

    struct ItemCase {
        const char* text;
        int count, item;
    } items[] = {{"1", 3, 0}, {"3", 3, 2}, {"4", 3, -1}, {"0", 3, -1}, {"x", 3, -1}, {"-1", 3, -1}, {"", 3, -1}};
    for (auto c : items) EXPECT_EQ(CaptureAttributeItem(c.text, c.count), c.item) << c.text;
}
