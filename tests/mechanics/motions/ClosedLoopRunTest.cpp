// Closed loops as a mechanism engineer first builds them, read from model text and run as a user runs them,
// against closed forms: a door hung on two hinges on one axis (its swing period as a physical pendulum, the two
// hinges' loads summing to the Newton-Euler total, its rest under a side load and its normal mode), a
// slider-crank with a flywheel coasting through its dead centres (the loop's piston law, the rate its energy
// leaves, the rod's load), a parallelogram spinning through its change points on four pins, and loops started off
// their closure and brought onto it by the assembly before the run.
#include <gsl/gsl_sf_ellint.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "project/ActiveProjectFile.h"
#include "tests/mechanics/motions/ArmRunFixture.h"
#include "tests/mechanics/motions/PlanarArm.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kG = 9.80665;
constexpr double kPi = std::numbers::pi;
using robotarm::Number;
using robotarm::Point;

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

struct TurnCase {
    const char* name;
    double turn;  // deg: a turn or an angle of the case
};

// The project file of the commands that write their tables beside it.
std::string& ModesProject()
{
    static std::string file;
    return file;
}

class ClosedLoop : public robotarm::ArmRunTest {
protected:
    // The times at which sensor k crosses zero upwards, by linear interpolation between frames.
    std::vector<double> UpwardCrossings(std::size_t k) const
    {
        std::vector<double> at;
        for (std::size_t i = 1; i < frames.times.size(); ++i) {
            const double a = At(i - 1, k), b = At(i, k);
            if (a < 0 && b >= 0)
                at.push_back(frames.times[i - 1] + (frames.times[i] - frames.times[i - 1]) * (-a) / (b - a));
        }
        return at;
    }
};

// ---------------------------------------------------------------------------------------------------------------
// A door of 12 kg, 1 m high along y and 0.8 m wide, hung on two hinges at y = ±0.5 m on the axis along y through
// the origin; it hangs down, its centre d = 0.4 m below the axis. As a thin plate its inertia about the axis
// through its centre along y is m w² / 12 = 0.64 kg m², so about the hinge axis J = 0.64 + m d² = 2.56 kg m².
// Both hinges turn about n = -y, so that the door's angle θ grows from -z towards x, its centre at
// (d sin θ, -d cos θ). The two hinges repeat five rows of each other: how the loads along the axis and the
// moments across it split between them is not settled by statics, only their sums.
constexpr double kDoorMass = 12, kDoorD = 0.4, kDoorJ = 0.64 + kDoorMass * kDoorD * kDoorD;

std::string DoorText(const std::string& extra)
{
    return "body base = body();\n"
           "body door = body();\n"
           "vector n = vector(0, -1, 0);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n" +
           Point("O", 0, 0, 0) + Point("H1", 0, -0.5, 0) + Point("H2", 0, 0.5, 0) +
           "body base < (O, H1, H2, n, ex, ey, ez);\n" + Point("G", 0, 0, -kDoorD) +
           "node cm = node(G, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor plate = mainTensor(1.64 [kg m2], 0.64 [kg m2], 1 [kg m2]);\n"
           "MIP mass = massNode(cm, 12 [kg], plate);\n"
           "body door < (G, cm, mass);\n"
           "joint lower = rotational(base, door, H1, n);\n"
           "joint upper = rotational(base, door, H2, n);\n"
           "sensor th = lower.gamma;\n"
           "sensor th2 = upper.gamma;\n"
           "sensor w = rotVelocity(base, n, door);\n"
           "sensor F1x = projectionF(lower, door, ex, fixingVector = unlockVector:);\n"
           "sensor F1y = projectionF(lower, door, ey, fixingVector = unlockVector:);\n"
           "sensor F1z = projectionF(lower, door, ez, fixingVector = unlockVector:);\n"
           "sensor F2x = projectionF(upper, door, ex, fixingVector = unlockVector:);\n"
           "sensor F2y = projectionF(upper, door, ey, fixingVector = unlockVector:);\n"
           "sensor F2z = projectionF(upper, door, ez, fixingVector = unlockVector:);\n"
           "sensor M1x = projectionM(lower, door, O, ex, fixing = unlock:);\n"
           "sensor M1z = projectionM(lower, door, O, ez, fixing = unlock:);\n"
           "sensor M2x = projectionM(upper, door, O, ex, fixing = unlock:);\n"
           "sensor M2z = projectionM(upper, door, O, ez, fixing = unlock:);\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n" +
           extra + "set ground = base;\n";
}

const std::vector<std::string> kDoorSensors = {"th",  "th2", "w",   "F1x", "F1y", "F1z", "F2x",
                                               "F2y", "F2z", "M1x", "M1z", "M2x", "M2z"};

struct DoorCase {
    const char* name;
    const char* command;
    double periodBound;  // s
    double loadBound;    // N, N m
};

class SwingingDoor : public ClosedLoop, public ::testing::WithParamInterface<DoorCase> {};

// Set swinging from its rest with the rate that lifts it to θ0 = 30°, ½ J ω0² = m g d (1 - cos θ0), it swings as a
// physical pendulum with the period 4 sqrt(J / (m g d)) K(sin(θ0 / 2)); the hinges together carry
// m (a - g), a = θ'' (d cos θ, d sin θ) + θ'² (-d sin θ, d cos θ) with θ'' = -(m g d / J) sin θ, nothing along the
// axis and no moment across it about the door's middle.
TEST_P(SwingingDoor, SwingsAsAPhysicalPendulumAndItsHingesCarryTheNewtonEulerTotal)
{
    const double theta0 = kPi / 6, mgd = kDoorMass * kG * kDoorD;
    const double w0 = std::sqrt(2 * mgd * (1 - std::cos(theta0)) / kDoorJ);
    const std::string text = DoorText("condition spin = rotVelocity(base, n, door, " + Number(w0) + " [rad/s]);\n" +
                                      "command run = " + GetParam().command + ";\n");
    ASSERT_TRUE(RunWithConditions(text, kDoorSensors)) << Messages();
    ExpectAllValid();
    const double period = 4 * std::sqrt(kDoorJ / mgd) * gsl_sf_ellint_Kcomp(std::sin(theta0 / 2), GSL_PREC_DOUBLE);
    const std::vector<double> up = UpwardCrossings(0);
    ASSERT_GE(up.size(), 2u);
    EXPECT_NEAR((up.back() - up.front()) / static_cast<double>(up.size() - 1), period, GetParam().periodBound);
    for (std::size_t i = 0; i < frames.times.size(); i += 20) {
        SCOPED_TRACE(frames.times[i]);
        const double th = At(i, 0), w = At(i, 2), alpha = -mgd / kDoorJ * std::sin(th);
        const double ax = alpha * kDoorD * std::cos(th) - w * w * kDoorD * std::sin(th);
        const double az = alpha * kDoorD * std::sin(th) + w * w * kDoorD * std::cos(th);
        EXPECT_NEAR(At(i, 1), th, 1e-9);
        EXPECT_NEAR(At(i, 3) + At(i, 6), kDoorMass * ax, GetParam().loadBound);
        EXPECT_NEAR(At(i, 4) + At(i, 7), 0, GetParam().loadBound);
        EXPECT_NEAR(At(i, 5) + At(i, 8), kDoorMass * (az + kG), GetParam().loadBound);
        EXPECT_NEAR(At(i, 9) + At(i, 11), 0, GetParam().loadBound);
        EXPECT_NEAR(At(i, 10) + At(i, 12), 0, GetParam().loadBound);
    }
}

