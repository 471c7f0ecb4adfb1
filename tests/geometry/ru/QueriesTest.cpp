// Mass properties in the program's convention, law periodicity, boxes of curves and the
// self-intersection flag.
#include "RuFixture.h"

using RGK::Math::Vector3D;

class RuQueries : public RuTest {};

TEST_F(RuQueries, ZeroValueGivesZeroPropertiesWithoutAskingTheKernel)
{
    MassInertia mip;
    mip.mass = 5;
    mip.Ixy = 3;
    EXPECT_EQ(ru::get_mip_by_mass_or_density(context(), RGK::Topols::Body(), 0.0, true, mip), 0);
    EXPECT_EQ(mip.mass, 0.0);
    EXPECT_EQ(mip.Ixy, 0.0);
}

TEST_F(RuQueries, UnitCubeCentredAndMoved)
{
    for (const Vector3D& centre : {Vector3D(0, 0, 0), Vector3D(1, 0, 0)}) {
        RGK::Topols::Body cube;
        ASSERT_EQ(ru::make_box(context(), RGK::Math::LCS3D(centre - Vector3D(0.5, 0.5, 0.5)), {1, 1, 1}, cube), 0);
        MassInertia mip;
        ASSERT_EQ(ru::get_mip_by_mass_or_density(context(), cube, 1.0, false, mip), 0);
        EXPECT_NEAR(mip.mass, 1.0, 1e-12);
        expectNear3({mip.cx, mip.cy, mip.cz}, centre, 1e-12);
        for (double I : {mip.Ixx, mip.Iyy, mip.Izz})
            EXPECT_NEAR(I, 1.0 / 6.0, 1e-12);
        for (double I : {mip.Ixy, mip.Ixz, mip.Iyz})
            EXPECT_NEAR(I, 0.0, 1e-12);
    }
}

TEST_F(RuQueries, MassAndTheMatchingDensityGiveTheSameRecord)
{
    RGK::Topols::Body b;
    ASSERT_EQ(ru::make_cylinder(context(), RGK::Math::LCS3D({1, 2, 3}), 0.5, 2.0, b), 0);
    const double V = volume(b);
    MassInertia byMass, byDensity;
    ASSERT_EQ(ru::get_mip_by_mass_or_density(context(), b, 10.0, true, byMass), 0);
    ASSERT_EQ(ru::get_mip_by_mass_or_density(context(), b, 10.0 / V, false, byDensity), 0);
    const double* a = &byMass.mass;
    const double* d = &byDensity.mass;
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(a[i], d[i], 1e-9 * (1 + std::fabs(a[i])));
    EXPECT_NEAR(byMass.mass, 10.0, 1e-9);
}

TEST_F(RuQueries, MassOnABodyWithoutVolumeIsRefused)
{
    RGK::Topols::Body sheet;
    ASSERT_EQ(ru::make_plane_sheet_body(context(), 2.0, 1.0, sheet), 0);
    MassInertia mip;
    mip.mass = 7;
    EXPECT_EQ(ru::get_mip_by_mass_or_density(context(), sheet, 3.0, true, mip), RGK::Common::DegenerateGeometry);
    EXPECT_EQ(mip.mass, 7.0);
    double area = 0;
    ASSERT_EQ(ru::get_mip_and_area(context(), sheet, 1.0, mip, area), 0);
    EXPECT_NEAR(area, 2.0, 1e-12);
}

