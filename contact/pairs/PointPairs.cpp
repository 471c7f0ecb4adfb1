/*
 * Measures a point against another point or against a surface: parameterised, convex, sphere,
 * plane or sphere-line. The surface pairs accept their two geometries in either order and sort
 * them into surface and point on construction. A search refreshes secondPoint and finds the
 * matching place on the surface, for most classes as the parameters u and v, from which the points
 * and normal are then derived. The search therefore has to come before the distance step in every
 * evaluation.
 */
#include "contact/pairs/PointPairs.h"

#include <cmath>
#include <stdexcept>

#include "contact/pairs/PairSupport.h"

#include "contact/numerics/DiscreteElementContact.h"
#include "contact/numerics/PointProjections.h"
#include "contact/numerics/SphereLinePlane.h"
#include "contact/numerics/SuperEllipsoidFoot.h"

namespace Mekvora::Contact::GeometryPair {

namespace {

// Compares axis by axis, so the tolerance is a cube: points apart by 1e-8 on all three axes, about
// 1.7e-8 in length, still coincide, while 2e-8 along one axis does not.
bool Coincide(const Vector3& a, const Vector3& b)
{
    return std::abs(a.x - b.x) <= 1e-8 && std::abs(a.y - b.y) <= 1e-8 && std::abs(a.z - b.z) <= 1e-8;
}

}  // namespace

// Two points

PointPoint::PointPoint(const GeometryPtr& a, const GeometryPtr& b)
    : first(Typed<Geometry::Point>(a, Geometry::GeometryKind::Point)),
      second(Typed<Geometry::Point>(b, Geometry::GeometryKind::Point))
{
}

bool PointPoint::LocalSearch()
{
    firstPoint = first->Position();
    secondPoint = second->Position();
    return true;
}

// Unit vector from the first point to the second: (0, 0, 0) and (0, 0, 2) give (0, 0, 1).
// Coincident points get a default Vector3 instead, which avoids dividing by a length at or near
// zero.
void PointPoint::UpdateNormal()
{
    const Vector3 d = secondPoint - firstPoint;
    normal = Coincide(firstPoint, secondPoint) ? Vector3{} : d * (1.0 / length(d));
}

// The points have to be refreshed first, since UpdateNormal reads them and not the geometries.
bool PointPoint::Evaluate()
{
    LocalSearch();
    UpdateNormal();
    UpdateDistance();
    UpdateContactFlag();
    return true;
}

// A surface and a point

GeneralizedSurfacePoint::GeneralizedSurfacePoint(const GeometryPtr& a, const GeometryPtr& b)
{
    // A null first argument counts as the surface and is caught by the check below. With two
    // points, the first becomes the point and the second the surface; the derived class then
    // rejects it by its own type check.
    const bool pointFirst = a && a->Kind() == Geometry::GeometryKind::Point;
    surface = pointFirst ? b : a;
    point = Typed<Geometry::Point>(pointFirst ? a : b, Geometry::GeometryKind::Point);
    if (!surface)
        throw std::invalid_argument("contact pair: no surface");
}

// A parameterised surface and a point

ParameterizedSurfacePoint::ParameterizedSurfacePoint(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedSurfacePoint(a, b)
{
    // Tested by class rather than by kind code, because surfaces of several kinds share this base.
    parameterized = std::dynamic_pointer_cast<Geometry::ParameterizedSurface>(surface);
    if (!parameterized)
        throw std::invalid_argument("contact pair: not a parameterised surface");
    Numerics::SetUpSurface(searchMinimizers, *parameterized);
}

bool ParameterizedSurfacePoint::FindStartPoint()
{
    secondPoint = point->Position();
    return Numerics::StartParameters(searchMinimizers, *parameterized, secondPoint, u, v);
}

// Leaves firstPoint and normal to UpdatePoints and UpdateNormal, which evaluate the surface at the
// u and v found here.
bool ParameterizedSurfacePoint::LocalSearch()
{
    secondPoint = point->Position();
    return Numerics::ClosestParameters(searchMinimizers, *parameterized, secondPoint, u, v);
}

void ParameterizedSurfacePoint::UpdatePoints() { firstPoint = parameterized->PointAt(u, v); }
void ParameterizedSurfacePoint::UpdateNormal() { normal = parameterized->NormalAt(u, v); }

bool ParameterizedSurfacePoint::EvaluateTracked()
{
    // A failed search ends the evaluation before the signed distance is taken, and the caller sees
    // false.
    if (!Locate())
        return false;
    EvaluateSignedDistance();
    return true;
}

// The base constructor has already set parameterized and thrown if it was null, so dereferencing
// it in the initialiser list is valid.
ConvexSurfacePoint::ConvexSurfacePoint(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfacePoint(a, b), superEllipsoid(Numerics::BoxLikeSuperEllipsoid(*parameterized))
{
    if (!std::dynamic_pointer_cast<Geometry::ConvexSurface>(surface))
        throw std::invalid_argument("contact pair: not a convex surface");
}

// The angles bunch up at the face centres of a box-like super-ellipsoid (an exponent below 1/2), and the search over
// them stalled short of the foot of a point over a face: with exponents 0.1 a point 0.4 from a face was measured
// 0.4005 from it. The foot on the implicit form has no such crowding: the start takes it from the radial point, the
// local search (ConvexSurfaceClosestParameters) from the current one.
bool ConvexSurfacePoint::FindStartPoint()
{
    secondPoint = point->Position();
    if (superEllipsoid && Numerics::SuperEllipsoidFootParameters(*superEllipsoid, secondPoint, false, u, v))
        return true;
    // Reached when the surface is not a box-like super-ellipsoid or when the foot search on it
    // fails.
    return Numerics::StartParameters(searchMinimizers, *parameterized, secondPoint, u, v);
}

bool ConvexSurfacePoint::LocalSearch()
{
    secondPoint = point->Position();
    return Numerics::ConvexSurfaceClosestParameters(searchMinimizers, *parameterized, secondPoint, u, v);
}

// A sphere and a point

SpherePoint::SpherePoint(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedSurfacePoint(a, b), sphere(Typed<Geometry::Sphere>(surface, Geometry::GeometryKind::Sphere))
{
}

// The normal comes out of the same call as u and v, so UpdatePoints has only firstPoint left to
// set.
bool SpherePoint::LocalSearch()
{
    secondPoint = point->Position();
    return Numerics::ParametersFacingPoint(*sphere, secondPoint, u, v, normal);
}

// The local search is a closed form that needs no starting guess, so it serves as the start as
// well.
bool SpherePoint::FindStartPoint() { return LocalSearch(); }

void SpherePoint::UpdatePoints() { firstPoint = sphere->PointAt(u, v); }

bool SpherePoint::Evaluate()
{
    LocalSearch();
    EvaluateDistance();
    return true;
}

bool SpherePoint::EvaluateTracked()
{
    LocalSearch();
    EvaluateSignedDistance();
    return true;
}

// Needs only the distance to the centre. With a radius of 2, a point 1.5 from the centre gives
// -0.5 and overlaps; one exactly on the surface gives 0 and does not. It overwrites distance but
// leaves u, v, the points and the normal as they were.
bool SpherePoint::Overlaps()
{
    distance = length(point->Position() - sphere->Placement().origin) - sphere->semiAxes.x;
    return distance < 0.0;
}

// A kernel plane and a point

RGKPlanePoint::RGKPlanePoint(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedSurfacePoint(a, b), plane(Typed<Geometry::RGKPlane>(surface, Geometry::GeometryKind::RGKPlane))
{
}

// The face frame is made again from the plane at each call, so nothing derived from the plane is
// kept between searches.
bool RGKPlanePoint::LocalSearch()
{
    secondPoint = point->Position();
    return Numerics::PlaneClosestParameters(Numerics::MakePlaneFaceFrame(*plane), secondPoint, u, v);
}

void RGKPlanePoint::UpdatePoints() { firstPoint = plane->PointAt(u, v); }
void RGKPlanePoint::UpdateNormal() { normal = plane->NormalAt(u, v); }

bool RGKPlanePoint::Evaluate()
{
    LocalSearch();
    EvaluateDistance();
    return true;
}

bool RGKPlanePoint::EvaluateTracked()
{
    LocalSearch();
    EvaluateSignedDistance();
    return true;
}

// A sphere-line and a point

SphereLinePoint::SphereLinePoint(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedSurfacePoint(a, b),
      sphereLine(Typed<Geometry::SphereLine>(surface, Geometry::GeometryKind::SphereLine))
{
}

// One call handles the normal, both points and the distance, with no u and v involved.
bool SphereLinePoint::LocalSearch()
{
    // A point on the axis keeps the previous normal (or +z), so the surface point stays on the surface.
    return Numerics::SphereLineClosestPointsToPoint(*sphereLine, point->Position(), normal, firstPoint, secondPoint,
                                                    distance);
}

bool SphereLinePoint::Evaluate()
{
    LocalSearch();
    EvaluateDistance();
    return true;
}

bool SphereLinePoint::EvaluateTracked()
{
    LocalSearch();
    EvaluateSignedDistance();
    return true;
}

// Runs the whole search, so unlike SpherePoint::Overlaps it also updates the points and the
// normal. Touching, at distance 0, is not an overlap.
bool SphereLinePoint::Overlaps()
{
    LocalSearch();
    return distance < 0.0;
}

// Parameter access

std::vector<double> GeneralizedSurfacePoint::Parameters() const
{
    // Side 0 is the surface. If the class reports no parameters, the result is an empty vector.
    ParameterValues values;
    return ReadParameters(0, values) ? values.ToVector() : std::vector<double>{};
}

// Changes the parameters only; points, normal and distance keep their old values until the pair is
// evaluated again.
void GeneralizedSurfacePoint::SetParameters(const std::vector<double>& p)
{
    WriteParameters(0, ParameterValues::From(p));
}

bool ParameterizedSurfacePoint::ReadParameters(int side, ParameterValues& out) const
{
    // The other side is the point, which has no parameters: it reads as an empty set and still
    // reports success.
    out = side == 0 ? ParameterValues{u, v} : ParameterValues{};
    return true;
}

bool ParameterizedSurfacePoint::WriteParameters(int side, const ParameterValues& in)
{
    // Fewer than two values leave both u and v unchanged, so a lone 0.3 does not set u. Values
    // beyond the second are ignored.
    if (side == 0)
        AssignParameters(in, u, v);
    return true;
}

bool SpherePoint::ReadParameters(int side, ParameterValues& out) const
{
    out = side == 0 ? ParameterValues{u, v} : ParameterValues{};
    return true;
}

bool SpherePoint::WriteParameters(int side, const ParameterValues& in)
{
    if (side == 0)
        AssignParameters(in, u, v);
    return true;
}

bool RGKPlanePoint::ReadParameters(int side, ParameterValues& out) const
{
    out = side == 0 ? ParameterValues{u, v} : ParameterValues{};
    return true;
}

bool RGKPlanePoint::WriteParameters(int side, const ParameterValues& in)
{
    if (side == 0)
        AssignParameters(in, u, v);
    return true;
}

}  // namespace Mekvora::Contact::GeometryPair
