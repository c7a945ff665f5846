// Modem and port setup classes: auto answer (28), auto connect (29), PSTN
// modem configuration (27), IEC HDLC setup (23) and IEC local port setup (19).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Cosem_test_util.h"
#include "Dlms_record_kinds.h"

namespace {

// Two date-times: 15.03.2024 (a Friday) 08:00 and 18:00, no hundredths,
// deviation 8000, clock status not specified.
const std::string kStart = "07 E8 03 0F 05 08 00 00 FF 80 00 FF";
// Differs from kStart only in the hour byte.
const std::string kEnd = "07 E8 03 0F 05 12 00 00 FF 80 00 FF";
// The text of one window made of kStart and kEnd; list texts wrap it in brackets.
const std::string kWindowText = "{15.03.2024 Fr 08:00:00, 15.03.2024 Fr 18:00:00}";

// A window as octet strings, as date-times, or with the given head of its
// first element.
const std::string kWindow = "02 02 09 0C " + kStart + " 09 0C " + kEnd;
// The same window with date-time elements (tag 19, no length byte); it decodes to the same text
// but is written back as kWindow.
const std::string kWindowTagged = "02 02 19 " + kStart + " 19 " + kEnd;

// Appends " item XX" for each of times entries, XX being the hex of first + i; for example,
// Repeat("09 01", 2) gives " 09 01 41 09 01 42", two one-byte octet strings "A" and "B".
std::string Repeat(const std::string& item, int times, char first = 'A') {
    std::string s;
    for (int i = 0; i < times; ++i) {
        // Eight bytes hold the two hex digits and the terminating NUL.
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X", first + i);
        s += " " + item + " " + hex;
    }
    return s;
}

// "[A, B, C, ...]" for count letters.
std::string Letters(int count) {
    std::string s = "[";
    for (int i = 0; i < count; ++i) {
        if (i) s += ", ";
        s += static_cast<char>('A' + i);
    }
    return s + "]";
}

// Encodes an attribute of a fresh, unread object and expects the given error; the index labels a
// failing check.
void ExpectEncodeError(int16_t classId, int index, const char* error) {
    auto o = NewObject(classId);
    TBytes out;
    EXPECT_EQ(ErrorOf([&] { o->EncodeAttribute(out, index); }), error) << index;
}

}  // namespace

// ------------------------------------------------------------------ auto answer

