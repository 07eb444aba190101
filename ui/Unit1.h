#pragma once

#include "Form.h"

class QObject;

namespace obst {

class TButton;
class TChart;
class TLabeledEdit;
class TLineSeries;
class TPanel;

// The main window: the growth chart above, the two fields and the Run button below. Built
// entirely from its stored layout, Unit1.ui.
class TForm1 : public TForm {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    // The window's chart with its series, from the window's layout, without the rest of the
    // window, as a child of parent.
    static TChart& LoadChart(QWidget& parent);

    TButton* Button1;
    TPanel* Panel1;
    TPanel* Panel2;
    TChart* Chart1;
    TLabeledEdit* LabeledEdit1;
    TLabeledEdit* LabeledEdit2;
    TLineSeries* Series1;
    TLineSeries* Series2;

    // The Run command: converts "Count n:" to N and "Randomize:" to R, then runs the experiment
    // for the sizes 1 ... N with weights drawn from 1 ... R into the chart.
    Q_INVOKABLE void Button1Click(QObject* sender);
};

} // namespace obst
