// The test meter's share of a load-profile read: producing the buffer of
// 10,000 rows (computed rows, A-XDR encoded) as a GET of the whole buffer
// asks for it. Reports bytes per second; the client benchmarks subtract it.

#include <benchmark/benchmark.h>

#include "Meter_sim.h"

namespace {

void BM_MeterSimProfileBuffer(benchmark::State& state) {
    meter_sim::MeterConfig config;
    config.profileRows = static_cast<uint32_t>(state.range(0));
    meter_sim::Meter meter(config);
    const meter_sim::Obis profile = meter_sim::ParseObis("1-0:99.1.0.255");
    size_t bytes = 0;
    for (auto _ : state) {
        meter_sim::Bytes buffer = meter.AttributeValue(7, profile, 2);
        bytes = buffer.size();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["rows"] = static_cast<double>(config.profileRows);
}
BENCHMARK(BM_MeterSimProfileBuffer)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
