// The record engine: decoding by definition, surplus elements, failures that
// empty every level, the kinds of element, and the completeness check that
// keeps unfilled records from being sent.

#include <gtest/gtest.h>

#include "Cosem_test_util.h"
#include "Dlms_record.h"
#include "Dlms_record_kinds.h"
#include "Dlmsactivitycalendar.h"

namespace {

// A test layout that uses every kind of element: {unsigned, option data by
// tag, any element with a tag test}, in an array of at least two.
const char* const kPairNames[] = {"a", "b"};
constexpr TElementDef kPairElements[] = {ElemOnly(17), ElemOnly(17)};
const TRecordDef kPair{70, 2, "PairStruct", "Pair", kPairNames, 2, kPairElements};

constexpr TTagChoice kChoices[] = {
    {2, TElementKind::Record, 0, &kPair},
    {6, TElementKind::Typed, 6, nullptr},
    {17, TElementKind::Typed, 17, nullptr},
};
const char* const kOptionNames[] = {"type", "data", "extra"};
constexpr TElementDef kOptionElements[] = {
    ElemOnly(17),
    ElemByTag(kChoices, 3, "Option_Data"),
    ElemAny({18, 1}, "UINT16"),
};
const TRecordDef kOption{72, 2, "OptionStruct", "Option", kOptionNames, 3, kOptionElements, "OPTION"};
constexpr TElementDef kOptionElement[] = {ElemRecord(kOption)};
const TRecordDef kOptions{71, 1, "OptionsArray", "Options", nullptr, 0, kOptionElement, nullptr, 2};

std::string DecodeText(const TRecordDef& def, const char* hex, size_t* consumed = nullptr) {
    TRecord value(def);
    const TBytes in = Hex(hex);
    size_t pos = 0;
    const std::string error = ErrorOf([&] { value.Decode(in, pos); });
    if (consumed != nullptr) *consumed = pos;
    if (error != kNoError) {
        EXPECT_TRUE(value.Items.empty()) << "a failed record holds no children";
        return error;
    }
    return value.ToText();
}

}  // namespace

TEST(RecordEngine, KindNumbers) {
    EXPECT_EQ(RecordKind::Count, 74);
    EXPECT_EQ(RecordKind::CaptureObjectDefinitionStruct, 3);
    EXPECT_EQ(RecordKind::EAPParamsStruct, 77);
    EXPECT_EQ(RecordKind::ListeningWindowArray, 52);
}

TEST(RecordEngine, ElementKinds) {
    struct Case {
        const char* input;
        const char* result;
    };
    const Case cases[] = {
        {"01 02 02 03 11 01 11 05 12 00 01 02 03 11 02 02 02 11 01 11 02 01 01 11 09",
         "[{1, 5, 1}, {2, {1, 2}, [9]}]"},
        {"01 02 02 03 11 01 06 00 00 00 05 12 00 01 02 03 11 01 11 05 12 00 01", "[{1, 5, 1}, {1, 5, 1}]"},
        // Too few elements for the array, a missing tag, a refused option tag.
        {"01 01 02 03 11 01 11 05 12 00 01", "Decode Error: Options"},
        {"01 02 02 03 11 01 11 05 11 00 02 03 11 01 11 05 12 00 01", "Decode Error: UINT16"},
        {"01 02 02 03 11 01 09 00 12 00 01 02 03 11 01 11 05 12 00 01", "Decode Error: Option_Data"},
        {"01 02 02 03 11 01", "Decode Error: Option_Data"},
        // The record's own header text, also for a short structure.
        {"01 02 02 02 11 01 11 05", "Decode Error: OPTION"},
        {"01 02 01 00", "Decode Error: OPTION"},
        {"02 00", "Decode Error: ARRAY"},
        {"", "Decode Error: ARRAY"},
        // A nested pair that fails empties every level.
        {"01 02 02 03 11 01 02 02 11 01 12 00 02 12 00 01 02 03 11 01 11 05 12 00 01", "Decode Error: UINT8"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeText(kOptions, c.input), c.result) << c.input;
}

TEST(RecordEngine, SurplusElementsAreReadPast) {
    size_t consumed = 0;
    // A pair announced with four elements: the two surplus ones, a structure
    // among them, are read past.
    EXPECT_EQ(DecodeText(kPair, "02 04 11 01 11 02 02 02 11 03 11 04 09 01 41 11 09", &consumed), "{1, 2}");
    EXPECT_EQ(consumed, 15u);
    // Surplus elements that are cut short fail the record.
    EXPECT_EQ(DecodeText(kPair, "02 03 11 01 11 02 09 05 41"), "Decode Error: OCTET_STRING");
    EXPECT_EQ(DecodeText(kPair, "02 03 11 01 11 02"), "Decode Error: DLMSDataType");
}

TEST(RecordEngine, ArrayFailureEmptiesEarlierElements) {
    TDayProfileArray days;
    // The third of five day profiles fails: the table ends empty.
    const TBytes in = Hex("01 05 02 02 11 00 01 00 02 02 11 01 01 00 02 02 11 02 00 02 02 11 03 01 00 02 02 11 04 01 00");
    size_t pos = 0;
    EXPECT_EQ(ErrorOf([&] { days.Decode(in, pos); }), "Decode Error: ARRAY");
    EXPECT_TRUE(days.Items.empty());
    // A count far beyond the bytes left fails at the end of the data without
    // reserving for it.
    const TBytes huge = Hex("01 84 7F FF FF FF 02 02 11 00 01 00");
    pos = 0;
    EXPECT_EQ(ErrorOf([&] { days.Decode(huge, pos); }), "Decode Error: STRUCTURE");
    EXPECT_TRUE(days.Items.empty());
}

TEST(RecordEngine, RecordsAreCompleteBeforeTheyAreSent) {
    TDayProfileArray days;
    EXPECT_TRUE(RecordsComplete(days));
    days.Items.push_back(TDayProfileStruct(1, TDayScheduleArray()));
    EXPECT_TRUE(RecordsComplete(days));
    TDayProfileStruct partial(2, TDayScheduleArray());
    partial.GetDaySchedule().push_back(TDayProfileActionStruct());  // never filled
    days.Items.push_back(partial);
    EXPECT_FALSE(RecordsComplete(days));
    // Plain structures carry no element count: any number of children goes.
    EXPECT_TRUE(RecordsComplete(TDLMSDataType::Structure({})));
}

TEST(RecordEngine, CopiesArePlainValuesThatKeepKindAndNames) {
    TDayProfileActionStruct action("06:30", "<0,0,10,0,100,255>", 1);
    TDLMSDataType copy(action);
    EXPECT_EQ(copy.Format, RecordKind::DayProfileActionStruct);
    EXPECT_EQ(copy.ElementCount, 3);
    EXPECT_EQ(copy.GetElementName(2), "script_selector");
    EXPECT_EQ(copy.GetElementName(3), "");
    TDayProfileActionStruct assigned;
    assigned = action;
    EXPECT_EQ(assigned.Items.size(), 3u);
    EXPECT_EQ(assigned.Definition().kind, RecordKind::DayProfileActionStruct);
}
