// Big reads from the test meter, as the user makes them, with the window's
// event loop watched: how long the longest stop of the window thread is
// while the read runs and while its result is shown and scrolled, how long
// the read takes and how much memory it leaves held.
//
//   BM_ProfilePage/<rows>    the load-profile page (TProfileFrame) reads a
//                            profile of <rows> rows x 6 columns (clock,
//                            status, four energies) through its own read
//                            worker; then its table is scrolled to ten
//                            places from the top to the bottom.
//   BM_CaptureObjects/<n>    the same page reads a profile of 2 rows whose
//                            capture_objects list has <n> + 6 entries (the
//                            six and data objects of the meter's large
//                            object list).
//   BM_CaptureObjectsPage/<n> the main window reads that profile's object
//                            on its class page (every attribute: the capture
//                            objects, the two rows), after the object list;
//                            editor_ms: its capture-object editor made and
//                            shown.
//   BM_ObjectList/<n>/<saved> the main window reads an object list of
//                            about <n> entries (the test meter's own and
//                            its extra data objects) with the object-list
//                            page's Read; then the list's tree node is
//                            expanded, scrolled to its end and its last
//                            object shown. saved 0: the meter's file is not
//                            written yet (the read writes it whole); 1: it
//                            was saved before the read, without a list (as
//                            a meter added in the window is).
//
// Counters:
//   read_s          from the command to the worker's end message;
//   read_stop_ms    the longest stop of the event loop meanwhile;
//   shown_stop_ms   the longest stop while the result is shown, scrolled
//                   and its last object or record shown;
//   scroll_ms       the longest time from a scroll command to the viewport
//                   painted at the new place;
//   held_MB         what the read leaves held, as the allocator counts it
//                   (operator new and malloc, mapped blocks included), once
//                   the result is shown;
//   held_rss_MB     the same as the resident set counts it (after
//                   malloc_trim);
//   peak_rss_MB     the highest resident set during the read and the
//                   showing, above the resident set before the read;
//   rows            the table's rows (object list: the tree's nodes);
//   file_MB         object list: the meter file after the read;
//   columns_dialog_ms  the load-profile page's Columns dialog made and
//                   shown for the columns the read took over.
// The stop probe is a 1 ms timer on the window thread; a stop is the time
// between two of its ticks less 1 ms. The window is drawn offscreen
// (QT_QPA_PLATFORM=offscreen unless set). Each meter is a child process
// forked before any thread starts.
//   build/bench/bench_big_reads --benchmark_counters_tabular=true
//   build/bench/bench_big_reads --benchmark_filter=ProfilePage/10000

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../client/Profile_meter.h"
#include "Device.h"
#include "Dlg_profile_generic_capture_objects.h"
#include "Dialogs.h"
#include "Dlg_columns.h"
#include "Dlms.h"
#include "Dlms_class_registry.h"
#include "Frame_host.h"
#include "Frame_profile.h"
#include "Frame_thread.h"
#include "Host.h"
#include "Main.h"
#include "Meter_pages.h"
#include "Meter_tree.h"
#include "Meter_tree_model.h"
#include "Profile.h"
#include "Profile_cells.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---------------------------------------------------------------- the meters

constexpr uint32_t kBigRows = 1000000;
constexpr uint32_t kSmallRows = 10000;
constexpr uint32_t kCaptureObjects = 100000;
constexpr uint32_t kListSmall = 100000;
constexpr uint32_t kListBig = 1000000;

meter_sim::MeterConfig BaseConfig() {
    meter_sim::MeterConfig config;
    config.clockFrozen = true;
    config.maxInfoTx = config.maxInfoRx = 2030;
    config.maxReceivePdu = 4096;
    return config;
}

meter_sim::MeterConfig RowsConfig(uint32_t rows) {
    meter_sim::MeterConfig config = BaseConfig();
    config.profileRows = rows;
    config.clockStart = config.profileStart + int64_t{rows} * config.profilePeriod;
    return config;
}

meter_sim::MeterConfig ListConfig(uint32_t extra) {
    meter_sim::MeterConfig config = BaseConfig();
    config.extraObjects = extra;
    return config;
}

