#include "tire/road/RoadGeometry.h"

#include <algorithm>
#include <cmath>

namespace Mekvora::Road::Geometry {

double QuadTop(const RoadQuad& cell)
{
    const std::vector<Vector3>& p = *cell.points;
    const double za = p[cell.a].z, zb = p[cell.b].z, zc = p[cell.c].z, zd = p[cell.d].z;
    return std::max({za, zb, zc, zd});
}

RoadTriangle::RoadTriangle(const std::vector<Vector3>* pts, std::uint64_t ia, std::uint64_t ib, std::uint64_t ic)
    : points(pts), a(ia), b(ib), c(ic)
{
    const Vector3& p0 = (*pts)[ia];
    const Vector3& p1 = (*pts)[ib];
    const Vector3& p2 = (*pts)[ic];
    edge1 = p1 - p0;
    edge2 = p2 - p0;
    normal = cross(edge1, edge2);
    minX = std::min({p0.x, p1.x, p2.x});
    minY = std::min({p0.y, p1.y, p2.y});
    maxX = std::max({p0.x, p1.x, p2.x});
    maxY = std::max({p0.y, p1.y, p2.y});
}

bool IntersectFacet(const Vector3& vertex, const Vector3& e1, const Vector3& e2, const Vector3& n,
                    const Vector3& origin, const Vector3& direction, double tMin, double tMax, bool triangle, double& t)
{
    const double D = dot(e2, e2);
    const double E = dot(e1, e1);
    const double F = dot(e1, e2);
    const double G = D * E - F * F;  // |e1 x e2|^2
    // Degeneracy and parallelism are judged against the element's own size: a fixed threshold in m^4
    // would drop every cell of a fine road.
    if (!(G > kDegenerateSine2 * D * E))
        return false;
    const double m = dot(direction, n);
    if (std::abs(m) <= kRoadTolerance * std::sqrt(G * dot(direction, direction)))
        return false;
    const double hit = dot(vertex - origin, n) / m;
    if (!(hit >= tMin - kRoadTolerance && hit <= tMax + kRoadTolerance))
        return false;
    const Vector3 r = origin + hit * direction - vertex;
    const double p = dot(e1, r);
    const double q = dot(e2, r);
    const double alpha = (D * p - q * F) / G;
    const double beta = (q * E - p * F) / G;
    if (alpha < -kRoadTolerance || beta < -kRoadTolerance)
        return false;
    if (triangle ? alpha + beta > 1.0 + kRoadTolerance : (alpha > 1.0 + kRoadTolerance || beta > 1.0 + kRoadTolerance))
        return false;
    t = hit;
    return true;
}

bool IntersectQuad(const RoadQuad& cell, const Vector3& origin, const Vector3& direction, double tMin, double tMax,
                   double& t)
{
    const std::vector<Vector3>& p = *cell.points;
    const Vector3& vertex = p[cell.a];
    const Vector3 edge1 = p[cell.b] - vertex, edge2 = p[cell.d] - vertex, diagonal = p[cell.c] - vertex;
    bool found = false;
    double best = tMax, hit = 0.0;
    if (IntersectFacet(vertex, edge1, diagonal, cross(edge1, diagonal), origin, direction, tMin, tMax, true, hit)) {
        best = hit;
        found = true;
    }
    if (IntersectFacet(vertex, diagonal, edge2, cross(diagonal, edge2), origin, direction, tMin, best, true, hit) &&
        (!found || hit < best)) {
        best = hit;
        found = true;
    }
    if (found)
        t = best;
    return found;
}

bool IntersectQuads(const CellRange& range, const std::vector<RoadQuad>& cells, std::size_t columns,
                    const Vector3& origin, const Vector3& direction, double tMin, double tMax, double& t)
{
    bool found = false;
    double best = tMax;
    for (std::size_t i = range.ilo; i <= range.ihi; ++i) {
        for (std::size_t j = range.jlo; j <= range.jhi; ++j) {
            double hit = 0.0;
            // Every later hit must be nearer than the best so far: the nearest surface wins, not the
            // first cell in scan order.
            if (IntersectQuad(cells[i * columns + j], origin, direction, tMin, found ? best : tMax, hit) &&
                (!found || hit < best)) {
                best = hit;
                found = true;
            }
        }
    }
    if (found)
        t = best;
    return found;
}

}  // namespace Mekvora::Road::Geometry
