#pragma once
// Interface class "IPv6 setup" (class_id 48): the IPv6 configuration of one
// network interface: the data-link setup below it, the address configuration
// mode, the unicast, multicast and gateway address lists, the two DNS
// servers, the traffic class and the neighbour discovery settings. Methods add
// and remove an address.
//
// An address is an octet string (16 bytes from a meter, not checked), shown
// in the octet string's text form. A method's parameter record is filled only
// by the result of that method read back; until then the method is not sent.

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

extern const TRecordDef kIPv6AddressesArrayDef;
extern const TRecordDef kAddRemIPv6AddressStructDef;
extern const TRecordDef kNeighborDiscoverySetupStructDef;
extern const TRecordDef kNeighborDiscoverySetupArrayDef;

ULVET_DECLARE_RECORD(TIPv6AddressesArray, kIPv6AddressesArrayDef);
ULVET_DECLARE_RECORD(TAddRemIPv6AddressStruct, kAddRemIPv6AddressStructDef);
ULVET_DECLARE_RECORD(TNeighborDiscoverySetupStruct, kNeighborDiscoverySetupStructDef);
ULVET_DECLARE_RECORD(TNeighborDiscoverySetupArray, kNeighborDiscoverySetupArrayDef);

extern const TClassDef kIp6SetupClass;

class TDLMSIp6Setup : public TDLMSInterfaceClass {
public:
    TDLMSIp6Setup() : TDLMSInterfaceClass(kIp6SetupClass) {}
};
