// Closest points of two straight segments in closed form, and the projection of a point onto a segment:
// the numerics behind kernel lines, sphere-line axes and their pairs.
#pragma once

#include "base/Vector3.h"

namespace Mekvora::Contact::Numerics {

// The points O + s d with lo <= s <= hi; d need not be a unit vector. The range is always read as
// bounded, whatever kind the geometry's own range has.
struct Segment {
    Vector3 origin;
    Vector3 direction;
    double lo = 0.0;
    double hi = 0.0;

    Vector3 PointAt(double s) const { return origin + s * direction; }
    Vector3 Start() const { return PointAt(lo); }
    Vector3 End() const { return PointAt(hi); }
};

// Two points coincide when every coordinate differs by at most 1e-8.
bool PointsCoincide(const Vector3& a, const Vector3& b);

// The parameter t of the segment point nearest to the point (clamped plainly into [lo, hi]) and the
// distance to it, exactly 0 when the foot and the point coincide. A segment of zero direction has no
// projection: t = lo and the distance to its only point. Always true.
bool ProjectPointOnSegment(const Segment& segment, const Vector3& point, double& t, double& distance);

struct SegmentParameters {
    double first = 0.0;
    double second = 0.0;
};

// The end-point rule: each end of one segment projected onto the other, in the order start of the
// second, end of the second, start of the first, end of the first; the first projection whose distance
// lies within 1e-8 of the smallest decides. Projections onto a zero-length segment never decide, so a
// zero-length segment (first or second) gives its own origin and that point's foot on the other one.
SegmentParameters SegmentClosestEnds(const Segment& first, const Segment& second);

// The closest points: the closed form of the two infinite lines when they are not parallel and its
// parameters lie within both ranges (slack 1e-8, not clamped), else the end-point rule. Lines count as
// parallel when |d1 x d2| <= 1e-8 |d1| |d2|, so segments that cross in one plane get their crossing point.
// Always true.
bool SegmentClosestPoints(const Segment& first, const Segment& second, Vector3& point1, Vector3& point2);

// The same, with the two segment parameters.
SegmentParameters SegmentClosestParameters(const Segment& first, const Segment& second);

// A unit normal where the closest points of two axes coincide and none follows from them: unit d1 x d2
// when the axes are not parallel (turned to the previous normal's side), else the previous normal when it
// is a unit vector, else +z.
Vector3 FallbackNormal(const Vector3& d1, const Vector3& d2, const Vector3& previous);

// Unit direction from a towards b, or the fallback when they coincide.
Vector3 UnitOrFallback(const Vector3& from, const Vector3& to, const Vector3& fallback);

}  // namespace Mekvora::Contact::Numerics
