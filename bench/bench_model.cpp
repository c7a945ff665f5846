// Decoding and encoding a load-profile buffer: 10,000 rows of 8 columns
// (date-time, status, six 32-bit registers), as a meter sends the buffer
// attribute of a profile. Reports MB/s and heap allocations per value.

#include <benchmark/benchmark.h>

#include "Dlms_data_type.h"
#include "Dlmsprofilegeneric.h"
#include "alloc_counter.h"

namespace {

constexpr uint32_t kRows = 10000;
constexpr int kColumns = 8;
// Every value of the tree: the array, the rows and their cells.
constexpr double kValues = 1.0 + kRows * (1.0 + kColumns);

const TBytes& LoadProfileBuffer() {
    static const TBytes buffer = [] {
        TBytes b;
        b.push_back(dtArray);
        EncodeLength(b, kRows);
        for (uint32_t row = 0; row < kRows; ++row) {
            b.insert(b.end(), {dtStructure, kColumns});
            // date-time as an octet string of 12: 2024-03-05, one row per 15 minutes
            const uint32_t minutes = row * 15;
            b.insert(b.end(), {dtOctetString, 12, 0x07, 0xE8, 0x03, static_cast<uint8_t>(5 + minutes / 1440), 0xFF,
                               static_cast<uint8_t>(minutes / 60 % 24), static_cast<uint8_t>(minutes % 60), 0x00,
                               0xFF, 0x80, 0x00, 0x00});
            b.insert(b.end(), {dtUInt8, static_cast<uint8_t>(row & 0x0F)});
            for (int reg = 0; reg < 6; ++reg) {
                const uint32_t v = row * 1000u + static_cast<uint32_t>(reg);
                b.insert(b.end(), {dtUInt32, static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                                   static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
            }
        }
        return b;
    }();
    return buffer;
}

void ReportAllocations(benchmark::State& state, uint64_t allocations) {
    state.counters["allocs_per_value"] =
        benchmark::Counter(static_cast<double>(allocations) / (kValues * static_cast<double>(state.iterations())));
    state.counters["values_per_s"] = benchmark::Counter(kValues, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DecodeLoadProfile(benchmark::State& state) {
    const TBytes& buffer = LoadProfileBuffer();
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = alloc_counter::Count();
        TDLMSDataType value;
        size_t pos = 0;
        value.Decode(buffer, pos);
        allocations += alloc_counter::Count() - before;
        benchmark::DoNotOptimize(value.Items.data());
        state.PauseTiming();
        value = TDLMSDataType();  // freeing is not part of decoding
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
    ReportAllocations(state, allocations);
}
BENCHMARK(BM_DecodeLoadProfile)->Unit(benchmark::kMillisecond);

void BM_DecodeAndFreeLoadProfile(benchmark::State& state) {
    const TBytes& buffer = LoadProfileBuffer();
    for (auto _ : state) {
        TDLMSDataType value;
        size_t pos = 0;
        value.Decode(buffer, pos);
        benchmark::DoNotOptimize(value.Items.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_DecodeAndFreeLoadProfile)->Unit(benchmark::kMillisecond);

// A value read again (a page reading the same profile anew) keeps its storage.
void BM_DecodeLoadProfileIntoSameValue(benchmark::State& state) {
    const TBytes& buffer = LoadProfileBuffer();
    TDLMSDataType value;
    size_t pos = 0;
    value.Decode(buffer, pos);
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = alloc_counter::Count();
        pos = 0;
        value.Decode(buffer, pos);
        allocations += alloc_counter::Count() - before;
        benchmark::DoNotOptimize(value.Items.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
    ReportAllocations(state, allocations);
}
BENCHMARK(BM_DecodeLoadProfileIntoSameValue)->Unit(benchmark::kMillisecond);

void BM_EncodeLoadProfile(benchmark::State& state) {
    const TBytes& buffer = LoadProfileBuffer();
    TDLMSDataType value;
    size_t pos = 0;
    value.Decode(buffer, pos);
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = alloc_counter::Count();
        TBytes out;
        value.Encode(out);
        allocations += alloc_counter::Count() - before;
        benchmark::DoNotOptimize(out.data());
        if (out.size() != buffer.size()) state.SkipWithError("encoding differs in size");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
    ReportAllocations(state, allocations);
}
BENCHMARK(BM_EncodeLoadProfile)->Unit(benchmark::kMillisecond);

void BM_TextOfLoadProfileRows(benchmark::State& state) {
    const TBytes& buffer = LoadProfileBuffer();
    TDLMSDataType value;
    size_t pos = 0;
    value.Decode(buffer, pos);
    for (auto _ : state) {
        size_t total = 0;
        for (const auto& row : value.Items)
            for (const auto& cell : row.Items) total += cell.ToText().size();
        benchmark::DoNotOptimize(total);
    }
    state.counters["rows_per_s"] = benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TextOfLoadProfileRows)->Unit(benchmark::kMillisecond);

// The same buffer read as attribute 2 (buffer) of a profile generic object,
// as the load-profile page reads it: the class's tag test, the error-record
// check and the decoding into the object's member. Reports the time per row.
void ReportRows(benchmark::State& state) {
    state.counters["rows_per_s"] = benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["s_per_row"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DecodeLoadProfileThroughProfileGeneric(benchmark::State& state) {
    const TBytes& buffer = LoadProfileBuffer();
    for (auto _ : state) {
        state.PauseTiming();
        TDLMSProfileGeneric profile;  // a fresh object: every row is allocated anew
        state.ResumeTiming();
        size_t pos = 0;
        profile.DecodeAttribute(buffer, pos, 2);
        benchmark::DoNotOptimize(profile.Member(2)->Items.data());
        state.PauseTiming();
        profile.Member(2)->Items.clear();  // freeing is not part of decoding
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
    ReportRows(state);
}
BENCHMARK(BM_DecodeLoadProfileThroughProfileGeneric)->Unit(benchmark::kMillisecond);

void BM_DecodeLoadProfileThroughProfileGenericAgain(benchmark::State& state) {
    const TBytes& buffer = LoadProfileBuffer();
    TDLMSProfileGeneric profile;
    size_t pos = 0;
    profile.DecodeAttribute(buffer, pos, 2);
    for (auto _ : state) {
        pos = 0;
        profile.DecodeAttribute(buffer, pos, 2);  // the page reads the profile again
        benchmark::DoNotOptimize(profile.Member(2)->Items.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
    ReportRows(state);
}
BENCHMARK(BM_DecodeLoadProfileThroughProfileGenericAgain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
