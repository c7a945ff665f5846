// Data (1), register (3), extended register (4), demand register (5).

#include <gtest/gtest.h>

#include "Cosem_test_util.h"

TEST(Data, Attributes) {
    // Attribute 2 takes any element and shows it by its own type. A null element "00" shows as a
    // soft hyphen, an octet string that announces five bytes but holds two fails, and empty input
    // fails at the data type level.
    RunAttrCases(1, {
        {2, "09 03 41 42 43", "ABC", nullptr},
        {2, "12 01 2C", "300", nullptr},
        {2, "02 02 11 05 12 00 07", "{5, 7}", nullptr},
        {2, "01 00", "[]", nullptr},
        {2, "00", "\xC2\xAD", nullptr},  // null data shows a soft hyphen
        {2, "09 05 41 42", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {2, "", nullptr, nullptr, "Decode Error: DLMSDataType"},
        {3, "11 01", nullptr, nullptr, "Attribute Decode Error: DLMSData"},
    });
}

TEST(Data, SetFromText) {
    // The type argument picks the encoding. "12" with type 17 gives UINT8 "11 0C", and "  1500 "
    // with type 18 is trimmed and gives UINT16 "05 DC". 300 does not fit UINT8, and type 250 gives
    // the DONTCARE error.
    RunSetCases(1, {
        {2, "12", 17, "12", "11 0C"},
        {2, "  1500 ", 18, "1500", "12 05 DC"},
        {2, "ABC", 9, "ABC", "09 03 41 42 43"},
        {2, "12", 250, nullptr, nullptr, "Parse Error: DONTCARE"},
        {2, "300", 17, nullptr, nullptr, "Parse Error: UINT8"},
        {2, "x", 1, nullptr, nullptr, "Parse Error: ARRAY"},
    });
}

TEST(Data, NeverSendsAValueThatWasNeverReadOrSet) {
    auto o = NewObject(1);
    TBytes out;
    // A value that was never read or set is refused, nothing is written to out, and its type
    // reports 255.
    EXPECT_EQ(ErrorOf([&] { o->EncodeAttribute(out, 2); }), "Attribute Encode Error: DLMSData");
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(o->GetAttributeType(2), 255);
    // A don't-care read from the meter is a value: it goes back as it came.
    const TBytes ff = Hex("FF");
    size_t pos = 0;
    // The single byte FF is stored as a don't-care value and encodes back as FF.
    o->DecodeAttribute(ff, pos, 2);
    o->EncodeAttribute(out, 2);
    EXPECT_EQ(ToHex(out), "FF");
}

TEST(Data, FailedDecodeMarksTheAttributeUnreadAgain) {
    auto o = NewObject(1);
    const TBytes good = Hex("09 03 41 42 43");
    size_t pos = 0;
    o->DecodeAttribute(good, pos, 2);
    EXPECT_EQ(o->GetAttributeText(2), "ABC");
    const TBytes cut = Hex("09 03 41");
    pos = 0;
    // The cut octet string fails, and the attribute shows " ", the unread text, again.
    EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(cut, pos, 2); }), "Decode Error: OCTET_STRING");
    EXPECT_EQ(o->GetAttributeText(2), " ");
    // A failed parse keeps the flag as it was; a type given by the argument stays.
    auto d = NewObject(1);
    pos = 0;
    d->DecodeAttribute(good, pos, 2);
    // -1 does not fit UINT8, so the parse fails. The attribute stays valid from the earlier decode
    // but now reports the type 17 from the argument.
    EXPECT_EQ(ErrorOf([&] { d->SetAttributeText("-1", 2, 17); }), "Parse Error: UINT8");
    EXPECT_TRUE(d->IsAttributeValid(2));
    EXPECT_EQ(d->GetAttributeType(2), 17);
    // Alternative 2 of the attribute variant holds the data value.
    EXPECT_EQ(d->GetAttributeValue(2).index(), 2u);  // the data value
}

