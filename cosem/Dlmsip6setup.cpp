#include "Dlmsip6setup.h"

#include "Dlms_record_kinds.h"

namespace {

// Whatever the octet string decoding takes: octet or visible string, or null
// data as an empty address.
constexpr TElementDef kAddressElement[] = {ElemTyped(9)};

const char* const kAddRemNames[] = {"IPv6_address_type", "IPv6_address"};
constexpr TElementDef kAddRemElements[] = {ElemOnly(22), ElemOnly(9)};

const char* const kDiscoveryNames[] = {"RS_max_retry", "RS_retry_wait_time", "RA_send_period"};
constexpr TElementDef kDiscoveryElements[] = {ElemOnly(17), ElemOnly(18), ElemOnly(6)};
constexpr TElementDef kDiscoveryElement[] = {ElemRecord(kNeighborDiscoverySetupStructDef)};

}  // namespace

const TRecordDef kIPv6AddressesArrayDef{RecordKind::IPv6AddressesArray, 1, "IPv6AddressesArray", "IPv6Addresses",
                                        nullptr, 0, kAddressElement};
const TRecordDef kAddRemIPv6AddressStructDef{RecordKind::AddRemIPv6AddressStruct, 2, "AddRemIPv6AddressStruct",
                                             "AddRemIPv6Address", kAddRemNames, 2, kAddRemElements};
const TRecordDef kNeighborDiscoverySetupStructDef{RecordKind::NeighborDiscoverySetupStruct, 2,
                                                  "NeighborDiscoverySetupStruct", "NeighborDiscoverySetup",
                                                  kDiscoveryNames, 3, kDiscoveryElements};
const TRecordDef kNeighborDiscoverySetupArrayDef{RecordKind::NeighborDiscoverySetupArray, 1,
                                                 "NeighborDiscoverySetupArray", "NeighborDiscoverySetup", nullptr, 0,
                                                 kDiscoveryElement};

namespace {

const TAttributeDef kAttributes[] = {
    AttrOnly(9),                                  // DL_reference: shown as an octet string
    AttrOnly(22),                                 // address_config_mode: the number alone
    AttrRecord(kIPv6AddressesArrayDef),           // unicast_IPv6_addresses
    AttrRecord(kIPv6AddressesArrayDef),           // multicast_IPv6_addresses
    AttrRecord(kIPv6AddressesArrayDef),           // gateway_IPv6_addresses
    AttrOnly(9),                                  // primary_DNS_address
    AttrOnly(9),                                  // secondary_DNS_address
    AttrOnly(17),                                 // traffic_class
    AttrRecord(kNeighborDiscoverySetupArrayDef),  // neighbor_discovery_setup
};

// An empty record is never sent: the engine refuses a parameter record that
// misses its elements.
const TMethodDef kMethods[] = {
    MethodRecord(kAddRemIPv6AddressStructDef, {2}),  // add_IPv6_address
    MethodRecord(kAddRemIPv6AddressStructDef, {2}),  // remove_IPv6_address
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSIp6Setup>(); }

}  // namespace

const TClassDef kIp6SetupClass{48, "DLMSIp6Setup", 'C', kAttributes, CountWithLogicalName(kAttributes), kMethods,
                               CountOf(kMethods), Create};
