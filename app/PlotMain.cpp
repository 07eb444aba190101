// obst-growth-plot: the growth chart of one or more obst-growth-run outputs, written to a file.

#include "Application.h"
#include "CommandLine.h"
#include "ErrorText.h"
#include "Errors.h"
#include "GrowthPlot.h"
#include "OutputFile.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The most pixels a PNG image may have (--size times --scale): 8192x8192, 256 MiB to draw in
// and about 8 seconds.
constexpr std::int64_t LargestImagePixels = std::int64_t{8192} * 8192;

// Turns the command line into one PlotCommand, reads the Runs it names and draws them to the
// output file. Misuse is thrown as EUsageError and bad input as EPlotError, both from inside the
// function main hands to RunCommandLine. The steps run from cheap to costly: options and image
// size are checked first, then the output folder, then the input is read, and Qt starts last.
// QtHandler is the one piece of shared state: main fills it before QApplication is built, and the
// message filter forwards through it.
const std::string Usage =
    "Usage: obst-growth-plot -o FILE [--size WxH] [--scale S] [--plain] [--time] [--log] [--fit] [--help] [--version]\n"
    "                        [RUN...]\n"
    "\n"
    "Draws the growth chart of the window from obst-growth-run's output: the candidate roots\n"
    "evaluated per size in red beside n^3 in green. Reads each RUN file in turn, or standard\n"
    "input when none or - (once at most) is given. Each Run gets lines of its own, told apart\n"
    "by shade and dash, named in the legend by its file or, on standard input, by its count\n"
    "and seed.\n"
    "\n"
    "  -o, --output FILE  the chart's file; its extension gives the format: .svg, .pdf or .png\n"
    "  --size WxH         the chart's size in pixels (points for PDF), from 480x360, default " +
    std::to_string(obst::WindowChartSize.width()) + 'x' + std::to_string(obst::WindowChartSize.height()) +
    ",\n"
    "                     the window's chart\n"
    "  --scale S          pixels per unit of --size for PNG, 1 ... 8, for high resolution; the\n"
    "                     image may have at most 67108864 pixels, such as 8192x8192\n"
    "  --plain            exactly the window's look: no legend, no axis titles, the Runs' sizes\n"
    "                     side by side in the same lines\n"
    "  --time             adds the time per size (the nanoseconds column) in milliseconds, in blue,\n"
    "                     on a right-hand axis\n"
    "  --log              both axes logarithmic, decades labelled: a power law is a straight line\n"
    "                     whose slope is its exponent\n"
    "  --fit              beside the count and the time of each Run, thin and dashed, the power of n\n"
    "                     fitted to it, with its formula in the legend; the fit takes the sizes from\n"
    "                     N/10 (rounded up, at least 2) to the Run's largest size N, as\n"
    "                     obst-growth-run's \"# fit\" lines do, for Runs of 8 sizes or more\n"
    "  --                 every argument after it is a RUN, even one that starts with -\n"
    "  --help             show this text\n"
    "  --version          show the program's name and version\n";

// What ParseCommand hands to main. Without Help or Version, Output is not empty and Runs holds at
// least one entry, where "-" stands for standard input. With either flag set those two may be
// empty, so main has to test the flags before it uses them.
struct PlotCommand {
    std::string Output; // bytes, as the system names files
    obst::TPlotOptions Options;
    std::vector<std::string> Runs;
    bool Help = false;
    bool Version = false;
};

// Splits at the first x: "800x600" gives by = 3, the width from "800" and the height from "600".
// Each side has its own lower bound, so 480x360 passes while 360x480 is refused for its width.
QSize SizeOf(std::string_view text)
{
    const std::size_t by = text.find('x');
    constexpr int Largest = 20000;
    // Below this the chart cuts its axes' labels.
    constexpr QSize Smallest(480, 360);
    const auto width = obst::NumberOf(text.substr(0, by), Smallest.width(), Largest);
    // Without an x, by is npos and by + 1 wraps round to 0, so the whole text would be read again
    // as the height and "800" would pass as 800x800. The test leaves the height empty instead,
    // which ends in the usage error.
    const auto height = by == std::string_view::npos ? std::nullopt
                                                     : obst::NumberOf(text.substr(by + 1), Smallest.height(), Largest);
    if (!width || !height) {
        throw obst::EUsageError("'" + std::string(text) +
                                "' is not a valid size: give WIDTHxHEIGHT, from 480x360 to 20000x20000");
    }
    return {*width, *height};
}

// Read as a double, so a fractional scale such as 1.5 can be given.
double ScaleOf(std::string_view text)
{
    const auto scale = obst::NumberOf(text, 1.0, 8.0);
    if (!scale) {
        throw obst::EUsageError("'" + std::string(text) + "' is not a valid scale: give a number from 1 to 8");
    }
    return *scale;
}

