/*
 * Designs a symmetric FIR filter by the Remez exchange. Design checks the input, samples the bands
 * on a dense grid, spreads r_ + 1 starting extremals over it and hands over to Iterate. A pass
 * there lets ComputeParameters turn the current extremals into interpolation data, measures the
 * weighted error over the grid through Interpolate and picks new extremals from its peaks. The
 * steps share the working vectors, so ComputeParameters must run after a change of extremals and
 * before Interpolate. Once the extremals stand still, samples of the amplitude are turned into
 * coefficients.
 */
#include "mechanics/aero/ParksMcClellanDesigner.h"

#include <cmath>
#include <new>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

ParksMcClellanResult Fault(int code)
{
    ParksMcClellanResult result;
    result.code = code;
    return result;
}

int SignOf(double e) { return e > 0.0 ? 1 : (e < 0.0 ? -1 : 0); }

}  // namespace

ParksMcClellanResult ParksMcClellanDesigner::Design(std::uint64_t n, const std::vector<Band>& bands,
                                                    const std::vector<double>& desired,
                                                    const std::vector<double>& weights, double fs)
{
    if (n < 2)
        return Fault(TooFewCoefficients);
    if (bands.empty())
        return Fault(NoBand);
    if (desired.size() != bands.size())
        return Fault(DesiredCountMismatch);
    if (weights.size() != bands.size())
        return Fault(WeightCountMismatch);
    if (!(fs > 0.0))
        return Fault(BadSamplingFrequency);
    // Starts below any permitted edge, so the first band passes the order test. Bands may touch:
    // 0..100 with 100..200 is accepted, 0..100 with 90..200 is not. The negated comparison below
    // also rejects a NaN edge.
    double previousUpper = -1.0;
    for (const Band& band : bands) {
        if (band.first < 0.0 || band.second < 0.0)
            return Fault(NegativeEdge);
        if (!(band.first < band.second) || band.first < previousUpper)
            return Fault(BadBandOrder);
        if (band.second > fs / 2.0 + 1e-12)
            return Fault(EdgeAboveNyquist);
        previousUpper = band.second;
    }
    for (double w : weights)
        if (!(w > 0.0))
            return Fault(BadWeight);

    // Members change from here on, so input refused above leaves the working data of the last
    // design as it was.
    n_ = n;
    fs_ = fs;
    // The number of cosine terms in the amplitude: 3 for n = 5 (a middle coefficient and two
    // pairs), 3 for n = 6 (three pairs). The exchange needs one extremal more because the
    // deviation is unknown too.
    r_ = n % 2 == 1 ? n / 2 + 1 : n / 2;
    const std::uint64_t density = gridDensity == 0 ? 1 : gridDensity;
    const double delf = 0.5 / static_cast<double>(r_ * density);

    grid.clear();
    gridDesired.clear();
    gridWeight.clear();
    // A grid larger than any vector can hold (counts of 2^53 stand for every larger one) is memory that cannot
    // be had, as a grid short of memory is.
    const double wanted =
        2.0 * static_cast<double>(r_) * static_cast<double>(density) + 2.0 * static_cast<double>(bands.size());
    if (!(wanted < static_cast<double>(grid.max_size())))
        throw std::bad_alloc();
    const std::size_t expected = static_cast<std::size_t>(2 * r_ * density + 2 * bands.size());
    grid.reserve(expected);
    gridDesired.reserve(expected);
    gridWeight.reserve(expected);
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const double lo = bands[b].first / fs;
        const double hi = bands[b].second / fs;
        for (std::uint64_t k = 0;; ++k) {
            const double f = lo + static_cast<double>(k) * delf;
            if (f > hi + 1e-10)
                break;
            grid.push_back(f);
            gridDesired.push_back(desired[b]);
            gridWeight.push_back(weights[b]);
        }
        // Puts the last point exactly on the upper edge. With n = 5 and density 16 the step is
        // 1/96, so a band 0..0.1 stops at k = 9, and 0.09375 becomes 0.1. Since lo < hi, k = 0 has
        // stored at least one point of this band.
        grid.back() = hi;
    }
    if (grid.back() > 0.5)
        grid.back() = 0.5;
    // For even n the amplitude has a factor cos(pi f). Dividing the desired value by it and
    // multiplying the weight leaves the weighted error unchanged while a plain cosine sum is
    // fitted. At f = 0.5 the factor is zero, so that point must go before the division.
    if (n % 2 == 0) {
        if (grid.back() == 0.5) {
            grid.pop_back();
            gridDesired.pop_back();
            gridWeight.pop_back();
        }
        for (std::size_t j = 0; j < grid.size(); ++j) {
            const double c = std::cos(kPi * grid[j]);
            gridDesired[j] /= c;
            gridWeight[j] *= c;
        }
    }

    const std::uint64_t points = grid.size();
    // Spreads the first guess evenly over the grid indices, in ascending order: 49 points and r_ =
    // 3 give 0, 16, 32, 48.
    extremals.assign(r_ + 1, 0);
    for (std::uint64_t i = 0; i < r_; ++i)
        extremals[i] = i * (points - 1) / r_;
    extremals[r_] = points - 1;
    baryWeights.assign(r_ + 1, 0.0);
    abscissae.assign(r_ + 1, 0.0);
    extremalValues.assign(r_ + 1, 0.0);
    return Iterate();
}

