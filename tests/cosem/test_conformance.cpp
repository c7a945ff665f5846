// The base contract, checked for every class_id the factory may be asked for:
// the class made, its tables against the class descriptions, the index checks,
// the error record, the unread marker, the logical name and the error texts.

#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

#include "Cosem_classes.h"
#include "Cosem_test_util.h"
#include "Dlms_names.h"

namespace {

// The 43 class ids that the program models.
const std::set<int> kModelled = {1,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                 27, 28, 29, 40, 41, 42, 43, 44, 45, 46, 47, 48, 61, 63, 64, 65, 70, 71, 72, 73, 74};

// Every id from -2 to 80, plus a few far values including both int16 limits. All of them fit the
// int16_t cast used by the tests.
std::vector<int> AllIds() {
    std::vector<int> ids;
    for (int id = -2; id <= 80; ++id) ids.push_back(id);
    for (int id : {100, 255, 1000, 32767, -32768}) ids.push_back(id);
    return ids;
}

}  // namespace

// Checks each registry row against the class description for its id. Group A means no attributes,
// group D means exactly ids 3 to 5, group B rows have no methods and group C rows have at least
// one.
TEST(Conformance, RegistryRowsMatchTheClassDescriptions) {
    std::set<int> seen;
    for (const TClassDef* def : InterfaceClasses()) {
        SCOPED_TRACE(def->name);
        // set::insert reports false for a repeated key, so a second row for the same id fails
        // here.
        EXPECT_TRUE(seen.insert(def->classId).second) << "one row per class_id";
        EXPECT_TRUE(kModelled.count(def->classId)) << "only modelled class ids are registered";
        const TClassDescription& d = GetClassDescription(def->classId);
        EXPECT_EQ(def->attributeCount, d.AttributeCount);
        EXPECT_EQ(def->methodCount, d.MethodCount);
        EXPECT_EQ(def->group == 'A', d.AttributeCount == 0);
        EXPECT_EQ(def->group == 'D', def->classId >= 3 && def->classId <= 5);
        if (def->group == 'B') {
            EXPECT_EQ(def->methodCount, 0);
        }
        if (def->group == 'C') {
            EXPECT_GT(def->methodCount, 0);
        }
        // rfind with start 0 matches only at the front, so this checks that the name starts with
        // DLMS.
        EXPECT_EQ(std::string(def->name).rfind("DLMS", 0), 0u) << "error texts name the class as DLMS...";
        ASSERT_NE(def->create, nullptr);
        // The error texts name the C++ class: "Attribute Decode Error: DLMSClock" for TDLMSClock.
        auto o = def->create();
        // typeid names are implementation-defined and may be mangled, so only the tail is compared
        // with "T" plus the registry name.
        const std::string type = typeid(*o).name();
        const std::string cppName = std::string("T") + def->name;
        EXPECT_EQ(type.substr(type.size() - cppName.size()), cppName);
    }
}

// Every id must yield an object. Ids absent from the registry yield TDLMSUndefined, reporting
// class id -1 and the name "Undefined".
TEST(Conformance, EveryClassIdYieldsItsClassOrTheUndefinedClass) {
    RegisterInterfaceClasses();
    // Registering twice must be harmless; the later checks would see duplicate or changed rows
    // otherwise.
    RegisterInterfaceClasses();  // a second call changes nothing
    for (int id : AllIds()) {
        SCOPED_TRACE(id);
        const auto classId = static_cast<int16_t>(id);
        auto o = CreateDLMSObject(classId);
        ASSERT_NE(o, nullptr);
        const TClassDef* def = FindInterfaceClass(classId);
        if (def == nullptr) {
            EXPECT_NE(dynamic_cast<TDLMSUndefined*>(o.get()), nullptr);
            EXPECT_EQ(o->GetClassId(), -1);
            EXPECT_EQ(o->GetClassName(), "Undefined");
            continue;
        }
        EXPECT_EQ(o->GetClassId(), classId);
        EXPECT_EQ(o->GetClassName(), GetClassName(classId));
        EXPECT_EQ(o->GetAttributeCount(), GetAttributeCount(classId));
        EXPECT_EQ(o->GetMethodCount(), GetMethodCount(classId));
        // The loop runs from 0 to count+1 so that both out-of-range ends must match what the name
        // tables return for them.
        for (int i = 0; i <= o->GetAttributeCount() + 1; ++i) {
            EXPECT_EQ(o->GetAttributeName(i), GetAttributeName(classId, static_cast<int16_t>(i)));
        }
        for (int m = 0; m <= o->GetMethodCount() + 1; ++m) {
            EXPECT_EQ(o->GetMethodName(m), GetMethodName(classId, static_cast<int16_t>(m)));
        }
    }
}

