// The parts of the engine that the classes of this layer use little: custom
// attributes handled by hooks, tag tests with a class's own text, fixed
// parameters whose read-back value may vary, and record parameters.

#include <gtest/gtest.h>

#include "Cosem_test_util.h"

namespace {

const char* const kPairNames[] = {"a", "b"};
constexpr TElementDef kPairElements[] = {ElemOnly(17), ElemOnly(17)};
const TRecordDef kPair{70, 2, "PairStruct", "Pair", kPairNames, 2, kPairElements};

// Shaped like the IPv4 setup (10 attributes, 3 methods), so the class
// descriptions of class_id 42 name its attributes.
constexpr TAttributeDef kAttributes[] = {
    AttrCustom(1),                                                           // 2: a list of its own
    AttrOnly(6),                                                             // 3
    AttrRecord(kPair),                                                       // 4
    AttrUntyped(kTypeArgSetsTag, {4, 6, 9, 10, 12, 17, 18, 21}, "STATUS_WORD"),  // 5
    WithTagError(AttrTyped(10, {9, 10}), "DLMSTestSetup"),                   // 6
    AttrOnly(6),
    AttrOnly(6),
    AttrOnly(3),
    AttrOnly(6),
};
constexpr TMethodDef kMethods[] = {
    MethodMember(6, {6}),
    MethodFixed(17, true),
    MethodRecord(kPair, {2}),
};

std::unique_ptr<TDLMSObject> Create();
const TClassDef kTestClass{42, "DLMSTestSetup", 'C', kAttributes, CountWithLogicalName(kAttributes),
                           kMethods, CountOf(kMethods), Create};

// Attribute 2 holds the number of entries of an array of unsigned values.
class TDLMSTestSetup : public TDLMSInterfaceClass {
public:
    TDLMSTestSetup() : TDLMSInterfaceClass(kTestClass) {}
    TDLMSDataType list;

protected:
    void DecodeCustom(TByteView bytes, size_t& pos, int) override {
        TDLMSDataType incoming;
        incoming.Decode(bytes, pos);
        if (incoming.TypeTag != 1) throw Exception("Decode Error: ARRAY");
        list = incoming;  // replaced only when the whole list decoded
    }
    void EncodeCustom(TBytes& bytes, int) const override { list.Encode(bytes); }
    std::string CustomText(int) const override { return std::to_string(list.Items.size()) + " entries"; }
    void SetCustomText(const std::string&, int) override { throw Exception("Parse Error: ARRAY"); }
    TAttributeValue CustomValue(int) override { return &list; }
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSTestSetup>(); }

}  // namespace

TEST(EngineHooks, CustomAttribute) {
    TDLMSTestSetup o;
    EXPECT_EQ(o.GetAttributeName(2), "DL_reference");
    EXPECT_EQ(o.GetAttributeType(2), 1);
    EXPECT_EQ(o.GetAttributeText(2), " ");
    const TBytes in = Hex("01 02 11 01 11 02");
    size_t pos = 0;
    o.DecodeAttribute(in, pos, 2);
    EXPECT_TRUE(o.IsAttributeValid(2));
    EXPECT_EQ(o.GetAttributeText(2), "2 entries");
    EXPECT_EQ(AttributeAs<TDLMSDataType>(o.GetAttributeValue(2)), &o.list);
    TBytes out;
    o.EncodeAttribute(out, 2);
    EXPECT_EQ(ToHex(out), "01 02 11 01 11 02");
    // A dropped text is refused, never marked read.
    EXPECT_EQ(ErrorOf([&] { o.SetAttributeText("x", 2, 250); }), "Parse Error: ARRAY");
    const TBytes bad = Hex("02 00");
    pos = 0;
    EXPECT_EQ(ErrorOf([&] { o.DecodeAttribute(bad, pos, 2); }), "Decode Error: ARRAY");
    EXPECT_FALSE(o.IsAttributeValid(2));
    EXPECT_EQ(o.list.Items.size(), 2u);
}

TEST(EngineHooks, TagTestsWithTheirOwnTexts) {
    RegisterDLMSClass(42, kTestClass.create);
    RunAttrCases(42, {
        {5, "04 08 A5", "10100101", nullptr},
        {5, "12 00 05", "5", nullptr},
        {5, "05 00 00 00 05", nullptr, nullptr, "Decode Error: STATUS_WORD"},
        {5, "", nullptr, nullptr, "Decode Error: STATUS_WORD"},
        {6, "09 03 41 42 43", "ABC", "0A 03 41 42 43"},
        {6, "00", nullptr, nullptr, "Decode Error: DLMSTestSetup"},
        {4, "02 02 11 01 11 02", "{1, 2}", nullptr},
    });
    RunMethodCases(42, {
        {1, "258", nullptr, "01 06 00 00 01 02", nullptr, "01 06 00 00 00 07", nullptr, "7"},
        {1, nullptr, nullptr, "01 06 00 00 00 00", nullptr, "01 12 00 07", "Method Decode Error: DLMSTestSetup", nullptr},
        {2, "x", nullptr, "01 11 00", nullptr, "01 11 02", nullptr, ""},
        {2, nullptr, nullptr, "01 11 00", nullptr, "01 12 00 02", "Method Decode Error: DLMSTestSetup", nullptr},
        {2, nullptr, nullptr, "01 11 00", nullptr, "01 11", "Method Decode Error: DLMSTestSetup", nullptr},
        // A record parameter is never sent empty; a result fills it.
        {3, nullptr, nullptr, nullptr, "Method Encode Error: DLMSTestSetup", "01 02 02 11 01 11 02", nullptr, "{1, 2}"},
        {3, "x", "Parse Error: STRUCTURE", nullptr, "Method Encode Error: DLMSTestSetup", "00",
         "Method Decode Error: DLMSTestSetup", nullptr},
    });
    auto o = CreateDLMSObject(42);
    const TBytes result = Hex("01 02 02 11 03 11 04");
    size_t pos = 0;
    o->DecodeMethodResult(result, pos, 3);
    TBytes out;
    o->EncodeMethodParameters(out, 3);
    EXPECT_EQ(ToHex(out), "01 02 02 11 03 11 04");
    EXPECT_EQ(o->GetMethodParameterType(1), 6);
    EXPECT_EQ(o->GetMethodParameterType(2), 17);
    EXPECT_EQ(o->GetMethodParameterType(3), 2);
    RegisterDLMSClass(42, nullptr);
}
