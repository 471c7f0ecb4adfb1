// A fixed point of a body: the exact geometry of point topologies and vertices, and the bounding shape of
// topologies reduced to a point.
#pragma once

#include <memory>

#include "contact/geometry/ContactGeometry.h"

namespace Mekvora::Contact::Geometry {

class Point : public ContactGeometry {
public:
    // No owner, zero offset.
    explicit Point(std::shared_ptr<const CoordinateFrame> placement);
    Point(const TopologyPtr& owner, const Vector3& offset);

    Vector3 Position() const { return ToGlobalPoint(*placement, offset); }
    // Every axis of offset - local within [-tolerance, tolerance].
    bool CoincidesWith(const Vector3& local, double tolerance) const;

    Vector3 offset;  // body coordinates
};

std::unique_ptr<Point> MakePoint(const TopologyPtr& owner, const Vector3& offset);

}  // namespace Mekvora::Contact::Geometry
