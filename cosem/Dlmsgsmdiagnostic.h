#pragma once
// Interface class "GSM diagnostic" (class_id 47): what the modem knows of the
// mobile network: operator, registration state, circuit- and packet-switched
// states, the serving cell, the adjacent cells and the time these values were
// captured. The three states show translated labels.

#include <string>

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

extern const TRecordDef kCellInfoTypeStructDef;
extern const TRecordDef kAdjacentCellInfoStructDef;
extern const TRecordDef kAdjacentCellArrayDef;

ULVET_DECLARE_RECORD(TCellInfoTypeStruct, kCellInfoTypeStructDef);
ULVET_DECLARE_RECORD(TAdjacentCellInfoStruct, kAdjacentCellInfoStructDef);
ULVET_DECLARE_RECORD(TAdjacentCellArray, kAdjacentCellArrayDef);

// "1 (registered, home network)", "2 (active)", "4 (HSDPA)"; a value without
// a label shows "...".
std::string GsmStatusText(const TDLMSDataType& status);
std::string GsmCsAttachmentText(const TDLMSDataType& state);
std::string GsmPsStatusText(const TDLMSDataType& state);

extern const TClassDef kGsmDiagnosticClass;

class TDLMSGsmDiagnostic : public TDLMSInterfaceClass {
public:
    TDLMSGsmDiagnostic() : TDLMSInterfaceClass(kGsmDiagnosticClass) {}
};
