/*
 * Finds contact parameters on a plane face by projecting onto its tangents and clamping to its
 * box. A segment is settled by comparing its two projected ends, or by its centre when parallel. A
 * second face is carried as a polygon of corners holding both faces' coordinates, clipped to the
 * first box, then reduced to the mean of its extreme or crossing points. The kernel types are
 * first converted to plain frames and segments, so the arithmetic depends on those alone.
 */
#include "contact/numerics/SphereLinePlane.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/CalcSettings.h"

namespace Mekvora::Contact::Numerics {

namespace {

// A NaN fails both comparisons and comes back unchanged.
double ClampPlain(double x, double lo, double hi)
{
    if (x > hi)
        return hi;
    if (x < lo)
        return lo;
    return x;
}

struct EndProjection {
    double u = 0.0;
    double v = 0.0;
    double signedDistance = 0.0;
};

// The size is the distance to the clamped face point, not the height over the plane; the normal
// gives only the sign, so its length does not matter. An end 3 past the box's side and 4 behind
// the plane gives -5.
EndProjection ProjectEnd(const PlaneFaceFrame& plane, const Vector3& end)
{
    EndProjection e;
    PlaneClosestParameters(plane, end, e.u, e.v);
    const Vector3 offset = end - plane.PointAt(e.u, e.v);
    const double unsignedDistance = length(offset);
    e.signedDistance = dot(offset, plane.normal) < 0.0 ? -unsignedDistance : unsignedDistance;
    return e;
}

// A corner of the second face's box over the first face's plane: its coordinates along the first face's
// tangents, its height along the first face's normal and its parameters on the second face.
struct OverCorner {
    double x = 0.0;
    double y = 0.0;
    double height = 0.0;
    double u = 0.0;
    double v = 0.0;
    bool cut = false;  // made where a side of the first face's box cuts the second box
};

// A convex polygon of at most 4 + 4 corners: a quadrilateral cut by the four sides of a box.
struct OverPolygon {
    // Each clip of a convex polygon adds at most one corner: two cuts are made only where at least
    // one corner is dropped.
    std::array<OverCorner, 8> corners;
    std::size_t count = 0;
};

// Height and parameters are all affine over the second face, so one t interpolates every field
// exactly along an edge. The result is marked as cut, which a caller must undo for a point not
// made by clipping.
OverCorner Between(const OverCorner& p, const OverCorner& q, double t)
{
    return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.height + t * (q.height - p.height),
            p.u + t * (q.u - p.u), p.v + t * (q.v - p.v), true};
}

// Keeps the part where s * (coordinate - bound) >= 0, the coordinate x (axis 0) or y (axis 1).
void ClipOver(const OverPolygon& in, int axis, double bound, double s, OverPolygon& out)
{
    // The output is rewritten while the input is still being read, so in and out must be different
    // polygons.
    out.count = 0;
    auto side = [&](const OverCorner& c) { return s * ((axis == 0 ? c.x : c.y) - bound); };
    for (std::size_t i = 0; i < in.count; ++i) {
        const OverCorner& p = in.corners[i];
        const OverCorner& q = in.corners[(i + 1) % in.count];
        const double sp = side(p), sq = side(q);
        if (sp >= 0.0)
            out.corners[out.count++] = p;
        // The signs differ here, so sp - sq is not zero. With bound 1, s = -1, p.x = 0 and q.x =
        // 4: sp = 1, sq = -3, t = 1/4, and the new corner lies at x = 1.
        if ((sp >= 0.0) != (sq >= 0.0))
            out.corners[out.count++] = Between(p, q, sp / (sp - sq));
    }
}

}  // namespace

bool PlaneClosestParameters(const PlaneFaceFrame& plane, const Vector3& point, double& u, double& v)
{
    // Clamping each coordinate by itself gives the nearest box point because the tangents are
    // perpendicular unit vectors.
    const Vector3 offset = point - plane.centre;
    u = ClampPlain(dot(offset, plane.tangentU), plane.uLo, plane.uHi);
    v = ClampPlain(dot(offset, plane.tangentV), plane.vLo, plane.vHi);
    return true;
}

bool PlaneClosestSphereLineParameters(const PlaneFaceFrame& plane, const Segment& axis, double& u, double& v, double& t)
{
    const double along = dot(axis.direction, plane.normal);
    // Both ends are then at nearly the same height, and rounding alone would choose between them;
    // the centre is a steady choice.
    if (-1e-8 <= along && along <= 1e-8) {
        t = 0.0;
        return PlaneClosestParameters(plane, axis.PointAt(0.0), u, v);
    }
    const EndProjection lo = ProjectEnd(plane, axis.PointAt(axis.lo));
    const EndProjection hi = ProjectEnd(plane, axis.PointAt(axis.hi));
    // Signed values are compared: with lo at 2 and hi at -5, hi wins although it is farther from
    // the face.
    if (hi.signedDistance > lo.signedDistance) {
        u = lo.u;
        v = lo.v;
        t = axis.lo;
    } else {
        u = hi.u;
        v = hi.v;
        t = axis.hi;
    }
    return true;
}

