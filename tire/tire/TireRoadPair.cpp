#include "tire/tire/TireRoadPair.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tire/road/MicroProfileRoad.h"
#include "tire/road/OpenCRG.h"
#include "tire/road/PlaneRoad.h"
#include "tire/road/Road.h"
#include "tire/road/SurfaceRoad.h"
#include "tire/tire/VexClones.h"

namespace Mekvora::Tire {

namespace rg = Road::Geometry;
using Geometry::EquivalentVolume;
using Geometry::VolumeElement;
using Geometry::VolumeSection;

namespace {

template <int K>
struct RoadGeometryOf;
template <>
struct RoadGeometryOf<0> {
    using type = rg::PlaneRoad;
};
template <>
struct RoadGeometryOf<1> {
    using type = rg::MicroProfileRoad<0>;
};
template <>
struct RoadGeometryOf<2> {
    using type = rg::MicroProfileRoad<1>;
};
template <>
struct RoadGeometryOf<3> {
    using type = rg::MicroProfileRoad<2>;
};
template <>
struct RoadGeometryOf<4> {
    using type = rg::SurfaceRoad;
};
template <>
struct RoadGeometryOf<5> {
    using type = rg::OpenCRG;
};

Vector3 localPoint(const CoordinateFrame& f, const Vector3& p) { return f.axes.transposed() * (p - f.origin); }

// A rectangle of the road frame's XY plane.
struct Footprint {
    double x0, x1, y0, y1;
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A height no part of the road over the footprint rises above, as the road's own ray test bounds it: a ray
// whose points all lie over the footprint and whose lower end stands more than the road's tolerance above
// this height is refused by the road. -infinity where the road refuses every ray, +infinity where nothing is
// known.
double RoadTop(const rg::PlaneRoad& road, const Footprint&) { return road.height; }

template <int K>
double RoadTop(const rg::MicroProfileRoad<K>& road, const Footprint& box)
{
    if (road.elements.empty())
        return -kInfinity;
    if constexpr (K == 2) {
        return road.heights.Max(rg::CellOfCoordinate(road.axisX, box.x0), rg::CellOfCoordinate(road.axisX, box.x1),
                                rg::CellOfCoordinate(road.axisY, box.y0), rg::CellOfCoordinate(road.axisY, box.y1));
    } else if constexpr (K == 1) {
        return road.heights.Max(rg::CellOfCoordinate(road.axisY, box.y0), rg::CellOfCoordinate(road.axisY, box.y1));
    } else {
        return road.heights.Max(rg::CellOfCoordinate(road.axisX, box.x0), rg::CellOfCoordinate(road.axisX, box.x1));
    }
}

// The surface and OpenCRG roads: their highest point anywhere (their cells do not follow x and y alone).
double RoadTop(const rg::SurfaceRoad& road, const Footprint&)
{
    if (road.elements.empty() || road.heights.rows() == 0)
        return -kInfinity;
    return road.heights.columns() == 0 ? kInfinity
                                       : road.heights.Max(0, road.heights.rows() - 1, 0, road.heights.columns() - 1);
}

double RoadTop(const rg::OpenCRG& road, const Footprint&)
{
    if (road.contactPointId < 0 || road.elements.empty())
        return -kInfinity;
    if (road.heights.rows() == 0 || road.heights.columns() == 0)
        return kInfinity;
    return road.heights.Max(0, road.heights.rows() - 1, 0, road.heights.columns() - 1);
}

// Widening of the footprints against the round-off of the ray points (m).
constexpr double kFootprintMargin = 1e-6;

// The rays are cast from this height above the road's top under the sector (m): far above the round-off of
// the hits, which the road accepts within 1e-8.
constexpr double kRiseMargin = 1e-6;

// RoadTop over a footprint that is a rectangle; +infinity for one that is not a number.
template <class Road>
double RoadTopOver(const Road& road, const Footprint& box)
{
    return box.x0 <= box.x1 && box.y0 <= box.y1 ? RoadTop(road, box) : kInfinity;
}

// RoadTopOver a grid road, the highest point of the range of cells asked for last kept in `kept`: the tire's
// footprint mostly lies over the same cells from one evaluation to the next.
double RoadTopOver(const rg::MicroProfileRoad<2>& road, const Footprint& box, CellRangeTop& kept)
{
    if (!(box.x0 <= box.x1 && box.y0 <= box.y1))
        return kInfinity;
    if (road.elements.empty())
        return -kInfinity;
    const std::size_t i0 = rg::CellOfCoordinate(road.axisX, box.x0), i1 = rg::CellOfCoordinate(road.axisX, box.x1);
    const std::size_t j0 = rg::CellOfCoordinate(road.axisY, box.y0), j1 = rg::CellOfCoordinate(road.axisY, box.y1);
    if (i0 != kept.i0 || i1 != kept.i1 || j0 != kept.j0 || j1 != kept.j1)
        kept = {i0, i1, j0, j1, road.heights.Max(i0, i1, j0, j1)};
    return kept.top;
}

// The range of cells a grid road was last asked for under a sector and its highest point there: the rays of
// neighbouring sectors mostly lie over the same cells.
struct SectorTopCache {
    std::size_t i0 = 1, i1 = 0, j0 = 0, j1 = 0;  // no range yet
    double top = 0;
    // The coordinates that certainly fall in cells i0, i1, j0 and j1 (a ten-millionth of a step inside their
    // borders, far beyond the rounding of the cell quotient): a box whose sides lie there needs no cell search.
    // The lower bounds side by side and the upper ones too, so that the four sides are tested at once.
    double low[4] = {1, 1, 1, 1}, high[4] = {0, 0, 0, 0};  // none yet
};

template <class Road>
double SectorTop(const Road& road, const Footprint& box, SectorTopCache&)
{
    return RoadTopOver(road, box);
}

template <class Road>
double SectorTop(const Road& road, const Footprint& box, SectorTopCache& cache, std::vector<CellRangeTop>&)
{
    return SectorTop(road, box, cache);
}

// The same with the highest points of the cell ranges asked for lately kept in `kept`, in slots chosen by the
// range, from one evaluation to the next: the sectors of a rolling tire ask for the same ranges again.
[[gnu::always_inline]] inline double SectorTop(const rg::MicroProfileRoad<2>& road, const Footprint& box,
                                               SectorTopCache& cache, std::vector<CellRangeTop>& kept)
{
    if (!(box.x0 <= box.x1 && box.y0 <= box.y1))
        return kInfinity;
    if (road.elements.empty())
        return -kInfinity;
        // All four sides where they certainly fall in their cells, as one test (each comparison false where a side is
        // not a number).
#if defined(__SSE2__)
    const __m128d xs = _mm_set_pd(box.x1, box.x0), ys = _mm_set_pd(box.y1, box.y0);
    const __m128d in = _mm_and_pd(
        _mm_and_pd(_mm_cmpge_pd(xs, _mm_loadu_pd(cache.low)), _mm_cmple_pd(xs, _mm_loadu_pd(cache.high))),
        _mm_and_pd(_mm_cmpge_pd(ys, _mm_loadu_pd(cache.low + 2)), _mm_cmple_pd(ys, _mm_loadu_pd(cache.high + 2))));
    if (_mm_movemask_pd(in) == 3)
        return cache.top;
#else
    if ((box.x0 >= cache.low[0]) & (box.x0 <= cache.high[0]) & (box.x1 >= cache.low[1]) & (box.x1 <= cache.high[1]) &
        (box.y0 >= cache.low[2]) & (box.y0 <= cache.high[2]) & (box.y1 >= cache.low[3]) & (box.y1 <= cache.high[3]))
        return cache.top;
#endif
    // A side that lies where it certainly falls in the cell kept for it stays in that cell: only the others are
    // looked up, and their certain coordinates worked out anew.
    bool moved = false;
    const auto side = [&](const rg::GridAxis& axis, double v, std::size_t& cached, int k) {
        if (v >= cache.low[k] && v <= cache.high[k])
            return cached;
        const std::size_t cell = rg::CellOfCoordinate(axis, v);
        moved = moved || cell != cached;
        const double c = static_cast<double>(cell);
        cache.low[k] = axis.start + (c + 1e-7) / axis.scale;
        cache.high[k] = axis.start + (c + 1.0 - 1e-7) / axis.scale;
        return cell;
    };
    const std::size_t i0 = side(road.axisX, box.x0, cache.i0, 0);
    const std::size_t i1 = side(road.axisX, box.x1, cache.i1, 1);
    const std::size_t j0 = side(road.axisY, box.y0, cache.j0, 2);
    const std::size_t j1 = side(road.axisY, box.y1, cache.j1, 3);
    if (moved) {
        cache.i0 = i0;
        cache.i1 = i1;
        cache.j0 = j0;
        cache.j1 = j1;
        if (kept.empty()) {
            cache.top = road.heights.Max(i0, i1, j0, j1);
        } else {
            CellRangeTop& slot = kept[(i0 * 5 + j0 * 3 + (i1 - i0) * 7 + (j1 - j0) * 11) % kept.size()];
            if (slot.i0 != i0 || slot.i1 != i1 || slot.j0 != j0 || slot.j1 != j1)
                slot = {i0, i1, j0, j1, road.heights.Max(i0, i1, j0, j1)};
            cache.top = slot.top;
        }
    }
    return cache.top;
}

// The least of heights[j] + radii[j] * dz over j < count, as std::min takes it ray by ray. Two rays at a time
// where the processor has the lanes: the minimum of each lane keeps std::min's choice (the value before when
// the new one is not less, a value that is not a number included), and of the two lanes' minima, which are
// numbers, either order gives the same value (bar the sign of a zero, which no comparison sees).
[[gnu::always_inline]] inline double LowestEnd(const double* heights, const double* radii, std::size_t count, double dz)
{
    double lowest = kInfinity;
    std::size_t j = 0;
#if defined(__SSE2__)
    if (count >= 2) {
        const __m128d slope = _mm_set1_pd(dz);
        __m128d least = _mm_set1_pd(kInfinity);
        for (; j + 2 <= count; j += 2)
            least =
                _mm_min_pd(_mm_add_pd(_mm_loadu_pd(heights + j), _mm_mul_pd(_mm_loadu_pd(radii + j), slope)), least);
        lowest = std::min(_mm_cvtsd_f64(least), _mm_cvtsd_f64(_mm_unpackhi_pd(least, least)));
    }
#endif
    for (; j < count; ++j)
        lowest = std::min(lowest, heights[j] + radii[j] * dz);
    return lowest;
}

#if defined(__SSE2__)
// GridCellPlanes::Holds for the ends a and b of a segment, each with its x in the low lane and its y in the
// high one: the same comparisons, two at a time (each false where a coordinate is not a number).
static_assert(offsetof(rg::GridCellPlanes, y0) == offsetof(rg::GridCellPlanes, x0) + sizeof(double) &&
              offsetof(rg::GridCellPlanes, y1) == offsetof(rg::GridCellPlanes, x1) + sizeof(double));
[[gnu::always_inline]] inline bool HoldsEnds(const rg::GridCellPlanes& p, __m128d a, __m128d b)
{
    const __m128d low = _mm_loadu_pd(&p.x0), high = _mm_loadu_pd(&p.x1);
    const __m128d in = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(a, low), _mm_cmple_pd(a, high)),
                                  _mm_and_pd(_mm_cmpge_pd(b, low), _mm_cmple_pd(b, high)));
    return p.cell != rg::GridCellPlanes::kNone && _mm_movemask_pd(in) == 3;
}

// HoldsEnds for planes known to hold a cell.
[[gnu::always_inline]] inline bool HoldsEndsOfCell(const rg::GridCellPlanes& p, __m128d a, __m128d b)
{
    const __m128d low = _mm_loadu_pd(&p.x0), high = _mm_loadu_pd(&p.x1);
    const __m128d in = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(a, low), _mm_cmple_pd(a, high)),
                                  _mm_and_pd(_mm_cmpge_pd(b, low), _mm_cmple_pd(b, high)));
    return _mm_movemask_pd(in) == 3;
}
#endif

}  // namespace

