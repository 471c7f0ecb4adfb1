#include "plotter/AxisScale.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr double kHuge = 8.988465674311579e307;  // 2^1023
constexpr double kEps = 2.220446049250313e-16;   // 2^-52
constexpr double kTiny = 1e-100;
constexpr double kMinNormal = 2.2250738585072014e-308;

double roundAway(double v) { return std::trunc(v + (v < 0 ? -0.5 : 0.5)); }

double clampHuge(double v) { return std::clamp(v, -kHuge, kHuge); }

// The thinnest step or range a linear scale takes about values of the magnitude of lo and hi: 2^-52 of that
// magnitude (about 1e-300 at least), where the doubles still tell its marks apart. A floor of 2^-52 itself
// pressed curves of values near 1e-20 into the bottom row of a range ending at 5e-15.
double thinnest(double lo, double hi) { return kEps * std::max({std::fabs(lo), std::fabs(hi), 1e-280}); }

// The next finer step of the 1, 2, 5 sequence: mantissa w of the power 10^p.
void finerStep(double& w, int& p)
{
    if (w > 3.5) {
        w = 2.0;
    } else if (w > 1.5) {
        w = 1.0;
    } else {
        w = 5.0;
        --p;
    }
}

// A mark text that reads as negative zero loses its sign.
QString dropNegativeZero(QString text)
{
    if (text.startsWith(QLatin1Char('-'))) {
        bool onlyZero = true;
        for (qsizetype i = 1; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c != QLatin1Char('0') && c != QLatin1Char('.') && c != QLatin1Char(','))
                onlyZero = false;
        }
        if (onlyZero)
            text.remove(0, 1);
    }
    return text;
}

bool onlyZeroChars(const QString& text)
{
    for (QChar c : text) {
        if (c != QLatin1Char('0') && c != QLatin1Char('.') && c != QLatin1Char(','))
            return false;
    }
    return true;
}

QString exponentOf(int p) { return p == 0 ? QString() : QString::number(p); }

int exponentIn(const QString& text) { return text.isEmpty() ? 0 : text.toInt(); }

}  // namespace

int decimalOrder(double x)
{
    if (x == 0.0)
        return 0;
    return static_cast<int>(roundAway(std::log10(std::fabs(x))));
}

void LinearAxisScale::rebuild(std::pair<double, double> range, int intervals, int anchor)
{
    rebuildWithStep(range, intervals, anchor, 0);
}

