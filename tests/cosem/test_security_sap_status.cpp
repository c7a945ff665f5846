// Security setup (64), SAP assignment (17), status mapping (63).

#include <gtest/gtest.h>

#include "Cosem_test_util.h"
#include "Dlms_record_kinds.h"
#include "Dlmssapassignment.h"
#include "Dlmssecuritysetup.h"
#include "Dlmsstatusmapping.h"

// ------------------------------------------------------------ security setup

TEST(SecuritySetup, Attributes) {
    // Each case gives the attribute index, the input bytes, the expected text and, when given, the
    // bytes expected back from encoding, or else the expected error. Attributes 2 and 3 take only
    // the enum tag 0x16; integer (0x0F), unsigned (0x11) and empty input fail with an ENUM error.
    // Attribute 4 shows a value with unprintable bytes as a decimal list and a printable one as
    // text. Attribute 6 keeps any type, so a null (tag 00) is shown as U+00AD. Index 7 is outside
    // the class, so the class name is reported.
    RunAttrCases(64, {
        {2, "16 01", "1", nullptr},
        {2, "11 01", nullptr, nullptr, "Decode Error: ENUM"},
        {2, "", nullptr, nullptr, "Decode Error: ENUM"},
        {3, "16 00", "0", nullptr},
        {3, "0F 00", nullptr, nullptr, "Decode Error: ENUM"},
        {4, "09 08 4D 4D 4D 00 00 00 00 01", "<77,77,77,0,0,0,0,1>", nullptr},
        {4, "09 08 4D 4D 4D 41 42 43 44 45", "MMMABCDE", nullptr},
        {4, "0A 02 41 42", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {5, "09 00", "", nullptr},
        {5, "00", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        // Certificates: whatever arrives, kept with its tag.
        {6, "01 00", "[]", nullptr},
        {6, "00", "\u00AD", nullptr},
        {6, "01 01 02 02 16 00 09 02 41 42", "[{0, AB}]", nullptr},
        {7, "16 00", nullptr, nullptr, "Attribute Decode Error: DLMSSecuritySetup"},
    });
}

TEST(SecuritySetup, TypesFollowWhatArrived) {
    auto o = NewObject(64);
    for (int i = 2; i <= 6; ++i) {
        // Before any read or set, attributes 2 to 6 report type 255 and the text " ".
        EXPECT_EQ(o->GetAttributeType(i), 255) << i;
        EXPECT_EQ(o->GetAttributeText(i), " ") << i;
        TBytes out;
        // Nothing that was never read or set is written.
        EXPECT_EQ(ErrorOf([&] { o->EncodeAttribute(out, i); }), "Attribute Encode Error: DLMSSecuritySetup") << i;
        EXPECT_TRUE(out.empty());
    }
    const TBytes null = Hex("00");
    size_t pos = 0;
    o->DecodeAttribute(null, pos, 6);
    // The type of attribute 6 becomes the tag that arrived: 0 for the null.
    EXPECT_EQ(o->GetAttributeType(6), 0);
    const TBytes policy = Hex("16 01");
    pos = 0;
    o->DecodeAttribute(policy, pos, 2);
    // 22 is the enum tag 0x16, so encoding gives back the same two bytes.
    EXPECT_EQ(o->GetAttributeType(2), 22);
    TBytes out;
    o->EncodeAttribute(out, 2);
    EXPECT_EQ(ToHex(out), "16 01");
}

TEST(SecuritySetup, SetFromText) {
    // Each case gives the index, the text, the type tag, the expected text and bytes, or the
    // error. Type 250 is refused as DONTCARE, 256 does not fit the one-byte enum, and a bracketed
    // hex text with tag 9 becomes an eight-byte octet string.
    RunSetCases(64, {
        {3, "0", 22, "0", "16 00"},
        {3, "0", 250, nullptr, nullptr, "Parse Error: DONTCARE"},
        {2, "256", 22, nullptr, nullptr, "Parse Error: ENUM"},
        {4, "[4D4D4D0000000001]", 9, "<77,77,77,0,0,0,0,1>", "09 08 4D 4D 4D 00 00 00 00 01"},
        {6, "x", 1, nullptr, nullptr, "Parse Error: ARRAY"},
    });
}

TEST(SecuritySetup, EveryMethodIsRefusedBeforeAnythingIsSent) {
    // Methods 1 to 8 are refused before anything is sent. The parameter types are DLMS tags: 22
    // enum, 1 array, 9 octet string and 2 structure. Indexes 0 and 9 lie outside the methods and
    // report 255.
    RunRefusedMethods(64, "DLMSSecuritySetup", {1, 2, 3, 4, 5, 6, 7, 8});
    auto o = NewObject(64);
    const int32_t expected[] = {255, 22, 1, 1, 22, 22, 9, 2, 2, 255};
    for (int m = 0; m <= 9; ++m) EXPECT_EQ(o->GetMethodParameterType(m), expected[m]) << m;
}

// ------------------------------------------------------------ SAP assignment

TEST(SapAssignment, Attributes) {
    // An array of one structure of two elements: long-unsigned (0x12) SAP 1 and a three-byte octet
    // string.
    const char* list = "01 01 02 02 12 00 01 09 03 41 42 43";
    // An unsigned (0x11) SAP is accepted and re-encoded as 0x12. Double-long-unsigned (0x06) and
    // octet string SAPs are refused as UINT16. An entry that is not a structure, a structure with
    // one element, and an array cut after its count all fail as ASS_LIST_ELEMENT. A three-element
    // entry drops its surplus element when encoded again.
    RunAttrCases(17, {
        {2, list, "[{1, ABC}]", nullptr},
        {2, "01 00", "[]", nullptr},
        // A SAP of another numeric type is stored as long-unsigned.
        {2, "01 01 02 02 11 01 09 03 41 42 43", "[{1, ABC}]", list},
        {2, "01 01 02 02 06 00 01 00 00 09 03 41 42 43", nullptr, nullptr, "Decode Error: UINT16"},
        {2, "01 01 02 02 09 01 01 09 03 41 42 43", nullptr, nullptr, "Decode Error: UINT16"},
        {2, "01 01 09 00", nullptr, nullptr, "Decode Error: ASS_LIST_ELEMENT"},
        {2, "01 01 02 01 12 00 01", nullptr, nullptr, "Decode Error: ASS_LIST_ELEMENT"},
        {2, "01 01", nullptr, nullptr, "Decode Error: ASS_LIST_ELEMENT"},
        {2, "01 01 02 02 12 00 01 0A 03 41 42 43", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        // A longer entry: its surplus element is read past.
        {2, "01 01 02 03 12 00 01 09 03 41 42 43 03 00", "[{1, ABC}]", list},
        {2, "02 00", nullptr, nullptr, "Decode Error: ARRAY"},
        {3, "01 00", nullptr, nullptr, "Attribute Decode Error: DLMSSapAssignment"},
    });
    // Unlike the security setup, a text under type 250 fails here as an array parse error.
    RunSetCases(17, {
        {2, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
    });
}

TEST(SapAssignment, ConnectLogicalDeviceIsRefused) {
    RunRefusedMethods(17, "DLMSSapAssignment", {1});
    auto o = NewObject(17);
    // Method 1 takes a structure (2), and attribute 2 is typed as an array (1) before it has been
    // read.
    EXPECT_EQ(o->GetMethodParameterType(1), 2);
    EXPECT_EQ(o->GetAttributeType(2), 1);
    const TBytes in = Hex("01 01 02 02 12 00 01 09 03 41 42 43");
    size_t pos = 0;
    o->DecodeAttribute(in, pos, 2);
    // The decoded list is a TDLMSDataType tagged with record kinds, and element 1 of each entry is
    // named "logical_device_name".
    const TDLMSDataType& list = *AttributeAs<TDLMSDataType>(o->GetAttributeValue(2));
    EXPECT_EQ(list.Format, RecordKind::AssignmentArray);
    EXPECT_EQ(list.Items.at(0).Format, RecordKind::AssListStruct);
    EXPECT_EQ(list.Items.at(0).GetElementName(1), "logical_device_name");
}

// ------------------------------------------------------------ status mapping

TEST(StatusMapping, Attributes) {
    // The status word accepts bit string, double-long-unsigned, octet string, visible string,
    // unsigned, long-unsigned, long64-unsigned and UTF-8 text. For example A5 reads as the eight
    // bits 10100101, and 00 00 01 00 reads as 256. Double-long (0x05), enum, null and empty input
    // are refused. Attribute 3 is a structure of an unsigned and either a long-unsigned or an
    // array of them. Each error names the type that was expected.
    RunAttrCases(63, {
        {2, "04 08 A5", "10100101", nullptr},
        {2, "06 00 00 01 00", "256", nullptr},
        {2, "09 02 41 42", "AB", nullptr},
        {2, "0A 02 41 42", "AB", nullptr},
        {2, "11 05", "5", nullptr},
        {2, "12 00 05", "5", nullptr},
        {2, "15 00 00 00 00 00 00 00 07", "7", nullptr},
        {2, "0C 03 C3 A4 62", "\u00E4b", nullptr},
        {2, "05 00 00 00 01", nullptr, nullptr, "Decode Error: STATUS_WORD"},
        {2, "16 01", nullptr, nullptr, "Decode Error: STATUS_WORD"},
        {2, "00", nullptr, nullptr, "Decode Error: STATUS_WORD"},
        {2, "", nullptr, nullptr, "Decode Error: STATUS_WORD"},
        {3, "02 02 11 01 12 00 05", "{1, 5}", nullptr},
        {3, "02 02 11 01 01 02 12 00 01 12 00 02", "{1, [1, 2]}", nullptr},
        {3, "02 02 11 01 11 05", nullptr, nullptr, "Decode Error: UINT16"},
        {3, "02 02 12 00 01 12 00 05", nullptr, nullptr, "Decode Error: UINT8"},
        {3, "02 01 11 01", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {4, "02 00", nullptr, nullptr, "Attribute Decode Error: DLMSStatusMapping"},
    });
}

TEST(StatusMapping, SetFromTextAndTypes) {
    // 300 is 0x012C, so as long-unsigned (18) it encodes to 12 01 2C. As unsigned (17) it does not
    // fit one byte.
    RunSetCases(63, {
        {2, "300", 18, "300", "12 01 2C"},
        {2, "300", 250, nullptr, nullptr, "Parse Error: DONTCARE"},
        {2, "300", 17, nullptr, nullptr, "Parse Error: UINT8"},
        {3, "x", 250, nullptr, nullptr, "Parse Error: STRUCTURE"},
    });
    auto o = NewObject(63);
    // Before any read, attribute 2 reports 255 and attribute 3 reports structure (2).
    EXPECT_EQ(o->GetAttributeType(2), 255);
    EXPECT_EQ(o->GetAttributeType(3), 2);
    const TBytes word = Hex("04 08 A5");
    size_t pos = 0;
    o->DecodeAttribute(word, pos, 2);
    // After decoding, the type is the tag that arrived: 4 for the bit string.
    EXPECT_EQ(o->GetAttributeType(2), 4);
    // A failed parse keeps the tag the type argument stored, and the flag.
    EXPECT_EQ(ErrorOf([&] { o->SetAttributeText("300", 2, 17); }), "Parse Error: UINT8");
    EXPECT_EQ(o->GetAttributeType(2), 17);
    EXPECT_TRUE(o->IsAttributeValid(2));
    TBytes out;
    // Attribute 3 was never read or set, so it cannot be encoded.
    EXPECT_EQ(ErrorOf([&] { o->EncodeAttribute(out, 3); }), "Attribute Encode Error: DLMSStatusMapping");
    EXPECT_EQ(TMappingTableStruct().Format, RecordKind::MappingTableStruct);
    EXPECT_EQ(TMappingTableStruct().GetElementName(0), "ref_table_id");
}
