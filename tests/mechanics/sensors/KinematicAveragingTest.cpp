// Kinematic acceleration sensors averaged over the last n accepted integration steps, in a dynamic run
// against the closed form: a 1 kg mass on a spring of 100 N/m let go 1 cm from its free length moves as
// x = 0.5 + 0.01 cos 10t, so a = -cos 10t and v = -0.1 sin 10t. With a constant step the mean over the
// stored span (at most the last n steps) between frames j and k is (v(t_k) - v(t_j)) / (t_k - t_j).
#include <cmath>
#include <string>
#include <vector>

#include "tests/mechanics/sensors/SensorRunFixture.h"

namespace {

// RK4 at ω h = 0.1 over 0.3 s: a relative error of about ω t (ω h)^4 / 120 ≈ 2.5e-6 of the 1 m/s² amplitude.
constexpr double kRk4Bound = 1e-5;

using sensorrun::SpringText;

class KinematicAveraging : public sensorrun::SensorRunTest {};

// Each sensor gives the instantaneous value at the start and the mean over the last n steps afterwards.
// The magnitude form is checked while cos 10t > 0 (t < π/20), where |a| = cos 10t.
TEST_F(KinematicAveraging, AccelerationSensorsGiveTheMeanOverTheLastSteps)
{
    const struct {
        const char* name;
        const char* text;
        std::size_t steps;
        double sign;   // the sensor reads sign · a
        double until;  // frames checked up to this time
    } cases[] = {
        {"relative", "sensor relative = transAcceleration(base, ex, mass, end, valueAveraging = 3);\n", 3, 1.0, 0.3},
        {"component", "sensor component = componentAcceleration(end, ex, valueAveraging = 5);\n", 5, 1.0, 0.3},
        {"absolute", "sensor absolute = acceleration(end, valueAveraging = 2);\n", 2, -1.0, 0.155},
        {"plain", "sensor plain = componentAcceleration(end, ex);\n", 0, 1.0, 0.3},
    };
    std::string sensors;
    std::vector<std::string> names;
    for (const auto& c : cases) {
        sensors += c.text;
        names.push_back(c.name);
    }
    ASSERT_TRUE(Run(SpringText(sensors), names)) << LastCode().first << "," << LastCode().second;
    ASSERT_EQ(frames.times.size(), 31u);
    const auto v = [](double t) { return -0.1 * std::sin(10 * t); };
    for (std::size_t s = 0; s < std::size(cases); ++s) {
        SCOPED_TRACE(cases[s].name);
        const std::size_t n = cases[s].steps;
        for (std::size_t k = 0; k < frames.times.size() && frames.times[k] <= cases[s].until; ++k) {
            const double tk = frames.times[k];
            SCOPED_TRACE(tk);
            const std::size_t j = n == 0 || k == 0 ? k : (k >= n ? k - n : 0);
            const double tj = frames.times[j];
            const double a = j == k ? -std::cos(10 * tk) : (v(tk) - v(tj)) / (tk - tj);
            ASSERT_TRUE(frames.valid[k][s]);
            EXPECT_NEAR(frames.values[k][s], cases[s].sign * a, kRk4Bound);
        }
    }
}

}  // namespace
