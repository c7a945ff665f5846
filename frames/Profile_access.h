#pragma once
// Selective access of a load-profile read: the bytes that follow the
// access-selection flag of the buffer's GET (the profile generic class's
// range and entry descriptors, A-XDR, numbers big-endian).
//
//   range (selector 1): the clock's time (0-0:1.0.0.255, class 8, attribute
//     2) restricts the rows to [from, to]; selected_values lists the chosen
//     columns, or is empty for every column;
//   entry (selector 2): rows from_entry..to_entry (0 = to the last) and
//     columns from_selected_value..to_selected_value (0 = every column).
//
// The page writes the values it took when the read started; nothing here is
// checked against the meter.

#include <cstdint>
#include <vector>

#include "Dlms_data_type.h"
#include "Profile_columns.h"

// A bound of the period: local date and time as the pickers give it.
struct TProfileStamp {
    uint16_t Year = 0;
    uint16_t Month = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint16_t Millisecond = 0;  // kept, never sent

    bool operator==(const TProfileStamp&) const = default;
};

// The selection item of the page: what the read asks for.
enum TProfileReadMode : int { kReadAllRecords = 0, kReadPeriod = 1, kReadEntries = 2 };

// The 12 date-time bytes of a bound: year, month, day, weekday FF, hour,
// minute, second, hundredths FF, deviation 80 00 (not specified), status FF.
void AppendRangeBound(TBytes& out, const TProfileStamp& stamp);

// One capture-object definition as an entry of selected_values (18 bytes):
// 02 04, 12 class_id, 09 06 logical name, 0F attribute_index, 12 data_index,
// read through the definition's getters (which refuse a definition without
// its four elements or with a logical name that is not six bytes).
void AppendColumnEntry(TBytes& out, TDLMSDataType& definition);

// The range descriptor. selected_values holds the definitions of the chosen
// columns in capture-object order; it is empty (every column) when no column
// list is known, none is chosen or all are chosen. The count takes the A-XDR
// length form, so any number of chosen columns is sent as chosen.
TBytes RangeDescriptor(const TProfileStamp& from, const TProfileStamp& to, std::vector<TDLMSDataType>& columns,
                       const TColumnBits& readColumns);

// The entry descriptor, the four numbers as given.
TBytes EntryDescriptor(uint32_t fromEntry, uint32_t toEntry, uint16_t fromSelectedValue, uint16_t toSelectedValue);
