// Logical names, scaler-unit texts, the decimal separator and request items.

#include <gtest/gtest.h>

#include <thread>

#include "Logical_name.h"
#include "Model_test_util.h"
#include "Read_write_object.h"

namespace {

// Formats exactly the six bytes of a logical name in the same hex text the tables use, so
// {1,0,1,8,0,255} becomes "01 00 01 08 00 FF".
std::string Bytes6(const uint8_t b[6]) { return ToHex(TBytes(b, b + 6)); }

// ------------------------------------------------------------------ logical names

TEST(LogicalName, StrToLogicalName) {
    // Each case holds the input text, whether StrToLogicalName reports success, and the six bytes
    // it leaves in the output. Every failing row expects 00 00 00 00 00 FF, not the 9s the buffer
    // starts with, so a failed parse still writes that default name.
    struct Case {
        const char* text;
        bool ok;
        const char* bytes;
    };
    // The rows show the parse rules. Dash, colon, dot, asterisk and space all separate groups. An
    // empty group reads as 0, so "1..3.4.5.6" gives 01 00 03 04 05 06. Leading zeros are dropped.
    // A seventh group is ignored but an eighth fails. Fewer than six groups fail, and 256 fails
    // because it does not fit in a byte.
    const Case cases[] = {
        {"1-0:1.8.0*255", true, "01 00 01 08 00 FF"},
        {"1.0.1.8.0.255", true, "01 00 01 08 00 FF"},
        {"1 0 1 8 0 255", true, "01 00 01 08 00 FF"},
        {"1..3.4.5.6", true, "01 00 03 04 05 06"},
        {".1.2.3.4.5", true, "00 01 02 03 04 05"},
        {"1.2.3.4.5.6.", true, "01 02 03 04 05 06"},
        {"1.2.3.4.5.6.7", true, "01 02 03 04 05 06"},
        {"0001.2.3.4.5.6", true, "01 02 03 04 05 06"},
        {"1\u00B72\u00B73\u00B74\u00B75\u00B76", true, "01 02 03 04 05 06"},  // a non-ASCII separator counts once
        {"1.0.1.8.0.256", false, "00 00 00 00 00 FF"},
        {"1.2.3.4.5", false, "00 00 00 00 00 FF"},
        {"1.2.3.4.5.6.7.8", false, "00 00 00 00 00 FF"},
        {"", false, "00 00 00 00 00 FF"},
        {"abc", false, "00 00 00 00 00 FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The 9s let the expected bytes prove that all six output bytes are written, whether the
        // call succeeds or fails.
        uint8_t out[6] = {9, 9, 9, 9, 9, 9};
        EXPECT_EQ(StrToLogicalName(c.text, out), c.ok);
        EXPECT_EQ(Bytes6(out), c.bytes);
    }
}

TEST(LogicalName, Texts) {
    const uint8_t b[6] = {1, 0, 1, 8, 0, 255};
    // The text form is A-B:C.D.E*F. A default-constructed name is all zero, so its last group
    // prints 0, not 255.
    EXPECT_EQ(LogicalNameToStr(b), "1-0:1.8.0*255");
    EXPECT_EQ(TLogicalName(b).ToText(), "1-0:1.8.0*255");
    EXPECT_EQ(TLogicalName().ToText(), "0-0:0.0.0*0");
}

// Unlike StrToLogicalName, FromText reports failure by throwing and keeps the old bytes.
// "[0100630100FF]" is read as twelve hex digits, one byte per pair. In "<1,0,99,1,0>" the leading
// '<' opens an empty first group, which becomes 0, so the five numbers shift one place to the
// right.
TEST(LogicalName, FromText) {
    struct Case {
        const char* text;
        const char* result;  // the bytes after the call, or the error
    };
    const Case cases[] = {
        {"1-0:1.8.0*255", "01 00 01 08 00 FF"},
        {"<1,0,99,1,0,255>", "01 00 63 01 00 FF"},
        {"[0100630100FF]", "01 00 63 01 00 FF"},
        // Any non-digit separates groups, a leading one included.
        {"<1,0,99,1,0>", "00 01 00 63 01 00"},
        {"ABCDEF", "00 00 00 00 00 00"},
        {"<1,0,99>", "Parse Error: LOGICAL_NAME"},
        {"1-0:1.", "Parse Error: LOGICAL_NAME"},  // six characters, but no name
        {"ABCDEFG", "Parse Error: LOGICAL_NAME"},
        {"", "Parse Error: LOGICAL_NAME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from all 7s lets the failure check tell an untouched name from one that was
        // reset to zeros.
        TLogicalName ln(7, 7, 7, 7, 7, 7);
        // ErrorOf yields "(no exception)" when the lambda returns normally and the exception text
        // otherwise; the loop branches on that string.
        std::string result = ErrorOf([&] { ln.FromText(c.text); });
        if (result == "(no exception)") {
            result = ToHex(TBytes(ln.Bytes.begin(), ln.Bytes.end()));
        } else {
            EXPECT_EQ(ln, TLogicalName(7, 7, 7, 7, 7, 7));  // unchanged on failure
        }
        EXPECT_EQ(result, c.result);
    }
}

// A coded name is tag 09, length 06 and six bytes, 8 bytes in all. Tag 0A is also accepted. The
// consumed count shows where a failure stops: 0 for a wrong tag, 1 after the tag when the length
// is not 6, and 5 when the data runs out after three name bytes.
TEST(LogicalName, Coding) {
    struct Case {
        const char* input;
        const char* result;  // the name as text, or the error
        size_t consumed;
    };
    const Case cases[] = {
        {"09 06 01 00 01 08 00 FF", "1-0:1.8.0*255", 8},
        {"0A 06 01 00 01 08 00 FF 11", "1-0:1.8.0*255", 8},
        {"09 07 01 00 01 08 00 FF 00", "Decode Error: LOGICAL_NAME", 1},
        {"09 05 01 00 01 08 00", "Decode Error: LOGICAL_NAME", 1},
        {"09 06 01 00 01", "Decode Error: LOGICAL_NAME", 5},
        {"11 06", "Decode Error: LOGICAL_NAME", 0},
        {"", "Decode Error: LOGICAL_NAME", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        TBytes in = Hex(c.input);
        TLogicalName ln;
        size_t pos = 0;
        std::string result = ErrorOf([&] { ln.Decode(in, pos); });
        if (result == "(no exception)") result = ln.ToText();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(pos, c.consumed);
    }
    // Encode appends after the existing AA byte instead of replacing the buffer.
    TBytes out = Hex("AA");
    TLogicalName(0, 0, 96, 1, 0, 255).Encode(out);
    EXPECT_EQ(ToHex(out), "AA 09 06 00 00 60 01 00 FF");
}

// ------------------------------------------------------------------ scaler-unit

TEST(ScalerUnit, Decoding) {
    // Each case gives the error text (empty for success), the scaler and unit left afterwards, and
    // the bytes consumed. FD read as a signed byte is -3, and 1E is 30.
    struct Case {
        const char* input;
        const char* result;  // "scaler unit" or the error
        int scaler;
        int unit;
        size_t consumed;
    };
    // A failure on the structure header keeps the constructor's 5 and 9. A failure inside the
    // members leaves scaler 1 and unit 0, so the fields are reset once the header is accepted. In
    // "02 81 03" the 81 means one following byte holds the member count (3), and the extra array
    // member "01 01 11 05" is skipped whole, ending at byte 11.
    const Case cases[] = {
        {"02 02 0F FD 16 1E", "", -3, 30, 6},
        // Members beyond the second are skipped, so what follows is read from its start.
        {"02 03 0F 00 16 1B 11 05 AA", "", 0, 27, 8},
        {"02 81 03 0F 00 16 1B 01 01 11 05", "", 0, 27, 11},
        {"02 01 0F 00", "Decode Error: STRUCTURE", 5, 9, 2},
        {"01 02 0F 00 16 1B", "Decode Error: STRUCTURE", 5, 9, 0},
        {"", "Decode Error: STRUCTURE", 5, 9, 0},
        {"02", "Decode Error: STRUCTURE", 5, 9, 1},
        {"02 02 11 00 16 1B", "Decode Error: INT8", 1, 0, 2},
        {"02 02 0F", "Decode Error: INT8", 1, 0, 3},
        {"02 02 0F 00 11 1B", "Decode Error: ENUM", 1, 0, 4},
        {"02 02 0F 00 16", "Decode Error: ENUM", 1, 0, 5},
        {"02 03 0F 00 16 1B 07", "Decode Error: DLMSDataType (7)", 1, 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        TBytes in = Hex(c.input);
        TScalerUnitStruct su(5, 9);
        size_t pos = 0;
        std::string result = ErrorOf([&] { su.Decode(in, pos); });
        EXPECT_EQ(result == "(no exception)" ? "" : result, c.result);
        EXPECT_EQ(su.GetScaler(), c.scaler);
        EXPECT_EQ(su.GetUnit(), c.unit);
        EXPECT_EQ(pos, c.consumed);
    }
    // Scaler -2 is written as the signed byte FE, inside a two-member structure of INT8 (0F) and
    // ENUM (16).
    TBytes out;
    TScalerUnitStruct(-2, 30).Encode(out);
    EXPECT_EQ(ToHex(out), "02 02 0F FE 16 1E");
    // The default constructor gives scaler 1 and unit 0, the same values a failed member decode
    // leaves.
    EXPECT_EQ(ErrorOf([] { TScalerUnitStruct().FromText("x"); }), "Parse Error: SCALER_UNIT");
    EXPECT_EQ(TScalerUnitStruct().GetScaler(), 1);
    EXPECT_EQ(TScalerUnitStruct().GetUnit(), 0);
}

TEST(ScalerUnit, Texts) {
    // SeparatorScope fixes the decimal separator to ',' for this test, so the expected texts do
    // not depend on the locale.
    SeparatorScope sep(',');
    struct Case {
        int scaler;
        int unit;
        const char* text;
    };
    const Case cases[] = {
        {0, 255, ""},
        {0, 0, "???"},
        {0, 27, "W"},
        {-1, 255, "* 0,1"},
        {-3, 30, "* 0,001 W\u00B7h"},
        {2, 27, "* 100 W"},
        {1, 100, "* 10 ?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TScalerUnitStruct(static_cast<int8_t>(c.scaler), static_cast<uint8_t>(c.unit)).ToText(), c.text);
    }
}

TEST(ScalerUnit, ScaledValues) {
    SeparatorScope sep(',');
    struct Case {
        int scaler;
        int unit;
        const char* value;
        const char* text;
    };
    // ScaleText moves the decimal point of an integer text: 12345 with -2 gives "123,45". Short
    // values are zero-padded, so 5 gives "0,05". Zero stays "0". A positive scaler appends zeros,
    // so 15 with 3 gives "15000". Text that is not an integer, or one outside the signed or
    // unsigned 64-bit range such as 2^64, keeps its digits and gets the factor appended instead.
    const Case cases[] = {
        {-2, 30, "12345", "123,45 W\u00B7h"},
        {-2, 30, "5", "0,05 W\u00B7h"},
        {-3, 30, "123", "0,123 W\u00B7h"},
        {-2, 30, "0", "0 W\u00B7h"},
        {-2, 30, "1.5", "1.5 * 0,01 W\u00B7h"},
        {-2, 30, "", " * 0,01 W\u00B7h"},
        {-2, 30, "-12345", "-123,45 W\u00B7h"},
        {-3, 255, "-5", "-0,005"},
        // 64-bit values are scaled, unsigned ones to their full range.
        {-2, 255, "4294967295", "42949672,95"},
        {-2, 255, "18446744073709551615", "184467440737095516,15"},
        {-2, 255, "-9223372036854775808", "-92233720368547758,08"},
        {-2, 255, "18446744073709551616", "18446744073709551616 * 0,01"},
        {3, 35, "15", "15000 V"},
        {0, 255, "17", "17"},
        {0, 27, "17", "17 W"},
        {0, 27, "x", "x W"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TScalerUnitStruct(static_cast<int8_t>(c.scaler), static_cast<uint8_t>(c.unit)).ScaleText(c.value),
                  c.text);
    }
}

// While the scope lives, U+066B is returned as its UTF-8 text. Once the scope ends, the value
// comes from the locale, and eight threads all read the same string as the main thread.
TEST(DecimalSeparator, SetAndComputedOnceFromAnyThread) {
    {
        SeparatorScope sep(U'\u066B');
        EXPECT_EQ(GetDecimalSeparator(), "\u066B");
    }
    // Computed from the locale: one character, the same for every thread.
    const std::string mine = GetDecimalSeparator();
    EXPECT_FALSE(mine.empty());
    std::vector<std::thread> threads;
    std::vector<std::string> seen(8);
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = GetDecimalSeparator(); });
    for (auto& t : threads) t.join();
    for (const auto& s : seen) EXPECT_EQ(s, mine);
}

// ------------------------------------------------------------------ request items

TEST(RequestItem, CopiesAreIndependent) {
    // The two 0xEE bytes show that only the first six bytes of the source go into LogicalName.
    const uint8_t ln[8] = {1, 0, 1, 8, 0, 255, 0xEE, 0xEE};
    TDLMSReadWriteObject item(3, ln, 2, Hex("01 02 04"));
    EXPECT_EQ(item.ClassId, 3);
    EXPECT_EQ(ToHex(TBytes(item.LogicalName.begin(), item.LogicalName.end())), "01 00 01 08 00 FF");
    EXPECT_EQ(item.Index, 2);
    EXPECT_EQ(ToHex(item.AccessSelection), "01 02 04");
    EXPECT_TRUE(item.Data.empty());

    // Copying duplicates both byte vectors, so changing the copy's Data and AccessSelection leaves
    // the original's empty Data and three selection bytes as they were.
    TDLMSReadWriteObject copy = item;
    copy.Data.push_back(0x11);
    copy.AccessSelection.clear();
    EXPECT_TRUE(item.Data.empty());
    EXPECT_EQ(item.AccessSelection.size(), 3u);
}

}  // namespace
