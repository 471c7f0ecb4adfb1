#include "tire/tire/BrushContactPatch.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/CalcSettings.h"
#include "tire/tire/VexClones.h"

namespace Mekvora::Tire {

namespace {

double sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }

// Swaps what build_pressure lays out of two bristles.
inline void SwapLaidOut(BrushBristle& a, BrushBristle& b)
{
    std::swap(a.length, b.length);
    std::swap(a.center, b.center);
    std::swap(a.area, b.area);
    std::swap(a.normalLoad, b.normalLoad);
    std::swap(a.stiffness, b.stiffness);
}

// std::reverse of the bristles as far as the sweep can tell: the sweep writes every bristle's position, lateral
// offset, trial stick, deflection, force, stick and state, and the slip velocity of all but the last, before
// anything reads them; only what it carries over changes places.
void ReverseCarried(std::vector<BrushBristle>& bristles)
{
    for (std::size_t i = 0, j = bristles.size(); i + 1 < j; ++i, --j) {
        BrushBristle& a = bristles[i];
        BrushBristle& b = bristles[j - 1];
        SwapLaidOut(a, b);
        std::swap(a.slipVelocity, b.slipVelocity);
        std::swap(a.mu, b.mu);
    }
}

// ReverseCarried of a row that build_pressure laid out turned round already: of what the sweep carries over,
// only the friction and the last slip velocity are still to turn (the sweep writes the other slip velocities
// before it reads them).
void ReverseUnlaid(std::vector<BrushBristle>& bristles)
{
    const std::size_t n = bristles.size();
    if (n < 2)
        return;
    for (std::size_t i = 0, j = n; i + 1 < j; ++i, --j)
        std::swap(bristles[i].mu, bristles[j - 1].mu);
    bristles[n - 1].slipVelocity = bristles[0].slipVelocity;
}

// Turns back what build_pressure laid out turned round, for a sweep that keeps the row's order.
void ReverseLaid(std::vector<BrushBristle>& bristles)
{
    for (std::size_t i = 0, j = bristles.size(); i + 1 < j; ++i, --j)
        SwapLaidOut(bristles[i], bristles[j - 1]);
}

}  // namespace

MEKVORA_TIRE_HOT_PASS bool projectOnFrictionLimit(double normalLoad, double mu, const Pair& stiffness,
                                                  const Pair& deflection, Pair& out)
{
    const double kx = stiffness[0], ky = stiffness[1], dx = deflection[0], dy = deflection[1];
    const double limit = normalLoad * mu;
    double x = dx;
    out = deflection;
    if (std::abs(dy) <= 1e-8) {
        out = {sign(dx) * limit / kx, 0.0};
        return true;
    }
    if (std::abs(dx) > 1e-8) {
        const double p = ky / kx;
        // Newton's method starts from x = dx, where |x / dx| is 1 (dx being finite and not 0) and so is its
        // power to any exponent, as pow gives it: the first residual and derivative need no pow.
        const bool finite = std::isfinite(dx);
        auto powerOf = [&](double at, double exponent) {
            return finite && at == dx ? 1.0 : std::pow(std::abs(at / dx), exponent);
        };
        // The power of the last residual's argument: the lateral deflection at the end takes it again.
        double power = 0;
        auto residual = [&](double at) {
            power = powerOf(at, p);
            const double y = ky * dy * power;
            return y * y + kx * at * kx * at - limit * limit;
        };
        double m = residual(x);
        int steps = 0;
        bool failed = false;
        while (std::abs(m) > 1e-8) {
            if (++steps > 101) {
                failed = true;
                break;
            }
            const double derivative =
                powerOf(x, 2 * p - 1) * (2 * ky * ky * ky * dy * dy * sign(x / dx)) / (kx * dx) + 2 * kx * kx * x;
            if (std::abs(derivative) <= 1e-8) {
                failed = true;
                break;
            }
            x -= m / derivative;
            m = residual(x);
        }
        // A step onto x = 0 makes the next derivative, and so the iterate, not a number.
        failed = failed || std::isnan(x);
        if (failed) {
            // Newton's method leaves the curve's arc between the origin and the deflection where the lateral
            // term dominates (ky < kx: the residual's slope grows without bound near x = 0) or cannot bring the
            // residual of a large limit below its round-off. Along the arc, |x| from 0 to |dx|, the residual
            // rises from -(N mu)² to that of the deflection: halving the arc finds the crossing. A force that
            // kept the lateral deflection whole would exceed the limit many times over.
            if (!finite || !std::isfinite(dy) || !(residual(std::abs(dx)) > 0)) {
                out = {x, dy};
                return false;
            }
            double low = 0, high = std::abs(dx);
            for (int i = 0; i < 200 && low < high; ++i) {
                const double middle = low + (high - low) / 2;
                if (middle <= low || middle >= high)
                    break;
                (residual(middle) > 0 ? high : low) = middle;
            }
            x = high;
            residual(x);
        }
        // |x| with the sign of dx leaves |x / dx| as it was, to the bit.
        x = std::abs(x) * sign(dx);
        if (std::abs(x) > 1e-8) {
            out = {x, dy * power};
            return true;
        }
    }
    out = {0.0, sign(dy) * limit / ky};
    return true;
}

