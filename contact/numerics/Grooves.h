// Groove pairs: a pin (a kernel line with the groove's pin radius) in a flat groove, and a ball (a point
// with the groove's ball radius) in a round groove. The centre curve's parameter nearest the pin axis or
// the ball centre is searched; the contact with the wall, or at a closed end with the rounded end about the
// centre curve's end point, then follows in closed form. The normal points from the groove's wall into the
// groove; the signed distance (pin or ball point - groove point) . normal is negative when they cut in.
//
// A flat groove offers centreRange, pinRadius, startHalfWidth, endHalfWidth, closedStart, closedEnd,
// CentrePointAt(t), IsOnSecondWallSide(t, X), FirstWallPointAt(t), SecondWallPointAt(t),
// FirstWallNormalAt(t), SecondWallNormalAt(t). A round groove offers centreRange, ballRadius,
// startRadius, endRadius, closedStart, closedEnd, placement, LocalCentrePointAt(t), CentrePointAt(t),
// AngleOfPoint(t, X), WallPointAt(t, angle), WallNormalAt(t, angle).
#pragma once

#include "contact/numerics/CurveCurve.h"
#include "contact/numerics/PairSearch.h"
#include "contact/numerics/PointProjections.h"

#include <cmath>

namespace Mekvora::Contact::Numerics {

// Points of the groove coincide within the default distance tolerance, whatever the settings hold.
inline bool GroovePointsCoincide(const Vector3& a, const Vector3& b)
{
    constexpr double tolerance = 1e-6;
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

// |centre point at t - line point at s|, global; x = (t, s).
template <class Groove, class Line>
struct GrooveLineDistance {
    const Groove& groove;
    const Line& line;
    double operator()(const Parameters<2>& x) const { return length(groove.CentrePointAt(x[0]) - line.PointAt(x[1])); }
};

// |P - local centre point at t|, P in the groove's local frame.
template <class Groove>
struct GroovePointDistance {
    const Groove& groove;
    const Vector3& point;
    double operator()(const Parameters<1>& t) const { return length(point - groove.LocalCentrePointAt(t[0])); }
};

template <class Groove, class Line>
void SetUpGrooveAndLine(ContactMinimizers<2>& set, const Groove& groove, const Line& line)
{
    const ParameterRange ranges[] = {SearchableRange(groove.centreRange, unboundedFallback),
                                     SearchableRange(CurveRange(line), unboundedFallback)};
    set.SetUp(ranges);
}

template <class Groove>
void SetUpGrooveAndPoint(ContactMinimizers<1>& set, const Groove& groove)
{
    const ParameterRange ranges[] = {SearchableRange(groove.centreRange, unboundedFallback)};
    set.SetUp(ranges);
}

template <class Groove, class Line>
bool StartLineParameters(ContactMinimizers<2>& set, const Groove& groove, const Line& line, double& t, double& s)
{
    GrooveLineDistance<Groove, Line> objective{groove, line};
    return SearchStart<2>(set, objective, {t, s});
}

template <class Groove, class Line>
bool ClosestLineParameters(ContactMinimizers<2>& set, const Groove& groove, const Line& line, double& t, double& s)
{
    GrooveLineDistance<Groove, Line> objective{groove, line};
    return SearchClosest<2>(set, objective, {t, s});
}

template <class Groove>
bool StartPointParameter(ContactMinimizers<1>& set, const Groove& groove, const Vector3& point, double& t)
{
    const Vector3 local = ToLocal(groove, point);
    GroovePointDistance<Groove> objective{groove, local};
    return SearchStart<1>(set, objective, {t});
}

template <class Groove>
bool ClosestPointParameter(ContactMinimizers<1>& set, const Groove& groove, const Vector3& point, double& t)
{
    const Vector3 local = ToLocal(groove, point);
    GroovePointDistance<Groove> objective{groove, local};
    return SearchClosest<1>(set, objective, {t});
}

// Which closed end, if any, t lies on (within 1e-8): 1 the start, 2 the end, 0 none.
template <class Groove>
int ClosedEndAt(const Groove& groove, double t)
{
    if (groove.closedStart && std::abs(t - groove.centreRange.lo) <= 1e-8)
        return 1;
    if (groove.closedEnd && std::abs(t - groove.centreRange.hi) <= 1e-8)
        return 2;
    return 0;
}

// The element's surface point facing the groove point from its centre X: along q, the normal or the unit
// direction from X to the groove point turned to the normal's side.
inline Vector3 FacingPoint(const Vector3& groovePoint, const Vector3& x, const Vector3& normal, double radius)
{
    Vector3 q = normal;
    if (!GroovePointsCoincide(groovePoint, x)) {
        const Vector3 d = groovePoint - x;
        q = d * (1.0 / length(d));
    }
    if (dot(q, normal) < 0.0)
        q = -q;
    return x - radius * q;
}

// The pin's contact: false, with nothing but (t, s) written, when the local search did not converge.
template <class Groove, class Line>
bool LineContactPoints(ContactMinimizers<2>& set, const Groove& groove, const Line& line, double& t, double& s,
                       Vector3& normal, Vector3& groovePoint, Vector3& pinPoint)
{
    if (!ClosestLineParameters(set, groove, line, t, s))
        return false;
    const Vector3 axisPoint = line.PointAt(s);
    const double r = groove.pinRadius;
    if (const int end = ClosedEndAt(groove, t)) {
        const double halfWidth = end == 1 ? groove.startHalfWidth : groove.endHalfWidth;
        const Vector3 c = groove.CentrePointAt(t);
        normal = GroovePointsCoincide(c, axisPoint) ? groove.FirstWallNormalAt(t)
                                                    : (c - axisPoint) * (1.0 / length(c - axisPoint));
        pinPoint = axisPoint - r * normal;
        groovePoint = c - halfWidth * normal;
        return true;
    }
    if (groove.IsOnSecondWallSide(t, axisPoint)) {
        groovePoint = groove.SecondWallPointAt(t);
        normal = groove.SecondWallNormalAt(t);
    } else {
        groovePoint = groove.FirstWallPointAt(t);
        normal = groove.FirstWallNormalAt(t);
    }
    pinPoint = FacingPoint(groovePoint, axisPoint, normal, r);
    return true;
}

// The ball's contact: false, with nothing but t written, when the local search did not converge.
template <class Groove>
bool PointContactPoints(ContactMinimizers<1>& set, const Groove& groove, const Vector3& centre, double& t,
                        Vector3& normal, Vector3& groovePoint, Vector3& ballPoint)
{
    if (!ClosestPointParameter(set, groove, centre, t))
        return false;
    const double r = groove.ballRadius;
    if (const int end = ClosedEndAt(groove, t)) {
        const double radius = end == 1 ? groove.startRadius : groove.endRadius;
        const Vector3 c = groove.CentrePointAt(t);
        normal =
            GroovePointsCoincide(c, centre) ? groove.WallNormalAt(t, 0.0) : (c - centre) * (1.0 / length(c - centre));
        ballPoint = centre - r * normal;
        groovePoint = c - radius * normal;
        return true;
    }
    const double angle = groove.AngleOfPoint(t, centre);
    groovePoint = groove.WallPointAt(t, angle);
    normal = groove.WallNormalAt(t, angle);
    ballPoint = FacingPoint(groovePoint, centre, normal, r);
    return true;
}

}  // namespace Mekvora::Contact::Numerics
