#pragma once
// Interface class "limiter" (class_id 71): watches one attribute of another
// object (the monitored value) against an active threshold and runs a script
// when the value stays over or under it for a minimum time; an emergency
// profile replaces the normal threshold for a group of customers.
//
// The value definition and the action item are shared with the register
// monitor.

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

// {class_id, logical_name, attribute_index}: the attribute being watched.
extern const TRecordDef kValueDefinitionStructDef;
// {script_logical_name, script_selector}: the script run on a crossing.
extern const TRecordDef kActionItemStructDef;
// {action_over_threshold, action_under_threshold}
extern const TRecordDef kActionStructDef;
// [emergency profile group id, ...]
extern const TRecordDef kEmergencyProfileGroupIdArrayDef;
// {emergency_profile_id, emergency_activation_time, emergency_duration}
extern const TRecordDef kEmergencyProfileStructDef;

ULVET_DECLARE_RECORD(TValueDefinitionStruct, kValueDefinitionStructDef);
ULVET_DECLARE_RECORD(TActionItemStruct, kActionItemStructDef);
ULVET_DECLARE_RECORD(TActionStruct, kActionStructDef);
ULVET_DECLARE_RECORD(TEmergencyProfileGroupIdArray, kEmergencyProfileGroupIdArrayDef);
ULVET_DECLARE_RECORD(TEmergencyProfileStruct, kEmergencyProfileStructDef);

extern const TClassDef kLimiterClass;

class TDLMSLimiter : public TDLMSInterfaceClass {
public:
    TDLMSLimiter() : TDLMSInterfaceClass(kLimiterClass) {}
};
