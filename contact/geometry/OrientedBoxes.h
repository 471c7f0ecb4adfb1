// Oriented boxes and the separating-axis test between two of them. Two convex polyhedra are disjoint exactly when
// some axis separates their projections; for two boxes it is enough to try fifteen: the three face normals of
// each and the nine cross products of an edge direction of one with an edge direction of the other.
#pragma once

#include "base/Vector3.h"

namespace Mekvora::Contact::Geometry {

// A box about `centre` with half sizes `halfSizes` along the columns of `axes` (a rotation: orthonormal columns).
struct OrientedBox {
    Vector3 centre;
    Matrix3 axes = Matrix3::identity();
    Vector3 halfSizes;
};

// The first of the fifteen axes along which the projections of the two boxes lie more than `gap` apart (the gap
// measured along the unit axis), so that every point of one box is farther than `gap` from every point of the
// other: 0 to 2 the first box's axes, 3 to 5 the second's, 6 + 3 i + j the cross product of the first box's
// axis i with the second's axis j. -1 where no axis does, and for sizes or placements that are not numbers.
// The test errs towards -1: every comparison leaves a slack of a millionth of a millionth of the centres'
// distances from the origin plus the half sizes, which keeps rounding, and a nearly parallel couple of edges
// whose cross product is lost in it, from separating two boxes that touch.
int SeparatingAxis(const OrientedBox& a, const OrientedBox& b, double gap = 0.0);

// Whether SeparatingAxis finds an axis.
inline bool BoxesApart(const OrientedBox& a, const OrientedBox& b, double gap = 0.0)
{
    return SeparatingAxis(a, b, gap) >= 0;
}

}  // namespace Mekvora::Contact::Geometry
