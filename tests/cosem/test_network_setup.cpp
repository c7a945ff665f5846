// Network setup classes: GPRS modem setup (45), GSM diagnostic (47), IPv4
// setup (42), IPv6 setup (48) and TCP-UDP setup (41).

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Cosem_test_util.h"
#include "Dlms_record_kinds.h"
#include "Language.h"
#include "TestHost.h"

namespace {

// kTime is a twelve-byte date-time body shared by the GSM diagnostic cases. kTimeText is the text
// those cases expect back from it. A set case also types kTimeText and expects the same bytes
// again.
const std::string kTime = "07 E8 03 0F 05 08 00 00 FF 80 00 FF";
const char* const kTimeText = "15.03.2024 Fr 08:00:00";

// 2001:db8::1
const std::string kAddress = "20 01 0D B8 00 00 00 00 00 00 00 00 00 00 00 01";
// Each address byte is written in decimal inside angle brackets, so 0x20 shows as 32, 0x0D as 13
// and 0xB8 as 184.
const std::string kAddressText = "<32,1,13,184,0,0,0,0,0,0,0,0,0,0,0,1>";

// Collects the attribute type codes for indexes 1 through last inclusive. Callers pass one index
// past the class's final attribute, so the last entry checks what an unknown index reports. In
// each test here that is 255, the same index whose decode case fails with "Attribute Decode
// Error".
std::vector<int> Types(TDLMSObject& o, int last) {
    std::vector<int> types;
    for (int i = 1; i <= last; ++i) types.push_back(o.GetAttributeType(i));
    return types;
}

}  // namespace

// ------------------------------------------------------------------ GPRS modem setup

