/*
 * Turns a list of points into a smooth curve, finds the place on it closest to a given position,
 * and shares the reaction to a force among the points. Build comes first, because the searches and
 * evaluations read the points, knots and spline it stores. A successful search leaves its result
 * in s and closest; the cell, zone, spreading and range methods work from that state, so they need
 * a fresh search after the position or the line has moved. The two checks look at the points
 * alone. closedLine is an input that Build leaves untouched.
 */
#include "mechanics/forces/PointLineGeometry.h"

#include "base/CalcSettings.h"
#include "base/Rotation.h"
#include "solver/nlsolver/LocalMinimumSolver.h"
#include "solver/interpolation/Interpolation.h"

#include <cmath>
#include <limits>

namespace {

// Lengths up to this count as zero, and the same amount serves as slack when lengths, parameters
// and angles are compared.
constexpr double kCut = 1e-8;

double Cut(double v) { return std::fabs(v) <= kCut ? 0.0 : v; }
double CutLength(const Vector3& v) { return Cut(length(v)); }
Vector3 FromRow(const std::vector<double>& r) { return {r[0], r[1], r[2]}; }

}  // namespace

bool PointLineGeometry::Build(const std::vector<Vector3>& linePoints)
{
    points = linePoints;
    const std::size_t n = points.size();
    // The old spline goes before anything can fail, so after a failed Build the searches return
    // false and LinePointAt gives a zero vector.
    spline_.reset();
    knots.clear();
    if (n < 2)
        return false;
    std::vector<std::vector<double>> rows(3);
    for (auto& r : rows)
        r.reserve(n);
    knots.reserve(n);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // Each knot is the polygon length up to its point: (0,0,0), (3,0,0), (3,4,0) give the
        // knots 0, 3 and 7.
        if (i > 0)
            sum += CutLength(points[i] - points[i - 1]);
        knots.push_back(sum);
        rows[0].push_back(points[i].x);
        rows[1].push_back(points[i].y);
        rows[2].push_back(points[i].z);
    }
    // The extrapolation mode depends on whether the two end points coincide, not on closedLine.
    const int extrapolation = CutLength(points[n - 1] - points[0]) == 0.0 ? 0 : 1;
    auto spline = CreateInterpolation(1, extrapolation, knots, rows);
    if (!spline || !spline->EnsurePrepared())
        return false;
    spline_ = std::move(spline);
    return true;
}

Vector3 PointLineGeometry::LinePointAt(double at) const
{
    if (!spline_)
        return {};
    std::vector<double> out;
    return FromRow(spline_->ValuesAt(at, out));
}

Vector3 PointLineGeometry::TangentAt(double at) const
{
    if (!spline_)
        return {};
    std::vector<double> out;
    const Vector3 d = FromRow(spline_->Derivatives1At(at, out));
    const double l = length(d);
    // A vanishing derivative has no direction, so the result is a zero vector instead of a
    // division by zero.
    return l > 0.0 ? d * (1.0 / l) : Vector3{};
}

double PointLineGeometry::MinSegmentLength() const
{
    double m = std::numeric_limits<double>::max();
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double d = CutLength(points[i] - points[i - 1]);
        // A later segment must be shorter by more than kCut to replace the minimum, so rounding
        // between equal segments has no effect.
        if (d < m - kCut)
            m = d;
    }
    return m;
}

void PointLineGeometry::Refine(const Vector3& p0, double start)
{
    // A damped Newton search on the derivative of the squared distance |C(s) - P0|²: the step is halved while the
    // derivative grows, so that a start far from the foot on a strongly curved line does not overshoot.
    s = start;
    if (spline_) {
        LocalMinimumSolver solver(geomZeroTolerance());
        std::vector<double> v, d1, d2;
        auto at = [&](const DoubleArray& x, Vector3& c, Vector3& c1, Vector3& c2) {
            if (x.count() < 1 || !std::isfinite(x[0]))
                return false;
            c = FromRow(spline_->ValuesAt(x[0], v));
            c1 = FromRow(spline_->Derivatives1At(x[0], d1));
            c2 = FromRow(spline_->Derivatives2At(x[0], d2));
            return true;
        };
        solver.SetProviders(
            nullptr,
            [&](void*, DoubleArray& x) {
                Vector3 c, c1, c2;
                if (!at(x, c, c1, c2))
                    return false;
                solver.system.A = SparseMatrix(1, 1, 1);
                // Second derivative of the squared distance. On a straight line run at unit speed
                // C'' is zero and C' has length 1, so the value is 2 and one full Newton step
                // reaches the foot.
                solver.system.A.GetEntry(solver.system.A.AddEntry(0, 0)).value = 2.0 * (dot(c1, c1) + dot(c - p0, c2));
                return true;
            },
            [&](void*, DoubleArray& x) {
                Vector3 c, c1, c2;
                if (!at(x, c, c1, c2))
                    return false;
                solver.gradient.assign(1, 2.0 * dot(c - p0, c1));
                return true;
            });
        solver.Reset();
        solver.x[0].pushBack(start);
        if (solver.Run()) {
            DoubleArray result;
            solver.Result(result);
            if (result.count() > 0 && std::isfinite(result[0]))
                s = result[0];
        }
    }
    // Evaluated after a failed search too, so that closest always belongs to the s that is kept.
    closest = LinePointAt(s);
}

