#pragma once
// Interface class "GPRS modem setup" (class_id 45): the access point name the
// modem uses, the PIN code of its SIM card and the quality of service (a
// default and a requested set of GPRS service parameters).
//
// The PIN code is a meter parameter that the workbench reads and writes like
// any other; it is marked secret (IsSecretAttribute) so that no log or trace
// line shows it.

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

extern const TRecordDef kQoSStructDef;
extern const TRecordDef kQualityOfServiceStructDef;

ULVET_DECLARE_RECORD(TQoSStruct, kQoSStructDef);
ULVET_DECLARE_RECORD(TQualityOfServiceStruct, kQualityOfServiceStructDef);

extern const TClassDef kGprsSetupClass;

class TDLMSGprsSetup : public TDLMSInterfaceClass {
public:
    TDLMSGprsSetup() : TDLMSInterfaceClass(kGprsSetupClass) {}
};