void LinearAxisScale::rebuildWithStep(std::pair<double, double> range, int intervals, int anchor, int finer)
{
    const int n = std::max(1, intervals);
    double lo = std::min(range.first, range.second);
    double hi = std::max(range.first, range.second);
    labels.resize(n + 1);
    if (std::isnan(lo) || std::isnan(hi)) {
        lo = 0.0;
        hi = 1.0;
    }
    lo = clampHuge(lo);
    hi = clampHuge(hi);
    for (double r = 0.1; lo == hi; r += 0.1) {
        if (std::fabs(lo) <= kMinNormal) {
            const double t = n * 0.5 * kMinNormal;
            lo = -t;
            hi = t;
        } else if (lo < 0) {
            lo = lo * (1 + r);
            hi = hi * (1 - r);
        } else {
            lo = lo * (1 - r);
            hi = hi * (1 + r);
        }
        lo = clampHuge(lo);
        hi = clampHuge(hi);
    }

    // The width of a range from -2^1023 to 2^1023 is no double: its n-th part is taken by halves.
    const double part = std::isfinite(hi - lo) ? (hi - lo) / n : hi / n - lo / n;
    const double s0 = std::max(thinnest(lo, hi), part);
    const double v = std::log10(s0);
    int p = static_cast<int>(roundAway(v));
    double m = std::pow(10.0, v - p);
    if (p < 0) {
        const int big = std::max(decimalOrder(lo), decimalOrder(hi));
        if (big >= 0 && big - p >= 308) {
            p = big - 307;
            m = 1.0;
        }
    }
    const double tol = std::pow(10.0, -(precision + 1));
    double w = 5.0;
    for (double candidate : {1.0, 2.0, 5.0}) {
        if (candidate + tol >= m) {
            w = candidate;
            break;
        }
    }
    for (int k = 0; k < finer; ++k)
        finerStep(w, p);
    // Fitted to an end of the range, the bounds hold the whole range: n steps of the first fitting size
    // can end short of the other end where the rounded end lies almost a step beyond the range's own end
    // (0.199 to 1.199 on ten steps of 0.1 gave 0.1 to 1.1, and the top of an auto-scaled curve left the
    // grid), so the next larger steps of 1, 2 and 5 are tried until they do. Bounds centred on the
    // range (the zoom operations) keep the first size.
    double u = std::pow(10.0, p);
    double d = 0.0;
    double e = 0.0;
    auto place = [&](double unit, double mantissa) {
        const double step = unit * mantissa;
        if (anchor == 2) {
            e = std::ceil(hi / step - tol) * mantissa;
            d = e - n * mantissa;
        } else if (anchor == 1) {
            d = std::floor(((lo + hi) / step - n) * 0.5 + tol) * mantissa;
            e = d + n * mantissa;
        } else {
            d = std::floor(lo / step + tol) * mantissa;
            e = d + n * mantissa;
        }
        return d / mantissa <= lo / step + tol && e / mantissa >= hi / step - tol;
    };
    if (!place(u, w) && anchor != 1 && finer == 0) {
        // Past three widths of the range (of its larger end for a single interval) a step always holds it,
        // but for a single interval across zero.
        const double enough = 3.0 * (n > 1 ? hi - lo : std::max(std::fabs(lo), std::fabs(hi)));
        int wp = p;
        double ww = w;
        for (;;) {
            if (ww < 1.5) {
                ww = 2.0;
            } else if (ww < 3.5) {
                ww = 5.0;
            } else {
                ww = 1.0;
                ++wp;
            }
            const double wu = std::pow(10.0, wp);
            if (wu * ww > enough || wu * 10.0 > kHuge) {
                place(u, w);  // n = 1 across zero: no single step holds the range
                break;
            }
            if (place(wu, ww)) {
                p = wp;
                u = wu;
                w = ww;
                break;
            }
        }
    }
    // Near the ends of the doubles n steps of the first fitting size can reach past the largest double (four
    // steps of 1e308 about zero end at 2e308): the next finer sizes are taken until the bounds are doubles.
    while (!std::isfinite(u * d) || !std::isfinite(u * e)) {
        finerStep(w, p);
        u = std::pow(10.0, p);
        place(u, w);
    }
    const double step = u * w;
    lower = u * d;
    upper = u * e;

    const int g = std::max(1, decimalOrder(std::max(std::fabs(d), std::fabs(e))));
    const bool factorForm =
        g < precision && ((p >= 0 && g + p >= precision) || (p < 0 && (g > -p ? g + 1 : 2 - p) >= precision));
    int decimals = 0;
    double first = 0.0;
    double stride = w;
    if (g >= precision) {
        const double whole = std::floor(d);
        offsetText = std::fabs(whole) > 9.223372036854776e18 ? QStringLiteral("...")
                                                             : QString::number(static_cast<long long>(whole));
        labelFactor = u;
        exponentText = exponentOf(p);
        first = d - whole;
    } else if (factorForm) {
        offsetText.clear();
        labelFactor = u;
        exponentText = exponentOf(p);
        first = d;
    } else {
        offsetText.clear();
        exponentText.clear();
        labelFactor = 1.0;
        first = lower;
        stride = step;
        decimals = p < 0 ? -p : 0;
    }
    for (int j = 0; j <= n; ++j) {
        QString text;
        text.setNum(first + j * stride, 'f', decimals);
        labels[j] = dropNegativeZero(text);
    }
}

void LinearAxisScale::shiftBySteps(int k)
{
    if (k == 0)
        return;
    const int n = intervalCount();
    const double d = (upper - lower) / n * k;
    rebuild({lower + d, upper + d}, n, 0);
}

void LinearAxisScale::zoomStep(bool outward)
{
    const int n = intervalCount();
    double d = (upper - lower) / n;
    // A range from -2^1023 to 2^1023 is wider than the largest double: its step is taken by halves.
    if (!std::isfinite(d))
        d = upper / n - lower / n;
    if (outward)
        d = -d;
    const double lo0 = lower;
    const double hi0 = upper;
    double a = lo0 + d;
    double b = hi0 - d;
    for (int i = 1; a < b; ++i) {
        rebuild({a, b}, n, 1);
        if (lower != lo0 || upper != hi0)
            return;
        // Outward from the ends of the doubles no multiple of the step moves the bounds, which stay at 2^1023:
        // the search went on for ever (data near 1e308 scaled to the window, then one zoom out).
        if (a <= -kHuge && b >= kHuge)
            return;
        a = lo0 + (i + 1) * d;
        b = hi0 - (i + 1) * d;
    }
}

