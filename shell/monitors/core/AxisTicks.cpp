/*
 * Turns a data range and a division count into axis bounds, tick labels and a shared exponent
 * text, for linear and logarithmic axes. The linear path sorts and widens the range, takes a step
 * from RoundStep, aligns the bounds to multiples of it and formats them in LinearLabels. The
 * logarithmic path snaps the lower end to the grid, finds how many powers one division spans and
 * passes the grid to FormatLogTickLabels. Both take the label width from the static value behind
 * TickLabelDigits, so a change there shows in the next labels computed. The zoom functions compute
 * ranges and write no labels.
 */
#include "shell/monitors/core/AxisTicks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/CalcSettings.h"

namespace monitors {
namespace {

// Loops over grid powers stop here: no axis shows more, and a typed-in base near 1 cannot spin them.
constexpr int kMaxGridPowers = 4096;

// n divisions have n + 1 tick marks, hence the extra text; a negative n still leaves one blank
// label.
void BlankLabels(std::vector<std::string>* labels, int n)
{
    if (!labels)
        return;
    labels->assign(static_cast<std::size_t>(std::max(n, 0) + 1), std::string(kLabelChars, ' '));
}

// Ignores a null list and an index outside it, so the label loops need no checks of their own.
void SetLabel(std::vector<std::string>* labels, int i, std::string text)
{
    if (!labels || i < 0 || static_cast<std::size_t>(i) >= labels->size())
        return;
    if (text.size() > kLabelChars)
        text.resize(kLabelChars);
    (*labels)[static_cast<std::size_t>(i)] = std::move(text);
}

double PowerOfTen(int p)
{
    double f = 1.0;
    for (int k = 0; k < p; ++k)
        f *= 10.0;
    for (int k = 0; k > p; --k)
        f *= 0.1;
    return f;
}

// Digits of the integer part of a non-negative value (at least 1).
int IntegerDigits(double v)
{
    v = std::floor(std::fabs(v));
    if (!std::isfinite(v))
        return 309;
    int t = 1;
    while (v >= 10.0 && t < 400) {
        v = std::floor(v / 10.0);
        ++t;
    }
    return t;
}

// A nearly constant input widened as the tick functions do; bounded: whether the DBL_MAX bound applies.
void WidenDegenerate(double& low, double& high, int n, bool bounded)
{
    // Expects low <= high, which the callers ensure by sorting. A range of 5 to 5 becomes 0 to 10,
    // -5 to -5 becomes -10 to 0, and one at zero becomes -0.5 to 0.5.
    if (high - low > 1e-11)
        return;
    if (std::fabs(low) > 1e-11) {
        const double v = low;
        const double limit = bounded ? DBL_MAX / (n + 1) : DBL_MAX;
        if (v > 0) {
            low = 0;
            high = std::min(2 * v, limit);
        } else {
            low = std::max(2 * v, -limit);
            high = 0;
        }
    } else {
        low = -0.5;
        high = 0.5;
    }
}

// Picks one of three notations so that the numbers fit d characters: plain, with a common power of
// ten q, or as distances from an offset. With d = 5, 0 to 50000 in steps of 10000 gives labels 0
// to 5 and "*10(4)"; 123456 to 123461 in steps of 1 gives 0 to 5 and "(123456+x)".
void LinearLabels(Range out, int n, double s, int p, std::vector<std::string>* labels, std::string* exponent)
{
    const int d = TickLabelDigits();
    const double f = PowerOfTen(p);
    const int t = IntegerDigits(std::max(std::fabs(out.low), std::fabs(out.high)) / f);
    int q = 0;
    int decimals = 0;
    bool offsetMode = false;
    double offset = 0;
    // One of the d characters is kept back. More step-sized digits than the rest can hold means
    // neighbouring labels would differ only in digits that do not fit, so the leading part moves
    // to the offset.
    if (t > d - 1) {
        offsetMode = true;
        q = p;
        offset = std::fabs(out.low / f) < 1e8 ? std::trunc(out.low / f) : 100000000.0;
    } else if (p >= 0) {
        q = t + p > d - 1 ? p : 0;
    } else {
        // Characters needed without a factor: below 1 a zero, the point and -p decimals, otherwise
        // t digits and the point. For 0 to 1 in steps of 0.2, p is -1 and t is 2, so 3 characters
        // suffice and one decimal is shown.
        const int needed = 1 - p - t > 0 ? 2 - p : t + 1;
        if (needed <= d - 1)
            decimals = -p;
        else
            q = p;
    }
    if (exponent) {
        std::string text;
        char buffer[64];
        if (offsetMode) {
            if (offset >= 100000000.0)
                text = "(********+x)";
            else {
                std::snprintf(buffer, sizeof buffer, "(%li+x)", static_cast<long>(offset));
                text = buffer;
            }
        }
        if (q != 0) {
            std::snprintf(buffer, sizeof buffer, "*10(%i)", q);
            // A factor that would overrun the exponent field is left out whole, since a cut one
            // would show a wrong power.
            if (text.size() + std::char_traits<char>::length(buffer) <= kExponentChars)
                text += buffer;
        }
        *exponent = text;
    }
    const double scale = PowerOfTen(q);
    for (int i = 0; i <= n; ++i) {
        double x;
        if (!offsetMode)
            x = (i * s + out.low) / scale;
        else if (offset >= 100000000.0)
            x = i * s / scale;
        else
            x = std::floor((i * s + out.low) / scale + 0.1) - offset;
        SetLabel(labels, i, FormatFixed(d, decimals, x));
    }
}

}  // namespace

std::int16_t& TickLabelDigits()
{
    static std::int16_t digits = 5;
    return digits;
}

bool LogScale::Equals(const LogScale& other) const
{
    return IsWithinZeroTolerance(anchor - other.anchor) && IsWithinZeroTolerance(base - other.base);
}

double LogScale::ValueAt(double power) const { return anchor * std::pow(base, power); }

// At step 1, zooming in drops one power at each end: base 10, 1 to 1e6 with 6 divisions becomes 10
// to 1e5 with 4. Fewer than 5 divisions stay as they are. Other cases keep n and spread k powers
// to both sides of a middle grid value c; zooming out from step 1 with n = 4 gives d = 3 and k =
// 4, so 1 to 1e4 becomes 0.01 to 1e6.
int LogScale::ZoomStep(Range in, int n, bool zoomOut, Range& out) const
{
    out = in;
    if (step == 1 && !zoomOut) {
        if (n < 5)
            return n;
        out = {in.low * base, in.low * std::pow(base, n - 1)};
        return n - 2;
    }
    const int d = static_cast<int>(std::ceil((n + 1) * step * 0.5));
    const double c = in.low * std::pow(base, d - 1);
    const int k = zoomOut ? (step + 1) * (d - 1) : (step - 1) * (d - 1);
    const Range r{c * std::pow(base, -k), c * std::pow(base, k)};
    // A lower end that has shrunk to practically zero has no place on a logarithmic axis, so out
    // then stays equal to in.
    if (!IsWithinZeroTolerance(r.low))
        out = r;
    return n;
}

std::string FormatFixed(int width, int precision, double value)
{
    // The largest finite double has 309 digits before the point, which leaves room for the small
    // precisions used here; snprintf cuts longer texts.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%*.*f", width, precision, value);
    return buffer;
}

std::string FormatExponent(int width, int precision, double value)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%*.*e", width, precision, value);
    return buffer;
}

