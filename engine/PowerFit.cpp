/*
 * Estimates how a value grows with size by fitting a straight line to the logarithms of both.
 * FitGrowth drops a run's smallest sizes and hands the rest to FitPowerLaw, where the slope
 * becomes the exponent; both return nothing when the points cannot settle a line.
 */
#include "PowerFit.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace obst {

std::optional<PowerFit> FitPowerLaw(const std::vector<SizedValue>& points)
{
    // Sums about the means, for precision when the logarithms lie close together.
    std::vector<std::pair<double, double>> logs;
    logs.reserve(points.size());
    for (const SizedValue& point : points) {
        // The comparison with zero also rejects NaN; an infinite value would spoil the means and
        // every sum after them.
        if (point.Size > 0 && point.Value > 0 && std::isfinite(point.Value)) {
            logs.emplace_back(std::log(static_cast<double>(point.Size)), std::log(point.Value));
        }
    }
    if (logs.size() < 2) {
        return std::nullopt;
    }
    double meanX = 0;
    double meanY = 0;
    for (const auto& [x, y] : logs) {
        meanX += x;
        meanY += y;
    }
    const auto count = static_cast<double>(logs.size());
    meanX /= count;
    meanY /= count;
    double sxx = 0;
    double sxy = 0;
    double syy = 0;
    for (const auto& [x, y] : logs) {
        sxx += (x - meanX) * (x - meanX);
        sxy += (x - meanX) * (y - meanY);
        syy += (y - meanY) * (y - meanY);
    }
    // Without spread in the sizes the slope would be a division by zero.
    if (sxx <= 0) {
        return std::nullopt;
    }
    const double exponent = sxy / sxx;
    double residual = 0;
    for (const auto& [x, y] : logs) {
        const double error = y - meanY - exponent * (x - meanX);
        residual += error * error;
    }
    // Values that do not vary beyond rounding are met exactly by the flat line.
    constexpr double RoundingSpread = 1e-20;
    const double rSquared = syy > RoundingSpread * count ? std::max(0.0, 1 - residual / syy) : 1;
    // The line passes through the means, which gives its intercept: points (10, 100) and (20, 400)
    // yield exponent 2 and coefficient 1.
    return PowerFit{std::exp(meanY - exponent * meanX), exponent, rSquared};
}

std::int32_t FirstFittedSize(std::int32_t largestSize)
{
    // Adding 9 rounds the division up: 95 gives 10, while 8 gives 1 and is raised to 2.
    return std::max(2, (largestSize + 9) / 10);
}

std::optional<GrowthFit> FitGrowth(const std::vector<SizedValue>& points)
{
    std::int32_t largest = 0;
    for (const SizedValue& point : points) {
        largest = std::max(largest, point.Size);
    }
    if (largest < SmallestFittedRun) {
        return std::nullopt;
    }
    const std::int32_t first = FirstFittedSize(largest);
    std::vector<SizedValue> fitted;
    std::copy_if(points.begin(), points.end(), std::back_inserter(fitted),
                 [first](const SizedValue& point) { return point.Size >= first; });
    const std::optional<PowerFit> fit = FitPowerLaw(fitted);
    if (!fit) {
        return std::nullopt;
    }
    return GrowthFit{*fit, first, largest};
}

double ShownExponent(double exponent, int decimals)
{
    // With two decimals, 2.996 becomes 299.6, rounds to 300 and returns as 3.
    const double scale = std::pow(10.0, decimals);
    // Adding zero turns a negative zero positive.
    return std::round(exponent * scale) / scale + 0.0;
}

} // namespace obst
