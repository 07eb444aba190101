#include "GrowthPlot.h"

#include "ErrorText.h"
#include "Form.h"
#include "GrowthChart.h"
#include "OutputFile.h"
#include "PowerFit.h"
#include "Stores.h"
#include "Unit1.h"

#include <QAbstractAxis>
#include <QBuffer>
#include <QChar>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ios>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace obst {

namespace {

constexpr std::string_view Header = "size,steps,cube,nanoseconds";
constexpr std::string_view CountLine = "# count=";

// The next comma-separated field of line as a number, or nothing.
template <class Number>
std::optional<Number> TakeNumber(std::string_view& line)
{
    const std::size_t comma = line.find(',');
    const std::string_view field = line.substr(0, comma);
    Number value{};
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc() || end != field.data() + field.size()) {
        return std::nullopt;
    }
    line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
    return value;
}

std::optional<TRunRow> RowOf(std::string_view line)
{
    const auto size = TakeNumber<std::int32_t>(line);
    const auto steps = TakeNumber<std::int32_t>(line);
    const auto cube = TakeNumber<std::int32_t>(line);
    const auto nanoseconds = TakeNumber<std::int64_t>(line);
    if (!size || !steps || !cube || !nanoseconds || !line.empty() || *size < 1 || *size > LargestSize ||
        *nanoseconds < 0) {
        return std::nullopt;
    }
    return TRunRow{{*size, *steps, *cube}, *nanoseconds};
}

// More than any line of the runner's output: the part of a line kept to be read or quoted.
constexpr std::size_t LongestKeptLine = 256;
// The most of a bad line a message quotes.
constexpr std::size_t LongestQuotedLine = 80;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The next line of input, without its LF or CRLF end and cut after LongestKeptLine bytes, into
// line; returns the whole line's length in bytes, or nothing at the end of the input. A line
// of any length takes no more memory than its kept part.
std::optional<std::size_t> ReadLine(std::streambuf& input, std::string& line)
{
    using Traits = std::streambuf::traits_type;
    Traits::int_type byte = input.sbumpc();
    if (byte == Traits::eof()) {
        return std::nullopt;
    }
    line.clear();
    std::size_t length = 0;
    for (; byte != Traits::eof() && byte != '\n'; byte = input.sbumpc()) {
        if (line.size() < LongestKeptLine) {
            line += Traits::to_char_type(byte);
        }
        ++length;
    }
    if (line.size() == length && line.ends_with('\r')) {
        line.pop_back();
        --length;
    }
    return length;
}

// The code point of the well-formed UTF-8 sequence text starts with, and its length in bytes;
// a length of 0 when text starts with none.
std::pair<char32_t, std::size_t> Utf8Sequence(std::string_view text)
{
    const auto byte = [text](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte(0);
    const std::size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || text.size() < length) {
        return {0, 0};
    }
    char32_t code = lead & (0x7Fu >> length);
    for (std::size_t index = 1; index < length; ++index) {
        if ((byte(index) & 0xC0) != 0x80) {
            return {0, 0};
        }
        code = code << 6 | (byte(index) & 0x3Fu);
    }
    constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < Smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return {0, 0};
    }
    return {code, length};
}

// A line as a message quotes it: at most LongestQuotedLine bytes, printable characters as they
// are and every other byte, a terminal's control sequences among them, as \xHH; a line cut
// short says how long it was.
std::string QuotedLine(std::string_view line, std::size_t length)
{
    const std::string_view shown = line.substr(0, LongestQuotedLine);
    std::string quoted = "'";
    for (std::size_t index = 0; index < shown.size();) {
        const auto byte = static_cast<unsigned char>(shown[index]);
        const auto [code, size] = byte < 0x80 ? std::pair<char32_t, std::size_t>(byte, 1)
                                              : Utf8Sequence(shown.substr(index));
        if (size != 0 && code != '\\' && QChar::isPrint(code)) {
            quoted += shown.substr(index, size);
            index += size;
        } else {
            quoted += EscapedByte(byte);
            ++index;
        }
    }
    quoted += '\'';
    if (length > shown.size()) {
        quoted += " (the first " + std::to_string(shown.size()) + " of " + std::to_string(length) + " bytes)";
    }
    return quoted;
}