// Reads the exponent from the printed text so that it matches what a label will show: 9.9996 with
// precision 3 prints as 1.000e+01 and gives 1, where a floored logarithm would give 0.
int DecimalExponent(double x, int digits, int precision)
{
    const std::string text = FormatExponent(digits + 5, precision, x);
    std::size_t at = text.find('e');
    if (at == std::string::npos)
        at = text.find('E');
    if (at == std::string::npos)
        return 0;
    return std::atoi(text.c_str() + at + 1);
}

// Scales width / n into 1 to 10 while counting powers in p, then rounds up to 1, 2, 5 or 10. Width
// 7 over 5 divisions is 1.4 and gives 2; 0.3 over 5 is 0.06, scaled to 6, and gives 0.1. A width
// that is zero, negative or not finite gives step 1 and power 0.
double RoundStep(double width, int n, int* power)
{
    if (n < 1)
        n = 1;
    double e = width / n;
    int p = 0;
    double mantissa = 1;
    if (std::isfinite(e) && e > 0) {
        while (e < 1.0) {
            e *= 10.0;
            --p;
        }
        while (e >= 10.0) {
            e *= 0.1;
            ++p;
        }
        // The limits lie slightly above 1, 2 and 5 so that a quotient such as 2.0000001 does not
        // jump to the next larger step.
        if (e < 1.001)
            mantissa = 1;
        else if (e < 2.002)
            mantissa = 2;
        else if (e < 5.005)
            mantissa = 5;
        else {
            mantissa = 1;
            ++p;
        }
    }
    if (power)
        *power = p;
    return mantissa * PowerOfTen(p);
}

// Nearness is measured on the values, not on their logarithms: with base 10 and anchor 1, x = 4
// goes to 1, although its logarithm is closer to that of 10.
double LogGridNearest(double base, double anchor, double x)
{
    if (x < 0 || IsWithinZeroTolerance(x))
        x = geomZeroTolerance();
    const double c = (std::log(x) - std::log(anchor)) / std::log(base);
    const double up = anchor * std::pow(base, std::ceil(c));
    const double down = anchor * std::pow(base, std::floor(c));
    return std::fabs(x - down) < std::fabs(up - x) ? down : up;
}

