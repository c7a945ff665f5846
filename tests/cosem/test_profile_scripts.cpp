// Profile generic (7), script table (9), single action schedule (22).

#include <gtest/gtest.h>

#include "Cosem_test_util.h"
#include "Dlms_record_kinds.h"
#include "Dlmsprofilegeneric.h"
#include "Dlmsscripttable.h"

namespace {
// One capture object as a four-element structure. The expected text "{8, 0-0:1.0.0*255, 2, 0}"
// reads it as class id 8, a six-byte logical name, attribute index 2 and data index 0. It serves
// alone as attribute 6 and inside an array as attribute 3.
const char* const kCaptureObject = "02 04 12 00 08 09 06 00 00 01 00 00 FF 0F 02 12 00 00";
}

TEST(ProfileGeneric, Attributes) {
    // Prefixing "01 01" wraps the shared capture object in a one-element array, the form attribute
    // 3 takes.
    const std::string objects = std::string("01 01 ") + kCaptureObject;
    RunAttrCases(7, {
        {2, "01 00", "[]", nullptr},
        {2, "01 01 02 02 09 0C 07 E8 03 0F 05 0E 00 00 FF 00 3C 00 06 00 00 30 39",
         "[{<7,232,3,15,5,14,0,0,255,0,60,0>, 12345}]", nullptr},  // kept as sent: no conversion
        {2, "13 01 02", nullptr, nullptr, "Decode Error: COMPACT_ARRAY"},
        {2, "02 00", nullptr, nullptr, "Decode Error: ARRAY"},
        {3, objects.c_str(), "[{8, 0-0:1.0.0*255, 2, 0}]", nullptr},
        {3, "01 01 02 04 12 00 08 09 06 00 00 01 00 00 FF 11 02 12 00 00", nullptr, nullptr, "Decode Error: INT8"},
        {3, "01 01 02 03 12 00 08 09 06 00 00 01 00 00 FF 0F 02", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {3, "01 01 02 04 11 08 09 06 00 00 01 00 00 FF 0F 02 12 00 00", nullptr, nullptr, "Decode Error: UINT16"},
        {4, "06 00 00 03 84", "900", nullptr},
        {4, "11 0F", nullptr, nullptr, "Decode Error: UINT32"},
        {5, "16 01", "1 (fifo)", nullptr},
        {5, "16 06", "6 (farest_from_zero)", nullptr},
        {5, "16 00", "0 (\?\?\?)", nullptr},
        {5, "16 07", "7 (\?\?\?)", nullptr},
        {5, "11 01", nullptr, nullptr, "Decode Error: ENUM"},
        {6, kCaptureObject, "{8, 0-0:1.0.0*255, 2, 0}", nullptr},
        {7, "06 00 00 27 10", "10000", nullptr},
        {8, "06 00 00 27 10", "10000", nullptr},
        {9, "01 00", nullptr, nullptr, "Attribute Decode Error: DLMSProfileGeneric"},
    });
}

TEST(ProfileGeneric, CaptureObjectGetters) {
    auto o = NewObject(7);
    // The second capture object has class id 3 but a logical name of only three bytes. Decoding
    // accepts it, and only the logical name getter refuses it later.
    const TBytes in = Hex(std::string("01 02 ") + kCaptureObject + " 02 04 12 00 03 09 03 01 02 03 0F 02 12 00 00");
    size_t pos = 0;
    // Decoding tags each item with the capture object record kind, which the static getters below
    // read by element position.
    o->DecodeAttribute(in, pos, 3);
    TDLMSDataType& objects = *AttributeAs<TDLMSDataType>(o->GetAttributeValue(3));
    ASSERT_EQ(objects.Items.size(), 2u);
    TDLMSDataType& first = objects.Items[0];
    EXPECT_EQ(first.Format, RecordKind::CaptureObjectDefinitionStruct);
    // The numeric elements are read through .Scalar and the logical name through .Bytes.
    EXPECT_EQ(TCaptureObjectDefinitionStruct::GetClassId(first).Scalar, 8u);
    EXPECT_EQ(ToHex(TCaptureObjectDefinitionStruct::GetLogicalName(first).Bytes), "00 00 01 00 00 FF");
    EXPECT_EQ(TCaptureObjectDefinitionStruct::GetAttributeIndex(first).Scalar, 2u);
    EXPECT_EQ(TCaptureObjectDefinitionStruct::GetDataIndex(first).Scalar, 0u);
    // A copy assigned to a record reads the same.
    TCaptureObjectDefinitionStruct copy;
    // Assign copies the children into the record, so its member getters read what the static
    // getters read on the original.
    copy.Assign(first);
    EXPECT_EQ(copy.GetClassId().Scalar, 8u);
    // A logical name that is not six bytes long is refused by its getter.
    EXPECT_EQ(ErrorOf([&] { TCaptureObjectDefinitionStruct::GetLogicalName(objects.Items[1]); }),
              "Get Error: CaptureObjectDefinitionStruct");
    // The other elements of the short-name entry stay readable; only the logical name getter
    // checks the length.
    EXPECT_EQ(TCaptureObjectDefinitionStruct::GetClassId(objects.Items[1]).Scalar, 3u);
    // An unread sort_object has no children.
    TDLMSDataType& sortObject = *AttributeAs<TDLMSDataType>(o->GetAttributeValue(6));
    EXPECT_EQ(ErrorOf([&] { TCaptureObjectDefinitionStruct::GetClassId(sortObject); }),
              "Get Error: CaptureObjectDefinitionStruct");
    // ... and is never written.
    TBytes out;
    EXPECT_EQ(ErrorOf([&] { o->EncodeAttribute(out, 6); }), "Attribute Encode Error: DLMSProfileGeneric");
    // The buffer is cleared so the comparison below sees only the bytes of attribute 3.
    out.clear();
    o->EncodeAttribute(out, 3);
    // Every element kept its tag, so re-encoding gives back exactly the decoded bytes.
    EXPECT_EQ(ToHex(out), ToHex(in));
}

TEST(ProfileGeneric, SetFromTextAndTypes) {
    // The same text "x" on attribute 2 fails with DONTCARE for type 250 and with ARRAY for type 1,
    // so the type argument chooses the parser there. Attribute 7 takes 4294967295, the largest
    // 32-bit unsigned value, and attribute 8 refuses one more.
    RunSetCases(7, {
        {4, "900", 17, "900", "06 00 00 03 84"},
        {5, "2", 250, "2 (lifo)", "16 02"},
        {2, "x", 250, nullptr, nullptr, "Parse Error: DONTCARE"},
        {2, "x", 1, nullptr, nullptr, "Parse Error: ARRAY"},
        {3, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
        {6, "x", 250, nullptr, nullptr, "Parse Error: STRUCTURE"},
        {7, "4294967295", 250, "4294967295", "06 FF FF FF FF"},
        {8, "4294967296", 250, nullptr, nullptr, "Parse Error: UINT32"},
    });
    auto o = NewObject(7);
    // The list is indexed by attribute number minus one, and "<< i" names the failing attribute in
    // the message.
    const int types[] = {9, 255, 1, 6, 22, 2, 6, 6, 255};
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(o->GetAttributeType(i), types[i - 1]) << i;
    TBytes out;
    // Attribute 2 of a fresh object was never read or set, so encoding it is refused.
    EXPECT_EQ(ErrorOf([&] { o->EncodeAttribute(out, 2); }), "Attribute Encode Error: DLMSProfileGeneric");
}

TEST(ProfileGeneric, Methods) {
    // Methods 1 and 2 encode the same "01 0F 00" whatever text is given. Method 2 refuses the
    // truncated response "01 0F", method 3 refuses both its text and its encoding, and method 4
    // cannot be encoded.
    RunMethodCases(7, {
        {1, "typed", nullptr, "01 0F 00", nullptr, "01 0F 00", nullptr, ""},
        {2, nullptr, nullptr, "01 0F 00", nullptr, "01 0F", "Method Decode Error: DLMSProfileGeneric", nullptr},
        {3, "x", "Method Set Error: DLMSProfileGeneric", nullptr, "Method Encode Error: DLMSProfileGeneric",
         "01 0F 00", "Method Decode Error: DLMSProfileGeneric", nullptr},
        {4, nullptr, nullptr, nullptr, "Method Encode Error: DLMSProfileGeneric", nullptr, nullptr, nullptr},
    });
    auto o = NewObject(7);
    const int types[] = {15, 15, 255, 255, 255};
    // Only methods 1 and 2 report parameter type 15; methods 3 to 5 report 255.
    for (int m = 1; m <= 5; ++m) EXPECT_EQ(o->GetMethodParameterType(m), types[m - 1]) << m;
}

TEST(ScriptTable, Scripts) {
    RunAttrCases(9, {
        {2, "01 00", "[]", nullptr},
        {2, "01 01 02 02 12 00 01 01 00", "[{1, []}]", nullptr},
        {2, "01 01 02 02 12 00 01 01 01 02 05 16 01 12 00 03 09 06 01 00 01 08 00 FF 0F 02 06 00 00 00 05",
         "[{1, [{1 (write attribute), 3, 1-0:1.8.0*255, 2, 5}]}]", nullptr},
        {2, "01 01 02 02 12 00 02 01 01 02 05 16 02 12 00 46 09 06 00 00 60 03 0A FF 0F 01 00",
         "[{2, [{2 (execute specific method), 70, 0-0:96.3.10*255, 1, \xC2\xAD}]}]", nullptr},
        {2, "01 01 02 02 12 00 02 01 01 02 05 16 03 12 00 46 09 06 00 00 60 03 0A FF 0F 01 00",
         "[{2, [{3 (\?\?\?), 70, 0-0:96.3.10*255, 1, \xC2\xAD}]}]", nullptr},
        {2, "01 01 02 02 12 00 02 01 01 02 04 16 03 12 00 46 09 06 00 00 60 03 0A FF 0F 01", nullptr, nullptr,
         "Decode Error: STRUCTURE"},
        {2, "01 01 02 02 12 00 02 01 01 02 05 11 03 12 00 46 09 06 00 00 60 03 0A FF 0F 01 00", nullptr, nullptr,
         "Decode Error: ENUM"},
        {2, "02 00", nullptr, nullptr, "Decode Error: ARRAY"},
        {3, "01 00", nullptr, nullptr, "Attribute Decode Error: DLMSScriptTable"},
    });
}

TEST(ScriptTable, ExecuteAndTexts) {
    // Method 1 sends a UINT16. With no text it sends 0, and the response "01 12 00 07" yields 7. A
    // response starting with 02 is refused. Text 65536 overflows UINT16, so setting fails and the
    // encoding stays at 0.
    RunMethodCases(9, {
        {1, nullptr, nullptr, "01 12 00 00", nullptr, "01 12 00 07", nullptr, "7"},
        {1, "5", nullptr, "01 12 00 05", nullptr, "02 12 00 07", "Method Decode Error: DLMSScriptTable", nullptr},
        {1, "65536", "Parse Error: UINT16", "01 12 00 00", nullptr, nullptr, nullptr, nullptr},
    });
    auto o = NewObject(9);
    EXPECT_EQ(o->GetMethodParameterType(1), 18);
    EXPECT_EQ(ErrorOf([&] { o->SetAttributeText("x", 2, 250); }), "Parse Error: ARRAY");
    TDLMSDataType shortAction;
    shortAction.TypeTag = 2;
    shortAction.Format = RecordKind::ActionSpecificationStruct;
    EXPECT_EQ(ActionSpecificationText(shortAction), "???");
}

TEST(ActionSchedule, Attributes) {
    RunAttrCases(22, {
        {2, "02 02 09 06 00 00 0A 00 64 FF 12 00 01", "{0-0:10.0.100*255, 1}", nullptr},
        {2, "02 02 09 06 00 00 0A 00 64 FF 11 01", nullptr, nullptr, "Decode Error: UINT16"},
        {3, "16 01", "1", nullptr},
        {3, "16 C8", "200", nullptr},
        {3, "11 01", nullptr, nullptr, "Decode Error: ENUM"},
        {4, "01 00", "[]", nullptr},
        {4, "01 01 02 02 09 04 06 1E 00 00 09 05 FF FF FF FF FF", "[{06:30:00:00, xx.xx.xxxx xx}]", nullptr},
        {4, "01 01 02 02 1B 06 1E 00 00 1A FF FF FF FF FF", "[{06:30:00:00, xx.xx.xxxx xx}]",
         "01 01 02 02 09 04 06 1E 00 00 09 05 FF FF FF FF FF"},
        {4, "01 01 02 02 0A 04 06 1E 00 00 09 05 FF FF FF FF FF", nullptr, nullptr, "Decode Error: TIME"},
        {4, "01 01 02 02 09 04 06 1E 00 00 19 FF FF FF FF FF FF FF FF FF 80 00 FF", nullptr, nullptr,
         "Decode Error: DATE"},
        {5, "01 00", nullptr, nullptr, "Attribute Decode Error: DLMSActionSchedule"},
    });
    RunSetCases(22, {
        {3, "2", 17, "2", "16 02"},
        {2, "x", 250, nullptr, nullptr, "Parse Error: STRUCTURE"},
        {4, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
    });
    auto o = NewObject(22);
    TBytes out;
    EXPECT_EQ(ErrorOf([&] { o->EncodeAttribute(out, 2); }), "Attribute Encode Error: DLMSActionSchedule");
    out.clear();
    o->EncodeAttribute(out, 4);
    EXPECT_EQ(ToHex(out), "01 00");
}