INSTANTIATE_TEST_SUITE_P(Integrators, SwingingDoor,
                         ::testing::Values(DoorCase{"constRK4", "constRK4(3 [s], 0.001 [s])", 1e-6, 1e-6},
                                           DoorCase{"constPARK", "constPARK(3 [s], 0.001 [s], 2)", 1e-4, 1e-3}),
                         CaseName());

// Pushed by P = 40 N at its centre along the door's own x (the force turns with it), the door comes to rest where
// the moment P d balances m g d sin θ, sin θ = P / (m g); its hinges then carry -P (cos θ, sin θ) and m g up
// between them.
TEST_F(ClosedLoop, DoorOnTwoHingesRestsWhereItsSideLoadBalancesItsWeight)
{
    const std::vector<double> rest =
        Statics(DoorText("scalar P = 40 [N];\nforce push = force(door, G, ex, P, list());\n"), kDoorSensors);
    ASSERT_EQ(rest.size(), kDoorSensors.size()) << Messages();
    const double theta = std::asin(40 / (kDoorMass * kG));
    EXPECT_NEAR(rest[0], theta, 1e-6);
    EXPECT_NEAR(rest[3] + rest[6], -40 * std::cos(theta), 1e-5);
    EXPECT_NEAR(rest[4] + rest[7], 0, 1e-6);
    EXPECT_NEAR(rest[5] + rest[8], kDoorMass * kG - 40 * std::sin(theta), 1e-5);
    EXPECT_NEAR(rest[9] + rest[11], 0, 1e-6);
    EXPECT_NEAR(rest[10] + rest[12], 0, 1e-6);
}

// At rest the normal modes give the door's one frequency, sqrt(m g d / J) / 2π, also with its hinge axis turned in
// the horizontal plane by α, its hinges at ±0.5 m (sin α, cos α, 0) and the axis -(sin α, cos α, 0) written out as
// decimals: the two hinges' rows then repeat each other only to rounding, and the door still has its one degree of
// freedom. Its plate keeps its axes, so J = 1.64 sin²α + 0.64 cos²α + m d².
class DoorModes : public ClosedLoop, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(DoorModes, HasTheOneModeOfAPhysicalPendulum)
{
    const double a = GetParam().turn * kPi / 180, sa = std::sin(a), ca = std::cos(a);
    std::string text = DoorText("command modes = normalModes();\n");
    const auto replace = [&](const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    replace(Point("H1", 0, -0.5, 0), Point("H1", -0.5 * sa, -0.5 * ca, 0));
    replace(Point("H2", 0, 0.5, 0), Point("H2", 0.5 * sa, 0.5 * ca, 0));
    replace("vector n = vector(0, -1, 0);", "vector n = vector(" + Number(-sa) + ", " + Number(-ca) + ", 0);");
    const double J = 1.64 * sa * sa + 0.64 * ca * ca + kDoorMass * kDoorD * kDoorD;
    mekvora::test::TempDir folder;
    ModesProject() = (folder / "model.mlr").string();
    mekvora::test::writeFile(ModesProject(), "");
    SetActiveProjectFileSource(+[] { return ModesProject(); });
    ASSERT_EQ(Read(text), 0) << Messages();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_TRUE(modes);
    ASSERT_TRUE(store->FixModel()) << Messages();
    const bool done = modes->Verify() && modes->Execute();
    store->ReleaseModel();
    SetActiveProjectFileSource(nullptr);
    ASSERT_TRUE(done) << Messages();
    ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
    EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(kDoorMass * kG * kDoorD / J) / (2 * kPi), 1e-8);
}

INSTANTIATE_TEST_SUITE_P(Axes, DoorModes,
                         ::testing::Values(TurnCase{"AlongY", 0}, TurnCase{"TurnedBy30", 30},
                                           TurnCase{"TurnedBy45", 45}, TurnCase{"TurnedBy115", 115}),
                         CaseName());

// The same door with its upper hinge 1 mm off the lower one's axis: the two parallel axes lock it, no motion is
// left. Set turning, the velocity solve before the run fails with (2,7); the statics refuse it with (2,141) and
// (2,104); the normal modes with (37,106) and the command's failure; none of them reports a result.
struct BindingCase {
    const char* name;
    const char* command;  // "" for the run
    std::vector<std::string> messages;
};

class BindingDoor : public ClosedLoop, public ::testing::WithParamInterface<BindingCase> {};

