#pragma once
// Interface class "register" (class_id 3): a value with its scaler and unit.
// The pages hand the scaler and unit of the object list to the object
// (SetScalerUnit) and show the value through ScaleText.

#include "Dlms_interface_class.h"

extern const TClassDef kRegisterClass;

class TDLMSRegister : public TDLMSInterfaceClass {
public:
    TDLMSRegister() : TDLMSInterfaceClass(kRegisterClass) {}
};
