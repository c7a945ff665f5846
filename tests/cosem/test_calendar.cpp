// Activity calendar (20) with its records, special days table (11).

#include <gtest/gtest.h>

#include "Cosem_test_util.h"
#include "Dlms_record_kinds.h"
#include "Dlmsactivitycalendar.h"
#include "Dlmsholidaystable.h"

namespace {
// Day 0 with one action at 06:30 running selector 1 of the script table 0-0:10.0.100*255.
const char* const kDayTable = "01 01 02 02 11 00 01 01 02 03 09 04 06 1E FF FF 09 06 00 00 0A 00 64 FF 12 00 01";
// The single action inside kDayTable as a structure on its own; kDayTable ends with these same
// bytes.
const char* const kAction = "02 03 09 04 06 1E FF FF 09 06 00 00 0A 00 64 FF 12 00 01";
}  // namespace

TEST(ActivityCalendarRecords, Decoding) {
    // Two days; the first action carries a fourth element, and the second day has an empty
    // schedule.
    const std::string dayTableWithSurplus =
        "01 02 02 02 11 00 01 01 02 04 09 04 06 1E FF FF 09 06 00 00 0A 00 64 FF 12 00 01 11 07 "
        "02 02 11 01 01 00";
    // The expected re-encoding of the surplus case drops the extra element. The third case shows
    // that a start time and script name in other forms are accepted and written back in the form
    // its expected bytes give, with an empty name showing as nothing between the commas. A day id
    // or selector with the wrong tag is refused rather than converted.
    RunAttrCases(20, {
        {9, kDayTable, "[{0, [{06:30:xx, 0-0:10.0.100*255, 1}]}]", nullptr},
        // A four-element action: the surplus element is read past and the next day follows.
        {9, dayTableWithSurplus.c_str(), "[{0, [{06:30:xx, 0-0:10.0.100*255, 1}]}, {1, []}]",
         "01 02 02 02 11 00 01 01 02 03 09 04 06 1E FF FF 09 06 00 00 0A 00 64 FF 12 00 01 02 02 11 01 01 00"},
        {9, "01 01 02 02 11 00 01 01 02 03 1B 06 1E FF FF 00 12 00 01", "[{0, [{06:30:xx, , 1}]}]",
         "01 01 02 02 11 00 01 01 02 03 09 04 06 1E FF FF 09 00 12 00 01"},
        {9, "01 01 02 02 11 00 01 01 02 02 09 04 06 1E FF FF 09 00", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {9, "01 01 02 02 11 00 01 01 02 03 11 06 09 00 12 00 01", nullptr, nullptr, "Decode Error: TIME"},
        {9, "01 01 02 02 11 00 01 01 02 03 09 04 06 1E FF FF 09 00 11 01", nullptr, nullptr, "Decode Error: UINT16"},
        {9, "01 01 02 02 12 00 00 01 00", nullptr, nullptr, "Decode Error: UINT8"},
        {9, "00", nullptr, nullptr, "Decode Error: ARRAY"},
        {9, "01 03 02 02 11 00 01 00 02 02 11 01 01 00 00", nullptr, nullptr, "Decode Error: STRUCTURE"},
        {7, "01 00", "[]", nullptr},
        {7, "01 01 02 03 09 03 53 30 31 09 0C FF FF 04 01 FF 00 00 FF FF 80 00 FF 09 03 57 30 31",
         "[{S01, 01.04.xxxx xx 00:00:xx, W01}]", nullptr},
        {7, "01 01 02 03 09 03 53 30 31 09 0B FF FF 04 01 FF 00 00 FF FF 80 00 09 03 57 30 31", nullptr, nullptr,
         "Decode Error: DATETIME"},
        {7, "01 01 02 03 0A 03 53 30 31 09 0C FF FF 04 01 FF 00 00 FF FF 80 00 FF 09 03 57 30 31", nullptr, nullptr,
         "Decode Error: OCTET_STRING"},
        {8, "01 01 02 08 09 01 30 11 01 11 01 11 01 11 01 11 01 11 02 11 02", "[{0, 1, 1, 1, 1, 1, 2, 2}]", nullptr},
        {8, "01 01 02 08 0A 01 30 11 01 11 01 11 01 11 01 11 01 11 02 11 02", nullptr, nullptr,
         "Decode Error: OCTET_STRING"},
        // A day id that does not fit an unsigned byte is refused, not cut.
        {8, "01 01 02 08 09 01 30 11 01 11 01 11 01 11 01 11 01 11 02 12 01 00", nullptr, nullptr,
         "Decode Error: UINT8"},
        {2, "09 03 53 30 31", "S01", nullptr},
        {2, "00", nullptr, nullptr, "Decode Error: OCTET_STRING"},
        {10, "09 0C 07 E8 05 01 FF 00 00 FF FF 80 00 FF", "01.05.2024 xx 00:00:xx", nullptr},
        {10, "09 05 07 E8 05 01 FF", nullptr, nullptr, "Decode Error: DATETIME"},
        {11, "01 00", nullptr, nullptr, "Attribute Decode Error: DLMSActivityCalendar"},
    });
}

TEST(ActivityCalendarRecords, DecodedRecordsKeepKindAndNames) {
    auto o = NewObject(20);
    const TBytes in = Hex(kDayTable);
    size_t pos = 0;
    o->DecodeAttribute(in, pos, 9);
    // Decoded records are plain TDLMSDataType values. Their Format carries the RecordKind, and the
    // static getters read elements from such a plain value.
    TDLMSDataType& table = *AttributeAs<TDLMSDataType>(o->GetAttributeValue(9));
    EXPECT_EQ(table.Format, RecordKind::DayProfileArray);
    ASSERT_EQ(table.Items.size(), 1u);
    TDLMSDataType& day = table.Items[0];
    EXPECT_EQ(day.Format, RecordKind::DayProfileStruct);
    EXPECT_EQ(day.GetElementName(1), "day_schedule");
    EXPECT_EQ(TDayProfileStruct::GetDayId(day).Scalar, 0u);
    std::vector<TDLMSDataType>& actions = TDayProfileStruct::GetDaySchedule(day);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].Format, RecordKind::DayProfileActionStruct);
    EXPECT_EQ(actions[0].GetElementName(0), "start_time");
    EXPECT_EQ(TDayProfileActionStruct::GetStartTime(actions[0]).ToText(), "06:30:xx");
    EXPECT_EQ(TDayProfileActionStruct::GetScriptSelector(actions[0]).Scalar, 1u);
    // The script name inside an action is tagged fmtLogicalName, which matches the dotted form
    // 0-0:10.0.100*255 in the text.
    EXPECT_EQ(actions[0].Items[1].Format, fmtLogicalName);
}

