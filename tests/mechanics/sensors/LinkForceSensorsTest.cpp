// Force and moment sensors of links in dynamic runs against closed forms: a 1 kg mass on a spring of
// 100 N/m let go 1 cm from its free length, x = 0.5 + 0.01 cos 10t, so the spring pulls the mass with
// F = -cos 10t N along x; a pendulum hanging at rest, whose hinge carries its weight; averaging over the
// last three steps; the checks that refuse a link that is no equation object or does not touch the body.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Unit.h"
#include "mechanics/sensors/LinkForceSensors.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"

namespace {

constexpr double kStandardGravity = 9.80665;
// RK4 at ω h = 0.1 over 0.3 s: a relative error of about ω t (ω h)^4 / 120 ≈ 2.5e-6 of the 1 N amplitude.
constexpr double kRk4Bound = 1e-5;

// The shared spring with a point 1 m off the line of action and the z axis.
std::string SpringText(const std::string& sensors)
{
    return sensorrun::SpringText("point above = point(0.51 [m], 1 [m], 0 [m]);\n"
                                 "vector ez = vector(0, 0, 1);\n" +
                                 sensors);
}

std::string PendulumText(const std::string& sensors)
{
    return sensorrun::PendulumText("vector up = vector(0, 0, 1);\n" + sensors);
}

class LinkForceSensors : public sensorrun::SensorRunTest {};

// Both ends of a spring feel the same magnitude; the projection, the moment about a point 1 m off the
// line of action (M = (p - P) x F = (0, 0, Fx)) and its projection on z follow F = -cos 10t.
TEST_F(LinkForceSensors, SpringForcesAndMomentsFollowTheClosedForm)
{
    const std::string sensors = "sensor onMass = magnitudeF(S, mass);\n"
                                "sensor onBase = magnitudeF(S, base);\n"
                                "sensor along = projectionF(S, mass, ex);\n"
                                "sensor turning = magnitudeM(S, mass, above);\n"
                                "sensor turningFixed = magnitudeM(S, mass, above, fixingPoint = unlockPoint:);\n"
                                "sensor aboutZ = projectionM(S, mass, above, ez);\n"
                                "sensor aboutZFree = projectionM(S, mass, above, ez, fixing = unlock:);\n";
    ASSERT_TRUE(
        Run(SpringText(sensors), {"onMass", "onBase", "along", "turning", "turningFixed", "aboutZ", "aboutZFree"}))
        << LastCode().first << "," << LastCode().second;
    ASSERT_EQ(frames.times.size(), 31u);
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double f = -std::cos(10 * t);
        const std::vector<double> expected{std::abs(f), std::abs(f), f, std::abs(f), std::abs(f), f, f};
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_TRUE(frames.valid[i][k]) << k;
            EXPECT_NEAR(frames.values[i][k], expected[k], kRk4Bound) << k;
        }
    }
}

// A pendulum hanging at rest: the hinge carries the weight m g; about a point 1 m to the side of the
// pivot the weight's moment is m g, turning about the hinge's axis.
TEST_F(LinkForceSensors, AHingeCarriesTheWeightOfAPendulumAtRest)
{
    const std::string sensors = "sensor weight = magnitudeF(hinge, arm);\n"
                                "sensor lift = projectionF(hinge, arm, up);\n"
                                "sensor aside = magnitudeM(hinge, arm, side);\n"
                                "sensor aboutAxis = projectionM(hinge, arm, side, axis);\n";
    ASSERT_TRUE(Run(PendulumText(sensors), {"weight", "lift", "aside", "aboutAxis"}))
        << LastCode().first << "," << LastCode().second;
    ASSERT_FALSE(frames.times.empty());
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        SCOPED_TRACE(frames.times[i]);
        // (p - P) x F = (-1, 0, 0) x (0, 0, m g) = (0, m g, 0).
        const std::vector<double> expected{kStandardGravity, kStandardGravity, kStandardGravity, kStandardGravity};
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_TRUE(frames.valid[i][k]) << k;
            EXPECT_NEAR(frames.values[i][k], expected[k], 1e-9) << k;
        }
    }
}

