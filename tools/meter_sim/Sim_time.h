#pragma once
// Calendar arithmetic of the test meter: COSEM date-time octet strings from
// and to seconds, without the C library's time zones, so that results are the
// same on every machine.

#include <cstdint>
#include <optional>
#include <string>

#include "Sim_axdr.h"

namespace meter_sim {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int year, unsigned month, unsigned day);
void CivilFromDays(int64_t days, int& year, unsigned& month, unsigned& day);

// The deviation that means "not specified".
constexpr int16_t kDeviationUnspecified = static_cast<int16_t>(0x8000);

struct DateTimeFields {
    int year = 0;          // 0xFFFF: not specified
    unsigned month = 0;    // 0xFF: not specified (0xFD, 0xFE: daylight saving end/begin)
    unsigned day = 0;      // 0xFF: not specified (0xFD, 0xFE: last days of the month)
    unsigned dayOfWeek = 0xFF;
    unsigned hour = 0, minute = 0, second = 0, hundredths = 0;
    int16_t deviation = kDeviationUnspecified;
    uint8_t status = 0;
};

// 12 bytes: year (2), month, day, day of week (1 = Monday), hour, minute,
// second, hundredths, deviation (2, signed minutes), clock status.
Bytes EncodeDateTime(int64_t localSeconds, int16_t deviation, uint8_t status);
DateTimeFields SplitDateTime(const Bytes& b);  // b must hold 12 bytes
// Local seconds of fields with every part specified; nullopt otherwise or
// when the date does not exist.
std::optional<int64_t> LocalSeconds(const DateTimeFields& f);
// "YYYY-MM-DD HH:MM:SS" (or with a 'T') to local seconds.
std::optional<int64_t> ParseLocalTime(const std::string& text);
std::string FormatLocalTime(int64_t localSeconds);

}  // namespace meter_sim
