// The COSEM object base, the error record and the object factory.

#include <gtest/gtest.h>

#include <functional>

#include "Dlms_factory.h"
#include "Dlmsobject.h"
#include "Model_test_util.h"

namespace {

// A class built on the base the way the interface classes are: the data class
// (class id 1) with one untyped value.
class TTestData : public TDLMSObject {
public:
    // Class id 1 makes the base take the Data class's name and its count of two attributes from
    // the name tables.
    TTestData() : TDLMSObject(1) {}

    // Value has no fixed type. Its TypeTag comes from decoding or from SetAttributeText; until
    // then it is dtDontCare and encodes as the single byte FF.
    TDLMSDataType Value;

    // The base call comes first. As the ErrorRecord cases show, it clears the valid flag of an
    // index in range and throws an error record's text, so the member is decoded only when no
    // record is present. The flag is set only after the member decode returns, so a throw leaves
    // the attribute unread.
    void DecodeAttribute(TByteView data, size_t& pos, int index) override {
        TDLMSObject::DecodeAttribute(data, pos, index);
        switch (index) {
        case 1: logicalName_.Decode(data, pos); break;
        case 2: Value.Decode(data, pos); break;
        default: throw Exception("Attribute Decode Error: DLMSData");
        }
        SetAttributeValid(index, true);
    }
    // The base call rejects indexes outside 1..2 with "Encode Failed". Every other index except 1
    // encodes Value.
    void EncodeAttribute(TBytes& out, int index) const override {
        TDLMSObject::EncodeAttribute(out, index);
        if (index == 1)
            logicalName_.Encode(out);
        else
            Value.Encode(out);
    }
    // Attribute 2 reports whatever tag Value holds at the moment, so the reported type follows the
    // last decode or text set.
    int32_t GetAttributeType(int index) const override {
        return index == 1 ? dtOctetString : index == 2 ? Value.TypeTag : dtDontCare;
    }
    // Index 2 hands out a pointer to Value so a caller can change it in place. Other indexes fall
    // to the base, which gives the logical name for 1 and an empty variant past the count.
    TAttributeValue GetAttributeValue(int index) override {
        if (index == 2) return &Value;
        return TDLMSObject::GetAttributeValue(index);
    }
    std::string GetAttributeText(int index) const override {
        // The base throws "Get Failed" for bad indexes. A non-empty base text is returned instead
        // of the member's own text.
        std::string base = TDLMSObject::GetAttributeText(index);
        if (!base.empty()) return base;
        return index == 1 ? logicalName_.ToText() : Value.ToText();
    }
    // Tag dtError (250) keeps Value's current tag, and any other tag replaces it before parsing.
    // So "300" with dtUInt16 encodes as 12 01 2C. The flag is set only after the parse succeeds.
    void SetAttributeText(const std::string& text, int index, int32_t tag) override {
        TDLMSObject::SetAttributeText(text, index, tag);
        if (index == 1) {
            logicalName_.FromText(text);
        } else {
            if (tag != dtError) Value.TypeTag = tag;
            Value.FromText(text);
        }
        SetAttributeValid(index, true);
    }
};

// A maker function of the kind RegisterDLMSClass takes, used to register TTestData for class 1.
std::unique_ptr<TDLMSObject> NewTestData() { return std::make_unique<TTestData>(); }

// ------------------------------------------------------------------ base contract

TEST(ObjectBase, NewObject) {
    TTestData d;
    EXPECT_EQ(d.GetClassId(), 1);
    EXPECT_EQ(d.GetClassName(), "Data");
    EXPECT_EQ(d.GetAttributeCount(), 2);
    EXPECT_EQ(d.GetMethodCount(), 0);
    EXPECT_EQ(d.GetAttributeText(1), "0-0:0.0.0*0");
    // An unread value prints as a single space.
    EXPECT_EQ(d.GetAttributeText(2), " ");  // not read
    EXPECT_EQ(ErrorOf([&] { d.GetAttributeText(3); }), "Attribute Error: Get Failed");
    EXPECT_EQ(d.GetAttributeName(1), "logical_name");
    EXPECT_EQ(d.GetAttributeName(2), "value");
    EXPECT_EQ(d.GetAttributeName(0), "");
    EXPECT_EQ(d.GetAttributeName(3), "");
    EXPECT_EQ(d.GetAttributeType(2), dtDontCare);
    TBytes out;
    d.EncodeAttribute(out, 2);
    EXPECT_EQ(ToHex(out), "FF");  // a value never read
    EXPECT_GT(d.GetMemorySize(), 0);
}

// Each accessor is called on the bare base for the register class with 0, -1 and count+1, each of
// which must throw its own message, and with every valid index, which must not throw. The
// undefined class has no attributes or methods, so index 1 already fails there.
TEST(ObjectBase, IndexChecks) {
    struct Case {
        const char* what;
        std::function<void(TDLMSObject&, int)> call;
        const char* message;
    };
    const Case cases[] = {
        {"GetAttributeText", [](TDLMSObject& o, int i) { o.GetAttributeText(i); }, "Attribute Error: Get Failed"},
        {"GetAttributeError", [](TDLMSObject& o, int i) { o.GetAttributeError(i); }, "Attribute Error: GetError Failed"},
        {"SetAttributeText", [](TDLMSObject& o, int i) { o.SetAttributeText("1", i, dtError); }, "Attribute Error: Set Failed"},
        {"SetAttributeError", [](TDLMSObject& o, int i) { o.SetAttributeError("x", i); }, "Attribute Error: SetError Failed"},
        {"EncodeAttribute", [](TDLMSObject& o, int i) { TBytes b; o.EncodeAttribute(b, i); }, "Attribute Error: Encode Failed"},
        {"EncodeMethodParameters", [](TDLMSObject& o, int i) { TBytes b; o.EncodeMethodParameters(b, i); }, "Method Error: Encode Failed"},
        {"GetMethodParameterText", [](TDLMSObject& o, int i) { o.GetMethodParameterText(i); }, "Method Error: Get Failed"},
        {"GetMethodError", [](TDLMSObject& o, int i) { o.GetMethodError(i); }, "Method Error: GetError Failed"},
        {"SetMethodParameterText", [](TDLMSObject& o, int i) { o.SetMethodParameterText("1", i); }, "Method Error: Set Failed"},
        {"SetMethodError", [](TDLMSObject& o, int i) { o.SetMethodError("x", i); }, "Method Error: SetError Failed"},
    };
    // A register (3 attributes, 1 method) as the base alone, and the undefined class.
    TDLMSObject reg(3);
    TDLMSUndefined undefined;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A case counts as a method call when its name contains "Method"; that choice decides
        // which count sets the valid range.
        const bool method = std::string(c.what).find("Method") != std::string::npos;
        const int count = method ? reg.GetMethodCount() : reg.GetAttributeCount();
        for (int bad : {0, -1, count + 1}) EXPECT_EQ(ErrorOf([&] { c.call(reg, bad); }), c.message) << bad;
        for (int good = 1; good <= count; ++good) EXPECT_EQ(ErrorOf([&] { c.call(reg, good); }), "(no exception)");
        EXPECT_EQ(ErrorOf([&] { c.call(undefined, 1); }), c.message);
    }
    EXPECT_EQ(reg.GetMethodName(1), "reset");
    EXPECT_EQ(reg.GetMethodName(2), "");
    EXPECT_EQ(reg.GetMethodParameterType(1), dtDontCare);
    // The bare base reports no scaler-unit attribute (0) and defaults of 1 and 0, so ScaleText
    // returns the value unchanged.
    EXPECT_EQ(reg.GetScalerUnitAttribute(2), 0);
    EXPECT_EQ(reg.GetScaler(), 1);
    EXPECT_EQ(reg.GetUnit(), 0);
    EXPECT_EQ(reg.GetUnitText(), "");
    EXPECT_EQ(reg.ScaleText("123", 2), "123");
}

