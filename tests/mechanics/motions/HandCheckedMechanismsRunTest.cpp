// Small mechanisms an engineer checks by hand, read from model text and run under the commands a user applies to
// them, against closed forms: a slider-crank turned at a constant crank rate over a whole turn under every
// integrator, also with its joints naming their bodies the other way round (the driving torque and every pin's
// load by Newton-Euler, the joints' coordinates and rates by the loop's kinematics), driven at its rod pin instead
// (the same power) and held at rest under a load (the torque of virtual work); a four-bar at rest under a spring
// and a load (its pose where the virtual work vanishes, its pins by hand statics, its normal mode there) and the
// example four-bar let go, started from its initial conditions and left to the statics (its loop, its energy, its
// rest); a double pendulum (its energy kept by RK4 with an error falling at the fourth power of the step, its
// pins' loads, its rest under a side force, each small-oscillation mode at its frequency in a run and by the
// normal modes); a pendulum of two masses on one body or on two welded ones (the frequencies of their summed
// inertia); a body sliding and turning on a cylindrical joint (its two coordinates apart); a slider on a spring rubbing
// on its guide and a disc on a torsion spring rubbing in its hinge (the amplitude lost by Coulomb friction, 2 F / k a
// half swing) and a bead rubbing on a turning guide; a gear pair lifting an unbalanced output at constant rates (the
// torque of the power of its weight); and a conical pendulum on a ball joint (its circle, its period and the load on
// the ball).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "project/ActiveProjectFile.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kG = 9.80665;

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string Point(const char* name, double x, double z)
{
    return std::string("point ") + name + " = point(" + Number(x) + " [m], 0 [m], " + Number(z) + " [m]);\n";
}

// The project file of the commands that write their tables beside it.
std::string& ModesProject()
{
    static std::string file;
    return file;
}

// The name of a parameterised case: the name its table gives it.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

class HandChecked : public sensorrun::SensorRunTest {
protected:
    // Reads the text and runs "run" with the model's initial conditions solved after fixing, as the program
    // does before a run, recording the named sensors at every frame.
    bool RunWithConditions(const std::string& text, const std::vector<std::string>& names)
    {
        currentModelTime = 0;
        if (Read(text) != 0)
            return false;
        for (const std::string& name : names) {
            auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
            if (!sensor)
                return false;
            frames.sensors.push_back(sensor);
        }
        return RunRecordedWithConditions(frames);
    }
    double At(std::size_t frame, std::size_t sensor) const { return frames.values[frame][sensor]; }
    void ExpectAllValid() const
    {
        for (const auto& row : frames.valid)
            for (char valid : row)
                ASSERT_TRUE(valid);
    }
};

// Planar vectors in the x-z plane; the cross product is the moment about -y, the axis about which an angle
// from x towards z turns positively.
struct Planar {
    double x, z;
};
Planar operator+(Planar a, Planar b) { return {a.x + b.x, a.z + b.z}; }
Planar operator-(Planar a, Planar b) { return {a.x - b.x, a.z - b.z}; }
Planar operator*(double k, Planar a) { return {k * a.x, k * a.z}; }
double Cross(Planar a, Planar b) { return a.x * b.z - a.z * b.x; }

// ---------------------------------------------------------------------------------------------------------------
// A slider-crank in the x-z plane: the crank r = 0.1 m about A at the origin, the rod l = 0.4 m from the
// crank pin B to the wrist pin C on a 3 kg slider guided along x through A, its centre 5 cm below C. The crank
// (1 kg, its centre halfway along it) starts upright, θ0 = 90°, and a motion turns it at ω = 10 rad/s; the
// 2 kg rod has its centre halfway and J = 0.03 kg m² about it; gravity along -z. All pins turn about n = -y, so that θ
// grows from x towards z; three rows of the loop repeat others across the plane, and only the loads in the
// plane are settled.
constexpr double kR = 0.1, kL = 0.4, kW = 10, kTheta0 = std::numbers::pi / 2;
constexpr double kM1 = 1, kM2 = 2, kJ2 = 0.03, kM3 = 3;

// The loop's kinematics at crank angle θ and the loads of Newton-Euler on each body: F_A of the ground on
// the crank, F_B of the crank on the rod, F_C of the slider on the rod, N of the guide on the slider and
// the torque T of the motion on the crank about n; the guide's moment on the slider about C, M, keeps the
// slider from turning under the inertia and weight of its centre below the pin.
struct SliderCrank {
    double phi, dphi, ddphi, x, dx, ddx;  // the rod's angle from x and its rates, the slider's place and its rates
    Planar B, G2, a2;                     // the crank pin, the rod's centre and its acceleration
    double energy;                        // the kinetic energy of the three links
    Planar FA, FB, FC;
    double N, T, M;
};

SliderCrank SolveSliderCrank(double theta)
{
    SliderCrank s{};
    const double w = kW;
    const double sphi = -kR * std::sin(theta) / kL, cphi = std::sqrt(1 - sphi * sphi);
    s.phi = std::atan2(sphi, cphi);
    const double dphi = -kR * w * std::cos(theta) / (kL * cphi);
    const double ddphi = (kR * w * w * std::sin(theta) + kL * sphi * dphi * dphi) / (kL * cphi);
    s.dphi = dphi;
    s.x = kR * std::cos(theta) + kL * cphi;
    s.dx = -kR * w * std::sin(theta) - kL * sphi * dphi;
    const double ddx = -kR * w * w * std::cos(theta) - kL * (cphi * dphi * dphi + sphi * ddphi);
    const Planar e{cphi, sphi}, across{-sphi, cphi};
    const Planar G1 = 0.5 * kR * Planar{std::cos(theta), std::sin(theta)};
    const Planar aB = -kR * w * w * Planar{std::cos(theta), std::sin(theta)};
    const Planar a1 = 0.5 * aB;
    s.B = kR * Planar{std::cos(theta), std::sin(theta)};
    s.G2 = s.B + 0.5 * kL * e;
    const Planar a2 = aB + 0.5 * kL * (ddphi * across - dphi * dphi * e);
    s.ddphi = ddphi;
    s.a2 = a2;
    const Planar vB = kR * w * Planar{-std::sin(theta), std::cos(theta)}, v1 = 0.5 * vB;
    const Planar v2 = vB + 0.5 * kL * dphi * across;
    s.energy = 0.5 * (2e-3 * w * w + kM1 * (v1.x * v1.x + v1.z * v1.z) + kM2 * (v2.x * v2.x + v2.z * v2.z) +
                      kJ2 * dphi * dphi + kM3 * s.dx * s.dx);
    // Slider: m3 x'' = -F_Cx; 0 = -F_Cz + N - m3 g.
    s.FC.x = -kM3 * ddx;
    // Rod: m2 a2 = F_B + F_C - m2 g ez; J2 φ'' = (B - G2) x F_B + (C - G2) x F_C with B - G2 = -(l/2) e.
    s.FB.x = kM2 * a2.x - s.FC.x;
    const double sumZ = kM2 * (a2.z + kG);
    s.FC.z = (kJ2 * ddphi + 0.5 * kL * (cphi * sumZ - sphi * s.FB.x + sphi * s.FC.x)) / (kL * cphi);
    s.FB.z = sumZ - s.FC.z;
    s.N = s.FC.z + kM3 * kG;
    // About C the slider's loads are the guide's moment and its weight at d = (0, -0.05) from C; they turn
    // its momentum as (G3 - C) x m3 a3 does: M = d x m3 (x'', g).
    s.ddx = ddx;
    s.M = Cross(Planar{0, -0.05}, kM3 * Planar{ddx, kG});
    // Crank: m1 a1 = F_A - F_B - m1 g ez; about its centre 0 = T + (A - G1) x F_A - (B - G1) x F_B.
    s.FA = kM1 * a1 + s.FB + Planar{0, kM1 * kG};
    s.T = Cross(G1, s.FA) + Cross(G1, s.FB);
    return s;
}

// The crank's motion fixes the whole state, so every integrator records the same states, and the loads of
// Newton-Euler at each; a multistep corrector settles the loads only to its tolerance. The torque averaged over
// the last ten steps is its integral over them, which each method integrates at its own order, over their span:
// implicit Euler at the first, off by about h T' / 2 (T' up to some 70 N m/s), the implicit multistep methods at
// the second, off by a few times h² T'' / 12 (T'' up to some 1400 N m/s²).
struct DriveCase {
    const char* name;
    const char* command;
    double bound;           // N, N m
    double averageBound;    // N m; 0: the frames are not the steps, the average is not checked
    bool reversed = false;  // every joint names its bodies the other way round: its coordinates change sign
};

