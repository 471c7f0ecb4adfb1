#include "tire/road/MicroProfileRoad.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Mekvora::Road::Geometry {

template <int K>
MicroProfileRoadBase<K>::MicroProfileRoadBase(ProfileFunction function, const CoordinateFrame* roadFrame,
                                              double roadLength, double width, double deviation)
    : RoadGeometryCommon<MicroProfileRoadBase<K>>(roadFrame), profile(std::move(function)), maxDeviation(deviation)
{
    length = roadLength;
    halfWidth = width / 2.0;
}

template <int K>
bool MicroProfileRoadBase<K>::BuildProfile(bool acrossWidth)
{
    if constexpr (K == 0) {
        GridAxis& axis = acrossWidth ? axisY : axisX;
        axis =
            acrossWidth ? makeGridAxis(-halfWidth, halfWidth, kProfileStep) : makeGridAxis(0.0, length, kProfileStep);
        this->points.clear();
        this->elements.clear();
        sampledDeviation = 0.0;
        this->points.reserve(axis.count + 1);
        this->elements.reserve(axis.count);
        for (std::uint64_t i = 0; i <= axis.count; ++i) {
            const double s = static_cast<double>(i) * axis.step + axis.start;
            const std::optional<double> z = acrossWidth ? profile(0.0, s) : profile(s, 0.0);
            if (!z || !std::isfinite(*z))
                return false;
            this->points.push_back(acrossWidth ? Vector3{0.0, s, *z} : Vector3{s, 0.0, *z});
            sampledDeviation = std::max(sampledDeviation, std::abs(*z));
        }
        std::vector<double> tops;
        tops.reserve(axis.count);
        for (std::uint64_t i = 0; i < axis.count; ++i) {
            const Vector3& p0 = this->points[i];
            const Vector3& p1 = this->points[i + 1];
            const double s0 = acrossWidth ? p0.y : p0.x;
            const double s1 = acrossWidth ? p1.y : p1.x;
            const double len = std::hypot(s1 - s0, p1.z - p0.z);
            this->elements.push_back(RoadSegment{s0, p0.z, (s1 - s0) / len, (p1.z - p0.z) / len, len});
            tops.push_back(std::max(p0.z, p1.z));
        }
        heights = RangeMaxTable(std::move(tops));
        return true;
    } else {
        return false;
    }
}

template <int K>
bool MicroProfileRoadBase<K>::BuildGrid()
{
    if constexpr (K == 2) {
        axisX = makeGridAxis(0.0, length, kProfileStep);
        axisY = makeGridAxis(-halfWidth, halfWidth, kProfileStep);
        const std::uint64_t nx = axisX.count, ny = axisY.count;
        this->points.clear();
        this->elements.clear();
        sampledDeviation = 0.0;
        this->points.reserve((nx + 1) * (ny + 1));
        for (std::uint64_t i = 0; i <= nx; ++i) {
            const double x = static_cast<double>(i) * axisX.step + axisX.start;
            for (std::uint64_t j = 0; j <= ny; ++j) {
                const double y = static_cast<double>(j) * axisY.step + axisY.start;
                const std::optional<double> z = profile(x, y);
                if (!z || !std::isfinite(*z))
                    return false;
                this->points.push_back({x, y, *z});
                sampledDeviation = std::max(sampledDeviation, std::abs(*z));
            }
        }
        std::vector<double> tops;
        tops.reserve(nx * ny);
        this->elements.reserve(nx * ny);
        for (std::uint64_t i = 0; i < nx; ++i) {
            for (std::uint64_t j = 0; j < ny; ++j) {
                const std::uint64_t a = i * (ny + 1) + j;
                this->elements.emplace_back(&this->points, a, a + ny + 1, a + ny + 2, a + 1);
                tops.push_back(QuadTop(this->elements.back()));
            }
        }
        heights = RangeMaxTable2D(nx, ny, std::move(tops));
        return true;
    } else {
        return false;
    }
}

template <int K>
double MicroProfileRoadBase<K>::BoundingRadius() const
{
    const double h = std::max(std::isinf(maxDeviation) ? length : maxDeviation, sampledDeviation);
    return std::sqrt(length * length / 4.0 + halfWidth * halfWidth + h * h);
}

template <int K>
Vector3 MicroProfileRoadBase<K>::BoundingCenter() const
{
    return this->frame->origin + (length / 2.0) * this->frame->axes.column(0);
}