TEST(Conformance, EveryModelledClassIdHasItsOwnClass) {
    RegisterInterfaceClasses();
    for (int id : kModelled) {
        SCOPED_TRACE(id);
        const auto classId = static_cast<int16_t>(id);
        ASSERT_NE(FindInterfaceClass(classId), nullptr);
        auto o = CreateDLMSObject(classId);
        EXPECT_EQ(dynamic_cast<TDLMSUndefined*>(o.get()), nullptr);
        EXPECT_EQ(o->GetClassId(), classId);
    }
    // Together with the uniqueness and membership checks above, equal sizes mean the registry
    // holds exactly the 43 modelled ids.
    EXPECT_EQ(InterfaceClasses().size(), kModelled.size());
}

// Every modelled class, whatever its group.
class ClassContract : public testing::TestWithParam<const TClassDef*> {};

TEST_P(ClassContract, NewObjectAndIndexChecks) {
    const TClassDef& def = *GetParam();
    auto o = def.create();
    const int n = o->GetAttributeCount();
    const int m = o->GetMethodCount();
    const bool groupA = def.group == 'A';
    const std::string name = def.name;

    // A new object: attribute 2..n unread, the logical name shown at once.
    for (int i = 2; i <= n; ++i) EXPECT_EQ(o->GetAttributeText(i), " ") << i;
    // Group A classes have no attributes, so index 1 is out of range for them; the LogicalName
    // test expects Get Failed there.
    if (!groupA) {
        EXPECT_EQ(o->GetAttributeText(1), "0-0:0.0.0*0");
    }

    // Indexes outside the tables: the base's texts, before the class's own.
    for (int bad : {0, -1, n + 1}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ErrorOf([&] { o->GetAttributeText(bad); }), "Attribute Error: Get Failed");
        EXPECT_EQ(ErrorOf([&] { o->SetAttributeText("1", bad, 250); }), "Attribute Error: Set Failed");
        TBytes out;
        EXPECT_EQ(ErrorOf([&] { o->EncodeAttribute(out, bad); }), "Attribute Error: Encode Failed");
        // A refused encode must not leave partial bytes in the output.
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(ErrorOf([&] { o->GetAttributeError(bad); }), "Attribute Error: GetError Failed");
        EXPECT_EQ(ErrorOf([&] { o->SetAttributeError("x", bad); }), "Attribute Error: SetError Failed");
        // Out of range, the type is 255, the value is an empty variant and the name is empty, with
        // no exception.
        EXPECT_EQ(o->GetAttributeType(bad), 255);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(o->GetAttributeValue(bad)));
        EXPECT_EQ(o->GetAttributeName(bad), "");
        // Decoding has no index check in the base: the class raises its own text.
        const TBytes in = Hex("11 01");
        size_t pos = 0;
        EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(in, pos, bad); }),
                  groupA ? kNoError : "Attribute Decode Error: " + name);
        EXPECT_EQ(pos, 0u);
    }
    for (int bad : {0, -1, m + 1}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ErrorOf([&] { o->GetMethodParameterText(bad); }), "Method Error: Get Failed");
        EXPECT_EQ(ErrorOf([&] { o->SetMethodParameterText("1", bad); }), "Method Error: Set Failed");
        TBytes out;
        EXPECT_EQ(ErrorOf([&] { o->EncodeMethodParameters(out, bad); }), "Method Error: Encode Failed");
        EXPECT_EQ(ErrorOf([&] { o->GetMethodError(bad); }), "Method Error: GetError Failed");
        EXPECT_EQ(ErrorOf([&] { o->SetMethodError("x", bad); }), "Method Error: SetError Failed");
        EXPECT_EQ(o->GetMethodParameterType(bad), 255);
        const TBytes in = Hex("01 0F 00");
        size_t pos = 0;
        // Classes with no methods raise nothing for any method index, like group A.
        EXPECT_EQ(ErrorOf([&] { o->DecodeMethodResult(in, pos, bad); }),
                  groupA || def.methodCount == 0 ? kNoError : "Method Decode Error: " + name);
    }

    // The stored error texts.
    for (int i = 1; i <= n; ++i) {
        o->SetAttributeError("read failed " + std::to_string(i), i);
        EXPECT_EQ(o->GetAttributeError(i), "read failed " + std::to_string(i));
    }
    for (int k = 1; k <= m; ++k) {
        o->SetMethodError("refused", k);
        EXPECT_EQ(o->GetMethodError(k), "refused");
    }

    // The model's scaler_unit rule names the attribute the class's objects
    // take their scaler and unit from, and only for the register family.
    const int scalerUnit = ScalerUnitAttribute(def.classId);
    EXPECT_EQ(HasScalerUnit(def.classId), def.group == 'D');
    for (int i = 0; i <= n + 1; ++i) {
        const int by = o->GetScalerUnitAttribute(i);
        // Each attribute reports either no scaler_unit source or the one attribute the model
        // names.
        EXPECT_TRUE(by == 0 || by == scalerUnit) << i;
    }
    if (scalerUnit != 0) {
        EXPECT_EQ(o->GetScalerUnitAttribute(2), scalerUnit);
    }

    // The scaler and unit operations: only the register family has a scaler_unit.
    if (def.group != 'D') {
        for (int i = 0; i <= n + 1; ++i) EXPECT_EQ(o->GetScalerUnitAttribute(i), 0);
        EXPECT_EQ(o->GetScaler(), 1);
        EXPECT_EQ(o->GetUnit(), 0);
        EXPECT_EQ(o->GetUnitText(), "");
        // Setting a scaler on a class without scaler_unit changes nothing, so scaling 12345 with 2
        // leaves the text unchanged.
        o->SetScalerUnit(-2, 30);
        EXPECT_EQ(o->ScaleText("12345", 2), "12345");
    }
    // No object may report less memory than the base object itself.
    EXPECT_GE(o->GetMemorySize(), static_cast<int32_t>(sizeof(TDLMSObject)));
}

