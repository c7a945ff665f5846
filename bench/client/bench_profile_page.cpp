// The load-profile page reading a 10,000-row, 8-column profile from the test
// meter (loopback TCP, 2030-byte HDLC frames, 4096-byte APDUs) through the
// frame read worker and the page's hooks, as the page reads it: the frame's
// capture_objects row, then its buffer row, one GET each. Reported per read:
//   ms_after_last_block  from the last frame of the buffer's reply to the
//                        filled table (the records made and the rows laid
//                        out), split into decode_ms (the worker taking the
//                        buffer, ShowValue), records_ms (the records) and
//                        layout_ms (the grid, laid out once more);
//   records_MB           heap held for the records (their texts are made
//                        when they are shown);
//   table_MB             heap of the grid layout a view sits on;
//   buffer_MB            heap held by the buffer as the worker took it.
// The time of the last frame comes from the link's activity signal; memory is
// the allocator's bytes in use (mallinfo2: arena and mapped blocks).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Device.h"
#include "Dlms.h"
#include "Dlms_class_registry.h"
#include "Dlms_factory.h"
#include "Dlmsobjectlist.h"
#include "Host.h"
#include "../frames/Link_activity.h"
#include "Profile.h"
#include "Profile_cells.h"
#include "Profile_meter.h"
#include "Profile_page.h"
#include "User_frame_worker.h"

namespace {

using bench_link::ActivityHost;
using bench_link::Clock;
using bench_link::Ms;
using bench_profile::kLoadProfile;
using bench_profile::kRows;

double HeapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// The page with stop-watches on its hooks.
class TimedPage : public TProfilePage {
public:
    int GetAccessSelection(TParamElement* param, TBytes& selection) override {
        if (param && param->Index == 2) heapBeforeBuffer = HeapBytes();
        return TProfilePage::GetAccessSelection(param, selection);
    }
    void ProcessData() override {
        processStart = Clock::now();
        heapBeforeRecords = HeapBytes();
        TProfilePage::ProcessData();
        processEnd = Clock::now();
        heapAfterRecords = HeapBytes();
    }
    double heapBeforeBuffer = 0, heapBeforeRecords = 0, heapAfterRecords = 0;
    Clock::time_point processStart, processEnd;
};

void BM_ProfilePageRead(benchmark::State& state) {
    if (!IsDLMSClassRegistered(1)) RegisterInterfaceClasses();
    ActivityHost host;
    SetHost(&host);
    TDevice device("ulvet-dlms");  // the catalogue is there; the meter names no device
    TDevice* oldDevice = gDevice;
    gDevice = &device;

    TProfileElement profile;
    bench_profile::ConnectProfile(profile);
    bench_profile::ReadObjectList(*profile.DLMS, profile);

    TFrameElement frame;
    frame.Type = kFrameLoadProfile;
    frame.Title = "Load profile";
    frame.AddUserParam(bench_profile::ProfileRow("Capture objects", 3));
    frame.AddUserParam(bench_profile::ProfileRow("Buffer", 2));
    TimedPage page;
    page.SetNode(&profile, &frame);
    TFrameRunControl control;
    control.Synchronize = [](const std::function<void()>& step) { step(); };
    control.StopRequested = [] { return false; };

    double afterLastBlock = 0, decode = 0, records = 0, layout = 0;
    double recordsBytes = 0, tableBytes = 0, bufferBytes = 0;
    size_t cells = 0, reads = 0;
    for (auto _ : state) {
        const TFrameRunResult result = TUserFrameReader(page, &profile, &frame, control).Run();
        if (result.Ending != TFrameRunResult::Completed) {
            state.SkipWithError("the read failed");
            break;
        }
        const Clock::time_point lastFrame = host.LastFrame();
        // The grid alone, laid out once more.
        const double heapBeforeLayout = HeapBytes();
        const Clock::time_point layoutStart = Clock::now();
        page.BuildRows(nullptr, 0, 0);
        const double layoutTime = Ms(Clock::now() - layoutStart);
        const double table = HeapBytes() - heapBeforeLayout + static_cast<double>(frame.CellMap.capacity() * 4);

        afterLastBlock += Ms(page.processEnd - lastFrame);
        decode += Ms(page.processStart - lastFrame);
        records += Ms(page.processEnd - page.processStart) - layoutTime;
        layout += layoutTime;
        bufferBytes += page.heapBeforeRecords - page.heapBeforeBuffer;
        recordsBytes += page.heapAfterRecords - page.heapBeforeRecords - table;
        tableBytes += table;
        cells = page.Records() ? page.Records()->TotalCells() : 0;
        ++reads;
    }
    profile.DLMS->Disconnect();
    profile.DLMS.reset();
    gDevice = oldDevice;
    SetHost(nullptr);
    if (cells != size_t{kRows} * 8) state.SkipWithError("the records were not all made");
    if (reads == 0) return;
    const double n = static_cast<double>(reads);
    state.counters["ms_after_last_block"] = afterLastBlock / n;
    state.counters["decode_ms"] = decode / n;
    state.counters["records_ms"] = records / n;
    state.counters["layout_ms"] = layout / n;
    state.counters["records_MB"] = recordsBytes / n / 1e6;
    state.counters["table_MB"] = tableBytes / n / 1e6;
    state.counters["buffer_MB"] = bufferBytes / n / 1e6;
    state.counters["cells"] = static_cast<double>(cells);
}

}  // namespace

BENCHMARK(BM_ProfilePageRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench_profile::Meter();  // fork the meter before any thread exists
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench_profile::Meter().Stop();
    return 0;
}
