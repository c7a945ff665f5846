#pragma once
// Interface class "SAP assignment" (class_id 17): the logical devices of a
// physical device, each with its service access point (SAP) and name.
// connect_logical_device is refused before anything is sent.

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

// {SAP, logical_device_name}
extern const TRecordDef kAssListStructDef;
extern const TRecordDef kAssignmentArrayDef;

ULVET_DECLARE_RECORD(TAssListStruct, kAssListStructDef);
ULVET_DECLARE_RECORD(TAssignmentArray, kAssignmentArrayDef);

extern const TClassDef kSapAssignmentClass;

class TDLMSSapAssignment : public TDLMSInterfaceClass {
public:
    TDLMSSapAssignment() : TDLMSInterfaceClass(kSapAssignmentClass) {}
};
