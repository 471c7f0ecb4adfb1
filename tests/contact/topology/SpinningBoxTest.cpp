// A kernel box (0.4 x 0.4 x 0.1 m, 1 kg, a box solid moved so that the kernel's faces carry its contact) set down
// 0.1 um over a level kernel plane turning at 1 rad/s about the vertical, Coulomb friction 0.3 (Kelvin-Voigt 1e5 N/m,
// restitution 0.5 for 1 kg).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/contact/elements/KernelContactRun.h"
#include "tests/contact/elements/PointFrames.h"

namespace {

using namespace contact_scenes;
using kernel_contact_run::Number;

class SpinningBox : public KernelContactRun {
protected:
    PointFrames frames;
};

// Its bottom face rests on its four corners, each with a quarter of m g, d = a / sqrt(2) from the axis: sliding,
// their friction moment is mu m g d, and the spin falls at a steady rate to nothing at T = I w0 / (mu m g d),
// I = m a^2 / 6 (T = 32.0 ms). The landing's bounce changes the normal force's integral over that time by less than
// 1 %. At rest the corners' slip stays within the law's dead band, 1e-8 m/s. At 1e-4 s, RK4 is stable on the stick
// zone's slope: h times 1.5 mu g / vStick times m d^2 / I is 1.3, below 2.785.
TEST_F(SpinningBox, ItsCornersStopItsSpinInTheTimeTheirFrictionMomentGives)
{
    const double a = 0.4, mu = 0.3, g = 9.80665, w0 = 1;
    const double d = a / std::sqrt(2.0), stop = a * a / 6 * w0 / (mu * g * d);
    const double z0 = 0.05 + 1e-7;
    const std::string text =
        kLevel + "body B = body();\npoint O = point(0 [m], 0 [m], " + Number(z0) +
        " [m]);\npoint OL = point(0 [m], 0 [m], " + Number(z0 - 1) +
        " [m]);\nnode NB = node(OL, 0 [rad], 0 [rad], 0 [rad]);\nsolid Bx = box(NB, " + Number(a) + " [m], " +
        Number(a) +
        " [m], 0.1 [m], mass = 1 [kg]);\nvector upz = vector(0, 0, 1);\nsolid S = move(Bx, upz, 1 [m]);\n"
        "body B < (O, S);\ntemplate N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\ntemplate F = coulomb(" +
        Number(mu) +
        ", 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
        "template T = contactParameters(N, frictionParameters = F);\nforce K = contactGG(S, P, T);\n" +
        kDown + "condition w0 = rotVelocity(G, upz, B, " + Number(w0) +
        " [rad/s]);\ncommand run = constRK4(0.1 [s], 0.0001 [s], stepOut = 1);\n";
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    frames.bodies.push_back(dynamic_cast<const Part*>(store->FindByName("B")));
    frames.startPoints.push_back({0, 0, z0});
    ASSERT_NE(frames.bodies.back(), nullptr);
    ASSERT_TRUE(RunRecordedWithConditions(frames)) << Last();
    ASSERT_NEAR(frames.times.back(), 0.1, 1e-9);
    // Half way down at T / 2; stopped (below a slip of 1 mm/s at the corners) within 3 % of T.
    EXPECT_NEAR(frames.spins[frames.FrameAt(stop / 2)][0].z, w0 / 2, 0.05);
    double stopped = -1;
    for (std::size_t k = 0; k < frames.times.size() && stopped < 0; ++k)
        if (frames.spins[k][0].z * d < 1e-3)
            stopped = frames.times[k];
    EXPECT_NEAR(stopped, stop, 0.03 * stop);
    for (std::size_t k = frames.FrameAt(1.5 * stop); k < frames.times.size(); ++k)
        EXPECT_LT(std::abs(frames.spins[k][0].z), 1e-8 / d) << "at " << frames.times[k] << " s";
}

}  // namespace
