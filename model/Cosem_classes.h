#pragma once
// The COSEM interface classes the class pickers of the dialogs offer: one row
// per class with its English name (as in the standard's class list, never
// translated) and its class_id. Row 0 is the empty entry; the rows are in
// ascending class_id order, so a combo box filled in row order has the row as
// its item index. The class-name table of the data model (Dlms_names.h) is
// derived from it. Below the table: the class ids the program treats by
// name, and which attribute of a class holds the scaler and unit.

#include <cstdint>
#include <string_view>

struct TCosemClassDescr {
    std::string_view Name;
    int32_t ClassId;
};

constexpr int kCosemClassCount = 78;
inline constexpr TCosemClassDescr CosemClasses[kCosemClassCount] = {
    {"", 0},
    {"Data", 1},
    {"Register", 3},
    {"Extended register", 4},
    {"Demand register", 5},
    {"Register activation", 6},
    {"Profile generic", 7},
    {"Clock", 8},
    {"Script table", 9},
    {"Schedule", 10},
    {"Special days table", 11},
    {"Association Short Name", 12},
    {"Association Logical Name", 15},
    {"SAP Assignment", 17},
    {"Image transfer", 18},
    {"IEC local port setup", 19},
    {"Activity calendar", 20},
    {"Register monitor", 21},
    {"Single action schedule", 22},
    {"IEC HDLC setup", 23},
    {"IEC twisted pair setup", 24},
    {"M-BUS slave port setup", 25},
    {"Utility tables", 26},
    {"Modem configuration", 27},
    {"Auto answer", 28},
    {"Auto connect", 29},
    {"Data protection", 30},
    {"Push setup", 40},
    {"TCP-UDP setup", 41},
    {"IPv4 setup", 42},
    {"MAC address setup", 43},
    {"PPP setup", 44},
    {"GPRS modem setup", 45},
    {"SMTP setup", 46},
    {"GSM diagnostic", 47},
    {"IPv6 setup", 48},
    {"S-FSK Phy&MAC setup", 50},
    {"S-FSK Active initiator", 51},
    {"S-FSK MAC synchronization timeouts", 52},
    {"S-FSK MAC counters", 53},
    {"S-FSK IEC 61334-4-32 LLC setup", 55},
    {"S-FSK Reporting system list", 56},
    {"IEC 8802-2 LLC Type 1 setup", 57},
    {"IEC 8802-2 LLC Type 2 setup", 58},
    {"IEC 8802-2 LLC Type 3 setup", 59},
    {"Register table", 61},
    {"Compact data", 62},
    {"Status mapping", 63},
    {"Security setup", 64},
    {"Parameter monitor", 65},
    {"Sensor manager", 67},
    {"Arbitrator", 68},
    {"Disconnect control", 70},
    {"Limiter", 71},
    {"M-Bus client", 72},
    {"Wireless Mode Q channel", 73},
    {"M-Bus master port setup", 74},
    {"DLMS/COSEM server M-Bus port setup", 76},
    {"M-Bus diagnostic", 77},
    {"61334-4-32 LLC SSCS setup", 80},
    {"PRIME NB OFDM PLC Physical layer counters", 81},
    {"PRIME NB OFDM PLC MAC setup", 82},
    {"PRIME NB OFDM PLC MAC functional parameters", 83},
    {"PRIME NB OFDM PLC MAC counters", 84},
    {"PRIME NB OFDM PLC MAC network administration data", 85},
    {"PRIME NB OFDM PLC Application identification", 86},
    {"G3 NB OFDM PLC MAC layer counters", 90},
    {"G3 NB OFDM PLC MAC setup", 91},
    {"G3 NB OFDM PLC 6LoW PAN adaptation layer setup", 92},
    {"ZigBee SAS startup", 101},
    {"ZigBee SAS join", 102},
    {"ZigBee SAS APS fragmentation", 103},
    {"ZigBee network control", 104},
    {"ZigBee tunnel setup", 105},
    {"Account", 111},
    {"Credit", 112},
    {"Charge", 113},
    {"Token gateway", 115},
};

// Number of rows (78).
int GetCosemClassCount();
// The row holding classId; 0 when no row does (also for class_id 0).
int GetCosemClassIndex(int classId);
// The class_id of a row; 0 for a row outside the table.
int GetCosemClassId(int row);

// The class ids the program treats by name.
constexpr uint16_t kClassData = 1;
constexpr uint16_t kClassRegister = 3;
constexpr uint16_t kClassExtendedRegister = 4;
constexpr uint16_t kClassDemandRegister = 5;
constexpr uint16_t kClassProfileGeneric = 7;
constexpr uint16_t kClassClock = 8;
constexpr uint16_t kClassScriptTable = 9;
constexpr uint16_t kClassSpecialDaysTable = 11;
constexpr uint16_t kClassAssociationLN = 15;
constexpr uint16_t kClassSapAssignment = 17;
constexpr uint16_t kClassImageTransfer = 18;
constexpr uint16_t kClassLocalPortSetup = 19;
constexpr uint16_t kClassActivityCalendar = 20;
constexpr uint16_t kClassSingleActionSchedule = 22;
constexpr uint16_t kClassHdlcSetup = 23;
constexpr uint16_t kClassAutoConnect = 29;
constexpr uint16_t kClassGprsSetup = 45;
constexpr uint16_t kClassGsmDiagnostic = 47;
constexpr uint16_t kClassSecuritySetup = 64;
constexpr uint16_t kClassDisconnectControl = 70;

// The scaler_unit attribute of an object of the class: 3 for a register and
// an extended register, 4 for a demand register; 0 for a class without one.
constexpr int ScalerUnitAttribute(int classId) {
    if (classId == kClassRegister || classId == kClassExtendedRegister) return 3;
    if (classId == kClassDemandRegister) return 4;
    return 0;
}

// Whether objects of the class have a scaler and unit.
constexpr bool HasScalerUnit(int classId) { return ScalerUnitAttribute(classId) != 0; }
