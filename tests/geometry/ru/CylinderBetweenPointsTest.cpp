#include "geometry/ru/CylinderBetweenPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "RuFixture.h"

namespace {

using RGK::Math::Vector3D;

class CylinderBetweenPointsTest : public RuTest {
protected:
    CylinderBetweenPointsTest() { currentKernelSession = session; }
};

TEST(PointAlongDirection, DoesNotNormaliseTheDirection)
{
    expectNear3(ru::PointAlongDirection(Vector3D(1, 2, 3), Vector3D(0, 0, 2), 1.5), Vector3D(1, 2, 6), 0.0);
}

// Axis along x, y and z selects the third, second and first way of choosing the perpendicular.
TEST_F(CylinderBetweenPointsTest, AxisAlongEachGlobalAxisGivesTheExpectedFrameAndVolume)
{
    const double s = 1.0 / std::sqrt(2.0);
    struct Case {
        Vector3D a, b, y;
    };
    const Case cases[] = {
        {{1, 2, 3}, {4, 2, 3}, {0, s, s}},   // along x
        {{1, 2, 3}, {1, 5, 3}, {s, 0, s}},   // along y
        {{1, 2, 3}, {1, 2, 6}, {s, s, 0}},   // along z
        {{0, 0, 0}, {0, 0, -3}, {s, s, 0}},  // against z
    };
    for (const Case& c : cases) {
        ru::CylinderBetweenPoints out;
        ASSERT_EQ(ru::MakeCylinderBetweenPoints(c.a, c.b, 0.5, out), 0);
        const Vector3D z = (c.b - c.a) / 3.0;
        expectNear3(out.frame.GetOrigin(), c.a, 1e-15);
        expectNear3(out.frame.GetZAxis(), z, 1e-15);
        expectNear3(out.frame.GetYAxis(), c.y, 1e-15);
        expectNear3(out.frame.GetXAxis(), c.y.VectorMultiply(z), 1e-15);
        EXPECT_NEAR(volume(out.body), std::numbers::pi * 0.25 * 3.0, 1e-6);
    }
}

TEST_F(CylinderBetweenPointsTest, SlantedAxisGivesAnOrthonormalFrame)
{
    ru::CylinderBetweenPoints out;
    ASSERT_EQ(ru::MakeCylinderBetweenPoints(Vector3D(0, 0, 0), Vector3D(1, 2, 2), 0.1, out), 0);
    const auto& f = out.frame;
    EXPECT_NEAR(f.GetXAxis().Dot(f.GetYAxis()), 0.0, 1e-15);
    EXPECT_NEAR(f.GetYAxis().Dot(f.GetZAxis()), 0.0, 1e-15);
    EXPECT_NEAR(f.GetYAxis().Length(), 1.0, 1e-15);
    EXPECT_NEAR(volume(out.body), std::numbers::pi * 0.01 * 3.0, 1e-7);
}

TEST_F(CylinderBetweenPointsTest, CoincidentPointsAreRefusedAndTheOutputKept)
{
    ru::CylinderBetweenPoints out;
    out.frame = RGK::Math::LCS3D(Vector3D(7, 7, 7));
    EXPECT_EQ(ru::MakeCylinderBetweenPoints(Vector3D(1, 1, 1), Vector3D(1, 1, 1), 0.5, out),
              RGK::Common::DegenerateGeometry);
    expectNear3(out.frame.GetOrigin(), Vector3D(7, 7, 7), 0.0);
}

TEST(CylinderBetweenPointsNoSession, IsRefused)
{
    ru::CylinderBetweenPoints out;
    currentKernelSession = nullptr;
    EXPECT_EQ(ru::MakeCylinderBetweenPoints(Vector3D(0, 0, 0), Vector3D(0, 0, 1), 0.5, out), RGK::Common::NoSession);
}

}  // namespace
