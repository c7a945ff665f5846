// Image transfer (18), push setup (40).

#include <gtest/gtest.h>

#include "Cosem_test_util.h"
#include "Dlms_record_kinds.h"
#include "Dlmsimagetransfer.h"
#include "Dlmspushsetup.h"

namespace {

// An array holding one three-element record, shown as "[{4096, ABC, <1,2>}]"; it is also the
// expected write-back for the four-element record in the attribute table.
const char* const kImageInfo = "01 01 02 03 06 00 00 10 00 09 03 41 42 43 09 02 01 02";
// One four-element push object record without an array head; callers prepend "01 01" to make a
// one-entry list, shown as "{8, 0-0:1.0.0*255, 2, 0}".
const char* const kPushObject = "02 04 12 00 08 09 06 00 00 01 00 00 FF 0F 02 12 00 00";
// 1 January 2024, Monday, 08:00:00 and 18:00:00, deviation and status not specified.
const char* const kWindowStart = "07 E8 01 01 01 08 00 00 FF 80 00 FF";
// Differs from kWindowStart only in the hour byte; both are 12 bytes, which is why the
// octet-string form of a window puts "09 0C" before each.
const char* const kWindowEnd = "07 E8 01 01 01 12 00 00 FF 80 00 FF";

}  // namespace

// ------------------------------------------------------------ image transfer