TEST(ObjectBase, ErrorTexts) {
    TDLMSObject reg(3);
    // Error texts are kept per index. An attribute never given one reads as the empty string.
    reg.SetAttributeError("Response error: Incorrect", 2);
    reg.SetMethodError("done", 1);
    EXPECT_EQ(reg.GetAttributeError(2), "Response error: Incorrect");
    EXPECT_EQ(reg.GetAttributeError(3), "");
    EXPECT_EQ(reg.GetMethodError(1), "done");
}

TEST(ObjectBase, DecodeSetAndValidFlags) {
    TTestData d;
    // This is an octet string of length 3 holding "ABC". The cut copy below claims 3 bytes but
    // carries only one.
    TBytes good = Hex("09 03 41 42 43");
    size_t pos = 0;
    d.DecodeAttribute(good, pos, 2);
    EXPECT_TRUE(d.IsAttributeValid(2));
    EXPECT_EQ(d.GetAttributeText(2), "ABC");
    // A failed decode marks the attribute unread again.
    TBytes cut = Hex("09 03 41");
    pos = 0;
    EXPECT_EQ(ErrorOf([&] { d.DecodeAttribute(cut, pos, 2); }), "Decode Error: OCTET_STRING");
    EXPECT_FALSE(d.IsAttributeValid(2));
    EXPECT_EQ(d.GetAttributeText(2), " ");

    // Setting from text: 250 keeps the value's tag; another tag replaces it first.
    d.SetAttributeText("12", 2, dtError);  // the octet string the value still is
    EXPECT_EQ(d.GetAttributeText(2), "12");
    EXPECT_EQ(d.GetAttributeType(2), dtOctetString);
    // A fresh object's Value is still dtDontCare, so keeping its tag with dtError fails with
    // "Parse Error: DONTCARE" and leaves the attribute unread. Giving dtUInt8 instead makes "12"
    // encode as 11 0C.
    TTestData fresh;
    EXPECT_EQ(ErrorOf([&] { fresh.SetAttributeText("12", 2, dtError); }), "Parse Error: DONTCARE");
    EXPECT_FALSE(fresh.IsAttributeValid(2));
    fresh.SetAttributeText("12", 2, dtUInt8);
    EXPECT_TRUE(fresh.IsAttributeValid(2));
    TBytes out;
    fresh.EncodeAttribute(out, 2);
    EXPECT_EQ(ToHex(out), "11 0C");
    fresh.SetAttributeText("300", 2, dtUInt16);
    out.clear();
    fresh.EncodeAttribute(out, 2);
    EXPECT_EQ(ToHex(out), "12 01 2C");

    // For attribute 1 the tag is ignored and the text is parsed as a logical name.
    fresh.SetAttributeText("1-0:1.8.0*255", 1, dtError);
    EXPECT_EQ(fresh.GetAttributeText(1), "1-0:1.8.0*255");
}