template <int K>
bool MicroProfileRoadBase<K>::IntersectSegments(const Vector3& origin, const Vector3& direction, double tMin,
                                                double tMax, bool acrossWidth, double& t) const
{
    if constexpr (K == 0) {
        if (direction.z >= -kRoadTolerance || this->elements.empty())
            return false;
        const GridAxis& axis = acrossWidth ? axisY : axisX;
        const double os = acrossWidth ? origin.y : origin.x;
        const double ds = acrossWidth ? direction.y : direction.x;
        const std::size_t i0 = CellOfCoordinate(axis, os + tMin * ds);
        const std::size_t i1 = CellOfCoordinate(axis, os + tMax * ds);
        const std::size_t lo = std::min(i0, i1), hi = std::max(i0, i1);
        const double zEnd = origin.z + tMax * direction.z;
        if (zEnd - kRoadTolerance > heights.Max(lo, hi))
            return false;
        // The other coordinate must lie on the road: across the width for a profile along x, along the
        // length for a profile across y.
        const double crossLow = acrossWidth ? 0.0 : -halfWidth;
        const double crossHigh = acrossWidth ? length : halfWidth;
        const double oc = acrossWidth ? origin.x : origin.y;
        const double dc = acrossWidth ? direction.x : direction.y;
        const double parallel = kRoadTolerance * std::hypot(ds, direction.z);
        bool found = false;
        double best = 0.0;
        for (std::size_t i = lo; i <= hi; ++i) {
            const RoadSegment& s = this->elements[i];
            const double g = s.sine * ds - s.cosine * direction.z;
            if (std::abs(g) <= parallel)
                continue;
            const double a = os - s.start;
            const double b = origin.z - s.startZ;
            const double u = (b * ds - a * direction.z) / g;
            if (u < -kRoadTolerance || u > s.length + kRoadTolerance)
                continue;
            const double hit = (b * s.cosine - a * s.sine) / g;
            if (hit < tMin - kRoadTolerance || hit > tMax + kRoadTolerance)
                continue;
            const double c = oc + hit * dc;
            if (c < crossLow - kRoadTolerance || c > crossHigh + kRoadTolerance)
                continue;
            if (!found || hit < best) {
                best = hit;
                found = true;
            }
        }
        if (found)
            t = best;
        return found;
    } else {
        return false;
    }
}

template <int K>
bool MicroProfileRoadBase<K>::IntersectCells(const Vector3& origin, const Vector3& direction, double tMin, double tMax,
                                             double& t) const
{
    if constexpr (K == 2) {
        if (direction.z >= -kRoadTolerance || this->elements.empty())
            return false;
        const std::size_t i0 = CellOfCoordinate(axisX, origin.x + tMin * direction.x);
        const std::size_t i1 = CellOfCoordinate(axisX, origin.x + tMax * direction.x);
        const std::size_t j0 = CellOfCoordinate(axisY, origin.y + tMin * direction.y);
        const std::size_t j1 = CellOfCoordinate(axisY, origin.y + tMax * direction.y);
        const double zEnd = origin.z + tMax * direction.z;
        if (zEnd - kRoadTolerance > heights.Max(std::min(i0, i1), std::max(i0, i1), std::min(j0, j1), std::max(j0, j1)))
            return false;
        return WalkCells(origin, direction, tMin, tMax, t);
    } else {
        return false;
    }
}