// Solves for the deviation with which r_ cosine terms can miss the desired values at r_ + 1
// extremals with alternating sign. For n = 2, desired values 1 and 0 and weights 1, the
// barycentric weights are b and -b, so delta_ = b / 2b = 0.5 and both extremal values become 0.5.
// delta_ keeps its sign for those values; the caller gets the magnitude.
double ParksMcClellanDesigner::ComputeParameters()
{
    const std::size_t m = extremals.size();
    for (std::size_t i = 0; i < m; ++i)
        abscissae[i] = std::cos(2.0 * kPi * grid[extremals[i]]);
    // The factors are taken in interleaved order so that the product stays in range for many extremals.
    const std::size_t ld = (m - 1) / 15 + 1;
    for (std::size_t i = 0; i < m; ++i) {
        double product = 1.0;
        for (std::size_t k = 0; k < ld; ++k)
            for (std::size_t j = k; j < m; j += ld)
                if (j != i)
                    product *= 2.0 * (abscissae[i] - abscissae[j]);
        baryWeights[i] = 1.0 / product;
    }
    double numerator = 0.0;
    double denominator = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        const double sign = i % 2 == 0 ? 1.0 : -1.0;
        numerator += baryWeights[i] * gridDesired[extremals[i]];
        denominator += sign * baryWeights[i] / gridWeight[extremals[i]];
    }
    delta_ = numerator / denominator;
    for (std::size_t i = 0; i < m; ++i) {
        const double sign = i % 2 == 0 ? 1.0 : -1.0;
        extremalValues[i] = gridDesired[extremals[i]] - sign * delta_ / gridWeight[extremals[i]];
    }
    return std::fabs(delta_);
}

// Takes t = cos(2 pi f), not a frequency. A scale common to the barycentric weights cancels in the
// quotient, so the factors of 2 in their products do no harm.
double ParksMcClellanDesigner::Interpolate(double t) const
{
    double numerator = 0.0;
    double denominator = 0.0;
    for (std::size_t k = 0; k < abscissae.size(); ++k) {
        const double d = t - abscissae[k];
        // A grid point at an extremal's abscissa (touching band edges) takes that extremal's value
        // instead of dividing by zero.
        if (d == 0.0)
            return extremalValues[k];
        const double c = baryWeights[k] / d;
        numerator += c * extremalValues[k];
        denominator += c;
    }
    return numerator / denominator;
}

