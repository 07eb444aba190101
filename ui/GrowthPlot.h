#pragma once

#include "Errors.h"
#include "Experiment.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <istream>
#include <string>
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

// One Run as read, with the name the legend gives it.
struct TRun {
    QString Name;
    std::vector<TRunRow> Rows;
};

// Reads one Run, obst-growth-run's output: comment lines starting with "#", the header
// "size,steps,cube,nanoseconds", and one row per size. CRLF line ends, a leading UTF-8 byte
// order mark and blank lines, as other tools write them, read as the same data. Any other line
// is refused with an EPlotError naming the source (bytes, as given) and the line, quoting at
// most 80 of its bytes with control characters escaped. The Run is named by the count and seed
// of its "# count=" line, or after source when it has none.
TRun ReadRun(std::istream& input, const std::string& source);

// The size of the window's chart, as its layout places it.
inline constexpr QSize WindowChartSize{684, 550};

struct TPlotOptions {
    QSize Size = WindowChartSize;
    double Scale = 1;   // pixels per point, for PNG
    bool Plain = false; // exactly the window's look: no legend, no axis titles
    bool Time = false;  // the time per size on a right-hand axis
    bool Log = false;   // both axes logarithmic
    bool Fit = false;   // each measured line's fitted power law beside it
};

// The formats a plot is written in, by the extension of its file's name.
enum class TPlotFormat { Svg, Pdf, Png };
// The format of path (bytes, as the system names files), or an EPlotError for an extension not
// among them.
TPlotFormat PlotFormatOf(const std::string& path);

// Draws the Runs, in order, into the window's chart and writes the chart to path (bytes) in the
// format of its extension. Plain, all Runs share the window's lines, as its Run command would
// draw them; otherwise each Run has lines of its own, told apart by shade and dash, and its
// entries in the legend. The file appears whole or not at all: any failed write throws and
// leaves an old file as it was. Needs the application object.
void WritePlot(const std::vector<TRun>& runs, const std::string& path, const TPlotOptions& options);

} // namespace obst
