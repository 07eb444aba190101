// The chart's share of a Run: plotting every size of an N = 999 Run into a chart that already
// holds ten such Runs, plus the one repaint that follows, on Qt's offscreen platform.

#include "Application.h"
#include "GrowthChart.h"
#include "Unit1.h"
#include "WindowTesting.h"

#include <QCoreApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr std::int32_t LargestCount = 999;
constexpr int EarlierRuns = 10;

void PlotRun(obst::TForm1& form)
{
    for (std::int32_t size = 1; size <= LargestCount; ++size) {
        const std::int32_t stepCount = size * (size + 1) / 2 * (size + 2) / 3;
        obst::PlotGrowthPoint(*form.Series1, *form.Series2, {size, stepCount, size * size * size});
    }
}

void PlotIntoFullChart(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<obst::TForm1>();
        const obst::support::PaintCounter counter(form->Chart1->viewport());
        form->show();
        for (int run = 0; run < EarlierRuns; ++run) {
            PlotRun(*form);
        }
        QCoreApplication::processEvents();
        counter.WaitForPaintAfter(0);
        const int paintsBefore = counter.Paints();
        state.ResumeTiming();

        PlotRun(*form);
        counter.WaitForPaintAfter(paintsBefore);
    }
    state.SetLabel("N = 999 into 10 Runs, one repaint");
}
BENCHMARK(PlotIntoFullChart)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    obst::UseOffscreenPlatformByDefault();
    obst::TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