class DrivenSliderCrank : public HandChecked, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DrivenSliderCrank, TakesTheTorqueAndPinLoadsOfNewtonEulerOverAWholeTurn)
{
    const bool reversed = GetParam().reversed;
    const double sign = reversed ? -1 : 1;
    const SliderCrank start = SolveSliderCrank(kTheta0);
    const Planar B0{0, kR}, C0{start.x, 0};
    const std::string text = "body base = body();\n"
                             "body crank = body();\n"
                             "body rod = body();\n"
                             "body slider = body();\n"
                             "point A = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector n = vector(0, -1, 0);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (A, n, ex, ez);\n" +
                             Point("B", B0.x, B0.z) + Point("G1", 0, kR / 2) +
                             "node n1 = node(G1, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t1 = mainTensor(1e-3 [kg m2], 2e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP m1 = massNode(n1, 1 [kg], t1);\n"
                             "body crank < (B, G1, n1, m1);\n" +
                             Point("C", C0.x, C0.z) + Point("G2", C0.x / 2, kR / 2) +
                             "node n2 = node(G2, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t2 = mainTensor(1e-3 [kg m2], 0.03 [kg m2], 0.03 [kg m2]);\n"
                             "MIP m2 = massNode(n2, 2 [kg], t2);\n"
                             "body rod < (C, G2, n2, m2);\n" +
                             Point("G3", C0.x, -0.05) +
                             "node n3 = node(G3, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t3 = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP m3 = massNode(n3, 3 [kg], t3);\n"
                             "body slider < (n3, m3);\n" +
                             std::string(reversed ? "joint crankPin = rotational(crank, base, A, n);\n"
                                                    "joint rodPin = rotational(rod, crank, B, n);\n"
                                                    "joint wristPin = rotational(slider, rod, C, n);\n"
                                                    "joint guide = translational(slider, base, C, ex);\n"
                                                    "function turn(t[s]) = -10 [rad/s] * #t;\n"
                                                  : "joint crankPin = rotational(base, crank, A, n);\n"
                                                    "joint rodPin = rotational(crank, rod, B, n);\n"
                                                    "joint wristPin = rotational(rod, slider, C, n);\n"
                                                    "joint guide = translational(base, slider, C, ex);\n"
                                                    "function turn(t[s]) = 10 [rad/s] * #t;\n") +
                             "motion drive = ideal2(turn, crankPin.gamma, time);\n"
                             "sensor th = crankPin.gamma;\n"
                             "sensor rel = rodPin.gamma;\n"
                             "sensor wrist = wristPin.gamma;\n"
                             "sensor s = guide.s;\n"
                             "sensor T = projectionM(drive, crank, A, n);\n"
                             "sensor FAx = projectionF(crankPin, crank, ex, fixingVector = unlockVector:);\n"
                             "sensor FAz = projectionF(crankPin, crank, ez, fixingVector = unlockVector:);\n"
                             "sensor FBx = projectionF(rodPin, rod, ex, fixingVector = unlockVector:);\n"
                             "sensor FBz = projectionF(rodPin, rod, ez, fixingVector = unlockVector:);\n"
                             "sensor FBcx = projectionF(rodPin, crank, ex, fixingVector = unlockVector:);\n"
                             "sensor FCx = projectionF(wristPin, rod, ex, fixingVector = unlockVector:);\n"
                             "sensor FCz = projectionF(wristPin, rod, ez, fixingVector = unlockVector:);\n"
                             "sensor N = projectionF(guide, slider, ez, fixingVector = unlockVector:);\n"
                             "sensor Nx = projectionF(guide, slider, ex, fixingVector = unlockVector:);\n"
                             "sensor M = projectionM(guide, slider, C, n);\n"
                             "sensor v = derivative(s);\n"
                             "sensor a = derivative(v);\n"
                             "sensor wrel = derivative(rel);\n"
                             "sensor MB = projectionM(rodPin, rod, A, n);\n"
                             "sensor MBfixed = projectionM(rodPin, rod, A, n, fixing = unlock:);\n"
                             "sensor Tavg = projectionM(drive, crank, A, n, valueAveraging = 10);\n"
                             "sensor wr = rotVelocity(base, n, rod);\n"
                             "sensor ar = rotAcceleration(base, n, rod);\n"
                             "sensor a2x = transAcceleration(base, ex, rod, G2);\n"
                             "sensor a2z = transAcceleration(base, ez, rod, G2);\n"
                             "sensor ke = kEnergy();\n"
                             "sensor MG1 = projectionM(rodPin, rod, G1, n, fixing = unlock:);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command run = " +
                             std::string(GetParam().command) + ";\n";
    ASSERT_TRUE(RunWithConditions(text, {"th",   "rel",     "wrist", "s",  "T",  "FAx", "FAz", "FBx", "FBz",
                                         "FBcx", "FCx",     "FCz",   "N",  "Nx", "M",   "v",   "a",   "wrel",
                                         "MB",   "MBfixed", "Tavg",  "wr", "ar", "a2x", "a2z", "ke",  "MG1"}))
        << Messages();
    ExpectAllValid();
    ASSERT_GE(frames.times.size(), 60u);
    ASSERT_NEAR(frames.times.back(), 0.64, 1e-9);
    const double bound = GetParam().bound;
    double largest = 0;
    for (std::size_t i = 0; i < frames.times.size(); i += std::max<std::size_t>(1, frames.times.size() / 80)) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const SliderCrank e = SolveSliderCrank(kTheta0 + kW * t);
        EXPECT_NEAR(At(i, 0), sign * kW * t, 1e-9);
        EXPECT_NEAR(At(i, 1), sign * (e.phi - start.phi - kW * t), 1e-8);
        EXPECT_NEAR(At(i, 2), -sign * (e.phi - start.phi), 1e-8);
        EXPECT_NEAR(At(i, 3), sign * (e.x - start.x), 1e-9);
        EXPECT_NEAR(At(i, 4), e.T, bound);
        EXPECT_NEAR(At(i, 5), e.FA.x, bound);
        EXPECT_NEAR(At(i, 6), e.FA.z, bound);
        EXPECT_NEAR(At(i, 7), e.FB.x, bound);
        EXPECT_NEAR(At(i, 8), e.FB.z, bound);
        EXPECT_NEAR(At(i, 9), -e.FB.x, bound);
        EXPECT_NEAR(At(i, 10), e.FC.x, bound);
        EXPECT_NEAR(At(i, 11), e.FC.z, bound);
        EXPECT_NEAR(At(i, 12), e.N, bound);
        EXPECT_NEAR(At(i, 13), 0, bound);
        EXPECT_NEAR(At(i, 14), e.M, bound);
        EXPECT_NEAR(At(i, 15), sign * e.dx, 1e-8);
        EXPECT_NEAR(At(i, 16), sign * e.ddx, bound);
        EXPECT_NEAR(At(i, 17), sign * (e.dphi - kW), 1e-8);
        // The crank pin's load on the rod about the ground's A, carried with the rod from where it stood at the
        // start (turned by φ - φ0 about the rod's centre) or left where it stands.
        const double turn = e.phi - start.phi;
        const Planar fromCentre = -1.0 * start.G2;
        const Planar carried = e.G2 + Planar{std::cos(turn) * fromCentre.x - std::sin(turn) * fromCentre.z,
                                             std::sin(turn) * fromCentre.x + std::cos(turn) * fromCentre.z};
        EXPECT_NEAR(At(i, 18), Cross(e.B - carried, e.FB), bound);
        EXPECT_NEAR(At(i, 19), Cross(e.B, e.FB), bound);
        // Averaged over the last ten steps (0.01 s once the steps are 1 ms), the torque is its mean over that span,
        // by Simpson's rule.
        if (GetParam().averageBound > 0 && i >= 10) {
            const double from = frames.times[i - 10];
            double sum = 0;
            const int parts = 40;
            for (int k = 0; k <= parts; ++k) {
                const double weight = k == 0 || k == parts ? 1 : (k % 2 ? 4 : 2);
                sum += weight * SolveSliderCrank(kTheta0 + kW * (from + (t - from) * k / parts)).T;
            }
            EXPECT_NEAR(At(i, 20), sum / (3 * parts), GetParam().averageBound);
        }
        // The rod's rates, its centre's acceleration and the links' kinetic energy, by the same kinematics.
        EXPECT_NEAR(At(i, 21), e.dphi, 1e-8);
        EXPECT_NEAR(At(i, 22), e.ddphi, bound);
        EXPECT_NEAR(At(i, 23), e.a2.x, bound);
        EXPECT_NEAR(At(i, 24), e.a2.z, bound);
        EXPECT_NEAR(At(i, 25), e.energy, 1e-8);
        // About the crank's centre, a point of another moving body, where it now is.
        EXPECT_NEAR(At(i, 26), Cross(0.5 * e.B, e.FB), bound);
        largest = std::max(largest, std::abs(e.T));
    }
    EXPECT_GT(largest, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Integrators, DrivenSliderCrank,
    ::testing::Values(DriveCase{"constRK4", "constRK4(0.64 [s], 0.001 [s])", 1e-6, 1e-6},
                      DriveCase{"autoRKF5", "autoRKF5(0.64 [s], 0.01 [s], 1e-6 [s], 0.01 [s], 1e-9, 1e-9)", 1e-6, 0},
                      DriveCase{"constGear", "constGear(0.64 [s], 0.001 [s], 4)", 3e-5, 1e-3},
                      DriveCase{"explicitEULER", "explicitEULER(0.64 [s], 0.0001 [s], stepOut = 10)", 1e-6, 0},
                      DriveCase{"implicitEULER", "implicitEULER(0.64 [s], 0.001 [s])", 1e-6, 0.05},
                      DriveCase{"constPARK", "constPARK(0.64 [s], 0.001 [s], 2)", 1e-6, 1e-3},
                      DriveCase{"constRK4JointsReversed", "constRK4(0.64 [s], 0.001 [s])", 1e-6, 1e-6, true}),
    CaseName());