namespace {

// withinFrictionLimit and BrushBristle::update_friction, in line in the sweep over the bristles (the public
// functions, open to interposition, are not).
[[gnu::always_inline]] inline bool WithinFrictionLimit(double fx, double fy, double limit)
{
    // hypot lies within an ulp of the exact root: a sum of squares more than 1e-10 below or above limit² (each
    // square rounded, so within a few 1e-16 of its own) settles the comparison as hypot would. NaNs, a limit
    // not above zero and squares too small or too large to be formed exactly enough ask hypot itself.
    const double s = fx * fx + fy * fy, l = limit * limit;
    if (limit > 0 && s >= 1e-200 && s <= 1e200 && l >= 1e-200 && l <= 1e200) {
        if (s < l * (1 - 1e-10))
            return true;
        if (s > l * (1 + 1e-10))
            return false;
    }
    return std::hypot(fx, fy) <= limit;
}

[[gnu::always_inline]] inline void UpdateFriction(BrushBristle& b)
{
    const Pair elastic = {b.stiffness[0] * b.deflection[0], b.stiffness[1] * b.deflection[1]};
    if (WithinFrictionLimit(elastic[0], elastic[1], b.mu * b.normalLoad)) {
        b.force = elastic;
        b.stick = b.trialStick;
        b.state = 1;
        return;
    }
    Pair projected{};
    projectOnFrictionLimit(b.normalLoad, b.mu, b.stiffness, b.deflection, projected);
    b.force = {b.stiffness[0] * projected[0], b.stiffness[1] * projected[1]};
    b.stick = {b.position[0] + projected[0], b.position[1] + projected[1]};
    b.state = 2;
}

}  // namespace

bool withinFrictionLimit(double fx, double fy, double limit) { return WithinFrictionLimit(fx, fy, limit); }

void BrushBristle::update_friction() { UpdateFriction(*this); }

BrushContactPatch::BrushContactPatch(const TireGeometryBase* g, const MekvoraTireParameters* p)
    : geometry(g), parameters(p), bristles(p ? p->tireNc : 40)
{
}

void BrushContactPatch::set_friction(double mu)
{
    for (BrushBristle& b : bristles)
        b.mu = mu;
}

MEKVORA_TIRE_HOT_PASS bool BrushContactPatch::build_patch(double, double loadedRadius, double camber)
{
    const double c = std::cos(camber), t = std::tan(camber);
    std::vector<double>& halves = halves_;
    halves.clear();
    double longest = 0;
    const std::size_t n = std::min(geometry->segmentLateral.size(), geometry->segmentRadius.size());
    for (std::size_t j = 0; j < n; ++j) {
        const double r = geometry->segmentRadius[j];
        const double g = -(loadedRadius / c + geometry->segmentLateral[j] * t);
        if (!(r > -g))
            continue;
        const double h = std::sqrt(r * r - g * g);
        halves.push_back(h);
        if (longest < h - 1e-8 || halves.size() == 1)
            longest = std::max(longest, h);
    }
    if (halves.empty())
        return false;
    const double ka = parameters->tireKa;
    halfLength = ka * longest;
    for (double& h : halves)
        h *= ka;
    std::sort(halves.begin(), halves.end());
    const double k = static_cast<double>(halves.size()), w = geometry->segmentWidth / c;
    widthTable.clear();
    widthTable.xValues.push_back(0.0);
    widthTable.yValues.push_back(k * w);
    bool increasing = true;
    for (std::size_t i = 0; i < halves.size(); ++i) {
        if (std::abs(halves[i] - widthTable.xValues.back()) <= 1e-8)
            continue;
        increasing = increasing && halves[i] > widthTable.xValues.back();
        widthTable.xValues.push_back(halves[i]);
        widthTable.yValues.push_back((k - static_cast<double>(i)) * w);
    }
    widthTable.pointCount = widthTable.xValues.size();
    widthTable.gridKind = kGridIrregular;
    widthTable.closedFormSearch = false;
    widthTable.strictlyIncreasing = increasing;
    return true;
}

