#include "GrowthPlot.h"

#include "GrowthChart.h"
#include "OutputFile.h"
#include "Stores.h"
#include "Unit1.h"

#include <QBuffer>
#include <QChar>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace obst {

namespace {

constexpr std::string_view Header = "size,steps,cube,nanoseconds";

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
        const auto [code, size] = byte < 0x80 ? std::pair<char32_t, std::size_t>(byte, 1) : Utf8Sequence(shown.substr(index));
        if (size != 0 && code != '\\' && QChar::isPrint(code)) {
            quoted += shown.substr(index, size);
            index += size;
        } else {
            constexpr std::string_view Digits = "0123456789abcdef";
            quoted += {'\\', 'x', Digits[byte >> 4], Digits[byte & 0xF]};
            ++index;
        }
    }
    quoted += '\'';
    if (length > shown.size()) {
        quoted += " (the first " + std::to_string(shown.size()) + " of " + std::to_string(length) + " bytes)";
    }
    return quoted;
}

// Renders the chart into painter, over the plot's whole size.
void Render(TChart& chart, QPainter& painter, const TPlotOptions& options)
{
    painter.setRenderHint(QPainter::Antialiasing);
    chart.render(&painter, QRectF(QPointF(0, 0), options.Size), chart.viewport()->rect());
}

void WriteChart(TChart& chart, TPlotFormat format, QIODevice& file, const TPlotOptions& options)
{
    switch (format) {
    case TPlotFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(options.Size);
        svg.setViewBox(QRect(QPoint(0, 0), options.Size));
        svg.setTitle(QStringLiteral("obst-growth"));
        QPainter painter(&svg);
        Render(chart, painter, options);
        break;
    }
    case TPlotFormat::Pdf: {
        QPdfWriter pdf(&file);
        pdf.setTitle(QStringLiteral("obst-growth"));
        pdf.setResolution(72);
        pdf.setPageSize(QPageSize(QSizeF(options.Size), QPageSize::Point));
        pdf.setPageMargins(QMarginsF());
        QPainter painter(&pdf);
        Render(chart, painter, options);
        break;
    }
    case TPlotFormat::Png: {
        QImage image(options.Size * options.Scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(options.Scale);
        image.fill(chart.palette().color(QPalette::Button));
        {
            QPainter painter(&image);
            Render(chart, painter, options);
        }
        if (!image.save(&file, "PNG")) {
            throw EPlotError("Could not encode the PNG image");
        }
        break;
    }
    }
}

} // namespace

std::vector<TRunRow> ReadRun(std::istream& input, const std::string& source)
{
    std::vector<TRunRow> rows;
    std::streambuf& bytes = *input.rdbuf();
    std::string line;
    for (std::int64_t number = 1;; ++number) {
        std::optional<std::size_t> length = ReadLine(bytes, line);
        if (!length) {
            break;
        }
        if (number == 1 && line.starts_with(ByteOrderMark)) {
            line.erase(0, ByteOrderMark.size());
            *length -= ByteOrderMark.size();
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
    return rows;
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

void WritePlot(const std::vector<std::vector<TRunRow>>& runs, const std::string& path, const TPlotOptions& options)
{
    const TPlotFormat format = PlotFormatOf(path);

    // The window's own chart, from its stored layout, at the plot's size.
    TForm1 form;
    QWidget canvas;
    TChart& chart = *form.Chart1;
    chart.setParent(&canvas);
    chart.setGeometry(QRect(QPoint(0, 0), options.Size));
    canvas.resize(options.Size);
    // Laid out and sized as a shown window would be, but drawn on no screen.
    canvas.setAttribute(Qt::WA_DontShowOnScreen);
    canvas.show();
    TLineSeries* time = nullptr;
    if (options.Time) {
        time = new TLineSeries(&chart);
        time->SetSeriesColor(QColor(0, 0, 255));
        time->SetVertAxis(TLineSeries::aRightAxis);
    }
    if (!options.Plain) {
        form.Series1->SetTitle(QStringLiteral("candidate roots evaluated"));
        form.Series2->SetTitle(QStringLiteral("n\u00B3"));
        if (time != nullptr) {
            time->SetTitle(QStringLiteral("time per size"));
        }
        chart.SetLegendVisible(true);
        chart.SetAxisTitles(QStringLiteral("size n"), QStringLiteral("count"), QStringLiteral("milliseconds"));
    }
    for (const std::vector<TRunRow>& run : runs) {
        for (const TRunRow& row : run) {
            PlotGrowthPoint(*form.Series1, *form.Series2, row.Point);
            if (time != nullptr) {
                time->AppendPoint(row.Point.Size, static_cast<double>(row.Nanoseconds) / 1e6, QString(), clDefault);
            }
        }
    }
    chart.Synchronize();

    // Made in memory and written here, every write checked: the generators do not report a
    // write that failed.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteChart(chart, format, buffer, options);
    buffer.close();
    ReplaceFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace obst