TEST_P(BindingDoor, IsRefusedWithTheMessagesOfALockedMechanism)
{
    std::string text = DoorText("condition spin = rotVelocity(base, n, door, 1 [rad/s]);\n"
                                "command run = constRK4(0.1 [s], 0.01 [s]);\n"
                                "command modes = normalModes();\n");
    const std::string upper = Point("H2", 0, 0.5, 0);
    text.replace(text.find(upper), upper.size(), Point("H2", 0.001, 0.5, 0));
    mekvora::test::TempDir folder;
    ModesProject() = (folder / "model.mlr").string();
    mekvora::test::writeFile(ModesProject(), "");
    SetActiveProjectFileSource(+[] { return ModesProject(); });
    ASSERT_EQ(Read(text), 0) << Messages();
    const std::size_t before = Logged().size();
    const std::string command = GetParam().command;
    ASSERT_TRUE(store->FixModel()) << Messages();
    bool done = false;
    if (command.empty()) {
        done = SolveInitialConditions(*store->runDriver);
    } else {
        auto* c = dynamic_cast<dmsCommand*>(store->FindByName(command));
        ASSERT_TRUE(c);
        done = c->Verify() && c->Execute();
    }
    store->ReleaseModel();
    SetActiveProjectFileSource(nullptr);
    EXPECT_FALSE(done);
    const auto all = Logged();
    std::vector<std::string> errors;
    for (auto line = all.begin() + static_cast<std::ptrdiff_t>(before); line != all.end(); ++line)
        if (line->rfind("E: ", 0) == 0)
            errors.push_back(*line);
    EXPECT_EQ(errors, GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, BindingDoor,
    ::testing::Values(
        BindingCase{"Conditions", "", {"E: Не решена задача согласования скоростей звеньев механизма"}},
        BindingCase{"Statics",
                    "comStaticEquilibrium",
                    {"E: При расчете равновесного состояние обнаружено, что связей больше числа степеней свободы",
                     "E: Не удалось обеспечить равновесное состояние механизма"}},
        BindingCase{"Modes",
                    "modes",
                    {"E: Невозможно выполнить частотный анализ, так как число степеней свободы механизма равно нулю",
                     "E: Не удалось осуществить расчет собственных форм и частот"}}),
    CaseName());

// ---------------------------------------------------------------------------------------------------------------
// Planar vectors in the x-z plane; the cross product is the moment about -y, the axis about which an angle from x
// towards z turns positively.
struct Planar {
    double x, z;
};
Planar operator+(Planar a, Planar b) { return {a.x + b.x, a.z + b.z}; }
Planar operator*(double k, Planar a) { return {k * a.x, k * a.z}; }

// A slider-crank in the x-z plane with no gravity: a crank r = 0.1 m about A at the origin carrying a flywheel
// (1 kg at the crank's middle, 0.05 kg m² about its centre), a rod l = 0.35 m (2 kg at its middle, 0.02 kg m²)
// to the wrist pin C of a 3 kg slider guided along x through A. All pins turn about n = -y. Set turning at
// 12 rad/s from θ0 = 60°, nothing drives or brakes it: it coasts through its dead centres at θ = 0 and π with its
// kinetic energy ½ J(θ) θ'² kept, J(θ) the inertia reduced to the crank.
constexpr double kCrankR = 0.1, kRodL = 0.35, kM1 = 1, kJ1 = 0.05, kM2 = 2, kJ2 = 0.02, kM3 = 3;

// The loop at crank angle θ, rate ω and acceleration α: the rod's angle φ (l sin φ = -r sin θ) and its rates,
// the piston x = r cos θ + sqrt(l² - r² sin² θ) and its rates, and the load of the wrist pin on the rod by
// Newton-Euler on the slider and the rod.
struct Crank {
    double phi, dphi, ddphi, x, dx, ddx;
    Planar a2, FC;
};

Crank CrankAt(double theta, double w, double alpha)
{
    Crank c{};
    const double sphi = -kCrankR * std::sin(theta) / kRodL, cphi = std::sqrt(1 - sphi * sphi);
    c.phi = std::atan2(sphi, cphi);
    c.dphi = -kCrankR * std::cos(theta) * w / (kRodL * cphi);
    c.ddphi = (kCrankR * std::sin(theta) * w * w - kCrankR * std::cos(theta) * alpha + kRodL * sphi * c.dphi * c.dphi) /
              (kRodL * cphi);
    c.x = kCrankR * std::cos(theta) + std::sqrt(kRodL * kRodL - kCrankR * kCrankR * std::sin(theta) * std::sin(theta));
    c.dx = -kCrankR * std::sin(theta) * w - kRodL * sphi * c.dphi;
    c.ddx = -kCrankR * std::cos(theta) * w * w - kCrankR * std::sin(theta) * alpha - kRodL * cphi * c.dphi * c.dphi -
            kRodL * sphi * c.ddphi;
    const Planar e{cphi, sphi}, across{-sphi, cphi};
    const Planar aB = kCrankR * Planar{-std::cos(theta) * w * w - std::sin(theta) * alpha,
                                       -std::sin(theta) * w * w + std::cos(theta) * alpha};
    c.a2 = aB + 0.5 * kRodL * (c.ddphi * across + (-c.dphi * c.dphi) * e);
    // The slider takes m3 x'' from the rod along x; the rod's turn about its centre fixes the rest.
    c.FC.x = -kM3 * c.ddx;
    const double FBx = kM2 * c.a2.x - c.FC.x;
    c.FC.z =
        (kJ2 * c.ddphi + 0.5 * kRodL * cphi * kM2 * c.a2.z - 0.5 * kRodL * sphi * FBx + 0.5 * kRodL * sphi * c.FC.x) /
        (kRodL * cphi);
    return c;
}

// The inertia of the loop reduced to the crank: J1 + m1 (r/2)² + m2 |dG2/dθ|² + J2 (dφ/dθ)² + m3 (dx/dθ)².
double CrankInertia(double theta)
{
    const Crank c = CrankAt(theta, 1, 0);
    const Planar vB = kCrankR * Planar{-std::sin(theta), std::cos(theta)};
    const Planar v2 = vB + 0.5 * kRodL * c.dphi * Planar{-std::sin(c.phi), std::cos(c.phi)};
    return kJ1 + kM1 * kCrankR * kCrankR / 4 + kM2 * (v2.x * v2.x + v2.z * v2.z) + kJ2 * c.dphi * c.dphi +
           kM3 * c.dx * c.dx;
}

std::string FlywheelText(const std::string& command,
                         const std::string& conditions = "condition spin = rotVelocity(base, n, crank, 12 [rad/s]);\n")
{
    const double th0 = kPi / 3;
    const Planar B{kCrankR * std::cos(th0), kCrankR * std::sin(th0)};
    const double x0 = CrankAt(th0, 0, 0).x;
    return "body base = body();\n"
           "body crank = body();\n"
           "body rod = body();\n"
           "body slider = body();\n"
           "vector n = vector(0, -1, 0);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ez = vector(0, 0, 1);\n" +
           Point("A", 0, 0, 0) + "body base < (A, n, ex, ez);\n" + Point("B", B.x, 0, B.z) +
           Point("G1", B.x / 2, 0, B.z / 2) +
           "node n1 = node(G1, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor t1 = mainTensor(0.05 [kg m2], 0.05 [kg m2], 0.05 [kg m2]);\n"
           "MIP m1 = massNode(n1, 1 [kg], t1);\n"
           "body crank < (B, G1, n1, m1);\n" +
           Point("C", x0, 0, 0) + Point("G2", (B.x + x0) / 2, 0, B.z / 2) +
           "node n2 = node(G2, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor t2 = mainTensor(0.02 [kg m2], 0.02 [kg m2], 0.02 [kg m2]);\n"
           "MIP m2 = massNode(n2, 2 [kg], t2);\n"
           "body rod < (C, G2, n2, m2);\n"
           "node n3 = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor t3 = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\n"
           "MIP m3 = massNode(n3, 3 [kg], t3);\n"
           "body slider < (n3, m3);\n"
           "joint crankPin = rotational(base, crank, A, n);\n"
           "joint rodPin = rotational(crank, rod, B, n);\n"
           "joint wristPin = rotational(rod, slider, C, n);\n"
           "joint guide = translational(base, slider, C, ex);\n"
           "sensor th = crankPin.gamma;\n"
           "sensor rel = rodPin.gamma;\n"
           "sensor w = rotVelocity(base, n, crank);\n"
           "sensor s = guide.s;\n"
           "sensor v = transVelocity(base, ex, slider, C);\n"
           "sensor a = transAcceleration(base, ex, slider, C);\n"
           "sensor FCx = projectionF(wristPin, rod, ex, fixingVector = unlockVector:);\n"
           "sensor FCz = projectionF(wristPin, rod, ez, fixingVector = unlockVector:);\n"
           "sensor ke = kEnergy();\n" +
           conditions + "set ground = base;\ncommand run = " + command + ";\n";
}

struct FlywheelCase {
    const char* name;
    const char* command;
    double rateBound;  // rad/s, what the method lets the energy drift over the run
    double loadBound;  // m/s², N: what its corrector leaves of the accelerations' residual
};

class CoastingSliderCrank : public ClosedLoop, public ::testing::WithParamInterface<FlywheelCase> {};

// Through every dead centre the piston stays at x = r cos θ + sqrt(l² - r² sin² θ); the crank's rate is the one
// its energy leaves, sqrt(2 E / J(θ)); the piston's rate and acceleration and the rod's load are those of the loop at
// that rate and α = -J'(θ) θ'² / (2 J(θ)). The rate drifts at each method's order: over the run RK4 keeps it within
// 1e-7 rad/s, the second-order Park and Gear methods within 1.2e-3 and 2.6e-3 at 1 ms (3.1e-4 and 6.5e-4 at 0.5 ms).
TEST_P(CoastingSliderCrank, CoastsThroughItsDeadCentresOnTheClosedFormOfItsLoop)
{
    const double th0 = kPi / 3, w0 = 12;
    ASSERT_TRUE(RunWithConditions(FlywheelText(GetParam().command), {"th", "w", "s", "v", "a", "FCx", "FCz", "ke"}))
        << Messages();
    ExpectAllValid();
    ASSERT_GT(frames.times.size(), 100u);
    const double energy = 0.5 * CrankInertia(th0) * w0 * w0;
    const double x0 = CrankAt(th0, 0, 0).x;
    // The crank has passed both dead centres at least twice.
    ASSERT_GT(At(frames.times.size() - 1, 0), 4 * kPi);
    const double rateBound = GetParam().rateBound;
    for (std::size_t i = 0; i < frames.times.size(); i += 5) {
        SCOPED_TRACE(frames.times[i]);
        const double theta = th0 + At(i, 0), w = At(i, 1);
        const double h = 1e-5;
        const double dJ = (CrankInertia(theta + h) - CrankInertia(theta - h)) / (2 * h);
        const double alpha = -dJ * w * w / (2 * CrankInertia(theta));
        const Crank c = CrankAt(theta, w, alpha);
        EXPECT_NEAR(x0 + At(i, 2), c.x, 1e-9);
        EXPECT_NEAR(w, std::sqrt(2 * energy / CrankInertia(theta)), rateBound);
        EXPECT_NEAR(At(i, 3), c.dx, 1e-8);
        EXPECT_NEAR(At(i, 4), c.ddx, GetParam().loadBound);
        EXPECT_NEAR(At(i, 5), c.FC.x, GetParam().loadBound);
        EXPECT_NEAR(At(i, 6), c.FC.z, GetParam().loadBound);
        EXPECT_NEAR(At(i, 7), 0.5 * CrankInertia(theta) * w * w, 1e-8);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Integrators, CoastingSliderCrank,
    ::testing::Values(FlywheelCase{"constRK4", "constRK4(1.5 [s], 0.001 [s])", 1e-7, 1e-5},
                      FlywheelCase{"constPARK", "constPARK(1.5 [s], 0.001 [s], 2)", 3e-3, 1e-4},
                      FlywheelCase{"implicitEULER", "implicitEULER(1.5 [s], 0.0005 [s])", 0.5, 1e-4},
                      FlywheelCase{"constGear", "constGear(1.5 [s], 0.001 [s], 4)", 5e-3, 1e-4},
                      FlywheelCase{"autoRKF5", "autoRKF5(1.5 [s], 0.005 [s], 1e-6 [s], 0.005 [s], 1e-9, 1e-9)", 1e-8,
                                   1e-8}),
    CaseName());

// Started from its conditions, the forces-and-accelerations command gives the same loop its state at θ0 = 60° and
// 12 rad/s: the piston's rate and acceleration and the rod's load of the closed form at α = -J'(θ) θ'² / (2 J(θ)).
TEST_F(ClosedLoop, SliderCrankForcesAndAccelerationsAreThoseOfItsLoop)
{
    ASSERT_EQ(Read(FlywheelText("constRK4(0.01 [s], 0.01 [s])")), 0) << Messages();
    auto* command = dynamic_cast<dmsCommand*>(store->FindByName("comForceAndAccelerate"));
    ASSERT_TRUE(command);
    ASSERT_TRUE(store->FixModel()) << Messages();
    const bool done = SolveInitialConditions(*store->runDriver) && command->Execute();
    std::vector<double> values;
    bool valid = true;
    for (const char* name : {"w", "v", "a", "FCx", "FCz"}) {
        auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
        double value = 0;
        valid = valid && sensor && sensor->Value(value);
        values.push_back(value);
    }
    store->ReleaseModel();
    ASSERT_TRUE(done && valid) << Messages();
    const double th0 = kPi / 3, w = 12, h = 1e-5;
    const double dJ = (CrankInertia(th0 + h) - CrankInertia(th0 - h)) / (2 * h);
    const Crank c = CrankAt(th0, w, -dJ * w * w / (2 * CrankInertia(th0)));
    EXPECT_NEAR(values[0], w, 1e-9);
    EXPECT_NEAR(values[1], c.dx, 1e-9);
    EXPECT_NEAR(values[2], c.ddx, 1e-7);
    EXPECT_NEAR(values[3], c.FC.x, 1e-7);
    EXPECT_NEAR(values[4], c.FC.z, 1e-7);
}

// The same slider-crank driven instead by a motion of its piston along x(θ0 + ω t) - x(θ0), ω = 5 rad/s. At each
// dead centre the piston stands still and the loop with the motion loses a rank: the piston's law is met by the crank
// going on or by it turning back, and only the flywheel's momentum chooses. It goes on, θ = θ0 + ω t, at ω through
// every dead centre (where the piston's rate leaves the crank's to the integrator: the Park method holds it within
// 1.3e-6 rad/s), and away from them the motion pushes the piston with the power of the links' energy,
// F x' = d(½ J(θ) ω²)/dt = ½ J'(θ) ω³.
class PistonDrivenSliderCrank : public ClosedLoop, public ::testing::WithParamInterface<FlywheelCase> {};

TEST_P(PistonDrivenSliderCrank, GoesOnThroughItsDeadCentresOnItsFlywheel)
{
    const double th0 = kPi / 3, w0 = 5;
    const std::string angle = "(" + Number(th0) + " [rad] + 5 [rad/s] * #t)";
    const std::string law = "function px(t[s]) = " + Number(kCrankR) + " [m] * cos" + angle + " + sqrt(" +
                            Number(kRodL * kRodL) + " [m2] - " + Number(kCrankR * kCrankR) + " [m2] * sin" + angle +
                            " * sin" + angle + ") - " + Number(CrankAt(th0, 0, 0).x) +
                            " [m];\n"
                            "motion drive = ideal2(px, guide.s, time);\n"
                            "sensor F = projectionF(drive, slider, ex, fixingVector = unlockVector:);\n";
    ASSERT_TRUE(RunWithConditions(FlywheelText(GetParam().command, law), {"th", "w", "v", "F"})) << Messages();
    ExpectAllValid();
    ASSERT_NEAR(frames.times.back(), 1.5, 1e-9);
    int loaded = 0;
    for (std::size_t i = 0; i < frames.times.size(); i += 5) {
        const double t = frames.times[i], theta = th0 + w0 * t;
        SCOPED_TRACE(t);
        EXPECT_NEAR(At(i, 0), w0 * t, 1e-8);
        EXPECT_NEAR(At(i, 1), w0, GetParam().rateBound);
        const double dx = CrankAt(theta, w0, 0).dx;
        EXPECT_NEAR(At(i, 2), dx, 1e-8);
        if (std::abs(dx) > 0.1) {
            const double h = 1e-5;
            const double dJ = (CrankInertia(theta + h) - CrankInertia(theta - h)) / (2 * h);
            EXPECT_NEAR(At(i, 3), 0.5 * dJ * w0 * w0 * w0 / dx, GetParam().loadBound);
            ++loaded;
        }
    }
    EXPECT_GT(loaded, 100);
}

INSTANTIATE_TEST_SUITE_P(Integrators, PistonDrivenSliderCrank,
                         ::testing::Values(FlywheelCase{"constRK4", "constRK4(1.5 [s], 0.001 [s])", 1e-7, 1e-6},
                                           FlywheelCase{"constPARK", "constPARK(1.5 [s], 0.001 [s], 2)", 1e-5, 1e-4},
                                           FlywheelCase{"implicitEULER", "implicitEULER(1.5 [s], 0.001 [s])", 1e-5,
                                                        1e-4},
                                           FlywheelCase{"constGear", "constGear(1.5 [s], 0.001 [s], 4)", 1e-7, 1e-5}),
                         CaseName());

// The same slider-crank pushed back by P = 100 N along -x on its slider and held by a spring of k = 500 N/m, free at
// s0 = 0.1 m, from the ground's E = (0, 0, 0.3) m to the crank pin, with no gravity: its potential is
// V(θ) = k (|B - E| - s0)² / 2 + P x(θ).
double HeldCrankPotential(double theta)
{
    const double s = std::hypot(kCrankR * std::cos(theta), kCrankR * std::sin(theta) - 0.3);
    return 0.5 * 500 * (s - 0.1) * (s - 0.1) + 100 * CrankAt(theta, 0, 0).x;
}

// Where dV/dθ of the closed-form loop vanishes between 120° and 150°, by bisection.
double HeldCrankRest()
{
    const auto slope = [](double theta) {
        const double h = 1e-6;
        return (HeldCrankPotential(theta + h) - HeldCrankPotential(theta - h)) / (2 * h);
    };
    double lo = 120 * kPi / 180, hi = 150 * kPi / 180;
    if (!(slope(lo) < 0 && slope(hi) > 0))
        return 0;
    for (int i = 0; i < 60; ++i)
        (slope(0.5 * (lo + hi)) < 0 ? lo : hi) = 0.5 * (lo + hi);
    return 0.5 * (lo + hi);
}

std::string HeldCrankText(const std::string& extra)
{
    return FlywheelText("constRK4(0.01 [s], 0.01 [s])",
                        Point("E", 0, 0, 0.3) +
                            "body base < (E);\n"
                            "force S = spring(base, E, crank, B, 500 [N/m], s0 = 0.1 "
                            "[m]);\n"
                            "force push = force(slider, C, ex, -100 [N], list(), fixing "
                            "= unlock:);\n" +
                            extra);
}

// Its statics start at 60° and end 73° away, at the rest of V; the rod then carries the load as a two-force member,
// the slider pushing it with -P (1, tan φ).
TEST_F(ClosedLoop, SliderCrankHeldByASpringRestsWhereItsVirtualWorkVanishes)
{
    const double th0 = kPi / 3, P = 100, rest = HeldCrankRest();
    ASSERT_GT(rest, 0);
    const std::vector<double> values = Statics(HeldCrankText(""), {"th", "s", "FCx", "FCz"});
    ASSERT_EQ(values.size(), 4u) << Messages();
    const Crank c = CrankAt(rest, 0, 0);
    EXPECT_NEAR(values[0], rest - th0, 1e-7);
    EXPECT_NEAR(values[1], c.x - CrankAt(th0, 0, 0).x, 1e-8);
    EXPECT_NEAR(values[2], -P, 1e-5);
    EXPECT_NEAR(values[3], -P * std::tan(c.phi), 1e-5);
}

// Linearised at that rest, the loop's one mode is at ω² = V''(θ) / J(θ), J(θ) the inertia reduced to the crank
// through the loop's kinematic ratios (V'' by central differences of the closed form).
TEST_F(ClosedLoop, SliderCrankHeldByASpringHasTheModeOfItsReducedStiffnessAndInertia)
{
    const double rest = HeldCrankRest(), h = 1e-4;
    ASSERT_GT(rest, 0);
    const double stiffness =
        (HeldCrankPotential(rest + h) - 2 * HeldCrankPotential(rest) + HeldCrankPotential(rest - h)) / (h * h);
    mekvora::test::TempDir folder;
    ModesProject() = (folder / "model.mlr").string();
    mekvora::test::writeFile(ModesProject(), "");
    SetActiveProjectFileSource(+[] { return ModesProject(); });
    ASSERT_EQ(Read(HeldCrankText("command modes = normalModes();\n")), 0) << Messages();
    auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_TRUE(statics && modes);
    ASSERT_TRUE(store->FixModel()) << Messages();
    const bool done = statics->Execute() && modes->Verify() && modes->Execute();
    store->ReleaseModel();
    SetActiveProjectFileSource(nullptr);
    ASSERT_TRUE(done) << Messages();
    ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
    EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(stiffness / CrankInertia(rest)) / (2 * kPi), 1e-6);
}

// Held instead by a spring of k = 500 N/m, free at s0 = 0.1 m, from the ground's E = (0.3, 0, 0) m on the slider's line
// to the crank pin, with no load, the slider-crank comes to rest at its outer dead centre θ = 0, the spring along
// the line through A. Linearised there, the slider's rate vanishes to first order (dx/dθ = 0), so its one mode is
// at ω² = V''(0) / J(0) with V''(0) = k (d0 - s0) r e / d0, e = 0.3 m, d0 = e - r, and J(0) the inertia of the crank
// and the rod alone.
TEST_F(ClosedLoop, SliderCrankAtItsDeadCentreHasTheModeOfItsCrankAndRod)
{
    const double k = 500, s0 = 0.1, e = 0.3, d0 = e - kCrankR;
    mekvora::test::TempDir folder;
    ModesProject() = (folder / "model.mlr").string();
    mekvora::test::writeFile(ModesProject(), "");
    SetActiveProjectFileSource(+[] { return ModesProject(); });
    ASSERT_EQ(Read(FlywheelText("constRK4(0.01 [s], 0.01 [s])",
                                Point("E", e, 0, 0) + "body base < (E);\n"
                                                      "force S = spring(base, E, crank, B, 500 [N/m], s0 = 0.1 [m]);\n"
                                                      "command modes = normalModes();\n")),
              0)
        << Messages();
    auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    auto* th = dynamic_cast<dmsSensor*>(store->FindByName("th"));
    ASSERT_TRUE(statics && modes && th);
    ASSERT_TRUE(store->FixModel()) << Messages();
    const bool rested = statics->Execute();
    double turn = 0;
    const bool read = th->Value(turn);
    const bool done = rested && modes->Verify() && modes->Execute();
    store->ReleaseModel();
    SetActiveProjectFileSource(nullptr);
    ASSERT_TRUE(done && read) << Messages();
    EXPECT_NEAR(turn, -kPi / 3, 1e-7);
    ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
    const double stiffness = k * (d0 - s0) * kCrankR * e / d0;
    EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(stiffness / CrankInertia(0)) / (2 * kPi), 1e-7);
}