// A record starting with FA is read as an error record before any index check. It raises its
// carried text, "ABC", for indexes 0 and n+1 as well, and leaves the attribute not valid.
TEST_P(ClassContract, ErrorRecordComesFirstForEveryIndex) {
    const TClassDef& def = *GetParam();
    auto o = def.create();
    const int n = o->GetAttributeCount();
    const int m = o->GetMethodCount();
    const TBytes abc = Hex("FA 03 00 41 00 42 00 43");
    for (int i = 0; i <= n + 1; ++i) {
        SCOPED_TRACE(i);
        size_t pos = 0;
        EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(abc, pos, i); }), "ABC");
        EXPECT_FALSE(o->IsAttributeValid(i));
        // Every cut-short error record raises the same fixed text, whatever the index.
        for (const char* cut : {"FA", "FA 00", "FA 02 00 41"}) {
            const TBytes in = Hex(cut);
            pos = 0;
            EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(in, pos, i); }), "Decode Error: MY_ERROR") << cut;
        }
    }
    for (int k = 0; k <= m + 1; ++k) {
        size_t pos = 0;
        EXPECT_EQ(ErrorOf([&] { o->DecodeMethodResult(abc, pos, k); }), "ABC");
    }
}

// Logical name handling for every class. The six numbers of the text map to six bytes in order, so
// 1-0:1.8.0*255 encodes as 09 06 01 00 01 08 00 FF.
TEST_P(ClassContract, LogicalName) {
    const TClassDef& def = *GetParam();
    auto o = def.create();
    o->SetLogicalNameText("1-0:1.8.0*255");
    EXPECT_EQ(o->GetLogicalName().ToText(), "1-0:1.8.0*255");
    if (def.group == 'A') {
        EXPECT_EQ(ErrorOf([&] { o->GetAttributeText(1); }), "Attribute Error: Get Failed");
        return;
    }
    EXPECT_EQ(o->GetAttributeText(1), "1-0:1.8.0*255");
    EXPECT_EQ(o->GetAttributeType(1), 9);
    // Attribute 1's value is the object's own logical name member, not a separate copy.
    EXPECT_EQ(AttributeAs<TLogicalName>(o->GetAttributeValue(1)), &o->GetLogicalName());
    TBytes out;
    o->EncodeAttribute(out, 1);
    EXPECT_EQ(ToHex(out), "09 06 01 00 01 08 00 FF");

    const TBytes in = Hex("09 06 00 00 2A 00 00 FF");
    size_t pos = 0;
    o->DecodeAttribute(in, pos, 1);
    // A good decode consumes all eight bytes: the tag, the length and six name bytes.
    EXPECT_EQ(pos, in.size());
    EXPECT_TRUE(o->IsAttributeValid(1));
    EXPECT_EQ(o->GetAttributeText(1), "0-0:42.0.0*255");

    o->SetAttributeText("0-0:1.0.0*255", 1, 17);  // the type argument plays no part
    EXPECT_EQ(o->GetAttributeText(1), "0-0:1.0.0*255");
    EXPECT_EQ(ErrorOf([&] { o->SetAttributeText("1.2.3", 1, 250); }), "Parse Error: LOGICAL_NAME");
    // Only five bytes follow the tag, so the decode fails and attribute 1 becomes not valid.
    const TBytes bad = Hex("09 05 00 00 2A 00 00");
    pos = 0;
    EXPECT_EQ(ErrorOf([&] { o->DecodeAttribute(bad, pos, 1); }), "Decode Error: LOGICAL_NAME");
    EXPECT_FALSE(o->IsAttributeValid(1));
}

