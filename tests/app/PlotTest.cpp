#include "RunProgram.h"

#include <QImage>
#include <QString>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace obst {
namespace {

namespace fs = std::filesystem;
using support::ProgramOutcome;

class PlotTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As under cron or sudo: a successful plot still prints nothing on stderr.
        unsetenv("XDG_RUNTIME_DIR");
        folder_ = fs::path(::testing::TempDir()) / ("obst-plot-" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A Run of the runner, saved where the tool can read it.
    std::string SavedRun(const std::string& name, int count, int seed) const
    {
        const ProgramOutcome run =
            support::RunProgram(OBST_RUNNER_PATH, {"--count", std::to_string(count), "--seed", std::to_string(seed)});
        EXPECT_EQ(run.Status, 0) << run.Err;
        const std::string path = Path(name);
        std::ofstream(path) << run.Out;
        return path;
    }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    static ProgramOutcome Plot(const std::vector<std::string>& arguments, const std::string& input = {})
    {
        return support::RunProgram(OBST_PLOT_PATH, arguments, input);
    }

    fs::path folder_;
};

// The points of the polylines of each stroke colour, in the order the SVG draws them. Qt draws
// a line series segment by segment, each a polyline of two points.
std::map<QString, std::vector<QPointF>> LinesByColour(const std::string& path)
{
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    QXmlStreamReader svg(QByteArray::fromStdString(text));
    std::map<QString, std::vector<QPointF>> lines;
    std::vector<QString> strokes{QString()};
    while (!svg.atEnd()) {
        svg.readNext();
        if (svg.isStartElement()) {
            const QString stroke = svg.attributes().value("stroke").toString();
            strokes.push_back(stroke.isEmpty() ? strokes.back() : stroke);
            if (svg.name() == QLatin1String("polyline")) {
                for (const QString& pair : svg.attributes().value("points").toString().split(' ', Qt::SkipEmptyParts)) {
                    lines[strokes.back()].emplace_back(pair.section(',', 0, 0).toDouble(), pair.section(',', 1, 1).toDouble());
                }
            }
        } else if (svg.isEndElement()) {
            strokes.pop_back();
        }
    }
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    return lines;
}

std::size_t DistinctPoints(std::vector<QPointF> points)
{
    std::sort(points.begin(), points.end(), [](QPointF a, QPointF b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    return static_cast<std::size_t>(std::unique(points.begin(), points.end()) - points.begin());
}

// Two Runs, of 30 and 20 sizes, give a red and a green line through 30 points each, drawn from
// left to right: equal sizes sit side by side, as in the window.
TEST_F(PlotTool, SvgHoldsTheTwoLinesOfTheWindowsChart)
{
    const std::string svg = Path("growth.svg");
    const ProgramOutcome outcome = Plot({"-o", svg, SavedRun("a.csv", 30, 1), SavedRun("b.csv", 20, 2)});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_EQ(outcome.Err, "");

    const auto lines = LinesByColour(svg);
    for (const char* colour : {"#ff0000", "#008000"}) {
        SCOPED_TRACE(colour);
        ASSERT_TRUE(lines.contains(colour));
        const std::vector<QPointF>& points = lines.at(colour);
        EXPECT_EQ(DistinctPoints(points), 30u);
        EXPECT_TRUE(std::is_sorted(points.begin(), points.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); }));
    }
    EXPECT_FALSE(lines.contains("#0000ff"));
    std::ifstream file(svg);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("candidate roots evaluated"), std::string::npos);
    EXPECT_NE(text.find("size n"), std::string::npos);
}

TEST_F(PlotTool, PlainLeavesOutLegendAndTitlesAndTimeAddsABlueLine)
{
    const std::string run = SavedRun("a.csv", 25, 3);
    const std::string plain = Path("plain.svg");
    ASSERT_EQ(Plot({"-o", plain, "--plain", run}).Status, 0);
    std::ifstream file(plain);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("candidate roots evaluated"), std::string::npos);
    EXPECT_EQ(text.find("size n"), std::string::npos);

    const std::string timed = Path("timed.svg");
    std::ifstream input(run);
    const std::string csv((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    ASSERT_EQ(Plot({"-o", timed, "--time"}, csv).Status, 0);
    EXPECT_EQ(DistinctPoints(LinesByColour(timed)["#0000ff"]), 25u);
}

TEST_F(PlotTool, PngHasTheSizeTimesTheScaleAndTheLinesColours)
{
    const std::string png = Path("growth.png");
    const ProgramOutcome outcome = Plot({"-o", png, "--size", "400x300", "--scale", "2", SavedRun("a.csv", 60, 4)});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    const QImage image(QString::fromStdString(png));
    ASSERT_EQ(image.size(), QSize(800, 600));
    std::map<QRgb, int> pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++pixels[image.pixel(x, y) & 0xFFFFFF];
        }
    }
    EXPECT_GT(pixels[0xFF0000], 50);
    EXPECT_GT(pixels[0x008000], 50);
}

