#include "Application.h"
#include "AxisScale.h"
#include "Components.h"
#include "ErrorText.h"
#include "Errors.h"
#include "Form.h"
#include "GrowthChart.h"
#include "GrowthPlot.h"
#include "StoreSet.h"
#include "Unit1.h"
#include "WeightGenerator.h"
#include "WindowTesting.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCategoryAxis>
#include <QChart>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRubberBand>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QXYSeries>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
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

// The fields, their labels and Run: what the user needs whole to run anything.
std::vector<QWidget*> ControlsOf(const TForm1& form)
{
    return {form.LabeledEdit1, form.LabeledEdit1->EditLabel(), form.LabeledEdit2, form.LabeledEdit2->EditLabel(),
            form.Button1};
}

// Whether all of widget lies inside the panel that holds it, within its bevel, and inside the form.
bool Whole(const TForm1& form, const QWidget& widget)
{
    const QRect inForm(widget.mapTo(&form, QPoint(0, 0)), widget.size());
    return form.Panel1->contentsRect().contains(widget.geometry()) && form.rect().contains(inForm);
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

    // Turns the wheel over the chart at position, in the view's coordinates: up for delta > 0.
    void Wheel(QPointF position, int delta) const
    {
        QWidget* view = form_->Chart1->viewport();
        QWheelEvent event(position, view->mapToGlobal(position), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &event);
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
    // The screen is large enough: the window opens exactly at its stored place.
    EXPECT_EQ(form.pos(), QPoint(192, 107));
    EXPECT_EQ(form.size(), QSize(686, 613));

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

    for (const auto& [edit, text, caption] :
         {std::tuple{form.LabeledEdit1, "100", "Count n:"}, std::tuple{form.LabeledEdit2, "20", "Randomize:"}}) {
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

// The window's chart alone, as the plot tool draws it: the window's chart as its layout sets it
// up, built amid the window's font, under the parent given, and nothing else of the window.
TEST_F(MainWindow, ChartAloneIsTheWindowsChart)
{
    const TForm1& form = *form_;
    QWidget canvas;
    TChart& chart = TForm1::LoadChart(canvas);
    EXPECT_EQ(chart.parentWidget(), &canvas);
    EXPECT_EQ(canvas.findChildren<QWidget*>(Qt::FindDirectChildrenOnly), QList<QWidget*>{&chart});
    EXPECT_TRUE(canvas.findChildren<QAbstractButton*>().isEmpty());
    EXPECT_TRUE(canvas.findChildren<QLineEdit*>().isEmpty());

    EXPECT_EQ(chart.LegendVisible(), form.Chart1->LegendVisible());
    EXPECT_EQ(chart.TitleText(), form.Chart1->TitleText());
    EXPECT_EQ(chart.BackWallBrushStyle(), form.Chart1->BackWallBrushStyle());
    EXPECT_EQ(chart.BackWallBrushColor(), form.Chart1->BackWallBrushColor());
    EXPECT_EQ(chart.accessibleName(), form.Chart1->accessibleName());
    EXPECT_EQ(chart.chart()->font(), form.Chart1->chart()->font());
    // What the chart makes later, such as a right-hand axis, takes the chart's own font.
    EXPECT_EQ(chart.font().toString().toStdString(), form.Chart1->font().toString().toStdString());
    EXPECT_EQ(chart.BottomAxis()->labelsFont(), form.Chart1->BottomAxis()->labelsFont());
    ASSERT_EQ(chart.SeriesList().size(), 2U);
    for (std::size_t index = 0; index < 2; ++index) {
        const TLineSeries& series = *chart.SeriesList()[index];
        const TLineSeries& window = *form.Chart1->SeriesList()[index];
        EXPECT_EQ(series.objectName(), window.objectName());
        EXPECT_EQ(series.Title(), window.Title());
        EXPECT_EQ(series.SeriesColor(), window.SeriesColor());
        EXPECT_EQ(series.XValuesOrder(), window.XValuesOrder());
    }
}

TEST(LayoutComponent, MissingOrOfAnotherClassIsRefusedAndBuildsNothing)
{
    for (const char* name : {"Chart9", "Button1"}) {
        QWidget parent;
        EXPECT_THROW(LoadComponent<TChart>(QStringLiteral("Unit1"), name, parent), ELayoutError) << name;
        EXPECT_TRUE(parent.children().isEmpty()) << name;
    }
}

// On a screen too small for the stored size the window moves up and shrinks as little as needed
// to be wholly on the screen; the layout follows.
TEST_F(MainWindow, OnASmallScreenTheWholeWindowIsOnTheScreen)
{
    TForm1& form = *form_;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const auto small = std::find_if(screens.begin(), screens.end(),
                                    [](const QScreen* screen) { return screen->name() == "small"; });
    ASSERT_NE(small, screens.end());
    const QRect available = (*small)->availableGeometry();
    ASSERT_EQ(available.size(), QSize(1024, 600));
    form.SetLeft(available.left() + 192);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    EXPECT_EQ(form.screen(), *small);
    EXPECT_TRUE(available.contains(form.frameGeometry())) << form.frameGeometry().bottom();
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(available.left() + 192, 0));
    EXPECT_EQ(form.frameGeometry().height(), 600);
    EXPECT_EQ(form.width(), 686);
    EXPECT_EQ(form.Panel1->geometry(), QRect(0, form.height() - 61, 686, 61));
    for (const QWidget* control : ControlsOf(form)) {
        EXPECT_TRUE(Whole(form, *control)) << control->objectName().toStdString();
    }
}

// The window cannot be made so small that a field, a label or Run is cut.
TEST_F(MainWindow, MinimumSizeKeepsTheFieldsAndRunWhole)
{
    TForm1& form = *form_;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.resize(1, 1);
    QTest::qWait(0);
    EXPECT_EQ(form.size(), form.minimumSize());
    EXPECT_GT(form.Chart1->chart()->plotArea().height(), 100);
    for (const QWidget* control : ControlsOf(form)) {
        EXPECT_TRUE(Whole(form, *control)) << control->objectName().toStdString();
    }
}

TEST(FormPlacement, FrameKeepsItsPlaceWhereItFitsElseMovesThenShrinks)
{
    const QSize minimum(662, 265);
    struct Case {
        QRect frame;
        QRect available;
        QRect fitted;
    };
    for (const auto& [frame, available, fitted] : {
             Case{{192, 107, 688, 638}, {0, 0, 1280, 1024}, {192, 107, 688, 638}},
             Case{{192, 107, 688, 638}, {0, 0, 1024, 600}, {192, 0, 688, 600}},
             Case{{192, 300, 688, 400}, {0, 0, 1024, 600}, {192, 200, 688, 400}},
             Case{{-50, -30, 688, 400}, {0, 0, 1024, 600}, {0, 0, 688, 400}},
             Case{{500, 100, 1100, 400}, {0, 0, 1024, 600}, {0, 100, 1024, 400}},
             // A panel along the top, and a second screen beside the first.
             Case{{192, 107, 688, 638}, {0, 30, 1024, 570}, {192, 30, 688, 570}},
             Case{{192, 107, 688, 638}, {1280, 0, 1024, 600}, {1280, 0, 688, 600}},
             // Smaller than the least size: that size, its caption on the screen.
             Case{{192, 107, 688, 638}, {0, 0, 640, 200}, {0, 0, 662, 265}},
         }) {
        EXPECT_EQ(FitWithin(frame, available, minimum), fitted) << frame.y() << " in " << available.width();
    }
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

    // Enter in a field starts nothing; Enter on the focused button runs the defaults, the
    // keypad's Enter as well as the main one.
    QTest::keyClick(form.LabeledEdit1, Qt::Key_Return);
    EXPECT_EQ(form.Series1->Count(), 0);
    QTest::keyClick(form.Button1, Qt::Key_Return);
    EXPECT_EQ(form.Series1->Count(), 100);
    EXPECT_EQ(form.Series2->Point(99).Y, 1'000'000);
    QTest::keyClick(form.Button1, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form.Series1->Count(), 200);
    // Enter with another modifier is not a press.
    QTest::keyClick(form.Button1, Qt::Key_Enter, Qt::KeypadModifier | Qt::ControlModifier);
    EXPECT_EQ(form.Series1->Count(), 200);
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
        // A pasted NUL: the message keeps the whole text and shows the NUL as a character that
        // cannot be shown.
        {QStringLiteral("12") + QChar(0) + QStringLiteral("3"), "20",
         QStringLiteral("'12") + QChar(0xFFFD) + QStringLiteral("3' is not a valid integer value.")},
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

// The box's font draws every character of the text a NUL is shown with: no empty rectangle.
TEST(ErrorBox, FontDrawsTheTextOfANul)
{
    const std::string text = ErrorDisplayText(std::string("'12\0"
                                                          "3' is not a valid integer value",
                                                          35));
    QMessageBox box(QMessageBox::Critical, TApplication::Instance().Title(), QString::fromStdString(text));
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    for (const char32_t character : label->text().toUcs4()) {
        EXPECT_TRUE(label->fontMetrics().inFontUcs4(character)) << std::hex << static_cast<std::uint32_t>(character);
    }
}

// A screen reader names each field by its label and the button by its caption, and reads what
// the chart shows, kept current as Runs add points.
TEST_F(MainWindow, AssistiveTechnologyReadsNamesAndWhatTheChartShows)
{
    TForm1& form = *form_;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (const auto& [edit, caption] :
         {std::pair{form.LabeledEdit1, "Count n:"}, std::pair{form.LabeledEdit2, "Randomize:"}}) {
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(edit);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->role(), QAccessible::EditableText);
        EXPECT_EQ(field->text(QAccessible::Name), caption);
        const auto labels = field->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1) << caption;
        EXPECT_EQ(labels.front().first->object(), edit->EditLabel());
    }
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(form.Button1);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), "Run");

    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(form.Chart1);
    EXPECT_EQ(chart->text(QAccessible::Name), "Growth chart");
    EXPECT_EQ(chart->text(QAccessible::Description),
              "Candidate roots evaluated per size, 0 points; n cubed, 0 points.");
    SetSeriesCounts("100", "20");
    PressRunAndAnswerBoxes(form);
    QTest::qWait(0);
    EXPECT_EQ(chart->text(QAccessible::Description),
              "Candidate roots evaluated per size, 100 points; n cubed, 100 points.");
    SetSeriesCounts("1", "20");
    PressRunAndAnswerBoxes(form);
    QTest::qWait(0);
    EXPECT_EQ(chart->text(QAccessible::Description),
              "Candidate roots evaluated per size, 101 points; n cubed, 101 points.");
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
    const auto wheel = [&](int delta) { Wheel(pointer, delta); };
    const QPointF valueBefore = chart->mapToValue(pointer);
    const double spanBefore = form.Chart1->BottomAxis()->max() - form.Chart1->BottomAxis()->min();

    wheel(120);
    const QPointF valueAfter = chart->mapToValue(pointer);
    EXPECT_NEAR(valueAfter.x(), valueBefore.x(), spanBefore * 1e-3);
    EXPECT_NEAR(valueAfter.y(), valueBefore.y(), 1'000'000 * 1e-3);
    EXPECT_NEAR(form.Chart1->BottomAxis()->max() - form.Chart1->BottomAxis()->min(), spanBefore / 1.25,
                1e-6 * spanBefore);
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