ParksMcClellanResult ParksMcClellanDesigner::Iterate()
{
    const std::size_t points = grid.size();
    // A limit of 1 leaves no pass and fails, while 0 skips the exchange and builds the filter from
    // the starting extremals. Otherwise at most iterationLimit - 1 passes run, 24 for the default
    // 25.
    if (iterationLimit == 1)
        return Fault(IterationLimit);
    if (iterationLimit >= 2) {
        std::vector<double> error(points, 0.0);
        std::vector<std::uint64_t> candidates;
        candidates.reserve(points);
        double previous = -1.0;
        bool converged = false;
        for (std::uint64_t pass = 1; pass < iterationLimit; ++pass) {
            const double d = ComputeParameters();
            // The deviation should grow from pass to pass, so a drop ends the design; an equal
            // value goes on.
            if (previous > d)
                return Fault(DeviationDecreased);
            previous = d;

            // k walks the extremals in step with the grid, which works because they are kept in
            // ascending order.
            std::size_t k = 0;
            for (std::size_t j = 0; j < points; ++j) {
                double a;
                if (k < extremals.size() && extremals[k] == j)
                    a = extremalValues[k++];
                else
                    a = Interpolate(std::cos(2.0 * kPi * grid[j]));
                error[j] = (a - gridDesired[j]) * gridWeight[j];
            }

            candidates.clear();
            // Accepts positive local maxima and negative local minima. Ties count, so a plateau
            // yields several neighbouring candidates of one sign, which the thinning below sorts
            // out; a zero error does not qualify.
            auto isExtremum = [&](std::size_t j) {
                const double e = error[j];
                const bool hasLeft = j > 0;
                const bool hasRight = j + 1 < points;
                if (e > 0.0)
                    return (!hasLeft || e >= error[j - 1]) && (!hasRight || e >= error[j + 1]);
                if (e < 0.0)
                    return (!hasLeft || e <= error[j - 1]) && (!hasRight || e <= error[j + 1]);
                return false;
            };
            for (std::size_t j = 0; j < points; ++j)
                if (isExtremum(j))
                    candidates.push_back(j);
            if (candidates.size() < r_ + 1)
                return Fault(TooFewExtrema);

            // Drops one candidate per round, first from neighbours of equal sign, so that the
            // signs alternate. With four wanted, errors 0.5, -0.4, 0.1, -0.6, 0.5, -0.5 first lose
            // 0.1; now -0.4 and -0.6 are neighbours and -0.4 goes.
            while (candidates.size() > r_ + 1) {
                auto absE = [&](std::size_t c) { return std::fabs(error[candidates[c]]); };
                auto signE = [&](std::size_t c) { return SignOf(error[candidates[c]]); };
                std::size_t marked = candidates.size();
                for (std::size_t c = 0; c + 1 < candidates.size(); ++c) {
                    if (signE(c) == signE(c + 1)) {
                        marked = absE(c) <= absE(c + 1) ? c : c + 1;
                        for (std::size_t l = c + 2; l < candidates.size(); ++l)
                            if (signE(l) == signE(l - 1) && absE(l) < absE(marked))
                                marked = l;
                        break;
                    }
                }
                if (marked == candidates.size()) {
                    // With just one too many, an end must go, since removing an inner candidate
                    // would break the alternation. On a tie the first one goes.
                    if (candidates.size() == r_ + 2) {
                        marked = absE(0) > absE(candidates.size() - 1) ? candidates.size() - 1 : 0;
                    } else {
                        marked = 0;
                        for (std::size_t c = 1; c < candidates.size(); ++c)
                            if (absE(c) < absE(marked))
                                marked = c;
                    }
                }
                candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(marked));
            }

            // The same extremals would give the same interpolation again, so the exchange has
            // settled.
            if (candidates == extremals) {
                converged = true;
                break;
            }
            extremals = candidates;
        }
        if (!converged)
            return Fault(IterationLimit);
    }

    ParksMcClellanResult result;
    // Needed when the exchange was skipped, as no interpolation data exists yet in that case.
    result.deviation = ComputeParameters();
    const std::uint64_t n = n_;
    const double nd = static_cast<double>(n);
    std::vector<double> samples(n / 2 + 1, 0.0);
    for (std::uint64_t j = 0; j <= n / 2; ++j) {
        const double t = std::cos(2.0 * kPi * static_cast<double>(j) / nd);
        double a = 0.0;
        bool atExtremal = false;
        for (std::size_t k = 0; k < abscissae.size(); ++k) {
            // So close to an extremal the quotient would lose its digits to cancellation, so the
            // stored value is used.
            if (std::fabs(t - abscissae[k]) < 1e-6) {
                a = extremalValues[k];
                atExtremal = true;
                break;
            }
        }
        if (!atExtremal)
            a = Interpolate(t);
        // Puts back the factor divided out of the grid for even n.
        if (n % 2 == 0)
            a *= std::cos(kPi * static_cast<double>(j) / nd);
        samples[j] = a;
    }
    const double middle = (nd - 1.0) / 2.0;
    // For even n the sample at n / 2 is zero through its cosine factor and is left out: n = 6 sums
    // m = 1..2, and n = 5 does as well.
    const std::uint64_t last = n % 2 == 1 ? (n - 1) / 2 : n / 2 - 1;
    result.coefficients.assign(n, 0.0);
    // An inverse transform of a real, even amplitude: samples above zero count twice, for their
    // mirror frequencies. Measuring l from the middle makes coefficients l and n - 1 - l equal.
    for (std::uint64_t l = 0; l < n; ++l) {
        double sum = samples[0];
        for (std::uint64_t m = 1; m <= last; ++m)
            sum += 2.0 * samples[m] *
                   std::cos(2.0 * kPi * static_cast<double>(m) * (static_cast<double>(l) - middle) / nd);
        result.coefficients[l] = sum / nd;
    }
    return result;
}
