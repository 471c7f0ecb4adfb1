// Micro-profile roads: a rectangle whose height follows a function, sampled every 0.02 m. Kind 1 is a
// profile along the length (segments in the X-Z plane), kind 2 a profile across the width (segments in
// the Y-Z plane), kind 3 a height over x and y (grid cells).
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "tire/road/RoadGeometry.h"

namespace Mekvora::Road::Geometry {

using ProfileFunction = std::function<std::optional<double>(double x, double y)>;

template <int K>
class MicroProfileRoad;

// What the ray test of a grid cell takes from the cell alone: the corner its rays are measured from, the
// normals of its two triangles and their squared lengths times the squared tolerance (below which, times the
// squared length of a ray's direction, the direction's product with the normal squares to a ray along the
// triangle; +infinity for a triangle too narrow to test, which thus refuses every ray), with the coordinates that
// certainly lie over it, so that a ray whose ends lie there needs no cell search. A caller whose rays mostly fall on
// the cell of the ray before keeps one and hands it to the ray test.
struct GridCellPlanes {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t cell = kNone;  // the index of the cell's first sample; none yet
    std::size_t row = 0, column = 0;
    // The coordinates that certainly fall in the cell, the lower bounds side by side and the upper ones too,
    // so that the two coordinates of a point are tested against them at once.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double top = 0;  // the cell's highest sample
    Vector3 corner;
    Vector3 normal[2];
    // kRoadTolerance * kRoadTolerance * dot(normal[half], normal[half]), or +infinity where the triangle is not
    // tested (none yet).
    double grazing[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};