// Segments are tried in line order and the first that accepts p0 wins, without a comparison with
// later ones. The reach on either side of the line is the shortest segment length r.
bool PointLineGeometry::FindClosestPointOnSegments(const Vector3& p0)
{
    const std::size_t n = points.size();
    if (n < 2 || !spline_)
        return false;
    const double r = MinSegmentLength();
    const double gz = geomZeroTolerance();
    for (std::size_t i = 1; i < n; ++i) {
        const Vector3 seg = points[i] - points[i - 1];
        const double segLen = length(seg);
        const Vector3 t = segLen > 0.0 ? seg * (1.0 / segLen) : Vector3{};
        const double b = CutLength(p0 - points[i]);
        // Settled before the division by b below, which needs a nonzero distance.
        if (b <= gz) {
            s = knots[i];
            closest = points[i];
            return true;
        }
        // A sphere of radius r around an interior point covers the bend, where p0 may project onto
        // neither neighbour. The cosine carries the sign: with points at x = 0, 10, 20 and p0 at
        // (8,1,0), start is 10 - 2 = 8. The last point is left to the search past the ends.
        if (b <= r + kCut && i < n - 1) {
            Refine(p0, knots[i] + b * std::cos(angleBetween(t, (p0 - points[i]) * (1.0 / b))));
            return true;
        }
        const double e = CutLength(p0 - points[i - 1]);
        if (e <= gz) {
            s = knots[i - 1];
            closest = points[i - 1];
            return true;
        }
        const double alpha = angleBetween(t, (p0 - points[i - 1]) * (1.0 / e));
        if (alpha <= M_PI / 2 + kCut) {
            const double start = knots[i - 1] + e * std::cos(alpha);
            // The foot of p0 must not lie past the segment's end, and its height over the segment,
            // e sin(alpha), must stay within r.
            if (start <= knots[i] + kCut && e * std::sin(alpha) <= r + kCut) {
                Refine(p0, start);
                return true;
            }
        }
    }
    return false;
}

bool PointLineGeometry::FindClosestPoint(const Vector3& p0)
{
    if (FindClosestPointOnSegments(p0))
        return true;
    const std::size_t n = points.size();
    if (n < 2 || !spline_)
        return false;
    const double r = MinSegmentLength();
    const double gz = geomZeroTolerance();
    const double u = length(p0 - points[0]);
    double start = 0.0;
    // The first end has precedence when p0 is within r of both; out of reach of both, the search
    // fails.
    if (u - kCut > r) {
        const double b = CutLength(p0 - points[n - 1]);
        if (b - kCut > r)
            return false;
        if (b <= gz) {
            s = knots[n - 1];
            closest = points[n - 1];
            return true;
        }
        const Vector3 tl = (points[n - 1] - points[n - 2]).Normalized();
        // Beyond the end the start passes the last knot: with a last knot of 20 and p0 1.5 ahead
        // along tl it is 21.5. Such an overshoot is what LeavesRange detects.
        start = knots[n - 1] + b * std::cos(angleBetween(tl, (p0 - points[n - 1]) * (1.0 / b)));
    } else {
        if (u <= gz) {
            s = knots[0];
            closest = points[0];
            return true;
        }
        const Vector3 tf = (points[1] - points[0]).Normalized();
        start = knots[0] + u * std::cos(angleBetween(tf, (p0 - points[0]) * (1.0 / u)));
    }
    Refine(p0, start);
    return true;
}

// Cells meet halfway between knots and the outer ones stop at the end knots: knots 0, 2, 6 give
// [0,1], [1,4] and [4,6].
double PointLineGeometry::CellLow(std::size_t i) const
{
    return i == 0 ? knots[0] : knots[i] - (knots[i] - knots[i - 1]) / 2.0;
}

double PointLineGeometry::CellHigh(std::size_t i) const
{
    return i + 1 >= knots.size() ? knots[i] : knots[i] + (knots[i + 1] - knots[i]) / 2.0;
}

std::size_t PointLineGeometry::CellIndex() const
{
    const std::size_t n = knots.size();
    if (n == 0 || s <= knots[0] + kCut)
        return 0;
    if (s >= knots[n - 1] - kCut)
        return n - 1;
    // On a shared boundary the lower index wins, since both cells accept s.
    for (std::size_t i = 0; i < n; ++i)
        if (CellLow(i) - kCut <= s && s <= CellHigh(i) + kCut)
            return i;
    return n - 1;
}

