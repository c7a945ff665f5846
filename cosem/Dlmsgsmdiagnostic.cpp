/*
 * Describes the GSM diagnostic class (class_id 47): records for the serving cell and the adjacent
 * cells, label tables for three state enumerations, and the attribute table. The three text
 * functions pass "..." for a value without a label instead of EnumText's default text. cell_info
 * is a single four-element structure, while adjacent_cells is an array whose every entry is a
 * two-element AdjacentCellInfoStruct. The class has no methods.
 */
#include "Dlmsgsmdiagnostic.h"

#include "Dlms_record_kinds.h"

namespace {

// cell_ID and location_ID are UInt16, signal_quality and ber are UInt8, and the count 4 in
// kCellInfoTypeStructDef must match both tables.
const char* const kCellInfoNames[] = {"cell_ID", "location_ID", "signal_quality", "ber"};
constexpr TElementDef kCellInfoElements[] = {ElemOnly(dtUInt16), ElemOnly(dtUInt16), ElemOnly(dtUInt8),
                                             ElemOnly(dtUInt8)};

const char* const kAdjacentNames[] = {"cell_ID", "signal_quality"};
constexpr TElementDef kAdjacentElements[] = {ElemOnly(dtUInt16), ElemOnly(dtUInt8)};
// The adjacent cell array has one element definition, so each entry is a whole
// AdjacentCellInfoStruct.
constexpr TElementDef kAdjacentElement[] = {ElemRecord(kAdjacentCellInfoStructDef)};

// Status 2 ("not registered, but searching") shares the text of status 0.
constexpr TLabel kStatus[] = {
    {0, "DLMS/NotRegisteredText", "not registered"},
    {1, "DLMS/RegisteredHomeNetworkText", "registered, home network"},
    {2, "DLMS/NotRegisteredText", "not registered"},
    {3, "DLMS/RegistrationDeniedText", "registration denied"},
    {4, "DLMS/UnknownText", "unknown"},
    {5, "DLMS/RegisteredRoamingText", "registered, roaming"},
};
// Value 0 uses the same label key as kPsStatus, so both states show the same inactive text.
constexpr TLabel kCsAttachment[] = {
    {0, "DLMS/InactiveText", "inactive"},
    {1, "DLMS/IncomingCallText", "incoming call"},
    {2, "DLMS/ActiveText", "active"},
};
constexpr TLabel kPsStatus[] = {
    {0, "DLMS/InactiveText", "inactive"},
    {1, "DLMS/GPRSText", "GPRS"},
    {2, "DLMS/EDGEText", "EDGE"},
    {3, "DLMS/UMTSText", "UMTS"},
    {4, "DLMS/HSDPAText", "HSDPA"},
};
// Passed as the third argument of EnumText, it replaces the default text for values outside the
// tables, for example status 7.
constexpr const char* kNoLabel = "...";

}  // namespace

const TRecordDef kCellInfoTypeStructDef{RecordKind::CellInfoTypeStruct, dtStructure, "CellInfoTypeStruct",
                                        "CellInfoType", kCellInfoNames, 4, kCellInfoElements};
const TRecordDef kAdjacentCellInfoStructDef{RecordKind::AdjacentCellInfoStruct, dtStructure, "AdjacentCellInfoStruct",
                                            "AdjacentCellInfo", kAdjacentNames, 2, kAdjacentElements};
const TRecordDef kAdjacentCellArrayDef{RecordKind::AdjacentCellArray, dtArray, "AdjacentCellArray", "AdjacentCell",
                                       nullptr, 0, kAdjacentElement};

// Example: status 5 gives "5 (registered, roaming)"; ps_status 6 has no label and shows "..."
// instead.
std::string GsmStatusText(const TDLMSDataType& status) { return EnumText(status, kStatus, kNoLabel); }
std::string GsmCsAttachmentText(const TDLMSDataType& state) { return EnumText(state, kCsAttachment, kNoLabel); }
std::string GsmPsStatusText(const TDLMSDataType& state) { return EnumText(state, kPsStatus, kNoLabel); }

namespace {

// The operator is written as a visible string but is decoded from an octet string or a visible
// string; the class name goes to WithTagError.
const TAttributeDef kAttributes[] = {
    // operator: a visible string, also taken from an octet string
    WithTagError(AttrTyped(dtVisibleString, {dtOctetString, dtVisibleString}), "DLMSGsmDiagnostic"),
    AttrOnly(dtEnum, GsmStatusText),                     // status
    AttrOnly(dtEnum, GsmCsAttachmentText),               // cs_attachment
    AttrOnly(dtEnum, GsmPsStatusText),                   // ps_status
    AttrRecord(kCellInfoTypeStructDef),                  // cell_info
    AttrRecord(kAdjacentCellArrayDef),                   // adjacent_cells
    AttrTyped(dtDateTime, {dtOctetString, dtDateTime}),  // capture_time
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSGsmDiagnostic>(); }

}  // namespace

const TClassDef kGsmDiagnosticClass{47, "DLMSGsmDiagnostic", 'B', kAttributes, CountWithLogicalName(kAttributes),
                                    nullptr, 0, Create};
