// Reading a 10,000-row, 8-column load profile from the test meter over
// loopback TCP, with 128-byte and with 2030-byte HDLC frames.
//
// The meter runs in a child process so that the CPU time measured here is the
// client's alone (the calling thread and the port's reader thread). Reported
// per read: wall time, frames and bytes on the wire (both directions, from the
// meter's counters), and client CPU time per frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "Dlms.h"
#include "Profile.h"
#include "Profile_meter.h"

namespace {

using Bytes = std::vector<uint8_t>;
using bench_profile::CpuSeconds;
using bench_profile::Item;
using bench_profile::kLoadProfile;
using bench_profile::Meter;
using bench_profile::MeterProcess;

void BM_ReadLoadProfile(benchmark::State& state) {
    const int frameSize = static_cast<int>(state.range(0));
    MeterProcess& meter = Meter();
    TProfileElement p;
    p.CommunicationMedia = 1;
    p.IPAddress = "127.0.0.1";
    p.IPPort = meter.port;
    p.DiscToNDMTimeout = 0;
    p.HDLCTxBufSize = frameSize;
    p.HDLCRxBufSize = frameSize;
    p.CosemTxBufSize = 1024;
    p.CosemRxBufSize = static_cast<int32_t>(state.range(1));
    TDLMS client(&p);
    client.Connect();

    uint64_t frames = 0, bytes = 0, reads = 0;
    double cpu = 0, wall = 0;
    size_t valueSize = 0;
    for (auto _ : state) {
        const meter_sim::Stats before = meter.GetStats();
        const double cpuBefore = CpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::vector<TDLMSReadWriteObject> items{Item(7, kLoadProfile, 2)};
        Bytes result;
        client.Get(items, result);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        cpu += CpuSeconds() - cpuBefore;
        const meter_sim::Stats after = meter.GetStats();
        if (result.size() < 100000 || result[1] != 0x01) {
            state.SkipWithError("the profile was not read");
            break;
        }
        valueSize = result.size();
        frames += (after.framesReceived - before.framesReceived) + (after.framesSent - before.framesSent);
        bytes += (after.bytesReceived - before.bytesReceived) + (after.bytesSent - before.bytesSent);
        ++reads;
    }
    client.Disconnect();
    if (reads == 0) return;
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(reads);
    state.counters["wire_bytes"] = static_cast<double>(bytes) / static_cast<double>(reads);
    state.counters["value_bytes"] = static_cast<double>(valueSize);
    state.counters["cpu_us_per_frame"] = cpu * 1e6 / static_cast<double>(frames);
    // An exchange is one frame out and one frame back.
    state.counters["wall_us_per_exchange"] = wall * 1e6 / (static_cast<double>(frames) / 2.0);
}

}  // namespace

// Arguments: HDLC frame size, COSEM receive PDU size.
BENCHMARK(BM_ReadLoadProfile)
    ->Args({128, 1024})
    ->Args({2030, 4096})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Meter();  // fork the meter before any thread exists
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Meter().Stop();
    return 0;
}
