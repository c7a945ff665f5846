// Association LN (15).

#include <gtest/gtest.h>

#include "Cosem_test_util.h"
#include "Dlmsassociationln.h"
#include "TestHost.h"

namespace {

// The clock: class 8, version 0, attributes 1 (read) and 2 (read and write), method 1.
const char* const kClockEntry =
    "02 04 12 00 08 11 00 09 06 00 00 01 00 00 FF 02 02 01 02 02 03 0F 01 16 01 00 02 03 0F 02 16 03 00 01 01 02 02 "
    "0F 01 16 01";
// Null-data selectors show as the soft hyphen of null data.
const char* const kClockEntryText = "{8, 0, 0-0:1.0.0*255, {[{1, 01h, \u00AD}, {2, 03h, \u00AD}], [{1, 01h}]}}";
// A register: class 3, version 0, no access items.
const char* const kRegisterEntry = "02 04 12 00 03 11 00 09 06 01 00 01 08 00 FF 02 02 01 00 01 00";
const char* const kRegisterEntryText = "{3, 0, 1-0:1.8.0*255, {[], []}}";

// Returns the list held as attribute 2's value; the tests keep this reference across decodes to
// show the list is changed in place, never swapped for another object.
const TDLMSObjectList& ListOf(TDLMSObject& o) { return *AttributeAs<TDLMSObjectList>(o.GetAttributeValue(2)); }

}  // namespace

