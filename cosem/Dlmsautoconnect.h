#pragma once
// Interface class "auto connect" (class_id 29): how the meter's modem calls
// out on its own: the mode, the number of repetitions and the delay between
// them, the calling windows and the destinations; the method connect starts
// a connection.

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

extern const TRecordDef kWindowStructDef;
extern const TRecordDef kCallingWindowArrayDef;
extern const TRecordDef kDestinationArrayDef;

ULVET_DECLARE_RECORD(TWindowStruct, kWindowStructDef);
ULVET_DECLARE_RECORD(TCallingWindowArray, kCallingWindowArrayDef);
ULVET_DECLARE_RECORD(TDestinationArray, kDestinationArrayDef);

extern const TClassDef kAutoConnectClass;

class TDLMSAutoConnect : public TDLMSInterfaceClass {
public:
    TDLMSAutoConnect() : TDLMSInterfaceClass(kAutoConnectClass) {}
};
