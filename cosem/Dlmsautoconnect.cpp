#include "Dlmsautoconnect.h"

#include "Dlms_record_kinds.h"

namespace {

constexpr TElementDef kWindowElement[] = {ElemRecord(kWindowStructDef)};

// A destination (a telephone number or an address) is whatever the octet
// string decoding takes: an octet or visible string, or null data as an empty
// one; it goes back as an octet string.
constexpr TElementDef kDestinationElement[] = {ElemTyped(dtOctetString)};

}  // namespace

const TRecordDef kWindowStructDef{RecordKind::WindowStruct, dtStructure, "WindowStruct", "WindowElement",
                                  kWindowElementNames, 2, kWindowElements};
const TRecordDef kCallingWindowArrayDef{RecordKind::CallingWindowArray, dtArray, "CallingWindowArray", "CallingWindow",
                                        nullptr, 0, kWindowElement};
const TRecordDef kDestinationArrayDef{RecordKind::DestinationArray, dtArray, "DestinationArray", "DestinationList",
                                      nullptr, 0, kDestinationElement};

namespace {

const TAttributeDef kAttributes[] = {
    AttrOnly(dtEnum),                    // mode: the number alone
    AttrOnly(dtUInt8),                   // repetitions
    AttrOnly(dtUInt16),                  // repetition_delay
    AttrRecord(kCallingWindowArrayDef),  // calling_window
    AttrRecord(kDestinationArrayDef),    // destination_list
};

const TMethodDef kMethods[] = {
    MethodFixed(),  // connect: integer 0
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSAutoConnect>(); }

}  // namespace

const TClassDef kAutoConnectClass{29, "DLMSAutoConnect", 'C', kAttributes, CountWithLogicalName(kAttributes),
                                  kMethods, CountOf(kMethods), Create};
