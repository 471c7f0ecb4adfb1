/*
 * Solves a pair of segments first as two infinite lines; when these are parallel or the solution
 * leaves either range, projections of the four ends decide instead. Both routes yield parameters,
 * which SegmentClosestPoints turns into points. No state is kept between calls, and the two normal
 * helpers cover points that coincide and so give no direction.
 */
#include "contact/numerics/SegmentClosestPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Mekvora::Contact::Numerics {

namespace {

// Serves in several units: a length in the coincidence and tie tests, a parameter step in the
// range test, the sine of an angle in the parallel tests.
constexpr double slack = 1e-8;

// Compares the squared length, so a zero vector fails and can stand for no previous normal.
bool IsUnit(const Vector3& v) { return std::abs(dot(v, v) - 1.0) <= 1e-6; }

struct Projection {
    double t = 0.0;
    // Infinity keeps an undefined projection out of the minimum taken in SegmentClosestEnds.
    double distance = std::numeric_limits<double>::infinity();
    bool defined = false;
};

Projection Project(const Segment& segment, const Vector3& point)
{
    Projection p;
    if (dot(segment.direction, segment.direction) == 0.0)
        return p;  // no foot on a zero-length segment: never decides
    p.defined = true;
    ProjectPointOnSegment(segment, point, p.t, p.distance);
    return p;
}

}  // namespace

bool PointsCoincide(const Vector3& a, const Vector3& b)
{
    return std::abs(a.x - b.x) <= slack && std::abs(a.y - b.y) <= slack && std::abs(a.z - b.z) <= slack;
}

bool ProjectPointOnSegment(const Segment& segment, const Vector3& point, double& t, double& distance)
{
    const Vector3& d = segment.direction;
    const double dd = dot(d, d);
    if (dd == 0.0) {
        t = segment.lo;
    } else {
        // Counted in lengths of d: with d = (2, 0, 0), origin 0 and point (3, 1, 0), t = 6 / 4 =
        // 1.5, cut to 1 when hi = 1.
        t = (dot(d, point) - dot(d, segment.origin)) / dd;
        if (t > segment.hi)
            t = segment.hi;
        else if (t < segment.lo)
            t = segment.lo;
    }
    const Vector3 foot = segment.PointAt(t);
    distance = PointsCoincide(point, foot) ? 0.0 : length(point - foot);
    return true;
}

SegmentParameters SegmentClosestEnds(const Segment& first, const Segment& second)
{
    const Projection a2 = Project(first, second.Start());
    const Projection b2 = Project(first, second.End());
    const Projection a1 = Project(second, first.Start());
    const Projection b1 = Project(second, first.End());
    if (!a2.defined && !a1.defined)
        return {first.lo, second.lo};  // both of zero length: their origins
    const double smallest = std::min({a2.distance, b2.distance, a1.distance, b1.distance});
    auto decides = [smallest](const Projection& p) { return p.defined && std::abs(smallest - p.distance) <= slack; };
    // The order settles ties: for x from 0 to 4 against a parallel segment from x = 1 to 3 one
    // unit away, a2 and b2 both measure 1, and a2 gives the second's start.
    if (decides(a2))
        return {a2.t, second.lo};
    if (decides(b2))
        return {b2.t, second.hi};
    if (decides(a1))
        return {first.lo, a1.t};
    return {first.hi, b1.t};
}

SegmentParameters SegmentClosestParameters(const Segment& first, const Segment& second)
{
    const Vector3& d1 = first.direction;
    const Vector3& d2 = second.direction;
    const Vector3 n = cross(d1, d2);
    const double U = dot(d1, d1);
    const double S = dot(d2, d2);
    // Parallel relative to the lengths, so that a crossing in one plane is solved, not sent to the ends.
    if (dot(n, n) <= slack * slack * U * S)
        return SegmentClosestEnds(first, second);
    const double R = dot(d1, d2);
    // Equals -|n|^2 up to rounding. With d1 = +x, d2 = +y, first origin 0 and second origin (2,
    // -3, 1): V = -1, e = -2, f = 3, so s1 = 2 and s2 = 3.
    const double V = R * R - S * U;
    const Vector3 w = second.origin - first.origin;
    const double e = -dot(d1, w);
    const double f = -dot(d2, w);
    const double s1 = (S / V) * e - (R / V) * f;
    const double s2 = (R / V) * e - (U / V) * f;
    if (s1 < first.lo - slack || s1 - slack > first.hi || s2 < second.lo - slack || s2 - slack > second.hi)
        return SegmentClosestEnds(first, second);
    return {s1, s2};
}

bool SegmentClosestPoints(const Segment& first, const Segment& second, Vector3& point1, Vector3& point2)
{
    const SegmentParameters s = SegmentClosestParameters(first, second);
    point1 = first.PointAt(s.first);
    point2 = second.PointAt(s.second);
    return true;
}

Vector3 FallbackNormal(const Vector3& d1, const Vector3& d2, const Vector3& previous)
{
    const Vector3 n = cross(d1, d2);
    const double nn = dot(n, n);
    if (nn > slack * slack * dot(d1, d1) * dot(d2, d2) && nn > 0.0) {
        Vector3 unit = n * (1.0 / std::sqrt(nn));
        // The sign of d1 x d2 depends on the order of the axes; matching the previous normal keeps
        // it from flipping, so +z with previous -z becomes -z.
        if (IsUnit(previous) && dot(unit, previous) < 0.0)
            unit = -unit;
        return unit;
    }
    if (IsUnit(previous))
        return previous;
    return {0.0, 0.0, 1.0};
}

Vector3 UnitOrFallback(const Vector3& from, const Vector3& to, const Vector3& fallback)
{
    if (PointsCoincide(from, to))
        return fallback;
    // Past the test some coordinate differs by more than 1e-8, so the division is not by zero.
    const Vector3 d = to - from;
    return d * (1.0 / length(d));
}

}  // namespace Mekvora::Contact::Numerics
