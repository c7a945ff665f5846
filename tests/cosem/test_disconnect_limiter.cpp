// Disconnect control (70), limiter (71).

#include <gtest/gtest.h>

#include "Cosem_test_util.h"
#include "Dlms_record_kinds.h"
#include "Dlmsdisconnectcontrol.h"
#include "Dlmslimiter.h"

namespace {

// 15 March 2024, Friday, 14:00:00, deviation 60, status 00.
const std::string kDateTime = "07 E8 03 0F 05 0E 00 00 FF 00 3C 00";
// The text attribute 8 is expected to show for kDateTime.
const char* const kDateTimeText = "15.03.2024 Fr 14:00:00 [W]";

// A structure read as {3, 1-0:1.8.0*255, 2}: a class id, a logical name, and the attribute_index
// element that the record names at position 2.
const char* const kValueDefinition = "02 03 12 00 03 09 06 01 00 01 08 00 FF 0F 02";
// Two action items, each a logical name and a script selector, read as {{0-0:10.0.100*255, 1},
// {0-0:10.0.100*255, 2}}.
const char* const kActions =
    "02 02 02 02 09 06 00 00 0A 00 64 FF 12 00 01 02 02 09 06 00 00 0A 00 64 FF 12 00 02";

}  // namespace

// ------------------------------------------------------------ disconnect control

TEST(DisconnectControl, Attributes) {
    RunAttrCases(70, {
        {2, "03 01", "true", nullptr},
        {2, "03 00", "false", nullptr},
        {2, "11 01", nullptr, nullptr, "Decode Error: BOOLEAN"},
        {2, "", nullptr, nullptr, "Decode Error: BOOLEAN"},
        {3, "16 00", "0 (Disconnected)", nullptr},
        {3, "16 01", "1 (Connected)", nullptr},
        {3, "16 02", "2 (Ready for reconnection)", nullptr},
        {3, "16 05", "5 (\?\?\?)", nullptr},
        {3, "11 01", nullptr, nullptr, "Decode Error: ENUM"},
        {4, "16 00", "0", nullptr},
        {4, "16 04", "4", nullptr},
        {4, "16 06", "6", nullptr},
        {4, "16 07", "7 (\?\?\?)", nullptr},
        {4, "16 FF", "255 (\?\?\?)", nullptr},
        {4, "11 01", nullptr, nullptr, "Decode Error: ENUM"},
        {5, "16 00", nullptr, nullptr, "Attribute Decode Error: DLMSDisconnectControl"},
    });
}

TEST(DisconnectControl, SetFromText) {
    // An enum text must be a non-negative number; -1 is refused.
    RunSetCases(70, {
        {2, "true", 250, "true", "03 01"},
        {2, "0", 17, "false", "03 00"},  // the type argument does not change a typed member
        {3, "2", 250, "2 (Ready for reconnection)", "16 02"},
        {3, "-1", 250, nullptr, nullptr, "Parse Error: ENUM"},
        {4, "7", 18, "7 (\?\?\?)", "16 07"},
    });
}

// A wrongly tagged decode raises, leaves pos at 0 and marks the attribute unread, but the value
// held from the good decode stays 1.
TEST(DisconnectControl, TypesAndWrongTagKeepsTheValue) {
    auto o = NewObject(70);
    EXPECT_EQ(o->GetAttributeType(2), 3);
    EXPECT_EQ(o->GetAttributeType(3), 22);
    EXPECT_EQ(o->GetAttributeType(4), 22);
    const TBytes good = Hex("16 01");
    size_t pos = 0;
    o->DecodeAttribute(good, pos, 3);
    const TBytes bad = Hex("11 02");
    pos = 0;
    EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(bad, pos, 3); }), "Decode Error: ENUM");
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(o->GetAttributeText(3), " ");
    EXPECT_EQ(AttributeAs<TDLMSDataType>(o->GetAttributeValue(3))->Scalar, 1u);
}

