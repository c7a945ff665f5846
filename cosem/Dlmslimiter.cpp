/*
 * Builds the limiter's records: the watched value, the script action item, the over/under pair of
 * actions, the emergency profile and its list of group ids. It also builds the ten-entry attribute
 * table and registers class_id 71 with no methods. The action pair nests the action item layout
 * twice, so any change to kActionItemStructDef changes both actions at once. The three thresholds
 * have no fixed type, so each one takes whatever tag the meter sends.
 */
#include "Dlmslimiter.h"

#include "Dlms_record_kinds.h"

namespace {

// Each names array is parallel to its element array, and the count given in its TRecordDef (3
// here) must match both.
const char* const kValueDefinitionNames[] = {"class_id", "logical_name", "attribute_index"};
constexpr TElementDef kValueDefinitionElements[] = {
    ElemOnly(dtUInt16),  // class_id
    ElemLogicalName(),   // logical_name
    ElemOnly(dtInt8),    // attribute_index
};

// Two entries, parallel to kActionItemElements; the count is 2 in kActionItemStructDef.
const char* const kActionItemNames[] = {"script_logical_name", "script_selector"};
constexpr TElementDef kActionItemElements[] = {
    ElemLogicalName(),    // script_logical_name
    ElemTyped(dtUInt16),  // script_selector: any number that fits 16 bits
};

// Both actions use the same action item layout, so they only differ by position: the first is over
// the threshold, the second under it.
const char* const kActionNames[] = {"action_over_threshold", "action_under_threshold"};
constexpr TElementDef kActionElements[] = {
    ElemRecord(kActionItemStructDef),
    ElemRecord(kActionItemStructDef),
};

// The element of the group id array is one 16-bit number per entry, and the list may be empty.
constexpr TElementDef kGroupIdElement[] = {ElemOnly(dtUInt16)};

// Three names, matching the count 3 in kEmergencyProfileStructDef and the three element entries
// below.
const char* const kEmergencyProfileNames[] = {"emergency_profile_id", "emergency_activation_time",
                                              "emergency_duration"};
constexpr TElementDef kEmergencyProfileElements[] = {
    ElemOnly(dtUInt16),  // emergency_profile_id
    // emergency_activation_time: a date-time, or an octet string of 12 bytes
    ElemTyped(dtDateTime, {dtDateTime, dtOctetString}),
    ElemOnly(dtUInt32),  // emergency_duration (seconds)
};

}  // namespace

// The register monitor uses this same structure, which is why it is exported instead of being kept
// in the anonymous namespace.
const TRecordDef kValueDefinitionStructDef{RecordKind::ValueDefinitionStruct, dtStructure, "ValueDefinitionStruct",
                                           "ValueDefinition", kValueDefinitionNames, 3, kValueDefinitionElements};
const TRecordDef kActionItemStructDef{RecordKind::ActionItemStruct, dtStructure, "ActionItemStruct", "ActionItem",
                                      kActionItemNames, 2, kActionItemElements};
// The element list is the two action item records, so this record has a fixed depth of two
// structure levels.
const TRecordDef kActionStructDef{RecordKind::ActionStruct, dtStructure, "ActionStruct", "ActionStruct", kActionNames,
                                  2, kActionElements};
// The group id list has no names array (nullptr, 0), as an array of single numbers needs none.
const TRecordDef kEmergencyProfileGroupIdArrayDef{RecordKind::EmergencyProfileGroupIdArray, dtArray,
                                                  "EmergencyProfileGroupIdArray", "EmergencyProfileGroupId", nullptr, 0,
                                                  kGroupIdElement};
const TRecordDef kEmergencyProfileStructDef{RecordKind::EmergencyProfileStruct, dtStructure, "EmergencyProfileStruct",
                                            "EmergencyProfile", kEmergencyProfileNames, 3, kEmergencyProfileElements};

namespace {

// Attributes left untyped (the thresholds) are decoded by the tag they arrive with; nothing here
// ties their type to monitored_value.
const TAttributeDef kAttributes[] = {
    AttrRecord(kValueDefinitionStructDef),         // monitored_value
    AttrUntyped(),                                 // threshold_active: the type of the monitored value
    AttrUntyped(),                                 // threshold_normal
    AttrUntyped(),                                 // threshold_emergency
    AttrOnly(dtUInt32),                            // min_over_threshold_duration (seconds)
    AttrOnly(dtUInt32),                            // min_under_threshold_duration (seconds)
    AttrRecord(kEmergencyProfileStructDef),        // emergency_profile
    AttrRecord(kEmergencyProfileGroupIdArrayDef),  // emergency_profile_group_id_list
    AttrOnly(dtBoolean),                           // emergency_profile_active
    AttrRecord(kActionStructDef),                  // actions
};

// This is the factory held by kLimiterClass for class_id 71.
std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSLimiter>(); }

}  // namespace

// Passes nullptr and 0 as the method table, so every method index of a limiter is outside the
// table.
const TClassDef kLimiterClass{71, "DLMSLimiter", 'B', kAttributes, CountWithLogicalName(kAttributes), nullptr, 0,
                              Create};
