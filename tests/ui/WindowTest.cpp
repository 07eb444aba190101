#include "Application.h"
#include "Components.h"
#include "Errors.h"
#include "GrowthChart.h"
#include "GrowthPlot.h"
#include "StoreSet.h"
#include "WindowTesting.h"
#include "Unit1.h"
#include "WeightGenerator.h"

#include <QCategoryAxis>
#include <QChart>
#include <QPointer>
#include <QRubberBand>
#include <QScreen>
#include <QSet>
#include <QWheelEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace obst {
namespace {

struct ShownBox {
    QString title;
    QString text; // as the user reads it, without the zero-width spaces that let it wrap
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QRect geometry;
};

// Runs the action and records every message box it opens, answering each with OK.
template <class Action>
std::vector<ShownBox> AnswerBoxesWhile(Action action)
{
    std::vector<ShownBox> boxes;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes.push_back({box->windowTitle(), box->text().remove(QChar(0x200B)), box->icon(), box->standardButtons(),
                             box->frameGeometry()});
            box->button(QMessageBox::Ok)->click();
        }
    });
    watcher.start();
    action();
    watcher.stop();
    return boxes;
}

std::vector<ShownBox> PressRunAndAnswerBoxes(TForm1& form)
{
    return AnswerBoxesWhile([&form] { form.Button1->click(); });
}

std::vector<std::pair<double, double>> PointsOf(const TLineSeries& series)
{
    std::vector<std::pair<double, double>> points;
    for (std::int32_t position = 0; position < series.Count(); ++position) {
        points.emplace_back(series.Point(position).X, series.Point(position).Y);
    }
    return points;
}

class MainWindow : public ::testing::Test {
protected:
    // The window on screen with the lines of a Run of the defaults drawn.
    void ShowAfterADefaultRun()
    {
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        SetSeriesCounts("100", "20");
        PressRunAndAnswerBoxes(*form_);
        QTest::qWait(0);
    }

    void SetSeriesCounts(const QString& count, const QString& weightBound)
    {
        form_->LabeledEdit1->setText(count);
        form_->LabeledEdit2->setText(weightBound);
    }

    std::unique_ptr<TForm1> form_ = std::make_unique<TForm1>();
};

TEST_F(MainWindow, LayoutGivesTheComponentsTheirPlacesAndTexts)
{
    TForm1& form = *form_;
    EXPECT_EQ(form.objectName(), "Form1");
    EXPECT_EQ(form.windowTitle(), "Form1");
    EXPECT_EQ(form.pos(), QPoint(192, 107));
    EXPECT_EQ(form.size(), QSize(686, 613));
    EXPECT_EQ(form.font().pointSize(), 8);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    struct Placement {
        QWidget* widget;
        QRect geometry;
    };
    for (const auto& [widget, geometry] : {
             Placement{form.Panel1, {0, 552, 686, 61}},
             Placement{form.Panel2, {0, 0, 686, 552}},
             Placement{form.Chart1, {QPoint(1, 1), WindowChartSize}}, // the plot tool's default size
             Placement{form.Button1, {576, 20, 75, 25}},
             Placement{form.LabeledEdit1, {32, 24, 121, 21}},
             Placement{form.LabeledEdit2, {312, 24, 121, 21}},
         }) {
        EXPECT_EQ(widget->geometry(), geometry) << widget->objectName().toStdString();
    }
    EXPECT_EQ(form.Button1->parentWidget(), form.Panel1);
    EXPECT_EQ(form.Chart1->parentWidget(), form.Panel2);
    EXPECT_EQ(form.Button1->text(), "Run");
    EXPECT_FALSE(form.Button1->isDefault());
    EXPECT_FALSE(form.Button1->autoDefault());

    for (const auto& [edit, text, caption] : {std::tuple{form.LabeledEdit1, "100", "Count n:"},
                                              std::tuple{form.LabeledEdit2, "20", "Randomize:"}}) {
        EXPECT_EQ(edit->text(), text);
        EXPECT_EQ(edit->EditLabelCaption(), caption);
        const QLabel* label = edit->EditLabel();
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->x(), edit->x());
        EXPECT_EQ(label->geometry().bottom() + 1 + TLabeledEdit::LabelSpacing, edit->y());
        EXPECT_EQ(edit->validator(), nullptr);
    }

    EXPECT_FALSE(form.Chart1->LegendVisible());
    EXPECT_EQ(form.Chart1->TitleText(), "");
    EXPECT_EQ(form.Chart1->BackWallBrushStyle(), Qt::NoBrush);
    EXPECT_EQ(form.Series1->SeriesColor(), QColor(255, 0, 0));
    EXPECT_EQ(form.Series2->SeriesColor(), QColor(0, 128, 0));
    EXPECT_EQ(form.Chart1->SeriesList(), (std::vector<TLineSeries*>{form.Series1, form.Series2}));
    for (const TLineSeries* series : {form.Series1, form.Series2}) {
        EXPECT_FALSE(series->MarksVisible());
        EXPECT_FALSE(series->PointerVisible());
        EXPECT_EQ(series->XValuesOrder(), TLineSeries::loAscending);
        EXPECT_EQ(series->Count(), 0);
    }

    // Resizing keeps the button panel 61 pixels high along the bottom.
    form.resize(900, 700);
    QTest::qWait(0);
    EXPECT_EQ(form.Panel1->geometry(), QRect(0, 639, 900, 61));
    EXPECT_EQ(form.Panel2->geometry(), QRect(0, 0, 900, 639));
}

