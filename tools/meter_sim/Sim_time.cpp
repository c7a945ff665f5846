/*
 * Converts between local seconds counted from 1970-01-01 00:00 with no time zone applied, the
 * 12-byte COSEM date-time, its split fields, and "YYYY-MM-DD hh:mm:ss" text. Day numbers map to
 * proleptic Gregorian dates in both directions, and seconds split into day and time of day by
 * floor division, so times before 1970 fall on the earlier day. Parsing and LocalSeconds return
 * nullopt for unspecified years and out-of-range fields.
 */
#include "Sim_time.h"

#include <cstdio>

namespace meter_sim {

// Howard Hinnant's days_from_civil / civil_from_days.
int64_t DaysFromCivil(int year, unsigned month, unsigned day) {
    // The year is counted from March so the leap day ends it; eras are 400-year blocks of 146097
    // days, and 719468 shifts the result so 1970-01-01 gives 0.
    int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t days, int& year, unsigned& month, unsigned& day) {
    // Inverse of DaysFromCivil: 0 gives 1970-01-01.
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(days - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = static_cast<int64_t>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(y + (month <= 2 ? 1 : 0));
}

namespace {

// Rounds toward negative infinity: FloorDiv(-1, 86400) is -1, so second -1 is 1969-12-31 23:59:59.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

bool DaysInMonthOk(int year, unsigned month, unsigned day) {
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    unsigned max = kDays[month - 1];
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && leap) max = 29;
    return day <= max;
}

}  // namespace

Bytes EncodeDateTime(int64_t localSeconds, int16_t deviation, uint8_t status) {
    int64_t days = FloorDiv(localSeconds, 86400);
    int64_t secs = localSeconds - days * 86400;
    int year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    // Monday is 1: day 0 gives (0 + 10) % 7 + 1 = 4, Thursday; day -1 gives 3. The + 7 keeps a
    // negative remainder non-negative.
    unsigned dow = static_cast<unsigned>(((days % 7) + 7 + 3) % 7 + 1);  // 1970-01-01 was a Thursday
    Bytes b;
    b.push_back(static_cast<uint8_t>(year >> 8));
    b.push_back(static_cast<uint8_t>(year));
    b.push_back(static_cast<uint8_t>(month));
    b.push_back(static_cast<uint8_t>(day));
    b.push_back(static_cast<uint8_t>(dow));
    b.push_back(static_cast<uint8_t>(secs / 3600));
    b.push_back(static_cast<uint8_t>(secs / 60 % 60));
    b.push_back(static_cast<uint8_t>(secs % 60));
    // Hundredths are always 0.
    b.push_back(0);
    // Deviation as 16-bit two's complement, big-endian: -60 gives 0xFF 0xC4.
    b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(deviation) >> 8));
    b.push_back(static_cast<uint8_t>(deviation));
    b.push_back(status);
    return b;
}

DateTimeFields SplitDateTime(const Bytes& b) {
    DateTimeFields f;
    // Fewer than 12 bytes returns default-constructed fields.
    if (b.size() < 12) return f;
    f.year = b[0] << 8 | b[1];
    f.month = b[2];
    f.day = b[3];
    f.dayOfWeek = b[4];
    f.hour = b[5];
    f.minute = b[6];
    f.second = b[7];
    f.hundredths = b[8];
    f.deviation = static_cast<int16_t>(b[9] << 8 | b[10]);
    f.status = b[11];
    return f;
}

std::optional<int64_t> LocalSeconds(const DateTimeFields& f) {
    // An unspecified year, or a month or day not valid in that year, gives no time.
    if (f.year == 0xFFFF || !DaysInMonthOk(f.year, f.month, f.day)) return std::nullopt;
    if (f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
    return DaysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
}

std::optional<int64_t> ParseLocalTime(const std::string& text) {
    int y = 0;
    unsigned mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char sep = 0;
    // Accepts a date alone as midnight, or a date, a space or 'T', and a time. Other field counts
    // fail, and sscanf ignores trailing text.
    int n = std::sscanf(text.c_str(), "%d-%u-%u%c%u:%u:%u", &y, &mo, &d, &sep, &h, &mi, &s);
    if (n == 3) {
        h = mi = s = 0;
    } else if (n != 7 || (sep != ' ' && sep != 'T')) {
        return std::nullopt;
    }
    DateTimeFields f;
    f.year = y;
    f.month = mo;
    f.day = d;
    f.hour = h;
    f.minute = mi;
    f.second = s;
    return LocalSeconds(f);
}

std::string FormatLocalTime(int64_t localSeconds) {
    int64_t days = FloorDiv(localSeconds, 86400);
    int64_t secs = localSeconds - days * 86400;
    int year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", year, month, day,
                  static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
    return buf;
}

}  // namespace meter_sim
