#pragma once
// Interface class "IEC local port setup" (class_id 19): the parameters of the
// optical or electrical port used with the IEC 62056-21 protocol: default
// mode, default and proposed baud rate, response time, device address and the
// passwords P1, P2 and W5 as the meter reports them.
//
// The passwords are meter parameters that the workbench reads and writes like
// any other; they are marked secret (IsSecretAttribute) so that no log or
// trace line shows them.

#include <string>

#include "Dlms_interface_class.h"

// "1 (HDLC)": the default mode (0 IEC 62056-21 modes A to E, 1 HDLC, 2 none).
std::string LocalPortModeText(const TDLMSDataType& mode);
// "0 (20 ms)": the minimum response time (0 20 ms, 1 200 ms).
std::string ResponseTimeText(const TDLMSDataType& time);

extern const TClassDef kLocalPortSetupClass;

class TDLMSLocalPortSetup : public TDLMSInterfaceClass {
public:
    TDLMSLocalPortSetup() : TDLMSInterfaceClass(kLocalPortSetupClass) {}
};
