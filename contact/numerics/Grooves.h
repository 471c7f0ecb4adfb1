// Groove pairs: a pin (a kernel line with the groove's pin radius) in a flat groove, and a ball (a point
// with the groove's ball radius) in a round groove. The centre curve's parameter nearest the pin axis or
// the ball centre is searched; the contact with the wall, or at a closed end with the rounded end about the
// centre curve's end point, then follows in closed form. The normal points from the groove's wall into the
// groove; the signed distance (pin or ball point - groove point) . normal is negative when they cut in.
//
// The grooves are read through the accessors below: the contact geometry's FlatGroove and RoundGroove (the
// guide curve as the centre curve, its right wall as the second, the profile bound as the pin or ball
// radius) and, in tests, any shape with the named members.
#pragma once

#include "contact/numerics/CurveCurve.h"
#include "contact/numerics/PairSearch.h"
#include "contact/numerics/PointProjections.h"

#include "contact/geometry/Grooves.h"
#include "contact/geometry/KernelAccess.h"

#include <cmath>

namespace Mekvora::Contact::Numerics {

// Accessors: a shape with centreRange, pinRadius or ballRadius, startHalfWidth/endHalfWidth or
// startRadius/endRadius, closedStart, closedEnd, LocalCentrePointAt, CentrePointAt, IsOnSecondWallSide,
// First/SecondWallPointAt, First/SecondWallNormalAt, AngleOfPoint, WallPointAt and WallNormalAt ...
template <class G>
ParameterRange GrooveRange(const G& g)
{
    return g.centreRange;
}
template <class G>
double GrooveRadius(const G& g)
{
    if constexpr (requires { g.pinRadius; })
        return g.pinRadius;
    else
        return g.ballRadius;
}
template <class G>
double GrooveEndValue(const G& g, bool atStart)
{
    if constexpr (requires { g.startHalfWidth; })
        return atStart ? g.startHalfWidth : g.endHalfWidth;
    else
        return atStart ? g.startRadius : g.endRadius;
}
template <class G>
bool GrooveClosed(const G& g, bool atStart)
{
    return atStart ? g.closedStart : g.closedEnd;
}
template <class G>
Vector3 GrooveCentre(const G& g, double t)
{
    return g.CentrePointAt(t);
}
template <class G>
Vector3 GrooveLocalCentre(const G& g, double t)
{
    return g.LocalCentrePointAt(t);
}
template <class G>
bool OnSecondWallSide(const G& g, double t, const Vector3& x)
{
    return g.IsOnSecondWallSide(t, x);
}
template <class G>
Vector3 WallPoint(const G& g, double t, bool second)
{
    return second ? g.SecondWallPointAt(t) : g.FirstWallPointAt(t);
}
template <class G>
Vector3 WallNormal(const G& g, double t, bool second)
{
    return second ? g.SecondWallNormalAt(t) : g.FirstWallNormalAt(t);
}
template <class G>
double GrooveAngleOf(const G& g, double t, const Vector3& x)
{
    return g.AngleOfPoint(t, x);
}
template <class G>
Vector3 TubeWallPoint(const G& g, double t, double angle)
{
    return g.WallPointAt(t, angle);
}
template <class G>
Vector3 TubeWallNormal(const G& g, double t, double angle)
{
    return g.WallNormalAt(t, angle);
}

// Whether the pin touches the walls at the middle of its axis segment, and the groove's depth direction (global,
// not normalised); a shape without them takes the axis point nearest the guide.
template <class G>
bool PinAtAxisMiddle(const G& g)
{
    if constexpr (requires { g.pinAtAxisMiddle; })
        return g.pinAtAxisMiddle;
    else
        return false;
}
template <class G>
Vector3 GrooveDepthAxis(const G& g)
{
    if constexpr (requires { g.GlobalAxis(); })
        return g.GlobalAxis();
    else
        return {};
}

// ... and the contact geometry's grooves.
inline ParameterRange GrooveRange(const Geometry::FlatGroove& g) { return Geometry::RangeOfInterval(g.guideInterval); }
inline ParameterRange GrooveRange(const Geometry::RoundGroove& g) { return Geometry::RangeOfInterval(g.guideInterval); }
inline double GrooveRadius(const Geometry::FlatGroove& g) { return g.offset; }
inline double GrooveRadius(const Geometry::RoundGroove& g) { return g.offset; }
inline double GrooveEndValue(const Geometry::FlatGroove& g, bool atStart)
{
    return atStart ? g.startValue : g.endValue;
}
inline double GrooveEndValue(const Geometry::RoundGroove& g, bool atStart)
{
    return atStart ? g.startValue : g.endValue;
}
inline bool GrooveClosed(const Geometry::FlatGroove& g, bool atStart)
{
    return atStart ? g.closedAtStart : g.closedAtEnd;
}
inline bool GrooveClosed(const Geometry::RoundGroove& g, bool atStart)
{
    return atStart ? g.closedAtStart : g.closedAtEnd;
}
inline Vector3 GrooveCentre(const Geometry::FlatGroove& g, double t) { return g.GlobalGuidePointAt(t); }
inline Vector3 GrooveCentre(const Geometry::RoundGroove& g, double t) { return g.GlobalGuidePointAt(t); }
inline Vector3 GrooveLocalCentre(const Geometry::RoundGroove& g, double t) { return g.GuidePointAt(t); }
inline bool OnSecondWallSide(const Geometry::FlatGroove& g, double t, const Vector3& x)
{
    return g.IsOnRightSide(t, x);
}
inline Vector3 WallPoint(const Geometry::FlatGroove& g, double t, bool second)
{
    return second ? g.RightPointAt(t) : g.LeftPointAt(t);
}
inline Vector3 WallNormal(const Geometry::FlatGroove& g, double t, bool second)
{
    return second ? g.RightNormalAt(t) : g.LeftNormalAt(t);
}
inline double GrooveAngleOf(const Geometry::RoundGroove& g, double t, const Vector3& x) { return g.AngleOf(t, x); }
inline Vector3 TubeWallPoint(const Geometry::RoundGroove& g, double t, double angle)
{
    return g.SurfacePointAt(t, angle);
}
inline Vector3 TubeWallNormal(const Geometry::RoundGroove& g, double t, double angle) { return g.NormalAt(t, angle); }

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
    double operator()(const Parameters<2>& x) const { return length(GrooveCentre(groove, x[0]) - line.PointAt(x[1])); }
};