// A line the plot tool draws itself over the chart, as one path: its series holds the points
// and gives the axes their ranges, but the chart does not draw it.
struct TFigureLine {
    TLineSeries* Series;
    QPen Pen;
    QString Legend; // its entry in the legend; none when empty
};

struct TFigure {
    std::vector<TFigureLine> Lines;
    bool Legend = false;
};

// The legend in the plot's top left corner, where growing lines leave room: a sample of each
// line's pen beside its text, the whole set made smaller where the plot is too narrow for it,
// so that no text is cut.
void DrawLegend(TChart& chart, const TFigure& figure, QPainter& painter)
{
    constexpr double Margin = 6;
    constexpr double Sample = 24;
    const QFontMetricsF metrics(chart.font(), painter.device());
    double textWidth = 0;
    int entries = 0;
    for (const TFigureLine& line : figure.Lines) {
        if (!line.Legend.isEmpty()) {
            textWidth = std::max(textWidth, metrics.horizontalAdvance(line.Legend));
            ++entries;
        }
    }
    const QRectF plot = chart.chart()->plotArea();
    const QSizeF box(Margin + Sample + Margin + textWidth + Margin, entries * metrics.height() + Margin);
    const double shrink = std::min(
        {1.0, (plot.width() - 2 * Margin) / box.width(), (plot.height() - 2 * Margin) / box.height()});
    painter.translate(plot.topLeft() + QPointF(Margin, Margin));
    painter.scale(shrink, shrink);
    painter.setFont(chart.font());
    painter.setPen(QPen(chart.palette().color(QPalette::Mid), 0));
    painter.setBrush(chart.palette().color(QPalette::Button));
    painter.drawRect(QRectF(QPointF(0, 0), box));
    double top = Margin / 2;
    for (const TFigureLine& line : figure.Lines) {
        if (line.Legend.isEmpty()) {
            continue;
        }
        const double middle = top + metrics.height() / 2;
        painter.setPen(line.Pen);
        painter.drawLine(QPointF(Margin, middle), QPointF(Margin + Sample, middle));
        painter.setPen(chart.palette().color(QPalette::WindowText));
        painter.drawText(QPointF(Margin + Sample + Margin, top + metrics.ascent()), line.Legend);
        top += metrics.height();
    }
}

// Renders the chart into painter, over the plot's whole size, then the figure's lines, each as
// one path clipped to the plot, and its legend.
void Render(TChart& chart, const TFigure& figure, QPainter& painter, const TPlotOptions& options)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect viewport = chart.viewport()->rect();
    chart.render(&painter, QRectF(QPointF(0, 0), options.Size), viewport);

    // From the chart's coordinates through the view's to the plot's.
    painter.setWorldTransform(chart.chart()->sceneTransform() * chart.viewportTransform() *
                              QTransform::fromScale(options.Size.width() / double(viewport.width()),
                                                    options.Size.height() / double(viewport.height())));
    painter.save();
    painter.setClipRect(chart.chart()->plotArea());
    painter.setBrush(Qt::NoBrush);
    for (const TFigureLine& line : figure.Lines) {
        const TLineSeries& series = *line.Series;
        if (series.Count() < 1) {
            continue;
        }
        QPainterPath path(series.Position(0));
        for (std::int32_t position = 1; position < series.Count(); ++position) {
            path.lineTo(series.Position(position));
        }
        painter.setPen(line.Pen);
        painter.drawPath(path);
    }
    painter.restore();
    if (figure.Legend) {
        DrawLegend(chart, figure, painter);
    }
}

// Font families every SVG renderer has, after the chart's own, so that text keeps its size and
// spacing where the chart's family is missing.
QByteArray WithFontFallbacks(QByteArray svg)
{
    static const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
    return QString::fromUtf8(svg)
        .replace(family, QStringLiteral("font-family=\"\\1, DejaVu Sans, Arial, Helvetica, sans-serif\""))
        .toUtf8();
}

