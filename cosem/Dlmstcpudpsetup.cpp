#include "Dlmstcpudpsetup.h"

namespace {

constexpr TAttributeDef kAttributes[] = {
    AttrOnly(dtUInt16),       // TCP-UDP_port
    AttrOnly(dtOctetString),  // IP_reference: shown as an octet string
    AttrOnly(dtUInt16),       // MSS
    AttrOnly(dtUInt8),        // nb_of_sim_conn
    AttrOnly(dtUInt16),       // inactivity_time_out
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSTcpUdpSetup>(); }

}  // namespace

const TClassDef kTcpUdpSetupClass{41, "DLMSTcpUdpSetup", 'B', kAttributes, CountWithLogicalName(kAttributes), nullptr,
                                  0, Create};
