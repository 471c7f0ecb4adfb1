// The link-force array in dynamic runs against closed forms: a 1 kg mass on a spring of 100 N/m let go
// 1 cm from its free length, x = 0.5 + 0.01 cos 10t, so the spring pulls the mass with F = -cos 10t N
// along x; reduced to a node 1 m above the spring's end on the mass the moment is (0, -F, 0). A pendulum
// hanging at rest, whose hinge carries its weight, and one swinging through 2 rad. The mean over the last
// three steps, and the checks that refuse a link that is no equation object, a body the link does not touch
// and a wrong averaging.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/Unit.h"
#include "mechanics/sensors/arrays/StrengthArrays.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/PendulumText.h"

namespace {

constexpr double kStandardGravity = 9.80665;
// RK4 at ω h = 0.1 over 0.3 s: a relative error of about ω t (ω h)^4 / 120 ≈ 2.5e-6 of the 1 N amplitude.
constexpr double kRk4Bound = 1e-5;
const std::vector<std::string> kOutputs{"F", "Fx", "Fy", "Fz", "M", "Mx", "My", "Mz"};

// The shared spring with the node "top" 1 m above the spring's end and the node "fix" at the anchor.
std::string SpringText(const std::string& arrays)
{
    return sensorrun::SpringText("point over = point(0.51 [m], 0 [m], 1 [m]);\n"
                                 "node top = node(over, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "node fix = node(anchor, 0 [rad], 0 [rad], 0 [rad]);\n" +
                                 arrays);
}

// The shared pendulum with the node "aside" 1 m along x from the pivot.
std::string PendulumText(const std::string& arrays)
{
    return sensorrun::PendulumText("node aside = node(side, 0 [rad], 0 [rad], 0 [rad]);\n" + arrays);
}

class StrengthArrays : public sensorrun::SensorRunTest {
protected:
    // Reads the text and runs "run", recording every output of the named arrays at every frame.
    bool Run(const std::string& text, const std::vector<std::string>& arrays)
    {
        currentModelTime = 0;
        if (Read(text) != 0)
            return false;
        for (const std::string& name : arrays) {
            auto* array = dynamic_cast<dmsStrengthBody*>(store->FindByName(name));
            if (!array || array->OutputSensors().size() != kOutputs.size())
                return false;
            for (std::size_t k = 0; k < kOutputs.size(); ++k) {
                if (array->FindChild(kOutputs[k]) != array->OutputSensors()[k])
                    return false;
                frames.sensors.push_back(array->OutputSensors()[k]);
            }
        }
        return RunRecorded();
    }
};

// On the mass, about the node 1 m above the spring's end: F along x, moment (0, -F, 0) whether the node
// is copied into the mass or followed where it stands (the mass moves along the line of action). On the
// base, about the anchor on the line of action: the opposite force and no moment.
TEST_F(StrengthArrays, ASpringsForceAndMomentFollowTheClosedForm)
{
    const std::string arrays = "sensor_array onMass = forces(S, mass, top);\n"
                               "sensor_array free = forces(S, mass, top, fixingNode = unlockNode:);\n"
                               "sensor_array onBase = forces(S, base, fix);\n";
    ASSERT_TRUE(Run(SpringText(arrays), {"onMass", "free", "onBase"})) << LastCode().first << "," << LastCode().second;
    ASSERT_EQ(frames.times.size(), 31u);
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double f = -std::cos(10 * t), a = std::abs(f);
        const std::vector<double> mass{a, f, 0, 0, a, 0, -f, 0}, base{a, -f, 0, 0, 0, 0, 0, 0};
        std::vector<double> expected = mass;
        expected.insert(expected.end(), mass.begin(), mass.end());
        expected.insert(expected.end(), base.begin(), base.end());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_TRUE(frames.valid[i][k]) << k;
            EXPECT_NEAR(frames.values[i][k], expected[k], kRk4Bound) << k;
        }
    }
}

