// Reading a 10,000-row, 8-column load profile from the test meter over
// loopback TCP, with 128-byte and with 2030-byte HDLC frames.
//
// The meter runs in a child process so that the CPU time measured here is the
// client's alone (the calling thread and the port's reader thread). Reported
// per read: wall time, frames and bytes on the wire (both directions, from the
// meter's counters), and client CPU time per frame.
//
// Also: the heap the client holds while it reads a value in blocks up to the
// 64 MiB bound of a block transfer.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "Dlms.h"
#include "Profile.h"
#include "Profile_meter.h"
#include "alloc_counter.h"

namespace {

using Bytes = std::vector<uint8_t>;
using bench_profile::CpuSeconds;
using bench_profile::Item;
using bench_profile::kLoadProfile;
using bench_profile::Meter;
using bench_profile::MeterProcess;

// Meters whose load profile (six columns, 38 bytes a row) is read in blocks
// just below the client's 64 MiB bound of a block transfer, and beyond it.
constexpr uint32_t kRowsBelowCap = 1764000;  // 67,032,006 bytes of value
constexpr uint32_t kRowsBeyondCap = 1800000;

MeterProcess& CapMeter(bool beyond) {
    static MeterProcess* meters[2] = {};
    MeterProcess*& m = meters[beyond ? 1 : 0];
    if (!m) {
        meter_sim::MeterConfig config;
        config.profileRows = beyond ? kRowsBeyondCap : kRowsBelowCap;
        config.clockFrozen = true;
        config.maxInfoTx = config.maxInfoRx = 2030;
        m = new MeterProcess;
        m->Start(config);
    }
    return *m;
}

void BM_ReadLoadProfile(benchmark::State& state) {
    const int frameSize = static_cast<int>(state.range(0));
    MeterProcess& meter = Meter();
    TProfileElement p;
    bench_profile::ReachMeter(p, meter, frameSize, static_cast<int32_t>(state.range(1)));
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

// The heap the client holds at its peak while it reads the whole load
// profile of a cap meter in one GET (64 KiB blocks, 2030-byte frames), and
// what it still holds in the result afterwards, both in MiB and against the
// value's size.
void BM_ReadAtTheTransferCap(benchmark::State& state) {
    const bool beyond = state.range(0) != 0;
    MeterProcess& meter = CapMeter(beyond);
    TProfileElement p;
    bench_profile::ReachMeter(p, meter, 2030, 65535);
    TDLMS client(&p);
    client.Connect();
    constexpr double kMiB = 1024.0 * 1024.0;
    double peak = 0, held = 0, value = 0;
    bool refused = false;
    for (auto _ : state) {
        std::vector<TDLMSReadWriteObject> items{Item(7, kLoadProfile, 2)};
        Bytes result;
        const uint64_t before = alloc_counter::LiveBytes();
        alloc_counter::ResetPeak();
        client.Get(items, result);
        peak = static_cast<double>(alloc_counter::PeakBytes() - before);
        held = static_cast<double>(alloc_counter::LiveBytes() - before);
        value = static_cast<double>(result.size());
        refused = result.size() > 1 && result[1] == 0xFA;
    }
    client.Disconnect();
    if (refused != beyond) state.SkipWithError(beyond ? "read beyond the cap" : "refused below the cap");
    state.counters["value_mib"] = value / kMiB;
    state.counters["peak_heap_mib"] = peak / kMiB;
    state.counters["held_after_mib"] = held / kMiB;
    state.counters["peak_per_cap"] = peak / (64 * kMiB);
}

}  // namespace

// Arguments: HDLC frame size, COSEM receive PDU size.
BENCHMARK(BM_ReadLoadProfile)
    ->Args({128, 1024})
    ->Args({2030, 4096})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Argument: 0 a value just below the cap, 1 one beyond it (refused).
BENCHMARK(BM_ReadAtTheTransferCap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Fork the meters before any thread exists.
    Meter();
    CapMeter(false);
    CapMeter(true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Meter().Stop();
    CapMeter(false).Stop();
    CapMeter(true).Stop();
    return 0;
}