void WriteChart(TChart& chart, const TFigure& figure, TPlotFormat format, QIODevice& file, const TPlotOptions& options)
{
    switch (format) {
    case TPlotFormat::Svg: {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(options.Size);
            svg.setViewBox(QRect(QPoint(0, 0), options.Size));
            // The chart is laid out at 96 dpi, as on screen: so its text keeps the room made
            // for it, and the size is --size pixels as CSS reads the file's width and height.
            svg.setResolution(96);
            svg.setTitle(QStringLiteral("obst-growth"));
            QPainter painter(&svg);
            Render(chart, figure, painter, options);
        }
        file.write(WithFontFallbacks(buffer.data()));
        break;
    }
    case TPlotFormat::Pdf: {
        QPdfWriter pdf(&file);
        pdf.setTitle(QStringLiteral("obst-growth"));
        pdf.setResolution(72);
        pdf.setPageSize(QPageSize(QSizeF(options.Size), QPageSize::Point));
        pdf.setPageMargins(QMarginsF());
        QPainter painter(&pdf);
        Render(chart, figure, painter, options);
        break;
    }
    case TPlotFormat::Png: {
        QImage image(options.Size * options.Scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(options.Scale);
        image.fill(chart.palette().color(QPalette::Button));
        {
            QPainter painter(&image);
            Render(chart, figure, painter, options);
        }
        if (!image.save(&file, "PNG")) {
            throw EPlotError("Could not encode the PNG image");
        }
        break;
    }
    }
}

