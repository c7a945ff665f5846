#pragma once
// Interface class "data" (class_id 1): one value of any type.

#include "Dlms_interface_class.h"

extern const TClassDef kDataClass;

class TDLMSData : public TDLMSInterfaceClass {
public:
    TDLMSData() : TDLMSInterfaceClass(kDataClass) {}
};
