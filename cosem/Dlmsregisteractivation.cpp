/*
 * Defines the records behind register activation: the register assignment is an array of
 * {class_id, logical_name} structures, and the mask list is an array of {mask_name, index_list}
 * structures whose index list is an array of byte-wide positions. The attribute table lists these
 * two arrays and the active mask as an octet string; the three method definitions are refusals.
 * kRegisterActivationClass ties them to class_id 6 with Create as its factory.
 */
#include "Dlmsregisteractivation.h"

#include "Dlms_record_kinds.h"

namespace {

// Paired in order with kObjectDefinitionElements; the definition below passes count 2 for both.
const char* const kObjectDefinitionNames[] = {"class_id", "logical_name"};
constexpr TElementDef kObjectDefinitionElements[] = {
    ElemOnly(dtUInt16),  // class_id
    ElemLogicalName(),   // logical_name
};
// The element type of every register_assignment entry.
constexpr TElementDef kObjectDefinitionElement[] = {ElemRecord(kObjectDefinitionStructDef)};

// Any number that fits an unsigned byte.
constexpr TElementDef kIndexElement[] = {ElemTyped(dtUInt8)};

// Paired in order with kMaskElements, count 2.
const char* const kMaskNames[] = {"mask_name", "index_list"};
constexpr TElementDef kMaskElements[] = {
    ElemTyped(dtOctetString),        // mask_name: an octet string (null data and visible strings taken too)
    ElemRecord(kIndexListArrayDef),  // index_list
};
constexpr TElementDef kMaskElement[] = {ElemRecord(kRegisterActMaskStructDef)};

}  // namespace

const TRecordDef kObjectDefinitionStructDef{RecordKind::ObjectDefinitionStruct, dtStructure, "ObjectDefinitionStruct",
                                            "ObjectDefinition", kObjectDefinitionNames, 2, kObjectDefinitionElements};
const TRecordDef kObjectDefinitionArrayDef{RecordKind::ObjectDefinitionArray, dtArray, "ObjectDefinitionArray",
                                           "ObjectDefinition", nullptr, 0, kObjectDefinitionElement};
// Since each index is an unsigned byte, a mask cannot name a position above 255.
const TRecordDef kIndexListArrayDef{RecordKind::IndexListArray, dtArray, "IndexListArray", "IndexList", nullptr, 0,
                                    kIndexElement};
const TRecordDef kRegisterActMaskStructDef{RecordKind::RegisterActMaskStruct, dtStructure, "RegisterActMaskStruct",
                                           "RegisterActMask", kMaskNames, 2, kMaskElements};
// Each mask list entry is one mask structure.
const TRecordDef kRegisterActMaskArrayDef{RecordKind::RegisterActMaskArray, dtArray, "RegisterActMaskArray",
                                          "RegisterActMask", nullptr, 0, kMaskElement};

namespace {

// active_mask is an octet string, the same type that mask_name is typed to.
const TAttributeDef kAttributes[] = {
    AttrRecord(kObjectDefinitionArrayDef),  // register_assignment
    AttrRecord(kRegisterActMaskArrayDef),   // mask_list
    AttrOnly(dtOctetString),                // active_mask
};

// The workbench does not change the lists: each method is refused before
// anything is sent.
constexpr TMethodDef kMethods[] = {
    MethodRefused(dtStructure),    // add_register
    MethodRefused(dtStructure),    // add_mask
    MethodRefused(dtOctetString),  // delete_mask
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSRegisterActivation>(); }

}  // namespace

const TClassDef kRegisterActivationClass{6, "DLMSRegisterActivation", 'C', kAttributes,
                                         CountWithLogicalName(kAttributes), kMethods, CountOf(kMethods), Create};
