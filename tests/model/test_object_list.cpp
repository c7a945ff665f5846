// Object-list entries, their access rights, the search by logical name and
// the decoding of a whole object_list attribute.

#include <gtest/gtest.h>

#include "Dlmsobjectlist.h"
#include "Model_test_util.h"

namespace {

// The register 1-0:1.8.0*255: attribute 2 readable, method 1 executable.
const std::string kRegisterEntry =
    "02 04 12 00 03 11 00 09 06 01 00 01 08 00 FF 02 02 01 01 02 03 0F 02 16 01 00 01 01 02 02 0F 01 16 01";

// Builds a 21-byte entry: a 4-member structure holding the class id as UINT16 (high byte, then low
// byte), version 0 as UINT8, the six-byte name as an octet string, and access rights made of two
// empty arrays. The whole-list cases count on this, e.g. 2 + 2*21.
std::string Entry(int classId, const std::string& ln6) {
    char head[32];
    std::snprintf(head, sizeof head, "02 04 12 %02X %02X 11 00 09 06 ", classId >> 8, classId & 0xFF);
    return head + ln6 + " 02 02 01 00 01 00";
}

// The class id is cast to uint16_t, so 0xFFFF is stored as that bit pattern; the search test
// relies on this.
std::unique_ptr<TDLMSObjectElement> Element(int classId, std::initializer_list<uint8_t> ln) {
    auto e = std::make_unique<TDLMSObjectElement>();
    e->SetClassId(static_cast<uint16_t>(classId));
    e->SetLogicalNameBytes(std::data(ln));
    return e;
}

// An object that tells when it is destroyed.
class TWatched : public TDLMSObject {
public:
    // Class id -1 with null tables gives an object with no attributes. The destructor bumps the
    // caller's counter, so the counter must outlive the object; tests use it to count how many
    // objects a list deletes.
    explicit TWatched(int& deaths) : TDLMSObject(-1, nullptr, 0, nullptr, 0), deaths_(deaths) {}
    ~TWatched() override { ++deaths_; }

private:
    int& deaths_;
};

TEST(ObjectListEntry, DecodeEncodeAndText) {
    // The trailing AA must be left unread: all 34 entry bytes are consumed, and re-encoding gives
    // them back exactly.
    TBytes in = Hex(kRegisterEntry + " AA");
    TDLMSObjectElement e;
    size_t pos = 0;
    e.Decode(in, pos);
    EXPECT_EQ(pos, in.size() - 1);
    EXPECT_EQ(e.GetClassId(), 3);
    EXPECT_EQ(e.GetVersion(), 0);
    EXPECT_EQ(e.GetLogicalName().ToText(), "1-0:1.8.0*255");
    ASSERT_EQ(e.GetAttributeAccessCount(), 1);
    EXPECT_EQ(e.GetAccessRight().Attributes[0].AttributeId, 2);
    EXPECT_EQ(e.GetAccessRight().Attributes[0].AccessMode, 1);
    EXPECT_EQ(e.GetAccessRight().Attributes[0].AccessSelectors.TypeTag, dtNullData);
    ASSERT_EQ(e.GetMethodAccessCount(), 1);
    EXPECT_EQ(e.GetAccessRight().Methods[0].MethodId, 1);
    TBytes out;
    e.Encode(out);
    EXPECT_EQ(ToHex(out), ToHex(Hex(kRegisterEntry)));
    // Null access selectors print as U+00AD, and access modes print in hex with an h suffix.
    EXPECT_EQ(e.ToText(), "{3, 0, 1-0:1.8.0*255, {[{2, 01h, \u00AD}], [{1, 01h}]}}");
}

TEST(ObjectListEntry, SelectorsAndLongerStructures) {
    // Selectors as an array of integers; every structure one member longer
    // than needed: the surplus members are skipped.
    const std::string entry =
        "02 05 12 00 07 11 01 09 06 01 00 63 01 00 FF "
        "02 03 01 01 02 04 0F 02 16 03 01 02 0F 01 0F 02 11 09 "
        "01 01 02 03 0F 01 16 01 03 00 "
        "00 "      // access_rights' third member
        "11 07 "   // the entry's fifth member
        "09 01 55";  // after the entry
    TBytes in = Hex(entry);
    TDLMSObjectElement e;
    size_t pos = 0;
    e.Decode(in, pos);
    EXPECT_EQ(ToHex(TBytes(in.begin() + static_cast<long>(pos), in.end())), "09 01 55");
    EXPECT_EQ(e.GetClassId(), 7);
    EXPECT_EQ(e.GetVersion(), 1);
    EXPECT_EQ(e.GetAccessRight().Attributes[0].AccessSelectors.ToText(), "[1, 2]");
    EXPECT_EQ(e.ToText(), "{7, 1, 1-0:99.1.0*255, {[{2, 03h, [1, 2]}], [{1, 01h}]}}");
    // Access mode 3 allows both reading and writing.
    EXPECT_TRUE(e.CanReadAttribute(2));
    EXPECT_TRUE(e.CanWriteAttribute(2));
}

TEST(ObjectListEntry, DecodeFailures) {
    struct Case {
        std::string data;
        const char* message;
    };
    // Each message names the element whose tag or length did not match. When the tag is right but
    // the bytes run out, the message is "Numeric Failed" instead. A 4-byte count of FFFFFFFF (84
    // FF FF FF FF) for the method array fails on the missing structure rather than on the count.
    // In every case pos must stay within the input.
    const Case cases[] = {
        {"02 03 12 00 03 11 00 09 06 01 00 01 08 00 FF 02 02 01 00 01 00", "Decode Error: STRUCTURE"},
        {"", "Decode Error: STRUCTURE"},
        {"01 04", "Decode Error: STRUCTURE"},
        {"02 04 11 00 03", "Decode Error: UINT16"},
        {"02 04 12 00", "Decode Error: Numeric Failed"},
        {"02 04 12 00 03 12 00", "Decode Error: UINT8"},
        {"02 04 12 00 03 11", "Decode Error: Numeric Failed"},
        {"02 04 12 00 03 11 00 09 05 01 00 01 08 00", "Decode Error: LOGICAL_NAME"},
        {"02 04 12 00 03 11 00 09 06 01 00 01 08 00 FF 02 01", "Decode Error: STRUCTURE"},
        {"02 04 12 00 03 11 00 09 06 01 00 01 08 00 FF 02 02 02 00", "Decode Error: ARRAY"},
        {"02 04 12 00 03 11 00 09 06 01 00 01 08 00 FF 02 02 01 01 02 02 0F 02 16 01 00", "Decode Error: STRUCTURE"},
        {"02 04 12 00 03 11 00 09 06 01 00 01 08 00 FF 02 02 01 01 02 03 11 02 16 01 00", "Decode Error: INT8"},
        {"02 04 12 00 03 11 00 09 06 01 00 01 08 00 FF 02 02 01 01 02 03 0F 02 11 01 00", "Decode Error: ENUM"},
        {"02 04 12 00 03 11 00 09 06 01 00 01 08 00 FF 02 02 01 01 02 03 0F 02 16 01 02 00", "Decode Error: ARRAY"},
        {"02 04 12 00 03 11 00 09 06 01 00 01 08 00 FF 02 02 01 01 02 03 0F 02 16 01", "Decode Error: ARRAY"},
        {"02 04 12 00 03 11 00 09 06 01 00 01 08 00 FF 02 02 01 01 02 03 0F 02 16", "Decode Error: Numeric Failed"},
        {"02 04 12 00 03 11 00 09 06 01 00 01 08 00 FF 02 02 01 00 01 01 02 01 0F 01", "Decode Error: STRUCTURE"},
        {"02 04 12 00 03 11 00 09 06 01 00 01 08 00 FF 02 02 01 00 01 84 FF FF FF FF 02", "Decode Error: STRUCTURE"},
        {"02 04 12 00 03 11 00 09 06 01 00 01 08 00 FF 02 02 01 00 00", "Decode Error: ARRAY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        TBytes in = Hex(c.data);
        TDLMSObjectElement e;
        size_t pos = 0;
        EXPECT_EQ(ErrorOf([&] { e.Decode(in, pos); }), c.message);
        EXPECT_LE(pos, in.size());
    }
}

TEST(ObjectListEntry, AccessLookups) {
    TDLMSObjectElement e;
    e.AddAttributeAccess(1, 1);
    e.AddAttributeAccess(2, 3);
    e.AddMethodAccess(1, 1);
    e.AddMethodAccess(2, 0);
    struct Case {
        int id;
        uint8_t mode;
        bool read;
        bool write;
    };
    // Mode 1 is read-only, mode 3 is read and write, and an id with no entry gives mode 0. Id 258
    // (0x102) gets the same mode 3 as id 2.
    const Case cases[] = {{1, 1, true, false}, {2, 3, true, true}, {5, 0, false, false}, {258, 3, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(e.GetAttributeAccess(c.id), c.mode);
        EXPECT_EQ(e.CanReadAttribute(c.id), c.read);
        EXPECT_EQ(e.CanWriteAttribute(c.id), c.write);
    }
    EXPECT_TRUE(e.CanExecuteMethod(1));
    EXPECT_FALSE(e.CanExecuteMethod(2));
    EXPECT_EQ(e.GetMethodAccess(3), 0);

    // Id 1 or less starts the list again; higher ids append.
    e.AddAttributeAccess(3, 1);
    EXPECT_EQ(e.GetAttributeAccessCount(), 3);
    e.AddAttributeAccess(1, 1);
    EXPECT_EQ(e.GetAttributeAccessCount(), 1);
    e.AddAttributeAccess(2, 1);
    e.AddAttributeAccess(0, 1);
    EXPECT_EQ(e.GetAttributeAccessCount(), 1);
    e.AddMethodAccess(1, 1);
    EXPECT_EQ(e.GetMethodAccessCount(), 1);
    EXPECT_EQ(e.GetAccessRight().Attributes[0].AccessSelectors.TypeTag, dtDontCare);
}

TEST(ObjectListEntry, ScalerUnitCacheAndNames) {
    TDLMSObjectElement e;
    // Before any set, the scaler is 1 and the unit 0. A SetScalerUnit call with unit 0 is ignored,
    // so (-3, 0) and (2, 0) leave the earlier values in place.
    EXPECT_EQ(e.GetScaler(), 1);
    EXPECT_EQ(e.GetUnit(), 0);
    e.SetScalerUnit(-3, 0);
    EXPECT_EQ(e.GetScaler(), 1);
    e.SetScalerUnit(-3, 30);
    EXPECT_EQ(e.GetScaler(), -3);
    EXPECT_EQ(e.GetUnit(), 30);
    e.SetScalerUnit(2, 0);
    EXPECT_EQ(e.GetScaler(), -3);

    const uint8_t ln[7] = {1, 0, 1, 8, 0, 255, 9};
    e.SetLogicalNameBytes(ln);
    // LogicalNameEquals compares the first n bytes: n = 0 always matches, and n = 7 does not. With
    // 5, names differing only in the last byte match.
    EXPECT_TRUE(e.LogicalNameEquals(ln, 6));
    EXPECT_TRUE(e.LogicalNameEquals(ln, 0));
    EXPECT_FALSE(e.LogicalNameEquals(ln, 7));
    const uint8_t other[6] = {1, 0, 1, 8, 0, 1};
    EXPECT_TRUE(e.LogicalNameEquals(other, 5));
    EXPECT_FALSE(e.LogicalNameEquals(other, 6));
}

TEST(ObjectList, SearchBySixThenFiveBytes) {
    TDLMSObjectList list;
    list.Add(Element(3, {1, 0, 1, 8, 0, 0}));
    list.Add(Element(4, {1, 0, 1, 8, 0, 255}));
    list.Add(nullptr);  // skipped
    list.Add(Element(8, {0, 0, 1, 0, 0, 255}));
    list.Add(Element(8, {0, 0, 1, 0, 0, 255}));
    struct Case {
        std::array<uint8_t, 6> ln;
        int classId;
        int found;  // index in the list, -1 none
    };
    // An exact six-byte match wins over an earlier five-byte match, and otherwise the earliest
    // five-byte match is found. Class id 0 matches any class, while a nonzero id restricts the
    // search. The null entry is skipped but still takes index 2, and of two identical entries the
    // first wins.
    const Case cases[] = {
        {{1, 0, 1, 8, 0, 255}, 0, 1},   // the exact match wins over the earlier five-byte match
        {{1, 0, 1, 8, 0, 1}, 0, 0},     // five bytes: the earliest
        {{1, 0, 1, 8, 0, 255}, 3, 0},   // class 3 has only the five-byte match
        {{1, 0, 1, 8, 0, 255}, 4, 1},
        {{1, 0, 1, 8, 0, 255}, 5, -1},
        {{0, 0, 1, 0, 0, 255}, 8, 3},   // ties: list order
        {{0, 0, 1, 0, 1, 255}, 0, -1},
    };
    for (const auto& c : cases) {
        TDLMSObjectElement* found = list.FindObjectElement(c.ln.data(), static_cast<int16_t>(c.classId));
        EXPECT_EQ(found, c.found < 0 ? nullptr : list[static_cast<size_t>(c.found)]) << c.classId;
    }
    // Class ids are compared as signed 16-bit values.
    list.Add(Element(0xFFFF, {9, 9, 9, 9, 9, 9}));
    const uint8_t nines[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(list.FindObjectElement(nines, -1), list[5]);
}

TEST(ObjectList, ClearDeletesOwnedObjects) {
    int deaths = 0;
    {
        TDLMSObjectList list;
        for (int i = 0; i < 3; ++i) {
            auto e = Element(1, {0, 0, 96, 1, static_cast<uint8_t>(i), 255});
            e->SetObject(std::make_unique<TWatched>(deaths));
            list.Add(std::move(e));
        }
        // Clear deletes the entries along with the objects they own, and the list can be used
        // again afterwards.
        list.Clear();
        EXPECT_EQ(deaths, 3);
        EXPECT_TRUE(list.Empty());
        auto e = Element(1, {0, 0, 96, 1, 9, 255});
        e->SetObject(std::make_unique<TWatched>(deaths));
        list.Add(std::move(e));
    }
    EXPECT_EQ(deaths, 4);  // the list's destructor
}

// ------------------------------------------------------------------ whole list

TEST(ObjectListDecoding, Cases) {
    const std::string clock = Entry(8, "00 00 01 00 00 FF");
    const std::string data = Entry(1, "00 00 60 01 00 FF");
    struct Case {
        std::string bytes;
        const char* message;  // "" : success
        size_t count;
        size_t consumed;
    };
    // "01 00" is an empty list of 2 bytes. Bytes after the last entry, such as "11 05", are left
    // unread. "81 02" is the long count form. A bare "01" with no count fails with "Object Count".
    // A count of FFFFFFFF fails on the missing second entry. An FA record raises the record's own
    // text.
    const Case cases[] = {
        {"01 00", "", 0, 2},
        {"01 02 " + clock + " " + data + " 11 05", "", 2, 2 + 2 * 21},
        {"01 81 02 " + clock + " " + data, "", 2, 3 + 2 * 21},
        {"01 01 " + kRegisterEntry, "", 1, 2 + 34},
        {"02 00", "Decode Error: ARRAY", 0, 0},
        {"", "Decode Error: ARRAY", 0, 0},
        {"01", "Decode Error: Object Count", 0, 0},
        {"01 03 " + clock + " " + data + " 02 04 12 00", "Decode Error: Numeric Failed", 0, 0},
        {"01 84 FF FF FF FF " + clock, "Decode Error: STRUCTURE", 0, 0},
        // A read that failed: its own text, not the decoder's.
        {"FA 04 00 50 00 6F 00 72 00 74", "Port", 0, 0},
        {"FA 04 00 50", "Decode Error: MY_ERROR", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        int deaths = 0;
        TDLMSObjectList list;
        // Five owned objects are added before each decode. The check below shows that
        // DecodeObjectList deletes them whether it succeeds or fails, and that a failure leaves
        // the list empty.
        for (int i = 0; i < 5; ++i) {
            auto e = Element(3, {1, 0, 1, 8, static_cast<uint8_t>(i), 255});
            e->SetObject(std::make_unique<TWatched>(deaths));
            list.Add(std::move(e));
        }
        TBytes in = Hex(c.bytes);
        size_t pos = 0;
        std::string result = ErrorOf([&] { DecodeObjectList(in, pos, list); });
        EXPECT_EQ(deaths, 5);  // the old entries and their objects are gone either way
        if (*c.message) {
            EXPECT_EQ(result, c.message);
            EXPECT_TRUE(list.Empty());
        } else {
            EXPECT_EQ(result, "(no exception)");
            EXPECT_EQ(list.Count(), c.count);
            EXPECT_EQ(pos, c.consumed);
        }
    }
}

TEST(ObjectListDecoding, OrderAndContent) {
    // Entries keep their order from the input, and the register in the middle can be found by its
    // name with class 3.
    TBytes in = Hex("01 03 " + Entry(8, "00 00 01 00 00 FF") + " " + kRegisterEntry + " " +
                    Entry(15, "00 00 28 00 00 FF"));
    TDLMSObjectList list;
    size_t pos = 0;
    DecodeObjectList(in, pos, list);
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list[0]->GetClassId(), 8);
    EXPECT_EQ(list[1]->GetLogicalName().ToText(), "1-0:1.8.0*255");
    EXPECT_TRUE(list[1]->CanReadAttribute(2));
    EXPECT_EQ(list[2]->GetClassId(), 15);
    const uint8_t reg[6] = {1, 0, 1, 8, 0, 255};
    EXPECT_EQ(list.FindObjectElement(reg, 3), list[1]);
}

}  // namespace
