#pragma once
// The three meter families of the tariff-schedule pages (Tiben, Ulvet,
// Morvask): their built-in parameter tables, the access mask chosen from the
// meter profile's client address, the row kinds the tariff editor binds, and
// the Morvask model name shown for a meter type.
//
// Plain C++ on the core: the family pages (views) pass the table and mask to
// the frame of parameters, which turns the rows into parameters.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "Const_param_descr.h"

enum class TFamily : uint8_t { Tiben, Ulvet, Morvask };

// Row kinds of the family tables (copied into TParamElement::Kind).
namespace TariffKind {
enum : uint8_t {
    Plain = 0,
    CurrentTariff = 2,
    ActiveName = 3,       // activity calendar attribute 2 .. 9 for kinds 3 .. 10
    ActiveSeasons = 4,
    ActiveWeeks = 5,
    ActiveDays = 6,
    PassiveName = 7,
    PassiveSeasons = 8,
    PassiveWeeks = 9,
    PassiveDays = 10,
    SpecialDays = 11,     // special days table attribute 2
    MeterType = 50,       // '2'
    MeterNumber = 51,     // '3'
    WriteCheck = 99,      // 'c': "Write tariff schedule"
};
// Kinds 3 .. 11: the rows that hold the tariff schedule.
constexpr bool IsSchedule(uint8_t kind) { return kind >= ActiveName && kind <= SpecialDays; }
}  // namespace TariffKind

// The text group of the family ("Tiben", "Ulvet", "Morvask").
const char* FamilyGroup(TFamily family);
// The frame type the main window shows the family's editor for (151, 152, 150).
int32_t FamilyFrameType(TFamily family);
std::optional<TFamily> FamilyOfFrameType(int32_t frameType);

// The family's parameter table: 16 rows (Tiben) or 18 (Ulvet, Morvask).
std::span<const TConstParamDescr> FamilyParamTable(TFamily family);

// The access mask of a page: clients 1 and 2 get every row of their family,
// client 3 and all others only the identification rows.
uint8_t FamilyAccessMask(TFamily family, uint16_t clientAddress);

// The Morvask meter-type display. For a row of kind 50 whose text has exactly
// 16 characters the text becomes the model name ("Morvask1", "Morvask3") or
// stays as it is, and the result is true: the text is shown and not passed on.
// False for every other row or length: the text goes on unchanged.
bool MorvaskMeterTypeText(uint8_t kind, std::string& text);