void LinearAxisScale::zoomToFractions(double a, double b)
{
    const double span = upper - lower;
    const double lo = lower + a * span;
    const double hi = lower + b * span;
    if (hi - lo <= thinnest(lo, hi))
        return;
    // A band narrower than the range zooms in. The step that fits the band can be up to 3.16 times its
    // n-th part, so ten steps of it spanned the old range again: a band over half the grid or more only
    // moved the range (0 to 10 zoomed to 2 to 7 gave -1 to 9). Then the next finer steps are taken.
    const int n = intervalCount();
    const double before = span;
    for (int finer = 0; finer < 4; ++finer) {
        rebuildWithStep({lo, hi}, n, 1, finer);
        if (upper - lower < before * (1.0 - 1e-9) || hi - lo >= before)
            return;
    }
}

void LinearAxisScale::fitToFractions(double a, double b)
{
    if (a == b)
        return;
    const double s = (upper - lower) / (b - a);
    if (!(s > thinnest(lower, upper)))
        return;
    const double lo = lower - s * a;
    rebuild({lo, lo + s}, intervalCount(), 1);
}

void LogAxisScale::setBaseKind(int kind)
{
    baseKind = kind;
    switch (kind) {
    case 0:
        base = 1.2599210498948732;
        lnBase = 0.23104906018664842;
        break;
    case 1:
        base = 2.0;
        lnBase = 0.6931471805599453;
        break;
    case 2:
        base = 2.718281828459045;
        lnBase = 1.0;
        break;
    case 3:
        base = 10.0;
        lnBase = 2.302585092994046;
        break;
    default: break;
    }
}

// |multiplier| times the base to the e. The power alone may overflow where the product does not: a multiplier of
// 2^-52 (what a multiplier of 0 becomes) puts a mark near 1e300 at the power 10^316.
double LogAxisScale::powerAt(int e) const
{
    const double m = std::fabs(multiplier);
    const double p = std::pow(base, e);
    if (std::isfinite(p) && p > 0)
        return m * p;
    return std::exp(std::log(m) + e * lnBase);
}

// The logarithm to the base of v / |multiplier|, taken as a difference: the quotient overflowed for a tiny
// multiplier and a huge v, its infinite logarithm converted to the lowest int, and the search for the powers
// around the data then counted up from there for ever.
double LogAxisScale::exponentFor(double v) const { return (std::log(v) - std::log(std::fabs(multiplier))) / lnBase; }

int LogAxisScale::nearestExponent(double v) const
{
    const int k = static_cast<int>(std::floor(exponentFor(v)));
    const double below = powerAt(k);
    const double above = powerAt(k + 1);
    return std::fabs(above - v) < std::fabs(v - below) ? k + 1 : k;
}

LogAxisScale::Marks LogAxisScale::markBounds(double lo, double hi, int n, int anchor) const
{
    const double ref = anchor == 0 ? lo : anchor == 1 ? lo + (hi - lo) * 0.5 : hi;
    const int k = nearestExponent(ref);
    int s = 0;
    int firstExp = 0;
    if (anchor == 0) {
        s = (nearestExponent(hi) - k) / n;
    } else if (anchor == 1) {
        s = (k - nearestExponent(lo)) / std::max(1, n / 2);
    } else {
        s = (k - nearestExponent(lo)) / n;
    }
    if (s == 0)
        s = 1;
    firstExp = anchor == 0 ? k : anchor == 1 ? k - (n / 2) * s : k - n * s;
    // The marks reach both ends of the data. Nearest powers and a truncated step can leave a part outside:
    // from a zero (held as 1e-100) up to 100 in ten intervals the truncated step of ten powers ends at 1, and
    // the curve above it is never drawn. Then the step grows (and the first mark goes down) until they do.
    const double tol = 1e-12;
    const auto at = [this](int e) { return powerAt(e); };
    if (at(firstExp) > lo * (1 + tol) || at(firstExp + n * s) < hi * (1 - tol)) {
        int low = static_cast<int>(std::floor(exponentFor(lo)));
        while (at(low) > lo * (1 + tol))
            --low;
        int high = static_cast<int>(std::ceil(exponentFor(hi)));
        while (at(high) < hi * (1 - tol))
            ++high;
        // Data at 2^1023 reach beyond the largest power that is a double (e^710 is none): the last mark stands
        // at the largest one that is.
        while (high > low && !std::isfinite(at(high)))
            --high;
        const auto steps = [n](int span) { return std::max(1, (span + n - 1) / n); };
        if (anchor == 2) {
            const int last = std::max(firstExp + n * s, high);
            s = std::max(s, steps(last - std::min(firstExp, low)));
            firstExp = last - n * s;
        } else {
            firstExp = std::min(firstExp, low);
            s = std::max(s, steps(std::max(firstExp + n * s, high) - firstExp));
        }
    }
    // The last mark is the power it stands at: the ratio to the n-th power times the first mark overflows to
    // infinity for wide ranges (from 1e-100 to 1e300 the ratio 1e80 to the fifth is 1e400) though the mark is not.
    return {at(firstExp), at(firstExp + n * s), std::pow(base, s)};
}