void TireRoadPair::AddPairSlots(EquivalentVolume& volume)
{
    const TireGeometryBase& layout = *volume.layout;
    const std::size_t m = layout.sectorCount, n = layout.segmentCount;
    volume.sections.resize(m);
    volume.sectorDirections.resize(m);
    volume.touchedSections.reserve(m);
    volume.activeSections.reserve(m);
    for (std::size_t c = 0; c < m; ++c) {
        VolumeSection& s = volume.sections[c];
        const double theta = static_cast<double>(c) * 2.0 * M_PI / static_cast<double>(m);
        s.direction = {std::cos(theta), 0.0, std::sin(theta)};
        volume.sectorDirections[c] = s.direction;
        s.elements.resize(n);
        for (std::size_t j = 0; j < n; ++j) {
            VolumeElement& e = s.elements[j];
            e.radius = j < layout.segmentRadius.size() ? layout.segmentRadius[j] : 0.0;
            e.sectorIndex = c;
            e.segmentIndex = j;
            e.pairDepths.push_back(0.0);
        }
    }
    volume.elementOrigins.emplace_back(n);
}

MEKVORA_TIRE_HOT_PASS void TireRoadPair::PlaceElements(EquivalentVolume& volume)
{
    const CoordinateFrame f =
        CoordinateFrame::Compose(CoordinateFrame::Inverse(*roadGeometry->frame), *volume.wheelFrame);
    const TireGeometryBase& layout = *volume.layout;
    auto& origins = volume.elementOrigins[static_cast<std::size_t>(pairIndex)];
    const std::size_t count = std::min(origins.size(), layout.segmentLateral.size());
    for (std::size_t j = 0; j < count; ++j)
        origins[j] = f.origin + f.axes * Vector3{0.0, layout.segmentLateral[j], 0.0};
    wheelInRoad_ = f;
}

