/*
 * Finds the nearest points of a surface and a curve, by iterative searches over their parameters
 * in the general case and by projections where a plane, sphere or straight line allows them. A
 * start search supplies the parameters, LocalSearch refines them and UpdatePoints turns them into
 * points. Tracking goes either through the direction of the normal (TrackNormal) or through the
 * curve parameter (TrackParameters). The steps share u, v and t as members and continue from the
 * values the previous step left there, and the special pairs replace single steps of this scheme.
 */
#include "contact/pairs/SurfaceCurvePairs.h"

#include <stdexcept>

#include "contact/pairs/PairSupport.h"

#include "contact/numerics/DiscreteElementContact.h"
#include "contact/numerics/PlaneCurve.h"
#include "contact/numerics/PointProjections.h"
#include "contact/numerics/SphereCurve.h"
#include "contact/numerics/SurfaceCurve.h"
#include "contact/pairs/PairObjectives.h"

namespace Mekvora::Contact::GeometryPair {

namespace {

// A null geometry is not a curve, so the constructor below can test its arguments without a check
// of its own.
bool IsCurve(const GeometryPtr& g)
{
    return g && (g->Kind() == Geometry::GeometryKind::RGKLine || g->Kind() == Geometry::GeometryKind::RGKCurve);
}

}  // namespace

// Only the first argument is tested: if it is a kernel line or curve the two change places,
// otherwise they stay in the order given.
GeneralizedSurfaceGeneralizedCurve::GeneralizedSurfaceGeneralizedCurve(const GeometryPtr& a, const GeometryPtr& b)
    : surface(IsCurve(a) ? b : a), curve(IsCurve(a) ? a : b)
{
}

// A general surface and a general curve

ParameterizedSurfaceParameterizedCurve::ParameterizedSurfaceParameterizedCurve(const GeometryPtr& a,
                                                                               const GeometryPtr& b, OwnSearch)
    : GeneralizedSurfaceGeneralizedCurve(a, b),
      typedSurface(TypedAs<Geometry::ParameterizedSurface>(surface, "parameterised surface")),
      typedCurve(TypedAs<Geometry::ParameterizedCurve>(curve, "parameterised curve"))
{
    // searchMinimizers is left alone here, because this constructor serves pairs that bring a
    // search of their own, as the plane pair does with curveSearch. The trackers and the auxiliary
    // search are needed by the general tracking steps either way.
    SetUpDirections(normalTracker);
    SetUpCurveTracker(parameterTracker, *typedCurve);
    Numerics::SetUpSurface(auxiliaryMinimizers, *typedSurface);
}

ParameterizedSurfaceParameterizedCurve::ParameterizedSurfaceParameterizedCurve(const GeometryPtr& a,
                                                                               const GeometryPtr& b)
    : ParameterizedSurfaceParameterizedCurve(a, b, OwnSearch{})
{
    Numerics::SetUpSurfaceAndCurve(searchMinimizers, *typedSurface, *typedCurve);
}

void ParameterizedSurfaceParameterizedCurve::UpdatePoints()
{
    firstPoint = typedSurface->PointAt(u, v);
    secondPoint = typedCurve->PointAt(t);
}

// Taken from the surface and not from the line between the points, which has no direction once the
// points coincide.
void ParameterizedSurfaceParameterizedCurve::UpdateNormal() { normal = typedSurface->NormalAt(u, v); }

// Fails only when the start search fails. The outcome of the local search is not tested, since the
// polish goes on from whatever parameters it leaves.
bool ParameterizedSurfaceParameterizedCurve::FindStartPoint()
{
    if (!Numerics::StartCurveParameters(searchMinimizers, *typedSurface, *typedCurve, u, v, t))
        return false;
    // Where the nearest surface point lies near a pole of the surface's parameters, the search over
    // (u, v, t) together creeps along the pole and stops short; the surface's own nearest-point search does
    // not. The start is therefore searched locally and then polished by projections, once per start search.
    Numerics::ClosestCurveParameters(searchMinimizers, *typedSurface, *typedCurve, u, v, t);
    PolishByProjections();
    return true;
}

// Moves to the surface point nearest to the curve point, then to the curve point nearest to that,
// and repeats. When both projections find the nearest point, the gap cannot grow: from a gap of 3
// the new foot is at most 3 away, and the next curve point is no farther from that foot.
void ParameterizedSurfaceParameterizedCurve::PolishByProjections()
{
    auto gap = [this](double su, double sv, double st) {
        return length(typedCurve->PointAt(st) - typedSurface->PointAt(su, sv));
    };
    // Trial parameters. The members change only in the last lambda, so a step that is not taken
    // over leaves u, v and t untouched.
    double su = u, sv = v, st = t;
    AlternateProjections(
        gap(u, v, t),
        [&] {
            // Each step starts again from the accepted parameters, not from those of an earlier
            // trial. The surface goes first, as the curve is then searched from the new foot.
            su = u, sv = v, st = t;
            NearestParametersOrFoot(*typedSurface, typedCurve->PointAt(st), su, sv);
            Numerics::ClosestParameter(parameterTracker, *typedCurve, typedSurface->PointAt(su, sv), st);
            return gap(su, sv, st);
        },
        [&] { u = su, v = sv, t = st; });
}

// On a super-ellipsoid the search over (u, v, t) together stalls where the angles bunch up at a face centre of a
// box-like shape: a line 0.4 below a face with exponents 0.1 was held on a rounded edge 0.51 from it. Projections
// between the curve and the feet on the implicit form carry it on.
bool ParameterizedSurfaceParameterizedCurve::LocalSearch()
{
    const bool ok = Numerics::ClosestCurveParameters(searchMinimizers, *typedSurface, *typedCurve, u, v, t);
    if (Numerics::BoxLikeSuperEllipsoid(*typedSurface)) {
        // Nothing to gain where the line between the points runs along the surface's normal and across the curve (to
        // 1e-3 rad, as AlongBothNormals).
        const Vector3 s = typedSurface->PointAt(u, v), c = typedCurve->PointAt(t);
        const Vector3 tangent = typedCurve->UnitTangentAt(t);
        const double l = length(c - s);
        // Both products grow with the gap, so the limits are scaled by l: at a gap of 2 and a unit
        // normal, a cross product of 0.001 stays below 0.002 and passes. Coincident points give no
        // direction to test and go straight to the polish.
        if (!(l > 0.0) || length(cross(c - s, typedSurface->NormalAt(u, v))) > 1e-3 * l ||
            std::abs(dot(c - s, tangent)) > 1e-3 * l)
            PolishByProjections();
    }
    return ok;
}

// Searches over the two angles of a direction in trackingFrame. For each trial direction the
// surface and the curve supply their points with that normal, and the objective measures between
// them. The trials write u, v and t, so afterwards the members need not belong to the angles
// returned; TrackNormal therefore calls ParametersForDirection for the final direction.
bool ParameterizedSurfaceParameterizedCurve::MinimizeDirection(Parameters<2>& angles)
{
    auto objective = MakeDirectionDistance(
        trackingFrame,
        [this](const Vector3& d, Vector3& p) {
            // A surface need not have a point with every normal; false tells the objective that
            // this direction has none.
            if (!typedSurface->ParametersForNormal(d, u, v))
                return false;
            p = typedSurface->PointAt(u, v);
            return true;
        },
        [this](const Vector3& d, Vector3& p) { return CurvePointForNormal(d, p); });
    // The start is passed as a copy because angles also receives the result.
    return normalTracker.Minimize(objective, Parameters<2>(angles), angles);
}

bool ParameterizedSurfaceParameterizedCurve::CurvePointForNormal(const Vector3& d, Vector3& p)
{
    if (!typedCurve->ParameterForNormal(d, t))
        return false;
    p = typedCurve->PointAt(t);
    return true;
}

// The curve is asked for -n because the two geometries face each other across the contact.
// Convexity is required as well: in a hollow a point can have the right normal without being the
// surface's extreme point in that direction.
bool ParameterizedSurfaceParameterizedCurve::ParametersForDirection(const Vector3& n)
{
    return typedSurface->ParametersForNormal(n, u, v) && typedCurve->ParameterForNormal(-n, t) &&
           typedSurface->IsConvexAt(u, v);
}

// Takes one tracking step through the normal's direction and accepts it only if both geometries
// have a point for the new normal and the line between these points agrees with it. On failure u
// and v return to their saved values, so that another search can start from them.
bool ParameterizedSurfaceParameterizedCurve::TrackNormal()
{
    const double savedU = u, savedV = v, savedT = t;
    try {
        Parameters<2> angles(normalAngles[0], normalAngles[1]);
        bool ok = MinimizeDirection(angles);
        normalAngles[0] = angles[0];
        normalAngles[1] = angles[1];
        if (ok) {
            const Vector3 n = DirectionFromAngles(trackingFrame, angles[0], angles[1]);
            normal = n;
            ok = ParametersForDirection(n);
            if (ok) {
                // The misalignment of the new normal with the new points; the pair keeps its old points and
                // distance when the step fails.
                const Vector3 p1 = firstPoint, p2 = secondPoint;
                const double d = distance;
                UpdatePoints();
                // A trial value, negative when the curve point lies behind the surface along the
                // new normal. It is put back below whatever the verdict, and
                // EvaluateSignedDistance runs only for an accepted step.
                distance = dot(secondPoint - firstPoint, normal);
                // The limit is pi / 90, about 0.0349 rad or 2 degrees: 0.03 is accepted, 0.04 is
                // not. The 1e-8 lets a value on the limit pass despite rounding.
                ok = NormalMisalignment() - 1e-8 <= std::numbers::pi / 90.0;
                firstPoint = p1;
                secondPoint = p2;
                distance = d;
            }
            if (ok)
                EvaluateSignedDistance();
        }
        if (!ok) {
            u = savedU;
            v = savedV;
        }
        t = savedT;
        return ok;
    } catch (...) {
        // The objective writes the members while it runs, so an exception could leave them at a
        // trial direction; they are restored before it travels on.
        u = savedU;
        v = savedV;
        t = savedT;
        throw;
    }
}

// A search within a search: parameterTracker varies t, and for each trial curve point
// auxiliaryMinimizers finds the nearest surface parameters. The two need separate minimizers
// because the inner search runs in the middle of the outer one.
bool ParameterizedSurfaceParameterizedCurve::RefineCurveParameter()
{
    auto objective = MakeCurveNormalDistance(
        *typedSurface, *typedCurve,
        [this](const Vector3& c, double& su, double& sv) {
            Numerics::ClosestParameters(auxiliaryMinimizers, *typedSurface, c, su, sv);
        },
        u, v);
    Parameters<1> x;
    const bool ok = parameterTracker.Minimize(objective, Parameters<1>(t), x);
    t = x[0];
    // Needs the new t, since the check is made against the curve point it gives.
    CheckNormalAngle(*typedSurface, typedCurve->PointAt(t), u, v);
    return ok;
}

// The refinement is a step of its own so that the convex pair can replace it and keep this frame.
// If it fails, the signed distance is not evaluated.
bool ParameterizedSurfaceParameterizedCurve::TrackParameters()
{
    if (!RefineCurveParameter())
        return false;
    EvaluateSignedDistance();
    return true;
}

// A convex surface and a general curve

ConvexSurfaceParameterizedCurve::ConvexSurfaceParameterizedCurve(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfaceParameterizedCurve(a, b), convex(TypedAs<Geometry::ConvexSurface>(surface, "convex surface"))
{
}

// Differs from the general version on the surface side only: a convex surface has an extreme point
// in each direction, so that side never refuses. The curve still can.
bool ConvexSurfaceParameterizedCurve::MinimizeDirection(Parameters<2>& angles)
{
    auto objective = MakeDirectionDistance(
        trackingFrame,
        [this](const Vector3& d, Vector3& p) {
            convex->ParametersForNormal(d, u, v);
            p = convex->PointAt(u, v);
            return true;
        },
        [this](const Vector3& d, Vector3& p) { return CurvePointForNormal(d, p); });
    return normalTracker.Minimize(objective, Parameters<2>(angles), angles);
}

// No convexity test is needed here, so only the curve decides whether the direction is usable.
bool ConvexSurfaceParameterizedCurve::ParametersForDirection(const Vector3& n)
{
    convex->ParametersForNormal(n, u, v);
    return typedCurve->ParameterForNormal(-n, t);
}

// Same nested search as in the general pair, but with the closest-point search for convex surfaces
// inside and without the check of the normal angle afterwards.
bool ConvexSurfaceParameterizedCurve::RefineCurveParameter()
{
    auto objective = MakeCurveNormalDistance(
        *typedSurface, *typedCurve,
        [this](const Vector3& c, double& su, double& sv) {
            Numerics::ConvexSurfaceClosestParameters(auxiliaryMinimizers, *convex, c, su, sv);
        },
        u, v);
    Parameters<1> x;
    const bool ok = parameterTracker.Minimize(objective, Parameters<1>(t), x);
    t = x[0];
    return ok;
}

// A kernel plane and a general curve

RGKPlaneParameterizedCurve::RGKPlaneParameterizedCurve(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfaceParameterizedCurve(a, b, OwnSearch{}),
      plane(Typed<Geometry::RGKPlane>(surface, Geometry::GeometryKind::RGKPlane))
{
    // Only the curve needs a search of its own; the plane's u and v come from projecting the curve
    // point.
    Numerics::SetUpCurve(curveSearch, *typedCurve);
}

bool RGKPlaneParameterizedCurve::FindStartPoint()
{
    return Numerics::PlaneStartCurveParameters(curveSearch, *plane, *typedCurve, u, v, t);
}

bool RGKPlaneParameterizedCurve::LocalSearch()
{
    return Numerics::PlaneClosestCurveParameters(curveSearch, *plane, *typedCurve, u, v, t);
}

// A plane has a single normal, so there are no angles to minimise: the step asks directly for the
// curve's extreme point relative to the plane.
bool RGKPlaneParameterizedCurve::TrackNormal()
{
    if (!Numerics::PlaneExtremeCurveParameters(*plane, *typedCurve, u, v, t))
        return false;
    EvaluateSignedDistance();
    return true;
}

bool RGKPlaneParameterizedCurve::TrackParameters()
{
    // Built once per call and not once per trial, from the plane as it is now. The lambda holds it
    // by reference, so it has to outlive the minimisation.
    const Numerics::PlaneFaceFrame frame = Numerics::MakePlaneFaceFrame(*plane);
    auto objective = MakeCurveNormalDistance(
        *typedSurface, *typedCurve,
        [&frame](const Vector3& c, double& su, double& sv) { Numerics::PlaneClosestParameters(frame, c, su, sv); }, u,
        v);
    Parameters<1> x;
    const bool ok = parameterTracker.Minimize(objective, Parameters<1>(t), x);
    t = x[0];
    if (!ok)
        return false;
    EvaluateSignedDistance();
    return true;
}

// A kernel plane and a straight edge

RGKPlaneRGKLine::RGKPlaneRGKLine(const GeometryPtr& a, const GeometryPtr& b)
    : RGKPlaneParameterizedCurve(a, b), line(Typed<Geometry::RGKLine>(curve, Geometry::GeometryKind::RGKLine))
{
}

// Height over a plane changes linearly along a straight line, so its lowest value lies at an end
// of the range and two projections replace a search. The flag decides what counts as nearer: with
// ends 1 above and 3 below the face and their feet inside it, the signed gaps 1 and -3 choose the
// lower end, the lengths 1 and 3 the upper one.
void RGKPlaneRGKLine::NearerEnd(bool signedDistance)
{
    const Numerics::PlaneFaceFrame frame = Numerics::MakePlaneFaceFrame(*plane);
    // A line parallel to the plane has the same height everywhere, and rounding alone would choose
    // between the ends, possibly a different one on each call. A fixed parameter keeps the contact
    // point steady.
    if (std::abs(dot(line->UnitTangentAt(0.0), frame.normal)) <= 1e-8) {
        t = 0.0;
        Numerics::PlaneClosestParameters(frame, line->PointAt(t), u, v);
        return;
    }
    double best = 0.0;
    bool first = true;
    for (const double end : {line->range.lo, line->range.hi}) {
        double eu = 0.0, ev = 0.0;
        const Vector3 q = line->PointAt(end);
        Numerics::PlaneClosestParameters(frame, q, eu, ev);
        const Vector3 d = q - frame.PointAt(eu, ev);
        const double gap = signedDistance ? dot(d, frame.normal) : length(d);
        // The first end is taken unconditionally, because best starts at 0 and a positive gap
        // would never beat it. At equal gaps the upper end of the range wins.
        if (first || gap <= best) {
            best = gap;
            t = end;
            u = eu;
            v = ev;
        }
        first = false;
    }
}

bool RGKPlaneRGKLine::LocalSearch()
{
    NearerEnd(false);
    return true;
}

// Tracking compares signed gaps, so that in penetration the deepest end carries the contact.
bool RGKPlaneRGKLine::TrackParameters()
{
    NearerEnd(true);
    EvaluateSignedDistance();
    return true;
}

// A sphere and a general curve

SphereParameterizedCurve::SphereParameterizedCurve(const GeometryPtr& a, const GeometryPtr& b)
    : SphereTypePair(a, b, OwnSearch{}), sphere(Typed<Geometry::Sphere>(surface, Geometry::GeometryKind::Sphere))
{
    // The curve is searched against the sphere's centre alone. The radius is a constant offset and
    // does not move the nearest point: a curve point 5 from the centre of a sphere of radius 2 is
    // 3 from its surface.
    Numerics::SetUpCurve(curveSearch, *typedCurve);
}

// Turns the sphere's parameters towards the curve point at t, so t has to be up to date. For a
// centre at the origin and a curve point (0, 0, 3) the direction is (0, 0, 1). Where the curve
// runs through the centre there is no direction, and the previous normal serves, or the one at u
// and v while no normal is set.
void SphereParameterizedCurve::FaceCurvePoint()
{
    const Vector3 fallback = length(normal) > 0.0 ? normal : sphere->NormalAt(u, v);
    const Vector3 direction = Numerics::UnitOrFallback(sphere->Placement().origin, typedCurve->PointAt(t), fallback);
    sphere->ParametersForNormal(direction, u, v);
}

bool SphereParameterizedCurve::FindStartPoint()
{
    Numerics::StartParameter(curveSearch, *typedCurve, sphere->Placement().origin, t);
    FaceCurvePoint();
    return true;
}

bool SphereParameterizedCurve::LocalSearch()
{
    // On failure u and v are not turned towards the curve, as t is then no result to follow.
    if (!Numerics::ClosestParameter(curveSearch, *typedCurve, sphere->Placement().origin, t))
        return false;
    FaceCurvePoint();
    return true;
}

// A general surface and a straight edge

ParameterizedSurfaceRGKLine::ParameterizedSurfaceRGKLine(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfaceParameterizedCurve(a, b),
      line(Typed<Geometry::RGKLine>(curve, Geometry::GeometryKind::RGKLine))
{
    trackingState = 2;
}

// A sphere-line and a general curve

SphereLineParameterizedCurve::SphereLineParameterizedCurve(const GeometryPtr& a, const GeometryPtr& b)
    : SphereTypePair(a, b), sphereLine(Typed<Geometry::SphereLine>(surface, Geometry::GeometryKind::SphereLine)),
      typedCurve(TypedAs<Geometry::ParameterizedCurve>(curve, "parameterised curve"))
{
    // The search runs over the axis position s and the curve parameter t; the radius comes in when
    // UpdatePoints builds the surface point.
    Numerics::SetUpSphereLineAndCurve(searchMinimizers, *sphereLine, *typedCurve);
}

bool SphereLineParameterizedCurve::FindStartPoint()
{
    return Numerics::SphereLineStartCurveParameters(searchMinimizers, *sphereLine, *typedCurve, s, t);
}

bool SphereLineParameterizedCurve::LocalSearch()
{
    return Numerics::SphereLineClosestCurveParameters(searchMinimizers, *sphereLine, *typedCurve, s, t);
}

// Sets the normal along with the points, because the first point is built from it. With the axis
// point at the origin, radius 1 and the curve point (0, 3, 0), the normal is (0, 1, 0), the first
// point (0, 1, 0) and the gap 2.
void SphereLineParameterizedCurve::UpdatePoints()
{
    secondPoint = typedCurve->PointAt(t);
    const Vector3 x = sphereLine->AxisPointAt(s);
    if (!Numerics::PointsCoincide(x, secondPoint)) {
        const Vector3 d = secondPoint - x;
        normal = d * (1.0 / length(d));
    } else {
        // On the axis: the previous normal without its component along the axis, else any unit vector
        // across the axis; p1 then lies on the surface wherever s is.
        const Vector3 axis = sphereLine->GlobalHalfAxis();
        const double axisLength = length(axis);
        // A sphere-line of zero length has no axis direction; a fixed one avoids the division by
        // zero.
        const Vector3 e = axisLength > 0.0 ? axis * (1.0 / axisLength) : Vector3{0, 0, 1};
        // With the axis along z a previous normal (0.6, 0, 0.8) leaves (0.6, 0, 0), which is
        // scaled to (1, 0, 0). A zero normal, or one along the axis, leaves nothing to scale and
        // takes the frame's column instead.
        Vector3 across = normal - dot(normal, e) * e;
        if (length(across) > 1e-8)
            normal = across * (1.0 / length(across));
        else
            normal = Geometry::FrameFromAxis(e).column(1);
    }
    firstPoint = x + sphereLine->radius * normal;
}

// A sphere and a kernel line

SphereRGKLine::SphereRGKLine(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedSurfaceGeneralizedCurve(a, b),
      sphere(Typed<Geometry::Sphere>(surface, Geometry::GeometryKind::Sphere)),
      line(Typed<Geometry::RGKLine>(curve, Geometry::GeometryKind::RGKLine))
{
}

// Projects the centre onto the line and then turns the sphere's parameters towards the foot. The
// result goes into direction while normal keeps its previous value, which is the fallback when the
// line passes through the centre.
bool SphereRGKLine::LocalSearch()
{
    const Vector3 centre = sphere->Placement().origin;
    Numerics::LineClosestParameter(*line, centre, t);
    const Vector3 fallback = length(normal) > 0.0 ? normal : sphere->NormalAt(u, v);
    direction = Numerics::UnitOrFallback(centre, line->PointAt(t), fallback);
    sphere->ParametersForNormal(direction, u, v);
    return true;
}

void SphereRGKLine::UpdatePoints()
{
    firstPoint = sphere->PointAt(u, v);
    secondPoint = line->PointAt(t);
}

// Relies on LocalSearch having run for the current placements, as direction is set there.
void SphereRGKLine::UpdateNormal() { normal = direction; }

bool SphereRGKLine::Evaluate()
{
    LocalSearch();
    EvaluateDistance();
    return true;
}

bool SphereRGKLine::EvaluateTracked()
{
    LocalSearch();
    EvaluateSignedDistance();
    return true;
}

// A sphere-line and a kernel line

SphereLineRGKLine::SphereLineRGKLine(const GeometryPtr& a, const GeometryPtr& b)
    : SphereTypePair(a, b), sphereLine(Typed<Geometry::SphereLine>(surface, Geometry::GeometryKind::SphereLine)),
      line(Typed<Geometry::RGKLine>(curve, Geometry::GeometryKind::RGKLine))
{
}

bool SphereLineRGKLine::LocalSearch()
{
    // Crossing axes keep the previous normal (or one across both), so the points stay on their geometries.
    return Numerics::SphereLineClosestLinePoints(*sphereLine, *line, normal, firstPoint, secondPoint, distance);
}

bool SphereLineRGKLine::Evaluate()
{
    // The search writes the points, the normal and the distance together, so UpdateDistance
    // follows here and not EvaluateDistance, as in the pair of a sphere and a line.
    LocalSearch();
    UpdateDistance();
    return true;
}

// Parameter access

bool ParameterizedSurfaceParameterizedCurve::ReadParameters(int side, ParameterValues& out) const
{
    out = side == 0 ? ParameterValues{u, v} : ParameterValues(t);
    return true;
}

bool ParameterizedSurfaceParameterizedCurve::WriteParameters(int side, const ParameterValues& in)
{
    // Any side other than 0 means the curve. Only the parameters change; the points follow with
    // the next UpdatePoints.
    if (side == 0)
        AssignParameters(in, u, v);
    else
        AssignParameters(in, t);
    return true;
}

bool SphereLineParameterizedCurve::ReadParameters(int side, ParameterValues& out) const
{
    out = side == 0 ? ParameterValues(s) : ParameterValues(t);
    return true;
}

bool SphereLineParameterizedCurve::WriteParameters(int side, const ParameterValues& in)
{
    if (side == 0)
        AssignParameters(in, s);
    else
        AssignParameters(in, t);
    return true;
}

bool SphereRGKLine::ReadParameters(int side, ParameterValues& out) const
{
    out = side == 0 ? ParameterValues{u, v} : ParameterValues(t);
    return true;
}

// Values from outside are accepted and dropped: LocalSearch finds t from the centre and the line
// and then u and v from the direction, so it needs no start values.
bool SphereRGKLine::WriteParameters(int, const ParameterValues&) { return true; }

}  // namespace Mekvora::Contact::GeometryPair