// The hinge carries the weight m g; about a node 1 m to the side of the pivot the moment is
// (p_hinge - p_node) x F = (-1, 0, 0) x (0, 0, m g) = (0, m g, 0).
TEST_F(StrengthArrays, AHingeCarriesTheWeightOfAPendulumAtRest)
{
    ASSERT_TRUE(Run(PendulumText("sensor_array w = forces(hinge, arm, aside);\n"), {"w"}))
        << LastCode().first << "," << LastCode().second;
    ASSERT_FALSE(frames.times.empty());
    const double g = kStandardGravity;
    const std::vector<double> expected{g, 0, 0, g, g, 0, g, 0};
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        SCOPED_TRACE(frames.times[i]);
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_TRUE(frames.valid[i][k]) << k;
            EXPECT_NEAR(frames.values[i][k], expected[k], 1e-9) << k;
        }
    }
}

// The pendulum let go 1 rad from the vertical: the hinge's force on the link is m (a - g), with the centre's
// acceleration from the energy integral of the swing, w^2 = 2 m g L (cos q - cos q0) / I and
// alpha = -m g L sin q / I, at the angle q = q0 + gamma the run reaches (I = m L^2 + 1e-3 about the hinge).
// Reduced to the ground's node at the pivot the force has global components; reduced to the copy of that node
// fixed to the link, the components on the link's axes, turned by gamma about y. About the pivot the hinge
// carries no moment: the link's centre lies in the plane of the swing.
TEST_F(StrengthArrays, ASwingingHingeCarriesTheWeightAndTheCentripetalForce)
{
    const std::string text = testmodels::Pendulum()
                                 .Swung(1.0)
                                 .Extra("node at = node(pivot, 0 [rad], 0 [rad], 0 [rad]);\n"
                                        "sensor_array onLink = forces(hinge, arm, at);\n"
                                        "sensor_array global = forces(hinge, arm, at, fixingNode = unlockNode:);\n")
                                 .Tail("command run = constRK4(2.5 [s], 0.001 [s]);\n")
                                 .Text();
    ASSERT_EQ(Read(text), 0) << LastCode().first << "," << LastCode().second;
    for (const char* name : {"onLink", "global"}) {
        auto* array = dynamic_cast<dmsStrengthBody*>(store->FindByName(name));
        ASSERT_NE(array, nullptr) << name;
        for (dmsSensor* sensor : array->OutputSensors())
            frames.sensors.push_back(sensor);
    }
    auto* hinge = store->FindByName("hinge");
    ASSERT_NE(hinge, nullptr);
    frames.sensors.push_back(dynamic_cast<dmsSensor*>(hinge->FindChild("gamma")));
    ASSERT_NE(frames.sensors.back(), nullptr);
    ASSERT_TRUE(RunRecorded()) << LastCode().first << "," << LastCode().second;
    ASSERT_GT(frames.times.size(), 2000u);
    const double g = kStandardGravity, q0 = 1.0, inertia = 1.001;
    // The sense of gamma: the link falls towards the vertical first.
    const double sense = frames.values[1][16] < 0 ? 1 : -1;
    double lowest = 0;
    for (std::size_t i = 0; i < frames.times.size(); i += 10) {
        SCOPED_TRACE(frames.times[i]);
        const double turn = sense * frames.values[i][16], q = q0 + turn;
        const double w2 = std::max(0.0, 2 * g * (std::cos(q) - std::cos(q0)) / inertia);
        const double alpha = -g * std::sin(q) / inertia;
        // The centre at (-sin q, 0, -cos q): the hinge's force m (a - g) on global axes, then on the link's.
        const double fx = -(std::cos(q) * alpha - std::sin(q) * w2), fz = std::sin(q) * alpha + std::cos(q) * w2 + g;
        const double lx = fx * std::cos(turn) - fz * std::sin(turn), lz = fx * std::sin(turn) + fz * std::cos(turn);
        const double f = std::hypot(fx, fz);
        const std::vector<double> expected{f, lx, 0, lz, 0, 0, 0, 0, f, fx, 0, fz, 0, 0, 0, 0};
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_TRUE(frames.valid[i][k]) << k;
            EXPECT_NEAR(frames.values[i][k], expected[k], 1e-6) << k;
        }
    }
    for (const std::vector<double>& values : frames.values)
        lowest = std::max(lowest, values[11]);
    // Through the lowest point the hinge carries m g + 2 m g L (1 - cos q0) / I.
    EXPECT_NEAR(lowest, g + 2 * g * (1 - std::cos(q0)) / inertia, 1e-4);
}