TEST_F(MainWindow, FocusStartsOnRunAndTabCyclesThroughTheFields)
{
    TForm1& form = *form_;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.Button1);

    for (QWidget* next : {static_cast<QWidget*>(form.LabeledEdit1), static_cast<QWidget*>(form.LabeledEdit2),
                          static_cast<QWidget*>(form.Button1)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }

    // Enter in a field starts nothing; Enter on the focused button runs the defaults.
    QTest::keyClick(form.LabeledEdit1, Qt::Key_Return);
    EXPECT_EQ(form.Series1->Count(), 0);
    QTest::keyClick(form.Button1, Qt::Key_Return);
    EXPECT_EQ(form.Series1->Count(), 100);
    EXPECT_EQ(form.Series2->Point(99).Y, 1'000'000);
}

TEST_F(MainWindow, RefusedFieldsShowOneBoxAndChangeNothing)
{
    struct Case {
        QString count;
        QString weightBound;
        QString message;
    };
    const QString longText(300, QLatin1Char('7'));
    const std::vector<Case> cases = {
        {"", "20", "'' is not a valid integer value."},
        {"abc", "xyz", "'abc' is not a valid integer value."},
        {"10", "2.5", "'2.5' is not a valid integer value."},
        {"12 ", "20", "'12 ' is not a valid integer value."},
        {"1000", "20", "Count 1000 is larger than 999, the largest size the tables hold."},
        // A pasted NUL: the message keeps the whole text and shows the NUL as its symbol.
        {QStringLiteral("12") + QChar(0) + QStringLiteral("3"), "20",
         QStringLiteral("'12") + QChar(0x2400) + QStringLiteral("3' is not a valid integer value.")},
        // A text longer than a line: the box wraps it and stays within the screen.
        {longText, "20", "'" + longText + "' is not a valid integer value."},
    };
    SetSeriesCounts("3", "20");
    PressRunAndAnswerBoxes(*form_);
    const auto storesBefore = reference::CopyOfProductStores();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        SetSeriesCounts(c.count, c.weightBound);
        WeightGenerator = 4711;

        const std::vector<ShownBox> boxes = PressRunAndAnswerBoxes(*form_);

        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, TApplication::Instance().Title());
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok);
        EXPECT_TRUE(form_->screen()->availableGeometry().contains(boxes[0].geometry)) << boxes[0].geometry.width();
        EXPECT_EQ(WeightGenerator, 4711u);
        EXPECT_EQ(form_->Series1->Count(), 3);
        EXPECT_EQ(form_->Series2->Count(), 3);
        EXPECT_EQ(form_->LabeledEdit1->text(), c.count);
        EXPECT_EQ(form_->LabeledEdit2->text(), c.weightBound);
        EXPECT_EQ(reference::FirstDifferenceFromProduct(*storesBefore), "");
    }
}

