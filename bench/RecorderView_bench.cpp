// The recorder view's painting: a full repaint of a 1600-pixel-wide window with 16 graphs, at the
// end of recordings of 10 000 and 1 000 000 samples (the cost must not grow with the recording),
// and the incremental repaint of one tick while recording (three columns).
#include "QtBenchMain.h"
#include "Recorder/RecorderViewModel.h"
#include "Model/VariableList.h"
#include "ui/CtlRecorderView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QRegion>

#include <cmath>
#include <map>
#include <memory>

using namespace tesk;

namespace {

constexpr int kWidth = 1600;

struct Recording {
    TVariableList device;
    TDataRecorder recorder;
    std::unique_ptr<TCtlRecorderView> view;
    QImage image{kWidth, 400, QImage::Format_RGB32};

    explicit Recording(int samples)
    {
        std::vector<TVariable*> channels;
        for (int c = 0; c <= kRecorderViewPanels; ++c) {
            TVariable* v = device.NewVariable<TDoubleVariable>("AppReadings:Channel" + std::to_string(c), "u", 8);
            recorder.AllVariables().Add(v, c == 0 ? 0 : -1000, c == 0 ? 5 : 1000, 0, true, c != 0, c == 0);
            channels.push_back(v);
        }
        recorder.PrepareSettings(true);
        TRecTime now{};
        recorder.SetClock([&now] { return now; });
        recorder.StartRecording();
        for (int i = 0; i < samples; ++i) {
            {
                TVariablesLockGuard lock(VariablesLock());
                channels[0]->SetDoubleValue(i / 500 % 6);
                for (int c = 1; c <= kRecorderViewPanels; ++c) channels[c]->SetDoubleValue(900 * std::sin((i + 37 * c) / 50.0));
            }
            recorder.AddSample();
            now += std::chrono::milliseconds(60);
        }
        recorder.StopRecording();
        recorder.SetClock({});
        view = std::make_unique<TCtlRecorderView>(recorder);
        view->CtlPanel().SetVariablesType(RECORDER_BUFFER_VARIABLES);
        view->PrepareValuesPanel();
        // The graph alone across the window: its viewport is then kWidth wide.
        view->SetValuePanelVisible(false);
        view->resize(kWidth, 450);
        view->show();
        QApplication::processEvents();
        view->SetScrollPosition(std::max(samples - kWidth, 0));
    }
};

// The recordings the benchmarks share; their views go before the application object does.
std::map<int, std::unique_ptr<Recording>> recordings;

Recording& Of(int samples)
{
    auto& r = recordings[samples];
    if (!r) r = std::make_unique<Recording>(samples);
    return *r;
}

void BM_FullRepaint(benchmark::State& state)
{
    Recording& r = Of(static_cast<int>(state.range(0)));
    for (auto _ : state) r.view->Graph()->render(&r.image);
    state.counters["columns"] = r.view->ViewWidth();
    if (qEnvironmentVariableIsSet("TESK_SCREENSHOT_DIR"))
        r.image.save(qEnvironmentVariable("TESK_SCREENSHOT_DIR") + "/RecorderView_bench_" + QString::number(state.range(0)) + ".png");
}
BENCHMARK(BM_FullRepaint)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_IncrementalTick(benchmark::State& state)
{
    Recording& r = Of(static_cast<int>(state.range(0)));
    const QRegion columns(kWidth - 300, 0, 3, 425);
    for (auto _ : state) r.view->Graph()->render(&r.image, QPoint(), columns);
}
BENCHMARK(BM_IncrementalTick)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv, [] {
        recordings.clear();
    });
}
