#pragma once
// Interface class "profile generic" (class_id 7): a load profile or log whose
// buffer holds one row per capture and one column per capture object.
//
// The buffer is kept as the meter sends it (an array of row structures, each
// value with the tag it arrived with); splitting rows into columns and scaling
// them is the load-profile page's work. The page and the column dialogs read
// the columns through the getters of TCaptureObjectDefinitionStruct, on the
// record itself or on any entry of capture_objects.

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

extern const TRecordDef kCaptureObjectDefinitionStructDef;
extern const TRecordDef kCaptureObjectsArrayDef;

// One capture object: class_id, logical name, attribute index, data index.
class TCaptureObjectDefinitionStruct : public TRecord {
public:
    TCaptureObjectDefinitionStruct() : TRecord(kCaptureObjectDefinitionStructDef) {}

    // Each gives the element itself; "Get Error: CaptureObjectDefinitionStruct"
    // for a value without its four elements. class_id and data_index hold an
    // unsigned 16-bit number, attribute_index a signed 8-bit one.
    static TDLMSDataType& GetClassId(TDLMSDataType& record);
    static TDLMSDataType& GetAttributeIndex(TDLMSDataType& record);
    static TDLMSDataType& GetDataIndex(TDLMSDataType& record);
    // The logical name; refused as well when it does not hold six bytes, so
    // that a caller reading the six OBIS bytes never reads past its end.
    static TDLMSDataType& GetLogicalName(TDLMSDataType& record);

    TDLMSDataType& GetClassId() { return GetClassId(*this); }
    TDLMSDataType& GetLogicalName() { return GetLogicalName(*this); }
    TDLMSDataType& GetAttributeIndex() { return GetAttributeIndex(*this); }
    TDLMSDataType& GetDataIndex() { return GetDataIndex(*this); }
};

ULVET_DECLARE_RECORD(TCaptureObjectsArray, kCaptureObjectsArrayDef);

extern const TClassDef kProfileGenericClass;

class TDLMSProfileGeneric : public TDLMSInterfaceClass {
public:
    TDLMSProfileGeneric() : TDLMSInterfaceClass(kProfileGenericClass) {}
};

std::string SortMethodText(const TDLMSDataType& value);
