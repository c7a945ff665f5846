/*
 * Holds the installed host in an atomic pointer that falls back to a static NullHost with built-in
 * endpoint and serial-path defaults.
 */
#include "Host.h"

#include <atomic>

namespace {
NullHost gNullHost;
std::atomic<IHost*> gHost{&gNullHost};
}  // namespace

TibenEndpoint NullHost::TibenServer(int set) const {
    TibenEndpoint e;
    e.ServerIpAdr = "127.0.0.1";
    e.ServerPort = 10003;
    e.BindPort = set == 2 ? 30000 : 20000;
    return e;
}

std::string NullHost::SerialDevicePath(int comNumber) const {
    return DefaultSerialDevicePath(comNumber);
}

IHost& Host() { return *gHost.load(std::memory_order_acquire); }

void SetHost(IHost* host) {
    gHost.store(host ? host : &gNullHost, std::memory_order_release);
}

std::string DefaultSerialDevicePath(int comNumber) {
    // Numbers below 1 give an empty path.
    if (comNumber < 1) return std::string();
    // COM1 gives /dev/ttyS0, COM3 /dev/ttyS2.
    return "/dev/ttyS" + std::to_string(comNumber - 1);
}
