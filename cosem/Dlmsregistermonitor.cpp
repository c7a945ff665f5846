/*
 * Defines the thresholds, action set and actions records of register monitor and binds them, with
 * the limiter's value definition for monitored_value, to class_id 21. The class has no methods, so
 * its method table is null with count 0.
 */
#include "Dlmsregistermonitor.h"

#include "Dlms_record_kinds.h"

namespace {

// ElemAny lets a threshold be of any element type.
constexpr TElementDef kThresholdElement[] = {ElemAny()};

const char* const kActionSetNames[] = {"action_up", "action_down"};
// Both elements use the same action item record; only their position tells the upward script from
// the downward one.
constexpr TElementDef kActionSetElements[] = {
    ElemRecord(kActionItemStructDef),
    ElemRecord(kActionItemStructDef),
};
constexpr TElementDef kActionSetElement[] = {ElemRecord(kActionSetStructDef)};

}  // namespace

const TRecordDef kTresholdsArrayDef{RecordKind::TresholdsArray, dtArray, "TresholdsArray", "Tresholds", nullptr, 0,
                                    kThresholdElement};
const TRecordDef kActionSetStructDef{RecordKind::ActionSetStruct, dtStructure, "ActionSetStruct", "ActionSet",
                                     kActionSetNames, 2, kActionSetElements};
const TRecordDef kActionsArrayDef{RecordKind::ActionsArray, dtArray, "ActionsArray", "ActionSet", nullptr, 0,
                                  kActionSetElement};

namespace {

// Not constexpr: the value definition is the limiter's, defined in another
// unit (it is constant-initialised, so it is ready before this table).
const TAttributeDef kAttributes[] = {
    AttrRecord(kTresholdsArrayDef),         // thresholds
    AttrRecord(kValueDefinitionStructDef),  // monitored_value
    AttrRecord(kActionsArrayDef),           // actions
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSRegisterMonitor>(); }

}  // namespace

// Null method table and count 0: this class exposes no methods.
const TClassDef kRegisterMonitorClass{21, "DLMSRegisterMonitor", 'B', kAttributes, CountWithLogicalName(kAttributes),
                                      nullptr, 0, Create};
