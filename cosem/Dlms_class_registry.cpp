#include "Dlms_class_registry.h"

#include "Dlmsactionschedule.h"
#include "Dlmsactivitycalendar.h"
#include "Dlmsclock.h"
#include "Dlmsdata.h"
#include "Dlmsdemandregister.h"
#include "Dlmsextendedregister.h"
#include "Dlmsnamedclasses.h"
#include "Dlmsprofilegeneric.h"
#include "Dlmsregister.h"
#include "Dlmsscripttable.h"
#include "Dlmsspecialdaystable.h"

namespace {

// In class_id order.
const TClassDef* const kClasses[] = {
    &kDataClass,                  // 1
    &kRegisterClass,              // 3
    &kExtendedRegisterClass,      // 4
    &kDemandRegisterClass,        // 5
    &kProfileGenericClass,        // 7
    &kClockClass,                 // 8
    &kScriptTableClass,           // 9
    &kScheduleClass,              // 10
    &kSpecialDaysTableClass,      // 11
    &kAssociationShortNameClass,  // 12
    &kActivityCalendarClass,      // 20
    &kActionScheduleClass,        // 22
    &kTwistedPairSetupClass,      // 24
    &kMBusSlavePortSetupClass,    // 25
    &kUtilityTablesClass,         // 26
    &kMacAddressSetupClass,       // 43
    &kSmtpSetupClass,             // 46
    &kRegisterTableClass,         // 61
    &kParameterMonitorClass,      // 65
    &kMBusClientClass,            // 72
    &kWirelessModeQChannelClass,  // 73
    &kMBusMasterPortSetupClass,   // 74
};

}  // namespace

std::span<const TClassDef* const> InterfaceClasses() { return kClasses; }

const TClassDef* FindInterfaceClass(std::int16_t classId) {
    for (const TClassDef* def : kClasses) {
        if (def->classId == classId) return def;
    }
    return nullptr;
}

void RegisterInterfaceClasses() {
    for (const TClassDef* def : kClasses) {
        RegisterDLMSClass(static_cast<std::uint16_t>(def->classId), def->create);
    }
}
