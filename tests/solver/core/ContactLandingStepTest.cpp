// The adaptive Runge-Kutta method on a ball of 1 kg dropped from 0.2 m onto a plane through "contactGG"
// (Kelvin-Voigt 1e5 N/m, restitution 0.5). When the contact closes, the damping force jumps with the speed of
// landing, and a step across that instant is refused at every length down to the minimum step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/contact/elements/KernelContactRun.h"

namespace {

constexpr double kG = 9.80665;

class ContactLandingStep : public KernelContactRun {};

// The minimum step taken where the halving ended may lie wholly before the contact closes and meet the accuracy:
// the warning that the minimum step was taken without the accuracy reached is given only with a ratio the control
// refuses (4 or more), never with one that says the accuracy was met. The run itself: the free fall to the
// touchdown at sqrt(2 h / g), and the ball at rest on the plane by the end, m g / k deep.
TEST_F(ContactLandingStep, MinimumStepWarningCarriesARatioThatMissedTheAccuracy)
{
    const std::string text =
        "set units = SI;\nbody G \"ground\" = body();\nvector up = vector(0, 0, 1);\nplane P = plane(up, 0);\n"
        "body G < (P);\nbody B = body();\npoint C = point(0 [m], 0 [m], 0.25 [m]);\n"
        "solid S = sphere(C, 0.05 [m], mass = 1 [kg]);\nbody B < (C, S);\n"
        "template Law = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\ntemplate T = contactParameters(Law);\n"
        "force K = contactGG(S, P, T);\nvector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
        "set ground = G;\ncommand run = autoRKF5(1 [s], 0.0001 [s], 1e-06 [s], 0.001 [s], 1e-6, 1e-6);\n";
    const std::uint64_t before = messageCount();
    BodyFrames frames;
    ASSERT_TRUE(RunBodyB(text, frames, 1.0)) << Last();

    const std::string warning = "W: Шаг интегрирования уменьшен до минимального при t = ";
    const std::string ratioText = "(отношение погрешностей ";
    const std::vector<std::string> logged = Logged();
    for (std::size_t i = before; i < logged.size(); ++i) {
        if (logged[i].rfind(warning, 0) != 0)
            continue;
        const std::size_t at = logged[i].find(ratioText);
        ASSERT_NE(at, std::string::npos) << logged[i];
        EXPECT_GE(std::strtod(logged[i].c_str() + at + ratioText.size(), nullptr), 4) << logged[i];
    }

    const double touchdown = std::sqrt(2 * 0.2 / kG);
    std::size_t checked = 0;
    for (std::size_t i = 0; i < frames.times.size() && frames.times[i] < touchdown - 1e-3; ++i, ++checked)
        EXPECT_NEAR(frames.positions[i].z, 0.25 - kG * frames.times[i] * frames.times[i] / 2, 1e-6) << frames.times[i];
    EXPECT_GT(checked, 10u);
    EXPECT_NEAR(frames.positions.back().z, 0.05 - kG / 1e5, 1e-6);
}

}  // namespace
