// The face topology of a kernel body: its edges in loop order, its vertices, its surface geometry, and the test
// whether a parameter pair of the surface lies on the (possibly trimmed) face.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "contact/geometry/ContactGeometry.h"
#include "contact/topology/ContactEdge.h"
#include "contact/topology/ContactTopology.h"
#include "contact/topology/ContactVertex.h"
#include "platform/geomkernel/FaceClassifier.h"
#include "platform/geomkernel/Topols.h"

namespace Mekvora::Contact::Topology {

class ContactRGKBody;

class ContactFace : public ContactTopology {
public:
    // Containment modes.
    static constexpr std::int32_t KernelDecides = 0;
    static constexpr std::int32_t RangeDecides = 1;
    static constexpr std::int32_t Everywhere = 2;

    explicit ContactFace(std::weak_ptr<ContactTopology> owner)
        : ContactTopology(TopologyKind::Face), owner(std::move(owner))
    {
    }

    // The face of the body for a kernel face: its edges (made or reused through the body's edge map), its
    // vertices ordered by their index in the kernel body, its surface and its bounding box. Empty on failure.
    static std::shared_ptr<ContactFace> Create(const std::shared_ptr<ContactRGKBody>& body,
                                               const RGK::Topols::Face& face);

    GeometryPtr Geometry() const override { return geometry; }
    const GeometryPtr::element_type* GeometryAddress() const override { return geometry.get(); }
    // The owning body while it lives, else the face itself.
    TopologyPtr Body() override;
    std::vector<TopologyPtr> SubTopologies() override { return {edges.begin(), edges.end()}; }

    // Mode 2: always; mode 1: the surface's range test; mode 0: the kernel's point-in-face test of the surface
    // point (false when the owning body is gone); other modes: false.
    // The tolerance of mode 0: the largest side of the face's bounding box times "distance_tolerance".
    bool ContainsParameters(double u, double v) const;
    double ContainmentTolerance() const;
    // The edges whose curve holds the global point, in edge order; else the nearest edge (the first of nearly
    // equal ones); with no edges one empty pointer.
    std::vector<std::shared_ptr<ContactEdge>> BoundaryEdgesAt(const Vector3& global);

    std::vector<std::shared_ptr<ContactEdge>> edges;
    std::vector<std::shared_ptr<ContactVertex>> vertices;
    std::shared_ptr<Geometry::GeneralizedSurface> geometry;
    std::weak_ptr<ContactTopology> owner;
    std::int32_t containmentMode = KernelDecides;
    // The kernel's point-in-face test of mode 0, prepared when the face is made with the tolerance of that
    // moment; a changed tolerance is answered by the kernel's unprepared test.
    RGK::Topols::FaceClassifier classifier;
};

}  // namespace Mekvora::Contact::Topology
