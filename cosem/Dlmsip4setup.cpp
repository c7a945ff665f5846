#include "Dlmsip4setup.h"

#include "Dlms_record_kinds.h"

namespace {

constexpr TElementDef kAddressElement[] = {ElemOnly(6)};

// The option data is kept as received; its length element is not compared
// with it.
const char* const kOptionNames[] = {"IP_Option_Type", "IP_Option_Length", "IP_Option_Data"};
constexpr TElementDef kOptionElements[] = {ElemOnly(17), ElemOnly(17), ElemOnly(9)};
constexpr TElementDef kOptionElement[] = {ElemRecord(kIPOptionsStructDef)};

}  // namespace

const TRecordDef kMulticastIPAddressArrayDef{RecordKind::MulticastIPAddressArray, 1, "MulticastIPAddressArray",
                                             "MulticastIPAddress", nullptr, 0, kAddressElement};
const TRecordDef kIPOptionsStructDef{RecordKind::IPOptionsStruct, 2, "IPOptionsStruct", "IPOptions", kOptionNames, 3,
                                     kOptionElements};
const TRecordDef kIPOptionsArrayDef{RecordKind::IPOptionsArray, 1, "IPOptionsArray", "IPOptions", nullptr, 0,
                                    kOptionElement};

namespace {

const TAttributeDef kAttributes[] = {
    AttrOnly(9),                              // DL_reference: shown as an octet string
    AttrOnly(6),                              // IP_address
    AttrRecord(kMulticastIPAddressArrayDef),  // multicast_IP_address
    AttrRecord(kIPOptionsArrayDef),           // IP_options
    AttrOnly(6),                              // subnet_mask
    AttrOnly(6),                              // gateway_IP_address
    AttrOnly(3),                              // use_DHCP_flag
    AttrOnly(6),                              // primary_DNS_address
    AttrOnly(6),                              // secondary_DNS_address
};

constexpr TMethodDef kMethods[] = {
    MethodMember(6, {6}),  // add_mc_IP_address: the address
    MethodMember(6, {6}),  // delete_mc_IP_address: the address
    MethodFixed(17, true), // get_nbof_mc_IP_addresses: the number comes back and is not kept
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSIp4Setup>(); }

}  // namespace

const TClassDef kIp4SetupClass{42, "DLMSIp4Setup", 'C', kAttributes, CountWithLogicalName(kAttributes), kMethods,
                               CountOf(kMethods), Create};
