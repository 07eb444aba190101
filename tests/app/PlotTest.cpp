#include "RunProgram.h"

#include <QImage>
#include <QString>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <sys/stat.h>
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
        const ProgramOutcome run = support::RunProgram(
            OBST_RUNNER_PATH, {"--count", std::to_string(count), "--seed", std::to_string(seed)});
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

std::string TextOf(const std::string& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The lines an SVG draws, by pen: its stroke colour, and its dash pattern after a space where it
// has one; each line a path or polyline, its points in the order drawn. The legend's samples,
// of two points each, are left out.
std::map<QString, std::vector<std::vector<QPointF>>> LinesByPen(const std::string& path)
{
    QXmlStreamReader svg(QByteArray::fromStdString(TextOf(path)));
    std::map<QString, std::vector<std::vector<QPointF>>> lines;
    std::vector<QString> pens{QString()};
    while (!svg.atEnd()) {
        svg.readNext();
        if (svg.isStartElement()) {
            const QString stroke = svg.attributes().value("stroke").toString();
            const QString dashes = svg.attributes().value("stroke-dasharray").toString();
            pens.push_back(stroke.isEmpty() ? pens.back() : dashes.isEmpty() ? stroke : stroke + ' ' + dashes);
            const bool polyline = svg.name() == QLatin1String("polyline");
            if (polyline || svg.name() == QLatin1String("path")) {
                QString points = svg.attributes().value(polyline ? "points" : "d").toString();
                std::vector<QPointF> line;
                for (const QString& pair : points.remove('M').remove('L').split(' ', Qt::SkipEmptyParts)) {
                    line.emplace_back(pair.section(',', 0, 0).toDouble(), pair.section(',', 1, 1).toDouble());
                }
                if (line.size() > 2) {
                    lines[pens.back()].push_back(std::move(line));
                }
            }
        } else if (svg.isEndElement()) {
            pens.pop_back();
        }
    }
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    return lines;
}

// The font an SVG gives each of its texts, by the text.
struct TextFont {
    QString Family;
    double Size;
};
std::map<QString, TextFont> FontsByText(const std::string& path)
{
    QXmlStreamReader svg(QByteArray::fromStdString(TextOf(path)));
    std::map<QString, TextFont> fonts;
    while (!svg.atEnd()) {
        if (svg.readNext() == QXmlStreamReader::StartElement && svg.name() == QLatin1String("text")) {
            TextFont font{svg.attributes().value("font-family").toString(),
                          svg.attributes().value("font-size").toDouble()};
            fonts[svg.readElementText()] = std::move(font);
        }
    }
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    return fonts;
}

bool ByX(QPointF a, QPointF b)
{
    return a.x() < b.x();
}

std::size_t DistinctPoints(std::vector<QPointF> points)
{
    std::sort(points.begin(), points.end(),
              [](QPointF a, QPointF b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    return static_cast<std::size_t>(std::unique(points.begin(), points.end()) - points.begin());
}

// Plain, two Runs, of 30 and 20 sizes, give the window's red and green line through 30 points
// each, drawn from left to right: equal sizes sit side by side, as in the window. Each line is
// one path.
TEST_F(PlotTool, PlainDrawsTheWindowsTwoLines)
{
    const std::string svg = Path("growth.svg");
    const ProgramOutcome outcome = Plot({"-o", svg, "--plain", SavedRun("a.csv", 30, 1), SavedRun("b.csv", 20, 2)});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_EQ(outcome.Err, "");

    const auto lines = LinesByPen(svg);
    for (const char* colour : {"#ff0000", "#008000"}) {
        SCOPED_TRACE(colour);
        ASSERT_TRUE(lines.contains(colour));
        ASSERT_EQ(lines.at(colour).size(), 1u);
        const std::vector<QPointF>& points = lines.at(colour).front();
        EXPECT_EQ(DistinctPoints(points), 30u);
        EXPECT_TRUE(std::is_sorted(points.begin(), points.end(), ByX));
    }
    EXPECT_FALSE(lines.contains("#0000ff"));
    const std::string text = TextOf(svg);
    EXPECT_EQ(text.find("candidate roots evaluated"), std::string::npos);
    EXPECT_EQ(text.find("size n"), std::string::npos);
}

// By default each Run has its own lines, told apart by shade and dash, and its own legend
// entries: its file's name, or its count and seed on standard input. Its time line runs from
// left to right on its own, not through the other Run's points.
TEST_F(PlotTool, RunsAreToldApart)
{
    // A file's name may hold a control character, which the legend shows as U+FFFD.
    const std::string first = SavedRun("first\a.csv", 30, 1);
    const std::string svg = Path("apart.svg");
    const ProgramOutcome outcome = Plot({"-o", svg, "--time", first, "-"}, TextOf(SavedRun("second.csv", 20, 2)));
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;

    const auto lines = LinesByPen(svg);
    std::vector<std::size_t> counts;
    std::vector<std::size_t> times;
    for (const auto& [pen, drawn] : lines) {
        for (const std::vector<QPointF>& line : drawn) {
            if (pen.startsWith("#0000ff") || pen.startsWith("#0000b6")) {
                times.push_back(DistinctPoints(line));
                EXPECT_TRUE(std::is_sorted(line.begin(), line.end(), ByX)) << pen.toStdString();
            } else if (pen.startsWith("#ff0000") || pen.startsWith("#b60000")) {
                counts.push_back(DistinctPoints(line));
            }
        }
    }
    std::sort(counts.begin(), counts.end());
    std::sort(times.begin(), times.end());
    EXPECT_EQ(counts, (std::vector<std::size_t>{20, 30}));
    EXPECT_EQ(times, (std::vector<std::size_t>{20, 30}));
    const std::string text = TextOf(svg);
    EXPECT_EQ(text.find('\a'), std::string::npos);
    for (const char* entry :
         {"candidate roots evaluated, first\uFFFD.csv", "candidate roots evaluated, count 20, seed 2",
          "time per size, first\uFFFD.csv", "time per size, count 20, seed 2", "size n", "milliseconds"}) {
        EXPECT_NE(text.find(entry), std::string::npos) << entry;
    }
}

// The fitted lines of several Runs are told apart as their Runs' lines are, by shade: each of
// the four, the count's and the time's of two Runs, has a pen of its own, with the fits' dash.
TEST_F(PlotTool, FitsOfSeveralRunsAreToldApart)
{
    const std::string svg = Path("fits.svg");
    const ProgramOutcome outcome = Plot(
        {"-o", svg, "--fit", "--time", SavedRun("a.csv", 30, 1), SavedRun("b.csv", 20, 2)});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;

    std::size_t fits = 0;
    for (const auto& [pen, drawn] : LinesByPen(svg)) {
        if (pen.endsWith(QLatin1String(" 3.2,2.4"))) {
            fits += drawn.size();
            EXPECT_EQ(drawn.size(), 1u) << pen.toStdString() << " draws the fits of several Runs";
        }
    }
    EXPECT_EQ(fits, 4u);
}

// Every text of the figure is in the window chart's font, the right-hand axis and the legend,
// which the tool adds to the window's chart, as well as the axes the window has.
TEST_F(PlotTool, EveryTextHasTheWindowsFont)
{
    const std::string svg = Path("fonts.svg");
    const ProgramOutcome outcome = Plot({"-o", svg, "--time", SavedRun("a.csv", 20, 3)});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;

    const std::map<QString, TextFont> fonts = FontsByText(svg);
    for (const char* text : {"size n", "count", "milliseconds", "candidate roots evaluated", "time per size"}) {
        ASSERT_TRUE(fonts.contains(QString::fromUtf8(text))) << text;
    }
    const TextFont& windowFont = fonts.at("size n");
    for (const auto& [text, font] : fonts) {
        EXPECT_EQ(font.Family.toStdString(), windowFont.Family.toStdString()) << text.toStdString();
        EXPECT_EQ(font.Size, windowFont.Size) << text.toStdString();
    }
}

// An SVG is --size pixels large, as CSS reads its width and height (96 pixels an inch), and its
// text has the size the chart's layout made room for: the window's 8-point font on the 96-dpi
// screen the chart is laid out for, 8 * 96 / 72 pixels, as in a PNG. At 72 dpi the figure would
// show a third larger than asked, its text a quarter smaller than the room beside the axes.
TEST_F(PlotTool, SvgIsSizedInPixelsWithTheWindowsTextSize)
{
    const std::string svg = Path("sized.svg");
    const ProgramOutcome outcome = Plot({"-o", svg, "--size", "600x480", SavedRun("a.csv", 20, 3)});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;

    const auto cssPixels = [](QStringView length) {
        return length.endsWith(QLatin1String("mm"))   ? length.chopped(2).toDouble() / 25.4 * 96
               : length.endsWith(QLatin1String("px")) ? length.chopped(2).toDouble()
                                                      : length.toDouble();
    };
    QXmlStreamReader reader(QByteArray::fromStdString(TextOf(svg)));
    ASSERT_TRUE(reader.readNextStartElement());
    EXPECT_NEAR(cssPixels(reader.attributes().value("width")), 600, 0.05);
    EXPECT_NEAR(cssPixels(reader.attributes().value("height")), 480, 0.05);
    EXPECT_EQ(reader.attributes().value("viewBox"), QLatin1String("0 0 600 480"));

    const std::map<QString, TextFont> fonts = FontsByText(svg);
    for (const char* text : {"size n", "count", "candidate roots evaluated"}) {
        ASSERT_TRUE(fonts.contains(QString::fromUtf8(text))) << text;
        EXPECT_NEAR(fonts.at(QString::fromUtf8(text)).Size, 8.0 * 96 / 72, 0.01) << text;
    }
}

// Logarithmic axes label decades and make the fitted power laws straight; their formulas are in
// the legend, and every font names fallbacks that every SVG renderer has.
TEST_F(PlotTool, LogarithmicAxesAndFits)
{
    const std::string svg = Path("log.svg");
    const ProgramOutcome outcome = Plot({"-o", svg, "--log", "--fit", "--time", SavedRun("a.csv", 100, 5)});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;

    const std::string text = TextOf(svg);
    for (const char* label : {">1<", ">10<", ">100<", ">1,000<", ">1,000,000<", "candidate roots evaluated \u2248 0.2",
                              " n^2.9", "time per size \u2248 "}) {
        EXPECT_NE(text.find(label), std::string::npos) << label;
    }
    const auto lines = LinesByPen(svg);
    const auto fit = std::find_if(lines.begin(), lines.end(),
                                  [](const auto& line) { return line.first == "#ff0000 3.2,2.4"; });
    ASSERT_NE(fit, lines.end());
    ASSERT_EQ(fit->second.size(), 1u);
    const std::vector<QPointF>& points = fit->second.front();
    ASSERT_GE(points.size(), 3u);
    const double slope = (points.back().y() - points.front().y()) / (points.back().x() - points.front().x());
    for (const QPointF& point : points) {
        EXPECT_NEAR(point.y(), points.front().y() + slope * (point.x() - points.front().x()), 0.01);
    }

    std::size_t families = 0;
    for (std::size_t at = text.find("font-family=\""); at != std::string::npos; at = text.find("font-family=\"", at + 1)) {
        const std::string family = text.substr(at, text.find('"', at + 13) - at);
        EXPECT_TRUE(family.ends_with(", DejaVu Sans, Arial, Helvetica, sans-serif")) << family;
        ++families;
    }
    EXPECT_GT(families, 0u);

    for (const char* format : {"pdf", "png"}) {
        const std::string other = Path(std::string("log.") + format);
        EXPECT_EQ(Plot({"-o", other, "--log", "--fit", "--time", Path("a.csv"), Path("a.csv")}).Status, 0) << format;
        EXPECT_GT(fs::file_size(other), 1000u) << format;
    }
}

// However many rows, each line is one path of at most a few points per pixel column, and a
// single spike among them still shows.
TEST_F(PlotTool, ManyRowsGiveABoundedFigure)
{
    std::string csv = "size,steps,cube,nanoseconds\n";
    for (int run = 0; run < 100; ++run) {
        for (int size = 1; size <= 999; ++size) {
            const std::string time = run == 50 && size == 500 ? "1000000000" : "1000";
            csv += std::to_string(size) + ",1,1," + time + "\n";
        }
    }
    const std::string svg = Path("many.svg");
    const ProgramOutcome outcome = Plot({"-o", svg, "--time", "--size", "686x550"}, csv);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_LT(fs::file_size(svg), 300'000u);
    const auto lines = LinesByPen(svg);
    ASSERT_EQ(lines.at("#0000ff").size(), 1u);
    const std::vector<QPointF>& time = lines.at("#0000ff").front();
    EXPECT_LE(time.size(), 4u * 686);
    const auto [top, bottom] = std::minmax_element(time.begin(), time.end(),
                                                   [](QPointF a, QPointF b) { return a.y() < b.y(); });
    EXPECT_GT(bottom->y() - top->y(), 300) << "the spike was lost";
}

TEST_F(PlotTool, PngHasTheSizeTimesTheScaleAndTheLinesColours)
{
    const std::string png = Path("growth.png");
    const ProgramOutcome outcome = Plot({"-o", png, "--size", "480x360", "--scale", "2", SavedRun("a.csv", 60, 4)});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    const QImage image(QString::fromStdString(png));
    ASSERT_EQ(image.size(), QSize(960, 720));
    std::map<QRgb, int> pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++pixels[image.pixel(x, y) & 0xFFFFFF];
        }
    }
    EXPECT_GT(pixels[0xFF0000], 50);
    EXPECT_GT(pixels[0x008000], 50);

    // Smaller, the axes' labels would not fit.
    for (const char* size : {"479x360", "480x359"}) {
        const ProgramOutcome small = Plot({"-o", png, "--size", size, Path("a.csv")});
        EXPECT_EQ(small.Status, 2) << size;
        EXPECT_NE(small.Err.find("from 480x360"), std::string::npos) << small.Err;
    }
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
            "/bin/bash",
            {"-c", "ulimit -f " + blocks + "; exec \"$0\" \"$@\"", OBST_PLOT_PATH, "-o", chart, run});
        EXPECT_EQ(outcome.Status, 2);
        EXPECT_EQ(outcome.Err, chart + ": could not be written: File too large.\n");
        EXPECT_EQ(Contents(chart), old);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 4)
        << "a temporary file was left";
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
        {{"-o", Path("out.gif"), good},
         Path("out.gif"),
         Path("out.gif") + ": the plot's format follows the file's extension"},
        // The output's folder is checked before the input is read.
        {{"-o", Path("missing/out.svg"), bad},
         Path("missing/out.svg"),
         Path("missing/out.svg") + ": could not be written: No such file or directory."},
        {{"-o", Path("out.png"), empty}, Path("out.png"), "The input holds no row of obst-growth-run's output"},
        {{"-o", Path("out.pdf"), Path("absent.csv")},
         Path("out.pdf"),
         Path("absent.csv") + ": could not be opened: No such file or directory."},
        {{"-o", Path("out.pdf"), folder_.string()},
         Path("out.pdf"),
         folder_.string() + ": could not be read: Is a directory."},
        // After "--" every argument is a Run, even one that starts with a dash.
        {{"-o", Path("out.svg"), "--", "-run.csv"}, Path("out.svg"), "-run.csv: could not be opened"},
        {{"-o", Path("out.svg"), "--scale", "2", good}, Path("out.svg"), "--scale applies to PNG only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramOutcome outcome = Plot(c.arguments);
        EXPECT_EQ(outcome.Status, 2);
        EXPECT_NE(outcome.Err.find(c.message), std::string::npos) << outcome.Err;
        EXPECT_FALSE(fs::exists(c.output));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 3)
        << "a temporary file was left";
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
    for (const std::string& input :
         {crlf, "\xEF\xBB\xBF" + run, run + "\n", run + "\n\n", "\xEF\xBB\xBF" + crlf + "\r\n"}) {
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
        {"\xEF\xBB\xBF"
         "x\r\n",
         "standard input:1: 'x'" + tail},
        {"1,1,1,5\nx\r", "standard input:2: 'x'" + tail},
        {"size\tn\\x41,caf\xC3\xA9 \xE9\xC2\x9B\n",
         "standard input:1: 'size\\x09n\\x5cx41,caf\xC3\xA9 \\xe9\\xc2\\x9b'" + tail},
        {"1,1,1,5\n\xEF\xBB\xBF"
         "2,4,8,6\n",
         "standard input:2: '\\xef\\xbb\\xbf2,4,8,6'" + tail},
        {std::string(1000000, '7') + "\n",
         "standard input:1: '" + std::string(80, '7') + "' (the first 80 of 1000000 bytes)" + tail},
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

// A file name is bytes: one that is not UTF-8 is written as given, and one of the longest a
// folder takes, 255 bytes, too, with no file left beside it.
TEST_F(PlotTool, FileNamesAreKeptAsBytes)
{
    const std::string run = SavedRun("a.csv", 5, 1);
    for (const std::string& chart : {Path("caf\xE9.svg"), Path(std::string(251, 'n') + ".svg")}) {
        const ProgramOutcome outcome = Plot({"-o", chart, run});
        ASSERT_EQ(outcome.Status, 0) << outcome.Err;
        EXPECT_TRUE(fs::exists(chart));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 3);
}

// The chart goes to the file a symbolic link names, made if it is not there yet, as a shell's
// redirection makes it; the link stays. A loop of links is refused.
TEST_F(PlotTool, SymbolicLinksNameTheFileWritten)
{
    const std::string run = SavedRun("a.csv", 5, 1);
    fs::create_directory(Path("charts"));
    fs::create_symlink("charts/growth.svg", Path("dangling.svg"));
    ProgramOutcome outcome = Plot({"-o", Path("dangling.svg"), run});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_TRUE(fs::is_symlink(Path("dangling.svg")));
    EXPECT_TRUE(TextOf(Path("charts/growth.svg")).starts_with("<?xml")) << "no chart behind the link";

    fs::create_symlink("loop-b.svg", Path("loop-a.svg"));
    fs::create_symlink("loop-a.svg", Path("loop-b.svg"));
    outcome = Plot({"-o", Path("loop-a.svg"), run});
    EXPECT_EQ(outcome.Status, 2);
    EXPECT_NE(outcome.Err.find("Too many levels of symbolic links"), std::string::npos) << outcome.Err;
    EXPECT_TRUE(fs::is_symlink(Path("loop-a.svg")));

    // The folder checked before the input is read is the one the link leads to.
    fs::create_symlink("missing/growth.svg", Path("into-missing.svg"));
    outcome = Plot({"-o", Path("into-missing.svg"), Path("absent.csv")});
    EXPECT_EQ(outcome.Err, Path("into-missing.svg") + ": could not be written: No such file or directory.\n");

    // A FIFO, like a device, is not replaced by a file of the same name.
    ASSERT_EQ(mkfifo(Path("charts/fifo.svg").c_str(), 0600), 0);
    fs::create_symlink("charts/fifo.svg", Path("to-fifo.svg"));
    outcome = Plot({"-o", Path("to-fifo.svg"), run});
    EXPECT_EQ(outcome.Status, 2);
    EXPECT_EQ(outcome.Err, Path("to-fifo.svg") + ": could not be written: Not a regular file.\n");
    EXPECT_TRUE(fs::is_fifo(Path("charts/fifo.svg")));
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
        {{"--size", "15x100"}, "'15x100' is not a valid size: give WIDTHxHEIGHT, from 480x360 to 20000x20000.\n"},
        {{"--size", "100x"}, "'100x' is not a valid size: give WIDTHxHEIGHT, from 480x360 to 20000x20000.\n"},
        {{"--size", "20000x20000", "--scale", "2"}, "A PNG image of 40000x40000" + tooLarge},
        {{"--size", "8193x8192"}, "A PNG image of 8193x8192" + tooLarge},
        {{"--scale", "8", "--size", "1025x1024"}, "A PNG image of 8200x8192" + tooLarge},
        {{"-", "--", "-"}, "Standard input can be read once: give - at most once.\n"},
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
        const ProgramOutcome full = support::RunProgram(
            "/bin/bash", {"-c", "exec \"$0\" \"$1\" > /dev/full", OBST_PLOT_PATH, option});
        EXPECT_EQ(full.Status, 2);
        EXPECT_EQ(full.Err, "Could not write to standard output: No space left on device.\n");
    }
}

} // namespace
} // namespace obst
