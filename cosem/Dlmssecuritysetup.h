#pragma once
// Interface class "security setup" (class_id 64): the security policy and
// suite of an association, the client and server system titles and the
// certificates. The workbench reads and writes the attributes; it holds no
// keys, and each of the eight methods (activating a policy, key transfer and
// agreement, key pairs and certificates) is refused before anything is sent.

#include "Dlms_interface_class.h"

extern const TClassDef kSecuritySetupClass;

class TDLMSSecuritySetup : public TDLMSInterfaceClass {
public:
    TDLMSSecuritySetup() : TDLMSInterfaceClass(kSecuritySetupClass) {}
};