// Two rows of the six columns and kCaptureObjects more, the values of the
// meter's extra data objects.
meter_sim::MeterConfig CaptureConfig() {
    meter_sim::MeterConfig config = RowsConfig(2);
    config.extraObjects = kCaptureObjects;
    config.profileExtraColumns = kCaptureObjects;
    return config;
}

// The meters, forked before any thread exists.
struct Meters {
    bench_profile::MeterProcess rowsBig, rowsSmall, capture, listSmall, listBig;
    void Start() {
        rowsBig.Start(RowsConfig(kBigRows));
        rowsSmall.Start(RowsConfig(kSmallRows));
        capture.Start(CaptureConfig());
        listSmall.Start(ListConfig(kListSmall));
        listBig.Start(ListConfig(kListBig));
    }
    void Stop() {
        for (bench_profile::MeterProcess* m : {&rowsBig, &rowsSmall, &capture, &listSmall, &listBig}) m->Stop();
    }
};
Meters& TheMeters() {
    static Meters meters;
    return meters;
}

void Reach(TProfileElement& profile, uint16_t port, bool management) {
    profile.CommunicationMedia = kMediaTcp;
    profile.IPAddress = "127.0.0.1";
    profile.IPPort = port;
    profile.DiscToNDMTimeout = 0;
    profile.HDLCTxBufSize = profile.HDLCRxBufSize = 2030;
    profile.CosemTxBufSize = 1024;
    profile.CosemRxBufSize = 4096;
    if (management) {
        profile.ClientAddress = 1;
        profile.Authentication = 1;
        profile.AssociationPassword = "12345678";
        profile.Password = "12345678";
    }
}

// ---------------------------------------------------------------- watching

// The longest stop of the window thread's event loop: a 1 ms timer whose
// ticks should come 1 ms apart.
class StopProbe {
public:
    StopProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        longest_ = 0;
        last_.start();
        timer_.start();
    }
    // The longest stop since Start, the running one included, in ms.
    double Longest() {
        Tick();
        return longest_;
    }
    void Stop() { timer_.stop(); }

private:
    void Tick() {
        const double gap = static_cast<double>(last_.nsecsElapsed()) / 1e6 - 1.0;
        if (gap > longest_) longest_ = gap;
        last_.restart();
    }
    QTimer timer_;
    QElapsedTimer last_;
    double longest_ = 0;
};

// Runs the event loop until done() holds (checked every 5 ms).
void RunUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    check.start(5);
    if (!done()) loop.exec();
}

// Runs the event loop for ms milliseconds.
void Spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(k, 0) == 0) return std::atof(line.c_str() + k.size());
    return 0;
}
double RssMB() { return StatusKb("VmRSS") / 1024.0; }
double PeakRssMB() { return StatusKb("VmHWM") / 1024.0; }
void ResetPeakRss() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}
// Heap in use: the arena and the mapped blocks (one arena for every thread:
// main sets it so).
double HeapMB() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd + TProfileCell::BlockBytes()) / 1e6;
}
void Trim() { malloc_trim(0); }

// What a read leaves held and how high it went.
struct MemoryWatch {
    double heap0 = 0, rss0 = 0;
    void Start() {
        Trim();
        heap0 = HeapMB();
        rss0 = RssMB();
        ResetPeakRss();
    }
    void Report(benchmark::State& state) const {
        const double peak = PeakRssMB() - rss0;
        Trim();
        state.counters["held_MB"] = HeapMB() - heap0;
        state.counters["held_rss_MB"] = RssMB() - rss0;
        state.counters["peak_rss_MB"] = peak;
    }
};

// Scrolls a view to ten places from the top to the bottom, each painted at
// once; returns the longest time one took, in ms.
double ScrollThrough(QTreeView* view, const QModelIndex& parent) {
    QAbstractItemModel* model = view->model();
    const int rows = model->rowCount(parent);
    double longest = 0;
    for (int k = 0; k <= 10 && rows > 0; ++k) {
        const int row = k == 10 ? rows - 1 : static_cast<int>(int64_t{rows} * k / 10);
        QElapsedTimer t;
        t.start();
        view->scrollTo(model->index(row, 0, parent), QAbstractItemView::PositionAtCenter);
        view->viewport()->repaint();
        longest = std::max(longest, static_cast<double>(t.nsecsElapsed()) / 1e6);
        Spin(5);
    }
    view->scrollToBottom();
    Spin(20);
    return longest;
}