Vector3 TireRoadPair::RayDirection(const EquivalentVolume& volume, std::size_t c) const
{
    // The sector directions lie in the wheel's x-z plane: their y, zero, is left out of the product.
    const Matrix3& a = wheelInRoad_.axes;
    const Vector3& d = volume.sectorDirections[c];
    return {a.m[0] * d.x + a.m[2] * d.z, a.m[3] * d.x + a.m[5] * d.z, a.m[6] * d.x + a.m[8] * d.z};
}

OnePointContactPlaneRoad::OnePointContactPlaneRoad(const Road::Road& road, Geometry::OnePointContact& contact)
    : point_(contact)
{
    roadGeometry = road.geometry.get();
    this->contact = &contact;
}

void OnePointContactPlaneRoad::Evaluate()
{
    const auto* plane = dynamic_cast<const rg::PlaneRoad*>(roadGeometry);
    point_.hit = false;
    if (!plane)
        return;
    const Vector3 p = localPoint(*roadGeometry->frame, *point_.origin);
    double t = 0;
    // Cast from the centre: a road nearer than the seat radius, a tire pressed through its whole section, is
    // met at the seat radius rather than missed (a miss would let the wheel fall through the road).
    point_.hit = plane->IntersectRay(p, {0, 0, -1}, 0.0, point_.radii->freeRadius, t);
    point_.distance = point_.hit ? std::max(t, point_.radii->seatRadius) : t;
}

template <int K>
EquivalentVolumeRoadCommon<K>::EquivalentVolumeRoadCommon(const Road::Road& road, EquivalentVolume& volume)
    : volume_(volume)
{
    this->roadGeometry = road.geometry.get();
    this->contact = &volume;
    // The pair's index is that of its slots until the initialiser says otherwise.
    this->pairIndex = static_cast<int>(volume.elementOrigins.size());
    this->AddPairSlots(volume);
}

template <int K>
void EquivalentVolumeRoadCommon<K>::Evaluate()
{
    this->nearRoad = false;
    const auto* road = dynamic_cast<const typename RoadGeometryOf<K>::type*>(this->roadGeometry);
    if (!road)
        return;
    const Vector3 centre = road->BoundingCenter();
    const double reach = road->BoundingRadius() + volume_.layout->freeRadius;
    this->nearRoad = length(centre - volume_.wheelFrame->origin) < reach - 1e-8;
    if (!this->nearRoad)
        return;
    this->PlaceElements(volume_);
    QueryElements();
}

