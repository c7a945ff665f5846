#include "Dlmsstatusmapping.h"

#include "Dlms_record_kinds.h"

namespace {

const char* const kMappingNames[] = {"ref_table_id", "ref_table_mapping"};
constexpr TElementDef kMappingElements[] = {
    ElemOnly(dtUInt8),  // ref_table_id
    // ref_table_mapping: the first bit's entry (long-unsigned) or one entry per
    // bit (an array), kept whole as it arrived.
    ElemAny({dtUInt16, dtArray}, "UINT16"),
};

}  // namespace

const TRecordDef kMappingTableStructDef{RecordKind::MappingTableStruct, dtStructure, "MappingTableStruct",
                                        "MappingTable", kMappingNames, 2, kMappingElements};

namespace {

const TAttributeDef kAttributes[] = {
    // status_word: a bit string or an unsigned number or string of any width,
    // written back with the tag it arrived with.
    AttrUntyped(kTypeArgSetsTag,
                {dtBitString, dtUInt32, dtOctetString, dtVisibleString, dtStringUtf8, dtUInt8, dtUInt16, dtUInt64},
                "STATUS_WORD"),
    AttrRecord(kMappingTableStructDef),  // mapping_table
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSStatusMapping>(); }

}  // namespace

const TClassDef kStatusMappingClass{63, "DLMSStatusMapping", 'B', kAttributes, CountWithLogicalName(kAttributes),
                                    nullptr, 0, Create};