void BrushContactPatch::split_adhesion(double normalForce, double rollingMoment)
{
    const double a = halfLength;
    flatHalfLength = (1.0 - parameters->tireKpz) * a;
    const double f = flatHalfLength, d = a - f;
    double i0 = 0, ix = 0, ixx = 0, j0 = 0, jx = 0, jxx = 0;
    widthTable.moments(a, f, i0, ix, ixx);
    widthTable.moments(f, 0.0, j0, jx, jxx);
    const double g = a * i0 - ix + d * j0;
    const double hm = d * jxx / f + (a * ix - ixx);
    if (std::abs(rollingMoment) > std::abs(hm * normalForce / g)) {
        // More moment than the patch can carry: the whole pressure on one side.
        const double p = d * normalForce / g;
        if (rollingMoment - 1e-8 > 0) {
            rearPressure = p;
            frontPressure = 0;
        } else {
            rearPressure = 0;
            frontPressure = p;
        }
        return;
    }
    frontPressure = (normalForce / g - rollingMoment / hm) * d / 2.0;
    rearPressure = (rollingMoment / hm + normalForce / g) * d / 2.0;
}

namespace {

// The width table's value at x as Table1D's look-up forms it for a table that build_patch made with a strictly
// increasing axis (no closed-form search): the interval walked from the one kept, clamped to the end intervals
// outside the axis (the first for a coordinate that is not a number).
[[gnu::always_inline]] inline double WidthAt(const double* xs, const double* ys, std::uint64_t n, double x,
                                             double tolerance, std::uint64_t& interval)
{
    std::uint64_t i = 0;
    if (x <= xs[0]) {
        i = 0;
    } else if (x >= xs[n - 1]) {
        i = n - 2;
    } else if (x > xs[0] && x < xs[n - 1]) {
        i = interval < n - 1 ? interval : n - 2;
        while (i > 0 && x < xs[i])
            --i;
        while (i + 2 < n && x >= xs[i + 1])
            ++i;
    }
    interval = i;
    if (std::abs(x - xs[i]) <= tolerance)
        return ys[i];
    return ys[i] + (ys[i + 1] - ys[i]) * (x - xs[i]) / (xs[i + 1] - xs[i]);
}

// Table1D::integrals of the width table over the spans, in line, for a table that build_patch made with a
// strictly increasing axis: the three-point rule's nodes, values and weighted sum by the same operations in the
// same order. False, nothing done, for any other table.
[[gnu::always_inline]] inline bool WidthIntegrals(const Table1D& table, std::size_t count, const double* to,
                                                  const double* from, double* out, std::uint64_t& interval)
{
    // The points the table's own look-ups use: no more than its count and either vector hold.
    const std::uint64_t n = std::min<std::uint64_t>({table.pointCount, table.xValues.size(), table.yValues.size()});
    if (n < 2 || !table.strictlyIncreasing || table.closedFormSearch)
        return false;
    constexpr double node = 0.7745966692414834;
    constexpr double w0 = 5.0 / 9.0, w1 = 8.0 / 9.0, w2 = 5.0 / 9.0;
    const double tolerance = zeroTolerance();
    const double* const xs = table.xValues.data();
    const double* const ys = table.yValues.data();
    for (std::size_t s = 0; s < count; ++s) {
        const double a = from[s], h = (to[s] - a) / 2;
        const double v0 = WidthAt(xs, ys, n, a + (1 - node) * h, tolerance, interval);
        const double v1 = WidthAt(xs, ys, n, a + h, tolerance, interval);
        const double v2 = WidthAt(xs, ys, n, a + (1 + node) * h, tolerance, interval);
        double sum = 0;
        sum += w0 * v0;
        sum += w1 * v1;
        sum += w2 * v2;
        out[s] = h * sum;
    }
    return true;
}

// BrushContactPatch::PressureAt, in line in build_pressure.
[[gnu::always_inline]] inline double PatchPressureAt(const BrushContactPatch& patch, double x)
{
    const double a = patch.halfLength, f = patch.flatHalfLength, p1 = patch.rearPressure, p2 = patch.frontPressure;
    if (x >= -a && x <= -f)
        return (a + x) * p1 / (a - f);
    if (x > -f && x < f)
        return (p2 - p1) / 2.0 * x / f + (p2 + p1) / 2.0;
    if (x >= f && x <= a)
        return (a - x) * p2 / (a - f);
    return 0.0;
}

}  // namespace

