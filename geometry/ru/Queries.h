// Kernel queries: mass properties, volume and area, boxes of curve lists, curve samples, the
// periodicity of sweep laws and the self-intersection test.
#pragma once

#include "base/MassInertia.h"
#include "base/Vector3.h"
#include "geometry/ru/Sections.h"
#include "platform/geomkernel/Geometry.h"
#include "platform/geomkernel/Math.h"
#include "platform/geomkernel/Topols.h"

namespace ru {
// value 0 gives an all-zero record without asking the kernel. A mass is turned into a density by
// the body's volume; a body without volume is refused (DegenerateGeometry).
RGK::Common::Result get_mip_by_mass_or_density(const RGK::Common::Context& context, const RGK::Topols::Body& body,
                                               double value, bool isMass, MassInertia& mip);
RGK::Common::Result get_mip_with_bbox_precision(const RGK::Common::Context& context, const RGK::Topols::Body& body,
                                                double density, MassInertia& mip);
RGK::Common::Result get_mip_and_area(const RGK::Common::Context& context, const RGK::Topols::Body& body, double density,
                                     MassInertia& mip, double& area);
RGK::Common::Result get_volume(const RGK::Common::Context& context, const RGK::Topols::Body& body, double& volume);
// Kernel moments about the frame origin -> the record about the centre of mass.
void get_mass_properties(const RGK::Math::MassInertialProperties& properties, MassInertia& mip);

RGK::Common::Result get_curves_bbox(const RGK::Common::Context& context, const RgkCurves& curves,
                                    const RgkIntervals& intervals, RGK::Math::BoundingBox& box);
RGK::Common::Result get_curves_bbox_in_SKP(const RGK::Common::Context& context, const RgkCurves& curvesInLSK,
                                           const RgkIntervals& intervals, const CoordinateFrame& LSK,
                                           RGK::Math::BoundingBox& box);
RGK::Common::Result get_curve_points(const RGK::Common::Context& context, const RGK::Geometry::Curve& curve,
                                     const RGK::Math::Interval& interval,
                                     const RGK::Geometry::Curve::OutputPointsOptions& options,
                                     RGK::Common::ArrayList<RGK::Math::Vector3D>& points);
RGK::Common::Result check_is_scale_law_periodic(const RGK::Common::Context& context,
                                                const RGK::Math::ScalarFunctionByCurve& law, bool& periodic);
// Periodic when the end value differs from the start by a whole number of turns (within the
// angular precision, on either side of the multiple of 2 pi).
RGK::Common::Result check_is_twist_law_periodic(const RGK::Common::Context& context,
                                                const RGK::Math::ScalarFunctionByCurve& law, bool& periodic);
// Sets the flag when the body's faces cross each other or themselves; never clears it.
RGK::Common::Result check_self_intersections(const RGK::Common::Context& context, const RGK::Topols::Topol& body,
                                             bool& intersects);
}  // namespace ru
