#pragma once

#include "Errors.h"
#include "Experiment.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <istream>
#include <vector>

namespace obst {

// Input that is not obst-growth-run's output, or an output file that cannot be written.
class EPlotError : public EError {
public:
    using EError::EError;
};

// One size of a Run as obst-growth-run prints it.
struct TRunRow {
    GrowthPoint Point;
    std::int64_t Nanoseconds;
};

// Reads one Run, obst-growth-run's output: comment lines starting with "#", the header
// "size,steps,cube,nanoseconds", and one row per size. Any other line is refused with an
// EPlotError naming the source and the line.
std::vector<TRunRow> ReadRun(std::istream& input, const QString& source);

// The size of the window's chart, as its layout places it.
inline constexpr QSize WindowChartSize{684, 550};

struct TPlotOptions {
    QSize Size = WindowChartSize;
    double Scale = 1;       // pixels per point, for PNG
    bool Plain = false;     // exactly the window's look: no legend, no axis titles
    bool Time = false;      // the time per size on a right-hand axis
};

// The formats a plot is written in, by the extension of its file's name.
enum class TPlotFormat { Svg, Pdf, Png };
// The format of path, or an EPlotError for an extension not among them.
TPlotFormat PlotFormatOf(const QString& path);

// Draws the Runs, in order, into the window's chart, as its Run command would, and writes the
// chart to path in the format of its extension. The file appears whole or not at all. Needs
// the application object.
void WritePlot(const std::vector<std::vector<TRunRow>>& runs, const QString& path, const TPlotOptions& options);

} // namespace obst
