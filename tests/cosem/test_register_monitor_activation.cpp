// Register monitor (21), register activation (6).

#include <gtest/gtest.h>

#include "Cosem_test_util.h"
#include "Dlms_record_kinds.h"
#include "Dlmsregisteractivation.h"
#include "Dlmsregistermonitor.h"

namespace {

// One action set: two structures, action_up then action_down, each holding a six-byte logical name
// and a UINT16 script selector, 1 and 2.
const char* const kActionSet =
    "02 02 02 02 09 06 00 00 0A 00 64 FF 12 00 01 02 02 09 06 00 00 0A 00 65 FF 12 00 02";
// Text form of kActionSet; in brackets it is the expected text of a one-element actions array.
const char* const kActionSetText = "{{0-0:10.0.100*255, 1}, {0-0:10.0.101*255, 2}}";

}  // namespace

// ------------------------------------------------------------ register monitor

TEST(RegisterMonitor, Attributes) {
    // The "01 01" prefix makes a one-element actions array, the form attribute 4 takes.
    const std::string actions = std::string("01 01 ") + kActionSet;
    const std::string actionsText = std::string("[") + kActionSetText + "]";
    // Thresholds keep each element's own tag, so "10 FF 9C" decodes as -100 and an octet string
    // "AB" can sit in the same array. A UINT32 cut to two bytes fails as "Numeric Failed". For
    // attribute 4 a third, surplus element in an action set is read past and is missing from the
    // re-encoding.
    RunAttrCases(21, {
        // Thresholds of different types, each kept with its own tag.
        {2, "01 02 12 00 64 06 00 00 01 F4", "[100, 500]", nullptr},
        {2, "01 00", "[]", nullptr},
        {2, "01 02 10 FF 9C 09 02 41 42", "[-100, AB]", nullptr},
        {2, "02 02 12 00 64 06 00 00 01 F4", nullptr, nullptr, "Decode Error: ARRAY"},
        {2, "01 02 12 00 64 13 00", nullptr, nullptr, "Decode Error: COMPACT_ARRAY"},
        {2, "01 02 12 00 64 06 00 00", nullptr, nullptr, "Decode Error: Numeric Failed"},
        {3, "02 03 12 00 03 09 06 01 00 01 08 00 FF 0F 02", "{3, 1-0:1.8.0*255, 2}", nullptr},
        {3, "02 03 12 00 03 09 06 01 00 01 08 00 FF 11 02", nullptr, nullptr, "Decode Error: INT8"},
        {4, actions.c_str(), actionsText.c_str(), nullptr},
        {4, "01 00", "[]", nullptr},
        // An action set of three elements: the third is read past.
        {4, "01 01 02 03 02 02 09 06 00 00 0A 00 64 FF 12 00 01 02 02 09 06 00 00 0A 00 65 FF 12 00 02 11 07",
         actionsText.c_str(), actions.c_str()},
        // An action set without its action_down.
        {4, "01 01 02 01 02 02 09 06 00 00 0A 00 64 FF 12 00 01", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {4, "01 01 02 02 02 02 09 06 00 00 0A 00 64 FF 12 00 01 02 02 09 06 00 00 0A 00 65 FF 06 00 01 00 00",
         nullptr, nullptr, "Decode Error: UINT16"},
        {5, "01 00", nullptr, nullptr, "Attribute Decode Error: DLMSRegisterMonitor"},
    });
}

TEST(RegisterMonitor, ThresholdsNestTooDeep) {
    // A threshold is any element, but nesting stays bounded.
    std::string deep = "01 01";
    // Seventy arrays nested inside the outer one exceed the nesting bound and fail with the
    // generic data type error.
    for (int i = 0; i < 70; ++i) deep += " 01 01";
    deep += " 11 00";
    std::string shallow = "01 01";
    // Ten nested arrays inside the outer one decode; the expected text has eleven bracket pairs
    // around 5.
    for (int i = 0; i < 10; ++i) shallow += " 01 01";
    shallow += " 11 05";
    RunAttrCases(21, {
        {2, deep.c_str(), nullptr, nullptr, "Decode Error: DLMSDataType"},
        {2, shallow.c_str(), "[[[[[[[[[[[5]]]]]]]]]]]", nullptr},
    });
}

TEST(RegisterMonitor, SetFromTextAndEncodingUnread) {
    // Type argument 18 does not make attribute 2 accept a plain number; the text is still parsed
    // as an array.
    RunSetCases(21, {
        {2, "100", 18, nullptr, nullptr, "Parse Error: ARRAY"},  // the type argument is not used
        {3, "x", 250, nullptr, nullptr, "Parse Error: STRUCTURE"},
        {4, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
    });
    auto o = NewObject(21);
    // Attribute 1 takes a logical name as text and shows it back unchanged.
    o->SetAttributeText("1-0:1.8.0*255", 1, 250);
    EXPECT_EQ(o->GetAttributeText(1), "1-0:1.8.0*255");
    TBytes out;
    // The unread array attributes 2 and 4 each encode as an empty array, "01 00". The unread
    // structure attribute 3 is refused.
    o->EncodeAttribute(out, 2);
    o->EncodeAttribute(out, 4);
    EXPECT_EQ(ToHex(out), "01 00 01 00");
    EXPECT_EQ(ErrorOf([&] { o->EncodeAttribute(out, 3); }), "Attribute Encode Error: DLMSRegisterMonitor");
    // Array attributes report tag 1 and the structure attribute reports tag 2, matching the first
    // byte of their encodings.
    EXPECT_EQ(o->GetAttributeType(2), 1);
    EXPECT_EQ(o->GetAttributeType(3), 2);
    EXPECT_EQ(o->GetAttributeType(4), 1);
}

TEST(RegisterMonitor, FailedDecodeDropsEarlierThresholds) {
    auto o = NewObject(21);
    const TBytes good = Hex("01 01 12 00 64");
    size_t pos = 0;
    // A good one-element decode tags the array with the thresholds record kind.
    o->DecodeAttribute(good, pos, 2);
    TDLMSDataType& thresholds = *AttributeAs<TDLMSDataType>(o->GetAttributeValue(2));
    EXPECT_EQ(thresholds.Format, RecordKind::TresholdsArray);
    ASSERT_EQ(thresholds.Items.size(), 1u);
    const TBytes bad = Hex("02 01 12 00 64");
    pos = 0;
    // The bad array tag fails the decode. The thresholds reference taken earlier now holds no
    // items, and the text " " marks the attribute unread.
    EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(bad, pos, 2); }), "Decode Error: ARRAY");
    EXPECT_TRUE(thresholds.Items.empty());
    EXPECT_EQ(o->GetAttributeText(2), " ");

    const TBytes actions = Hex(std::string("01 01 ") + kActionSet);
    pos = 0;
    // Decoding tags every level: the actions array, each action set and each action item within.
    o->DecodeAttribute(actions, pos, 4);
    const TDLMSDataType& list = *AttributeAs<TDLMSDataType>(o->GetAttributeValue(4));
    EXPECT_EQ(list.Format, RecordKind::ActionsArray);
    ASSERT_EQ(list.Items.size(), 1u);
    EXPECT_EQ(list.Items[0].Format, RecordKind::ActionSetStruct);
    // Element names are zero-based here: index 0 is action_up.
    EXPECT_EQ(list.Items[0].GetElementName(0), "action_up");
    EXPECT_EQ(list.Items[0].Items[1].Format, RecordKind::ActionItemStruct);
}