TEST(Register, Attributes) {
    // Scaler_unit is a two-element structure: INT8 "0F FD" (-3) and enum "16 1E" (30), shown as "*
    // 0,001 W·h". A surplus third element is dropped on re-encode.
    RunAttrCases(3, {
        {2, "06 00 00 30 39", "12345", nullptr},
        {2, "10 FF FB", "-5", nullptr},
        {3, "02 02 0F FD 16 1E", "* 0,001 W·h", nullptr},
        {3, "02 03 0F FD 16 1E 11 00", "* 0,001 W·h", "02 02 0F FD 16 1E"},
        {3, "02 01 0F FD", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {3, "02 02 0F FD 11 1E", nullptr, nullptr, "Decode Error: ENUM"},
        {4, "11 01", nullptr, nullptr, "Attribute Decode Error: DLMSRegister"},
    });
}

TEST(Register, ScalerUnitAndScaledText) {
    // The expected texts below use ',' as the decimal separator.
    SeparatorScope comma(U',');
    auto o = NewObject(3);
    EXPECT_EQ(o->GetScaler(), 1);
    EXPECT_EQ(o->GetUnit(), 0);
    EXPECT_EQ(o->GetUnitText(), "???");
    // Attribute 2 is scaled by attribute 3; attribute 3 itself has no scaler_unit, so it reports
    // 0.
    EXPECT_EQ(o->GetScalerUnitAttribute(2), 3);
    EXPECT_EQ(o->GetScalerUnitAttribute(3), 0);
    // SetScalerUnit marks attribute 3 valid, so its text is shown without any decode.
    o->SetScalerUnit(-3, 30);
    EXPECT_TRUE(o->IsAttributeValid(3));
    EXPECT_EQ(o->GetAttributeText(3), "* 0,001 W·h");
    EXPECT_EQ(o->GetUnitText(), "W·h");
    const TBytes in = Hex("06 00 00 30 39");
    size_t pos = 0;
    o->DecodeAttribute(in, pos, 2);
    EXPECT_EQ(o->GetAttributeText(2), "12345");
    // ScaleText moves the decimal point by the scaler: 12345 with -3 gives "12,345 W·h". For
    // attribute 3 the text comes back unchanged.
    EXPECT_EQ(o->ScaleText(o->GetAttributeText(2), 2), "12,345 W·h");
    EXPECT_EQ(o->ScaleText("12345", 3), "12345");
    o->SetScalerUnit(-2, 30);
    // Zero is not padded to the scaler's digits: "0" stays "0 W·h".
    EXPECT_EQ(o->ScaleText("0", 2), "0 W·h");
    // Unit 255 with scaler 0 adds no unit, and the scaler_unit text is empty.
    o->SetScalerUnit(0, 255);
    EXPECT_EQ(o->ScaleText("77", 2), "77");
    EXPECT_EQ(o->GetAttributeText(3), "");
    // The decimal point moves by the scaler; a text that is no integer keeps
    // its digits and shows the multiplier instead.
    const struct {
        int8_t scaler;
        uint8_t unit;
        const char* value;
        const char* scaled;
        const char* scalerUnit;
    } scalings[] = {
        {2, 35, "123", "12300 V", "* 100 V"},
        {2, 35, "-5", "-500 V", "* 100 V"},
        {-1, 35, "-5", "-0,5 V", "* 0,1 V"},
        {-3, 35, "5", "0,005 V", "* 0,001 V"},
        {-3, 35, "1000", "1,000 V", "* 0,001 V"},
        {-2, 30, "12.5", "12.5 * 0,01 W·h", "* 0,01 W·h"},
        {0, 30, "77", "77 W·h", "W·h"},
        {-2, 0, "150", "1,50 ???", "* 0,01 ???"},
    };
    for (const auto& c : scalings) {
        // Failures are labelled with the value text of the case.
        SCOPED_TRACE(c.value);
        o->SetScalerUnit(c.scaler, c.unit);
        EXPECT_EQ(o->ScaleText(c.value, 2), c.scaled);
        EXPECT_EQ(o->GetAttributeText(3), c.scalerUnit);
    }
    // A structure that is too short leaves the pair as it was.
    o->SetScalerUnit(-3, 30);
    const TBytes shortPair = Hex("02 01 0F FD");
    size_t at = 0;
    // The one-element structure fails before scaler and unit change, so -3 and 30 remain, yet the
    // attribute shows " " as unread.
    EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(shortPair, at, 3); }), "Decode Error: STRUCTURE");
    EXPECT_EQ(o->GetScaler(), -3);
    EXPECT_EQ(o->GetUnit(), 30);
    EXPECT_EQ(o->GetAttributeText(3), " ");
    // A failed scaler_unit decoding falls back to scaler 1, unit 0.
    const TBytes bad = Hex("02 02 0F FD 11 1E");
    // The earlier pos is reused, so it is reset to start the decode at the first byte.
    pos = 0;
    EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(bad, pos, 3); }), "Decode Error: ENUM");
    // Tag 11 where an enum belongs fails the decode, and the pair falls back to scaler 1 and unit
    // 0. The attribute still holds a scaler unit structure.
    EXPECT_EQ(o->GetScaler(), 1);
    EXPECT_EQ(o->GetUnit(), 0);
    EXPECT_EQ(o->GetAttributeText(3), " ");
    auto value = o->GetAttributeValue(3);
    EXPECT_NE(AttributeAs<TScalerUnitStruct>(value), nullptr);
}