void LogAxisScale::buildPositive(std::pair<double, double> range, int n, int anchor, double& ratioField)
{
    double a = std::max(std::min(std::fabs(range.first), kHuge), kTiny);
    double b = std::max(std::min(std::fabs(range.second), kHuge), kTiny);
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    labels.resize(n + 1);
    if (std::fabs(hi - lo) <= kTiny)
        anchor = 1;
    Marks marks = markBounds(lo, hi, n, anchor);
    lower = marks.first;
    upper = marks.last;
    double ratio = marks.ratio;
    if (upper >= kHuge) {
        // Anchored at the upper end of the data instead, the marks reaching both ends as above.
        marks = markBounds(lo, hi, n, 2);
        lower = marks.first;
        upper = marks.last;
        ratio = marks.ratio;
    }
    ratioField = ratio;
    const int ea = decimalOrder(lower);
    const int eb = decimalOrder(upper);
    const int power = ea * eb < 0 ? std::max(0, 2 - precision - ea) : std::min(ea, eb);
    labelFactor = std::pow(10.0, power);
    exponentText = exponentOf(power);
    double mark = lower / labelFactor;
    for (int j = 0; j <= n; ++j) {
        labels[j] = QString::number(mark, 'g', precision);
        mark *= ratio;
    }
}

void LogAxisScale::rebuild(std::pair<double, double> range, int intervals, int anchor)
{
    const int n = std::max(1, intervals);
    // Bounds that are no numbers are taken as the linear scale takes them: a NaN gives the range (0, 1) and an
    // infinity stands at 2^1023. A NaN sent the search for the powers around the data on without end, and an
    // infinity came to the split across zero with interval counts that are no numbers.
    if (std::isnan(range.first) || std::isnan(range.second))
        range = {0.0, 1.0};
    range = {clampHuge(range.first), clampHuge(range.second)};
    split.valid = false;
    if (range.first * range.second >= 0) {
        const double t = std::max(range.first, range.second);
        const bool negate = t * multiplier <= 0;
        const bool below = t <= 0;
        if (negate)
            --precision;
        buildPositive({std::fabs(range.first), std::fabs(range.second)}, n, anchor,
                      below ? negativeStepRatio : positiveStepRatio);
        if (below) {
            const double lo = lower;
            lower = -upper;
            upper = -lo;
        }
        if (negate) {
            std::reverse(labels.begin(), labels.end());
            for (QString& text : labels) {
                if (!onlyZeroChars(text))
                    text.prepend(QLatin1Char('-'));
            }
            ++precision;
        }
        return;
    }

    double lo = std::min(range.first, range.second);
    double hi = std::max(range.first, range.second);
    if (multiplier < 0) {
        const double l = lo;
        lo = -hi;
        hi = -l;
    }
    // Halves, so that the width of a range from -2^1023 to 2^1023 does not overflow.
    const int h = std::max(1, static_cast<int>(std::ceil(hi * 0.5 / (hi * 0.5 - lo * 0.5) * n)));
    const int l = std::max(1, n - h);
    --precision;
    buildPositive({0.0, -lo}, l, 2, negativeStepRatio);
    ++precision;
    const double negFirst = lower;
    const double negUpper = upper;
    const int negExp = exponentIn(exponentText);
    buildPositive({0.0, hi}, h, 2, positiveStepRatio);
    const double posFirst = lower;
    const int posExp = exponentIn(exponentText);
    lower = -negUpper;
    setZeroSplit(n, l, h, negFirst, posFirst);
    const int power = std::min(negExp, posExp);
    labelFactor = std::pow(10.0, power);
    exponentText = exponentOf(power);
    labels.resize(n + 1);
    double mark = lower / labelFactor;
    for (int j = 0; j < l && j <= n; ++j) {
        labels[j] = QString::number(mark, 'g', precision);
        mark /= negativeStepRatio;
    }
    mark = upper / labelFactor;
    for (int j = n; j >= l; --j) {
        labels[j] = QString::number(mark, 'g', precision);
        mark /= positiveStepRatio;
    }
}

