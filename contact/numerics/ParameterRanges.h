// Parameter ranges as the contact numerics read them: the clamp rule, the smallest width, and the range
// lists that the minimisers keep inline.
#pragma once

#include "geometry/StartPointSearch.h"

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <span>

namespace Mekvora::Contact::Numerics {

using Geometry::ParameterRange;
using Geometry::StartPointSearch;
using RangeList = boost::container::small_vector<ParameterRange, 4>;
using RangeSpan = std::span<const ParameterRange>;

// Kind 1: clamped into [lo, hi]; kind 2: shifted once by the period hi - lo (a value more than one period
// outside stays outside); any other kind: unchanged.
inline void ClampToRange(const ParameterRange& range, double& x) { Geometry::ClampParameter(range, x); }

// The smallest hi - lo; a width smaller by no more than 1e-8 does not replace the current one.
double SmallestRangeWidth(RangeSpan ranges);

// The calculation settings the minimisers read at each creation.
double DistanceTolerance();
std::uint64_t DistanceMaxIterations();

}  // namespace Mekvora::Contact::Numerics