// The same slider-crank driven by a motion of the rod pin's relative angle, the one the constant crank rate gives,
// β(t) = φ(θ0 + ω t) - φ0 - ω t with sin φ = -(r / l) sin θ: β falls steadily with θ, so the crank turns at ω
// again, and the motion between the crank and the rod passes the same power, T_B β' = T ω, so it turns the rod
// with T_B = T ω / (φ' - ω) and holds the crank back with as much.
TEST_F(HandChecked, SliderCrankDrivenAtItsRodPinTakesThePowerOfTheCrankDrive)
{
    const SliderCrank start = SolveSliderCrank(kTheta0);
    const std::string text = "body base = body();\n"
                             "body crank = body();\n"
                             "body rod = body();\n"
                             "body slider = body();\n"
                             "point A = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector n = vector(0, -1, 0);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "body base < (A, n, ex);\n" +
                             Point("B", 0, kR) + Point("G1", 0, kR / 2) +
                             "node n1 = node(G1, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t1 = mainTensor(1e-3 [kg m2], 2e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP m1 = massNode(n1, 1 [kg], t1);\n"
                             "body crank < (B, G1, n1, m1);\n" +
                             Point("C", start.x, 0) + Point("G2", start.x / 2, kR / 2) +
                             "node n2 = node(G2, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t2 = mainTensor(1e-3 [kg m2], 0.03 [kg m2], 0.03 [kg m2]);\n"
                             "MIP m2 = massNode(n2, 2 [kg], t2);\n"
                             "body rod < (C, G2, n2, m2);\n" +
                             Point("G3", start.x, -0.05) +
                             "node n3 = node(G3, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t3 = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP m3 = massNode(n3, 3 [kg], t3);\n"
                             "body slider < (n3, m3);\n"
                             "joint crankPin = rotational(base, crank, A, n);\n"
                             "joint rodPin = rotational(crank, rod, B, n);\n"
                             "joint wristPin = rotational(rod, slider, C, n);\n"
                             "joint guide = translational(base, slider, C, ex);\n"
                             "function rel(t[s]) = (arcsin(-0.25 * sin(1.5707963267948966 [rad] + 10 [rad/s] * #t)) - "
                             "arcsin(-0.25)) * 1 [rad] - 10 [rad/s] * #t;\n"
                             "motion drive = ideal2(rel, rodPin.gamma, time);\n"
                             "sensor th = crankPin.gamma;\n"
                             "sensor s = guide.s;\n"
                             "sensor TB = projectionM(drive, rod, B, n);\n"
                             "sensor TA = projectionM(drive, crank, B, n);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.64 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"th", "s", "TB", "TA"})) << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 641u);
    for (std::size_t i = 0; i < frames.times.size(); i += 8) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const SliderCrank e = SolveSliderCrank(kTheta0 + kW * t);
        EXPECT_NEAR(At(i, 0), kW * t, 1e-8);
        EXPECT_NEAR(At(i, 1), e.x - start.x, 1e-9);
        EXPECT_NEAR(At(i, 2), e.T * kW / (e.dphi - kW), 1e-6);
        EXPECT_NEAR(At(i, 3), -e.T * kW / (e.dphi - kW), 1e-6);
    }
}

