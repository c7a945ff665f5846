#pragma once
// Interface class "PSTN modem configuration" (class_id 27): the line speed
// between the meter and its telephone modem, the initialisation strings the
// meter sends to the modem with the answers it expects, and the modem's
// answer texts (the modem profile, at least 17 strings).

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

extern const TRecordDef kInitializationStringStructDef;
extern const TRecordDef kInitializationStringArrayDef;
extern const TRecordDef kModemProfileArrayDef;

ULVET_DECLARE_RECORD(TInitializationStringStruct, kInitializationStringStructDef);
ULVET_DECLARE_RECORD(TInitializationStringArray, kInitializationStringArrayDef);
ULVET_DECLARE_RECORD(TModemProfileArray, kModemProfileArrayDef);

extern const TClassDef kModemConfigurationClass;

class TDLMSModemConfiguration : public TDLMSInterfaceClass {
public:
    TDLMSModemConfiguration() : TDLMSInterfaceClass(kModemConfigurationClass) {}
};
