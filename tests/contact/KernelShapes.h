// Kernel bodies shared by the contact tests.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace ContactTests
