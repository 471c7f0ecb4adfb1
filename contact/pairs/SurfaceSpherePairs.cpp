/*
 * Finds the contact of a surface with a sphere or a sphere-line, reduced to the sphere's centre or
 * to a point on the axis. Constructors put the surface first and prepare any search records; the
 * searches then write parameter members, and UpdatePoints and UpdateNormal turn these into points
 * and a normal, so a search or WriteParameters has to come first. The sphere pairs hand a shared
 * routine a callback that finds the face parameters of a given centre, and the plain and signed
 * forms differ mainly in which routine they call. The sphere-line pairs settle the normal inside
 * UpdatePoints, because the second point is offset along it. Local searches on general surfaces
 * continue from the members the last search left, while the plane pairs use closed forms.
 */
#include "contact/pairs/SurfaceSpherePairs.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "base/CalcSettings.h"
#include "contact/pairs/PairSupport.h"

#include "contact/numerics/PointProjections.h"
#include "contact/numerics/SegmentClosestPoints.h"
#include "contact/numerics/SphereLinePlane.h"
#include "contact/numerics/SphereLineSurface.h"
#include "contact/numerics/SphereSurface.h"
#include "contact/numerics/SuperEllipsoidFoot.h"

namespace Mekvora::Contact::GeometryPair {

// A general face and a sphere

namespace {

// Near a pole of the face's parameters (a sphere's), where one tangent vanishes, the local search cannot turn about
// the pole: a centre moving off it away from the meridian it came in along keeps a point at the pole, its depth and
// its normal, and the contact passes to the vertex there. Where the point found there is no foot of the centre (the
// centre does not lie along its normal), the kernel's nearest point of the centre, or else a fresh start search, is
// taken when it lies nearer.
template <class Minimizers>
void LeavePole(Minimizers& minimizers, const Geometry::ParameterizedSurface& surface, const Vector3& centre, double& u,
               double& v)
{
    Vector3 tu, tv;
    surface.LocalTangentsAt(u, v, tu, tv);
    const double a = length(tu), b = length(tv);
    // Goes on only where one tangent is under a hundredth of the other: lengths 0.005 and 1 pass,
    // 0.02 and 1 return. Two zero tangents return as well, since 0 < 0 is false.
    if (!(std::min(a, b) < 1e-2 * std::max(a, b)))
        return;
    const Vector3 off = centre - surface.PointAt(u, v);
    const double reach = length(off);
    // With a unit normal the cross product over reach is the sine of the angle between them, so a
    // centre within about 1e-6 rad of the normal line already has its foot here. A centre on the
    // surface has no direction to test and returns too.
    if (!(reach > 0) || length(cross(off, surface.NormalAt(u, v))) <= 1e-6 * reach)
        return;
    // Both candidates are judged by plain distance against the current (u, v). The second one must
    // therefore beat the first if that was taken, and this function never moves the point farther
    // from the centre.
    const auto distance = [&](double pu, double pv) { return length(surface.PointAt(pu, pv) - centre); };
    const auto take = [&](double pu, double pv) {
        if (distance(pu, pv) < distance(u, v)) {
            u = pu;
            v = pv;
        }
    };
    // The projection works on copies and its outcome is judged by take alone, so a poor result
    // leaves (u, v) as they were.
    double nu = u, nv = v;
    NearestParametersInRanges(surface, centre, nu, nv);
    take(nu, nv);
    double su = u, sv = v;
    if (Numerics::StartParameters(minimizers, surface, centre, su, sv))
        take(su, sv);
}

}  // namespace

ParameterizedSurfaceSphere::ParameterizedSurfaceSphere(const GeometryPtr& a, const GeometryPtr& b)
    : SphereTypePair(a, b)
{
    // After the swap the surface is first and the sphere second, which the two typed casts below
    // rely on.
    if (a && a->Kind() == Geometry::GeometryKind::Sphere)
        SwapGeometries();
    surface = TypedAs<Geometry::ParameterizedSurface>(first, "parameterised surface");
    sphere = Typed<Geometry::Sphere>(second, Geometry::GeometryKind::Sphere);
    Numerics::SetUpSurface(searchMinimizers, *surface);
}

// Works on the members uA and vA, both as the start and as the result. LeavePole runs only after a
// successful step, because it judges the point that step found.
bool ParameterizedSurfaceSphere::LocalFaceParameters(const Vector3& centre)
{
    if (!Numerics::ClosestParameters(searchMinimizers, *surface, centre, uA, vA))
        return false;
    LeavePole(searchMinimizers, *surface, centre, uA, vA);
    return true;
}

// The callback is the start search over the face; the shared routine uses the face parameters it
// finds to place the sphere point in (uB, vB).
bool ParameterizedSurfaceSphere::FindStartPoint()
{
    return Numerics::SurfaceSphereParameters(*surface, *sphere, uA, vA, uB, vB,
                                             [this](const Vector3& c, double& u, double& v) {
                                                 return Numerics::StartParameters(searchMinimizers, *surface, c, u, v);
                                             });
}

// The face search is the same as in FindStartPoint. Only the shared routine differs: it keeps the
// sphere point on the deep side once the centre has passed behind the face.
bool ParameterizedSurfaceSphere::FindSignedStartPoint()
{
    return Numerics::SurfaceSphereSignedParameters(
        *surface, *sphere, uA, vA, uB, vB, [this](const Vector3& c, double& u, double& v) {
            return Numerics::StartParameters(searchMinimizers, *surface, c, u, v);
        });
}

// The local steps take the face's normal where the centre lies on the face, as the start searches do: a
// zero direction would turn the sphere point anywhere and the depth with it.
bool ParameterizedSurfaceSphere::LocalSearch()
{
    // The callback leaves its own (u, v) unused, since LocalFaceParameters reads and writes uA and
    // vA, the same variables handed to the routine here.
    return Numerics::SurfaceSphereParameters(
        *surface, *sphere, uA, vA, uB, vB,
        [this](const Vector3& c, double&, double&) { return LocalFaceParameters(c); });
}

bool ParameterizedSurfaceSphere::SignedLocalSearch()
{
    // The oriented local step of every sphere pair searches with the normal-angle check.
    return Numerics::SurfaceSphereSignedParameters(
        *surface, *sphere, uA, vA, uB, vB, [this](const Vector3& c, double& u, double& v) {
            // Unlike LocalSearch this step uses the parameters passed in and does not go through
            // the virtual LocalFaceParameters, so an override of that method has no effect on the
            // signed search.
            if (!Numerics::ClosestParameters(searchMinimizers, *surface, c, u, v))
                return false;
            LeavePole(searchMinimizers, *surface, c, u, v);
            return true;
        });
}

void ParameterizedSurfaceSphere::UpdatePoints()
{
    firstPoint = surface->PointAt(uA, vA);
    secondPoint = sphere->PointAt(uB, vB);
}

// Taken from the face and not from the line between the two points, so it stays defined when they
// coincide and does not flip as the sphere sinks through the face.
void ParameterizedSurfaceSphere::UpdateNormal() { normal = surface->NormalAt(uA, vA); }

// A convex surface and a sphere

ConvexSurfaceSphere::ConvexSurfaceSphere(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfaceSphere(a, b), convex(TypedAs<Geometry::ConvexSurface>(first, "convex surface")),
      superEllipsoid(std::dynamic_pointer_cast<Geometry::SuperEllipsoid>(first))
{
    Numerics::SetUpSurface(searchMinimizers, *convex);
}

// Returns false at once for a convex surface that is not a super-ellipsoid, so callers can chain
// it with || and fall through to the numeric search. With fromCurrent, (u, v) must hold a usable
// previous foot.
bool ConvexSurfaceSphere::FootParameters(const Vector3& centre, bool fromCurrent, double& u, double& v)
{
    return superEllipsoid && Numerics::SuperEllipsoidFootParameters(*superEllipsoid, centre, fromCurrent, u, v);
}

bool ConvexSurfaceSphere::FindStartPoint()
{
    if (!superEllipsoid)
        return ParameterizedSurfaceSphere::FindStartPoint();
    // The foot is sought from the radial point, as no previous foot can be relied on at a start;
    // the general start search runs only if that fails.
    return Numerics::SurfaceSphereParameters(
        *surface, *sphere, uA, vA, uB, vB, [this](const Vector3& c, double& u, double& v) {
            return FootParameters(c, false, u, v) || Numerics::StartParameters(searchMinimizers, *surface, c, u, v);
        });
}

bool ConvexSurfaceSphere::FindSignedStartPoint()
{
    if (!superEllipsoid)
        return ParameterizedSurfaceSphere::FindSignedStartPoint();
    return Numerics::SurfaceSphereSignedParameters(
        *surface, *sphere, uA, vA, uB, vB, [this](const Vector3& c, double& u, double& v) {
            return FootParameters(c, false, u, v) || Numerics::StartParameters(searchMinimizers, *surface, c, u, v);
        });
}

bool ConvexSurfaceSphere::LocalSearch()
{
    // Replaces the base step entirely, so neither LocalFaceParameters nor LeavePole runs for
    // convex surfaces. The foot continues from the previous parameters.
    return Numerics::SurfaceSphereParameters(
        *surface, *sphere, uA, vA, uB, vB, [this](const Vector3& c, double& u, double& v) {
            return FootParameters(c, true, u, v) ||
                   Numerics::ConvexSurfaceClosestParameters(searchMinimizers, *convex, c, u, v);
        });
}

bool ConvexSurfaceSphere::SignedLocalSearch()
{
    // The fallback here is the general step with the normal-angle check, where LocalSearch falls
    // back to the convex step without it.
    return Numerics::SurfaceSphereSignedParameters(
        *surface, *sphere, uA, vA, uB, vB, [this](const Vector3& c, double& u, double& v) {
            return FootParameters(c, true, u, v) || Numerics::ClosestParameters(searchMinimizers, *surface, c, u, v);
        });
}

// A surface and a sphere-line

ParameterizedSurfaceSphereLine::ParameterizedSurfaceSphereLine(const GeometryPtr& a, const GeometryPtr& b)
    : SphereTypePair(a, b)
{
    if (a && a->Kind() == Geometry::GeometryKind::SphereLine)
        SwapGeometries();
    surface = TypedAs<Geometry::ParameterizedSurface>(first, "parameterised surface");
    sphereLine = Typed<Geometry::SphereLine>(second, Geometry::GeometryKind::SphereLine);
    superEllipsoid = std::dynamic_pointer_cast<Geometry::SuperEllipsoid>(first);
    // This record searches three unknowns together: u, v and the axis parameter. The two-unknown
    // foot record is prepared only when there is no super-ellipsoid, because the two axis
    // corrections that use it are skipped for one.
    Numerics::SetUpSurfaceAndSphereLine(searchMinimizers, *surface, *sphereLine);
    if (!superEllipsoid)
        Numerics::SetUpSurface(footMinimizers, *surface);
}

// A super-ellipsoid whose axis search fails falls back to the joint start search with its
// parameters untouched. For other surfaces the order matters: TakeDeepestAxisPoint may move s, and
// TakeDeeperAxisEnd acts only if s then lies at an end. The result reports the joint search alone.
bool ParameterizedSurfaceSphereLine::FindStartPoint()
{
    if (superEllipsoid && SuperEllipsoidAxisSearch())
        return true;
    const bool ok = Numerics::StartSphereLineParameters(searchMinimizers, *surface, *sphereLine, uA, vA, s);
    if (!superEllipsoid) {
        TakeDeepestAxisPoint();
        TakeDeeperAxisEnd();
    }
    return ok;
}

// For a super-ellipsoid this covers the whole axis again, just as the start does; only the feet
// continue from the current (uA, vA). Other surfaces step locally from (uA, vA, s).
bool ParameterizedSurfaceSphereLine::LocalSearch()
{
    if (superEllipsoid && SuperEllipsoidAxisSearch())
        return true;
    const bool ok = Numerics::ClosestSphereLineParameters(searchMinimizers, *surface, *sphereLine, uA, vA, s);
    if (!superEllipsoid) {
        TakeDeepestAxisPoint();
        TakeDeeperAxisEnd();
    }
    return ok;
}

void ParameterizedSurfaceSphereLine::TakeDeeperAxisEnd()
{
    const Geometry::ParameterRange& range = sphereLine->axisRange;
    // Scaled to the axis, so an axis parameter range of 2 allows 2e-12 at each end.
    const double tolerance = 1e-12 * (range.hi - range.lo);
    const bool atLow = s <= range.lo + tolerance, atHigh = s >= range.hi - tolerance;
    // Equal flags mean either a point inside the axis or an axis of no length, where both ends are
    // the same point; neither has another end to try.
    if (atLow == atHigh)
        return;
    // The heights of the two ends over the face, each along the normal at its foot.
    const auto height = [this](double t, double u, double v) {
        // A vanishing normal gives an infinite height, so an end with such a foot can never win
        // the comparison below.
        const Vector3 n = surface->NormalAt(u, v);
        const double nn = length(n);
        return nn > 0.0 ? dot(sphereLine->AxisPointAt(t) - surface->PointAt(u, v), n) / nn
                        : std::numeric_limits<double>::infinity();
    };
    const double other = atLow ? range.hi : range.lo;
    const Vector3 end = sphereLine->AxisPointAt(other);
    double fu = uA, fv = vA;
    if (!Numerics::ClosestParameters(footMinimizers, *surface, end, fu, fv))
        return;
    // Only a foot of the end: the end lies along the face's normal there.
    const Vector3 off = end - surface->PointAt(fu, fv);
    const Vector3 n = surface->NormalAt(fu, fv);
    // The search can stop at a point that is no foot, such as the border of the face, and the
    // height along the normal there would not measure depth. An end lying exactly on the face has
    // a zero offset and passes.
    if (length(cross(off, n)) > 1e-6 * length(off) * length(n))
        return;
    // The radius is the same along the axis, so the lower axis height is the deeper contact: -0.5
    // replaces -0.2. The comparison is strict, so equal ends keep the current one and the contact
    // does not hop between them.
    if (height(other, fu, fv) < height(s, uA, vA)) {
        s = other;
        uA = fu;
        vA = fv;
    }
}

void ParameterizedSurfaceSphereLine::TakeDeepestAxisPoint()
{
    auto height = [this](double t, double u, double v) {
        const Vector3 n = surface->NormalAt(u, v);
        const double nn = length(n);
        return nn > 0.0 ? dot(sphereLine->AxisPointAt(t) - surface->PointAt(u, v), n) / nn : 0.0;
    };
    double best = height(s, uA, vA);
    // Goes on only when the axis point found is on the surface within tolerance, or behind it. A
    // point clearly in front is already the nearest one, and a NaN height also returns here.
    if (!(best <= calcSettings().distance_tolerance))
        return;
    // Each foot from the last one found, along the axis from the piercing point.
    double u = uA, v = vA;
    double bestT = s, bestU = uA, bestV = vA;
    auto consider = [&](double t) {
        double fu = u, fv = v;
        Numerics::ClosestParameters(footMinimizers, *surface, sphereLine->AxisPointAt(t), fu, fv);
        const double h = height(t, fu, fv);
        // Returns before u and v are updated, so an unusable foot does not become the start of the
        // next one.
        if (!std::isfinite(h))
            return std::numeric_limits<double>::infinity();
        u = fu;
        v = fv;
        if (h < best) {
            best = h;
            bestT = t;
            bestU = fu;
            bestV = fv;
        }
        return h;
    };
    const Geometry::ParameterRange& range = sphereLine->axisRange;
    consider(range.lo);
    // Back to the foot at the piercing point, so that the high end, and then the golden section,
    // do not start from a foot at the far end of the axis.
    u = uA;
    v = vA;
    consider(range.hi);
    u = uA;
    v = vA;
    // Golden-section search over the axis: behind a convex side the height is convex along it.
    double a = 0.0, b = 0.0;
    // The ends were tried separately because a golden section samples the inside of its range. The
    // final bracket is not needed: consider has recorded the deepest sample, whichever call it
    // came from.
    GoldenSection(
        range.lo, range.hi,
        [&](double t, double& h) {
            h = consider(t);
            return true;
        },
        a, b);
    // The record began with the incoming point, so if nothing deeper turned up these lines write
    // the same values back.
    s = bestT;
    uA = bestU;
    vA = bestV;
}

bool ParameterizedSurfaceSphereLine::SuperEllipsoidAxisSearch()
{
    const Geometry::SuperEllipsoid& shape = *superEllipsoid;
    const Geometry::ParameterRange& range = sphereLine->axisRange;
    // Each foot starts from the last one found; the first from the pair's parameters.
    double u = uA, v = vA;
    auto signedDistance = [&](double t, double& value) {
        const Vector3 p = sphereLine->AxisPointAt(t);
        if (!Numerics::SuperEllipsoidFootParameters(shape, p, true, u, v))
            return false;
        const double gap = length(p - shape.PointAt(u, v));
        // The sign makes depth comparable along the axis: a point 3 inside gives -3 and beats a
        // piercing point at 0, which the bare distance would prefer.
        value = shape.ContainsPoint(Geometry::ToLocalPoint(shape.Placement(), p)) ? -gap : gap;
        return true;
    };
    // Golden-section search over the axis: the signed distance from a convex body is convex.
    double a = 0.0, b = 0.0;
    if (!GoldenSection(range.lo, range.hi, signedDistance, a, b))
        return false;
    const double t = 0.5 * (a + b);
    double value = 0.0;
    // Evaluated once more at the middle of the bracket, because u and v still belong to the last
    // sample taken and not to t.
    if (!signedDistance(t, value))
        return false;
    // Members are written only after every step has succeeded, so a failed search leaves the
    // fallback its old starting values.
    uA = u;
    vA = v;
    s = t;
    return true;
}

void ParameterizedSurfaceSphereLine::UpdatePoints()
{
    firstPoint = surface->PointAt(uA, vA);
    const Vector3 axisPoint = sphereLine->AxisPointAt(s);
    const Vector3 faceNormal = surface->NormalAt(uA, vA);
    // The normal still holds the value of the previous call here, so it must be read before it is
    // overwritten below. It is used when the axis point coincides with the face point; before any
    // normal exists its length is zero and the face's is taken.
    const Vector3 fallback = length(normal) > 0.0 ? normal : faceNormal;
    Vector3 n = Numerics::UnitOrFallback(firstPoint, axisPoint, fallback);
    // With the face at height 0, an axis point at -0.2 and radius 1, the raw direction points down
    // and would put the second point at 0.8. Turned, it gives -0.2 - 1 = -1.2, the full depth of
    // 1.2.
    if (dot(axisPoint - firstPoint, faceNormal) < 0.0)
        n = -n;
    normal = n;
    secondPoint = axisPoint - sphereLine->radius * normal;
}

RGKPlaneSphere::RGKPlaneSphere(const GeometryPtr& a, const GeometryPtr& b) : SphereTypePair(a, b)
{
    if (a && a->Kind() == Geometry::GeometryKind::Sphere)
        SwapGeometries();
    plane = Typed<Geometry::RGKPlane>(first, Geometry::GeometryKind::RGKPlane);
    sphere = Typed<Geometry::Sphere>(second, Geometry::GeometryKind::Sphere);
}

// The returned reference is to the member, so a later rebuild changes what it refers to. Whatever
// MakePlaneFaceFrame reads from the plane has to be among these inputs, or a change to it would
// leave a stale frame; an added input also needs the array size raised here and in the class.
const Numerics::PlaneFaceFrame& RGKPlaneSphere::FaceFrame()
{
    const Geometry::RGKPlane& p = *plane;
    const CoordinateFrame& at = p.Placement();
    const Matrix3& axes = at.axes;
    const std::array<double, 29> inputs{at.origin.x,
                                        at.origin.y,
                                        at.origin.z,
                                        axes.m[0],
                                        axes.m[1],
                                        axes.m[2],
                                        axes.m[3],
                                        axes.m[4],
                                        axes.m[5],
                                        axes.m[6],
                                        axes.m[7],
                                        axes.m[8],
                                        p.centre.x,
                                        p.centre.y,
                                        p.centre.z,
                                        p.tangentU.x,
                                        p.tangentU.y,
                                        p.tangentU.z,
                                        p.tangentV.x,
                                        p.tangentV.y,
                                        p.tangentV.z,
                                        p.normal.x,
                                        p.normal.y,
                                        p.normal.z,
                                        p.planeURange.lo,
                                        p.planeURange.hi,
                                        p.planeVRange.lo,
                                        p.planeVRange.hi,
                                        p.Orientation() ? 1.0 : 0.0};
    // The flag forces the first build, when the stored inputs are still all zero. Comparing bits
    // treats 0.0 and -0.0 as different, which costs only an extra rebuild.
    if (!frameMade || std::memcmp(inputs.data(), frameInputs.data(), sizeof inputs) != 0) {
        faceFrame = Numerics::MakePlaneFaceFrame(p);
        frameInputs = inputs;
        frameMade = true;
    }
    return faceFrame;
}

bool RGKPlaneSphere::LocalSearch()
{
    // The frame is fetched once, before the search, and the callback holds it by reference; the
    // plane must not change during the call.
    const Numerics::PlaneFaceFrame& frame = FaceFrame();
    return Numerics::SurfaceSphereParameters(*plane, *sphere, u, v, sphereU, sphereV,
                                             [&frame](const Vector3& c, double& pu, double& pv) {
                                                 return Numerics::PlaneClosestParameters(frame, c, pu, pv);
                                             });
}

bool RGKPlaneSphere::SignedLocalSearch()
{
    // The projection is the one LocalSearch uses; the signed routine alone decides on which side
    // of the centre the sphere point lies.
    const Numerics::PlaneFaceFrame& frame = FaceFrame();
    return Numerics::SurfaceSphereSignedParameters(*plane, *sphere, u, v, sphereU, sphereV,
                                                   [&frame](const Vector3& c, double& pu, double& pv) {
                                                       return Numerics::PlaneClosestParameters(frame, c, pu, pv);
                                                   });
}

void RGKPlaneSphere::UpdatePoints()
{
    firstPoint = plane->PointAt(u, v);
    secondPoint = sphere->PointAt(sphereU, sphereV);
}

void RGKPlaneSphere::UpdateNormal() { normal = plane->NormalAt(u, v); }

// A kernel plane and a sphere-line

RGKPlaneSphereLine::RGKPlaneSphereLine(const GeometryPtr& a, const GeometryPtr& b) : SphereTypePair(a, b)
{
    if (a && a->Kind() == Geometry::GeometryKind::SphereLine)
        SwapGeometries();
    plane = Typed<Geometry::RGKPlane>(first, Geometry::GeometryKind::RGKPlane);
    sphereLine = Typed<Geometry::SphereLine>(second, Geometry::GeometryKind::SphereLine);
}

// Writes all three parameters from the closed form, so their earlier values do not need to be a
// good start.
bool RGKPlaneSphereLine::LocalSearch()
{
    return Numerics::PlaneClosestSphereLineParameters(*plane, *sphereLine, u, v, s);
}

// Depends on the previous normal in the same way as the general sphere-line pair, so repeated
// calls with the axis on the plane keep one direction.
void RGKPlaneSphereLine::UpdatePoints()
{
    firstPoint = plane->PointAt(u, v);
    const Vector3 axisPoint = sphereLine->AxisPointAt(s);
    const Vector3 planeNormal = plane->NormalAt(u, v);
    const Vector3 fallback = length(normal) > 0.0 ? normal : planeNormal;
    Vector3 n = Numerics::UnitOrFallback(firstPoint, axisPoint, fallback);
    // An axis point in front is left alone: at height 0.3 with radius 0.5 the second point lies at
    // 0.3 - 0.5 = -0.2, a depth of 0.2. Only a point behind the plane turns the normal.
    if (dot(axisPoint - firstPoint, planeNormal) < 0.0)
        n = -n;
    normal = n;
    secondPoint = axisPoint - sphereLine->radius * normal;
}

// Parameter access

bool ParameterizedSurfaceSphere::ReadParameters(int side, ParameterValues& out) const
{
    // Side 0 is the surface after the constructor's swap, not the geometry the caller passed
    // first; any other value means the sphere.
    out = side == 0 ? ParameterValues{uA, vA} : ParameterValues{uB, vB};
    return true;
}

// Writes the parameters alone. Points and normal stay as they were until they are updated, and the
// next local search starts from the face values set here.
bool ParameterizedSurfaceSphere::WriteParameters(int side, const ParameterValues& in)
{
    if (side == 0)
        AssignParameters(in, uA, vA);
    else
        AssignParameters(in, uB, vB);
    return true;
}

bool ParameterizedSurfaceSphereLine::ReadParameters(int side, ParameterValues& out) const
{
    // The sphere-line side carries a single value, the axis parameter, where the face side carries
    // two.
    out = side == 0 ? ParameterValues{uA, vA} : ParameterValues(s);
    return true;
}

bool ParameterizedSurfaceSphereLine::WriteParameters(int side, const ParameterValues& in)
{
    if (side == 0)
        AssignParameters(in, uA, vA);
    else
        AssignParameters(in, s);
    return true;
}

bool RGKPlaneSphere::ReadParameters(int side, ParameterValues& out) const
{
    out = side == 0 ? ParameterValues{u, v} : ParameterValues{sphereU, sphereV};
    return true;
}

// Takes the sides in the same order as ReadParameters, so values read from one side can be written
// back to it.
bool RGKPlaneSphere::WriteParameters(int side, const ParameterValues& in)
{
    if (side == 0)
        AssignParameters(in, u, v);
    else
        AssignParameters(in, sphereU, sphereV);
    return true;
}

bool RGKPlaneSphereLine::ReadParameters(int side, ParameterValues& out) const
{
    out = side == 0 ? ParameterValues{u, v} : ParameterValues(s);
    return true;
}

// Side 1 sets only s. The stored normal is not reset, so it can still serve as the fallback in the
// next UpdatePoints.
bool RGKPlaneSphereLine::WriteParameters(int side, const ParameterValues& in)
{
    if (side == 0)
        AssignParameters(in, u, v);
    else
        AssignParameters(in, s);
    return true;
}

}  // namespace Mekvora::Contact::GeometryPair