// ---------------------------------------------------------------------------------------------------------------
// A parallelogram on four pins about n = -y: cranks AB and DC of r = 0.3 m from A at the origin and D = (1, 0, 0) m,
// the coupler BC of 1 m; the cranks 1 kg at their middles, 0.01 kg m², the coupler 2 kg, 0.2 kg m². With no gravity
// and set turning at 5 rad/s from 60° it spins at that rate for ever, both cranks at one angle and the coupler never
// turning, through the change points at 0 and π where all four links lie on one line and the loop's rows lose
// one more rank.
std::string ParallelogramText(const std::string& extra, double th0 = kPi / 3)
{
    const double r = 0.3;
    const Planar B{r * std::cos(th0), r * std::sin(th0)};
    return "body base = body();\n"
           "body left = body();\n"
           "body coupler = body();\n"
           "body right = body();\n"
           "vector n = vector(0, -1, 0);\n" +
           Point("A", 0, 0, 0) + Point("D", 1, 0, 0) + "body base < (A, D, n);\n" + Point("B", B.x, 0, B.z) +
           Point("C", 1 + B.x, 0, B.z) + Point("G1", B.x / 2, 0, B.z / 2) + Point("G2", 0.5 + B.x, 0, B.z) +
           Point("G3", 1 + B.x / 2, 0, B.z / 2) +
           "tensor tc = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\n"
           "tensor tb = mainTensor(0.2 [kg m2], 0.2 [kg m2], 0.2 [kg m2]);\n"
           "node n1 = node(G1, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP m1 = massNode(n1, 1 [kg], tc);\n"
           "body left < (B, G1, n1, m1);\n"
           "node n2 = node(G2, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP m2 = massNode(n2, 2 [kg], tb);\n"
           "body coupler < (C, G2, n2, m2);\n"
           "node n3 = node(G3, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP m3 = massNode(n3, 1 [kg], tc);\n"
           "body right < (G3, n3, m3);\n"
           "joint pinA = rotational(base, left, A, n);\n"
           "joint pinB = rotational(left, coupler, B, n);\n"
           "joint pinC = rotational(coupler, right, C, n);\n"
           "joint pinD = rotational(base, right, D, n);\n"
           "sensor t1 = pinA.gamma;\n"
           "sensor t3 = pinD.gamma;\n"
           "sensor w1 = rotVelocity(base, n, left);\n"
           "sensor w2 = rotVelocity(base, n, coupler);\n"
           "sensor w3 = rotVelocity(base, n, right);\n" +
           extra + "set ground = base;\n";
}

