// Curves laid onto a surface and the sheet bodies (sections) they bound.
#pragma once

#include <vector>

#include "platform/geomkernel/Geometry.h"
#include "platform/geomkernel/Topols.h"

namespace ru {
using RgkCurves = std::vector<RGK::Geometry::Curve>;
using RgkIntervals = std::vector<RGK::Math::Interval>;

// Pairs (curve, interval) are taken by position up to the shorter list. Outputs are written only on
// success (the projected list keeps the curves of the pairs done before a failure).
RGK::Common::Result project_curves_on_surface(const RGK::Common::Context& context,
                                              const RGK::Geometry::Surface& surface, const RgkCurves& curves,
                                              const RgkIntervals& intervals,
                                              std::vector<RGK::Geometry::ParametricCurve>& projected);
// One try with every curve forward; when the kernel answers 52 (orientation), one more with every
// curve reversed.
RGK::Common::Result make_sheet_body_on_surface(const RGK::Common::Context& context,
                                               const RGK::Geometry::Surface& surface,
                                               const std::vector<RGK::Geometry::ParametricCurve>& curves,
                                               const RgkIntervals& intervals, RGK::Topols::Body& body);
// A section bounded by the curves; an open chain is closed by a straight segment from its end back
// to its start.
RGK::Common::Result make_section_on_surface(const RGK::Common::Context& context, const RGK::Geometry::Surface& surface,
                                            const RgkCurves& curves, const RgkIntervals& intervals,
                                            RGK::Topols::Body& body);
}  // namespace ru