// The points of a line sorted by X that a figure columns wide can tell apart: of the points in
// each column the first, the lowest, the highest and the last, in their order, so that the line
// through them covers the same pixels as the line through all.
std::vector<QPointF> Thinned(const std::vector<QPointF>& points, double left, double right, int columns)
{
    if (points.size() <= 4 * static_cast<std::size_t>(columns) || !(right > left)) {
        return points;
    }
    std::vector<QPointF> thinned;
    const auto columnOf = [&](const QPointF& point) {
        return static_cast<int>((point.x() - left) / (right - left) * columns);
    };
    for (auto start = points.begin(); start != points.end();) {
        const int column = columnOf(*start);
        const auto end = std::find_if(start, points.end(),
                                      [&](const QPointF& point) { return columnOf(point) != column; });
        const auto [lowest, highest] = std::minmax_element(
            start, end, [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        std::vector<decltype(start)> kept{start, lowest, highest, end - 1};
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        for (const auto point : kept) {
            thinned.push_back(*point);
        }
        start = end;
    }
    return thinned;
}

// Logarithmic axes hold decimal logarithms.
double AxisValue(double value, bool logarithmic)
{
    return logarithmic ? std::log10(value) : value;
}

using TRowValue = double (*)(const TRunRow&);

double StepsOf(const TRunRow& row)
{
    return row.Point.StepCount;
}

double CubeOf(const TRunRow& row)
{
    return row.Point.Cube;
}

double SecondsOf(const TRunRow& row)
{
    return static_cast<double>(row.Nanoseconds) / 1e9;
}

double MillisecondsOf(const TRunRow& row)
{
    return static_cast<double>(row.Nanoseconds) / 1e6;
}

// A measured line: the value drawn, and the value fitted, in its unit, with how many of the
// drawn make one of it.
struct TMeasure {
    TRowValue Drawn;
    TRowValue Fitted;
    double DrawnPerFitted;
    const char* FittedUnit;
};

// The points of the Runs, in order, on the axes; a value without a logarithm on logarithmic
// axes is left out.
std::vector<QPointF> PointsOf(const std::vector<const TRun*>& runs, TRowValue value, bool logarithmic)
{
    std::vector<QPointF> points;
    for (const TRun* run : runs) {
        for (const TRunRow& row : run->Rows) {
            const QPointF point(AxisValue(row.Point.Size, logarithmic), AxisValue(value(row), logarithmic));
            if (std::isfinite(point.x()) && std::isfinite(point.y())) {
                points.push_back(point);
            }
        }
    }
    return points;
}

std::vector<SizedValue> ValuesOf(const TRun& run, TRowValue value)
{
    std::vector<SizedValue> values;
    for (const TRunRow& row : run.Rows) {
        values.push_back({row.Point.Size, value(row)});
    }
    return values;
}

// The fitted power law at each size it was fitted over, scaled to the drawn unit.
std::vector<QPointF> FittedPoints(const GrowthFit& growth, double scale, bool logarithmic)
{
    std::vector<QPointF> points;
    for (std::int32_t size = growth.FirstSize; size <= growth.LastSize; ++size) {
        const double value = scale * growth.Fit.Coefficient * std::pow(size, growth.Fit.Exponent);
        points.emplace_back(AxisValue(size, logarithmic), AxisValue(value, logarithmic));
    }
    return points;
}

// A fitted power law as the legend writes it: "0.178 n^2.99", with unit after the coefficient.
QString Formula(const PowerFit& fit, const char* unit)
{
    return QString::asprintf("%.3g%s n^%.2f", fit.Coefficient, unit, ShownExponent(fit.Exponent, 2));
}

// Dash patterns that tell the lines of several Runs apart in print, the first solid; the fits'
// plain dashes are not among them.
const std::vector<QVector<qreal>> RunDashes = {{}, {1, 2}, {6, 2, 1, 2}, {6, 2, 1, 2, 1, 2}};
const QVector<qreal> FitDashes = {4, 3};
constexpr double FitWidth = 0.8;

// The shade of the index-th Run's lines: the first the window's colour, the others darker.
QColor RunShade(const QColor& color, std::size_t index)
{
    return color.darker(100 + 40 * static_cast<int>(index % 3));
}

// The pen of the index-th Run's line: the first the window's, the others a shade and dash of
// their own.
QPen RunPen(const QColor& color, std::size_t index)
{
    QPen pen(RunShade(color, index), 1);
    if (const QVector<qreal>& dashes = RunDashes[index % RunDashes.size()]; !dashes.isEmpty()) {
        pen.setDashPattern(dashes);
    }
    return pen;
}

// A Run's name as a legend shows it: a file's name may hold control characters, which no
// renderer draws and XML does not admit, so each shows as the replacement character.
QString Printable(QString name)
{
    for (QChar& character : name) {
        if (character.category() == QChar::Other_Control || character.category() == QChar::Other_Format) {
            character = QChar::ReplacementCharacter;
        }
    }
    return name;
}

QPen FitPen(const QColor& color)
{
    QPen pen(color, FitWidth);
    pen.setDashPattern(FitDashes);
    return pen;
}

} // namespace

TRun ReadRun(std::istream& input, const std::string& source)
{
    TRun run{QFile::decodeName(QByteArray::fromStdString(source)), {}};
    std::vector<TRunRow>& rows = run.Rows;
    std::streambuf& bytes = *input.rdbuf();
    std::string line;
    for (std::int64_t number = 1;; ++number) {
        std::optional<std::size_t> length;
        try {
            length = ReadLine(bytes, line);
        } catch (const std::ios_base::failure& failure) {
            throw EPlotError(source + ": could not be read: " + failure.code().message());
        }
        if (!length) {
            break;
        }
        if (number == 1 && line.starts_with(ByteOrderMark)) {
            line.erase(0, ByteOrderMark.size());
            *length -= ByteOrderMark.size();
        }
        if (line.starts_with(CountLine)) {
            const std::string_view fields = std::string_view(line).substr(CountLine.size());
            const std::size_t seed = fields.find(" seed=");
            if (seed != std::string_view::npos) {
                run.Name = QStringLiteral("count %1, seed %2")
                               .arg(QString::fromUtf8(fields.substr(0, fields.find(' '))),
                                    QString::fromUtf8(fields.substr(seed + 6)));
            }
        }
        if (line.empty() || line.starts_with('#') || line == Header) {
            continue;
        }
        const std::optional<TRunRow> row = RowOf(line);
        if (!row) {
            throw EPlotError(source + ":" + std::to_string(number) + ": " + QuotedLine(line, *length) +
                             " is not a line of obst-growth-run's output");
        }
        rows.push_back(*row);
    }
    if (input.bad()) {
        throw EPlotError(source + ": could not be read");
    }
    return run;
}

TPlotFormat PlotFormatOf(const std::string& path)
{
    const QString extension = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).suffix().toLower();
    if (extension == QLatin1String("svg")) {
        return TPlotFormat::Svg;
    }
    if (extension == QLatin1String("pdf")) {
        return TPlotFormat::Pdf;
    }
    if (extension == QLatin1String("png")) {
        return TPlotFormat::Png;
    }
    throw EPlotError(path + ": the plot's format follows the file's extension: .svg, .pdf or .png");
}

