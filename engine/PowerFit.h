#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace obst {

// value ≈ Coefficient · size^Exponent, from a least-squares line through (log size, log value);
// RSquared is that line's coefficient of determination, 1 for a line through every point.
struct PowerFit {
    double Coefficient;
    double Exponent;
    double RSquared;
};

struct SizedValue {
    std::int32_t Size;
    double Value;
};

// The fit of points with a positive size and value; the others have no logarithm and are left
// out. Nothing when fewer than two distinct sizes remain.
std::optional<PowerFit> FitPowerLaw(const std::vector<SizedValue>& points);

// The smallest Run whose growth is fitted.
inline constexpr std::int32_t SmallestFittedRun = 8;

// The first size a Run's growth is fitted from: the last tenth of the sizes, N/10 rounded up,
// where the leading term outweighs fixed costs and lower terms. Never size 1, which in a fresh
// process also pays for setting up the tables.
std::int32_t FirstFittedSize(std::int32_t largestSize);

// A Run's growth: the fit of its points from FirstFittedSize of its largest size on, or nothing
// for a Run of fewer than SmallestFittedRun sizes.
struct GrowthFit {
    PowerFit Fit;
    std::int32_t FirstSize;
    std::int32_t LastSize;
};
std::optional<GrowthFit> FitGrowth(const std::vector<SizedValue>& points);

// The exponent rounded to decimals digits after the point, as it is shown: a flat line's slope,
// a hair below zero, then reads 0.00 rather than -0.00.
double ShownExponent(double exponent, int decimals);

} // namespace obst
