// The computational road: what every road geometry offers the tire (a bounding sphere and the nearest
// hit of a downward ray), and the pieces the geometries share: the sampled elements and the cell test.
// All data of a geometry lives in the road frame, the frame of the road's base node.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Vector3.h"
#include "tire/road/GridAxis.h"
#include "tire/road/RangeMaxTable.h"

namespace Mekvora::Road::Geometry {

// Tolerances of the ray tests (absolute, metres or dimensionless as the test reads).
inline constexpr double kRoadTolerance = 1e-8;
// A cell or triangle is degenerate when the sine squared of the angle between its edges is below this:
// a test relative to the element's size, so that small cells of a fine road are still met.
inline constexpr double kDegenerateSine2 = 1e-12;

// Base of every road geometry. The tire-road pairs are templates over the geometry kind, so the queries
// (BoundingRadius, BoundingCenter, IntersectRay) are plain members of each class.
class RoadGeometry {
public:
    explicit RoadGeometry(const CoordinateFrame* roadFrame) : frame(roadFrame) {}
    virtual ~RoadGeometry() = default;

    const CoordinateFrame* frame;  // the base node's frame, kept current by the node; not owned
};

template <class T>
class RoadGeometryCommon : public RoadGeometry {
public:
    using RoadGeometry::RoadGeometry;
};

struct RectangularRoadGeometryData {
    double length = 0.0;     // the road covers 0 <= x <= length
    double halfWidth = 0.0;  // and -halfWidth <= y <= halfWidth
    GridAxis axisX;
    GridAxis axisY;
};

// One piece of a profile in the plane of its sampling axis and z.
struct RoadSegment {
    double start = 0.0;  // coordinate along the sampling axis
    double startZ = 0.0;
    double cosine = 0.0;  // unit direction in the (axis, z) plane
    double sine = 0.0;
    double length = 0.0;
};

// One grid cell a (i, j), b (i + 1, j), c (i + 1, j + 1), d (i, j + 1), tested as the two triangles
// (a, b, c) and (a, c, d): the surface passes through all four samples and meets its neighbours without
// steps (a parallelogram from a alone would miss vertex c of a twisted cell). The cell keeps only its
// vertices' indices: its edges are worked out from the points when a ray tests it, so that a road of
// millions of cells holds little more than its samples.
struct RoadQuad {
    RoadQuad() = default;
    RoadQuad(const std::vector<Vector3>* pts, std::uint64_t ia, std::uint64_t ib, std::uint64_t ic, std::uint64_t id)
        : points(pts), a(ia), b(ib), c(ic), d(id)
    {
    }

    const std::vector<Vector3>* points = nullptr;
    std::uint64_t a = 0, b = 0, c = 0, d = 0;
};

// One triangle of a faceted surface, with its box in the road's XY plane.
struct RoadTriangle {
    RoadTriangle() = default;
    RoadTriangle(const std::vector<Vector3>* points, std::uint64_t a, std::uint64_t b, std::uint64_t c);

    const std::vector<Vector3>* points = nullptr;
    std::uint64_t a = 0, b = 0, c = 0;
    Vector3 edge1, edge2, normal;  // normal = edge1 x edge2, not normalised
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
};

// The highest of a cell's four samples.
double QuadTop(const RoadQuad& cell);

template <int N>
struct DiscreteElement;
template <>
struct DiscreteElement<2> {
    using type = RoadSegment;
};
template <>
struct DiscreteElement<3> {
    using type = RoadTriangle;
};
template <>
struct DiscreteElement<4> {
    using type = RoadQuad;
};

// A road sampled into points and elements of N vertices.
template <int N>
struct DiscreteRoadData {
    std::vector<Vector3> points;
    std::vector<typename DiscreteElement<N>::type> elements;
};

// An inclusive rectangle of cells: rows ilo..ihi (first index), columns jlo..jhi.
struct CellRange {
    std::size_t ilo = 0, ihi = 0, jlo = 0, jhi = 0;
};

// The ray origin + t direction against the cells of the range (cell (i, j) at i * columns + j):
// true when a cell is met with t in [tMin, tMax] (within 1e-8); t is the smallest such parameter.
bool IntersectQuads(const CellRange& range, const std::vector<RoadQuad>& cells, std::size_t columns,
                    const Vector3& origin, const Vector3& direction, double tMin, double tMax, double& t);

// The ray against one cell's two triangles, accepting hits with t in [tMin, tMax] (within 1e-8); t is the
// nearer hit.
bool IntersectQuad(const RoadQuad& cell, const Vector3& origin, const Vector3& direction, double tMin, double tMax,
                   double& t);

// One parallelogram (triangle false) or triangle V + alpha e1 + beta e2 against the ray; t on a hit.
bool IntersectFacet(const Vector3& vertex, const Vector3& edge1, const Vector3& edge2, const Vector3& normal,
                    const Vector3& origin, const Vector3& direction, double tMin, double tMax, bool triangle,
                    double& t);

}  // namespace Mekvora::Road::Geometry
