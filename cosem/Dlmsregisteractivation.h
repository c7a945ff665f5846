#pragma once
// Interface class "register activation" (class_id 6): a list of registers
// (the register assignment), named masks that each select some of them by
// their positions in the list, and the name of the active mask.
//
// add_register, add_mask and delete_mask are refused before anything is
// sent; the workbench only reads the lists and sets the active mask.

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

// {class_id, logical_name}
extern const TRecordDef kObjectDefinitionStructDef;
extern const TRecordDef kObjectDefinitionArrayDef;
// [register position (1-based), ...]
extern const TRecordDef kIndexListArrayDef;
// {mask_name, index_list}
extern const TRecordDef kRegisterActMaskStructDef;
extern const TRecordDef kRegisterActMaskArrayDef;

ULVET_DECLARE_RECORD(TObjectDefinitionStruct, kObjectDefinitionStructDef);
ULVET_DECLARE_RECORD(TObjectDefinitionArray, kObjectDefinitionArrayDef);
ULVET_DECLARE_RECORD(TIndexListArray, kIndexListArrayDef);
ULVET_DECLARE_RECORD(TRegisterActMaskStruct, kRegisterActMaskStructDef);
ULVET_DECLARE_RECORD(TRegisterActMaskArray, kRegisterActMaskArrayDef);

extern const TClassDef kRegisterActivationClass;

class TDLMSRegisterActivation : public TDLMSInterfaceClass {
public:
    TDLMSRegisterActivation() : TDLMSInterfaceClass(kRegisterActivationClass) {}
};
