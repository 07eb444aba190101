/*
 * Connects the stored layout to the experiment: the constructor loads the layout and looks up its
 * components by name, and the button handler turns the two edit texts into numbers and plots each
 * reported point on the two series.
 */
#include "Unit1.h"

#include "Components.h"
#include "Experiment.h"
#include "GrowthChart.h"
#include "TextToInteger.h"

namespace obst {

namespace {

const QString Layout = QStringLiteral("Unit1");

} // namespace

TForm1::TForm1(QWidget* parent) : TForm(parent)
{
    LoadLayout(Layout);
    // The lookups search this form, so they must follow LoadLayout.
    Button1 = FindComponent<TButton>(*this, "Button1");
    Panel1 = FindComponent<TPanel>(*this, "Panel1");
    Panel2 = FindComponent<TPanel>(*this, "Panel2");
    Chart1 = FindComponent<TChart>(*this, "Chart1");
    LabeledEdit1 = FindComponent<TLabeledEdit>(*this, "LabeledEdit1");
    LabeledEdit2 = FindComponent<TLabeledEdit>(*this, "LabeledEdit2");
    Series1 = FindComponent<TLineSeries>(*this, "Series1");
    Series2 = FindComponent<TLineSeries>(*this, "Series2");
    // A lookup by name does not show which chart owns a series, so that is checked here.
    if (Series1->ParentChart() != Chart1 || Series2->ParentChart() != Chart1) {
        throw ELayoutError("The layout Unit1 puts Series1 or Series2 outside Chart1");
    }
}

TChart& TForm1::LoadChart(QWidget& parent)
{
    return LoadComponent<TChart>(Layout, "Chart1", parent);
}

void TForm1::Button1Click(QObject* /*sender*/)
{
    // Both texts are converted before the run starts, so an invalid one throws before any point is
    // plotted.
    const std::int32_t count = TextToInteger(LabeledEdit1->text().toStdString());
    const std::int32_t weightBound = TextToInteger(LabeledEdit2->text().toStdString());
    RunExperiment(count, weightBound, [this](const GrowthPoint& point) { PlotGrowthPoint(*Series1, *Series2, point); });
}

} // namespace obst