namespace {

// The part of [ta, tb] over which origin + t direction lies in interval `index` of the axis, widened by a
// ten-millionth of a step; the border intervals reach to infinity. Empty (ta > tb) when the ray misses it.
void ClipToInterval(const GridAxis& axis, std::size_t index, double origin, double direction, double& ta, double& tb)
{
    if (direction == 0.0)
        return;
    const double pad = 1e-7 * axis.step;
    const double low = index == 0 ? -std::numeric_limits<double>::infinity()
                                  : axis.start + static_cast<double>(index) * axis.step - pad;
    const double high = index + 1 >= axis.count ? std::numeric_limits<double>::infinity()
                                                : axis.start + static_cast<double>(index + 1) * axis.step + pad;
    double t0 = (low - origin) / direction, t1 = (high - origin) / direction;
    if (t0 > t1)
        std::swap(t0, t1);
    ta = std::max(ta, t0);
    tb = std::min(tb, t1);
}

// The ray against the two triangles (a, b, c) and (a, c, d) of the grid cell a (i, j), b (i + 1, j),
// c (i + 1, j + 1), d (i, j + 1), with the tests and tolerances of IntersectFacet. The samples of a row share
// their x and those of a column their y, so that the edges a b and a d have no y and no x: the normals are the
// cross products of the edges with those zeros left out, and the hit's place in the cell is read from its x
// and y (fractions u and v of the steps, of reciprocals ix and iy): the first triangle holds u >= v, the
// second v >= u.
// The cell's part of IntersectGridCell: the two triangles' normals and their squared lengths times the squared
// tolerance, +infinity for a triangle too narrow to be tested.
void PlaneGridCell(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, GridCellPlanes& planes)
{
    const double sx = b.x - a.x, sy = d.y - a.y;
    const double hb = b.z - a.z, hc = c.z - a.z, hd = d.z - a.z;
    const double area = sx * sy;
    const double side1 = sx * sx + hb * hb, side2 = sy * sy + hd * hd, diagonal = sx * sx + sy * sy + hc * hc;
    planes.corner = a;
    for (int half = 0; half < 2; ++half) {
        const bool first = half == 0;
        // (b - a) x (c - a) and (c - a) x (d - a).
        const Vector3 n =
            first ? Vector3{-(hb * sy), hb * sx - sx * hc, area} : Vector3{sy * hd - hc * sy, -(sx * hd), area};
        const double G = dot(n, n);
        planes.normal[half] = n;
        const bool tested = G > kDegenerateSine2 * (first ? side1 * diagonal : diagonal * side2);
        planes.grazing[half] = tested ? kRoadTolerance * kRoadTolerance * G : std::numeric_limits<double>::infinity();
    }
}

bool IntersectGridCell(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, double ix, double iy,
                       const Vector3& origin, const Vector3& direction, double tMin, double tMax, double& t)
{
    GridCellPlanes planes;
    PlaneGridCell(a, b, c, d, planes);
    return IntersectGridPlanes(planes, ix, iy, origin, direction, tMin, tMax, t);
}

}  // namespace

