// The foot point of a point on a super-ellipsoid, found on its implicit form
// F = (|x/a|^(2/eu) + |y/b|^(2/eu))^(eu/ev) + |z/c|^(2/ev) = 1 rather than over the angles (u, v). The angles
// bunch up at every face centre of a box (x grows as the square root of the angle there), so a search over
// them stalls exactly where a body rests; the implicit form is smooth there and Newton's method converges in
// a few steps from a nearby point.
#pragma once

#include "base/Vector3.h"
#include "contact/geometry/SuperEllipsoid.h"

namespace Mekvora::Contact::Numerics {

// F and its gradient at a local point; false where the gradient is not finite.
bool SuperEllipsoidImplicit(const Geometry::SuperEllipsoid& shape, const Vector3& local, double& f, Vector3& gradient);

// The surface point on the ray from the centre through the local point (the centre itself gives none).
bool SuperEllipsoidRadialPoint(const Geometry::SuperEllipsoid& shape, const Vector3& local, Vector3& point);

// The local foot point of a local target, outside or inside: q on the surface with target - q along the
// normal at q, from the local start point. False when Newton's method does not settle or ends on the wrong
// side (a target outside must lie on the outer side of its foot).
bool SuperEllipsoidFoot(const Geometry::SuperEllipsoid& shape, const Vector3& target, const Vector3& start,
                        Vector3& foot);

// The parameters of a local surface point, through the closed-form inverse of the normal map at the point.
bool SuperEllipsoidParametersOfPoint(const Geometry::SuperEllipsoid& shape, const Vector3& local, double& u, double& v);

// The parameters of the foot of a global point: from the surface point at (u, v) when `fromCurrent`, else
// (and when that fails) from the radial point; for a point inside, the nearest of that foot and those from the
// six face centres. (u, v) change only on success.
bool SuperEllipsoidFootParameters(const Geometry::SuperEllipsoid& shape, const Vector3& global, bool fromCurrent,
                                  double& u, double& v);

// The contact points of two super-ellipsoids near a guess (global point and unit normal from the first towards
// the second): points p1 on the first and p2 on the second with opposed normals, p2 - p1 along them. Where two
// nearly flat faces meet, their normals turn with the cube of the distance from the face centres, so a search
// over the normal places the points anywhere across the faces; their place is found here instead, by Newton's
// method on the slopes of the two faces along a line through a point of the plane across the normal. False
// when the line misses either surface or the method does not settle. With n1, also the first surface's global
// unit normal at p1.
bool SuperEllipsoidContactPoints(const Geometry::SuperEllipsoid& first, const Geometry::SuperEllipsoid& second,
                                 const Vector3& point, const Vector3& normal, Vector3& p1, Vector3& p2,
                                 Vector3* n1 = nullptr);

}  // namespace Mekvora::Contact::Numerics
