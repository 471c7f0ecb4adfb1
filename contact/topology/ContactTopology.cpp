#include "contact/topology/ContactTopology.h"

#include <atomic>
#include <cmath>

#include "contact/geometry/AABB.h"
#include "contact/geometry/Point.h"
#include "contact/geometry/SphereLine.h"
#include "contact/geometry/SuperEllipsoid.h"

namespace Mekvora::Contact::Topology {

namespace {
std::atomic<std::uint64_t> nextCreationIndex{0};
}

ContactTopology::ContactTopology(std::uint64_t kind)
    : kind(kind), creationIndex(nextCreationIndex.fetch_add(1, std::memory_order_relaxed)),
      placement(std::make_shared<CoordinateFrame>())
{
}

ContactTopology::~ContactTopology() = default;

void ContactTopology::Update() {}

std::shared_ptr<CoordinateFrame> ContactTopology::SharedBodyPlacement()
{
    const TopologyPtr self = shared_from_this();
    const TopologyPtr body = Body();
    if (!body || body == self) {
        return placement;
    }
    return body->SharedBodyPlacement();
}

std::unique_ptr<BoundingShape> BoundingShape::Create(std::int32_t kind, const Vector3& values,
                                                     const std::array<int, 3>& order, const Vector3& centre,
                                                     const TopologyPtr& topology)
{
    auto shape = std::make_unique<BoundingShape>();
    shape->kind = kind;
    shape->topology = topology;
    shape->centre = &centre;
    shape->placement = topology->SharedBodyPlacement();
    switch (kind) {
    case PointShape: {
        auto point = std::make_shared<Geometry::Point>(shape->placement);
        point->offset = centre;
        shape->geometry = point;
        break;
    }
    case SphereShape: shape->geometry = Geometry::MakeBoundingSphere(shape->placement, 0.5 * length(values)); break;
    case SphereLineShape: {
        auto line = std::make_shared<Geometry::SphereLine>(shape->placement);
        const double a = values.element(order[0]);
        const double b = values.element(order[1]);
        line->radius = 0.5 * std::sqrt(a * a + b * b);
        line->SetAxis(values.element(order[2]), order[2]);
        shape->geometry = line;
        break;
    }
    case BoxShape: {
        auto box = std::make_shared<Geometry::AABB>(centre, shape->placement);
        box->SetExtents(values);
        shape->geometry = box;
        break;
    }
    default: break;
    }
    return shape;
}

Vector3 TransformPoint(const Vector3& p, const CoordinateFrame& frame)
{
    const Vector3 d = p - frame.origin;
    const double* m = frame.axes.m;
    return {d.x * m[0] + d.y * m[3] + d.z * m[6], d.x * m[1] + d.y * m[4] + d.z * m[7],
            d.x * m[2] + d.y * m[5] + d.z * m[8]};
}

void Wrench::ShiftPoint(const Wrench& w, const Vector3& a, const Vector3& b, Wrench& out)
{
    if (&out != &w) {
        out = w;
    }
    const Vector3 d = b - a;
    const Vector3& f = out.force;
    out.moment.x += d.z * f.y - d.y * f.z;
    out.moment.y += d.x * f.z - d.z * f.x;
    out.moment.z += d.y * f.x - d.x * f.y;
}

}  // namespace Mekvora::Contact::Topology
