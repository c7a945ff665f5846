// A-XDR coding, typed decoding, display texts and parsing of COSEM values.

#include <gtest/gtest.h>


#include "Dlms_data_type.h"
#include "Logical_name.h"
#include "Model_test_util.h"
#include "Model_text.h"

namespace {

// ------------------------------------------------------------------ A-XDR round trips

struct RoundTrip {
    // Hex text of one encoded value.
    std::string input;
    // The tag the decoded value must report.
    int tag;
    std::string encoded;  // empty: the same as the input
};

// Each input is decoded, checked for tag and consumed length, then re-encoded. A boolean comes
// back normalized, so 03 05 gives 03 01. Date-time, date and time tags come back as octet strings
// of 12, 5 and 4 bytes.
TEST(DataTypeCoding, EveryTagRoundTrips) {
    const std::string dt12 = "07 E8 03 05 02 0C 1E 00 FF 80 00 00";
    const RoundTrip cases[] = {
        {"00", dtNullData, ""},
        {"01 00", dtArray, ""},
        {"02 02 11 05 12 00 07", dtStructure, ""},
        {"01 02 02 01 0F FF 00", dtArray, ""},
        {"03 05", dtBoolean, "03 01"},
        {"03 00", dtBoolean, ""},
        {"04 0A C0 40", dtBitString, ""},
        {"04 00", dtBitString, ""},
        {"05 FF FF FF FE", dtInt32, ""},
        {"06 00 01 00 02", dtUInt32, ""},
        {"09 03 41 42 43", dtOctetString, ""},
        {"09 00", dtOctetString, ""},
        {"0A 02 41 42", dtVisibleString, ""},
        {"0C 02 C3 A9", dtStringUtf8, ""},
        {"0F 80", dtInt8, ""},
        {"10 80 00", dtInt16, ""},
        {"11 FF", dtUInt8, ""},
        {"12 01 2C", dtUInt16, ""},
        {"14 80 00 00 00 00 00 00 01", dtInt64, ""},
        {"15 FF FF FF FF FF FF FF FF", dtUInt64, ""},
        {"16 05", dtEnum, ""},
        {"17 3F C0 00 00", dtFloat32, ""},
        {"18 3F F8 00 00 00 00 00 00", dtFloat64, ""},
        {"19 " + dt12, dtDateTime, "09 0C " + dt12},
        {"1A 07 E8 03 05 02", dtDate, "09 05 07 E8 03 05 02"},
        {"1B 0C 1E 00 FF", dtTime, "09 04 0C 1E 00 FF"},
        {"FF", dtDontCare, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        TBytes in = Hex(c.input);
        TDLMSDataType v;
        size_t pos = 0;
        v.Decode(in, pos);
        EXPECT_EQ(pos, in.size());
        EXPECT_EQ(v.TypeTag, c.tag);
        TBytes out = {0xAA};  // encoders append, never clear
        v.Encode(out);
        // The expected text keeps the leading AA, so any change to the bytes already in out also
        // shows as a mismatch.
        EXPECT_EQ(ToHex(out), ToHex(Hex("AA " + (c.encoded.empty() ? c.input : c.encoded))));
    }
}

// Structure items keep their own tags and values after decoding; they are not converted to a
// common type.
TEST(DataTypeCoding, StructureItemsArePlainValues) {
    TBytes in = Hex("02 02 11 05 12 00 07");
    TDLMSDataType v;
    size_t pos = 0;
    v.Decode(in, pos);
    ASSERT_EQ(v.Items.size(), 2u);
    EXPECT_EQ(v.Items[0].TypeTag, dtUInt8);
    EXPECT_EQ(v.Items[0].AsUInt64(), 5u);
    EXPECT_EQ(v.Items[1].TypeTag, dtUInt16);
    EXPECT_EQ(v.Items[1].AsUInt64(), 7u);
}

TEST(DataTypeCoding, LongLengthsRoundTrip) {
    // 128 bytes: 09 80 and 09 81 80 read alike; written as 09 81 80.
    TBytes payload(128, 0x41);
    for (const char* head : {"09 80", "09 81 80", "09 82 00 80", "09 84 00 00 00 80"}) {
        SCOPED_TRACE(head);
        TBytes in = Hex(head);
        in.insert(in.end(), payload.begin(), payload.end());
        TDLMSDataType v;
        size_t pos = 0;
        v.Decode(in, pos);
        EXPECT_EQ(v.Bytes, payload);
        TBytes out;
        v.Encode(out);
        // Whatever form was read, the writer uses the shortest one, 81 80 for 128. Three header
        // bytes plus 128 payload bytes make 131.
        EXPECT_EQ(ToHex(TBytes(out.begin(), out.begin() + 3)), "09 81 80");
        EXPECT_EQ(out.size(), 131u);
    }
    // An array of 70000 items keeps its whole count.
    TBytes big = Hex("01 83 01 11 70");
    big.insert(big.end(), 70000, 0x00);
    TDLMSDataType a;
    size_t pos = 0;
    a.Decode(big, pos);
    EXPECT_EQ(a.Items.size(), 70000u);
    TBytes out;
    a.Encode(out);
    EXPECT_EQ(out, big);
}

struct DecodeFailure {
    std::string input;
    std::string message;
    int tagAfter;  // -1: not checked
};

// Where checked, TypeTag stays at the tag that was read before the failure, or at dtDontCare when
// no known tag was read. Unknown tags put their decimal value in the message, so FA gives 250. A
// length that cannot be read gives Object Count, a readable count larger than the bytes left gives
// the generic message, and the visible-string case shares the octet-string message.
TEST(DataTypeCoding, DecodeFailures) {
    const DecodeFailure cases[] = {
        {"", "Decode Error: DLMSDataType", dtDontCare},
        {"12 01", "Decode Error: Numeric Failed", dtUInt16},
        {"05 00 00 00", "Decode Error: Numeric Failed", dtInt32},
        {"14 00", "Decode Error: Numeric Failed", dtInt64},
        {"0B", "Decode Error: GENERALIZED_TIME", dtGeneralizedTime},
        {"0D", "Decode Error: BCD", dtBcd},
        {"13", "Decode Error: COMPACT_ARRAY", dtCompactArray},
        {"07", "Decode Error: DLMSDataType (7)", dtDontCare},
        {"08 00", "Decode Error: DLMSDataType (8)", dtDontCare},
        {"FA 01 00 41", "Decode Error: DLMSDataType (250)", dtDontCare},
        {"03", "Decode Error: BOOLEAN", dtBoolean},
        {"04 0A C0", "Decode Error: BITSTRING", dtBitString},
        {"04 84 FF FF FF FF 00", "Decode Error: BITSTRING", dtBitString},
        {"09 05 41", "Decode Error: OCTET_STRING", dtOctetString},
        {"0A 05 41", "Decode Error: OCTET_STRING", dtVisibleString},
        {"09 84 FF FF FF FF 00", "Decode Error: OCTET_STRING", dtOctetString},
        {"0C 02 41", "Decode Error: UTF8_STRING", dtStringUtf8},
        {"19 00 00", "Decode Error: DATETIME", dtDateTime},
        {"1A 00", "Decode Error: DATE", dtDate},
        {"1B 00 00 00", "Decode Error: TIME", dtTime},
        {"01 82 01", "Decode Error: Object Count", dtArray},
        {"09", "Decode Error: Object Count", dtOctetString},
        {"09 85 01 00 00 00 00", "Decode Error: Object Count", dtOctetString},
        // A count larger than the bytes left is refused before anything is allocated.
        {"01 84 FF FF FF FF 00", "Decode Error: DLMSDataType", dtArray},
        {"02 03 00 00", "Decode Error: DLMSDataType", dtStructure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        TBytes in = Hex(c.input);
        TDLMSDataType v;
        size_t pos = 0;
        EXPECT_EQ(ErrorOf([&] { v.Decode(in, pos); }), c.message);
        if (c.tagAfter >= 0) {
            EXPECT_EQ(v.TypeTag, c.tagAfter);
        }
    }
}

// The array announces two items but only 11 05 follows, so the error leaves that single decoded
// item in Items.
TEST(DataTypeCoding, FailedArrayKeepsTheItemsDecodedBefore) {
    TBytes in = Hex("01 02 11 05");
    TDLMSDataType v;
    size_t pos = 0;
    EXPECT_EQ(ErrorOf([&] { v.Decode(in, pos); }), "Decode Error: DLMSDataType");
    ASSERT_EQ(v.Items.size(), 1u);
    EXPECT_EQ(v.Items[0].AsUInt64(), 5u);
}

TEST(DataTypeCoding, DecodingAgainGivesWhatAFreshDecodeGives) {
    // The second input decoded into a value that holds the first must equal
    // the second input decoded into a new value, failures included.
    const std::pair<const char*, const char*> cases[] = {
        {"01 02 02 02 09 02 41 42 11 05 02 01 12 00 07", "01 01 02 02 11 01 09 01 43"},
        {"01 02 09 02 41 42 01 01 11 05", "01 02 11 01 11 02"},
        {"01 01 01 01 01 01 11 05", "01 01 00"},
        {"01 03 11 01 11 02 11 03", "01 01 0A 01 41"},
        {"09 03 41 42 43", "11 05"},
        {"01 02 11 01 11 02", "16 07"},
        {"04 0A C0 40", "01 00"},
        {"01 02 09 01 41 09 01 42", "01 02 09 01 43 12 00"},  // the second item fails
        {"01 03 11 01 11 02 11 03", "01 05 11 01"},           // the count is larger than the bytes
    };
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(std::string(first) + " then " + second);
        TBytes a = Hex(first);
        TBytes b = Hex(second);
        TDLMSDataType reused;
        size_t pos = 0;
        reused.Decode(a, pos);
        // Setting a format on an item of the old value makes any item state left from the first
        // decode show up in the equality check.
        reused.Items.size() > 0 ? (void)(reused.Items[0].Format = fmtLogicalName) : (void)0;
        TDLMSDataType fresh;
        size_t p1 = 0;
        size_t p2 = 0;
        // The message and the stopping position must both match, so a reused value may not stop at
        // a different byte when it fails.
        const std::string e1 = ErrorOf([&] { fresh.Decode(b, p1); });
        const std::string e2 = ErrorOf([&] { reused.Decode(b, p2); });
        EXPECT_EQ(e1, e2);
        EXPECT_EQ(p1, p2);
        EXPECT_EQ(fresh, reused);
    }
}

TEST(DataTypeCoding, NestingDepthIsLimited) {
    // Each level is a one-element array, 01 01, and the innermost element is a null.
    auto nested = [](int arrays) {
        TBytes b;
        for (int i = 0; i < arrays; ++i) {
            b.push_back(0x01);
            b.push_back(0x01);
        }
        b.push_back(0x00);
        return b;
    };
    // Exactly kMaxNestingDepth levels must decode and consume every byte.
    TBytes ok = nested(kMaxNestingDepth);
    TDLMSDataType v;
    size_t pos = 0;
    v.Decode(ok, pos);
    EXPECT_EQ(pos, ok.size());

    // One level too many fails with the generic message, and the 100000-level input of 200001
    // bytes must fail the same way.
    for (int depth : {kMaxNestingDepth + 1, 100000}) {
        TBytes deep = nested(depth);
        TDLMSDataType w;
        pos = 0;
        EXPECT_EQ(ErrorOf([&] { w.Decode(deep, pos); }), "Decode Error: DLMSDataType");
    }
}

// SkipValue ends where Decode ends and fails where Decode fails, whatever
// bytes follow the value.
TEST(DataTypeCoding, SkipValueEndsWhereDecodeEnds) {
    auto nested = [](int arrays) {
        std::string s;
        for (int i = 0; i < arrays; ++i) s += "01 01 ";
        return s + "00";
    };
    const std::string inputs[] = {
        "00", "FF", "01 00", "02 02 11 05 12 00 07", "01 02 02 01 0F FF 00", "03 05", "04 0A C0 40", "04 00",
        "05 FF FF FF FE", "09 03 41 42 43", "0A 02 41 42", "0C 02 C3 A9", "14 80 00 00 00 00 00 00 01",
        "17 3F C0 00 00", "18 3F F8 00 00 00 00 00 00", "19 07 E8 03 05 02 0C 1E 00 FF 80 00 00", "1A 07 E8 03 05 02",
        "1B 0C 1E 00 FF", "09 81 02 41 42", "01 82 00 01 11 07", nested(kMaxNestingDepth),
        // Values Decode refuses.
        "", "12 01", "0B", "0D", "13", "07", "08 00", "FA 01 00 41", "03", "04 0A C0", "04 84 FF FF FF FF 00",
        "09 05 41", "09 84 FF FF FF FF 00", "19 00 00", "1A 00", "1B 00 00 00", "01 82 01", "09",
        "09 85 01 00 00 00 00", "01 84 FF FF FF FF 00", "02 03 00 00", "01 02 11 05", nested(kMaxNestingDepth + 1),
    };
    for (const std::string& input : inputs) {
        // Each value is tried alone, followed by bytes that are no value, and followed by a
        // complete value, so SkipValue must stop at the value's own end.
        for (const char* tail : {"", "AA BB", "12 00 07"}) {
            SCOPED_TRACE(input + " | " + tail);
            const TBytes bytes = Hex(input + " " + tail);
            TDLMSDataType v;
            size_t decoded = 0;
            const bool decodes = ErrorOf([&] { v.Decode(bytes, decoded); }) == "(no exception)";
            size_t skipped = 0;
            EXPECT_EQ(SkipValue(bytes, skipped), decodes);
            // On failure SkipValue must leave its position at 0; Decode's stopping position is not
            // compared in that case.
            EXPECT_EQ(skipped, decodes ? decoded : 0u);
            // Inside arrays or structures: as the decoding of an item there.
            for (int depth : {1, 2}) {
                TDLMSDataType item;
                size_t at = 0;
                const bool takes = ErrorOf([&] { item.DecodePlain(bytes, at, depth); }) == "(no exception)";
                size_t passed = 0;
                EXPECT_EQ(SkipValue(bytes, passed, depth), takes) << depth;
                EXPECT_EQ(passed, takes ? at : 0u) << depth;
            }
        }
    }
}

// AnnouncedValueSize returns the total size the bytes so far announce, or 0 when it cannot yet be
// known. A string or bit string gives its header plus its length, with 256 bits taking 32 bytes.
// An array gives its header plus the count times the size of its first complete element: 02 02 11
// 01 12 00 01 is 7 bytes, so 2 + 3 × 7 = 23.
TEST(DataTypeCoding, AnnouncedValueSize) {
    const std::pair<const char*, uint64_t> cases[] = {
        {"12 00 07 AA", 3},                          // a complete value: its own size
        {"09 82 01 00 41 42", 4 + 256},              // a string whose length has come
        {"0A 81 90", 3 + 144},
        {"04 82 01 00 FF", 4 + 32},                  // a bit string of 256 bits
        {"01 03 02 02 11 01 12 00 01 02 02", 2 + 3 * 7},  // three rows of the first row's size
        {"01 82 01 00 12 00 01 12", 4 + 256 * 3},
        {"01 03 02 02 11", 0},                       // the first element not yet whole
        {"02 05 11 01", 0},                          // a structure tells nothing
        {"12 00", 0},
        {"", 0},
    };
    for (const auto& [input, size] : cases) EXPECT_EQ(AnnouncedValueSize(Hex(input)), size) << input;
}

// Each case records what Encode appended before failing. The 10-bit string with three data bytes
// writes its tag and length; generalized time, BCD and compact array write only their tag; tag 7
// and dtError write nothing.
TEST(DataTypeCoding, EncodeFailures) {
    struct Case {
        TDLMSDataType value;
        std::string appended;
        std::string message;
    };
    const Case cases[] = {
        {TDLMSDataType::BitString(10, Hex("C0 40 00")), "04 0A", "Encode Error: BITSTRING"},
        {TDLMSDataType::Make(dtGeneralizedTime), "0B", "Encode Error: GENERALIZED_TIME"},
        {TDLMSDataType::Make(dtBcd), "0D", "Encode Error: BCD"},
        {TDLMSDataType::Make(dtCompactArray), "13", "Encode Error: COMPACT_ARRAY"},
        {TDLMSDataType::Make(7), "", "Encode Error: DLMSDataType"},
        {TDLMSDataType::Make(dtError), "", "Encode Error: DLMSDataType"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TBytes out;
        EXPECT_EQ(ErrorOf([&] { c.value.Encode(out); }), c.message);
        EXPECT_EQ(ToHex(out), c.appended);
    }
    TBytes out;
    TDLMSDataType().Encode(out);
    EXPECT_EQ(ToHex(out), "FF");  // a new value
}

// ------------------------------------------------------------------ length forms

TEST(DataTypeLength, EncodeForms) {
    // Above 127, 0x81 to 0x84 state how many big-endian bytes follow, always the fewest that hold
    // the value; 65536 therefore needs three, 83 01 00 00.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "00"}, {127, "7F"}, {128, "81 80"}, {255, "81 FF"}, {256, "82 01 00"}, {65535, "82 FF FF"},
        {65536, "83 01 00 00"}, {0xFFFFFF, "83 FF FF FF"}, {0x1000000, "84 01 00 00 00"},
        {0xFFFFFFFF, "84 FF FF FF FF"},
    };
    for (const auto& [n, hex] : cases) {
        TBytes out;
        EncodeLength(out, n);
        EXPECT_EQ(ToHex(out), hex) << n;
        size_t pos = 0;
        EXPECT_EQ(DecodeLength(out, pos), n);
        // Each written length must decode to the same number and consume exactly the bytes
        // written.
        EXPECT_EQ(pos, out.size());
    }
}

TEST(DataTypeLength, DecodeForms) {
    struct Case {
        const char* hex;
        int64_t value;  // -1: "Decode Error: Object Count"
        size_t consumed;
    };
    // Decoding accepts more than the encoder writes: a bare 80 is read as 128 with nothing
    // following, and 85 is accepted while the value still fits in 32 bits. 85 01 00 00 00 00 does
    // not fit, and FF would ask for 127 length bytes, so both are refused.
    const Case cases[] = {
        {"80", 128, 1},
        {"7F 00", 127, 1},
        {"82 01 2C", 300, 3},
        {"83 01 00 05", 65541, 4},  // the whole length, not its low 16 bits
        {"84 FF FF FF FF", 4294967295LL, 5},
        {"85 00 00 00 00 05", 5, 6},
        {"85 01 00 00 00 00", -1, 0},
        {"82 01", -1, 0},
        {"", -1, 0},
        {"FF", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        TBytes in = Hex(c.hex);
        size_t pos = 0;
        if (c.value < 0) {
            // In the failing cases only the message is checked, not how far pos moved.
            EXPECT_EQ(ErrorOf([&] { DecodeLength(in, pos); }), "Decode Error: Object Count");
        } else {
            EXPECT_EQ(DecodeLength(in, pos), static_cast<uint32_t>(c.value));
            EXPECT_EQ(pos, c.consumed);
        }
    }
}

// ------------------------------------------------------------------ typed decoding

struct TypedCase {
    // Tag of the typed value class under test.
    int tag;
    std::string input;
    std::string encoded;  // the value's encoding after decoding, or the error message
};

TEST(TypedValues, DecodingConvertsCompatibleEncodings) {
    const std::string dt12 = "07 E8 03 05 02 0C 1E 00 FF 80 00 00";
    // A boolean takes any nonzero number as true, even 0.25. Octet and visible strings convert
    // into each other, but UTF-8 strings are refused. Date and time values accept their own tag or
    // an octet string of their size and re-encode as octet strings. A truncated integer gives
    // Numeric Failed instead of the type's own message.
    const TypedCase cases[] = {
        // unsigned 16: any integer encoding that fits
        {dtUInt16, "11 2A", "12 00 2A"},
        {dtUInt16, "06 00 00 FF FF", "12 FF FF"},
        {dtUInt16, "06 00 01 00 02", "Decode Error: UINT16"},  // 65538 does not fit
        {dtUInt16, "0F FF", "Decode Error: UINT16"},           // -1 does not fit
        {dtUInt16, "00", "12 00 00"},
        {dtUInt16, "FF", "12 00 00"},
        {dtUInt16, "03 01", "12 00 01"},
        {dtUInt16, "17 47 7F FF 00", "12 FF FF"},              // 65535.0
        {dtUInt16, "09 01 05", "Decode Error: UINT16"},
        {dtUInt16, "12 01", "Decode Error: Numeric Failed"},
        {dtUInt16, "", "Decode Error: UINT16"},
        {dtUInt8, "12 01 2C", "Decode Error: UINT8"},
        {dtUInt8, "12 00 FF", "11 FF"},
        {dtUInt8, "14 00 00 00 00 00 00 00 07", "11 07"},
        {dtInt8, "17 3F C0 00 00", "0F 01"},                     // 1.5 truncated
        {dtInt8, "17 C0 20 00 00", "0F FE"},                     // -2.5 truncated
        {dtInt8, "10 FF 80", "0F 80"},
        {dtInt8, "10 FF 7F", "Decode Error: INT8"},
        {dtInt8, "11 80", "Decode Error: INT8"},
        {dtInt16, "05 FF FF 80 00", "10 80 00"},
        {dtInt16, "05 00 00 80 00", "Decode Error: INT16"},
        {dtUInt32, "10 FF FE", "Decode Error: UINT32"},
        {dtUInt32, "15 00 00 00 00 FF FF FF FF", "06 FF FF FF FF"},
        {dtUInt32, "15 00 00 00 01 00 00 00 00", "Decode Error: UINT32"},
        {dtUInt64, "05 FF FF FF FF", "Decode Error: UINT64"},
        {dtUInt64, "06 FF FF FF FF", "15 00 00 00 00 FF FF FF FF"},
        {dtUInt64, "18 43 E1 58 E4 60 91 3D 00", "15 8A C7 23 04 89 E8 00 00"},  // 1e19
        {dtUInt64, "18 7F F8 00 00 00 00 00 00", "Decode Error: UINT64"},      // NaN
        {dtUInt64, "18 7F F0 00 00 00 00 00 00", "Decode Error: UINT64"},      // infinity
        {dtEnum, "11 05", "16 05"},
        {dtEnum, "12 01 00", "Decode Error: ENUM"},
        {dtBoolean, "12 01 00", "03 01"},
        {dtBoolean, "12 00 00", "03 00"},
        {dtBoolean, "00", "03 00"},
        {dtBoolean, "FF", "03 00"},
        {dtBoolean, "18 3F D0 00 00 00 00 00 00", "03 01"},  // 0.25
        {dtBoolean, "09 00", "Decode Error: BOOLEAN"},
        // strings
        {dtOctetString, "0A 03 41 42 43", "09 03 41 42 43"},
        {dtOctetString, "00", "09 00"},
        {dtOctetString, "0C 01 41", "Decode Error: OCTET_STRING"},
        {dtOctetString, "09 03 41", "Decode Error: OCTET_STRING"},
        {dtVisibleString, "09 00", "0A 00"},
        {dtVisibleString, "0C 01 41", "Decode Error: VISIBLE_STRING"},
        // dates and times
        {dtDateTime, "09 0C " + dt12, "09 0C " + dt12},
        {dtDateTime, "19 " + dt12, "09 0C " + dt12},
        {dtDateTime, "09 05 01 02 03 04 05", "Decode Error: DATETIME"},
        {dtDateTime, "00", "09 00"},
        {dtDateTime, "1A 07 E8 03 05 02", "Decode Error: DATETIME"},
        {dtDateTime, "19 07 E8", "Decode Error: DATETIME"},
        {dtDate, "1A 07 E8 03 05 02", "09 05 07 E8 03 05 02"},
        {dtDate, "09 05 07 E8 03 05 02", "09 05 07 E8 03 05 02"},
        {dtTime, "1B 0C 1E 00 FF", "09 04 0C 1E 00 FF"},
        {dtTime, "19 " + dt12, "Decode Error: TIME"},
        // bit strings
        {dtBitString, "00", "Decode Error: BITSTRING"},
        {dtBitString, "04 03 A0", "04 03 A0"},
        {dtBitString, "04 09 A0", "Decode Error: BITSTRING"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + " " + c.input);
        // MakeTypedValue returns a value whose class fixes the type it decodes into, so Decode
        // either converts the input to that type or throws.
        auto v = MakeTypedValue(static_cast<uint8_t>(c.tag));
        TBytes in = Hex(c.input);
        size_t pos = 0;
        std::string result;
        try {
            v->Decode(in, pos);
            // On success every input byte must be consumed.
            EXPECT_EQ(pos, in.size());
            TBytes out;
            v->Encode(out);
            result = ToHex(out);
        } catch (const Exception& e) {
            result = e.Message();
        }
        EXPECT_EQ(result, c.encoded);
        EXPECT_EQ(v->TypeTag, c.tag);  // decoding never changes the class's tag
    }
}

}  // namespace
