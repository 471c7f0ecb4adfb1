// A sphere-line (capsule) against a plane face in closed form: the distance from a plane to a segment is
// least at one of its ends, or along the whole segment when it lies parallel to the plane. The radius does
// not enter; the pair's evaluation turns the parameters written here into its points and normal.
#pragma once

#include "contact/numerics/SegmentClosestPoints.h"

#include "contact/geometry/RGKSurface.h"
#include "contact/geometry/SphereLine.h"

namespace Mekvora::Contact::Numerics {

// A plane face in global coordinates: its centre, its unit tangents and its normal (as the face gives it,
// reversed for a reversed face, not necessarily of unit length), and its own parameter box.
struct PlaneFaceFrame {
    Vector3 centre;
    Vector3 tangentU;
    Vector3 tangentV;
    Vector3 normal;
    double uLo = 0.0;
    double uHi = 0.0;
    double vLo = 0.0;
    double vHi = 0.0;

    Vector3 PointAt(double u, double v) const { return centre + u * tangentU + v * tangentV; }
};

// The coordinates of the point along the two tangents from the centre, each clamped plainly into the
// face's box. Always true.
bool PlaneClosestParameters(const PlaneFaceFrame& plane, const Vector3& point, double& u, double& v);

// Writes the face parameters (u, v) and the axis parameter t of the closest pair. An axis parallel to the
// plane (|a . n| <= 1e-8 with a the half-axis) takes its centre. Otherwise each end is projected onto the
// face and the end with the smaller signed distance wins, the distance to its face point counted negative
// behind the face; so an axis piercing the face gives its deeper end, not its shallower one. On a tie the
// end at t = 1 wins. Always true.
// The sphere-line's centre lies at t = 0 of its axis.
bool PlaneClosestSphereLineParameters(const PlaneFaceFrame& plane, const Segment& axis, double& u, double& v,
                                      double& t);

// Two plane faces: the part of the second face's box that lies over the first face's box, with the heights of
// its points over the first face's plane along its normal. The height is affine over the second face, so its
// least and greatest values over that part lie at the corners of the convex polygon that the second box makes
// when it is projected onto the first plane and clipped to the first box.
//
// `signedHeight`: the point of that part lowest over the first plane (deepest behind it in penetration), for the
// tracking. Otherwise the point nearest to the plane, for the free search: the lowest while the part lies in
// front of the plane, the highest while it lies behind, and a point of the line where it crosses the plane.
// Corners within the distance tolerance of the extreme share it: the parameters are their mean, so that a face
// lying parallel takes the middle of the part and a face tilted about an axis the middle of its lowest side.
// Writes the parameters of the point on the second face and of its foot on the first; false, with nothing
// written, when no part of the second box lies over the first, or when the point would lie on the first box's
// outline (where the second box reaches past it, the contact is that of the first face's edge).
bool PlaneOverPlaneParameters(const PlaneFaceFrame& first, const PlaneFaceFrame& second, bool signedHeight, double& u,
                              double& v, double& secondU, double& secondV);

// A kernel plane face as the closed forms read it: its global centre, its unit tangents and normal in
// global axes, and its own half-size box.
PlaneFaceFrame MakePlaneFaceFrame(const Geometry::RGKPlane& plane);

// The pair's closest-parameters operation of a kernel plane and a sphere-line.
bool PlaneClosestSphereLineParameters(const Geometry::RGKPlane& plane, const Geometry::SphereLine& sphereLine,
                                      double& u, double& v, double& t);

}  // namespace Mekvora::Contact::Numerics
