// Kernel bodies shared by the contact tests.
#pragma once

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "geometry/ru/Builders.h"
#include "geometry/ru/KernelSession.h"

namespace ContactTests {

// A sheet swept 1.5 along z from the cubic spline through (0, 0), (1, 0.5), (2, -0.3), (3, 0.4) in the xy plane:
// a face with two basins for a point above it.
inline RGK::Topols::Body ExtrudedSplineSheet(const RGK::Common::Context& context)
{
    RGK::Geometry::NURBSCurve spline;
    std::vector<double> knots;
    const std::vector<RGK::Math::Vector3D> pts{{0, 0, 0}, {1, 0.5, 0}, {2, -0.3, 0}, {3, 0.4, 0}};
    EXPECT_EQ(
        RGK::Geometry::NURBSCurve::CreateCurveGlobalInt(context, pts, {}, knots, spline, 3, false, 1e-6, false, 1), 0);
    RGK::Math::Interval interval;
    EXPECT_EQ(spline.GetInterval(interval), 0);
    RGK::Topols::Body wire, sheet;
    EXPECT_EQ(ru::make_wire_body_from_curves(context, {spline}, {interval}, wire), 0);
    EXPECT_EQ(ru::make_extrude_surface_from_wire(context, wire, {0, 0, 1}, 1.5, sheet), 0);
    return sheet;
}

// The torus of tube radius r about the circle of radius R in the xy plane, centred at the origin, turned about z.
inline RGK::Topols::Body KernelTorus(const RGK::Common::Context& context, double R, double r)
{
    RGK::Geometry::Circle circle;
    EXPECT_EQ(RGK::Geometry::Circle::CreateByCenterAndRadius(context, {R, 0, 0}, {0, 1, 0}, r, circle), 0);
    RGK::Math::Interval full;
    circle.GetInterval(full);
    ru::RotationWireframeData wireframe;
    RGK::Topols::Body body;
    EXPECT_EQ(ru::make_rotate_with_wireframe_data(context, {circle}, {full}, {0, 0, 0}, {0, 0, 1}, {},
                                                  2 * std::numbers::pi, body, wireframe),
              0);
    return body;
}

}  // namespace ContactTests
