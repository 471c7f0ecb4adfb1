/*
 * Presents kernel curves as contact curves in body coordinates. The general curve keeps the
 * kernel's own parameter and asks the kernel for points, tangents and nearest parameters. The line
 * instead builds a frame on its segment and measures length from the middle, so its containment
 * and distance tests need no kernel call. Its factory must set the end points before use, since
 * they supply the frame, origin and range.
 */
#include "contact/geometry/RGKCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/CalcSettings.h"
#include "contact/geometry/GeometryExceptions.h"
#include "contact/geometry/KernelAccess.h"

namespace Mekvora::Contact::Geometry {

RGKCurve::RGKCurve(std::int32_t kind, const TopologyPtr& edge, const RGK::Geometry::Curve& curve,
                   const RGK::Math::Interval& interval)
    : ParameterizedCurve(kind, edge), context(KernelContext()), curve(curve), interval(interval)
{
    range = RangeOfInterval(interval);
    // A range ending at a full turn is treated as periodic even where the kernel reports the
    // interval as finite.
    if (std::abs(interval.GetEnd() - 2 * 3.141592653589793) <= 1e-8) {
        range.kind = ParameterRange::Periodic;
    }
}

std::unique_ptr<RGKCurve> RGKCurve::FromEdge(const TopologyPtr& edge, const RGK::Geometry::Curve& curve,
                                             const RGK::Math::Interval& interval)
{
    return std::make_unique<RGKCurve>(GeometryKind::RGKCurve, edge, curve, interval);
}

bool RGKCurve::ParameterOfPoint(const Vector3& local, double& t) const
{
    double s = 0;
    // The search works on s, so t keeps its value on failure.
    if (curve.Parameterise(context, ToKernel(local), s, calcSettings().distance_tolerance, false) !=
        RGK::Common::Success) {
        return false;
    }
    t = s;
    return true;
}

double RGKCurve::DistanceTo(const Vector3& local) const
{
    // Takes the smallest distance to ten evenly spaced points, both ends included, so the result
    // is never below the true distance to that stretch. A range from 0 to 9 is tried at 0, 1 and
    // so on to 9.
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 10; ++i) {
        const double t = range.lo + i * (range.hi - range.lo) / 9;
        best = std::min(best, length(LocalPointAt(t) - local));
    }
    return best;
}

Vector3 RGKCurve::LocalPointAt(double t) const
{
    RGK::Math::Vector3D p;
    if (curve.EvaluatePoint(context, t, p) != RGK::Common::Success) {
        throw RGKPositionEvaluationException();
    }
    return ToVector3(p);
}

Vector3 RGKCurve::LocalTangentAt(double t) const
{
    RGK::Math::Vector3D d;
    if (curve.EvaluateTangent(context, t, d) != RGK::Common::Success) {
        throw RGKTangentEvaluationException();
    }
    return ToVector3(d);
}

void RGKCurve::LocalNearestParameter(const Vector3& local, double& t) const
{
    // A failed search is not thrown: t simply keeps the value it came with.
    double s = t;
    if (curve.Parameterise(context, ToKernel(local), s, 1.0, true) == RGK::Common::Success) {
        t = s;
    }
}

// d must be a unit vector. It becomes column 0, and the other two complete a right-handed
// orthonormal frame.
Matrix3 FrameFromAxis(const Vector3& d)
{
    // The helper axis is the coordinate axis least aligned with d.
    Vector3 e{1, 0, 0};
    // Ties go to y first: d = (0, 0, 1) picks y and gives the columns z, y and -x.
    if (std::abs(d.y) <= std::abs(d.x) && std::abs(d.y) <= std::abs(d.z)) {
        e = {0, 1, 0};
    } else if (std::abs(d.z) <= std::abs(d.x) && std::abs(d.z) <= std::abs(d.y)) {
        e = {0, 0, 1};
    }
    // Removes the part of e along d. The smallest component of a unit vector is at most 0.58, so
    // at least 0.81 of the length remains and the division below is sound.
    Vector3 second = e - d * dot(e, d);
    second = second * (1.0 / length(second));
    Matrix3 m;
    m.setColumn(0, d);
    m.setColumn(1, second);
    m.setColumn(2, cross(d, second));
    return m;
}