std::string Contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Under a file-size limit below the chart's size, with the signal ignored so that the write
// fails, each format ends with status 2 and a message, and the old file keeps its bytes.
TEST_F(PlotTool, AFailedWriteLeavesTheOldFileAsItWas)
{
    const std::string run = SavedRun("a.csv", 300, 7);
    const std::string old = "the old file\n";
    for (const char* name : {"g.svg", "g.pdf", "g.png"}) {
        SCOPED_TRACE(name);
        const std::string chart = Path(name);
        ASSERT_EQ(Plot({"-o", chart, run}).Status, 0);
        const std::string blocks = std::to_string(fs::file_size(chart) / 2 / 1024);
        std::ofstream(chart) << old;
        const ProgramOutcome outcome = support::RunProgram(
            "/bin/bash", {"-c", "trap '' XFSZ; ulimit -f " + blocks + "; exec \"$0\" \"$@\"", OBST_PLOT_PATH, "-o", chart, run});
        EXPECT_EQ(outcome.Status, 2);
        EXPECT_EQ(outcome.Err, chart + ": could not be written: File too large.\n");
        EXPECT_EQ(Contents(chart), old);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 4) << "a temporary file was left";
}

// Bad input ends with status 2 and a message naming the file, and the line where there is one;
// no output file is left behind.
TEST_F(PlotTool, BadInputIsRefusedWithoutLeavingAFile)
{
    const std::string bad = Path("bad.csv");
    std::ofstream(bad) << "# count=2 randomize=20 seed=1\nsize,steps,cube,nanoseconds\n1,1,1,5\n2;4;8;6\n";
    const std::string empty = Path("empty.csv");
    std::ofstream(empty) << "";
    const std::string good = SavedRun("good.csv", 5, 1);
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"-o", Path("out.svg"), bad}, Path("out.svg"), bad + ":4: '2;4;8;6' is not a line of obst-growth-run's output."},
        {{"-o", Path("out.gif"), good}, Path("out.gif"), Path("out.gif") + ": the plot's format follows the file's extension"},
        // The output's folder is checked before the input is read.
        {{"-o", Path("missing/out.svg"), bad}, Path("missing/out.svg"), Path("missing/out.svg") + ": could not be written: No such file or directory."},
        {{"-o", Path("out.png"), empty}, Path("out.png"), "The input holds no row of obst-growth-run's output"},
        {{"-o", Path("out.pdf"), Path("absent.csv")}, Path("out.pdf"), Path("absent.csv") + ": could not be opened."},
        {{"-o", Path("out.svg"), "--scale", "2", good}, Path("out.svg"), "--scale applies to PNG only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramOutcome outcome = Plot(c.arguments);
        EXPECT_EQ(outcome.Status, 2);
        EXPECT_NE(outcome.Err.find(c.message), std::string::npos) << outcome.Err;
        EXPECT_FALSE(fs::exists(c.output));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 3) << "a temporary file was left";
}

// What other tools make of a Run, CRLF line ends, a UTF-8 byte order mark, a blank line at the
// end, gives the very chart of the Run.
TEST_F(PlotTool, InputOfOtherToolsReadsAsTheSameData)
{
    const std::string run = Contents(SavedRun("a.csv", 20, 5));
    std::string crlf;
    for (const char character : run) {
        crlf += character == '\n' ? std::string("\r\n") : std::string(1, character);
    }
    const std::string svg = Path("plain.svg");
    ASSERT_EQ(Plot({"-o", svg}, run).Status, 0);
    const std::string expected = Contents(svg);
    for (const std::string& input : {crlf, "\xEF\xBB\xBF" + run, run + "\n", run + "\n\n", "\xEF\xBB\xBF" + crlf + "\r\n"}) {
        SCOPED_TRACE(input.substr(0, 40));
        const std::string other = Path("other.svg");
        const ProgramOutcome outcome = Plot({"-o", other}, input);
        ASSERT_EQ(outcome.Status, 0) << outcome.Err;
        EXPECT_EQ(Contents(other), expected);
    }
}

