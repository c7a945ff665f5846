#pragma once
// Interface class "auto answer" (class_id 28): how the meter's modem answers
// incoming calls: the mode, the listening windows in which calls are
// answered, the answering status, the number of calls, the number of rings in
// and out of a listening window, and the callers that are allowed.

#include <string>

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

extern const TRecordDef kListeningWindowStructDef;
extern const TRecordDef kListeningWindowArrayDef;
extern const TRecordDef kNrRingsTypeStructDef;
extern const TRecordDef kListOfAllowedCallersStructDef;
extern const TRecordDef kListOfAllowedCallersArrayDef;

ULVET_DECLARE_RECORD(TListeningWindowStruct, kListeningWindowStructDef);
ULVET_DECLARE_RECORD(TListeningWindowArray, kListeningWindowArrayDef);
ULVET_DECLARE_RECORD(TNrRingsTypeStruct, kNrRingsTypeStructDef);
ULVET_DECLARE_RECORD(TListOfAllowedCallersStruct, kListOfAllowedCallersStructDef);
ULVET_DECLARE_RECORD(TListOfAllowedCallersArray, kListOfAllowedCallersArrayDef);

// "1 (active)": the answering status with its fixed English label.
std::string AutoAnswerStatusText(const TDLMSDataType& status);

extern const TClassDef kAutoAnswerClass;

class TDLMSAutoAnswer : public TDLMSInterfaceClass {
public:
    TDLMSAutoAnswer() : TDLMSInterfaceClass(kAutoAnswerClass) {}
};