bool PlaneOverPlaneParameters(const PlaneFaceFrame& first, const PlaneFaceFrame& second, bool signedHeight, double& u,
                              double& v, double& secondU, double& secondV)
{
    const double nn = length(first.normal);
    // Written as a negation so that a NaN length is refused along with a zero one.
    if (!(nn > 0.0))
        return false;
    // Unit length makes the heights true distances, comparable with the distance tolerance below.
    const Vector3 n = first.normal * (1.0 / nn);
    OverPolygon polygon, work;
    // The corners run around the box, so neighbours in the array share an edge; the clipping and
    // the crossing loop both rely on that.
    const double us[4] = {second.uLo, second.uHi, second.uHi, second.uLo};
    const double vs[4] = {second.vLo, second.vLo, second.vHi, second.vHi};
    for (int k = 0; k < 4; ++k) {
        const Vector3 offset = second.PointAt(us[k], vs[k]) - first.centre;
        polygon.corners[polygon.count++] = {dot(offset, first.tangentU), dot(offset, first.tangentV), dot(offset, n),
                                            us[k], vs[k]};
    }
    // The two buffers take turns as input and output; after an even number of clips the result is
    // back in polygon.
    ClipOver(polygon, 0, first.uLo, 1.0, work);
    ClipOver(work, 0, first.uHi, -1.0, polygon);
    ClipOver(polygon, 1, first.vLo, 1.0, work);
    ClipOver(work, 1, first.vHi, -1.0, polygon);
    if (polygon.count == 0)
        return false;

    double lowest = polygon.corners[0].height, highest = lowest;
    for (std::size_t i = 1; i < polygon.count; ++i) {
        lowest = std::min(lowest, polygon.corners[i].height);
        highest = std::max(highest, polygon.corners[i].height);
    }
    const double tolerance = calcSettings().distance_tolerance;
    double sumU = 0.0, sumV = 0.0;
    int taken = 0;
    // Near an extreme only the corners taken can set this. When the part crosses the plane, any
    // cut corner does, wherever the crossing line runs.
    bool onOutline = false;
    auto take = [&](const OverCorner& c) {
        sumU += c.u;
        sumV += c.v;
        onOutline = onOutline || c.cut;
        ++taken;
    };
    // A signed search never uses the crossing branch: heights from -1 to 2 give the corner at -1,
    // while the unsigned search goes to height 0.
    if (signedHeight || lowest >= 0.0 || highest <= 0.0) {
        // The extreme towards the plane: the lowest, or the highest of a part wholly behind it.
        const bool low = signedHeight || lowest >= 0.0;
        for (std::size_t i = 0; i < polygon.count; ++i) {
            const double h = polygon.corners[i].height;
            // With heights 0, 0, 1, 1 the first two corners are taken, and their mean is the
            // middle of that side.
            if (low ? h <= lowest + tolerance : h >= highest - tolerance)
                take(polygon.corners[i]);
        }
    } else {
        // Crossing the plane: the middle of the line where it does.
        for (std::size_t i = 0; i < polygon.count; ++i)
            onOutline = onOutline || polygon.corners[i].cut;
        // A corner at height 0 is taken once, as p; the test on q.height keeps the edge leading
        // into it from adding it again. Heights 1 and -3 cross at t = 1/4.
        for (std::size_t i = 0; i < polygon.count; ++i) {
            const OverCorner& p = polygon.corners[i];
            const OverCorner& q = polygon.corners[(i + 1) % polygon.count];
            if (p.height == 0.0)
                take(p);
            else if ((p.height < 0.0) != (q.height < 0.0) && q.height != 0.0) {
                OverCorner crossing = Between(p, q, p.height / (p.height - q.height));
                // Between marks its result as cut, but this point comes from the plane, not from a
                // side of the first box.
                crossing.cut = false;
                take(crossing);
            }
        }
    }
    // Also keeps the means below from dividing by zero; the outputs are still untouched here.
    if (taken == 0 || onOutline)
        return false;
    // A mean of points of a convex part stays in that part, so these parameters lie within the
    // second face's box.
    secondU = sumU / taken;
    secondV = sumV / taken;
    return PlaneClosestParameters(first, second.PointAt(secondU, secondV), u, v);
}

PlaneFaceFrame MakePlaneFaceFrame(const Geometry::RGKPlane& plane)
{
    Vector3 tu, tv;
    plane.UnitTangentsAt(0.0, 0.0, tu, tv);
    // Filled by position, so the order must follow the fields of PlaneFaceFrame.
    return {plane.GlobalCenter(),
            tu,
            tv,
            plane.GlobalNormal(),
            plane.planeURange.lo,
            plane.planeURange.hi,
            plane.planeVRange.lo,
            plane.planeVRange.hi};
}

bool PlaneClosestSphereLineParameters(const Geometry::RGKPlane& plane, const Geometry::SphereLine& sphereLine,
                                      double& u, double& v, double& t)
{
    // The direction is the half-axis, so t counts half-axis lengths from the placement origin; the
    // parallel case relies on t = 0 being the centre.
    const Segment axis{sphereLine.Placement().origin, sphereLine.GlobalHalfAxis(), sphereLine.axisRange.lo,
                       sphereLine.axisRange.hi};
    return PlaneClosestSphereLineParameters(MakePlaneFaceFrame(plane), axis, u, v, t);
}

}  // namespace Mekvora::Contact::Numerics
