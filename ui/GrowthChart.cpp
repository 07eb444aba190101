#include "GrowthChart.h"

#include "Application.h"
#include "AxisScale.h"

#include <QCategoryAxis>
#include <QChart>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <ranges>
#include <stdexcept>
#include <string>

namespace obst {

namespace {

// Pixels between axis labels, at least.
constexpr int BottomLabelSpacing = 80;
constexpr int LeftLabelSpacing = 40;
// Labels at most this wide: those of the bottom axis never touch, and those of the left one
// leave the plot its width.
constexpr int WidestLabel = BottomLabelSpacing;
constexpr int ChartMargin = 4;
constexpr int DragThreshold = 4;

// How many labels an axis length pixels long has room for, spacing pixels apart.
int TickCount(int length, int spacing)
{
    return std::max(2, length / spacing);
}

QColor ColorOf(TColor color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

TColor TColorOf(const QColor& color)
{
    return static_cast<TColor>(color.red()) | static_cast<TColor>(color.green()) << 8 |
           static_cast<TColor>(color.blue()) << 16;
}

} // namespace

TChart::TChart(QWidget* parent) : QChartView(parent), bottomAxis_(NewAxis()), leftAxis_(NewAxis())
{
    QChart* chart = this->chart();
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setBackgroundBrush(palette().color(QPalette::Button));
    setBackgroundBrush(palette().color(QPalette::Button));
    chart->setFont(font());

    chart->addAxis(bottomAxis_, Qt::AlignBottom);
    chart->addAxis(leftAxis_, Qt::AlignLeft);
    // The labels are laid out for the plot's size, which new labels on the other axis change too.
    connect(chart, &QChart::plotAreaChanged, this, [this] { RelabelAxes(); });
    setRubberBand(RectangleRubberBand);
    ApplyMargins();
    ApplyBackWall();
}

bool TChart::LegendVisible() const
{
    return chart()->legend()->isVisible();
}

void TChart::SetLegendVisible(bool visible)
{
    chart()->legend()->setVisible(visible);
}

void TChart::SetTitleText(const QString& text)
{
    titleText_ = text;
    chart()->setTitle(text);
    ApplyMargins();
}

void TChart::SetBackWallBrushStyle(Qt::BrushStyle style)
{
    backWall_.setStyle(style);
    ApplyBackWall();
}

void TChart::SetBackWallBrushColor(const QColor& color)
{
    backWall_.setColor(color);
    ApplyBackWall();
}

void TChart::ApplyBackWall()
{
    // An unfilled wall lets the chart's own background show through.
    chart()->setPlotAreaBackgroundVisible(backWall_.style() != Qt::NoBrush);
    chart()->setPlotAreaBackgroundBrush(backWall_);
}

void TChart::ApplyMargins()
{
    // An empty title keeps its band of one text line.
    const int titleBand = titleText_.isEmpty() ? fontMetrics().height() : 0;
    chart()->setMargins(QMargins(ChartMargin, ChartMargin + titleBand, ChartMargin, ChartMargin));
}

QCategoryAxis* TChart::NewAxis()
{
    auto* axis = new QCategoryAxis(this);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setLabelsFont(font());
    axis->setLabelsColor(palette().color(QPalette::WindowText));
    axis->setTitleFont(font());
    axis->setTitleBrush(palette().color(QPalette::WindowText));
    connect(axis, &QValueAxis::rangeChanged, this, [this] { RelabelAxes(); });
    return axis;
}

void TChart::SetAxisTitles(const QString& bottom, const QString& left, const QString& right)
{
    bottomAxis_->setTitleText(bottom);
    leftAxis_->setTitleText(left);
    if (rightAxis_ != nullptr) {
        rightAxis_->setTitleText(right);
    }
}

void TChart::SetLogarithmic(bool logarithmic)
{
    logarithmic_ = logarithmic;
    SynchronizeLater();
}

void TChart::UseVerticalAxis(QLineSeries* line, bool right)
{
    if (right && rightAxis_ == nullptr) {
        rightAxis_ = NewAxis();
        // The left axis's grid serves; a second one would not line up with it.
        rightAxis_->setGridLineVisible(false);
        chart()->addAxis(rightAxis_, Qt::AlignRight);
    }
    for (QAbstractAxis* axis : line->attachedAxes()) {
        if (axis != bottomAxis_) {
            line->detachAxis(axis);
        }
    }
    line->attachAxis(right ? rightAxis_ : leftAxis_);
}

QLineSeries* TChart::AddSeries(TLineSeries* series)
{
    auto* line = new QLineSeries; // the chart owns it
    chart()->addSeries(line);
    line->attachAxis(bottomAxis_);
    line->attachAxis(leftAxis_);
    series_.push_back(series);
    return line;
}

void TChart::SynchronizeLater()
{
    if (!synchronizeQueued_) {
        synchronizeQueued_ = true;
        QMetaObject::invokeMethod(this, &TChart::Synchronize, Qt::QueuedConnection);
    }
}

void TChart::Synchronize()
{
    synchronizeQueued_ = false;
    for (TLineSeries* series : series_) {
        series->SynchronizeView();
    }
    Describe();
    if (!Zoomed()) {
        ApplyAutomaticRanges();
    }
    // Settle the layout that new labels change now, so that the chart paints once, not once per
    // step of its layout. The scene then asks the view for that one repaint.
    if (QGraphicsLayout* layout = chart()->layout()) {
        layout->activate();
        RelabelAxes();
        layout->activate();
    }
}

void TChart::Describe()
{
    QStringList lines;
    for (const TLineSeries* series : series_) {
        const std::int32_t count = series->Count();
        lines.append(series->Title() +
                     (count == 1 ? QStringLiteral(", 1 point") : QStringLiteral(", %1 points").arg(count)));
    }
    setAccessibleDescription(lines.join(QStringLiteral("; ")) + QLatin1Char('.'));
}

void TChart::ApplyAutomaticRanges()
{
    // The smallest and largest value along each axis.
    struct Extent {
        double Lowest = std::numeric_limits<double>::infinity();
        double Highest = -std::numeric_limits<double>::infinity();
        void Take(double value)
        {
            Lowest = std::min(Lowest, value);
            Highest = std::max(Highest, value);
        }
    };
    Extent x;
    Extent left;
    Extent right;
    for (const TLineSeries* series : series_) {
        Extent& y = series->VertAxis() == TLineSeries::aRightAxis ? right : left;
        for (std::int32_t position = 0; position < series->Count(); ++position) {
            const QPointF point = series->XY(position);
            x.Take(point.x());
            y.Take(point.y());
        }
    }
    // An axis without points keeps its range. The axes are relabelled once, when all have their
    // ranges, not at every range that changes.
    {
        const QScopedValueRollback holdLabels(relabelling_, true);
        for (const auto& [axis, extent] :
             {std::pair{bottomAxis_, x}, std::pair{leftAxis_, left}, std::pair{rightAxis_, right}}) {
            if (axis != nullptr && extent.Lowest <= extent.Highest) {
                const AxisSpan span = logarithmic_ ? SpanAround(std::floor(extent.Lowest), std::ceil(extent.Highest))
                                                   : SpanAround(extent.Lowest, extent.Highest);
                axis->setRange(span.Minimum, span.Maximum);
            }
        }
    }
    RelabelAxes();
}

void TChart::RelabelAxes()
{
    const QRectF plot = chart()->plotArea();
    Relabel(bottomAxis_, static_cast<int>(plot.width()), BottomLabelSpacing);
    Relabel(leftAxis_, static_cast<int>(plot.height()), LeftLabelSpacing);
    if (rightAxis_ != nullptr) {
        Relabel(rightAxis_, static_cast<int>(plot.height()), LeftLabelSpacing);
    }
}

void TChart::Relabel(QCategoryAxis* axis, int length, int spacing)
{
    if (relabelling_) {
        return;
    }
    const double minimum = axis->min();
    const double maximum = axis->max();
    const int maximumTicks = TickCount(length, spacing);
    const QVector<double> ticks = logarithmic_ ? DecadeTicks(minimum, maximum, maximumTicks)
                                               : AxisTicks(minimum, maximum, maximumTicks);
    const auto labelOf = [this](double tick) { return logarithmic_ ? FormatDecade(tick) : FormatAxisValue(tick); };
    // Every change of the labels rebuilds the axis's items: labels that stay are left alone.
    const QStringList current = axis->categoriesLabels();
    const bool unchanged = axis->startValue() == minimum && current.size() == ticks.size() &&
                           std::equal(ticks.begin(), ticks.end(), current.begin(), [&](double tick, const QString& label) {
                               return axis->endValue(label) == tick && label == labelOf(tick);
                           });
    if (unchanged) {
        return;
    }
    const QScopedValueRollback holdLabels(relabelling_, true);
    for (const QString& label : current) {
        axis->remove(label);
    }
    axis->setStartValue(minimum);
    for (const double tick : ticks) {
        axis->append(labelOf(tick), tick);
    }
}

QPointF TChart::ChartPoint(QPointF position) const
{
    // Not mapToScene, which takes whole pixels: a fraction lost at every step would move a deep zoom.
    return chart()->mapFromScene(viewportTransform().inverted().map(position));
}

bool TChart::Zoomed() const
{
    return chart()->isZoomed() || scrolled_;
}

void TChart::ResetZoom()
{
    chart()->zoomReset();
    scrolled_ = false;
    ApplyAutomaticRanges();
}

bool TChart::LabelsFit(const QCategoryAxis* axis, double minimum, double maximum, int length, int spacing) const
{
    const QFontMetrics metrics(axis->labelsFont());
    const QVector<double> ticks = AxisTicks(minimum, maximum, TickCount(length, spacing));
    return std::all_of(ticks.begin(), ticks.end(), [&metrics](double tick) {
        return std::fabs(tick) <= LargestExactValue && metrics.horizontalAdvance(FormatAxisValue(tick)) < WidestLabel;
    });
}

QRectF TChart::WithinZoomLimits(QRectF rectangle, QPointF anchor) const
{
    const QRectF plot = chart()->plotArea();
    // Along one axis, in pixels: the rectangle's start and length, the plot's, and the axis's
    // values, which grow along the pixels or, on a vertical axis, against them.
    const auto limit = [this](double& start, double& length, double anchor, double plotStart, double plotLength,
                              const QCategoryAxis* axis, int spacing, bool reversed) {
        const double span = axis->max() - axis->min();
        const int pixels = static_cast<int>(plotLength);
        const double smallest = SmallestDistinctSpan(TickCount(pixels, spacing)) / span * plotLength;
        if (length < smallest) {
            start = anchor - (anchor - start) * smallest / length;
            length = smallest;
        } else if (length > plotLength) {
            const double perPixel = span / plotLength;
            const double minimum = reversed ? axis->max() - (start + length - plotStart) * perPixel
                                            : axis->min() + (start - plotStart) * perPixel;
            if (!LabelsFit(axis, minimum, minimum + length * perPixel, pixels, spacing)) {
                start = plotStart;
                length = plotLength;
            }
        }
    };
    double left = rectangle.left();
    double width = rectangle.width();
    double top = rectangle.top();
    double height = rectangle.height();
    limit(left, width, anchor.x(), plot.left(), plot.width(), bottomAxis_, BottomLabelSpacing, false);
    limit(top, height, anchor.y(), plot.top(), plot.height(), leftAxis_, LeftLabelSpacing, true);
    return {left, top, width, height};
}

void TChart::ZoomAround(QPointF position, double factor)
{
    const QRectF plot = chart()->plotArea();
    // Over the axes' labels, around the nearest point of the plot, so that the plot keeps its data.
    const QPointF pointer = ChartPoint(position);
    const QPointF point(std::clamp(pointer.x(), plot.left(), plot.right()),
                        std::clamp(pointer.y(), plot.top(), plot.bottom()));
    chart()->zoomIn(
        WithinZoomLimits({point.x() - (point.x() - plot.left()) / factor, point.y() - (point.y() - plot.top()) / factor,
                          plot.width() / factor, plot.height() / factor},
                         point));
}

void TChart::CancelDrag()
{
    if (drag_ == Drag::Zoom) {
        // QChartView cannot end its rubber band; taking it away and back can.
        setRubberBand(NoRubberBand);
        setRubberBand(RectangleRubberBand);
    }
    drag_ = Drag::None;
}

bool TChart::event(QEvent* event)
{
    if (event->type() == CancelModeEvent) {
        CancelDrag();
        return true;
    }
    return QChartView::event(event);
}

// QChartView draws the rubber band and QChart zooms and scrolls. Hand-written, as QChartView has
// no such gestures: a band drawn up and to the left resets instead of zooming, the zoom stops
// where labels would merge, the right button scrolls, and the wheel zooms around the pointer.
void TChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        drag_ = Drag::Zoom;
        dragOrigin_ = event->position().toPoint();
        QChartView::mousePressEvent(event);
    } else if (event->button() == Qt::RightButton) {
        drag_ = Drag::Scroll;
        scrollPosition_ = event->position().toPoint();
    }
    event->accept();
}