// The same slider-crank at rest at θ = 60°, its crank held there by a motion, pushed back along -x by P = 100 N on
// the slider, under gravity: the motion holds it with the torque of virtual work, T = -(Σ Q · dq/dθ) over the
// loads, -P dx/dθ - g (m1 dz1/dθ + m2 dz2/dθ) with x, z1 = (r/2) sin θ, z2 = r sin θ + (l/2) sin φ of the loop.
// (The static equilibrium refuses a mechanism its motions leave without a degree of freedom, so the user holds
// it in a run, where it stays at rest.)
TEST_F(HandChecked, SliderCrankHeldAtRestTakesTheTorqueOfVirtualWork)
{
    const double theta = std::numbers::pi / 3;
    const double sphi = -kR * std::sin(theta) / kL, cphi = std::sqrt(1 - sphi * sphi);
    const Planar B{kR * std::cos(theta), kR * std::sin(theta)}, C{B.x + kL * cphi, 0};
    const std::string text = "body base = body();\n"
                             "body crank = body();\n"
                             "body rod = body();\n"
                             "body slider = body();\n"
                             "point A = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector n = vector(0, -1, 0);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "body base < (A, n, ex);\n" +
                             Point("B", B.x, B.z) + Point("G1", B.x / 2, B.z / 2) +
                             "node n1 = node(G1, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t1 = mainTensor(1e-3 [kg m2], 2e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP m1 = massNode(n1, 1 [kg], t1);\n"
                             "body crank < (B, G1, n1, m1);\n" +
                             Point("C", C.x, C.z) + Point("G2", (B.x + C.x) / 2, B.z / 2) +
                             "node n2 = node(G2, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t2 = mainTensor(1e-3 [kg m2], 0.03 [kg m2], 0.03 [kg m2]);\n"
                             "MIP m2 = massNode(n2, 2 [kg], t2);\n"
                             "body rod < (C, G2, n2, m2);\n"
                             "node n3 = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t3 = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP m3 = massNode(n3, 3 [kg], t3);\n"
                             "body slider < (n3, m3);\n"
                             "joint crankPin = rotational(base, crank, A, n);\n"
                             "joint rodPin = rotational(crank, rod, B, n);\n"
                             "joint wristPin = rotational(rod, slider, C, n);\n"
                             "joint guide = translational(base, slider, C, ex);\n"
                             "function hold(t[s]) = 0 [rad];\n"
                             "motion drive = ideal2(hold, crankPin.gamma, time);\n"
                             "force push = force(slider, C, ex, -100 [N], list(), fixing = unlock:);\n"
                             "sensor T = projectionM(drive, crank, A, n);\n"
                             "sensor th = crankPin.gamma;\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.1 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"T", "th"})) << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 101u);
    const double dphi = -kR * std::cos(theta) / (kL * cphi);
    const double dx = -kR * std::sin(theta) - kL * sphi * dphi;
    const double dz1 = 0.5 * kR * std::cos(theta), dz2 = kR * std::cos(theta) + 0.5 * kL * cphi * dphi;
    for (std::size_t i = 0; i < frames.times.size(); i += 10) {
        SCOPED_TRACE(frames.times[i]);
        EXPECT_NEAR(At(i, 1), 0, 1e-12);
        EXPECT_NEAR(At(i, 0), 100 * dx + kG * (kM1 * dz1 + kM2 * dz2), 1e-8);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// A four-bar in the x-z plane on four pins about n = -y: crank AB (A at the origin, B = (0, 0, 1) m), coupler
// BC to C = (1.5, 0, 1.2) m, rocker DC from D = (2, 0, 0); each link 1 kg at its middle. A spring of 200 N/m
// from the ground's E = (0.5, 0, 2.5) m to the coupler's middle, free at 0.8 m, and a load of 30 N along x
// at that middle hold it against gravity along -z. At rest the potential V(θ) = Σ m g z + k (s - s0)² / 2 -
// P x of the one-coordinate loop is stationary (virtual work); the crank's angle found by the statics is
// that of dV/dθ = 0 near the design pose, found here by bisection on the closed-form loop.
struct FourBarPose {
    Planar B, C;
    bool closed;
};

constexpr double kA = 1.0;
const Planar kD{2, 0};
const double kBC = std::hypot(1.5, 0.2), kDC = std::hypot(0.5, 1.2);

FourBarPose FourBarAt(double theta)
{
    FourBarPose p{};
    p.B = kA * Planar{std::cos(theta), std::sin(theta)};
    const Planar d = kD - p.B;
    const double dist = std::hypot(d.x, d.z);
    const double along = (kBC * kBC - kDC * kDC + dist * dist) / (2 * dist);
    const double h2 = kBC * kBC - along * along;
    p.closed = h2 >= 0;
    const double h = std::sqrt(std::max(h2, 0.0));
    const Planar u = (1 / dist) * d, left{-u.z, u.x};
    // The branch of the design pose: C on the left of B → D.
    p.C = p.B + along * u + h * left;
    return p;
}

constexpr double kSpringK = 200, kSpringFree = 0.8, kLoad = 30;
const Planar kE{0.5, 2.5};

double FourBarPotential(double theta)
{
    const FourBarPose p = FourBarAt(theta);
    const Planar mid = 0.5 * (p.B + p.C);
    const double s = std::hypot(mid.x - kE.x, mid.z - kE.z);
    const double heights = 0.5 * p.B.z + mid.z + 0.5 * (p.C.z + kD.z);
    return kG * heights + 0.5 * kSpringK * (s - kSpringFree) * (s - kSpringFree) - kLoad * mid.x;
}

// The crank angle of rest: the root of dV/dθ (by central differences of the closed-form loop) bracketed around
// the design pose, by bisection.
double FourBarRest()
{
    const auto slope = [](double th) {
        const double h = 1e-6;
        return (FourBarPotential(th + h) - FourBarPotential(th - h)) / (2 * h);
    };
    double lo = std::numbers::pi / 2 - 0.6, hi = std::numbers::pi / 2 + 0.6;
    if (!FourBarAt(lo).closed || !FourBarAt(hi).closed || slope(lo) * slope(hi) >= 0)
        return std::nan("");
    for (int k = 0; k < 80; ++k) {
        const double mid = 0.5 * (lo + hi);
        (slope(lo) * slope(mid) <= 0 ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

std::string FourBarText()
{
    return "body base = body();\n"
           "body crank = body();\n"
           "body coupler = body();\n"
           "body rocker = body();\n"
           "point A = point(0 [m], 0 [m], 0 [m]);\n"
           "point B = point(0 [m], 0 [m], 1 [m]);\n"
           "point C = point(1.5 [m], 0 [m], 1.2 [m]);\n"
           "point D = point(2 [m], 0 [m], 0 [m]);\n"
           "point E = point(0.5 [m], 0 [m], 2.5 [m]);\n"
           "vector n = vector(0, -1, 0);\n"
           "vector ex = vector(1, 0, 0);\n"
           "body base < (A, D, E, n, ex);\n"
           "tensor t = mainTensor(0.05 [kg m2], 0.05 [kg m2], 0.05 [kg m2]);\n"
           "point Gc = point(0 [m], 0 [m], 0.5 [m]);\n"
           "node nc = node(Gc, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mc = massNode(nc, 1 [kg], t);\n"
           "body crank < (B, Gc, nc, mc);\n"
           "point Gk = point(0.75 [m], 0 [m], 1.1 [m]);\n"
           "node nk = node(Gk, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mk = massNode(nk, 1 [kg], t);\n"
           "body coupler < (C, Gk, nk, mk);\n"
           "point Gr = point(1.75 [m], 0 [m], 0.6 [m]);\n"
           "node nr = node(Gr, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mr = massNode(nr, 1 [kg], t);\n"
           "body rocker < (Gr, nr, mr);\n"
           "joint hA = rotational(base, crank, A, n);\n"
           "joint hB = rotational(crank, coupler, B, n);\n"
           "joint hC = rotational(coupler, rocker, C, n);\n"
           "joint hD = rotational(base, rocker, D, n);\n"
           "force holder = spring(base, E, coupler, Gk, 200 [N/m], s0 = 0.8 [m]);\n"
           "force push = force(coupler, Gk, ex, 30 [N], list(), fixing = unlock:);\n"
           "sensor th = hA.gamma;\n"
           "sensor len = distance(E, Gk);\n"
           "vector ez = vector(0, 0, 1);\n"
           "sensor Bx = projectionF(hB, coupler, ex, fixingVector = unlockVector:);\n"
           "sensor Bz = projectionF(hB, coupler, ez, fixingVector = unlockVector:);\n"
           "sensor Cx = projectionF(hC, coupler, ex, fixingVector = unlockVector:);\n"
           "sensor Cz = projectionF(hC, coupler, ez, fixingVector = unlockVector:);\n"
           "sensor Ax = projectionF(hA, crank, ex, fixingVector = unlockVector:);\n"
           "sensor Az = projectionF(hA, crank, ez, fixingVector = unlockVector:);\n"
           "sensor Dx = projectionF(hD, rocker, ex, fixingVector = unlockVector:);\n"
           "sensor Dz = projectionF(hD, rocker, ez, fixingVector = unlockVector:);\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "set ground = base;\n";
}

TEST_F(HandChecked, FourBarAtRestUnderASpringAndALoadStandsWhereItsVirtualWorkVanishes)
{
    const std::string text = FourBarText();
    const std::vector<double> rest = Statics(text, {"th", "len", "Bx", "Bz", "Cx", "Cz", "Ax", "Az", "Dx", "Dz"});
    ASSERT_EQ(rest.size(), 10u) << Messages();
    const double theta0 = std::numbers::pi / 2, theta = FourBarRest();
    const double curvature =
        (FourBarPotential(theta + 1e-4) - 2 * FourBarPotential(theta) + FourBarPotential(theta - 1e-4)) / 1e-8;
    EXPECT_GT(curvature, 0);
    const FourBarPose p = FourBarAt(theta);
    const Planar mid = 0.5 * (p.B + p.C);
    EXPECT_NEAR(rest[0], theta - theta0, 1e-6);
    const double s = std::hypot(mid.x - kE.x, mid.z - kE.z);
    EXPECT_NEAR(rest[1], s, 1e-6);
    // The pins by hand statics at that pose: F_B and F_C of the crank and the rocker on the coupler balance the
    // spring, the load and the coupler's weight, R = -(F_s + P ex - m g ez); the crank and the rocker, each
    // loaded at its middle by its weight, turn about A and D under the pins' loads: B x F_B = (B / 2) x (-m g ez),
    // (C - D) x F_C = ((C - D) / 2) x (-m g ez); the ground pins carry F_A = F_B + m g ez, F_D = F_C + m g ez.
    const Planar weight{0, -kG}, spring = (-kSpringK * (s - kSpringFree) / s) * (mid - kE);
    const Planar R = -1.0 * (spring + Planar{kLoad, 0} + weight);
    const Planar DC = p.C - kD;
    const double wB = Cross(0.5 * p.B, weight), wD = Cross(0.5 * DC, weight);
    // Cross(B, R - F_C) = wB and Cross(DC, F_C) = wD, for F_C.
    const double a11 = -p.B.z, a12 = p.B.x, r1 = Cross(p.B, R) - wB, a21 = -DC.z, a22 = DC.x, r2 = wD;
    const double det = a11 * a22 - a12 * a21;
    const Planar FC{(r1 * a22 - a12 * r2) / det, (a11 * r2 - a21 * r1) / det}, FB = R - FC;
    // The coupler turns under neither: its moment about the middle vanishes at the pose of vanishing virtual work.
    EXPECT_NEAR(Cross(p.B - mid, FB) + Cross(p.C - mid, FC), 0, 1e-6);
    const std::vector<double> pins{FB.x, FB.z, FC.x, FC.z, FB.x, FB.z + kG, FC.x, FC.z + kG};
    for (std::size_t k = 0; k < pins.size(); ++k)
        EXPECT_NEAR(rest[2 + k], pins[k], 1e-5) << k;
}

// Left at rest by the statics, the four-bar swings about that pose at ω² = V''(θ) / J(θ), J the inertia of the
// loop reduced to the crank, Σ m |dG/dθ|² + I (dψ/dθ)² over the links, by differences of the closed-form loop.
TEST_F(HandChecked, FourBarSwingsAboutItsRestAtTheFrequencyOfItsReducedStiffnessAndInertia)
{
    mekvora::test::TempDir folder;
    ModesProject() = (folder / "model.mlr").string();
    mekvora::test::writeFile(ModesProject(), "");
    SetActiveProjectFileSource(+[] { return ModesProject(); });
    ASSERT_EQ(Read(FourBarText() + "command modes = normalModes();\n"), 0) << Messages();
    auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_TRUE(statics && modes);
    ASSERT_TRUE(store->FixModel()) << Messages();
    const bool done = statics->Execute() && modes->Verify() && modes->Execute();
    store->ReleaseModel();
    SetActiveProjectFileSource(nullptr);
    ASSERT_TRUE(done) << Messages();
    const double theta = FourBarRest();
    const auto centres = [](double th) {
        const FourBarPose p = FourBarAt(th);
        return std::array<Planar, 3>{0.5 * p.B, 0.5 * (p.B + p.C), 0.5 * (p.C + kD)};
    };
    const auto angles = [](double th) {
        const FourBarPose p = FourBarAt(th);
        return std::array<double, 3>{th, std::atan2(p.C.z - p.B.z, p.C.x - p.B.x),
                                     std::atan2(p.C.z - kD.z, p.C.x - kD.x)};
    };
    const double h = 1e-5;
    const auto up = centres(theta + h), down = centres(theta - h);
    const auto turnUp = angles(theta + h), turnDown = angles(theta - h);
    double inertia = 0;
    for (int k = 0; k < 3; ++k) {
        const Planar v = (1 / (2 * h)) * (up[k] - down[k]);
        const double w = (turnUp[k] - turnDown[k]) / (2 * h);
        inertia += 1 * (v.x * v.x + v.z * v.z) + 0.05 * w * w;
    }
    const double hh = 1e-4;
    const double stiffness =
        (FourBarPotential(theta + hh) - 2 * FourBarPotential(theta) + FourBarPotential(theta - hh)) / (hh * hh);
    ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
    EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(stiffness / inertia) / (2 * std::numbers::pi), 1e-6);
}

// ---------------------------------------------------------------------------------------------------------------
// The example four-bar let go from its design pose: crank A = (0, 0, 0) to B = (0.3, 0, 0.4) m on a pin about y,
// coupler B to C = (2, 0, 1) m, rocker from C down to D = (2, 0, 0) on a cylindrical pin about y (the coupler meets
// it in a ball, so the loop has no repeated row); each link 1 kg at its middle, 0.05 kg m² about every axis; a
// spring of 50 N/m, free at 0.5 m, from the ground's (1, 0, 1.5) m to the coupler's middle; gravity along -z.
// Nothing pushes the rocker along its pin, so it stays where it is on it; the rocker's angle is the loop's for
// the crank's; and the energy ke + g Σ m z + k (s - s0)² / 2 stays that of the start under RK4.
Planar LoopPoint(Planar B, Planar D, double toB, double toD)
{
    const Planar d = D - B;
    const double dist = std::hypot(d.x, d.z);
    const double along = (toB * toB - toD * toD + dist * dist) / (2 * dist);
    const double h = std::sqrt(std::max(toB * toB - along * along, 0.0));
    const Planar u = (1 / dist) * d, left{-u.z, u.x};
    return B + along * u + h * left;
}

std::string ExampleFourBarText(const std::string& extra)
{
    return "body base = body();\n"
           "point A = point(0 [m], 0 [m], 0 [m]);\n"
           "point D = point(2 [m], 0 [m], 0 [m]);\n"
           "vector axis = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "point anchor = point(1 [m], 0 [m], 1.5 [m]);\n"
           "body base < (A, D, axis, ez, anchor);\n"
           "point B = point(0.3 [m], 0 [m], 0.4 [m]);\n"
           "point C = point(2 [m], 0 [m], 1 [m]);\n"
           "tensor rod = mainTensor(0.05 [kg m2], 0.05 [kg m2], 0.05 [kg m2]);\n"
           "body crank = body();\n"
           "point crankCentre = point(0.15 [m], 0 [m], 0.2 [m]);\n"
           "node crankCm = node(crankCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP crankMass = massNode(crankCm, 1 [kg], rod);\n"
           "body crank < (B, crankCentre, crankCm, crankMass);\n"
           "body coupler = body();\n"
           "point couplerCentre = point(1.15 [m], 0 [m], 0.7 [m]);\n"
           "node couplerCm = node(couplerCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP couplerMass = massNode(couplerCm, 1 [kg], rod);\n"
           "body coupler < (C, couplerCentre, couplerCm, couplerMass);\n"
           "body rocker = body();\n"
           "point rockerCentre = point(2 [m], 0 [m], 0.5 [m]);\n"
           "node rockerCm = node(rockerCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP rockerMass = massNode(rockerCm, 1 [kg], rod);\n"
           "body rocker < (rockerCentre, rockerCm, rockerMass);\n"
           "joint crankPin = rotational(base, crank, A, axis);\n"
           "joint couplerPin = rotational(crank, coupler, B, axis);\n"
           "joint ball = spherical(coupler, rocker, C);\n"
           "joint rockerPin = cylindrical(base, rocker, D, axis);\n"
           "force holder = spring(base, anchor, coupler, couplerCentre, 50 [N/m], s0 = 0.5 [m]);\n"
           "sensor th = crankPin.gamma;\n"
           "sensor ga = rockerPin.gamma;\n"
           "sensor sl = rockerPin.s;\n"
           "sensor ke = kEnergy();\n"
           "sensor z1 = bodyDisplacement(base, A, ez, crank, crankCentre);\n"
           "sensor z2 = bodyDisplacement(base, A, ez, coupler, couplerCentre);\n"
           "sensor z3 = bodyDisplacement(base, A, ez, rocker, rockerCentre);\n"
           "sensor len = distance(anchor, couplerCentre);\n" +
           extra +
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "set ground = base;\n"
           "command run = constRK4(3 [s], 0.001 [s]);\n";
}

TEST_F(HandChecked, ExampleFourBarSwingsOnItsLoopKeepingItsEnergy)
{
    const std::string text = ExampleFourBarText("");
    ASSERT_TRUE(RunWithConditions(text, {"th", "ga", "sl", "ke", "z1", "z2", "z3", "len"})) << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 3001u);
    const double spring0 = std::hypot(0.15, 0.8) - 0.5;
    const double start = kG * (0.2 + 0.7 + 0.5) + 0.5 * 50 * spring0 * spring0;
    const double theta0 = std::atan2(0.4, 0.3), lBC = std::hypot(1.7, 0.6);
    double swing = 0;
    for (std::size_t i = 0; i < frames.times.size(); i += 10) {
        SCOPED_TRACE(frames.times[i]);
        // Turning about +y is turning from z towards x, against the planar angles from x towards z.
        const double theta = theta0 - At(i, 0);
        const Planar Bt = 0.5 * Planar{std::cos(theta), std::sin(theta)}, Ct = LoopPoint(Bt, {2, 0}, lBC, 1);
        const double rocker = std::atan2(Ct.z, Ct.x - 2);
        EXPECT_NEAR(At(i, 1), -(rocker - std::numbers::pi / 2), 1e-8);
        EXPECT_NEAR(At(i, 2), 0, 1e-9);
        const double energy = At(i, 3) + kG * (At(i, 4) + At(i, 5) + At(i, 6)) + 0.5 * 50 * std::pow(At(i, 7) - 0.5, 2);
        EXPECT_NEAR(energy, start, 1e-6);
        swing = std::max(swing, std::abs(At(i, 0)));
    }
    EXPECT_GT(swing, 0.3);
}

// The same four-bar left to the statics comes to rest where its potential V(θ) = g Σ z + k (s - s0)² / 2 is
// stationary on the loop (by bisection on the closed form), its rocker still where it was on its pin: nothing
// pushes it along the pin, whose slide the statics leave alone.
TEST_F(HandChecked, ExampleFourBarComesToRestWhereItsPotentialIsStationary)
{
    const std::vector<double> rest = Statics(ExampleFourBarText(""), {"th", "ga", "sl", "len"});
    ASSERT_EQ(rest.size(), 4u) << Messages();
    const double theta0 = std::atan2(0.4, 0.3), lBC = std::hypot(1.7, 0.6);
    const auto pose = [&](double turn) {
        const double theta = theta0 - turn;
        const Planar Bt = 0.5 * Planar{std::cos(theta), std::sin(theta)};
        return std::array<Planar, 2>{Bt, LoopPoint(Bt, {2, 0}, lBC, 1)};
    };
    const auto potential = [&](double turn) {
        const auto [Bt, Ct] = pose(turn);
        const Planar mid = 0.5 * (Bt + Ct);
        const double s = std::hypot(mid.x - 1, mid.z - 1.5);
        return kG * (0.5 * Bt.z + mid.z + 0.5 * Ct.z) + 0.5 * 50 * (s - 0.5) * (s - 0.5);
    };
    const auto slope = [&](double turn) { return (potential(turn + 1e-6) - potential(turn - 1e-6)) / 2e-6; };
    // The rest the statics found, bracketed and refined by bisection.
    double lo = rest[0] - 0.05, hi = rest[0] + 0.05;
    ASSERT_LT(slope(lo) * slope(hi), 0);
    for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (lo + hi);
        (slope(lo) * slope(mid) <= 0 ? hi : lo) = mid;
    }
    const double turn = 0.5 * (lo + hi);
    EXPECT_GT(std::abs(turn), 0.05);
    EXPECT_GT(potential(turn + 1e-3) + potential(turn - 1e-3) - 2 * potential(turn), 0);
    EXPECT_NEAR(rest[0], turn, 1e-6);
    const auto [Bt, Ct] = pose(turn);
    EXPECT_NEAR(rest[1], -(std::atan2(Ct.z, Ct.x - 2) - std::numbers::pi / 2), 1e-6);
    EXPECT_NEAR(rest[2], 0, 1e-9);
    const Planar mid = 0.5 * (Bt + Ct);
    EXPECT_NEAR(rest[3], std::hypot(mid.x - 1, mid.z - 1.5), 1e-6);
}

// The same four-bar started by its initial conditions at another crank angle, 0.4 rad further from z towards x
// about y, turning at 2 rad/s: the conditions close the loop there, the rocker at the loop's angle and rate for
// the crank's (the rate by differences of the closed-form loop), still at its place on its pin.
TEST_F(HandChecked, ExampleFourBarStartsFromItsConditionsOnItsLoop)
{
    const std::string text = ExampleFourBarText("condition at = sensorValue(th, 0.4 [rad]);\n"
                                                "condition spin = rotVelocity(base, axis, crank, 2 [rad/s]);\n"
                                                "sensor wr = rotVelocity(base, axis, rocker);\n"
                                                "sensor wc = rotVelocity(base, axis, crank);\n");
    ASSERT_TRUE(RunWithConditions(text, {"th", "ga", "sl", "wc", "wr"})) << Messages();
    ExpectAllValid();
    ASSERT_GT(frames.times.size(), 1u);
    const double theta0 = std::atan2(0.4, 0.3), lBC = std::hypot(1.7, 0.6);
    const auto rockerAt = [&](double turn) {
        const double theta = theta0 - turn;
        const Planar Bt = 0.5 * Planar{std::cos(theta), std::sin(theta)}, Ct = LoopPoint(Bt, {2, 0}, lBC, 1);
        return -(std::atan2(Ct.z, Ct.x - 2) - std::numbers::pi / 2);
    };
    EXPECT_NEAR(At(0, 0), 0.4, 1e-9);
    EXPECT_NEAR(At(0, 1), rockerAt(0.4), 1e-8);
    EXPECT_NEAR(At(0, 2), 0, 1e-9);
    EXPECT_NEAR(At(0, 3), 2, 1e-9);
    EXPECT_NEAR(At(0, 4), 2 * (rockerAt(0.4 + 1e-6) - rockerAt(0.4 - 1e-6)) / 2e-6, 1e-6);
}

// ---------------------------------------------------------------------------------------------------------------
// A double pendulum in the x-z plane on two pins about n = -y: a 1 kg bob (1e-3 kg m² about its centre)
// L1 = 1 m below the pivot, a 0.5 kg bob (5e-4 kg m²) L2 = 0.7 m below the first; θ1, θ2 their absolute
// angles from the downward vertical towards x. Its linear modes come from M q'' + K q = 0 with
// M = [(m1 + m2) L1² + J1, m2 L1 L2; m2 L1 L2, m2 L2² + J2] and K = diag((m1 + m2) g L1, m2 g L2).
struct Pendulum2 {
    double m1 = 1, J1 = 1e-3, L1 = 1, m2 = 0.5, J2 = 5e-4, L2 = 0.7;
};

std::string DoublePendulumText(double theta1, double theta2, const std::string& command)
{
    const Pendulum2 p;
    const double x1 = p.L1 * std::sin(theta1), z1 = -p.L1 * std::cos(theta1);
    const double x2 = x1 + p.L2 * std::sin(theta2), z2 = z1 - p.L2 * std::cos(theta2);
    return "body base = body();\n"
           "body b1 = body();\n"
           "body b2 = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector n = vector(0, -1, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "vector ex = vector(1, 0, 0);\n"
           "body base < (O, n, ez, ex);\n" +
           Point("P1", x1, z1) +
           "node c1 = node(P1, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor t1 = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
           "MIP m1 = massNode(c1, 1 [kg], t1);\n"
           "body b1 < (P1, c1, m1);\n" +
           Point("P2", x2, z2) +
           "node c2 = node(P2, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor t2 = mainTensor(5e-4 [kg m2], 5e-4 [kg m2], 5e-4 [kg m2]);\n"
           "MIP m2 = massNode(c2, 0.5 [kg], t2);\n"
           "body b2 < (P2, c2, m2);\n"
           "joint h1 = rotational(base, b1, O, n);\n"
           "joint h2 = rotational(b1, b2, P1, n);\n"
           "sensor g1 = h1.gamma;\n"
           "sensor g2 = h2.gamma;\n"
           "sensor ke = kEnergy();\n"
           "sensor z1 = bodyDisplacement(base, O, ez, b1, P1);\n"
           "sensor z2 = bodyDisplacement(base, O, ez, b2, P2);\n"
           "sensor w1 = rotVelocity(base, n, b1);\n"
           "sensor w2 = rotVelocity(base, n, b2);\n"
           "sensor F1x = projectionF(h1, b1, ex, fixingVector = unlockVector:);\n"
           "sensor F1z = projectionF(h1, b1, ez, fixingVector = unlockVector:);\n"
           "sensor F2x = projectionF(h2, b2, ex, fixingVector = unlockVector:);\n"
           "sensor F2z = projectionF(h2, b2, ez, fixingVector = unlockVector:);\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "set ground = base;\n"
           "command run = " +
           command + ";\n";
}

// Let go from θ1 = 60°, θ2 = 0, the pendulum's energy stays ke + g (m1 z1 + m2 z2) = that at the start;
// RK4's error of it falls about sixteen times as the step halves.
TEST_F(HandChecked, DoublePendulumKeepsItsEnergyWithAnErrorOfTheFourthOrderUnderRK4)
{
    const Pendulum2 p;
    const double theta1 = std::numbers::pi / 3;
    const double start = -kG * (p.m1 * p.L1 * std::cos(theta1) + p.m2 * (p.L1 * std::cos(theta1) + p.L2));
    std::vector<double> errors;
    for (const char* step : {"0.008 [s]", "0.004 [s]", "0.002 [s]"}) {
        SCOPED_TRACE(step);
        Fresh();
        ASSERT_TRUE(RunWithConditions(DoublePendulumText(theta1, 0, std::string("constRK4(2 [s], ") + step + ")"),
                                      {"g1", "g2", "ke", "z1", "z2"}))
            << Messages();
        ExpectAllValid();
        double worst = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double energy = At(i, 2) + kG * (p.m1 * At(i, 3) + p.m2 * At(i, 4));
            worst = std::max(worst, std::abs(energy - start));
        }
        errors.push_back(worst);
    }
    std::printf("energy errors: %.3e %.3e %.3e\n", errors[0], errors[1], errors[2]);
    ASSERT_GT(errors[2], 0);
    EXPECT_LT(errors[0], 1e-3);
    for (std::size_t k = 0; k + 1 < errors.size(); ++k) {
        const double ratio = errors[k] / errors[k + 1];
        EXPECT_GT(ratio, 11) << k;
        EXPECT_LT(ratio, 22) << k;
    }
}

// Swinging freely from θ1 = 60°, θ2 = 0, the pins carry at every frame the loads of Newton-Euler for the state the
// frame records: the accelerations from Lagrange's equations, M(θ) θ'' = -m2 L1 L2 sin(θ1 - θ2) (θ2'², -θ1'²) -
// g ((m1 + m2) L1 sin θ1, m2 L2 sin θ2), M = [M11, m2 L1 L2 cos(θ1 - θ2); ., M22]; then the second pin holds the
// second bob with F2 = m2 (a2 + g ez) and the first the first with F1 = m1 (a1 + g ez) + F2.
TEST_F(HandChecked, DoublePendulumsPinsCarryTheLoadsOfNewtonEulerAtEveryFrame)
{
    const Pendulum2 p;
    const double theta10 = std::numbers::pi / 3;
    ASSERT_TRUE(RunWithConditions(DoublePendulumText(theta10, 0, "constRK4(2 [s], 0.002 [s])"),
                                  {"g1", "g2", "w1", "w2", "F1x", "F1z", "F2x", "F2z"}))
        << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 1001u);
    double largest = 0;
    for (std::size_t i = 0; i < frames.times.size(); i += 5) {
        SCOPED_TRACE(frames.times[i]);
        const double t1 = theta10 + At(i, 0), t2 = At(i, 0) + At(i, 1), w1 = At(i, 2), w2 = At(i, 3);
        const double c = std::cos(t1 - t2), sn = std::sin(t1 - t2);
        const double M11 = (p.m1 + p.m2) * p.L1 * p.L1 + p.J1, M12 = p.m2 * p.L1 * p.L2 * c;
        const double M22 = p.m2 * p.L2 * p.L2 + p.J2;
        const double r1 = -p.m2 * p.L1 * p.L2 * sn * w2 * w2 - (p.m1 + p.m2) * kG * p.L1 * std::sin(t1);
        const double r2 = p.m2 * p.L1 * p.L2 * sn * w1 * w1 - p.m2 * kG * p.L2 * std::sin(t2);
        const double det = M11 * M22 - M12 * M12;
        const double e1 = (r1 * M22 - M12 * r2) / det, e2 = (M11 * r2 - M12 * r1) / det;
        const Planar a1 =
            p.L1 * Planar{std::cos(t1) * e1 - std::sin(t1) * w1 * w1, std::sin(t1) * e1 + std::cos(t1) * w1 * w1};
        const Planar a2 =
            a1 + p.L2 * Planar{std::cos(t2) * e2 - std::sin(t2) * w2 * w2, std::sin(t2) * e2 + std::cos(t2) * w2 * w2};
        const Planar F2 = p.m2 * (a2 + Planar{0, kG}), F1 = p.m1 * (a1 + Planar{0, kG}) + F2;
        EXPECT_NEAR(At(i, 4), F1.x, 1e-7);
        EXPECT_NEAR(At(i, 5), F1.z, 1e-7);
        EXPECT_NEAR(At(i, 6), F2.x, 1e-7);
        EXPECT_NEAR(At(i, 7), F2.z, 1e-7);
        largest = std::max(largest, std::abs(At(i, 1)));
    }
    EXPECT_GT(largest, 0.5);
}