template <int K>
MEKVORA_TIRE_HOT_PASS void EquivalentVolumeRoadCommon<K>::QueryElements()
{
    const auto* road = static_cast<const typename RoadGeometryOf<K>::type*>(this->roadGeometry);
    const auto pair = static_cast<std::size_t>(this->pairIndex);
    const auto& origins = volume_.elementOrigins[pair];
    const TireGeometryBase& layout = *volume_.layout;
    const double seat = layout.seatRadius;
    const std::size_t rays =
        std::min(origins.size(), volume_.sections.empty() ? 0 : volume_.sections[0].elements.size());
    if (rays == 0)
        return;
    // The rays' radii (those the elements were given) and the span of their parameter and origins.
    auto rayRadius = [&](std::size_t j) { return j < layout.segmentRadius.size() ? layout.segmentRadius[j] : 0.0; };
    double tLow = seat, tHigh = seat, originLow = kInfinity;
    Footprint origin{kInfinity, -kInfinity, kInfinity, -kInfinity};
    for (std::size_t j = 0; j < rays; ++j) {
        tLow = std::min(tLow, rayRadius(j));
        tHigh = std::max(tHigh, rayRadius(j));
        originLow = std::min(originLow, origins[j].z);
        origin = {std::min(origin.x0, origins[j].x), std::max(origin.x1, origins[j].x),
                  std::min(origin.y0, origins[j].y), std::max(origin.y1, origins[j].y)};
    }
    // Every ray point is an origin plus t (cos q a0 + sin q a2) with |t| <= reach: the tire's footprint.
    const Matrix3& a = this->wheelInRoad_.axes;
    const double reach = std::max(std::abs(tLow), std::abs(tHigh));
    const double rx = reach * std::hypot(a.column(0).x, a.column(2).x) + kFootprintMargin;
    const double ry = reach * std::hypot(a.column(0).y, a.column(2).y) + kFootprintMargin;
    if constexpr (K == 3) {
        constexpr std::size_t kSlots = rg::kGridCellSlotSide * rg::kGridCellSlotSide;
        if (cellTable_.size() != kSlots || cellTableSamples_ != road->points.data() || rayCells_.size() != rays) {
            cellTable_.assign(kSlots, rg::GridCellPlanes{});
            rangeTops_.assign(64, CellRangeTop{});
            tireRange_ = CellRangeTop{};
            rayCells_.assign(rays, nullptr);
            cellTableSamples_ = road->points.data();
        }
    }
    const Footprint tireBox{origin.x0 - rx, origin.x1 + rx, origin.y0 - ry, origin.y1 + ry};
    double tireTop = 0;
    if constexpr (K == 3)
        tireTop = RoadTopOver(*road, tireBox, tireRange_);
    else
        tireTop = RoadTopOver(*road, tireBox);
    constexpr double tolerance = rg::kRoadTolerance;
    SectorTopCache topCache;
    const int pairIndex = this->pairIndex;
    // The rays' radii and origin heights side by side, for the sectors' lowest ray ends: only those of the rays
    // that no other ray has both a lower (or equal) origin and a longer (or equal) reach, since along any
    // downward direction such a ray ends lower than every ray it outdoes, by the rounding of the products and
    // sums as well (one of equal rays is kept).
    rayRadii_.clear();
    rayHeights_.clear();
    // The origins lie on the wheel's axis, their heights in the order of the rays or its reverse (the rounding
    // keeps that order). Then among rays of equal height the first of the longest reach outdoes the others, and
    // it is outdone itself only by a lower ray of at least its reach: one sweep from the lowest heights up keeps
    // the same rays. Any other order (or a radius or height that is not a number) takes every pair.
    bool rising = true, falling = true, numbers = true;
    for (std::size_t j = 0; j < rays; ++j) {
        const double h = origins[j].z, r = rayRadius(j);
        numbers = numbers && h == h && r == r;
        if (j + 1 < rays) {
            rising = rising && h <= origins[j + 1].z;
            falling = falling && h >= origins[j + 1].z;
        }
    }
    kept_.assign(rays, 0);
    if (numbers && (rising || falling)) {
        double reachBelow = -kInfinity;  // the longest reach among the lower heights swept
        for (std::size_t at = 0; at < rays;) {
            // The group of equal heights from sweep position at on, in the order of the rays.
            std::size_t end = at + 1;
            const std::size_t first = rising ? at : rays - 1 - at;
            while (end < rays && origins[rising ? end : rays - 1 - end].z == origins[first].z)
                ++end;
            const std::size_t low = rising ? at : rays - end, high = rising ? end : rays - at;
            std::size_t best = low;
            for (std::size_t k = low + 1; k < high; ++k)
                if (rayRadius(k) > rayRadius(best))
                    best = k;
            if (rayRadius(best) > reachBelow)
                kept_[best] = 1;
            reachBelow = std::max(reachBelow, rayRadius(best));
            at = end;
        }
    } else {
        for (std::size_t j = 0; j < rays; ++j) {
            const double r = rayRadius(j), h = origins[j].z;
            bool outdone = false;
            for (std::size_t k = 0; k < rays && !outdone; ++k) {
                const double rk = rayRadius(k), hk = origins[k].z;
                outdone = k != j && hk <= h && rk >= r && (hk < h || rk > r || k < j);
            }
            kept_[j] = !outdone;
        }
    }
    for (std::size_t j = 0; j < rays; ++j)
        if (kept_[j]) {
            rayRadii_.push_back(rayRadius(j));
            rayHeights_.push_back(origins[j].z);
        }
    const double* const radii = rayRadii_.data();
    const double* const heights = rayHeights_.data();
    const std::size_t lowRays = rayRadii_.size();
    // The kept ray of the longest reach, whose end mostly lies lowest: a sector whose test that ray's end passes
    // passes it with the lowest end too, which is no higher (the rounding of the tolerance's subtraction keeps
    // the order), and is not worked out.
    std::size_t reachiest = 0;
    for (std::size_t k = 1; k < lowRays; ++k)
        if (radii[k] > radii[reachiest])
            reachiest = k;
    const std::size_t sectors = std::min(volume_.sections.size(), volume_.sectorDirections.size());
    const Vector3* const sectorDirections = volume_.sectorDirections.data();
    VolumeSection* const sections = volume_.sections.data();

    // Only an arc of the sectors passes the first two tests below: their directions' heights are
    // a cos(theta) + b sin(theta) over the sector angles theta = 2 pi c / m. The arc is found in closed form and
    // widened by two sectors against rounding; each of its sectors still takes every test, in ascending order.
    std::uint64_t ranges[2][2] = {{0, sectors}, {0, 0}};  // [begin, end) each
    const double zCut = std::min(-tolerance, (tireTop - originLow + tolerance + kFootprintMargin) / tHigh);
    const double za = a.column(0).z, zb = a.column(2).z, amplitude = std::hypot(za, zb);
    const double ratio = zCut / amplitude;
    const double m = static_cast<double>(sectors);
    if (sectors == layout.sectorCount && tHigh > 0 && amplitude > 0 && std::isfinite(ratio) && ratio < 1.0 - 1e-6) {
        const double step = 2.0 * M_PI / m;
        const double phase = std::atan2(zb, za), half = std::acos(std::max(-1.0, ratio));
        // Below the cut for theta - phase in [half, 2 pi - half].
        const double first = std::floor((phase + half) / step) - 2.0;
        const double last = std::ceil((phase + 2.0 * M_PI - half) / step) + 2.0;
        if (ratio < -1.0 - 1e-9) {
            ranges[0][1] = 0;  // no sector points low enough
        } else if (last - first + 1.0 < m) {
            const double low = first - m * std::floor(first / m);  // in [0, m)
            const auto from = std::min(static_cast<std::uint64_t>(low), sectors - 1);
            const auto to = from + static_cast<std::uint64_t>(last - first) + 1;
            if (to <= sectors) {
                ranges[0][0] = from;
                ranges[0][1] = to;
            } else {
                ranges[0][1] = to - sectors;
                ranges[1][0] = from;
                ranges[1][1] = sectors;
            }
        }
    }

    // The sectors whose rays may reach the road, in ascending order within each range, with what their rays
    // share: the first `listing` entries of sectorRays_, which is only ever widened, so that an entry is
    // written in place, field by field (an entry built aside and copied in is read back in parts other than
    // those it was written in, each of which then waits for the writes it covers).
    // Beside the list, as it is made: the listed sectors' ray heights and tops side by side, for the test of each
    // ray's end against them, and the least of their counts.
    const std::size_t rangeCount = (ranges[0][1] - ranges[0][0]) + (ranges[1][1] - ranges[1][0]);
    if (sectorRays_.size() < rangeCount)
        sectorRays_.resize(rangeCount);
    SectorRays* const listedSectors = sectorRays_.data();
    std::size_t listing = 0;
    sectorLanes_.resize(2 * rangeCount);
    double* const listedDropZ = sectorLanes_.data();
    double* const listedTop = listedDropZ + rangeCount;
    std::size_t shortest = rays;
    for (const auto& range : ranges)
        for (std::uint64_t c = range[0]; c < range[1]; ++c) {
            // As RayDirection gives it.
            const Vector3& d = sectorDirections[c];
            const Vector3 direction{a.m[0] * d.x + a.m[2] * d.z, a.m[3] * d.x + a.m[5] * d.z,
                                    a.m[6] * d.x + a.m[8] * d.z};
            // The road refuses rays that do not point down.
            if (direction.z >= -tolerance)
                continue;
            // Far above the road under the tire even by the lowest origin at the longest reach.
            if (originLow + tHigh * direction.z - tolerance - kFootprintMargin > tireTop)
                continue;
            // The lower ends of the rays, as the road works them out: the lowest of them when the end of the ray of
            // the longest reach, one of them, is not low enough (or not a number, which the lowest leaves out).
            const double end = lowRays > 0 ? heights[reachiest] + radii[reachiest] * direction.z : kInfinity;
            double lowest = end;
            bool exact = false;
            const auto lowestEnd = [&] {
                if (!exact) {
                    lowest = LowestEnd(heights, radii, lowRays, direction.z);
                    exact = true;
                }
                return lowest;
            };
            if (!(end - tolerance <= tireTop) && lowestEnd() - tolerance > tireTop)
                continue;
            const double xa = tLow * direction.x, xb = tHigh * direction.x;
            const double ya = tLow * direction.y, yb = tHigh * direction.y;
            const double top = SectorTop(
                *road,
                {origin.x0 + std::min(xa, xb) - kFootprintMargin, origin.x1 + std::max(xa, xb) + kFootprintMargin,
                 origin.y0 + std::min(ya, yb) - kFootprintMargin, origin.y1 + std::max(ya, yb) + kFootprintMargin},
                topCache, rangeTops_);
            if (!(end - tolerance <= top) && lowestEnd() - tolerance > top)
                continue;
            VolumeSection& s = sections[c];
            const std::size_t count = std::min(rays, s.elements.size());
            listedDropZ[listing] = direction.z;
            listedTop[listing] = top;
            shortest = std::min(shortest, count);
            double du = 0, dv = 0;
            if constexpr (K == 3) {
                du = direction.x * road->axisX.scale;
                dv = direction.y * road->axisY.scale;
            }
            SectorRays& listed = listedSectors[listing++];
            listed.direction = direction;
            listed.perDrop = -1.0 / direction.z;
            listed.squared = dot(direction, direction);
            listed.top = top;
            listed.elements = s.elements.data();
            listed.count = count;
            listed.sector = c;
            listed.contacts = 0;
            listed.first = SectorRays::kNone;
            listed.end = 0;
            listed.met = 0;
            listed.du = du;
            listed.dv = dv;
            listed.sideRate = du - dv;
        }

    const std::size_t listedCount = listing;
    // Each ray along the sectors in turn: its origin, and on a grid road the cell it lies over, stay with it.
    // Every element is met by one ray of this pair, so that the order of the rays leaves the elements as the
    // sectors' order would.
    // The rays below every listed sector's count (shortest) need no test against it: the pass in two versions.
    // A layout of at most 64 rays (most layouts) gives each ray a bit of the sector's mask: that version of the
    // pass knows it without a test for each hit.
    auto castRays = [&](std::size_t j0, std::size_t j1, auto checked, auto fresh, auto masked)
        __attribute__((always_inline))
    {
        for (std::size_t j = j0; j < j1; ++j) {
            const std::uint64_t rayBit = masked || j < 64 ? std::uint64_t{1} << j : 0;
            const Vector3 from0 = origins[j];
            const double rayReach = rayRadius(j);
            [[maybe_unused]] rg::GridCellPlanes* planes = nullptr;
            // Grid roads: the offset of the ray's origin from the corner of the cell `offsetCell` and its products
            // with the cell's normals, while the ray stays over that cell.
            [[maybe_unused]] const rg::GridCellPlanes* offsetCell = nullptr;
            [[maybe_unused]] Vector3 offset;
            [[maybe_unused]] double offsetAlong[2] = {0, 0};
            // The origin's coordinates across that cell, in steps of the cells, and their difference.
            [[maybe_unused]] double offsetU = 0, offsetV = 0, offsetSide = 0;
            [[maybe_unused]] double ix = 0, iy = 0;
#if defined(__SSE2__)
            [[maybe_unused]] const __m128d originXy = _mm_loadu_pd(&from0.x);
#endif
            [[maybe_unused]] rg::GridCellPlanes* startCell = nullptr;
            if constexpr (K == 3) {
                planes = rayCells_[j];
                ix = road->axisX.scale;
                iy = road->axisY.scale;
            }
            // One sector of the ray whose end does not stand above the sector's top, as the pass casts it.
            auto castOne = [&](std::size_t k) __attribute__((always_inline))
            {
                SectorRays& listed = listedSectors[k];
                if (checked && j >= listed.count)
                    return;
                const Vector3& direction = listed.direction;
                const double top = listed.top;
                VolumeElement& e = listed.elements[j];
                // The element's radius, which the pair gave it from the layout.
                const double radius = rayReach;
                // Above the sector's top the ray cannot meet the road: it is cast from where it may.
                const double from = std::max(seat, (from0.z - top - kRiseMargin) * listed.perDrop);
                const double squared = listed.squared;
                double t = 0;
                // The sector's top bounds the road under every ray of the sector: a road that can take it is not
                // asked for the maximum under the ray again.
                bool hit = false;
                if constexpr (K == 3) {
                    // The road's own answer for a ray that lies well inside the cell of the slot it took last, or
                    // else of the slot of the cell under its upper end; the road walks the cells of any other
                    // ray and fills the slot when the ray stays over one cell.
#if defined(__SSE2__)
                    // The segment's ends over the road, x and y side by side: each lane's product and sum is the
                    // one the scalar terms take.
                    const __m128d directionXy = _mm_loadu_pd(&direction.x);
                    const __m128d upper = _mm_add_pd(originXy, _mm_mul_pd(_mm_set1_pd(from), directionXy));
                    const __m128d lower = _mm_add_pd(originXy, _mm_mul_pd(_mm_set1_pd(radius), directionXy));
                    const double xa = _mm_cvtsd_f64(upper), ya = _mm_cvtsd_f64(_mm_unpackhi_pd(upper, upper));
                    auto holds = [&](const rg::GridCellPlanes* p) { return p && HoldsEnds(*p, upper, lower); };
                    auto holdsCell = [&](const rg::GridCellPlanes& p) { return HoldsEndsOfCell(p, upper, lower); };
#else
                    const double xa = from0.x + from * direction.x, xb = from0.x + radius * direction.x;
                    const double ya = from0.y + from * direction.y, yb = from0.y + radius * direction.y;
                    auto holds = [&](const rg::GridCellPlanes* p) { return p && p->Holds(xa, xb, ya, yb); };
                    auto holdsCell = [&](const rg::GridCellPlanes& p) { return p.Holds(xa, xb, ya, yb); };
#endif
                    // Most rays stay over the cell of their cast before, whose offset is kept: that case on one
                    // test, the others after it. The offset is kept for a slot that holds a cell only, and
                    // forgotten when the walk may fill the slot anew.
                    bool inside = offsetCell == planes && offsetCell && holdsCell(*offsetCell);
                    bool answered = false;
                    if (!inside) {
                        // The slot of the offset kept has just failed the same test.
                        inside = offsetCell != planes && holds(planes);
                        if (!inside && planes && planes->cell != rg::GridCellPlanes::kNone) {
                            // Most rays leaving their cell enter the next one along the road or across it.
                            const std::size_t row = planes->row + (xa > planes->x1) - (xa < planes->x0);
                            const std::size_t column = planes->column + (ya > planes->y1) - (ya < planes->y0);
                            planes = &cellTable_[(row % rg::kGridCellSlotSide) * rg::kGridCellSlotSide +
                                                 column % rg::kGridCellSlotSide];
                            inside = holds(planes);
                        }
                        if (!inside) {
                            const std::size_t row = rg::CellOfCoordinate(road->axisX, xa);
                            const std::size_t column = rg::CellOfCoordinate(road->axisY, ya);
                            planes = &cellTable_[(row % rg::kGridCellSlotSide) * rg::kGridCellSlotSide +
                                                 column % rg::kGridCellSlotSide];
                            // A ray that leaves its cell, cast from a rise above the sector's top (far above the
                            // road there), whose upper end lies well inside a cell the slot holds already and which
                            // meets that cell's triangles well inside it too: the road's walk tests that cell first
                            // and finds no nearer hit in the cells beyond, which the ray reaches only past the hit.
                            if (from > seat && from <= radius && planes->cell != rg::GridCellPlanes::kNone &&
                                planes->row == row && planes->column == column && planes->Holds(xa, xa, ya, ya)) {
                                double near = 0;
                                if (rg::IntersectGridPlanes(*planes, ix, iy, from0, direction, squared, from, radius,
                                                            near)) {
                                    const double xh = from0.x + near * direction.x, yh = from0.y + near * direction.y;
                                    if (planes->Holds(xh, xh, yh, yh)) {
                                        t = near;
                                        hit = answered = true;
                                    }
                                }
                            }
                        }
                        // The offset of a cell the segment lies over, worked out ahead of the tests below, which
                        // may not take it: the offset depends on the origin and the slot's cell alone.
                        if (inside && offsetCell != planes) {
                            offset = from0 - planes->corner;
                            offsetAlong[0] = dot(offset, planes->normal[0]);
                            offsetAlong[1] = dot(offset, planes->normal[1]);
                            offsetU = offset.x * ix;
                            offsetV = offset.y * iy;
                            offsetSide = offsetU - offsetV;
                            offsetCell = planes;
                        }
                    }
                    if (inside) {
                        // IntersectRayBelow's own answer over a cell that holds the whole segment, in line, from
                        // the origin's offset kept for the cell.
                        const double bottom = from0.z + (radius + tolerance) * direction.z - tolerance;
                        if (from <= radius && bottom <= planes->top) {
                            const auto along = [&](int half) { return offsetAlong[half]; };
                            const rg::GridCellSpan span{offsetU, offsetV, listed.du, listed.dv};
                            hit = rg::IntersectGridPlanesAt(*planes, span, offsetSide, listed.sideRate, along,
                                                            direction, squared, from, radius, t);
                        }
                    } else if (!answered) {
                        // The walk may fill slots anew, that of the offset kept included. Its answer apart from
                        // t, which thus stays out of memory on the other paths.
                        double walked = 0;
                        hit = road->IntersectRayBelow(from0, direction, from, radius, top, walked, planes,
                                                      cellTable_.data());
                        if (hit)
                            t = walked;
                        offsetCell = nullptr;
                    }
                } else if constexpr (requires { road->IntersectRayBelow(from0, direction, from, radius, top, t); })
                    hit = road->IntersectRayBelow(from0, direction, from, radius, top, t);
                else
                    hit = road->IntersectRay(from0, direction, from, radius, t);
                // Grid roads: the ray's next pass starts from the cell of its first sector here.
                if constexpr (K == 3)
                    if (!startCell)
                        startCell = planes;
                // A ray cast from the seat radius that meets no road there may lie under it already: a road
                // nearer than the seat, a tire pressed through its whole section, is met at the seat rather than
                // missed (a miss would let the wheel fall through the road). Only a ray whose seat point is not
                // above the sector's top can be under the road.
                if (!hit && from <= seat) {
                    double under = 0;
                    if (road->IntersectRay(from0, direction, 0.0, seat, under)) {
                        t = seat;
                        hit = true;
                    }
                }
                if (!hit)
                    return;
                // A miss leaves the element as the reset left it: out of contact, depth 0 on this pair.
                e.pairDepths[fresh ? 0 : pair] = t;
                // One bit for most rays; beyond them the rays come in ascending order and kNone is the largest
                // index: no branch on the first.
                if (masked || rayBit != 0) {
                    listed.met |= rayBit;
                } else {
                    listed.first = std::min(listed.first, j);
                    listed.end = j + 1;
                }
                if (fresh || !e.inContact) {
                    // Counted once per evaluation, however many roads it meets.
                    e.inContact = true;
                    e.roadIndex = pairIndex;
                    e.depth = t;
                    ++listed.contacts;
                } else if (e.depth - 1e-8 > t) {
                    e.roadIndex = pairIndex;  // the nearer road wins; equal depths keep the earlier pair
                    e.depth = t;
                }
            };
            // The ray's reach is its element's radius (the pair gave the elements the layout's radii): the
            // sectors whose top its end stands above are passed over, two at a time where the processor has the
            // lanes (each lane's product, sum and difference the scalar ones).
            std::size_t k = 0;
#if defined(__SSE2__)
            {
                const __m128d z0 = _mm_set1_pd(from0.z), reach = _mm_set1_pd(rayReach);
                const __m128d tol = _mm_set1_pd(tolerance);
                for (; k + 2 <= listedCount; k += 2) {
                    const __m128d end =
                        _mm_sub_pd(_mm_add_pd(z0, _mm_mul_pd(reach, _mm_loadu_pd(listedDropZ + k))), tol);
                    const auto above =
                        static_cast<unsigned>(_mm_movemask_pd(_mm_cmpgt_pd(end, _mm_loadu_pd(listedTop + k))));
                    if (above == 3)
                        continue;
                    if (!(above & 1u))
                        castOne(k);
                    if (!(above & 2u))
                        castOne(k + 1);
                }
            }
#endif
            for (; k < listedCount; ++k)
                if (!(from0.z + rayReach * listedDropZ[k] - tolerance > listedTop[k]))
                    castOne(k);
            if constexpr (K == 3)
                rayCells_[j] = startCell ? startCell : planes;
        }
    };
    // The first pair's pass right after the reset (nothing touched since) meets only elements out of contact,
    // and its depths lie in the elements themselves.
    const auto castAll = [&](auto fresh) __attribute__((always_inline))
    {
        if (rays <= 64) {
            castRays(0, shortest, std::false_type{}, fresh, std::true_type{});
            castRays(shortest, rays, std::true_type{}, fresh, std::true_type{});
        } else {
            castRays(0, shortest, std::false_type{}, fresh, std::false_type{});
            castRays(shortest, rays, std::true_type{}, fresh, std::false_type{});
        }
    };
    if (pair == 0 && volume_.touchedSections.empty())
        castAll(std::true_type{});
    else
        castAll(std::false_type{});
    for (std::size_t k = 0; k < listedCount; ++k) {
        const SectorRays& listed = listedSectors[k];
        if (listed.contacts != 0) {
            VolumeSection& s = sections[listed.sector];
            s.contactCount += listed.contacts;
            s.active = true;
        }
        std::size_t first = listed.first, end = listed.end;
        if (listed.met != 0) {
            first = std::min<std::size_t>(first, static_cast<std::size_t>(std::countr_zero(listed.met)));
            end = std::max<std::size_t>(end, static_cast<std::size_t>(64 - std::countl_zero(listed.met)));
        }
        if (first != SectorRays::kNone) {
            // A section no pass touched since the reset holds no element in contact but those its rays met
            // here: its span is dense when they met it from first to end - 1 without a gap and the span is just
            // theirs (that of a section never reset holds all its elements).
            VolumeSection& s = sections[listed.sector];
            const bool fresh = !s.touched;
            volume_.touch(listed.sector, first, end);
            bool dense = fresh && s.contactBegin == first && s.contactEnd == end && listed.first == SectorRays::kNone;
            if (dense) {
                // The bits from first on are one run when adding one carries past all of them.
                const std::uint64_t run = listed.met >> first;
                dense = (run & (run + 1)) == 0;
            }
            s.dense = dense;
        }
    }
}

