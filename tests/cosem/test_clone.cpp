// Copies of interface-class objects: Clone and AssignAttribute. A page's
// worker decodes into a copy and the window thread copies the attribute back,
// so a copy must carry every value, valid flag and error text, and never
// share a value with its original.

#include <gtest/gtest.h>

#include "Cosem_test_util.h"

namespace {

struct Filled {
    int16_t classId;
    int index;
    const char* bytes;  // hex of the attribute's value
};

// One value per kind of member: typed, untyped, record, scaler_unit and the
// two custom attributes (association object_list, PPP authentication).
const Filled kFilled[] = {
    {8, 2, "09 0C 07 E8 03 0F 05 0E 05 09 FF 00 3C 09"},
    {8, 3, "10 FF C4"},
    {1, 2, "02 02 11 05 12 00 07"},
    {3, 2, "06 00 00 30 39"},
    {3, 3, "02 02 0F FD 16 1E"},
    {7, 3, "01 01 02 04 12 00 08 09 06 00 00 01 00 00 FF 0F 02 12 00 00"},
    {15, 2, "01 01 02 04 12 00 03 11 00 09 06 01 00 01 08 00 FF 02 02 01 00 01 00"},
    {44, 5, "02 02 09 03 75 73 72 09 03 70 77 64"},
};

std::string Encoded(const TDLMSObject& o, int index) {
    TBytes out;
    o.EncodeAttribute(out, index);
    return ToHex(out);
}

}  // namespace

TEST(Clone, EveryClassCopiesNamesFlagsAndErrors) {
    RegisterInterfaceClasses();
    for (const TClassDef* def : InterfaceClasses()) {
        SCOPED_TRACE(def->name);
        auto o = NewObject(def->classId);
        const uint8_t ln[6] = {1, 2, 3, 4, 5, 6};
        o->SetLogicalNameBytes(ln);
        for (int i = 1; i <= o->GetAttributeCount(); ++i) o->SetAttributeError("a" + std::to_string(i), i);
        for (int i = 1; i <= o->GetMethodCount(); ++i) o->SetMethodError("m" + std::to_string(i), i);
        std::unique_ptr<TDLMSObject> c = o->Clone();
        ASSERT_TRUE(c);
        EXPECT_EQ(typeid(*c), typeid(*o));
        EXPECT_EQ(c->GetLogicalName().ToText(), "1-2:3.4.5*6");
        for (int i = 1; i <= o->GetAttributeCount(); ++i) {
            EXPECT_EQ(c->GetAttributeError(i), "a" + std::to_string(i));
            EXPECT_EQ(c->IsAttributeValid(i), o->IsAttributeValid(i));
            EXPECT_EQ(c->GetAttributeText(i), o->GetAttributeText(i));
        }
        for (int i = 1; i <= o->GetMethodCount(); ++i) {
            EXPECT_EQ(c->GetMethodError(i), "m" + std::to_string(i));
            EXPECT_EQ(c->GetMethodParameterText(i), o->GetMethodParameterText(i));
        }
    }
}

TEST(Clone, ValuesAreCopiedAndNotShared) {
    SeparatorScope comma(U',');
    for (const Filled& f : kFilled) {
        SCOPED_TRACE(std::to_string(f.classId) + "/" + std::to_string(f.index));
        auto o = NewObject(f.classId);
        const TBytes in = Hex(f.bytes);
        size_t pos = 0;
        ASSERT_EQ(ErrorOf([&] { o->DecodeAttribute(in, pos, f.index); }), kNoError);
        std::unique_ptr<TDLMSObject> c = o->Clone();
        EXPECT_TRUE(c->IsAttributeValid(f.index));
        EXPECT_EQ(c->GetAttributeText(f.index), o->GetAttributeText(f.index));
        EXPECT_EQ(Encoded(*c, f.index), Encoded(*o, f.index));
        EXPECT_EQ(c->GetScaler(), o->GetScaler());
        EXPECT_EQ(c->GetUnit(), o->GetUnit());

        // Decoding into the copy leaves the original as it was.
        const std::string before = o->GetAttributeText(f.index);
        const TBytes bad = {0x00, 0x00};
        pos = 0;
        ErrorOf([&] { c->DecodeAttribute(bad, pos, f.index); });
        EXPECT_EQ(o->GetAttributeText(f.index), before);
        EXPECT_TRUE(o->IsAttributeValid(f.index));

        // Copying the attribute back takes the copy's state.
        c->SetAttributeError("failed", f.index);
        o->AssignAttribute(*c, f.index);
        EXPECT_EQ(o->IsAttributeValid(f.index), c->IsAttributeValid(f.index));
        EXPECT_EQ(o->GetAttributeError(f.index), "failed");
    }
}

TEST(Clone, AssignAttributeCopiesOneAttributeOfTheSameClassOnly) {
    auto clock = NewObject(8);
    auto copy = clock->Clone();
    const TBytes zone = Hex("10 FF C4");
    size_t pos = 0;
    copy->DecodeAttribute(zone, pos, 3);
    const TBytes time = Hex("09 0C 07 E8 03 0F 05 0E 05 09 FF 00 3C 09");
    pos = 0;
    copy->DecodeAttribute(time, pos, 2);
    clock->AssignAttribute(*copy, 3);
    EXPECT_EQ(clock->GetAttributeText(3), "-60");
    EXPECT_FALSE(clock->IsAttributeValid(2)) << "only the attribute asked for";
    EXPECT_EQ(clock->GetAttributeText(2), " ");

    auto data = NewObject(1);
    EXPECT_EQ(ErrorOf([&] { clock->AssignAttribute(*data, 2); }), "Attribute Error: Assign Failed");
    EXPECT_EQ(ErrorOf([&] { clock->AssignAttribute(*copy, 0); }), "Attribute Error: Assign Failed");
    EXPECT_EQ(ErrorOf([&] { clock->AssignAttribute(*copy, 10); }), "Attribute Error: Assign Failed");
    EXPECT_EQ(ErrorOf([&] { clock->AssignMethodParameter(*data, 1); }), "Method Error: Assign Failed");
}

TEST(Clone, MethodParametersTravelWithTheCopy) {
    auto clock = NewObject(8);
    clock->SetMethodParameterText("30", 1);  // adjust_to_quarter takes a fixed zero: the text is not used
    auto sdt = NewObject(11);                 // special days table: delete takes a long-unsigned index
    sdt->SetMethodParameterText("7", 2);
    auto c = sdt->Clone();
    EXPECT_EQ(c->GetMethodParameterText(2), "7");
    TBytes a, b;
    sdt->EncodeMethodParameters(a, 2);
    c->EncodeMethodParameters(b, 2);
    EXPECT_EQ(ToHex(a), ToHex(b));
}

TEST(Clone, MarkAttributeSetMakesAnEditedValueSendable) {
    auto data = NewObject(1);
    EXPECT_FALSE(data->IsAttributeValid(2));
    TDLMSDataType* value = AttributeAs<TDLMSDataType>(data->GetAttributeValue(2));
    ASSERT_NE(value, nullptr);
    size_t pos = 0;
    const TBytes u16 = Hex("12 00 07");
    value->Decode(u16, pos);
    data->MarkAttributeSet(2);
    EXPECT_TRUE(data->IsAttributeValid(2));
    EXPECT_EQ(Encoded(*data, 2), "12 00 07");
}