TEST_F(MainWindow, RunsAccumulateAndEqualSizesSitTogether)
{
    for (const char* emptyCount : {"0", "-3"}) {
        SetSeriesCounts(emptyCount, "20");
        EXPECT_TRUE(PressRunAndAnswerBoxes(*form_).empty());
        EXPECT_EQ(form_->Series1->Count(), 0);
    }

    SetSeriesCounts("3", "20");
    PressRunAndAnswerBoxes(*form_);
    EXPECT_EQ(PointsOf(*form_->Series1), (std::vector<std::pair<double, double>>{{1, 1}, {2, 4}, {3, 10}}));
    EXPECT_EQ(PointsOf(*form_->Series2), (std::vector<std::pair<double, double>>{{1, 1}, {2, 8}, {3, 27}}));

    SetSeriesCounts("$2", "7");
    PressRunAndAnswerBoxes(*form_);
    EXPECT_EQ(PointsOf(*form_->Series1),
              (std::vector<std::pair<double, double>>{{1, 1}, {1, 1}, {2, 4}, {2, 4}, {3, 10}}));
    EXPECT_EQ(PointsOf(*form_->Series2),
              (std::vector<std::pair<double, double>>{{1, 1}, {1, 1}, {2, 8}, {2, 8}, {3, 27}}));
    for (std::int32_t position = 0; position < 5; ++position) {
        EXPECT_EQ(form_->Series1->DrawnColor(position), QColor(255, 0, 0));
        EXPECT_EQ(form_->Series2->DrawnColor(position), QColor(0, 128, 0));
    }
}