TEST(AssociationLN, Attributes) {
    // Both entries follow one array header, and the expected text joins their texts with ", "
    // inside brackets.
    const std::string two = Cat({"01 02", kClockEntry, kRegisterEntry});
    const std::string twoText = std::string("[") + kClockEntryText + ", " + kRegisterEntryText + "]";
    // A null re-encoding means the input must come back byte for byte. Each error case also checks
    // that the attribute stays unread. Attribute 12, past the class's attributes, raises the
    // class's own error.
    RunAttrCases(15, {
        {2, "01 00", "[]", nullptr},
        {2, two.c_str(), twoText.c_str(), nullptr},
        {2, "02 00", nullptr, nullptr, "Decode Error: ARRAY"},
        {2, "", nullptr, nullptr, "Decode Error: ARRAY"},
        {2, Cat({"01 02", kClockEntry, "01 00"}).c_str(), nullptr, nullptr, "Decode Error: STRUCTURE"},
        {2, "01 01 02 04 11 08 11 00 09 06 00 00 01 00 00 FF 02 02 01 00 01 00", nullptr, nullptr,
         "Decode Error: UINT16"},
        {2, "01 01 02 04 12 00 08 12 00 00 09 06 00 00 01 00 00 FF 02 02 01 00 01 00", nullptr, nullptr,
         "Decode Error: UINT8"},
        {2, "01 01 02 04 12 00", nullptr, nullptr, "Decode Error: Numeric Failed"},
        {3, "02 02 0F 10 11 01", "{16, 1}", nullptr},
        {4, "09 07 60 85 74 05 08 01 01", "<96,133,116,5,8,1,1>", nullptr},
        {5, "02 06 09 03 00 7E 1F 12 01 00 12 01 00 11 06 0F 00 12 00 07", "{<0,126,31>, 256, 256, 6, 0, 7}", nullptr},
        {6, "09 07 60 85 74 05 08 02 01", "<96,133,116,5,8,2,1>", nullptr},
        {6, "00", "\u00AD", nullptr},
        {7, "09 08 31 32 33 34 35 36 37 38", "12345678", nullptr},
        {7, "0A 08 31 32 33 34 35 36 37 38", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {7, "00", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {8, "16 00", "0 (non-associated)", nullptr},
        {8, "16 01", "1 (association-pending)", nullptr},
        {8, "16 02", "2 (associated)", nullptr},
        {8, "16 03", "3 (\?\?\?)", nullptr},
        {8, "11 02", nullptr, nullptr, "Decode Error: ENUM"},
        {9, "09 06 00 00 2B 00 00 FF", "<0,0,43,0,0,255>", nullptr},
        {9, "0A 06 00 00 2B 00 00 FF", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {10, "01 00", "[]", nullptr},
        {10, "01 01 02 02 11 01 0A 05 61 64 6D 69 6E", "[{1, admin}]", nullptr},
        {10, "02 00", nullptr, nullptr, "Decode Error: ARRAY"},
        {11, "02 02 11 01 0A 05 61 64 6D 69 6E", "{1, admin}", nullptr},
        {11, "01 00", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {12, "01 00", nullptr, nullptr, "Attribute Decode Error: DLMSAssociationLogicalName"},
    });
}

TEST(AssociationLN, SetFromText) {
    // Type 250 keeps the member's type. Attribute 3 therefore parses with type 17, showing "5" and
    // encoding "11 05", but with 250 it is refused with DONTCARE. Attribute 7 keeps its string
    // type even when 17 is passed.
    RunSetCases(15, {
        // An object list is read, never typed: the text is refused and the attribute stays unread.
        {2, "[]", 250, nullptr, nullptr, "Parse Error: ARRAY"},
        {3, "5", 17, "5", "11 05"},
        {3, "5", 250, nullptr, nullptr, "Parse Error: DONTCARE"},
        {6, "x", 2, nullptr, nullptr, "Parse Error: STRUCTURE"},
        {7, "secret", 17, "secret", "09 06 73 65 63 72 65 74"},  // the type argument does not change a typed member
        {8, "2", 250, "2 (associated)", "16 02"},
        {9, "[00002B0000FF]", 250, "<0,0,43,0,0,255>", "09 06 00 00 2B 00 00 FF"},
        {10, "x", 250, nullptr, nullptr, "Parse Error: DONTCARE"},
        {11, "x", 2, nullptr, nullptr, "Parse Error: STRUCTURE"},
    });
    // Once read as an array, user_list cannot be typed.
    auto o = NewObject(15);
    const TBytes users = Hex("01 00");
    size_t pos = 0;
    // Decoding an empty array fixes user_list as an array. Typed text is then refused with ARRAY,
    // and the earlier read stays valid because a failed parse leaves the flag alone.
    o->DecodeAttribute(users, pos, 10);
    EXPECT_EQ(ErrorOf([&] { o->SetAttributeText("x", 10, 250); }), "Parse Error: ARRAY");
    EXPECT_TRUE(o->IsAttributeValid(10));
}

TEST(AssociationLN, ObjectListIsReplacedOnlyWhenItDecodedWhole) {
    auto o = NewObject(15);
    // Before any read, attribute 2 already reports type 1, and ListOf and ObjectList return the
    // same object.
    EXPECT_EQ(o->GetAttributeType(2), 1);
    const TDLMSObjectList& list = ListOf(*o);
    EXPECT_EQ(&list, &static_cast<TDLMSAssociationLogicalName&>(*o).ObjectList());

    const TBytes two = Hex(Cat({"01 02", kClockEntry, kRegisterEntry}));
    size_t pos = 0;
    o->DecodeAttribute(two, pos, 2);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[0]->GetClassId(), 8);
    EXPECT_EQ(list[1]->GetClassId(), 3);  // the meter's order is kept
    EXPECT_TRUE(list[0]->CanWriteAttribute(2));
    // The first entry's address is kept to prove that the failed decodes below neither rebuild nor
    // move entries.
    const TDLMSObjectElement* clock = list[0];

    // An error record in place of the list leaves the earlier list alone.
    const TBytes error = Hex("FA 02 00 4E 00 4F");
    pos = 0;
    // An error record raises its own text. The list keeps both entries, yet the attribute shows "
    // ", as if it were not read.
    EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(error, pos, 2); }), "NO");
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(o->GetAttributeText(2), " ");

    // A list whose second entry fails: nothing of the new list is taken, the
    // old list stays whole, and the attribute shows as not read.
    const TBytes broken = Hex(Cat({"01 02", kRegisterEntry, "09 00"}));
    pos = 0;
    // The first entry decodes but the second does not. The decoded part is dropped, so the count
    // stays 2 and the first entry is still the clock, not the register.
    EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(broken, pos, 2); }), "Decode Error: STRUCTURE");
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[0], clock);  // the very entries: references to them stay good
    EXPECT_EQ(list[1]->GetClassId(), 3);
    EXPECT_EQ(o->GetAttributeText(2), " ");
    const TBytes wrongTag = Hex("02 00");
    pos = 0;
    EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(wrongTag, pos, 2); }), "Decode Error: ARRAY");
    EXPECT_EQ(list.Count(), 2u);

    // An empty list replaces it.
    const TBytes empty = Hex("01 00");
    pos = 0;
    // An empty array is a whole, valid list, so it does replace the old one: the count becomes 0,
    // the text "[]" and the encoding "01 00".
    o->DecodeAttribute(empty, pos, 2);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(o->GetAttributeText(2), "[]");
    TBytes out;
    o->EncodeAttribute(out, 2);
    EXPECT_EQ(ToHex(out), "01 00");

    // Duplicates are kept; the list encodes its entries in the order they arrived.
    const TBytes again = Hex(Cat({"01 03", kRegisterEntry, kClockEntry, kRegisterEntry}));
    pos = 0;
    // Three entries, with the register twice. Nothing is merged, and re-encoding reproduces the
    // input exactly.
    o->DecodeAttribute(again, pos, 2);
    EXPECT_EQ(list.Count(), 3u);
    out.clear();
    o->EncodeAttribute(out, 2);
    EXPECT_EQ(ToHex(out), ToHex(again));
    EXPECT_EQ(o->GetAttributeText(2),
              std::string("[") + kRegisterEntryText + ", " + kClockEntryText + ", " + kRegisterEntryText + "]");

    // A typed text changes nothing.
    EXPECT_EQ(ErrorOf([&] { o->SetAttributeText("[]", 2, 250); }), "Parse Error: ARRAY");
    EXPECT_EQ(list.Count(), 3u);
}

