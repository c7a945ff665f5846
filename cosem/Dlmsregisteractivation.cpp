#include "Dlmsregisteractivation.h"

#include "Dlms_record_kinds.h"

namespace {

const char* const kObjectDefinitionNames[] = {"class_id", "logical_name"};
constexpr TElementDef kObjectDefinitionElements[] = {
    ElemOnly(18),       // class_id
    ElemLogicalName(),  // logical_name
};
constexpr TElementDef kObjectDefinitionElement[] = {ElemRecord(kObjectDefinitionStructDef)};

// Any number that fits an unsigned byte.
constexpr TElementDef kIndexElement[] = {ElemTyped(17)};

const char* const kMaskNames[] = {"mask_name", "index_list"};
constexpr TElementDef kMaskElements[] = {
    ElemTyped(9),                     // mask_name: an octet string (null data and visible strings taken too)
    ElemRecord(kIndexListArrayDef),   // index_list
};
constexpr TElementDef kMaskElement[] = {ElemRecord(kRegisterActMaskStructDef)};

}  // namespace

const TRecordDef kObjectDefinitionStructDef{RecordKind::ObjectDefinitionStruct, 2, "ObjectDefinitionStruct",
                                            "ObjectDefinition", kObjectDefinitionNames, 2,
                                            kObjectDefinitionElements};
const TRecordDef kObjectDefinitionArrayDef{RecordKind::ObjectDefinitionArray, 1, "ObjectDefinitionArray",
                                           "ObjectDefinition", nullptr, 0, kObjectDefinitionElement};
const TRecordDef kIndexListArrayDef{RecordKind::IndexListArray, 1, "IndexListArray", "IndexList", nullptr, 0,
                                   kIndexElement};
const TRecordDef kRegisterActMaskStructDef{RecordKind::RegisterActMaskStruct, 2, "RegisterActMaskStruct",
                                           "RegisterActMask", kMaskNames, 2, kMaskElements};
const TRecordDef kRegisterActMaskArrayDef{RecordKind::RegisterActMaskArray, 1, "RegisterActMaskArray",
                                          "RegisterActMask", nullptr, 0, kMaskElement};

namespace {

const TAttributeDef kAttributes[] = {
    AttrRecord(kObjectDefinitionArrayDef),  // register_assignment
    AttrRecord(kRegisterActMaskArrayDef),   // mask_list
    AttrOnly(9),                            // active_mask
};

// The workbench does not change the lists: each method is refused before
// anything is sent.
constexpr TMethodDef kMethods[] = {
    MethodRefused(2),  // add_register
    MethodRefused(2),  // add_mask
    MethodRefused(9),  // delete_mask
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSRegisterActivation>(); }

}  // namespace

const TClassDef kRegisterActivationClass{6, "DLMSRegisterActivation", 'C', kAttributes,
                                         CountWithLogicalName(kAttributes), kMethods, CountOf(kMethods), Create};
