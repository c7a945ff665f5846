#pragma once
// Interface class "IEC HDLC setup" (class_id 23): the HDLC link parameters of
// one of the meter's ports: communication speed, window sizes and maximum
// information field lengths for sending and receiving, inter-octet and
// inactivity time-outs, and the device address.

#include <string>

#include "Dlms_interface_class.h"

// "5 (9600)": a communication-speed enumeration (0 = 300 baud .. 9 = 115200
// baud) with its fixed label; other values "???". The HDLC setup, the local
// port setup and the modem configuration share it.
std::string BaudRateText(const TDLMSDataType& speed);

extern const TClassDef kHdlcSetupClass;

class TDLMSHdlcSetup : public TDLMSInterfaceClass {
public:
    TDLMSHdlcSetup() : TDLMSInterfaceClass(kHdlcSetupClass) {}
};