TEST(AssociationLN, AnObjectListCountBeyondTheBytesIsRefused) {
    auto o = NewObject(15);
    // The declared count is far larger than the few bytes that follow. Decoding fails inside the
    // first entry, and nothing reaches the list, which stays empty with attribute 2 unread.
    const TBytes huge = Hex("01 84 7F FF FF FF 02 04");
    size_t pos = 0;
    EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(huge, pos, 2); }), "Decode Error: UINT16");
    EXPECT_EQ(ListOf(*o).Count(), 0u);
    EXPECT_FALSE(o->IsAttributeValid(2));
}

TEST(AssociationLN, EveryMethodIsRefusedBeforeAnythingIsSent) {
    // All six methods raise the class's texts, and no parameter bytes are produced for any of
    // them.
    RunRefusedMethods(15, "DLMSAssociationLogicalName", {1, 2, 3, 4, 5, 6});
    auto o = NewObject(15);
    // Index m holds the expected type of method m. Indices 0 and 7 lie outside the six methods and
    // report 255.
    const int32_t expected[] = {255, 9, 9, 2, 2, 2, 2, 255};
    for (int m = 0; m <= 7; ++m) EXPECT_EQ(o->GetMethodParameterType(m), expected[m]) << m;
}

TEST(AssociationLN, TheSecretIsShownButNeverLogged) {
    // Of the attributes checked, only 7 is secret.
    EXPECT_TRUE(IsSecretAttribute(15, 7));
    for (int i : {1, 2, 6, 8, 9, 12}) EXPECT_FALSE(IsSecretAttribute(15, i)) << i;
    TestHost host;
    ScopedHost scoped(host);
    // A TestHost is installed before any work, so anything the object logs while decoding,
    // setting, encoding or failing lands in host.Lines.
    auto o = NewObject(15);
    const TBytes secret = Hex("09 08 53 33 63 72 33 74 21 21");
    size_t pos = 0;
    o->DecodeAttribute(secret, pos, 7);
    // The secret is shown in plain text through GetAttributeText; only logging is kept free of it.
    EXPECT_EQ(o->GetAttributeText(7), "S3cr3t!!");
    o->SetAttributeText("N3wS3cr3t", 7, 250);
    TBytes out;
    o->EncodeAttribute(out, 7);
    EXPECT_EQ(ToHex(out), "09 09 4E 33 77 53 33 63 72 33 74");
    const TBytes wrong = Hex("0A 08 53 33 63 72 33 74 21 21");
    pos = 0;
    const std::string error = ErrorOf([&] { o->DecodeAttribute(wrong, pos, 7); });
    // A decode that fails with the wrong tag must not echo the secret bytes in its message.
    EXPECT_EQ(error.find("S3cr3t"), std::string::npos);
    // An empty log proves that none of the steps above reported anything, not even the failure.
    EXPECT_TRUE(host.Lines().empty());
}