TEST_F(MainWindow, RunPaintsTheChartOnceAfterItEnds)
{
    TForm1& form = *form_;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(50);

    const support::PaintCounter counter(form.Chart1->viewport());

    SetSeriesCounts("50", "20");
    PressRunAndAnswerBoxes(form);
    EXPECT_EQ(form.Series1->Count(), 50);
    EXPECT_EQ(counter.Paints(), 0) << "nothing paints while the Run lasts";

    QTest::qWait(100);
    EXPECT_EQ(counter.Paints(), 1);
    // The axes follow the data: sizes 1 ... 50, values 1 ... 50 cubed.
    EXPECT_EQ(form.Chart1->BottomAxis()->min(), 1);
    EXPECT_EQ(form.Chart1->BottomAxis()->max(), 50);
    EXPECT_EQ(form.Chart1->LeftAxis()->min(), 1);
    EXPECT_EQ(form.Chart1->LeftAxis()->max(), 125'000);
    EXPECT_TRUE(form.Chart1->LeftAxis()->categoriesLabels().contains("100,000"));
}

// Labels are rebuilt only when they change, so each change of range must still reach them.
TEST_F(MainWindow, AxisLabelsFollowEveryChangeOfRange)
{
    TForm1& form = *form_;
    const auto labelsOf = [](QCategoryAxis* axis) {
        std::vector<std::pair<QString, double>> labels;
        for (const QString& label : axis->categoriesLabels()) {
            labels.emplace_back(label, axis->endValue(label));
        }
        return labels;
    };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const auto expectLabelsWithinRange = [&labelsOf](QCategoryAxis* axis) {
        const auto labels = labelsOf(axis);
        ASSERT_GE(labels.size(), 2u);
        EXPECT_EQ(axis->startValue(), axis->min());
        for (const auto& [label, value] : labels) {
            EXPECT_GE(value, axis->min()) << label.toStdString();
            EXPECT_LE(value, axis->max()) << label.toStdString();
        }
    };

    SetSeriesCounts("50", "20");
    PressRunAndAnswerBoxes(form);
    QTest::qWait(0);
    const auto smallRunLabels = labelsOf(form.Chart1->LeftAxis());

    SetSeriesCounts("200", "20");
    PressRunAndAnswerBoxes(form);
    QTest::qWait(0);
    const auto largeRunLabels = labelsOf(form.Chart1->LeftAxis());
    EXPECT_NE(largeRunLabels, smallRunLabels);
    expectLabelsWithinRange(form.Chart1->LeftAxis());
    expectLabelsWithinRange(form.Chart1->BottomAxis());

    form.Chart1->ZoomAround(QRectF(form.Chart1->viewport()->rect()).center(), 8);
    QTest::qWait(0);
    EXPECT_NE(labelsOf(form.Chart1->LeftAxis()), largeRunLabels);
    expectLabelsWithinRange(form.Chart1->LeftAxis());
    expectLabelsWithinRange(form.Chart1->BottomAxis());

    // A scroll keeps the span, and so the number of labels, and moves every one of them.
    form.Chart1->chart()->scroll(form.Chart1->chart()->plotArea().width() / 3, 0);
    QTest::qWait(0);
    expectLabelsWithinRange(form.Chart1->BottomAxis());

    form.Chart1->ResetZoom();
    QTest::qWait(0);
    EXPECT_EQ(labelsOf(form.Chart1->LeftAxis()), largeRunLabels);
}

TEST_F(MainWindow, SingleSizeGivesAxesAroundItsPoint)
{
    SetSeriesCounts("1", "20");
    PressRunAndAnswerBoxes(*form_);
    QTest::qWait(0);
    EXPECT_EQ(form_->Chart1->BottomAxis()->min(), 0);
    EXPECT_EQ(form_->Chart1->BottomAxis()->max(), 2);
    EXPECT_EQ(form_->Chart1->LeftAxis()->min(), 0);
    EXPECT_EQ(form_->Chart1->LeftAxis()->max(), 2);
}

TEST_F(MainWindow, DragDownRightZoomsAndDragUpLeftRestoresTheAutomaticRanges)
{
    TForm1& form = *form_;
    ASSERT_NO_FATAL_FAILURE(ShowAfterADefaultRun());
    QWidget* plot = form.Chart1->viewport();
    const QRect area = form.Chart1->chart()->plotArea().toRect();

    QTest::mousePress(plot, Qt::LeftButton, {}, area.center());
    QTest::mouseRelease(plot, Qt::LeftButton, {}, area.bottomRight() - QPoint(10, 10));
    EXPECT_GT(form.Chart1->BottomAxis()->min(), 40);
    EXPECT_LT(form.Chart1->LeftAxis()->max(), 1'000'000);

    // A zoomed chart keeps its ranges when a Run adds points.
    const double zoomedMinimum = form.Chart1->BottomAxis()->min();
    PressRunAndAnswerBoxes(form);
    QTest::qWait(0);
    EXPECT_EQ(form.Chart1->BottomAxis()->min(), zoomedMinimum);

    QTest::mousePress(plot, Qt::LeftButton, {}, area.center());
    QTest::mouseRelease(plot, Qt::LeftButton, {}, area.topLeft() + QPoint(5, 5));
    EXPECT_EQ(form.Chart1->BottomAxis()->min(), 1);
    EXPECT_EQ(form.Chart1->BottomAxis()->max(), 100);
    EXPECT_EQ(form.Chart1->LeftAxis()->max(), 1'000'000);
    EXPECT_FALSE(form.Chart1->Zoomed());
}

// The error box takes the mouse: a zoom dragged when it opens ends without zooming and without
// leaving its rectangle on the chart, as if the button had been released outside.
TEST_F(MainWindow, ErrorBoxCancelsADragOnTheChart)
{
    TForm1& form = *form_;
    ASSERT_NO_FATAL_FAILURE(ShowAfterADefaultRun());
    QWidget* plot = form.Chart1->viewport();
    const QRect area = form.Chart1->chart()->plotArea().toRect();
    const auto bandShown = [&] {
        const QList<QRubberBand*> bands = form.Chart1->findChildren<QRubberBand*>();
        return std::any_of(bands.begin(), bands.end(), [](const QRubberBand* band) { return band->isVisible(); });
    };

    QTest::mousePress(plot, Qt::LeftButton, {}, area.center());
    QTest::mouseMove(plot, area.bottomRight() - QPoint(10, 10));
    ASSERT_TRUE(bandShown());
    SetSeriesCounts("abc", "20");
    ASSERT_EQ(PressRunAndAnswerBoxes(form).size(), 1u);
    EXPECT_FALSE(bandShown());
    QTest::mouseRelease(plot, Qt::LeftButton, {}, area.bottomRight() - QPoint(10, 10));

    EXPECT_FALSE(bandShown());
    EXPECT_FALSE(form.Chart1->Zoomed());
    EXPECT_EQ(form.Chart1->BottomAxis()->min(), 1);
    EXPECT_EQ(form.Chart1->BottomAxis()->max(), 100);
}

// Deletes its partner when the error display cancels, as the chart deletes its zoom rectangle.
class DeletesPartnerOnCancel : public QWidget {
public:
    using QWidget::QWidget;

    QPointer<QWidget> partner;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == CancelModeEvent) {
            delete partner.data();
        }
        return QWidget::event(event);
    }
};

