/*
 * Builds the record layouts, attribute table and method table for class_id 48 and registers them
 * in kIp6SetupClass with a factory. The unicast, multicast and gateway lists share one array
 * layout whose element is a single octet string. Both methods take the same two-element structure
 * of address type and address. The neighbour discovery attribute is an array of three-number
 * structures. Create makes a TDLMSIp6Setup, whose constructor hands this same class definition to
 * the interface-class base.
 */
#include "Dlmsip6setup.h"

#include "Dlms_record_kinds.h"

namespace {

// Whatever the octet string decoding takes: octet or visible string, or null
// data as an empty address.
constexpr TElementDef kAddressElement[] = {ElemTyped(dtOctetString)};

// The names and the element kinds are parallel arrays, and kAddRemIPv6AddressStructDef passes the
// count 2; adding an element means changing all three together.
const char* const kAddRemNames[] = {"IPv6_address_type", "IPv6_address"};
constexpr TElementDef kAddRemElements[] = {ElemOnly(dtEnum), ElemOnly(dtOctetString)};

// Same rule as above, with the count 3 given in kNeighborDiscoverySetupStructDef.
const char* const kDiscoveryNames[] = {"RS_max_retry", "RS_retry_wait_time", "RA_send_period"};
constexpr TElementDef kDiscoveryElements[] = {ElemOnly(dtUInt8), ElemOnly(dtUInt16), ElemOnly(dtUInt32)};
// This refers to kNeighborDiscoverySetupStructDef, which is defined further down; the extern
// declaration in the header is what makes that allowed.
constexpr TElementDef kDiscoveryElement[] = {ElemRecord(kNeighborDiscoverySetupStructDef)};

}  // namespace

// The one layout serves attributes for unicast, multicast and gateway addresses, so a change here
// affects all three lists.
const TRecordDef kIPv6AddressesArrayDef{RecordKind::IPv6AddressesArray, dtArray, "IPv6AddressesArray", "IPv6Addresses",
                                        nullptr, 0, kAddressElement};
const TRecordDef kAddRemIPv6AddressStructDef{RecordKind::AddRemIPv6AddressStruct, dtStructure,
                                             "AddRemIPv6AddressStruct", "AddRemIPv6Address", kAddRemNames, 2,
                                             kAddRemElements};
const TRecordDef kNeighborDiscoverySetupStructDef{RecordKind::NeighborDiscoverySetupStruct, dtStructure,
                                                  "NeighborDiscoverySetupStruct", "NeighborDiscoverySetup",
                                                  kDiscoveryNames, 3, kDiscoveryElements};
const TRecordDef kNeighborDiscoverySetupArrayDef{RecordKind::NeighborDiscoverySetupArray, dtArray,
                                                 "NeighborDiscoverySetupArray", "NeighborDiscoverySetup", nullptr, 0,
                                                 kDiscoveryElement};

namespace {

// The table starts at DL_reference and has no entry for the logical name.
const TAttributeDef kAttributes[] = {
    AttrOnly(dtOctetString),                      // DL_reference: shown as an octet string
    AttrOnly(dtEnum),                             // address_config_mode: the number alone
    AttrRecord(kIPv6AddressesArrayDef),           // unicast_IPv6_addresses
    AttrRecord(kIPv6AddressesArrayDef),           // multicast_IPv6_addresses
    AttrRecord(kIPv6AddressesArrayDef),           // gateway_IPv6_addresses
    AttrOnly(dtOctetString),                      // primary_DNS_address
    AttrOnly(dtOctetString),                      // secondary_DNS_address
    AttrOnly(dtUInt8),                            // traffic_class
    AttrRecord(kNeighborDiscoverySetupArrayDef),  // neighbor_discovery_setup
};

// An empty record is never sent: the engine refuses a parameter record that
// misses its elements.
const TMethodDef kMethods[] = {
    MethodRecord(kAddRemIPv6AddressStructDef, {dtStructure}),  // add_IPv6_address
    MethodRecord(kAddRemIPv6AddressStructDef, {dtStructure}),  // remove_IPv6_address
};

// This is the factory stored in kIp6SetupClass and used to create an object for class_id 48.
std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSIp6Setup>(); }

}  // namespace

// The method count comes from CountOf over the two-entry kMethods, and both entries use the same
// add/remove record.
const TClassDef kIp6SetupClass{48, "DLMSIp6Setup", 'C', kAttributes, CountWithLogicalName(kAttributes), kMethods,
                               CountOf(kMethods), Create};
