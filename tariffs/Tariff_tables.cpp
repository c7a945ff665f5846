// The built-in parameter tables of the three meter families and the choices
// made from them (access mask by client address, Morvask model name).

#include "Tariff_tables.h"

#include <array>
#include <vector>

#include "Cosem_classes.h"
#include "Text_codec.h"

namespace {

using Ln = std::array<uint8_t, 6>;

// Logical name of the blank rows, which have neither key nor caption and use class 0.
constexpr Ln kNoObject{0, 0, 0, 0, 0, 255};
constexpr Ln kWriteCheck{0, 0, 0, 0, 0, 0};
constexpr Ln kSerialNumber{0, 0, 96, 1, 0, 255};
constexpr Ln kClock{0, 0, 1, 0, 0, 255};
constexpr Ln kCurrentTariff{0, 0, 96, 14, 0, 255};
constexpr Ln kCalendar{0, 0, 13, 0, 0, 255};
constexpr Ln kSpecialDays{0, 0, 11, 0, 0, 255};

// Builds one row descriptor from the given fields, and Column is set to "*" in every row.
// Visibility 0x0F holds all four bits that FamilyAccessMask can return (1, 2, 4, 8). 0x06 holds
// only 2 and 4, the masks given to clients 1 and 2.
TConstParamDescr Row(uint8_t visibility, uint8_t kind, uint16_t flags, const std::string& key,
                     const std::string& caption, const Ln& ln, uint16_t classId, int32_t attribute) {
    TConstParamDescr d;
    d.Visibility = visibility;
    d.Kind = kind;
    d.Flags = flags;
    d.Key = key;
    d.Caption = caption;
    d.LogicalName = ln;
    d.ClassId = classId;
    d.Attribute = attribute;
    d.Column = "*";
    return d;
}

// Rows 2 to 14, the same in every family but for the keys' group.
void AppendCommonRows(std::vector<TConstParamDescr>& t, const std::string& g) {
    using namespace TariffKind;
    // There are thirteen rows in all: four single rows, eight calendar rows from the loop and the
    // special-days row. They follow the two identification rows of each table.
    t.push_back(Row(0x0F, Plain, 0x0003, g + "/CurrentTimeTitle", "Current time", kClock, kClassClock, 2));
    t.push_back(Row(0x06, CurrentTariff, 0x0003, g + "/CurrentTariffTitle", "Current tariff", kCurrentTariff, kClassData, 2));
    t.push_back(Row(0x0F, Plain, 0x0003, "", "", kNoObject, 0, 2));
    t.push_back(Row(0x06, WriteCheck, 0x0013, g + "/WriteTariffScheduleCaption", "Write tariff schedule",
                    kWriteCheck, 0, 0));
    // Kinds 3 to 10 map to calendar attributes kind - 1, so ActiveName (3) reads attribute 2 and
    // PassiveDays (10) reads attribute 9. The loop depends on these kinds being consecutive in
    // TariffKind.
    for (uint8_t kind = ActiveName; kind <= PassiveDays; ++kind)
        t.push_back(Row(0x06, kind, 0x0021, "", "", kCalendar, kClassActivityCalendar, kind - 1));
    t.push_back(Row(0x06, SpecialDays, 0x0021, "", "", kSpecialDays, kClassSpecialDaysTable, 2));
}

std::vector<TConstParamDescr> TibenTable() {
    using namespace TariffKind;
    std::vector<TConstParamDescr> t;
    // Unlike the Ulvet and Morvask tables, both identification rows here are Plain.
    // MorvaskMeterTypeText acts only on kind MeterType, so it gives false for them.
    t.push_back(Row(0x0F, Plain, 0x0003, "Tiben/MeterTypeTitle", "Meter type", {0, 0, 96, 1, 11, 255}, kClassData, 2));
    t.push_back(Row(0x0F, Plain, 0x0003, "Tiben/MeterNumberTitle", "Meter number", kSerialNumber, kClassData, 2));
    AppendCommonRows(t, "Tiben");
    t.push_back(Row(0x06, Plain, 0x0003, "Tiben/ActivateDateCaption", "Activate date of passive calendar",
                    kCalendar, kClassActivityCalendar, 10));
    return t;
}

// Ulvet and Morvask: the same rows; Morvask reads its meter type from the
// serial-number object.
std::vector<TConstParamDescr> UlvetLikeTable(const std::string& g, const Ln& meterType) {
    using namespace TariffKind;
    std::vector<TConstParamDescr> t;
    // The rows are two identification rows and the thirteen common rows, then activation date, a
    // blank row and activate now: 18 in all.
    t.push_back(Row(0x0F, MeterType, 0x0003, g + "/MeterTypeTitle", "Meter type", meterType, kClassData, 2));
    t.push_back(Row(0x0F, MeterNumber, 0x0003, g + "/MeterNumberTitle", "Meter number", kSerialNumber, kClassData, 2));
    AppendCommonRows(t, g);
    t.push_back(Row(0x06, Plain, 0x0003, g + "/ActivateDateCaption", "Activate date of passive calendar",
                    kCalendar, kClassActivityCalendar, 10));
    t.push_back(Row(0x0F, Plain, 0x0003, "", "", kNoObject, 0, 2));
    t.push_back(Row(0x06, Plain, 0x0003, g + "/ActivateNowCaption", "Activate now of passive calendar",
                    kCalendar, kClassActivityCalendar, -1));
    return t;
}

}  // namespace

