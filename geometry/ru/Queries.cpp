#include "geometry/ru/Queries.h"

#include <algorithm>
#include <cmath>

#include "geometry/ru/Conversions.h"
#include "platform/geomkernel/Mesh.h"
#include "platform/geomkernel/Utils.h"

namespace ru {

using RGK::Common::Result;

namespace {
Result kernelProperties(const RGK::Common::Context& context, const RGK::Topols::Body& body, double density,
                        RGK::Math::MassInertialProperties& props)
{
    // The box only sizes the facet tolerances: a quick enclosing one will do.
    RGK::Math::BoundingBox box;
    if (Result r = body.FindEnclosingBox(context, box); r != RGK::Common::Success)
        return r;
    const double n = box.GetNorm(context.GetLinearPrecision(), 0);
    const RGK::Mesh::FacetData facets(0.2 * n, 0.2, 0.2 * n);
    return RGK::Topols::Part::EvaluateMassInertialProperties(context, body, density, facets, props);
}
}  // namespace

void get_mass_properties(const RGK::Math::MassInertialProperties& p, MassInertia& mip)
{
    const double m = p.GetMass();
    const RGK::Math::Vector3D c = p.GetCenterOfMass();
    const RGK::Math::Vector3D J = p.GetAxialMoments();
    const RGK::Math::Vector3D C = p.GetCentrifugalMoments();
    mip.mass = m;
    mip.cx = c.x();
    mip.cy = c.y();
    mip.cz = c.z();
    mip.Ixx = J.x() - m * (c.y() * c.y() + c.z() * c.z());
    mip.Iyy = J.y() - m * (c.x() * c.x() + c.z() * c.z());
    mip.Izz = J.z() - m * (c.x() * c.x() + c.y() * c.y());
    mip.Ixy = -(C.x() - m * c.x() * c.y());
    mip.Ixz = -(C.y() - m * c.x() * c.z());
    mip.Iyz = -(C.z() - m * c.y() * c.z());
}

Result get_mip_with_bbox_precision(const RGK::Common::Context& context, const RGK::Topols::Body& body, double density,
                                   MassInertia& mip)
{
    RGK::Math::MassInertialProperties props;
    if (Result r = kernelProperties(context, body, density, props); r != RGK::Common::Success)
        return r;
    get_mass_properties(props, mip);
    return RGK::Common::Success;
}

Result get_mip_and_area(const RGK::Common::Context& context, const RGK::Topols::Body& body, double density,
                        MassInertia& mip, double& area)
{
    RGK::Math::MassInertialProperties props;
    if (Result r = kernelProperties(context, body, density, props); r != RGK::Common::Success)
        return r;
    get_mass_properties(props, mip);
    area = props.GetArea();
    return RGK::Common::Success;
}

Result get_volume(const RGK::Common::Context& context, const RGK::Topols::Body& body, double& volume)
{
    RGK::Math::MassInertialProperties props;
    if (Result r = kernelProperties(context, body, 1.0, props); r != RGK::Common::Success)
        return r;
    volume = props.GetVolume();
    return RGK::Common::Success;
}

Result get_mip_by_mass_or_density(const RGK::Common::Context& context, const RGK::Topols::Body& body, double value,
                                  bool isMass, MassInertia& mip)
{
    if (value == 0.0) {
        mip = MassInertia{};
        return RGK::Common::Success;
    }
    double density = value;
    if (isMass) {
        RGK::Math::MassInertialProperties unit;
        if (Result r = kernelProperties(context, body, 1.0, unit); r != RGK::Common::Success)
            return r;
        const double volume = unit.GetVolume();
        // A mass spread over no volume has no density: refused rather than reported as inf or NaN.
        if (!std::isfinite(volume) || volume == 0.0)
            return RGK::Common::DegenerateGeometry;
        density = value / volume;
    }
    return get_mip_with_bbox_precision(context, body, density, mip);
}

Result get_curves_bbox(const RGK::Common::Context& context, const RgkCurves& curves, const RgkIntervals& intervals,
                       RGK::Math::BoundingBox& box)
{
    RGK::Math::BoundingBox running;
    const std::size_t n = std::min(curves.size(), intervals.size());
    for (std::size_t i = 0; i < n; ++i) {
        RGK::Math::BoundingBox one;
        if (Result r = curves[i].FindBoundingBox(context, intervals[i], one, nullptr, false); r != RGK::Common::Success)
            return r;
        running.Unite(one);
    }
    box = running;
    return RGK::Common::Success;
}

Result get_curves_bbox_in_SKP(const RGK::Common::Context& context, const RgkCurves& curvesInLSK,
                              const RgkIntervals& intervals, const CoordinateFrame& LSK, RGK::Math::BoundingBox& box)
{
    if (Result r = get_curves_bbox(context, curvesInLSK, intervals, box); r != RGK::Common::Success)
        return r;
    box.SelfMapping(make_affine_map(LSK, context.GetLinearPrecision()));
    return RGK::Common::Success;
}

Result get_curve_points(const RGK::Common::Context& context, const RGK::Geometry::Curve& curve,
                        const RGK::Math::Interval& interval, const RGK::Geometry::Curve::OutputPointsOptions& options,
                        RGK::Common::ArrayList<RGK::Math::Vector3D>& points)
{
    RGK::Common::ArrayList<double> parameters;
    return curve.OutputPoints(context, interval, options, points, parameters);
}

Result check_is_scale_law_periodic(const RGK::Common::Context& context, const RGK::Math::ScalarFunctionByCurve& law,
                                   bool& periodic)
{
    double f0 = 0, f1 = 0;
    if (Result r = law.Evaluate(context, 0.0, f0); r != RGK::Common::Success)
        return r;
    if (Result r = law.Evaluate(context, 1.0, f1); r != RGK::Common::Success)
        return r;
    periodic = std::fabs(f0 - f1) < context.GetLinearPrecision();
    return RGK::Common::Success;
}

Result check_is_twist_law_periodic(const RGK::Common::Context& context, const RGK::Math::ScalarFunctionByCurve& law,
                                   bool& periodic)
{
    double f0 = 0, f1 = 0;
    if (Result r = law.Evaluate(context, 0.0, f0); r != RGK::Common::Success)
        return r;
    if (Result r = law.Evaluate(context, 1.0, f1); r != RGK::Common::Success)
        return r;
    // A plain remainder would call a difference just below a full turn non-periodic.
    const double turn = 2.0 * M_PI;
    const double rest = std::fmod(std::fabs(f0 - f1), turn);
    periodic = std::min(rest, turn - rest) < context.GetAngularPrecision();
    return RGK::Common::Success;
}

Result check_self_intersections(const RGK::Common::Context& context, const RGK::Topols::Topol& body, bool& intersects)
{
    RGK::Utils::Check::Data data(body);
    data.SetCheckIntersections(true);
    data.SetCheckSelfIntersections(true);
    RGK::Utils::Check::Report report;
    if (Result r = RGK::Utils::Check::DoCheck(context, data, report); r != RGK::Common::Success)
        return r;
    for (const auto& e : report.GetErrors())
        if (e.GetType() == 21 || e.GetType() == 120)
            intersects = true;
    return RGK::Common::Success;
}

}  // namespace ru
