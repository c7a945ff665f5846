#pragma once
// The test meter of the load-profile benchmarks: a child process serving a
// 10,000-row, 8-column load profile (clock, status, four energies, voltage,
// current) over loopback TCP with 2030-byte HDLC frames, driven through two
// pipes. It is forked before any thread starts, so that the CPU time the
// benchmark measures is the client's alone.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Meter_sim.h"
#include "Read_write_object.h"

class TDLMS;
class TParamElement;
class TProfileElement;

namespace bench_profile {

constexpr uint32_t kRows = 10000;
inline const uint8_t kLoadProfile[6] = {1, 0, 99, 1, 0, 255};

// The meter of the load-profile benchmarks: 10,000 rows, 2030-byte frames.
meter_sim::MeterConfig ProfileMeterConfig();

struct MeterProcess {
    pid_t pid = -1;
    int toChild = -1, fromChild = -1;
    uint16_t port = 0;

    void Start(const meter_sim::MeterConfig& config = ProfileMeterConfig());
    meter_sim::Stats GetStats();
    void Stop();
};

// The meter, started and filled (capture objects written, 10,000 captures
// made) on first use.
MeterProcess& Meter();

// A profile that reaches the meter over loopback TCP with these HDLC frame
// and COSEM receive sizes (no pause before connecting).
void ReachMeter(TProfileElement& profile, const MeterProcess& meter, int32_t frameSize, int32_t receivePdu);

TDLMSReadWriteObject Item(uint16_t classId, const uint8_t* ln, uint8_t index, std::vector<uint8_t> data = {});

// A profile that reaches the meter as the load-profile page's benchmarks
// read it (2030-byte HDLC frames, 4096-byte APDUs); its client made.
void ConnectProfile(TProfileElement& profile);
// The meter's object list with the scalers and units of its registers, as
// the object-list page leaves it.
void ReadObjectList(TDLMS& client, TProfileElement& profile);
// A row of a load-profile frame: the profile's capture_objects (3) or
// buffer (2), read and shown.
std::unique_ptr<TParamElement> ProfileRow(const std::string& title, int8_t attribute);

// CPU seconds of the process so far.
double CpuSeconds();

}  // namespace bench_profile
