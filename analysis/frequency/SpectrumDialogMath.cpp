// Interval, bin snapping, band filtering and spectrum re-presentation of the spectrum dialogs.
#include "analysis/frequency/SpectrumDialogMath.h"

#include <algorithm>
#include <cmath>

#include "analysis/frequency/FourierBands.h"
#include "analysis/frequency/RealFft.h"
#include "analysis/frequency/Resampling.h"
#include "base/CalcSettings.h"
#include "base/MessageLog.h"

namespace {

// The period of the transform; false when it is within the zero tolerance.
bool Period(double from, double to, double extension, double& period)
{
    // The order of the two ends does not matter, but the extension enters with its sign.
    period = std::abs(to - from) + extension;
    return std::abs(period) > zeroTolerance();
}

}  // namespace

bool CommonCurveRange(const std::vector<std::pair<double, double>>& ranges, double& start, double& end)
{
    if (ranges.empty())
        return false;
    start = ranges.front().first;
    end = ranges.front().second;
    for (const auto& r : ranges) {
        // The comparison is exact, with no tolerance. On a mismatch start and end keep the first
        // pair's values, so callers must rely on the result.
        if (r.first != start || r.second != end) {
            logError(3, 51);
            return false;
        }
    }
    return true;
}

bool ResolveAnalysisInterval(int option, double start, double end, double first, double second, double& from,
                             double& to)
{
    // Starts from the whole range, which an option without a case below keeps. A refusal can leave
    // these outputs partly narrowed.
    from = start;
    to = end;
    auto refuse = [] {
        logError(3, 51);
        return false;
    };
    switch (option) {
    case kBetweenBounds:
        from = std::max(first, start);
        if (from > end)
            return refuse();
        to = std::min(second, end);
        if (to < start)
            return refuse();
        break;
    case kUpToBound:
        to = std::min(second, end);
        if (to < start)
            return refuse();
        break;
    case kFromBound:
        from = std::max(first, start);
        if (from > end)
            return refuse();
        break;
    default: break;
    }
    // Catches bounds that pass their own tests but are reversed: in [0, 10], first = 8 and second
    // = 3 give from = 8 and to = 3.
    if (from > to)
        return refuse();
    return true;
}

int ClampTransformExponent(int k) { return std::clamp(k, 3, 17); }

bool ComputeFilterResolution(double from, double to, double extension, int k, double& df, double& highest,
                             double& lowest)
{
    double period = 0.0;
    if (!Period(from, to, extension, period))
        return false;
    df = 1.0 / period;
    lowest = df / 2.0;
    // For a period of 10 and k = 3, df is 0.1, lowest 0.05 and highest 4 · 0.1 + 0.05 = 0.45.
    highest = static_cast<double>(std::int64_t{1} << (ClampTransformExponent(k) - 1)) * df + df / 2.0;
    return true;
}

bool SnapFilterBound(bool upper, double f, double from, double to, double extension, int k, double& frequency,
                     long& index)
{
    double period = 0.0;
    if (!Period(from, to, extension, period))
        return false;
    const double df = 1.0 / period;
    const double half = df / 2.0;
    const long bins = 1L << (ClampTransformExponent(k) - 1);
    const double top = static_cast<double>(bins) * df + half;
    // Each early return handles one kind of bound. An upper bound below the lowest frequency, or a
    // lower bound above the highest, goes on to the rounding and is caught by the clamp there.
    if (!upper && f < half) {
        frequency = half;
        index = 0;
        return true;
    }
    if (upper && f > top) {
        frequency = top;
        index = bins - 1;
        return true;
    }
    const double g = f - half;
    // fmod keeps the sign of g, which is negative for f below half a bin, so the closeness test
    // takes absolute values.
    const double r = std::fmod(g, df);
    const double ratio = g / df;
    // A remainder just below a whole bin is the rounding of an exact multiple, as one just above it is.
    const bool exact = std::abs(r) <= 1e-8 || std::abs(std::abs(r) - df) <= 1e-8;
    // Rounding outwards keeps the requested band inside the snapped one. With df = 0.1 and f =
    // 0.27 the ratio is 2.2: a lower bound takes index 2 (0.25), an upper one index 3 (0.35).
    double i = exact ? std::round(ratio) : (upper ? std::ceil(ratio) : std::floor(ratio));
    i = std::clamp(i, 0.0, static_cast<double>(bins - 1));
    index = static_cast<long>(i);
    frequency = static_cast<double>(index) * df + half;
    return true;
}