    // Whether a segment whose ends have these coordinates lies where it certainly falls in the cell.
    bool Holds(double xa, double xb, double ya, double yb) const
    {
        return cell != kNone && xa >= x0 && xa <= x1 && xb >= x0 && xb <= x1 && ya >= y0 && ya <= y1 && yb >= y0 &&
               yb <= y1;
    }
};

// A table of cell planes for WalkCells: kGridCellSlotSide by kGridCellSlotSide slots, cell (row, column) in slot
// (row % side) * side + column % side, so that as many cells side by side never share a slot.
inline constexpr std::size_t kGridCellSlotSide = 16;

// A ray's coordinates across a grid cell, in steps of the cells: u0 and v0 those of its origin from the cell's
// corner ((origin - corner) x and y times the reciprocals of the steps), du and dv their change per unit of the
// ray parameter (the direction's x and y times the same). A caller with many rays from one origin over one
// cell, or along one direction, keeps their parts.
struct GridCellSpan {
    double u0, v0, du, dv;
};

// The ray's hit on one triangle of a grid cell (half 0 below the diagonal u = v, 1 above it), from the cell's
// planes: hit in [tMin, tMax] and the point at least `diagonal` on the triangle's side of the diagonal, within
// the tolerances of the road's facet test. offset(half): dot(origin - corner, normal[half]), worked out when
// asked or given.
template <class Offset>
[[gnu::always_inline]] inline bool IntersectGridHalf(const GridCellPlanes& planes, int half, const GridCellSpan& span,
                                                     const Offset& offset, const Vector3& direction, double dd,
                                                     double tMin, double tMax, double diagonal, double& hit)
{
    const Vector3& n = planes.normal[half];
    const double m = dot(direction, n);
    // kRoadTolerance * kRoadTolerance * dot(n, n) * dd, its first two products kept with the cell; a triangle not
    // tested refuses the ray here (dd, the square of a ray that points down, is above 0), or, for a product that
    // is not a number, at the parameter's range below.
    if (m * m <= planes.grazing[half] * dd)
        return false;
    hit = -offset(half) / m;
    if (!(hit >= tMin - kRoadTolerance && hit <= tMax + kRoadTolerance))
        return false;
    const double u = span.u0 + hit * span.du, v = span.v0 + hit * span.dv;
    return half == 0 ? u - v >= diagonal && v >= -kRoadTolerance && u <= 1.0 + kRoadTolerance
                     : v - u >= diagonal && u >= -kRoadTolerance && v <= 1.0 + kRoadTolerance;
}

// IntersectGridPlanes for a ray given by its coordinates across the cell (span), with u0 - v0 and du - dv
// (side0, sideRate), and offset(half) = dot(origin - corner, normal[half]): the same operations on the same
// numbers, for a caller that keeps them while its ray stays over the cell.
template <class Offset>
[[gnu::always_inline]] inline bool
IntersectGridPlanesAt(const GridCellPlanes& planes, const GridCellSpan& span, double side0, double sideRate,
                      const Offset& offset, const Vector3& direction, double dd, double tMin, double tMax, double& t)
{
    // A segment that starts well to one side of the diagonal (u - v at the lowest parameter taken) and meets
    // that side's triangle well on the same side stays on that side up to the hit: the other triangle, which
    // admits points no further than the tolerance past the diagonal, holds no nearer hit, and is not tested.
    constexpr double margin = 2.0 * kRoadTolerance;
    const double side = side0 + (tMin - kRoadTolerance) * sideRate;
    double hit = 0;
    // |side| > margin as one test (false for a side that is not a number, as either comparison is); each side's
    // test in a version of its own, taken on the branch, so that the triangle's planes need not wait for the side.
    if (std::abs(side) > margin &&
        (side > 0 ? IntersectGridHalf(planes, 0, span, offset, direction, dd, tMin, tMax, margin, hit)
                  : IntersectGridHalf(planes, 1, span, offset, direction, dd, tMin, tMax, margin, hit))) {
        t = hit;
        return true;
    }
    bool found = false;
    double best = tMax;
    for (int half = 0; half < 2; ++half)
        if (IntersectGridHalf(planes, half, span, offset, direction, dd, tMin, best, -kRoadTolerance, hit) &&
            (!found || hit < best)) {
            best = hit;
            found = true;
        }
    if (found)
        t = best;
    return found;
}

// The ray against the two triangles of a grid cell: the nearest hit in [tMin, tMax], for the reciprocals ix
// and iy of the steps. In line: the tire's ray pass calls it for most of its rays.
// dd: the squared length of the direction, dot(direction, direction), as a caller with many rays along one
// direction works it out once.
[[gnu::always_inline]] inline bool IntersectGridPlanes(const GridCellPlanes& planes, double ix, double iy,
                                                       const Vector3& origin, const Vector3& direction, double dd,
                                                       double tMin, double tMax, double& t)
{
    const Vector3 r = origin - planes.corner;
    const auto offset = [&](int half) { return dot(r, planes.normal[half]); };
    const GridCellSpan span{r.x * ix, r.y * iy, direction.x * ix, direction.y * iy};
    return IntersectGridPlanesAt(planes, span, span.u0 - span.v0, span.du - span.dv, offset, direction, dd, tMin, tMax,
                                 t);
}

[[gnu::always_inline]] inline bool IntersectGridPlanes(const GridCellPlanes& planes, double ix, double iy,
                                                       const Vector3& origin, const Vector3& direction, double tMin,
                                                       double tMax, double& t)
{
    return IntersectGridPlanes(planes, ix, iy, origin, direction, dot(direction, direction), tMin, tMax, t);
}

template <int K>
struct MicroProfileHeights;
template <>
struct MicroProfileHeights<0> {
    using type = RangeMaxTable;
};
template <>
struct MicroProfileHeights<2> {
    using type = RangeMaxTable2D;
};

// K = 0: segments (kinds 1 and 2); K = 2: cells (kind 3).
template <int K>
class MicroProfileRoadBase : public RoadGeometryCommon<MicroProfileRoadBase<K>>,
                             public RectangularRoadGeometryData,
                             public DiscreteRoadData<K == 0 ? 2 : 4> {
public:
    MicroProfileRoadBase(ProfileFunction profile, const CoordinateFrame* frame, double length, double width,
                         double maxDeviation);

    // Samples the profile along x at y = 0 (acrossWidth false) or across y at x = 0 (true); false when the
    // profile has no value at a sample.
    bool BuildProfile(bool acrossWidth = false);
    // Samples the profile on the x-y grid; false when it has no value at a sample.
    bool BuildGrid();

    double BoundingRadius() const;
    Vector3 BoundingCenter() const;  // model coordinates

    ProfileFunction profile;  // used only while building
    double maxDeviation;      // may be +infinity
    typename MicroProfileHeights<K>::type heights;
    // The largest |z| of the samples: the bounding sphere holds them also where the profile rises beyond
    // maxDeviation (or beyond the length, when maxDeviation is infinite).
    double sampledDeviation = 0.0;

protected:
    bool IntersectSegments(const Vector3& origin, const Vector3& direction, double tMin, double tMax, bool acrossWidth,
                           double& t) const;
    bool IntersectCells(const Vector3& origin, const Vector3& direction, double tMin, double tMax, double& t) const;
    // The cells the ray's segment [tMin, tMax] passes over, in the order it passes them, each tested unless the
    // ray stays above the cell's highest sample there; the walk stops at the first cell past the nearest hit.
    // The planes of a cell that stands alone under the ray are taken from the cache when it holds that cell
    // and kept there otherwise; those of the cells of a longer walk likewise from their slots of the table
    // (kGridCellSlotSide squared slots), when one is given.
    bool WalkCells(const Vector3& origin, const Vector3& direction, double tMin, double tMax, double& t,
                   GridCellPlanes* cache = nullptr, GridCellPlanes* table = nullptr) const;
};

// Kind 1: a profile along the length.
template <>
class MicroProfileRoad<0> : public MicroProfileRoadBase<0> {
public:
    using MicroProfileRoadBase<0>::MicroProfileRoadBase;
    bool IntersectRay(const Vector3& origin, const Vector3& direction, double tMin, double tMax, double& t) const
    {
        return IntersectSegments(origin, direction, tMin, tMax, false, t);
    }
};

// Kind 2: a profile across the width, sampled along y and extended over the whole length.
template <>
class MicroProfileRoad<1> : public MicroProfileRoadBase<0> {
public:
    using MicroProfileRoadBase<0>::MicroProfileRoadBase;
    bool IntersectRay(const Vector3& origin, const Vector3& direction, double tMin, double tMax, double& t) const
    {
        return IntersectSegments(origin, direction, tMin, tMax, true, t);
    }
};

// Kind 3: a height over x and y.
template <>
class MicroProfileRoad<2> : public MicroProfileRoadBase<2> {
public:
    using MicroProfileRoadBase<2>::MicroProfileRoadBase;
    bool IntersectRay(const Vector3& origin, const Vector3& direction, double tMin, double tMax, double& t) const
    {
        return IntersectCells(origin, direction, tMin, tMax, t);
    }
    // The same for a caller that knows the road rises nowhere above top under the ray's segment (the table's
    // maximum over a range holding the segment's cells, or a bound above it): the range is not queried again.
    // A cache of cell planes and a table of them, when given, serve as WalkCells says.
    bool IntersectRayBelow(const Vector3& origin, const Vector3& direction, double tMin, double tMax, double top,
                           double& t, GridCellPlanes* cache = nullptr, GridCellPlanes* table = nullptr) const
    {
        if (direction.z >= -kRoadTolerance || elements.empty() || origin.z + tMax * direction.z - kRoadTolerance > top)
            return false;
        // WalkCells' own answer for a segment whose ends both lie well inside the cached cell, without the call.
        if (cache && cache->cell != GridCellPlanes::kNone) {
            const double xa = origin.x + tMin * direction.x, xb = origin.x + tMax * direction.x;
            const double ya = origin.y + tMin * direction.y, yb = origin.y + tMax * direction.y;
            if (cache->Holds(xa, xb, ya, yb)) {
                const double lowest = origin.z + (tMax + kRoadTolerance) * direction.z - kRoadTolerance;
                if (tMin > tMax || lowest > cache->top)
                    return false;
                return IntersectGridPlanes(*cache, axisX.scale, axisY.scale, origin, direction, tMin, tMax, t);
            }
        }
        return WalkCells(origin, direction, tMin, tMax, t, cache, table);
    }
};

// The sampling step of the micro-profile roads (m).
inline constexpr double kProfileStep = 0.02;

// The bytes a micro-profile road of this length and width takes to build, from its sample count alone: its
// points, its elements, its table of range maxima and the heights the table is built from. A profile along
// the length (acrossWidth false) or across the width (true), or a grid over both.
double ProfileBuildBytes(double length, double width, bool acrossWidth);
double GridBuildBytes(double length, double width);

extern template class MicroProfileRoadBase<0>;
extern template class MicroProfileRoadBase<2>;

}  // namespace Mekvora::Road::Geometry
