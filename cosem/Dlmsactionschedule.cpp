/*
 * Sets up the records of the single action schedule: a script structure (a logical name and a
 * uint16 selector), a time-and-date structure and an array of those. It also defines the class
 * description for class_id 22, which has three attributes and no methods. The attribute table
 * points at the record definitions, and Create gives each new object the type TDLMSActionSchedule.
 */
#include "Dlmsactionschedule.h"

#include "Dlms_record_kinds.h"

namespace {

const char* const kScriptNames[] = {"script_logical_name", "script_selector"};
constexpr TElementDef kScriptElements[] = {
    ElemLogicalName(),
    ElemOnly(dtUInt16),
};

const char* const kExecutionTimeNames[] = {"time", "date"};
constexpr TElementDef kExecutionTimeElements[] = {
    ElemTyped(dtTime, {dtOctetString, dtTime}),  // a time, or an octet string of four bytes
    ElemTyped(dtDate, {dtOctetString, dtDate}),  // a date, or an octet string of five bytes
};
// Each execution_time entry is one ExecutionTimeDateStruct. The header declares that definition,
// so it can be named here before it is defined below.
constexpr TElementDef kExecutionTimeElement[] = {ElemRecord(kExecutionTimeDateStructDef)};

}  // namespace

// The 2 must equal the length of kScriptNames and of kScriptElements.
const TRecordDef kScriptStructDef{RecordKind::ScriptStruct, dtStructure, "ScriptStruct", "Script", kScriptNames, 2,
                                  kScriptElements};
const TRecordDef kExecutionTimeDateStructDef{RecordKind::ExecutionTimeDateStruct, dtStructure,
                                             "ExecutionTimeDateStruct", "ExecutionTimeDate", kExecutionTimeNames, 2,
                                             kExecutionTimeElements};
const TRecordDef kExecutionTimeArrayDef{RecordKind::ExecutionTimeArray, dtArray, "ExecutionTimeArray", "ExecutionTime",
                                        nullptr, 0, kExecutionTimeElement};

namespace {

// The entries are attributes 2 onward, in order; CountWithLogicalName adds attribute 1, the
// logical name, to the count.
const TAttributeDef kAttributes[] = {
    AttrRecord(kScriptStructDef),        // executed_script
    AttrOnly(dtEnum),                    // type
    AttrRecord(kExecutionTimeArrayDef),  // execution_time
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSActionSchedule>(); }

}  // namespace

const TClassDef kActionScheduleClass{22, "DLMSActionSchedule", 'B', kAttributes,
                                     CountWithLogicalName(kAttributes), nullptr, 0, Create};
