// A body that takes its mass from a solid swings as a physical pendulum in a dynamic run. A steel bar
// 100 x 50 x 600 mm (7.8 g/cm³, so m = 23.4 kg) whose centre hangs d = 0.4 m below a horizontal hinge, let go
// φ0 = 0.5 rad from the bottom: about the hinge J = m (a² + c²)/12 + m d² (the turn of the bar about the hinge
// axis leaves that moment alone), its rate obeys J ω²/2 = m g d (cos φ - cos φ0), and it first comes to rest
// at the far turning point after half the period, 2 √(J / (m g d)) K(sin(φ0/2)).
#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/ru/KernelSessionFactory.h"
#include "tests/support/RunFixture.h"

namespace {

constexpr double kG = 9.80665;

const char* const kBarPendulum = "body base = body();\n"
                                 "body arm = body();\n"
                                 "point pivot = point(0 [m], 0 [m], 0 [m]);\n"
                                 "vector axis = vector(0, 1, 0);\n"
                                 "body base < (pivot, axis);\n"
                                 "scalar d = 0.4 [m];\n"
                                 "scalar th0 = 0.5 [rad];\n"
                                 "point centre = point(d * sin(th0), 0 [m], -d * cos(th0));\n"
                                 "node cn = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "solid bar = box(cn, 100 [mm], 50 [mm], 600 [mm], density = 7.8 [g/cm3]);\n"
                                 "body arm < (bar);\n"
                                 "joint hinge = rotational(base, arm, pivot, axis);\n"
                                 "vector down = vector(0, 0, -1);\n"
                                 "gravity earth = parallel(down);\n"
                                 "set ground = base;\n"
                                 "command run = constRK4(1.2 [s], 0.0005 [s]);\n";

class SolidPendulumRun : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        CommandTest::SetUpTestSuite();
        ru::install_kernel_session_factory();
    }
};

TEST_F(SolidPendulumRun, ABarMadeFromABoxSwingsWithThePhysicalPendulumsPeriod)
{
    currentModelTime = 0;
    ASSERT_EQ(Read(kBarPendulum), 0) << Last();
    BodyFrames recorder;
    recorder.body = dynamic_cast<const Part*>(store->FindByName("arm"));
    ASSERT_NE(recorder.body, nullptr);
    ASSERT_TRUE(RunRecorded(recorder)) << Last();

    const double a = 0.1, b = 0.05, c = 0.6, rho = 7800, d = 0.4, phi0 = 0.5;
    const double m = rho * a * b * c;
    const double J = m * (a * a + c * c) / 12 + m * d * d;
    const double half = 2 * std::sqrt(J / (m * kG * d)) * std::comp_ellint_1(std::sin(phi0 / 2));
    const auto& w = recorder.angularVelocities;
    const auto& t = recorder.times;
    const auto& p = recorder.positions;
    ASSERT_GT(t.size(), 100u);
    // The body's frame sits at the bar's centre, d from the hinge, and the energy is kept.
    for (std::size_t i = 0; i < t.size(); ++i) {
        ASSERT_NEAR(std::hypot(p[i].x, p[i].z), d, 1e-9) << t[i];
        const double phi = std::atan2(p[i].x, -p[i].z);
        ASSERT_NEAR(J * w[i].y * w[i].y / 2, m * kG * d * (std::cos(phi) - std::cos(phi0)), 1e-6 * m * kG * d) << t[i];
    }
    double first = 0;
    for (std::size_t i = 1; i < w.size() && first == 0; ++i)
        if (std::abs(w[i].y) > 1e-3)
            first = w[i].y;
    ASSERT_NE(first, 0) << "the bar never swung";
    double back = 0;
    for (std::size_t i = 1; i < w.size() && back == 0; ++i) {
        const double u = w[i - 1].y * first, v = w[i].y * first;
        if (u > 0 && v <= 0)
            back = t[i - 1] + (t[i] - t[i - 1]) * u / (u - v);
    }
    EXPECT_NEAR(back, half, 1e-5);
}

}  // namespace
