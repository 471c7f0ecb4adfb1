/*
 * Builds the triangulated surfaces of flat, profiled and body-shaped soils, and reads undisturbed
 * heights back from them. The rectangular soils hand a height function to one grid builder, and
 * their height query finds a cell's two triangles by arithmetic, so it depends on the order in
 * which the builder appended them. The body-shaped soil facets its body, carries the mesh into the
 * soil frame, then searches through a cell index and the map from points to triangles. Heights are
 * blended from initial positions, not current ones. Build must succeed before a query has a
 * complete surface to work on.
 */
#include "tire/soil/SoilGeometry.h"

#include <algorithm>
#include <cmath>

#include "geometry/ru/Faceting.h"

namespace Mekvora::Soil::Geometry {

using Road::Geometry::CellOfCoordinate;
using Road::Geometry::makeGridAxis;

namespace {

// Serves both as a share of a grid interval, in BuildBytes, and as a height difference, in the
// micro-profile's extremes.
constexpr double kTolerance = 1e-8;

// The undisturbed height of a triangle at its parametric coordinates.
double InitialHeight(const SoilSurfaceElement& e, const std::array<double, 2>& local)
{
    // The two stored coordinates weigh corners A and B; C takes what is left of 1. With local =
    // {0.2, 0.3} the weights are 0.2, 0.3 and 0.5.
    return local[0] * e.pointA->initialPosition.z + local[1] * e.pointB->initialPosition.z +
           (1.0 - local[0] - local[1]) * e.pointC->initialPosition.z;
}

}  // namespace

// ---- DiscreteSoilData ----

DiscreteSoilData::DiscreteSoilData() : elementsOfPoint(8) { elementsOfPoint.max_load_factor(1.0f); }

void DiscreteSoilData::AddElement(const PointPtr& a, const PointPtr& b, const PointPtr& c)
{
    auto element = std::make_shared<SoilSurfaceElement>(a, b, c);
    // The key is the pointer, hashed by address, so two points at the same coordinates keep
    // separate triangle lists.
    elementsOfPoint.emplace(a, element);
    elementsOfPoint.emplace(b, element);
    elementsOfPoint.emplace(c, element);
    // The move comes last because the three index entries above still need the pointer.
    elements.push_back(std::move(element));
}

PointPtr DiscreteSoilData::MakePoint(const Vector3& p)
{
    auto point = std::make_shared<SoilSurfacePoint>();
    point->initialPosition = p;
    point->position = p;
    return point;
}

// ---- rectangles ----

Vector3 RectangularSoilGeometryData::BoundingCenter(const CoordinateFrame& frame) const
{
    // Y runs symmetrically about the centre line, so only half the length along the frame's X axis
    // is added.
    return frame.origin + (length / 2.0) * frame.axes.column(0);
}

// The data must come in empty, because the triangles pick their corners by positions counted from
// 0. A missing height stops the work at once, before a triangle exists.
bool RectangularSoilGeometry::BuildGrid(DiscreteSoilData& data, RectangularSoilGeometryData& rect, double step,
                                        const std::function<std::optional<double>(double, double)>& height)
{
    rect.axisX = makeGridAxis(0.0, rect.length, step);
    rect.axisY = makeGridAxis(-rect.halfWidth, rect.halfWidth, step);
    // These count intervals, not points: there is one more point than intervals along each axis,
    // hence the inclusive loops below.
    const std::uint64_t nx = rect.axisX.count, ny = rect.axisY.count;
    data.points.reserve((nx + 1) * (ny + 1));
    for (std::uint64_t i = 0; i <= nx; ++i) {
        const double x = rect.axisX.start + static_cast<double>(i) * rect.axisX.step;
        for (std::uint64_t j = 0; j <= ny; ++j) {
            const double y = rect.axisY.start + static_cast<double>(j) * rect.axisY.step;
            const std::optional<double> h = height(x, y);
            if (!h)
                return false;
            data.points.push_back(DiscreteSoilData::MakePoint({x, y, *h}));
        }
    }
    data.elements.reserve(2 * nx * ny);
    // Two triangles per cell with three corners each make six entries; reserving them avoids
    // rehashing while the map fills.
    data.elementsOfPoint.reserve(6 * nx * ny);
    const auto at = [&](std::uint64_t i, std::uint64_t j) -> const PointPtr& { return data.points[i * (ny + 1) + j]; };
    for (std::uint64_t i = 0; i < nx; ++i) {
        for (std::uint64_t j = 0; j < ny; ++j) {
            // The diagonal changes direction from cell to cell, so an interior point belongs to
            // eight triangles when i + j is odd and to four when it is even. In both branches the
            // corners run counterclockwise seen from above; keep that order, since it sets the
            // side a normal computed from them points to.
            if ((i % 2) == (j % 2)) {
                data.AddElement(at(i, j + 1), at(i, j), at(i + 1, j));
                data.AddElement(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
            } else {
                data.AddElement(at(i, j + 1), at(i, j), at(i + 1, j + 1));
                data.AddElement(at(i + 1, j), at(i + 1, j + 1), at(i, j));
            }
        }
    }
    return true;
}

double RectangularSoilGeometry::BuildBytes(double length, double width, double step)
{
    // The tolerance keeps an exact multiple from gaining an interval: 1 m at 0.25 m gives
    // floor(3.99999999) + 1 = 4, while 1.1 m gives 5. A zero size still counts as one interval.
    const auto intervals = [step](double size) { return std::max(1.0, std::floor(size / step - kTolerance) + 1.0); };
    const double nx = intervals(length), ny = intervals(width);
    // A shared object with its control block, and the pointer that holds it.
    constexpr double shared = 2 * sizeof(std::shared_ptr<int>);
    // A node of the multimap: the pair, the link and the hash, with the allocator's overhead; one bucket.
    constexpr double indexEntry = 2 * sizeof(PointPtr) + 2 * sizeof(void*) + 16 + sizeof(void*);
    const double points = (nx + 1) * (ny + 1) * (sizeof(SoilSurfacePoint) + shared);
    // For 1 m by 1 m at 0.5 m, nx = ny = 2: 9 points, 8 triangles and 24 index entries. Working in
    // double lets huge sizes grow to infinity where an integer product would wrap.
    const double triangles = 2 * nx * ny * (sizeof(SoilSurfaceElement) + shared + 3 * indexEntry);
    return points + triangles;
}

std::optional<double> RectangularSoilGeometry::HeightAt(const DiscreteSoilData& data,
                                                        const RectangularSoilGeometryData& rect, double x, double y)
{
    // A zero interval count means the grid has not been built, so there is no cell to look in.
    if (x < rect.axisX.lowerBound || x > rect.axisX.upperBound || y < rect.axisY.lowerBound ||
        y > rect.axisY.upperBound || rect.axisY.count == 0)
        return std::nullopt;
    const std::size_t cx = CellOfCoordinate(rect.axisX, x), cy = CellOfCoordinate(rect.axisY, y);
    // Mirrors the append order of BuildGrid: with 4 intervals across, cell (1, 2) starts at 2 * (1
    // * 4 + 2) = 12 and owns triangles 12 and 13. Changing either side alone would read heights
    // from the wrong cell.
    const std::size_t first = 2 * (cx * rect.axisY.count + cy);
    // Catches a build that stopped among its points, which sets the axes but leaves no triangles.
    if (first + 1 >= data.elements.size())
        return std::nullopt;
    std::array<double, 2> local{};
    for (std::size_t k = first; k < first + 2; ++k)
        if (data.elements[k]->Locate(x, y, local))
            return InitialHeight(*data.elements[k], local);
    return InitialHeight(*data.elements[first], local);
}

PlaneSoil::PlaneSoil(const CoordinateFrame* frame, double step, double soilLength, double width)
    : SoilGeometryCommon<PlaneSoil>(frame, step)
{
    length = soilLength;
    halfWidth = width / 2.0;
}

bool PlaneSoil::Build()
{
    return RectangularSoilGeometry::BuildGrid(*this, *this, gridStep,
                                              [](double, double) -> std::optional<double> { return 0.0; });
}

// Half the diagonal, measured from the bounding centre: length 6 and width 8 give sqrt(9 + 16) =
// 5.
double PlaneSoil::BoundingRadius() const { return std::sqrt(length * length / 4.0 + halfWidth * halfWidth); }

std::optional<double> PlaneSoil::InitialHeightAt(double x, double y) const
{
    return RectangularSoilGeometry::HeightAt(*this, *this, x, y);
}

MicroProfileSoil::MicroProfileSoil(const CoordinateFrame* frame, double step, double soilLength, double width,
                                   Profile heights)
    : SoilGeometryCommon<MicroProfileSoil>(frame, step), profile(std::move(heights))
{
    length = soilLength;
    halfWidth = width / 2.0;
}

bool MicroProfileSoil::Build()
{
    return RectangularSoilGeometry::BuildGrid(*this, *this, gridStep, [this](double x, double y) {
        // An empty profile function counts as no height, so the build fails at its first point
        // instead of throwing.
        std::optional<double> h = profile ? profile(x, y) : std::nullopt;
        if (h && !std::isfinite(*h))
            h.reset();
        if (h) {
            // The extremes start at minus and plus infinity, so the first height sets both. Later
            // ones must pass them by more than the tolerance.
            if (maxHeight < *h - kTolerance)
                maxHeight = *h;
            if (minHeight - kTolerance > *h)
                minHeight = *h;
        }
        return h;
    });
}

// The sphere holds the lowest points too: a soil whose profile falls far below its node (a pit, a soil laid on a
// slope below it) was left outside the sphere by its highest height, and a body down there found no soil.
double MicroProfileSoil::BoundingRadius() const
{
    // Heights from -3 to 1 give h = 3. Before a height is recorded h is infinite, and the next
    // line then leaves it out.
    const double h = std::max(std::abs(maxHeight), std::abs(minHeight));
    return std::sqrt(length * length / 4.0 + halfWidth * halfWidth + (std::isfinite(h) ? h * h : 0.0));
}

std::optional<double> MicroProfileSoil::InitialHeightAt(double x, double y) const
{
    return RectangularSoilGeometry::HeightAt(*this, *this, x, y);
}

// ---- SurfaceSoil ----

SurfaceSoil::SurfaceSoil(const CoordinateFrame* frame, double step, const CoordinateFrame& bodyPlacement,
                         const RGK::Topols::Body& surfaceBody)
    : SoilGeometryCommon<SurfaceSoil>(frame, step), placement(bodyPlacement),
      frameAtConstruction(frame ? *frame : CoordinateFrame{}), body(surfaceBody), pointIndex(initialPositions, step)
{
}

bool SurfaceSoil::Build(const RGK::Common::Context& context)
{
    ru::FacetedBody mesh;
    // Leaving here keeps the points and triangles of an earlier build, as nothing has been cleared
    // yet.
    if (ru::facet_body(context, body, gridStep, mesh) != RGK::Common::Success)
        return false;
    boundingCenter = mesh.center;
    boundingRadius = mesh.diagonal / 2.0;
    // Body coordinates -> model (placement) -> soil frame.
    const Matrix3 toSoil = frameAtConstruction.axes.transposed();
    const Vector3 origin = frameAtConstruction.origin;
    // The mesh's triangles number their corners from 0, so leftover points would shift every
    // corner.
    points.clear();
    elements.clear();
    elementsOfPoint.clear();
    initialPositions.clear();
    points.reserve(mesh.points.size());
    initialPositions.reserve(mesh.points.size());
    for (const Vector3& v : mesh.points) {
        const Vector3 s = toSoil * (placement.toGlobal(v) - origin);
        points.push_back(MakePoint(s));
        // Must stay in step with points: the cell index is built over these positions, and its
        // numbers are used to look up points.
        initialPositions.push_back(s);
    }
    elements.reserve(mesh.triangles.size());
    elementsOfPoint.reserve(3 * mesh.triangles.size());
    for (const auto& t : mesh.triangles)
        AddElement(points[t[0]], points[t[1]], points[t[2]]);
    // Comes last because the index needs the filled positions; its result decides whether the
    // whole build succeeded.
    return pointIndex.Build();
}

std::optional<double> SurfaceSoil::InitialHeightAt(double x, double y) const
{
    if (points.empty())
        return std::nullopt;
    const auto [a, b] = pointIndex.CellOf(x, y);
    std::optional<double> best;
    std::array<double, 2> local{};
    // A triangle's corners lie within one grid step of its inside, so the eight neighbouring cells
    // hold a corner of every triangle over (x, y). The highest one is the surface seen from above.
    for (std::size_t ca = a > 0 ? a - 1 : 0; ca <= a + 1 && ca < pointIndex.axisX.count; ++ca) {
        // The cell numbers are unsigned, so the lower neighbour is cut off at 0 instead of
        // wrapping: b = 0 visits 0 and 1, b = 5 visits 4, 5 and 6.
        for (std::size_t cb = b > 0 ? b - 1 : 0; cb <= b + 1 && cb < pointIndex.axisY.count; ++cb) {
            const auto [from, to] = pointIndex.cellPoints.equal_range(pointIndex.Key(ca, cb));
            for (auto p = from; p != to; ++p) {
                // A triangle can turn up once for each of its corners; taking the maximum makes
                // the repeats harmless.
                const auto [e0, e1] = elementsOfPoint.equal_range(points[p->second]);
                for (auto e = e0; e != e1; ++e) {
                    if (!e->second->Locate(x, y, local))
                        continue;
                    const double h = InitialHeight(*e->second, local);
                    if (!best || h > *best)
                        best = h;
                }
            }
        }
    }
    // Stays empty when no triangle covers (x, y), for example over a hole in the surface.
    return best;
}

}  // namespace Mekvora::Soil::Geometry
