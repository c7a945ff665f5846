
/*
 * Holds the fixed table of interface class rows and offers three ways into it: the whole table in
 * class_id order, a lookup of one row by class_id, and registration of each row's constructor with
 * the object factory. The table is a static array of pointers to rows defined in the class
 * headers, so the span and the rows stay valid for the whole program.
 */
#include "Dlms_class_registry.h"
#include "Dlmsactionschedule.h"
#include "Dlmsactivitycalendar.h"
#include "Dlmsassociationln.h"
#include "Dlmsautoanswer.h"
#include "Dlmsautoconnect.h"
#include "Dlmsclock.h"
#include "Dlmsdata.h"
#include "Dlmsdemandregister.h"
#include "Dlmsdisconnectcontrol.h"
#include "Dlmsextendedregister.h"
#include "Dlmsgprssetup.h"
#include "Dlmsgsmdiagnostic.h"
#include "Dlmshdlcsetup.h"
#include "Dlmsimagetransfer.h"
#include "Dlmsip4setup.h"
#include "Dlmsip6setup.h"
#include "Dlmslimiter.h"
#include "Dlmslocalportsetup.h"
#include "Dlmsmodemconfiguration.h"
#include "Dlmsnamedclasses.h"
#include "Dlmspppsetup.h"
#include "Dlmsprofilegeneric.h"
#include "Dlmspushsetup.h"
#include "Dlmsregister.h"
#include "Dlmsregisteractivation.h"
#include "Dlmsregistermonitor.h"
#include "Dlmssapassignment.h"
#include "Dlmsscripttable.h"
#include "Dlmssecuritysetup.h"
#include "Dlmsholidaystable.h"
#include "Dlmsstatusmapping.h"
#include "Dlmstcpudpsetup.h"

namespace {

// In class_id order.
const TClassDef* const kClasses[] = {
    &kDataClass,                  // 1
    &kRegisterClass,              // 3
    &kExtendedRegisterClass,      // 4
    &kDemandRegisterClass,        // 5
    &kRegisterActivationClass,    // 6
    &kProfileGenericClass,        // 7
    &kClockClass,                 // 8
    &kScriptTableClass,           // 9
    &kScheduleClass,              // 10
    &kSpecialDaysTableClass,      // 11
    &kAssociationShortNameClass,  // 12
    &kAssociationLogicalNameClass,  // 15
    &kSapAssignmentClass,         // 17
    &kImageTransferClass,         // 18
    &kLocalPortSetupClass,        // 19
    &kActivityCalendarClass,      // 20
    &kRegisterMonitorClass,       // 21
    &kActionScheduleClass,        // 22
    &kHdlcSetupClass,             // 23
    &kTwistedPairSetupClass,      // 24
    &kMBusSlavePortSetupClass,    // 25
    &kUtilityTablesClass,         // 26
    &kModemConfigurationClass,    // 27
    &kAutoAnswerClass,            // 28
    &kAutoConnectClass,           // 29
    &kPushSetupClass,             // 40
    &kTcpUdpSetupClass,           // 41
    &kIp4SetupClass,              // 42
    &kMacAddressSetupClass,       // 43
    &kPppSetupClass,              // 44
    &kGprsSetupClass,             // 45
    &kSmtpSetupClass,             // 46
    &kGsmDiagnosticClass,         // 47
    &kIp6SetupClass,              // 48
    &kRegisterTableClass,         // 61
    &kStatusMappingClass,         // 63
    &kSecuritySetupClass,         // 64
    &kParameterMonitorClass,      // 65
    &kDisconnectControlClass,     // 70
    &kLimiterClass,               // 71
    &kMBusClientClass,            // 72
    &kWirelessModeQChannelClass,  // 73
    &kMBusMasterPortSetupClass,   // 74
};

}  // namespace

// The span views the static array itself; no rows are copied.
std::span<const TClassDef* const> InterfaceClasses() { return kClasses; }

// A linear scan that returns the first row with the class_id, so this lookup does not rely on the
// table's order.
const TClassDef* FindInterfaceClass(std::int16_t classId) {
    for (const TClassDef* def : kClasses) {
        if (def->classId == classId) return def;
    }
    return nullptr;
}

void RegisterInterfaceClasses() {
    for (const TClassDef* def : kClasses) {
        // Each row's class_id is passed as an unsigned 16-bit number, together with the row's
        // create function as the constructor.
        RegisterDLMSClass(static_cast<std::uint16_t>(def->classId), def->create);
    }
}