// Hanging at rest under gravity and a force of P = 2 N on the second bob, first along x, the statics find the
// angles where each link lines up with the load it passes on: a force fixed along x gives tan θ2 = P / (m2 g)
// and tan θ1 = P / ((m1 + m2) g); a force carried round by the second bob (a follower, along its own x) turns with
// it, P (cos θ2, sin θ2), so that its moment about the second pin, L2 (P - m2 g sin θ2), vanishes at
// sin θ2 = P / (m2 g), and the first link lines up with P (cos θ2, sin θ2) - (m1 + m2) g ez.
TEST_F(HandChecked, DoublePendulumAtRestUnderASideForceHangsAlongTheLoadsItPassesOn)
{
    const Pendulum2 p;
    const double P = 2, W2 = p.m2 * kG, W = (p.m1 + p.m2) * kG;
    for (const bool follower : {false, true}) {
        SCOPED_TRACE(follower);
        Fresh();
        const std::string text = DoublePendulumText(0, 0, "constRK4(1 [s], 0.01 [s])") +
                                 "force side = force(b2, P2, ex, 2 [N], list()" +
                                 (follower ? "" : ", fixing = unlock:") + ");\n";
        const std::vector<double> rest = Statics(text, {"g1", "g2"});
        ASSERT_EQ(rest.size(), 2u) << Messages();
        const double t2 = follower ? std::asin(P / W2) : std::atan(P / W2);
        const double t1 = follower ? std::atan(P * std::cos(t2) / (W - P * std::sin(t2))) : std::atan(P / W);
        EXPECT_NEAR(rest[0], t1, 1e-7);
        EXPECT_NEAR(rest[0] + rest[1], t2, 1e-7);
    }
}