// Options and RUNs may come in mixed order, so the checks that depend on several of them wait
// until the loop is done. A repeated -o, --size or --scale replaces the earlier value, while RUNs
// add up in the order given.
PlotCommand ParseCommand(obst::TArguments arguments)
{
    PlotCommand command;
    // Kept apart from Options.Scale, whose value alone can't tell a --scale that repeats the
    // default from none at all.
    bool scaleGiven = false;
    bool onlyRuns = false;
    while (arguments.Next()) {
        const std::string_view argument = arguments.Argument();
        const std::string_view name = arguments.Name();
        // Tested before the options, so that after "--" even "--help" or a second "--" is taken as
        // a RUN.
        if (onlyRuns) {
            command.Runs.emplace_back(argument);
        } else if (argument == "--") {
            onlyRuns = true;
        } else if (argument == "--help") {
            command.Help = true;
        } else if (argument == "--version") {
            command.Version = true;
        } else if (argument == "--plain") {
            command.Options.Plain = true;
        } else if (argument == "--time") {
            command.Options.Time = true;
        } else if (argument == "--log") {
            command.Options.Log = true;
        } else if (argument == "--fit") {
            command.Options.Fit = true;
        } else if (name == "-o" || name == "--output") {
            command.Output = arguments.Value();
        } else if (name == "--size") {
            command.Options.Size = SizeOf(arguments.Value());
        } else if (name == "--scale") {
            command.Options.Scale = ScaleOf(arguments.Value());
            scaleGiven = true;
        } else if (argument.starts_with('-') && argument != "-") {
            // A mistyped option is refused here instead of being opened as a file. A lone "-"
            // passes on to the RUNs, and a file whose name starts with - has to follow "--".
            throw obst::EUsageError("Unknown option " + std::string(argument));
        } else {
            command.Runs.emplace_back(argument);
        }
    }
    // Returned ahead of the checks below, so --help works without -o. An unknown option beside it
    // is still refused, as the loop throws first.
    if (command.Help || command.Version) {
        return command;
    }
    if (command.Output.empty()) {
        throw obst::EUsageError("Give the chart's file with -o FILE");
    }
    const bool png = obst::PlotFormatOf(command.Output) == obst::TPlotFormat::Png;
    if (!png && scaleGiven) {
        throw obst::EUsageError("--scale applies to PNG only: vector formats have no pixels");
    }
    // The image is drawn whole in memory, 4 bytes a pixel: refused here rather than after
    // minutes of work or when memory runs out.
    const QSize pixels = command.Options.Size * command.Options.Scale;
    // Multiplied in 64 bits: 20000x20000 at scale 8 has sides of 160000 and 25600000000 pixels,
    // more than a 32-bit int holds. The limit itself is allowed: 4096x4096 at scale 2 makes
    // exactly 67108864 pixels.
    if (png && static_cast<std::int64_t>(pixels.width()) * pixels.height() > LargestImagePixels) {
        throw obst::EUsageError("A PNG image of " + std::to_string(pixels.width()) + "x" +
                                std::to_string(pixels.height()) + " pixels is too large: the largest allowed has " +
                                std::to_string(LargestImagePixels) + " pixels, such as 8192x8192");
    }
    // Filled in after the loop, so standard input is the default only when no RUN was named.
    if (command.Runs.empty()) {
        command.Runs.emplace_back("-");
    }
    // A second read of standard input would find it at its end: an empty Run, not the one meant.
    if (std::count(command.Runs.begin(), command.Runs.end(), "-") > 1) {
        throw obst::EUsageError("Standard input can be read once: give - at most once");
    }
    return command;
}

// Gives one Run per source, in the order of the command line. A Run without rows stays in the
// result as long as another one has a row; only when none has any is the input refused.
std::vector<obst::TRun> ReadRuns(const std::vector<std::string>& sources)
{
    std::vector<obst::TRun> runs;
    bool anyRow = false;
    for (const std::string& source : sources) {
        if (source == "-") {
            runs.push_back(obst::ReadRun(std::cin, "standard input"));
        } else {
            std::ifstream file(source);
            // Tested directly after the open, while errno still belongs to it.
            if (!file) {
                throw obst::EPlotError(source + ": could not be opened: " + std::strerror(errno));
            }
            runs.push_back(obst::ReadRun(file, source));
            // ReadRun gets the path as it was given, but the Run is then named by its last part:
            // "out/a.csv" becomes "a.csv". Files of the same name in different folders therefore
            // share a name. decodeName turns the system's bytes into Qt's text.
            runs.back().Name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(source))).fileName();
        }
        anyRow = anyRow || !runs.back().Rows.empty();
    }
    if (!anyRow) {
        throw obst::EPlotError("The input holds no row of obst-growth-run's output: nothing to plot");
    }
    return runs;
}

// The handler that was in place before ours, null until main stores it.
// WithoutRuntimeFolderWarning calls it unchecked, so it has to be set before Qt reports anything.
QtMessageHandler QtHandler = nullptr;

// Qt looks in the runtime folder as it starts and warns when XDG_RUNTIME_DIR is unset, as under
// cron, sudo or in containers; the tool keeps nothing there, so that one warning is dropped.
void WithoutRuntimeFolderWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Both the type and the start of the text must match, so other warnings still reach the
    // earlier handler.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) {
        return;
    }
    QtHandler(type, context, message);
}

} // namespace

// The command is parsed from argc and argv before QApplication sees them, since Qt takes the
// options it knows out of both.
int main(int argc, char* argv[])
{
    // Standard input read in blocks, not byte by byte through C's stdio.
    std::ios::sync_with_stdio(false);
    return obst::RunCommandLine(Usage, [&] {
        const PlotCommand command = ParseCommand(obst::TArguments(argc, argv));
        if (command.Help) {
            obst::WriteOutput(Usage);
            return 0;
        }
        if (command.Version) {
            obst::WriteOutput("obst-growth-plot " OBST_VERSION "\n");
            return 0;
        }
        // Done before the Runs are read, as standard input may be a pipe from a long Run and an
        // error found here should not wait for its end.
        obst::CheckOutputFolder(command.Output);
        const std::vector<obst::TRun> runs = ReadRuns(command.Runs);
        // Has to precede QApplication, which chooses its platform as it is constructed.
        obst::UseOffscreenPlatformByDefault();
        QtHandler = qInstallMessageHandler(WithoutRuntimeFolderWarning);
        QApplication application(argc, argv);
        obst::WritePlot(runs, command.Output, command.Options);
        return 0;
    });
}
