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

// How far beyond a cell's box in x and y a hit that the cell test accepts may lie (m): the test's tolerances
// (1e-8 of the cell's edges, 1e-8 of the ray's parameter) and its rounding are far below it.
constexpr double kCellBoxMargin = 1e-6;

// The ray's stretch over t in [tLo, tHi] in x and y against the box [x0, x1] x [y0, y1]: false only where
// they are apart. inverse holds 1 / direction.x and 1 / direction.y (unused where the component is 0).
bool MeetsBox(const Vector3& origin, const Vector3& direction, const double (&inverse)[2], double tLo, double tHi,
              double x0, double x1, double y0, double y1)
{
    const double o[2] = {origin.x, origin.y}, d[2] = {direction.x, direction.y};
    const double lo[2] = {x0 - kCellBoxMargin, y0 - kCellBoxMargin}, hi[2] = {x1 + kCellBoxMargin, y1 + kCellBoxMargin};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0.0) {
            if (o[k] < lo[k] || o[k] > hi[k])
                return false;
            continue;
        }
        double a = (lo[k] - o[k]) * inverse[k], b = (hi[k] - o[k]) * inverse[k];
        if (a > b)
            std::swap(a, b);
        if (a > tLo)
            tLo = a;
        if (b < tHi)
            tHi = b;
        if (tLo > tHi)
            return false;
    }
    return true;
}

// IntersectQuads over the grid's cells. A cell whose box in x and y the ray's stretch misses cannot hold a hit
// and is passed over before its triangles are tried; the rest are tried in the same order, so that the
// answer is the one the test of every cell gives.
bool IntersectCells(const CellRange& range, const GridCells& cells, const Vector3& origin, const Vector3& direction,
                    double tMin, double tMax, double& t)
{
    const double inverse[2] = {direction.x != 0.0 ? 1.0 / direction.x : 0.0,
                               direction.y != 0.0 ? 1.0 / direction.y : 0.0};
    const double tLo = tMin - kRoadTolerance, tHi = tMax + kRoadTolerance;
    // The stretch's own box, widened by the margin: a cell whose box lies beside it is passed over at once.
    const double xLo = origin.x + tLo * direction.x, xHi = origin.x + tHi * direction.x;
    const double yLo = origin.y + tLo * direction.y, yHi = origin.y + tHi * direction.y;
    const double x0 = std::min(xLo, xHi) - kCellBoxMargin, x1 = std::max(xLo, xHi) + kCellBoxMargin;
    const double y0 = std::min(yLo, yHi) - kCellBoxMargin, y1 = std::max(yLo, yHi) + kCellBoxMargin;
    const std::vector<Vector3>& p = cells.points();
    const std::size_t stride = cells.columns() + 1;  // nodes a row
    bool found = false;
    double best = tMax;
    for (std::size_t i = range.ilo; i <= range.ihi; ++i) {
        // The box of the nodes (i, j) and (i + 1, j) on the cell's left, carried over from the cell before.
        const Vector3* low = p.data() + i * stride + range.jlo;
        const Vector3* high = low + stride;
        double leftX0 = std::min(low->x, high->x), leftX1 = std::max(low->x, high->x);
        double leftY0 = std::min(low->y, high->y), leftY1 = std::max(low->y, high->y);
        for (std::size_t j = range.jlo; j <= range.jhi; ++j) {
            ++low;
            ++high;
            const double rightX0 = std::min(low->x, high->x), rightX1 = std::max(low->x, high->x);
            const double rightY0 = std::min(low->y, high->y), rightY1 = std::max(low->y, high->y);
            const double cx0 = std::min(leftX0, rightX0), cx1 = std::max(leftX1, rightX1);
            const double cy0 = std::min(leftY0, rightY0), cy1 = std::max(leftY1, rightY1);
            leftX0 = rightX0;
            leftX1 = rightX1;
            leftY0 = rightY0;
            leftY1 = rightY1;
            if (cx1 < x0 || cx0 > x1 || cy1 < y0 || cy0 > y1 ||
                !MeetsBox(origin, direction, inverse, tLo, tHi, cx0, cx1, cy0, cy1))
                continue;
            const RoadQuad cell = cells.At(i, j);
            double hit = 0.0;
            // Every later hit must be nearer than the best so far: the nearest surface wins, not the first
            // cell in scan order.
            if (IntersectQuad(cell, origin, direction, tMin, found ? best : tMax, hit) && (!found || hit < best)) {
                best = hit;
                found = true;
            }
        }
    }
    if (found)
        t = best;
    return found;
}

}  // namespace

