// Parameter ranges of the contact numerics (one admissible interval per surface or curve parameter, with their
// clamping and range tests) and the start-point search record that the tree search of a geometry pair samples.
#pragma once

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace Mekvora::Contact::Geometry {

// The admissible values of one parameter; a plain record copied whole.
struct ParameterRange {
    // Kind codes: how values outside [lo, hi] are brought back.
    static constexpr std::int32_t NoRule = 0;     // left as they are
    static constexpr std::int32_t Bounded = 1;    // clamped into [lo, hi]
    static constexpr std::int32_t Periodic = 2;   // shifted once by the period hi - lo
    static constexpr std::int32_t Unbounded = 3;  // left as they are; lo and hi are -inf and +inf

    std::int32_t kind = Unbounded;
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
};

// Brings one value into its range. A periodic value is shifted by exactly one period, so a value more than one
// period outside stays outside.
inline void ClampParameter(const ParameterRange& range, double& value)
{
    switch (range.kind) {
    case ParameterRange::Bounded:
        if (value > range.hi) {
            value = range.hi;
        } else if (value < range.lo) {
            value = range.lo;
        }
        break;
    case ParameterRange::Periodic:
        if (value < range.lo) {
            value += range.hi - range.lo;
        } else if (value > range.hi) {
            value -= range.hi - range.lo;
        }
        break;
    default: break;
    }
}

// The first range of the list applied to t (nothing when the list is empty).
inline void ClampCurveParameter(const ParameterRange* ranges, std::size_t count, double& t)
{
    if (count >= 1) {
        ClampParameter(ranges[0], t);
    }
}

// The first range applied to u and the second to v, as far as the list reaches.
inline void ClampSurfaceParameters(const ParameterRange* ranges, std::size_t count, double& u, double& v)
{
    if (count >= 1) {
        ClampParameter(ranges[0], u);
    }
    if (count >= 2) {
        ClampParameter(ranges[1], v);
    }
}

// Range test of a surface parameter: a bounded range is open (a value on a bound, or NaN, is outside); the other
// kinds never fail.
inline bool SurfaceParameterInRange(const ParameterRange& range, double value)
{
    return range.kind != ParameterRange::Bounded || (range.lo < value && value < range.hi);
}

// Range test of a curve parameter: periodic and unbounded ranges never fail; every other kind (no rule included)
// is the open interval shrunk by the kernel's unit precision at both ends.
inline bool CurveParameterInRange(const ParameterRange& range, double t, double unitPrecision)
{
    if (range.kind == ParameterRange::Periodic || range.kind == ParameterRange::Unbounded) {
        return true;
    }
    return range.lo + unitPrecision < t && t < range.hi - unitPrecision;
}

// The record of a pair's start-point search: the parameter box the tree search samples, its sampling counts and
// the number of candidate points evaluated so far. Only evaluationCount changes during its life.
struct StartPointSearch {
    using Ranges = boost::container::small_vector<ParameterRange, 4>;

    // Reads the calculation settings once: tolerance from distance_tolerance; the ranges are copied in order and
    // the counts stored as given.
    StartPointSearch(std::uint64_t branchCount, std::uint64_t levelCount, std::span<const ParameterRange> ranges);

    // The record the pair's set-up builds: counts from start_n_branches and start_n_tree_iterations of the
    // calculation settings of this moment, each through SearchCountOfSetting.
    static StartPointSearch FromSettings(std::span<const ParameterRange> ranges);

    // A count setting as the search uses it. The settings are meant to hold positive counts; a setting below 1
    // (a negative one included) is raised to 1, so it never turns into a huge unsigned count.
    static std::uint64_t SearchCountOfSetting(std::int32_t setting)
    {
        return static_cast<std::uint64_t>(std::max<std::int32_t>(setting, 1));
    }

    Ranges ranges;                      // one range per search parameter; in place up to four
    double tolerance = 0;               // distance tolerance of the contact numerics
    std::uint64_t parameterCount = 0;   // coordinates of a candidate point
    std::uint64_t evaluationCount = 0;  // candidate points evaluated so far
    std::uint64_t evaluationLimit = 0;  // not used by the start-point search
    std::uint64_t branchCount = 0;      // samples per parameter on each level of the search tree
    std::uint64_t levelCount = 0;       // levels of the search tree
};

}  // namespace Mekvora::Contact::Geometry
