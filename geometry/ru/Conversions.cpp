#include "geometry/ru/Conversions.h"

namespace ru {

RGK::Math::Vector3D& to_rgk(RGK::Math::Vector3D& out, const Vector3& v)
{
    out = RGK::Math::Vector3D(v.x, v.y, v.z);
    return out;
}

RGK::Math::Vector3D to_rgk(const Vector3& v) { return RGK::Math::Vector3D(v.x, v.y, v.z); }

Vector3& from_rgk(Vector3& out, const RGK::Math::Vector3D& v)
{
    out = Vector3{v[0], v[1], v[2]};
    return out;
}

Vector3 from_rgk(const RGK::Math::Vector3D& v) { return Vector3{v[0], v[1], v[2]}; }

RGK::Math::AffineMap3D make_affine_map(const CoordinateFrame& frame, double precision)
{
    double values[12];
    for (int axis = 0; axis < 3; ++axis) {
        const Vector3 c = frame.axes.column(axis);
        values[axis * 3 + 0] = c.x;
        values[axis * 3 + 1] = c.y;
        values[axis * 3 + 2] = c.z;
    }
    values[9] = frame.origin.x;
    values[10] = frame.origin.y;
    values[11] = frame.origin.z;
    RGK::Math::AffineMap3D map;
    map.SetMap(values, 12, precision);
    return map;
}

}  // namespace ru