TEST_F(RuQueries, ProductsOfInertiaOfAnLShapeHaveTheTensorSign)
{
    // Boxes [0,2]x[0,1]x[0,1] and [0,1]x[1,3]x[0,1]: an L in the XY plane.
    RGK::Topols::Body a, b, l;
    ASSERT_EQ(ru::make_box(context(), RGK::Math::LCS3D({0, 0, 0}), {2, 1, 1}, a), 0);
    ASSERT_EQ(ru::make_box(context(), RGK::Math::LCS3D({0, 1, 0}), {1, 2, 1}, b), 0);
    ASSERT_EQ(ru::make_boolean_copy_inputs(context(), a, b, RGK::Generators::Boolean::Function::Unite, l), 0);
    MassInertia mip;
    ASSERT_EQ(ru::get_mip_with_bbox_precision(context(), l, 3.0, mip), 0);
    // Closed form: mass 12, centre (3/4, 5/4, 1/2); integral of xy dm = 3 (1 + 2) = 9.
    const double m = 12.0, xc = 0.75, yc = 1.25;
    EXPECT_NEAR(mip.mass, m, 1e-9);
    expectNear3({mip.cx, mip.cy, mip.cz}, {xc, yc, 0.5}, 1e-9);
    const double productAboutCentre = 9.0 - m * xc * yc;  // negative: the L leans against the diagonal
    EXPECT_LT(productAboutCentre, -1.0);
    EXPECT_NEAR(mip.Ixy, -productAboutCentre, 1e-9);  // tensor element: minus the product
    EXPECT_NEAR(mip.Ixz, 0.0, 1e-9);
    EXPECT_NEAR(mip.Iyz, 0.0, 1e-9);
    // Ixx about the centre: integral of (y^2 + z^2) dm minus the parallel-axis term.
    const double iyy = 3.0 * (2.0 / 3.0 + 26.0 / 3.0), izz = 3.0 * (2.0 / 3.0 + 2.0 / 3.0);
    EXPECT_NEAR(mip.Ixx, iyy + izz - m * (yc * yc + 0.25), 1e-9);
}

TEST_F(RuQueries, LawPeriodicity)
{
    struct Case {
        double f0, f1;
        bool twist, scale;
    };
    const Case cases[] = {
        {0.0, 2 * M_PI, true, false},
        {0.3, 0.3 + 4 * M_PI, true, false},
        {0.0, 2 * M_PI - 1e-12, true, false},  // just below a full turn is still a full turn
        {0.0, M_PI, false, false},
        {0.0, 2 * M_PI + 1e-3, false, false},
        {1.0, 1.0, true, true},
        {1.0, 1.0 + 1e-3, false, false},
    };
    for (const auto& k : cases) {
        RGK::Math::ScalarFunctionByCurve law;
        ASSERT_EQ(RGK::Math::ScalarFunctionByCurve::Create(context(), {{0, k.f0}, {0.5, 7.0}, {1, k.f1}}, law), 0);
        bool twist = !k.twist, scale = !k.scale;
        ASSERT_EQ(ru::check_is_twist_law_periodic(context(), law, twist), 0);
        ASSERT_EQ(ru::check_is_scale_law_periodic(context(), law, scale), 0);
        EXPECT_EQ(twist, k.twist) << k.f0 << " " << k.f1;
        EXPECT_EQ(scale, k.scale) << k.f0 << " " << k.f1;
    }
    bool untouched = true;
    EXPECT_NE(ru::check_is_twist_law_periodic(context(), RGK::Math::ScalarFunctionByCurve(), untouched), 0);
    EXPECT_TRUE(untouched);
}

TEST_F(RuQueries, BoxesOfCurveLists)
{
    RGK::Math::BoundingBox box({0, 0, 0}, {1, 1, 1});
    ASSERT_EQ(ru::get_curves_bbox(context(), {}, {}, box), 0);
    EXPECT_TRUE(box.IsEmpty());
    ru::RgkCurves curves;
    ru::RgkIntervals intervals;
    polygon({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}}, curves, intervals);
    curves.push_back(circle({0, 0, 0}, {0, 0, 1}, 1.0));  // no interval: not used
    CoordinateFrame turned;
    turned.origin = {10, 0, 0};
    turned.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};  // local x -> global y
    ASSERT_EQ(ru::get_curves_bbox_in_SKP(context(), curves, intervals, turned, box), 0);
    expectNear3(box.GetMin(), {9, 0, 0}, 1e-9);
    expectNear3(box.GetMax(), {10, 2, 0}, 1e-9);
}

TEST_F(RuQueries, CleanBodyLeavesTheFlagFalse)
{
    RGK::Topols::Body b;
    ASSERT_EQ(ru::make_sphere(context(), {0, 0, 0}, 1.0, b), 0);
    bool flag = false;
    ASSERT_EQ(ru::check_self_intersections(context(), b, flag), 0);
    EXPECT_FALSE(flag);
}
