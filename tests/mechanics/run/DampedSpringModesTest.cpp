// The damped springs of a 2 kg slider in the normal modes: each law, linear or a characteristic, preloaded, its
// damping written as the spring's damping time (0.02 s, the slope times it) or as a damper beside it, gives the
// slide's one mode ω = √(k/m) = 10 rad/s at ζ = c / (2 √(k m)) = 0.1 with c = 4 N s/m, as the run's decay does;
// the rotary ones on a hinged disc (J = 0.01 kg m², k = 1 N m/rad, c = 0.01 N m s/rad) ω = 10 rad/s at ζ = 0.05.
#include <cmath>
#include <numbers>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/mechanics/run/DampedSliderSprings.h"
#include "tests/mechanics/run/HingedDiscText.h"
#include "tests/support/SliderText.h"

namespace {

class DampedSpringModes : public sensorrun::SensorRunTest {
protected:
    // Reads the text and checks its one normal mode: ω (rad/s) and ζ.
    void ExpectOneMode(const std::string& text, double omega, double zeta)
    {
        Fresh();
        ASSERT_EQ(Read(text + "command modes = normalModes(freqDamping = yesDamping:);\n"), 0) << Messages();
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        ASSERT_NE(modes, nullptr);
        ASSERT_TRUE(store->FixModel()) << Messages();
        ASSERT_TRUE(modes->Execute()) << Messages();
        store->ReleaseModel();
        ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
        EXPECT_NEAR(modes->undampedFrequencies[0], omega / (2 * std::numbers::pi), 1e-6);
        EXPECT_NEAR(modes->relativeDamping[0], zeta, 1e-6);
        EXPECT_NEAR(modes->dampedFrequencies[0], omega * std::sqrt(1 - zeta * zeta) / (2 * std::numbers::pi), 1e-6);
    }
};

}  // namespace

TEST_F(DampedSpringModes, EveryDampedSpringGivesTheSlidersModeItsRatio)
{
    // Beside the laws of the damped slider, the spring laws of a piecewise line.
    const char* lines[] = {
        "function f = pieceLine(list((-1 [m], -198 [N]), (1 [m], 202 [N])));\n"
        "force K = springTransForce(base, anchor, ex, slider, centre, f, damp = 0.02 [s]);\n",
        "function f = pieceLine(list((-1 [m], -198 [N]), (1 [m], 202 [N])));\n"
        "force K = springForce(base, anchor, slider, centre, f, damp = 0.02 [s]);\n",
    };
    std::vector<const char*> springs(std::begin(testmodels::kDampedSliderSprings),
                                     std::end(testmodels::kDampedSliderSprings));
    springs.insert(springs.end(), std::begin(lines), std::end(lines));
    for (const char* spring : springs) {
        SCOPED_TRACE(spring);
        ExpectOneMode(testmodels::SliderAlongX("2 [kg]", std::string(spring) + "set ground = base;\n"), 10, 0.1);
    }
}

TEST_F(DampedSpringModes, EveryDampedRotarySpringGivesTheDiscsModeItsRatio)
{
    const char* springs[] = {
        "force S = springRotary(base, pivot, axis, disc, pivot, 1 [N m/rad], fi01 = 0.1 [rad], damp = 0.01 [s]);\n",
        "function mk(f[rad]) = 1 [N m/rad] * #f;\n"
        "force S = springRotaryMoment(base, pivot, axis, disc, pivot, mk, damp = 0.01 [s]);\n",
        "force S = springRotary(base, pivot, axis, disc, pivot, 1 [N m/rad]);\n"
        "force D = damperRotary(base, pivot, axis, disc, pivot, 0.01 [N m s/rad]);\n",
        "force S = springRotary(base, pivot, axis, disc, pivot, 1 [N m/rad]);\nfunction fd(w[rad/s]) = 0.01 [N m "
        "s/rad] "
        "* #w;\nforce D = damperRotary(base, pivot, axis, disc, pivot, fd);\n",
        "force S = springRotary(base, pivot, axis, disc, pivot, 1 [N m/rad]);\n"
        "force D = damperComplex(base, pivot, disc, below, 0 [N s/m], 0.01 [N m s/rad]);\n",
    };
    for (const char* spring : springs) {
        SCOPED_TRACE(spring);
        ExpectOneMode(testmodels::HingedDisc("angle", spring), 10, 0.05);
    }
}
