// Conversions between the program's 3-D records and the kernel's values.
#pragma once

#include "base/Vector3.h"
#include "platform/geomkernel/Math.h"

namespace ru {
RGK::Math::Vector3D& to_rgk(RGK::Math::Vector3D& out, const Vector3& v);
RGK::Math::Vector3D to_rgk(const Vector3& v);
Vector3& from_rgk(Vector3& out, const RGK::Math::Vector3D& v);
Vector3 from_rgk(const RGK::Math::Vector3D& v);
// The kernel map of a frame (local -> global: R x + origin); its twelve values are the three axes
// (X, Y, Z, each x, y, z) and then the origin.
RGK::Math::AffineMap3D make_affine_map(const CoordinateFrame& frame, double precision);
}  // namespace ru
