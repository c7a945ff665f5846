/*
 * Defines the TClassDef for every class declared with ULVET_DECLARE_NAMED_CLASS. Each definition
 * has only a class_id and a name, has empty attribute and method tables, and has a factory lambda
 * that makes the matching class. The class constructor reads classId from its definition, so the
 * definition here and the declaration in the header must use the same name.
 */
#include "Dlmsnamedclasses.h"

// The Definition given here must be the same identifier as the one in the header macro; otherwise
// the class constructor reads another definition's classId.
#define ULVET_DEFINE_NAMED_CLASS(ClassName, Definition, Id, Name)                          \
    const TClassDef Definition{Id, Name, 'A', nullptr, 0, nullptr, 0,                    \
                               []() -> std::unique_ptr<TDLMSObject> { return std::make_unique<ClassName>(); }}

// The factory lambda runs only when an object is created, after static initialisation, so
// Definition.classId is already set when the constructor reads it.
ULVET_DEFINE_NAMED_CLASS(TDLMSSchedule, kScheduleClass, 10, "DLMSSchedule");
ULVET_DEFINE_NAMED_CLASS(TDLMSAssociationShortName, kAssociationShortNameClass, 12, "DLMSAssociationShortName");
ULVET_DEFINE_NAMED_CLASS(TDLMSTwistedPairSetup, kTwistedPairSetupClass, 24, "DLMSTwistedPairSetup");
ULVET_DEFINE_NAMED_CLASS(TDLMSMBusSlavePortSetup, kMBusSlavePortSetupClass, 25, "DLMSMBusSlavePortSetup");
ULVET_DEFINE_NAMED_CLASS(TDLMSUtilityTables, kUtilityTablesClass, 26, "DLMSUtilityTables");
ULVET_DEFINE_NAMED_CLASS(TDLMSMacAddressSetup, kMacAddressSetupClass, 43, "DLMSMacAddressSetup");
ULVET_DEFINE_NAMED_CLASS(TDLMSSmtpSetup, kSmtpSetupClass, 46, "DLMSSmtpSetup");
ULVET_DEFINE_NAMED_CLASS(TDLMSRegisterTable, kRegisterTableClass, 61, "DLMSRegisterTable");
ULVET_DEFINE_NAMED_CLASS(TDLMSParameterMonitor, kParameterMonitorClass, 65, "DLMSParameterMonitor");
ULVET_DEFINE_NAMED_CLASS(TDLMSMBusClient, kMBusClientClass, 72, "DLMSMBusClient");
ULVET_DEFINE_NAMED_CLASS(TDLMSWirelessModeQChannel, kWirelessModeQChannelClass, 73, "DLMSWirelessModeQChannel");
// Every class in this list uses the same null attribute and method tables, so no indexed operation
// finds an entry.
ULVET_DEFINE_NAMED_CLASS(TDLMSMBusMasterPortSetup, kMBusMasterPortSetupClass, 74, "DLMSMBusMasterPortSetup");
