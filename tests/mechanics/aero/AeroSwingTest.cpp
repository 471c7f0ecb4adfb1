// Swinging and turning bodies in the media against GSL's integration of their equations of motion: a
// pendulum whose bob carries element 2 with an axial coefficient cos α (the drag opposes the swing both
// ways), swinging in still air.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv2.h>

#include <cmath>
#include <string>

#include "mechanics/bodies/Gravity.h"
#include "tests/mechanics/aero/AeroFixture.h"

namespace {

// I·θ'' = −m·g·L·sin θ − c·L³·θ'·|θ'|, c = ½ρS: the bob of mass m at L from the hinge, its drag
// ½ρ(Lθ')²·S against the swing at the arm L.
struct Swing {
    double I, m, g, L, c;
};

int SwingRates(double, const double y[], double dydt[], void* parameters)
{
    const Swing& s = *static_cast<const Swing*>(parameters);
    dydt[0] = y[1];
    dydt[1] = (-s.m * s.g * s.L * std::sin(y[0]) - s.c * s.L * s.L * s.L * y[1] * std::fabs(y[1])) / s.I;
    return GSL_SUCCESS;
}

// θ'(t) from θ(0) = θ0, θ'(0) = 0.
double SwingRate(Swing s, double theta0, double t)
{
    gsl_odeiv2_system system{SwingRates, nullptr, 2, &s};
    gsl_odeiv2_driver* driver = gsl_odeiv2_driver_alloc_y_new(&system, gsl_odeiv2_step_rk8pd, 1e-4, 1e-12, 1e-12);
    double y[2] = {theta0, 0};
    double at = 0;
    const int status = gsl_odeiv2_driver_apply(driver, &at, t, y);
    gsl_odeiv2_driver_free(driver);
    EXPECT_EQ(status, GSL_SUCCESS);
    return y[1];
}

}  // namespace

// The bob of 1 kg at L = 1 m below a hinge along z, let go at θ0 = 0.8 rad, with element 2 on it: axis along
// its path, S = 0.2 m², fCx = cos α. Moving along the axis α = 0 and cx = 1; moving back α = π and cx = −1,
// so the axial force −cx·qS·ex is against the swing both ways.
TEST_F(AeroTest, ADragOnABobDampsItsSwingBothWays)
{
    const double L = 1, theta0 = 0.8, S = 0.2, Icm = 1e-3;
    const std::string s0 = std::to_string(std::sin(theta0)), c0 = std::to_string(std::cos(theta0));
    ASSERT_EQ(Read("body floor \"ground\" = body();\nset ground = floor;\nbody bob = body();\n"
                   "point O = point(0 [m], 0 [m], 0 [m]);\n"
                   "point C = point(" +
                   s0 + " [m], -" + c0 +
                   " [m], 0 [m]);\n"
                   "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                   "MIP mass = massNode(cm, 1 [kg], inertia);\n"
                   "vector ez = vector(0, 0, 1);\nvector path = vector(" +
                   c0 + ", " + s0 +
                   ", 0);\nvector down = vector(0, -1, 0);\n"
                   "body bob < (C, cm, mass, path);\njoint hinge = rotational(floor, bob, O, ez);\n"
                   "gravity earth = parallel(down);\n"
                   "function still(t[s]) = 0 [m/s] + 0 [m/s2] * #t;\n"
                   "medium air = mediumV(1.225 [kg/m3], 340 [m/s], down, still);\n"
                   "function fcx(a[rad]) = cos(#a);\n"
                   "scalar z = 0;\nscalar md = 0 [1/rad];\nlist none = list( time );\n"
                   "force drag = aerodynamics2(air, bob, C, path, 0.2 [m2], 1 [m], fcx, z, z, md, md, none);\n"
                   "command run = constRK4(6 [s], 0.0005 [s]);\n"),
              0)
        << Last();
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("bob"));
    ASSERT_NE(frames.body, nullptr);
    // The element's speed sensor, read at each recorded step, is the bob's speed L·|θ'|.
    auto* element = Element<dmsAerodynamics2>("drag");
    ASSERT_NE(element, nullptr);
    dmsAeroSensor* speed = element->Sensor(1);
    ASSERT_NE(speed, nullptr);
    frames.probe = [&] {
        double v = -1;
        return speed->CurrentValue(v) ? v : -1.0;
    };
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    const Swing swing{1 * L * L + Icm, 1, gravity::kStandardG, L, 0.5 * 1.225 * S};
    double peak = 0;
    for (const double t : {0.5, 1.3, 2.2, 3.1, 4.0, 5.5}) {
        SCOPED_TRACE(t);
        const double expected = SwingRate(swing, theta0, t);
        std::size_t at = 0;
        while (at + 1 < frames.times.size() && frames.times[at] < t - 1e-9)
            ++at;
        ASSERT_NEAR(frames.times[at], t, 1e-9);
        EXPECT_NEAR(frames.angularVelocities[at].z, expected, 1e-4);
        EXPECT_NEAR(frames.probes[at], L * std::fabs(expected), 1e-4);
        peak = std::max(peak, std::fabs(expected));
    }
    EXPECT_GT(peak, 1.0);
}
