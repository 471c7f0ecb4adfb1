// The discrete surfaces of the soils: the points (each carrying its own soil state) and triangles of
// a plane, micro-profile or surface soil, built when the soil object is verified. Everything is in the
// soil's frame: X along the length from 0, Y across from -halfWidth to +halfWidth, Z up.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/Vector3.h"
#include "platform/geomkernel/Common.h"
#include "platform/geomkernel/Topols.h"
#include "tire/road/GridAxis.h"
#include "tire/soil/CellIndex.h"
#include "tire/soil/SoilSurface.h"

namespace Mekvora::Soil::Geometry {

using PointPtr = std::shared_ptr<SoilSurfacePoint>;
using ElementPtr = std::shared_ptr<SoilSurfaceElement>;

struct DiscreteSoilData {
    DiscreteSoilData();

    std::vector<PointPtr> points;      // build order
    std::vector<ElementPtr> elements;  // build order
    // Every triangle under each of its three vertices.
    std::unordered_multimap<PointPtr, ElementPtr> elementsOfPoint;

    // Appends the triangle a, b, c (in this vertex order) and enters it under its vertices.
    void AddElement(const PointPtr& a, const PointPtr& b, const PointPtr& c);
    // A point at p, initial and current, every other field zero.
    static PointPtr MakePoint(const Vector3& p);
};

class SoilGeometry : public DiscreteSoilData {
public:
    SoilGeometry(const CoordinateFrame* soilFrame, double step) : frame(soilFrame), gridStep(step) {}
    virtual ~SoilGeometry() = default;

    // The undisturbed height at (x, y), from the triangle under it; none outside the surface.
    virtual std::optional<double> InitialHeightAt(double x, double y) const = 0;

    const CoordinateFrame* frame;  // not owned: the soil's base node frame
    double gridStep;               // wanted point spacing, m
    // True while every point and triangle stands as the build made it: cleared by whatever hands the points to a
    // run (fixation, binding, a restored frame, a release).
    bool asBuilt = true;
};

template <class G>
class SoilGeometryCommon : public SoilGeometry {
public:
    using SoilGeometry::SoilGeometry;
};

struct RectangularSoilGeometryData {
    double length = 0.0;
    double halfWidth = 0.0;
    Road::Geometry::GridAxis axisX;  // [0, length]
    Road::Geometry::GridAxis axisY;  // [-halfWidth, halfWidth]

    // The middle of the rectangle's centre line, model coordinates.
    Vector3 BoundingCenter(const CoordinateFrame& frame) const;
};

// The grid of a rectangle, point (i, j) at points[i (ny + 1) + j], the cell (i, j) split along the
// diagonal of a checkerboard into elements[2 (i ny + j)] and the next one.
class RectangularSoilGeometry {
public:
    // The points and triangles of the grid; height(i, j, x, y) gives each point's height or none.
    static bool BuildGrid(DiscreteSoilData& data, RectangularSoilGeometryData& rect, double step,
                          const std::function<std::optional<double>(double, double)>& height);
    static std::optional<double> HeightAt(const DiscreteSoilData& data, const RectangularSoilGeometryData& rect,
                                          double x, double y);
    // The bytes BuildGrid takes for a rectangle at a step (points, triangles and the index of the triangles
    // under each point), worked out without building anything; infinite for sizes no memory holds.
    static double BuildBytes(double length, double width, double step);
};

class PlaneSoil : public SoilGeometryCommon<PlaneSoil>, public RectangularSoilGeometryData {
public:
    PlaneSoil(const CoordinateFrame* frame, double step, double length, double width);
    bool Build();
    double BoundingRadius() const;
    Vector3 BoundingCenter() const { return RectangularSoilGeometryData::BoundingCenter(*frame); }
    std::optional<double> InitialHeightAt(double x, double y) const override;
};

class MicroProfileSoil : public SoilGeometryCommon<MicroProfileSoil>, public RectangularSoilGeometryData {
public:
    using Profile = std::function<std::optional<double>(double, double)>;
    MicroProfileSoil(const CoordinateFrame* frame, double step, double length, double width, Profile profile);
    // False when the profile has no height at some grid point (the points made so far stay).
    bool Build();
    double BoundingRadius() const;
    Vector3 BoundingCenter() const { return RectangularSoilGeometryData::BoundingCenter(*frame); }
    std::optional<double> InitialHeightAt(double x, double y) const override;

    Profile profile;
    double maxHeight = -std::numeric_limits<double>::infinity();
    double minHeight = std::numeric_limits<double>::infinity();
};

class SurfaceSoil : public SoilGeometryCommon<SurfaceSoil> {
public:
    SurfaceSoil(const CoordinateFrame* frame, double step, const CoordinateFrame& placement,
                const RGK::Topols::Body& body);
    // Facets the body (its own copy) with the grid step as the side length; false when the kernel
    // gives no box or no faceting. Touches nothing but this object.
    bool Build(const RGK::Common::Context& context);
    double BoundingRadius() const { return boundingRadius; }
    Vector3 BoundingCenter() const { return placement.toGlobal(boundingCenter); }
    std::optional<double> InitialHeightAt(double x, double y) const override;

    CoordinateFrame placement;  // the body's frame in the model
    // The soil frame as it stood when the geometry was made: the build (on another thread) reads this
    // copy, never the node's live frame.
    CoordinateFrame frameAtConstruction;
    RGK::Topols::Body body;
    Vector3 boundingCenter;  // body coordinates
    double boundingRadius = 0.0;
    std::vector<Vector3> initialPositions;  // of points, for the cell index
    PointCellIndex pointIndex;
};

}  // namespace Mekvora::Soil::Geometry