TEST(ActivityCalendarRecords, ConstructorsFromValuesAndGetters) {
    // A record built from texts must encode to exactly the bytes of kAction, the action as read
    // from a meter.
    TDayProfileActionStruct action("06:30", "<0,0,10,0,100,255>", 1);
    TBytes out;
    action.Encode(out);
    EXPECT_EQ(ToHex(out), ToHex(Hex(kAction)));
    EXPECT_EQ(action.GetStartTime().ToText(), "06:30:xx");
    EXPECT_EQ(action.Format, RecordKind::DayProfileActionStruct);

    TDayProfileActionStruct seconds("06:30:15", "<0,0,10,0,100,255>", 2);
    // Seconds given in the text fill the third byte; "06:30" above leaves it unspecified, which
    // shows as xx.
    EXPECT_EQ(ToHex(seconds.GetStartTime().Bytes), "06 1E 0F FF");
    // "24:00" is out of range for a time, and 70000 does not fit the selector, so each constructor
    // throws before a record exists.
    EXPECT_EQ(ErrorOf([] { TDayProfileActionStruct("24:00", "<0,0,10,0,100,255>", 1); }), "Parse Error: TIME");
    EXPECT_EQ(ErrorOf([] { TDayProfileActionStruct("06:30", "<0,0,10,0,100,255>", 70000); }),
              "Set Error: DayProfileAction");

    TSeasonProfileStruct season("S01", "01.04.xxxx 00:00", "W01");
    out.clear();
    season.Encode(out);
    EXPECT_EQ(ToHex(out), "02 03 09 03 53 30 31 09 0C FF FF 04 01 FF 00 00 FF FF 80 00 FF 09 03 57 30 31");
    EXPECT_EQ(season.GetElementName(1), "season_start");
    EXPECT_EQ(season.GetWeekName().ToText(), "W01");
    TSeasonProfileStruct empty("S02", "xx.xx.xxxx xx:xx", "W02");
    // Fields given as xx become unspecified bytes; the remaining bytes hold the fixed values of an
    // unspecified date-time.
    EXPECT_EQ(ToHex(empty.GetSeasonStart().Bytes), "FF FF FF FF FF FF FF FF FF 80 00 FF");
    EXPECT_EQ(ErrorOf([] { TSeasonProfileStruct("S", "31.13.2024 00:00", "W"); }), "Parse Error: DATETIME");

    TWeekProfileStruct week("0", {1, 1, 1, 1, 1, 2, 2});
    out.clear();
    week.Encode(out);
    EXPECT_EQ(ToHex(out), "02 08 09 01 30 11 01 11 01 11 01 11 01 11 01 11 02 11 02");
    EXPECT_EQ(week.GetDayId(6).Scalar, 2u);
    // Day indices run 0 to 6, and both 7 and -1 are refused rather than clamped.
    EXPECT_EQ(ErrorOf([&] { week.GetDayId(7); }), "Get Error: WeekProfileStruct");
    EXPECT_EQ(ErrorOf([&] { week.GetDayId(-1); }), "Get Error: WeekProfileStruct");
    // 256 does not fit a day id byte, so the week is refused rather than cut.
    EXPECT_EQ(ErrorOf([] { TWeekProfileStruct("0", {1, 1, 1, 1, 1, 2, 256}); }), "Set Error: WeekProfileElement");

    TDayProfileStruct day(3, TDayScheduleArray());
    out.clear();
    day.Encode(out);
    EXPECT_EQ(ToHex(out), "02 02 11 03 01 00");
    // GetDaySchedule returns a reference, so pushing onto it changes the record, and the next
    // encode includes the action.
    day.GetDaySchedule().push_back(action);
    out.clear();
    day.Encode(out);
    EXPECT_EQ(ToHex(out), std::string("02 02 11 03 01 01 ") + kAction);

    // Getters on records without their elements.
    TDayProfileActionStruct blank;
    // Default-built records have no elements, and their getters throw instead of reading past the
    // end.
    EXPECT_EQ(ErrorOf([&] { blank.GetStartTime(); }), "Get Error: DayProfileActionStruct");
    TDayProfileStruct blankDay;
    EXPECT_EQ(ErrorOf([&] { blankDay.GetDaySchedule(); }), "Get Error: DayProfileStruct");
    TSeasonProfileStruct blankSeason;
    EXPECT_EQ(ErrorOf([&] { blankSeason.GetSeasonStart(); }), "Get Error: SeasonProfileStruct");
}

