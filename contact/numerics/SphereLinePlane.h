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

// A kernel plane face as the closed forms read it: its global centre, its unit tangents and normal in
// global axes, and its own half-size box.
PlaneFaceFrame MakePlaneFaceFrame(const Geometry::RGKPlane& plane);

// The pair's closest-parameters operation of a kernel plane and a sphere-line.
bool PlaneClosestSphereLineParameters(const Geometry::RGKPlane& plane, const Geometry::SphereLine& sphereLine,
                                      double& u, double& v, double& t);

}  // namespace Mekvora::Contact::Numerics
