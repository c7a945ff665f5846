/*
 * Describes the auto answer class (class_id 28) as data: record layouts for listening windows,
 * ring counts and allowed callers, a table of status labels, the attribute table and the factory,
 * all collected in kAutoAnswerClass. The record definitions are global so that the header's record
 * types can name them, while their element tables stay local to this file. The class has no
 * methods.
 */
#include "Dlmsautoanswer.h"

#include "Dlms_record_kinds.h"

namespace {

// The listening window array has one element definition, so every entry of the array is a whole
// ListeningWindowStruct.
constexpr TElementDef kWindowElement[] = {ElemRecord(kListeningWindowStructDef)};

// Names and element types pair up by position: these two names go with the two UInt8 elements
// below, and the count 2 in kNrRingsTypeStructDef must match both.
const char* const kRingNames[] = {"nr_rings_in_window", "nr_rings_out_of_window"};
constexpr TElementDef kRingElements[] = {ElemOnly(dtUInt8), ElemOnly(dtUInt8)};

const char* const kCallerNames[] = {"caller_id", "call_type"};
// A caller is an octet-string caller_id paired with a call_type enumeration.
constexpr TElementDef kCallerElements[] = {ElemOnly(dtOctetString), ElemOnly(dtEnum)};
constexpr TElementDef kCallerElement[] = {ElemRecord(kListOfAllowedCallersStructDef)};

// Fixed texts: these labels are not translated.
constexpr TLabel kStatus[] = {
    {0, nullptr, "inactive"},
    {1, nullptr, "active"},
    {2, nullptr, "locked"},
};

}  // namespace

// Uses the same two names and element types as the auto connect's WindowStruct, so both window
// records have one layout.
const TRecordDef kListeningWindowStructDef{RecordKind::ListeningWindowStruct, dtStructure, "ListeningWindowStruct",
                                           "ListeningWindow", kWindowElementNames, 2, kWindowElements};
// Array definitions carry no names and a count of 0; their single element definition describes
// each entry.
const TRecordDef kListeningWindowArrayDef{RecordKind::ListeningWindowArray, dtArray, "ListeningWindowArray",
                                          "ListeningWindow", nullptr, 0, kWindowElement};
const TRecordDef kNrRingsTypeStructDef{RecordKind::NrRingsTypeStruct, dtStructure, "NrRingsTypeStruct", "NrRingsType",
                                       kRingNames, 2, kRingElements};
const TRecordDef kListOfAllowedCallersStructDef{RecordKind::ListOfAllowedCallersStruct, dtStructure,
                                                "ListOfAllowedCallersStruct", "ListOfAllowedCallers", kCallerNames, 2,
                                                kCallerElements};
const TRecordDef kListOfAllowedCallersArrayDef{RecordKind::ListOfAllowedCallersArray, dtArray,
                                               "ListOfAllowedCallersArray", "ListOfAllowedCallers", nullptr, 0,
                                               kCallerElement};

std::string AutoAnswerStatusText(const TDLMSDataType& status) { return EnumText(status, kStatus); }

namespace {

// Entry i is attribute i + 2, as the holidays table's single entry is its attribute 2, so the
// order here must follow the attribute numbers.
const TAttributeDef kAttributes[] = {
    AttrOnly(dtEnum),                           // mode: the number alone
    AttrRecord(kListeningWindowArrayDef),       // listening_window
    AttrOnly(dtEnum, AutoAnswerStatusText),     // status
    AttrOnly(dtUInt8),                          // number_of_calls
    AttrRecord(kNrRingsTypeStructDef),          // number_of_rings
    AttrRecord(kListOfAllowedCallersArrayDef),  // list_of_allowed_callers
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSAutoAnswer>(); }

}  // namespace

// Passes nullptr with a count of 0 because the class has no method table.
const TClassDef kAutoAnswerClass{28, "DLMSAutoAnswer", 'B', kAttributes, CountWithLogicalName(kAttributes),
                                 nullptr, 0, Create};