// With valueAveraging = 3 every output is the instantaneous value at the start, then the mean over the
// stored span (at most the last three steps): Fx = -(sin 10t_k - sin 10t_j) / (10 (t_k - t_j)).
TEST_F(StrengthArrays, AveragingTakesTheMeanOverTheLastSteps)
{
    ASSERT_TRUE(Run(SpringText("sensor_array mean = forces(S, mass, top, valueAveraging = 3);\n"), {"mean"}))
        << LastCode().first << "," << LastCode().second;
    ASSERT_EQ(frames.times.size(), 31u);
    ASSERT_TRUE(frames.valid[0][1]);
    EXPECT_NEAR(frames.values[0][1], -1.0, 1e-9);
    EXPECT_NEAR(frames.values[0][6], 1.0, 1e-9);
    for (std::size_t k = 1; k < frames.times.size(); ++k) {
        const std::size_t j = k >= 3 ? k - 3 : 0;
        const double tk = frames.times[k], tj = frames.times[j];
        SCOPED_TRACE(tk);
        const double mean = -(std::sin(10 * tk) - std::sin(10 * tj)) / (10 * (tk - tj));
        ASSERT_TRUE(frames.valid[k][1]);
        EXPECT_NEAR(frames.values[k][1], mean, kRk4Bound);
        EXPECT_NEAR(frames.values[k][6], -mean, kRk4Bound);
    }
}

TEST_F(StrengthArrays, RefusesWrongLinksBodiesAndAveraging)
{
    // A rigid connection of bodies is no equation object.
    EXPECT_NE(Read(SpringText("body other = body();\njoint R = rigid(list(mass, other));\n"
                              "sensor_array s = forces(R, mass, top);\n")),
              0);
    EXPECT_EQ(LastCode(), (std::pair{20, 115}));

    // A body the link does not act on: refused when the model is fixed, naming the array and the link.
    TearDown();
    SetUp();
    ASSERT_EQ(Read(SpringText("body other = body();\nsensor_array s = forces(S, other, top);\n")), 0);
    EXPECT_FALSE(store->FixModel());
    EXPECT_EQ(LastCode(), (std::pair{20, 4}));

    // A negative averaging count, or one with a unit, is refused.
    for (const char* averaging : {"-1", "2 [m]"}) {
        TearDown();
        SetUp();
        EXPECT_NE(Read(SpringText(std::string("sensor_array s = forces(S, mass, top, valueAveraging = ") + averaging +
                                  ");\n")),
                  0)
            << averaging;
    }
}

}  // namespace

namespace {

// The force outputs carry the force quantity, so that they are written in the unit system's force unit
// ("[N]" in SI, as the link-force sensors' readers and the unit tables expect); the moments are N m,
// composed. The force outputs were composed units, written " [kg m/s2]" (and in US units as lb in/s2).
TEST_F(StrengthArrays, TheOutputsAreForcesInNewtonsAndMomentsInNewtonMetres)
{
    ASSERT_EQ(Read(PendulumText("sensor_array w = forces(hinge, arm, aside);\n")), 0) << Last();
    auto* array = dynamic_cast<dmsStrengthBody*>(store->FindByName("w"));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->OutputSensors().size(), kOutputs.size());
    for (std::size_t k = 0; k < kOutputs.size(); ++k) {
        SCOPED_TRACE(kOutputs[k]);
        const Unit& unit = array->OutputSensors()[k]->VariableUnit();
        const bool force = k < 4;
        EXPECT_EQ(unit.factor, 1.0);
        EXPECT_EQ(unit.exponents[kMass], 1);
        EXPECT_EQ(unit.exponents[kLength], force ? 1 : 2);
        EXPECT_EQ(unit.exponents[kTime], -2);
        EXPECT_EQ(unit.quantityCode, force ? kQuantityForce : 0);
        std::string text;
        formatUnit(unit, text);
        EXPECT_EQ(text, force ? "[N]" : " [kg m2/s2]");
    }
}

}  // namespace
