#pragma once
// Interface class "push setup" (class_id 40): what a meter pushes on its own
// (the push object list), to whom and how (send destination and method), in
// which time windows, with which random start delay, how many retries and
// which delay between them; the method push starts a push at once.

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

// {class_id, logical_name, attribute_index, data_index}
extern const TRecordDef kPushObjectDefinitionStructDef;
extern const TRecordDef kPushObjectsArrayDef;
// {transport_service, destination, message}
extern const TRecordDef kSendDestinationAndMethodStructDef;
// {start_time, end_time}
extern const TRecordDef kCommunicationWindowStructDef;
extern const TRecordDef kCommunicationWindowArrayDef;

ULVET_DECLARE_RECORD(TPushObjectDefinitionStruct, kPushObjectDefinitionStructDef);
ULVET_DECLARE_RECORD(TPushObjectsArray, kPushObjectsArrayDef);
ULVET_DECLARE_RECORD(TSendDestinationAndMethodStruct, kSendDestinationAndMethodStructDef);
ULVET_DECLARE_RECORD(TCommunicationWindowStruct, kCommunicationWindowStructDef);
ULVET_DECLARE_RECORD(TCommunicationWindowArray, kCommunicationWindowArrayDef);

extern const TClassDef kPushSetupClass;

class TDLMSPushSetup : public TDLMSInterfaceClass {
public:
    TDLMSPushSetup() : TDLMSInterfaceClass(kPushSetupClass) {}
};
