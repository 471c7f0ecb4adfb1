/*
 * Narrows a contact from a face to its bounding edge, and from an edge to a vertex, by the global
 * point.
 */
#include "contact/topology/BoundaryResolution.h"

namespace Mekvora::Contact::Topology {

TopologyPtr ResolveEdgeAt(const std::shared_ptr<ContactEdge>& edge, const Vector3& global)
{
    if (edge && edge->startVertex && edge->endVertex) {
        return edge->VertexAt(global);
    }
    return edge;
}

TopologyPtr ResolveFaceAt(const std::shared_ptr<ContactFace>& face, const Vector3& global)
{
    if (face->edges.empty()) {
        return face;
    }
    const auto candidates = face->BoundaryEdgesAt(global);
    if (candidates.size() < 2) {
        return candidates.front();
    }
    // An edge lacking either vertex comes back as itself, so even here the result can be an edge.
    return ResolveEdgeAt(candidates.front(), global);
}

}  // namespace Mekvora::Contact::Topology
