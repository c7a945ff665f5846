#pragma once
// The logic of the date-and-time page: a frame of parameters with one more
// row, the computer's local time, placed after the row of the meter clock's
// time (attribute 2 of a clock, class 8). The row shows the computer time at
// every repaint (the page repaints ten times a second) and, marked for
// writing, sets the meter clock to the computer's time at the moment of
// writing. Unlike the frame of parameters, every caption is shown as it is.
//
// The date-and-time page (TDateTimeFrame, a TUserFrame) owns a
// TDateTimeFrameLogic as its frame logic, whose cell text and BeforeWrite
// hook are the ones below.

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "User_frame_logic.h"

// Kind of the computer-time row (never kept in the meter file).
constexpr uint8_t kParamKindComputerTime = 1;

// Class 8, attribute 2, kind 1.
bool IsComputerTimeRow(const TParamElement& param);

// "05.03.2024 14:07:09": the local time in the form the clock reads.
std::string ComputerTimeText(std::time_t time);

// The offset from UTC in minutes of the zone the meter clock's time is in:
// the deviation of the value the frame's clock-time row (class 8, attribute
// 2, not the computer-time row) last read, which is minutes from the local
// time to UTC (-60 for UTC+01:00). None before a read, and for a value that
// names no deviation (0x8000) or one beyond 12 hours.
std::optional<int> MeterClockOffset(const TFrameElement& frame);

// The computer's time at one moment as the page shows and writes it. When
// the meter clock is in another zone than the computer (its deviation
// differs from the computer's offset then), the computer time is given in
// the meter's zone, so that the two rows compare directly and a write sets
// the meter clock right; the row then names the zone ("05.03.2024 15:07:09
// (UTC+01:00)"). Otherwise both are the computer's local time.
struct TComputerTime {
    std::string Shown;    // the computer-time row's text
    std::string Written;  // what a write gives the clock (no zone)
};
TComputerTime ComputerTimeFor(const TFrameElement& frame, std::time_t time);

// Rebuilds the frame's parameter list: copies of its parameters (without
// their value objects, so rows must be read again before they are written),
// with the computer-time row right after the first clock-time parameter.
// A computer-time row already in the list (from an earlier page of the same
// frame) is dropped, so a frame never has two.
void AddComputerTimeRow(TFrameElement& frame);

// What the date-and-time page shows in a cell: the caption whatever it
// begins with, the computer time in the computer-time row (ComputerTimeFor),
// other rows as the frame of parameters shows them.
std::string DateTimeCellText(const TUserFrameLogic& page, const TUserRowData& row, int32_t column, std::time_t now);

// Gives every computer-time row that has a value object the computer time
// (ComputerTimeFor's Written) as its attribute 2 (the write then sets the
// meter clock to it). Rows without object are left alone. Raises the clock's
// parse error.
void PutComputerTime(TFrameElement& frame, std::time_t now);

class TDateTimeFrameLogic : public TUserFrameLogic {
public:
    // The first binding rebuilds the frame with the computer-time row and
    // returns true (the page starts its 100 ms timer); later ones only lay
    // the grid out again and keep the first node. A first binding without
    // profile or frame builds nothing, and the page stays without rows.
    bool Bind(TProfileElement* profile, TFrameElement* frame);
    std::string CellText(const TUserRowData& row, int32_t column) const override;
    void BeforeWrite() override;

    bool FirstBind = true;
    bool Bound = false;  // the first binding found a profile and a frame
    // The clock of the page (tests set their own).
    std::function<std::time_t()> Now = [] { return std::time(nullptr); };
};
