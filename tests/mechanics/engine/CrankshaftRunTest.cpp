// Crankshafts of several cylinders read from model text and driven as a user drives them, against the closed forms
// of their shaking: an inline four and a 180° twin (the primary forces that cancel, the secondary ones that add, the
// twin's rocking couple, also on three main bearings), the four firing under the gas table (each cylinder's torque,
// each head's gas force) and a 90° V-twin on one pin (a rotating primary force, a secondary across the vee, the
// counterweight that takes the primary away).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/mechanics/engine/EngineRun.h"

namespace {

using namespace engine;
using crank::Cross;
using crank::Planar;
using crank::Throw;

// ---------------------------------------------------------------------------------------------------------------
// Crankshafts of several cylinders 90 mm apart along the shaft, driven at ω = 200 rad/s over a turn, gravity along
// -z. Each rod has its centre at the wrist pin, so that its whole mass reciprocates with the piston, m_rec = m2 + m3,
// and the shaft is balanced about its axis: the main bearing's load along the bores is the reciprocating masses'
// Σ m_rec x_i'' alone (the guides carry nothing along them), and the moment of every ground link about the origin
// and z is -Σ y_i m_rec x_i''.
struct MultiCase {
    const char* name;
    std::vector<Throw> throws;
    double secondaries;  // how many cylinders' secondary forces add: 4 m_rec r ω² (r/l) cos 2θ for the four
    double primaries;    // the primary couple's arm in pitches: d m_rec r ω² cos θ for the twin
    // Two more main bearings at the shaft's ends, 2.5 pitches out: the three share the loads in a way that statics
    // does not settle, and only their sums are read.
    bool endBearings = false;
};

class DrivenCrankshaft : public CrankTrainRun, public ::testing::WithParamInterface<MultiCase> {};

// The primary forces, m_rec r ω² cos θ_i, cancel over the throws and the secondary ones, m_rec r ω² λ cos 2θ_i, add;
// what is left differs from them by the series' λ³ terms. The piston law x(θ) = r cos θ + l sqrt(1 - λ² sin² θ)
// repeats itself but for the sign of r cos θ half a turn on, so a pair of throws at 180° a pitch d apart rocks with
// exactly d m_rec r ω² cos θ, every harmonic but the first cancelling in the couple.
TEST_P(DrivenCrankshaft, ShakesWithTheSecondaryForcesAndThePrimaryCouple)
{
    const Cylinder& k = kThrowCylinder;
    const auto& throws = GetParam().throws;
    const double w = kShaftRate, turn = 2 * kPi / w, th0 = 0.3;
    const std::string extra = "function spin(t[s]) = 200 [rad/s] * #t;\n"
                              "motion drive = ideal2(spin, main.gamma, time);\n"
                              "command run = constRK4(" +
                              Number(turn) + " [s], 0.0001 [s]);\n";
    std::vector<std::string> names{"th", "bearingsX", "couple"};
    for (std::size_t i = 0; i < throws.size(); ++i)
        names.push_back("a" + std::to_string(i + 1));
    // The same loads as the frame takes them, read on the ground's side of each link.
    std::string frame = "sensor frameMainX = projectionF(main, base, ex, fixingVector = unlockVector:);\n"
                        "sensor frameMain = projectionM(main, base, A, ez, fixing = unlock:);\n";
    std::string frameCouple = "frameMain", frameX = "frameMainX", bearingsX = "FAx", couple = "Mz";
    if (GetParam().endBearings)
        for (const char* end : {"1", "2"}) {
            const std::string e = std::string("end") + end;
            frame += crank::Point("E" + std::string(end), 0, (end[0] == '1' ? -2.5 : 2.5) * kPitch, 0) +
                     "body base < (E" + end + ");\njoint " + e + " = rotational(base, shaft, E" + end +
                     ", n);\nsensor " + e + "X = projectionF(" + e +
                     ", shaft, ex, fixingVector = unlockVector:);\nsensor " + e + "M = projectionM(" + e +
                     ", shaft, A, ez, fixing = unlock:);\nsensor " + e + "FrameX = projectionF(" + e +
                     ", base, ex, fixingVector = unlockVector:);\nsensor " + e + "FrameM = projectionM(" + e +
                     ", base, A, ez, fixing = unlock:);\n";
            bearingsX += " + " + e + "X";
            couple += " + " + e + "M";
            frameX += " + " + e + "FrameX";
            frameCouple += " + " + e + "FrameM";
        }
    frame +=
        "sensor bearingsX = " + bearingsX + ";\nsensor couple = " + couple + ";\nsensor frameX = " + frameX + ";\n";
    for (std::size_t i = 0; i < throws.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        frame += "sensor frameGuide" + id + " = projectionM(guide" + id + ", base, A, ez, fixing = unlock:);\n";
        frameCouple += " + frameGuide" + id;
    }
    frame += "sensor frameZ = " + frameCouple + ";\n";
    names.push_back("frameX");
    names.push_back("frameZ");
    ASSERT_TRUE(RunWithConditions(crank::CrankshaftText(k, throws, th0, crank::kG, frame + extra), names))
        << Messages();
    ExpectAllValid();
    ASSERT_GT(frames.times.size(), 300u);
    const double mRec = k.m2 + k.m3, lambda = k.r / k.l, shake = mRec * k.r * w * w;
    auto sums = [&](std::size_t i) {
        double force = 0, couple = 0;
        for (const Throw& c : throws) {
            const double ddx = Solve(k, th0 + c.phase + w * frames.times[i], w, 0, 0, crank::kG).ddx;
            force += mRec * ddx;
            couple -= c.y * mRec * ddx;
        }
        return std::pair{force, couple};
    };
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        SCOPED_TRACE(frames.times[i]);
        const double theta = th0 + w * frames.times[i];
        const auto [force, couple] = sums(i);
        for (std::size_t c = 0; c < throws.size(); ++c)
            EXPECT_NEAR(At(i, 3 + c), Solve(k, theta + throws[c].phase, w, 0, 0, 0).ddx, 1e-6 * k.r * w * w);
        EXPECT_NEAR(At(i, 1), force, 1e-6 * shake * throws.size());
        EXPECT_NEAR(At(i, 2), couple, 1e-6 * shake * kPitch * throws.size());
        // The bearing's load on the shaft is minus what the shaft shakes its frame with.
        EXPECT_NEAR(-At(i, 1), GetParam().secondaries * shake * lambda * std::cos(2 * theta),
                    throws.size() * std::pow(lambda, 3) * shake);
        EXPECT_NEAR(-At(i, 2), GetParam().primaries * kPitch * shake * std::cos(theta), 1e-6 * shake * kPitch);
        const std::size_t frameX = 3 + throws.size(), frameZ = frameX + 1;
        EXPECT_NEAR(At(i, frameX), -At(i, 1), 1e-9 * shake * throws.size());
        EXPECT_NEAR(At(i, frameZ), -At(i, 2), 1e-9 * shake * kPitch * throws.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engines, DrivenCrankshaft,
    ::testing::Values(MultiCase{"inlineFour",
                                {{-1.5 * kPitch, 0}, {-0.5 * kPitch, kPi}, {0.5 * kPitch, kPi}, {1.5 * kPitch, 0}},
                                4,
                                0},
                      MultiCase{"twin180", {{-0.5 * kPitch, 0}, {0.5 * kPitch, kPi}}, 2, 1},
                      MultiCase{"twin180OnThreeBearings", {{-0.5 * kPitch, 0}, {0.5 * kPitch, kPi}}, 2, 1, true}),
    CaseName());

// The inline four firing 1-3-4-2 under the gas table, driven at the rate of a cycle in 1000 steps: each cylinder's
// gas acts between its piston and the head as a force pair, at that cylinder's own angle past its firing dead
// centre (0°, 540°, 180° and 360° of the shaft's cycle for cylinders 1 to 4). The drive torque is the four cylinders'
// Newton-Euler torques summed, the main bearing takes their pins' loads, and each head takes its gas force along the
// bore: the frame feels the shaking forces alone.
TEST_F(CrankTrainRun, FiringInlineFourTakesEachCylindersTorqueAndItsHeadTheGas)
{
    const Cylinder& k = kThrowCylinder;
    const double h = 1e-4, w = 4 * kPi / (1000 * h);
    const std::vector<Throw> throws{{-1.5 * kPitch, 0}, {-0.5 * kPitch, kPi}, {0.5 * kPitch, kPi}, {1.5 * kPitch, 0}};
    const double firing[] = {0, 3 * kPi, kPi, 2 * kPi};
    std::string extra = PressureTable({0, false}, "") + "function spin(t[s]) = " + Number(w) +
                        " [rad/s] * #t;\n"
                        "motion drive = ideal2(spin, main.gamma, time);\n"
                        "sensor T = projectionM(drive, shaft, A, n);\n"
                        "function gasForce(a[rad]) = " +
                        Number(k.r * k.r * 3) + " [m2] * pressure(#a);\n";
    std::vector<std::string> names{"th", "T", "FAx", "FAz"};
    const double th0 = 0;
    for (std::size_t i = 0; i < throws.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        const double head = Solve(k, th0 + throws[i].phase, 0, 0, 0, 0).x + 0.05;
        extra += crank::Point("H" + id, head, throws[i].y, 0) + "body base < (H" + id + ");\nsensor own" + id +
                 " = th - " + Number(firing[i]) + " [rad];\nforce gas" + id + " = force2(base, H" + id +
                 ", ex, piston" + id + ", C" + id + ", gasForce, list(own" + id + "));\nsensor head" + id +
                 " = projectionF(gas" + id + ", base, ex, fixingVector = unlockVector:);\n";
        names.push_back("head" + id);
    }
    extra += "command run = constRK4(" + Number(1000 * h) + " [s], 0.0001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(crank::CrankshaftText(k, throws, th0, crank::kG, extra), names)) << Messages();
    ExpectAllValid();
    ASSERT_GE(frames.times.size(), 1000u);
    const double area = k.r * k.r * 3;
    std::vector<State> e(throws.size());
    auto exact = [&](std::size_t f) {
        const double theta = th0 + w * frames.times[f];
        for (std::size_t i = 0; i < throws.size(); ++i)
            e[i] = Solve(k, theta + throws[i].phase, w, 0, -PressureAt(theta - firing[i]) * area, crank::kG);
    };
    double TPeak = 0, FPeak = 0;
    for (std::size_t f = 0; f < frames.times.size(); ++f) {
        exact(f);
        double T = 0;
        for (const State& c : e)
            T += c.T;
        TPeak = std::max(TPeak, std::abs(T));
        FPeak = std::max(FPeak, std::abs(e[0].FA.x) + std::abs(e[1].FA.x) + std::abs(e[2].FA.x) + std::abs(e[3].FA.x));
    }
    for (std::size_t f = 0; f < frames.times.size(); ++f) {
        SCOPED_TRACE(frames.times[f]);
        const double theta = th0 + w * frames.times[f];
        exact(f);
        double T = 0, FAx = 0, FAz = 0;
        for (const State& c : e) {
            T += c.T;
            FAx += c.FA.x;
            FAz += c.FA.z;
        }
        // Each cylinder's Newton-Euler carries the shaft's weight; it has it once.
        FAz -= (throws.size() - 1) * k.m1 * crank::kG;
        EXPECT_NEAR(At(f, 0), w * frames.times[f], 1e-9);
        EXPECT_NEAR(At(f, 1), T, 1e-6 * TPeak);
        EXPECT_NEAR(At(f, 2), FAx, 1e-6 * FPeak);
        EXPECT_NEAR(At(f, 3), FAz, 1e-6 * FPeak);
        for (std::size_t i = 0; i < throws.size(); ++i)
            EXPECT_NEAR(At(f, 4 + i), PressureAt(theta - firing[i]) * area, 1e-9 * FPeak) << i;
    }
}

// A 90° V-twin: two bores at ±45° from x, their rods side by side on one crank pin, driven at 200 rad/s without
// gravity. Along an orthogonal pair of bores the two primary forces m_rec r ω² cos(θ ∓ 45°) add up to one force of
// constant size m_rec r ω² along the crank, and the secondary ones m_rec r ω² λ cos 2(θ ∓ 45°) = ±m_rec r ω² λ sin 2θ
// to √2 m_rec r ω² λ sin 2θ across the bisector of the vee: what the bearing and the guides take together is
// -m_rec r ω² along the crank and -√2 m_rec r ω² λ sin 2θ along z, to the series' λ³ terms. A counterweight of
// m_rec r opposite the pin takes the primary force away, leaving the secondary alone.
struct VeeCase {
    const char* name;
    bool balanced;
};

class DrivenVeeTwin : public CrankTrainRun, public ::testing::WithParamInterface<VeeCase> {};

TEST_P(DrivenVeeTwin, ShakesWithARotatingPrimaryAndASecondaryAcrossTheVee)
{
    const bool balanced = GetParam().balanced;
    Cylinder k = kThrowCylinder;
    const double mRec = k.m2 + k.m3, lambda = k.r / k.l, w = kShaftRate, th0 = 0.4, turn = 2 * kPi / w;
    if (balanced)
        k.c = -mRec * k.r / k.m1;
    const std::vector<Throw> throws{{-0.012, 0, kPi / 4}, {0.012, 0, -kPi / 4}};
    const std::string extra = "function spin(t[s]) = 200 [rad/s] * #t;\n"
                              "motion drive = ideal2(spin, main.gamma, time);\n"
                              "command run = constRK4(" +
                              Number(turn) + " [s], 0.0001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(crank::CrankshaftText(k, throws, th0, 0, extra),
                                  {"th", "FAx", "FAz", "N1", "N2", "a1", "a2"}))
        << Messages();
    ExpectAllValid();
    ASSERT_GT(frames.times.size(), 300u);
    const double shake = mRec * k.r * w * w;
    for (std::size_t f = 0; f < frames.times.size(); ++f) {
        SCOPED_TRACE(frames.times[f]);
        const double theta = th0 + w * frames.times[f];
        const Planar radial{std::cos(theta), std::sin(theta)};
        // All the engine's momentum changes: the crank's centre and the reciprocating masses along their bores.
        Planar total = k.m1 * (-k.c * w * w) * radial, bearing = total;
        for (std::size_t i = 0; i < throws.size(); ++i) {
            const double bore = throws[i].bore;
            const State e = Solve(k, theta - bore, w, 0, 0, 0);
            const Planar u{std::cos(bore), std::sin(bore)}, across{-std::sin(bore), std::cos(bore)};
            total = total + mRec * e.ddx * u;
            bearing = bearing + mRec * e.ddx * u + (-e.N) * across;
            EXPECT_NEAR(At(f, 5 + i), e.ddx, 1e-6 * k.r * w * w) << i;
            EXPECT_NEAR(At(f, 3 + i), e.N, 1e-6 * shake) << i;
        }
        EXPECT_NEAR(At(f, 1), bearing.x, 1e-6 * shake);
        EXPECT_NEAR(At(f, 2), bearing.z, 1e-6 * shake);
        // What the frame takes from the bearing and the guides together.
        Planar taken{At(f, 1), At(f, 2)};
        for (std::size_t i = 0; i < throws.size(); ++i)
            taken = taken + At(f, 3 + i) * Planar{-std::sin(throws[i].bore), std::cos(throws[i].bore)};
        const Planar closed =
            (balanced ? 0.0 : -shake) * radial + Planar{0, -std::sqrt(2.0) * shake * lambda * std::sin(2 * theta)};
        EXPECT_NEAR(taken.x, total.x, 1e-6 * shake);
        EXPECT_NEAR(taken.z, total.z, 1e-6 * shake);
        EXPECT_NEAR(taken.x, closed.x, 2 * std::pow(lambda, 3) * shake);
        EXPECT_NEAR(taken.z, closed.z, 2 * std::pow(lambda, 3) * shake);
    }
}

INSTANTIATE_TEST_SUITE_P(Vees, DrivenVeeTwin,
                         ::testing::Values(VeeCase{"plain", false}, VeeCase{"counterweighted", true}), CaseName());

}  // namespace