void TChart::mouseMoveEvent(QMouseEvent* event)
{
    if (drag_ == Drag::Zoom) {
        QChartView::mouseMoveEvent(event);
    } else if (drag_ == Drag::Scroll) {
        const QPoint position = event->position().toPoint();
        const QPoint moved = position - scrollPosition_;
        chart()->scroll(-moved.x(), moved.y());
        scrollPosition_ = position;
        scrolled_ = true;
    }
    event->accept();
}

void TChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && drag_ == Drag::Zoom) {
        const QPoint origin = dragOrigin_;
        const QPoint moved = event->position().toPoint() - origin;
        CancelDrag();
        if (moved.x() > DragThreshold && moved.y() > DragThreshold) {
            const QRectF rectangle = QRectF(ChartPoint(origin), ChartPoint(event->position())).normalized();
            chart()->zoomIn(WithinZoomLimits(rectangle, rectangle.center()));
        } else if (moved.x() < -DragThreshold && moved.y() < -DragThreshold) {
            ResetZoom();
        }
    } else if (event->button() == Qt::RightButton && drag_ == Drag::Scroll) {
        drag_ = Drag::None;
    }
    event->accept();
}

void TChart::wheelEvent(QWheelEvent* event)
{
    const int steps = event->angleDelta().y();
    if (steps != 0) {
        ZoomAround(event->position(), steps > 0 ? 1.25 : 0.8);
    }
    event->accept();
}

