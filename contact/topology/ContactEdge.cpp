#include "contact/topology/ContactEdge.h"

#include "contact/geometry/FaceGeometry.h"
#include "contact/topology/ContactBody.h"

namespace Mekvora::Contact::Topology {

namespace {
std::shared_ptr<ContactVertex> VertexOf(const std::shared_ptr<ContactRGKBody>& body, const RGK::Topols::Vertex& vertex)
{
    const auto found = body->vertexMap.left.find(vertex);
    if (found != body->vertexMap.left.end()) {
        return found->second;
    }
    auto made = ContactVertex::FromKernelVertex(body, vertex);
    body->vertexMap.insert({vertex, made});
    return made;
}
}  // namespace

std::shared_ptr<ContactEdge> ContactEdge::Create(const std::shared_ptr<ContactRGKBody>& body,
                                                 const RGK::Topols::Edge& edge)
{
    auto e = std::make_shared<ContactEdge>(body);
    e->startVertex = VertexOf(body, edge.GetVertex1());
    e->endVertex = VertexOf(body, edge.GetVertex2());
    std::shared_ptr<Geometry::ParameterizedCurve> curve =
        Geometry::MakeCurveGeometry(e, edge.GetCurve(), edge.GetInterval());
    if (!curve) {
        return nullptr;
    }
    e->geometry = std::move(curve);
    return e;
}

TopologyPtr ContactEdge::Body()
{
    if (TopologyPtr body = owner.lock()) {
        return body;
    }
    return shared_from_this();
}

std::shared_ptr<ContactVertex> ContactEdge::VertexAt(const Vector3& global) const
{
    if (startVertex->Coincides(global)) {
        return startVertex;
    }
    if (endVertex->Coincides(global)) {
        return endVertex;
    }
    const double ds = length(startVertex->geometry->Position() - global);
    const double de = length(endVertex->geometry->Position() - global);
    return de < ds ? endVertex : startVertex;
}

}  // namespace Mekvora::Contact::Topology
