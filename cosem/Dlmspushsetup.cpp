#include "Dlmspushsetup.h"

#include "Dlms_record_kinds.h"

namespace {

const char* const kPushObjectNames[] = {"class_id", "logical_name", "attribute_index", "data_index"};
constexpr TElementDef kPushObjectElements[] = {
    ElemOnly(18),       // class_id
    ElemLogicalName(),  // logical_name
    ElemOnly(15),       // attribute_index
    ElemOnly(18),       // data_index
};
constexpr TElementDef kPushObjectElement[] = {ElemRecord(kPushObjectDefinitionStructDef)};

// The transport service and the message type are shown as plain numbers.
const char* const kSendDestinationNames[] = {"transport_service", "destination", "message"};
constexpr TElementDef kSendDestinationElements[] = {
    ElemOnly(22),  // transport_service
    ElemOnly(9),   // destination
    ElemOnly(22),  // message
};

constexpr TElementDef kWindowElement[] = {ElemRecord(kCommunicationWindowStructDef)};

}  // namespace

const TRecordDef kPushObjectDefinitionStructDef{RecordKind::PushObjectDefinitionStruct, 2,
                                                "PushObjectDefinitionStruct", "PushObjectDefinition",
                                                kPushObjectNames, 4, kPushObjectElements};
const TRecordDef kPushObjectsArrayDef{RecordKind::PushObjectsArray, 1, "PushObjectsArray", "PushObjects", nullptr, 0,
                                      kPushObjectElement};
const TRecordDef kSendDestinationAndMethodStructDef{RecordKind::SendDestinationAndMethodStruct, 2,
                                                    "SendDestinationAndMethodStruct", "SendDestinationAndMethod",
                                                    kSendDestinationNames, 3, kSendDestinationElements};
const TRecordDef kCommunicationWindowStructDef{RecordKind::CommunicationWindowStruct, 2,
                                               "CommunicationWindowStruct", "CommunicationWindow", kWindowElementNames, 2,
                                               kWindowElements};
const TRecordDef kCommunicationWindowArrayDef{RecordKind::CommunicationWindowArray, 1, "CommunicationWindowArray",
                                              "CommunicationWindow", nullptr, 0, kWindowElement};

namespace {

constexpr TAttributeDef kAttributes[] = {
    AttrRecord(kPushObjectsArrayDef),                // push_object_list
    AttrRecord(kSendDestinationAndMethodStructDef),  // send_destination_and_method
    AttrRecord(kCommunicationWindowArrayDef),        // communication_window
    AttrOnly(18),                                    // randomisation_start_interval (seconds)
    AttrOnly(17),                                    // number_of_retries
    AttrOnly(18),                                    // repetition_delay (seconds)
};

constexpr TMethodDef kMethods[] = {
    MethodFixed(),  // push
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSPushSetup>(); }

}  // namespace

const TClassDef kPushSetupClass{40, "DLMSPushSetup", 'C', kAttributes, CountWithLogicalName(kAttributes), kMethods,
                                CountOf(kMethods), Create};
