// The drawings of the soils as data: a mesh whose vertices follow the soil triangle under them, with a
// skirt down to a flat bottom for the rectangular soils. The draw object takes `worldPositions` and the
// index lists. The heights a drawing shows come from a snapshot the soil publishes at output steps, so
// the drawing never reads soil points while a run changes them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Vector3.h"
#include "geometry/ru/Faceting.h"
#include "platform/geomkernel/Common.h"
#include "platform/geomkernel/Topols.h"
#include "tire/road/GridAxis.h"
#include "tire/soil/SoilSurface.h"

namespace Mekvora::Soil::Visualization {

using Geometry::SoilSurfaceElement;
using Geometry::SoilSurfacePoint;

// The soil's point heights and frame as last published; shared by the soil object and its drawing.
class HeightSnapshot {
public:
    // Copies the current heights of the points and the frame.
    void Publish(const std::vector<std::shared_ptr<SoilSurfacePoint>>& points, const CoordinateFrame& frame);
    // The published heights and frame; false when nothing was published yet.
    bool Read(std::vector<double>& heights, CoordinateFrame& frame) const;

private:
    mutable std::mutex mutex_;
    std::vector<double> heights_;
    CoordinateFrame frame_;
    bool published_ = false;
};

struct VisualVertex {
    std::shared_ptr<SoilSurfaceElement> element;  // the soil triangle under the vertex; empty until bound
    std::array<double, 2> coords{};               // barycentric coordinates in it
    Vector3 position;                             // soil frame; the height follows the triangle
    std::array<std::uint32_t, 3> corners{};       // indexes of the triangle's points in the geometry
};

class Visualization {
public:
    Visualization(const CoordinateFrame* frame, double visualStep) : frame(frame), visualStep(visualStep) {}
    virtual ~Visualization() = default;

    // The vertex heights from their triangles (the published snapshot when there is one, else the
    // points themselves), then `worldPositions`. Unbound vertices keep their heights.
    void UpdateWorldPositions();
    // `worldPositions` of the vertices as they stand.
    void PlaceVertices();

    const CoordinateFrame* frame;  // not owned
    double visualStep;
    double baseHeight = 0.0;
    std::vector<VisualVertex> vertices;
    std::vector<std::uint64_t> triangleIndices;
    std::vector<Vector3> bottomPoints;
    std::vector<std::uint64_t> quadIndices;
    std::vector<Vector3> worldPositions;
    std::shared_ptr<HeightSnapshot> snapshot = std::make_shared<HeightSnapshot>();

protected:
    // Each bound vertex learns the indexes of its triangle's points in `points`.
    void IndexCorners(const std::vector<std::shared_ptr<SoilSurfacePoint>>& points);

private:
    std::vector<double> heights_;  // work copy of the snapshot
};

class RectangularSoil : public Visualization {
public:
    RectangularSoil(const CoordinateFrame* frame, double visualStep, double length, double width,
                    const Road::Geometry::GridAxis& geometryAxisX, const Road::Geometry::GridAxis& geometryAxisY);
    // The grid, its triangles, the skirt and bottom; always true.
    bool Build(const std::vector<std::shared_ptr<SoilSurfaceElement>>& elements,
               const std::vector<std::shared_ptr<SoilSurfacePoint>>& points);
    // The bytes Build takes for a rectangle at a drawing step, worked out without building anything.
    static double BuildBytes(double length, double width, double visualStep);

    double length;
    double halfWidth;
    Road::Geometry::GridAxis axisX, axisY;
    Road::Geometry::GridAxis geometryAxisX, geometryAxisY;
};

class SurfaceSoil : public Visualization {
public:
    SurfaceSoil(const CoordinateFrame* frame, double visualStep, const CoordinateFrame& placement,
                const RGK::Topols::Body& body);
    // Facets the body with the drawing step; false when the kernel gives no box or faceting.
    bool Build(const RGK::Common::Context& context);
    // Every mesh normal points up in the soil frame (by more than 1e-8).
    bool CheckNormals() const;
    // Ties each vertex to the soil triangle it lies in; always true.
    bool BindToGeometry(const std::vector<std::shared_ptr<SoilSurfacePoint>>& points,
                        const std::vector<std::shared_ptr<SoilSurfaceElement>>& elements);

    CoordinateFrame placement;
    RGK::Topols::Body body;
    ru::FacetedBody mesh;
};

}  // namespace Mekvora::Soil::Visualization