// A line that is not the runner's is quoted short, with what a terminal would act on escaped.
TEST_F(PlotTool, BadLinesAreQuotedShortAndEscaped)
{
    const std::string tail = " is not a line of obst-growth-run's output.\n";
    struct Case {
        std::string input;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"1,1,1,5\n\x1B[2J\n", "standard input:2: '\\x1b[2J'" + tail},
        {"1,1,1,5\r\n2;4;8;6\r\n", "standard input:2: '2;4;8;6'" + tail},
        {"1,1,\r1,5\n", "standard input:1: '1,1,\\x0d1,5'" + tail},
        {"\xEF\xBB\xBF" "x\r\n", "standard input:1: 'x'" + tail},
        {"1,1,1,5\nx\r", "standard input:2: 'x'" + tail},
        {"size\tn\\x41,caf\xC3\xA9 \xE9\xC2\x9B\n", "standard input:1: 'size\\x09n\\x5cx41,caf\xC3\xA9 \\xe9\\xc2\\x9b'" + tail},
        {"1,1,1,5\n\xEF\xBB\xBF" "2,4,8,6\n", "standard input:2: '\\xef\\xbb\\xbf2,4,8,6'" + tail},
        {std::string(1000000, '7') + "\n", "standard input:1: '" + std::string(80, '7') + "' (the first 80 of 1000000 bytes)" + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramOutcome outcome = Plot({"-o", Path("out.svg")}, c.input);
        EXPECT_EQ(outcome.Status, 2);
        EXPECT_EQ(outcome.Err, c.message);
    }
    // A file's name is quoted as its bytes.
    const std::string bad = Path("bad\xE9.csv");
    std::ofstream(bad) << "x\n";
    EXPECT_EQ(Plot({"-o", Path("out.svg"), bad}).Err, bad + ":1: 'x'" + tail);
}

// A file name is bytes: one that is not UTF-8 is written as given.
TEST_F(PlotTool, FileNamesAreKeptAsBytes)
{
    const std::string chart = Path("caf\xE9.svg");
    const ProgramOutcome outcome = Plot({"-o", chart, SavedRun("a.csv", 5, 1)});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_TRUE(fs::exists(chart));
}

// Options out of range are refused before any input is read, an image too large to make
// among them, with status 2 and the usage.
TEST_F(PlotTool, RefusedOptions)
{
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const std::string tooLarge = " pixels is too large: the largest allowed has 67108864 pixels, such as 8192x8192.\n";
    const std::vector<Case> cases = {
        {{"--scale", "nan"}, "'nan' is not a valid scale: give a number from 1 to 8.\n"},
        {{"--scale", "inf"}, "'inf' is not a valid scale: give a number from 1 to 8.\n"},
        {{"--scale=-inf"}, "'-inf' is not a valid scale: give a number from 1 to 8.\n"},
        {{"--scale", "1e400"}, "'1e400' is not a valid scale: give a number from 1 to 8.\n"},
        {{"--scale", "0.5"}, "'0.5' is not a valid scale: give a number from 1 to 8.\n"},
        {{"--size", "15x100"}, "'15x100' is not a valid size: give WIDTHxHEIGHT, each 16 ... 20000.\n"},
        {{"--size", "100x"}, "'100x' is not a valid size: give WIDTHxHEIGHT, each 16 ... 20000.\n"},
        {{"--size", "20000x20000", "--scale", "2"}, "A PNG image of 40000x40000" + tooLarge},
        {{"--size", "8193x8192"}, "A PNG image of 8193x8192" + tooLarge},
        {{"--scale", "8", "--size", "1025x1024"}, "A PNG image of 8200x8192" + tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments = {"-o", Path("out.png")};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ProgramOutcome outcome = Plot(arguments, "not a Run\n");
        EXPECT_EQ(outcome.Status, 2);
        EXPECT_EQ(outcome.Err.substr(0, outcome.Err.find("Usage: ")), c.message);
        EXPECT_FALSE(fs::exists(Path("out.png")));
    }
}

TEST_F(PlotTool, Version)
{
    const ProgramOutcome version = Plot({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, "obst-growth-plot " OBST_VERSION "\n");

    // Output that cannot be written is an error, not a success.
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const ProgramOutcome full = support::RunProgram("/bin/bash", {"-c", "exec \"$0\" \"$1\" > /dev/full", OBST_PLOT_PATH, option});
        EXPECT_EQ(full.Status, 2);
        EXPECT_EQ(full.Err, "Could not write to standard output: No space left on device.\n");
    }
}

} // namespace
} // namespace obst
