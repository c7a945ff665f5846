#pragma once
// Interface class "status mapping" (class_id 63): a status word and the
// reference to the table that gives the meaning of each of its bits.

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

// {ref_table_id, ref_table_mapping}
extern const TRecordDef kMappingTableStructDef;

ULVET_DECLARE_RECORD(TMappingTableStruct, kMappingTableStructDef);

extern const TClassDef kStatusMappingClass;

class TDLMSStatusMapping : public TDLMSInterfaceClass {
public:
    TDLMSStatusMapping() : TDLMSInterfaceClass(kStatusMappingClass) {}
};
