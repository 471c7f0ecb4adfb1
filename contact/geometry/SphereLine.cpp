/*
 * Builds capsules along local z and tests points against them by splitting space at the two ends
 * of the segment.
 */
#include "contact/geometry/SphereLine.h"

namespace Mekvora::Contact::Geometry {

SphereLine::SphereLine(std::shared_ptr<const CoordinateFrame> placement)
    : GeneralizedSurface(GeometryKind::SphereLine, std::move(placement))
{
}

SphereLine::SphereLine(const TopologyPtr& owner, double radius, double length)
    : GeneralizedSurface(GeometryKind::SphereLine, owner), length(length), radius(radius), halfAxis{0, 0, length / 2}
{
}

bool SphereLine::ContainsPoint(const Vector3& p) const
{
    if (!(radius > 0)) {
        return false;
    }
    const double h = length / 2, r = radius;
    // Everything is scaled by the radius, so each test compares with 1. For radius 1 and length 4,
    // h is 2: the point (0, 0, 2.5) has upper = 0.5 and is inside the end sphere, while (0, 0, 3)
    // has upper = 1 and is outside.
    const double q = (p.x / r) * (p.x / r) + (p.y / r) * (p.y / r);
    const double lower = (p.z + h) / r, upper = (p.z - h) / r;
    return (q + lower * lower < 1 && p.z < -h) || (q + upper * upper < 1 && p.z > h) ||
           (q < 1 && -h <= p.z && p.z <= h);
}

void SphereLine::SetAxis(double length, int axisIndex)
{
    this->length = length;
    halfAxis.element(static_cast<std::uint8_t>(axisIndex)) = length / 2;
}

std::unique_ptr<SphereLine> MakeSphereLine(const TopologyPtr& owner, double radius, double length)
{
    return std::make_unique<SphereLine>(owner, radius, length);
}

}  // namespace Mekvora::Contact::Geometry
