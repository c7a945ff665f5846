/*
 * Defines the records of the activity calendar and the class description for class_id 20, which
 * has nine attributes and one method. Arrays nest as season array → season structs, week array →
 * week structs, and day profile array → day structs, each holding a day schedule array of action
 * structs. Each constructor from values runs inside BuildFromValues. It checks ranges first and
 * then appends elements in the order of its element table. Each getter passes RecordElement a
 * fixed element position and that record's definition.
 */
#include "Dlmsactivitycalendar.h"

#include "Dlms_record_kinds.h"
#include "Exception.h"

namespace {

// A number given to a constructor from values must fit its element.
void CheckRange(int value, int max, const TRecordDef& def) {
    // The error text names the record through def.fallback. For example, a day id of 256 or -1
    // throws "Set Error: " followed by kDayProfileStructDef's fallback.
    if (value < 0 || value > max) throw Exception(std::string("Set Error: ") + def.fallback);
}

const char* const kDayProfileActionNames[] = {"start_time", "script_logical_name", "script_selector"};
// The order here must match kDayProfileActionNames, the Append calls in the constructor, and the
// positions the getters use (0 and 2).
constexpr TElementDef kDayProfileActionElements[] = {
    ElemTyped(dtTime, {dtOctetString, dtTime}),  // start_time: a time, or an octet string of four bytes
    ElemLogicalName(),                           // script_logical_name
    ElemOnly(dtUInt16),                          // script_selector
};

const char* const kDayProfileNames[] = {"day_id", "day_schedule"};
// Element 1 is itself a record, a day schedule array, so a day profile carries its list of actions
// inside it.
constexpr TElementDef kDayProfileElements[] = {
    ElemOnly(dtUInt8),
    ElemRecord(kDayScheduleArrayDef),
};

const char* const kWeekProfileNames[] = {"week_profile_name", "monday", "tuesday", "wednesday",
                                         "thursday", "friday", "saturday", "sunday"};
// Element 0 is the name and elements 1 to 7 are the day ids. GetDayId relies on this layout when
// it adds one to the weekday.
constexpr TElementDef kWeekProfileElements[] = {
    ElemOnly(dtOctetString),
    ElemOnly(dtUInt8), ElemOnly(dtUInt8), ElemOnly(dtUInt8), ElemOnly(dtUInt8),
    ElemOnly(dtUInt8), ElemOnly(dtUInt8), ElemOnly(dtUInt8),
};

const char* const kSeasonProfileNames[] = {"season_profile_name", "season_start", "week_name"};
constexpr TElementDef kSeasonProfileElements[] = {
    ElemOnly(dtOctetString),
    // season_start: a date-time, or an octet string of twelve bytes
    ElemTyped(dtDateTime, {dtOctetString, dtDateTime}),
    ElemOnly(dtOctetString),
};

// Each of these single-element tables describes every entry of one array record; the array
// definitions below give no names and a count of 0.
constexpr TElementDef kDayProfileActionElement[] = {ElemRecord(kDayProfileActionStructDef)};
constexpr TElementDef kDayProfileElement[] = {ElemRecord(kDayProfileStructDef)};
constexpr TElementDef kWeekProfileElement[] = {ElemRecord(kWeekProfileStructDef)};
constexpr TElementDef kSeasonProfileElement[] = {ElemRecord(kSeasonProfileStructDef)};

}  // namespace

// Every structure count (3, 2, 8, 3) must equal the length of that record's names and elements
// arrays.
const TRecordDef kDayProfileActionStructDef{RecordKind::DayProfileActionStruct, dtStructure, "DayProfileActionStruct",
                                            "DayProfileAction", kDayProfileActionNames, 3, kDayProfileActionElements};
const TRecordDef kDayScheduleArrayDef{RecordKind::DayScheduleArray, dtArray, "DayScheduleArray", "DaySchedule", nullptr,
                                      0, kDayProfileActionElement};
const TRecordDef kDayProfileStructDef{RecordKind::DayProfileStruct, dtStructure, "DayProfileStruct",
                                      "DayProfileElement", kDayProfileNames, 2, kDayProfileElements};
const TRecordDef kDayProfileArrayDef{RecordKind::DayProfileArray, dtArray, "DayProfileArray", "DayProfile", nullptr, 0,
                                     kDayProfileElement};
const TRecordDef kWeekProfileStructDef{RecordKind::WeekProfileStruct, dtStructure, "WeekProfileStruct",
                                       "WeekProfileElement", kWeekProfileNames, 8, kWeekProfileElements};
const TRecordDef kWeekProfileArrayDef{RecordKind::WeekProfileArray, dtArray, "WeekProfileArray", "WeekProfile", nullptr,
                                      0, kWeekProfileElement};
const TRecordDef kSeasonProfileStructDef{RecordKind::SeasonProfileStruct, dtStructure, "SeasonProfileStruct",
                                         "SeasonProfileElement", kSeasonProfileNames, 3, kSeasonProfileElements};
const TRecordDef kSeasonProfileArrayDef{RecordKind::SeasonProfileArray, dtArray, "SeasonProfileArray", "SeasonProfile",
                                        nullptr, 0, kSeasonProfileElement};

// ------------------------------------------------------------ records

TDayProfileActionStruct::TDayProfileActionStruct(const std::string& startTime, const std::string& scriptLogicalName,
                                                 int scriptSelector)
    : TRecord(kDayProfileActionStructDef) {
    // The check comes first, so a selector such as 65536 throws before any element is appended.
    BuildFromValues([&] {
        CheckRange(scriptSelector, 0xFFFF, kDayProfileActionStructDef);
        AppendParsed(dtTime, startTime);
        // fmtLogicalName marks the octet string so that it is shown as a logical name.
        AppendParsed(dtOctetString, scriptLogicalName, fmtLogicalName);
        // The cast follows the range check, so the value is already between 0 and 65535.
        AppendNumber(dtUInt16, static_cast<std::uint64_t>(scriptSelector));
    });
}