TEST(Register, SetFromText) {
    // Surrounding spaces and a trailing unit are cut before the integer parse. "12,5" is refused
    // as no integer, -5 does not fit UINT32, and scaler_unit text is never parsed.
    RunSetCases(3, {
        {2, "  1500 W·h ", 6, "1500", "06 00 00 05 DC"},
        {2, "1500", 6, "1500", "06 00 00 05 DC"},
        {2, "12,5 W·h", 6, nullptr, nullptr, "'12,5' is not a valid integer value"},
        {2, "-5", 6, nullptr, nullptr, "Parse Error: UINT32"},
        {3, "* 0,001 W·h", 250, nullptr, nullptr, "Parse Error: SCALER_UNIT"},
    });
}

TEST(Register, ResetMethod) {
    // Reset encodes "01 0F 00" whatever text is given. Of the responses here only "01 0F 00" is
    // accepted; a different value, a cut response and an empty one are refused.
    RunMethodCases(3, {
        {1, "anything", nullptr, "01 0F 00", nullptr, "01 0F 00", nullptr, ""},
        {1, nullptr, nullptr, "01 0F 00", nullptr, "01 0F 01", "Method Decode Error: DLMSRegister", nullptr},
        {1, nullptr, nullptr, "01 0F 00", nullptr, "01 0F", "Method Decode Error: DLMSRegister", nullptr},
        {1, nullptr, nullptr, "01 0F 00", nullptr, "", "Method Decode Error: DLMSRegister", nullptr},
    });
    auto o = NewObject(3);
    // Method 2 lies beyond the register and reports 255.
    EXPECT_EQ(o->GetMethodParameterType(1), 15);
    EXPECT_EQ(o->GetMethodParameterType(2), 255);
}

TEST(ExtendedRegister, Attributes) {
    // Capture time, attribute 5, is read as a 12-byte octet string or as a date-time (tag 19), and
    // the date-time re-encodes as an octet string. A visible string and null data are refused.
    RunAttrCases(4, {
        {2, "05 00 00 01 00", "256", nullptr},
        {3, "02 02 0F 00 16 1B", "W", nullptr},
        {4, "11 08", "8", nullptr},
        {5, "09 0C 07 E8 03 0F 05 0E 05 09 FF 00 3C 00", "15.03.2024 Fr 14:05:09 [W]", nullptr},
        {5, "19 07 E8 03 0F 05 0E 05 09 FF 00 3C 00", "15.03.2024 Fr 14:05:09 [W]",
         "09 0C 07 E8 03 0F 05 0E 05 09 FF 00 3C 00"},
        {5, "0A 0C 07 E8 03 0F 05 0E 05 09 FF 00 3C 00", nullptr, nullptr, "Decode Error: DATETIME"},
        {5, "00", nullptr, nullptr, "Decode Error: DATETIME"},
        {6, "11 01", nullptr, nullptr, "Attribute Decode Error: DLMSExtendedRegister"},
    });
}