// Whichever of the two the display reaches first deletes the other, which must then never be
// reached: in either order, exactly one survives (and AddressSanitizer sees no use after free).
TEST(ErrorDisplay, ReachesNoWidgetThatAnEarlierOneDeleted)
{
    QWidget owner;
    auto* first = new DeletesPartnerOnCancel(&owner);
    auto* second = new DeletesPartnerOnCancel(&owner);
    first->partner = second;
    second->partner = first;
    const QPointer<QWidget> firstAlive(first);
    const QPointer<QWidget> secondAlive(second);

    const std::vector<ShownBox> boxes = AnswerBoxesWhile(
        [] { TApplication::Instance().HandleException(std::make_exception_ptr(EError("Refused"))); });

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().text, QStringLiteral("Refused."));
    EXPECT_NE(firstAlive.isNull(), secondAlive.isNull());
}

// The wheel zooms around the pointer: the value under it stays under it. Zooming in stops while
// the axis labels still differ.
TEST_F(MainWindow, WheelZoomsAroundThePointerUntilLabelsWouldMerge)
{
    TForm1& form = *form_;
    ASSERT_NO_FATAL_FAILURE(ShowAfterADefaultRun());
    QChart* chart = form.Chart1->chart();
    const QRectF area = chart->plotArea();
    const QPointF pointer(area.left() + area.width() * 0.8, area.top() + area.height() * 0.3);
    const auto wheel = [&](int delta) {
        QWheelEvent event(pointer, form.Chart1->viewport()->mapToGlobal(pointer), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(form.Chart1->viewport(), &event);
    };
    const QPointF valueBefore = chart->mapToValue(pointer);
    const double spanBefore = form.Chart1->BottomAxis()->max() - form.Chart1->BottomAxis()->min();

    wheel(120);
    const QPointF valueAfter = chart->mapToValue(pointer);
    EXPECT_NEAR(valueAfter.x(), valueBefore.x(), spanBefore * 1e-3);
    EXPECT_NEAR(valueAfter.y(), valueBefore.y(), 1'000'000 * 1e-3);
    EXPECT_NEAR(form.Chart1->BottomAxis()->max() - form.Chart1->BottomAxis()->min(), spanBefore / 1.25, 1e-6 * spanBefore);
    EXPECT_TRUE(form.Chart1->Zoomed());

    for (int step = 0; step < 200; ++step) {
        wheel(120);
    }
    QTest::qWait(0);
    for (QCategoryAxis* axis : {form.Chart1->BottomAxis(), form.Chart1->LeftAxis()}) {
        const QStringList labels = axis->categoriesLabels();
        EXPECT_GE(labels.size(), 2);
        EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size()) << labels.join(' ').toStdString();
    }
    EXPECT_NEAR(chart->mapToValue(pointer).x(), valueBefore.x(), 0.01);

    wheel(-120);
    EXPECT_GT(form.Chart1->BottomAxis()->max() - form.Chart1->BottomAxis()->min(), 0);
}

