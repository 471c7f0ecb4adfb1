/*
 * Computes contact points and normals for round bodies by reducing each to a centre or an axis
 * segment, finding the nearest points there, and only then moving those points out by the radii.
 * The sphere-with-sphere-line routine builds on the point one, while the other pairs call the
 * segment or fallback helpers directly. Overloads taking geometry objects convert them to shapes,
 * segments or centres and forward to the numeric versions. No state is kept between calls except
 * what the caller passes back in through the normal.
 */
#include "contact/numerics/DiscreteElementContact.h"

namespace Mekvora::Contact::Numerics {

namespace {

// The previous normal of the pair, or +z; a point has no direction of its own to offer.
Vector3 PointFallback(const Vector3& previous) { return FallbackNormal({}, {}, previous); }

}  // namespace

// The half axis is stored unnormalised, so the parameter counts half lengths: with (0, 0, 2) the
// limits -1 and 1 lie 2 below and 2 above the centre.
SphereLineShape MakeSphereLineShape(const Vector3& centre, const Vector3& halfAxis, double radius)
{
    return {{centre, halfAxis, -1.0, 1.0}, radius};
}

// The caller must initialise the normal even for a first contact, as coincident centres read it.
// No distance is returned; it follows as dot(pointB - pointA, normal).
bool SphereSphereContactPoints(const Vector3& centreA, double radiusA, const Vector3& centreB, double radiusB,
                               Vector3& pointA, Vector3& pointB, Vector3& normal)
{
    // The fallback is only needed for coincident centres; a resting pair never builds it.
    normal = PointsCoincide(centreA, centreB) ? PointFallback(normal) : UnitOrFallback(centreA, centreB, {});
    // On overlap the two points pass each other: centres at x = 0 and 3 with radii 2 give points
    // at x = 2 and 1, a signed distance of -1.
    pointA = centreA + radiusA * normal;
    pointB = centreB - radiusB * normal;
    return true;
}

bool SphereLineClosestPointsToPoint(const SphereLineShape& sphereLine, const Vector3& point, Vector3& normal,
                                    Vector3& sphereLinePoint, Vector3& pointOut, double& distance)
{
    double t = 0.0;
    double gap = 0.0;
    ProjectPointOnSegment(sphereLine.axis, point, t, gap);
    const Vector3 foot = sphereLine.axis.PointAt(t);
    // The old normal is read for the fallback before the assignment replaces it.
    normal = UnitOrFallback(foot, point, PointFallback(normal));
    pointOut = point;
    sphereLinePoint = foot + sphereLine.radius * normal;
    // Equals the foot-to-point distance less the radius. For half axis (2, 0, 0) about the origin,
    // radius 0.5 and point (5, 0, 4), t clamps to 1, the foot is (2, 0, 0), the normal (0.6, 0,
    // 0.8) and the distance 5 - 0.5 = 4.5.
    distance = dot(point - sphereLinePoint, normal);
    return true;
}

bool SphereLineSphereContactPoints(const SphereLineShape& sphereLine, const Vector3& centre, double radius,
                                   Vector3& normal, Vector3& sphereLinePoint, Vector3& spherePoint, double& distance)
{
    const bool result =
        SphereLineClosestPointsToPoint(sphereLine, centre, normal, sphereLinePoint, spherePoint, distance);
    // The call above left the sphere's centre here. Moving it back along a unit normal shortens
    // the distance by exactly the radius, so both updates must stay together.
    spherePoint = centre - radius * normal;
    distance -= radius;
    return result;
}

bool SphereLineSphereLineContactPoints(const SphereLineShape& first, const SphereLineShape& second, Vector3& normal,
                                       Vector3& firstPoint, Vector3& secondPoint, double& distance)
{
    Vector3 q1, q2;
    SegmentClosestPoints(first.axis, second.axis, q1, q2);
    // Both axis directions go into the fallback, since crossing axes leave q1 - q2 without a
    // direction but still constrain the normal.
    normal = UnitOrFallback(q1, q2, FallbackNormal(first.axis.direction, second.axis.direction, normal));
    firstPoint = q1 + first.radius * normal;
    secondPoint = q2 - second.radius * normal;
    // With crossing axes and radii 0.5 and 0.3 this gives -0.8.
    distance = dot(secondPoint - firstPoint, normal);
    return true;
}

bool SphereLineClosestLinePoints(const SphereLineShape& sphereLine, const Segment& line, Vector3& normal,
                                 Vector3& sphereLinePoint, Vector3& linePoint, double& distance)
{
    Vector3 axisPoint;
    // The line has no radius, so its closest point is written straight to the output and is
    // already final.
    SegmentClosestPoints(sphereLine.axis, line, axisPoint, linePoint);
    normal = UnitOrFallback(axisPoint, linePoint, FallbackNormal(sphereLine.axis.direction, line.direction, normal));
    sphereLinePoint = axisPoint + sphereLine.radius * normal;
    distance = dot(linePoint - sphereLinePoint, normal);
    return true;
}

SphereLineShape MakeSphereLineShape(const Geometry::SphereLine& sphereLine)
{
    // The limits come from the geometry's own axis range and are measured in half-axis lengths,
    // not in units of length.
    return {
        {sphereLine.Placement().origin, sphereLine.GlobalHalfAxis(), sphereLine.axisRange.lo, sphereLine.axisRange.hi},
        sphereLine.radius};
}

Segment MakeLineSegment(const Geometry::RGKLine& line)
{
    // A straight line has one tangent throughout, so any parameter would do. Being of unit length,
    // it makes the range limits signed distances from the midpoint.
    return {line.GlobalMidpoint(), line.UnitTangentAt(0.0), line.range.lo, line.range.hi};
}

bool SphereSphereContactPoints(const Geometry::Sphere& a, const Geometry::Sphere& b, Vector3& pointA, Vector3& pointB,
                               Vector3& normal)
{
    return SphereSphereContactPoints(a.Placement().origin, a.semiAxes.x, b.Placement().origin, b.semiAxes.x, pointA,
                                     pointB, normal);
}

bool SphereLineSphereContactPoints(const Geometry::SphereLine& sphereLine, const Geometry::Sphere& sphere,
                                   Vector3& normal, Vector3& sphereLinePoint, Vector3& spherePoint, double& distance)
{
    return SphereLineSphereContactPoints(MakeSphereLineShape(sphereLine), sphere.Placement().origin, sphere.semiAxes.x,
                                         normal, sphereLinePoint, spherePoint, distance);
}

bool SphereLineSphereLineContactPoints(const Geometry::SphereLine& first, const Geometry::SphereLine& second,
                                       Vector3& normal, Vector3& firstPoint, Vector3& secondPoint, double& distance)
{
    return SphereLineSphereLineContactPoints(MakeSphereLineShape(first), MakeSphereLineShape(second), normal,
                                             firstPoint, secondPoint, distance);
}

bool SphereLineClosestPointsToPoint(const Geometry::SphereLine& sphereLine, const Vector3& point, Vector3& normal,
                                    Vector3& sphereLinePoint, Vector3& pointOut, double& distance)
{
    return SphereLineClosestPointsToPoint(MakeSphereLineShape(sphereLine), point, normal, sphereLinePoint, pointOut,
                                          distance);
}

bool SphereLineClosestLinePoints(const Geometry::SphereLine& sphereLine, const Geometry::RGKLine& line, Vector3& normal,
                                 Vector3& sphereLinePoint, Vector3& linePoint, double& distance)
{
    return SphereLineClosestLinePoints(MakeSphereLineShape(sphereLine), MakeLineSegment(line), normal, sphereLinePoint,
                                       linePoint, distance);
}

bool LineLineClosestPoints(const Geometry::RGKLine& first, const Geometry::RGKLine& second, Vector3& point1,
                           Vector3& point2)
{
    // Unlike the routines above, which end in true, this passes on the result of the segment
    // search, so callers should not assume success.
    return SegmentClosestPoints(MakeLineSegment(first), MakeLineSegment(second), point1, point2);
}

}  // namespace Mekvora::Contact::Numerics