TLineSeries::TLineSeries(QWidget* parent) : QWidget(parent)
{
    // Part of the form's layout like any component, but the chart draws it.
    setVisible(false);
    TChart* chart = ParentChart();
    line_ = chart != nullptr ? chart->AddSeries(this) : new QLineSeries(this);
}

TChart* TLineSeries::ParentChart() const
{
    return qobject_cast<TChart*>(parentWidget());
}

void TLineSeries::SetSeriesColor(const QColor& color)
{
    seriesColor_ = color;
    QPen pen(color);
    pen.setWidth(1);
    line_->setPen(pen);
    line_->setColor(color);
}

void TLineSeries::SetXValuesOrder(TChartListOrder order)
{
    // The staged points are sorted for the order they came in under.
    SynchronizeView();
    xValuesOrder_ = order;
}

void TLineSeries::SetVertAxis(TVertAxis axis)
{
    vertAxis_ = axis;
    if (TChart* chart = ParentChart()) {
        chart->UseVerticalAxis(line_, axis == aRightAxis);
    }
}

QString TLineSeries::Title() const
{
    return line_->name();
}

void TLineSeries::SetTitle(const QString& title)
{
    line_->setName(title);
    if (TChart* chart = ParentChart()) {
        chart->Describe();
    }
}

void TLineSeries::SetMarksVisible(bool visible)
{
    marksVisible_ = visible;
    line_->setPointLabelsVisible(visible);
}