TEST(ObjectBase, AttributeValuesAreTyped) {
    TTestData d;
    d.SetLogicalNameText("0.0.96.1.0.255");
    // GetAttributeValue returns a variant. AttributeAs gives a typed pointer when the variant
    // holds that type and null otherwise.
    TAttributeValue ln = d.GetAttributeValue(1);
    ASSERT_NE(AttributeAs<TLogicalName>(ln), nullptr);
    EXPECT_EQ(AttributeAs<TLogicalName>(ln)->ToText(), "0-0:96.1.0*255");
    EXPECT_EQ(AttributeAs<TDLMSDataType>(ln), nullptr);

    TAttributeValue v = d.GetAttributeValue(2);
    ASSERT_NE(AttributeAs<TDLMSDataType>(v), nullptr);
    // Assigning through the pointer changes the object itself, so the next encode writes 12 00 07.
    AttributeAs<TDLMSDataType>(v)->Assign(TDLMSDataType::Unsigned(dtUInt16, 7));
    TBytes out;
    d.EncodeAttribute(out, 2);
    EXPECT_EQ(ToHex(out), "12 00 07");

    EXPECT_TRUE(std::holds_alternative<std::monostate>(d.GetAttributeValue(3)));
    TDLMSUndefined u;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(u.GetAttributeValue(1)));
}

