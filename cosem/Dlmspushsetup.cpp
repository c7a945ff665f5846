/*
 * Defines the records of the push setup class, its six attribute definitions and its single
 * method. The push object structure has the same four elements as a capture object, and
 * push_object_list is an array of it. The send destination structure holds an octet string between
 * two enums, and the communication window array reuses a window structure built from
 * kWindowElementNames and kWindowElements. kPushSetupClass binds all of these to class_id 40 with
 * Create as its factory.
 */
#include "Dlmspushsetup.h"

#include "Dlms_record_kinds.h"

namespace {

// Paired in order with kPushObjectElements; the structure definition passes count 4 for both
// arrays.
const char* const kPushObjectNames[] = {"class_id", "logical_name", "attribute_index", "data_index"};
constexpr TElementDef kPushObjectElements[] = {
    ElemOnly(dtUInt16),  // class_id
    ElemLogicalName(),   // logical_name
    ElemOnly(dtInt8),    // attribute_index
    ElemOnly(dtUInt16),  // data_index
};
// The one element type of every push_object_list entry.
constexpr TElementDef kPushObjectElement[] = {ElemRecord(kPushObjectDefinitionStructDef)};

// The transport service and the message type are shown as plain numbers.
const char* const kSendDestinationNames[] = {"transport_service", "destination", "message"};
// Matched in order to kSendDestinationNames; the count 3 in the definition below must agree with
// both arrays.
constexpr TElementDef kSendDestinationElements[] = {
    ElemOnly(dtEnum),         // transport_service
    ElemOnly(dtOctetString),  // destination
    ElemOnly(dtEnum),         // message
};

// Each communication window entry is one window structure.
constexpr TElementDef kWindowElement[] = {ElemRecord(kCommunicationWindowStructDef)};

}  // namespace

const TRecordDef kPushObjectDefinitionStructDef{RecordKind::PushObjectDefinitionStruct, dtStructure,
                                                "PushObjectDefinitionStruct", "PushObjectDefinition", kPushObjectNames,
                                                4, kPushObjectElements};
const TRecordDef kPushObjectsArrayDef{RecordKind::PushObjectsArray, dtArray, "PushObjectsArray", "PushObjects", nullptr,
                                      0, kPushObjectElement};
const TRecordDef kSendDestinationAndMethodStructDef{RecordKind::SendDestinationAndMethodStruct, dtStructure,
                                                    "SendDestinationAndMethodStruct", "SendDestinationAndMethod",
                                                    kSendDestinationNames, 3, kSendDestinationElements};
const TRecordDef kCommunicationWindowStructDef{RecordKind::CommunicationWindowStruct, dtStructure,
                                               "CommunicationWindowStruct", "CommunicationWindow", kWindowElementNames,
                                               2, kWindowElements};
const TRecordDef kCommunicationWindowArrayDef{RecordKind::CommunicationWindowArray, dtArray, "CommunicationWindowArray",
                                              "CommunicationWindow", nullptr, 0, kWindowElement};

namespace {

// Retries are one unsigned byte, so at most 255, while both delays are 16-bit counts of seconds,
// at most 65535 (a little over 18 hours).
const TAttributeDef kAttributes[] = {
    AttrRecord(kPushObjectsArrayDef),                // push_object_list
    AttrRecord(kSendDestinationAndMethodStructDef),  // send_destination_and_method
    AttrRecord(kCommunicationWindowArrayDef),        // communication_window
    AttrOnly(dtUInt16),                              // randomisation_start_interval (seconds)
    AttrOnly(dtUInt8),                               // number_of_retries
    AttrOnly(dtUInt16),                              // repetition_delay (seconds)
};

// Push is sent as defined, unlike the refused methods of some other classes.
constexpr TMethodDef kMethods[] = {
    MethodFixed(),  // push
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSPushSetup>(); }

}  // namespace

const TClassDef kPushSetupClass{40, "DLMSPushSetup", 'C', kAttributes, CountWithLogicalName(kAttributes), kMethods,
                                CountOf(kMethods), Create};