// ---------------------------------------------------------------- the load-profile page

// The page's host: the end message of its worker is counted.
class PageHost : public IPageHost {
public:
    struct Receiver : QObject {
        int ends = 0;
        bool event(QEvent* e) override {
            if (e->type() != kFrameEndEvent) return QObject::event(e);
            ++ends;
            return true;
        }
    } receiver;
    struct NoDialogs : IDialogs {
        int ShowMessageDlg(const std::string&, const std::string&, int) override { return kMrOk; }
        bool InputOneString(TInputOneString&) override { return false; }
        std::unique_ptr<IProgress> ShowProgress(const std::string&, int) override {
            struct None : IProgress {
                void SetMaximum(int) override {}
                void SetPosition(int) override {}
            };
            return std::make_unique<None>();
        }
    } dialogs;
    TPageDialogs pageDialogs{nullptr, [] { return 100; }};
    TOperationFlags flags;

    QObject* EndReceiver() override { return &receiver; }
    TOperationFlags& OperationFlags() override { return flags; }
    void ShowHintText(const std::string&) override {}
    void HideHintText() override {}
    IDialogs& Dialogs() override { return dialogs; }
    IPageDialogs& PageDialogs() override { return pageDialogs; }
    std::string ChooseFile(TFileKind, const std::string&) override { return {}; }
    int ScalePercent() const override { return 100; }
    std::string ProgramFolderPath() const override { return "."; }
    void ShowChart() override {}
};

// One read of a load-profile frame (capture objects, then buffer) of the
// meter at port through the page's Read, watched.
void ProfilePageRead(benchmark::State& state, uint16_t port, bool management, size_t expectedRows) {
    if (!IsDLMSClassRegistered(1)) RegisterInterfaceClasses();
    NullHost host;
    SetHost(&host);
    PageHost pageHost;
    SetPageHost(&pageHost);
    TDevice device("ulvet-dlms");
    TDevice* oldDevice = gDevice;
    gDevice = &device;
    StopProbe probe;
    for (auto _ : state) {
        state.PauseTiming();
        auto profile = std::make_unique<TProfileElement>();
        Reach(*profile, port, management);
        profile->DLMS.reset(new TDLMS(profile.get()));
        bench_profile::ReadObjectList(*profile->DLMS, *profile);
        TMeterTree tree;
        TFrameElement* frame = profile->Frames.Add(std::make_unique<TFrameElement>());
        frame->Type = kFrameLoadProfile;
        frame->Title = "Load profile";
        frame->Flags = kFrameEnabled;
        frame->AddUserParam(bench_profile::ProfileRow("Capture objects", 3));
        frame->AddUserParam(bench_profile::ProfileRow("Buffer", 2));
        TMeterNode* meter = AddNode(tree, nullptr, kNodeMeter, {}, 0, {}, profile.get());
        TMeterNode* node = AddNode(tree, meter, kFrameLoadProfile, {}, 0, TNodeElement(frame), profile.get());
        auto page = std::make_unique<TProfileFrame>(nullptr, 100);
        page->SetNode(node);
        page->ActiveNode = node;
        page->resize(1100, 600);
        page->show();
        Spin(50);
        MemoryWatch memory;
        memory.Start();
        state.ResumeTiming();

        probe.Start();
        const Clock::time_point start = Clock::now();
        const int ends = pageHost.receiver.ends;
        if (page->Read() != 0) {
            state.SkipWithError("the read did not start");
            break;
        }
        RunUntil([&] { return pageHost.receiver.ends > ends; });
        const double read = Seconds(Clock::now() - start);
        const double readStop = probe.Longest();

        state.PauseTiming();
        probe.Start();
        Spin(100);  // the table laid out and painted
        const double scroll = ScrollThrough(page->ValueList, QModelIndex());
        const size_t rows = static_cast<size_t>(page->ValueList->model()->rowCount());
        const double shownStop = probe.Longest();
        probe.Stop();
        state.counters["read_s"] = read;
        state.counters["read_stop_ms"] = readStop;
        state.counters["shown_stop_ms"] = shownStop;
        state.counters["scroll_ms"] = scroll;
        state.counters["rows"] = static_cast<double>(rows);
        state.counters["columns"] = static_cast<double>(page->ValueList->model()->columnCount());
        memory.Report(state);
        // The Columns dialog opened on what the read took over (closed at once).
        pageHost.pageDialogs.Run = [](QDialog&) { return 0; };
        QElapsedTimer dialog;
        dialog.start();
        page->ColumnsBtnClick();
        state.counters["columns_dialog_ms"] = static_cast<double>(dialog.nsecsElapsed()) / 1e6;
        if (rows != expectedRows) state.SkipWithError("the table is not filled");
        page.reset();
        profile->DLMS->Disconnect();
        profile->DLMS.reset();
        profile.reset();
        Spin(20);
        state.ResumeTiming();
    }
    gDevice = oldDevice;
    SetPageHost(nullptr);
    SetHost(nullptr);
}

