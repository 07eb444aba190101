// obst-growth-plot: the growth chart of one or more obst-growth-run outputs, written to a file.

#include "Application.h"
#include "ErrorText.h"
#include "Errors.h"
#include "GrowthPlot.h"

#include <QApplication>
#include <QString>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int ErrorStatus = 2;

const std::string Usage =
    "Usage: obst-growth-plot -o FILE [--size WxH] [--scale S] [--plain] [--time] [--help] [--version] [RUN...]\n"
    "\n"
    "Draws the growth chart of the window from obst-growth-run's output: the candidate roots\n"
    "evaluated per size in red beside n^3 in green, several Runs side by side as the window\n"
    "draws them. Reads each RUN file in turn, or standard input when none or - is given.\n"
    "\n"
    "  -o, --output FILE  the chart's file; its extension gives the format: .svg, .pdf or .png\n"
    "  --size WxH         the chart's size in pixels (points for PDF), default " +
    std::to_string(obst::WindowChartSize.width()) + 'x' + std::to_string(obst::WindowChartSize.height()) +
    ",\n"
    "                     the window's chart\n"
    "  --scale S          pixels per unit of --size for PNG, 1 ... 8, for high resolution\n"
    "  --plain            exactly the window's look: no legend, no axis titles\n"
    "  --time             adds the time per size (the nanoseconds column) in milliseconds, in blue,\n"
    "                     on a right-hand axis\n"
    "  --help             show this text\n"
    "  --version          show the program's name and version\n";

// A command line that does not follow the usage.
class EUsageError : public obst::EError {
public:
    using EError::EError;
};

struct PlotCommand {
    QString Output;
    obst::TPlotOptions Options;
    std::vector<std::string> Runs;
    bool Help = false;
    bool Version = false;
};

template <class Number>
std::optional<Number> NumberOf(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

QSize SizeOf(std::string_view text)
{
    const std::size_t by = text.find('x');
    const auto width = NumberOf<int>(text.substr(0, by));
    const auto height = by == std::string_view::npos ? std::nullopt : NumberOf<int>(text.substr(by + 1));
    constexpr int Largest = 20000;
    if (!width || !height || *width < 16 || *height < 16 || *width > Largest || *height > Largest) {
        throw EUsageError("'" + std::string(text) + "' is not a valid size: give WIDTHxHEIGHT, each 16 ... 20000");
    }
    return {*width, *height};
}

double ScaleOf(std::string_view text)
{
    const auto scale = NumberOf<double>(text);
    if (!scale || *scale < 1 || *scale > 8) {
        throw EUsageError("'" + std::string(text) + "' is not a valid scale: give a number from 1 to 8");
    }
    return *scale;
}

PlotCommand ParseCommand(const std::vector<std::string_view>& arguments)
{
    PlotCommand command;
    bool scaleGiven = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        const auto value = [&]() -> std::string_view {
            const std::size_t equals = argument.find('=');
            if (argument.starts_with("--") && equals != std::string_view::npos) {
                return argument.substr(equals + 1);
            }
            if (index + 1 >= arguments.size()) {
                throw EUsageError("Option " + std::string(argument) + " needs a value");
            }
            return arguments[++index];
        };
        const std::string_view name = argument.substr(0, argument.find('='));
        if (argument == "--help") {
            command.Help = true;
        } else if (argument == "--version") {
            command.Version = true;
        } else if (argument == "--plain") {
            command.Options.Plain = true;
        } else if (argument == "--time") {
            command.Options.Time = true;
        } else if (name == "-o" || name == "--output") {
            const std::string_view path = value();
            command.Output = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
        } else if (name == "--size") {
            command.Options.Size = SizeOf(value());
        } else if (name == "--scale") {
            command.Options.Scale = ScaleOf(value());
            scaleGiven = true;
        } else if (argument.starts_with('-') && argument != "-") {
            throw EUsageError("Unknown option " + std::string(argument));
        } else {
            command.Runs.emplace_back(argument);
        }
    }
    if (command.Help || command.Version) {
        return command;
    }
    if (command.Output.isEmpty()) {
        throw EUsageError("Give the chart's file with -o FILE");
    }
    if (obst::PlotFormatOf(command.Output) != obst::TPlotFormat::Png && scaleGiven) {
        throw EUsageError("--scale applies to PNG only: vector formats have no pixels");
    }
    if (command.Runs.empty()) {
        command.Runs.emplace_back("-");
    }
    return command;
}

std::vector<std::vector<obst::TRunRow>> ReadRuns(const std::vector<std::string>& sources)
{
    std::vector<std::vector<obst::TRunRow>> runs;
    bool anyRow = false;
    for (const std::string& source : sources) {
        if (source == "-") {
            runs.push_back(obst::ReadRun(std::cin, QStringLiteral("standard input")));
        } else {
            std::ifstream file(source);
            if (!file) {
                throw obst::EPlotError(source + ": could not be opened");
            }
            runs.push_back(obst::ReadRun(file, QString::fromStdString(source)));
        }
        anyRow = anyRow || !runs.back().empty();
    }
    if (!anyRow) {
        throw obst::EPlotError("The input holds no row of obst-growth-run's output: nothing to plot");
    }
    return runs;
}

} // namespace

int main(int argc, char* argv[])
{
    try {
        const PlotCommand command = ParseCommand(std::vector<std::string_view>(argv + 1, argv + argc));
        if (command.Help) {
            std::fwrite(Usage.data(), 1, Usage.size(), stdout);
            return 0;
        }
        if (command.Version) {
            std::puts("obst-growth-plot " OBST_VERSION);
            return 0;
        }
        const std::vector<std::vector<obst::TRunRow>> runs = ReadRuns(command.Runs);
        obst::UseOffscreenPlatformByDefault();
        QApplication application(argc, argv);
        obst::WritePlot(runs, command.Output, command.Options);
        return 0;
    } catch (const EUsageError& error) {
        obst::WriteErrorLine(error.Message());
        std::fwrite(Usage.data(), 1, Usage.size(), stderr);
        return ErrorStatus;
    } catch (const std::exception& error) {
        obst::WriteErrorLine(obst::MessageOf(error));
        return ErrorStatus;
    }
}
