// Clone: a deep copy of a COSEM object that a page's worker decodes into
// while the window thread keeps the original, and that the window thread
// then takes over. The copy is of the same class, shows and encodes every
// attribute and method parameter as the original does (values, nested
// records with their element names, error texts, valid flags) and shares
// nothing with it.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "Cosem_test_util.h"
#include "Dlms_class_registry.h"
#include "Dlmsassociationln.h"

namespace {

// Values of many types and records; each attribute takes the first that it decodes.
const char* const kSamples[] = {
    // a capture-object list, a day schedule, a season profile, a special-days entry
    "01 01 02 04 12 00 08 09 06 00 00 01 00 00 FF 0F 02 12 00 00",
    "01 01 02 02 11 01 01 02 02 03 09 04 06 1E FF FF 09 06 00 00 0A 00 64 FF 12 00 01 02 03 09 04 07 00 FF FF 09 "
    "06 00 00 0A 00 64 FF 12 00 02",
    "01 01 02 03 09 03 53 30 31 09 0C FF FF 04 01 FF 00 00 FF FF 80 00 FF 09 03 57 30 31",
    "01 01 02 03 12 00 01 1A 07 E8 0C 19 03 11 02",
    "02 02 0F FD 16 1E",
    "09 0C 07 E8 03 0F 05 0E 05 09 FF 00 3C 00",
    "11 05", "12 01 F4", "06 00 01 86 A0", "0F FB", "10 FF 38", "16 02", "03 01", "05 FF FF FF 00",
    "15 00 00 00 00 00 00 10 00", "14 FF FF FF FF FF FF FF FE", "17 40 49 0F DB",
    "09 03 41 42 43", "0A 02 41 42", "04 0C A5 F0", "1A 07 E8 02 1D 04", "1B 0C 22 38 00",
    "02 03 16 01 09 01 41 16 02", "02 02 09 03 75 73 72 09 03 70 77 64", "01 02 12 00 01 12 00 02", "01 00", "00",
};

// Method parameters as a user types them.
const char* const kParameterTexts[] = {"-7", "12", "12.03.2024 Tu 14:05:09", "ABC", "<1,2,3>"};

// Fills every attribute and method parameter that takes a sample; the
// others carry an error text of their own.
void Fill(TDLMSObject& o) {
    o.SetLogicalNameText("1-0:99.98.7*255");
    for (int i = 2; i <= o.GetAttributeCount(); ++i) {
        bool decoded = false;
        for (const char* sample : kSamples) {
            const TBytes bytes = Hex(sample);
            size_t pos = 0;
            try {
                o.DecodeAttribute(bytes, pos, i);
                decoded = true;
                break;
            } catch (const Exception&) {
            }
        }
        if (!decoded) o.SetAttributeError("attribute " + std::to_string(i) + " unread", i);
    }
    for (int m = 1; m <= o.GetMethodCount(); ++m) {
        bool set = false;
        for (const char* text : kParameterTexts) {
            try {
                o.SetMethodParameterText(text, m);
                set = true;
                break;
            } catch (const Exception&) {
            }
        }
        for (const char* sample : kSamples) {
            if (set) break;
            const TBytes bytes = Hex(std::string("01 ") + sample);
            size_t pos = 0;
            try {
                o.DecodeMethodResult(bytes, pos, m);
                set = true;
            } catch (const Exception&) {
            }
        }
        if (!set) o.SetMethodError("method " + std::to_string(m) + " failed", m);
    }
}

std::string Encoded(const TDLMSObject& o, int index) {
    TBytes out;
    const std::string error = ErrorOf([&] { o.EncodeAttribute(out, index); });
    return error == kNoError ? ToHex(out) : error;
}

std::string EncodedParameter(const TDLMSObject& o, int index) {
    TBytes out;
    const std::string error = ErrorOf([&] { o.EncodeMethodParameters(out, index); });
    return error == kNoError ? ToHex(out) : error;
}

// Everything a page sees of an object, attribute by attribute and method by method.
std::vector<std::string> Picture(TDLMSObject& o) {
    std::vector<std::string> p{std::to_string(o.GetClassId()), o.GetClassName(), o.GetLogicalName().ToText(),
                               std::to_string(o.GetScaler()), std::to_string(o.GetUnit())};
    for (int i = 1; i <= o.GetAttributeCount(); ++i) {
        p.push_back(std::to_string(i) + (o.IsAttributeValid(i) ? " valid " : " unread ") + o.GetAttributeError(i) +
                    " | " + o.GetAttributeText(i) + " | " + std::to_string(o.GetAttributeType(i)) + " | " +
                    Encoded(o, i));
        if (TDLMSDataType* value = AttributeAs<TDLMSDataType>(o.GetAttributeValue(i))) {
            for (int e = 0; e < value->ElementCount; ++e) p.push_back(value->GetElementName(e));
        }
    }
    for (int m = 1; m <= o.GetMethodCount(); ++m) {
        p.push_back(std::to_string(m) + (o.IsMethodValid(m) ? " valid " : " unset ") + o.GetMethodError(m) + " | " +
                    o.GetMethodParameterText(m) + " | " + std::to_string(o.GetMethodParameterType(m)) + " | " +
                    EncodedParameter(o, m));
    }
    return p;
}

class CloneOfEveryClass : public testing::TestWithParam<const TClassDef*> {};

}  // namespace

