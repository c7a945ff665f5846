#include "Dlmsip4setup.h"

#include "Dlms_record_kinds.h"

namespace {

constexpr TElementDef kAddressElement[] = {ElemOnly(dtUInt32)};

// The option data is kept as received; its length element is not compared
// with it.
const char* const kOptionNames[] = {"IP_Option_Type", "IP_Option_Length", "IP_Option_Data"};
constexpr TElementDef kOptionElements[] = {ElemOnly(dtUInt8), ElemOnly(dtUInt8), ElemOnly(dtOctetString)};
constexpr TElementDef kOptionElement[] = {ElemRecord(kIPOptionsStructDef)};

}  // namespace

const TRecordDef kMulticastIPAddressArrayDef{RecordKind::MulticastIPAddressArray, dtArray, "MulticastIPAddressArray",
                                             "MulticastIPAddress", nullptr, 0, kAddressElement};
const TRecordDef kIPOptionsStructDef{RecordKind::IPOptionsStruct, dtStructure, "IPOptionsStruct", "IPOptions",
                                     kOptionNames, 3, kOptionElements};
const TRecordDef kIPOptionsArrayDef{RecordKind::IPOptionsArray, dtArray, "IPOptionsArray", "IPOptions", nullptr, 0,
                                    kOptionElement};

namespace {

const TAttributeDef kAttributes[] = {
    AttrOnly(dtOctetString),                  // DL_reference: shown as an octet string
    AttrOnly(dtUInt32),                       // IP_address
    AttrRecord(kMulticastIPAddressArrayDef),  // multicast_IP_address
    AttrRecord(kIPOptionsArrayDef),           // IP_options
    AttrOnly(dtUInt32),                       // subnet_mask
    AttrOnly(dtUInt32),                       // gateway_IP_address
    AttrOnly(dtBoolean),                      // use_DHCP_flag
    AttrOnly(dtUInt32),                       // primary_DNS_address
    AttrOnly(dtUInt32),                       // secondary_DNS_address
};

const TMethodDef kMethods[] = {
    MethodMember(dtUInt32, {dtUInt32}),  // add_mc_IP_address: the address
    MethodMember(dtUInt32, {dtUInt32}),  // delete_mc_IP_address: the address
    MethodFixed(dtUInt8, true),          // get_nbof_mc_IP_addresses: the number comes back and is not kept
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSIp4Setup>(); }

}  // namespace

const TClassDef kIp4SetupClass{42, "DLMSIp4Setup", 'C', kAttributes, CountWithLogicalName(kAttributes), kMethods,
                               CountOf(kMethods), Create};
