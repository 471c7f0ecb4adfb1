// The edge topology of a kernel body: its two vertices, its curve geometry and the faces that meet at it.
#pragma once

#include <memory>
#include <vector>

#include "contact/geometry/ContactGeometry.h"
#include "contact/topology/ContactTopology.h"
#include "contact/topology/ContactVertex.h"
#include "platform/geomkernel/Topols.h"

namespace Mekvora::Contact::Topology {

class ContactRGKBody;
class ContactFace;

class ContactEdge : public ContactTopology {
public:
    explicit ContactEdge(std::weak_ptr<ContactTopology> owner)
        : ContactTopology(TopologyKind::Edge), owner(std::move(owner))
    {
    }

    // The edge of the body for a kernel edge, reusing the vertex topologies the body already has; empty when
    // the curve gets no geometry.
    static std::shared_ptr<ContactEdge> Create(const std::shared_ptr<ContactRGKBody>& body,
                                               const RGK::Topols::Edge& edge);

    GeometryPtr Geometry() const override { return geometry; }
    const GeometryPtr::element_type* GeometryAddress() const override { return geometry.get(); }
    // The owning body while it lives, else the edge itself.
    TopologyPtr Body() override;
    std::vector<TopologyPtr> SubTopologies() override { return {startVertex, endVertex}; }

    std::vector<std::shared_ptr<ContactVertex>> Vertices() const { return {startVertex, endVertex}; }
    // The start vertex when it coincides with the global point, else the end vertex when it does, else the nearer
    // one (the start vertex on a tie).
    std::shared_ptr<ContactVertex> VertexAt(const Vector3& global) const;

    std::shared_ptr<ContactVertex> startVertex;
    std::shared_ptr<ContactVertex> endVertex;
    std::shared_ptr<Geometry::ParameterizedCurve> geometry;
    std::weak_ptr<ContactTopology> owner;
    std::vector<std::weak_ptr<ContactFace>> adjacentFaces;
};

}  // namespace Mekvora::Contact::Topology
