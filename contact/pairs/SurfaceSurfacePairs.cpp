#include "contact/pairs/SurfaceSurfacePairs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/CalcSettings.h"
#include "contact/numerics/PointProjections.h"
#include "contact/numerics/SphereLinePlane.h"
#include "contact/numerics/SuperEllipsoidFoot.h"
#include "contact/numerics/SurfaceSurface.h"
#include "contact/pairs/PairObjectives.h"
#include "contact/pairs/PairSupport.h"

namespace Mekvora::Contact::GeometryPair {

namespace {

bool IsConvexKind(const GeometryPtr& g)
{
    return g && g->Kind() >= Geometry::GeometryKind::SuperEllipsoid && g->Kind() <= Geometry::GeometryKind::Sphere;
}

// (B(u, v) - P) . n with P the plane point nearest to B(u, v), written into the pair's plane parameters.
struct HeightOverPlane {
    const Numerics::PlaneFaceFrame& plane;
    const Geometry::ParameterizedSurface& surface;
    double& u;
    double& v;
    double operator()(const Parameters<2>& x)
    {
        const Vector3 q = surface.PointAt(x[0], x[1]);
        Numerics::PlaneClosestParameters(plane, q, u, v);
        return dot(q - plane.PointAt(u, v), plane.normal);
    }
};

// Primary and secondary over a surface's two ranges.
void SetUpSurfaceTracker(Numerics::ContactMinimizers<2>& set, const Numerics::ParameterRange& u,
                         const Numerics::ParameterRange& v)
{
    const Numerics::ParameterRange ranges[] = {Numerics::SearchableRange(u, Numerics::unboundedFallback),
                                               Numerics::SearchableRange(v, Numerics::unboundedFallback)};
    set.CreatePrimary(ranges);
    set.CreateSecondary(ranges);
}

bool TrackHeight(Numerics::ContactMinimizers<2>& tracker, const Geometry::RGKPlane& plane,
                 const Geometry::ParameterizedSurface& surface, double& u, double& v, double& uB, double& vB)
{
    const Numerics::PlaneFaceFrame frame = Numerics::MakePlaneFaceFrame(plane);
    HeightOverPlane objective{frame, surface, u, v};
    Parameters<2> x;
    const bool ok = tracker.Minimize(objective, Parameters<2>(uB, vB), x);
    uB = x[0];
    vB = x[1];
    return ok;
}

// True when the second surface's reversed normal lies closer to the line between the two points than the contact
// normal does. In penetration the second point lies behind the first surface and the line runs against the
// normal, so it is reversed first, as the misalignment of the contact flag is: taken as it is, the test held for
// a turn of the second surface's normal of some thousandth of a radian between two evaluations (a cylinder
// rolling at 28 rad/s over a step of 1e-4 s), and a penetrating pair gave up the plane's normal and lost its
// contact.
bool SecondNormalAlignsBetter(const Vector3& firstPoint, const Vector3& secondPoint, const Vector3& normal,
                              const Vector3& secondNormal, double distance)
{
    Vector3 d = Numerics::UnitOrFallback(firstPoint, secondPoint, Vector3{});
    if (distance < 0.0)
        d = -d;
    return dot(d, normal) < -dot(d, secondNormal) - calcSettings().distance_tolerance;
}

// Two plane faces lying one over the other face each other within the tilt of a flat face resting on another.
// Faces at a steeper angle meet at their edges and corners, which their own pairs measure; over such a face the
// height along the other face's normal is no depth.
bool FacingEachOther(const Geometry::RGKPlane& a, const Geometry::RGKPlane& b)
{
    static const double facing = std::cos(0.1);
    const Vector3 na = a.GlobalNormal(), nb = b.GlobalNormal();
    return dot(na, nb) < -facing * length(na) * length(nb);
}

double BoxArea(const Geometry::RGKPlane& p)
{
    return (p.planeURange.hi - p.planeURange.lo) * (p.planeVRange.hi - p.planeVRange.lo);
}

}  // namespace

// Two general surfaces

ParameterizedSurfaceParameterizedSurface::ParameterizedSurfaceParameterizedSurface(const GeometryPtr& a,
                                                                                   const GeometryPtr& b, NoSetup)
    : GeneralizedSurfaceGeneralizedSurface(a, b),
      surfaceA(TypedAs<Geometry::ParameterizedSurface>(a, "parameterised surface")),
      surfaceB(TypedAs<Geometry::ParameterizedSurface>(b, "parameterised surface"))
{
}

ParameterizedSurfaceParameterizedSurface::ParameterizedSurfaceParameterizedSurface(const GeometryPtr& a,
                                                                                   const GeometryPtr& b)
    : ParameterizedSurfaceParameterizedSurface(a, b, NoSetup{})
{
    SetupGeneralMinimizers();
}

void ParameterizedSurfaceParameterizedSurface::SetupGeneralMinimizers()
{
    Numerics::SetUpSurfaceAndSurface(searchMinimizers, *surfaceA, *surfaceB);
    SetUpDirections(normalTracker);
    SetUpSurfaceTracker(parameterTracker, surfaceB->uRange, surfaceB->vRange);
    auxiliaryMinimizers = std::make_unique<Numerics::ContactMinimizers<2>>();
    Numerics::SetUpSurface(*auxiliaryMinimizers, *surfaceA);
}

void ParameterizedSurfaceParameterizedSurface::SetupMinimizers() { SetupGeneralMinimizers(); }

void ParameterizedSurfaceParameterizedSurface::SwapGeometries()
{
    GeneralizedSurfaceGeneralizedSurface::SwapGeometries();
    std::swap(surfaceA, surfaceB);
    std::swap(uA, uB);
    std::swap(vA, vB);
}

bool ParameterizedSurfaceParameterizedSurface::SwapWhenTurned()
{
    if (!SecondNormalAlignsBetter(firstPoint, secondPoint, normal, surfaceB->NormalAt(uB, vB), distance))
        return false;
    geometriesSwapped = !geometriesSwapped;
    SwapGeometries();
    SetupGeneralMinimizers();
    return true;
}

void ParameterizedSurfaceParameterizedSurface::RestoreOrder()
{
    if (FirstGeometry() != SecondGeometry())
        return;
    SwapGeometries();
    SetupMinimizers();
    geometriesSwapped = false;
}

void ParameterizedSurfaceParameterizedSurface::UpdatePoints()
{
    firstPoint = surfaceA->PointAt(uA, vA);
    secondPoint = surfaceB->PointAt(uB, vB);
}

void ParameterizedSurfaceParameterizedSurface::UpdateNormal() { normal = surfaceA->NormalAt(uA, vA); }

bool ParameterizedSurfaceParameterizedSurface::FindStartPoint()
{
    return Numerics::StartSurfaceParameters(searchMinimizers, *surfaceA, *surfaceB, uA, vA, uB, vB);
}

// On a super-ellipsoid the search over the four parameters stalls where the angles bunch up at a face centre of a
// box-like shape: a kernel ball 0.4 below a face of one with exponents 0.1 was measured 0.457 from it. Projections
// of each point onto the other surface, the super-ellipsoid's through the foot on its implicit form, carry it on
// while they bring the points nearer.
bool ParameterizedSurfaceParameterizedSurface::LocalSearch()
{
    RestoreOrder();
    const bool ok = Numerics::ClosestSurfaceParameters(searchMinimizers, *surfaceA, *surfaceB, uA, vA, uB, vB);
    if ((Numerics::BoxLikeSuperEllipsoid(*surfaceA) || Numerics::BoxLikeSuperEllipsoid(*surfaceB)) &&
        !AlongBothNormals(surfaceA->PointAt(uA, vA), surfaceA->NormalAt(uA, vA), surfaceB->PointAt(uB, vB),
                          surfaceB->NormalAt(uB, vB))) {
        ProjectBetweenSurfaces(*surfaceA, *surfaceB, uA, vA, uB, vB);
    }
    return ok;
}

bool ParameterizedSurfaceParameterizedSurface::TrackDirection(
    const std::shared_ptr<Geometry::ConvexSurface>& convexSecond)
{
    const double saved[] = {uA, vA, uB, vB};
    auto objective = MakeDirectionDistance(
        trackingFrame,
        [this](const Vector3& m, Vector3& p) {
            if (!surfaceA->ParametersForNormal(m, uA, vA))
                return false;
            p = surfaceA->PointAt(uA, vA);
            return true;
        },
        [this](const Vector3& m, Vector3& p) {
            if (!surfaceB->ParametersForNormal(m, uB, vB))
                return false;
            p = surfaceB->PointAt(uB, vB);
            return true;
        });
    Parameters<2> angles(normalAngles[0], normalAngles[1]);
    bool ok = normalTracker.Minimize(objective, Parameters<2>(angles), angles);
    normalAngles[0] = angles[0];
    normalAngles[1] = angles[1];
    const Vector3 m = DirectionFromAngles(trackingFrame, angles[0], angles[1]);
    normal = m;
    const bool solvedA = surfaceA->ParametersForNormal(m, uA, vA);
    bool solvedB = true;
    if (convexSecond)
        convexSecond->ParametersForNormal(-m, uB, vB);
    else
        solvedB = surfaceB->ParametersForNormal(-m, uB, vB);
    ok = ok && solvedA && solvedB;
    if (ok) {
        EvaluateSignedDistance();
        return true;
    }
    uA = saved[0];
    vA = saved[1];
    uB = saved[2];
    vB = saved[3];
    SwapWhenTurned();
    return false;
}

bool ParameterizedSurfaceParameterizedSurface::TrackNormal() { return TrackDirection(nullptr); }

bool ParameterizedSurfaceParameterizedSurface::TrackSecondParameters()
{
    auto* aux = auxiliaryMinimizers.get();
    auto objective = [this, aux](const Parameters<2>& x) {
        const Vector3 q = surfaceB->PointAt(x[0], x[1]);
        Numerics::ClosestParameters(*aux, *surfaceA, q, uA, vA);
        return dot(q - surfaceA->PointAt(uA, vA), surfaceA->NormalAt(uA, vA));
    };
    Parameters<2> x;
    const bool ok = parameterTracker.Minimize(objective, Parameters<2>(uB, vB), x);
    uB = x[0];
    vB = x[1];
    CheckNormalAngle(*surfaceA, surfaceB->PointAt(uB, vB), uA, vA);
    if (ok)
        EvaluateSignedDistance();
    return ok;
}

bool ParameterizedSurfaceParameterizedSurface::TrackParameters() { return TrackSecondParameters(); }

// A general surface and a convex surface

ParameterizedSurfaceConvexSurface::ParameterizedSurfaceConvexSurface(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfaceParameterizedSurface(a, b)
{
    if (IsConvexKind(a))
        SwapGeometries();
    convex = TypedAs<Geometry::ConvexSurface>(second, "convex surface");
    SetupMinimizers();
}

void ParameterizedSurfaceConvexSurface::SetupMinimizers()
{
    // The general set-up, then the fine primary for the search.
    SetupGeneralMinimizers();
    Numerics::SetUpFineSurfaceAndSurface(searchMinimizers, *surfaceA, *surfaceB);
}

bool ParameterizedSurfaceConvexSurface::LocalSearch()
{
    RestoreOrder();
    const bool converged =
        Numerics::ClosestSurfaceParametersPrimaryOnly(searchMinimizers, *surfaceA, *surfaceB, uA, vA, uB, vB);
    // The simplex stops on the spread of its values, which leaves the distance good to some 1e-5 only: the
    // quasi-Newton run from its result takes the distance to the tolerance, and is kept where it is nearer.
    Numerics::SurfaceSurfaceDistance<Geometry::ParameterizedSurface, Geometry::ParameterizedSurface> objective{
        *surfaceA, *surfaceB};
    const Parameters<4> start(uA, vA, uB, vB);
    Numerics::MinimizationResult<4> polished = searchMinimizers.secondary->Minimize(objective, start);
    searchMinimizers.secondary->ClampParameters(polished.parameters);
    if (polished.converged && objective(polished.parameters) < objective(start)) {
        uA = polished.parameters[0];
        vA = polished.parameters[1];
        uB = polished.parameters[2];
        vB = polished.parameters[3];
    }
    return converged;
}

bool ParameterizedSurfaceConvexSurface::TrackNormal()
{
    // The convex surface's closed form only while it is the second surface.
    return TrackDirection(surfaceB == convex ? convex : nullptr);
}

// Two convex surfaces

ConvexSurfaceConvexSurface::ConvexSurfaceConvexSurface(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfaceParameterizedSurface(a, b), convexA(TypedAs<Geometry::ConvexSurface>(a, "convex surface")),
      convexB(TypedAs<Geometry::ConvexSurface>(b, "convex surface"))
{
    SetUpDirections(normalTracker);
    // The direction search measures distances against the settings' tolerance; small shapes take a part of
    // it in proportion to the smallest semi-axis of the two.
    const Vector3 ea = convexA->Extents(), eb = convexB->Extents();
    normalTracker.ScaleTolerances(0.5 * std::min({ea.x, ea.y, ea.z, eb.x, eb.y, eb.z}));
    trackingState = 1;
}

bool ConvexSurfaceConvexSurface::FindStartPoint()
{
    ParameterizedSurfaceParameterizedSurface::FindStartPoint();
    UpdatePoints();
    const Vector3 between = Numerics::UnitOrFallback(firstPoint, secondPoint, Vector3{});
    const Vector3 centres =
        Numerics::UnitOrFallback(convexA->Placement().origin, convexB->Placement().origin, Vector3{1, 0, 0});
    // Where the surfaces overlap, the search over the four parameters ends anywhere on the curve where they
    // cross, and the direction between its points says nothing about the deepest one: the direction search
    // started there can end in a false minimum far from it. Where the direction between the placements'
    // origins looks better, the direction search runs from both; that direction starts it when its search ends
    // nearer (by more than the distance tolerance) and in overlap, or where it ends at the larger signed distance.
    // The signed distance of two convex shapes is the largest separation along any direction, and each search
    // ends at the separation along its normal, so the larger one is nearer the truth (the points of the search
    // over the four parameters may lie off a corner, far from the nearest points of a long shape). Otherwise the
    // direction between the points stays the start.
    Vector3 d = between == Vector3{} ? centres : between;
    const double tolerance = calcSettings().distance_tolerance;
    if (d != centres && OpposedPointsDistance(centres) < OpposedPointsDistance(between) - tolerance) {
        double betweenDepth = 0.0, centresDepth = 0.0;
        const double fromBetween = DirectionSearchFrom(between, betweenDepth);
        if (DirectionSearchFrom(centres, centresDepth) < fromBetween - tolerance &&
            (centresDepth < 0.0 || centresDepth > betweenDepth + tolerance))
            d = centres;
    }
    trackingFrame = Matrix3::FromAxis(0, d);
    normalAngles[0] = normalAngles[1] = 0.0;
    return true;
}

double ConvexSurfaceConvexSurface::OpposedPointsDistance(const Vector3& m) const
{
    double ua = uA, va = vA, ub = uB, vb = vB;
    convexA->ParametersForNormal(m, ua, va);
    convexB->ParametersForNormal(-m, ub, vb);
    return length(convexB->PointAt(ub, vb) - convexA->PointAt(ua, va));
}

double ConvexSurfaceConvexSurface::DirectionSearchFrom(const Vector3& m, double& signedDistance)
{
    const Matrix3 frame = Matrix3::FromAxis(0, m);
    Parameters<2> angles(0.0, 0.0);
    signedDistance = std::numeric_limits<double>::infinity();
    if (!MinimizeDirection(frame, angles))
        return signedDistance;
    const Vector3 n = DirectionFromAngles(frame, angles[0], angles[1]);
    double ua = uA, va = vA, ub = uB, vb = vB;
    convexA->ParametersForNormal(n, ua, va);
    convexB->ParametersForNormal(-n, ub, vb);
    const Vector3 gap = convexB->PointAt(ub, vb) - convexA->PointAt(ua, va);
    signedDistance = dot(gap, n);
    return length(gap);
}

bool ConvexSurfaceConvexSurface::MinimizeDirection(const Matrix3& frame, Parameters<2>& angles)
{
    auto objective = MakeDirectionDistance(
        frame,
        [this](const Vector3& m, Vector3& p) {
            convexA->ParametersForNormal(m, uA, vA);
            p = convexA->PointAt(uA, vA);
            return true;
        },
        [this](const Vector3& m, Vector3& p) {
            convexB->ParametersForNormal(m, uB, vB);
            p = convexB->PointAt(uB, vB);
            return true;
        });
    return normalTracker.Minimize(objective, Parameters<2>(angles), angles);
}

bool ConvexSurfaceConvexSurface::LocalSearch()
{
    Parameters<2> angles(normalAngles[0], normalAngles[1]);
    const bool ok = MinimizeDirection(trackingFrame, angles);
    normalAngles[0] = angles[0];
    normalAngles[1] = angles[1];
    if (!ok)
        return false;
    normal = DirectionFromAngles(trackingFrame, angles[0], angles[1]);
    convexA->ParametersForNormal(normal, uA, vA);
    convexB->ParametersForNormal(-normal, uB, vB);
    PlaceContactPoints();
    ProjectBetweenFeet();
    return true;
}

// Apart, the nearest points are each other's feet; on a box-like super-ellipsoid the search over the normal's
// angles stalls short of them where the angles bunch up at a face centre, and the placement across the faces
// assumes the two faces nearly parallel. Projections of each point onto the other surface, the super-ellipsoid's
// through the foot on its implicit form, carry them on while they bring the points nearer; the normal is then the
// direction between them. In overlap the feet say nothing about the deepest points, and the search stands.
void ConvexSurfaceConvexSurface::ProjectBetweenFeet()
{
    if (!Numerics::BoxLikeSuperEllipsoid(*convexA) && !Numerics::BoxLikeSuperEllipsoid(*convexB))
        return;
    const Vector3 a = convexA->PointAt(uA, vA), b = convexB->PointAt(uB, vB);
    if (!(dot(b - a, normal) > 0.0) || AlongBothNormals(a, convexA->NormalAt(uA, vA), b, convexB->NormalAt(uB, vB)))
        return;
    ProjectBetweenSurfaces(*convexA, *convexB, uA, vA, uB, vB);
    const Vector3 pa = convexA->PointAt(uA, vA), pb = convexB->PointAt(uB, vB);
    const Vector3 d = pb - pa;
    const double l = length(d);
    if (!(l > 0.0) || !std::isfinite(l))
        return;
    normal = d * (1.0 / l);
    // The angles of the normal in the tracking frame, where the next search over them starts.
    const Vector3 local = trackingFrame.transposed() * normal;
    normalAngles[0] = std::atan2(local.y, local.x);
    normalAngles[1] = std::asin(std::clamp(local.z, -1.0, 1.0));
    if (placedBefore)
        placedPoint = Geometry::ToLocalPoint(convexA->Placement(), (pa + pb) * 0.5);
}

void ConvexSurfaceConvexSurface::PlaceContactPoints()
{
    auto* a = dynamic_cast<const Geometry::SuperEllipsoid*>(convexA.get());
    auto* b = dynamic_cast<const Geometry::SuperEllipsoid*>(convexB.get());
    if (!a || !b)
        return;
    // From the previous contact, carried with the first body, once there is one; the searched pair can lie
    // anywhere across flat faces.
    const Vector3 middle = placedBefore ? Geometry::ToGlobalPoint(a->Placement(), placedPoint)
                                        : (convexA->PointAt(uA, vA) + convexB->PointAt(uB, vB)) * 0.5;
    Vector3 p1, p2;
    double ua = uA, va = vA, ub = uB, vb = vB;
    if (!Numerics::SuperEllipsoidContactPoints(*a, *b, middle, normal, p1, p2) ||
        !Numerics::SuperEllipsoidParametersOfPoint(*a, Geometry::ToLocalPoint(a->Placement(), p1), ua, va) ||
        !Numerics::SuperEllipsoidParametersOfPoint(*b, Geometry::ToLocalPoint(b->Placement(), p2), ub, vb))
        return;
    uA = ua;
    vA = va;
    uB = ub;
    vB = vb;
    placedPoint = Geometry::ToLocalPoint(a->Placement(), (p1 + p2) * 0.5);
    placedBefore = true;
}

bool ConvexSurfaceConvexSurface::EvaluateTracked()
{
    if (!Locate())
        return false;
    EvaluateSignedDistance();
    return true;
}

// A kernel plane and a general surface

RGKPlaneParameterizedSurface::RGKPlaneParameterizedSurface(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfaceParameterizedSurface(a, b, NoSetup{})
{
    if (b && b->Kind() == Geometry::GeometryKind::RGKPlane && !(a && a->Kind() == Geometry::GeometryKind::RGKPlane))
        SwapGeometries();
    plane = Typed<Geometry::RGKPlane>(first, Geometry::GeometryKind::RGKPlane);
    SetupGeneralMinimizers();
}

void RGKPlaneParameterizedSurface::SetupMinimizers() { SetupGeneralMinimizers(); }

bool RGKPlaneParameterizedSurface::OpposedParameters(const Vector3& planeNormal)
{
    return surfaceB->ParametersForNormal(-planeNormal, uB, vB);
}

bool RGKPlaneParameterizedSurface::TrackNormal()
{
    if (SwapWhenTurned())
        return false;
    if (geometriesSwapped)
        return ParameterizedSurfaceParameterizedSurface::TrackNormal();
    const Vector3 m = plane->NormalAt(uA, vA);
    if (!OpposedParameters(m))
        return false;
    Numerics::PlaneClosestParameters(Numerics::MakePlaneFaceFrame(*plane), surfaceB->PointAt(uB, vB), uA, vA);
    EvaluateSignedDistance();
    return true;
}

bool RGKPlaneParameterizedSurface::TrackParameters()
{
    if (geometriesSwapped)
        return TrackSecondParameters();
    if (!TrackHeight(parameterTracker, *plane, *surfaceB, uA, vA, uB, vB))
        return false;
    EvaluateSignedDistance();
    return true;
}

// A kernel plane and a convex surface

RGKPlaneConvexSurface::RGKPlaneConvexSurface(const GeometryPtr& a, const GeometryPtr& b)
    : RGKPlaneParameterizedSurface(a, b), convex(TypedAs<Geometry::ConvexSurface>(second, "convex surface"))
{
}

bool RGKPlaneConvexSurface::OpposedParameters(const Vector3& planeNormal)
{
    convex->ParametersFacingPlane(-planeNormal, uB, vB);
    return true;
}

bool RGKPlaneConvexSurface::LocalSearch()
{
    RestoreOrder();
    const Numerics::PlaneFaceFrame frame = Numerics::MakePlaneFaceFrame(*plane);
    double su = 0.0, sv = 0.0, footU = 0.0, footV = 0.0, pu = uA, pv = vA;
    const bool footInside = OpposedFoot(frame, su, sv, footU, footV);
    const Vector3 deepest = convex->PointAt(su, sv);
    // The surface point facing against the plane's normal is the nearest one while apart and the deepest one in
    // penetration (or touching): over the plane it is the answer either way. A free search over the four
    // parameters in penetration would stop anywhere on the curve where the surfaces cross.
    if (footInside) {
        uA = footU;
        vA = footV;
        uB = su;
        vB = sv;
        return true;
    }
    // The plane's nearest point of a surface point is its clamped foot: the distance is a function of the
    // surface's two parameters alone.
    auto objective = [this, &frame, &pu, &pv](const Parameters<2>& x) {
        const Vector3 q = convex->PointAt(x[0], x[1]);
        Numerics::PlaneClosestParameters(frame, q, pu, pv);
        return length(q - frame.PointAt(pu, pv));
    };
    // Started from the surface point facing the plane's point nearest to the opposed point: the opposed point
    // may be a pole of the surface's parameters, where the search cannot turn.
    Numerics::PlaneClosestParameters(frame, deepest, pu, pv);
    const Vector3 towards = frame.PointAt(pu, pv) - convex->Placement().origin;
    if (length(towards) > 0.0)
        convex->ParametersForNormal(towards * (1.0 / length(towards)), su, sv);
    Parameters<2> x;
    const bool ok = parameterTracker.Minimize(objective, Parameters<2>(su, sv), x);
    uB = x[0];
    vB = x[1];
    Numerics::PlaneClosestParameters(frame, convex->PointAt(uB, vB), uA, vA);
    return ok;
}

bool RGKPlaneConvexSurface::OpposedFoot(const Numerics::PlaneFaceFrame& frame, double& su, double& sv, double& footU,
                                        double& footV) const
{
    su = uB;
    sv = vB;
    convex->ParametersFacingPlane(-frame.normal, su, sv);
    const Vector3 offset = convex->PointAt(su, sv) - frame.centre;
    footU = dot(offset, frame.tangentU);
    footV = dot(offset, frame.tangentV);
    return footU >= frame.uLo && footU <= frame.uHi && footV >= frame.vLo && footV <= frame.vHi;
}

// Over the face the opposed point is the deepest one, and its height over the face's plane the depth. Beyond the
// face's box it may lie across the surface from the face (the far side of a floor that crosses the lower strip of
// a side face), and its height is no depth. Where the surface's point nearest to the face's point nearest the
// opposed one does not face the face, the face's edges and the faces beside it carry the contact, and the face is
// as far from the surface as the nearest of its points, which the search of the free pair finds.
bool RGKPlaneConvexSurface::TrackNormal()
{
    if (geometriesSwapped)
        return MeasuredFromSurface() || RGKPlaneParameterizedSurface::TrackNormal();
    const Numerics::PlaneFaceFrame frame = Numerics::MakePlaneFaceFrame(*plane);
    double su = 0.0, sv = 0.0, footU = 0.0, footV = 0.0, pu = uA, pv = vA;
    if (OpposedFoot(frame, su, sv, footU, footV))
        return RGKPlaneParameterizedSurface::TrackNormal();
    Numerics::PlaneClosestParameters(frame, convex->PointAt(su, sv), pu, pv);
    double qu = uB, qv = vB;
    NearestParametersOrFoot(*convex, frame.PointAt(pu, pv), qu, qv);
    static const double facing = std::cos(0.1);
    const Vector3 n = convex->NormalAt(qu, qv);
    if (dot(n, frame.normal) < -facing * length(n) * length(frame.normal))
        return RGKPlaneParameterizedSurface::TrackNormal();
    if (!LocalSearch())
        return false;
    UpdatePoints();
    UpdateNormal();
    UpdateDistance();
    UpdateContactFlag();
    return true;
}

bool RGKPlaneConvexSurface::TrackParameters()
{
    if (geometriesSwapped && MeasuredFromSurface())
        return true;
    return RGKPlaneParameterizedSurface::TrackParameters();
}

// Measured from the surface, the face's point is still the foot of the surface's point facing it. Every point of a
// plane has the same normal, so the tracking over the normal's direction, or over the face's parameters on the
// distance from a flat surface, leaves the face's point anywhere: under a box lying on a nearly sharp floor box's
// flat top it slid across the face and off it, its pair lost the contact, and the box, held by its back edge alone,
// tipped into the floor and was thrown.
bool RGKPlaneConvexSurface::MeasuredFromSurface()
{
    const Numerics::PlaneFaceFrame frame = Numerics::MakePlaneFaceFrame(*plane);
    double su = 0.0, sv = 0.0, footU = 0.0, footV = 0.0;
    // OpposedFoot reads the surface's parameters on the second side.
    std::swap(uA, uB);
    std::swap(vA, vB);
    const bool over = OpposedFoot(frame, su, sv, footU, footV);
    std::swap(uA, uB);
    std::swap(vA, vB);
    if (!over)
        return false;
    uA = su;
    vA = sv;
    uB = footU;
    vB = footV;
    EvaluateSignedDistance();
    return true;
}

bool RGKPlaneConvexSurface::EvaluateTracked()
{
    const bool searching = trackingState == 0;
    if (!ContactPair::EvaluateTracked())
        return false;
    if (!searching || trackingState != 0 || geometriesSwapped)
        return true;
    // Apart by the unsigned length, or reaching through the plane: the surface point facing the plane lies
    // behind it over the face, straight under the plane's point, and the point facing away in front of it.
    const Numerics::PlaneFaceFrame frame = Numerics::MakePlaneFaceFrame(*plane);
    const Vector3 gap = secondPoint - firstPoint;
    const double depth = dot(gap, frame.normal);
    if (!(depth < 0.0) || length(gap - frame.normal * depth) > 1e-8)
        return true;
    // Only where the surface faces the face there: a point of a floor's top found beside a side face crossing it
    // lies behind that face's plane by how far it is from the face, no depth.
    static const double facing = std::cos(0.1);
    const Vector3 n = convex->NormalAt(uB, vB);
    if (!(dot(n, frame.normal) < -facing * length(n) * length(frame.normal)))
        return true;
    double su = uB, sv = vB;
    convex->ParametersForNormal(frame.normal, su, sv);
    if (!(dot(convex->PointAt(su, sv) - frame.centre, frame.normal) > 0.0))
        return true;
    EvaluateSignedDistance();
    StartNormalTracking();
    return true;
}

// Two kernel planes

RGKPlaneRGKPlane::RGKPlaneRGKPlane(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfaceParameterizedSurface(a, b, NoSetup{}),
      planeA(Typed<Geometry::RGKPlane>(a, Geometry::GeometryKind::RGKPlane)),
      planeB(Typed<Geometry::RGKPlane>(b, Geometry::GeometryKind::RGKPlane))
{
    SetupMinimizers();
}

void RGKPlaneRGKPlane::SetupMinimizers()
{
    Numerics::SetUpSurfaceAndSurface(searchMinimizers, *planeA, *planeB);
    SetUpSurfaceTracker(parameterTracker, planeB->planeURange, planeB->planeVRange);
}

// Over the part of the faces that lies one over the other the closed form answers. The minimisers stopped on the
// small slope of a face tilted a little, near where its height crosses the other's: a disc tilted 0.02 rad over a
// plane was found apart by its centre's height, not its rim's; and the tracking measured the second face's points
// beyond the first face's edge against its plane carried on, far deeper than any point over the face.
bool RGKPlaneRGKPlane::LocalSearch()
{
    if (OverEachOther(false))
        return true;
    return Numerics::ClosestSurfaceParameters(searchMinimizers, *planeA, *planeB, uA, vA, uB, vB);
}

// Faces facing each other are measured over the larger one, along its normal: the smaller face's point over it and
// that point's foot on it. Measured over the smaller face, the larger face's points under it lay beside the smaller
// face's outline once they were tilted apart, and its depth counted 1 / cos of the tilt more.
bool RGKPlaneRGKPlane::OverEachOther(bool signedHeight)
{
    if (!FacingEachOther(*planeA, *planeB))
        return false;
    const bool swap = BoxArea(*planeB) > BoxArea(*planeA);
    const Geometry::RGKPlane& larger = swap ? *planeB : *planeA;
    const Geometry::RGKPlane& smaller = swap ? *planeA : *planeB;
    double u = 0, v = 0, smallerU = 0, smallerV = 0;
    if (!Numerics::PlaneOverPlaneParameters(Numerics::MakePlaneFaceFrame(larger), Numerics::MakePlaneFaceFrame(smaller),
                                            signedHeight, u, v, smallerU, smallerV))
        return false;
    if (swap) {
        geometriesSwapped = !geometriesSwapped;
        SwapGeometries();
        std::swap(planeA, planeB);
        SetupMinimizers();
    }
    uA = u;
    vA = v;
    uB = smallerU;
    vB = smallerV;
    return true;
}

bool RGKPlaneRGKPlane::TrackNormal()
{
    if (SecondNormalAlignsBetter(firstPoint, secondPoint, normal, planeB->NormalAt(uB, vB), distance)) {
        geometriesSwapped = !geometriesSwapped;
        SwapGeometries();
        std::swap(planeA, planeB);
        SetupMinimizers();
    }
    return false;
}

bool RGKPlaneRGKPlane::TrackParameters()
{
    if (!OverEachOther(true) && !TrackHeight(parameterTracker, *planeA, *planeB, uA, vA, uB, vB))
        return false;
    EvaluateSignedDistance();
    return true;
}

// Parameter access

bool ParameterizedSurfaceParameterizedSurface::ReadParameters(int side, ParameterValues& out) const
{
    out = side == 0 ? ParameterValues{uA, vA} : ParameterValues{uB, vB};
    return true;
}

bool ParameterizedSurfaceParameterizedSurface::WriteParameters(int side, const ParameterValues& in)
{
    if (side == 0)
        AssignParameters(in, uA, vA);
    else
        AssignParameters(in, uB, vB);
    return true;
}

}  // namespace Mekvora::Contact::GeometryPair
