// The few operations the contact numerics ask of a contact geometry, in one place. The routines of the
// numerics are templates over the geometry types (the contact geometries of contact/geometry/ and, in tests,
// analytic shapes alike); a geometry offers its placement, its ranges and its points:
//   curve:   Placement(), range, LocalPointAt(t), PointAt(t), UnitTangentAt(t), ParameterForNormal(d, t)
//   surface: Placement(), uRange, vRange, LocalPointAt(u, v), PointAt(u, v), LocalNormalAt(u, v),
//            NormalAt(u, v), LocalNearestParameters(local target, local current point, u, v)
//   convex surface: ParametersForNormal(global direction, u, v), the closed form of its outward normal
//   swept face: frame (origin and axes in local coordinates), ownU, ownV, FramePoint(u, v)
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
    return TransformPoint(global, geometry.Placement());
}

// The origin of the placement: a sphere's centre, a sphere-line's axis centre.
template <class Geometry>
const Vector3& PlacementOrigin(const Geometry& geometry)
{
    return geometry.Placement().origin;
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

// The ranges a face keeps of its own (the swept kernel faces: their profile, sweep and axial ranges), else
// its ranges as a parameterised surface.
template <class Surface>
const ParameterRange& FaceURange(const Surface& surface)
{
    if constexpr (requires { surface.ownU; })
        return surface.ownU;
    else
        return surface.uRange;
}

template <class Surface>
const ParameterRange& FaceVRange(const Surface& surface)
{
    if constexpr (requires { surface.ownV; })
        return surface.ownV;
    else
        return surface.vRange;
}

}  // namespace Mekvora::Contact::Numerics
