// Loading and saving the meter tree: 1,000 meters in 20 folders, each meter
// file with the settings, an object list of 32 objects (as the test meter
// reports it) and two frames of parameters. Load is what a start-up does
// (meters.xml, every meter file, the profiles and the whole tree with its
// object, attribute and method nodes); SaveAll rewrites meters.xml and every
// meter file; SaveTree rewrites meters.xml alone (every folder or meter edit).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Dlmsobjectlist.h"
#include "Host.h"
#include "Meter_storage.h"
#include "Meter_tree.h"

namespace {

constexpr int kMeters = 1000;
constexpr int kFolders = 20;
constexpr int kObjects = 32;

// Classes of the object list, cycling (register, clock, data, profile, ...).
constexpr uint16_t kClasses[] = {3, 3, 3, 3, 1, 1, 8, 7, 4, 20, 11, 9, 70, 15, 64, 19};

std::string TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ulvet-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
}

void FillProfile(TProfileElement& p, int n) {
    p.ProfileName = "Meter " + std::to_string(n);
    p.CommunicationMedia = kMediaTcp;
    p.IPAddress = "10.0." + std::to_string(n / 250) + "." + std::to_string(n % 250);
    for (int i = 0; i < kObjects; ++i) {
        auto e = std::make_unique<TDLMSObjectElement>();
        const uint16_t classId = kClasses[i % std::size(kClasses)];
        e->SetClassId(classId);
        const uint8_t ln[6] = {1, 0, static_cast<uint8_t>(i), 8, 0, 255};
        e->SetLogicalNameBytes(ln);
        for (int a = 1; a <= 8; ++a) e->AddAttributeAccess(static_cast<int8_t>(a), 1);
        for (int m = 1; m <= 2; ++m) e->AddMethodAccess(static_cast<int8_t>(m), 1);
        if (classId == 3) e->SetScalerUnit(-1, 30);
        p.ObjectList.Add(std::move(e));
    }
    for (int f = 0; f < 2; ++f) {
        auto frame = std::make_unique<TFrameElement>();
        frame->Title = f == 0 ? "Energies" : "Clock";
        frame->Type = f == 0 ? kFrameManual : kFrameDateTime;
        frame->Flags = kFrameEnabled;
        for (int r = 0; r < 4; ++r) {
            auto param = std::make_unique<TParamElement>();
            param->Title = "Row " + std::to_string(r);
            param->Flags = kParamUserEnabled;
            param->ClassId = 3;
            param->LogicalName = {1, 0, static_cast<uint8_t>(r + 1), 8, 0, 255};
            param->Index = 2;
            frame->AddUserParam(std::move(param));
        }
        p.Frames.Add(std::move(frame));
    }
}

// A program folder with the tree written once.
const std::string& Home() {
    static const std::string home = [] {
        const std::string folder = TempFolder();
        TMeterTree tree;
        TProfileList profiles;
        TMeterStorage storage(folder, tree, profiles);
        for (int f = 0; f < kFolders; ++f) {
            TMeterNode* folderNode = AddNode(tree, nullptr, kNodeFolder, "Folder " + std::to_string(f), 1, {}, nullptr);
            for (int m = 0; m < kMeters / kFolders; ++m) {
                TProfileElement* p = profiles.Add(std::make_unique<TProfileElement>());
                FillProfile(*p, f * (kMeters / kFolders) + m);
                TMeterNode* meter = AddNode(tree, folderNode, kNodeMeter, {}, 0, {}, p);
                AddNode(tree, meter, kNodeObjectList, {}, 0, {}, p);
            }
        }
        if (!storage.SaveAll(nullptr)) std::abort();
        std::atexit([] { std::filesystem::remove_all(Home()); });
        return folder;
    }();
    return home;
}

void BM_LoadTree(benchmark::State& state) {
    const std::string& home = Home();
    size_t nodes = 0;
    for (auto _ : state) {
        TMeterTree tree;
        TProfileList profiles;
        TMeterStorage storage(home, tree, profiles);
        storage.LoadMeters(nullptr);
        if (profiles.Count() != kMeters) state.SkipWithError("not every meter loaded");
        nodes = tree.Count();
        state.PauseTiming();
        tree.Clear();
        profiles.Clear();
        state.ResumeTiming();
    }
    state.counters["meters"] = kMeters;
    state.counters["nodes"] = static_cast<double>(nodes);
}

// Saves the loaded tree: everything, or meters.xml alone.
void Save(benchmark::State& state, bool all) {
    TMeterTree tree;
    TProfileList profiles;
    TMeterStorage storage(Home(), tree, profiles);
    storage.LoadMeters(nullptr);
    for (auto _ : state)
        if (!(all ? storage.SaveAll(nullptr) : storage.SaveMeterTree())) state.SkipWithError("save failed");
    state.counters["meters"] = kMeters;
}

void BM_SaveAll(benchmark::State& state) { Save(state, true); }
void BM_SaveTree(benchmark::State& state) { Save(state, false); }

}  // namespace

BENCHMARK(BM_LoadTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveTree)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