TEST(AutoAnswer, Attributes) {
    const std::string windows = "01 01 " + kWindow;
    const std::string tagged = "01 01 " + kWindowTagged;
    // kStart.substr(0, 32) keeps the first 11 bytes of the date-time without its trailing space,
    // matching the length byte 0B, so the short first date-time is refused.
    const std::string shortTime = "01 01 02 02 09 0B " + kStart.substr(0, 32) + " 09 0C " + kEnd;
    // The first date-time arrives as a visible string (tag 0A), which is refused.
    const std::string visibleTime = "01 01 02 02 0A 0C " + kStart + " 09 0C " + kEnd;
    // The second window has only one element, so the error comes from the structure rather than
    // the date-time.
    const std::string secondCut = "01 02 " + kWindow + " 02 01 09 0C " + kStart;
    const std::string windowsText = "[" + kWindowText + "]";
    // Index 8 is past the class's last attribute and fails at the attribute level.
    RunAttrCases(28, {
        {2, "16 01", "1", nullptr},
        {2, "11 01", nullptr, nullptr, "Decode Error: ENUM"},
        {2, "", nullptr, nullptr, "Decode Error: ENUM"},
        {3, windows.c_str(), windowsText.c_str(), nullptr},
        {3, tagged.c_str(), windowsText.c_str(), windows.c_str()},
        {3, shortTime.c_str(), nullptr, nullptr, "Decode Error: DATETIME"},
        {3, visibleTime.c_str(), nullptr, nullptr, "Decode Error: DATETIME"},
        {3, secondCut.c_str(), nullptr, nullptr, "Decode Error: STRUCTURE"},
        {3, "01 00", "[]", nullptr},
        {3, "02 00", nullptr, nullptr, "Decode Error: ARRAY"},
        {4, "16 00", "0 (inactive)", nullptr},
        {4, "16 01", "1 (active)", nullptr},
        {4, "16 02", "2 (locked)", nullptr},
        {4, "16 07", "7 (\?\?\?)", nullptr},
        {4, "11 01", nullptr, nullptr, "Decode Error: ENUM"},
        {5, "11 03", "3", nullptr},
        {5, "12 00 03", nullptr, nullptr, "Decode Error: UINT8"},
        {6, "02 02 11 02 11 05", "{2, 5}", nullptr},
        // Surplus elements are read past, nested ones too; only the two counts are kept.
        {6, "02 03 11 02 11 05 11 09", "{2, 5}", "02 02 11 02 11 05"},
        {6, "02 03 11 02 11 05 02 02 11 01 01 01 11 01", "{2, 5}", "02 02 11 02 11 05"},
        {6, "02 01 11 02", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {6, "02 02 11 02 12 00 05", nullptr, nullptr, "Decode Error: UINT8"},
        {6, "01 02 11 02 11 05", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {7, "01 01 02 02 09 03 31 32 33 16 01", "[{123, 1}]", nullptr},
        {7, "01 02 02 02 09 00 16 00 02 02 09 02 01 02 16 01", "[{, 0}, {<1,2>, 1}]", nullptr},
        {7, "01 01 02 02 0A 03 31 32 33 16 01", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {7, "01 01 02 02 09 03 31 32 33 11 01", nullptr, nullptr, "Decode Error: ENUM"},
        {7, "01 00", "[]", nullptr},
        {8, "16 01", nullptr, nullptr, "Attribute Decode Error: DLMSAutoAnswer"},
    });
}

TEST(AutoAnswer, TypesRecordsAndText) {
    auto o = NewObject(28);
    // Indexed by attribute number minus one; index 8 lies past the class and reports 255.
    const int types[] = {9, 22, 1, 22, 17, 2, 1, 255};
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(o->GetAttributeType(i), types[i - 1]) << i;
    EXPECT_EQ(AttributeAs<TDLMSDataType>(o->GetAttributeValue(3))->Format, RecordKind::ListeningWindowArray);
    EXPECT_EQ(AttributeAs<TDLMSDataType>(o->GetAttributeValue(7))->Format, RecordKind::ListOfAllowedCallersArray);
    const TDLMSDataType* rings = AttributeAs<TDLMSDataType>(o->GetAttributeValue(6));
    EXPECT_EQ(rings->Format, RecordKind::NrRingsTypeStruct);
    // Element names here are counted from 0.
    EXPECT_EQ(rings->GetElementName(0), "nr_rings_in_window");
    EXPECT_EQ(rings->GetElementName(1), "nr_rings_out_of_window");

    const TBytes in = Hex("01 01 " + kWindowTagged);
    size_t pos = 0;
    o->DecodeAttribute(in, pos, 3);
    const TDLMSDataType& window = AttributeAs<TDLMSDataType>(o->GetAttributeValue(3))->Items.at(0);
    EXPECT_EQ(window.Format, RecordKind::ListeningWindowStruct);
    EXPECT_EQ(window.GetElementName(0), "start_time");
    // A window decoded from the tagged form keeps the date-time tag on its elements even though
    // encoding writes octet strings.
    EXPECT_EQ(window.Items.at(1).TypeTag, dtDateTime);

    // A failed read empties the list and leaves it unread; others keep their values.
    o->SetAttributeText("2", 2, 250);
    // Two windows: the first is valid, while the second ends with "11 00" where a date-time is
    // needed.
    const TBytes bad = Hex("01 02 " + kWindow + " 02 02 09 0C " + kStart + " 11 00");
    pos = 0;
    EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(bad, pos, 3); }), "Decode Error: DATETIME");
    EXPECT_TRUE(AttributeAs<TDLMSDataType>(o->GetAttributeValue(3))->Items.empty());
    EXPECT_EQ(o->GetAttributeText(3), " ");
    // Attribute 2, set before the failed read, keeps its value.
    EXPECT_EQ(o->GetAttributeText(2), "2");
}

