/*
 * Keeps one fixed point in body coordinates, placed by a bare frame or by an owning topology.
 */
#include "contact/geometry/Point.h"

namespace Mekvora::Contact::Geometry {

Point::Point(std::shared_ptr<const CoordinateFrame> placement)
    : ContactGeometry(GeometryKind::Point, std::move(placement))
{
}

Point::Point(const TopologyPtr& owner, const Vector3& offset)
    : ContactGeometry(GeometryKind::Point, owner), offset(offset)
{
}

bool Point::CoincidesWith(const Vector3& p, double tolerance) const
{
    const Vector3 d = offset - p;
    for (std::uint8_t i = 0; i < 3; ++i) {
        // The negated test makes a NaN fail. Axes are checked separately: with tolerance 0.5, a
        // difference of (0.5, 0.5, 0) passes although its length is about 0.71.
        if (!(-tolerance <= d.element(i) && d.element(i) <= tolerance)) {
            return false;
        }
    }
    return true;
}

std::unique_ptr<Point> MakePoint(const TopologyPtr& owner, const Vector3& offset)
{
    return std::make_unique<Point>(owner, offset);
}

}  // namespace Mekvora::Contact::Geometry
