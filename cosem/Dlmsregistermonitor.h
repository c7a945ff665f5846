#pragma once
// Interface class "register monitor" (class_id 21): watches one attribute of
// another object against a list of thresholds and runs a script when the
// value crosses a threshold upwards or downwards, one pair of scripts per
// threshold. The monitored value and the action items are the limiter's
// records.

#include "Dlms_interface_class.h"
#include "Dlms_record.h"
#include "Dlmslimiter.h"

// [threshold, ...]: each of any type, kept with the tag it arrived with.
extern const TRecordDef kTresholdsArrayDef;
// {action_up, action_down}
extern const TRecordDef kActionSetStructDef;
// [action set, ...], one per threshold
extern const TRecordDef kActionsArrayDef;

ULVET_DECLARE_RECORD(TTresholdsArray, kTresholdsArrayDef);
ULVET_DECLARE_RECORD(TActionSetStruct, kActionSetStructDef);
ULVET_DECLARE_RECORD(TActionsArray, kActionsArrayDef);

extern const TClassDef kRegisterMonitorClass;

class TDLMSRegisterMonitor : public TDLMSInterfaceClass {
public:
    TDLMSRegisterMonitor() : TDLMSInterfaceClass(kRegisterMonitorClass) {}
};
