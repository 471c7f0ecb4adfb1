// The few operations the contact numerics ask of a contact geometry, in one place. The routines of the
// numerics are templates over the geometry types, so analytic shapes and kernel faces are searched alike;
// a geometry offers its placement, its ranges and its points:
//   curve:   placement, range, LocalPointAt(t), PointAt(t), UnitTangentAt(t)
//   surface: placement, uRange, vRange, LocalPointAt(u, v), PointAt(u, v), LocalNormalAt(u, v),
//            NormalAt(u, v), RefineParameters(local point, local guess, u, v)
#pragma once

#include "contact/numerics/ParameterRanges.h"

#include "base/Vector3.h"

namespace Mekvora::Contact::Numerics {

// R^T (p - o) with the placement's origin o and axes R.
inline Vector3 TransformPoint(const Vector3& global, const CoordinateFrame& placement)
{
    return placement.axes.transposed() * (global - placement.origin);
}

template <class Geometry>
Vector3 ToLocal(const Geometry& geometry, const Vector3& global)
{
    return TransformPoint(global, geometry.placement);
}

template <class Curve>
const ParameterRange& CurveRange(const Curve& curve)
{
    return curve.range;
}

template <class Surface>
const ParameterRange& SurfaceURange(const Surface& surface)
{
    return surface.uRange;
}

template <class Surface>
const ParameterRange& SurfaceVRange(const Surface& surface)
{
    return surface.vRange;
}

}  // namespace Mekvora::Contact::Numerics
