// The frame and parameter editors' logic: frame types, the attribute and
// method list of a class and its numbers, the OBIS look-up, and reading the
// parameter editor with its checks.
#include <gtest/gtest.h>

#include "Cosem_classes.h"
#include "Dialog_test_util.h"
#include "Frame_editors.h"
#include "Profile.h"

TEST(FrameEditors, FrameTypesAndTheirList) {
    EXPECT_EQ(FrameTypeItems(), (std::vector<std::string>{"Manual", "Date and time", "Profile",
                                                          "Morvask.Tariff schedule", "Tiben.Tariff schedule",
                                                          "Ulvet.Tariff schedule"}));
    EXPECT_EQ(FrameTypeCount(), 6);
    struct Case {
        int32_t code;
        int index;
    } set[] = {{100, 0}, {101, 1}, {102, 2}, {150, 3}, {151, 4}, {152, 5}, {0, 0}, {999, 0}, {-1, 0}};
    for (auto c : set) EXPECT_EQ(FrameTypeIndex(c.code), c.index) << c.code;
    struct Back {
        int index;
        int32_t code;
    } get[] = {{0, 100}, {1, 101}, {5, 152}, {-1, 100}, {6, 100}, {99, 100}};
    for (auto c : get) EXPECT_EQ(FrameTypeCode(c.index), c.code) << c.index;
    for (int32_t code : {-1, 0, 99, 100}) EXPECT_TRUE(FrameTypeHasParams(code)) << code;
    for (int32_t code : {101, 102}) EXPECT_TRUE(FrameTypeHasParams(code)) << code;
    for (int32_t code : {103, 150, 151, 152}) EXPECT_FALSE(FrameTypeHasParams(code)) << code;
}

TEST(FrameEditors, ATranslationReplacesOnlyTheTextAfterThePrefix) {
    ScopedCatalogue catalogue("", "<Tiben><TariffScheduleText text=\"Tarifplan\"/></Tiben>"
                                  "<ConnectionForm><FrameManualText text=\"Manuell\"/></ConnectionForm>");
    const auto items = FrameTypeItems();
    EXPECT_EQ(items[0], "Manuell");
    EXPECT_EQ(items[3], "Morvask.Tariff schedule");
    EXPECT_EQ(items[4], "Tiben.Tarifplan");
    EXPECT_EQ(FrameTypeText(151), "Tiben.Tarifplan");
}

TEST(FrameEditors, ClassList) {
    const auto items = ClassItems();
    ASSERT_EQ(static_cast<int>(items.size()), GetCosemClassCount());
    EXPECT_EQ(items[0], "");
    EXPECT_EQ(items[static_cast<size_t>(GetCosemClassIndex(3))], "3 - Register");
    EXPECT_EQ(items[static_cast<size_t>(GetCosemClassIndex(1))], "1 - Data");
}