// A 2 kg slider along y held by a point-line force of 200 N/m to a line of four points of the ground:
// y = 0.05 cos 10t, the element pulls the slider with -10 cos 10t along y at x = 1.5 and the ground with
// +10 cos 10t, which a zone of 1 m spreads in halves over L1 and L2 (each half moved to its point with
// its moment). The sensors on the ground read the whole element: the force, and its moment about the
// origin, 1.5 m x (+10 cos 10t) along z.
TEST_F(LinkForceSensors, AnElementActingSeveralTimesOnABodyIsMeasuredWhole)
{
    const std::string text = "body base = body();\n"
                             "body slider = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "point L0 = point(0 [m], 0 [m], 0 [m]);\n"
                             "point L1 = point(1 [m], 0 [m], 0 [m]);\n"
                             "point L2 = point(2 [m], 0 [m], 0 [m]);\n"
                             "point L3 = point(3 [m], 0 [m], 0 [m]);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, L0, L1, L2, L3, ey, ez);\n"
                             "list LP = list(L0, L1, L2, L3);\n"
                             "point centre = point(1.5 [m], 0.05 [m], 0 [m]);\n"
                             "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP m = massNode(cm, 2 [kg], inertia);\n"
                             "body slider < (centre, cm, m);\n"
                             "joint slide = translational(base, slider, centre, ey);\n"
                             "function fk(d[m]) = 200 [N/m] * #d;\n"
                             "force S = forcePointLine1(centre, LP, fk, list(), forceZone = 1 [m]);\n"
                             "sensor onSlider = projectionF(S, slider, ey, fixingVector = unlockVector:);\n"
                             "sensor onBase = projectionF(S, base, ey, fixingVector = unlockVector:);\n"
                             "sensor sizeOnBase = magnitudeF(S, base);\n"
                             "sensor turnOnBase = projectionM(S, base, O, ez);\n"
                             "sensor turnSizeOnBase = magnitudeM(S, base, O);\n"
                             "sensor turnOnSlider = projectionM(S, slider, O, ez);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.3 [s], 0.01 [s]);\n";
    ASSERT_TRUE(Run(text, {"onSlider", "onBase", "sizeOnBase", "turnOnBase", "turnSizeOnBase", "turnOnSlider"}))
        << LastCode().first << "," << LastCode().second;
    ASSERT_EQ(frames.times.size(), 31u);
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double f = 10 * std::cos(10 * t);
        const std::vector<double> expected{-f, f, std::abs(f), 1.5 * f, 1.5 * std::abs(f), -1.5 * f};
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_TRUE(frames.valid[i][k]) << k;
            EXPECT_NEAR(frames.values[i][k], expected[k], 10 * kRk4Bound) << k;
        }
    }
}

// With valueAveraging = 3 the value is the instantaneous one at the start; afterwards the mean of
// F = -cos 10t over the stored span, at most the last three steps: -(sin 10t_k - sin 10t_j) / (10 (t_k - t_j)).
TEST_F(LinkForceSensors, AveragingTakesTheMeanOverTheLastSteps)
{
    ASSERT_TRUE(Run(SpringText("sensor mean = projectionF(S, mass, ex, valueAveraging = 3);\n"), {"mean"}))
        << LastCode().first << "," << LastCode().second;
    ASSERT_EQ(frames.times.size(), 31u);
    ASSERT_TRUE(frames.valid[0][0]);
    EXPECT_NEAR(frames.values[0][0], -1.0, 1e-9);
    for (std::size_t k = 1; k < frames.times.size(); ++k) {
        const std::size_t j = k >= 3 ? k - 3 : 0;
        const double tk = frames.times[k], tj = frames.times[j];
        SCOPED_TRACE(tk);
        ASSERT_TRUE(frames.valid[k][0]);
        EXPECT_NEAR(frames.values[k][0], -(std::sin(10 * tk) - std::sin(10 * tj)) / (10 * (tk - tj)), kRk4Bound);
    }
}

// The averaging window takes (time, integral) at accepted steps only: trial states and rejected steps
// leave it as it was, and it keeps n + 1 samples.
TEST(AverageOverSteps, OnlyAcceptedStepsEnterTheWindow)
{
    struct Averaged : Mekvora::BaseVariable::AverageVariableSize {
        bool ComputeDerivative(double* /*derivatives*/) override { return true; }
    } averaged;
    averaged.SetUpAveraging(2);
    EXPECT_TRUE(averaged.integrated && averaged.enabled);
    const struct {
        double time;
        double integral;
        bool accepted;
        bool hasAverage;
        double average;
    } steps[] = {
        {0.0, 0.0, true, false, 0.0}, {0.5, 5.0, false, false, 0.0},   // a trial state
        {1.0, 2.0, true, true, 2.0},  {1.5, 100.0, false, true, 2.0},  // a rejected step
        {2.0, 3.0, true, true, 1.5},  {3.0, 7.0, true, true, 2.5},     // the oldest sample leaves: (7 - 2) / (3 - 1)
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.time);
        currentModelTime = s.time;
        averaged.values[0] = s.integral;
        if (s.accepted) {
            averaged.StepNotification(true);
            averaged.StepNotification(false);
        }
        double average = 0.0;
        ASSERT_EQ(averaged.Average(average), s.hasAverage);
        if (s.hasAverage) {
            EXPECT_DOUBLE_EQ(average, s.average);
        }
    }
    currentModelTime = 0.0;
    averaged.SetUpAveraging(0);
    EXPECT_FALSE(averaged.integrated || averaged.enabled);
}

