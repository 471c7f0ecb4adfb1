// Body topologies: the base that keeps a body's faces, edges and vertices, and the topology of a kernel body with
// the maps between the kernel's faces, edges and vertices and their contact topologies.
#pragma once

#include <boost/bimap.hpp>
#include <boost/bimap/unordered_set_of.hpp>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "contact/topology/ContactTopology.h"
#include "platform/geomkernel/Topols.h"

namespace Mekvora::Contact::Topology {

class ContactFace;
class ContactEdge;
class ContactVertex;

class ContactBody : public ContactTopology {
public:
    // Flavours.
    static constexpr std::int32_t KernelBody = 0;
    static constexpr std::int32_t ProgramBody = 1;

    explicit ContactBody(std::int32_t flavour) : ContactTopology(TopologyKind::Body), flavour(flavour) {}

    GeometryPtr Geometry() const override { return nullptr; }
    const GeometryPtr::element_type* GeometryAddress() const override { return nullptr; }
    TopologyPtr Body() override { return shared_from_this(); }
    // Faces, then edges, then vertices.
    std::vector<TopologyPtr> SubTopologies() override;
    virtual bool ContainsPoint(const Vector3& global) = 0;

    std::int32_t flavour;
    std::vector<std::shared_ptr<ContactFace>> faces;
    std::vector<std::shared_ptr<ContactEdge>> edges;
    std::vector<std::shared_ptr<ContactVertex>> vertices;
};

// Kernel entities are hashed and compared by the kernel's own identity.
struct KernelTopolHash {
    std::size_t operator()(const RGK::Topols::Topol& t) const { return t.GetHash(); }
};

template <class Kernel, class Contact>
using KernelTopologyMap = boost::bimap<boost::bimaps::unordered_set_of<Kernel, KernelTopolHash>,
                                       boost::bimaps::unordered_set_of<std::shared_ptr<Contact>>>;

class ContactRGKBody : public ContactBody {
public:
    explicit ContactRGKBody(const RGK::Topols::Body& body) : ContactBody(KernelBody), kernelBody(body) {}

    // Bounding boxes of the body and of its faces (enlarged by 1.05, never thinner than
    // `bounding_box_min_size_factor` of their largest size); a point for a body of vertices only.
    void Update() override;
    // Only solids contain points: the kernel's point-in-body test in body axes.
    bool ContainsPoint(const Vector3& global) override;

    // The position of a kernel vertex in the body's vertex list; faces order their vertices by it.
    std::size_t VertexIndex(const RGK::Topols::Vertex& vertex) const;

    RGK::Topols::Body kernelBody;
    RGK::Common::Context context;
    KernelTopologyMap<RGK::Topols::Face, ContactFace> faceMap;
    KernelTopologyMap<RGK::Topols::Edge, ContactEdge> edgeMap;
    KernelTopologyMap<RGK::Topols::Vertex, ContactVertex> vertexMap;
    std::unordered_map<RGK::Topols::Vertex, std::size_t, KernelTopolHash> vertexIndex;
};

// A body whose contact shape the program builds itself: one face carrying a groove, or one edge carrying a line.
class ContactMekvoraBody : public ContactBody {
public:
    ContactMekvoraBody() : ContactBody(ProgramBody) {}

    // From the extents e of the first face's geometry: a sphere when the largest size is below (3 - 1e-8) times
    // the middle one, else a sphere-line of 1.05 e along the longest axis.
    void Update() override;
    // The first face geometry's inside test in body axes.
    bool ContainsPoint(const Vector3& global) override;
};

// The topology of a kernel solid, sheet, wire or vertex set placed at the frame; empty on any kernel failure.
std::shared_ptr<ContactRGKBody> MakeRGKBodyTopology(const RGK::Topols::Body& body, const CoordinateFrame& placement);

}  // namespace Mekvora::Contact::Topology
