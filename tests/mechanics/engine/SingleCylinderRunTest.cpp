// A single cylinder read from model text and run as a user runs it, against the closed forms an engine engineer checks
// it by: driven at a constant crank rate by several drives (the piston's law and its two-harmonic approximation, the
// main bearing's load and the drive torque by Newton-Euler, the loads in the crank's and the rod's own axes); on a
// flywheel under a gas force read from a table of pressure over crank angle (its speed by the work done, its
// fluctuation by the energy method) or driven under it (the drive torque and its cycle mean); held at rest between a
// gas force and a brake (the torque F r sin(θ + ψ) / cos ψ); its forces and accelerations at a start; and the peaks
// of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/mechanics/engine/EngineRun.h"

namespace {

using namespace engine;
using crank::Cross;
using crank::Planar;
using crank::Throw;

// ---------------------------------------------------------------------------------------------------------------
// A single cylinder with its bore along x, gravity along -z, the crank driven at ω = 100 rad/s from θ0 over a whole
// turn by a motion "drive": of the main bearing's angle over time or over another sensor, of the shaft's rate, or a
// direct motion of the rate onto a sensor of 100 rad/s; also with the main bearing naming its bodies the other way
// round, its angle then falling as the crank turns. The direct motion is a servo at acceleration level alone that
// closes its gap within a step, (u - ω) / h: the projection of the velocities onto the loop after each step, which
// it takes no part in, leaves the rate some 1e-6 below its target and the loads some 1e-4 of their peaks off.
struct DrivenCase {
    const char* name;
    Cylinder cylinder;
    double theta0;  // rad
    const char* drive;
    bool reversed = false;
    double slack = 1;    // how much wider than the stated bounds the drive's own law leaves the run
    double step = 1e-4;  // s: the drive fixes every state, so steps of a twentieth of a turn take the same loads
};

constexpr const char* kAngleDrive = "function spin(t[s]) = 100 [rad/s] * #t;\n"
                                    "motion drive = ideal2(spin, main.gamma, time);\n";

class DrivenSingleCylinder : public CrankTrainRun, public ::testing::WithParamInterface<DrivenCase> {};

// The piston follows x = r cos θ + sqrt(l² - r² sin² θ) and its rates; its acceleration differs from the two
// harmonics r ω² (cos θ + (r/l) cos 2θ) by the series' next terms, (λ³/4) r ω² (cos 2θ + cos 4θ) at first, λ = r/l:
// at most λ³ r ω² and at least λ³ r ω² / 2 at the dead centres. The main bearing's load on the crank and the torque
// the motion gives it are those of Newton-Euler on the three links, to 1e-6 of their peaks over the turn.
TEST_P(DrivenSingleCylinder, TakesTheBearingLoadAndDriveTorqueOfNewtonEulerOverATurn)
{
    const Cylinder& k = GetParam().cylinder;
    const double w = 100, th0 = GetParam().theta0, turn = 2 * kPi / w, sign = GetParam().reversed ? -1 : 1;
    const double slack = GetParam().slack;
    const double phi0 = Solve(k, th0, 0, 0, 0, 0).phi;
    const std::string extra = std::string("sensor w = rotVelocity(base, n, shaft);\n") + GetParam().drive +
                              "sensor T = projectionM(drive, shaft, A, n);\n"
                              "sensor FA = magnitudeF(main, shaft);\n"
                              "vector radial = vector(" +
                              Number(std::cos(th0)) + ", 0, " + Number(std::sin(th0)) + ");\nvector tangent = vector(" +
                              Number(-std::sin(th0)) + ", 0, " + Number(std::cos(th0)) +
                              ");\n"
                              "sensor Fr = projectionF(bigEnd1, shaft, radial);\n"
                              "sensor Ft = projectionF(bigEnd1, shaft, tangent);\n"
                              "sensor MB = magnitudeM(bigEnd1, shaft, A);\n"
                              "sensor MAB = projectionM(main, shaft, B1, n);\n"
                              "sensor MBC = projectionM(bigEnd1, rod1, C1, n);\n"
                              "node nRod = node(B1, 0 [rad], " +
                              Number(-phi0) + " [rad], 0 [rad]);\nnode nCrank = node(A, 0 [rad], " + Number(-th0) +
                              " [rad], 0 [rad]);\n"
                              "sensor_array rodLoad = forces(bigEnd1, rod1, nRod);\n"
                              "sensor_array stillRodLoad = forces(bigEnd1, rod1, nRod, fixingNode = unlockNode:);\n"
                              "sensor_array crankLoad = forces(main, shaft, nCrank);\n"
                              "sensor rodAxial = rodLoad.Fx;\nsensor rodAcross = rodLoad.Fz;\n"
                              "sensor rodOut = rodLoad.Fy;\nsensor rodMoment = rodLoad.M;\n"
                              "sensor stillAxial = stillRodLoad.Fx;\n"
                              "sensor crankRadial = crankLoad.Fx;\nsensor crankTangential = crankLoad.Fz;\n"
                              "sensor crankLoadSize = crankLoad.F;\n"
                              "command run = constRK4(" +
                              Number(turn) + " [s], " + Number(GetParam().step) + " [s]);\n";
    std::string text = crank::CrankshaftText(k, {{0, 0}}, th0, crank::kG, extra);
    if (GetParam().reversed) {
        const std::string forward = "rotational(base, shaft, A, n)";
        text.replace(text.find(forward), forward.size(), "rotational(shaft, base, A, n)");
    }
    ASSERT_TRUE(RunWithConditions(text, {"th",           "s1",
                                         "v1",           "a1",
                                         "FAx",          "FAz",
                                         "N1",           "T",
                                         "FA",           "w",
                                         "Fr",           "Ft",
                                         "MB",           "MAB",
                                         "MBC",          "rodAxial",
                                         "rodAcross",    "rodOut",
                                         "rodMoment",    "stillAxial",
                                         "crankRadial",  "crankTangential",
                                         "crankLoadSize"}))
        << Messages();
    ExpectAllValid();
    ASSERT_GT(frames.times.size(), 0.9 * turn / GetParam().step);
    ASSERT_NEAR(frames.times.back(), turn, 1e-9);
    auto exact = [&](std::size_t i) { return Solve(k, th0 + w * frames.times[i], w, 0, 0, crank::kG); };
    const double x0 = Solve(k, th0, 0, 0, 0, 0).x, lambda = k.r / k.l, rw2 = k.r * w * w;
    const double FxPeak = Peak([&](std::size_t i) { return exact(i).FA.x; });
    const double FzPeak = Peak([&](std::size_t i) { return exact(i).FA.z; });
    const double NPeak = Peak([&](std::size_t i) { return exact(i).N; });
    const double TPeak = Peak([&](std::size_t i) { return exact(i).T; });
    double offTwoHarmonics = 0;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        SCOPED_TRACE(frames.times[i]);
        const double theta = th0 + w * frames.times[i];
        const State e = exact(i);
        EXPECT_NEAR(At(i, 0), sign * w * frames.times[i], slack * 1e-9);
        EXPECT_NEAR(At(i, 1), e.x - x0, slack * 1e-9);
        EXPECT_NEAR(At(i, 2), e.dx, slack * 1e-8 * k.r * w);
        EXPECT_NEAR(At(i, 3), e.ddx, slack * 1e-6 * rw2);
        EXPECT_NEAR(At(i, 4), e.FA.x, slack * 1e-6 * FxPeak);
        EXPECT_NEAR(At(i, 5), e.FA.z, slack * 1e-6 * FzPeak);
        EXPECT_NEAR(At(i, 6), e.N, slack * 1e-6 * NPeak);
        EXPECT_NEAR(At(i, 7), e.T, slack * 1e-6 * TPeak);
        EXPECT_NEAR(At(i, 8), std::hypot(e.FA.x, e.FA.z), slack * 1e-6 * std::hypot(FxPeak, FzPeak));
        EXPECT_NEAR(At(i, 9), w, slack * 1e-9 * w);
        // The rod's load on the crank pin in the crank's own axes, radial and tangential, turned with it from where
        // they stood at the start, and its moment about the axis.
        const Planar radial{std::cos(theta), std::sin(theta)}, tangent{-std::sin(theta), std::cos(theta)};
        const double FBPeak = std::hypot(FxPeak, FzPeak) + NPeak;
        EXPECT_NEAR(At(i, 10), -(e.FB.x * radial.x + e.FB.z * radial.z), slack * 1e-6 * FBPeak);
        EXPECT_NEAR(At(i, 11), -(e.FB.x * tangent.x + e.FB.z * tangent.z), slack * 1e-6 * FBPeak);
        EXPECT_NEAR(At(i, 12), std::abs(Cross(k.r * radial, -1.0 * e.FB)), slack * 1e-6 * FBPeak * k.r);
        // About points carried with the bodies: the main bearing's load about the crank pin, and the big end's load
        // on the rod about the wrist pin.
        EXPECT_NEAR(At(i, 13), Cross(-k.r * radial, e.FA), slack * 1e-6 * FBPeak * k.r);
        const Planar B = k.r * radial, C{e.x, 0};
        EXPECT_NEAR(At(i, 14), Cross(B - C, e.FB), slack * 1e-6 * FBPeak * k.l);
        // The strength sensors: the big end's load on the rod along and across the rod, in a node carried with it
        // or left where it stood, and the main bearing's load on the crank in a node turning with the crank.
        const Planar along{std::cos(e.phi), std::sin(e.phi)}, acrossRod{-std::sin(e.phi), std::cos(e.phi)};
        const Planar along0{std::cos(phi0), std::sin(phi0)};
        EXPECT_NEAR(At(i, 15), e.FB.x * along.x + e.FB.z * along.z, slack * 1e-6 * FBPeak);
        EXPECT_NEAR(At(i, 16), e.FB.x * acrossRod.x + e.FB.z * acrossRod.z, slack * 1e-6 * FBPeak);
        EXPECT_NEAR(At(i, 17), 0, slack * 1e-6 * FBPeak);
        EXPECT_NEAR(At(i, 18), 0, slack * 1e-6 * FBPeak * k.r);
        EXPECT_NEAR(At(i, 19), e.FB.x * along0.x + e.FB.z * along0.z, slack * 1e-6 * FBPeak);
        EXPECT_NEAR(At(i, 20), e.FA.x * radial.x + e.FA.z * radial.z, slack * 1e-6 * FBPeak);
        EXPECT_NEAR(At(i, 21), e.FA.x * tangent.x + e.FA.z * tangent.z, slack * 1e-6 * FBPeak);
        EXPECT_NEAR(At(i, 22), std::hypot(e.FA.x, e.FA.z), slack * 1e-6 * FBPeak);
        const double twoHarmonics = -rw2 * (std::cos(theta) + lambda * std::cos(2 * theta));
        offTwoHarmonics = std::max(offTwoHarmonics, std::abs(At(i, 3) - twoHarmonics));
    }
    EXPECT_LE(offTwoHarmonics, std::pow(lambda, 3) * rw2);
    EXPECT_GE(offTwoHarmonics, 0.5 * std::pow(lambda, 3) * rw2);
}

