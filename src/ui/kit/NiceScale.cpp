#include "ui/kit/NiceScale.h"

#include <cmath>

namespace ui {

NiceScale niceScaleOfLargest(std::optional<double> largest, double floor, double base)
{
    const double m = largest ? *largest * 1.08 : 0;
    const double v = std::isnan(floor) ? m : std::max(floor, m);
    // The logarithms below have no meaning for nothing, a negative or an overflowing value.
    if (!(v > 0) || !std::isfinite(v)) return {0, 1};
    double u = 1;
    if (base > 1) u = std::pow(base, std::min(std::floor(std::log(v) / std::log(base)), 3.0));
    const double d = std::pow(10.0, std::floor(std::log10(v / u)));
    const double r = v / (d * u);
    double step = 10;
    for (double s : {1.0, 2.0, 5.0, 10.0}) {
        if (s >= r) {
            step = s;
            break;
        }
    }
    return {d * u * step, step};
}

NiceScale niceScale(const std::vector<const std::vector<Sample>*>& series, double floor, double base)
{
    std::optional<double> largest;
    for (const auto* samples : series)
        for (const Sample& s : *samples)
            if (std::isfinite(s.value) && (!largest || s.value > *largest)) largest = s.value;
    return niceScaleOfLargest(largest, floor, base);
}

NiceScale niceScale(const std::vector<Sample>& samples, double floor, double base)
{
    return niceScale(std::vector<const std::vector<Sample>*>{&samples}, floor, base);
}

}  // namespace ui