class SpinningParallelogram : public ClosedLoop, public ::testing::WithParamInterface<FlywheelCase> {};

TEST_P(SpinningParallelogram, StaysAParallelogramThroughItsChangePoints)
{
    ASSERT_TRUE(RunWithConditions(ParallelogramText("condition spin = rotVelocity(base, n, left, 5 [rad/s]);\n"
                                                    "command run = " +
                                                    std::string(GetParam().command) + ";\n"),
                                  {"t1", "t3", "w1", "w2", "w3"}))
        << Messages();
    ExpectAllValid();
    ASSERT_GT(frames.times.size(), 100u);
    ASSERT_GT(At(frames.times.size() - 1, 0), 2 * kPi);
    for (std::size_t i = 0; i < frames.times.size(); i += 5) {
        SCOPED_TRACE(frames.times[i]);
        EXPECT_NEAR(At(i, 0), 5 * frames.times[i], 1e-8 + GetParam().rateBound * frames.times[i]);
        EXPECT_NEAR(At(i, 1), At(i, 0), 1e-8);
        EXPECT_NEAR(At(i, 2), 5, GetParam().rateBound);
        EXPECT_NEAR(At(i, 3), 0, 1e-7);
        EXPECT_NEAR(At(i, 4), 5, GetParam().rateBound);
    }
}

