// Force elements in dynamic runs read from model text, against closed forms: a torsional pendulum (a
// rotational joint and a rotary spring), a slider pulled by gravity against a linear damper, and a
// slider driven at a constant rate against dry friction.
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "mechanics/forces/Friction.h"
#include "tests/support/DiscText.h"
#include "tests/support/RunFixture.h"
#include "tests/support/SliderText.h"

namespace {

constexpr double kG = 9.80665;

// A 1 kg disc, Izz = 0.01 kg m², turning about z on a rotational joint at its centre, held by a
// rotary spring of 1 N m/rad whose initial twist puts the design pose 0.1 rad from equilibrium.
const std::string kTorsionalPendulum =
    testmodels::DiscOnHinge("force S = springRotary(base, pivot, axis, disc, pivot, 1 [N m/rad], fi01 = 0.1 [rad]);\n"
                            "set ground = base;\n"
                            "command run = constRK4(1.4 [s], 0.0001 [s]);\n");

// A 2 kg slider on a translational joint along x, pulled along x by gravity against a damper of
// 4 N s/m from the ground; it starts at rest.
const std::string kDampedSlider =
    testmodels::SliderAlongX("2 [kg]", "scalar cd = 4 [N s/m];\n"
                                       "force D = damperTrans(base, anchor, ex, slider, centre, cd);\n"
                                       "gravity earth = parallel(ex);\n"
                                       "set ground = base;\n"
                                       "command run = constRK4(1 [s], 0.0001 [s]);\n");

// A slider driven along x at 0.01 m/s by an ideal motion on its velocity, held by dry friction to
// the ground: k = 1000 N/m, F_s = 10 N, k_r = 1.3, no damping.
const std::string kDrivenFriction =
    testmodels::SliderAlongX("1 [kg]", "sensor u = transVelocity(base, ex, slider, centre);\n"
                                       "function drive(t[s]) = 0.01 [m/s] + 0 [m/s2] * #t;\n"
                                       "motion push = ideal2(drive, u, time);\n"
                                       "sensor Fs = 10 [N];\n"
                                       "force F = transFrict(slider, centre, base, ex, Fs, 1000 [N/m], 0 [N s/m], "
                                       "k_r = 1.3);\n"
                                       "set ground = base;\n"
                                       "command run = constRK4(1.6 [s], 0.001 [s]);\n");

class ForceDynamics : public RunFixture {
protected:
    // The damped slider's velocities against their closed form.
    void ExpectTerminalApproach() const;

    bool Run(const std::string& text, const char* bodyName, const std::function<void()>& extra = {})
    {
        currentModelTime = 0;
        EXPECT_EQ(Read(text), 0) << [] {
            std::string all;
            for (const std::string& line : Logged())
                all += line + "\n";
            return all;
        }();
        recorder.body = dynamic_cast<const Part*>(store->FindByName(bodyName));
        if (!recorder.body || !Dynamics())
            return false;
        if (extra)
            extra();
        return RunRecorded(recorder);
    }

    // The body's velocities at every recorded frame.
    BodyFrames recorder;
};

}  // namespace

// Let go from rest 0.1 rad off equilibrium, ωz = -0.1 ωn sin(ωn t) (either sign of the spring's
// sense): successive downward or upward zero crossings of ωz lie one period 2π √(I/k) apart, and
// the disc neither moves nor tilts.
TEST_F(ForceDynamics, TorsionalPendulumSwingsWithItsNaturalPeriod)
{
    ASSERT_TRUE(Run(kTorsionalPendulum, "disc")) << Last();
    const double period = 2 * std::numbers::pi * std::sqrt(0.01 / 1.0);
    const auto& w = recorder.angularVelocities;
    const auto& t = recorder.times;
    ASSERT_GT(t.size(), 100u);
    EXPECT_NEAR(t.back(), 1.4, 1e-9);

    // Crossings of ωz in the sense opposite to its first swing (one per period).
    double first = 0;
    for (std::size_t i = 1; i < w.size() && first == 0; ++i)
        if (std::abs(w[i].z) > 1e-3)
            first = w[i].z;
    ASSERT_NE(first, 0) << "the disc never turned";
    std::vector<double> crossings;
    for (std::size_t i = 1; i < w.size(); ++i) {
        const double a = w[i - 1].z * first, b = w[i].z * first;
        if (a > 0 && b <= 0)
            crossings.push_back(t[i - 1] + (t[i] - t[i - 1]) * a / (a - b));
    }
    ASSERT_GE(crossings.size(), 2u);
    EXPECT_NEAR((crossings[1] - crossings[0]) / period, 1.0, 1e-6);

    // Amplitude of the rate 0.1 ωn.
    double peak = 0;
    for (const Vector3& v : w) {
        peak = std::max(peak, std::abs(v.z));
        EXPECT_NEAR(std::abs(v.x) + std::abs(v.y), 0, 1e-9);
    }
    EXPECT_NEAR(peak, 0.1 * 2 * std::numbers::pi / period, 1e-6);
    for (const Vector3& p : recorder.positions)
        EXPECT_NEAR(std::abs(p.x) + std::abs(p.y) + std::abs(p.z), 0, 1e-9);
}

