// Binning of transforms and re-binning of band values.
#include "analysis/frequency/FourierBands.h"

#include <algorithm>
#include <cmath>

// The data must hold 2·m numbers: data[0] is the constant term, data[1] the real part of the last
// harmonic, and pairs from data[2] on belong to harmonics 1 to m - 1. With m = 0 the result is one
// zero edge and no bins.
void MakeFourierBands(std::size_t m, double h, const double* data, FourierBands& bands)
{
    bands.binCount = static_cast<std::uint32_t>(m);
    bands.binEdges.assign(m + 1, 0.0);
    bands.re.assign(m, 0.0);
    bands.im.assign(m, 0.0);
    bands.meanSquare.assign(m, 0.0);
    bands.amplitude.assign(m, 0.0);
    bands.rms.assign(m, 0.0);
    bands.density.assign(m, 0.0);
    if (m == 0)
        return;
    // With m = 4 and h = 0.125 the width is 1 and the edges run 0.5, 1.5 to 4.5, so bin 0 is
    // centred on 1.
    const double w = 1.0 / (2.0 * h * static_cast<double>(m));
    for (std::size_t j = 0; j <= m; ++j)
        bands.binEdges[j] = (static_cast<double>(j) + 0.5) * w;
    for (std::size_t j = 0; j + 1 < m; ++j) {
        bands.re[j] = data[2 * j + 2];
        bands.im[j] = data[2 * j + 3];
    }
    // The last harmonic of a real transform of even length has no imaginary part, which is why its
    // real part fits into data[1].
    bands.re[m - 1] = data[1];
    bands.im[m - 1] = 0.0;
}

// Needs the edges and parts from MakeFourierBands. For re = 3 and im = 4 the amplitude is 5 and
// the mean square 12.5.
void FourierBands::ComputePowers()
{
    for (std::size_t j = 0; j < binCount; ++j) {
        const double p = re[j] * re[j] + im[j] * im[j];
        meanSquare[j] = p / 2.0;
        amplitude[j] = std::sqrt(p);
        rms[j] = amplitude[j] / std::sqrt(2.0);
        density[j] = meanSquare[j] / (binEdges[j + 1] - binEdges[j]);
    }
}

namespace {

// The piecewise-linear curve through the points (x[k], y[k]), k < count, x ascending.
struct Polyline {
    std::vector<double> x, y;

    double At(std::size_t k, double t) const
    {
        // Two points at the same x form a jump; the right-hand value is taken to avoid dividing by
        // zero.
        const double dx = x[k + 1] - x[k];
        if (dx == 0.0)
            return y[k + 1];
        return y[k] + (y[k + 1] - y[k]) * (t - x[k]) / dx;
    }

    // The integral from lo to hi (both inside [x.front(), x.back()], lo <= hi); k is the segment where
    // the search for lo starts and is left at lo's segment.
    double Integral(double lo, double hi, std::size_t& k) const
    {
        // Needs at least two points, or the unsigned subtraction wraps. Since k only moves
        // forward, successive calls must come with ascending lo.
        const std::size_t last = x.size() - 2;
        while (k < last && x[k + 1] <= lo)
            ++k;
        double sum = 0.0;
        double a = lo;
        double ya = At(k, lo);
        for (std::size_t s = k;; ++s) {
            const double b = std::min(hi, x[s + 1]);
            const double yb = At(s, b);
            // The trapezoid is exact here because the curve is straight within one segment.
            sum += 0.5 * (ya + yb) * (b - a);
            if (b >= hi || s == last)
                break;
            a = b;
            ya = yb;
        }
        return sum;
    }
};

}  // namespace

void RebinAverage(std::size_t m, const double* binEdges, const double* density, std::size_t n, const double* bandEdges,
                  double* out)
{
    std::fill(out, out + n, 0.0);
    if (m == 0 || n == 0)
        return;
    // The curve gets m + 2 points: the bin centres, and both outer edges so that it runs level
    // over the outer half bins.
    Polyline curve;
    curve.x.reserve(m + 2);
    curve.y.reserve(m + 2);
    curve.x.push_back(binEdges[0]);
    curve.y.push_back(density[0]);
    for (std::size_t j = 0; j < m; ++j) {
        curve.x.push_back(0.5 * (binEdges[j] + binEdges[j + 1]));
        curve.y.push_back(density[j]);
    }
    curve.x.push_back(binEdges[m]);
    curve.y.push_back(density[m - 1]);
    const double first = curve.x.front();
    const double last = curve.x.back();
    if (!(bandEdges[0] < last && bandEdges[n] > first))
        return;
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double lo = bandEdges[i];
        const double hi = bandEdges[i + 1];
        if (hi >= last)
            break;
        if (hi <= first || !(hi > lo))
            continue;
        // Divides by the full band width even where the curve covers only part of it: a curve of
        // constant 4 starting at 1 gives the band from 0 to 2 the mean 2.
        out[i] = curve.Integral(std::max(lo, first), hi, k) / (hi - lo);
    }
}

// Here n counts the source bins and m the target bands, the reverse of RebinAverage. A bin from 0
// to 10 with value 6 adds 3 to the band from 5 to 20.
void RebinSum(std::size_t n, const double* binEdges, const double* values, std::size_t m, const double* bandEdges,
              double* out)
{
    std::fill(out, out + m, 0.0);
    if (n == 0)
        return;
    std::size_t start = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const double lo = bandEdges[i];
        const double hi = bandEdges[i + 1];
        if (hi < lo || !(lo < binEdges[n] && hi > binEdges[0]))
            continue;
        // Bins wholly below this band are passed for good, so the band edges must ascend.
        while (start < n && binEdges[start + 1] <= lo)
            ++start;
        double sum = 0.0;
        for (std::size_t j = start; j < n && binEdges[j] < hi; ++j) {
            const double width = binEdges[j + 1] - binEdges[j];
            if (width <= 0.0)
                continue;
            const double covered = std::min(hi, binEdges[j + 1]) - std::max(lo, binEdges[j]);
            if (covered > 0.0)
                sum += values[j] * covered / width;
        }
        out[i] = sum;
    }
}
