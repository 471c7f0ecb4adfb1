// Forces whose size is a function of sensors, as a user writes a law the library has no element for: a 2 kg
// slider pushed back by F = −k x − c ẋ through a force vector of the slide's travel and its rate swings and
// decays as the damped oscillator of ω = √(k/m), ζ = c / (2 √(k m)), in a run and in the normal modes.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/SliderText.h"

namespace {

constexpr double kStiffness = 200;         // N/m
constexpr double kDampingCoefficient = 4;  // N s/m
constexpr double kMass = 2;                // kg

class SensorForceLaws : public sensorrun::SensorRunTest {
protected:
    // Reads the text, solves its initial conditions and runs "run", recording the named sensors.
    bool RunFromConditions(const std::string& text, const std::vector<std::string>& names)
    {
        currentModelTime = 0;
        return ReadRecording(text, names) && RunRecordedWithConditions(frames);
    }
};

// The slider's law as the force vector's function of x and ẋ (or of x alone with c = 0), pushing along x.
std::string Law(bool damped, const std::string& method)
{
    return testmodels::SliderAlongX(
        "2 [kg]", std::string("sensor x = slide.s;\nsensor v = derivative(x);\n") +
                      (damped ? "function law(s[m], r[m/s]) = -200 [N/m] * #s - 4 [N s/m] * #r;\n"
                                "force F = force(slider, centre, ex, law, list(x, v), fixing = unlock:);\n"
                              : "function law(s[m]) = -200 [N/m] * #s;\n"
                                "force F = force(slider, centre, ex, law, list(x), fixing = unlock:);\n") +
                      "set ground = base;\ncommand " + method + ";\n");
}

}  // namespace

// Pushed off by 0.1 m/s from rest at x = 0: x = v0/ω_d e^(−ζωt) sin ω_d t, under the explicit method and the implicit
// ones, whose Newton matrix takes the law's derivatives through its sensors (their second order lags in phase by
// some (ωh)² ωt, below 1e-4 of the swing here).
TEST_F(SensorForceLaws, AForceOfTheTravelAndItsRateSwingsAsTheDampedOscillator)
{
    const double w = std::sqrt(kStiffness / kMass);
    for (bool damped : {false, true}) {
        for (const char* method :
             {"constRK4(1 [s], 0.001 [s])", "constGear(1 [s], 0.0002 [s], 2)", "constPARK(1 [s], 0.0002 [s], 2)"}) {
            SCOPED_TRACE(std::string(method) + (damped ? " damped" : " undamped"));
            Fresh();
            const double zeta = damped ? kDampingCoefficient / (2 * std::sqrt(kStiffness * kMass)) : 0;
            const double wd = w * std::sqrt(1 - zeta * zeta), amplitude = 0.1 / wd;
            std::string text = Law(damped, std::string("run = ") + method);
            text += "condition go = transVelocity(base, ex, slider, centre, 0.1 [m/s]);\n";
            ASSERT_TRUE(RunFromConditions(text, {"x"})) << Messages();
            ASSERT_GT(frames.times.size(), 100u);
            EXPECT_NEAR(frames.times.back(), 1.0, 1e-9);
            double worst = 0;
            for (std::size_t i = 0; i < frames.times.size(); ++i) {
                const double t = frames.times[i];
                worst = std::max(
                    worst, std::abs(frames.values[i][0] - amplitude * std::exp(-zeta * w * t) * std::sin(wd * t)));
            }
            EXPECT_LT(worst, (std::string(method).rfind("constRK4", 0) == 0 ? 1e-5 : 1e-3) * amplitude);
        }
    }
}

// The normal modes take the law's derivatives through its sensors: the slide's mode at ω = √(k/m), damped at ζ.
TEST_F(SensorForceLaws, TheNormalModesTakeTheLawsStiffnessAndDampingThroughItsSensors)
{
    const double w = std::sqrt(kStiffness / kMass);
    for (bool damped : {false, true}) {
        SCOPED_TRACE(damped ? "damped" : "undamped");
        Fresh();
        const double zeta = damped ? kDampingCoefficient / (2 * std::sqrt(kStiffness * kMass)) : 0;
        ASSERT_EQ(Read(Law(damped, "modes = normalModes(freqDamping = yesDamping:)")), 0) << Messages();
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        ASSERT_NE(modes, nullptr);
        ASSERT_TRUE(store->FixModel()) << Messages();
        ASSERT_TRUE(modes->Execute()) << Messages();
        ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
        EXPECT_NEAR(modes->undampedFrequencies[0], w / (2 * std::numbers::pi), 1e-6);
        EXPECT_NEAR(modes->relativeDamping[0], zeta, 1e-6);
        store->ReleaseModel();
    }
}