// r, l, a, c; m1, J1, m2, J2, m3.
constexpr Cylinder kRodQuarter{0.05, 0.2, 0.06, 0.01, 3, 4e-3, 0.6, 1.5e-3, 0.5};
INSTANTIATE_TEST_SUITE_P(
    Cylinders, DrivenSingleCylinder,
    ::testing::Values(
        DrivenCase{"rodQuarter", kRodQuarter, 0, kAngleDrive},
        DrivenCase{"counterweighted", {0.05, 0.2, 0.06, -0.02, 3, 4e-3, 0.6, 1.5e-3, 0.5}, kPi / 6, kAngleDrive},
        DrivenCase{"shortRod", {0.06, 0.15, 0.04, 0.02, 2, 3e-3, 0.8, 2e-3, 0.7}, 2.0, kAngleDrive},
        DrivenCase{"rate", kRodQuarter, 1.0,
                   "function steady(t[s]) = 100 [rad/s] + 0 [rad/s2] * #t;\nmotion drive = ideal2(steady, w, time);\n"},
        DrivenCase{"directRate", kRodQuarter, 1.0,
                   "sensor target = 100 [rad/s];\nmotion drive = direct(w, target);\n"
                   "condition start = rotVelocity(base, n, shaft, 100 [rad/s]);\n",
                   false, 1000},
        DrivenCase{"coarseSteps", kRodQuarter, 0.3, kAngleDrive, false, 1, 0.0031415926535897933},
        DrivenCase{"mainBearingReversed", kRodQuarter, 0.5,
                   "function spin(t[s]) = -100 [rad/s] * #t;\nmotion drive = ideal2(spin, main.gamma, time);\n", true}),
    CaseName());