TEST_F(LinkForceSensors, RefusesLinksThatAreNoEquationsOrDoNotTouchTheBody)
{
    // A rigid connection of bodies is no equation object.
    EXPECT_NE(Read(SpringText(
                  "body other = body();\njoint R = rigid(list(mass, other));\nsensor s = magnitudeF(R, mass);\n")),
              0);
    EXPECT_EQ(LastCode(), (std::pair{20, 115}));

    TearDown();
    SetUp();
    ASSERT_EQ(Read(SpringText("body other = body();\nsensor s = magnitudeF(S, other);\n")), 0);
    EXPECT_FALSE(store->FixModel());
    EXPECT_EQ(LastCode(), (std::pair{20, 4}));
}

}  // namespace

namespace {

// The force sensors give a force, in the unit system's force unit ("[N]" in SI), the moment sensors N m, a
// composed unit. The forces carried a composed unit without the quantity, written " [kg m/s2]" (in US units
// lb in/s2 where lbf belongs).
TEST_F(LinkForceSensors, ForcesAreInNewtonsAndMomentsInNewtonMetres)
{
    ASSERT_EQ(Read(PendulumText("sensor weight = magnitudeF(hinge, arm);\n"
                                "sensor lift = projectionF(hinge, arm, up);\n"
                                "sensor aside = magnitudeM(hinge, arm, side);\n"
                                "sensor aboutAxis = projectionM(hinge, arm, side, axis);\n")),
              0)
        << Last();
    for (const char* name : {"weight", "lift", "aside", "aboutAxis"}) {
        SCOPED_TRACE(name);
        auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
        ASSERT_NE(sensor, nullptr);
        const bool force = name[0] == 'w' || name[0] == 'l';
        const Unit unit = sensor->VariableUnit();
        EXPECT_EQ(unit.quantityCode, force ? kQuantityForce : 0);
        EXPECT_EQ(unit.exponents[kLength], force ? 1 : 2);
        std::string text;
        formatUnit(unit, text);
        EXPECT_EQ(text, force ? "[N]" : " [kg m2/s2]");
    }
}

}  // namespace

namespace {

// The pendulum let go phi0 = 0.6 rad off the vertical swings on the hinge, phi = phi0 + gamma from the
// downward vertical. With Ip = Ic + m L^2 about the pivot, the energy gives phi'^2 = 2 m g L (cos phi - cos phi0)
// / Ip and the moment phi'' = -m g L sin phi / Ip; m a = R + m g then asks of the hinge, along the rod towards
// the pivot (a direction the link carries), R = m (g cos phi + L phi'^2), and across it m g sin phi Ic / Ip.
// Read at the angle the run shows, which RK4 at 1 ms keeps on the energy's curve far below the bounds.
TEST_F(LinkForceSensors, ASwingingPendulumsHingeCarriesTheWeightAndTheCentripetalPull)
{
    const double phi0 = 0.6, m = 1, g = kStandardGravity, L = 1, Ic = 1e-3, Ip = Ic + m * L * L;
    char rod[120];
    std::snprintf(rod, sizeof rod, "vector rod = vector(%.17g, 0, %.17g);\n", std::sin(phi0), std::cos(phi0));
    const std::string text = testmodels::Pendulum()
                                 .Swung(phi0)
                                 .Extra(std::string(rod) + "body arm < (rod);\n"
                                                           "sensor along = projectionF(hinge, arm, rod);\n"
                                                           "sensor size = magnitudeF(hinge, arm);\n"
                                                           "sensor rate = derivative(hinge.gamma);\n")
                                 .Tail("command run = constRK4(2 [s], 0.001 [s]);\n")
                                 .Text();
    ASSERT_TRUE(Run(text, {"along", "size", "hinge.gamma", "rate"})) << Messages();
    ASSERT_EQ(frames.times.size(), 2001u);
    double lowest = phi0;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        SCOPED_TRACE(frames.times[i]);
        for (std::size_t k = 0; k < 4; ++k)
            ASSERT_TRUE(frames.valid[i][k]) << k;
        const double phi = phi0 + frames.values[i][2];
        lowest = std::min(lowest, phi);
        const double w2 = 2 * m * g * L * (std::cos(phi) - std::cos(phi0)) / Ip;
        const double along = m * (g * std::cos(phi) + L * w2), across = m * g * std::sin(phi) * Ic / Ip;
        EXPECT_NEAR(frames.values[i][3] * frames.values[i][3], w2, 1e-8);
        EXPECT_NEAR(frames.values[i][0], along, 1e-8);
        EXPECT_NEAR(frames.values[i][1], std::hypot(along, across), 1e-8);
    }
    // The swing has passed the bottom and reached the other side.
    EXPECT_LT(lowest, -0.59);
}

}  // namespace
