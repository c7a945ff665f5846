// The load-profile page (the widget, TProfileFrame) reading a 10,000-row,
// 8-column profile from the test meter (loopback TCP, 2030-byte HDLC frames,
// 4096-byte APDUs) as the user does: the page's Read starts its own read
// worker, which reads the capture_objects row and then the buffer row and
// hands each value to the page on the window thread; the window's event loop
// runs until the worker's end message. Reported per read:
//   ms_after_last_block  from the last frame of the buffer's reply to the
//                        filled table (records made, rows laid out, the
//                        value list rebuilt and its columns fitted);
//                        split into decode_ms (the worker decoding the
//                        buffer, until the page's ProcessData), records_ms
//                        (the record cells, the buffer kept as bytes, the
//                        grid laid out) and view_ms (the value list rebuilt
//                        and its columns fitted);
//   ms_to_end            from the last frame to the worker's end message
//                        (the table refreshed once more);
//   page_MB              the heap the page holds for the profile: what it
//                        frees when it lets the records go (record cells,
//                        their texts, the layout, the value list's rows and
//                        the buffer kept as bytes);
//   cells_MB, kept_MB    the record cells' blocks and the kept buffer bytes,
//                        parts of page_MB;
//   arena_MB             the same as the window thread's allocator counts it
//                        (its bookkeeping and Qt's own allocations for the
//                        view included).
// page_MB is counted through the program's operator new (all threads) plus
// the cells' own blocks. The window is drawn offscreen
// (QT_QPA_PLATFORM=offscreen unless set).
//   build/bench/bench_profile_frame --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>

#include "../alloc_counter.h"
#include "../client/Profile_meter.h"
#include "Device.h"
#include "Dialogs.h"
#include "Dlms.h"
#include "Dlms_class_registry.h"
#include "Frame_host.h"
#include "Frame_profile.h"
#include "Frame_thread.h"
#include "Host.h"
#include "Link_activity.h"
#include "Meter_tree.h"
#include "Profile.h"
#include "Profile_cells.h"

namespace {

using bench_link::ActivityHost;
using bench_link::Clock;
using bench_link::Ms;

// The page's host: the end message of its worker stops the event loop.
class PageHost : public IPageHost {
public:
    struct Receiver : QObject {
        QEventLoop* loop = nullptr;
        int ends = 0;
        bool event(QEvent* e) override {
            if (e->type() != kFrameEndEvent) return QObject::event(e);
            ++ends;
            if (loop) loop->quit();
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
    TOperationFlags flags;

    QObject* EndReceiver() override { return &receiver; }
    TOperationFlags& OperationFlags() override { return flags; }
    void ShowHintText(const std::string&) override {}
    void HideHintText() override {}
    IDialogs& Dialogs() override { return dialogs; }
    std::string ChooseFile(TFileKind, const std::string&) override { return {}; }
    int ScalePercent() const override { return 100; }
    std::string ProgramFolderPath() const override { return "."; }
    void ShowChart() override {}
};

// The page's logic with a stop-watch on its records.
class TimedLogic : public TProfilePage {
public:
    Clock::time_point processStart;