// Zooming out stops while every label is a whole number the axis shows exactly and fits beside
// the others, so that the plot keeps its width.
TEST_F(MainWindow, WheelZoomsOutOnlyWhileLabelsStayExactAndFit)
{
    TForm1& form = *form_;
    ASSERT_NO_FATAL_FAILURE(ShowAfterADefaultRun());
    QChart* chart = form.Chart1->chart();
    const QRectF area = chart->plotArea();
    for (int step = 0; step < 300; ++step) {
        Wheel(area.center(), -120);
    }
    QTest::qWait(0);
    EXPECT_GT(form.Chart1->BottomAxis()->max() - form.Chart1->BottomAxis()->min(), 1e6);
    for (QCategoryAxis* axis : {form.Chart1->BottomAxis(), form.Chart1->LeftAxis()}) {
        const QFontMetrics metrics(axis->labelsFont());
        const QStringList labels = axis->categoriesLabels();
        EXPECT_GE(labels.size(), 2);
        for (const QString& label : labels) {
            const double value = axis->endValue(label);
            EXPECT_LE(std::fabs(value), LargestExactValue) << label.toStdString();
            EXPECT_EQ(QString(label).remove(QLatin1Char(',')), QString::number(value, 'f', 0));
            EXPECT_LT(metrics.horizontalAdvance(label), 80) << label.toStdString();
        }
    }
    EXPECT_GT(chart->plotArea().width(), area.width() * 0.9);
}

