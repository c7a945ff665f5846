#pragma once
// Interface class "extended register" (class_id 4): a register value with
// scaler and unit, its status and the time it was captured.

#include "Dlms_interface_class.h"

extern const TClassDef kExtendedRegisterClass;

class TDLMSExtendedRegister : public TDLMSInterfaceClass {
public:
    TDLMSExtendedRegister() : TDLMSInterfaceClass(kExtendedRegisterClass) {}
};