// Clips the zone [s - b/2, s + b/2] to the cell. With knots 0, 2, 6, s = 1.5, b = 2 and magnitude
// 10 the zone is [0.5, 2.5]: point 0 gets 2.5 acting at 0.75, point 1 gets 7.5 acting at 1.75. b
// must not be zero.
bool PointLineGeometry::ZoneShare(std::size_t i, double b, double magnitude, double& share, Vector3& point) const
{
    const std::size_t n = knots.size();
    double a = s - b / 2.0, f = s + b / 2.0;
    const double lo = CellLow(i), hi = CellHigh(i);
    if (i == 0) {
        // End cells are not clipped on their outer side, so a zone hanging over the end still
        // hands out the full magnitude.
        if (!(a < hi - kCut))
            return false;
        if (hi < f - kCut)
            f = hi;
    } else if (i == n - 1) {
        if (!(lo < f - kCut))
            return false;
        if (a < lo - kCut)
            a = lo;
    } else {
        if (hi < a - kCut || f < lo - kCut)
            return false;
        if (a < lo - kCut)
            a = lo;
        if (hi < f - kCut)
            f = hi;
    }
    share = magnitude * (f - a) / b;
    point = LinePointAt((a + f) / 2.0);
    return true;
}

bool PointLineGeometry::Distribute(const Vector3& p0, const Vector3& force, double b, std::vector<Wrench>& wrenches,
                                   std::vector<double>& shares) const
{
    const std::size_t n = points.size();
    wrenches.assign(n + 1, Wrench{});
    shares.assign(n, 0.0);
    const double mag = CutLength(force);
    const Vector3 eR = mag > zeroTolerance() ? force * (1.0 / mag) : Vector3{};
    wrenches[0].force = force;
    // A zone without width would divide by zero in ZoneShare, so one point takes the whole
    // reaction, with the moment of moving it there from closest.
    if (b <= geomZeroTolerance()) {
        const std::size_t i = CellIndex();
        wrenches[i + 1].force = -force;
        wrenches[i + 1].moment = cross(closest - points[i], -force);
        shares[i] = mag;
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            double w = 0.0;
            Vector3 q{};
            if (!ZoneShare(i, b, mag, w, q))
                continue;
            const Vector3 fi = eR * (-w);
            wrenches[i + 1].force = fi;
            wrenches[i + 1].moment = cross(q - points[i], fi);
            shares[i] = w;
        }
    }
    // The forces already cancel, so what remains is a couple, the same about whichever reference
    // point. It arises when the force does not point along the line from p0 to where the reaction
    // acts.
    Vector3 m{};
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        m += wrenches[i + 1].moment + cross(points[i] - p0, wrenches[i + 1].force);
        total += shares[i];
    }
    // Points take the couple back in proportion to their shares: shares 2.5 and 7.5 remove a
    // quarter and three quarters of it. A zero total means no force to balance.
    if (total != 0.0)
        for (std::size_t i = 0; i < n; ++i)
            if (shares[i] != 0.0)
                wrenches[i + 1].moment -= m * (shares[i] / total);
    return true;
}

bool PointLineGeometry::CheckSpacing() const
{
    double mn = std::numeric_limits<double>::max(), mx = std::numeric_limits<double>::min();
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double d = CutLength(points[i] - points[i - 1]);
        mn = std::min(mn, d);
        mx = std::max(mx, d);
    }
    const double gz = geomZeroTolerance();
    if (std::fabs(mn) <= gz || std::fabs(mx) <= gz)
        return false;
    // The longest segment may be at most four times the shortest: lengths 1 and 4 pass, 1 and 4.1
    // do not.
    return !(mx - kCut > 4.0 * mn);
}

bool PointLineGeometry::CheckSegmentAngles() const
{
    // The line may bend by at most 30 degrees at an interior point.
    for (std::size_t i = 2; i < points.size(); ++i)
        if (angleBetween(points[i - 1] - points[i - 2], points[i] - points[i - 1]) > M_PI / 6 + kCut)
            return false;
    return true;
}

double PointLineGeometry::RangeValue() const
{
    const double last = knots.empty() ? 0.0 : knots.back();
    return last > 0.0 ? s / last : 0.0;
}

// The slack is relative to the line's length and keeps an attached point resting on an end from
// counting as gone.
double PointLineGeometry::LowerThreshold() { return -100.0 * geomZeroTolerance(); }
double PointLineGeometry::UpperThreshold() { return 1.0 + 100.0 * geomZeroTolerance(); }

bool PointLineGeometry::LeavesRange() const
{
    if (closedLine)
        return false;
    const double v = RangeValue();
    return v < LowerThreshold() || v > UpperThreshold();
}