TEST(ImageTransfer, Attributes) {
    // The fourth column names the bytes written back where they differ from the input, and the
    // fifth the expected error. Attribute 2 takes only the UINT32 tag, so a smaller unsigned tag
    // is refused, and index 8, past the class's last attribute, fails at the attribute level
    // rather than the type level.
    RunAttrCases(18, {
        {2, "06 00 00 00 C8", "200", nullptr},
        {2, "12 00 C8", nullptr, nullptr, "Decode Error: UINT32"},  // although the value would fit
        {2, "00", nullptr, nullptr, "Decode Error: UINT32"},
        {3, "04 0A FF C0", "11111111.11000000", nullptr},  // whole bytes are shown
        {3, "04 03 A0", "10100000", nullptr},
        {3, "09 01 00", nullptr, nullptr, "Decode Error: BITSTRING"},
        {4, "06 00 00 00 05", "5", nullptr},
        {4, "11 05", nullptr, nullptr, "Decode Error: UINT32"},
        {5, "03 01", "true", nullptr},
        {5, "11 01", nullptr, nullptr, "Decode Error: BOOLEAN"},
        {6, "16 00", "0 (transfer not initiated)", nullptr},
        {6, "16 01", "1 (transfer initiated)", nullptr},
        {6, "16 02", "2 (verification initiated)", nullptr},
        {6, "16 03", "3 (verification successful)", nullptr},
        {6, "16 04", "4 (verification failed)", nullptr},
        {6, "16 05", "5 (activation initiated)", nullptr},
        {6, "16 06", "6 (activation successful)", nullptr},
        {6, "16 07", "7 (activation failed)", nullptr},
        {6, "16 09", "9 (\?\?\?)", nullptr},
        {6, "11 06", nullptr, nullptr, "Decode Error: ENUM"},
        {7, "01 00", "[]", nullptr},
        {7, kImageInfo, "[{4096, ABC, <1,2>}]", nullptr},
        // A record of four elements: the fourth is read past.
        {7, "01 01 02 04 06 00 00 10 00 09 03 41 42 43 09 02 01 02 03 00", "[{4096, ABC, <1,2>}]", kImageInfo},
        {7, "01 01 02 03 12 10 00 09 03 41 42 43 09 02 01 02", nullptr, nullptr, "Decode Error: UINT32"},
        {7, "01 01 02 03 06 00 00 10 00 0A 03 41 42 43 09 02 01 02", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {7, "01 01 02 03 06 00 00 10 00 09 03 41 42 43 0A 02 01 02", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {7, "01 01 02 02 06 00 00 10 00 09 03 41 42 43", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {7, "02 00", nullptr, nullptr, "Decode Error: ARRAY"},
        {8, "06 00 00 00 C8", nullptr, nullptr, "Attribute Decode Error: DLMSImageTransfer"},
    });
}

// Attribute 2 accepts text up to 4294967295, the largest UINT32, whether the type argument is 250
// or 18; one more is refused. Bit strings and the record array cannot be set from text.
TEST(ImageTransfer, SetFromText) {
    RunSetCases(18, {
        {2, "300", 250, "300", "06 00 00 01 2C"},
        {2, "4294967295", 18, "4294967295", "06 FF FF FF FF"},
        {2, "4294967296", 250, nullptr, nullptr, "Parse Error: UINT32"},
        {3, "1010", 250, nullptr, nullptr, "Parse Error: BITSTRING"},
        {5, "false", 250, "false", "03 00"},
        {6, "3", 250, "3 (verification successful)", "16 03"},
        {7, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
    });
}

TEST(ImageTransfer, Methods) {
    // The methods that carry the image are refused before anything is sent.
    RunRefusedMethods(18, "DLMSImageTransfer", {1, 2});
    // Shared by every row whose method result is refused.
    const char* decode = "Method Decode Error: DLMSImageTransfer";
    // Columns: method, parameter text, parameter error, encoded parameter, encode error, result
    // bytes, result error, result text. Methods 3 and 4 accept only the result "01 0F 00"; an
    // empty or different result is refused.
    RunMethodCases(18, {
        // image_verify and image_activate send the integer 0, whatever was typed.
        {3, "x", nullptr, "01 0F 00", nullptr, "01 0F 00", nullptr, ""},
        {4, "x", nullptr, "01 0F 00", nullptr, "01 0F 00", nullptr, ""},
        {4, nullptr, nullptr, "01 0F 00", nullptr, "", decode, nullptr},
        {4, nullptr, nullptr, "01 0F 00", nullptr, "00", decode, nullptr},
    });
    auto o = NewObject(18);
    // Indexed by method number: 0 and 5 lie outside the class's methods and give 255, methods 1
    // and 2 take a structure (2), and 3 and 4 take an integer (15).
    const int32_t expected[] = {255, 2, 2, 15, 15, 255};
    for (int m = 0; m <= 5; ++m) EXPECT_EQ(o->GetMethodParameterType(m), expected[m]) << m;
}

// A decode that fails partway through attribute 7 clears the whole array rather than keeping the
// entries read before the failure.
TEST(ImageTransfer, FailedRecordLeavesTheArrayEmpty) {
    auto o = NewObject(18);
    const TBytes good = Hex(kImageInfo);
    size_t pos = 0;
    o->DecodeAttribute(good, pos, 7);
    // The checks made after the failed decode read through this same reference, so they see the
    // attribute's own storage emptied.
    TDLMSDataType& info = *AttributeAs<TDLMSDataType>(o->GetAttributeValue(7));
    EXPECT_EQ(info.Format, RecordKind::ImageToActivateInfoArray);
    ASSERT_EQ(info.Items.size(), 1u);
    EXPECT_EQ(info.Items[0].Format, RecordKind::ImageToActivateInfoStruct);
    EXPECT_EQ(info.Items[0].GetElementName(2), "image_to_activate_signature");
    // Two records: the first is well formed, and the second opens with tag 12 where a UINT32 is
    // needed, so the first entry is decoded before the error is raised.
    const TBytes bad = Hex("01 02 02 03 06 00 00 10 00 09 00 09 00 02 03 12 00 01 09 00 09 00");
    pos = 0;
    EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(bad, pos, 7); }), "Decode Error: UINT32");
    EXPECT_TRUE(info.Items.empty());
    // An emptied attribute reads as unread, with the text " ", yet it still encodes as an empty
    // array.
    EXPECT_EQ(o->GetAttributeText(7), " ");
    TBytes out;
    o->EncodeAttribute(out, 7);
    EXPECT_EQ(ToHex(out), "01 00");
}

// ------------------------------------------------------------ push setup

TEST(PushSetup, Attributes) {
    // The one-entry push object list, reused as the expected write-back of inputs that decode to
    // the same entry.
    const std::string objects = Cat({"01 01", kPushObject});
    // Windows with date-time elements (tag 19) are written back as 12-byte octet strings, so
    // windowsAsOctets is both an accepted input and the expected output.
    const std::string windows = Cat({"01 01 02 02 19", kWindowStart, "19", kWindowEnd});
    const std::string windowsAsOctets = Cat({"01 01 02 02 09 0C", kWindowStart, "09 0C", kWindowEnd});
    const char* windowsText = "[{01.01.2024 Mo 08:00:00, 01.01.2024 Mo 18:00:00}]";
    RunAttrCases(40, {
        {2, objects.c_str(), "[{8, 0-0:1.0.0*255, 2, 0}]", nullptr},
        {2, "01 00", "[]", nullptr},
        {2, "01 01 02 04 12 00 08 09 06 00 00 01 00 00 FF 11 02 12 00 00", nullptr, nullptr, "Decode Error: INT8"},
        // The logical name as a visible string is taken, and written back as an octet string.
        {2, "01 01 02 04 12 00 08 0A 06 00 00 01 00 00 FF 0F 02 12 00 00", "[{8, 0-0:1.0.0*255, 2, 0}]",
         objects.c_str()},
        {2, "01 01 02 03 12 00 08 09 06 00 00 01 00 00 FF 0F 02", nullptr, nullptr, "Decode Error: STRUCTURE"},
        // Five elements: the fifth is read past.
        {2, "01 01 02 05 12 00 08 09 06 00 00 01 00 00 FF 0F 02 12 00 00 01 01 11 05", "[{8, 0-0:1.0.0*255, 2, 0}]",
         objects.c_str()},
        {2, "01 01 02 04 11 08 09 06 00 00 01 00 00 FF 0F 02 12 00 00", nullptr, nullptr, "Decode Error: UINT16"},
        {2, "01 01 02 04 12 00 08 09 06 00 00 01 00 00 FF 0F 02 11 00", nullptr, nullptr, "Decode Error: UINT16"},
        {3, "02 03 16 00 09 03 31 32 33 16 00", "{0, 123, 0}", nullptr},
        {3, "02 03 11 00 09 03 31 32 33 16 00", nullptr, nullptr, "Decode Error: ENUM"},
        {3, "02 03 16 00 0A 03 31 32 33 16 00", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {3, "02 03 16 00 09 03 31 32 33 11 00", nullptr, nullptr, "Decode Error: ENUM"},
        {3, "02 02 16 00 09 03 31 32 33", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {4, windows.c_str(), windowsText, windowsAsOctets.c_str()},
        {4, windowsAsOctets.c_str(), windowsText, nullptr},
        {4, Cat({"01 01 02 02 0A 0C", kWindowStart, "19", kWindowEnd}).c_str(), nullptr, nullptr,
         "Decode Error: DATETIME"},
        {4, "01 01 02 02 09 05 07 E8 01 01 01 09 05 07 E8 01 01 01", nullptr, nullptr, "Decode Error: DATETIME"},
        {5, "12 00 3C", "60", nullptr},
        {5, "06 00 00 00 3C", nullptr, nullptr, "Decode Error: UINT16"},
        {6, "11 03", "3", nullptr},
        {6, "12 00 03", nullptr, nullptr, "Decode Error: UINT8"},
        {7, "12 00 0A", "10", nullptr},
        {7, "", nullptr, nullptr, "Decode Error: UINT16"},
        {8, "12 00 0A", nullptr, nullptr, "Attribute Decode Error: DLMSPushSetup"},
    });
}

// A typed member ignores the type argument (18), 256 overflows UINT8, and the three record
// attributes refuse any text.
TEST(PushSetup, SetFromTextAndUnreadRecords) {
    RunSetCases(40, {
        {5, "60", 250, "60", "12 00 3C"},
        {6, "3", 18, "3", "11 03"},  // the type argument does not change a typed member
        {6, "256", 250, nullptr, nullptr, "Parse Error: UINT8"},
        {7, "65535", 250, "65535", "12 FF FF"},
        {2, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
        {3, "x", 250, nullptr, nullptr, "Parse Error: STRUCTURE"},
        {4, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
    });
    // A fresh object has read nothing.
    auto o = NewObject(40);
    TBytes out;
    o->EncodeAttribute(out, 2);
    // Both encodings append to the same buffer, so each unread list adds its own empty array "01
    // 00".
    o->EncodeAttribute(out, 4);
    EXPECT_EQ(ToHex(out), "01 00 01 00");
    // A destination that was never read is never sent.
    EXPECT_EQ(ErrorOf([&] { o->EncodeAttribute(out, 3); }), "Attribute Encode Error: DLMSPushSetup");
}

TEST(PushSetup, Methods) {
    const char* decode = "Method Decode Error: DLMSPushSetup";
    // Method 1 sends integer 0 whatever text was typed and accepts only "01 0F 00" as its result.
    RunMethodCases(40, {
        {1, "now", nullptr, "01 0F 00", nullptr, "01 0F 00", nullptr, ""},
        {1, nullptr, nullptr, "01 0F 00", nullptr, "01 0F 01", decode, nullptr},
        {1, nullptr, nullptr, "01 0F 00", nullptr, "", decode, nullptr},
    });
    auto o = NewObject(40);
    EXPECT_EQ(o->GetMethodParameterType(1), 15);
    // Method 2 lies past the class's methods, so it reports 255.
    EXPECT_EQ(o->GetMethodParameterType(2), 255);
}

TEST(PushSetup, RecordKinds) {
    auto o = NewObject(40);
    const TBytes in = Hex(Cat({"01 01", kPushObject}));
    size_t pos = 0;
    o->DecodeAttribute(in, pos, 2);
    // Decoding attribute 2 tags the array and each entry with their record kinds, which supply the
    // element names checked below.
    const TDLMSDataType& objects = *AttributeAs<TDLMSDataType>(o->GetAttributeValue(2));
    EXPECT_EQ(objects.Format, RecordKind::PushObjectsArray);
    ASSERT_EQ(objects.Items.size(), 1u);
    EXPECT_EQ(objects.Items[0].Format, RecordKind::PushObjectDefinitionStruct);
    EXPECT_EQ(objects.Items[0].GetElementName(3), "data_index");
    // Element 1 of the entry, the logical name, is checked to carry Format 1.
    EXPECT_EQ(objects.Items[0].Items[1].Format, 1);
    // A default-constructed record already carries its kind and element names without any
    // decoding.
    EXPECT_EQ(TSendDestinationAndMethodStruct().GetElementName(2), "message");
    EXPECT_EQ(TSendDestinationAndMethodStruct().Format, RecordKind::SendDestinationAndMethodStruct);
    EXPECT_EQ(TCommunicationWindowStruct().Format, RecordKind::CommunicationWindowStruct);
    EXPECT_EQ(TCommunicationWindowArray().Format, RecordKind::CommunicationWindowArray);
}