void WritePlot(const std::vector<TRun>& runs, const std::string& path, const TPlotOptions& options)
{
    const TPlotFormat format = PlotFormatOf(path);

    // The window's own chart, from its stored layout, at the plot's size.
    QWidget canvas;
    TChart& chart = TForm1::LoadChart(canvas);
    TLineSeries& steps = *FindComponent<TLineSeries>(chart, "Series1");
    TLineSeries& cubes = *FindComponent<TLineSeries>(chart, "Series2");
    chart.setGeometry(QRect(QPoint(0, 0), options.Size));
    canvas.resize(options.Size);
    // Laid out and sized as a shown window would be, but drawn on no screen.
    canvas.setAttribute(Qt::WA_DontShowOnScreen);
    canvas.show();
    chart.SetLogarithmic(options.Log);

    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    for (const TRun& run : runs) {
        for (const TRunRow& row : run.Rows) {
            left = std::min(left, AxisValue(row.Point.Size, options.Log));
            right = std::max(right, AxisValue(row.Point.Size, options.Log));
        }
    }
    const int columns = static_cast<int>(std::ceil(options.Size.width() * options.Scale));

    TFigure figure{{}, !options.Plain};
    // Each line's points sorted by size, a point after those of earlier Runs at the same size, as
    // the window's series keep them.
    const auto addLine = [&](TLineSeries& series, std::vector<QPointF> points, const QPen& pen, const QString& legend,
                             bool rightAxis) {
        std::stable_sort(points.begin(), points.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
        series.SetSeriesColor(pen.color());
        if (rightAxis) {
            series.SetVertAxis(TLineSeries::aRightAxis);
        }
        for (const QPointF& point : Thinned(points, left, right, columns)) {
            series.AppendPoint(point.x(), point.y(), QString(), clDefault);
        }
        series.SetLineVisible(false);
        figure.Lines.push_back({&series, pen, legend});
    };

    // Plain, every Run goes into the window's lines; otherwise each Run has lines of its own.
    std::vector<const TRun*> all;
    std::vector<std::vector<const TRun*>> groups;
    for (const TRun& run : runs) {
        all.push_back(&run);
        if (options.Plain && !groups.empty()) {
            groups.front().push_back(&run);
        } else {
            groups.push_back({&run});
        }
    }
    // A measured line of each group, the first into the series given, and its fit after it when
    // asked for.
    const auto addMeasured = [&](TLineSeries* first, const QColor& color, const QString& title, const TMeasure& measure,
                                 bool rightAxis) {
        for (std::size_t index = 0; index < groups.size(); ++index) {
            const QString name = groups.size() > 1 ? QStringLiteral(", ") + Printable(groups[index].front()->Name)
                                                   : QString();
            TLineSeries& series = index == 0 && first != nullptr ? *first : *new TLineSeries(&chart);
            addLine(series, PointsOf(groups[index], measure.Drawn, options.Log), RunPen(color, index), title + name,
                    rightAxis);
            for (const TRun* run : options.Fit ? groups[index] : std::vector<const TRun*>()) {
                if (const std::optional<GrowthFit> growth = FitGrowth(ValuesOf(*run, measure.Fitted))) {
                    addLine(*new TLineSeries(&chart), FittedPoints(*growth, measure.DrawnPerFitted, options.Log),
                            FitPen(RunShade(color, index)),
                            title + QStringLiteral(" \u2248 ") + Formula(growth->Fit, measure.FittedUnit) + name,
                            rightAxis);
                }
            }
        }
    };
    addMeasured(&steps, steps.SeriesColor(), QStringLiteral("candidate roots evaluated"), {StepsOf, StepsOf, 1, ""},
                false);
    addLine(cubes, PointsOf(all, CubeOf, options.Log), QPen(cubes.SeriesColor(), 1), QStringLiteral("n\u00B3"), false);
    if (options.Time) {
        addMeasured(nullptr, QColor(0, 0, 255), QStringLiteral("time per size"), {MillisecondsOf, SecondsOf, 1e3, " s"},
                    true);
    }
    if (!options.Plain) {
        chart.SetAxisTitles(QStringLiteral("size n"), QStringLiteral("count"), QStringLiteral("milliseconds"));
    }
    // A figure's labels are whole: where they take room from the plot, it is smaller.
    for (QAbstractAxis* axis : chart.chart()->axes()) {
        axis->setTruncateLabels(false);
    }
    chart.Synchronize();

    // Made in memory and written here, every write checked: the generators do not report a
    // write that failed.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteChart(chart, figure, format, buffer, options);
    buffer.close();
    ReplaceFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace obst
