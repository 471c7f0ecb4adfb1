/*
 * Holds a box in its placement's local coordinates and tests local points against the half sizes
 * about the centre.
 */
#include "contact/geometry/AABB.h"

#include "base/CalcSettings.h"

namespace Mekvora::Contact::Geometry {

AABB::AABB(const Vector3& center, std::shared_ptr<const CoordinateFrame> placement)
    : GeneralizedSurface(GeometryKind::AABB, std::move(placement)), center(center)
{
}

bool AABB::ContainsPoint(const Vector3& p) const
{
    const double tol = calcSettings().distance_tolerance;
    for (std::uint8_t i = 0; i < 3; ++i) {
        const double half = (maxCorner.element(i) - minCorner.element(i)) / 2;
        const double d = p.element(i) - center.element(i);
        // The negated form makes a NaN coordinate count as outside.
        if (!(-half - tol <= d && d <= half + tol)) {
            return false;
        }
    }
    return true;
}

void AABB::SetExtents(const Vector3& sizes)
{
    // Centre 1 with size 4 gives corners 3 and -1; changing center afterwards does not move them.
    maxCorner = center + sizes * 0.5;
    minCorner = maxCorner - sizes;
}

}  // namespace Mekvora::Contact::Geometry
