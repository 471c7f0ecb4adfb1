#include "contact/topology/ContactVertex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/CalcSettings.h"
#include "contact/geometry/KernelAccess.h"

namespace Mekvora::Contact::Topology {

std::shared_ptr<ContactVertex> ContactVertex::FromKernelVertex(std::weak_ptr<ContactTopology> owner,
                                                               const RGK::Topols::Vertex& vertex)
{
    auto v = std::make_shared<ContactVertex>(std::move(owner));
    v->geometry = Geometry::MakePoint(v, Geometry::ToVector3(vertex.GetPoint().GetCoords()));
    return v;
}

TopologyPtr ContactVertex::Body()
{
    if (TopologyPtr body = owner.lock()) {
        return body;
    }
    return shared_from_this();
}

bool ContactVertex::Coincides(const Vector3& global)
{
    double tol = calcSettings().distance_tolerance;
    if (const TopologyPtr body = owner.lock()) {
        const Vector3& s = body->boundingSize;
        double scale = std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z), 1.0});
        scale = std::min(scale, std::numeric_limits<double>::max());
        tol *= scale;
    }
    return geometry && geometry->CoincidesWith(TransformPoint(global, BodyPlacement()), tol);
}

}  // namespace Mekvora::Contact::Topology
