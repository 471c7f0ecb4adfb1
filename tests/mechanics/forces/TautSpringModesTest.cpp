// A 1 kg bead held between two ground points 0.5 m to either side along x by two point springs stretched to a
// tension T: along the line it vibrates on both stiffnesses, ω² = 2k/m, across it on the tension alone, as a
// taut string's bead, ω² = 2T/(m L). The springs act at its centre and hold no turn. The same whether the
// tension comes from the preload F0 or from a characteristic F(s) = k s + T, in the normal modes and in a run
// swinging across the line.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"

namespace {

constexpr double kK = 1000;      // N/m
constexpr double kTension = 50;  // N
constexpr double kHalf = 0.5;    // m
constexpr double kMass = 1;      // kg

std::string Bead(const std::string& springs, const std::string& command)
{
    return "body base = body();\n"
           "body bead = body();\n"
           "point left = point(-0.5 [m], 0 [m], 0 [m]);\n"
           "point right = point(0.5 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
           "body base < (left, right, ex, ey, ez);\n"
           "point C = point(0 [m], 0 [m], 0 [m]);\n"
           "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
           "MIP m = massNode(cm, 1 [kg], inertia);\n"
           "body bead < (C, cm, m);\n" +
           springs +
           "sensor y = bodyDisplacement(base, C, ey, bead, C);\n"
           "set ground = base;\n"
           "command " +
           command + ";\n";
}

const char* const kSprings[] = {
    "force L = spring(base, left, bead, C, 1000 [N/m], F0 = 50 [N]);\n"
    "force R = spring(base, right, bead, C, 1000 [N/m], F0 = 50 [N]);\n",
    "function law(s[m]) = 1000 [N/m] * #s + 50 [N];\n"
    "force L = springForce(base, left, bead, C, law);\n"
    "force R = springForce(base, right, bead, C, law);\n",
};

class TautSprings : public sensorrun::SensorRunTest {};

}  // namespace

// The normal modes: the line's √(2k/m), twice the cross line's √(2T/(mL)); the three turns are free.
TEST_F(TautSprings, ABeadBetweenTwoStretchedSpringsVibratesAcrossTheLineOnTheirTension)
{
    const double along = std::sqrt(2 * kK / kMass) / (2 * std::numbers::pi);
    const double across = std::sqrt(2 * kTension / (kMass * kHalf)) / (2 * std::numbers::pi);
    for (const char* springs : kSprings) {
        SCOPED_TRACE(springs);
        Fresh();
        ASSERT_EQ(Read(Bead(springs, "modes = normalModes()")), 0) << Messages();
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        ASSERT_NE(modes, nullptr);
        ASSERT_TRUE(store->FixModel()) << Messages();
        ASSERT_TRUE(modes->Execute()) << Messages();
        std::vector<double> f = modes->undampedFrequencies;
        store->ReleaseModel();
        std::sort(f.begin(), f.end());
        ASSERT_EQ(f.size(), 3u) << ::testing::PrintToString(f);
        EXPECT_NEAR(f[0] / across, 1.0, 1e-6);
        EXPECT_NEAR(f[1] / across, 1.0, 1e-6);
        EXPECT_NEAR(f[2] / along, 1.0, 1e-6);
    }
}

// Set moving across the line at 0.01 m/s, the bead swings as y = v0/ω sin ωt, ω² = 2T/(mL) (the stretch of a
// swing of 0.3 mm changes the tension by below 1e-4 of it).
TEST_F(TautSprings, ABeadSetMovingAcrossTheLineSwingsAtTheTautStringsFrequency)
{
    const double w = std::sqrt(2 * kTension / (kMass * kHalf)), v0 = 0.01;
    for (const char* springs : kSprings) {
        SCOPED_TRACE(springs);
        Fresh();
        const std::string text =
            Bead(std::string(springs) + "condition go = transVelocity(base, ey, bead, C, 0.01 [m/s]);\n",
                 "run = constRK4(1 [s], 0.001 [s])");
        currentModelTime = 0;
        ASSERT_TRUE(ReadRecording(text, {"y"}) && RunRecordedWithConditions(frames)) << Messages();
        ASSERT_GT(frames.times.size(), 100u);
        double worst = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i)
            worst = std::max(worst, std::abs(frames.values[i][0] - v0 / w * std::sin(w * frames.times[i])));
        EXPECT_LT(worst, 1e-3 * v0 / w);
    }
}