INSTANTIATE_TEST_SUITE_P(Integrators, SpinningParallelogram,
                         ::testing::Values(FlywheelCase{"constRK4", "constRK4(1.5 [s], 0.001 [s])", 1e-7, 0},
                                           FlywheelCase{"constPARK", "constPARK(1.5 [s], 0.001 [s], 2)", 1e-4, 0}),
                         CaseName());

// ---------------------------------------------------------------------------------------------------------------
// Assembly before a run. The slider-crank drawn at θ0 = 60° is asked by a condition to start with its crank turned
// by Δ: the assembly carries the rod and the slider along, and the slider stays on the side of the crank it was
// drawn on, at x = r cos θ + sqrt(l² - r² sin² θ) (the other branch, r cos θ - sqrt(...), lies behind A).
class AssembledSliderCrank : public ClosedLoop, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(AssembledSliderCrank, StartsOnItsLoopWithTheCrankWhereTheConditionPutsIt)
{
    const double th0 = kPi / 3, turn = GetParam().turn * kPi / 180;
    const std::string text =
        FlywheelText("constRK4(0.01 [s], 0.01 [s])", "condition at = sensorValue(th, " + Number(turn) + " [rad]);\n");
    ASSERT_TRUE(RunWithConditions(text, {"th", "rel", "s"})) << Messages();
    ExpectAllValid();
    ASSERT_FALSE(frames.times.empty());
    const Crank start = CrankAt(th0, 0, 0), there = CrankAt(th0 + turn, 0, 0);
    EXPECT_NEAR(At(0, 0), turn, 1e-9);
    EXPECT_NEAR(At(0, 1), (there.phi - start.phi) - turn, 1e-8);
    EXPECT_NEAR(At(0, 2), there.x - start.x, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Turns, AssembledSliderCrank,
                         ::testing::Values(TurnCase{"By10", 10}, TurnCase{"By20", 20}, TurnCase{"By30", 30},
                                           TurnCase{"Back30", -30}, TurnCase{"ThroughTheDeadCentre", 150},
                                           TurnCase{"Round", 330}),
                         CaseName());

// A four-bar on four pins about n = -y in the x-z plane: crank a from A at the origin, coupler b, rocker c from
// D = (d, 0, 0); each link 1 kg at its middle, 0.05 kg m² about every axis. It is drawn at the crank angle θ0 with
// C on the open branch, to the left of the line from B to D.
struct FourBar {
    double a, b, c, d;
};

Planar LoopPoint(Planar B, Planar D, double b, double c, double side)
{
    const double ex = D.x - B.x, ez = D.z - B.z, L = std::hypot(ex, ez);
    const Planar e{ex / L, ez / L};
    const double along = (b * b - c * c + L * L) / (2 * L);
    const double h = std::sqrt(b * b - along * along);
    return B + along * e + (side * h) * Planar{-e.z, e.x};
}

Planar CrankPin(const FourBar& f, double theta) { return f.a * Planar{std::cos(theta), std::sin(theta)}; }

// The rocker's angle from x about D and the coupler's, on the branch given (1 open, -1 crossed).
double RockerAngle(const FourBar& f, double theta, double side)
{
    const Planar C = LoopPoint(CrankPin(f, theta), {f.d, 0}, f.b, f.c, side);
    return std::atan2(C.z, C.x - f.d);
}
double CouplerAngle(const FourBar& f, double theta, double side)
{
    const Planar B = CrankPin(f, theta), C = LoopPoint(B, {f.d, 0}, f.b, f.c, side);
    return std::atan2(C.z - B.z, C.x - B.x);
}

std::string FourBarText(const FourBar& f, double theta0, const std::string& extra)
{
    const Planar B = CrankPin(f, theta0), C = LoopPoint(B, {f.d, 0}, f.b, f.c, 1);
    return "body base = body();\n"
           "body crank = body();\n"
           "body coupler = body();\n"
           "body rocker = body();\n"
           "vector n = vector(0, -1, 0);\n" +
           Point("A", 0, 0, 0) + Point("D", f.d, 0, 0) + "body base < (A, D, n);\n" + Point("B", B.x, 0, B.z) +
           Point("C", C.x, 0, C.z) + Point("G1", B.x / 2, 0, B.z / 2) +
           Point("G2", (B.x + C.x) / 2, 0, (B.z + C.z) / 2) + Point("G3", (C.x + f.d) / 2, 0, C.z / 2) +
           "tensor t = mainTensor(0.05 [kg m2], 0.05 [kg m2], 0.05 [kg m2]);\n"
           "node n1 = node(G1, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP m1 = massNode(n1, 1 [kg], t);\n"
           "body crank < (B, G1, n1, m1);\n"
           "node n2 = node(G2, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP m2 = massNode(n2, 1 [kg], t);\n"
           "body coupler < (C, G2, n2, m2);\n"
           "node n3 = node(G3, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP m3 = massNode(n3, 1 [kg], t);\n"
           "body rocker < (G3, n3, m3);\n"
           "joint pinA = rotational(base, crank, A, n);\n"
           "joint pinB = rotational(crank, coupler, B, n);\n"
           "joint pinC = rotational(coupler, rocker, C, n);\n"
           "joint pinD = rotational(base, rocker, D, n);\n"
           "sensor th = pinA.gamma;\n"
           "sensor ps = pinD.gamma;\n"
           "sensor ph = pinB.gamma;\n" +
           extra + "set ground = base;\n";
}

// A crank-rocker (a + d = 2.5 m below b + c = 3 m, the crank shortest): its crank turns all the way round.
constexpr FourBar kCrankRocker{0.5, 1.8, 1.2, 2.0};

class AssembledFourBar : public ClosedLoop, public ::testing::WithParamInterface<TurnCase> {};

// Turned by Δ from θ0 = 60° by a condition, it starts with its rocker and coupler where the open branch of the loop
// puts them, not on the crossed one.
TEST_P(AssembledFourBar, StartsOnTheBranchItWasDrawnOn)
{
    const double th0 = kPi / 3, turn = GetParam().turn * kPi / 180;
    const std::string text = FourBarText(kCrankRocker, th0,
                                         "condition at = sensorValue(th, " + Number(turn) +
                                             " [rad]);\n"
                                             "command run = constRK4(0.01 [s], 0.01 [s]);\n");
    ASSERT_TRUE(RunWithConditions(text, {"th", "ps", "ph"})) << Messages();
    ExpectAllValid();
    ASSERT_FALSE(frames.times.empty());
    const auto wrapped = [](double a) { return std::remainder(a, 2 * kPi); };
    EXPECT_NEAR(At(0, 0), turn, 1e-9);
    EXPECT_NEAR(wrapped(At(0, 1) - (RockerAngle(kCrankRocker, th0 + turn, 1) - RockerAngle(kCrankRocker, th0, 1))), 0,
                1e-8);
    EXPECT_NEAR(
        wrapped(At(0, 2) - (CouplerAngle(kCrankRocker, th0 + turn, 1) - CouplerAngle(kCrankRocker, th0, 1) - turn)), 0,
        1e-8);
}

INSTANTIATE_TEST_SUITE_P(Turns, AssembledFourBar,
                         ::testing::Values(TurnCase{"By10", 10}, TurnCase{"By20", 20}, TurnCase{"By30", 30},
                                           TurnCase{"Back30", -30}, TurnCase{"HalfRound", 180}),
                         CaseName());

// A triple rocker (a + d = 3.2 m beyond b + c = 2.5 m): its crank reaches only as far as |BD| = b + c, where
// cos θ = (a² + d² - (b + c)²) / (2 a d), about 99.7°. Asked to start at 120°, it cannot be assembled: the
// position solve is tried again in 4, 16 and 64 stages with (2,11) before each, then refused with (2,6), and the
// mechanism is left where it was drawn.
constexpr FourBar kTripleRocker{1.2, 1.5, 1.0, 2.0};

TEST_F(ClosedLoop, FourBarAskedBeyondItsReachIsNotAssembledAndSaysSo)
{
    const double th0 = kPi / 3;
    const std::string text = FourBarText(kTripleRocker, th0,
                                         "condition at = sensorValue(th, " + Number(kPi / 3) +
                                             " [rad]);\n"
                                             "command run = constRK4(0.01 [s], 0.01 [s]);\n");
    ASSERT_EQ(Read(text), 0) << Messages();
    auto* th = dynamic_cast<dmsSensor*>(store->FindByName("th"));
    auto* ps = dynamic_cast<dmsSensor*>(store->FindByName("ps"));
    ASSERT_TRUE(th && ps);
    const std::size_t before = Logged().size();
    ASSERT_TRUE(store->FixModel()) << Messages();
    EXPECT_FALSE(SolveInitialConditions(*store->runDriver));
    double crank = 1, rocker = 1;
    EXPECT_TRUE(th->Value(crank) && ps->Value(rocker));
    store->ReleaseModel();
    EXPECT_NEAR(crank, 0, 1e-12);
    EXPECT_NEAR(rocker, 0, 1e-12);
    const auto all = Logged();
    const std::vector<std::string> log(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    const std::string stage = "W: Не решена задача согласования положения звеньев механизма. Выполняется < ";
    const std::vector<std::string> expected = {"I: Решение задачи согласования положения звеньев механизма",
                                               stage + "1 > итерация дробления шага согласования положения из < 3 >",
                                               stage + "2 > итерация дробления шага согласования положения из < 3 >",
                                               stage + "3 > итерация дробления шага согласования положения из < 3 >",
                                               "E: Не решена задача согласования положения звеньев механизма"};
    EXPECT_EQ(log, expected);
}

// Driven by a motion at 2 rad/s from 60°, the triple rocker's crank reaches its limit at about t = 0.3466 s, where the
// coupler and the rocker lie on one line and the loop's rows lose rank; the motion asks for more than the loop can
// give, so the run stops there with the failed position solve, (2,6) then (2,97), rather than going on or hanging.
TEST_F(ClosedLoop, FourBarDrivenBeyondItsReachStopsWhereItsLoopEnds)
{
    const double limit = std::acos((1.2 * 1.2 + 4 - 2.5 * 2.5) / (2 * 1.2 * 2));
    const std::string text = FourBarText(kTripleRocker, kPi / 3,
                                         "function turn(t[s]) = 2 [rad/s] * #t;\n"
                                         "motion drive = ideal2(turn, pinA.gamma, time);\n"
                                         "command run = constRK4(1 [s], 0.001 [s]);\n");
    EXPECT_FALSE(RunWithConditions(text, {"th", "ps"}));
    ASSERT_FALSE(frames.times.empty());
    const double reached = (limit - kPi / 3) / 2;
    EXPECT_LE(frames.times.back(), reached);
    EXPECT_GT(frames.times.back(), reached - 0.002);
    const std::vector<std::string> log = Logged();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3], "E: Не решена задача согласования положения звеньев механизма");
    EXPECT_EQ(log[log.size() - 2], "E: Не решена задача динамики");
}

