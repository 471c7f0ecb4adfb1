// Contact of discrete elements in closed form: spheres and sphere-lines (capsules) among themselves and
// against straight lines and points. Each routine writes the first geometry's contact point, the second's,
// the normal from the first towards the second and, where the pair needs it, the signed distance
// (second point - first point) . normal, negative on overlap. Radii enter only here.
//
// The normal is in/out: on entry it holds the pair's previous normal, which serves as the fallback when
// the centres or axes meet and no direction follows from the geometry (see FallbackNormal). The normal
// written is always a unit vector, so a deep overlap reports the sum of the radii as its depth.
#pragma once

#include "contact/numerics/SegmentClosestPoints.h"

#include "contact/geometry/RGKCurve.h"
#include "contact/geometry/SphereLine.h"
#include "contact/geometry/SuperEllipsoid.h"

namespace Mekvora::Contact::Numerics {

// A sphere-line: all points within radius of the axis segment origin + s axis, -1 <= s <= 1, where axis is
// the global half-axis vector.
struct SphereLineShape {
    Segment axis;
    double radius = 0.0;
};

SphereLineShape MakeSphereLineShape(const Vector3& centre, const Vector3& halfAxis, double radius);

// Two spheres: points on the centre line, rA from A's centre and rB from B's. Always true.
bool SphereSphereContactPoints(const Vector3& centreA, double radiusA, const Vector3& centreB, double radiusB,
                               Vector3& pointA, Vector3& pointB, Vector3& normal);

// A sphere-line and a point: the axis point nearest to the point (axis parameter clamped to [-1, 1]), the
// normal from it towards the point, the sphere-line's surface point along it, the point itself, and the
// signed distance from the surface point to the point. Always true.
bool SphereLineClosestPointsToPoint(const SphereLineShape& sphereLine, const Vector3& point, Vector3& normal,
                                    Vector3& sphereLinePoint, Vector3& pointOut, double& distance);

// A sphere-line and a sphere: the above for the sphere's centre, then the sphere's point rS from its
// centre against the normal and the distance less rS. Always true.
bool SphereLineSphereContactPoints(const SphereLineShape& sphereLine, const Vector3& centre, double radius,
                                   Vector3& normal, Vector3& sphereLinePoint, Vector3& spherePoint, double& distance);

// Two sphere-lines: the closest axis points of the two axes (SegmentClosestPoints), each moved by its
// radius along the normal. Always true.
bool SphereLineSphereLineContactPoints(const SphereLineShape& first, const SphereLineShape& second, Vector3& normal,
                                       Vector3& firstPoint, Vector3& secondPoint, double& distance);

// A sphere-line against a straight line segment: the sphere-line's surface point, the line's point, the
// normal from the axis towards the line and the signed distance. Always true.
bool SphereLineClosestLinePoints(const SphereLineShape& sphereLine, const Segment& line, Vector3& normal,
                                 Vector3& sphereLinePoint, Vector3& linePoint, double& distance);

// The same routines on the contact geometries: a sphere's centre is its placement's origin and its radius its
// first semi-axis; a sphere-line's axis runs over [-1, 1] of its global half-axis about its placement's
// origin; a kernel line is the segment about its global midpoint along its unit tangent over its range.
SphereLineShape MakeSphereLineShape(const Geometry::SphereLine& sphereLine);
Segment MakeLineSegment(const Geometry::RGKLine& line);

bool SphereSphereContactPoints(const Geometry::Sphere& a, const Geometry::Sphere& b, Vector3& pointA, Vector3& pointB,
                               Vector3& normal);
bool SphereLineSphereContactPoints(const Geometry::SphereLine& sphereLine, const Geometry::Sphere& sphere,
                                   Vector3& normal, Vector3& sphereLinePoint, Vector3& spherePoint, double& distance);
bool SphereLineSphereLineContactPoints(const Geometry::SphereLine& first, const Geometry::SphereLine& second,
                                       Vector3& normal, Vector3& firstPoint, Vector3& secondPoint, double& distance);
bool SphereLineClosestPointsToPoint(const Geometry::SphereLine& sphereLine, const Vector3& point, Vector3& normal,
                                    Vector3& sphereLinePoint, Vector3& pointOut, double& distance);
bool SphereLineClosestLinePoints(const Geometry::SphereLine& sphereLine, const Geometry::RGKLine& line, Vector3& normal,
                                 Vector3& sphereLinePoint, Vector3& linePoint, double& distance);
bool LineLineClosestPoints(const Geometry::RGKLine& first, const Geometry::RGKLine& second, Vector3& point1,
                           Vector3& point2);

}  // namespace Mekvora::Contact::Numerics
