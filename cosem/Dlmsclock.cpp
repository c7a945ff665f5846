/*
 * Describes the clock class (class_id 8) as data and formats its status byte and clock base for
 * display. The three date-time attributes are written as date-time and also accepted from an octet
 * string when decoded. ClockStatusText builds its text from the fault-bit table plus one
 * summer-or-winter label. ClockBaseText maps the clock base enumeration to translated labels.
 */
#include "Dlmsclock.h"

namespace {

// Bits 0 to 3 of the status name a fault each; bit 7 tells summer or winter
// time and always contributes one label.
constexpr TLabel kStatusBits[] = {
    {0x01, "DLMS/InvalidValueText", "invalid value"},
    {0x02, "DLMS/DoubtfulValueText", "doubtful value"},
    {0x04, "DLMS/DifferentClockText", "different clock"},
    {0x08, "DLMS/BadStatusText", "bad status"},
};
// Both labels are chosen by testing bit 7 with the literal 0x80 below, not through their value
// fields.
constexpr TLabel kSummerTime{0x80, "DLMS/SummerTimeText", "summer time"};
constexpr TLabel kWinterTime{0x00, "DLMS/WinterTimeText", "winter time"};

constexpr TLabel kClockBase[] = {
    {0, "DLMS/NotDefinedText", "not defined"},
    {1, "DLMS/InternalCrystalText", "internal crystal"},
    {2, "DLMS/MainsFrequency50HzText", "mains frequency 50 Hz"},
    {3, "DLMS/MainsFrequency60HzText", "mains frequency 60 Hz"},
    {4, "DLMS/GPSText", "GPS"},
    {5, "DLMS/RadioControlledText", "radio controlled"},
};

constexpr TAttributeDef kAttributes[] = {
    AttrTyped(dtDateTime, {dtOctetString, dtDateTime}),  // time
    AttrOnly(dtInt16),                                   // time_zone (minutes)
    AttrOnly(dtUInt8, ClockStatusText),                  // status
    AttrTyped(dtDateTime, {dtOctetString, dtDateTime}),  // daylight_savings_begin
    AttrTyped(dtDateTime, {dtOctetString, dtDateTime}),  // daylight_savings_end
    AttrOnly(dtInt8),                                    // daylight_savings_deviation
    AttrOnly(dtBoolean),                                 // daylight_savings_enabled
    AttrOnly(dtEnum, ClockBaseText),                     // clock_base
};

// The four MethodFixed adjustments send a fixed parameter; shift_time takes a signed 16-bit count
// of seconds from the caller.
constexpr TMethodDef kMethods[] = {
    MethodFixed(),               // adjust_to_quarter
    MethodFixed(),               // adjust_to_measuring_period
    MethodFixed(),               // adjust_to_minute
    MethodFixed(),               // adjust_to_preset_time
    MethodRefused(dtStructure),  // preset_adjusting_time: its structure parameter is not built
    MethodMember(dtInt16),       // shift_time (seconds)
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSClock>(); }

}  // namespace

// Example: status 0x81 (129) sets bit 0x01 and bit 7, which gives "129 (invalid value, summer
// time)"; status 0 gives "0 (winter time)". Bits 4 to 6 add no label.
std::string ClockStatusText(const TDLMSDataType& status) {
    const auto bits = static_cast<unsigned>(status.Scalar & 0xFF);
    std::string labels;
    // Fault labels appear in table order, each followed by ", ", so the summer-or-winter label
    // that is always appended closes the list with no trailing separator.
    for (const TLabel& bit : kStatusBits) {
        if ((bits & static_cast<unsigned>(bit.value)) == 0) continue;
        labels += LabelText(bit) + ", ";
    }
    labels += LabelText((bits & 0x80) != 0 ? kSummerTime : kWinterTime);
    return status.ToText() + " (" + labels + ")";
}

// Values 0 to 5 get a translated label; any other value gets EnumText's default text.
std::string ClockBaseText(const TDLMSDataType& base) { return EnumText(base, kClockBase); }

const TClassDef kClockClass{8, "DLMSClock", 'C', kAttributes, CountWithLogicalName(kAttributes),
                            kMethods, CountOf(kMethods), Create};
