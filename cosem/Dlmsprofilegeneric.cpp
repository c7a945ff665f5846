/*
 * Defines the record layouts and the attribute and method tables of the profile generic class, and
 * the getters that reach into one capture object definition. A single four-element structure backs
 * both sort_object and each entry of capture_objects, which is an array of that same structure.
 * kProfileGenericClass ties the seven entries of kAttributes, the four method definitions and
 * Create together under class_id 7. Each getter goes through RecordElement with the structure's
 * definition; only the logical name gets an extra length check.
 */
#include "Dlmsprofilegeneric.h"

#include "Dlms_record_kinds.h"
#include "Exception.h"

namespace {

// These names pair in order with kCaptureObjectElements, and the definition below passes the count
// 4 for both, so the two arrays must keep the same length and order.
const char* const kCaptureObjectNames[] = {"class_id", "logical_name", "attribute_index", "data_index"};
constexpr TElementDef kCaptureObjectElements[] = {
    ElemOnly(dtUInt16),  // class_id
    ElemLogicalName(),   // logical_name
    ElemOnly(dtInt8),    // attribute_index
    ElemOnly(dtUInt16),  // data_index
};
// The array definition has a null name list and count 0 and takes this sole element, the capture
// object structure, for its entries.
constexpr TElementDef kCaptureObjectElement[] = {ElemRecord(kCaptureObjectDefinitionStructDef)};

// Values 1 to 6 of sort_method, each with a text key and a fallback text; SortMethodText looks the
// enum value up here.
constexpr TLabel kSortMethods[] = {
    {1, "DLMS/FifoText", "fifo"},
    {2, "DLMS/LifoText", "lifo"},
    {3, "DLMS/LargestText", "largest"},
    {4, "DLMS/SmallestText", "smallest"},
    {5, "DLMS/NearestToZeroText", "nearest_to_zero"},
    {6, "DLMS/FarestFromZeroText", "farest_from_zero"},
};

}  // namespace

const TRecordDef kCaptureObjectDefinitionStructDef{RecordKind::CaptureObjectDefinitionStruct, dtStructure,
                                                   "CaptureObjectDefinitionStruct", "CaptureObjectDefinition",
                                                   kCaptureObjectNames, 4, kCaptureObjectElements};
const TRecordDef kCaptureObjectsArrayDef{RecordKind::CaptureObjectsArray, dtArray, "CaptureObjectsArray",
                                         "CaptureObjects", nullptr, 0, kCaptureObjectElement};

TDLMSDataType& TCaptureObjectDefinitionStruct::GetClassId(TDLMSDataType& record) {
    return RecordElement(record, kCaptureObjectDefinitionStructDef, 0);
}

TDLMSDataType& TCaptureObjectDefinitionStruct::GetLogicalName(TDLMSDataType& record) {
    TDLMSDataType& name = RecordElement(record, kCaptureObjectDefinitionStructDef, 1);
    // A name of 5 or 7 bytes throws here instead of being returned, so callers may index bytes 0
    // to 5 without checking.
    if (name.Bytes.size() != 6) {
        throw Exception(std::string("Get Error: ") + kCaptureObjectDefinitionStructDef.name);
    }
    return name;
}

TDLMSDataType& TCaptureObjectDefinitionStruct::GetAttributeIndex(TDLMSDataType& record) {
    return RecordElement(record, kCaptureObjectDefinitionStructDef, 2);
}

TDLMSDataType& TCaptureObjectDefinitionStruct::GetDataIndex(TDLMSDataType& record) {
    return RecordElement(record, kCaptureObjectDefinitionStructDef, 3);
}

// Used below as the text function of the sort_method attribute.
std::string SortMethodText(const TDLMSDataType& value) { return EnumText(value, kSortMethods); }

namespace {

const TAttributeDef kAttributes[] = {
    AttrUntyped(kTypeArgSetsTag, {dtArray, dtCompactArray}, "ARRAY"),  // buffer: the rows as sent
    AttrRecord(kCaptureObjectsArrayDef),                               // capture_objects
    AttrOnly(dtUInt32),                                                // capture_period
    AttrOnly(dtEnum, SortMethodText),                                  // sort_method
    AttrRecord(kCaptureObjectDefinitionStructDef),                     // sort_object
    AttrOnly(dtUInt32),                                                // entries_in_use
    AttrOnly(dtUInt32),                                                // profile_entries
};

// Reset and capture are sent as defined; the last two method numbers exist but are refused.
const TMethodDef kMethods[] = {
    MethodFixed(),              // reset
    MethodFixed(),              // capture
    MethodRefused(dtDontCare),  // reserved
    MethodRefused(dtDontCare),  // reserved
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSProfileGeneric>(); }

}  // namespace

const TClassDef kProfileGenericClass{7, "DLMSProfileGeneric", 'C', kAttributes,
                                     CountWithLogicalName(kAttributes), kMethods, CountOf(kMethods), Create};
