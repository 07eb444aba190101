#pragma once

#include "Experiment.h"

#include <QChartView>
#include <QColor>
#include <QHash>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QCategoryAxis;
class QLineSeries;

namespace obst {

// A colour as the chart's points carry it: 0x00BBGGRR, or clDefault for the series' colour.
using TColor = std::uint32_t;
inline constexpr TColor clDefault = 0x20000000;

struct TChartPoint {
    double X;
    double Y;
    TColor Color;
    QString Label;
};

class TLineSeries;

// The chart: line series over a shared bottom axis and the left axis, or a right one, whose
// ranges follow the data. Every setting comes from the form's stored layout. Appending to a series only queues the
// chart's synchronisation; the series are drawn anew once the message loop comes round. A drag down and to the right
// zooms into its rectangle, a drag up and to the left goes back to the automatic ranges, a drag with the right button
// scrolls, and the wheel zooms around the pointer, or the nearest point of the plot. Zooming in stops where the axis
// labels would no longer differ, and zooming out where they would no longer be exact or fit. Its accessible description
// follows the series drawn.
class TChart : public QChartView {
    Q_OBJECT
    Q_PROPERTY(bool LegendVisible READ LegendVisible WRITE SetLegendVisible)
    Q_PROPERTY(QString TitleText READ TitleText WRITE SetTitleText)
    Q_PROPERTY(Qt::BrushStyle BackWallBrushStyle READ BackWallBrushStyle WRITE SetBackWallBrushStyle)
    Q_PROPERTY(QColor BackWallBrushColor READ BackWallBrushColor WRITE SetBackWallBrushColor)

public:
    explicit TChart(QWidget* parent = nullptr);

    bool LegendVisible() const;
    void SetLegendVisible(bool visible);
    QString TitleText() const { return titleText_; }
    void SetTitleText(const QString& text);
    Qt::BrushStyle BackWallBrushStyle() const { return backWall_.style(); }
    void SetBackWallBrushStyle(Qt::BrushStyle style);
    QColor BackWallBrushColor() const { return backWall_.color(); }
    void SetBackWallBrushColor(const QColor& color);

    const std::vector<TLineSeries*>& SeriesList() const { return series_; }
    QCategoryAxis* BottomAxis() const { return bottomAxis_; }
    QCategoryAxis* LeftAxis() const { return leftAxis_; }
    // Whether the axes are logarithmic: the series then hold decimal logarithms, the automatic
    // ranges take whole decades and the labels name the decades' values.
    bool Logarithmic() const { return logarithmic_; }
    void SetLogarithmic(bool logarithmic);
    // Titles below the bottom axis and beside the vertical ones; empty, as the layout leaves
    // them, shows none.
    void SetAxisTitles(const QString& bottom, const QString& left, const QString& right = QString());

    // Called by a series created inside the chart; returns the line that draws it, on the bottom
    // and the left axis.
    QLineSeries* AddSeries(TLineSeries* series);
    // Moves a series' line to the right axis, or back to the left one.
    void UseVerticalAxis(QLineSeries* line, bool right);
    // Queues one Synchronize for the next turn of the loop, however many calls come before it.
    void SynchronizeLater();
    // Draws the series anew now, with automatic ranges unless the user zoomed or scrolled.
    void Synchronize();
    // Zooms by factor, above 1 in and below 1 out, keeping the point at position, in the
    // view's coordinates, where it is.
    void ZoomAround(QPointF position, double factor);
    // Back to the automatic ranges, which follow the data.
    void ResetZoom();
    // Whether the user zoomed or scrolled, so that the ranges no longer follow the data.
    bool Zoomed() const;
    // Tells assistive technology what the chart shows: each series' title and number of points,
    // as its accessible description.
    void Describe();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // What a press of the mouse started, until its release.
    enum class Drag { None, Zoom, Scroll };

    void ApplyBackWall();
    void ApplyMargins();
    void ApplyAutomaticRanges();
    QCategoryAxis* NewAxis();
    // A position in the view's coordinates in the chart's.
    QPointF ChartPoint(QPointF position) const;
    // Ends a drag without its effect: no zoom, no rubber band left behind.
    void CancelDrag();
    // The rectangle of the plot to zoom into, widened around anchor where needed so that each
    // axis keeps a span whose labels differ; an axis that it would widen to labels that are not
    // exact or do not fit keeps its range.
    QRectF WithinZoomLimits(QRectF rectangle, QPointF anchor) const;
    // Whether the labels of axis for minimum ... maximum, over length pixels, are all exact and
    // fit.
    bool LabelsFit(const QCategoryAxis* axis, double minimum, double maximum, int length, int spacing) const;
    // Labels the axis's current range at round steps, at least spacing pixels apart.
    void Relabel(QCategoryAxis* axis, int length, int spacing);
    void RelabelAxes();

