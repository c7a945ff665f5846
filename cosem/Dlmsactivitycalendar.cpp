#include "Dlmsactivitycalendar.h"

#include "Dlms_record_kinds.h"
#include "Exception.h"

namespace {

// A number given to a constructor from values must fit its element.
void CheckRange(int value, int max, const TRecordDef& def) {
    if (value < 0 || value > max) throw Exception(std::string("Set Error: ") + def.fallback);
}

const char* const kDayProfileActionNames[] = {"start_time", "script_logical_name", "script_selector"};
constexpr TElementDef kDayProfileActionElements[] = {
    ElemTyped(27, {9, 27}),  // start_time: a time, or an octet string of four bytes
    ElemLogicalName(),       // script_logical_name
    ElemOnly(18),            // script_selector
};

const char* const kDayProfileNames[] = {"day_id", "day_schedule"};
constexpr TElementDef kDayProfileElements[] = {
    ElemOnly(17),
    ElemRecord(kDayScheduleArrayDef),
};

const char* const kWeekProfileNames[] = {"week_profile_name", "monday", "tuesday", "wednesday",
                                         "thursday", "friday", "saturday", "sunday"};
constexpr TElementDef kWeekProfileElements[] = {
    ElemOnly(9),  ElemOnly(17), ElemOnly(17), ElemOnly(17),
    ElemOnly(17), ElemOnly(17), ElemOnly(17), ElemOnly(17),
};

const char* const kSeasonProfileNames[] = {"season_profile_name", "season_start", "week_name"};
constexpr TElementDef kSeasonProfileElements[] = {
    ElemOnly(9),
    ElemTyped(25, {9, 25}),  // season_start: a date-time, or an octet string of twelve bytes
    ElemOnly(9),
};

constexpr TElementDef kDayProfileActionElement[] = {ElemRecord(kDayProfileActionStructDef)};
constexpr TElementDef kDayProfileElement[] = {ElemRecord(kDayProfileStructDef)};
constexpr TElementDef kWeekProfileElement[] = {ElemRecord(kWeekProfileStructDef)};
constexpr TElementDef kSeasonProfileElement[] = {ElemRecord(kSeasonProfileStructDef)};

}  // namespace

const TRecordDef kDayProfileActionStructDef{RecordKind::DayProfileActionStruct, 2, "DayProfileActionStruct",
                                            "DayProfileAction", kDayProfileActionNames, 3,
                                            kDayProfileActionElements};
const TRecordDef kDayScheduleArrayDef{RecordKind::DayScheduleArray, 1, "DayScheduleArray", "DaySchedule",
                                      nullptr, 0, kDayProfileActionElement};
const TRecordDef kDayProfileStructDef{RecordKind::DayProfileStruct, 2, "DayProfileStruct", "DayProfileElement",
                                      kDayProfileNames, 2, kDayProfileElements};
const TRecordDef kDayProfileArrayDef{RecordKind::DayProfileArray, 1, "DayProfileArray", "DayProfile", nullptr, 0,
                                     kDayProfileElement};
const TRecordDef kWeekProfileStructDef{RecordKind::WeekProfileStruct, 2, "WeekProfileStruct",
                                       "WeekProfileElement", kWeekProfileNames, 8, kWeekProfileElements};
const TRecordDef kWeekProfileArrayDef{RecordKind::WeekProfileArray, 1, "WeekProfileArray", "WeekProfile", nullptr,
                                      0, kWeekProfileElement};
const TRecordDef kSeasonProfileStructDef{RecordKind::SeasonProfileStruct, 2, "SeasonProfileStruct",
                                         "SeasonProfileElement", kSeasonProfileNames, 3, kSeasonProfileElements};
const TRecordDef kSeasonProfileArrayDef{RecordKind::SeasonProfileArray, 1, "SeasonProfileArray", "SeasonProfile",
                                        nullptr, 0, kSeasonProfileElement};

// ------------------------------------------------------------ records

TDayProfileActionStruct::TDayProfileActionStruct(const std::string& startTime, const std::string& scriptLogicalName,
                                                 int scriptSelector)
    : TRecord(kDayProfileActionStructDef) {
    BuildFromValues([&] {
        CheckRange(scriptSelector, 0xFFFF, kDayProfileActionStructDef);
        AppendParsed(27, startTime);
        AppendParsed(9, scriptLogicalName, 1);
        AppendNumber(18, static_cast<std::uint64_t>(scriptSelector));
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
        AppendNumber(17, static_cast<std::uint64_t>(dayId));
        Items.push_back(TDLMSDataType(schedule));
    });
}

TDLMSDataType& TDayProfileStruct::GetDayId(TDLMSDataType& record) {
    return RecordElement(record, kDayProfileStructDef, 0);
}

std::vector<TDLMSDataType>& TDayProfileStruct::GetDaySchedule(TDLMSDataType& record) {
    return RecordElement(record, kDayProfileStructDef, 1).Items;
}

TWeekProfileStruct::TWeekProfileStruct(const std::string& name, const std::array<int, 7>& dayIds)
    : TRecord(kWeekProfileStructDef) {
    BuildFromValues([&] {
        for (int id : dayIds) CheckRange(id, 0xFF, kWeekProfileStructDef);
        AppendParsed(9, name);
        for (int id : dayIds) AppendNumber(17, static_cast<std::uint64_t>(id));
    });
}

TDLMSDataType& TWeekProfileStruct::GetWeekProfileName(TDLMSDataType& record) {
    return RecordElement(record, kWeekProfileStructDef, 0);
}

TDLMSDataType& TWeekProfileStruct::GetDayId(TDLMSDataType& record, int weekday) {
    if (weekday < 0 || weekday > 6) throw Exception(std::string("Get Error: ") + kWeekProfileStructDef.name);
    return RecordElement(record, kWeekProfileStructDef, static_cast<std::size_t>(weekday) + 1);
}

TSeasonProfileStruct::TSeasonProfileStruct(const std::string& name, const std::string& seasonStart,
                                           const std::string& weekName)
    : TRecord(kSeasonProfileStructDef) {
    BuildFromValues([&] {
        AppendParsed(9, name);
        AppendParsed(25, seasonStart);
        AppendParsed(9, weekName);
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

const TAttributeDef kAttributes[] = {
    AttrOnly(9),                              // calendar_name_active
    AttrRecord(kSeasonProfileArrayDef),       // season_profile_active
    AttrRecord(kWeekProfileArrayDef),         // week_profile_table_active
    AttrRecord(kDayProfileArrayDef),          // day_profile_table_active
    AttrOnly(9),                              // calendar_name_passive
    AttrRecord(kSeasonProfileArrayDef),       // season_profile_passive
    AttrRecord(kWeekProfileArrayDef),         // week_profile_table_passive
    AttrRecord(kDayProfileArrayDef),          // day_profile_table_passive
    AttrTyped(25, {9, 25}),                   // activate_passive_calendar_time
};

constexpr TMethodDef kMethods[] = {
    MethodFixed(),  // activate_passive_calendar
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSActivityCalendar>(); }

}  // namespace

const TClassDef kActivityCalendarClass{20, "DLMSActivityCalendar", 'C', kAttributes,
                                       CountWithLogicalName(kAttributes), kMethods, CountOf(kMethods), Create};