// Left free under gravity along -z and set swinging by its rocker at 6 rad/s, the same triple rocker swings its rocker
// through the poses where its crank stands at its limit (the toggle of the crank: the crank stops and turns back while
// the rocker goes on). Its loop stays closed, |C - B| = b with B on the crank and C on the rocker, its crank never
// passes the limit, and its energy ke + g Σ m z stays that of the start to the method's order (RK4 at h = 1, 0.5 and
// 0.25 ms: 1.3e-5, 8.0e-7, 5.5e-8 J; the Park method 0.11, 0.027, 0.0066 J).
class TogglingFourBar : public ClosedLoop, public ::testing::WithParamInterface<FlywheelCase> {};

TEST_P(TogglingFourBar, SwingsThroughItsTogglePosesKeepingItsLoopAndEnergy)
{
    const FourBar& f = kTripleRocker;
    const double th0 = kPi / 3, ps0 = RockerAngle(f, th0, 1);
    const double limit = std::acos((f.a * f.a + f.d * f.d - (f.b + f.c) * (f.b + f.c)) / (2 * f.a * f.d));
    const std::string text = FourBarText(f, th0,
                                         "vector down = vector(0, 0, -1);\n"
                                         "gravity earth = parallel(down);\n"
                                         "sensor ke = kEnergy();\n"
                                         "condition spin = rotVelocity(base, n, rocker, 6 [rad/s]);\n"
                                         "command run = " +
                                             std::string(GetParam().command) + ";\n");
    ASSERT_TRUE(RunWithConditions(text, {"th", "ps", "ke"})) << Messages();
    ExpectAllValid();
    ASSERT_NEAR(frames.times.back(), 3, 1e-9);
    const auto energy = [&](std::size_t i) {
        const Planar B = CrankPin(f, th0 + At(i, 0));
        const double ps = ps0 + At(i, 1);
        const Planar C{f.d + f.c * std::cos(ps), f.c * std::sin(ps)};
        EXPECT_NEAR(std::hypot(C.x - B.x, C.z - B.z), f.b, 1e-9) << frames.times[i];
        return At(i, 2) + kG * (B.z / 2 + (B.z + C.z) / 2 + C.z / 2);
    };
    const double e0 = energy(0);
    double highest = 0;
    int toggles = 0;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double theta = th0 + At(i, 0);
        highest = std::max(highest, std::abs(theta));
        if (i > 0 && std::abs(theta) > limit - 0.02 && std::abs(th0 + At(i - 1, 0)) <= limit - 0.02)
            ++toggles;
        if (i % 10 == 0) {
            EXPECT_NEAR(energy(i), e0, GetParam().rateBound) << frames.times[i];
        }
    }
    EXPECT_LE(highest, limit + 1e-9);
    EXPECT_GE(toggles, 4);
}

