#pragma once
// Interface class "single action schedule" (class_id 22): one script of a
// script table, run at each of a list of times and dates.

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

extern const TRecordDef kScriptStructDef;
extern const TRecordDef kExecutionTimeDateStructDef;
extern const TRecordDef kExecutionTimeArrayDef;

ULVET_DECLARE_RECORD(TScriptStruct, kScriptStructDef);
ULVET_DECLARE_RECORD(TExecutionTimeDateStruct, kExecutionTimeDateStructDef);
ULVET_DECLARE_RECORD(TExecutionTimeArray, kExecutionTimeArrayDef);

extern const TClassDef kActionScheduleClass;

class TDLMSActionSchedule : public TDLMSInterfaceClass {
public:
    TDLMSActionSchedule() : TDLMSInterfaceClass(kActionScheduleClass) {}
};