double BrushContactPatch::PressureAt(double x) const { return PatchPressureAt(*this, x); }

bool BrushContactPatch::sweepReverses(const Vector3& w, const CoordinateFrame& frame)
{
    const Vector3 y{frame.axes.m[1], frame.axes.m[4], frame.axes.m[7]};
    return dot(w, y) - 1e-8 > 0;
}

MEKVORA_TIRE_HOT_PASS void BrushContactPatch::build_pressure(bool turnedRound)
{
    const std::size_t n = bristles.size();
    const double length = 2.0 * halfLength / static_cast<double>(n);
    totalArea = 0;
    // The bristles of the first half (2 i < n) take the integral of the width over their span, the others
    // that of their mirror image. The spans move inwards from the patch's end: their integrals in one run,
    // each walk starting from the interval the span before ended in.
    const std::size_t half = (n + 1) / 2;
    spanTo_.resize(half);
    spanFrom_.resize(half);
    spanArea_.resize(half);
    for (std::size_t i = 0; i < half; ++i) {
        const double middle = std::abs(static_cast<double>(i) * length + length / 2.0 - halfLength);
        spanTo_[i] = middle + length / 2.0;
        spanFrom_[i] = middle - length / 2.0;
    }
    std::uint64_t interval = widthTable.xValues.size();
    if (!WidthIntegrals(widthTable, half, spanTo_.data(), spanFrom_.data(), spanArea_.data(), interval))
        widthTable.integrals(half, spanTo_.data(), spanFrom_.data(), spanArea_.data(), interval);
    // Turned round, bristle i's values go to n - 1 - i; the sum keeps its order either way.
    laidTurnedRound_ = turnedRound;
    BrushBristle* const first = bristles.data();
    const std::size_t from = turnedRound ? n - 1 : 0, step = turnedRound ? ~std::size_t{0} : 1;
    // What the patch and the parameters give every bristle, taken once, apart from the bristles' stores; the
    // pressure as PatchPressureAt forms it.
    const double a = halfLength, f = flatHalfLength, p1 = rearPressure, p2 = frontPressure;
    const double slope = a - f, halfRise = (p2 - p1) / 2.0, middle = (p2 + p1) / 2.0, halfBristle = length / 2.0;
    const double longitudinal = parameters->longitudinalAreaStiffness, lateral = parameters->lateralAreaStiffness;
    const double* const spanArea = spanArea_.data();
    double sum = totalArea;
    for (std::size_t i = 0, slot = from; i < n; ++i, slot += step) {
        BrushBristle& b = first[slot];
        const double center = static_cast<double>(i) * length + halfBristle - a;
        const double area = i < half ? spanArea[i] : spanArea[n - 1 - i];
        b.length = length;
        b.center = center;
        b.area = area;
        sum += area;
        b.stiffness = {area * longitudinal, area * lateral};
        double pressure = 0.0;
        if (center >= -a && center <= -f)
            pressure = (a + center) * p1 / slope;
        else if (center > -f && center < f)
            pressure = halfRise * center / f + middle;
        else if (center >= f && center <= a)
            pressure = (a - center) * p2 / slope;
        b.normalLoad = area * pressure;
    }
    totalArea = sum;
}

