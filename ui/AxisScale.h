#pragma once

#include <QString>
#include <QVector>

namespace obst {

// The span an axis shows for data from lowest to highest. A single value gets a span of two
// around it, so that the axis never collapses.
struct AxisSpan {
    double Minimum;
    double Maximum;
};
AxisSpan SpanAround(double lowest, double highest);

// Round tick values inside [minimum, maximum]: multiples of 1, 2 or 5 times a power of ten,
// at most about maximumTicks of them.
QVector<double> AxisTicks(double minimum, double maximum, int maximumTicks);

// Ticks of a logarithmic axis, whose values are decimal logarithms: whole decades inside
// [minimum, maximum], every one or every few so that there are at most about maximumTicks.
QVector<double> DecadeTicks(double minimum, double maximum, int maximumTicks);

// The label of the decade at exponent: "1,000" or "0.01" as FormatAxisValue writes them while
// three decimals hold them, "1e-4" below.
QString FormatDecade(double exponent);

// The smallest span an axis with about maximumTicks labels may show, so that its labels, at most
// three decimals each, still differ.
double SmallestDistinctSpan(int maximumTicks);

// 2^53: a double holds every whole number up to it, so that the labels of an axis within it are
// exact.
inline constexpr double LargestExactValue = 9'007'199'254'740'992.0;

// A value as "#,##0.###" formats it: thousands separated by commas, at most three decimals,
// no trailing zeros, "-" for negatives.
QString FormatAxisValue(double value);

} // namespace obst
