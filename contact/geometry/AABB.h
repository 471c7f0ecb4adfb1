// A box aligned with the body axes: a bounding shape and the cell test of the regular-mesh domains.
#pragma once

#include <memory>

#include "contact/geometry/ContactGeometry.h"

namespace Mekvora::Contact::Geometry {

class AABB : public GeneralizedSurface {
public:
    // No owner; both corners zero until SetExtents.
    AABB(const Vector3& center, std::shared_ptr<const CoordinateFrame> placement);

    Vector3 Extents() const override { return maxCorner - minCorner; }
    // Inside when every axis lies within the half size plus CalcSettings `distance_tolerance` of the centre.
    bool ContainsPoint(const Vector3& local) const override;

    // maxCorner := center + sizes/2; minCorner := maxCorner - sizes.
    void SetExtents(const Vector3& sizes);
    Vector3 MaxCorner() const { return ToGlobalPoint(*placement, maxCorner); }
    Vector3 MinCorner() const { return ToGlobalPoint(*placement, minCorner); }

    Vector3 center;
    Vector3 maxCorner;
    Vector3 minCorner;
};

}  // namespace Mekvora::Contact::Geometry