std::vector<double> LogPowerSeries(double x, double base, int count)
{
    std::vector<double> values(static_cast<std::size_t>(std::max(count, 0)));
    double v = x;
    for (auto& value : values) {
        value = v;
        v *= base;
    }
    return values;
}

// Aligns one end only and does not check that the other is covered: 1.9 to 11.8 with n = 5 has
// step 2 and gives 0 to 10 from the low end. FitLinearTicks is the variant that enlarges the step
// until the data fits.
void ComputeLinearTicks(Range in, int n, int alignment, Range& out, std::vector<std::string>* labels,
                        std::string* exponent, bool labelsWanted)
{
    if (labelsWanted && n >= 0)
        BlankLabels(labels, n);
    if (exponent)
        exponent->clear();
    double low = std::min(in.low, in.high);
    double high = std::max(in.low, in.high);
    WidenDegenerate(low, high, n, true);
    int p = 0;
    const double s = RoundStep(high - low, n, &p);
    if (alignment <= 0) {
        // The 0.001 counts a bound that rounding left just under a multiple, such as 5.9999 steps,
        // as that multiple; otherwise the axis would start a whole step lower.
        out.low = std::floor(low / s + 0.001) * s;
        out.high = out.low + n * s;
    } else {
        out.high = std::ceil(high / s - 0.001) * s;
        out.low = out.high - n * s;
    }
    if (labelsWanted)
        LinearLabels(out, n, s, p, labels, exponent);
}

// Tries ranges with growing steps until one covers the data. For 1.9 to 11.8 with n = 5 and
// alignment 0, step 2 offers 0 to 10 and 2 to 12, which both miss an end; the next step, 5, gives
// -10 to 15.
void FitLinearTicks(Range in, int n, int alignment, Range& out, std::vector<std::string>* labels, std::string* exponent)
{
    BlankLabels(labels, n);
    if (exponent)
        exponent->clear();
    double low = std::min(in.low, in.high);
    double high = std::max(in.low, in.high);
    WidenDegenerate(low, high, n, false);
    if (n < 1)
        n = 1;
    double w = high - low;
    double s = 1;
    int p = 0;
    for (int guard = 0; guard < 10000 && std::isfinite(w); ++guard) {
        s = RoundStep(w, n, &p);
        // An end may stick out by up to a hundredth of a step, so rounding noise alone does not
        // force a coarser axis.
        const double m = 0.01 * s;
        auto floorAligned = [&] {
            const double lo = std::floor(low / s + 0.001) * s;
            return Range{lo, lo + n * s};
        };
        auto ceilAligned = [&] {
            const double hi = std::ceil(high / s - 0.001) * s;
            return Range{hi - n * s, hi};
        };
        auto covers = [&](Range r) { return !(r.low > low + m || r.high < high - m); };
        Range candidate;
        if (alignment < 0)
            candidate = floorAligned();
        else if (alignment > 0)
            candidate = ceilAligned();
        else {
            const double lo = std::floor(((high + low) * 0.5 - n * s * 0.5) / s + 0.001) * s;
            candidate = {lo, lo + n * s};
            if (!covers(candidate)) {
                candidate = floorAligned();
                if (!covers(candidate))
                    candidate = ceilAligned();
            }
        }
        out = candidate;
        if (covers(candidate))
            break;
        // Widening by one step raises the quotient in RoundStep until it passes to the next 1-2-5
        // value; the guard bounds the attempts.
        w += s;
    }
    if (std::isfinite(out.low) && std::isfinite(out.high))
        LinearLabels(out, n, s, p, labels, exponent);
}

// With base 10, anchor 1, 1 to 1e7 and n = 3, i grows to 7, the step becomes 3 and i is raised to
// 9, so out is 1 to 1e9.
bool ComputeLogTicks(double base, double anchor, Range in, int n, int /*alignment*/, Range& out,
                     std::vector<std::string>* labels, std::string* exponent, std::int32_t* stepOut, bool labelsWanted)
{
    if (labelsWanted)
        BlankLabels(labels, n);
    if (exponent && labelsWanted)
        exponent->clear();
    // Written as !(base > 1) so that a NaN is rejected as well. stepOut is not written on this
    // path.
    if (!(base > 1) || !std::isfinite(base) || !std::isfinite(in.low) || !std::isfinite(in.high) ||
        !std::isfinite(anchor) || !(anchor > 0)) {
        out = in;
        return false;
    }
    if (n < 1)
        n = 1;
    const double a = LogGridNearest(base, anchor, in.low);
    int i = n;
    int step = 1;
    for (int guard = 0; guard < kMaxGridPowers; ++guard) {
        if (in.high > a * std::pow(base, i + 1)) {
            while (i < kMaxGridPowers && !(a * std::pow(base, i + 1) > in.high))
                ++i;
        }
        // Division rounded up, so that n divisions of step powers reach at least power i; i is
        // then raised to fill the last division.
        step = (i + n - 1) / n;
        if (n * step > i && i < kMaxGridPowers)
            i = n * step;
        else
            break;
    }
    const std::vector<double> grid = LogPowerSeries(a, base, i + 1);
    out = {grid.front(), grid.back()};
    if (stepOut)
        *stepOut = step;
    if (labelsWanted)
        FormatLogTickLabels(n, TickLabelDigits(), step, grid, out, labels, exponent);
    return true;
}

