#pragma once
// Interface class "demand register" (class_id 5): the current and the last
// average of a quantity over a demand period, with scaler and unit, status,
// capture time, start of the current period, period length and count.

#include "Dlms_interface_class.h"

extern const TClassDef kDemandRegisterClass;

class TDLMSDemandRegister : public TDLMSInterfaceClass {
public:
    TDLMSDemandRegister() : TDLMSInterfaceClass(kDemandRegisterClass) {}
};