TEST(ActivityCalendar, TariffPagesWriteThePassiveCalendar) {
    auto o = NewObject(20);
    TBytes out;
    // Tables never read or filled go out empty; so does an unset name.
    o->EncodeAttribute(out, 7);
    EXPECT_EQ(ToHex(out), "01 00");
    out.clear();
    o->EncodeAttribute(out, 6);
    EXPECT_EQ(ToHex(out), "09 00");

    o->SetAttributeText("S01", 6, 250);
    out.clear();
    o->EncodeAttribute(out, 6);
    EXPECT_EQ(ToHex(out), "09 03 53 30 31");

    // Attribute 9's value is changed in place through this reference, and EncodeAttribute writes
    // whatever Items holds, with no text parse needed.
    TDLMSDataType& days = *AttributeAs<TDLMSDataType>(o->GetAttributeValue(9));
    TDayProfileStruct day(0, TDayScheduleArray());
    day.GetDaySchedule().push_back(TDayProfileActionStruct("06:30", "<0,0,10,0,100,255>", 1));
    days.Items.push_back(day);
    out.clear();
    o->EncodeAttribute(out, 9);
    EXPECT_EQ(ToHex(out), ToHex(Hex(kDayTable)));

    o->SetAttributeText("01.05.2024 00:00", 10, 250);
    out.clear();
    o->EncodeAttribute(out, 10);
    EXPECT_EQ(ToHex(out), "09 0C 07 E8 05 01 FF 00 00 FF FF 80 00 FF");

    // A record that misses elements is never sent.
    days.Items.push_back(TDayProfileStruct());
    out.clear();
    EXPECT_EQ(ErrorOf([&] { o->EncodeAttribute(out, 9); }), "Attribute Encode Error: DLMSActivityCalendar");

    EXPECT_EQ(ErrorOf([&] { o->SetAttributeText("[]", 3, 250); }), "Parse Error: ARRAY");
    EXPECT_FALSE(o->IsAttributeValid(3));
    // Element i - 1 holds the expected type of attribute i, for attributes 1 to 11.
    const int types[] = {9, 9, 1, 1, 1, 9, 1, 1, 1, 25, 255};
    for (int i = 1; i <= 11; ++i) EXPECT_EQ(o->GetAttributeType(i), types[i - 1]) << i;
}