void TLineSeries::SetPointerVisible(bool visible)
{
    pointerVisible_ = visible;
    line_->setPointsVisible(visible);
}

qsizetype TLineSeries::LineBefore(double x) const
{
    // Unordered, a point goes after all others; in order, after every point whose X is at most x.
    if (xValuesOrder_ == loNone) {
        return line_->count();
    }
    const QList<QPointF> points = line_->points();
    return std::upper_bound(points.cbegin(), points.cend(), x, [](double x, QPointF point) { return x < point.x(); }) -
           points.cbegin();
}

qsizetype TLineSeries::StagedBefore(double x) const
{
    // Staged points come after the line's points of the same X.
    if (xValuesOrder_ == loNone) {
        return 0;
    }
    return std::lower_bound(staged_.cbegin(), staged_.cend(), x,
                            [](const TChartPoint& point, double x) { return point.X < x; }) -
           staged_.cbegin();
}

std::int32_t TLineSeries::AppendPoint(double x, double y, const QString& label, TColor color)
{
    // The staged points stay in ascending order: one below the last of them is merged after them.
    if (xValuesOrder_ == loAscending && !staged_.empty() && x < staged_.back().X) {
        SynchronizeView();
    }
    const auto position = static_cast<std::int32_t>(LineBefore(x) + std::ssize(staged_));
    staged_.push_back({x, y, color, label});
    if (TChart* chart = ParentChart()) {
        chart->SynchronizeLater();
    }
    return position;
}