INSTANTIATE_TEST_SUITE_P(Integrators, TogglingFourBar,
                         ::testing::Values(FlywheelCase{"constRK4", "constRK4(3 [s], 0.001 [s])", 3e-5, 0},
                                           FlywheelCase{"constPARK", "constPARK(3 [s], 0.001 [s], 2)", 0.2, 0}),
                         CaseName());

// Turned by a condition from 60° across a change point (at 180°, or at 0° going back), the parallelogram is assembled
// as a parallelogram again, its right crank at the left one's angle, not as the crossed four-bar that meets it there;
// where one stage is too far, the stages of the staged solve bring it there.
class AssembledParallelogram : public ClosedLoop, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(AssembledParallelogram, StaysAParallelogramAcrossItsChangePoint)
{
    const double turn = GetParam().turn * kPi / 180;
    ASSERT_TRUE(RunWithConditions(ParallelogramText("condition at = sensorValue(t1, " + Number(turn) +
                                                    " [rad]);\n"
                                                    "command run = constRK4(0.01 [s], 0.01 [s]);\n"),
                                  {"t1", "t3"}))
        << Messages();
    ExpectAllValid();
    ASSERT_FALSE(frames.times.empty());
    EXPECT_NEAR(At(0, 0), turn, 1e-9);
    EXPECT_NEAR(At(0, 1), turn, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(Turns, AssembledParallelogram,
                         ::testing::Values(TurnCase{"To150", 90}, TurnCase{"To200", 140}, TurnCase{"To250", 190},
                                           TurnCase{"To290", 230}, TurnCase{"BackToMinus30", -90}),
                         CaseName());

// Drawn at -60° under gravity along -z, the parallelogram comes to rest with its cranks hanging, θ = -90°, and
// swings there as one pendulum: the coupler translates with the crank pins, so ω² = g r (m1 / 2 + m3 / 2 + m2) / J,
// J = 2 (0.01 + 1 kg (r / 2)²) + m2 r² = 0.245 kg m² about the ground pins.
TEST_F(ClosedLoop, ParallelogramHangsAtRestAndSwingsAsOnePendulum)
{
    mekvora::test::TempDir folder;
    ModesProject() = (folder / "model.mlr").string();
    mekvora::test::writeFile(ModesProject(), "");
    SetActiveProjectFileSource(+[] { return ModesProject(); });
    ASSERT_EQ(Read(ParallelogramText("vector down = vector(0, 0, -1);\n"
                                     "gravity earth = parallel(down);\n"
                                     "command modes = normalModes();\n",
                                     -kPi / 3)),
              0)
        << Messages();
    auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    auto* t1 = dynamic_cast<dmsSensor*>(store->FindByName("t1"));
    auto* t3 = dynamic_cast<dmsSensor*>(store->FindByName("t3"));
    ASSERT_TRUE(statics && modes && t1 && t3);
    ASSERT_TRUE(store->FixModel()) << Messages();
    const bool done = statics->Execute() && modes->Verify() && modes->Execute();
    double left = 0, right = 0;
    const bool read = t1->Value(left) && t3->Value(right);
    store->ReleaseModel();
    SetActiveProjectFileSource(nullptr);
    ASSERT_TRUE(done && read) << Messages();
    EXPECT_NEAR(left, -kPi / 6, 1e-7);
    EXPECT_NEAR(right, -kPi / 6, 1e-7);
    const double r = 0.3, J = 2 * (0.01 + r * r / 4) + 2 * r * r, K = kG * r * (0.5 + 0.5 + 2);
    ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
    EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(K / J) / (2 * kPi), 1e-7);
}

// A drawer of 5 kg on two rails along x at y = ±0.3 m (two guides on parallel lines: the second repeats four rows of
// the first), its centre 0.1 m below them, pulled by a spring of 200 N/m, free at 0.4 m, from the ground's
// W = (-0.5, 0, 0) m to its centre; gravity along -z.
std::string DrawerText(const std::string& extra)
{
    return "body base = body();\n"
           "body drawer = body();\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n" +
           Point("O", 0, 0, 0) + Point("R1", 0, -0.3, 0) + Point("R2", 0, 0.3, 0) + Point("W", -0.5, 0, 0) +
           "body base < (O, R1, R2, W, ex, ey, ez);\n" + Point("G", 0, 0, -0.1) +
           "node cm = node(G, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor box = mainTensor(0.5 [kg m2], 0.4 [kg m2], 0.6 [kg m2]);\n"
           "MIP mass = massNode(cm, 5 [kg], box);\n"
           "body drawer < (G, cm, mass);\n"
           "joint left = translational(base, drawer, R1, ex);\n"
           "joint right = translational(base, drawer, R2, ex);\n"
           "sensor x = left.s;\n"
           "sensor x2 = right.s;\n"
           "sensor N1 = projectionF(left, drawer, ez, fixingVector = unlockVector:);\n"
           "sensor N2 = projectionF(right, drawer, ez, fixingVector = unlockVector:);\n"
           "force S = spring(base, W, drawer, G, 200 [N/m], s0 = 0.4 [m]);\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n" +
           extra + "set ground = base;\n";
}
// Held at rest, the drawer stands where its spring is free, (0.5 + x)² + 0.1² = 0.4², its rails carrying its weight
// between them; there it moves along x on the spring's stiffness k cos²β, cos β = (0.5 + x) / 0.4, at
// f = sqrt(k cos²β / m) / 2π.
TEST_F(ClosedLoop, DrawerOnTwoRailsRestsWhereItsSpringIsFreeAndHasItsOneMode)
{
    mekvora::test::TempDir folder;
    ModesProject() = (folder / "model.mlr").string();
    mekvora::test::writeFile(ModesProject(), "");
    SetActiveProjectFileSource(+[] { return ModesProject(); });
    ASSERT_EQ(Read(DrawerText("command modes = normalModes();\n")), 0) << Messages();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
    ASSERT_TRUE(modes && statics);
    std::vector<double> values;
    bool valid = true;
    ASSERT_TRUE(store->FixModel()) << Messages();
    const bool rested = statics->Execute();
    for (const char* name : {"x", "x2", "N1", "N2"}) {
        auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
        double value = 0;
        valid = valid && sensor && sensor->Value(value);
        values.push_back(value);
    }
    const bool done = rested && modes->Verify() && modes->Execute();
    store->ReleaseModel();
    SetActiveProjectFileSource(nullptr);
    ASSERT_TRUE(done && valid) << Messages();
    const double x = -0.5 + std::sqrt(0.15), cosBeta = (0.5 + x) / 0.4;
    EXPECT_NEAR(values[0], x, 1e-8);
    EXPECT_NEAR(values[1], x, 1e-8);
    EXPECT_NEAR(values[2] + values[3], 5 * kG, 1e-6);
    ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
    EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(200 * cosBeta * cosBeta / 5) / (2 * kPi), 1e-8);
}

}  // namespace
