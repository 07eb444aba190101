/*
 * Turns a range of values into axis bounds, tick positions and label text. Linear ticks fall on
 * round steps, decade ticks on whole exponents of ten, and both take a limit on their number. The
 * functions share no state; the decade labels reuse the plain number format where it can show
 * them.
 */
#include "AxisScale.h"

#include <algorithm>
#include <cmath>

namespace obst {

AxisSpan SpanAround(double lowest, double highest)
{
    if (lowest < highest) {
        return {lowest, highest};
    }
    // Equal bounds are widened so that AxisTicks gets a positive span: 5 and 5 give 4 to 6.
    return {lowest - 1, lowest + 1};
}

QVector<double> AxisTicks(double minimum, double maximum, int maximumTicks)
{
    QVector<double> ticks;
    const double span = maximum - minimum;
    // Written as a negation so that a NaN span also returns no ticks.
    if (!(span > 0) || maximumTicks < 2) {
        return ticks;
    }
    const double rough = span / (maximumTicks - 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    // Kept when rough exceeds five magnitudes. A step no smaller than rough holds the tick count
    // to the limit: 0 to 100 with 6 ticks has rough 20 and step 20.
    double step = 10 * magnitude;
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * magnitude >= rough) {
            step = factor * magnitude;
            break;
        }
    }
    // Ticks from whole multiples of the step, so that they print exactly.
    const auto first = static_cast<long long>(std::ceil(minimum / step - 1e-9));
    const auto last = static_cast<long long>(std::floor(maximum / step + 1e-9));
    for (long long multiple = first; multiple <= last; ++multiple) {
        ticks.append(static_cast<double>(multiple) * step);
    }
    return ticks;
}

QVector<double> DecadeTicks(double minimum, double maximum, int maximumTicks)
{
    QVector<double> ticks;
    const auto first = static_cast<long long>(std::ceil(minimum - 1e-9));
    const auto last = static_cast<long long>(std::floor(maximum + 1e-9));
    const long long intervals = std::max(1, maximumTicks - 1);
    // Division rounded up: exponents 0 to 9 with 4 ticks give step 3, hence 0, 3, 6, 9.
    const long long step = std::max(1LL, (last - first + intervals - 1) / intervals);
    for (long long exponent = first; exponent <= last; exponent += step) {
        ticks.append(static_cast<double>(exponent));
    }
    return ticks;
}

QString FormatDecade(double exponent)
{
    // Below -3 the three decimals of FormatAxisValue would round the power to 0.
    return exponent >= -3 ? FormatAxisValue(std::pow(10.0, exponent)) : QStringLiteral("1e%1").arg(exponent);
}

double SmallestDistinctSpan(int maximumTicks)
{
    // Ticks at least a thousandth apart, the last decimal the format shows.
    constexpr double DistinctStep = 0.001;
    return DistinctStep * std::max(1, maximumTicks - 1);
}

QString FormatAxisValue(double value)
{
    // Rounding precedes the sign test, so -0.0004 gives "0", not "-0".
    const double rounded = std::round(value * 1000) / 1000;
    const bool negative = rounded < 0;
    const double magnitude = std::fabs(rounded);
    const double whole = std::floor(magnitude);
    const auto thousandths = static_cast<int>(std::lround((magnitude - whole) * 1000));

    QString digits = QString::number(whole, 'f', 0);
    for (int position = static_cast<int>(digits.size()) - 3; position > 0; position -= 3) {
        digits.insert(position, QLatin1Char(','));
    }
    if (thousandths != 0) {
        // Padding keeps leading zeros: 50 thousandths become "050", then "05".
        QString fraction = QStringLiteral("%1").arg(thousandths, 3, 10, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0'))) {
            fraction.chop(1);
        }
        digits += QLatin1Char('.') + fraction;
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

} // namespace obst
