// Which sub-topology of a face or an edge lies at a contact point: the leaf pairs switch to it when a contact
// leaves the inside of a face or an edge.
#pragma once

#include <memory>

#include "contact/topology/ContactEdge.h"
#include "contact/topology/ContactFace.h"

namespace Mekvora::Contact::Topology {

// The edge's vertex at the global point when the edge has both vertices, else the edge itself.
TopologyPtr ResolveEdgeAt(const std::shared_ptr<ContactEdge>& edge, const Vector3& global);

// A face without edges: the face. Otherwise the face's edges holding the point (or the nearest one): one edge
// gives that edge, several the vertex at the point of the first of them.
TopologyPtr ResolveFaceAt(const std::shared_ptr<ContactFace>& face, const Vector3& global);

}  // namespace Mekvora::Contact::Topology