// |P - local centre point at t|, P in the groove's local frame.
template <class Groove>
struct GroovePointDistance {
    const Groove& groove;
    const Vector3& point;
    double operator()(const Parameters<1>& t) const { return length(point - GrooveLocalCentre(groove, t[0])); }
};

template <class Groove, class Line>
void SetUpGrooveAndLine(ContactMinimizers<2>& set, const Groove& groove, const Line& line)
{
    const ParameterRange ranges[] = {SearchableRange(GrooveRange(groove), unboundedFallback),
                                     SearchableRange(CurveRange(line), unboundedFallback)};
    set.SetUp(ranges);
}

template <class Groove>
void SetUpGrooveAndPoint(ContactMinimizers<1>& set, const Groove& groove)
{
    const ParameterRange ranges[] = {SearchableRange(GrooveRange(groove), unboundedFallback)};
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
    if (GrooveClosed(groove, true) && std::abs(t - GrooveRange(groove).lo) <= 1e-8)
        return 1;
    if (GrooveClosed(groove, false) && std::abs(t - GrooveRange(groove).hi) <= 1e-8)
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
    // An element's pin is a cylinder along the groove's depth about its given point, the middle of its axis
    // segment; every point of that axis lies as far from a wall, and the force acts at that point. The
    // axis point nearest the guide would slide along the axis as soon as the pin tilts, and the force's lever
    // about its given point, growing with the tilt, would turn the pin over.
    const bool atMiddle = PinAtAxisMiddle(groove) && CurveRange(line).kind == ParameterRange::Bounded;
    if (atMiddle)
        s = 0.5 * (CurveRange(line).lo + CurveRange(line).hi);
    const Vector3 axisPoint = line.PointAt(s);
    const double r = GrooveRadius(groove);
    if (const int end = ClosedEndAt(groove, t)) {
        const double halfWidth = GrooveEndValue(groove, end == 1);
        Vector3 c = GrooveCentre(groove, t);
        // The rounded end is met in the pin's own cross-section: its centre is taken level with the axis point.
        const Vector3 depth = GrooveDepthAxis(groove);
        if (atMiddle && length(depth) > 0.0) {
            const Vector3 unitDepth = depth * (1.0 / length(depth));
            c = c + dot(axisPoint - c, unitDepth) * unitDepth;
        }
        normal = GroovePointsCoincide(c, axisPoint) ? WallNormal(groove, t, false)
                                                    : (c - axisPoint) * (1.0 / length(c - axisPoint));
        pinPoint = axisPoint - r * normal;
        groovePoint = c - halfWidth * normal;
        return true;
    }
    const bool second = OnSecondWallSide(groove, t, axisPoint);
    groovePoint = WallPoint(groove, t, second);
    normal = WallNormal(groove, t, second);
    // The wall runs along the pin, so the pin's point facing it lies straight across the axis, along the wall
    // normal. The direction from the axis point to the wall point would tilt with every offset between them
    // along the guide or along the axis (a pin whose segment does not reach the guide's plane, or the
    // minimiser's own tolerance), and with it the distance and the lever of the contact force.
    // The groove's point is the wall's point straight across from it, in the wall's tangent plane at t, so that
    // the two points stay on one normal: the wall point at t lies off that line by the search tolerance along the
    // guide and by the pin's offset along its axis, which would tilt the pair's normal check out of contact.
    const double n = length(normal);
    if (!(n > 0.0)) {
        pinPoint = FacingPoint(groovePoint, axisPoint, normal, r);
        return true;
    }
    const Vector3 unit = normal * (1.0 / n);
    pinPoint = axisPoint - r * unit;
    groovePoint = pinPoint - dot(pinPoint - groovePoint, unit) * unit;
    return true;
}

// The ball's contact: false, with nothing but t written, when the local search did not converge.
template <class Groove>
bool PointContactPoints(ContactMinimizers<1>& set, const Groove& groove, const Vector3& centre, double& t,
                        Vector3& normal, Vector3& groovePoint, Vector3& ballPoint)
{
    if (!ClosestPointParameter(set, groove, centre, t))
        return false;
    const double r = GrooveRadius(groove);
    if (const int end = ClosedEndAt(groove, t)) {
        const double radius = GrooveEndValue(groove, end == 1);
        const Vector3 c = GrooveCentre(groove, t);
        normal = GroovePointsCoincide(c, centre) ? TubeWallNormal(groove, t, 0.0)
                                                 : (c - centre) * (1.0 / length(c - centre));
        ballPoint = centre - r * normal;
        groovePoint = c - radius * normal;
        return true;
    }
    const double angle = GrooveAngleOf(groove, t, centre);
    groovePoint = TubeWallPoint(groove, t, angle);
    normal = TubeWallNormal(groove, t, angle);
    ballPoint = FacingPoint(groovePoint, centre, normal, r);
    return true;
}

}  // namespace Mekvora::Contact::Numerics
