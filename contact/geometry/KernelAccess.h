// What the contact geometries take from the geometry kernel layer in one place: the context they evaluate in,
// the kinds of parameter ranges that kernel intervals map to, and conversions between kernel and contact vectors.
#pragma once

#include <cstdint>

#include "base/Vector3.h"
#include "geometry/StartPointSearch.h"
#include "platform/geomkernel/Common.h"
#include "platform/geomkernel/Math.h"

namespace Mekvora::Contact::Geometry {

// The main context of the current object store's kernel session; an empty context (every kernel call on it
// fails) while no store is current. Geometries keep a copy taken when they are built.
RGK::Common::Context KernelContext();

// Kernel interval type -> range kind: periodic -> 2, infinite -> 3, finite -> 1, any other type -> 0.
std::int32_t RangeKindOfIntervalType(int intervalType);

// The range of a kernel interval: its kind by RangeKindOfIntervalType, lo its start, hi its end.
ParameterRange RangeOfInterval(const RGK::Math::Interval& interval);

inline Vector3 ToVector3(const RGK::Math::Vector3D& v) { return {v.x(), v.y(), v.z()}; }
inline RGK::Math::Vector3D ToKernel(const Vector3& v) { return {v.x, v.y, v.z}; }

}  // namespace Mekvora::Contact::Geometry
