// The vertex topology of a kernel body: a point geometry at the kernel vertex, with the faces and edges that meet
// there.
#pragma once

#include <memory>
#include <vector>

#include "contact/geometry/Point.h"
#include "contact/topology/ContactTopology.h"
#include "platform/geomkernel/Topols.h"

namespace Mekvora::Contact::Topology {

class ContactVertex : public ContactTopology {
public:
    explicit ContactVertex(std::weak_ptr<ContactTopology> owner)
        : ContactTopology(TopologyKind::Vertex), owner(std::move(owner))
    {
    }

    // A vertex of the body at the kernel vertex's coordinates (body axes).
    static std::shared_ptr<ContactVertex> FromKernelVertex(std::weak_ptr<ContactTopology> owner,
                                                           const RGK::Topols::Vertex& vertex);

    GeometryPtr Geometry() const override { return geometry; }
    const GeometryPtr::element_type* GeometryAddress() const override { return geometry.get(); }
    // The owning body while it lives, else the vertex itself.
    TopologyPtr Body() override;
    std::vector<TopologyPtr> SubTopologies() override { return {}; }

    // Whether a global point lies at the vertex: every body-axis coordinate within `distance_tolerance` times the
    // body's largest size (at least 1).
    bool Coincides(const Vector3& global);

    std::shared_ptr<Geometry::Point> geometry;
    std::weak_ptr<ContactTopology> owner;
    std::vector<std::weak_ptr<ContactTopology>> faces;
    std::vector<std::weak_ptr<ContactTopology>> edges;
};

}  // namespace Mekvora::Contact::Topology