// ---------------------------------------------------------------------------------------------------------------
// The cylinder on its flywheel under the gas table (EngineRun.h), in every form the table can take and under the
// integrators, free or braked; then driven under it.
struct GasCase {
    const char* name;
    TableForm table;
    const char* command;
    double rateBound;     // of the start rate: what the method lets the energy drift over the run (implicit Euler's
                          // own damping takes some 1e-3 of it)
    bool welded = false;  // the flywheel a body of its own, joined rigidly to the shaft
};

class FlywheelUnderGas : public CrankTrainRun, public ::testing::WithParamInterface<GasCase> {};

// Free, the crank has ½ J(θ) θ'² = ½ J(0) ω0² + W(θ) at every angle, J(θ) the inertia reduced to it and W the gas's
// work so far; over each cycle the net work W(4π) raises ½ J(0) ω² by as much at each firing dead centre.
TEST_P(FlywheelUnderGas, TakesTheSpeedOfTheWorkDone)
{
    mekvora::test::TempDir dir;
    const std::string command = "command run = " + std::string(GetParam().command) + ";\n";
    ASSERT_TRUE(RunWithConditions(
        GasText(GetParam().table, dir.path().string(), "sensor ke = kEnergy();\n" + command, true, GetParam().welded),
        {"th", "w", "ke"}))
        << Messages();
    ExpectAllValid();
    ASSERT_GT(At(frames.times.size() - 1, 0), 8 * kPi);
    const double J0 = crank::ReducedInertia(kFlywheel, 0), E0 = 0.5 * J0 * kStart * kStart;
    const double net = GasWork(4 * kPi), bound = GetParam().rateBound * kStart;
    ASSERT_GT(net, 100);
    for (std::size_t i = 0; i < frames.times.size(); i += std::max<std::size_t>(1, frames.times.size() / 200)) {
        SCOPED_TRACE(frames.times[i]);
        const double theta = At(i, 0);
        EXPECT_NEAR(At(i, 1), std::sqrt(2 * (E0 + GasWork(theta)) / crank::ReducedInertia(kFlywheel, theta)), bound);
        // The links' kinetic energy at the rate they have.
        EXPECT_NEAR(At(i, 2), 0.5 * crank::ReducedInertia(kFlywheel, theta) * At(i, 1) * At(i, 1), 1e-9 * E0);
    }
    // The rate at each firing dead centre after the first, between the frames about it where they are dense enough
    // for a straight line between them.
    for (int cycle = 1; cycle <= 2; ++cycle) {
        const double at = 4 * kPi * cycle;
        std::size_t i = 1;
        while (i < frames.times.size() && At(i, 0) < at)
            ++i;
        ASSERT_LT(i, frames.times.size());
        if (At(i, 0) - At(i - 1, 0) > 0.05)
            continue;
        const double u = (at - At(i - 1, 0)) / (At(i, 0) - At(i - 1, 0));
        const double w = At(i - 1, 1) + u * (At(i, 1) - At(i - 1, 1));
        EXPECT_NEAR(0.5 * J0 * (w * w - kStart * kStart), cycle * net, 1e-4 * net + J0 * kStart * bound) << cycle;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, FlywheelUnderGas,
    ::testing::Values(
        GasCase{"pointsRK4", {0, false}, "constRK4(0.2 [s], 0.0001 [s])", 1e-6},
        GasCase{"pointsFromMinus360", {-360, false}, "constRK4(0.2 [s], 0.0001 [s])", 1e-6},
        GasCase{"pointsFrom720", {720, false}, "constRK4(0.2 [s], 0.0001 [s])", 1e-6},
        GasCase{"fileRK4", {0, true}, "constRK4(0.2 [s], 0.0001 [s])", 1e-6},
        GasCase{"fileFromMinus360", {-360, true}, "constRK4(0.2 [s], 0.0001 [s])", 1e-6},
        GasCase{"sensorOfTheAngle", {0, false, TableForm::kSensor}, "constRK4(0.2 [s], 0.0001 [s])", 1e-6},
        GasCase{"forceTable", {0, false, TableForm::kForceTable}, "constRK4(0.2 [s], 0.0001 [s])", 1e-6},
        GasCase{"forceTableFile", {-360, true, TableForm::kForceTable}, "constRK4(0.2 [s], 0.0001 [s])", 1e-6},
        GasCase{"sparseFramesRKF5", {0, false}, "autoRKF5(0.2 [s], 0.02 [s], 1e-7 [s], 0.0002 [s], 1e-9, 1e-9)", 1e-6},
        GasCase{"sparseFramesRK4", {0, false}, "constRK4(0.2 [s], 0.0001 [s], stepOut = 200)", 1e-6},
        GasCase{"fileThirdColumn",
                {0, true, TableForm::kFunction, TableForm::kThird},
                "constRK4(0.2 [s], 0.0001 [s])",
                1e-6},
        GasCase{"fileSwappedColumns",
                {-360, true, TableForm::kFunction, TableForm::kSwapped},
                "constRK4(0.2 [s], 0.0001 [s])",
                1e-6},
        GasCase{"weldedFlywheel", {0, false}, "constRK4(0.2 [s], 0.0001 [s])", 1e-6, true},
        GasCase{"weldedFlywheelPARK", {0, false}, "constPARK(0.2 [s], 0.0001 [s], 2)", 1e-4, true},
        GasCase{"pointsPARK", {0, false}, "constPARK(0.2 [s], 0.0001 [s], 2)", 1e-4},
        GasCase{"pointsGear", {0, false}, "constGear(0.2 [s], 0.0001 [s], 4)", 1e-4},
        GasCase{"pointsImplicitEuler", {0, false}, "implicitEULER(0.2 [s], 0.0001 [s])", 2e-3},
        GasCase{"pointsRKF5", {0, false}, "autoRKF5(0.2 [s], 0.0001 [s], 1e-7 [s], 0.0001 [s], 1e-9, 1e-9)", 1e-6}),
    CaseName());

// Driven instead at ω = 4π / (1000 h), a cycle in 1000 steps of h = 0.1 ms, under the same gas: the drive torque is
// Newton-Euler's with the gas force on the piston, the force element's sensor reads that force, and the torque
// averaged over the last 1000 steps is, once a whole cycle has run, the mean that the gas leaves the drive to take,
// -W(4π) / 4π (the links' kinetic energy comes back to where it was after a cycle at a constant rate).
// Each integrator of constant steps gives the same; a multistep corrector settles the torque to its own tolerance.
struct DrivenGasCase {
    const char* name;
    const char* method;  // the command's name; its end time and step follow
    const char* tail;    // what the command takes after them
    double bound;        // of the torque's peak
    // The running mean integrates the torque at the method's own order: before its window is full it is compared
    // with the exact mean so far only for a fourth-order method (a first-order one is off by about h T' / 2 there;
    // over a whole cycle of a periodic torque that cancels).
    bool runningMean = false;
};

class DrivenUnderGas : public CrankTrainRun, public ::testing::WithParamInterface<DrivenGasCase> {};

TEST_P(DrivenUnderGas, TakesNewtonEulersTorqueAndItsCycleMean)
{
    const double h = 1e-4, w = 4 * kPi / (1000 * h), cycle = 1000 * h, bound = GetParam().bound;
    const std::string extra = "function spin(t[s]) = " + Number(w) +
                              " [rad/s] * #t;\n"
                              "motion drive = ideal2(spin, main.gamma, time);\n"
                              "sensor T = projectionM(drive, shaft, A, n);\n"
                              "sensor Tmean = projectionM(drive, shaft, A, n, valueAveraging = 1000);\n"
                              "sensor Fg = projectionF(gas, piston1, ex, fixingVector = unlockVector:);\n"
                              "node nRod = node(B1, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "sensor_array rodMean = forces(bigEnd1, rod1, nRod, valueAveraging = 1000);\n"
                              "sensor rodAxialMean = rodMean.Fx;\n"
                              "command run = " +
                              std::string(GetParam().method) + "(" + Number(1.5 * cycle) + " [s], 0.0001 [s]" +
                              GetParam().tail + ");\n";
    ASSERT_TRUE(RunWithConditions(GasText({0, false}, "", extra, false), {"th", "T", "Fg", "Tmean", "rodAxialMean"}))
        << Messages();
    ExpectAllValid();
    ASSERT_NEAR(frames.times.back(), 1.5 * cycle, 1e-9);
    auto exact = [&](std::size_t i) {
        const double theta = w * frames.times[i];
        return Solve(kFlywheel, theta, w, 0, -PressureAt(theta) * PistonArea(), 0);
    };
    const double TPeak = Peak([&](std::size_t i) { return exact(i).T; });
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        SCOPED_TRACE(frames.times[i]);
        const double theta = w * frames.times[i];
        EXPECT_NEAR(At(i, 0), theta, 1e-9);
        EXPECT_NEAR(At(i, 1), exact(i).T, bound * TPeak);
        EXPECT_NEAR(At(i, 2), -PressureAt(theta) * PistonArea(), 1e-9 * PressureAt(0.1745) * PistonArea());
    }
    const double mean = -GasWork(4 * kPi) / (4 * kPi);
    // The rod's mean load along it over a cycle (the node, at the big end at θ = 0 where the rod lies along x, is
    // carried with the rod), by Simpson's rule on 4000 parts between the table's points.
    double rodMean = 0;
    {
        const int parts = 4000;
        for (int j = 0; j <= parts; ++j) {
            const double theta = 4 * kPi * j / parts, weight = j == 0 || j == parts ? 1 : (j % 2 ? 4 : 2);
            const State e = Solve(kFlywheel, theta, w, 0, -PressureAt(theta) * PistonArea(), 0);
            rodMean += weight * (e.FB.x * std::cos(e.phi) + e.FB.z * std::sin(e.phi)) / (3.0 * parts);
        }
    }
    const double rodPeak = PressureAt(0.1745) * PistonArea();
    // A multistep method starts on shorter steps: its window of 1000 steps spans a cycle a few steps later.
    for (std::size_t i = 0; i < frames.times.size(); i += 50)
        if (frames.times[i] > cycle + 0.001) {
            EXPECT_NEAR(At(i, 3), mean, 1e-4 * std::abs(mean) + bound * TPeak) << frames.times[i];
            EXPECT_NEAR(At(i, 4), rodMean, 1e-5 * rodPeak) << frames.times[i];
        }
    // Before its window is full the average runs from the start: the torque's integral so far over the time so far,
    // here by Simpson's rule on each step.
    double integral = 0;
    for (std::size_t i = 1; GetParam().runningMean && i < frames.times.size() && frames.times[i] < cycle - 0.5 * h;
         ++i) {
        const double from = frames.times[i - 1], to = frames.times[i];
        auto torque = [&](double t) {
            const double theta = w * t;
            return Solve(kFlywheel, theta, w, 0, -PressureAt(theta) * PistonArea(), 0).T;
        };
        integral += (to - from) / 6 * (torque(from) + 4 * torque((from + to) / 2) + torque(to));
        if (i % 50 == 0) {
            EXPECT_NEAR(At(i, 3), integral / to, 1e-5 * TPeak + bound * TPeak) << to;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Integrators, DrivenUnderGas,
                         ::testing::Values(DrivenGasCase{"constRK4", "constRK4", "", 1e-6, true},
                                           DrivenGasCase{"constPARK", "constPARK", ", 2", 1e-6},
                                           DrivenGasCase{"constGear", "constGear", ", 4", 3e-6},
                                           DrivenGasCase{"implicitEULER", "implicitEULER", "", 1e-6},
                                           DrivenGasCase{"explicitEULER", "explicitEULER", "", 1e-6}),
                         CaseName());

// Loaded instead by a rotary damper to the frame, c = T_mean / ω0, as a brake dynamometer loads an engine: from each
// firing dead centre to the next the gas's work W(4π) goes into the damper, c ∫ ω² dt, and what is left into the
// links' kinetic energy, ½ J(0) (ω_end² - ω_start²). The damper's dissipation comes from the run's own rates, by the
// trapezoid rule over its steps.
TEST_F(CrankTrainRun, OnADamperTheGasWorkGoesIntoItAndTheFlywheel)
{
    const double mean = GasWork(4 * kPi) / (4 * kPi), c = mean / kStart;
    ASSERT_TRUE(RunWithConditions(GasText({0, false}, "",
                                          "force load = damperRotary(base, A, n, shaft, A, " + Number(c) +
                                              " [N m s/rad]);\nsensor Mload = projectionM(load, shaft, A, n);\n"
                                              "command run = constRK4(0.3 [s], 0.0001 [s]);\n"),
                                  {"th", "w", "Mload"}))
        << Messages();
    ExpectAllValid();
    const double J0 = crank::ReducedInertia(kFlywheel, 0), net = GasWork(4 * kPi);
    // The frames about the firing dead centres 4π k, and the rate there.
    std::vector<std::size_t> after;
    std::vector<double> rate, time;
    for (std::size_t i = 1; i < frames.times.size(); ++i)
        if (std::floor(At(i, 0) / (4 * kPi)) > std::floor(At(i - 1, 0) / (4 * kPi))) {
            const double at = 4 * kPi * std::floor(At(i, 0) / (4 * kPi));
            const double u = (at - At(i - 1, 0)) / (At(i, 0) - At(i - 1, 0));
            after.push_back(i);
            rate.push_back(At(i - 1, 1) + u * (At(i, 1) - At(i - 1, 1)));
            time.push_back(frames.times[i - 1] + u * (frames.times[i] - frames.times[i - 1]));
        }
    ASSERT_GE(after.size(), 2u);
    double dissipated = 0;
    std::vector<double> upTo{0};  // c ∫ ω² dt from the start to each frame
    for (std::size_t i = 1; i < frames.times.size(); ++i) {
        EXPECT_NEAR(At(i, 2), -c * At(i, 1), 1e-9 * mean) << frames.times[i];
        upTo.push_back(upTo.back() + c * 0.5 * (At(i - 1, 1) * At(i - 1, 1) + At(i, 1) * At(i, 1)) *
                                         (frames.times[i] - frames.times[i - 1]));
    }
    auto dissipation = [&](std::size_t k) {
        // From the start to the k-th dead centre: the frames before it and the piece of the step across it.
        const std::size_t i = after[k];
        const double part = time[k] - frames.times[i - 1];
        return upTo[i - 1] + c * 0.5 * (At(i - 1, 1) * At(i - 1, 1) + rate[k] * rate[k]) * part;
    };
    for (std::size_t k = 0; k + 1 < after.size(); ++k) {
        dissipated = dissipation(k + 1) - dissipation(k);
        EXPECT_NEAR(net - dissipated, 0.5 * J0 * (rate[k + 1] * rate[k + 1] - rate[k] * rate[k]), 1e-4 * net) << k;
        EXPECT_NEAR(dissipated, net, 0.05 * net) << k;
    }
}

// Braked at the gas's mean torque W(4π) / 4π, the speed repeats each cycle, and the energy method gives its
// fluctuation: δ = (ω_max - ω_min) / ω_mean = ΔE / (J ω_mean²), ΔE the largest swing of the torque's excess integral
// ∫ (T_gas - T_mean) dθ over the cycle. That leaves out the links' varying inertia (under 0.4 % of J here) and
// terms of order δ: within 3 % of δ.
TEST_F(CrankTrainRun, BrakedAtTheMeanGasTorqueFluctuatesAsTheEnergyMethodGives)
{
    const double mean = GasWork(4 * kPi) / (4 * kPi);
    ASSERT_TRUE(RunWithConditions(GasText({0, false}, "",
                                          "force brake = moment(shaft, A, n, " + Number(-mean) +
                                              " [N m], list());\ncommand run = constRK4(0.2 [s], 0.0001 [s]);\n"),
                                  {"th", "w"}))
        << Messages();
    ExpectAllValid();
    const double J0 = crank::ReducedInertia(kFlywheel, 0), E0 = 0.5 * J0 * kStart * kStart;
    double wMax = 0, wMin = 1e9;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double theta = At(i, 0);
        if (i % 10 == 0) {
            SCOPED_TRACE(frames.times[i]);
            EXPECT_NEAR(At(i, 1),
                        std::sqrt(2 * (E0 + GasWork(theta) - mean * theta) / crank::ReducedInertia(kFlywheel, theta)),
                        1e-6 * kStart);
        }
        if (theta >= 4 * kPi && theta <= 8 * kPi) {
            wMax = std::max(wMax, At(i, 1));
            wMin = std::min(wMin, At(i, 1));
        }
    }
    ASSERT_GT(At(frames.times.size() - 1, 0), 8 * kPi);
    double eMax = -1e300, eMin = 1e300;
    for (int j = 0; j <= 7200; ++j) {
        const double theta = 4 * kPi * j / 7200, excess = GasWork(theta) - mean * theta;
        eMax = std::max(eMax, excess);
        eMin = std::min(eMin, excess);
    }
    const double wMean = (wMax + wMin) / 2, delta = (wMax - wMin) / wMean;
    const double energyMethod = (eMax - eMin) / (kFlywheel.J1 * wMean * wMean);
    EXPECT_GT(delta, 0.005);
    EXPECT_NEAR(delta, energyMethod, 0.03 * energyMethod);
}

// ---------------------------------------------------------------------------------------------------------------
// The cylinder of the flywheel runs (no gravity) held at rest by a brake torque M on the crank against a gas force
// F = 5 kN on its piston towards the crank. The gas turns the crank with F r sin(θ + ψ) / cos ψ, ψ the rod's angle
// from the bore (sin ψ = (r/l) sin θ), so the rest is where that equals M; there the main bearing takes F along the
// bore and the guide's side thrust F tan ψ across it.
struct HeldCase {
    const char* name;
    double brake;        // M / (F r), F = 5 kN
    double theta0;       // deg: where the crank is set before the statics
    double lo, hi;       // deg: a bracket of the stable rest
    bool table = false;  // the gas force from the pressure table at the crank's angle instead of a constant F
    bool four = false;   // the cylinder is the first of the inline four, the other three idle on the shaft
};

class HeldSingleCylinder : public CrankTrainRun, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldSingleCylinder, RestsWhereTheGasTorqueMeetsTheBrake)
{
    const Cylinder& k = kFlywheel;
    const bool table = GetParam().table;
    const double M = GetParam().brake * 5000 * k.r, th0 = GetParam().theta0 * kPi / 180;
    auto gas = [&](double theta) { return table ? PressureAt(theta) * PistonArea() : 5000.0; };
    auto gasTorque = [&](double theta) {
        const double psi = std::asin(k.r / k.l * std::sin(theta));
        return gas(theta) * k.r * std::sin(theta + psi) / std::cos(psi);
    };
    double lo = GetParam().lo * kPi / 180, hi = GetParam().hi * kPi / 180;
    ASSERT_LT((gasTorque(lo) - M) * (gasTorque(hi) - M), 0);
    for (int j = 0; j < 200; ++j) {
        const double mid = (lo + hi) / 2;
        ((gasTorque(lo) - M) * (gasTorque(mid) - M) <= 0 ? hi : lo) = mid;
    }
    const double rest = (lo + hi) / 2, F = gas(rest);
    // The main bearing's angle counts from where the crank was set.
    const std::string force = table ? PressureTable({0, false}, "") +
                                          "function gasForce(a[rad]) = " + Number(PistonArea()) +
                                          " [m2] * pressure(#a + " + Number(th0) +
                                          " [rad]);\nforce gas = force(piston1, C1, back, gasForce, list(th));\n"
                                    : "force gas = force(piston1, C1, back, 5000 [N], list());\n";
    const std::vector<Throw> throws =
        GetParam().four
            ? std::vector<Throw>{{-1.5 * kPitch, 0}, {-0.5 * kPitch, kPi}, {0.5 * kPitch, kPi}, {1.5 * kPitch, 0}}
            : std::vector<Throw>{{0, 0}};
    const std::string text = crank::CrankshaftText(k, throws, th0, 0,
                                                   "vector back = vector(-1, 0, 0);\n" + force +
                                                       "force brake = moment(shaft, A, n, " + Number(-M) +
                                                       " [N m], list());\n"
                                                       "sensor Tb = projectionM(brake, shaft, A, n);\n");
    const std::vector<double> v = Statics(text, {"th", "FAx", "FAz", "N1", "Tb"});
    ASSERT_EQ(v.size(), 5u) << Messages();
    const State e = Solve(k, rest, 0, 0, -F, 0);
    const double psi = std::asin(k.r / k.l * std::sin(rest));
    EXPECT_NEAR(th0 + v[0], rest, 1e-8);
    EXPECT_LT(gasTorque(rest + 1e-4), gasTorque(rest - 1e-4));
    EXPECT_NEAR(v[1], e.FA.x, 1e-6 * F);
    EXPECT_NEAR(v[1], F, 1e-6 * F);
    EXPECT_NEAR(v[2], e.FA.z, 1e-6 * F);
    EXPECT_NEAR(v[3], e.N, 1e-6 * F);
    EXPECT_NEAR(v[3], F * std::tan(psi), 1e-6 * F);
    EXPECT_NEAR(v[4], -M, 1e-9 * M);
    // Newton-Euler at the rest needs no torque beyond the brake's.
    EXPECT_NEAR(e.T, -M, 1e-9 * M);
}