// ------------------------------------------------------------ register activation

TEST(RegisterActivation, Attributes) {
    // Register assignments pair a UINT16 class id with a logical name. An array that announces two
    // entries but holds one fails on the missing structure. Masks pair a name with an index list.
    // Index entries of wider numeric types re-encode as UINT8, and 256 ("12 01 00") does not fit.
    // Attribute 4 shows printable bytes as text and others as "<1,2>", and it refuses a visible
    // string.
    RunAttrCases(6, {
        {2, "01 01 02 02 12 00 03 09 06 01 00 01 08 00 FF", "[{3, 1-0:1.8.0*255}]", nullptr},
        {2, "01 00", "[]", nullptr},
        {2, "01 01 02 02 11 03 09 06 01 00 01 08 00 FF", nullptr, nullptr, "Decode Error: UINT16"},
        {2, "01 01 02 01 12 00 03", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {2, "01 02 02 02 12 00 03 09 06 01 00 01 08 00 FF", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {3, "01 01 02 02 09 01 41 01 02 11 01 11 02", "[{A, [1, 2]}]", nullptr},
        // Index entries of another numeric type are stored as unsigned ...
        {3, "01 01 02 02 09 01 41 01 02 12 00 01 12 00 FF", "[{A, [1, 255]}]",
         "01 01 02 02 09 01 41 01 02 11 01 11 FF"},
        // ... unless they do not fit a byte.
        {3, "01 01 02 02 09 01 41 01 01 12 01 00", nullptr, nullptr, "Decode Error: UINT8"},
        {3, "01 01 02 02 09 01 41 02 00", nullptr, nullptr, "Decode Error: ARRAY"},
        // A mask name as a visible string is taken and written back as an octet string.
        {3, "01 01 02 02 0A 02 41 42 01 00", "[{AB, []}]", "01 01 02 02 09 02 41 42 01 00"},
        {4, "09 02 41 42", "AB", nullptr},
        {4, "09 02 01 02", "<1,2>", nullptr},
        {4, "0A 02 41 42", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {5, "09 00", nullptr, nullptr, "Attribute Decode Error: DLMSRegisterActivation"},
    });
}

TEST(RegisterActivation, SetFromText) {
    // "[0102]" is read as the bytes 01 02.
    RunSetCases(6, {
        {4, "AB", 250, "AB", "09 02 41 42"},
        {4, "[0102]", 17, "<1,2>", "09 02 01 02"},  // the type argument does not change a typed member
        {2, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
        {3, "x", 1, nullptr, nullptr, "Parse Error: ARRAY"},
    });
}

TEST(RegisterActivation, MethodsAreRefusedBeforeAnythingIsSent) {
    // Methods 1 to 3 are each refused, with the class name in the error.
    RunRefusedMethods(6, "DLMSRegisterActivation", {1, 2, 3});
    auto o = NewObject(6);
    // Methods 1 and 2 take type 2 and method 3 takes type 9.
    EXPECT_EQ(o->GetMethodParameterType(1), 2);
    EXPECT_EQ(o->GetMethodParameterType(2), 2);
    EXPECT_EQ(o->GetMethodParameterType(3), 9);
}

TEST(RegisterActivation, RecordKinds) {
    auto o = NewObject(6);
    // One mask named "A" with the index list [1, 2] as UINT8 entries.
    const TBytes in = Hex("01 01 02 02 09 01 41 01 02 11 01 11 02");
    size_t pos = 0;
    o->DecodeAttribute(in, pos, 3);
    const TDLMSDataType& masks = *AttributeAs<TDLMSDataType>(o->GetAttributeValue(3));
    EXPECT_EQ(masks.Format, RecordKind::RegisterActMaskArray);
    ASSERT_EQ(masks.Items.size(), 1u);
    EXPECT_EQ(masks.Items[0].Format, RecordKind::RegisterActMaskStruct);
    EXPECT_EQ(masks.Items[0].GetElementName(1), "index_list");
    // Format 0 marks a value with no record kind.
    EXPECT_EQ(masks.Items[0].Items[0].Format, 0);  // the mask name is a plain octet string
    EXPECT_EQ(masks.Items[0].Items[1].Format, RecordKind::IndexListArray);
    // The second index entry keeps tag 17.
    EXPECT_EQ(masks.Items[0].Items[1].Items[1].TypeTag, 17);
    EXPECT_EQ(TObjectDefinitionArray().Format, RecordKind::ObjectDefinitionArray);
    EXPECT_EQ(TObjectDefinitionStruct().GetElementName(0), "class_id");
}