TEST_P(CloneOfEveryClass, ShowsWhatTheOriginalShowsAndSharesNothing) {
    SeparatorScope comma(U',');
    auto original = GetParam()->create();
    Fill(*original);
    const std::vector<std::string> before = Picture(*original);

    std::unique_ptr<TDLMSObject> copy = original->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(typeid(*copy), typeid(*original));
    EXPECT_EQ(Picture(*copy), before);
    for (int i = 1; i <= original->GetAttributeCount(); ++i) {
        const TAttributeValue mine = original->GetAttributeValue(i);
        const TAttributeValue theirs = copy->GetAttributeValue(i);
        if (!std::holds_alternative<std::monostate>(mine)) {
            EXPECT_NE(mine, theirs) << "attribute " << i;
        }
    }

    // Whatever happens to the copy leaves the original as it was.
    copy->SetLogicalNameText("0-0:1.0.0*255");
    for (int i = 2; i <= copy->GetAttributeCount(); ++i) {
        const TBytes error = Hex("FA 01 00 58");
        size_t pos = 0;
        EXPECT_EQ(ErrorOf([&] { copy->DecodeAttribute(error, pos, i); }), "X");
        copy->SetAttributeError("changed", i);
    }
    for (int m = 1; m <= copy->GetMethodCount(); ++m) copy->SetMethodError("changed", m);
    EXPECT_EQ(Picture(*original), before);

    // And the copy lives on its own.
    std::unique_ptr<TDLMSObject> second = original->Clone();
    original.reset();
    EXPECT_EQ(Picture(*second), before);
}

INSTANTIATE_TEST_SUITE_P(AllClasses, CloneOfEveryClass,
                         testing::ValuesIn(InterfaceClasses().begin(), InterfaceClasses().end()),
                         [](const testing::TestParamInfo<const TClassDef*>& info) {
                             return std::string(info.param->name);
                         });

TEST(Clone, NestedRecordsKeepTheirElementNamesAndTheirClasses) {
    auto calendar = NewObject(20);
    const TBytes days = Hex(kSamples[1]);
    size_t pos = 0;
    calendar->DecodeAttribute(days, pos, 9);
    auto copy = calendar->Clone();

    TDLMSDataType& mine = *AttributeAs<TDLMSDataType>(calendar->GetAttributeValue(9));
    TDLMSDataType& theirs = *AttributeAs<TDLMSDataType>(copy->GetAttributeValue(9));
    EXPECT_EQ(theirs, mine);
    ASSERT_EQ(theirs.Items.size(), 1u);
    const TDLMSDataType& day = theirs.Items[0];
    EXPECT_EQ(day.GetElementName(0), "day_id");
    EXPECT_EQ(day.Items[1].Items[0].GetElementName(0), "start_time");
    EXPECT_EQ(day.Items[1].Items[1].Items[1].ToText(), "0-0:10.0.100*255");  // a logical name, shown as one

    // The copy's member decodes by its own class: a record of day profiles.
    const TBytes wrong = Hex("01 01 02 02 12 00 01 01 00");
    pos = 0;
    EXPECT_EQ(ErrorOf([&] { copy->DecodeAttribute(wrong, pos, 9); }), "Decode Error: UINT8");
    EXPECT_EQ(theirs.Items.size(), 0u);
    EXPECT_EQ(mine.Items.size(), 1u);

    // A typed member keeps its coercions in the copy: a date-time also arrives
    // as an octet string of twelve bytes.
    auto clock = NewObject(8);
    auto clockCopy = clock->Clone();
    const TBytes asOctets = Hex("09 0C 07 E8 03 0F 05 0E 05 09 FF 00 3C 00");
    pos = 0;
    clockCopy->DecodeAttribute(asOctets, pos, 2);
    EXPECT_TRUE(clockCopy->IsAttributeValid(2));
    EXPECT_FALSE(clock->IsAttributeValid(2));
    EXPECT_EQ(clockCopy->GetAttributeType(2), dtDateTime);
}