INSTANTIATE_TEST_SUITE_P(Brakes, HeldSingleCylinder,
                         ::testing::Values(HeldCase{"pastMaximumTorque", 0.7, 110, 95, 150},
                                           HeldCase{"nearBottomCentre", 0.2, 160, 140, 179},
                                           HeldCase{"besideTheUnstableBalance", 0.5, 30, 100, 179},
                                           HeldCase{"gasFromTheTable", 0.4, 100, 90, 120, true},
                                           HeldCase{"firstOfAnInlineFour", 0.7, 110, 95, 150, false, true}),
                         CaseName());

// The forces-and-accelerations command on the cylinder of the flywheel runs at θ = 1.2 rad under a gas force of 5 kN:
// free and turning at 30 rad/s, the crank gains α = (F r sin(θ + ψ) / cos ψ - ½ J'(θ) ω²) / J(θ) and the bearing and
// guide take the loads of Newton-Euler at that α; held still by a motion, the motion takes the gas torque.
struct StartCase {
    const char* name;
    bool held;
};

class CylinderAtAStart : public CrankTrainRun, public ::testing::WithParamInterface<StartCase> {};

TEST_P(CylinderAtAStart, TakesTheAccelerationAndLoadsOfTheGasTorque)
{
    const Cylinder& k = kFlywheel;
    const bool held = GetParam().held;
    const double th0 = 1.2, F = 5000, w = held ? 0 : 30;
    const std::string text = crank::CrankshaftText(
        k, {{0, 0}}, th0, 0,
        std::string("vector back = vector(-1, 0, 0);\n"
                    "force gas = force(piston1, C1, back, 5000 [N], list());\n"
                    "sensor al = rotAcceleration(base, n, shaft);\n") +
            (held ? "function hold(t[s]) = 0 [rad/s] * #t;\n"
                    "motion drive = ideal2(hold, main.gamma, time);\n"
                    "sensor T = projectionM(drive, shaft, A, n);\n"
                  : "sensor T = 0 [N m];\ncondition start = rotVelocity(base, n, shaft, 30 [rad/s]);\n") +
            "command run = constRK4(0.01 [s], 0.01 [s]);\n");
    ASSERT_EQ(Read(text), 0) << Messages();
    auto* command = dynamic_cast<dmsCommand*>(store->FindByName("comForceAndAccelerate"));
    ASSERT_TRUE(command);
    ASSERT_TRUE(store->FixModel()) << Messages();
    const bool done = SolveInitialConditions(*store->runDriver) && command->Execute();
    std::vector<double> v;
    bool valid = true;
    for (const char* name : {"al", "a1", "FAx", "FAz", "N1", "T"}) {
        auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
        double value = 0;
        valid = valid && sensor && sensor->Value(value);
        v.push_back(value);
    }
    store->ReleaseModel();
    ASSERT_TRUE(done && valid) << Messages();
    const double J = crank::ReducedInertia(k, th0), h = 1e-6;
    const double dJ = (crank::ReducedInertia(k, th0 + h) - crank::ReducedInertia(k, th0 - h)) / (2 * h);
    const double psi = std::asin(k.r / k.l * std::sin(th0));
    const double gasTorque = F * k.r * std::sin(th0 + psi) / std::cos(psi);
    const double alpha = held ? 0 : (gasTorque - 0.5 * dJ * w * w) / J;
    const State e = Solve(k, th0, w, alpha, -F, 0);
    EXPECT_NEAR(v[0], alpha, 1e-9 * gasTorque / J);
    EXPECT_NEAR(v[1], e.ddx, 1e-9 * gasTorque / J * k.r);
    EXPECT_NEAR(v[2], e.FA.x, 1e-9 * F);
    EXPECT_NEAR(v[3], e.FA.z, 1e-9 * F);
    EXPECT_NEAR(v[4], e.N, 1e-9 * F);
    EXPECT_NEAR(v[5], held ? -gasTorque : 0, 1e-9 * gasTorque);
    EXPECT_NEAR(e.T, held ? -gasTorque : 0, 1e-9 * gasTorque);
}