bool FilterCurve(const std::vector<double>& t, const std::vector<double>& v, double from, double to, double extension,
                 int k, long lo, long hi, std::vector<std::pair<double, double>>& out)
{
    out.clear();
    // Written as a negated comparison so that a NaN end is refused too.
    if (t.size() < 2 || t.size() != v.size() || !(to > from))
        return false;
    const std::size_t n = std::size_t{1} << ClampTransformExponent(k);
    // n steps need n + 1 samples; the last one closes the period and stays outside the transform.
    std::vector<double> samples(n + 1);
    const double step = ResampleWithPadding(t.size(), t.data(), v.data(), extension, from, to, n + 1, samples.data());
    if (step == 0.0)
        return false;
    ForwardRealFft(n, samples.data(), samples.data());
    // Index j stands for harmonic j + 1, stored as the pair at 2(j + 1). For n = 8, j runs from 0
    // to 2 and covers entries 2 to 7; lo = hi = 1 keeps only entries 4 and 5 of these.
    for (std::size_t j = 0; j + 2 <= n / 2; ++j) {
        const auto jl = static_cast<long>(j);
        if (jl < lo || jl > hi) {
            samples[2 * (j + 1)] = 0.0;
            samples[2 * (j + 1) + 1] = 0.0;
        }
    }
    InverseRealFft(n, samples.data(), samples.data());
    // The end is allowed a rounding's worth beyond `to`, so that the point on it is kept.
    const double slack = 1e-9 * std::max(std::abs(to), std::abs(step));
    // Stops before samples[n], which was neither filtered nor transformed back. As x ascends, the
    // first point past the end also ends the loop, dropping the padding.
    for (std::size_t j = 0; j < n; ++j) {
        const double x = from + static_cast<double>(j) * step;
        if (x > to + slack)
            break;
        out.emplace_back(x, samples[j]);
    }
    return true;
}

DiagramSettings ChangeSpectrumRecord(const DiagramSettings& record, const std::vector<double>* newEdges,
                                     std::int16_t radians, std::int16_t kind, std::int16_t style)
{
    DiagramSettings e = record;
    if (newEdges && newEdges->size() >= 2 && record.bandCount > 0) {
        // Powers of neighbouring bands can be added, amplitudes cannot, so the summing works on a
        // copy converted to mean squares.
        DiagramSettings power = record;
        power.ConvertKind(kSpectrumMeanSquare);
        e.AllocateBands(static_cast<int>(newEdges->size()) - 1);
        e.bandEdges = *newEdges;
        RebinSum(static_cast<std::size_t>(power.bandCount), power.bandEdges.data(), power.bandValues.data(),
                 static_cast<std::size_t>(e.bandCount), e.bandEdges.data(), e.bandValues.data());
        // The values are now mean squares whatever the record held before; this must be set ahead
        // of ConvertKind below.
        e.storedKind = kSpectrumMeanSquare;
    }
    // Runs after the rebinning because the new edges are given in the units of the stored ones and
    // have to be converted together with the values.
    e.ConvertFrequencyUnit(radians);
    e.ConvertKind(kind);
    e.storedKind = kind;
    e.shownKind = static_cast<std::uint16_t>(kind);
    e.storedRadians = e.shownRadians = radians;
    e.bandStyle = style;
    return e;
}

std::string ReplaceTitlePart(const std::string& title, const std::string& part)
{
    const auto a = title.find('#');
    const auto b = a == std::string::npos ? std::string::npos : title.find('#', a + 1);
    if (b == std::string::npos)
        return title;
    // Skips the second mark as well: "A #x# B" with the part "y" becomes "A y B".
    return title.substr(0, a) + part + title.substr(b + 1);
}

std::vector<double> LinearScaleListing(double lower, double step, int count, bool edges)
{
    std::vector<double> out;
    // A negative count is taken as 0, yet edges still adds its one value. For lower = 1, step =
    // 0.5, count = 3 with edges the list is 1, 1.5, 2, 2.5.
    const int n = std::max(count, 0) + (edges ? 1 : 0);
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back(lower + i * step);
    return out;
}
