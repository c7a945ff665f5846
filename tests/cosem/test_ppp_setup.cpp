// PPP setup (44): the LCP and IPCP option lists, whose option data is typed by
// the tag on the wire, and the authentication CHOICE.

#include <gtest/gtest.h>

#include <string>

#include "Cosem_test_util.h"
#include "Dlms_record_kinds.h"

namespace {

// Decodes bytes into attribute index of the object; the message, or kNoError.
std::string Decode(TDLMSObject& o, int index, const std::string& hex) {
    const TBytes in = Hex(hex);
    size_t pos = 0;
    return ErrorOf([&] { o.DecodeAttribute(in, pos, index); });
}

// Returns the hex of the encoded bytes on success or the error message otherwise, so a single
// string comparison covers either outcome.
std::string Encode(TDLMSObject& o, int index) {
    TBytes out;
    const std::string error = ErrorOf([&] { o.EncodeAttribute(out, index); });
    return error == kNoError ? ToHex(out) : error;
}

// Yields the attribute's record, and the tests check it for null before using it.
const TDLMSDataType* Value(TDLMSObject& o, int index) { return AttributeAs<TDLMSDataType>(o.GetAttributeValue(index)); }

// The expected texts show the three authentication shapes. kPap is two octet strings ("{usr,
// pwd}"), kChap an empty octet string and the unsigned 5 ("{, 5}") and kEap three booleans.
const char* const kPap = "02 02 09 03 75 73 72 09 03 70 77 64";
const char* const kChap = "02 02 09 00 11 05";
const char* const kEap = "02 03 03 01 03 00 03 01";

}  // namespace