TEST(FrameEditors, AttributeAndMethodItemsFollowTheNumberLine) {
    // Register: three attributes, one method.
    TAttributeChoice reg = AttributeChoice(3, true);
    EXPECT_TRUE(reg.Valid);
    EXPECT_EQ(reg.Items, (std::vector<std::string>{"m.reset", "a.logical_name", "a.value", "a.scaler_unit"}));
    EXPECT_EQ(reg.Min, -1);
    EXPECT_EQ(reg.Max, 3);
    // Profile generic: four methods shown from the highest down.
    TAttributeChoice pg = AttributeChoice(7, true);
    EXPECT_EQ(pg.Items[0], "m.reserved");
    EXPECT_EQ(pg.Items[3], "m.reset");
    EXPECT_EQ(pg.Items[4], "a.logical_name");
    EXPECT_EQ(pg.Min, -4);
    // Without methods (a class without any, or the capture-object editor).
    TAttributeChoice data = AttributeChoice(1, true);
    EXPECT_EQ(data.Min, 1);
    EXPECT_EQ(data.Max, 2);
    EXPECT_EQ(AttributeChoice(3, false).Items, (std::vector<std::string>{"a.logical_name", "a.value", "a.scaler_unit"}));
    EXPECT_FALSE(AttributeChoice(0, true).Valid);
    EXPECT_TRUE(AttributeChoice(0, true).Items.empty());

    struct Case {
        int number, min, max, item;
    } cases[] = {
        {-2, -2, 3, 0}, {-1, -2, 3, 1}, {1, -2, 3, 2}, {3, -2, 3, 4}, {0, -2, 3, -1}, {4, -2, 3, -1},
        {-3, -2, 3, -1}, {1, 1, 2, 0}, {2, 1, 2, 1}, {3, 1, 2, -1}, {-1, 1, 2, -1},
    };
    // ItemForNumber puts the methods first and never maps 0. With Min -2, -2 gives item 0 and -1
    // gives item 1. A positive number comes after the |Min| method rows, so 1 gives 1 - (-2) - 1 =
    // 2 and 3 gives 4. With Min 1 and no methods, 1 gives 0 and 2 gives 1. Zero, and any number
    // outside Min..Max such as 4, -3 or 3 with Max 2, gives -1.
    for (auto c : cases) EXPECT_EQ(ItemForNumber(c.number, c.min, c.max), c.item) << c.number << " " << c.min;
    // Every item of every class maps to a number and back.
    for (int row = 1; row < GetCosemClassCount(); ++row) {
        const TAttributeChoice ch = AttributeChoice(GetCosemClassId(row), true);
        for (int i = 0; i < static_cast<int>(ch.Items.size()); ++i) {
            // NumberForItem undoes ItemForNumber. No item gives 0, because 0 sits in the gap
            // between the method and the attribute numbers.
            const int n = NumberForItem(i, ch.Min);
            EXPECT_NE(n, 0);
            EXPECT_EQ(ItemForNumber(n, ch.Min, ch.Max), i) << row << " " << i;
        }
    }
    struct Step {
        int number, delta, min, max, out;
    } steps[] = {{2, 1, -2, 3, 3}, {3, 1, -2, 3, 3}, {-2, -1, -2, 3, -2}, {9, -1, 1, 7, 7}, {5, 1, 1, 0, 5}};
    for (auto s : steps) EXPECT_EQ(StepNumber(s.number, s.delta, s.min, s.max), s.out);
}

// A full six-byte match wins over an earlier five-byte match. The *255 query finds class 3,
// although the *101 entry is listed first. A query with an unlisted last byte, such as *7, falls
// back to matching the first five bytes. That finds the *101 entry with class 4.
TEST(FrameEditors, ObisLookupPrefersAllSixBytes) {
    TDLMSObjectList list;
    AddEntry(list, "1-0:1.8.0*101", 4);
    AddEntry(list, "1-0:1.8.0*255", 3);
    AddEntry(list, "0-0:1.0.0*255", 8);
    uint8_t ln[6];
    StrToLogicalName("1-0:1.8.0*255", ln);
    EXPECT_EQ(FindObjectEntry(&list, ln)->GetClassId(), 3);
    StrToLogicalName("1-0:1.8.0*7", ln);
    EXPECT_EQ(FindObjectEntry(&list, ln)->GetClassId(), 4);
    StrToLogicalName("1-0:2.8.0*255", ln);
    EXPECT_EQ(FindObjectEntry(&list, ln), nullptr);
    // A null object list is accepted and finds nothing.
    EXPECT_EQ(FindObjectEntry(nullptr, ln), nullptr);

    StrToLogicalName("1-0:1.8.0*255", ln);
    // Any nonzero class row decides the class on its own. Row 0 leaves the choice to the object
    // list lookup, and that gives 0 when no entry matches even five bytes.
    EXPECT_EQ(ObjectClassId(GetCosemClassIndex(1), ln, &list), 1);  // a chosen class wins
    EXPECT_EQ(ObjectClassId(0, ln, &list), 3);
    StrToLogicalName("1-0:1.8.0*9", ln);
    EXPECT_EQ(ObjectClassId(0, ln, &list), 4);
    StrToLogicalName("9-9:9.9.9*9", ln);
    EXPECT_EQ(ObjectClassId(0, ln, &list), 0);
    // The OBIS items are the logical names as text, in the order of the object list.
    EXPECT_EQ(ObisItems(&list), (std::vector<std::string>{"1-0:1.8.0*101", "1-0:1.8.0*255", "0-0:1.0.0*255"}));
}

