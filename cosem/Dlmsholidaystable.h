#pragma once
// Interface class "special days table" (class_id 11): the dates that do not
// follow the week profile of the activity calendar (holidays), each with the
// day profile that applies on it. The tariff pages build entries from their
// holiday grid (TSpecDayEntryStruct from values), put them into the child list
// of the entries array (GetAttributeValue 2) and write attribute 2.

#include <string>

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

extern const TRecordDef kSpecDayEntryStructDef;
extern const TRecordDef kEntriesArrayDef;

class TSpecDayEntryStruct : public TRecord {
public:
    TSpecDayEntryStruct() : TRecord(kSpecDayEntryStructDef) {}
    // index: 0..65535; date: a date text ("25.12.xxxx") or five raw bytes;
    // dayId: 0..255.
    TSpecDayEntryStruct(int index, const std::string& date, int dayId);

    // Getters on this record or on any plain copy of one (an entry of the array).
    static TDLMSDataType& GetIndex(TDLMSDataType& record);
    static TDLMSDataType& GetSpecialDayDate(TDLMSDataType& record);
    static TDLMSDataType& GetDayId(TDLMSDataType& record);
    TDLMSDataType& GetIndex() { return GetIndex(*this); }
    TDLMSDataType& GetSpecialDayDate() { return GetSpecialDayDate(*this); }
    TDLMSDataType& GetDayId() { return GetDayId(*this); }
};

ULVET_DECLARE_RECORD(TEntriesArray, kEntriesArrayDef);

extern const TClassDef kSpecialDaysTableClass;

class TDLMSSpecialDaysTable : public TDLMSInterfaceClass {
public:
    TDLMSSpecialDaysTable() : TDLMSInterfaceClass(kSpecialDaysTableClass) {}
};
