// obst-growth: the growth experiment in its window.

#include "Application.h"
#include "CommandLine.h"
#include "ErrorText.h"
#include "Experiment.h"
#include "StartupGuard.h"
#include "Unit1.h"

#include <QIcon>

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr const char* Usage =
    "Usage: obst-growth [--help] [--version] [Qt options]\n"
    "\n"
    "Opens the window of the growth experiment: \"Count n:\" and \"Randomize:\" below, the chart\n"
    "above; \"Run\" builds the tables of every size 1 ... N and plots the candidate roots\n"
    "evaluated beside n^3. Qt's own options, such as -platform and -display, are understood.\n"
    "obst-growth-run runs the same experiment without a window.\n";

} // namespace

int main(int argc, char* argv[])
{
    for (int index = 1; index < argc; ++index) {
        const bool help = std::strcmp(argv[index], "--help") == 0;
        if (help || std::strcmp(argv[index], "--version") == 0) {
            return obst::RunCommandLine(Usage, [help] {
                obst::WriteOutput(help ? Usage : "obst-growth " OBST_VERSION "\n");
                return 0;
            });
        }
    }
    auto guard = std::make_unique<obst::TStartupGuard>(argc, argv, "obst-growth");
    obst::TApplication application(argc, argv);
    guard.reset();
    // Qt took the options it knows; what is left is a mistake, said rather than ignored.
    if (argc > 1) {
        return obst::RunCommandLine(
            Usage, [argv]() -> int { throw obst::EUsageError("Unknown option " + std::string(argv[1])); });
    }
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/MAINICON.xpm")));
    application.CreateForm<obst::TForm1>();
    // The first Run's one-off work, done while the window comes up.
    obst::PrepareRunsInBackground();
    return application.Run();
}
