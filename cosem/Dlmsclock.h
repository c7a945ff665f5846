#pragma once
// Interface class "clock" (class_id 8): the meter's date and time, time zone,
// clock status, daylight-savings settings and clock base, and the methods that
// adjust the clock.

#include "Dlms_interface_class.h"

extern const TClassDef kClockClass;

class TDLMSClock : public TDLMSInterfaceClass {
public:
    TDLMSClock() : TDLMSInterfaceClass(kClockClass) {}
};

// The texts of a clock status byte and of a clock base ("129 (invalid value,
// summer time)", "1 (internal crystal)").
std::string ClockStatusText(const TDLMSDataType& status);
std::string ClockBaseText(const TDLMSDataType& base);
