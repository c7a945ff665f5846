#pragma once
// What every part of one meter shares: its configuration, fault switches,
// counters and objects.

#include <atomic>
#include <string>

#include "Meter_sim.h"
#include "Sim_objects.h"

namespace meter_sim {

struct Counters {
    std::atomic<uint64_t> framesReceived{0}, framesSent{0}, bytesReceived{0}, bytesSent{0}, badFrames{0},
        connections{0}, snrm{0}, disc{0}, associations{0}, rejectedAssociations{0}, apdus{0}, signOns{0}, modeESwitches{0}, modeEBreaks{0},
        lostLineBytes{0}, ignoredDatagrams{0}, cuts{0};
};

class MeterCore {
public:
    explicit MeterCore(const MeterConfig& c) : config(c), model(c) {}

    const MeterConfig config;
    Faults faults;
    Counters counters;
    Model model;

    void Log(const std::string& text) const {
        if (config.log) config.log(text);
    }
    bool Logging() const { return static_cast<bool>(config.log); }
};

std::string Hex(const uint8_t* data, size_t size);
inline std::string Hex(const Bytes& b) { return Hex(b.data(), b.size()); }

}  // namespace meter_sim