NodeHeights::NodeHeights(const std::vector<Vector3>* points, std::size_t rows, std::size_t columns)
    : points_(points), rows_(rows), columns_(columns)
{
    if (rows == 0 || columns == 0)
        return;
    const std::size_t blockRows = (rows + kBlock - 1) / kBlock, blockColumns = (columns + kBlock - 1) / kBlock;
    std::vector<double> maxima(blockRows * blockColumns, -std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < rows; ++i) {
        const Vector3* row = points->data() + i * columns;
        double* out = maxima.data() + (i / kBlock) * blockColumns;
        for (std::size_t j = 0; j < columns; ++j)
            out[j / kBlock] = std::max(out[j / kBlock], row[j].z);
    }
    blocks_ = RangeMaxTable2D(blockRows, blockColumns, std::move(maxima));
}

double NodeHeights::Scan(std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) const
{
    double best = -std::numeric_limits<double>::infinity();
    for (std::size_t i = i0; i <= i1; ++i) {
        const Vector3* row = points_->data() + i * columns_;
        for (std::size_t j = j0; j <= j1; ++j)
            best = std::max(best, row[j].z);
    }
    return best;
}

double NodeHeights::Max(std::size_t ilo, std::size_t ihi, std::size_t jlo, std::size_t jhi) const
{
    // The blocks held whole: rows i0 .. i1 - 1 and columns j0 .. j1 - 1 of blocks bi0 .. bi1 - 1 and bj0 .. bj1 - 1.
    // The short blocks at the grid's far ends are whole where the rectangle reaches those ends, so that a
    // rectangle over the whole grid reads the blocks alone.
    const std::size_t bi0 = (ilo + kBlock - 1) / kBlock, bj0 = (jlo + kBlock - 1) / kBlock;
    const std::size_t bi1 = ihi + 1 == rows_ ? blocks_.rows() : (ihi + 1) / kBlock;
    const std::size_t bj1 = jhi + 1 == columns_ ? blocks_.columns() : (jhi + 1) / kBlock;
    if (bi0 >= bi1 || bj0 >= bj1)
        return Scan(ilo, ihi, jlo, jhi);
    double best = blocks_.Max(bi0, bi1 - 1, bj0, bj1 - 1);
    const std::size_t i0 = bi0 * kBlock, j0 = bj0 * kBlock;
    const std::size_t i1 = std::min(bi1 * kBlock, rows_), j1 = std::min(bj1 * kBlock, columns_);
    if (ilo < i0)
        best = std::max(best, Scan(ilo, i0 - 1, jlo, jhi));
    if (i1 <= ihi)
        best = std::max(best, Scan(i1, ihi, jlo, jhi));
    if (jlo < j0)
        best = std::max(best, Scan(i0, i1 - 1, jlo, j0 - 1));
    if (j1 <= jhi)
        best = std::max(best, Scan(i0, i1 - 1, j1, jhi));
    return best;
}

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
    // The samples and the table of their blocks' maxima; the cells hold nothing of their own.
    const double block = static_cast<double>(NodeHeights::kBlock * NodeHeights::kBlock);
    const double grid = (nu + 1) * (nv + 1) * (sizeof(Vector3) + sizeof(double) * pyramid * pyramid / block);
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
    heights = NodeHeights();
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

    // A cell's height is the largest of its four corners', so the greatest over a rectangle of cells is the
    // greatest over the nodes of their corners: the heights are the nodes'.
    elements = GridCells(&points, nu, nv);
    heights = NodeHeights(&points, nu + 1, nv + 1);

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
    // A vertical ray needs one mapping: the library's is the dearest step of the query. A slanted one maps both
    // its ends in one call, which finds the contact point and its data set once.
    if (xB == xA && yB == yA) {
        if (!crgEvalxy2uv(contactPointId, xA, yA, &uA, &vA))
            return false;
        uB = uA;
        vB = vA;
    } else if (!crgEvalxy2uvPair(contactPointId, xA, yA, xB, yB, &uA, &vA, &uB, &vB)) {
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
    if (zEnd - kRoadTolerance > heights.Max(range.ilo, range.ihi + 1, range.jlo, range.jhi + 1))
        return false;
    return IntersectCells(range, elements, origin, direction, tMin, tMax, t);
}

}  // namespace Mekvora::Road::Geometry
