// The chart window drawing a 10,000-row, 8-column load profile read from the
// test meter (read once through the load-profile page, before timing):
//   BM_ChartLoad       the window filled from the frame (curves, legend,
//                      series of the default type) and its first paint;
//   BM_ChartPaint      one repaint of the window with 1, 3 or 8 curves shown,
//                      for each curve type (area, bar, line, points);
//   BM_ChartZoom       one wheel step of zoom and the repaint that follows;
//   BM_ChartTypeChange switching the curve type with 3 curves shown, painted.
// The window is drawn offscreen (QT_QPA_PLATFORM=offscreen unless set), at
// 1000 x 620 pixels.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <memory>

#include "Device.h"
#include "Dlg_chart.h"
#include "Dlms.h"
#include "Dlms_class_registry.h"
#include "Host.h"
#include "Profile.h"
#include "../client/Profile_meter.h"
#include "Profile_page.h"
#include "User_frame_worker.h"

namespace {

// The profile read once: the frame holds 80,000 record cells afterwards.
struct ReadProfile {
    ReadProfile() {
        if (!IsDLMSClassRegistered(1)) RegisterInterfaceClasses();
        bench_profile::ConnectProfile(profile);
        bench_profile::ReadObjectList(*profile.DLMS, profile);
        frame.Type = kFrameLoadProfile;
        frame.Title = "Load profile";
        frame.AddUserParam(bench_profile::ProfileRow("Capture objects", 3));
        frame.AddUserParam(bench_profile::ProfileRow("Buffer", 2));
        page.SetNode(&profile, &frame);
        TFrameRunControl control;
        control.Synchronize = [](const std::function<void()>& step) { step(); };
        control.StopRequested = [] { return false; };
        ok = TUserFrameReader(page, &profile, &frame, control).Run().Ending == TFrameRunResult::Completed;
        profile.DLMS->Disconnect();
        profile.DLMS.reset();
    }
    TProfileElement profile;
    TFrameElement frame;
    TProfilePage page;
    bool ok = false;
};

ReadProfile& Profile() {
    static ReadProfile* read = new ReadProfile;
    return *read;
}

std::unique_ptr<TChartForm> Window(int shown, int type) {
    auto form = std::make_unique<TChartForm>(nullptr, 100, "Load profile:");
    form->resize(1000, 620);
    form->LoadFrame(&Profile().profile, &Profile().frame);
    form->cbChartType->setCurrentIndex(type);
    for (int row = 0; row < shown; ++row) form->LegendListChecked(row + (shown < 8 ? 2 : 0), true);
    form->show();
    QApplication::processEvents();
    return form;
}

bool Ready(benchmark::State& state) {
    if (!Profile().ok) state.SkipWithError("the profile could not be read");
    return Profile().ok;
}

void BM_ChartLoad(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) {
        TChartForm form(nullptr, 100, "Load profile:");
        form.resize(1000, 620);
        form.LoadFrame(&Profile().profile, &Profile().frame);
        form.LegendListChecked(2, true);
        benchmark::DoNotOptimize(form.grab());
    }
    state.counters["points"] = 80000;
}

void BM_ChartPaint(benchmark::State& state) {
    if (!Ready(state)) return;
    auto form = Window(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(form->grab());
}

void BM_ChartZoom(benchmark::State& state) {
    if (!Ready(state)) return;
    auto form = Window(3, 0);
    double factor = 0.8;
    for (auto _ : state) {
        form->ZoomAt(5000, factor);
        benchmark::DoNotOptimize(form->grab());
        if (form->ViewTo() - form->ViewFrom() < 50) factor = 1.25;
        if (form->ViewTo() - form->ViewFrom() > 9000) factor = 0.8;
    }
}

void BM_ChartTypeChange(benchmark::State& state) {
    if (!Ready(state)) return;
    auto form = Window(3, 0);
    int type = 0;
    for (auto _ : state) {
        type = (type + 1) % 5;
        form->cbChartType->setCurrentIndex(type);
        benchmark::DoNotOptimize(form->grab());
    }
}

}  // namespace

BENCHMARK(BM_ChartLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Curve type (0 area, 1 bar, 3 line, 4 points) by curves shown.
BENCHMARK(BM_ChartPaint)
    ->ArgsProduct({{0, 1, 3, 4}, {1, 3, 8}})
    ->ArgNames({"type", "curves"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ChartZoom)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChartTypeChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench_profile::Meter();  // fork the meter before any thread exists
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char name[] = "bench_chart";
    static char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    NullHost host;
    SetHost(&host);
    TDevice device("ulvet-dlms");
    gDevice = &device;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gDevice = nullptr;
    SetHost(nullptr);
    bench_profile::Meter().Stop();
    return 0;
}