TEST(Clone, TheObjectListOfAnAssociationIsCopiedWithTheObjectsItsEntriesOwn) {
    const char* const clockEntry =
        "02 04 12 00 08 11 00 09 06 00 00 01 00 00 FF 02 02 01 02 02 03 0F 01 16 01 00 02 03 0F 02 16 03 00 01 01 02 "
        "02 0F 01 16 01";
    const char* const registerEntry = "02 04 12 00 03 11 00 09 06 01 00 01 08 00 FF 02 02 01 00 01 00";
    auto association = NewObject(15);
    const TBytes list = Hex(Cat({"01 02", clockEntry, registerEntry}));
    size_t pos = 0;
    association->DecodeAttribute(list, pos, 2);
    const TDLMSObjectList& entries = static_cast<TDLMSAssociationLogicalName&>(*association).ObjectList();
    ASSERT_EQ(entries.Count(), 2u);
    auto reg = NewObject(3);
    const TBytes scalerUnit = Hex("02 02 0F FE 16 1E");
    pos = 0;
    reg->DecodeAttribute(scalerUnit, pos, 3);
    entries[1]->SetObject(std::move(reg));
    entries[1]->SetScalerUnit(-2, 30);

    auto copy = association->Clone();
    const TDLMSObjectList& copied = static_cast<TDLMSAssociationLogicalName&>(*copy).ObjectList();
    ASSERT_EQ(copied.Count(), 2u);
    EXPECT_EQ(copy->GetAttributeText(2), association->GetAttributeText(2));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NE(copied[i], entries[i]);
        EXPECT_EQ(copied[i]->ToText(), entries[i]->ToText());
    }
    EXPECT_EQ(copied[0]->GetObject(), nullptr);
    ASSERT_NE(copied[1]->GetObject(), nullptr);
    EXPECT_NE(copied[1]->GetObject(), entries[1]->GetObject());
    EXPECT_EQ(copied[1]->GetObject()->GetAttributeText(3), entries[1]->GetObject()->GetAttributeText(3));
    EXPECT_EQ(copied[1]->GetScaler(), -2);
    EXPECT_EQ(copied[1]->GetUnit(), 30);
    EXPECT_TRUE(copied[0]->CanWriteAttribute(2));
}

TEST(Clone, TheFormOfAPppAuthenticationGoesAlong) {
    auto ppp = NewObject(44);
    const TBytes chap = Hex("02 02 09 03 75 73 72 11 05");
    size_t pos = 0;
    ppp->DecodeAttribute(chap, pos, 5);
    auto copy = ppp->Clone();
    EXPECT_EQ(copy->GetAttributeType(5), dtStructure);
    EXPECT_EQ(Encoded(*copy, 5), ToHex(chap));
    EXPECT_EQ(AttributeAs<TDLMSDataType>(copy->GetAttributeValue(5))->GetElementName(1), "algorithm_id");

    // A copy made before anything was read has no form yet either.
    auto fresh = NewObject(44)->Clone();
    EXPECT_EQ(fresh->GetAttributeText(5), " ");
}

TEST(Clone, AnUndefinedClassStaysUndefined) {
    auto undefined = CreateDLMSObject(9999);
    undefined->SetLogicalNameText("0-0:128.0.0*255");
    auto copy = undefined->Clone();
    EXPECT_NE(dynamic_cast<TDLMSUndefined*>(copy.get()), nullptr);
    EXPECT_EQ(copy->GetClassId(), -1);
    EXPECT_EQ(copy->GetLogicalName().ToText(), "0-0:128.0.0*255");
    EXPECT_EQ(copy->GetAttributeCount(), 0);
}

// The hand-over the pages make: a worker decodes into a copy while the
// window thread reads the original, then the window thread takes the copy.
TEST(Clone, AWorkerDecodesIntoACopyWhileTheOriginalIsShown) {
    SeparatorScope comma(U',');
    auto shown = NewObject(7);
    const TBytes captures = Hex(kSamples[0]);
    size_t pos = 0;
    shown->DecodeAttribute(captures, pos, 3);
    const std::string before = shown->GetAttributeText(3);

    std::unique_ptr<TDLMSObject> work = shown->Clone();
    std::thread worker([&] {
        const TBytes rows = Hex("01 02 02 02 11 01 12 00 02 02 02 11 03 12 00 04");
        size_t at = 0;
        work->DecodeAttribute(rows, at, 2);
        work->SetAttributeError("", 2);
    });
    for (int i = 0; i < 100; ++i) EXPECT_EQ(shown->GetAttributeText(3), before);
    worker.join();

    shown = std::move(work);
    EXPECT_EQ(shown->GetAttributeText(2), "[{1, 2}, {3, 4}]");
    EXPECT_EQ(shown->GetAttributeText(3), before);
}
