#include "tire/road/SurfaceRoad.h"
#include <utility>

#include <algorithm>

#include "geometry/ru/Faceting.h"

namespace Mekvora::Road::Geometry {

SurfaceRoad::SurfaceRoad(const CoordinateFrame* roadFrame, const CoordinateFrame& bodyPlacement,
                         const RGK::Topols::Body& surfaceBody)
    : RoadGeometryCommon<SurfaceRoad>(roadFrame), placement(bodyPlacement), body(surfaceBody),
      index(points, elements, axisX, axisY)
{
}

bool SurfaceRoad::Build(const RGK::Common::Context& context)
{
    ru::FacetedBody mesh;
    if (ru::facet_body(context, body, 0.0, mesh) != RGK::Common::Success)
        return false;
    boundingCenter = mesh.center;
    boundingRadius = mesh.diagonal / 2.0;
    // Body coordinates -> model (placement) -> road frame.
    const Matrix3 toRoad = frame->axes.transposed();
    points.clear();
    points.reserve(mesh.points.size());
    for (const Vector3& v : mesh.points)
        points.push_back(toRoad * (placement.toGlobal(v) - frame->origin));
    elements.clear();
    elements.reserve(mesh.triangles.size());
    for (const auto& t : mesh.triangles)
        elements.emplace_back(&points, t[0], t[1], t[2]);
    cornerNormals = std::move(mesh.cornerNormals);
    return IndexTriangles();
}

bool SurfaceRoad::IndexTriangles()
{
    if (!index.Build())
        return false;
    // A cell without triangles counts as 0 m high, as the empty cells of the index do.
    std::vector<double> tops(axisX.count * axisY.count, 0.0);
    for (const auto& [key, top] : index.cellTopHeight)
        tops[key] = top;
    heights = RangeMaxTable2D(axisX.count, axisY.count, std::move(tops));
    return true;
}

bool SurfaceRoad::CheckNormals() const
{
    const Matrix3 toRoad = frame->axes.transposed() * placement.axes;
    for (const auto& corners : cornerNormals)
        for (const Vector3& n : corners)
            if (!((toRoad * n).z > kRoadTolerance))
                return false;
    return true;
}

bool SurfaceRoad::IntersectRay(const Vector3& origin, const Vector3& direction, double tMin, double tMax,
                               double& t) const
{
    if (direction.z >= -kRoadTolerance || elements.empty() || heights.rows() == 0)
        return false;
    const Soil::Geometry::Point2 p0{origin.x + tMin * direction.x, origin.y + tMin * direction.y};
    const Soil::Geometry::Point2 p1{origin.x + tMax * direction.x, origin.y + tMax * direction.y};
    const Soil::Geometry::CellRect cells = index.SegmentCells(p0, p1);
    const CellRange range{cells.lowA, cells.highA, cells.lowB, cells.highB};
    const double zEnd = origin.z + tMax * direction.z;
    if (zEnd - kRoadTolerance > heights.Max(range.ilo, range.ihi, range.jlo, range.jhi))
        return false;
    return IntersectCells(range, origin, direction, tMin, tMax, zEnd, t);
}

bool SurfaceRoad::IntersectCells(const CellRange& range, const Vector3& origin, const Vector3& direction, double tMin,
                                 double tMax, double zEnd, double& t) const
{
    bool found = false;
    double best = tMax;
    for (std::size_t a = range.ilo; a <= range.ihi; ++a) {
        for (std::size_t b = range.jlo; b <= range.jhi; ++b) {
            const std::uint64_t key = index.Key(a, b);
            if (index.cellTop[key] < zEnd - kRoadTolerance)
                continue;
            for (std::uint32_t e = index.cellStart[key]; e < index.cellStart[key + 1]; ++e) {
                const RoadTriangle& tri = elements[index.cellList[e]];
                double hit = 0.0;
                if (IntersectFacet(points[tri.a], tri.edge1, tri.edge2, tri.normal, origin, direction, tMin,
                                   found ? best : tMax, true, hit) &&
                    (!found || hit < best)) {
                    best = hit;
                    found = true;
                }
            }
        }
    }
    if (found)
        t = best;
    return found;
}

}  // namespace Mekvora::Road::Geometry
