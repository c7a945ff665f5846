// The load-profile page reading a 10,000-row, 8-column profile from the test
// meter (loopback TCP, 2030-byte HDLC frames, 4096-byte APDUs) through its
// logic: the frame's capture_objects row, then its buffer row, each one GET;
// the buffer decoded into its row's object; the page's hooks. Reported per
// read:
//   ms_after_last_block  from the end of the buffer's GET (its last block in)
//                        to the filled records (decode + ShowValue +
//                        ProcessData), split into decode_ms and records_ms;
//   records_MB           heap held for the records (the cells and their texts);
//   buffer_MB            heap held by the decoded buffer the cells point into;
//   table_MB             the table layout a view sits on (TFrameGrid);
//   get_ms               the buffer's GET itself (wire and client).
// Memory is the allocator's bytes in use (mallinfo2: arena and mapped
// blocks) before and after each step.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Device.h"
#include "Dlms.h"
#include "Dlms_class_registry.h"
#include "Dlms_factory.h"
#include "Dlmsobjectlist.h"
#include "Profile.h"
#include "Profile_cells.h"
#include "Profile_grid.h"
#include "Profile_meter.h"
#include "Profile_page.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench_profile::kLoadProfile;
using bench_profile::kRows;

double HeapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::unique_ptr<TParamElement> ProfileRow(const std::string& title, int8_t attribute) {
    auto p = std::make_unique<TParamElement>();
    p->Title = title;
    p->Flags = kParamUserEnabled;
    p->ClassId = 7;
    std::copy(kLoadProfile, kLoadProfile + 6, p->LogicalName.begin());
    p->Index = attribute;
    p->Column = "Value";
    return p;
}

// The meter's object list with the scalers and units of its registers, as
// the object-list page leaves it.
void ReadObjectList(TDLMS& client, TProfileElement& profile) {
    const uint8_t association[6] = {0, 0, 40, 0, 0, 255};
    std::vector<TDLMSReadWriteObject> items{bench_profile::Item(15, association, 2)};
    TBytes reply;
    client.Get(items, reply);
    size_t pos = 0;
    DecodeLength(reply, pos);
    TDLMS::DecodeObjectList(reply, pos, profile.ObjectList);
    std::vector<TDLMSObjectElement*> registers;
    items.clear();
    for (const auto& e : profile.ObjectList)
        if (e && e->GetClassId() == 3) {
            registers.push_back(e.get());
            items.push_back(bench_profile::Item(3, e->GetLogicalName().Data(), 3));
        }
    client.Get(items, reply);
    pos = 0;
    DecodeLength(reply, pos);
    for (TDLMSObjectElement* e : registers) {
        std::unique_ptr<TDLMSObject> o = CreateDLMSObject(3);
        o->DecodeAttribute(reply, pos, 3);
        e->SetScalerUnit(static_cast<int8_t>(o->GetScaler()), static_cast<uint8_t>(o->GetUnit()));
    }
}

void BM_ProfilePageRead(benchmark::State& state) {
    bench_profile::MeterProcess& meter = bench_profile::Meter();
    if (!IsDLMSClassRegistered(1)) RegisterInterfaceClasses();
    TDevice device("ulvet-dlms");  // the catalogue is there; the meter names no device
    TDevice* oldDevice = gDevice;
    gDevice = &device;

    TProfileElement profile;
    profile.CommunicationMedia = kMediaTcp;
    profile.IPAddress = "127.0.0.1";
    profile.IPPort = meter.port;
    profile.DiscToNDMTimeout = 0;
    profile.HDLCTxBufSize = profile.HDLCRxBufSize = 2030;
    profile.CosemTxBufSize = 1024;
    profile.CosemRxBufSize = 4096;
    profile.DLMS.reset(new TDLMS(&profile));
    TDLMS& client = *profile.DLMS;
    ReadObjectList(client, profile);

    TFrameElement frame;
    frame.Type = kFrameLoadProfile;
    frame.AddUserParam(ProfileRow("Capture objects", 3));
    frame.AddUserParam(ProfileRow("Buffer", 2));
    TProfilePage page;
    page.SetNode(&profile, &frame);

    double afterLastBlock = 0, decode = 0, records = 0, get = 0;
    double recordsBytes = 0, bufferBytes = 0, tableBytes = 0, cellBlocks = 0;
    size_t cells = 0, reads = 0;
    for (auto _ : state) {
        page.ResetData(TProfileSelection());
        Clock::time_point lastBlock{};
        double heapBeforeDecode = 0, heapAfterDecode = 0;
        for (int attribute : {3, 2}) {
            TParamElement* row = nullptr;
            for (auto& p : frame.Params)
                if (p && p->Index == attribute) row = p.get();
            TBytes access;
            page.GetAccessSelection(row, access);
            std::vector<TDLMSReadWriteObject> items{
                TDLMSReadWriteObject(row->ClassId, row->LogicalName.data(), static_cast<uint8_t>(row->Index), access)};
            auto reply = std::make_unique<TBytes>();
            heapBeforeDecode = HeapBytes();  // the reply is not counted: it goes after decoding
            const Clock::time_point asked = Clock::now();
            client.Get(items, *reply);
            lastBlock = Clock::now();
            if (attribute == 2) get += Ms(lastBlock - asked);
            if (!row->Object) row->Object = CreateDLMSObject(7);
            row->Object->SetLogicalNameBytes(row->LogicalName.data());
            size_t pos = 0;
            DecodeLength(*reply, pos);
            row->Object->DecodeAttribute(*reply, pos, row->Index);
            reply.reset();
            heapAfterDecode = HeapBytes();
            std::string text;
            page.ShowValue(row, text);
            row->ValueText = text;
        }
        const Clock::time_point decoded = Clock::now();
        page.ProcessData();
        const Clock::time_point filled = Clock::now();
        const double heapAfterRecords = HeapBytes();

        afterLastBlock += Ms(filled - lastBlock);
        decode += Ms(decoded - lastBlock);
        records += Ms(filled - decoded);
        bufferBytes += heapAfterDecode - heapBeforeDecode;
        recordsBytes += heapAfterRecords - heapAfterDecode;
        cellBlocks += static_cast<double>(TProfileCell::BlockBytes());
        {
            const double before = HeapBytes();
            TFrameGrid grid(frame.Params);
            tableBytes += HeapBytes() - before;
            benchmark::DoNotOptimize(grid.RowCount());
        }
        cells = frame.Params.size() - 2;
        ++reads;
    }
    client.Disconnect();
    gDevice = oldDevice;
    if (cells != size_t{kRows} * 8) state.SkipWithError("the records were not all made");
    if (reads == 0) return;
    const double n = static_cast<double>(reads);
    state.counters["ms_after_last_block"] = afterLastBlock / n;
    state.counters["decode_ms"] = decode / n;
    state.counters["records_ms"] = records / n;
    state.counters["get_ms"] = get / n;
    state.counters["records_MB"] = recordsBytes / n / 1e6;
    state.counters["cell_blocks_MB"] = cellBlocks / n / 1e6;
    state.counters["buffer_MB"] = bufferBytes / n / 1e6;
    state.counters["table_MB"] = tableBytes / n / 1e6;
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
