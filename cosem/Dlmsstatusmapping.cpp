#include "Dlmsstatusmapping.h"

#include "Dlms_record_kinds.h"

namespace {

const char* const kMappingNames[] = {"ref_table_id", "ref_table_mapping"};
constexpr TElementDef kMappingElements[] = {
    ElemOnly(17),               // ref_table_id
    // ref_table_mapping: the first bit's entry (long-unsigned) or one entry per
    // bit (an array), kept whole as it arrived.
    ElemAny({18, 1}, "UINT16"),
};

}  // namespace

const TRecordDef kMappingTableStructDef{RecordKind::MappingTableStruct, 2, "MappingTableStruct", "MappingTable",
                                        kMappingNames, 2, kMappingElements};

namespace {

const TAttributeDef kAttributes[] = {
    // status_word: a bit string or an unsigned number or string of any width,
    // written back with the tag it arrived with.
    AttrUntyped(kTypeArgSetsTag, {4, 6, 9, 10, 12, 17, 18, 21}, "STATUS_WORD"),
    AttrRecord(kMappingTableStructDef),  // mapping_table
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSStatusMapping>(); }

}  // namespace

const TClassDef kStatusMappingClass{63, "DLMSStatusMapping", 'B', kAttributes, CountWithLogicalName(kAttributes),
                                    nullptr, 0, Create};
