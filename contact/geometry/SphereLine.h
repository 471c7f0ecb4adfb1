// A capsule: the points within a radius of a straight segment centred at the local origin. The exact geometry
// of sphere-line elements and the bounding shape of long topologies.
#pragma once

#include <memory>

#include "contact/geometry/ContactGeometry.h"

namespace Mekvora::Contact::Geometry {

class SphereLine : public GeneralizedSurface {
public:
    // No owner, zero sizes.
    explicit SphereLine(std::shared_ptr<const CoordinateFrame> placement);
    SphereLine(const TopologyPtr& owner, double radius, double length);

    Vector3 Extents() const override { return {2 * radius, 2 * radius, 2 * radius + length}; }
    // Open test against the segment along local z and its end spheres; needs a positive radius (a capsule of
    // radius 0 contains nothing).
    bool ContainsPoint(const Vector3& local) const override;

    // length := L and component i of halfAxis := L/2; the other components stay.
    void SetAxis(double length, int axisIndex);
    // R (s halfAxis) + origin; s in [-1, 1] covers the segment.
    Vector3 AxisPointAt(double s) const { return ToGlobalPoint(*placement, halfAxis * s); }
    Vector3 GlobalHalfAxis() const { return ToGlobalDirection(*placement, halfAxis); }

    double length = 0;
    double radius = 0;
    Vector3 halfAxis;
    ParameterRange axisRange{ParameterRange::Bounded, -1.0, 1.0};
};

std::unique_ptr<SphereLine> MakeSphereLine(const TopologyPtr& owner, double radius, double length);

}  // namespace Mekvora::Contact::Geometry