// Set in one of its mode shapes at a = 1e-4 rad from rest, the pendulum swings in that shape at that mode's
// frequency: θ1 = a cos ω t, θ2 = a r cos ω t, the nonlinear terms shifting the frequency by about a². Over three
// periods a frequency off by 1e-6 of itself would move the swing by 2e-5 a.
TEST_F(HandChecked, DoublePendulumSwingsInEachModeAtItsSmallOscillationFrequency)
{
    const Pendulum2 p;
    const double M11 = (p.m1 + p.m2) * p.L1 * p.L1 + p.J1, M12 = p.m2 * p.L1 * p.L2, M22 = p.m2 * p.L2 * p.L2 + p.J2;
    const double K1 = (p.m1 + p.m2) * kG * p.L1, K2 = p.m2 * kG * p.L2;
    // det(K - λ M) = 0: (M11 M22 - M12²) λ² - (K1 M22 + K2 M11) λ + K1 K2 = 0.
    const double a = M11 * M22 - M12 * M12, b = -(K1 * M22 + K2 * M11), c = K1 * K2;
    const double root = std::sqrt(b * b - 4 * a * c);
    for (const double lambda : {(-b - root) / (2 * a), (-b + root) / (2 * a)}) {
        SCOPED_TRACE(lambda);
        Fresh();
        const double w = std::sqrt(lambda), r = (K1 - lambda * M11) / (lambda * M12), amp = 1e-4;
        const double period = 2 * std::numbers::pi / w;
        const std::string command = "constRK4(" + Number(3 * period) + " [s], " + Number(period / 400) + " [s])";
        ASSERT_TRUE(RunWithConditions(DoublePendulumText(amp, amp * r, command), {"g1", "g2"})) << Messages();
        ExpectAllValid();
        ASSERT_GE(frames.times.size(), 1200u);
        for (std::size_t i = 0; i < frames.times.size(); i += 10) {
            const double t = frames.times[i], q1 = amp * std::cos(w * t), q2 = amp * r * std::cos(w * t);
            SCOPED_TRACE(t);
            EXPECT_NEAR(amp + At(i, 0), q1, 2e-6 * amp);
            EXPECT_NEAR(amp * r + At(i, 0) + At(i, 1), q2, 2e-6 * amp * std::abs(r));
        }
    }
}

// The normal-modes command on the pendulum hanging at rest gives the same two frequencies, ω / 2π.
TEST_F(HandChecked, DoublePendulumsNormalModesAreItsSmallOscillationFrequencies)
{
    mekvora::test::TempDir folder;
    ModesProject() = (folder / "model.mlr").string();
    mekvora::test::writeFile(ModesProject(), "");
    SetActiveProjectFileSource(+[] { return ModesProject(); });
    const Pendulum2 p;
    const double M11 = (p.m1 + p.m2) * p.L1 * p.L1 + p.J1, M12 = p.m2 * p.L1 * p.L2, M22 = p.m2 * p.L2 * p.L2 + p.J2;
    const double K1 = (p.m1 + p.m2) * kG * p.L1, K2 = p.m2 * kG * p.L2;
    const double a = M11 * M22 - M12 * M12, b = -(K1 * M22 + K2 * M11), c = K1 * K2;
    const double root = std::sqrt(b * b - 4 * a * c);
    const double expected[2] = {std::sqrt((-b - root) / (2 * a)) / (2 * std::numbers::pi),
                                std::sqrt((-b + root) / (2 * a)) / (2 * std::numbers::pi)};
    ASSERT_EQ(Read(DoublePendulumText(0, 0, "constRK4(1 [s], 0.01 [s])") + "command modes = normalModes();\n"), 0)
        << Messages();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_TRUE(modes);
    ASSERT_TRUE(store->FixModel()) << Messages();
    ASSERT_TRUE(modes->Verify()) << Messages();
    const bool done = modes->Execute();
    store->ReleaseModel();
    SetActiveProjectFileSource(nullptr);
    ASSERT_TRUE(done) << Messages();
    ASSERT_EQ(modes->undampedFrequencies.size(), 2u);
    for (int k = 0; k < 2; ++k)
        EXPECT_NEAR(modes->undampedFrequencies[k], expected[k], 1e-7) << k;
}

// ---------------------------------------------------------------------------------------------------------------
// A compound pendulum on a ball joint at the origin made of two masses: a 2 kg point 0.5 m below the joint and a
// 1 kg node 1.2 m below it whose axes are turned (its X along y, its Y along x), with 0.01, 0.03 and 0.02 kg m²
// about its own axes, both on one body or each on a body of its own, the two welded by a rigid joint. About the
// joint J_y = 2 · 0.25 + 1.44 + 0.01 = 1.95 and J_x = 0.5 + 1.44 + 0.03 = 1.97 kg m², and gravity gives both swings
// the stiffness (2 · 0.5 + 1.2) g: the normal modes are √(2.2 g / J) / 2π, the swing about x the slower.
struct TwoMassCase {
    const char* name;
    const char* bodies;  // the bodies carrying m1 at Q1 and m2 at N2, the one on the ball named "arm"
};