std::unique_ptr<RGKLine> RGKLine::FromEdge(const TopologyPtr& edge, const RGK::Geometry::Curve& curve,
                                           const RGK::Math::Interval& interval)
{
    auto line = std::make_unique<RGKLine>(GeometryKind::RGKLine, edge, curve, interval);
    double t0 = interval.GetStart(), t1 = interval.GetEnd();
    // An infinite interval has no ends to evaluate, so two fixed parameters supply the points, and
    // the line's range covers the stretch between them.
    if (interval.GetType() == RGK::Math::Interval::Infinite) {
        t0 = 0;
        t1 = 100;
    }
    RGK::Math::Vector3D a, b;
    if (curve.EvaluatePoint(line->context, t0, a) != RGK::Common::Success ||
        curve.EvaluatePoint(line->context, t1, b) != RGK::Common::Success) {
        return nullptr;
    }
    line->SetEndPoints(ToVector3(a), ToVector3(b));
    return line;
}

void RGKLine::SetEndPoints(const Vector3& a, const Vector3& b)
{
    // The two points must differ, since the direction is divided by their distance.
    const double L = length(b - a);
    const Vector3 d = (b - a) * (1.0 / L);
    // The frame is chosen in global axes and carried back into body axes, so that equal global directions of
    // different bodies get equal frames.
    const CoordinateFrame& R = *placement;
    const Matrix3 global = FrameFromAxis(R.axes * d);
    axes = R.axes.transposed() * global;
    // The parameter is the signed length from the middle. Ends at (0, 0, 0) and (10, 0, 0) give
    // origin (5, 0, 0) and range -5 to 5, so the point (8, 0, 0) has parameter 3.
    origin = (a + b) * 0.5;
    range = {ParameterRange::Bounded, -L / 2, L / 2};
}

namespace {
// Coordinates of a local point in the line frame.
Vector3 InLineFrame(const Matrix3& axes, const Vector3& origin, const Vector3& p)
{
    // The transpose undoes the rotation: x then runs along the line, while y and z measure the
    // deviation from it.
    return axes.transposed() * (p - origin);
}
}  // namespace

bool RGKLine::ParameterOfPoint(const Vector3& local, double& t) const
{
    const Vector3 q = InLineFrame(axes, origin, local);
    const double tol = calcSettings().distance_tolerance;
    if (std::abs(q.y) <= tol && std::abs(q.z) <= tol) {
        t = q.x;
        // A point on the line but past an end still sets t and returns false; a point off the line
        // sets t to 0.
        return !(q.x < range.lo - tol || q.x - tol > range.hi);
    }
    t = 0;
    return false;
}

double RGKLine::DistanceTo(const Vector3& local) const
{
    const Vector3 q = InLineFrame(axes, origin, local);
    // Beyond an end the distance is taken to that end: with range -5 to 5, q = (8, 4, 0) clamps to
    // x = 5 and gives length (3, 4, 0) = 5.
    const double x = std::clamp(q.x, range.lo, range.hi);
    return length(q - Vector3{x, 0, 0});
}

void RGKLine::LocalNearestParameter(const Vector3& local, double& t) const
{
    int type = RGK::Math::Interval::Undefined;
    switch (range.kind) {
    case ParameterRange::Bounded: type = RGK::Math::Interval::Finite; break;
    case ParameterRange::Periodic: type = RGK::Math::Interval::Periodic; break;
    case ParameterRange::Unbounded: type = RGK::Math::Interval::Infinite; break;
    default: break;
    }
    // The line's centred length differs from the kernel curve's parameter, so t is converted
    // before the search and the result converted back. On failure t is unchanged.
    const RGK::Math::Interval own(range.lo, range.hi, type);
    double s = RGK::Math::Interval::ConvertParamFromInterval1ToInterval2(t, own, interval);
    if (curve.Parameterise(context, ToKernel(local), s, 1.0, true) == RGK::Common::Success) {
        t = RGK::Math::Interval::ConvertParamFromInterval1ToInterval2(s, interval, own);
    }
}

}  // namespace Mekvora::Contact::Geometry
