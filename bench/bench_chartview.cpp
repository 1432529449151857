// Chart view timings: filling long series and bringing the drawing up to date, and drawing
// a full chart into an image the size of the main window's chart.
#include "qxChartView.h"

#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Times a chart view at three jobs: filling it and syncing once, syncing after a title change, and
// rendering it to an image. Each benchmark shows its view before filling the model, and SyncNow
// then brings the drawing up to date. The views are widgets, so main creates the QApplication
// before running anything.
constexpr int SeriesCount = 7;
constexpr int PointCount = 100000;
const QSize ChartSize(841, 466);

// Seven series of ascending x with a slowly varying, ice-core-like wiggle.
void Fill(TChart &Chart)
{
    for (int S = 0; S < SeriesCount; ++S) {
        TLineSeries *Series = Chart.AddLineSeries();
        const double Phase = 0.7 * S;
        for (int I = 0; I < PointCount; ++I) {
            const double X = 4.2 * I;
            // X ends at 4.2 * 99999 = 419995.8, so the slow sine runs through about 42 radians,
            // nearly seven cycles.
            Series->AddXY(X, 100.0 * std::sin(X * 1e-4 + Phase) + 10.0 * std::sin(X * 7e-3) + S * 50.0);
        }
    }
}

void ShowView(TqxChartView &View)
{
    View.resize(ChartSize);
    View.show();
    // Handles the pending show and resize events here, ahead of the timed work.
    QCoreApplication::processEvents();
}

void BM_FillAndSync(benchmark::State &State)
{
    for (auto _ : State) {
        State.PauseTiming();
        auto View = std::make_unique<TqxChartView>();
        ShowView(*View);
        // Read after ShowView, so redraws caused by showing the view don't count.
        const int Before = View->RedrawCount();
        State.ResumeTiming();

        Fill(View->Model());
        View->SyncNow();

        State.PauseTiming();
        // All 700,000 AddXY calls must end in a single redraw; none at all fails too.
        if (View->RedrawCount() != Before + 1)
            State.SkipWithError("filling the series did not cost exactly one redraw");
        // Destroyed while the clock is paused, so teardown isn't timed.
        View.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * SeriesCount * PointCount);
}
BENCHMARK(BM_FillAndSync)->Unit(benchmark::kMillisecond);

// Any change, however small, rebuilds the whole drawing from the model.
void BM_ResyncAfterTitleChange(benchmark::State &State)
{
    TqxChartView View;
    ShowView(View);
    Fill(View.Model());
    View.SyncNow();

    int N = 0;
    for (auto _ : State) {
        // The rising N gives each pass a new title.
        View.Model().Title().SetLines({"Vostok ice core " + std::to_string(++N)});
        View.SyncNow();
    }
}
BENCHMARK(BM_ResyncAfterTitleChange)->Unit(benchmark::kMillisecond);

void BM_RenderImage(benchmark::State &State)
{
    TqxChartView View;
    ShowView(View);
    View.Model().Title().SetLines({"Vostok ice core"});
    View.Model().LeftAxis().SetTitleCaption("Value");
    View.Model().BottomAxis().SetTitleCaption("Age (years BP)");
    Fill(View.Model());
    View.SyncNow();

    for (auto _ : State) {
        QImage Image = View.RenderImage(ChartSize, Qt::white);
        benchmark::DoNotOptimize(Image.constBits());
    }
}
BENCHMARK(BM_RenderImage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable when the QApplication is constructed, so it must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