class TwoMassPendulum : public HandChecked, public ::testing::WithParamInterface<TwoMassCase> {};

TEST_P(TwoMassPendulum, SwingsAtTheFrequenciesOfItsSummedInertia)
{
    mekvora::test::TempDir folder;
    ModesProject() = (folder / "model.mlr").string();
    mekvora::test::writeFile(ModesProject(), "");
    SetActiveProjectFileSource(+[] { return ModesProject(); });
    const std::string text = std::string("body base = body();\n"
                                         "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                         "body base < (O);\n"
                                         "point Q1 = point(0 [m], 0 [m], -0.5 [m]);\n"
                                         "point Q2 = point(0 [m], 0 [m], -1.2 [m]);\n"
                                         "vector vx = vector(0, 1, 0);\n"
                                         "vector vy = vector(1, 0, 0);\n"
                                         "node N2 = nodeXY(Q2, vx, vy);\n"
                                         "tensor t2 = mainTensor(0.01 [kg m2], 0.03 [kg m2], 0.02 [kg m2]);\n"
                                         "MIP m1 = massPoint(Q1, 2 [kg]);\n"
                                         "MIP m2 = massNode(N2, 1 [kg], t2);\n") +
                             GetParam().bodies +
                             "joint ball = spherical(base, arm, O);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command modes = normalModes();\n";
    ASSERT_EQ(Read(text), 0) << Messages();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_TRUE(modes);
    ASSERT_TRUE(store->FixModel()) << Messages();
    const bool done = modes->Verify() && modes->Execute();
    store->ReleaseModel();
    SetActiveProjectFileSource(nullptr);
    ASSERT_TRUE(done) << Messages();
    ASSERT_EQ(modes->undampedFrequencies.size(), 2u);
    EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(2.2 * kG / 1.97) / (2 * std::numbers::pi), 1e-7);
    EXPECT_NEAR(modes->undampedFrequencies[1], std::sqrt(2.2 * kG / 1.95) / (2 * std::numbers::pi), 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Bodies, TwoMassPendulum,
                         ::testing::Values(TwoMassCase{"OneBody", "body arm = body();\n"
                                                                  "body arm < (Q1, Q2, N2, m1, m2);\n"},
                                           TwoMassCase{"TwoWeldedBodies", "body arm = body();\n"
                                                                          "body tip = body();\n"
                                                                          "body arm < (Q1, m1);\n"
                                                                          "body tip < (Q2, N2, m2);\n"
                                                                          "joint weld = rigid(list(arm, tip));\n"}),
                         CaseName());

// ---------------------------------------------------------------------------------------------------------------
// A 1 kg body (0.1 kg m² about z) on a cylindrical joint along z, on a spring of 100 N/m along the axis let go 0.1 m
// out, and turned by 0.5 N m about the axis: it slides and turns independently, s = 0.1 (cos 10 t - 1) and
// γ = 2.5 t², past several turns; the joint carries no load along or about its axis.
TEST_F(HandChecked, BodyOnACylindricalJointSlidesAndTurnsIndependently)
{
    const std::string text = "body base = body();\n"
                             "body b = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, ez);\n"
                             "point C = point(0 [m], 0 [m], 0.6 [m]);\n"
                             "node n = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t = mainTensor(0.05 [kg m2], 0.05 [kg m2], 0.1 [kg m2]);\n"
                             "MIP m = massNode(n, 1 [kg], t);\n"
                             "body b < (C, n, m);\n"
                             "joint shaft = cylindrical(base, b, C, ez);\n"
                             "force K = springTrans(base, O, ez, b, C, 100 [N/m], s01 = 0.5 [m]);\n"
                             "force M = moment(b, C, ez, 0.5 [N m], list(), fixing = unlock:);\n"
                             "sensor g = shaft.gamma;\n"
                             "sensor s = shaft.s;\n"
                             "sensor Fz = projectionF(shaft, b, ez, fixingVector = unlockVector:);\n"
                             "sensor Mz = projectionM(shaft, b, C, ez, fixing = unlock:);\n"
                             "set ground = base;\n"
                             "command run = constRK4(3 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"g", "s", "Fz", "Mz"})) << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 3001u);
    for (std::size_t i = 0; i < frames.times.size(); i += 20) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        EXPECT_NEAR(At(i, 0), 2.5 * t * t, 1e-8);
        EXPECT_NEAR(At(i, 1), 0.1 * (std::cos(10 * t) - 1), 1e-8);
        EXPECT_NEAR(At(i, 2), 0, 1e-8);
        EXPECT_NEAR(At(i, 3), 0, 1e-8);
    }
    EXPECT_GT(At(3000, 0), 6 * std::numbers::pi);
}

// ---------------------------------------------------------------------------------------------------------------
// A body on a spring rubbing on its joint with a Coulomb friction F (a stiff pre-sliding spring, no static
// excess), let go X0 from the spring's free place: each half swing lasts π √(m / k) and ends 2 F / k nearer the
// free place, 4 F / k a cycle, and the body stops for good at the first turning point where the spring can no
// longer pass the friction, here after five half swings. A 1 kg slider on a guide along x on 100 N/m, F = 1 N,
// X0 = 0.105 m; a disc of 0.1 kg m² on a hinge about z on 10 N m/rad, F = 0.2 N m, X0 = 0.21 rad.
struct CoulombCase {
    const char* name;
    const char* lines;  // the joint, the spring, the friction "R" and the joint's coordinate "s"
    double X0, loss, half;
    const char* command = "constRK4(2 [s], 0.0002 [s])";  // a frame every step, or every few steps
    std::size_t frames = 10001;                           // 0: as many as the adaptive steps make
};

class CoulombDecay : public HandChecked, public ::testing::WithParamInterface<CoulombCase> {};

TEST_P(CoulombDecay, LosesFourFOverKOfAmplitudeEachCycle)
{
    const std::string text = std::string("body base = body();\n"
                                         "body sl = body();\n"
                                         "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
                                         "vector ex = vector(1, 0, 0);\n"
                                         "vector ez = vector(0, 0, 1);\n"
                                         "body base < (anchor, ex, ez);\n"
                                         "point C = point(0.605 [m], 0 [m], 0 [m]);\n"
                                         "node n = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                                         "tensor t = mainTensor(0.05 [kg m2], 0.05 [kg m2], 0.1 [kg m2]);\n"
                                         "MIP m = massNode(n, 1 [kg], t);\n"
                                         "body sl < (C, n, m);\n") +
                             GetParam().lines +
                             "set ground = base;\n"
                             "command run = " +
                             GetParam().command + ";\n";
    ASSERT_TRUE(RunWithConditions(text, {"s"})) << Messages();
    ExpectAllValid();
    if (GetParam().frames > 0) {
        ASSERT_EQ(frames.times.size(), GetParam().frames);
    }
    const double X0 = GetParam().X0, loss = GetParam().loss, half = GetParam().half;
    // The turning points: the frames farthest out on either side (after the last, the body rests, trembling by
    // far less than the friction's pre-sliding deformation F / k_f).
    std::vector<double> turns, times;
    for (std::size_t i = 1; i + 1 < frames.times.size() && turns.size() < 5; ++i) {
        const double x = X0 + At(i, 0);
        const bool extreme =
            (x > X0 + At(i - 1, 0) && x >= X0 + At(i + 1, 0)) || (x < X0 + At(i - 1, 0) && x <= X0 + At(i + 1, 0));
        if (extreme) {
            turns.push_back(x);
            times.push_back(frames.times[i]);
        }
    }
    ASSERT_EQ(turns.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const double expected = (k % 2 ? 1 : -1) * (X0 - (k + 1) * loss);
        EXPECT_NEAR(turns[k], expected, 1e-3 * loss);
        // The pre-sliding spring (√(k_f / m) = 1000 rad/s) shifts each turn's reversal by about a millisecond;
        // with k_f = 1e8 the turns fall within 0.5 ms of the closed form.
        EXPECT_NEAR(times[k], (k + 1) * half, 2e-3);
    }
    // After the fifth half swing it stays where it stopped.
    const double rest = -(X0 - 5 * loss);
    for (std::size_t i = 0; i < frames.times.size(); ++i)
        if (frames.times[i] > 5 * half + 0.01) {
            EXPECT_NEAR(X0 + At(i, 0), rest, 1e-3 * loss) << frames.times[i];
        }
}