const char* FamilyGroup(TFamily family) {
    switch (family) {
    case TFamily::Tiben: return "Tiben";
    case TFamily::Ulvet: return "Ulvet";
    case TFamily::Morvask: return "Morvask";
    }
    return "Tiben";
}

int32_t FamilyFrameType(TFamily family) {
    switch (family) {
    case TFamily::Tiben: return 151;
    case TFamily::Ulvet: return 152;
    case TFamily::Morvask: return 150;
    }
    return 151;
}

std::optional<TFamily> FamilyOfFrameType(int32_t frameType) {
    switch (frameType) {
    case 151: return TFamily::Tiben;
    case 152: return TFamily::Ulvet;
    case 150: return TFamily::Morvask;
    default: return std::nullopt;
    }
}

// Each table is built once, on the first call, into a function-local static. The returned span
// points into that storage and stays valid for the rest of the program.
std::span<const TConstParamDescr> FamilyParamTable(TFamily family) {
    static const std::vector<TConstParamDescr> tiben = TibenTable();
    static const std::vector<TConstParamDescr> ulvet = UlvetLikeTable("Ulvet", {0, 0, 96, 1, 3, 255});
    static const std::vector<TConstParamDescr> morvask = UlvetLikeTable("Morvask", kSerialNumber);
    switch (family) {
    case TFamily::Tiben: return tiben;
    case TFamily::Ulvet: return ulvet;
    case TFamily::Morvask: return morvask;
    }
    return tiben;
}

// Clients 1 and 2 get masks 2 and 4, swapped for Tiben: client 1 gives 4 for Tiben and 2 for Ulvet
// or Morvask. Client 3 gives 8, and any other address gives 1.
uint8_t FamilyAccessMask(TFamily family, uint16_t clientAddress) {
    const bool tiben = family == TFamily::Tiben;
    switch (clientAddress) {
    case 1: return tiben ? 4 : 2;
    case 2: return tiben ? 2 : 4;
    case 3: return 8;
    default: return 1;
    }
}

// Only the first 8 of the 16 code points are examined: ASCII capitals are lowercased and any
// non-ASCII code point becomes '?'. For example, a 16-character text starting "QEL-MVK3" becomes
// "Morvask3". A 16-character text with neither prefix keeps its text and still gives true.
bool MorvaskMeterTypeText(uint8_t kind, std::string& text) {
    if (kind != TariffKind::MeterType) return false;
    const std::u32string chars = textcodec::DecodeUtf8(text);
    if (chars.size() != 16) return false;
    std::string start;
    for (size_t i = 0; i < 8; ++i) {
        char32_t c = chars[i];
        if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
        start += c < 0x80 ? static_cast<char>(c) : '?';
    }
    auto begins = [&](const char* prefix) { return start.rfind(prefix, 0) == 0; };
    if (begins("qel-mvk1") || begins("qelmvk1"))
        text = "Morvask1";
    else if (begins("qel-mvk3") || begins("qelmvk3"))
        text = "Morvask3";
    return true;
}
