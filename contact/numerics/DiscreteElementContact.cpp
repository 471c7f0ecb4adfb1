#include "contact/numerics/DiscreteElementContact.h"

namespace Mekvora::Contact::Numerics {

namespace {

// The previous normal of the pair, or +z; a point has no direction of its own to offer.
Vector3 PointFallback(const Vector3& previous) { return FallbackNormal({}, {}, previous); }

}  // namespace

SphereLineShape MakeSphereLineShape(const Vector3& centre, const Vector3& halfAxis, double radius)
{
    return {{centre, halfAxis, -1.0, 1.0}, radius};
}

bool SphereSphereContactPoints(const Vector3& centreA, double radiusA, const Vector3& centreB, double radiusB,
                               Vector3& pointA, Vector3& pointB, Vector3& normal)
{
    normal = UnitOrFallback(centreA, centreB, PointFallback(normal));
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
    normal = UnitOrFallback(foot, point, PointFallback(normal));
    pointOut = point;
    sphereLinePoint = foot + sphereLine.radius * normal;
    distance = dot(point - sphereLinePoint, normal);
    return true;
}

bool SphereLineSphereContactPoints(const SphereLineShape& sphereLine, const Vector3& centre, double radius,
                                   Vector3& normal, Vector3& sphereLinePoint, Vector3& spherePoint, double& distance)
{
    const bool result =
        SphereLineClosestPointsToPoint(sphereLine, centre, normal, sphereLinePoint, spherePoint, distance);
    spherePoint = centre - radius * normal;
    distance -= radius;
    return result;
}

bool SphereLineSphereLineContactPoints(const SphereLineShape& first, const SphereLineShape& second, Vector3& normal,
                                       Vector3& firstPoint, Vector3& secondPoint, double& distance)
{
    Vector3 q1, q2;
    SegmentClosestPoints(first.axis, second.axis, q1, q2);
    normal = UnitOrFallback(q1, q2, FallbackNormal(first.axis.direction, second.axis.direction, normal));
    firstPoint = q1 + first.radius * normal;
    secondPoint = q2 - second.radius * normal;
    distance = dot(secondPoint - firstPoint, normal);
    return true;
}

bool SphereLineClosestLinePoints(const SphereLineShape& sphereLine, const Segment& line, Vector3& normal,
                                 Vector3& sphereLinePoint, Vector3& linePoint, double& distance)
{
    Vector3 axisPoint;
    SegmentClosestPoints(sphereLine.axis, line, axisPoint, linePoint);
    normal = UnitOrFallback(axisPoint, linePoint, FallbackNormal(sphereLine.axis.direction, line.direction, normal));
    sphereLinePoint = axisPoint + sphereLine.radius * normal;
    distance = dot(linePoint - sphereLinePoint, normal);
    return true;
}

}  // namespace Mekvora::Contact::Numerics
