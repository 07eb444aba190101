// From the click on "Run" to the painted chart, in the window on Qt's offscreen platform: the
// first Run of a fresh process and the Runs after it, for N = 100 and N = 999. Each process
// starts as the window program does and measures a few Runs, each after a third of a second as a
// user would leave; several processes give the medians.
//   obst-growth-window-bench [--processes P]

#include "Application.h"
#include "Components.h"
#include "Experiment.h"
#include "GrowthChart.h"
#include "Machine.h"
#include "RunProgram.h"
#include "Unit1.h"
#include "WindowTesting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int RunsPerProcess = 3;

// One process: prints the milliseconds from click to paint of each Run, one line each.
int MeasureRuns(int argc, char** argv, const char* count)
{
    obst::UseOffscreenPlatformByDefault();
    obst::TApplication application(argc, argv);
    obst::TForm1& form = application.CreateForm<obst::TForm1>();
    obst::PrepareRunsInBackground();
    form.show();
    const obst::support::PaintCounter counter(form.Chart1->viewport());
    counter.WaitForPaintAfter(0);
    form.LabeledEdit1->setText(QString::fromLatin1(count));
    for (int run = 0; run < RunsPerProcess; ++run) {
        // No user clicks the instant the window appears or a Run ends: a third of a second
        // passes, the window idle meanwhile, before every Run alike.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 300) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        const int paintsBefore = counter.Paints();
        QElapsedTimer clock;
        clock.start();
        form.Button1->click();
        counter.WaitForPaintAfter(paintsBefore);
        std::printf("%.2f\n", static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    return 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        return MeasureRuns(argc, argv, argv[2]);
    }
    int processes = 7;
    if (argc == 3 && std::strcmp(argv[1], "--processes") == 0) {
        processes = std::max(1, std::atoi(argv[2]));
    }
    std::printf("%s\n", obst::support::MachineDescription().c_str());
    std::printf("click on Run to painted chart, offscreen, medians of %d processes:\n", processes);
    for (const char* count : {"100", "999"}) {
        std::vector<double> first;
        std::vector<double> later;
        for (int process = 0; process < processes; ++process) {
            const obst::support::ProgramOutcome outcome = obst::support::RunProgram(argv[0], {"--child", count});
            const std::vector<std::string> lines = obst::support::Lines(outcome.Out);
            if (outcome.Status != 0 || lines.size() != RunsPerProcess) {
                std::fprintf(stderr, "a measuring process failed: %s\n", outcome.Err.c_str());
                return 1;
            }
            first.push_back(std::stod(lines[0]));
            for (std::size_t run = 1; run < lines.size(); ++run) {
                later.push_back(std::stod(lines[run]));
            }
        }
        std::printf("  N = %-4s first Run %8.2f ms   later Runs %8.2f ms\n", count, Median(first), Median(later));
    }
    return 0;
}