    void ProcessData() override {
        processStart = Clock::now();
        TProfilePage::ProcessData();
    }
};

// The page with stop-watches on its records and its table.
class TimedFrame : public TProfileFrame {
public:
    TimedFrame(QWidget* owner, int scale) : TProfileFrame(owner, scale, std::make_unique<TimedLogic>()) {}
    Clock::time_point& processStart = static_cast<TimedLogic&>(Logic()).processStart;
    Clock::time_point shownStart, filled;

protected:
    void LogicChanged(TFrameChange change) override {
        if (change != TFrameChange::Rows) {
            TProfileFrame::LogicChanged(change);
            return;
        }
        shownStart = Clock::now();
        TProfileFrame::LogicChanged(change);
        filled = Clock::now();
    }
};

uint64_t HeldBytes() { return alloc_counter::LiveBytes() + TProfileCell::BlockBytes(); }

// The window thread's heap as the allocator sees it (Qt's own allocations
// and the allocator's own bookkeeping included): bytes in use in the main
// arena and in mapped blocks, plus the cells' blocks (a large one is mapped
// apart).
double ArenaBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) + static_cast<double>(TProfileCell::BlockBytes());
}

void BM_ProfileFrameRead(benchmark::State& state) {
    if (!IsDLMSClassRegistered(1)) RegisterInterfaceClasses();
    ActivityHost host;
    SetHost(&host);
    PageHost pageHost;
    SetPageHost(&pageHost);
    TDevice device("ulvet-dlms");
    TDevice* oldDevice = gDevice;
    gDevice = &device;

    {
        auto owned = std::make_unique<TProfileElement>();
        TProfileElement* profile = owned.get();
        TMeterTree tree;
        bench_profile::ConnectProfile(*profile);
        bench_profile::ReadObjectList(*profile->DLMS, *profile);
        TFrameElement* frame = profile->Frames.Add(std::make_unique<TFrameElement>());
        frame->Type = kFrameLoadProfile;
        frame->Title = "Load profile";
        frame->Flags = kFrameEnabled;
        frame->AddUserParam(bench_profile::ProfileRow("Capture objects", 3));
        frame->AddUserParam(bench_profile::ProfileRow("Buffer", 2));
        TMeterNode* meter = AddNode(tree, nullptr, kNodeMeter, {}, 0, {}, profile);
        TMeterNode* node = AddNode(tree, meter, kFrameLoadProfile, {}, 0, TNodeElement(frame), profile);
        auto page = std::make_unique<TimedFrame>(nullptr, 100);
        page->SetNode(node);
        page->ActiveNode = node;
        page->resize(1100, 600);
        page->show();
        QCoreApplication::processEvents();

        double decode = 0, records = 0, view = 0;
        double arenaBytes = 0;
        double afterLastBlock = 0, toEnd = 0, pageBytes = 0, cellBytes = 0, keptBytes = 0;
        size_t rows = 0, reads = 0;
        for (auto _ : state) {
            QEventLoop loop;
            pageHost.receiver.loop = &loop;
            const int ends = pageHost.receiver.ends;
            if (page->Read() != 0) {
                state.SkipWithError("the read did not start");
                break;
            }
            if (pageHost.receiver.ends == ends) loop.exec();
            const Clock::time_point end = Clock::now();
            pageHost.receiver.loop = nullptr;
            rows = static_cast<size_t>(page->ValueList->Model().TopLevelCount());
            if (rows != size_t{bench_profile::kRows} + 2) {
                state.SkipWithError("the table is not filled");
                break;
            }
            const Clock::time_point lastFrame = host.LastFrame();
            afterLastBlock += Ms(page->filled - lastFrame);
            decode += Ms(page->processStart - lastFrame);
            records += Ms(page->shownStart - page->processStart);
            view += Ms(page->filled - page->shownStart);
            toEnd += Ms(end - lastFrame);

            // What the page holds: what goes when it lets the records go.
            state.PauseTiming();
            const uint64_t held = HeldBytes();
            const double arena = ArenaBytes();
            cellBytes += static_cast<double>(TProfileCell::BlockBytes());
            keptBytes += static_cast<double>(page->Logic().KeptBufferBytes());
            page->Logic().ResetData();
            QCoreApplication::processEvents();
            pageBytes += static_cast<double>(held) - static_cast<double>(HeldBytes());
            arenaBytes += arena - ArenaBytes();
            ++reads;
            state.ResumeTiming();
        }
        page.reset();
        profile->DLMS->Disconnect();
        profile->DLMS.reset();
        if (reads > 0) {
            const double n = static_cast<double>(reads);
            state.counters["ms_after_last_block"] = afterLastBlock / n;
            state.counters["ms_to_end"] = toEnd / n;
            state.counters["decode_ms"] = decode / n;
            state.counters["records_ms"] = records / n;
            state.counters["view_ms"] = view / n;
            state.counters["page_MB"] = pageBytes / n / 1e6;
            state.counters["arena_MB"] = arenaBytes / n / 1e6;
            state.counters["cells_MB"] = cellBytes / n / 1e6;
            state.counters["kept_MB"] = keptBytes / n / 1e6;
            state.counters["rows"] = static_cast<double>(rows);
        }
    }
    gDevice = oldDevice;
    SetPageHost(nullptr);
    SetHost(nullptr);
}

}  // namespace

BENCHMARK(BM_ProfileFrameRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench_profile::Meter();  // fork the meter before any thread exists
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    {
        QApplication app(argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    bench_profile::Meter().Stop();
    return 0;
}
