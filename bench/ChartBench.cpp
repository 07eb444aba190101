// The chart's share of a Run: plotting every size of an N = 999 Run into a chart that already
// holds ten such Runs, plus the one repaint that follows, on Qt's offscreen platform.

#include "Application.h"
#include "GrowthChart.h"
#include "Unit1.h"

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

// Counts the paints of the chart, so that a measurement can wait for the one after a Run.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

void WaitForPaint(const PaintCounter& counter, int paintsBefore)
{
    while (counter.paints == paintsBefore) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void PlotIntoFullChart(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<obst::TForm1>();
        PaintCounter counter;
        form->Chart1->viewport()->installEventFilter(&counter);
        form->show();
        for (int run = 0; run < EarlierRuns; ++run) {
            PlotRun(*form);
        }
        QCoreApplication::processEvents();
        WaitForPaint(counter, 0);
        const int paintsBefore = counter.paints;
        state.ResumeTiming();

        PlotRun(*form);
        WaitForPaint(counter, paintsBefore);
    }
    state.SetLabel("N = 999 into 10 Runs, one repaint");
}
BENCHMARK(PlotIntoFullChart)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    obst::TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