// Hostile bytes never crash or overrun: every prefix and a run of mutated
// copies of sample values, decoded into every attribute and method.
TEST_P(ClassContract, HostileBytesRaiseCleanly) {
    // Inputs are every prefix of each sample and 40 single-byte mutations of it, decoded into
    // every attribute and method. Only the library's Exception is caught, so any other throw or
    // crash fails the test.
    const TClassDef& def = *GetParam();
    auto o = def.create();
    const std::vector<TBytes> samples = {
        Hex("01 02 02 03 09 04 06 1E FF FF 09 06 00 00 0A 00 64 FF 12 00 01 02 03 09 04 07 00 FF FF 09 00 12 00 02"),
        Hex("01 01 02 04 12 00 08 09 06 00 00 01 00 00 FF 0F 02 12 00 00"),
        Hex("02 02 0F FD 16 1E"),
        Hex("01 84 FF FF FF FF 02 05 16 01 12 00 03"),
        Hex("09 0C 07 E8 03 0F 05 0E 05 09 FF 00 3C 00"),
        Hex("01 81 80 02 82 FF FF 11 01"),
    };
    // A fixed seed makes the mutations the same on every run. The classic linear congruential step
    // is used, and the higher bits are returned.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (const TBytes& sample : samples) {
        std::vector<TBytes> inputs;
        // Prefix lengths run from 0, the empty input, to the whole sample.
        for (size_t len = 0; len <= sample.size(); ++len) inputs.emplace_back(sample.begin(), sample.begin() + len);
        for (int k = 0; k < 40; ++k) {
            TBytes mutated = sample;
            // Each mutation overwrites one randomly chosen byte with a random value.
            mutated[next() % mutated.size()] = static_cast<uint8_t>(next());
            inputs.push_back(mutated);
        }
        for (const TBytes& in : inputs) {
            for (int i = 1; i <= o->GetAttributeCount(); ++i) {
                size_t pos = 0;
                try {
                    o->DecodeAttribute(in, pos, i);
                    // The text is built after each decode too, so a half-decoded value must also
                    // render or raise cleanly.
                    o->GetAttributeText(i);
                } catch (const Exception&) {
                }
                // pos must stay within the input even when decoding throws partway through.
                EXPECT_LE(pos, in.size());
            }
            for (int k = 1; k <= o->GetMethodCount(); ++k) {
                size_t pos = 0;
                try {
                    o->DecodeMethodResult(in, pos, k);
                } catch (const Exception&) {
                }
                EXPECT_LE(pos, in.size());
            }
        }
    }
}

// One instance per registered class, each named after the class so failures show which class
// broke.
INSTANTIATE_TEST_SUITE_P(AllClasses, ClassContract, testing::ValuesIn(InterfaceClasses().begin(), InterfaceClasses().end()),
                         [](const testing::TestParamInfo<const TClassDef*>& info) {
                             return std::string(info.param->name);
                         });