template class EquivalentVolumeRoadCommon<0>;
template class EquivalentVolumeRoadCommon<1>;
template class EquivalentVolumeRoadCommon<2>;
template class EquivalentVolumeRoadCommon<3>;
template class EquivalentVolumeRoadCommon<4>;
template class EquivalentVolumeRoadCommon<5>;

std::shared_ptr<TireRoadPair> MakeTireRoadPair(const Road::Road& road, Geometry::TireContact& contact)
{
    using Creator = std::function<TireRoadPair*(const Road::Road&, Geometry::TireContact&)>;
    struct KeyHash {
        std::size_t operator()(const std::pair<int, int>& k) const { return std::hash<int>()(k.first * 16 + k.second); }
    };
    static const std::unordered_map<std::pair<int, int>, Creator, KeyHash> factory = [] {
        std::unordered_map<std::pair<int, int>, Creator, KeyHash> table;
        table[{0, 0}] = [](const Road::Road& r, Geometry::TireContact& c) -> TireRoadPair* {
            return new OnePointContactPlaneRoad(r, dynamic_cast<Geometry::OnePointContact&>(c));
        };
        auto volume = [](Geometry::TireContact& c) -> EquivalentVolume& { return dynamic_cast<EquivalentVolume&>(c); };
        table[{0, 1}] = [volume](const Road::Road& r, Geometry::TireContact& c) -> TireRoadPair* {
            return new EquivalentVolumeRoadCommon<0>(r, volume(c));
        };
        table[{1, 1}] = [volume](const Road::Road& r, Geometry::TireContact& c) -> TireRoadPair* {
            return new EquivalentVolumeRoadCommon<1>(r, volume(c));
        };
        table[{2, 1}] = [volume](const Road::Road& r, Geometry::TireContact& c) -> TireRoadPair* {
            return new EquivalentVolumeRoadCommon<2>(r, volume(c));
        };
        table[{3, 1}] = [volume](const Road::Road& r, Geometry::TireContact& c) -> TireRoadPair* {
            return new EquivalentVolumeRoadCommon<3>(r, volume(c));
        };
        table[{4, 1}] = [volume](const Road::Road& r, Geometry::TireContact& c) -> TireRoadPair* {
            return new EquivalentVolumeRoadCommon<4>(r, volume(c));
        };
        table[{5, 1}] = [volume](const Road::Road& r, Geometry::TireContact& c) -> TireRoadPair* {
            return new EquivalentVolumeRoadCommon<5>(r, volume(c));
        };
        return table;
    }();
    const auto it = factory.find({road.GeometryKind(), contact.ContactKind()});
    if (it == factory.end())
        throw std::out_of_range("invalid unordered_map<K, T> key");
    return std::shared_ptr<TireRoadPair>(it->second(road, contact));
}

}  // namespace Mekvora::Tire