// m v' = m g - c v from rest: v = v∞ (1 - e^(-ct/m)), v∞ = m g / c; the gap to v∞ decays as
// v∞ e^(-ct/m).
TEST_F(ForceDynamics, DampedSliderApproachesItsTerminalVelocityExponentially)
{
    ASSERT_TRUE(Run(kDampedSlider, "slider")) << Last();
    ExpectTerminalApproach();
}

// The same damping written straight into the element as a number with its unit.
TEST_F(ForceDynamics, DampingWrittenIntoTheElementIsAConstant)
{
    std::string text = kDampedSlider;
    text.replace(text.find("scalar cd"), text.find("force D") - text.find("scalar cd"), "");
    text.replace(text.find("slider, centre, cd)"), 19, "slider, centre, 4 [N s/m])");
    ASSERT_TRUE(Run(text, "slider")) << Last() << "\n" << text;
    ExpectTerminalApproach();
}

void ForceDynamics::ExpectTerminalApproach() const
{
    const double m = 2, c = 4;
    const double terminal = m * kG / c;
    ASSERT_GT(recorder.times.size(), 100u);
    EXPECT_NEAR(recorder.times.back(), 1.0, 1e-9);
    std::size_t checked = 0;
    for (std::size_t i = 0; i < recorder.times.size(); ++i) {
        const double t = recorder.times[i];
        const Vector3& v = recorder.velocities[i];
        const double expected = terminal * std::exp(-c * t / m);
        EXPECT_NEAR((terminal - v.x) / expected, 1.0, 1e-6) << "t = " << t;
        EXPECT_NEAR(std::abs(v.y) + std::abs(v.z), 0, 1e-9) << "t = " << t;
        ++checked;
    }
    EXPECT_GT(checked, 100u);
}

// The motion holds the slider's rate at v = 0.01 m/s, so the friction's deformation is v t exactly.
// It sticks with F = k v t until k v t passes k_r F_s = 13 N at t = 1.3 s, then slips at F_s = 10 N.
TEST_F(ForceDynamics, DrivenSliderSticksThenSlipsAtTheStaticLimit)
{
    const double k = 1000, v = 0.01, fs = 10, kr = 1.3;
    recorder.probe = [this] {
        auto* friction = dynamic_cast<dmsFrictionElement*>(store->FindByName("F"));
        double f = std::nan("");
        if (!friction || !friction->Force(f))
            return std::nan("");
        return f;
    };
    ASSERT_TRUE(Run(kDrivenFriction, "slider")) << Last();
    const auto& t = recorder.times;
    ASSERT_GT(t.size(), 1000u);
    EXPECT_NEAR(t.back(), 1.6, 1e-9);
    const double slip = kr * fs / (k * v);
    std::size_t sticking = 0, slipping = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_NEAR(recorder.velocities[i].x, v, 1e-9) << "t = " << t[i];
        const double f = std::abs(recorder.probes[i]);
        if (t[i] < slip - 0.005) {
            EXPECT_NEAR(f, k * v * t[i], 1e-6) << "t = " << t[i];
            ++sticking;
        } else if (t[i] > slip + 0.005) {
            EXPECT_NEAR(f, fs, 1e-9) << "t = " << t[i];
            ++slipping;
        }
    }
    EXPECT_GT(sticking, 1000u);
    EXPECT_GT(slipping, 200u);
}
