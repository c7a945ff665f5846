#pragma once
// Interface classes that the workbench knows by class_id only: each object
// carries its class_id and logical name, and every attribute and method index
// lies outside its (empty) tables, so every indexed operation answers as the
// object base does for an index out of range. TDLMSUndefined stands for every
// class_id the factory does not know; its own class_id is -1.

#include "Dlms_interface_class.h"

#define ULVET_DECLARE_NAMED_CLASS(ClassName, Definition)                         \
    extern const TClassDef Definition;                                           \
    class ClassName : public TDLMSObject {                                       \
    public:                                                                      \
        ClassName() : TDLMSObject(Definition.classId) {}                        \
    }

ULVET_DECLARE_NAMED_CLASS(TDLMSSchedule, kScheduleClass);
ULVET_DECLARE_NAMED_CLASS(TDLMSAssociationShortName, kAssociationShortNameClass);
ULVET_DECLARE_NAMED_CLASS(TDLMSTwistedPairSetup, kTwistedPairSetupClass);
ULVET_DECLARE_NAMED_CLASS(TDLMSMBusSlavePortSetup, kMBusSlavePortSetupClass);
ULVET_DECLARE_NAMED_CLASS(TDLMSUtilityTables, kUtilityTablesClass);
ULVET_DECLARE_NAMED_CLASS(TDLMSMacAddressSetup, kMacAddressSetupClass);
ULVET_DECLARE_NAMED_CLASS(TDLMSSmtpSetup, kSmtpSetupClass);
ULVET_DECLARE_NAMED_CLASS(TDLMSRegisterTable, kRegisterTableClass);
ULVET_DECLARE_NAMED_CLASS(TDLMSParameterMonitor, kParameterMonitorClass);
ULVET_DECLARE_NAMED_CLASS(TDLMSMBusClient, kMBusClientClass);
ULVET_DECLARE_NAMED_CLASS(TDLMSWirelessModeQChannel, kWirelessModeQChannelClass);
ULVET_DECLARE_NAMED_CLASS(TDLMSMBusMasterPortSetup, kMBusMasterPortSetupClass);