template <int K>
bool MicroProfileRoadBase<K>::WalkCells(const Vector3& origin, const Vector3& direction, double tMin, double tMax,
                                        double& t, GridCellPlanes* cache, GridCellPlanes* table) const
{
    if constexpr (K == 2) {
        const std::size_t columns = axisY.count;
        const double xa = origin.x + tMin * direction.x, xb = origin.x + tMax * direction.x;
        const double ya = origin.y + tMin * direction.y, yb = origin.y + tMax * direction.y;
        std::size_t i0 = 0, i1 = 0, j0 = 0, j1 = 0;
        // Both ends well inside the cached cell lie in it.
        if (cache && cache->cell != GridCellPlanes::kNone && xa >= cache->x0 && xa <= cache->x1 && xb >= cache->x0 &&
            xb <= cache->x1 && ya >= cache->y0 && ya <= cache->y1 && yb >= cache->y0 && yb <= cache->y1) {
            i0 = i1 = cache->row;
            j0 = j1 = cache->column;
        } else {
            i0 = CellOfCoordinate(axisX, xa);
            i1 = CellOfCoordinate(axisX, xb);
            j0 = CellOfCoordinate(axisY, ya);
            j1 = CellOfCoordinate(axisY, yb);
        }
        // The lowest point of the ray over [ta, tb], as low as a hit the cell test accepts past tb.
        auto lowest = [&](double tb) { return origin.z + (tb + kRoadTolerance) * direction.z - kRoadTolerance; };
        const std::vector<Vector3>& p = this->points;
        // The planes of cell (row, column) in `slot`, unless it holds them already.
        auto keep = [&](std::size_t row, std::size_t column, GridCellPlanes& slot) {
            const std::size_t a = row * (columns + 1) + column;
            if (slot.cell == a)
                return;
            PlaneGridCell(p[a], p[a + columns + 1], p[a + columns + 2], p[a + 1], slot);
            slot.cell = a;
            slot.row = row;
            slot.column = column;
            slot.top = heights.Height(row, column);
            // A ten-millionth of a step inside the cell's borders, far beyond the rounding of the cell
            // quotient: every coordinate there falls in the cell.
            const double i = static_cast<double>(row), j = static_cast<double>(column);
            slot.x0 = axisX.start + (i + 1e-7) / axisX.scale;
            slot.x1 = axisX.start + (i + 1.0 - 1e-7) / axisX.scale;
            slot.y0 = axisY.start + (j + 1e-7) / axisY.scale;
            slot.y1 = axisY.start + (j + 1.0 - 1e-7) / axisY.scale;
        };
        // Most rays of a tire stay over one cell: that cell alone, over the whole segment.
        if (i0 == i1 && j0 == j1) {
            if (tMin > tMax || lowest(tMax) > heights.Height(i0, j0))
                return false;
            const std::size_t a = i0 * (columns + 1) + j0;
            if (!cache)
                return IntersectGridCell(p[a], p[a + columns + 1], p[a + columns + 2], p[a + 1], axisX.scale,
                                         axisY.scale, origin, direction, tMin, tMax, t);
            keep(i0, j0, *cache);
            return IntersectGridPlanes(*cache, axisX.scale, axisY.scale, origin, direction, tMin, tMax, t);
        }
        bool found = false;
        double best = tMax;
        // Rows i0 -> i1 and, in each row, columns in the ray's direction: the parameter grows along the walk,
        // so that once a hit is found the cells entered beyond it can hold no nearer one.
        const std::size_t rows = (i0 < i1 ? i1 - i0 : i0 - i1) + 1;
        for (std::size_t k = 0; k < rows; ++k) {
            const std::size_t i = i0 <= i1 ? i0 + k : i0 - k;
            double ra = tMin, rb = tMax;
            if (rows > 1)
                ClipToInterval(axisX, i, origin.x, direction.x, ra, rb);
            if (found && ra > best + kRoadTolerance)
                break;
            if (ra > rb)
                continue;
            std::size_t ja = j0, jb = j1;
            if (j0 != j1) {
                ja = CellOfCoordinate(axisY, origin.y + ra * direction.y);
                jb = CellOfCoordinate(axisY, origin.y + rb * direction.y);
            }
            const std::size_t cells = (ja < jb ? jb - ja : ja - jb) + 1;
            for (std::size_t m = 0; m < cells; ++m) {
                const std::size_t j = ja <= jb ? ja + m : ja - m;
                double ca = ra, cb = rb;
                if (cells > 1)
                    ClipToInterval(axisY, j, origin.y, direction.y, ca, cb);
                if (found && ca > best + kRoadTolerance)
                    break;
                if (ca > cb || lowest(cb) > heights.Height(i, j))
                    continue;
                double hit = 0.0;
                bool met = false;
                if (table) {
                    GridCellPlanes& slot = table[(i % kGridCellSlotSide) * kGridCellSlotSide + j % kGridCellSlotSide];
                    keep(i, j, slot);
                    met = IntersectGridPlanes(slot, axisX.scale, axisY.scale, origin, direction, tMin, best, hit);
                } else {
                    const std::size_t a = i * (columns + 1) + j;
                    met = IntersectGridCell(p[a], p[a + columns + 1], p[a + columns + 2], p[a + 1], axisX.scale,
                                            axisY.scale, origin, direction, tMin, best, hit);
                }
                if (met && (!found || hit < best)) {
                    best = hit;
                    found = true;
                }
            }
        }
        if (found)
            t = best;
        return found;
    } else {
        return false;
    }
}

namespace {

// Intervals of kProfileStep over a span, counted in doubles so that no span overflows the count.
double Intervals(double span) { return std::floor(std::max(span, 0.0) / kProfileStep) + 1.0; }

}  // namespace

double ProfileBuildBytes(double length, double width, bool acrossWidth)
{
    const double n = Intervals(acrossWidth ? width : length);
    const double table = sizeof(double) * (1.0 + 1.0 / (RangeMaxTable::kBlock - 1));
    return (n + 1) * sizeof(Vector3) + n * (sizeof(RoadSegment) + sizeof(double) + table);
}

double GridBuildBytes(double length, double width)
{
    const double nx = Intervals(length), ny = Intervals(width);
    const double pyramid = static_cast<double>(RangeMaxTable2D::kBlock) / (RangeMaxTable2D::kBlock - 1);
    return (nx + 1) * (ny + 1) * sizeof(Vector3) +
           nx * ny * (sizeof(RoadQuad) + sizeof(double) + sizeof(double) * pyramid * pyramid);
}

template class MicroProfileRoadBase<0>;
template class MicroProfileRoadBase<2>;

}  // namespace Mekvora::Road::Geometry
