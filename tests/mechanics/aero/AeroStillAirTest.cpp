// Bodies moving through still air: the outrun elements see the body's own motion, at two speeds and
// several attitudes, with coefficients that depend on the angle of attack and on the Mach number V / 340.
// The loads are worked out by hand: q·S = ½·1.225·V²·0.5, K = q·S·L²/V.
#include <numbers>

#include "tests/mechanics/aero/AeroFixture.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Element 3 on a node turned by `turn` about x: ex = (1, 0, 0), ey = (0, cos, sin), ez = (0, −sin, cos).
// The body moves at V·(cos α ex − sin α ey): angle of attack +α, sideslip 0, Mach V / 340. fCx = 0.3 + 0.5 M,
// fCy = 2α + M, fXa = 0.1 + 0.2α (times L = 2 m along ex); roll and pitch damping against the body's turn.
TEST_F(AeroTest, ElementThreeOnATurnedNodeMovingThroughStillAir)
{
    struct Case {
        double turn, V, alpha;
    };
    for (const Case c : {Case{0, 30, 0.2}, Case{kPi / 2, 30, 0.2}, Case{kPi / 3, 120, -0.4}, Case{0.7, 120, 0.4}}) {
        SCOPED_TRACE(testing::Message() << "turn " << c.turn << " V " << c.V << " alpha " << c.alpha);
        SetUp();
        ASSERT_EQ(Read(Air(0) + Ball(c.turn) +
                       "function fcx(a[rad], m[]) = 0.3 + 0.5 * #m + 0 [1/rad] * #a;\n"
                       "function fcy(a[rad], m[]) = 2 [1/rad] * #a + #m;\n"
                       "function fxa(a[rad], m[]) = 0.1 + 0.2 [1/rad] * #a + 0 * #m;\nscalar z = 0;\n"
                       "scalar mdx = -0.1 [1/rad];\nscalar mdz = -0.2 [1/rad];\n"
                       "force aero = aerodynamics3(air, ball, N, 0.5 [m2], 2 [m], noAeroSymmetrical:, fcx, fcy, fxa, "
                       "z, mdx, mdz, none);\n"),
                  0)
            << Last();
        auto* aero = Element<dmsAerodynamics3>();
        ASSERT_TRUE(aero && aero->Verify()) << Last();
        const double turn = std::stod(std::to_string(c.turn));  // as the model text holds it
        const Vector3 ex{1, 0, 0}, ey{0, std::cos(turn), std::sin(turn)}, ez{0, -std::sin(turn), std::cos(turn)};
        const Vector3 v = (ex * std::cos(c.alpha) - ey * std::sin(c.alpha)) * c.V;
        const Vector3 omega{0.3, -0.4, 0.5};
        const Wrench w = Load(*aero, v, omega);
        const double M = c.V / 340;
        EXPECT_NEAR(aero->Alpha(), c.alpha, 1e-12);
        EXPECT_NEAR(aero->Beta(), 0, 1e-12);
        EXPECT_NEAR(aero->AirSpeed(), c.V, 1e-12);
        EXPECT_NEAR(aero->Mach(), M, 1e-12);
        const double q = 0.5 * 1.225 * c.V * c.V * 0.5, K = q * 4 / c.V;
        const double cx = 0.3 + 0.5 * M, cy = 2 * c.alpha + M, xa = 0.1 + 0.2 * c.alpha;
        const Vector3 Fy = ey * (cy * q);
        ExpectNear(w.force, ex * (-cx * q) + Fy, 1e-8);
        const Vector3 damping = ex * (-0.1 * K * dot(omega, ex)) + ez * (-0.2 * K * dot(omega, ez));
        ExpectNear(w.moment, damping + cross(ex * (2 * xa), Fy), 1e-8);
        TearDown();
    }
    SetUp();
}

// Element 2 on the axis (0.6, 0.8, 0) moving at V·(cos α ex + sin α e2), e2 = (−0.8, 0.6, 0): α is the angle
// between the body's velocity and its axis; the normal force cy·q·S lies along the part of w = −u across
// the axis (−e2), the axial force −cx·q·S along ex, the moment 0.25·2 m · ex × Fn.
TEST_F(AeroTest, ElementTwoMovingAcrossItsAxisThroughStillAir)
{
    struct Case {
        double V, alpha;
    };
    for (const Case c : {Case{30, 0.2}, Case{150, 1.0}}) {
        SCOPED_TRACE(testing::Message() << "V " << c.V << " alpha " << c.alpha);
        SetUp();
        ASSERT_EQ(Read(Air(0) + Ball() +
                       "vector axis = vector(0.6, 0.8, 0);\n"
                       "function fcx(a[rad], m[]) = 0.3 + 0.5 * #m + 0 [1/rad] * #a;\n"
                       "function fcy(a[rad], m[]) = 2 [1/rad] * #a + #m;\n"
                       "scalar xa = 0.25;\nscalar md = 0 [1/rad];\n"
                       "force aero = aerodynamics2(air, ball, P, axis, 0.5 [m2], 2 [m], fcx, fcy, xa, md, md, "
                       "none);\n"),
                  0)
            << Last();
        auto* aero = Element<dmsAerodynamics2>();
        ASSERT_TRUE(aero && aero->Verify()) << Last();
        const Vector3 ex{0.6, 0.8, 0}, e2{-0.8, 0.6, 0};
        const Vector3 v = (ex * std::cos(c.alpha) + e2 * std::sin(c.alpha)) * c.V;
        const Wrench w = Load(*aero, v);
        const double M = c.V / 340;
        EXPECT_NEAR(aero->Alpha(), c.alpha, 1e-12);
        EXPECT_NEAR(aero->Mach(), M, 1e-12);
        const double q = 0.5 * 1.225 * c.V * c.V * 0.5;
        const Vector3 Fn = e2 * (-(2 * c.alpha + M) * q);
        ExpectNear(w.force, ex * (-(0.3 + 0.5 * M) * q) + Fn, 1e-8);
        ExpectNear(w.moment, cross(ex * 0.5, Fn), 1e-8);
        TearDown();
    }
    SetUp();
}

}  // namespace