bool FitLogTicks(double base, double anchor, Range in, int n, int alignment, Range& out,
                 std::vector<std::string>* labels, std::string* exponent, std::int32_t* stepOut)
{
    return ComputeLogTicks(base, anchor, in, n, alignment, out, labels, exponent, stepOut, true);
}

// Divides the grid by a power of ten midway between the two ends' exponents. For 1 to 1e4 with 5
// digits that is 100, so the labels read 0.01, 0.1, 1, 10 and 100 beside "*10(2)".
void FormatLogTickLabels(int n, int digits, int step, const std::vector<double>& grid, Range range,
                         std::vector<std::string>* labels, std::string* exponent)
{
    const int d = digits;
    const int P = static_cast<int>(
        std::ceil((DecimalExponent(range.low, d, d - 2) + DecimalExponent(range.high, d, d - 2)) * 0.5));
    const double V = std::pow(10.0, P);
    if (exponent) {
        if (P == 1)
            *exponent = "*10";
        else if (P != 0)
            *exponent = "*10(" + std::to_string(P) + ")";
        else
            exponent->clear();
    }
    // Shortens the printed form by dropping padding and leading exponent zeros: 1e-05 becomes
    // 1e-5.
    auto exponentForm = [](double j) {
        const std::string text = FormatExponent(6, 0, j);
        const std::size_t first = text.find_first_not_of(' ');
        const std::size_t e = text.find('e');
        if (first == std::string::npos || e == std::string::npos)
            return text;
        std::string label = text.substr(first, e - first);
        return label + "e" + std::to_string(std::atoi(text.c_str() + e + 1));
    };
    if (step < 1)
        step = 1;
    int made = 0;
    for (std::size_t at = 0; at < grid.size() && made <= n; at += static_cast<std::size_t>(step), ++made) {
        const double j = grid[at] / V;
        const int e = DecimalExponent(j, d, d - 2);
        std::string label;
        if ((1 - d < e && e < 0) || e == 0) {
            label = FormatFixed(d, d - 2, j);
            // Zeros are stripped only behind a decimal point; without this test a whole number
            // such as 10 would lose its zero.
            if (label.find('.') != std::string::npos) {
                while (!label.empty() && label.back() == '0')
                    label.pop_back();
                if (!label.empty() && label.back() == '.')
                    label.pop_back();
            }
        } else if (j < 1)
            label = exponentForm(j);
        else if (e < d - 1)
            label = FormatFixed(d, 0, j);
        else
            label = exponentForm(j);
        SetLabel(labels, made, label);
    }
}

// The factor depends on the leading digit m so that the division width stays on the 1-2-5 series:
// inward 5 goes to 2, outward 2 goes to 5. The division line c stays fixed: 0 to 10 with n = 5
// zooms in around 4 to 2 to 7.
void LinearZoomStep(Range in, int n, bool zoomOut, Range& out)
{
    const double low = std::min(in.low, in.high);
    const double high = std::max(in.low, in.high);
    const double w = high - low;
    if (n < 1)
        n = 1;
    out = {low, high};
    if ((!zoomOut && w < 1e-12) || (zoomOut && w > 1e12) || !std::isfinite(w))
        return;
    double e = w / n;
    // The tolerance test ends the loop for a zero width, which would never reach 1.
    while (e < 1.0 && !IsWithinZeroTolerance(e))
        e *= 10.0;
    while (e >= 10.0)
        e *= 0.1;
    const int m = e < 1.001 ? 1 : e < 2.002 ? 2 : e < 5.005 ? 5 : 1;
    double factor;
    if (!zoomOut)
        factor = (m == 1 || m == 2) ? 0.5 : 0.4;
    else
        factor = m == 2 ? 2.5 : 2.0;
    const int h = n / 2;
    const double c = low + h * w / n;
    out.low = c - h * factor * w / n;
    out.high = c + (n - h) * factor * w / n;
}

// x1 - x0 is not tested, so x0 and x1 must differ.
double InterpolateAt(double y0, double y1, double x0, double x1, double x)
{
    if (IsWithinZeroTolerance(y1 - y0) || IsWithinZeroTolerance(x - x0))
        return y0;
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

}  // namespace monitors
