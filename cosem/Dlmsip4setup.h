#pragma once
// Interface class "IPv4 setup" (class_id 42): the IPv4 configuration of one
// network interface: the data-link setup below it, the own address, the
// multicast addresses, the IP options, subnet mask, gateway, DHCP use and the
// two DNS servers. Methods add and delete a multicast address and ask for the
// number of multicast addresses.
//
// An address is one unsigned 32-bit number (first octet in the high byte),
// shown and typed in decimal.

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

extern const TRecordDef kMulticastIPAddressArrayDef;
extern const TRecordDef kIPOptionsStructDef;
extern const TRecordDef kIPOptionsArrayDef;

ULVET_DECLARE_RECORD(TMulticastIPAddressArray, kMulticastIPAddressArrayDef);
ULVET_DECLARE_RECORD(TIPOptionsStruct, kIPOptionsStructDef);
ULVET_DECLARE_RECORD(TIPOptionsArray, kIPOptionsArrayDef);

extern const TClassDef kIp4SetupClass;

class TDLMSIp4Setup : public TDLMSInterfaceClass {
public:
    TDLMSIp4Setup() : TDLMSInterfaceClass(kIp4SetupClass) {}
};