TEST(GprsSetup, Attributes) {
    // The expected text for qos shows two five-value structures: the default set 1 to 5, then the
    // requested set all zero.
    const char* const qos = "02 02 02 05 11 01 11 02 11 03 11 04 11 05 02 05 11 00 11 00 11 00 11 00 11 00";
    // Each case gives an attribute index, the wire bytes and the expected text. Where the fourth
    // field is not null, the value is expected back in that form. A fifth field is the message the
    // decode must raise. A PIN of 12 04 D2 reads as 0x04D2 = 1234.
    RunAttrCases(45, {
        {2, "09 08 69 6E 74 65 72 6E 65 74", "internet", nullptr},
        {2, "0A 01 41", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {3, "12 04 D2", "1234", nullptr},
        {3, "11 04", nullptr, nullptr, "Decode Error: UINT16"},
        {4, qos, "{{1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}}", nullptr},
        // A sixth value in the default set is read past: the requested set
        // still starts where it should.
        {4, "02 02 02 06 11 01 11 02 11 03 11 04 11 05 11 06 02 05 11 00 11 00 11 00 11 00 11 00",
         "{{1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}}", qos},
        {4, "02 02 02 05 11 01 11 02 11 03 11 04 12 00 05 02 05 11 00 11 00 11 00 11 00 11 00", nullptr, nullptr,
         "Decode Error: UINT8"},
        {4, "02 02 02 04 11 01 11 02 11 03 11 04 02 05 11 00 11 00 11 00 11 00 11 00", nullptr, nullptr,
         "Decode Error: STRUCTURE"},
        {4, "02 01 02 05 11 01 11 02 11 03 11 04 11 05", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {4, "02 02 02 05 11 01 11 02 11 03 11 04 11 05", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {5, "12 04 D2", nullptr, nullptr, "Attribute Decode Error: DLMSGprsSetup"},
    });
    // Set cases type text into an attribute and expect the text read back and the encoded bytes,
    // or an error. 70000 is above 65535, the top of a 16-bit unsigned, so it fails the same check
    // as the non-numeric "12a4".
    RunSetCases(45, {
        {2, "m2m.example", 250, "m2m.example", "09 0B 6D 32 6D 2E 65 78 61 6D 70 6C 65"},
        {3, "1234", 250, "1234", "12 04 D2"},
        {3, "70000", 250, nullptr, nullptr, "Parse Error: UINT16"},
        // The PIN is secret: a message never quotes what was typed.
        {3, "12a4", 250, nullptr, nullptr, "Parse Error: UINT16"},
        {4, "x", 250, nullptr, nullptr, "Parse Error: STRUCTURE"},
    });
    auto o = NewObject(45);
    // The type codes match the wire tags used above. They are 9 for the octet strings (tag 09), 18
    // for the PIN (tag 0x12) and 2 for the quality-of-service structure. Index 5 has no attribute
    // and reports 255.
    EXPECT_EQ(Types(*o, 5), (std::vector<int>{9, 9, 18, 2, 255}));
    // A quality of service never read is never sent.
    TBytes out;
    EXPECT_EQ(ErrorOf([&] { o->EncodeAttribute(out, 4); }), "Attribute Encode Error: DLMSGprsSetup");
    // Decoding qos gives attribute 4 a record, so its format and element names can be checked, and
    // the encode refused above would now have a value.
    const TBytes in = Hex(qos);
    size_t pos = 0;
    o->DecodeAttribute(in, pos, 4);
    const TDLMSDataType* value = AttributeAs<TDLMSDataType>(o->GetAttributeValue(4));
    EXPECT_EQ(value->Format, RecordKind::QualityOfServiceStruct);
    // Element names are zero-based here: index 1 of the outer pair is the requested set, and index
    // 4 of the default set (item 0) is its fifth value.
    EXPECT_EQ(value->GetElementName(1), "requested");
    EXPECT_EQ(value->Items.at(0).Format, RecordKind::QoSStruct);
    EXPECT_EQ(value->Items.at(0).GetElementName(4), "mean_throughput");
}

// ------------------------------------------------------------------ GSM diagnostic

TEST(GsmDiagnostic, Attributes) {
    // These are three framings of the same time body. 09 0C is a twelve-byte octet string, 19 is
    // the bare date-time tag and 0A 0C is a visible string. Only the first two decode, and the
    // bare-tagged form is expected back as the octet string.
    const std::string time = "09 0C " + kTime;
    const std::string tagged = "19 " + kTime;
    const std::string visible = "0A 0C " + kTime;
    // The operator name accepts an octet string but is re-sent as a visible string, while a null
    // or empty input fails with the class-level message. Enumeration values past the known labels
    // show "(...)": 6 for registration, 3 for call status and 5 for packet-switched status.
    // Attribute 7 is an array of two-value structures, and a 16-bit value where the second,
    // unsigned value belongs fails as UINT8.
    RunAttrCases(47, {
        {2, "0A 03 4D 54 53", "MTS", nullptr},
        {2, "09 03 4D 54 53", "MTS", "0A 03 4D 54 53"},
        {2, "00", nullptr, nullptr, "Decode Error: DLMSGsmDiagnostic"},
        {2, "", nullptr, nullptr, "Decode Error: DLMSGsmDiagnostic"},
        {3, "16 00", "0 (not registered)", nullptr},
        {3, "16 01", "1 (registered, home network)", nullptr},
        {3, "16 02", "2 (not registered)", nullptr},
        {3, "16 03", "3 (registration denied)", nullptr},
        {3, "16 04", "4 (unknown)", nullptr},
        {3, "16 05", "5 (registered, roaming)", nullptr},
        {3, "16 06", "6 (...)", nullptr},
        {3, "11 01", nullptr, nullptr, "Decode Error: ENUM"},
        {4, "16 00", "0 (inactive)", nullptr},
        {4, "16 01", "1 (incoming call)", nullptr},
        {4, "16 02", "2 (active)", nullptr},
        {4, "16 03", "3 (...)", nullptr},
        {5, "16 00", "0 (inactive)", nullptr},
        {5, "16 01", "1 (GPRS)", nullptr},
        {5, "16 02", "2 (EDGE)", nullptr},
        {5, "16 03", "3 (UMTS)", nullptr},
        {5, "16 04", "4 (HSDPA)", nullptr},
        {5, "16 05", "5 (...)", nullptr},
        {6, "02 04 12 00 01 12 00 02 11 03 11 04", "{1, 2, 3, 4}", nullptr},
        {6, "02 04 06 00 00 00 01 12 00 02 11 03 11 04", nullptr, nullptr, "Decode Error: UINT16"},
        {6, "02 03 12 00 01 12 00 02 11 03", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {7, "01 00", "[]", nullptr},
        {7, "01 02 02 02 12 00 05 11 0A 02 02 12 00 06 11 14", "[{5, 10}, {6, 20}]", nullptr},
        {7, "01 01 02 02 12 00 05 12 00 0A", nullptr, nullptr, "Decode Error: UINT8"},
        {8, time.c_str(), kTimeText, nullptr},
        {8, tagged.c_str(), kTimeText, time.c_str()},
        {8, visible.c_str(), nullptr, nullptr, "Decode Error: DATETIME"},
        {9, "16 00", nullptr, nullptr, "Attribute Decode Error: DLMSGsmDiagnostic"},
    });
    // The typed time is expected to encode in the octet-string framing, identical to time above.
    const std::string typedTime = "09 0C " + kTime;
    RunSetCases(47, {
        {2, "Operator", 250, "Operator", "0A 08 4F 70 65 72 61 74 6F 72"},
        {3, "5", 250, "5 (registered, roaming)", "16 05"},
        {8, kTimeText, 250, kTimeText, typedTime.c_str()},
        {6, "x", 250, nullptr, nullptr, "Parse Error: STRUCTURE"},
        {7, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
    });
    auto o = NewObject(47);
    // The codes follow the accepted tags. They are 10 for the visible-string operator name, 22
    // (0x16) for the three enumerations, 2 and 1 for the cell structure and adjacent-cell array,
    // and 25 (0x19) for the time.
    EXPECT_EQ(Types(*o, 9), (std::vector<int>{9, 10, 22, 22, 22, 2, 1, 25, 255}));
    EXPECT_EQ(AttributeAs<TDLMSDataType>(o->GetAttributeValue(6))->Format, RecordKind::CellInfoTypeStruct);
    EXPECT_EQ(AttributeAs<TDLMSDataType>(o->GetAttributeValue(7))->Format, RecordKind::AdjacentCellArray);
    // A failed cell read leaves the record without children.
    const TBytes bad = Hex("02 04 12 00 01 12 00 02 11 03 06 00 00 00 04");
    size_t pos = 0;
    // The fourth cell value arrives tagged 06, a four-byte number, where an unsigned is expected.
    // The message therefore names UINT8 even though the first three values decoded.
    EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(bad, pos, 6); }), "Decode Error: UINT8");
    EXPECT_TRUE(AttributeAs<TDLMSDataType>(o->GetAttributeValue(6))->Items.empty());
}

// Writes a language file holding only two labels and installs it as the global language while
// decoding. Labels missing from the file, such as "registered, home network", keep their built-in
// text.
TEST(GsmDiagnostic, LabelsFromTheActiveLanguage) {
    TempDir dir;
    {
        // The inner scope closes the stream, so the file is flushed before TLanguage reads it.
        std::ofstream f(dir.file("de.xml"));
        f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<doc app=\"ulvet-dlms\" id=\"language\" ver=\"1.0\" name=\"Deutsch\">\n"
             "  <DLMS><NotRegisteredText text=\"nicht registriert\"/><ActiveText text=\"aktiv\"/></DLMS>\n"
             "</doc>\n";
    }
    // The file is written under dir and TLanguage is given no path, so this test relies on the
    // working directory pointing at dir while the language is loaded.
    ScopedCwd cwd(dir.path());
    TLanguage language("ulvet-dlms");
    language.Select("Deutsch", "", "");
    // gLanguage is a global read during decoding. The previous pointer is saved so it can be put
    // back before the local language object goes out of scope.
    TLanguage* const old = gLanguage;
    gLanguage = &language;
    // A fresh object per call makes each label come from one clean decode of the given attribute.
    auto text = [](int index, const char* hex) {
        auto o = NewObject(47);
        const TBytes in = Hex(hex);
        size_t pos = 0;
        o->DecodeAttribute(in, pos, index);
        return o->GetAttributeText(index);
    };
    EXPECT_EQ(text(3, "16 00"), "0 (nicht registriert)");
    // Status values 0 and 2 share the NotRegisteredText label, so both pick up the translation.
    EXPECT_EQ(text(3, "16 02"), "2 (nicht registriert)");
    EXPECT_EQ(text(3, "16 01"), "1 (registered, home network)");
    EXPECT_EQ(text(4, "16 02"), "2 (aktiv)");
    // 7 lies past the known packet-switched labels, so it still shows "(...)" under the selected
    // language.
    EXPECT_EQ(text(5, "16 07"), "7 (...)");
    gLanguage = old;
}

// ------------------------------------------------------------------ IPv4 setup

TEST(Ip4Setup, Attributes) {
    // 06 C0 A8 00 01 is 0xC0A80001 = 3232235521. Attribute 3 with only two bytes after the tag
    // fails as "Numeric Failed" rather than as a type mismatch. For option structures, a fourth
    // element is dropped on re-encode, while only two elements is refused.
    RunAttrCases(42, {
        {2, "09 06 00 00 19 00 00 FF", "<0,0,25,0,0,255>", nullptr},
        {2, "0A 06 00 00 19 00 00 FF", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {3, "06 C0 A8 00 01", "3232235521", nullptr},
        {3, "09 04 C0 A8 00 01", nullptr, nullptr, "Decode Error: UINT32"},
        {3, "06 C0 A8", nullptr, nullptr, "Decode Error: Numeric Failed"},
        {4, "01 02 06 E0 00 00 01 06 E0 00 00 02", "[3758096385, 3758096386]", nullptr},
        {4, "01 02 06 E0 00 00 01 12 00 02", nullptr, nullptr, "Decode Error: UINT32"},
        {4, "01 00", "[]", nullptr},
        {5, "01 01 02 03 11 07 11 03 09 01 00", "[{7, 3, <0>}]", nullptr},
        {5, "01 01 02 04 11 07 11 03 09 01 00 11 01", "[{7, 3, <0>}]", "01 01 02 03 11 07 11 03 09 01 00"},
        {5, "01 01 02 03 11 07 11 03 0A 01 00", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {5, "01 01 02 02 11 07 11 03", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {5, "01 01 02 03 12 00 07 11 03 09 01 00", nullptr, nullptr, "Decode Error: UINT8"},
        {6, "06 FF FF FF 00", "4294967040", nullptr},
        {7, "06 C0 A8 00 FE", "3232235774", nullptr},
        {8, "03 01", "true", nullptr},
        {8, "11 01", nullptr, nullptr, "Decode Error: BOOLEAN"},
        {9, "06 08 08 08 08", "134744072", nullptr},
        {10, "06 08 08 04 04", "134743044", nullptr},
        {11, "06 08 08 04 04", nullptr, nullptr, "Attribute Decode Error: DLMSIp4Setup"},
    });
    // 4294967295 is 2^32 - 1, the largest accepted value, and one more fails. Dotted notation is
    // rejected outright because only a single integer is parsed.
    RunSetCases(42, {
        // The whole unsigned 32-bit range can be typed: 192.168.0.1 as one number.
        {3, "3232235521", 250, "3232235521", "06 C0 A8 00 01"},
        {6, "4294967295", 250, "4294967295", "06 FF FF FF FF"},
        {3, "4294967296", 250, nullptr, nullptr, "Parse Error: UINT32"},
        {3, "192.168.0.1", 250, nullptr, nullptr, "'192.168.0.1' is not a valid integer value"},
        {8, "true", 250, "true", "03 01"},
        {4, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
        {5, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
    });
    auto o = NewObject(42);
    // Type 6 covers the four-byte address and mask values, 1 the two arrays and 3 the boolean.
    EXPECT_EQ(Types(*o, 11), (std::vector<int>{9, 9, 6, 1, 1, 6, 6, 3, 6, 6, 255}));
    TBytes out;
    // An array never read encodes as an empty array (01 00) instead of failing as the GPRS quality
    // of service does.
    o->EncodeAttribute(out, 4);
    EXPECT_EQ(ToHex(out), "01 00");
    EXPECT_EQ(AttributeAs<TDLMSDataType>(o->GetAttributeValue(4))->Format, RecordKind::MulticastIPAddressArray);
    EXPECT_EQ(AttributeAs<TDLMSDataType>(o->GetAttributeValue(5))->Format, RecordKind::IPOptionsArray);
}

TEST(Ip4Setup, Methods) {
    // 258 is 0x102, so the typed parameter carries 00 00 01 02 after its 06 tag. The second
    // method's result is the parameter plus one, 3758096385 to 3758096386. For method 3 even "x"
    // raises no parse error and the parameter stays 01 11 00.
    RunMethodCases(42, {
        {1, "258", nullptr, "01 06 00 00 01 02", nullptr, "01 06 00 00 00 07", nullptr, "7"},
        {1, nullptr, nullptr, "01 06 00 00 00 00", nullptr, "01 09 04 00 00 00 07", "Method Decode Error: DLMSIp4Setup",
         nullptr},
        {1, nullptr, nullptr, "01 06 00 00 00 00", nullptr, "00 06 00 00 00 07", "Method Decode Error: DLMSIp4Setup",
         nullptr},
        {2, "3758096385", nullptr, "01 06 E0 00 00 01", nullptr, "01 06 E0 00 00 02", nullptr, "3758096386"},
        {2, "x", "'x' is not a valid integer value", "01 06 00 00 00 00", nullptr, nullptr, nullptr, nullptr},
        {3, "x", nullptr, "01 11 00", nullptr, "01 11 02", nullptr, ""},
        {3, nullptr, nullptr, "01 11 00", nullptr, "01 12 00 02", "Method Decode Error: DLMSIp4Setup", nullptr},
        {3, nullptr, nullptr, "01 11 00", nullptr, "01 11", "Method Decode Error: DLMSIp4Setup", nullptr},
        {3, nullptr, nullptr, "01 11 00", nullptr, "00", "Method Decode Error: DLMSIp4Setup", nullptr},
    });
    auto o = NewObject(42);
    EXPECT_EQ(o->GetMethodParameterText(1), "0");
    EXPECT_EQ(o->GetMethodParameterText(3), "");
    // Methods 1 and 2 take four-byte numbers (6), method 3 an unsigned (17), and index 4 is
    // unknown (255).
    const int types[] = {6, 6, 17, 255};
    for (int m = 1; m <= 4; ++m) EXPECT_EQ(o->GetMethodParameterType(m), types[m - 1]) << m;
    o->SetMethodParameterText("1", 1);
    EXPECT_TRUE(o->IsMethodValid(1));
    // Method 3's parameter is not set from typed text, as the "x" case above shows, so typing "1"
    // leaves it invalid.
    o->SetMethodParameterText("1", 3);
    EXPECT_FALSE(o->IsMethodValid(3));
}

// ------------------------------------------------------------------ IPv6 setup

TEST(Ip6Setup, Attributes) {
    // one is an array of a single 16-byte octet string, and visible is the same body tagged as a
    // visible string, which is accepted but re-sent as an octet string. two adds a two-byte FF 02
    // entry, shown as <255,2>.
    const std::string one = "01 01 09 10 " + kAddress;
    const std::string visible = "01 01 0A 10 " + kAddress;
    const std::string two = "01 02 09 10 " + kAddress + " 09 02 FF 02";
    const std::string oneText = "[" + kAddressText + "]";
    const std::string twoText = "[" + kAddressText + ", <255,2>]";
    const std::string dns = "09 10 " + kAddress;
    const std::string dnsVisible = "0A 10 " + kAddress;
    // For attribute 6, an array holding a null element shows as [] but is re-sent as one empty
    // octet string. For attribute 10, 0x000A = 10 and 0x0E10 = 3600, and a fourth structure
    // element is dropped on re-encode.
    RunAttrCases(48, {
        {2, "09 06 00 00 19 00 00 FF", "<0,0,25,0,0,255>", nullptr},
        {2, "0A 01 41", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {3, "16 01", "1", nullptr},
        {3, "11 01", nullptr, nullptr, "Decode Error: ENUM"},
        {4, one.c_str(), oneText.c_str(), nullptr},
        {4, visible.c_str(), oneText.c_str(), one.c_str()},
        {4, "01 01 11 05", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {4, "01 00", "[]", nullptr},
        {5, two.c_str(), twoText.c_str(), nullptr},
        {6, "01 01 00", "[]", "01 01 09 00"},
        {7, dns.c_str(), kAddressText.c_str(), nullptr},
        {8, dnsVisible.c_str(), nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {9, "11 00", "0", nullptr},
        {9, "16 01", nullptr, nullptr, "Decode Error: UINT8"},
        {10, "01 01 02 03 11 03 12 00 0A 06 00 00 0E 10", "[{3, 10, 3600}]", nullptr},
        {10, "01 01 02 04 11 03 12 00 0A 06 00 00 0E 10 11 01", "[{3, 10, 3600}]",
         "01 01 02 03 11 03 12 00 0A 06 00 00 0E 10"},
        {10, "01 01 02 03 11 03 12 00 0A 12 0E 10", nullptr, nullptr, "Decode Error: UINT32"},
        {10, "01 01 02 03 11 03 11 0A 06 00 00 0E 10", nullptr, nullptr, "Decode Error: UINT16"},
        {11, "11 00", nullptr, nullptr, "Attribute Decode Error: DLMSIp6Setup"},
    });
    RunSetCases(48, {
        {7, "[20010DB8000000000000000000000001]", 250, kAddressText.c_str(), dns.c_str()},
        {9, "184", 250, "184", "11 B8"},
        {4, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
        {10, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
    });
    auto o = NewObject(48);
    // Attribute 3 is an enumeration (22) and attribute 9 an unsigned (17). Every address list
    // reports the array code 1.
    EXPECT_EQ(Types(*o, 11), (std::vector<int>{9, 9, 22, 1, 1, 1, 9, 9, 17, 1, 255}));
    EXPECT_EQ(AttributeAs<TDLMSDataType>(o->GetAttributeValue(5))->Format, RecordKind::IPv6AddressesArray);
    EXPECT_EQ(AttributeAs<TDLMSDataType>(o->GetAttributeValue(10))->Format, RecordKind::NeighborDiscoverySetupArray);
}

TEST(Ip6Setup, AddressRecordsAreNeverSentEmpty) {
    const std::string result = "01 02 02 16 01 09 10 " + kAddress;
    const std::string resultText = "{1, " + kAddressText + "}";
    // The address records of methods 1 and 2 start empty, so every case here expects sending to
    // fail. A result shaped as an enumeration plus a 16-byte address shows as {1, address}, while
    // other shapes or tags fail to decode.
    RunMethodCases(48, {
        {1, nullptr, nullptr, nullptr, "Method Encode Error: DLMSIp6Setup", result.c_str(), nullptr,
         resultText.c_str()},
        {1, "x", "Parse Error: STRUCTURE", nullptr, "Method Encode Error: DLMSIp6Setup", "00",
         "Method Decode Error: DLMSIp6Setup", nullptr},
        {2, nullptr, nullptr, nullptr, "Method Encode Error: DLMSIp6Setup", ("01 09 10 " + kAddress).c_str(),
         "Method Decode Error: DLMSIp6Setup", nullptr},
        {2, nullptr, nullptr, nullptr, "Method Encode Error: DLMSIp6Setup", ("01 02 02 11 01 09 10 " + kAddress).c_str(),
         "Decode Error: ENUM", nullptr},
        {2, nullptr, nullptr, nullptr, "Method Encode Error: DLMSIp6Setup", "01 02 01 16 01",
         "Decode Error: STRUCTURE", nullptr},
    });
    auto o = NewObject(48);
    // Methods 1 and 2 take a structure (2), and index 3 is no method (255).
    EXPECT_EQ(o->GetMethodParameterType(1), 2);
    EXPECT_EQ(o->GetMethodParameterType(2), 2);
    EXPECT_EQ(o->GetMethodParameterType(3), 255);
    // A result fills the record; the next execution sends it.
    const TBytes in = Hex(result);
    size_t pos = 0;
    o->DecodeMethodResult(in, pos, 1);
    TBytes out;
    o->EncodeMethodParameters(out, 1);
    // Both sides go through Hex and ToHex, so the comparison ignores how the literal is spaced.
    EXPECT_EQ(ToHex(out), ToHex(Hex(result)));
    // A failed result empties it again, and it is refused again.
    const TBytes bad = Hex("01 02 02 16 01 11 00");
    pos = 0;
    EXPECT_EQ(ErrorOf([&] { o->DecodeMethodResult(bad, pos, 1); }), "Decode Error: OCTET_STRING");
    out.clear();
    EXPECT_EQ(ErrorOf([&] { o->EncodeMethodParameters(out, 1); }), "Method Encode Error: DLMSIp6Setup");
    // The refused encode writes no partial bytes into out.
    EXPECT_TRUE(out.empty());
}

// ------------------------------------------------------------------ TCP-UDP setup

TEST(TcpUdpSetup, Attributes) {
    // 0x0F99 = 3993 and 0x05B4 = 1460. A 16-bit tag with one data byte fails as "Numeric Failed",
    // while an empty input fails on the type check as UINT16.
    RunAttrCases(41, {
        {2, "12 0F 99", "3993", nullptr},
        {2, "06 00 00 0F 99", nullptr, nullptr, "Decode Error: UINT16"},
        {3, "09 06 00 00 19 00 00 FF", "<0,0,25,0,0,255>", nullptr},
        {3, "0A 06 00 00 19 00 00 FF", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {4, "12 05 B4", "1460", nullptr},
        {5, "11 01", "1", nullptr},
        {5, "12 00 01", nullptr, nullptr, "Decode Error: UINT8"},
        {6, "12 00 00", "0", nullptr},
        {6, "12 00", nullptr, nullptr, "Decode Error: Numeric Failed"},
        {6, "", nullptr, nullptr, "Decode Error: UINT16"},
        {7, "12 00 00", nullptr, nullptr, "Attribute Decode Error: DLMSTcpUdpSetup"},
    });
    RunSetCases(41, {
        {6, "180", 250, "180", "12 00 B4"},
        {2, "4059", 18, "4059", "12 0F DB"},
        {2, "-1", 250, nullptr, nullptr, "Parse Error: UINT16"},
        {5, "3", 250, "3", "11 03"},
        {3, "<0,0,25,0,0,255>", 250, "<0,0,25,0,0,255>", "09 06 00 00 19 00 00 FF"},
    });
    auto o = NewObject(41);
    // The ports, segment size and timeout are 16-bit (18), attribute 5 is an unsigned (17) and
    // attribute 3 is an octet string (9).
    EXPECT_EQ(Types(*o, 7), (std::vector<int>{9, 18, 9, 18, 17, 18, 255}));
}
