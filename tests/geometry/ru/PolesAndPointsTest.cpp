// Degenerate bodies the builders and queries meet in models: a super-ellipsoid of its two poles
// only, and the mass properties of a point body.
#include "RuFixture.h"

using RGK::Math::Vector3D;
using RGK::Topols::Body;

class RuPolesAndPoints : public RuTest {};

TEST_F(RuPolesAndPoints, SuperellipsoidOfTwoPolesIsTheSegmentBetweenThem)
{
    const std::vector<std::vector<Vector3D>> rows{{{0, 0, -1}, {5, 5, 5}}, {{0, 0, 2}}};
    Body blob;
    ASSERT_EQ(ru::make_superellipsoid(context(), rows, blob), 0);
    ASSERT_EQ(blob.GetBodyType(), Body::Wire);
    // Only the first point of a pole row counts: the segment runs from (0,0,-1) to (0,0,2).
    MassInertia mip;
    ASSERT_EQ(ru::get_mip_with_bbox_precision(context(), blob, 1.0, mip), 0);
    EXPECT_NEAR(mip.mass, 3.0, 1e-9);
    EXPECT_NEAR(mip.cz, 0.5, 1e-9);
    EXPECT_NEAR(mip.Ixx, 3.0 * 9.0 / 12.0, 1e-9);  // a rod of length 3 about its middle
    EXPECT_NEAR(mip.Izz, 0.0, 1e-12);
}

TEST_F(RuPolesAndPoints, PointBodyAddsNoMassAndStaysAtItsPoint)
{
    Body point;
    ASSERT_EQ(ru::make_point_body(context(), {2, -1, 4}, point), 0);
    MassInertia mip;
    mip.mass = 99;
    ASSERT_EQ(ru::get_mip_with_bbox_precision(context(), point, 7800.0, mip), 0);
    EXPECT_EQ(mip.mass, 0.0);
    EXPECT_NEAR(mip.cx, 2.0, 1e-12);
    EXPECT_NEAR(mip.cy, -1.0, 1e-12);
    EXPECT_NEAR(mip.cz, 4.0, 1e-12);
    for (double v : {mip.Ixx, mip.Iyy, mip.Izz, mip.Ixy, mip.Ixz, mip.Iyz})
        EXPECT_EQ(v, 0.0);
    double v = -1;
    ASSERT_EQ(ru::get_volume(context(), point, v), 0);
    EXPECT_EQ(v, 0.0);
}