// Labels are laid out for the plot's width once the labels of the other axis have changed it:
// narrow labels after a reset from a zoom out widen the plot, which then holds one label more.
TEST_F(MainWindow, AfterAResetTheLabelsAreThoseOfThePlotsWidth)
{
    TForm1& form = *form_;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Sizes 1 ... 130 get labels 20 apart on a plot with room for 8, 50 apart with room for 7.
    SetSeriesCounts("130", "20");
    PressRunAndAnswerBoxes(form);
    QTest::qWait(0);
    QChart* chart = form.Chart1->chart();
    // The plot just wider than a whole number of label spacings.
    const int automaticWidth = static_cast<int>(chart->plotArea().width());
    form.resize(form.width() + 80 - automaticWidth % 80 + 2, form.height());
    QTest::qWait(0);
    const int wide = static_cast<int>(chart->plotArea().width());

    // Out around the top left corner: the left axis goes below 0, its labels widen by the sign.
    for (int step = 0; step < 100; ++step) {
        Wheel(chart->plotArea().topLeft(), -120);
    }
    QTest::qWait(0);
    const int narrow = static_cast<int>(chart->plotArea().width());
    ASSERT_LT(narrow / 80, wide / 80);

    const QRect area = chart->plotArea().toRect();
    QTest::mousePress(form.Chart1->viewport(), Qt::LeftButton, {}, area.center());
    QTest::mouseRelease(form.Chart1->viewport(), Qt::LeftButton, {}, area.topLeft() + QPoint(5, 5));
    QTest::qWait(0);
    ASSERT_FALSE(form.Chart1->Zoomed());
    ASSERT_EQ(static_cast<int>(chart->plotArea().width()), wide);
    QCategoryAxis* bottom = form.Chart1->BottomAxis();
    QVector<double> values;
    for (const QString& label : bottom->categoriesLabels()) {
        values.append(bottom->endValue(label));
    }
    EXPECT_EQ(values, AxisTicks(bottom->min(), bottom->max(), wide / 80));
}

