#include "tire/road/OpenCRG.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "platform/opencrg/OpenCrg.h"

namespace Mekvora::Road::Geometry {

namespace {

// A sample of the data set at (u, v) into p; false when the library refuses it or gives no number, with the
// reason and the place in fault.
bool Sample(int contactPoint, double u, double v, Vector3& p, std::string& fault)
{
    const bool given = crgEvaluv2xy(contactPoint, u, v, &p.x, &p.y) && crgEvaluv2z(contactPoint, u, v, &p.z);
    if (given && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
        return true;
    char place[96];
    std::snprintf(place, sizeof place, "u = %.9g, v = %.9g", u, v);
    fault = (given || crgLastError().empty() ? std::string("no finite point") : crgLastError()) + " (" + place + ")";
    return false;
}

}  // namespace

OpenCRG::OpenCRG(const CoordinateFrame* roadFrame, int dataSet, Visualization::VisualizationData* drawingData,
                 double drawingQuality)
    : RoadGeometryCommon<OpenCRG>(roadFrame), dataSetId(dataSet), drawing(drawingData), quality(drawingQuality)
{
}

double OpenCRG::BuildBytes(int dataSetId, double quality)
{
    double uMin = 0, uMax = 0, vMin = 0, vMax = 0, du = 0, dv = 0;
    if (!crgDataSetGetURange(dataSetId, &uMin, &uMax) || !crgDataSetGetVRange(dataSetId, &vMin, &vMax) ||
        !crgDataSetGetIncrements(dataSetId, &du, &dv) || !(du > 0) || !(dv > 0))
        return std::numeric_limits<double>::infinity();
    // Counts in doubles: no range overflows them.
    const double nu = std::floor((uMax - uMin) / du) + 1, nv = std::floor((vMax - vMin) / dv) + 1;
    const double f = (1.0 - quality) * 10.0 + quality;
    const double mu = std::floor((uMax - uMin) / (f * du)) + 1, mv = std::floor((vMax - vMin) / (f * dv)) + 1;
    const double pyramid = static_cast<double>(RangeMaxTable2D::kBlock) / (RangeMaxTable2D::kBlock - 1);
    const double grid = (nu + 1) * (nv + 1) * sizeof(Vector3) +
                        nu * nv * (sizeof(RoadQuad) + sizeof(double) + sizeof(double) * pyramid * pyramid);
    const double drawing = (mu + 1) * (mv + 1) * sizeof(Vector3) + 4 * mu * mv * sizeof(std::uint64_t);
    return grid + drawing;
}

bool OpenCRG::Build()
{
    double uMin = 0, uMax = 0, vMin = 0, vMax = 0, du = 0, dv = 0;
    if (!crgDataSetGetURange(dataSetId, &uMin, &uMax) || !crgDataSetGetVRange(dataSetId, &vMin, &vMax) ||
        !crgDataSetGetIncrements(dataSetId, &du, &dv))
        return false;
    // A grid needs a range and a positive step on each axis.
    if (!(uMax > uMin) || !(vMax > vMin) || !(du > 0.0) || !(dv > 0.0) || !std::isfinite(uMax - uMin) ||
        !std::isfinite(vMax - vMin))
        return false;
    sampleFault.clear();
    const int contactPoint = crgContactPointCreate(dataSetId);
    if (contactPoint == -1)
        return false;
    axisU = makeGridAxis(uMin, uMax, du);
    axisV = makeGridAxis(vMin, vMax, dv);
    const std::uint64_t nu = axisU.count, nv = axisV.count;
    points.clear();
    elements.clear();
    points.reserve((nu + 1) * (nv + 1));
    Vector3 low{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                std::numeric_limits<double>::infinity()};
    Vector3 high = -low;
    for (std::uint64_t i = 0; i <= nu; ++i) {
        const double u = static_cast<double>(i) * axisU.step + uMin;
        for (std::uint64_t j = 0; j <= nv; ++j) {
            const double v = static_cast<double>(j) * axisV.step + vMin;
            Vector3 p;
            if (!Sample(contactPoint, u, v, p, sampleFault))
                return false;
            for (std::uint8_t k = 0; k < 3; ++k) {
                if (p.element(k) < low.element(k) - kRoadTolerance || std::isinf(low.element(k)))
                    low.element(k) = p.element(k);
                if (p.element(k) > high.element(k) + kRoadTolerance || std::isinf(high.element(k)))
                    high.element(k) = p.element(k);
            }
            points.push_back(p);
        }
    }
    center = (low + high) * 0.5;
    boundingRadius = 0.5 * length(high - low);

    std::vector<double> tops;
    tops.reserve(nu * nv);
    elements.reserve(nu * nv);
    for (std::uint64_t i = 0; i < nu; ++i)
        for (std::uint64_t j = 0; j < nv; ++j) {
            const std::uint64_t a = i * (nv + 1) + j;
            elements.emplace_back(&points, a, a + nv + 1, a + nv + 2, a + 1);
            tops.push_back(QuadTop(elements.back()));
        }
    heights = RangeMaxTable2D(nu, nv, std::move(tops));

    if (drawing) {
        const double f = (1.0 - quality) * 10.0 + quality;
        const GridAxis du2 = makeGridAxis(uMin, uMax, f * du);
        const GridAxis dv2 = makeGridAxis(vMin, vMax, f * dv);
        const std::uint64_t mu = du2.count, mv = dv2.count;
        drawing->points.clear();
        drawing->indices.clear();
        drawing->points.reserve((mu + 1) * (mv + 1));
        for (std::uint64_t i = 0; i <= mu; ++i)
            for (std::uint64_t j = 0; j <= mv; ++j) {
                Vector3 p;
                if (!Sample(contactPoint, static_cast<double>(i) * du2.step + uMin,
                            static_cast<double>(j) * dv2.step + vMin, p, sampleFault))
                    return false;
                drawing->points.push_back(p);
            }
        drawing->indices.reserve(4 * mu * mv);
        for (std::uint64_t i = 0; i < mu; ++i)
            for (std::uint64_t j = 0; j < mv; ++j) {
                const std::uint64_t a = i * (mv + 1) + j;
                drawing->indices.insert(drawing->indices.end(), {a, a + mv + 1, a + mv + 2, a + 1});
            }
    }
    return true;
}

void OpenCRG::Attach(int dataSet, int contactPoint)
{
    dataSetId = dataSet;
    contactPointId = contactPoint;
}

void OpenCRG::Detach() { contactPointId = -1; }

bool OpenCRG::IntersectRay(const Vector3& origin, const Vector3& direction, double tMin, double tMax, double& t) const
{
    if (direction.z >= -kRoadTolerance || contactPointId < 0 || elements.empty())
        return false;
    double uA = 0, vA = 0, uB = 0, vB = 0;
    const double xA = origin.x + tMin * direction.x, yA = origin.y + tMin * direction.y;
    const double xB = origin.x + tMax * direction.x, yB = origin.y + tMax * direction.y;
    if (!crgEvalxy2uv(contactPointId, xA, yA, &uA, &vA))
        return false;
    // A vertical ray needs one mapping: the library's is the dearest step of the query.
    if (xB == xA && yB == yA) {
        uB = uA;
        vB = vA;
    } else if (!crgEvalxy2uv(contactPointId, xB, yB, &uB, &vB)) {
        return false;
    }
    // Far outside the data or not a number, (u, v) is clamped to the border cells before it becomes an
    // index.
    const std::size_t i0 = CellOfCoordinate(axisU, uA), i1 = CellOfCoordinate(axisU, uB);
    const std::size_t j0 = CellOfCoordinate(axisV, vA), j1 = CellOfCoordinate(axisV, vB);
    // The cells have straight sides between the samples, while on a curved reference line the file's points
    // of one v lie on an arc: a point that (u, v) puts in one cell may lie in the sampled cell beside it. The
    // cells around the rectangle are searched too.
    const CellRange range{std::min(i0, i1) - (std::min(i0, i1) > 0 ? 1 : 0),
                          std::min<std::size_t>(std::max(i0, i1) + 1, axisU.count - 1),
                          std::min(j0, j1) - (std::min(j0, j1) > 0 ? 1 : 0),
                          std::min<std::size_t>(std::max(j0, j1) + 1, axisV.count - 1)};
    const double zEnd = origin.z + tMax * direction.z;
    if (zEnd - kRoadTolerance > heights.Max(range.ilo, range.ihi, range.jlo, range.jhi))
        return false;
    return IntersectQuads(range, elements, axisV.count, origin, direction, tMin, tMax, t);
}

}  // namespace Mekvora::Road::Geometry
