/*
 * Defines the SAP assignment list, an array of {SAP, logical_device_name} entries, and binds it as
 * the single attribute of class_id 17, whose one method definition is a refusal.
 */
#include "Dlmssapassignment.h"

#include "Dlms_record_kinds.h"

namespace {

const char* const kAssListNames[] = {"SAP", "logical_device_name"};
// The SAP accepts any number from 0 to 65535, while the device name must be an octet string.
constexpr TElementDef kAssListElements[] = {
    ElemTyped(dtUInt16),      // SAP: any number that fits 16 bits
    ElemOnly(dtOctetString),  // logical_device_name
};
// The element type of each SAP_assignment_list entry.
constexpr TElementDef kAssListElement[] = {ElemRecord(kAssListStructDef)};

}  // namespace

// An entry names its own failures ("Decode Error: ASS_LIST_ELEMENT"), not "STRUCTURE".
const TRecordDef kAssListStructDef{RecordKind::AssListStruct, dtStructure, "AssListStruct", "ASS_LIST_ELEMENT",
                                   kAssListNames, 2, kAssListElements, "ASS_LIST_ELEMENT"};
// The array's own name ASSIGNMENT_LIST differs from its entries' ASS_LIST_ELEMENT.
const TRecordDef kAssignmentArrayDef{RecordKind::AssignmentArray, dtArray, "AssignmentArray", "ASSIGNMENT_LIST",
                                     nullptr, 0, kAssListElement};

namespace {

const TAttributeDef kAttributes[] = {
    AttrRecord(kAssignmentArrayDef),  // SAP_assignment_list
};

constexpr TMethodDef kMethods[] = {
    MethodRefused(dtStructure),  // connect_logical_device
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSSapAssignment>(); }

}  // namespace

const TClassDef kSapAssignmentClass{17, "DLMSSapAssignment", 'C', kAttributes, CountWithLogicalName(kAttributes),
                                    kMethods, CountOf(kMethods), Create};