void BrushContactPatch::update_geometry(const Table1D& profileTable, const Vector3& w, const CoordinateFrame& frame,
                                        double lateralShift, double camber, double loadedRadius)
{
    const double ka = parameters->tireKa, a = halfLength;
    shiftRadius = profileTable.value(lateralShift * std::cos(camber));
    arcRadius = std::sqrt((1.0 - 1.0 / (ka * ka)) * a * a + shiftRadius * shiftRadius);
    centreDistance = loadedRadius / std::cos(camber) + lateralShift * std::sin(camber);
    camberOffset = -(arcRadius - centreDistance) * std::sin(camber);
    halfAngle = std::asin(std::min(1.0, a / arcRadius));
    // A wheel that does not spin carries no bristle along: no time passes from one bristle to the next.
    const Vector3 y{frame.axes.m[1], frame.axes.m[4], frame.axes.m[7]};
    const double spin = std::abs(dot(w, y)) * static_cast<double>(bristles.size());
    bristleTime = spin > 1e-12 ? 2.0 * halfAngle / spin : 0.0;
}

void BrushContactPatch::update_kinematics(const Vector3& roadVelocity, const Vector3& wheelVelocity, const Vector3& w,
                                          const CoordinateFrame& frame, double camber)
{
    const Vector3 x{frame.axes.m[0], frame.axes.m[3], frame.axes.m[6]};
    const Vector3 y{frame.axes.m[1], frame.axes.m[4], frame.axes.m[7]};
    const Vector3 n{frame.axes.m[2], frame.axes.m[5], frame.axes.m[8]};
    const Vector3 dv = wheelVelocity - roadVelocity;
    spinRate = std::cos(camber) * dot(w, n);
    spinCentre = {0.0, 0.0};
    if (std::abs(spinRate) > 1e-8)
        spinCentre = {-dot(dv, y) / spinRate, dot(dv, x) / spinRate};
}

MEKVORA_TIRE_HOT_PASS void BrushContactPatch::evaluate_bristles(const Vector3& roadVelocity,
                                                                const Vector3& wheelVelocity, const Vector3& w,
                                                                const CoordinateFrame& frame)
{
    const Vector3 x{frame.axes.m[0], frame.axes.m[3], frame.axes.m[6]};
    const Vector3 y{frame.axes.m[1], frame.axes.m[4], frame.axes.m[7]};
    double start = -halfLength;
    const bool reverses = sweepReverses(w, frame);
    if (reverses)
        start = halfLength;
    if (laidTurnedRound_ && reverses)
        ReverseUnlaid(bristles);
    else if (laidTurnedRound_)
        ReverseLaid(bristles);
    else if (reverses)
        ReverseCarried(bristles);
    laidTurnedRound_ = false;
    force = {0.0, 0.0};
    moment = 0;
    const Vector3 dv = wheelVelocity - roadVelocity;
    const double s = spinRate;
    auto slipAt = [&](const Pair& p) -> Pair {
        if (std::abs(s) <= 1e-8)
            return {-dot(dv, x), -dot(dv, y)};
        return {s * (p[1] - spinCentre[1]), -s * (p[0] - spinCentre[0])};
    };
    BrushBristle* previous = nullptr;
    // The stick point of the bristle before, held apart from the bristles: each bristle's trial point follows
    // from it, and a read of it back from the bristle just stored would hold up that chain.
    Pair stick{};
    for (BrushBristle& b : bristles) {
        const double ratio = halfLength > 0 ? b.center / halfLength : 0.0;
        b.position = {b.center, (1.0 - ratio * ratio) * camberOffset / 2.0};
        b.lateralOffset = b.position[1];
        if (!previous) {
            const Pair v = slipAt({start, 0.0});
            b.trialStick = {start + 0.5 * bristleTime * v[0], 0.5 * bristleTime * v[1]};
        } else {
            const Pair v = slipAt(stick);
            previous->slipVelocity = v;
            b.trialStick = {stick[0] + bristleTime * v[0], stick[1] + bristleTime * v[1]};
        }
        b.deflection = {b.trialStick[0] - b.position[0], b.trialStick[1] - b.position[1]};
        UpdateFriction(b);
        stick = b.stick;
        force[0] += b.force[0];
        force[1] += b.force[1];
        moment += b.position[0] * b.force[1] - b.position[1] * b.force[0];
        previous = &b;
    }
}

}  // namespace Mekvora::Tire