TEST(ActivityCalendar, Method) {
    // Method 1 accepts any text yet always encodes the same parameter. Reading back the encoded
    // parameter is accepted and leaves the text empty; any other value is refused.
    RunMethodCases(20, {
        {1, "whatever", nullptr, "01 0F 00", nullptr, "01 0F 00", nullptr, ""},
        {1, nullptr, nullptr, "01 0F 00", nullptr, "01 0F 01", "Method Decode Error: DLMSActivityCalendar", nullptr},
    });
    // The parameter type of method 1 is 15.
    EXPECT_EQ(NewObject(20)->GetMethodParameterType(1), 15);
}

TEST(SpecialDaysTable, Entries) {
    // A date in another form is written back as the five-byte form. A date whose length differs
    // from five is refused, and a fourth element is read past so the next entry still follows.
    RunAttrCases(11, {
        {2, "01 00", "[]", nullptr},
        {2, "01 01 02 03 12 00 00 09 05 FF FF 0C 19 FF 11 02", "[{0, 25.12.xxxx xx, 2}]", nullptr},
        {2, "01 01 02 03 12 00 01 1A 07 E8 0C 19 03 11 02", "[{1, 25.12.2024 We, 2}]",
         "01 01 02 03 12 00 01 09 05 07 E8 0C 19 03 11 02"},
        {2, "01 01 02 03 12 00 00 09 04 FF FF 0C 19 11 02", nullptr, nullptr, "Decode Error: DATE"},
        {2, "01 01 02 03 12 00 00 19 FF FF 0C 19 FF FF FF FF FF 80 00 FF 11 02", nullptr, nullptr,
         "Decode Error: DATE"},
        {2, "01 01 02 03 11 00 09 05 FF FF 0C 19 FF 11 02", nullptr, nullptr, "Decode Error: UINT16"},
        {2, "01 01 02 03 12 00 00 09 05 FF FF 0C 19 FF 12 00 02", nullptr, nullptr, "Decode Error: UINT8"},
        // A four-element entry: the fourth element is read past, the next entry follows.
        {2, "01 02 02 04 12 00 00 09 05 FF FF 0C 19 FF 11 02 00 02 03 12 00 01 09 05 FF FF 01 01 FF 11 01",
         "[{0, 25.12.xxxx xx, 2}, {1, 01.01.xxxx xx, 1}]",
         "01 02 02 03 12 00 00 09 05 FF FF 0C 19 FF 11 02 02 03 12 00 01 09 05 FF FF 01 01 FF 11 01"},
        {2, "00", nullptr, nullptr, "Decode Error: ARRAY"},
        {3, "01 00", nullptr, nullptr, "Attribute Decode Error: DLMSSpecialDaysTable"},
    });
}