INSTANTIATE_TEST_SUITE_P(States, CylinderAtAStart,
                         ::testing::Values(StartCase{"turningFree", false}, StartCase{"heldByAMotion", true}),
                         CaseName());

// The peaks an engineer reads off a run: the largest and smallest drive torque and the largest main bearing load
// along the bore, followed by extremum sensors over a turn, and the larger of the bearing's two components at each
// state. A second, shorter run of the same model starts its extremes afresh: after the first three steps they are
// those of the steps so far, not the turn's.
TEST_F(CrankTrainRun, ExtremumSensorsFollowThePeaksOfEachRun)
{
    const Cylinder& k = kRodQuarter;
    const double w = 100, th0 = 0, turn = 2 * kPi / w;
    const std::string extra = std::string(kAngleDrive) +
                              "sensor T = projectionM(drive, shaft, A, n);\n"
                              "sensor peakT = max(T);\nsensor lowT = min(T);\nsensor peakF = maxAbs(FAx);\n"
                              "sensor larger = currentMax(list(FAx, FAz));\n"
                              "command run = constRK4(" +
                              Number(turn) + " [s], 0.0001 [s]);\ncommand start = constRK4(0.0003 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(crank::CrankshaftText(k, {{0, 0}}, th0, crank::kG, extra),
                                  {"peakT", "lowT", "peakF", "larger"}))
        << Messages();
    ExpectAllValid();
    double high = -1e300, low = 1e300, peakF = 0;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        SCOPED_TRACE(frames.times[i]);
        const State e = Solve(k, th0 + w * frames.times[i], w, 0, 0, crank::kG);
        high = std::max(high, e.T);
        low = std::min(low, e.T);
        peakF = std::max(peakF, std::abs(e.FA.x));
        EXPECT_NEAR(At(i, 0), high, 1e-6 * std::abs(high));
        EXPECT_NEAR(At(i, 1), low, 1e-6 * std::abs(low));
        EXPECT_NEAR(At(i, 2), peakF, 1e-6 * peakF);
        EXPECT_NEAR(At(i, 3), std::max(e.FA.x, e.FA.z), 1e-6 * peakF);
    }
    sensorrun::Frames again;
    again.sensors = frames.sensors;
    currentModelTime = 0;
    ASSERT_TRUE(RunRecordedWithConditions(again, "start")) << Messages();
    ASSERT_EQ(again.times.size(), 4u);
    high = -1e300, low = 1e300, peakF = 0;
    for (std::size_t i = 0; i < again.times.size(); ++i) {
        SCOPED_TRACE(again.times[i]);
        const State e = Solve(k, th0 + w * again.times[i], w, 0, 0, crank::kG);
        high = std::max(high, e.T);
        low = std::min(low, e.T);
        peakF = std::max(peakF, std::abs(e.FA.x));
        EXPECT_NEAR(again.values[i][0], high, 1e-6 * std::abs(high));
        EXPECT_NEAR(again.values[i][1], low, 1e-6 * std::abs(low));
        EXPECT_NEAR(again.values[i][2], peakF, 1e-6 * peakF);
    }
}

}  // namespace
