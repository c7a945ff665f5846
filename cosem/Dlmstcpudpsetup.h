#pragma once
// Interface class "TCP-UDP setup" (class_id 41): the port on which the meter's
// DLMS/COSEM application listens over TCP or UDP, the IP setup object below
// it, the maximum segment size, the number of simultaneous connections and
// the inactivity time-out.

#include "Dlms_interface_class.h"

extern const TClassDef kTcpUdpSetupClass;

class TDLMSTcpUdpSetup : public TDLMSInterfaceClass {
public:
    TDLMSTcpUdpSetup() : TDLMSInterfaceClass(kTcpUdpSetupClass) {}
};
