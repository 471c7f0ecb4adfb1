// The base of every contact topology (bodies, discrete elements, faces, edges, vertices, points): its kind, its
// placement in space, the coarse bounding shape the broad phase tests, and its exact geometry, owning body and
// child topologies. Topologies live in shared pointers and refer upwards through weak ones.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Vector3.h"

namespace Mekvora::Contact::Geometry {
class ContactGeometry;
}

namespace Mekvora::Contact::Topology {

class ContactTopology;
using TopologyPtr = std::shared_ptr<ContactTopology>;
using GeometryPtr = std::shared_ptr<Geometry::ContactGeometry>;

// Topology kind codes; they key the topology-pair dispatch.
namespace TopologyKind {
inline constexpr std::uint64_t Body = 0;
inline constexpr std::uint64_t Sphere = 1;
inline constexpr std::uint64_t SphereLine = 2;
inline constexpr std::uint64_t SuperEllipsoid = 3;
inline constexpr std::uint64_t Face = 4;
inline constexpr std::uint64_t Edge = 5;
inline constexpr std::uint64_t Vertex = 6;
inline constexpr std::uint64_t Point = 7;
}  // namespace TopologyKind

// The coarse geometry of a topology for the broad phase.
struct BoundingShape {
    // Shape kinds.
    static constexpr std::int32_t PointShape = 0;
    static constexpr std::int32_t SphereShape = 1;
    static constexpr std::int32_t SphereLineShape = 2;
    static constexpr std::int32_t BoxShape = 3;

    // Builds the shape of a live topology in the axes of its body: 0 a point at the centre; 1 a sphere of radius
    // |values| / 2 about the placement's origin; 2 a sphere-line along axis order[2] of length values[order[2]]
    // and radius sqrt(values[order[0]]^2 + values[order[1]]^2) / 2; 3 a box at the centre with extents values;
    // any other kind a record without geometry.
    static std::unique_ptr<BoundingShape> Create(std::int32_t kind, const Vector3& values,
                                                 const std::array<int, 3>& order, const Vector3& centre,
                                                 const TopologyPtr& topology);

    std::int32_t kind = PointShape;
    std::weak_ptr<ContactTopology> topology;
    GeometryPtr geometry;
    const Vector3* centre = nullptr;  // the topology's boundingCenter
    std::shared_ptr<const CoordinateFrame> placement;
};

class ContactTopology : public std::enable_shared_from_this<ContactTopology> {
public:
    explicit ContactTopology(std::uint64_t kind);
    virtual ~ContactTopology();
    ContactTopology(const ContactTopology&) = delete;
    ContactTopology& operator=(const ContactTopology&) = delete;

    // Rebuilds the exact geometry and the bounding shape from the topology's source; nothing in the base.
    virtual void Update();
    // The exact contact geometry; empty for bodies.
    virtual GeometryPtr Geometry() const = 0;
    // The exact contact geometry without taking a reference to it (see ContactPair::CurrentGeometryOf).
    virtual const GeometryPtr::element_type* GeometryAddress() const { return Geometry().get(); }
    // The owning body topology; bodies, discrete elements and points answer themselves. Throws std::bad_weak_ptr
    // when an answer of itself is needed and the topology is not held by a shared pointer.
    virtual TopologyPtr Body() = 0;
    virtual std::vector<TopologyPtr> SubTopologies() = 0;

    std::uint64_t Kind() const { return kind; }
    // The position of this topology in the process's sequence of created topologies. Contact domains order and
    // key their couples by it, so a run lists its pairs in the same order in every process.
    std::uint64_t CreationIndex() const { return creationIndex; }

    // Copies a frame into this topology's placement (in place: geometries sharing it see the change).
    void SetPlacement(const CoordinateFrame& frame)
    {
        if (&frame != placement.get()) {
            *placement = frame;
        }
    }
    const CoordinateFrame& Placement() const { return *placement; }

    // The placement of the body that owns this topology (its own for bodies, discrete elements and points).
    // Throws std::bad_weak_ptr when the topology is not held by a shared pointer.
    CoordinateFrame& BodyPlacement() { return *SharedBodyPlacement(); }
    // The same, shared: geometries keep it so that it outlives the body topology.
    std::shared_ptr<CoordinateFrame> SharedBodyPlacement();

    std::unique_ptr<BoundingShape> boundingNode;
    Vector3 boundingCenter;  // body coordinates
    Vector3 boundingSize;

protected:
    const std::uint64_t kind;
    const std::uint64_t creationIndex;

private:
    std::shared_ptr<CoordinateFrame> placement;
};

// The local coordinates of a global point p in a frame: Mᵀ (p - o).
Vector3 TransformPoint(const Vector3& p, const CoordinateFrame& frame);

// A force and its moment about the wrench's reference point.
struct Wrench {
    Vector3 force;
    Vector3 moment;

    // The same force system about B instead of A: moment += (A - B) x force. out may be w itself.
    static void ShiftPoint(const Wrench& w, const Vector3& a, const Vector3& b, Wrench& out);
};

}  // namespace Mekvora::Contact::Topology