TEST(AutoAnswer, SetFromTextAndUnsetValues) {
    // The type argument is ignored for typed members, 256 overflows UINT8, the record attributes
    // refuse text, and index 8, past the class, fails the set outright.
    RunSetCases(28, {
        {2, "3", 250, "3", "16 03"},
        {4, "1", 17, "1 (active)", "16 01"},  // the type argument plays no part
        {5, "255", 250, "255", "11 FF"},
        {5, "256", 250, nullptr, nullptr, "Parse Error: UINT8"},
        {3, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
        {6, "{1, 2}", 250, nullptr, nullptr, "Parse Error: STRUCTURE"},
        {7, "", 250, nullptr, nullptr, "Parse Error: ARRAY"},
        {8, "1", 250, nullptr, nullptr, "Attribute Error: Set Failed"},
    });
    // Ring counts never read are never sent; an empty list is.
    ExpectEncodeError(28, 6, "Attribute Encode Error: DLMSAutoAnswer");
    // An unread window list encodes as an empty array, unlike the unread ring counts above.
    auto o = NewObject(28);
    TBytes out;
    o->EncodeAttribute(out, 3);
    EXPECT_EQ(ToHex(out), "01 00");
}

// ------------------------------------------------------------------ auto connect

TEST(AutoConnect, Attributes) {
    const std::string windows = "01 01 " + kWindow;
    const std::string tagged = "01 01 " + kWindowTagged;
    // A window with a third element: that element is read past and dropped on write-back.
    const std::string longer = "01 01 02 03 09 0C " + kStart + " 09 0C " + kEnd + " 11 05";
    // The end date-time is only 5 bytes long and is refused.
    const std::string shortEnd = "01 01 02 02 09 0C " + kStart + " 09 05 07 E8 03 0F 05";
    const std::string windowsText = "[" + kWindowText + "]";
    // Destinations given as visible strings are written back as octet strings, and a null-data
    // entry is accepted as an empty octet string; "09 05 31" declares five bytes but holds one, so
    // it is refused.
    RunAttrCases(29, {
        {2, "16 01", "1", nullptr},
        {2, "11 01", nullptr, nullptr, "Decode Error: ENUM"},
        {3, "11 03", "3", nullptr},
        {3, "12 00 03", nullptr, nullptr, "Decode Error: UINT8"},
        {4, "12 00 3C", "60", nullptr},
        {4, "06 00 00 00 3C", nullptr, nullptr, "Decode Error: UINT16"},
        {5, windows.c_str(), windowsText.c_str(), nullptr},
        {5, tagged.c_str(), windowsText.c_str(), windows.c_str()},
        {5, longer.c_str(), windowsText.c_str(), windows.c_str()},
        {5, shortEnd.c_str(), nullptr, nullptr, "Decode Error: DATETIME"},
        {5, "01 00", "[]", nullptr},
        {6, "01 02 09 04 31 32 33 34 0A 02 35 36", "[1234, 56]", "01 02 09 04 31 32 33 34 09 02 35 36"},
        {6, "01 01 00", "[]", "01 01 09 00"},
        {6, "01 01 11 05", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {6, "01 02 09 01 31 09 05 31", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {6, "01 00", "[]", nullptr},
        {6, "02 00", nullptr, nullptr, "Decode Error: ARRAY"},
        {7, "16 01", nullptr, nullptr, "Attribute Decode Error: DLMSAutoConnect"},
    });
    // 600 encodes as 02 58; 70000 exceeds UINT16 and is refused.
    RunSetCases(29, {
        {4, "600", 250, "600", "12 02 58"},
        {4, "70000", 250, nullptr, nullptr, "Parse Error: UINT16"},
        {5, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
        {6, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
    });
    auto o = NewObject(29);
    // Index 7 lies past the class and reports 255.
    const int types[] = {9, 22, 17, 18, 1, 1, 255};
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(o->GetAttributeType(i), types[i - 1]) << i;
    EXPECT_EQ(AttributeAs<TDLMSDataType>(o->GetAttributeValue(5))->Format, RecordKind::CallingWindowArray);
    EXPECT_EQ(AttributeAs<TDLMSDataType>(o->GetAttributeValue(6))->Format, RecordKind::DestinationArray);
}

TEST(AutoConnect, ConnectSendsIntegerZero) {
    RunMethodCases(29, {
        {1, "whatever was typed", nullptr, "01 0F 00", nullptr, "01 0F 00", nullptr, ""},
        {1, nullptr, nullptr, "01 0F 00", nullptr, "", "Method Decode Error: DLMSAutoConnect", nullptr},
        {1, nullptr, nullptr, "01 0F 00", nullptr, "01 0F 01", "Method Decode Error: DLMSAutoConnect", nullptr},
        {1, nullptr, nullptr, "01 0F 00", nullptr, "01 0F", "Method Decode Error: DLMSAutoConnect", nullptr},
        {1, nullptr, nullptr, "01 0F 00", nullptr, "01 11 00", "Method Decode Error: DLMSAutoConnect", nullptr},
    });
    auto o = NewObject(29);
    EXPECT_EQ(o->GetMethodParameterType(1), 15);
    EXPECT_EQ(o->GetMethodParameterType(2), 255);
    // Setting text on the connect method does not mark it valid, since its parameter is always
    // integer 0.
    o->SetMethodParameterText("5", 1);
    EXPECT_FALSE(o->IsMethodValid(1));
}

// ------------------------------------------------------------------ modem configuration

TEST(ModemConfiguration, Attributes) {
    // One initialization record: request "ATZ", response "OK" and a UINT16 delay of 100.
    const std::string init = "02 03 09 03 41 54 5A 09 02 4F 4B 12 00 64";
    const std::string one = "01 01 " + init;
    // The second record gives its delay as UINT8 (11 64), which is refused.
    const std::string badDelay = "01 02 " + init + " 02 03 09 03 41 54 5A 09 02 4F 4B 11 64";
    // A fourth element is read past, so the write-back equals one.
    const std::string longer = "01 01 02 04 09 03 41 54 5A 09 02 4F 4B 12 00 64 09 00";
    // 17, 16 and 18 one-byte octet strings "A", "B", and so on.
    const std::string profile17 = "01 11" + Repeat("09 01", 17);
    const std::string profile16 = "01 10" + Repeat("09 01", 16);
    const std::string profile18 = "01 12" + Repeat("09 01", 18);
    // The first answer is a visible string; the remaining sixteen begin at 'B', so it writes back
    // as profile17.
    const std::string visible = "01 11 0A 01 41" + Repeat("09 01", 16, 'B');
    const std::string letters17 = Letters(17);
    const std::string letters18 = Letters(18);
    // A modem profile needs at least 17 entries: 16 or none fail with the ModemProfile error,
    // while 18 are all kept.
    RunAttrCases(27, {
        {2, "16 05", "5 (9600)", nullptr},
        {2, "16 09", "9 (115200)", nullptr},
        {2, "16 0C", "12 (\?\?\?)", nullptr},
        {2, "11 05", nullptr, nullptr, "Decode Error: ENUM"},
        {3, "01 00", "[]", nullptr},
        {3, one.c_str(), "[{ATZ, OK, 100}]", nullptr},
        {3, "01 01 02 03 0A 03 41 54 5A 00 12 00 64", "[{ATZ, , 100}]", "01 01 02 03 09 03 41 54 5A 09 00 12 00 64"},
        {3, longer.c_str(), "[{ATZ, OK, 100}]", one.c_str()},
        {3, badDelay.c_str(), nullptr, nullptr, "Decode Error: UINT16"},
        {3, "01 01 02 02 09 03 41 54 5A 09 02 4F 4B", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {3, "01 01 02 03 11 03 09 02 4F 4B 12 00 64", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {4, profile17.c_str(), letters17.c_str(), nullptr},
        // Every answer is kept, the 18th too, so writing the profile back loses none.
        {4, profile18.c_str(), letters18.c_str(), nullptr},
        {4, profile16.c_str(), nullptr, nullptr, "Decode Error: ModemProfile"},
        {4, "01 00", nullptr, nullptr, "Decode Error: ModemProfile"},
        {4, visible.c_str(), letters17.c_str(), profile17.c_str()},
        {4, "02 00", nullptr, nullptr, "Decode Error: ARRAY"},
        {5, "16 05", nullptr, nullptr, "Attribute Decode Error: DLMSModemConfiguration"},
    });
    RunSetCases(27, {
        {2, "5", 250, "5 (9600)", "16 05"},
        {2, "5 (9600)", 250, nullptr, nullptr, "'5 (9600)' is not a valid integer value"},
        {3, "ATZ", 250, nullptr, nullptr, "Parse Error: ARRAY"},
        {4, "OK", 250, nullptr, nullptr, "Parse Error: ARRAY"},
    });
    auto o = NewObject(27);
    // Index 5 lies past the class and reports 255.
    const int types[] = {9, 22, 1, 1, 255};
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(o->GetAttributeType(i), types[i - 1]) << i;
    EXPECT_EQ(AttributeAs<TDLMSDataType>(o->GetAttributeValue(4))->Format, RecordKind::ModemProfileArray);
    const TBytes in = Hex(one);
    size_t pos = 0;
    o->DecodeAttribute(in, pos, 3);
    const TDLMSDataType& entry = AttributeAs<TDLMSDataType>(o->GetAttributeValue(3))->Items.at(0);
    EXPECT_EQ(entry.Format, RecordKind::InitializationStringStruct);
    // Element 2, counted from 0, is the delay.
    EXPECT_EQ(entry.GetElementName(2), "delay_after_response");
}

// ------------------------------------------------------------------ HDLC and local port setup

TEST(HdlcSetup, Attributes) {
    // A UINT16 whose tag is present but whose bytes are cut short fails as "Numeric Failed",
    // whereas an empty input fails on the tag.
    RunAttrCases(23, {
        {2, "16 00", "0 (300)", nullptr},
        {2, "16 05", "5 (9600)", nullptr},
        {2, "16 09", "9 (115200)", nullptr},
        {2, "16 0A", "10 (\?\?\?)", nullptr},
        {2, "11 05", nullptr, nullptr, "Decode Error: ENUM"},
        {3, "11 01", "1", nullptr},
        {4, "11 07", "7", nullptr},
        {4, "16 07", nullptr, nullptr, "Decode Error: UINT8"},
        {5, "12 00 80", "128", nullptr},
        {6, "12 01 00", "256", nullptr},
        {7, "12 00 19", "25", nullptr},
        {8, "12 00 78", "120", nullptr},
        {8, "11 78", nullptr, nullptr, "Decode Error: UINT16"},
        {9, "12 00 10", "16", nullptr},
        {9, "12 00", nullptr, nullptr, "Decode Error: Numeric Failed"},
        {9, "", nullptr, nullptr, "Decode Error: UINT16"},
        {10, "12 00 01", nullptr, nullptr, "Attribute Decode Error: DLMSHdlcSetup"},
    });
    // The type argument 17 does not change the UINT16 member; -1 is refused for UINT8.
    RunSetCases(23, {
        {2, "6", 250, "6 (19200)", "16 06"},
        {9, "65535", 17, "65535", "12 FF FF"},
        {9, "65536", 250, nullptr, nullptr, "Parse Error: UINT16"},
        {3, "-1", 250, nullptr, nullptr, "Parse Error: UINT8"},
    });
    auto o = NewObject(23);
    // Attributes 3 and 4 are UINT8 (17), 5 to 9 UINT16 (18), and index 10 lies past the class.
    const int types[] = {9, 22, 17, 17, 18, 18, 18, 18, 18, 255};
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(o->GetAttributeType(i), types[i - 1]) << i;
}

TEST(LocalPortSetup, Attributes) {
    RunAttrCases(19, {
        {2, "16 00", "0 (MODE A-E)", nullptr},
        {2, "16 01", "1 (HDLC)", nullptr},
        {2, "16 02", "2 (NONE)", nullptr},
        {2, "16 03", "3 (\?\?\?)", nullptr},
        {3, "16 05", "5 (9600)", nullptr},
        {4, "16 06", "6 (19200)", nullptr},
        {4, "16 0B", "11 (\?\?\?)", nullptr},
        {5, "16 00", "0 (20 ms)", nullptr},
        {5, "16 01", "1 (200 ms)", nullptr},
        {5, "16 02", "2 (\?\?\?)", nullptr},
        {5, "11 00", nullptr, nullptr, "Decode Error: ENUM"},
        {6, "09 08 31 32 33 34 35 36 37 38", "12345678", nullptr},
        {6, "12 00 10", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {7, "09 08 41 42 43 44 45 46 47 48", "ABCDEFGH", nullptr},
        {7, "0A 02 41 42", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {8, "09 00", "", nullptr},
        {9, "09 02 00 01", "<0,1>", nullptr},
        {9, "09 05 41", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {10, "09 00", nullptr, nullptr, "Attribute Decode Error: DLMSLocalPortSetup"},
    });
    RunSetCases(19, {
        {7, "secret", 250, "secret", "09 06 73 65 63 72 65 74"},
        {6, "[0A0B]", 250, "<10,11>", "09 02 0A 0B"},
        {2, "1", 250, "1 (HDLC)", "16 01"},
    });
    auto o = NewObject(19);
    // Attributes 6 to 9 are octet strings (9), and index 10 lies past the class.
    const int types[] = {9, 22, 22, 22, 22, 9, 9, 9, 9, 255};
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(o->GetAttributeType(i), types[i - 1]) << i;
}

// The passwords, the PIN and the PPP authentication are meter parameters that
// the pages show, but marked so that no log or trace line carries them.
TEST(SecretAttributes, Marked) {
    struct Case {
        int16_t classId;
        int index;
        bool secret;
    };
    // Besides the marked indices, the table checks a non-secret index of each class, an unknown
    // class (-1) and the indices 0 and -3, all of which report false.
    const Case cases[] = {
        {19, 6, false}, {19, 7, true},  {19, 8, true},  {19, 9, true},  {19, 10, false}, {19, 1, false},
        {45, 2, false}, {45, 3, true},  {45, 4, false}, {44, 4, false}, {44, 5, true},   {23, 9, false},
        {1, 2, false},  {2, 7, false},  {-1, 2, false}, {19, 0, false}, {19, -3, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSecretAttribute(c.classId, c.index), c.secret) << c.classId << "/" << c.index;
    }
}
