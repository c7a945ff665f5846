#pragma once
// The object families of the test meter and what they share. Each family
// lives in a file of its own: data and registers (Sim_registers.cpp), the
// clock (Sim_clock.cpp), script table, special days and activity calendar
// (Sim_schedules.cpp), association, disconnect control, security setup and
// the optical port (Sim_management.cpp); the load profile stays with the
// object base and the model in Sim_objects.cpp. The model builds its objects
// with the makers below.

#include <memory>
#include <string>

#include "Sim_objects.h"

namespace meter_sim {

inline const Obis kClockLn{0, 0, 1, 0, 0, 255};
inline const Obis kStatusLn{0, 0, 96, 10, 1, 255};
inline const Obis kActiveImportLn{1, 0, 1, 8, 0, 255};
inline const Obis kActiveExportLn{1, 0, 2, 8, 0, 255};
inline const Obis kReactiveImportLn{1, 0, 3, 8, 0, 255};
inline const Obis kReactiveExportLn{1, 0, 4, 8, 0, 255};
inline const Obis kTariffScriptsLn{0, 0, 10, 0, 100, 255};
inline const Obis kDisconnectScriptsLn{0, 0, 10, 0, 106, 255};
inline const Obis kCurrentTariffLn{0, 0, 96, 14, 0, 255};
inline const Obis kDisconnectControlLn{0, 0, 96, 3, 10, 255};
inline const Obis kSecuritySetupLn{0, 0, 43, 0, 0, 255};

Value LnValue(const Obis& ln);
Value ScalerUnit(int8_t scaler, uint8_t unit);
Value DateTimeValue(int64_t local, int16_t deviation);
// A date-time with every field "not specified".
Value UnspecifiedDateTime();
Value TDateTime();
Value CaptureObjectValue(const CaptureObject& c);
Value TCaptureObject();
CaptureObject CaptureObjectFrom(const Value& v);
bool SameCapture(const CaptureObject& a, const CaptureObject& b);
// Integer value of any integer type (method parameters are lenient about the width).
bool IsDummy(const Value& v);

// Which value of a profile row a register shows; -1: its own value.
enum RowColumn { kOwnValue = -1, kColActiveImport, kColActiveExport, kColReactiveImport, kColReactiveExport };
uint32_t RowValue(const ProfileRow& r, int column);

// One action of a script: {service, class_id, logical_name, index, parameter}.
Value ScriptAction(uint8_t service, uint16_t classId, const Obis& ln, int8_t index, Value parameter);

std::unique_ptr<CosemObject> MakeData(const Obis& ln, uint8_t access, Value value, Value tmpl = TAny());
// The status word of the latest load-profile row.
std::unique_ptr<CosemObject> MakeStatusData(const Obis& ln);
std::unique_ptr<CosemObject> MakeRegister(const Obis& ln, Value value, int8_t scaler, uint8_t unit, bool resettable,
                                          int column = kOwnValue);
std::unique_ptr<CosemObject> MakeExtendedRegister(const Obis& ln, Value value, int8_t scaler, uint8_t unit,
                                                  int64_t captured, int16_t deviation);
std::unique_ptr<CosemObject> MakeClock(const Obis& ln);
std::unique_ptr<CosemObject> MakeScriptTable(const Obis& ln, Value scripts);
// The special days and the activity calendar of the meter's family
// (MeterConfig::family), the special days as many as MeterConfig::specialDays,
// the calendars as large as MeterConfig::calendarEntries.
std::unique_ptr<CosemObject> MakeSpecialDaysTable(const Obis& ln, const MeterConfig& config);
std::unique_ptr<CosemObject> MakeActivityCalendar(const Obis& ln, const MeterConfig& config);
std::unique_ptr<CosemObject> MakeAssociationLN(const Obis& ln);
std::unique_ptr<CosemObject> MakeDisconnectControl(const Obis& ln);
std::unique_ptr<CosemObject> MakeSecuritySetup(const Obis& ln, const std::string& serial);
std::unique_ptr<CosemObject> MakeLocalPortSetup(const Obis& ln, const MeterConfig& config);

}  // namespace meter_sim