TEST(SpecialDaysTable, EntriesFromValues) {
    // The constructor takes the index, then the date text, then the day id; "xxxx" leaves the year
    // unspecified.
    TSpecDayEntryStruct entry(0, "25.12.xxxx", 2);
    TBytes out;
    entry.Encode(out);
    EXPECT_EQ(ToHex(out), "02 03 12 00 00 09 05 FF FF 0C 19 FF 11 02");
    EXPECT_EQ(entry.GetElementName(1), "specialday_date");
    EXPECT_EQ(entry.Format, RecordKind::SpecDayEntryStruct);
    EXPECT_EQ(ToHex(TSpecDayEntryStruct(1, "25.12.2024", 0).GetSpecialDayDate().Bytes), "07 E8 0C 19 FF");
    EXPECT_EQ(ErrorOf([] { TSpecDayEntryStruct(0, "32.12.2024", 0); }), "Parse Error: DATE");
    // A negative index is refused when the record is built.
    EXPECT_EQ(ErrorOf([] { TSpecDayEntryStruct(-1, "25.12.2024", 0); }), "Set Error: SpecDayEntry");
    // The date cells of the holiday grid, as the tariff pages pass them.
    const struct {
        const char* text;
        const char* date;  // the five bytes, or the error
    } dates[] = {
        {"1.1.2024", "07 E8 01 01 FF"},
        {" 25.12.2024 ", "07 E8 0C 19 FF"},
        {"?.?.????", "FF FF FF FF FF"},
        {"x.12.xxxx", "FF FF 0C FF FF"},
        {"-1.12.xxxx", "FF FF 0C FE FF"},
        {"-2.2.xxxx", "FF FF 02 FD FF"},
        {"25.12.2024 mo", "07 E8 0C 19 01"},
        {"25.12.2024 SU", "07 E8 0C 19 07"},
        {"25.12.xxxx xx", "FF FF 0C 19 FF"},
        {"[07E80C19FF]", "07 E8 0C 19 FF"},
        {"<7,232,12,25,255>", "07 E8 0C 19 FF"},
        {"0.12.2024", "Parse Error: DATE"},
        {"25.13.2024", "Parse Error: DATE"},
        {"25.-1.2024", "Parse Error: DATE"},
        {"25.12", "Parse Error: DATE"},
        {"25.12.2024 Foo", "Parse Error: DATE"},
        {"12345", "Parse Error: DATE"},  // five characters are not five bytes
        {"", "Parse Error: DATE"},
    };
    for (const auto& d : dates) {
        std::string bytes;
        const std::string error =
            ErrorOf([&] { bytes = ToHex(TSpecDayEntryStruct(0, d.text, 1).GetSpecialDayDate().Bytes); });
        // Bytes and error texts share one column, so a single comparison covers both kinds of row.
        EXPECT_EQ(error == kNoError ? bytes : error, d.date) << d.text;
    }
    TSpecDayEntryStruct blank;
    // A blank entry has no day id element to read.
    EXPECT_EQ(ErrorOf([&] { blank.GetDayId(); }), "Get Error: SpecDayEntryStruct");

    auto o = NewObject(11);
    out.clear();
    o->EncodeAttribute(out, 2);
    EXPECT_EQ(ToHex(out), "01 00");
    TDLMSDataType& entries = *AttributeAs<TDLMSDataType>(o->GetAttributeValue(2));
    // Pushing the entry onto Items is enough to have the next encode send it.
    entries.Items.push_back(entry);
    out.clear();
    o->EncodeAttribute(out, 2);
    EXPECT_EQ(ToHex(out), "01 01 02 03 12 00 00 09 05 FF FF 0C 19 FF 11 02");
    // Reading an entry back through the getters of a plain copy.
    EXPECT_EQ(TSpecDayEntryStruct::GetDayId(entries.Items[0]).Scalar, 2u);
    // Only the first ten characters are compared, since the text continues after the date.
    EXPECT_EQ(TSpecDayEntryStruct::GetSpecialDayDate(entries.Items[0]).ToText().substr(0, 10), "25.12.xxxx");
    // The table is only filled through records, so typed text for it is refused.
    EXPECT_EQ(ErrorOf([&] { o->SetAttributeText("x", 2, 250); }), "Parse Error: ARRAY");
}

TEST(SpecialDaysTable, Methods) {
    // Method 1 refuses setting, encoding and reading back. Method 2 encodes its text "5". Reading
    // back a value of 3 makes the text "3", while "00" and empty bytes are refused. A rejected
    // "-1" leaves the default of 0 to be encoded.
    RunMethodCases(11, {
        {1, "x", "Method Set Error: DLMSSpecialDaysTable", nullptr, "Method Encode Error: DLMSSpecialDaysTable",
         "01 12 00 01", "Method Decode Error: DLMSSpecialDaysTable", nullptr},
        {2, "5", nullptr, "01 12 00 05", nullptr, "01 12 00 03", nullptr, "3"},
        {2, nullptr, nullptr, "01 12 00 00", nullptr, "00", "Method Decode Error: DLMSSpecialDaysTable", nullptr},
        {2, nullptr, nullptr, "01 12 00 00", nullptr, "", "Method Decode Error: DLMSSpecialDaysTable", nullptr},
        {2, "-1", "Parse Error: UINT16", "01 12 00 00", nullptr, nullptr, nullptr, nullptr},
    });
    auto o = NewObject(11);
    // The two methods report parameter types 2 and 18.
    EXPECT_EQ(o->GetMethodParameterType(1), 2);
    EXPECT_EQ(o->GetMethodParameterType(2), 18);
    // Before any set, method 2's text is the default "0", and method 1's text is empty.
    EXPECT_EQ(o->GetMethodParameterText(2), "0");
    EXPECT_EQ(o->GetMethodParameterText(1), "");
}