// Over the labels, the wheel zooms around the nearest point of the plot: the edge beside the
// labels keeps its value, so the plot keeps the data there.
TEST_F(MainWindow, WheelOverTheLabelsZoomsAroundTheNearestEdgeOfThePlot)
{
    TForm1& form = *form_;
    ASSERT_NO_FATAL_FAILURE(ShowAfterADefaultRun());
    const QRectF area = form.Chart1->chart()->plotArea();
    struct Case {
        QPointF pointer;
        QCategoryAxis* axis;
    };
    for (const auto& [pointer, axis] : {Case{{area.left() - 20, area.center().y()}, form.Chart1->BottomAxis()},
                                        Case{{area.center().x(), area.bottom() + 10}, form.Chart1->LeftAxis()}}) {
        form.Chart1->ResetZoom();
        const double minimum = axis->min();
        const double maximum = axis->max();
        for (int step = 0; step < 10; ++step) {
            Wheel(pointer, 120);
        }
        EXPECT_NEAR(axis->min(), minimum, (maximum - minimum) * 1e-9);
        EXPECT_LT(axis->max(), minimum + (maximum - minimum) / 5);
    }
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

// Read staged or merged into the line, a point keeps its place, colour and label; the line
// draws each point in its colour.
TEST(LineSeries, PointsKeepColourAndLabelThroughTheMerges)
{
    TChart chart;
    auto* series = new TLineSeries(&chart);
    series->SetSeriesColor(QColor(255, 0, 0));
    struct Append {
        double x;
        TColor color;
        const char* label;
        std::int32_t position;
    };
    // 1, below the staged 2, merges it; 0.5, below the staged 3, merges 1 and 3 past it.
    for (const auto& [x, color, label, position] :
         {Append{2, 0x00008000, "b", 0}, Append{1, clDefault, "", 0}, Append{3, 0x00FF0000, "c", 2},
          Append{0.5, clDefault, "a", 0}, Append{2, clDefault, "", 3}}) {
        EXPECT_EQ(series->AppendPoint(x, 0, QString::fromLatin1(label), color), position) << "x " << x;
    }
    struct Expected {
        double x;
        TColor color;
        QColor drawn;
        QString label;
    };
    const std::vector<Expected> expected = {{0.5, clDefault, QColor(255, 0, 0), "a"},
                                            {1, clDefault, QColor(255, 0, 0), ""},
                                            {2, 0x00008000, QColor(0, 128, 0), "b"},
                                            {2, clDefault, QColor(255, 0, 0), ""},
                                            {3, 0x00FF0000, QColor(0, 0, 255), "c"}};
    const auto* line = qobject_cast<QXYSeries*>(chart.chart()->series().front());
    for (const bool merged : {false, true}) {
        if (merged) {
            chart.Synchronize();
            ASSERT_EQ(line->count(), 5);
        }
        ASSERT_EQ(series->Count(), 5);
        for (std::int32_t position = 0; position < 5; ++position) {
            const Expected& point = expected[static_cast<std::size_t>(position)];
            const TChartPoint read = series->Point(position);
            EXPECT_EQ(read.X, point.x) << position << (merged ? " merged" : " staged");
            EXPECT_EQ(read.Color, point.color) << position << (merged ? " merged" : " staged");
            EXPECT_EQ(read.Label, point.label) << position << (merged ? " merged" : " staged");
            EXPECT_EQ(series->DrawnColor(position), point.drawn) << position << (merged ? " merged" : " staged");
            if (merged) {
                const QVariant drawn = line->pointConfiguration(position).value(QXYSeries::PointConfiguration::Color);
                EXPECT_EQ(drawn.isValid() ? drawn.value<QColor>() : line->color(), point.drawn) << position;
            }
        }
    }
    EXPECT_THROW(series->Point(5), std::out_of_range);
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