void BM_ProfilePage(benchmark::State& state) {
    const uint32_t rows = static_cast<uint32_t>(state.range(0));
    const bench_profile::MeterProcess& meter = rows == kBigRows ? TheMeters().rowsBig : TheMeters().rowsSmall;
    ProfilePageRead(state, meter.port, false, size_t{rows} + 2);
}

void BM_CaptureObjects(benchmark::State& state) {
    ProfilePageRead(state, TheMeters().capture.port, false, 2 + 2);
}

// ---------------------------------------------------------------- the object list

struct TempFolder {
    std::string path;
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ulvet-big-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void BM_ObjectList(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const bool saved = state.range(1) != 0;
    const bench_profile::MeterProcess& meter = n == kListBig ? TheMeters().listBig : TheMeters().listSmall;
    StopProbe probe;
    for (auto _ : state) {
        state.PauseTiming();
        TempFolder home, cwd;
        setenv("ULVET_DLMS_HOME", home.path.c_str(), 1);
        const std::filesystem::path oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(cwd.path);
        RegisterInterfaceClasses();
        RegisterMeterPages();
        {
            auto w = std::make_unique<TMainForm>();
            w->resize(1000, 640);
            w->show();
            TMainController& c = w->Controller();
            TProfileElement* profile = c.Profiles().Add(std::make_unique<TProfileElement>());
            Reach(*profile, meter.port, true);
            profile->ProfileName = "Big meter";
            TMeterNode* meterNode = AddNode(c.Tree(), nullptr, kNodeMeter, {}, 0, {}, profile);
            TMeterNode* list = AddNode(c.Tree(), meterNode, kNodeObjectList, {}, 0, {}, profile);
            if (saved && !c.Storage().SaveMeterFile(*profile, kMeterPartsAll)) {
                state.SkipWithError("the meter file was not saved");
                w.reset();
                std::filesystem::current_path(oldCwd);
                break;
            }
            c.FocusNode(list);
            Spin(100);
            MemoryWatch memory;
            memory.Start();
            state.ResumeTiming();

            probe.Start();
            const Clock::time_point start = Clock::now();
            w->ReadParamAction->trigger();
            RunUntil([&] { return !w->StopAction->isEnabled(); });
            const double read = Seconds(Clock::now() - start);
            const double readStop = probe.Longest();

            state.PauseTiming();
            probe.Start();
            // The list's node opened, scrolled through, its last object shown.
            auto* model = static_cast<TMeterTreeModel*>(w->MeterTree->model());
            const QModelIndex listIndex = model->IndexOf(list);
            w->MeterTree->expand(listIndex);
            Spin(50);
            const double scroll = ScrollThrough(w->MeterTree, listIndex);
            if (TMeterNode* last = list->LastChild()) {
                c.FocusNode(last);
                w->MeterTree->expand(model->IndexOf(last));
                Spin(50);
            }
            const double shownStop = probe.Longest();
            probe.Stop();
            state.counters["read_s"] = read;
            state.counters["read_stop_ms"] = readStop;
            state.counters["shown_stop_ms"] = shownStop;
            state.counters["scroll_ms"] = scroll;
            state.counters["rows"] = static_cast<double>(list->ChildCount());
            state.counters["entries"] = static_cast<double>(profile->ObjectList.Count());
            memory.Report(state);
            std::error_code ec;
            const auto fileSize = std::filesystem::file_size(c.Storage().MeterFilePath(profile->FileName), ec);
            state.counters["file_MB"] = ec ? 0.0 : static_cast<double>(fileSize) / 1e6;
            if (profile->ObjectList.Count() < n) state.SkipWithError("the list is not read");
            if (ec || fileSize < size_t{n} * 100) state.SkipWithError("the meter file does not hold the list");
            c.ReleaseAllClients();
        }
        std::filesystem::current_path(oldCwd);
        Spin(20);
        state.ResumeTiming();
    }
}

// The profile generic object's own page (its class page) reads every
// attribute of the wide profile: the capture objects and the buffer of two
// rows of kCaptureObjects + 6 values each.
void BM_CaptureObjectsPage(benchmark::State& state) {
    const bench_profile::MeterProcess& meter = TheMeters().capture;
    StopProbe probe;
    for (auto _ : state) {
        state.PauseTiming();
        TempFolder home, cwd;
        setenv("ULVET_DLMS_HOME", home.path.c_str(), 1);
        const std::filesystem::path oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(cwd.path);
        RegisterInterfaceClasses();
        RegisterMeterPages();
        {
            auto w = std::make_unique<TMainForm>();
            w->resize(1000, 640);
            w->show();
            TMainController& c = w->Controller();
            TProfileElement* profile = c.Profiles().Add(std::make_unique<TProfileElement>());
            Reach(*profile, meter.port, true);
            profile->ProfileName = "Wide profile";
            TMeterNode* meterNode = AddNode(c.Tree(), nullptr, kNodeMeter, {}, 0, {}, profile);
            TMeterNode* list = AddNode(c.Tree(), meterNode, kNodeObjectList, {}, 0, {}, profile);
            c.FocusNode(list);
            w->ReadParamAction->trigger();
            RunUntil([&] { return !w->StopAction->isEnabled(); });
            TMeterNode* object = nullptr;
            for (TMeterNode* n = list->FirstChild(); n && !object; n = n->NextSibling())
                if (n->Data.ObjectElement() &&
                    n->Data.ObjectElement()->LogicalNameEquals(bench_profile::kLoadProfile, 6))
                    object = n;
            if (!object) {
                state.SkipWithError("no load profile object");
                break;
            }
            c.FocusNode(object);
            Spin(100);
            MemoryWatch memory;
            memory.Start();
            state.ResumeTiming();

            probe.Start();
            const Clock::time_point start = Clock::now();
            w->ReadParamAction->trigger();
            RunUntil([&] { return !w->StopAction->isEnabled(); });
            const double read = Seconds(Clock::now() - start);
            const double readStop = probe.Longest();

            state.PauseTiming();
            probe.Start();
            Spin(200);
            const double shownStop = probe.Longest();
            probe.Stop();
            state.counters["read_s"] = read;
            state.counters["read_stop_ms"] = readStop;
            state.counters["shown_stop_ms"] = shownStop;
            memory.Report(state);
            // The capture-object editor of the object (closed at once).
            if (TDLMSObject* o = object->Data.ObjectElement()->GetObject()) {
                QElapsedTimer editor;
                editor.start();
                TProfileGenericCaptureObjectsDialog dialog(w.get(), 100, profile, *o, true);
                dialog.show();
                QCoreApplication::processEvents();
                state.counters["editor_ms"] = static_cast<double>(editor.nsecsElapsed()) / 1e6;
            }
            c.ReleaseAllClients();
        }
        std::filesystem::current_path(oldCwd);
        Spin(20);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_ProfilePage)->Arg(kSmallRows)->Arg(kBigRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CaptureObjects)->Arg(kCaptureObjects)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CaptureObjectsPage)->Arg(kCaptureObjects)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ObjectList)
    ->ArgNames({"n", "saved"})
    ->ArgsProduct({{kListSmall, kListBig}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    mallopt(M_ARENA_MAX, 1);  // the heap figures count every thread's allocations
    TheMeters().Start();  // fork the meters before any thread exists
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    {
        QApplication app(argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    TheMeters().Stop();
    return 0;
}