TDLMSDataType& TDayProfileActionStruct::GetStartTime(TDLMSDataType& record) {
    return RecordElement(record, kDayProfileActionStructDef, 0);
}

TDLMSDataType& TDayProfileActionStruct::GetScriptSelector(TDLMSDataType& record) {
    return RecordElement(record, kDayProfileActionStructDef, 2);
}

TDayProfileStruct::TDayProfileStruct(int dayId, const TDLMSDataType& schedule) : TRecord(kDayProfileStructDef) {
    BuildFromValues([&] {
        CheckRange(dayId, 0xFF, kDayProfileStructDef);
        AppendNumber(dtUInt8, static_cast<std::uint64_t>(dayId));
        // The schedule is appended as element 1, after the day id, in the order
        // kDayProfileElements gives.
        Items.push_back(TDLMSDataType(schedule));
    });
}

TDLMSDataType& TDayProfileStruct::GetDayId(TDLMSDataType& record) {
    return RecordElement(record, kDayProfileStructDef, 0);
}

std::vector<TDLMSDataType>& TDayProfileStruct::GetDaySchedule(TDLMSDataType& record) {
    // The returned list belongs to element 1. For example, appending a
    // TDayProfileActionStruct("06:30", "<0,0,10,0,100,255>", 1) to it adds one action to this day.
    return RecordElement(record, kDayProfileStructDef, 1).Items;
}

TWeekProfileStruct::TWeekProfileStruct(const std::string& name, const std::array<int, 7>& dayIds)
    : TRecord(kWeekProfileStructDef) {
    BuildFromValues([&] {
        // All seven ids are checked before the name is appended, so a 300 on Sunday throws with
        // nothing added by this constructor.
        for (int id : dayIds) CheckRange(id, 0xFF, kWeekProfileStructDef);
        AppendParsed(dtOctetString, name);
        for (int id : dayIds) AppendNumber(dtUInt8, static_cast<std::uint64_t>(id));
    });
}

TDLMSDataType& TWeekProfileStruct::GetWeekProfileName(TDLMSDataType& record) {
    return RecordElement(record, kWeekProfileStructDef, 0);
}

TDLMSDataType& TWeekProfileStruct::GetDayId(TDLMSDataType& record, int weekday) {
    // Here the error names the record through def.name, while CheckRange uses def.fallback.
    if (weekday < 0 || weekday > 6) throw Exception(std::string("Get Error: ") + kWeekProfileStructDef.name);
    // Element 0 is the name, so weekday 0 (Monday) reads element 1 and weekday 6 (Sunday) reads
    // element 7.
    return RecordElement(record, kWeekProfileStructDef, static_cast<std::size_t>(weekday) + 1);
}

TSeasonProfileStruct::TSeasonProfileStruct(const std::string& name, const std::string& seasonStart,
                                           const std::string& weekName)
    : TRecord(kSeasonProfileStructDef) {
    // No range check is needed; each text is parsed by AppendParsed, and season_start is parsed as
    // a date-time.
    BuildFromValues([&] {
        AppendParsed(dtOctetString, name);
        AppendParsed(dtDateTime, seasonStart);
        AppendParsed(dtOctetString, weekName);
    });
}

TDLMSDataType& TSeasonProfileStruct::GetSeasonProfileName(TDLMSDataType& record) {
    return RecordElement(record, kSeasonProfileStructDef, 0);
}

TDLMSDataType& TSeasonProfileStruct::GetSeasonStart(TDLMSDataType& record) {
    return RecordElement(record, kSeasonProfileStructDef, 1);
}

TDLMSDataType& TSeasonProfileStruct::GetWeekName(TDLMSDataType& record) {
    return RecordElement(record, kSeasonProfileStructDef, 2);
}

// ------------------------------------------------------------ the class

namespace {

// With the logical name as attribute 1, these nine entries are attributes 2 to 10: active calendar
// 2–5, passive calendar 6–9, activation time 10. The active and passive tables share the same
// array definitions, so the same records read both.
const TAttributeDef kAttributes[] = {
    AttrOnly(dtOctetString),                             // calendar_name_active
    AttrRecord(kSeasonProfileArrayDef),                  // season_profile_active
    AttrRecord(kWeekProfileArrayDef),                    // week_profile_table_active
    AttrRecord(kDayProfileArrayDef),                     // day_profile_table_active
    AttrOnly(dtOctetString),                             // calendar_name_passive
    AttrRecord(kSeasonProfileArrayDef),                  // season_profile_passive
    AttrRecord(kWeekProfileArrayDef),                    // week_profile_table_passive
    AttrRecord(kDayProfileArrayDef),                     // day_profile_table_passive
    AttrTyped(dtDateTime, {dtOctetString, dtDateTime}),  // activate_passive_calendar_time
};

// The single method carries no argument definition of its own.
const TMethodDef kMethods[] = {
    MethodFixed(),  // activate_passive_calendar
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSActivityCalendar>(); }

}  // namespace

// The nine attributes plus the logical name give a count of 10, and kMethods gives one method.
const TClassDef kActivityCalendarClass{20, "DLMSActivityCalendar", 'C', kAttributes,
                                       CountWithLogicalName(kAttributes), kMethods, CountOf(kMethods), Create};
