#pragma once
// The meter's transports: HDLC over TCP (one link per connection), over a
// pseudo-terminal (a serial line, optionally opened by mode E) and over UDP
// (a network serial server with its "init" control datagram). Each runs on
// threads of its own until Stop, which joins them.

#include <memory>
#include <string>

#include "Sim_core.h"

namespace meter_sim {

class Transport {
public:
    virtual ~Transport() = default;
    virtual void Stop() = 0;
};

// Each throws std::runtime_error when the transport cannot start.
std::unique_ptr<Transport> StartTcpTransport(MeterCore& core, const std::string& bindAddress, uint16_t port,
                                             uint16_t& boundPort);
std::unique_ptr<Transport> StartPtyTransport(MeterCore& core, std::string& slavePath);
std::unique_ptr<Transport> StartUdpTransport(MeterCore& core, const UdpOptions& options, uint16_t& boundPort);

}  // namespace meter_sim