// The description comes from the catalogue's object text, found through the profile's own object
// list. The out-parameter receives the matching list element. It is reset to nullptr when nothing
// matches, so a stale value from an earlier call does not stay.
TEST(FrameEditors, ObisDescriptionFromTheDevice) {
    ScopedCatalogue catalogue(R"(<objects>
        <object logical_name="1-0:1.8.0*255" class_id="3" text="Active energy import"/>
        <object logical_name="0-0:1.0.0*255" class_id="8" text="Clock"/></objects>)");
    TProfileElement profile;
    profile.DeviceID = "Ulvet M3";
    AddEntry(profile.ObjectList, "1-0:1.8.0*255", 3);
    AddEntry(profile.ObjectList, "0-0:1.0.0*255", 8);
    const TDLMSObjectElement* entry = nullptr;
    EXPECT_EQ(DescribeObis(&profile, "1-0:1.8.0*255", &entry), "Active energy import");
    EXPECT_EQ(entry->GetClassId(), 3);
    // 0-0:1.0.0*7 is not in the list, but its first five bytes match the clock entry, so the
    // five-byte fallback applies here too.
    EXPECT_EQ(DescribeObis(&profile, "0-0:1.0.0*7", &entry), "Clock");  // five bytes
    EXPECT_EQ(DescribeObis(&profile, "5-5:5.5.5*5", &entry), "");
    EXPECT_EQ(entry, nullptr);
    // A null profile gives empty text. This call also leaves out the entry pointer argument.
    EXPECT_EQ(DescribeObis(nullptr, "1-0:1.8.0*255"), "");
}

// The attribute text is trimmed and read as a signed byte, -128..127. Empty or non-numeric text,
// including a lone "-", falls back to 2. Out-of-range values, including text too long for any
// integer type, are refused. On a refusal the output is left as it was and the range hint is
// written to the message.
TEST(FrameEditors, ReadingTheParameterEditor) {
    TDLMSObjectList list;
    AddEntry(list, "1-0:1.8.0*255", 3);
    struct Case {
        const char* attribute;
        bool accepted;
        int32_t number;
    } cases[] = {
        {"3", true, 3},      {"-2", true, -2},     {"", true, 2},          {"abc", true, 2},   {"-", true, 2},
        {" 7 ", true, 7},    {"127", true, 127},   {"-128", true, -128},   {"128", false, 0},  {"300", false, 0},
        {"-129", false, 0},  {"-999", false, 0},   {"99999999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        TParamEditorInput in;
        in.Attribute = c.attribute;
        in.Obis = "1-0:1.8.0*255";
        TParamValues out;
        out.Title = "untouched";
        std::string message;
        EXPECT_EQ(ReadParamEditor(in, &list, out, &message), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(out.Number, c.number);
        } else {
            EXPECT_EQ(out.Title, "untouched");
            EXPECT_NE(message.find("Attribute/method number: enter a whole number from -128 to 127"),
                      std::string::npos)
                << message;
        }
    }

    // The title loses only its trailing whitespace, so "  Energy" keeps its leading spaces. The
    // column is trimmed on both sides. An unparseable OBIS gives the bytes 0,0,0,0,0,255. Format
    // choice 3 maps to kParamFormatTime. The message pointer may be null when the input is
    // accepted.
    TParamEditorInput in;
    in.Name = "  Energy \t ";
    in.Obis = "not an obis";
    in.ClassRow = 0;
    in.Column = " \tKWh  ";
    in.OctetStringFormat = 3;
    TParamValues out;
    ASSERT_TRUE(ReadParamEditor(in, &list, out, nullptr));
    EXPECT_EQ(out.Title, "  Energy");
    EXPECT_EQ(out.Column, "KWh");
    EXPECT_EQ(out.LogicalName, (std::array<uint8_t, 6>{0, 0, 0, 0, 0, 255}));
    EXPECT_EQ(out.ClassId, 0);
    EXPECT_EQ(out.Format, kParamFormatTime);
    // With class row 0 the class id comes from the object list entry for the OBIS. A chosen row
    // overrides that, as the next check shows with class 8.
    in.Obis = "1-0:1.8.0*255";
    ASSERT_TRUE(ReadParamEditor(in, &list, out, nullptr));
    EXPECT_EQ(out.ClassId, 3);  // from the object list
    in.ClassRow = GetCosemClassIndex(8);
    ASSERT_TRUE(ReadParamEditor(in, &list, out, nullptr));
    EXPECT_EQ(out.ClassId, 8);
}
