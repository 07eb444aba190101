#include "Unit1.h"

#include "Components.h"
#include "Experiment.h"
#include "GrowthChart.h"
#include "TextToInteger.h"

namespace obst {

TForm1::TForm1(QWidget* parent) : TForm(parent)
{
    LoadLayout(QStringLiteral("Unit1"));
    Button1 = FindComponent<TButton>("Button1");
    Panel1 = FindComponent<TPanel>("Panel1");
    Panel2 = FindComponent<TPanel>("Panel2");
    Chart1 = FindComponent<TChart>("Chart1");
    LabeledEdit1 = FindComponent<TLabeledEdit>("LabeledEdit1");
    LabeledEdit2 = FindComponent<TLabeledEdit>("LabeledEdit2");
    Series1 = FindComponent<TLineSeries>("Series1");
    Series2 = FindComponent<TLineSeries>("Series2");
    if (Series1->ParentChart() != Chart1 || Series2->ParentChart() != Chart1) {
        throw ELayoutError("The layout Unit1 puts Series1 or Series2 outside Chart1");
    }
}

void TForm1::Button1Click(QObject* /*sender*/)
{
    const std::int32_t count = TextToInteger(LabeledEdit1->text().toStdString());
    const std::int32_t weightBound = TextToInteger(LabeledEdit2->text().toStdString());
    RunExperiment(count, weightBound, [this](const GrowthPoint& point) { PlotGrowthPoint(*Series1, *Series2, point); });
}

} // namespace obst
