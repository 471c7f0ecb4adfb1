// The OpenCRG road: the surface of an OpenCRG data set sampled once on the data set's own (u, v) grid
// into cells in the road frame and searched like a grid micro-profile; a coarser sampling, chosen by
// the drawing quality, fills the drawing mesh. The queries turn (x, y) into (u, v) through the
// library's contact point, which exists only while the model is fixed for a run.
// The road keeps its samples and little else: a cell's corners follow from its row and column, and the
// heights are read from the samples, so that a road of millions of cells holds little more than its samples
// (about 25 bytes a cell).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tire/road/Road.h"
#include "tire/road/RoadGeometry.h"

namespace Mekvora::Road::Geometry {

// The cells of a grid of (rows + 1) x (columns + 1) points, u-major: cell k = i * columns + j has the corners
// a = i * (columns + 1) + j, b = a + columns + 1, c = b + 1, d = a + 1. Each is worked out when asked.
class GridCells {
public:
    GridCells() = default;
    GridCells(const std::vector<Vector3>* points, std::size_t rows, std::size_t columns)
        : points_(points), rows_(rows), columns_(columns)
    {
    }
    std::size_t size() const { return rows_ * columns_; }
    bool empty() const { return size() == 0; }
    RoadQuad operator[](std::size_t k) const
    {
        const std::uint64_t a = k / columns_ * (columns_ + 1) + k % columns_;
        return RoadQuad(points_, a, a + columns_ + 1, a + columns_ + 2, a + 1);
    }
    // The cell of row i and column j.
    RoadQuad At(std::size_t i, std::size_t j) const
    {
        const std::uint64_t a = i * (columns_ + 1) + j;
        return RoadQuad(points_, a, a + columns_ + 1, a + columns_ + 2, a + 1);
    }
    void clear() { rows_ = columns_ = 0; }
    // The grid's points; a row of cells has columns() + 1 points a row.
    const std::vector<Vector3>& points() const { return *points_; }
    std::size_t columns() const { return columns_; }

private:
    const std::vector<Vector3>* points_ = nullptr;
    std::size_t rows_ = 0, columns_ = 0;
};

// The greatest height over rectangles of the grid's nodes, read from the nodes' own samples: a table keeps only
// the maxima of blocks of kBlock x kBlock nodes (and their range-maximum pyramid), and a rectangle is answered
// from the blocks it holds whole and the nodes around them. A cell's height is the largest of its corners', so
// the cells of rows ilo..ihi and columns jlo..jhi reach up to Max(ilo, ihi + 1, jlo, jhi + 1).
class NodeHeights {
public:
    static constexpr std::size_t kBlock = 8;

    NodeHeights() = default;
    // The nodes row-major: node (i, j) is points[i * columns + j].
    NodeHeights(const std::vector<Vector3>* points, std::size_t rows, std::size_t columns);
    // The largest height of nodes ilo..ihi by jlo..jhi (inclusive; ilo <= ihi < rows, jlo <= jhi < columns).
    double Max(std::size_t ilo, std::size_t ihi, std::size_t jlo, std::size_t jhi) const;
    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return columns_; }
    // Bytes held besides the samples.
    std::size_t bytes() const { return sizeof(*this) + blocks_.bytes(); }

private:
    double Scan(std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) const;

    const std::vector<Vector3>* points_ = nullptr;
    std::size_t rows_ = 0, columns_ = 0;
    RangeMaxTable2D blocks_;
};

class OpenCRG : public RoadGeometryCommon<OpenCRG> {
public:
    OpenCRG(const CoordinateFrame* frame, int dataSetId, Visualization::VisualizationData* drawing, double quality);
    // The cells and the heights read the road's own points: a copy would read another's.
    OpenCRG(const OpenCRG&) = delete;
    OpenCRG& operator=(const OpenCRG&) = delete;

    // Samples the data set; false when a range, the increments, the contact point or a sample fails.
    bool Build();
    // The bytes Build takes for the data set's grid and the drawing of this quality (infinite when the data
    // set gives no grid).
    static double BuildBytes(int dataSetId, double quality);

    double BoundingRadius() const { return boundingRadius; }
    Vector3 BoundingCenter() const { return frame->toGlobal(center); }
    // False while no contact point is live (between runs): a released data set is never asked.
    bool IntersectRay(const Vector3& origin, const Vector3& direction, double tMin, double tMax, double& t) const;

    // The data set and contact point of a run (Fixation); Detach forgets them (ReleaseFixation).
    void Attach(int dataSet, int contactPoint);
    void Detach();

    // Where the last build found no point of the road: the library's reason and the (u, v) it was asked at;
    // empty after a build that sampled every point.
    std::string sampleFault;

    std::vector<Vector3> points;  // one per grid node, u-major
    GridCells elements;           // one per grid cell, u-major

    int dataSetId;
    int contactPointId = -1;
    GridAxis axisU, axisV;
    Vector3 center;
    double boundingRadius = 0.0;
    // The greatest height over a rectangle of nodes, (nu + 1) x (nv + 1).
    NodeHeights heights;
    Visualization::VisualizationData* drawing;
    double quality;
};

}  // namespace Mekvora::Road::Geometry
