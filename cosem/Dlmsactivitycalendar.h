#pragma once
// Interface class "activity calendar" (class_id 20) and its records.
//
// A tariff programme is three tables: the season profile (which week profile
// applies from which date), the week profile table (which day profile applies
// on each weekday) and the day profile table (at which time of day which
// script runs). The meter keeps an active and a passive calendar; the passive
// one replaces the active one at the activation time or when
// activate_passive_calendar is invoked.
//
// The tariff pages build the passive calendar from their grids through the
// records' constructors from values, put the records into the child lists of
// the array members (GetAttributeValue 6 to 9), write attributes 6 to 10, and
// read calendars back through the getters. A getter works on a record and on
// any plain copy of one (an entry of an array), and returns the element
// itself: it stays valid until the record's child list changes.

#include <array>
#include <string>
#include <vector>

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

extern const TRecordDef kDayProfileActionStructDef;
extern const TRecordDef kDayScheduleArrayDef;
extern const TRecordDef kDayProfileStructDef;
extern const TRecordDef kDayProfileArrayDef;
extern const TRecordDef kWeekProfileStructDef;
extern const TRecordDef kWeekProfileArrayDef;
extern const TRecordDef kSeasonProfileStructDef;
extern const TRecordDef kSeasonProfileArrayDef;

// One switching of a day profile: start time, the script table and the
// script to run.
class TDayProfileActionStruct : public TRecord {
public:
    TDayProfileActionStruct() : TRecord(kDayProfileActionStructDef) {}
    // startTime: a time text ("06:30") or four raw bytes ("<6,30,255,255>");
    // scriptLogicalName: an octet-string text, normally "<0,0,10,0,100,255>";
    // scriptSelector: 0..65535.
    TDayProfileActionStruct(const std::string& startTime, const std::string& scriptLogicalName,
                            int scriptSelector);

    static TDLMSDataType& GetStartTime(TDLMSDataType& record);
    static TDLMSDataType& GetScriptSelector(TDLMSDataType& record);
    TDLMSDataType& GetStartTime() { return GetStartTime(*this); }
    TDLMSDataType& GetScriptSelector() { return GetScriptSelector(*this); }
};

ULVET_DECLARE_RECORD(TDayScheduleArray, kDayScheduleArrayDef);

// A day profile: its id and its schedule of actions.
class TDayProfileStruct : public TRecord {
public:
    TDayProfileStruct() : TRecord(kDayProfileStructDef) {}
    // dayId: 0..255; schedule: copied as the day_schedule element (normally an
    // empty TDayScheduleArray that is filled through GetDaySchedule).
    TDayProfileStruct(int dayId, const TDLMSDataType& schedule);

    static TDLMSDataType& GetDayId(TDLMSDataType& record);
    // The actions of the day schedule, to read, clear and append to.
    static std::vector<TDLMSDataType>& GetDaySchedule(TDLMSDataType& record);
    TDLMSDataType& GetDayId() { return GetDayId(*this); }
    std::vector<TDLMSDataType>& GetDaySchedule() { return GetDaySchedule(*this); }
};

ULVET_DECLARE_RECORD(TDayProfileArray, kDayProfileArrayDef);

// A week profile: its name and the day profile of each weekday, Monday first.
class TWeekProfileStruct : public TRecord {
public:
    TWeekProfileStruct() : TRecord(kWeekProfileStructDef) {}
    // dayIds: 0..255 each, Monday first.
    TWeekProfileStruct(const std::string& name, const std::array<int, 7>& dayIds);

    static TDLMSDataType& GetWeekProfileName(TDLMSDataType& record);
    // weekday 0 = Monday .. 6 = Sunday.
    static TDLMSDataType& GetDayId(TDLMSDataType& record, int weekday);
    TDLMSDataType& GetWeekProfileName() { return GetWeekProfileName(*this); }
    TDLMSDataType& GetDayId(int weekday) { return GetDayId(*this, weekday); }
};

ULVET_DECLARE_RECORD(TWeekProfileArray, kWeekProfileArrayDef);

// A season: its name, its start and the week profile that applies.
class TSeasonProfileStruct : public TRecord {
public:
    TSeasonProfileStruct() : TRecord(kSeasonProfileStructDef) {}
    // seasonStart: a date-time text ("01.04.xxxx 00:00") or twelve raw bytes.
    TSeasonProfileStruct(const std::string& name, const std::string& seasonStart, const std::string& weekName);

    static TDLMSDataType& GetSeasonProfileName(TDLMSDataType& record);
    static TDLMSDataType& GetSeasonStart(TDLMSDataType& record);
    static TDLMSDataType& GetWeekName(TDLMSDataType& record);
    TDLMSDataType& GetSeasonProfileName() { return GetSeasonProfileName(*this); }
    TDLMSDataType& GetSeasonStart() { return GetSeasonStart(*this); }
    TDLMSDataType& GetWeekName() { return GetWeekName(*this); }
};

ULVET_DECLARE_RECORD(TSeasonProfileArray, kSeasonProfileArrayDef);

extern const TClassDef kActivityCalendarClass;

class TDLMSActivityCalendar : public TDLMSInterfaceClass {
public:
    TDLMSActivityCalendar() : TDLMSInterfaceClass(kActivityCalendarClass) {}
};