void TLineSeries::SynchronizeView()
{
    if (staged_.empty()) {
        return;
    }
    const QList<QPointF> points = line_->points();
    // The line's colours and labels move past the staged points that go before them.
    QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> colors;
    const auto storedColors = line_->pointsConfiguration();
    for (auto stored = storedColors.cbegin(); stored != storedColors.cend(); ++stored) {
        colors.insert(stored.key() + static_cast<int>(StagedBefore(points[stored.key()].x())), stored.value());
    }
    QHash<qsizetype, QString> labels;
    for (auto stored = labels_.cbegin(); stored != labels_.cend(); ++stored) {
        labels.insert(stored.key() + StagedBefore(points[stored.key()].x()), stored.value());
    }
    // A stable merge: the line's points come before staged ones of the same X.
    QList<QPointF> merged;
    merged.reserve(points.size() + std::ssize(staged_));
    auto next = points.cbegin();
    for (const TChartPoint& point : staged_) {
        const auto until = points.cbegin() + LineBefore(point.X);
        std::copy(next, until, std::back_inserter(merged));
        next = until;
        const auto position = merged.size();
        merged.append(QPointF(point.X, point.Y));
        if (point.Color != clDefault) {
            colors[static_cast<int>(position)].insert(QXYSeries::PointConfiguration::Color, ColorOf(point.Color));
        }
        if (!point.Label.isEmpty()) {
            labels.insert(position, point.Label);
        }
    }
    std::copy(next, points.cend(), std::back_inserter(merged));
    staged_.clear();
    line_->replace(merged);
    if (!colors.isEmpty() || !storedColors.isEmpty()) {
        line_->setPointsConfiguration(colors);
    }
    labels_.swap(labels);
}

std::int32_t TLineSeries::Count() const
{
    return static_cast<std::int32_t>(line_->count() + std::ssize(staged_));
}

TLineSeries::TPlace TLineSeries::PlaceOf(std::int32_t position) const
{
    if (position < 0 || position >= Count()) {
        throw std::out_of_range("The series has no point at position " + std::to_string(position));
    }
    if (staged_.empty()) {
        return {false, position};
    }
    // The line's point i goes to i plus the staged points before it, which grows with i: the point
    // at position is the line's that goes there, or else a staged one after the line's before it.
    const auto indices = std::views::iota(qsizetype{0}, line_->count());
    const qsizetype before = *std::ranges::partition_point(indices, [this, position](qsizetype index) {
        return index + StagedBefore(line_->at(static_cast<int>(index)).x()) < position;
    });
    if (before < line_->count() && before + StagedBefore(line_->at(static_cast<int>(before)).x()) == position) {
        return {false, before};
    }
    return {true, position - before};
}

TChartPoint TLineSeries::Point(std::int32_t position) const
{
    const TPlace place = PlaceOf(position);
    if (place.Staged) {
        return staged_[static_cast<std::size_t>(place.Index)];
    }
    const auto index = static_cast<int>(place.Index);
    const QVariant color = line_->pointConfiguration(index).value(QXYSeries::PointConfiguration::Color);
    return {line_->at(index).x(), line_->at(index).y(), color.isValid() ? TColorOf(color.value<QColor>()) : clDefault,
            labels_.value(place.Index)};
}

QPointF TLineSeries::XY(std::int32_t position) const
{
    const TPlace place = PlaceOf(position);
    if (place.Staged) {
        const TChartPoint& point = staged_[static_cast<std::size_t>(place.Index)];
        return {point.X, point.Y};
    }
    return line_->at(static_cast<int>(place.Index));
}

QColor TLineSeries::DrawnColor(std::int32_t position) const
{
    const TColor color = Point(position).Color;
    return color == clDefault ? seriesColor_ : ColorOf(color);
}

QPointF TLineSeries::Position(std::int32_t position) const
{
    return ParentChart()->chart()->mapToPosition(XY(position), line_);
}

void TLineSeries::SetLineVisible(bool visible)
{
    line_->setVisible(visible);
}

void PlotGrowthPoint(TLineSeries& steps, TLineSeries& cubes, const GrowthPoint& point)
{
    steps.AppendPoint(point.Size, point.StepCount, QString(), clDefault);
    cubes.AppendPoint(point.Size, point.Cube, QString(), clDefault);
}

} // namespace obst
