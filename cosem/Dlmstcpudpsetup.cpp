#include "Dlmstcpudpsetup.h"

namespace {

constexpr TAttributeDef kAttributes[] = {
    AttrOnly(18),  // TCP-UDP_port
    AttrOnly(9),   // IP_reference: shown as an octet string
    AttrOnly(18),  // MSS
    AttrOnly(17),  // nb_of_sim_conn
    AttrOnly(18),  // inactivity_time_out
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSTcpUdpSetup>(); }

}  // namespace

const TClassDef kTcpUdpSetupClass{41, "DLMSTcpUdpSetup", 'B', kAttributes, CountWithLogicalName(kAttributes), nullptr,
                                  0, Create};