// The marks of a range across zero stand evenly spaced: the negative ones at j / n from index 0 (lower) to l - 1,
// each the previous over the negative ratio, and the positive ones from index l up to n (upper), each the previous
// times the positive ratio. Each side's build spans its l or h intervals from its first mark to its bound, so a
// value lies at that side's share of the axis, measured logarithmically from the first mark. With h = n (the
// negative side holds less than one interval's share of the data) the positive build spans the whole axis and
// the negative one its first interval; a single interval is shared half and half, its two marks being the bounds.
void LogAxisScale::setZeroSplit(int n, int l, int h, double negFirst, double posFirst)
{
    const double negativeShare = n == 1 ? 0.5 : static_cast<double>(l) / n;
    const double positiveShare = n == 1 ? 0.5 : static_cast<double>(h) / n;
    split.lnUpper = std::log(upper);
    split.lnLowerMagnitude = std::log(-lower);
    split.positiveSpan = (split.lnUpper - std::log(posFirst)) / positiveShare;
    split.negativeSpan = (split.lnLowerMagnitude - std::log(negFirst)) / negativeShare;
    split.zeroFraction = negativeShare;
    split.valid = std::isfinite(split.positiveSpan) && split.positiveSpan > 0 && std::isfinite(split.negativeSpan) &&
                  split.negativeSpan > 0;
}

double LogAxisScale::valueToFraction(double x) const
{
    // ln(a / b), minus infinity for a quotient that is not positive; a quotient beyond the doubles (1e300 over
    // 1e-100) is taken as the difference of the logarithms.
    auto ln = [](double a, double b) {
        const double q = a / b;
        if (!(q > 0))
            return -std::numeric_limits<double>::infinity();
        if (q >= std::numeric_limits<double>::min() && q <= std::numeric_limits<double>::max())
            return std::log(q);
        return std::log(std::fabs(a)) - std::log(std::fabs(b));
    };
    if (lower > 0)
        return ln(x, lower) / ln(upper, lower);
    if (upper <= 0)
        return 1.0 - ln(x, upper) / ln(lower, upper);
    if (split.valid) {
        // Zero itself stands where the two sides meet, between the negative and the positive marks, and so do
        // values nearer to zero than the marks next to it (below the stand-in 1e-100: numerical noise). As the
        // limit of the positive side zero was minus infinity, and such values lay beyond the other side: a curve
        // through zero (a pendulum starting at rest) was drawn down to the bottom of the grid, at the most
        // negative mark.
        if (x == 0)
            return split.zeroFraction;
        if (x > 0)
            return std::max(split.zeroFraction, 1.0 - (split.lnUpper - std::log(x)) / split.positiveSpan);
        return std::min(split.zeroFraction, (split.lnLowerMagnitude - std::log(-x)) / split.negativeSpan);
    }
    // A scale not yet built across zero (a new one, from 0 to 1): zero stands in as 1e-100 at its linear place.
    const double c = (-0.5 * lower) / (0.5 * upper - 0.5 * lower);  // halves: ±1e308 have no finite span
    if (x >= 0)
        return c + (1 - c) * ln(x, kTiny) / ln(upper, kTiny);
    return c * (1 - ln(x, -kTiny) / ln(lower, -kTiny));
}

void LogAxisScale::shiftBySteps(int k)
{
    if (k == 0)
        return;
    double a = lower;
    double b = upper;
    if (lower >= 0) {
        const double f = std::pow(positiveStepRatio, k);
        a *= f;
        b *= f;
        if (k < 0) {
            if (a < kTiny)
                a = -kTiny;
            if (b < kTiny)
                b = -kTiny;
        }
    } else if (upper >= 0) {
        a = std::pow(negativeStepRatio, -k) * lower;
        b = std::pow(positiveStepRatio, k) * upper;
        if (k > 0 && a > -kTiny)
            a = kTiny;
        if (k < 0 && b < kTiny)
            b = -kTiny;
    } else {
        const double c = std::pow(negativeStepRatio, -k);
        a *= c;
        b *= c;
        if (k > 0) {
            if (a > -kTiny)
                a = kTiny;
            if (b > -kTiny)
                b = kTiny;
        }
    }
    rebuild({a, b}, intervalCount(), 0);
}