TEST(ExtendedRegister, SetFromTextAndScaling) {
    // Capture time text without weekday or seconds encodes those fields as FF, and they show as
    // "xx". Scaler_unit text is refused outright.
    RunSetCases(4, {
        {2, "500 W", 6, "500", "06 00 00 01 F4"},
        {4, "7", 17, "7", "11 07"},
        {5, "15.03.2024 14:05", 250, "15.03.2024 xx 14:05:xx", "09 0C 07 E8 03 0F FF 0E 05 FF FF 80 00 FF"},
        // A scaler_unit is never typed: the text is refused instead of dropped.
        {3, "* 10 W", 250, nullptr, nullptr, "Parse Error: SCALER_UNIT"},
    });
    SeparatorScope comma(U',');
    auto o = NewObject(4);
    // Here the value, attribute 2, is scaled by attribute 3, and attribute 4 is not scaled.
    EXPECT_EQ(o->GetScalerUnitAttribute(2), 3);
    EXPECT_EQ(o->GetScalerUnitAttribute(4), 0);
    o->SetScalerUnit(-1, 27);
    EXPECT_EQ(o->GetAttributeText(3), "* 0,1 W");
    EXPECT_EQ(o->ScaleText("1234", 2), "123,4 W");
    EXPECT_EQ(o->ScaleText("1234", 4), "1234");
    // Reset behaves as on the register: a fixed parameter whatever text is given.
    RunMethodCases(4, {
        {1, "x", nullptr, "01 0F 00", nullptr, "01 0F 00", nullptr, ""},
    });
}

TEST(DemandRegister, Attributes) {
    // Both date-time forms are accepted for attributes 6 and 7, and tag 19 re-encodes as an octet
    // string. Attribute 8 must be UINT32 and attribute 9 UINT16.
    RunAttrCases(5, {
        {2, "12 04 D2", "1234", nullptr},
        {3, "06 00 00 04 B0", "1200", nullptr},
        {4, "02 02 0F FF 16 1B", "* 0,1 W", nullptr},
        {5, "16 00", "0", nullptr},
        {6, "09 0C 07 E8 03 0F 05 0E 05 09 FF 00 3C 00", "15.03.2024 Fr 14:05:09 [W]", nullptr},
        {7, "19 07 E8 03 0F 05 0E 00 00 FF 00 3C 80", "15.03.2024 Fr 14:00:00 [S]",
         "09 0C 07 E8 03 0F 05 0E 00 00 FF 00 3C 80"},
        {8, "06 00 00 03 84", "900", nullptr},
        {8, "12 03 84", nullptr, nullptr, "Decode Error: UINT32"},
        {9, "12 00 0F", "15", nullptr},
        {9, "11 0F", nullptr, nullptr, "Decode Error: UINT16"},
        {10, "11 01", nullptr, nullptr, "Attribute Decode Error: DLMSDemandRegister"},
    });
}

TEST(DemandRegister, ScalingAndTexts) {
    SeparatorScope comma(U',');
    auto o = NewObject(5);
    // Attributes 2 and 3 are both scaled by attribute 4.
    EXPECT_EQ(o->GetScalerUnitAttribute(2), 4);
    EXPECT_EQ(o->GetScalerUnitAttribute(3), 4);
    EXPECT_EQ(o->GetScalerUnitAttribute(5), 0);
    o->SetScalerUnit(-1, 27);
    EXPECT_TRUE(o->IsAttributeValid(4));
    EXPECT_EQ(o->ScaleText("1234", 2), "123,4 W");
    // "1200" keeps its trailing zero after the point: "120,0 W".
    EXPECT_EQ(o->ScaleText("1200", 3), "120,0 W");
    EXPECT_EQ(o->ScaleText("1200", 5), "1200");
    // Unlike the extended register, attribute 2 here does not cut a trailing unit, so "500 W" is
    // refused, while surrounding spaces are still trimmed.
    RunSetCases(5, {
        {2, "500 W", 6, nullptr, nullptr, "'500 W' is not a valid integer value"},  // nothing is cut
        {2, " 500 ", 6, "500", "06 00 00 01 F4"},
        {8, "900", 250, "900", "06 00 00 03 84"},
        {9, "65536", 250, nullptr, nullptr, "Parse Error: UINT16"},
        {4, "W", 250, nullptr, nullptr, "Parse Error: SCALER_UNIT"},
    });
    // Methods 1 and 2 send the fixed "01 0F 00" whatever text is given. Method 2 refuses a
    // response with tag 11 in place of 0F.
    RunMethodCases(5, {
        {1, nullptr, nullptr, "01 0F 00", nullptr, "01 0F 00", nullptr, ""},
        {2, "5", nullptr, "01 0F 00", nullptr, "01 0F 00", nullptr, ""},
        {2, nullptr, nullptr, "01 0F 00", nullptr, "01 11 00", "Method Decode Error: DLMSDemandRegister", nullptr},
    });
    EXPECT_EQ(o->GetMethodParameterType(2), 15);
    EXPECT_EQ(o->GetMethodParameterType(3), 255);
}
