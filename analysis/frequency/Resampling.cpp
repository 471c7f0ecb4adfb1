// Resampling onto uniform grids; the segment search runs forward from the previous sample's segment.
#include "analysis/frequency/Resampling.h"

#include <algorithm>
#include <cmath>

namespace {

// The value of the curve at time x; seg is the segment where the search starts and is left where it ended.
double ValueAt(std::size_t r, const double* t, const double* v, double x, std::size_t& seg)
{
    // A single point needs no segment: x lies on one side of t[0] or on it, so one of these two
    // returns is taken before t[seg + 1] is read.
    if (x <= t[0])
        return v[0];
    if (x >= t[r - 1])
        return v[r - 1];
    // Stops at segment r - 2, which keeps seg + 1 a valid index. Because the test is <=, an x on a
    // repeated time walks past the jump and takes the later value.
    while (seg + 1 < r - 1 && t[seg + 1] <= x)
        ++seg;
    const double dt = t[seg + 1] - t[seg];
    if (dt == 0.0)
        return v[seg + 1];
    return v[seg] + (v[seg + 1] - v[seg]) * (x - t[seg]) / dt;
}

void Fill(std::size_t r, const double* t, const double* v, double a, double b, std::size_t n, double step,
          const double* mean, double* out)
{
    // One cursor serves the whole grid, so the curve is walked once. It never moves back, which is
    // why x must not decrease from sample to sample.
    std::size_t seg = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Computed from the index, not by adding step repeatedly, so rounding does not build up
        // along the grid.
        const double x = a + static_cast<double>(i) * step;
        if (mean && x > b)
            out[i] = *mean;
        else
            out[i] = ValueAt(r, t, v, x, seg);
    }
}

}  // namespace

double ResampleLinear(std::size_t r, const double* t, const double* v, double a, double b, std::size_t n, double* out)
{
    if (n <= 1 || r == 0)
        return 0.0;
    const double step = (b - a) / static_cast<double>(n - 1);
    if (step == 0.0)
        return 0.0;
    Fill(r, t, v, a, b, n, step, nullptr, out);
    return step;
}

double CurveMean(std::size_t r, const double* t, const double* v, double a, double b)
{
    if (r == 0 || b == a)
        return 0.0;
    const double lo = std::max(a, t[0]);
    const double hi = std::min(b, t[r - 1]);
    double integral = 0.0;
    for (std::size_t j = 0; j + 1 < r && lo < hi; ++j) {
        const double s0 = std::max(t[j], lo);
        const double s1 = std::min(t[j + 1], hi);
        const double len = s1 - s0;
        if (len <= 0.0 || std::abs(t[j + 1] - t[j]) <= 1e-8 || std::abs(len) <= 1e-8)
            continue;
        const double slope = (v[j + 1] - v[j]) / (t[j + 1] - t[j]);
        const double y0 = v[j] + slope * (s0 - t[j]);
        const double y1 = v[j] + slope * (s1 - t[j]);
        integral += 0.5 * (y0 + y1) * len;
    }
    // Divides by the whole interval, not by the covered part: a constant 2 known on [0, 1] has the
    // mean 1 over [0, 2].
    return integral / (b - a);
}

double ResampleWithPadding(std::size_t r, const double* t, const double* v, double padding, double a, double b,
                           std::size_t n, double* out)
{
    if (n <= 1 || r == 0)
        return 0.0;
    // With a = 0, b = 8, padding 2 and n = 11 the step is 1: samples 0 to 8 follow the curve, 9
    // and 10 take the mean.
    const double step = (padding + b - a) / static_cast<double>(n - 1);
    if (step == 0.0)
        return 0.0;
    if (std::abs(padding) > 1e-8) {
        const double mean = CurveMean(r, t, v, a, b);
        Fill(r, t, v, a, b, n, step, &mean, out);
    } else {
        Fill(r, t, v, a, b, n, step, nullptr, out);
    }
    return step;
}