TEST(LineSeries, PlacesPointsByXAfterEqualOnesAndReportsThePosition)
{
    TLineSeries series;
    struct Append {
        double x;
        std::int32_t position;
    };
    for (const auto& [x, position] : {Append{2, 0}, Append{5, 1}, Append{5, 2}, Append{1, 0}, Append{5, 4},
                                      Append{3, 2}, Append{0.5, 0}, Append{9, 7}}) {
        EXPECT_EQ(series.AppendPoint(x, position, QString(), clDefault), position) << "x " << x;
    }
    std::vector<double> xs;
    for (std::int32_t position = 0; position < series.Count(); ++position) {
        xs.push_back(series.Point(position).X);
    }
    EXPECT_EQ(xs, (std::vector<double>{0.5, 1, 2, 3, 5, 5, 5, 9}));
    // Points of equal X keep the order in which they came: their Y tells it.
    EXPECT_EQ(series.Point(4).Y, 1);
    EXPECT_EQ(series.Point(5).Y, 2);
    EXPECT_EQ(series.Point(6).Y, 4);

    TLineSeries unordered;
    unordered.SetXValuesOrder(TLineSeries::loNone);
    EXPECT_EQ(unordered.AppendPoint(3, 0, QString(), clDefault), 0);
    EXPECT_EQ(unordered.AppendPoint(1, 0, QString(), clDefault), 1);
}

// The label sits beside its field, in the field's parent, and goes with the field; a field
// without a parent keeps its label inside, never a window of its own.
TEST(LabeledEdit, LabelGoesWithTheField)
{
    auto* alone = new TLabeledEdit;
    alone->SetEditLabelCaption("Count n:");
    alone->show();
    EXPECT_FALSE(alone->EditLabel()->isWindow());
    EXPECT_FALSE(alone->EditLabel()->isVisible());
    const QPointer<QLabel> aloneLabel = alone->EditLabel();
    delete alone;
    EXPECT_TRUE(aloneLabel.isNull());

    QWidget panel;
    auto* edit = new TLabeledEdit(&panel);
    const QPointer<QLabel> label = edit->EditLabel();
    EXPECT_EQ(label->parentWidget(), &panel);
    delete edit;
    EXPECT_TRUE(label.isNull());
}

TEST(LineSeries, DefaultColourMeansTheSeriesColour)
{
    TLineSeries series;
    series.SetSeriesColor(QColor(255, 0, 0));
    series.AppendPoint(1, 1, QString(), clDefault);
    series.AppendPoint(2, 1, QString(), 0x00008000); // green, as 0x00BBGGRR
    EXPECT_EQ(series.DrawnColor(0), QColor(255, 0, 0));
    EXPECT_EQ(series.DrawnColor(1), QColor(0, 128, 0));
}

TEST(Application, TitleComesFromTheExecutableName)
{
    EXPECT_EQ(TApplication::TitleFromExecutable("C:/TOOLS/CALC.V2.EXE"), "Calc");
    EXPECT_EQ(TApplication::TitleFromExecutable("/usr/bin/obst-growth"), "obst-growth");
    EXPECT_EQ(TApplication::TitleFromExecutable("/opt/My.App"), "My");
    EXPECT_EQ(TApplication::TitleFromExecutable("/opt/.hidden"), "");
}

} // namespace
} // namespace obst
