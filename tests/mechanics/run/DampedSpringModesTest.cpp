// The damped springs of a 2 kg slider in the normal modes: each law, linear or a characteristic, preloaded, its
// damping written as the spring's damping time (0.02 s, the slope times it) or as a damper beside it, gives the
// slide's one mode ω = √(k/m) = 10 rad/s at ζ = c / (2 √(k m)) = 0.1 with c = 4 N s/m, as the run's decay does.
#include <cmath>
#include <numbers>
#include <string>

#include "analysis/commands/dmsComNormalModes.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/SliderText.h"

namespace {

class DampedSpringModes : public sensorrun::SensorRunTest {};

}  // namespace

TEST_F(DampedSpringModes, EveryDampedSpringGivesTheSlidersModeItsRatio)
{
    const char* springs[] = {
        "force K = springTrans(base, anchor, ex, slider, centre, 200 [N/m], F01 = 2 [N], damp = 0.02 [s]);\n",
        "force K = spring(base, anchor, slider, centre, 200 [N/m], F0 = 2 [N], damp = 0.02 [s]);\n",
        "function f(s[m]) = 200 [N/m] * #s + 2 [N];\nforce K = springTransForce(base, anchor, ex, slider, centre, f, "
        "damp = 0.02 [s]);\n",
        "function f(s[m]) = 200 [N/m] * #s + 2 [N];\nforce K = springForce(base, anchor, slider, centre, f, damp = "
        "0.02 [s]);\n",
        "function f = pieceLine(list((-1 [m], -198 [N]), (1 [m], 202 [N])));\n"
        "force K = springTransForce(base, anchor, ex, slider, centre, f, damp = 0.02 [s]);\n",
        "function f = pieceLine(list((-1 [m], -198 [N]), (1 [m], 202 [N])));\n"
        "force K = springForce(base, anchor, slider, centre, f, damp = 0.02 [s]);\n",
        "force K = springCoiled(base, anchor, slider, centre, 0.05 [m], 0.05 [m], 0.005 [m], 250, 8e10 [N/m2], F0 = 2 "
        "[N], damp = 0.02 [s]);\n",
        "force K = spring(base, anchor, slider, centre, 200 [N/m], F0 = 2 [N]);\nforce D = damper(base, anchor, "
        "slider, centre, 4 [N s/m]);\n",
        "force K = spring(base, anchor, slider, centre, 200 [N/m], F0 = 2 [N]);\nforce D = damperTrans(base, anchor, "
        "ex, slider, centre, 4 [N s/m]);\n",
        "force K = spring(base, anchor, slider, centre, 200 [N/m], F0 = 2 [N]);\nfunction fd(v[m/s]) = 4 [N s/m] * "
        "#v;\nforce D = damperTrans(base, anchor, ex, slider, centre, fd);\n",
        "force K = spring(base, anchor, slider, centre, 200 [N/m], F0 = 2 [N]);\nforce D = damperComplex(base, anchor, "
        "slider, centre, 4 [N s/m], 0 [N m s/rad]);\n",
    };
    for (const char* spring : springs) {
        SCOPED_TRACE(spring);
        Fresh();
        ASSERT_EQ(Read(testmodels::SliderAlongX(
                      "2 [kg]", std::string(spring) + "set ground = base;\n"
                                                      "command modes = normalModes(freqDamping = yesDamping:);\n")),
                  0)
            << Messages();
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        ASSERT_NE(modes, nullptr);
        ASSERT_TRUE(store->FixModel()) << Messages();
        ASSERT_TRUE(modes->Execute()) << Messages();
        store->ReleaseModel();
        ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
        EXPECT_NEAR(modes->undampedFrequencies[0], 10 / (2 * std::numbers::pi), 1e-6);
        EXPECT_NEAR(modes->relativeDamping[0], 0.1, 1e-6);
        EXPECT_NEAR(modes->dampedFrequencies[0], 10 * std::sqrt(1 - 0.01) / (2 * std::numbers::pi), 1e-6);
    }
}