// Both methods are expected to have integer parameters. An integer result other than 0 is refused,
// and so are an empty result and a result of another type.
TEST(DisconnectControl, Methods) {
    const char* refused = "Method Decode Error: DLMSDisconnectControl";
    RunMethodCases(70, {
        // Both methods always send the integer 0, whatever was typed.
        {1, "open it", nullptr, "01 0F 00", nullptr, "01 0F 00", nullptr, ""},
        {2, "", nullptr, "01 0F 00", nullptr, "01 0F 00", nullptr, ""},
        {1, nullptr, nullptr, "01 0F 00", nullptr, "01 0F 01", refused, nullptr},
        {2, nullptr, nullptr, "01 0F 00", nullptr, "", refused, nullptr},
        {2, nullptr, nullptr, "01 0F 00", nullptr, "01 11 00", refused, nullptr},
    });
    auto o = NewObject(70);
    EXPECT_EQ(o->GetMethodParameterType(1), 15);
    EXPECT_EQ(o->GetMethodParameterType(2), 15);
}

// ------------------------------------------------------------ limiter

TEST(Limiter, Attributes) {
    // The emergency profile as a structure of a long-unsigned id, a date-time and a
    // double-long-unsigned duration (3600 here). The date-time given under tag 19 is expected to
    // encode back as a twelve-byte octet string.
    const std::string emergency = Cat({"02 03 12 00 01 19", kDateTime, "06 00 00 0E 10"});
    const std::string emergencyOctets = Cat({"02 03 12 00 01 09 0C", kDateTime, "06 00 00 0E 10"});
    const std::string emergencyText = std::string("{1, ") + kDateTimeText + ", 3600}";
    // A logical name sent as a visible string is accepted, but a date-time as a visible string, or
    // one only four bytes long, is refused. Thresholds 3 to 5 keep whatever numeric type they were
    // read with, while attributes 6 and 7 accept only double-long-unsigned.
    RunAttrCases(71, {
        {2, kValueDefinition, "{3, 1-0:1.8.0*255, 2}", nullptr},
        // A longer structure: the surplus element is read past.
        {2, "02 04 12 00 03 09 06 01 00 01 08 00 FF 0F 02 02 01 11 05", "{3, 1-0:1.8.0*255, 2}", kValueDefinition},
        // The logical name as a visible string is taken and written back as an octet string.
        {2, "02 03 12 00 03 0A 06 01 00 01 08 00 FF 0F 02", "{3, 1-0:1.8.0*255, 2}", kValueDefinition},
        {2, "02 03 11 03 09 06 01 00 01 08 00 FF 0F 02", nullptr, nullptr, "Decode Error: UINT16"},
        {2, "02 03 12 00 03 09 06 01 00 01 08 00 FF 11 02", nullptr, nullptr, "Decode Error: INT8"},
        {2, "02 02 12 00 03 09 06 01 00 01 08 00 FF", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {2, "01 00", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {2, "02 03 12 00 03 09 06 01 00", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        // Thresholds keep the type they arrived with.
        {3, "10 FF 38", "-200", nullptr},
        {3, "06 00 00 01 F4", "500", nullptr},
        {4, "12 05 DC", "1500", nullptr},
        {5, "05 FF FF FF FF", "-1", nullptr},
        {5, "13 00", nullptr, nullptr, "Decode Error: COMPACT_ARRAY"},
        {6, "06 00 00 00 3C", "60", nullptr},
        {6, "12 00 3C", nullptr, nullptr, "Decode Error: UINT32"},
        {7, "06 00 01 51 80", "86400", nullptr},
        {7, "00", nullptr, nullptr, "Decode Error: UINT32"},
        {8, emergency.c_str(), emergencyText.c_str(), emergencyOctets.c_str()},
        {8, emergencyOctets.c_str(), emergencyText.c_str(), nullptr},
        {8, Cat({"02 03 12 00 01 0A 0C", kDateTime, "06 00 00 0E 10"}).c_str(), nullptr, nullptr,
         "Decode Error: DATETIME"},
        {8, "02 03 12 00 01 09 04 0E 00 00 00 06 00 00 0E 10", nullptr, nullptr, "Decode Error: DATETIME"},
        {8, Cat({"02 03 12 00 01 19", kDateTime, "12 0E 10"}).c_str(), nullptr, nullptr, "Decode Error: UINT32"},
        {9, "01 00", "[]", nullptr},
        {9, "01 02 12 00 01 12 00 02", "[1, 2]", nullptr},
        {9, "01 02 12 00 01 11 02", nullptr, nullptr, "Decode Error: UINT16"},
        {9, "01 03 12 00 01", nullptr, nullptr, "Decode Error: UINT16"},
        {9, "02 00", nullptr, nullptr, "Decode Error: ARRAY"},
        {10, "03 01", "true", nullptr},
        {10, "11 01", nullptr, nullptr, "Decode Error: BOOLEAN"},
        {11, kActions, "{{0-0:10.0.100*255, 1}, {0-0:10.0.100*255, 2}}", nullptr},
        // A script selector of another numeric type is stored as long-unsigned ...
        {11, "02 02 02 02 09 06 00 00 0A 00 64 FF 11 01 02 02 09 06 00 00 0A 00 64 FF 06 00 00 00 02",
         "{{0-0:10.0.100*255, 1}, {0-0:10.0.100*255, 2}}", kActions},
        // ... but one that does not fit 16 bits is refused, not cut.
        {11, "02 02 02 02 09 06 00 00 0A 00 64 FF 06 00 01 00 01 02 02 09 06 00 00 0A 00 64 FF 12 00 02", nullptr,
         nullptr, "Decode Error: UINT16"},
        {11, "02 01 02 02 09 06 00 00 0A 00 64 FF 12 00 01", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {11, "02 02 02 01 09 06 00 00 0A 00 64 FF", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {12, "03 01", nullptr, nullptr, "Attribute Decode Error: DLMSLimiter"},
    });
}

// For the untyped thresholds, the type argument picks the encoding: 18 gives long-unsigned, 16
// long and 6 double-long-unsigned. With 250 and no type read yet, the text is refused. 70000
// cannot be a long-unsigned. Structure and array attributes cannot be set from text, and index 12
// is past the eleven attributes.
TEST(Limiter, SetFromText) {
    RunSetCases(71, {
        {3, "1500", 18, "1500", "12 05 DC"},
        {4, "-5", 16, "-5", "10 FF FB"},
        {5, "70000", 6, "70000", "06 00 01 11 70"},
        {3, "1500", 250, nullptr, nullptr, "Parse Error: DONTCARE"},
        {3, "70000", 18, nullptr, nullptr, "Parse Error: UINT16"},
        {6, "60", 250, "60", "06 00 00 00 3C"},
        {7, "60", 18, "60", "06 00 00 00 3C"},  // the type argument does not change a typed member
        {10, "true", 250, "true", "03 01"},
        {2, "3", 250, nullptr, nullptr, "Parse Error: STRUCTURE"},
        {8, "3", 2, nullptr, nullptr, "Parse Error: STRUCTURE"},
        {9, "1", 250, nullptr, nullptr, "Parse Error: ARRAY"},
        {11, "x", 250, nullptr, nullptr, "Parse Error: STRUCTURE"},
        {12, "x", 250, nullptr, nullptr, "Attribute Error: Set Failed"},
    });
}

// A new limiter refuses to encode anything whose content it has not got yet; only the group id
// array has a default, an empty array.
TEST(Limiter, NothingUnsetIsEncoded) {
    auto o = NewObject(71);
    const char* refused = "Attribute Encode Error: DLMSLimiter";
    // Never read: thresholds without a type and structure records are refused,
    // the group id array encodes as an empty array.
    for (int i : {2, 3, 4, 5, 8, 11}) {
        TBytes out;
        EXPECT_EQ(ErrorOf([&] { o->EncodeAttribute(out, i); }), refused) << i;
    }
    TBytes out;
    o->EncodeAttribute(out, 9);
    EXPECT_EQ(ToHex(out), "01 00");
    // Attribute 3 reports 255 until a read gives it a type, while the typed and record attributes
    // report their fixed tags.
    EXPECT_EQ(o->GetAttributeType(3), 255);
    EXPECT_EQ(o->GetAttributeType(2), 2);
    EXPECT_EQ(o->GetAttributeType(6), 6);
    EXPECT_EQ(o->GetAttributeType(8), 2);
    EXPECT_EQ(o->GetAttributeType(9), 1);
    EXPECT_EQ(o->GetAttributeType(10), 3);
    EXPECT_EQ(o->GetAttributeType(11), 2);
    EXPECT_EQ(o->GetMethodCount(), 0);
}

// Two limiters read threshold 100 with different types, and each keeps its own.
TEST(Limiter, ThresholdTypeFollowsTheMeter) {
    auto a = NewObject(71);
    auto b = NewObject(71);
    const TBytes asLong = Hex("10 00 64");
    const TBytes asDoubleLongUnsigned = Hex("06 00 00 00 64");
    size_t pos = 0;
    a->DecodeAttribute(asLong, pos, 3);
    pos = 0;
    b->DecodeAttribute(asDoubleLongUnsigned, pos, 3);
    EXPECT_EQ(a->GetAttributeType(3), 16);
    EXPECT_EQ(b->GetAttributeType(3), 6);
    // A typed text with 250 keeps the type that arrived.
    a->SetAttributeText("-7", 3, 250);
    TBytes out;
    a->EncodeAttribute(out, 3);
    EXPECT_EQ(ToHex(out), "10 FF F9");
}

// Record shape and how a failed decode clears it. Element names are counted from 0: in an action
// item, element 0 is the logical name and element 1 is script_selector.
TEST(Limiter, RecordsAndFailedDecodeEmptiesTheRecord) {
    auto o = NewObject(71);
    const TBytes in = Hex(kActions);
    size_t pos = 0;
    o->DecodeAttribute(in, pos, 11);
    // The reference is taken once and stays usable after the failed decode below, which clears
    // this same record object in place.
    TDLMSDataType& actions = *AttributeAs<TDLMSDataType>(o->GetAttributeValue(11));
    EXPECT_EQ(actions.Format, RecordKind::ActionStruct);
    ASSERT_EQ(actions.Items.size(), 2u);
    EXPECT_EQ(actions.GetElementName(1), "action_under_threshold");
    EXPECT_EQ(actions.Items[0].Format, RecordKind::ActionItemStruct);
    EXPECT_EQ(actions.Items[0].GetElementName(1), "script_selector");
    EXPECT_EQ(actions.Items[0].Items[0].Format, 1);  // shown as a logical name

    // The second item's logical name is cut short, so the whole record, including the first item
    // already read, is emptied.
    const TBytes cut = Hex("02 02 02 02 09 06 00 00 0A 00 64 FF 12 00 01 02 02 09 06 00 00");
    pos = 0;
    EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(cut, pos, 11); }), "Decode Error: OCTET_STRING");
    EXPECT_TRUE(actions.Items.empty());
    EXPECT_EQ(o->GetAttributeText(11), " ");
    TBytes out;
    // An emptied record counts as unset, so it is refused just like one never read.
    EXPECT_EQ(ErrorOf([&] { o->EncodeAttribute(out, 11); }), "Attribute Encode Error: DLMSLimiter");

    // Records built on their own already carry their kind and element names, without any decode.
    TValueDefinitionStruct definition;
    EXPECT_EQ(definition.Format, RecordKind::ValueDefinitionStruct);
    EXPECT_EQ(definition.GetElementName(2), "attribute_index");
    TEmergencyProfileStruct profile;
    EXPECT_EQ(profile.GetElementName(1), "emergency_activation_time");
    TEmergencyProfileGroupIdArray groups;
    // The group id array uses the array tag 1, as the empty encoding 01 00 above shows.
    EXPECT_EQ(groups.TypeTag, 1);
    EXPECT_EQ(groups.Format, RecordKind::EmergencyProfileGroupIdArray);
}