TEST(ObjectBase, LogicalNameSetters) {
    // The undefined class has no attribute table, yet the logical-name setters still work on its
    // stored name.
    TDLMSUndefined u;  // no attribute table, but a logical name
    u.SetLogicalNameText("1-0:99.1.0*255");
    EXPECT_EQ(u.GetLogicalName().ToText(), "1-0:99.1.0*255");
    const uint8_t b[6] = {0, 0, 1, 0, 0, 255};
    u.SetLogicalNameBytes(b);
    EXPECT_EQ(u.GetLogicalName().ToText(), "0-0:1.0.0*255");
    // SetLogicalName returns a reference to the object's own name, not to the argument. The failed
    // text parse below leaves that name as it was.
    TLogicalName& own = u.SetLogicalName(TLogicalName(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(&own, &u.GetLogicalName());
    EXPECT_EQ(own.ToText(), "1-2:3.4.5*6");
    EXPECT_EQ(ErrorOf([&] { u.SetLogicalNameText("1.2.3"); }), "Parse Error: LOGICAL_NAME");
    EXPECT_EQ(own.ToText(), "1-2:3.4.5*6");
}

// ------------------------------------------------------------------ error record

TEST(ErrorRecord, Decoding) {
    struct Case {
        const char* data;
        const char* message;  // "" : no exception
        size_t pos;
    };
    // A record is tag FA, a count of UTF-16 code units, then big-endian units: 3 units 0041 0042
    // 0043 give "ABC" in 8 bytes. A surrogate pair D83D DE00 becomes U+1F600, and a lone high
    // surrogate becomes U+FFFD. NUL units are dropped. A count of 0, or units that are all NUL, is
    // rejected, and so is data shorter than the count.
    const Case cases[] = {
        {"FA 03 00 41 00 42 00 43", "ABC", 8},
        {"FA 03 00 41", "Decode Error: MY_ERROR", 2},
        {"FA", "Decode Error: MY_ERROR", 1},
        {"FA 00", "Decode Error: MY_ERROR", 2},  // an empty text would read as the user's stop
        {"FA 01 04 1F", "\u041F", 4},
        {"FA 02 D8 3D DE 00", "\U0001F600", 6},
        {"FA 01 D8 3D", "\uFFFD", 4},
        // Found by fuzzing: a NUL code unit first cut the message to nothing,
        // which reads as the user's stop.
        {"FA 03 00 00 1B 3E 40 2D", "\u1B3E\u402D", 8},
        {"FA 02 00 00 00 00", "Decode Error: MY_ERROR", 6},
        {"09 00", "", 0},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        TBytes in = Hex(c.data);
        // The record is read before the index is checked, so indexes 0 and 5 raise the record's
        // text too. Only index 2, which is in range, loses its valid flag.
        for (int index : {2, 0, 5}) {
            TTestData d;
            // Decoding 11 01 first makes attribute 2 valid, so the check can see whether the
            // failed decode cleared it.
            TBytes good = Hex("11 01");
            size_t pos = 0;
            d.DecodeAttribute(good, pos, 2);
            pos = 0;
            std::string result = ErrorOf([&] { d.DecodeAttribute(in, pos, index); });
            if (*c.message) {
                EXPECT_EQ(result, c.message);
                EXPECT_EQ(pos, c.pos);
                // The base cleared the flag of a valid index before the record.
                EXPECT_EQ(d.IsAttributeValid(2), index != 2);
            }
        }
        // Method results take the same path. Input that is not a record, such as "09 00" or
        // nothing at all, returns without reading, leaving pos at 0.
        TDLMSObject reg(3);
        size_t pos = 0;
        std::string result = ErrorOf([&] { reg.DecodeMethodResult(in, pos, 1); });
        EXPECT_EQ(result, *c.message ? c.message : "(no exception)");
        EXPECT_EQ(pos, c.pos);
    }
}

TEST(ErrorRecord, AppendAndReadBack) {
    const std::string messages[] = {
        "Port error: Read timeout",
        "Ошибка ответа: Неверно",
        std::string(300, 'x'),
        std::string(254, 'x') + "\U0001F600",  // a surrogate pair across the cut is dropped whole
    };
    // The record is appended after the AA byte, so its tag sits at out[1]. Reading from 1 must
    // consume the whole rest of the buffer.
    for (const auto& m : messages) {
        TBytes out = Hex("AA");
        AppendErrorRecord(out, m);
        EXPECT_EQ(out[1], kErrorRecordTag);
        size_t pos = 1;
        std::string read = ErrorOf([&] { DecodeErrorRecord(out, pos); });
        EXPECT_EQ(pos, out.size());
        // Text longer than 255 code units is cut to 255, so 300 x's read back as 255. A surrogate
        // pair that would straddle the cut is dropped whole, leaving 254 x's.
        if (m.size() <= 255 && m.find("\U0001F600") == std::string::npos)
            EXPECT_EQ(read, m);
        else
            EXPECT_EQ(read, std::string(m.size() == 300 ? 255 : 254, 'x'));
    }
}

// ------------------------------------------------------------------ factory

TEST(ObjectFactory, UnknownIdsGiveTheUndefinedClass) {
    // With nothing registered, every id gives the undefined class, including 1 and 3, which have
    // name-table entries. Its class id is -1 and it has no attributes or methods.
    for (int id : {0, 1, 2, 3, 10, 30, 75, -1, 32767}) {
        SCOPED_TRACE(id);
        std::unique_ptr<TDLMSObject> o = CreateDLMSObject(static_cast<int16_t>(id));
        ASSERT_NE(o, nullptr);
        EXPECT_NE(dynamic_cast<TDLMSUndefined*>(o.get()), nullptr);
        EXPECT_EQ(o->GetClassId(), -1);
        EXPECT_EQ(o->GetClassName(), "Undefined");
        EXPECT_EQ(o->GetAttributeCount(), 0);
        EXPECT_EQ(o->GetMethodCount(), 0);
        EXPECT_EQ(ErrorOf([&] { o->GetAttributeText(1); }), "Attribute Error: Get Failed");
        EXPECT_EQ(o->GetLogicalName().ToText(), "0-0:0.0.0*0");
        // The base decoders read nothing and raise only an error record's text.
        TBytes in = Hex("11 01");
        size_t pos = 0;
        o->DecodeAttribute(in, pos, 2);
        EXPECT_EQ(pos, 0u);
    }
}

TEST(ObjectFactory, RegisteredClassesAreMade) {
    EXPECT_FALSE(IsDLMSClassRegistered(1));
    // Passing nullptr unregisters the maker. Id 1 then falls back to the undefined class, and the
    // registry is left as the test found it.
    RegisterDLMSClass(1, &NewTestData);
    EXPECT_TRUE(IsDLMSClassRegistered(1));
    auto o = CreateDLMSObject(1);
    EXPECT_NE(dynamic_cast<TTestData*>(o.get()), nullptr);
    EXPECT_EQ(o->GetClassId(), 1);
    EXPECT_EQ(o->GetAttributeCount(), 2);
    EXPECT_NE(dynamic_cast<TDLMSUndefined*>(CreateDLMSObject(3).get()), nullptr);
    RegisterDLMSClass(1, nullptr);
    EXPECT_FALSE(IsDLMSClassRegistered(1));
    EXPECT_NE(dynamic_cast<TDLMSUndefined*>(CreateDLMSObject(1).get()), nullptr);
}

// TTestSchedule adds nothing of its own. Class id 10 alone gives it the name "Schedule" and zero
// attributes from the tables.
class TTestSchedule : public TDLMSObject {
public:
    TTestSchedule() : TDLMSObject(10) {}
};

TEST(ObjectFactory, Registrar) {
    { TDLMSClassRegistrar<TTestSchedule> registrar(10); }
    auto o = CreateDLMSObject(10);
    EXPECT_NE(dynamic_cast<TTestSchedule*>(o.get()), nullptr);
    EXPECT_EQ(o->GetClassId(), 10);
    EXPECT_EQ(o->GetAttributeCount(), 0);
    EXPECT_EQ(o->GetClassName(), "Schedule");
    RegisterDLMSClass(10, nullptr);
}

}  // namespace