TEST(PppSetup, Attributes) {
    // This is LCP option 13 carrying a four-element callback structure of a boolean, two unsigned
    // values and a two-byte octet string, expected as "{true, 3, 0, 12}".
    const char* const callback = "01 01 02 03 11 0D 11 03 02 04 03 01 11 03 11 00 09 02 31 32";
    // 0x0240 = 576. An option whose data tag fits no known form, or has no data at all, fails as
    // LCP_Option_Data. A fourth element in an option is dropped on re-encode. For IPCP, a single
    // unsigned inside a preferred-peer array is widened to a four-byte value when re-sent.
    RunAttrCases(44, {
        {2, "09 06 00 00 19 00 00 FF", "<0,0,25,0,0,255>", nullptr},
        {2, "0A 06 00 00 19 00 00 FF", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        // LCP: data by its tag (long-unsigned, double-long-unsigned, boolean,
        // unsigned, a callback structure).
        {3, "01 02 02 03 11 01 11 04 12 02 40 02 03 11 02 11 06 06 00 00 00 00", "[{1, 4, 576}, {2, 6, 0}]", nullptr},
        {3, "01 01 02 03 11 07 11 02 03 01", "[{7, 2, true}]", nullptr},
        {3, "01 01 02 03 11 03 11 05 11 05", "[{3, 5, 5}]", nullptr},
        {3, callback, "[{13, 3, {true, 3, 0, 12}}]", nullptr},
        {3, "01 01 02 03 11 01 11 04 09 01 00", nullptr, nullptr, "Decode Error: LCP_Option_Data"},
        {3, "01 01 02 03 11 01 11 04 01 00", nullptr, nullptr, "Decode Error: LCP_Option_Data"},
        {3, "01 01 02 03 11 01 11 04", nullptr, nullptr, "Decode Error: LCP_Option_Data"},
        {3, "01 02 02 03 11 01 11 04 12 02 40 02 03 11 0D 11 03 02 03 03 01 11 03 11 00", nullptr, nullptr,
         "Decode Error: STRUCTURE"},
        {3, "01 01 02 03 12 00 01 11 04 12 02 40", nullptr, nullptr, "Decode Error: UINT8"},
        {3, "01 01 02 03 11 0D 11 03 02 04 03 01 11 03 11 00 0A 02 31 32", nullptr, nullptr,
         "Decode Error: OCTET_STRING"},
        {3, "01 01 02 03 11 0D 11 03 02 04 11 01 11 03 11 00 09 02 31 32", nullptr, nullptr, "Decode Error: BOOLEAN"},
        {3, "01 01 02 04 11 01 11 04 12 02 40 11 09", "[{1, 4, 576}]", "01 01 02 03 11 01 11 04 12 02 40"},
        {3, "01 00", "[]", nullptr},
        {3, "02 00", nullptr, nullptr, "Decode Error: ARRAY"},
        // IPCP: one address, a list of preferred peers, a long-unsigned.
        {4, "01 01 02 03 11 03 11 06 06 C0 A8 00 01", "[{3, 6, 3232235521}]", nullptr},
        {4, "01 01 02 03 11 03 11 0A 01 02 06 C0 A8 00 01 06 C0 A8 00 02", "[{3, 10, [3232235521, 3232235522]}]",
         nullptr},
        {4, "01 01 02 03 11 03 11 06 01 01 11 05", "[{3, 6, [5]}]", "01 01 02 03 11 03 11 06 01 01 06 00 00 00 05"},
        {4, "01 01 02 03 11 02 11 06 12 00 2D", "[{2, 6, 45}]", nullptr},
        {4, "01 01 02 03 11 03 11 06 11 05", nullptr, nullptr, "Decode Error: IPCP_Option_Data"},
        {4, "01 01 02 03 11 03 11 06 02 00", nullptr, nullptr, "Decode Error: IPCP_Option_Data"},
        {4, "01 01 02 03 11 03 11 06 01 01 09 04 C0 A8 00 01", nullptr, nullptr, "Decode Error: UINT32"},
        {4, "01 00", "[]", nullptr},
        // Authentication: the form follows the shape of the structure.
        {5, "00", "", nullptr},
        {5, kPap, "{usr, pwd}", nullptr},
        {5, kChap, "{, 5}", nullptr},
        {5, kEap, "{true, false, true}", nullptr},
        {5, "02 02 0A 03 75 73 72 09 03 70 77 64", nullptr, nullptr, "Decode Error: PPP_authentication"},
        {5, "02 03 09 00 09 00 09 00", nullptr, nullptr, "Decode Error: PPP_authentication"},
        {5, "02 02 09 00 12 00 05", nullptr, nullptr, "Decode Error: PPP_authentication"},
        {5, "02 00", nullptr, nullptr, "Decode Error: PPP_authentication"},
        {5, "01 00", nullptr, nullptr, "Decode Error: PPP_authentication"},
        {5, "09 01 41", nullptr, nullptr, "Decode Error: PPP_authentication"},
        {5, "", nullptr, nullptr, "Decode Error: PPP_authentication"},
        {5, "02 02 09 05 75", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {6, "00", nullptr, nullptr, "Attribute Decode Error: DLMSPppSetup"},
    });
    // Typing text for authentication with no form chosen yields the no-authentication value: empty
    // text and the byte 00.
    RunSetCases(44, {
        {2, "<0,0,25,0,0,255>", 250, "<0,0,25,0,0,255>", "09 06 00 00 19 00 00 FF"},
        {3, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
        {4, "x", 250, nullptr, nullptr, "Parse Error: ARRAY"},
        // Nothing to type for "no authentication": the text confirms it.
        {5, "anything", 250, "", "00"},
    });
}

TEST(PppSetup, OptionRecords) {
    auto o = NewObject(44);
    // The callback option is decoded so the nested record kinds and element names can be
    // inspected.
    ASSERT_EQ(Decode(*o, 3, "01 01 02 03 11 0D 11 03 02 04 03 01 11 03 11 00 09 02 31 32"), kNoError);
    const TDLMSDataType* list = Value(*o, 3);
    EXPECT_EQ(list->Format, RecordKind::LCPOptionsArray);
    const TDLMSDataType& option = list->Items.at(0);
    EXPECT_EQ(option.Format, RecordKind::LCPOptionsStruct);
    EXPECT_EQ(option.GetElementName(2), "LCP_Option_Data");
    EXPECT_EQ(option.Items.at(2).Format, RecordKind::CallbackDataStruct);
    EXPECT_EQ(option.Items.at(2).GetElementName(3), "callback_message");
    // A failure anywhere in the list leaves the whole list empty.
    EXPECT_EQ(Decode(*o, 3, "01 02 02 03 11 01 11 04 12 02 40 02 03 11 01 11 04 09 00"),
              "Decode Error: LCP_Option_Data");
    // The first option decoded cleanly, yet the second one's failure clears every option from the
    // list.
    EXPECT_TRUE(Value(*o, 3)->Items.empty());

    ASSERT_EQ(Decode(*o, 4, "01 01 02 03 11 03 11 0A 01 02 06 C0 A8 00 01 06 C0 A8 00 02"), kNoError);
    const TDLMSDataType& ipcp = Value(*o, 4)->Items.at(0);
    EXPECT_EQ(Value(*o, 4)->Format, RecordKind::IPCPOptionsArray);
    EXPECT_EQ(ipcp.Format, RecordKind::IPCPOptionsStruct);
    EXPECT_EQ(ipcp.Items.at(2).Format, RecordKind::PrefPeerIPArray);
    // The preferred-peer entries are typed as four-byte unsigned values (dtUInt32).
    EXPECT_EQ(ipcp.Items.at(2).Items.at(1).TypeTag, dtUInt32);
}

// Each decode of attribute 5 chooses the record form by the shape on the wire, and the encoded
// bytes follow the current form.
TEST(PppSetup, AuthenticationChoice) {
    auto o = NewObject(44);
    // Never read: an unset value, never sent.
    EXPECT_EQ(o->GetAttributeType(5), 255);
    // A single space marks an unset value, unlike the empty text shown once no-authentication has
    // been read.
    EXPECT_EQ(o->GetAttributeText(5), " ");
    EXPECT_EQ(Encode(*o, 5), "Attribute Encode Error: DLMSPppSetup");
    // A record object exists even before anything is read.
    ASSERT_NE(Value(*o, 5), nullptr);

    // No authentication: null data, shown as nothing, sent as 00.
    ASSERT_EQ(Decode(*o, 5, "00"), kNoError);
    EXPECT_EQ(o->GetAttributeType(5), 0);
    ASSERT_NE(Value(*o, 5), nullptr);
    EXPECT_EQ(Value(*o, 5)->TypeTag, dtNullData);
    EXPECT_EQ(o->GetAttributeText(5), "");
    EXPECT_EQ(Encode(*o, 5), "00");

    // PAP, then CHAP switches the form.
    ASSERT_EQ(Decode(*o, 5, kPap), kNoError);
    EXPECT_EQ(o->GetAttributeType(5), 2);
    EXPECT_EQ(Value(*o, 5)->Format, RecordKind::PAPLoginStruct);
    EXPECT_EQ(Value(*o, 5)->GetElementName(1), "PAP-password");
    EXPECT_EQ(Encode(*o, 5), ToHex(Hex(kPap)));
    // Once PAP is chosen, typed text is parsed as a structure. The failed parse leaves the
    // attribute marked valid.
    EXPECT_EQ(ErrorOf([&] { o->SetAttributeText("x", 5, 250); }), "Parse Error: STRUCTURE");
    EXPECT_TRUE(o->IsAttributeValid(5));

    ASSERT_EQ(Decode(*o, 5, kChap), kNoError);
    EXPECT_EQ(Value(*o, 5)->Format, RecordKind::CHAPAlgorithmStruct);
    EXPECT_EQ(o->GetAttributeText(5), "{, 5}");
    EXPECT_EQ(Encode(*o, 5), ToHex(Hex(kChap)));

    // A reply of no known shape changes nothing but the read mark.
    EXPECT_EQ(Decode(*o, 5, "02 01 03 01"), "Decode Error: PPP_authentication");
    EXPECT_FALSE(o->IsAttributeValid(5));
    // The previous CHAP record and its encoding survive the failed decode.
    EXPECT_EQ(Value(*o, 5)->Format, RecordKind::CHAPAlgorithmStruct);
    EXPECT_EQ(Encode(*o, 5), ToHex(Hex(kChap)));

    ASSERT_EQ(Decode(*o, 5, kEap), kNoError);
    EXPECT_EQ(Value(*o, 5)->Format, RecordKind::EAPParamsStruct);
    EXPECT_EQ(Value(*o, 5)->GetElementName(2), "generic_token_card");

    // Back to none.
    ASSERT_EQ(Decode(*o, 5, "00"), kNoError);
    EXPECT_EQ(o->GetAttributeType(5), 0);
    EXPECT_EQ(Encode(*o, 5), "00");
}

TEST(PppSetup, TypedNoAuthenticationIsSent) {
    auto o = NewObject(44);
    o->SetAttributeText("", 5, 250);
    EXPECT_TRUE(o->IsAttributeValid(5));
    EXPECT_EQ(o->GetAttributeType(5), 0);
    EXPECT_EQ(Encode(*o, 5), "00");
}

// A structure nested 200 levels deep with a null at the bottom is refused as a whole. The
// attribute stays unset, so its type remains 255.
TEST(PppSetup, DeepAuthenticationStructureIsRefused) {
    auto o = NewObject(44);
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += "02 01 ";
    deep += "00";
    EXPECT_EQ(Decode(*o, 5, deep), "Decode Error: DLMSDataType");
    EXPECT_EQ(o->GetAttributeType(5), 255);
}

TEST(PppSetup, Types) {
    auto o = NewObject(44);
    const int types[] = {9, 9, 1, 1, 255, 255};
    // Attribute 5 reports 255 only while unset, but index 6 does not exist, so its value holds no
    // alternative at all.
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(o->GetAttributeType(i), types[i - 1]) << i;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(o->GetAttributeValue(6)));
}