INSTANTIATE_TEST_SUITE_P(
    Joints, CoulombDecay,
    ::testing::Values(CoulombCase{"SliderOnAGuide",
                                  "joint guide = translational(base, sl, C, ex);\n"
                                  "force K = springTrans(base, anchor, ex, sl, C, 100 [N/m], s01 = 0.5 [m]);\n"
                                  "sensor rub = 1 [N];\n"
                                  "force R = transFrict(sl, C, base, ex, rub, 1e6 [N/m], 0 [N s/m], k_r = 1);\n"
                                  "sensor s = guide.s;\n",
                                  0.105, 0.02, std::numbers::pi / 10},
                      CoulombCase{"DiscOnAHinge",
                                  "joint hinge = rotational(base, sl, C, ez);\n"
                                  "force K = springRotary(base, C, ez, sl, C, 10 [N m/rad], fi01 = -0.21 [rad]);\n"
                                  "sensor rub = 0.2 [N m];\n"
                                  "force R = rotFrict(sl, C, base, ez, rub, 1e5 [N m/rad], 0 [N m s/rad], k_r = 1);\n"
                                  "sensor s = hinge.gamma;\n",
                                  0.21, 0.04, std::numbers::pi / 10},
                      // The friction follows every step, also those between the frames.
                      CoulombCase{"SliderOnAGuideInFramesOfFiveSteps",
                                  "joint guide = translational(base, sl, C, ex);\n"
                                  "force K = springTrans(base, anchor, ex, sl, C, 100 [N/m], s01 = 0.5 [m]);\n"
                                  "sensor rub = 1 [N];\n"
                                  "force R = transFrict(sl, C, base, ex, rub, 1e6 [N/m], 0 [N s/m], k_r = 1);\n"
                                  "sensor s = guide.s;\n",
                                  0.105, 0.02, std::numbers::pi / 10, "constRK4(2 [s], 0.0002 [s], stepOut = 5)", 2001},
                      // Steps the integrator refuses leave the friction's state as it was.
                      CoulombCase{"SliderOnAGuideInAdaptiveSteps",
                                  "joint guide = translational(base, sl, C, ex);\n"
                                  "force K = springTrans(base, anchor, ex, sl, C, 100 [N/m], s01 = 0.5 [m]);\n"
                                  "sensor rub = 1 [N];\n"
                                  "force R = transFrict(sl, C, base, ex, rub, 1e6 [N/m], 0 [N s/m], k_r = 1);\n"
                                  "sensor s = guide.s;\n",
                                  0.105, 0.02, std::numbers::pi / 10,
                                  "autoRKF5(2 [s], 0.001 [s], 1e-7 [s], 0.001 [s], 1e-8, 1e-8)", 0}),
    CaseName());

// ---------------------------------------------------------------------------------------------------------------
// A 1 kg bead on a guide along x fixed in an arm that a motion turns about z at ω = 3 rad/s, let go r0 = 0.5 m from
// the axis, rubbing on the guide with F = 2 N (its direction carried by the arm; no gravity): the centrifugal pull
// m ω² r0 = 4.5 N passes the friction, and the bead runs out by m r'' = m ω² r - F, r = a + (r0 - a) cosh ωt with
// a = F / (m ω²); the friction holds it back by F along the arm.
TEST_F(HandChecked, BeadRubbingOnATurningGuideRunsOutAgainstItsFriction)
{
    const std::string text = "body base = body();\n"
                             "body arm = body();\n"
                             "body bead = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "body base < (O, ez);\n"
                             "node na = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor ta = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.02 [kg m2]);\n"
                             "MIP ma = massNode(na, 1 [kg], ta);\n"
                             "body arm < (na, ma, ex);\n"
                             "point P0 = point(0.5 [m], 0 [m], 0 [m]);\n"
                             "node nb = node(P0, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor tb = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\n"
                             "MIP mb = massNode(nb, 1 [kg], tb);\n"
                             "body bead < (P0, nb, mb);\n"
                             "joint hinge = rotational(base, arm, O, ez);\n"
                             "joint guide = translational(arm, bead, P0, ex);\n"
                             "function turn(t[s]) = 3 [rad/s] * #t;\n"
                             "motion drive = ideal2(turn, hinge.gamma, time);\n"
                             "sensor rub = 2 [N];\n"
                             "force R = transFrict(bead, P0, arm, ex, rub, 1e6 [N/m], 0 [N s/m], k_r = 1);\n"
                             "sensor r = guide.s;\n"
                             "sensor Fr = projectionF(R, bead, ex);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.6 [s], 0.0002 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"r", "Fr"})) << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 3001u);
    const double w = 3, r0 = 0.5, a = 2.0 / (w * w);
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        // On the pre-sliding spring (F / k_f = 2 µm) the bead starts by the net pull m ω² r0 - k_f x, faster than
        // by m ω² r0 - F, and leaves it some 1.2 mm/s ahead, which the run out grows as sinh ωt / ω (a
        // simulation of that law by small steps gives the same lead to 1e-7 m).
        EXPECT_NEAR(r0 + At(i, 0), a + (r0 - a) * std::cosh(w * t), 1e-5 + 1.5e-3 * std::sinh(w * t) / w);
        if (t > 0.01) {
            EXPECT_NEAR(At(i, 1), -2, 1e-9);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// A gear pair of ratio 2 on horizontal shafts along y, 0.15 m apart: the input a, balanced, turned at 10 rad/s
// about y by a motion; the output b, turning the other way at 5 rad/s (about n = -y), carries 2 kg at e = 0.1 m
// from its axis, level with it at the start. At constant rates the gear holds the output against the weight's
// moment, m g e cos ψ about n with ψ = 5 t, and the input passes that power on: the motion turns it with
// T = m g e cos ψ · 5 / 10 about y, which is what the mesh holds it back with.
TEST_F(HandChecked, GearPairTurnedAtAConstantRateLiftsAnUnbalancedOutputWithThePowerOfItsWeight)
{
    const std::string text = "body base = body();\n"
                             "body a = body();\n"
                             "body b = body();\n"
                             "point PA = point(0 [m], 0 [m], 0 [m]);\n"
                             "point PB = point(0.15 [m], 0 [m], 0 [m]);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector n = vector(0, -1, 0);\n"
                             "body base < (PA, PB, ey, n);\n"
                             "node na = node(PA, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor ta = mainTensor(0.005 [kg m2], 0.01 [kg m2], 0.005 [kg m2]);\n"
                             "MIP ma = massNode(na, 1 [kg], ta);\n"
                             "body a < (na, ma);\n"
                             "point GB = point(0.25 [m], 0 [m], 0 [m]);\n"
                             "node nb = node(GB, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor tb = mainTensor(0.01 [kg m2], 0.02 [kg m2], 0.01 [kg m2]);\n"
                             "MIP mb = massNode(nb, 2 [kg], tb);\n"
                             "body b < (GB, nb, mb);\n"
                             "joint ha = rotational(base, a, PA, ey);\n"
                             "joint hb = rotational(base, b, PB, n);\n"
                             "scalar two = 2;\n"
                             "joint mesh = wheelGear(a, PA, ey, b, PB, n, two);\n"
                             "function turn(t[s]) = 10 [rad/s] * #t;\n"
                             "motion drive = ideal2(turn, ha.gamma, time);\n"
                             "sensor psi = hb.gamma;\n"
                             "sensor T = projectionM(drive, a, PA, ey);\n"
                             "sensor Ma = projectionM(mesh, a, PA, ey);\n"
                             "sensor Mb = projectionM(mesh, b, PB, n);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command run = constRK4(1.3 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"psi", "T", "Ma", "Mb"})) << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 1301u);
    const double weight = 2 * kG * 0.1;
    for (std::size_t i = 0; i < frames.times.size(); i += 10) {
        const double t = frames.times[i], psi = 5 * t;
        SCOPED_TRACE(t);
        EXPECT_NEAR(At(i, 0), psi, 1e-9);
        EXPECT_NEAR(At(i, 1), weight * std::cos(psi) / 2, 1e-7);
        EXPECT_NEAR(At(i, 2), -weight * std::cos(psi) / 2, 1e-7);
        EXPECT_NEAR(At(i, 3), weight * std::cos(psi), 1e-7);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// A 1.5 kg bob (I = 1e-4 kg m² about its centre) L = 1 m from a ball joint, leaning α = 40° out along x, set
// moving along y at v = Ω L sin α: its spin along the rod stays 0, and it goes round the vertical at
// Ω² = m g L / ((I + m L²) cos α), keeping its height: x + i y = L sin α e^(iΩt), z = -L cos α; one turn
// takes 2π / Ω.
TEST_F(HandChecked, ConicalPendulumOnABallJointGoesRoundAtThePeriodOfItsCone)
{
    const double m = 1.5, I = 1e-4, L = 1, al = 40 * std::numbers::pi / 180;
    const double W = std::sqrt(m * kG * L / ((I + m * L * L) * std::cos(al))), v = W * L * std::sin(al);
    const double period = 2 * std::numbers::pi / W;
    const std::string text = "body base = body();\n"
                             "body bob = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, ex, ey, ez);\n" +
                             Point("P", L * std::sin(al), -L * std::cos(al)) +
                             "node cm = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\n"
                             "MIP mass = massNode(cm, 1.5 [kg], inertia);\n"
                             "body bob < (P, cm, mass);\n"
                             "joint ball = spherical(base, bob, O);\n"
                             "condition push = transVelocity(base, ey, bob, P, " +
                             Number(v) +
                             " [m/s], velComponents = oneComponent:);\n"
                             "sensor x = bodyDisplacement(base, O, ex, bob, P);\n"
                             "sensor y = bodyDisplacement(base, O, ey, bob, P);\n"
                             "sensor z = bodyDisplacement(base, O, ez, bob, P);\n"
                             "sensor F = magnitudeF(ball, bob);\n"
                             "sensor MO = magnitudeM(ball, bob, O, fixingPoint = unlockPoint:);\n"
                             "sensor MP = magnitudeM(ball, bob, P);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command run = constRK4(" +
                             Number(2 * period) + " [s], " + Number(period / 1000) + " [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"x", "y", "z", "F", "MO", "MP"})) << Messages();
    ExpectAllValid();
    ASSERT_GE(frames.times.size(), 2000u);
    const double rho = L * std::sin(al);
    // The rod holds the bob with the weight and the centripetal force of its circle: m √(g² + (Ω² ρ)²).
    const double pull = m * std::hypot(kG, W * W * rho);
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        EXPECT_NEAR(At(i, 0), rho * std::cos(W * t), 1e-7);
        EXPECT_NEAR(At(i, 1), rho * std::sin(W * t), 1e-7);
        EXPECT_NEAR(At(i, 2), -L * std::cos(al), 1e-7);
        EXPECT_NEAR(At(i, 3), pull, 1e-5);
        // The ball's force acts at the pivot, so it has no moment there; about the bob's centre it turns the bob's
        // own spin, ω = Ω sin α (cos α e_r + sin α ez), round with the cone: I |ω'| = I Ω² sin α cos α.
        EXPECT_NEAR(At(i, 4), 0, 1e-9);
        EXPECT_NEAR(At(i, 5), I * W * W * std::sin(al) * std::cos(al), 1e-8);
    }
}

}  // namespace
