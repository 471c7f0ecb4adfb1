// A stop as a user builds one from a spring of a characteristic that pushes only in compression: a 2 kg slider
// runs into it at v0 = 0.1 m/s, stays in contact for half a damped period of ω = √(k/m) and leaves at the
// restitution e = exp(−ζπ/√(1 − ζ²)) under the explicit and the implicit methods alike, ζ = c / (2 √(k m)) with the
// spring's damping c = k τ (its damping time τ times the slope); in contact x = −(v0/ω_d) e^(−ζωt) sin ω_d t,
// afterwards it moves on at e v0. The slope of a characteristic with a kink is a central difference, of step 1e-3 m for
// the directed spring and 1e-4 m for the point spring, which spreads the kink's damping over that step on either side:
// the damped bounce is met to some 1e-2 and 1e-3 of its swing (a damping left out would miss the rebound by 0.4 of the
// swing over the run).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/SliderText.h"

namespace {

class OneSidedStop : public sensorrun::SensorRunTest {};

}  // namespace

TEST_F(OneSidedStop, ASliderRunningIntoAStopBouncesOffAtItsRestitution)
{
    const double k = 800, m = 2, w = std::sqrt(k / m), v0 = 0.1;
    const struct {
        const char* element;
        double dampedTolerance;
    } stops[] = {
        {"force K = springTransForce(base, anchor, ex, slider, centre, stop, damp = @);\n", 1e-4},
        {"force K = springForce(base, anchor, slider, centre, stop, damp = @);\n", 1e-5},
    };
    for (const std::string method :
         {"constRK4(0.3 [s], 0.0001 [s])", "constGear(0.3 [s], 0.0001 [s], 2)", "constPARK(0.3 [s], 0.0001 [s], 2)"}) {
        for (const auto& [stop, dampedTolerance] : stops) {
            for (double tau : {0.0, 0.005}) {
                SCOPED_TRACE(method + std::string(stop) + std::to_string(tau));
                Fresh();
                std::string element = stop;
                element.replace(element.find('@'), 1, std::to_string(tau) + " [s]");
                if (tau == 0)
                    element.replace(element.find(", damp = "), element.find(')') - element.find(", damp = "), "");
                const std::string text = testmodels::SliderAlongX(
                    "2 [kg]", "function stop = pieceLine(list((-1 [m], -800 [N]), (0 [m], 0 [N]), (1 [m], 0 [N])));\n" +
                                  element +
                                  "sensor x = slide.s;\n"
                                  "condition go = transVelocity(base, ex, slider, centre, -0.1 [m/s]);\n"
                                  "set ground = base;\n"
                                  "command run = " +
                                  method + ";\n");
                currentModelTime = 0;
                ASSERT_TRUE(ReadRecording(text, {"x"}) && RunRecordedWithConditions(frames)) << Messages();
                ASSERT_GT(frames.times.size(), 100u);
                const double zeta = k * tau / (2 * std::sqrt(k * m)), wd = w * std::sqrt(1 - zeta * zeta);
                const double contact = std::numbers::pi / wd, away = v0 * std::exp(-zeta * w * contact);
                double worst = 0;
                for (std::size_t i = 0; i < frames.times.size(); ++i) {
                    const double t = frames.times[i];
                    const double x =
                        t < contact ? -(v0 / wd) * std::exp(-zeta * w * t) * std::sin(wd * t) : away * (t - contact);
                    worst = std::max(worst, std::abs(frames.values[i][0] - x));
                }
                EXPECT_LT(worst, tau == 0 ? 1e-6 : dampedTolerance);
            }
        }
    }
}