    std::vector<TLineSeries*> series_;
    QCategoryAxis* bottomAxis_;
    QCategoryAxis* leftAxis_;
    QCategoryAxis* rightAxis_ = nullptr; // until a series takes it
    QString titleText_;
    QBrush backWall_;
    bool synchronizeQueued_ = false;
    // QChart tracks zooms (isZoomed, zoomReset), not scrolling.
    bool scrolled_ = false;
    bool relabelling_ = false;
    bool logarithmic_ = false;
    Drag drag_ = Drag::None;
    QPoint dragOrigin_;
    QPoint scrollPosition_;
};

// A line series of the chart it is created in: points in ascending order of X, where a point
// goes after every point with the same X. Not drawn itself: the chart draws it.
class TLineSeries : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor SeriesColor READ SeriesColor WRITE SetSeriesColor)
    Q_PROPERTY(bool MarksVisible READ MarksVisible WRITE SetMarksVisible)
    Q_PROPERTY(bool PointerVisible READ PointerVisible WRITE SetPointerVisible)
    Q_PROPERTY(TChartListOrder XValuesOrder READ XValuesOrder WRITE SetXValuesOrder)
    Q_PROPERTY(TVertAxis VertAxis READ VertAxis WRITE SetVertAxis)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)

public:
    enum TChartListOrder { loNone, loAscending };
    Q_ENUM(TChartListOrder)
    enum TVertAxis { aLeftAxis, aRightAxis };
    Q_ENUM(TVertAxis)

    explicit TLineSeries(QWidget* parent = nullptr);

    QColor SeriesColor() const { return seriesColor_; }
    void SetSeriesColor(const QColor& color);
    bool MarksVisible() const { return marksVisible_; }
    void SetMarksVisible(bool visible);
    bool PointerVisible() const { return pointerVisible_; }
    void SetPointerVisible(bool visible);
    TChartListOrder XValuesOrder() const { return xValuesOrder_; }
    void SetXValuesOrder(TChartListOrder order);
    TVertAxis VertAxis() const { return vertAxis_; }
    void SetVertAxis(TVertAxis axis);
    // The series' name in the chart's legend.
    QString Title() const;
    void SetTitle(const QString& title);

    TChart* ParentChart() const;

    // Stages the point where the order of X puts it and returns its position; queues the
    // chart's synchronisation.
    std::int32_t AppendPoint(double x, double y, const QString& label, TColor color);
    std::int32_t Count() const;
    TChartPoint Point(std::int32_t position) const;
    // The point's X and Y, without its colour and label.
    QPointF XY(std::int32_t position) const;
    // The colour a point is drawn in: the series' colour for clDefault, else its own.
    QColor DrawnColor(std::int32_t position) const;
    // Where the chart puts the point, in the chart's coordinates.
    QPointF Position(std::int32_t position) const;
    // Whether the chart draws the line; a hidden line still counts for the ranges.
    void SetLineVisible(bool visible);

    // Merges the staged points into the line that draws them.
    void SynchronizeView();

private:
    // Where a point is until the next merge: in the line, or staged.
    struct TPlace {
        bool Staged;
        qsizetype Index;
    };
    TPlace PlaceOf(std::int32_t position) const;
    // How many of the line's points go before a staged point at x, and how many staged points
    // before a point of the line at x.
    qsizetype LineBefore(double x) const;
    qsizetype StagedBefore(double x) const;

    // The one store of the merged points: the line holds their X and Y, and as its points'
    // configuration the colour of each point not in the series' colour. Outside a chart the
    // series keeps a line of its own, drawn nowhere.
    QLineSeries* line_ = nullptr;
    // The labels that are not empty, by position in the line.
    QHash<qsizetype, QString> labels_;
    // Appends are staged in ascending order and merged when the chart is synchronised, so that a
    // Run into a chart of earlier Runs costs one merge instead of a move per point.
    std::vector<TChartPoint> staged_;
    QColor seriesColor_;
    bool marksVisible_ = false;
    bool pointerVisible_ = false;
    TChartListOrder xValuesOrder_ = loAscending;
    TVertAxis vertAxis_ = aLeftAxis;
};

// The sink of a Run: the step count of the size to the series steps (the window's red one),
// then its cube to cubes (the green one).
void PlotGrowthPoint(TLineSeries& steps, TLineSeries& cubes, const GrowthPoint& point);

} // namespace obst
