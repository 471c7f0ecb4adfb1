/*
 * Connects the contact geometries to the kernel: hands out a copy of the session's context on each
 * call and translates kernel intervals into parameter ranges.
 */
#include "contact/geometry/KernelAccess.h"

#include "geometry/ru/KernelSession.h"

namespace Mekvora::Contact::Geometry {

RGK::Common::Context KernelContext()
{
    return currentKernelSession ? currentKernelSession->mainContext : RGK::Common::Context();
}

std::int32_t RangeKindOfIntervalType(int intervalType)
{
    switch (intervalType) {
    case RGK::Math::Interval::Periodic: return ParameterRange::Periodic;
    case RGK::Math::Interval::Infinite: return ParameterRange::Unbounded;
    case RGK::Math::Interval::Finite: return ParameterRange::Bounded;
    // Undefined intervals end here too, so every type yields some range kind.
    default: return ParameterRange::NoRule;
    }
}

ParameterRange RangeOfInterval(const RGK::Math::Interval& interval)
{
    return {RangeKindOfIntervalType(interval.GetType()), interval.GetStart(), interval.GetEnd()};
}

}  // namespace Mekvora::Contact::Geometry
