// Clock (8).

#include <gtest/gtest.h>

#include "Cosem_test_util.h"

namespace {
// The time value shared by attribute 2's cases; the first case shows it reads as 15.03.2024 Fr
// 14:05:09 [W].
const char* const kTime = "07 E8 03 0F 05 0E 05 09 FF 00 3C 00";
// Joins a tag prefix and a body with a space so the result is one hex string; Bytes("09 0C") gives
// "09 0C 07 E8 ..." with kTime as the default body.
std::string Bytes(const char* prefix, const char* body = kTime) { return std::string(prefix) + " " + body; }
}  // namespace

TEST(Clock, Attributes) {
    // The same time as a twelve-byte octet string and under the date-time tag 19. The tagged form
    // reads the same and is expected to encode back in the octet form.
    const std::string octets = Bytes("09 0C");
    const std::string tagged = Bytes("19");
    // The first four cases differ only in the final byte: 00 reads plain with [W], 09 adds "?" and
    // FF drops the [W]. Attribute 4 names only the flags that are set, so 00 gives only "winter
    // time". Index 10 lies past the nine attributes and is refused with the class's own text.
    RunAttrCases(8, {
        {2, octets.c_str(), "15.03.2024 Fr 14:05:09 [W]", nullptr},
        {2, tagged.c_str(), "15.03.2024 Fr 14:05:09 [W]", octets.c_str()},
        {2, "09 0C 07 E8 03 0F 05 0E 05 09 FF 00 3C 09", "15.03.2024 Fr 14:05:09 ? [W]", nullptr},
        {2, "09 0C 07 E8 03 0F 05 0E 05 09 FF 00 3C FF", "15.03.2024 Fr 14:05:09", nullptr},
        {2, "09 05 07 E8 03 0F 05", nullptr, nullptr, "Decode Error: DATETIME"},
        {2, "00", nullptr, nullptr, "Decode Error: DATETIME"},
        {2, "", nullptr, nullptr, "Decode Error: DATETIME"},
        {3, "10 FF C4", "-60", nullptr},
        {3, "0F C4", nullptr, nullptr, "Decode Error: INT16"},
        {4, "11 00", "0 (winter time)", nullptr},
        {4, "11 81", "129 (invalid value, summer time)", nullptr},
        {4, "11 0C", "12 (different clock, bad status, winter time)", nullptr},
        {4, "11 FF", "255 (invalid value, doubtful value, different clock, bad status, summer time)", nullptr},
        {4, "16 00", nullptr, nullptr, "Decode Error: UINT8"},
        {5, "09 0C FF FF 03 FE 07 02 00 00 FF 80 00 FF", "-1.03.xxxx Su 02:00:00", nullptr},
        {6, "19 FF FF 0A FE 07 03 00 00 FF 80 00 FF", "-1.10.xxxx Su 03:00:00", "09 0C FF FF 0A FE 07 03 00 00 FF 80 00 FF"},
        {7, "0F 3C", "60", nullptr},
        {7, "11 3C", nullptr, nullptr, "Decode Error: INT8"},
        {8, "03 01", "true", nullptr},
        {8, "03 00", "false", nullptr},
        {8, "11 01", nullptr, nullptr, "Decode Error: BOOLEAN"},
        {9, "16 01", "1 (internal crystal)", nullptr},
        {9, "16 05", "5 (radio controlled)", nullptr},
        {9, "16 06", "6 (\?\?\?)", nullptr},
        {9, "11 01", nullptr, nullptr, "Decode Error: ENUM"},
        {10, "16 01", nullptr, nullptr, "Attribute Decode Error: DLMSClock"},
    });
}

TEST(Clock, TypesAndValues) {
    auto o = NewObject(8);
    // Type tags for attributes 1 to 10. The tenth is 255 because a clock has only nine attributes.
    const int expected[] = {9, 25, 16, 17, 25, 25, 15, 3, 22, 255};
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(o->GetAttributeType(i), expected[i - 1]) << i;
    EXPECT_NE(AttributeAs<TDLMSDataType>(o->GetAttributeValue(2)), nullptr);
    // On a new object, method 6's parameter text is "0".
    EXPECT_EQ(o->GetMethodParameterText(6), "0");
}

TEST(Clock, SetFromText) {
    // A boolean given type argument 22 still encodes as 03 00. A date-time typed without a
    // deviation ends in 80 00 00 rather than kTime's 00 3C 00, yet its text reads back the same.
    RunSetCases(8, {
        {8, "TRUE", 250, "true", "03 01"},
        {8, "1", 250, "true", "03 01"},
        {8, "false", 22, "false", "03 00"},
        {3, "-60", 17, "-60", "10 FF C4"},
        {4, "129", 250, "129 (invalid value, summer time)", "11 81"},
        {4, "129 (invalid value)", 250, nullptr, nullptr, "'129 (invalid value)' is not a valid integer value"},
        {9, "2", 250, "2 (mains frequency 50 Hz)", "16 02"},
        {2, "15.03.2024 Fr 14:05:09 [W]", 250, "15.03.2024 Fr 14:05:09 [W]",
         "09 0C 07 E8 03 0F 05 0E 05 09 FF 80 00 00"},
        {2, "15.03.2024 25:00", 250, nullptr, nullptr, "Parse Error: DATETIME"},
        {7, "200", 250, nullptr, nullptr, "Parse Error: INT8"},
    });
}

TEST(Clock, Methods) {
    // Methods 1 to 4 send 01 0F 00 whatever the text, and 3 and 4 refuse any other result. Method
    // 6 sends its text as a long (-30 gives FF E2) and shows a long or integer result as 60 or 5.
    // Text of 40000 fails and leaves the encoding at 01 10 00 00.
    RunMethodCases(8, {
        {1, "ignored", nullptr, "01 0F 00", nullptr, "01 0F 00", nullptr, ""},
        {2, nullptr, nullptr, "01 0F 00", nullptr, "01 0F 00", nullptr, ""},
        {3, nullptr, nullptr, "01 0F 00", nullptr, "01 0F 01", "Method Decode Error: DLMSClock", nullptr},
        {4, nullptr, nullptr, "01 0F 00", nullptr, "00 0F 00", "Method Decode Error: DLMSClock", nullptr},
        {5, "x", "Method Set Error: DLMSClock", nullptr, "Method Encode Error: DLMSClock", "01 0F 00",
         "Method Decode Error: DLMSClock", nullptr},
        {6, "-30", nullptr, "01 10 FF E2", nullptr, "01 10 00 3C", nullptr, "60"},
        {6, nullptr, nullptr, "01 10 00 00", nullptr, "01 0F 05", nullptr, "5"},
        {6, "40000", "Parse Error: INT16", "01 10 00 00", nullptr, "01", "Decode Error: INT16", nullptr},
        {6, nullptr, nullptr, "01 10 00 00", nullptr, "02 10 00 3C", "Method Decode Error: DLMSClock", nullptr},
    });
    auto o = NewObject(8);
    // Parameter types for methods 1 to 7. The seventh is 255 because there are only six methods.
    const int types[] = {15, 15, 15, 15, 2, 16, 255};
    for (int m = 1; m <= 7; ++m) EXPECT_EQ(o->GetMethodParameterType(m), types[m - 1]) << m;
    o->SetMethodParameterText("-30", 6);
    EXPECT_TRUE(o->IsMethodValid(6));
    // Setting the text x leaves method 1 not valid, even though the first case shows that its sent
    // bytes ignore the text.
    o->SetMethodParameterText("x", 1);
    EXPECT_FALSE(o->IsMethodValid(1));
}
