// Power transmissions checked as a machine designer checks them by hand, in runs read from model text: a
// two-stage reduction run up by a motor torque against a load (the speeds and torques by the ratios, the
// inertias reflected to the motor shaft), the torsional mode of a shaft spring behind the gears, a planetary
// set of three wheel gears with each member held in turn (Willis' formula), a drive with play closed by an
// impact, the backlash sensor on a shaft driven back and forth, ratios that cannot be used, and gears whose shafts
// a weld puts on their housing or on one another.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "project/ActiveProjectFile.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class DriveTrains : public sensorrun::SensorRunTest {};

std::string Num(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The ground "base": the point O at the origin, then the statements given, then the objects named fixed on it.
std::string Ground(const std::string& statements, const char* fixed)
{
    return "body base = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n" + statements + "body base < (" + fixed +
           ");\n";
}

const std::string kAtP = "point P = point(1 [m], 0 [m], 0 [m]);\n";
const std::string kEx = "vector ex = vector(1, 0, 0);\n";
const std::string kEy = "vector ey = vector(0, 1, 0);\n";
const std::string kEz = "vector ez = vector(0, 0, 1);\n";

// A main tensor of `across` kg m² about x and y and `axial` (by default as much) about z.
std::string Tensor(const char* name, const char* across, const char* axial = nullptr)
{
    const std::string a = std::string(across) + " [kg m2], ";
    return std::string("tensor ") + name + " = mainTensor(" + a + a + (axial ? axial : across) + " [kg m2]);\n";
}

// A body on a node of its own at the point `at`, "n" + key, carrying "m" + key of `kg` kg and the tensor named; the
// key is the body's name unless given, `also` what else is fixed on the body ahead of them.
std::string Shaft(const char* name, const char* at, const char* kg, const char* tensor, const char* key = nullptr,
                  const char* also = "")
{
    const std::string k = key ? key : name;
    return std::string("body ") + name + " = body();\nnode n" + k + " = node(" + at +
           ", 0 [rad], 0 [rad], 0 [rad]);\nMIP m" + k + " = massNode(n" + k + ", " + kg + " [kg], " + tensor +
           ");\nbody " + name + " < (" + also + "n" + k + ", m" + k + ");\n";
}

// A free body with its centre `point` at `where` and a node there, J kg m² about every axis and `kg` kg; `more`
// stands before it is fixed, with `also` (more points) ahead of the node.
std::string FreeBody(const char* name, const char* point, const char* where, const char* J, const char* kg,
                     const std::string& more = "", const char* also = "")
{
    const std::string n = name, pt = point;
    return "body " + n + " = body();\npoint " + pt + " = point(" + where + ");\nnode n" + n + " = node(" + pt +
           ", 0 [rad], 0 [rad], 0 [rad]);\n" + Tensor(("t" + n).c_str(), J) + "MIP m" + n + " = massNode(n" + n + ", " +
           kg + " [kg], t" + n + ");\n" + more + "body " + n + " < (" + pt + ", " + also + "n" + n + ", m" + n + ");\n";
}

// Three shafts about z in the ground: a (0.01 kg m²) at O, b (0.05 kg m²) at P = (1, 0, 0), c (0.4 kg m²) at
// Q = (2, 0, 0), each in its own hinge ("ja", "jb", "jc") besides the bearings the reductions carry.
const std::string kThreeShafts = Ground(kAtP + "point Q = point(2 [m], 0 [m], 0 [m]);\n" + kEz, "O, P, Q, ez") +
                                 Tensor("ta", "0.01") + Tensor("tb", "0.05") + Tensor("tc", "0.4") +
                                 Shaft("a", "O", "1", "ta") + Shaft("b", "P", "1", "tb") + Shaft("c", "Q", "1", "tc") +
                                 "joint ja = rotational(base, a, O, ez);\njoint jb = rotational(base, b, P, ez);\n"
                                 "joint jc = rotational(base, c, Q, ez);\n"
                                 "set ground = base;\n";

struct StageCase {
    double k1, k2;
    const char* command;
};

class TwoStageRunUp : public DriveTrains, public ::testing::WithParamInterface<StageCase> {};

// A motor torque T = 1 N m on a, a load of 2 N m against the turn of c, reductions a→b of ratio K1 and b→c of K2
// (i = K1 K2). By the balance of power the motor shaft runs up at α_a = (T − L / |i|) / J with the inertia reflected to
// it, J = J_a + J_b / K1² + J_c / i², whatever the signs of the ratios; b turns at ω_a / K1, c at ω_a / i, and the
// second stage drives c with J_c α_c + L (the load's moment is −L along the turn of c) and the first stage holds a
// back with T − J_a α_a.
TEST_P(TwoStageRunUp, TheMotorShaftRunsUpWithTheInertiaReflectedThroughBothStages)
{
    const StageCase p = GetParam();
    const double T = 1, L = 2, i = p.k1 * p.k2;
    const double J = 0.01 + 0.05 / (p.k1 * p.k1) + 0.4 / (i * i);
    const double alpha = (T - L / std::abs(i)) / J;
    const double loadSign = i > 0 ? 1 : -1;  // the load opposes the turn of c
    const std::string text = kThreeShafts + "joint g1 = reduction(base, a, b, O, ez, P, ez, " + Num(p.k1) +
                             ");\n"
                             "joint g2 = reduction(base, b, c, P, ez, Q, ez, " +
                             Num(p.k2) +
                             ");\n"
                             "force motor = moment(a, O, ez, 1 [N m], list());\n"
                             "force load = moment(c, Q, ez, " +
                             Num(-loadSign * L) +
                             " [N m], list());\n"
                             "sensor wa = rotVelocity(base, ez, a);\nsensor wb = rotVelocity(base, ez, b);\n"
                             "sensor wc = rotVelocity(base, ez, c);\nsensor ea = rotAcceleration(base, ez, a);\n"
                             "sensor Mc = projectionM(g2, c, Q, ez);\nsensor Ma = projectionM(g1, a, O, ez);\n"
                             "command run = " +
                             p.command + ";\n";
    ASSERT_TRUE(Run(text, {"wa", "wb", "wc", "ea", "Mc", "Ma"}))
        << LastCode().first << "," << LastCode().second << Messages();
    ASSERT_GT(frames.times.size(), 50u);
    const double Jc = 0.4, Ja = 0.01;
    for (std::size_t f = 1; f < frames.times.size(); f += 10) {
        const double t = frames.times[f];
        SCOPED_TRACE(t);
        const double wa = alpha * t;
        const std::vector<double> expected{
            wa, wa / p.k1, wa / i, alpha, Jc * alpha / i + loadSign * L, -(T - Ja * alpha)};
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_TRUE(frames.valid[f][k]) << k;
            EXPECT_NEAR(frames.values[f][k], expected[k], 1e-6 * (1 + std::abs(expected[k]))) << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, TwoStageRunUp,
                         ::testing::Values(StageCase{3, 4, "constRK4(0.5 [s], 0.001 [s])"},
                                           StageCase{-3, 4, "constRK4(0.5 [s], 0.001 [s])"},
                                           StageCase{3, -4, "constRK4(0.5 [s], 0.001 [s])"},
                                           StageCase{0.5, 2, "constRK4(0.5 [s], 0.001 [s])"},
                                           StageCase{3, 4, "constGear(0.5 [s], 0.001 [s], 2)"},
                                           StageCase{-3, 4, "constGear(0.5 [s], 0.001 [s], 2)"}));

// The two stages holding a load: c under 6 N m, a on a torsion spring of 10 N m/rad. By virtual work the spring
// holds −k γ_a δγ_a + M δγ_c = 0 with γ_a = i γ_c: γ_a = M / (k i), and the first stage carries on a the spring's
// moment k γ_a = M / i.
TEST_F(DriveTrains, TwoStagesHoldALoadWithTheTorqueDividedByTheOverallRatio)
{
    for (const double k1 : {3.0, -3.0}) {
        SCOPED_TRACE(k1);
        Fresh();
        const double i = k1 * 4, M = 6, k = 10;
        const std::string text = kThreeShafts + "joint g1 = reduction(base, a, b, O, ez, P, ez, " + Num(k1) +
                                 ");\njoint g2 = reduction(base, b, c, P, ez, Q, ez, 4);\n"
                                 "force hold = springRotary(base, O, ez, a, O, 10 [N m/rad]);\n"
                                 "force load = moment(c, Q, ez, 6 [N m], list());\n"
                                 "sensor ga = ja.gamma;\nsensor gc = jc.gamma;\n";
        const std::vector<double> rest = Statics(text, {"ga", "gc"});
        ASSERT_EQ(rest.size(), 2u) << Messages();
        EXPECT_NEAR(rest[0], M / (k * i), 1e-9);
        EXPECT_NEAR(rest[1], M / (k * i * i), 1e-9);
    }
}

// A differential of ratio K = ±4 holding a load: its input a on a torsion spring of 10 N m/rad, its first output b on
// one of 20 N m/rad, the second output c under M = 2 N m, all about z in the ground. The energy ½ k_a γ_a² +
// ½ k_b γ_b² − M γ_c with γ_a = K (γ_b + γ_c) / 2 is least where k_a γ_a K / 2 = M = −k_b γ_b: γ_a = 2 M / (K k_a),
// γ_b = −M / k_b and γ_c = 2 γ_a / K − γ_b.
TEST_F(DriveTrains, ADifferentialHoldsItsLoadWhereBothSpringsShareIt)
{
    for (const double K : {4.0, -4.0}) {
        SCOPED_TRACE(K);
        Fresh();
        const double M = 2, ka = 10, kb = 20;
        const std::string text = kThreeShafts + Shaft("d", "P", "1", "tc") +
                                 "joint g = differential(base, a, b, d, O, ez, P, ez, " + Num(K) +
                                 ");\n"
                                 "force ha = springRotary(base, O, ez, a, O, 10 [N m/rad]);\n"
                                 "force hb = springRotary(base, P, ez, b, P, 20 [N m/rad]);\n"
                                 "force load = moment(d, P, ez, 2 [N m], list());\n"
                                 "sensor ga = ja.gamma;\nsensor gb = jb.gamma;\nsensor gd = g.teta;\n";
        const std::vector<double> rest = Statics(text, {"ga", "gb", "gd"});
        ASSERT_EQ(rest.size(), 3u) << Messages();
        const double ga = 2 * M / (K * ka), gb = -M / kb, gd = 2 * ga / K - gb;
        EXPECT_NEAR(rest[0], ga, 1e-9);
        EXPECT_NEAR(rest[1], gb, 1e-9);
        // "teta" is the second output's turn against the first.
        EXPECT_NEAR(rest[2], gd - gb, 1e-9);
    }
}

// One gear pair written twice: a reduction of ratio 3 between a and b on their hinges, and beside it a second reduction
// or a wheel gear of the same ratio, so that the coupling is stated twice as well as the bearings. A motor torque of
// 1 N m on a runs both up as one shaft of J_a + J_b / 9 under either integrator, and a torque of 3 N m on b holds it;
// a second coupling of another ratio locks the pair.
TEST_F(DriveTrains, AGearPairCoupledTwiceRunsAsCoupledOnce)
{
    const std::string pair = kThreeShafts +
                             "joint g1 = reduction(base, a, b, O, ez, P, ez, 3);\n"
                             "force motor = moment(a, O, ez, 1 [N m], list());\n"
                             "sensor wa = rotVelocity(base, ez, a);\nsensor wb = rotVelocity(base, ez, b);\n";
    const char* const seconds[] = {"joint g2 = reduction(base, a, b, O, ez, P, ez, 3);\n",
                                   "joint g2 = wheelGear(a, O, ez, b, P, ez, 3);\n"};
    const double alpha = 1 / (0.01 + 0.05 / 9);
    for (const char* second : seconds)
        for (const char* command : {"constRK4(0.5 [s], 0.001 [s])", "constGear(0.5 [s], 0.001 [s], 2)"}) {
            SCOPED_TRACE(std::string(second) + command);
            Fresh();
            ASSERT_TRUE(Run(pair + second + "command run = " + command + ";\n", {"wa", "wb"}))
                << LastCode().first << "," << LastCode().second << Messages();
            ASSERT_GT(frames.times.size(), 100u);
            for (std::size_t f = 0; f < frames.times.size(); f += 50) {
                const double t = frames.times[f];
                EXPECT_NEAR(frames.values[f][0], alpha * t, 1e-6 * (1 + alpha * t)) << t;
                EXPECT_NEAR(frames.values[f][1], alpha * t / 3, 1e-6 * (1 + alpha * t)) << t;
            }
        }
    for (const char* second : seconds) {
        SCOPED_TRACE(second);
        Fresh();
        const std::vector<double> rest = Statics(
            kThreeShafts + "joint g1 = reduction(base, a, b, O, ez, P, ez, 3);\n" + second +
                "force hold = springRotary(base, O, ez, a, O, 10 [N m/rad]);\n"
                "force load = moment(b, P, ez, 3 [N m], list());\nsensor ga = ja.gamma;\nsensor gb = jb.gamma;\n",
            {"ga", "gb"});
        ASSERT_EQ(rest.size(), 2u) << Messages();
        EXPECT_NEAR(rest[0], 0.1, 1e-9);
        EXPECT_NEAR(rest[1], 0.1 / 3, 1e-9);
    }
    Fresh();
    ASSERT_TRUE(
        Run(pair + "joint g2 = reduction(base, a, b, O, ez, P, ez, 2);\ncommand run = constRK4(0.5 [s], 0.001 [s]);\n",
            {"wa", "wb"}))
        << LastCode().first << "," << LastCode().second << Messages();
    for (std::size_t f = 0; f < frames.times.size(); f += 50) {
        EXPECT_NEAR(frames.values[f][0], 0, 1e-6);
        EXPECT_NEAR(frames.values[f][1], 0, 1e-6);
    }
}

// A reduction of ratio 3 on its own bearings alone, no hinges beside it, under gravity across the shafts (−y): the
// gear's bearings carry each shaft's weight, m g up on a (1 kg) and on b (2 kg), while the motor's 1 N m runs the
// pair up at T / (J_a + J_b / 9) and the gear turns b with J_b α_b about z.
TEST_F(DriveTrains, AReductionsBearingsCarryItsShaftsWeights)
{
    const double g = 9.80665, alpha = 1 / (0.01 + 0.05 / 9);
    const std::string text = Ground(kAtP + kEz + kEy + "vector down = vector(0, -1, 0);\n", "O, P, ez, ey, down") +
                             Tensor("ta", "0.01") + Tensor("tb", "0.05") + Shaft("a", "O", "1", "ta") +
                             Shaft("b", "P", "2", "tb") +
                             "joint g = reduction(base, a, b, O, ez, P, ez, 3);\n"
                             "force motor = moment(a, O, ez, 1 [N m], list());\n"
                             "gravity earth = parallel(down);\n"
                             "sensor Fa = projectionF(g, a, ey, fixingVector = unlockVector:);\n"
                             "sensor Fb = projectionF(g, b, ey, fixingVector = unlockVector:);\n"
                             "sensor Mb = projectionM(g, b, P, ez, fixing = unlock:);\n"
                             "sensor wa = rotVelocity(base, ez, a);\n"
                             "set ground = base;\ncommand run = constRK4(0.5 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Run(text, {"Fa", "Fb", "Mb", "wa"})) << LastCode().first << "," << LastCode().second << Messages();
    ASSERT_GT(frames.times.size(), 100u);
    for (std::size_t f = 0; f < frames.times.size(); f += 50) {
        const double t = frames.times[f];
        SCOPED_TRACE(t);
        EXPECT_NEAR(frames.values[f][0], 1 * g, 1e-6);
        EXPECT_NEAR(frames.values[f][1], 2 * g, 1e-6);
        EXPECT_NEAR(frames.values[f][2], 0.05 * alpha / 3, 1e-6);
        EXPECT_NEAR(frames.values[f][3], alpha * t, 1e-6 * (1 + alpha * t));
    }
}

// A bevel reduction: the input a about z at the origin, the output b about x at (1, 0, 0) m, ratio K = ±2.5, the
// output under a load of 0.5 N m against its turn. A motor torque of 1 N m on a runs it up at (T − L / |K|) / (J_a +
// J_b / K²), b turning at ω_a / K about x, whatever the angle between the shafts.
TEST_F(DriveTrains, ABevelReductionRunsUpAsAParallelOne)
{
    for (const double K : {2.5, -2.5}) {
        SCOPED_TRACE(K);
        Fresh();
        const double alpha = (1 - 0.5 / std::abs(K)) / (0.01 + 0.05 / (K * K));
        const std::string text = Ground(kAtP + kEz + kEx, "O, P, ez, ex") + Tensor("ta", "0.01") +
                                 Tensor("tb", "0.05") + Shaft("a", "O", "1", "ta") + Shaft("b", "P", "1", "tb") +
                                 "joint g = reduction(base, a, b, O, ez, P, ex, " + Num(K) +
                                 ");\n"
                                 "force motor = moment(a, O, ez, 1 [N m], list());\n"
                                 "force load = moment(b, P, ex, " +
                                 Num(K > 0 ? -0.5 : 0.5) +
                                 " [N m], list());\n"
                                 "sensor wa = rotVelocity(base, ez, a);\nsensor wb = rotVelocity(base, ex, b);\n"
                                 "set ground = base;\ncommand run = constRK4(0.5 [s], 0.001 [s]);\n";
        ASSERT_TRUE(Run(text, {"wa", "wb"})) << LastCode().first << "," << LastCode().second << Messages();
        ASSERT_GT(frames.times.size(), 100u);
        for (std::size_t f = 0; f < frames.times.size(); f += 50) {
            const double t = frames.times[f];
            EXPECT_NEAR(frames.values[f][0], alpha * t, 1e-6 * (1 + alpha * t)) << t;
            EXPECT_NEAR(frames.values[f][1], alpha * t / K, 1e-6 * (1 + alpha * t)) << t;
        }
    }
}

// The two-stage train of the run-up above (K1 = 3, K2 = 4, on the ground) with its second stage frozen by a reform
// at 0.2 s and thawed at 0.3 s. Frozen, the stage welds its shafts to its housing, the ground: b and c stand, and a
// with them through the first stage. Thawed, the train runs up again from rest: ω_a = α (t − 0.3), with the turns
// still in the ratios they had from the start, γ_a = 3 γ_b = 12 γ_c.
// The weld puts the first stage's output bearing and its housing on one atom: those rows are left out of the
// run while the coupling holds a.
TEST_F(DriveTrains, AStageFrozenAndThawedStopsTheTrainAndLetsItRunUpAgainInItsRatios)
{
    const double i = 12, J = 0.01 + 0.05 / 9 + 0.4 / (i * i), alpha = (1 - 2 / i) / J;
    const std::string text = kThreeShafts +
                             "joint g1 = reduction(base, a, b, O, ez, P, ez, 3);\n"
                             "joint g2 = reduction(base, b, c, P, ez, Q, ez, 4);\n"
                             "force motor = moment(a, O, ez, 1 [N m], list());\n"
                             "force load = moment(c, Q, ez, -2 [N m], list());\n"
                             "reform weld = jointsFreeze(list(g2));\nreform thaw = jointsUnFreeze(list(g2));\n"
                             "event e1 = reformsBySensor(list(weld), time, 0.2 [s]);\n"
                             "event e2 = reformsBySensor(list(thaw), time, 0.3 [s]);\n"
                             "sensor wa = rotVelocity(base, ez, a);\nsensor ga = ja.gamma;\n"
                             "sensor gb = jb.gamma;\nsensor gc = jc.gamma;\n"
                             "command run = constRK4(0.6 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Run(text, {"wa", "ga", "gb", "gc"})) << LastCode().first << "," << LastCode().second << Messages();
    ASSERT_GT(frames.times.size(), 500u);
    EXPECT_NEAR(frames.times.back(), 0.6, 1e-9);
    for (std::size_t f = 0; f < frames.times.size(); f += 10) {
        const double t = frames.times[f];
        SCOPED_TRACE(t);
        if (std::abs(t - 0.2) < 2e-3 || std::abs(t - 0.3) < 2e-3)
            continue;
        const double run = t < 0.2 ? t : t < 0.3 ? 0 : t - 0.3;
        const double turned = alpha * (std::min(t, 0.2) * std::min(t, 0.2) + run * run * (t > 0.3)) / 2;
        EXPECT_NEAR(frames.values[f][0], alpha * run, 1e-6 * (1 + alpha));
        EXPECT_NEAR(frames.values[f][1], turned, 1e-6);
        EXPECT_NEAR(frames.values[f][2], turned / 3, 1e-6);
        EXPECT_NEAR(frames.values[f][3], turned / 12, 1e-6);
    }
}

// Shafts about z in the ground for the welds below: a (0.01 kg m²) at O, b (0.05 kg m²) and d (0.4 kg m²) at
// P = (1, 0, 0), and a rack r of 4 kg at Q = (0, -0.05, 0) along x; a motor of 1 N m on a.
const std::string kWeldedShafts =
    Ground(kAtP + "point Q = point(0 [m], -0.05 [m], 0 [m]);\n" + kEx + kEz, "O, P, Q, ex, ez") + Tensor("ta", "0.01") +
    Tensor("tb", "0.05") + Tensor("td", "0.4") + Shaft("a", "O", "1", "ta") + Shaft("b", "P", "1", "tb") +
    Shaft("d", "P", "1", "td") + Shaft("r", "Q", "4", "ta") +
    "scalar R = 5 [cm];\n"
    "force motor = moment(a, O, ez, 1 [N m], list());\n"
    "sensor wa = rotVelocity(base, ez, a);\nsensor wb = rotVelocity(base, ez, b);\n"
    "sensor wd = rotVelocity(base, ez, d);\nsensor vr = transVelocity(base, ex, r, Q);\n"
    "set ground = base;\ncommand run = constRK4(0.6 [s], 0.001 [s]);\n";

// A geared joint and hinges on its shafts; "@" stands where a hinge takes the freeze key.
struct WeldCase {
    const char* name;
    std::string joints;
    // The sensors of kWeldedShafts read, and their rates: each runs up as rate × t while the train runs.
    std::vector<std::string> sensors;
    std::vector<double> rates;
};

void PrintTo(const WeldCase& c, std::ostream* out) { *out << c.name; }

std::string Replaced(std::string text, const std::string& with)
{
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + with.size()))
        text.replace(at, 1, with);
    return text;
}

// A weld that puts a shaft (or the rack) on the housing puts two blocks of the gear on one atom: the rows of that
// bearing are zero there and leave the run, the coupling and the other bearings hold on. From the start: with the
// output b of a reduction welded, a stands; with one output of a differential (K = 4) welded, a drives the other
// as a reduction of ratio K / 2 (γ_a = K γ_o / 2), J = J_a + J_o (2 / K)²; with the rack or the pinion welded,
// nothing moves (a push of 1 N on the rack besides the motor).
class WeldedFromTheStart : public DriveTrains, public ::testing::WithParamInterface<WeldCase> {};

TEST_P(WeldedFromTheStart, TheGearHoldsOrDrivesWhatIsLeftFree)
{
    const WeldCase& c = GetParam();
    const std::string text = kWeldedShafts + Replaced(c.joints, ", freeze = freeze:");
    ASSERT_TRUE(Run(text, c.sensors)) << LastCode().first << "," << LastCode().second << Messages();
    ASSERT_GT(frames.times.size(), 500u);
    EXPECT_NEAR(frames.times.back(), 0.6, 1e-9);
    for (std::size_t f = 0; f < frames.times.size(); f += 10) {
        const double t = frames.times[f];
        SCOPED_TRACE(t);
        for (std::size_t k = 0; k < c.rates.size(); ++k) {
            ASSERT_TRUE(frames.valid[f][k]) << k;
            EXPECT_NEAR(frames.values[f][k], c.rates[k] * t, 1e-6 * (1 + std::abs(c.rates[k]))) << c.sensors[k];
        }
    }
}

const std::string kReductionOnHingedB = "joint jb = rotational(base, b, P, ez@);\n"
                                        "joint g = reduction(base, a, b, O, ez, P, ez, 3);\n";
const std::string kRackOnItsSlide = "joint jr = translational(base, r, Q, ex@);\n"
                                    "joint g = rack(base, a, r, O, ez, Q, ex, R);\n";

INSTANTIATE_TEST_SUITE_P(
    Gears, WeldedFromTheStart,
    ::testing::Values(WeldCase{"ReductionOutput", kReductionOnHingedB, {"wa", "wb"}, {0, 0}},
                      WeldCase{"DifferentialFirstOutput",
                               "joint jb = rotational(base, b, P, ez@);\njoint jd = rotational(base, d, P, ez);\n"
                               "joint g = differential(base, a, b, d, O, ez, P, ez, 4);\n",
                               {"wa", "wb", "wd"},
                               {1 / 0.11, 0, 0.5 / 0.11}},
                      WeldCase{"DifferentialSecondOutput",
                               "joint jb = rotational(base, b, P, ez);\njoint jd = rotational(base, d, P, ez@);\n"
                               "joint g = differential(base, a, b, d, O, ez, P, ez, 4);\n",
                               {"wa", "wb", "wd"},
                               {1 / 0.0225, 0.5 / 0.0225, 0}},
                      WeldCase{"Rack", kRackOnItsSlide, {"wa", "vr"}, {0, 0}},
                      WeldCase{"Pinion",
                               "joint ja = rotational(base, a, O, ez@);\n"
                               "joint g = rack(base, a, r, O, ez, Q, ex, R);\n"
                               "force push = force(r, Q, ex, 1 [N], list());\n",
                               {"wa", "vr"},
                               {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same welds made by a reform at 0.2 s while the train runs up, and undone at 0.3 s: the train stands while
// welded and runs up again from rest in its ratios. Reduction K = 3: J = J_a + J_b / 9. Rack: J = J_a + m R² =
// 0.02 kg m², ω_a = 50 t, the rack at R ω_a. Differential K = 4 with both outputs free: by Lagrange in γ_b, γ_d
// (γ_a = K (γ_b + γ_d) / 2), J_b α_b = J_d α_d = q with q = (T K / 2) / (1 + J_a K² / 4 (1 / J_b + 1 / J_d)),
// α_a = K (α_b + α_d) / 2; both outputs are welded together.
struct WeldedMidRunCase {
    WeldCase gear;
    const char* welded;
};

void PrintTo(const WeldedMidRunCase& c, std::ostream* out) { *out << c.gear.name << " welded by " << c.welded; }

class WeldedMidRun : public DriveTrains, public ::testing::WithParamInterface<WeldedMidRunCase> {};

TEST_P(WeldedMidRun, TheTrainStandsWhileWeldedAndRunsUpAgainWhenReleased)
{
    const WeldCase& c = GetParam().gear;
    const std::string text = kWeldedShafts + Replaced(c.joints, "") + "reform weld = jointsFreeze(list(" +
                             GetParam().welded + "));\nreform thaw = jointsUnFreeze(list(" + GetParam().welded +
                             "));\n"
                             "event e1 = reformsBySensor(list(weld), time, 0.2 [s]);\n"
                             "event e2 = reformsBySensor(list(thaw), time, 0.3 [s]);\n";
    ASSERT_TRUE(Run(text, c.sensors)) << LastCode().first << "," << LastCode().second << Messages();
    ASSERT_GT(frames.times.size(), 500u);
    EXPECT_NEAR(frames.times.back(), 0.6, 1e-9);
    for (std::size_t f = 0; f < frames.times.size(); f += 10) {
        const double t = frames.times[f];
        SCOPED_TRACE(t);
        if (std::abs(t - 0.2) < 2e-3 || std::abs(t - 0.3) < 2e-3)
            continue;
        const double run = t < 0.2 ? t : t < 0.3 ? 0 : t - 0.3;
        for (std::size_t k = 0; k < c.rates.size(); ++k) {
            ASSERT_TRUE(frames.valid[f][k]) << k;
            EXPECT_NEAR(frames.values[f][k], c.rates[k] * run, 1e-6 * (1 + std::abs(c.rates[k]))) << c.sensors[k];
        }
    }
}

constexpr double kJa = 0.01, kJb = 0.05, kJd = 0.4;
constexpr double kQ = 2 / (1 + kJa * 4 * (1 / kJb + 1 / kJd));

INSTANTIATE_TEST_SUITE_P(
    Gears, WeldedMidRun,
    ::testing::Values(
        WeldedMidRunCase{
            {"ReductionOutput", kReductionOnHingedB, {"wa", "wb"}, {1 / (kJa + kJb / 9), 1 / (3 * kJa + kJb / 3)}},
            "jb"},
        WeldedMidRunCase{{"DifferentialOutputs",
                          "joint jb = rotational(base, b, P, ez);\njoint jd = rotational(base, d, P, ez);\n"
                          "joint g = differential(base, a, b, d, O, ez, P, ez, 4);\n",
                          {"wa", "wb", "wd"},
                          {2 * (kQ / kJb + kQ / kJd), kQ / kJb, kQ / kJd}},
                         "jb, jd"},
        WeldedMidRunCase{{"Rack", kRackOnItsSlide, {"wa", "vr"}, {50, 2.5}}, "jr"},
        WeldedMidRunCase{{"Pinion",
                          "joint ja = rotational(base, a, O, ez);\njoint g = rack(base, a, r, O, ez, Q, ex, R);\n",
                          {"wa", "vr"},
                          {50, 2.5}},
                         "ja"}),
    [](const auto& info) { return std::string(info.param.gear.name); });

// Statics of a differential (K = 4) with its first output welded to the housing by its frozen hinge and the second
// on a torsion spring of 20 N m/rad, the motor's 1 N m on the input: by virtual work T δγ_a = k γ_d δγ_d with
// γ_a = K γ_d / 2, so γ_d = T K / (2 k) = 0.1 rad and γ_a = 0.2 rad.
TEST_F(DriveTrains, ADifferentialWithAnOutputWeldedHoldsItsLoadOnTheOther)
{
    const std::string text = kWeldedShafts + "joint jb = rotational(base, b, P, ez, freeze = freeze:);\n"
                                             "joint jd = rotational(base, d, P, ez);\n"
                                             "joint g = differential(base, a, b, d, O, ez, P, ez, 4);\n"
                                             "force hd = springRotary(base, P, ez, d, P, 20 [N m/rad]);\n"
                                             "sensor ga = g.gamma;\nsensor gd = jd.gamma;\n";
    const std::vector<double> rest = Statics(text, {"ga", "gd"});
    ASSERT_EQ(rest.size(), 2u) << Messages();
    EXPECT_NEAR(rest[0], 0.2, 1e-9);
    EXPECT_NEAR(rest[1], 0.1, 1e-9);
}

// Shafts welded together on one axis through O, in gears whose coupling they then keep by themselves: a reduction of
// ratio 1 (or of -1 with the output axis reversed) and a differential of ratio 1 with both outputs welded to the
// input. The coupling's row is zero on their atom and holds nothing: the welded shafts turn as one body in the
// bearings under the motor, J = J_a + Σ (J_o + m_o · 1 m²) about the axis (b and d sit 1 m off it).
TEST_F(DriveTrains, ShaftsWeldedInAGearOfRatioOneTurnAsOneBody)
{
    const struct {
        const char* joints;
        std::vector<std::string> sensors;
        double J;
    } cases[] = {
        {"joint w = rigid(list(a, b));\njoint g = reduction(base, a, b, O, ez, O, ez, 1);\n", {"wa", "wb"}, 1.06},
        {"vector mz = vector(0, 0, -1);\njoint w = rigid(list(a, b));\n"
         "joint g = reduction(base, a, b, O, ez, O, mz, -1);\n",
         {"wa", "wb"},
         1.06},
        {"joint w = rigid(list(a, b, d));\njoint g = differential(base, a, b, d, O, ez, O, ez, 1);\n",
         {"wa", "wb", "wd"},
         2.46},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.joints);
        Fresh();
        if (!Run(kWeldedShafts + c.joints, c.sensors)) {
            ADD_FAILURE() << LastCode().first << "," << LastCode().second << Messages();
            continue;
        }
        ASSERT_GT(frames.times.size(), 500u);
        EXPECT_NEAR(frames.times.back(), 0.6, 1e-9);
        for (std::size_t f = 0; f < frames.times.size(); f += 10) {
            const double t = frames.times[f];
            SCOPED_TRACE(t);
            for (std::size_t k = 0; k < c.sensors.size(); ++k)
                EXPECT_NEAR(frames.values[f][k], t / c.J, 1e-6) << c.sensors[k];
        }
    }
}

// A reduction of ratio 3 whose housing h (1 kg m² about z) turns freely on a hinge in the ground, its motor
// turning the input a with 1 N m and the housing back with as much. The housing takes the gear's reactions on both
// shafts: the shafts turn against it in the ratio, and the three bodies keep their angular momentum about z at zero.
TEST_F(DriveTrains, AFreeHousingTurnsBackToKeepTheTrainsAngularMomentum)
{
    const std::string text = Ground(kAtP + kEz, "O, P, ez") + Tensor("ta", "0.01") + Tensor("tb", "0.05") +
                             Tensor("th", "1") + Shaft("h", "O", "1", "th") + Shaft("a", "O", "1", "ta") +
                             Shaft("b", "P", "1", "tb") +
                             "joint jh = rotational(base, h, O, ez);\n"
                             "joint g = reduction(h, a, b, O, ez, P, ez, 3);\n"
                             "force motor = moment(a, O, ez, 1 [N m], list());\n"
                             "force back = moment(h, O, ez, -1 [N m], list());\n"
                             "sensor wh = rotVelocity(base, ez, h);\nsensor wa = rotVelocity(base, ez, a);\n"
                             "sensor wb = rotVelocity(base, ez, b);\n"
                             "set ground = base;\ncommand run = constRK4(0.5 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Run(text, {"wh", "wa", "wb"})) << LastCode().first << "," << LastCode().second << Messages();
    ASSERT_GT(frames.times.size(), 100u);
    // The motor's stator is the housing: no outer moment about z. b's 1 kg rides 1 m out on the housing, so the
    // momentum about z is J_a ω_a + J_b ω_b + (J_h + m_b r²) ω_h, with the shafts' rates against the housing in
    // the ratio.
    for (std::size_t f = 0; f < frames.times.size(); f += 25) {
        SCOPED_TRACE(frames.times[f]);
        const double wh = frames.values[f][0], wa = frames.values[f][1], wb = frames.values[f][2];
        EXPECT_NEAR(wa - wh, 3 * (wb - wh), 1e-7);
        EXPECT_NEAR(0.01 * wa + 0.05 * wb + (1 + 1) * wh, 0, 1e-7);
    }
    // The train runs up: the motor's 1 N m turns a and the housing apart.
    EXPECT_GT(std::abs(frames.values.back()[1]), 1.0);
}

// A bevel reduction of ratio 2 in a housing h free on a hinge about z (1 kg m²): the input a on the housing's axis,
// the output b (1 kg, 0.05 kg m²) 1 m out on the housing's x axis and turning about it, so that b's spin turns with
// the housing. The motor between h and a does work T (γ_a − γ_h) = T γ with γ the reduction's "gamma", and nothing
// else does, so the kinetic energy is T γ at every frame; about z the train keeps its momentum at zero, b's share
// of it J_b ω_h + m_b r² ω_h.
TEST_F(DriveTrains, ABevelReductionInATurningHousingKeepsEnergyAndMomentum)
{
    const std::string text =
        Ground(kAtP + kEz + kEx, "O, P, ez, ex") + Tensor("ta", "0.01") + Tensor("tb", "0.05") + Tensor("th", "1") +
        Shaft("h", "O", "1", "th") + Shaft("a", "O", "1", "ta") + Shaft("b", "P", "1", "tb") +
        "joint jh = rotational(base, h, O, ez);\n"
        "joint g = reduction(h, a, b, O, ez, P, ex, 2);\n"
        "force motor = moment(a, O, ez, 1 [N m], list());\n"
        "force back = moment(h, O, ez, -1 [N m], list());\n"
        "sensor wh = rotVelocity(base, ez, h);\nsensor wa = rotVelocity(base, ez, a);\n"
        "sensor wbz = rotVelocity(base, ez, b);\nsensor ke = kEnergy();\nsensor turned = g.gamma;\n"
        "set ground = base;\ncommand run = constRK4(1 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Run(text, {"wh", "wa", "wbz", "ke", "turned"}))
        << LastCode().first << "," << LastCode().second << Messages();
    ASSERT_GT(frames.times.size(), 500u);
    for (std::size_t f = 0; f < frames.times.size(); f += 25) {
        SCOPED_TRACE(frames.times[f]);
        const std::vector<double>& v = frames.values[f];
        EXPECT_NEAR(v[2], v[0], 1e-9);
        EXPECT_NEAR(0.01 * v[1] + 0.05 * v[2] + (1 + 1) * v[0], 0, 1e-7);
        EXPECT_NEAR(v[3], 1.0 * v[4], 1e-6 * (1 + v[3]));
    }
    // The train runs up far enough for the turning housing to matter.
    EXPECT_GT(std::abs(frames.values.back()[0]), 0.05);
    EXPECT_GT(frames.values.back()[4], 1);
}

// The differential likewise in a housing h free on its hinge (1 kg m²), ratio 2: the motor between h and the input
// a, the outputs b (0.05 kg m²) and c (0.1 kg m²) on the output axis 1 m out, free. The outputs carry equal torques,
// so the lighter turns faster; the rates against the housing keep the ratio and the momentum about z stays zero:
// J_a ω_a + J_b ω_b + J_c ω_c + (J_h + (m_b + m_c) r²) ω_h = 0.
TEST_F(DriveTrains, ADifferentialInAFreeHousingKeepsTheTrainsAngularMomentum)
{
    const std::string text = Ground(kAtP + kEz, "O, P, ez") + Tensor("ta", "0.01") + Tensor("tb", "0.05") +
                             Tensor("tc", "0.1") + Tensor("th", "1") + Shaft("h", "O", "1", "th") +
                             Shaft("a", "O", "1", "ta") + Shaft("b", "P", "1", "tb") + Shaft("c", "P", "1", "tc") +
                             "joint jh = rotational(base, h, O, ez);\n"
                             "joint g = differential(h, a, b, c, O, ez, P, ez, 2);\n"
                             "force motor = moment(a, O, ez, 1 [N m], list());\n"
                             "force back = moment(h, O, ez, -1 [N m], list());\n"
                             "sensor wh = rotVelocity(base, ez, h);\nsensor wa = rotVelocity(base, ez, a);\n"
                             "sensor wb = rotVelocity(base, ez, b);\nsensor wc = rotVelocity(base, ez, c);\n"
                             "set ground = base;\ncommand run = constRK4(0.5 [s], 0.001 [s]);\n";
    for (const char* method : {"constRK4(0.5 [s], 0.001 [s])", "constGear(0.5 [s], 0.001 [s], 2)"}) {
        SCOPED_TRACE(method);
        Fresh();
        std::string model = text;
        model.replace(model.find("constRK4(0.5 [s], 0.001 [s])"), std::string("constRK4(0.5 [s], 0.001 [s])").size(),
                      method);
        ASSERT_TRUE(Run(model, {"wh", "wa", "wb", "wc"})) << LastCode().first << "," << LastCode().second << Messages();
        ASSERT_GT(frames.times.size(), 100u);
        for (std::size_t f = 0; f < frames.times.size(); f += 25) {
            SCOPED_TRACE(frames.times[f]);
            const double wh = frames.values[f][0], wa = frames.values[f][1], wb = frames.values[f][2],
                         wc = frames.values[f][3];
            EXPECT_NEAR(wa - wh, 2 * ((wb - wh) + (wc - wh)) / 2, 1e-6);
            EXPECT_NEAR(0.01 * wa + 0.05 * wb + 0.1 * wc + (1 + 2) * wh, 0, 1e-6);
        }
        const std::vector<double>& end = frames.values.back();
        // With equal torques on the outputs the lighter b turns faster against the housing than c.
        EXPECT_GT(std::abs(end[2] - end[0]), std::abs(end[3] - end[0]));
    }
}

// A planetary set in the ground about z: sun s (R = 0.1 m) and ring r (R = 0.2 m) on the axis through O, the
// carrier c on the same axis carrying the planet p (R = 0.05 m) 0.15 m out, meshed with the sun (external, second
// axis reversed) and with the ring (internal) by wheel gears of the radii's ratios. Willis' formula
// (ω_s − ω_c) / (ω_r − ω_c) = −z_r / z_s = −2 with each member held in turn and another driven at 3 rad/s.
struct PlanetCase {
    const char* held;
    const char* driven;
    double ws, wr, wc;  // rad/s
    const char* method = "constRK4";
};

class PlanetarySet : public DriveTrains, public ::testing::WithParamInterface<PlanetCase> {};

// The sun, the carrier "arm" and the planet of the set above on their hinges ("js", "jc", "jp") and their meshes by
// the scalars "half" and "quarter": with a ring of its own on its hinge "jr", or else the ground's teeth as the ring.
std::string Planetary(bool ownRing)
{
    return Ground("point PB = point(0.15 [m], 0 [m], 0 [m]);\n" + kEz + "vector mz = vector(0, 0, -1);\n",
                  "O, ez, mz") +
           Tensor("ts", "0.005", "0.01") + (ownRing ? Tensor("tr", "0.02", "0.04") : "") +
           Tensor("tp", "0.001", "0.002") + Shaft("sun", "O", "1", "ts", "s") +
           (ownRing ? Shaft("ring", "O", "2", "tr", "r") : "") +
           "body arm = body();\npoint GC = point(0.075 [m], 0 [m], 0 [m]);\nnode nc = node(GC, 0 [rad], 0 [rad], 0 "
           "[rad]);\n"
           "MIP mc = massNode(nc, 1 [kg], ts);\nbody arm < (PB, nc, mc);\n" +
           Shaft("planet", "PB", "0.5", "tp", "p") + "joint js = rotational(base, sun, O, ez);\n" +
           (ownRing ? "joint jr = rotational(base, ring, O, ez);\n" : "") +
           "joint jc = rotational(base, arm, O, ez);\njoint jp = rotational(arm, planet, PB, ez);\n"
           "scalar half = 0.5;\nscalar quarter = 0.25;\n"
           "joint sunMesh = wheelGear(sun, O, ez, planet, PB, mz, half);\n"
           "joint ringMesh = wheelGear(" +
           (ownRing ? "ring" : "base") + ", O, ez, planet, PB, ez, quarter);\n";
}

TEST_P(PlanetarySet, FollowsWillisFormulaWithEachMemberHeld)
{
    const PlanetCase p = GetParam();
    const std::string text =
        Planetary(true) + "function zero(t[s]) = 0 [rad/s] * #t;\nmotion hold = ideal2(zero, j" + std::string(p.held) +
        ".gamma, time);\n"
        "function turn(t[s]) = 3 [rad/s] * #t;\nmotion drive = ideal2(turn, j" +
        p.driven +
        ".gamma, time);\n"
        "sensor ws = rotVelocity(base, ez, sun);\nsensor wr = rotVelocity(base, ez, ring);\n"
        "sensor wc = rotVelocity(base, ez, arm);\n"
        "set ground = base;\ncommand run = " +
        p.method + "(3 [s], 0.001 [s]" + (std::string(p.method) == "constRK4" ? ");\n" : ", 2);\n");
    ASSERT_TRUE(Run(text, {"ws", "wr", "wc"})) << LastCode().first << "," << LastCode().second << Messages();
    // The Gear method starts on quarter steps and records those frames too.
    ASSERT_GE(frames.times.size(), 3001u);
    EXPECT_NEAR(frames.times.back(), 3, 1e-9);
    const std::vector<double> expected{p.ws, p.wr, p.wc};
    for (std::size_t f = 0; f < frames.times.size(); f += 100)
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(frames.values[f][k], expected[k], 1e-7) << k << " at " << frames.times[f];
}

// ω_c = (z_s ω_s + z_r ω_r) / (z_s + z_r) with z_s : z_r = 1 : 2.
INSTANTIATE_TEST_SUITE_P(Held, PlanetarySet,
                         ::testing::Values(PlanetCase{"r", "s", 3, 0, 1}, PlanetCase{"c", "s", 3, -1.5, 0},
                                           PlanetCase{"s", "r", 0, 3, 2}, PlanetCase{"s", "c", 0, 4.5, 3},
                                           PlanetCase{"c", "r", -6, 3, 0}, PlanetCase{"r", "c", 9, 0, 3},
                                           PlanetCase{"r", "s", 3, 0, 1, "constGear"},
                                           PlanetCase{"s", "c", 0, 4.5, 3, "constGear"}),
                         [](const auto& info) {
                             return std::string(info.param.held) + "Held" + info.param.driven + "Driven" +
                                    (std::string(info.param.method) == "constRK4" ? "" : info.param.method);
                         });

// The ground with O and ez, and a shaft a of 0.02 kg m² about every axis at O, its tensor "t".
const std::string kShaftAtO = Ground(kEz, "O, ez") + Tensor("t", "0.02") + Shaft("a", "O", "1", "t");

// Two coaxial shafts about z: a driven at ω0 = 1 rad/s from rest, b (J = 0.02 kg m²) free, coupled by teeth with a
// play of ±0.05 rad: a torsion spring of k = 200 N m/rad acting only beyond the play. b stands still until a has
// taken up the play (t1 = 0.05 s); the teeth then close as an undamped spring: b's rate ω0 (1 − cos Ω (t − t1)),
// Ω = √(k/J) = 100 rad/s, the moment k ω0 / Ω sin Ω (t − t1) peaks at ω0 √(k J) = 2 N m, and after half a period
// the teeth part with b at 2 ω0. b then runs ahead through the whole play (2 · 0.05 rad at ω0 relative) and strikes
// the other flank 0.1 s after the teeth parted, where the same half swing hands b's speed back to a: b stands
// again until a has run through the play once more. So under the explicit and the implicit integrator.
TEST_F(DriveTrains, TeethWithPlayStandUntilThePlayIsTakenUpAndCloseWithAnImpact)
{
    const double w0 = 1, b = 0.05, k = 200, J = 0.02, W = std::sqrt(k / J), t1 = b / w0,
                 tOpen = t1 + std::numbers::pi / W, t2 = tOpen + 2 * b / w0, t2Open = t2 + std::numbers::pi / W;
    for (const char* command : {"constRK4(0.3 [s], 0.0001 [s])", "constGear(0.3 [s], 0.0001 [s], 2)"}) {
        SCOPED_TRACE(command);
        Fresh();
        const std::string text = kShaftAtO + Shaft("b", "O", "1", "t") +
                                 "joint ja = rotational(base, a, O, ez);\njoint jb = rotational(base, b, O, ez);\n"
                                 "function turn(t[s]) = 1 [rad/s] * #t;\nmotion drive = ideal2(turn, ja.gamma, time);\n"
                                 // k max(0, φ − b) + k min(0, φ + b), φ the twist of b against a.
                                 "function teeth(f[rad]) = 100 [N m/rad] * (#f - 0.05 [rad] + abs(#f - 0.05 [rad])) + "
                                 "100 [N m/rad] * (#f + 0.05 [rad] - abs(#f + 0.05 [rad]));\n"
                                 "force mesh = springRotaryMoment(a, O, ez, b, O, teeth);\n"
                                 "sensor wb = rotVelocity(base, ez, b);\nsensor gb = jb.gamma;\n"
                                 "sensor Mb = projectionM(mesh, b, O, ez);\n"
                                 "set ground = base;\ncommand run = " +
                                 std::string(command) + ";\n";
        ASSERT_TRUE(Run(text, {"wb", "gb", "Mb"})) << LastCode().first << "," << LastCode().second << Messages();
        ASSERT_GT(frames.times.size(), 1000u);
        double peak = 0;
        for (std::size_t f = 0; f < frames.times.size(); ++f) {
            const double t = frames.times[f], wb = frames.values[f][0], gb = frames.values[f][1];
            SCOPED_TRACE(t);
            peak = std::max(peak, std::abs(frames.values[f][2]));
            if (t < t1 - 1e-9) {
                EXPECT_NEAR(wb, 0, 1e-9);
                EXPECT_NEAR(gb, 0, 1e-9);
            } else if (t < tOpen) {
                const double s = t - t1;
                EXPECT_NEAR(wb, w0 * (1 - std::cos(W * s)), 2e-3);
                EXPECT_NEAR(gb, w0 * (s - std::sin(W * s) / W), 2e-5);
            } else if (t < t2 - 1e-3) {
                EXPECT_NEAR(wb, 2 * w0, 2e-3);
            } else if (t > t2 + 1e-3 && t < t2Open) {
                EXPECT_NEAR(wb, w0 * (1 + std::cos(W * (t - t2))), 4e-3);
            } else if (t > t2Open + 1e-3) {
                EXPECT_NEAR(wb, 0, 4e-3);
            }
        }
        EXPECT_NEAR(peak, w0 * std::sqrt(k * J), 2e-3);
    }
}

// The backlash sensor on a shaft turned back and forth, γ = 0.3 sin 2πt rad, with a play of half width 0.05 rad
// (also written as 2.8647889756541161 degrees): the output stands while the input moves inside the play and follows
// it 0.05 rad behind beyond it. Starting with no deviation it stands at 0 until γ = 0.05, follows as γ − 0.05 up to
// the top (0.25), stands there while γ falls by the dead angle 0.1 (to 0.2), then follows as γ + 0.05, and so on.
// The sensor sees the input at the integrator's accepted steps, so at a reversal it turns where the last step
// before the top put it: within A (1 − cos(ω h / 2)) of the top for steps up to h.
struct BacklashCase {
    const char* half;
    const char* command;
    double tolerance;
};

class BacklashOnAShaft : public DriveTrains, public ::testing::WithParamInterface<BacklashCase> {};

TEST_P(BacklashOnAShaft, TheOutputStandsForTheDeadAngleAtEveryReversal)
{
    const BacklashCase p = GetParam();
    const std::string text = kShaftAtO +
                             "joint ja = rotational(base, a, O, ez);\n"
                             "function sway(t[s]) = 0.3 [rad] * sin(6.283185307179586 [rad/s] * #t);\n"
                             "motion drive = ideal2(sway, ja.gamma, time);\n"
                             "sensor g = ja.gamma;\nsensor out = backlash(g, " +
                             std::string(p.half) + ");\nset ground = base;\ncommand run = " + p.command + ";\n";
    ASSERT_TRUE(Run(text, {"g", "out"})) << LastCode().first << "," << LastCode().second << Messages();
    ASSERT_GT(frames.times.size(), 150u);
    EXPECT_NEAR(frames.times.back(), 2, 1e-9);
    const double A = 0.3, w = 2 * std::numbers::pi, b = 0.05;
    const auto x = [&](double t) { return A * std::sin(w * t); };
    // The play on the continuous input: between frames it also passes the extremes at t = 1/4 + k/2.
    double y = 0, last = 0;
    for (std::size_t f = 0; f < frames.times.size(); ++f) {
        const double t = frames.times[f];
        for (double top = 0.25; top < t; top += 0.5)
            if (top > last)
                y = std::clamp(y, x(top) - b, x(top) + b);
        y = std::clamp(y, x(t) - b, x(t) + b);
        last = t;
        SCOPED_TRACE(t);
        ASSERT_TRUE(frames.valid[f][1]);
        EXPECT_NEAR(frames.values[f][0], x(t), 1e-9);
        EXPECT_NEAR(frames.values[f][1], y, p.tolerance);
    }
}

// A (1 − cos(ω h / 2)) is 1.5e-6 rad for 1 ms steps and 1.5e-4 rad for 10 ms.
INSTANTIATE_TEST_SUITE_P(
    Methods, BacklashOnAShaft,
    ::testing::Values(BacklashCase{"0.05 [rad]", "constRK4(2 [s], 0.001 [s])", 2e-6},
                      BacklashCase{"2.8647889756541161 [deg]", "constRK4(2 [s], 0.001 [s])", 2e-6},
                      BacklashCase{"0.05 [rad]", "constGear(2 [s], 0.001 [s], 2)", 2e-6},
                      BacklashCase{"0.05 [rad], k_h = 1", "constRK4(2 [s], 0.001 [s])", 2e-6},
                      BacklashCase{"0.05 [rad], k_h = -0.5", "constGear(2 [s], 0.001 [s], 2)", 2e-6},
                      BacklashCase{"0.05 [rad]", "constPARK(2 [s], 0.001 [s], 2)", 2e-6},
                      BacklashCase{"0.05 [rad]", "autoRKF5(2 [s], 0.01 [s], 0.0001 [s], 0.01 [s], 0.001, 0.001)",
                                   2e-4}));

// Play in the loop: a shaft (0.02 kg m²) turned by 1 N m against a torsion spring of 100 N m/rad that acts on its
// angle through a play of half width 0.05 rad, the spring's moment a function of the backlash sensor on the shaft's
// own angle. It turns freely, γ = T t² / (2 J), until it has taken up the play at t1 = √(2 J b / T), then swings
// about b + T / k at Ω = √(k / J) with the rate √(2 T b / J) it came with, up to b + T/k + √((T/k)² + 2 T b / k).
// The sensor changes at accepted steps only, so the spring lags a step of 0.1 ms behind.
TEST_F(DriveTrains, ASpringActingThroughThePlayOfItsOwnShaftsAngle)
{
    const double T = 1, J = 0.02, k = 100, b = 0.05, t1 = std::sqrt(2 * J * b / T);
    const double top = b + T / k + std::sqrt((T / k) * (T / k) + 2 * T * b / k);
    const std::string text = kShaftAtO + "joint ja = rotational(base, a, O, ez);\n"
                                         "sensor g = ja.gamma;\nsensor out = backlash(g, 0.05 [rad]);\n"
                                         "function back(y[rad]) = -100 [N m/rad] * #y;\n"
                                         "force spring = moment(a, O, ez, back, list(out));\n"
                                         "force motor = moment(a, O, ez, 1 [N m], list());\n"
                                         "set ground = base;\ncommand run = constRK4(0.1 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(Run(text, {"g", "out"})) << LastCode().first << "," << LastCode().second << Messages();
    ASSERT_GT(frames.times.size(), 900u);
    double highest = 0;
    for (std::size_t f = 0; f < frames.times.size(); ++f) {
        const double t = frames.times[f], g = frames.values[f][0];
        SCOPED_TRACE(t);
        if (t < t1 - 2e-4) {
            EXPECT_NEAR(g, T * t * t / (2 * J), 1e-9);
            EXPECT_NEAR(frames.values[f][1], 0, 1e-12);
        }
        highest = std::max(highest, g);
    }
    EXPECT_NEAR(highest, top, 5e-4);
}

// Ratios that cannot be used: a reduction or a wheel gear of ratio 0, written or named, or within the zero tolerance
// of it, is refused with (18,24) naming the joint. An infinite ratio never reaches the joint: the scalar that
// overflows to it is refused where it is read, with the scalar's own message.
bool LoggedWith(const std::vector<std::string>& logged, const char* a, const char* b)
{
    return std::any_of(logged.begin(), logged.end(), [&](const std::string& m) {
        return m.find(a) != std::string::npos && m.find(b) != std::string::npos;
    });
}

TEST_F(DriveTrains, ARatioOfZeroOrInfinityIsRefusedWithAMessage)
{
    const std::string shafts = kThreeShafts + "scalar zero = 0;\nscalar tiny = 1e-20;\n"
                                              "sensor wa = rotVelocity(base, ez, a);\n"
                                              "command run = constRK4(0.1 [s], 0.01 [s]);\n";
    const std::string forms[] = {
        "joint g = reduction(base, a, b, O, ez, P, ez, @);\n", "joint g = wheelGear(a, O, ez, b, P, ez, @);\n",
        Shaft("d", "Q", "1", "tc") + "joint g = differential(base, a, b, d, O, ez, P, ez, @);\n"};
    for (const char* ratio : {"0", "zero", "tiny", "-tiny"})
        for (const std::string& form : forms) {
            std::string line = form;
            line.replace(line.find('@'), 1, ratio);
            SCOPED_TRACE(line);
            Fresh();
            truncateMessages(0);
            // Refused where the joint is read, or else where the model is fixed.
            if (Read(shafts + line) == 0)
                EXPECT_FALSE(store->FixModel());
            EXPECT_TRUE(LoggedWith(Logged(), "Передаточное отношение", "< g >")) << Messages();
        }
    for (const std::string& form : forms) {
        std::string line = form;
        line.replace(line.find('@'), 1, "huge");
        SCOPED_TRACE(line);
        Fresh();
        truncateMessages(0);
        EXPECT_NE(Read(shafts + "scalar big = 1e300;\nscalar huge = big * big;\n" + line), 0);
        EXPECT_TRUE(LoggedWith(Logged(), "значение скаляра превышает", "")) << Messages();
    }
}

// A disc cam and a flat-faced follower. The cam, a disc of radius R = 0.05 m whose centre E sits e = 0.01 m off
// the shaft, turns about z at a constant ω; the follower (0.5 kg) slides along y with its face across the cam,
// pressed on it by a return spring of 200 N/m preloaded with 2 N. The face touches the disc where E lies R below
// it, so the contact is a point-line force between E and a line R under the face, carried by the follower: it
// pushes E back with 10⁵ N/m times its depth when E is above that line and not at all below it (the depth read by
// a displacement sensor), and starts pressed as deep as the m e ω² + P it carries at the start. Lift, velocity and
// acceleration are the harmonic law s = e (1 − cos ωt), ṡ = e ω sin ωt, s̈ = e ω² cos ωt, less the contact's give (N −
// N(0)) / 10⁵ N/m, and the face carries N = m s̈ + P + k s. N is least at the top of the lift, −m e ω² + P + 2 k e, so
// the follower leaves the cam above ω² = (P + 2 k e) / (m e) = 1200 (rad/s)², 34.6 rad/s. At 20 rad/s it rides
// under the explicit and the implicit integrator alike; at 45 rad/s it leaves where N would fall below 0.
std::string CamText(double omega, const std::string& friction = "", const char* method = "constRK4")
{
    const std::string line = Num(-0.01 - (0.5 * 0.01 * omega * omega + 2) / 1e5);
    return Ground("point F = point(0 [m], 0.04 [m], 0 [m]);\npoint top = point(0 [m], 0.54 [m], 0 [m]);\n" + kEz + kEy,
                  "O, top, ez, ey") +
           Tensor("t", "1e-3") +
           "body cam = body();\npoint E = point(0 [m], -0.01 [m], 0 [m]);\nnode nc = node(O, 0 [rad], 0 [rad], 0 "
           "[rad]);\n"
           "MIP mc = massNode(nc, 1 [kg], t);\nbody cam < (E, nc, mc);\n"
           "body follower = body();\nnode nf = node(F, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mf = massNode(nf, 0.5 [kg], t);\n"
           "point L0 = point(-0.2 [m], " +
           line + " [m], 0 [m]);\npoint L1 = point(-0.1 [m], " + line +
           " [m], 0 [m]);\n"
           "point L2 = point(0 [m], " +
           line + " [m], 0 [m]);\npoint L3 = point(0.1 [m], " + line +
           " [m], 0 [m]);\n"
           "point L4 = point(0.2 [m], " +
           line +
           " [m], 0 [m]);\n"
           "body follower < (F, L0, L1, L2, L3, L4, nf, mf);\n"
           "joint shaft = rotational(base, cam, O, ez);\njoint guide = translational(base, follower, F, ey);\n"
           "function turn(t[s]) = " +
           Num(omega) +
           " [rad/s] * #t;\nmotion drive = ideal2(turn, shaft.gamma, time);\n"
           "force back = spring(base, top, follower, F, 200 [N/m], s0 = 0.51 [m]);\n"
           "sensor depth = bodyDisplacement(follower, L2, ey, cam, E);\n"
           "function press(d[m], p[m]) = 50000 [N/m] * #d * (1 + sign(#p));\n"
           "list face = list(L0, L1, L2, L3, L4);\n"
           "function rub(F[N], v[m/s], p[m]) = 0.1 * #F * abs(sign(#v));\n"
           "force contact = forcePointLine1(E, face, press, list(depth)" +
           friction +
           ");\n"
           "sensor s = guide.s;\nsensor v = transVelocity(base, ey, follower, F);\n"
           "sensor acc = transAcceleration(base, ey, follower, F);\n"
           "sensor N = projectionF(contact, follower, ey);\nsensor M = projectionM(drive, cam, O, ez);\n"
           "set ground = base;\ncommand run = " +
           method + "(" + Num(2 * std::numbers::pi / omega) + " [s], 0.00005 [s]" +
           (std::string(method) == "constRK4" ? ");\n" : ", 2);\n");
}

TEST_F(DriveTrains, AFollowerRidesItsCamBelowTheJumpSpeedAndLeavesItAbove)
{
    const double e = 0.01, m = 0.5, k = 200, P = 2;
    for (const char* method : {"constRK4", "constGear"}) {
        SCOPED_TRACE(method);
        Fresh();
        const double w = 20;
        ASSERT_TRUE(Run(CamText(w, "", method), {"s", "v", "acc", "N"}))
            << LastCode().first << "," << LastCode().second << Messages();
        ASSERT_GT(frames.times.size(), 1000u);
        double least = 1e9;
        for (std::size_t f = 0; f < frames.times.size(); f += 20) {
            const double t = frames.times[f], c = std::cos(w * t), sn = std::sin(w * t);
            SCOPED_TRACE(t);
            const double s = e * (1 - c), N = m * e * w * w * c + P + k * s;
            EXPECT_NEAR(frames.values[f][0], s - (N - (m * e * w * w + P)) / 1e5, 2e-6);
            EXPECT_NEAR(frames.values[f][1], e * w * sn, 2e-3);
            EXPECT_NEAR(frames.values[f][2], e * w * w * c, 0.2);
            EXPECT_NEAR(frames.values[f][3], N, 0.1);
            least = std::min(least, frames.values[f][3]);
        }
        EXPECT_NEAR(least, -m * e * w * w + P + 2 * k * e, 0.1);
    }
    Fresh();
    {
        const double w = 45;
        ASSERT_TRUE(Run(CamText(w), {"s", "v", "acc", "N"}))
            << LastCode().first << "," << LastCode().second << Messages();
        // Riding the cam it would need N < 0 from where m e ω² cos ωt = −(P + k s): it loses contact near there.
        const double c0 = -(P + k * e) / (m * e * w * w - k * e);
        const double tLeave = std::acos(c0) / w;
        bool left = false;
        for (std::size_t f = 0; f < frames.times.size(); ++f) {
            const double t = frames.times[f];
            if (t < tLeave - 0.002) {
                EXPECT_GT(frames.values[f][3], 0.05) << t;
                const double c = std::cos(w * t), N = m * e * w * w * c + P + k * e * (1 - c);
                EXPECT_NEAR(frames.values[f][0], e * (1 - c) - (N - (m * e * w * w + P)) / 1e5, 2e-6) << t;
            }
            if (frames.values[f][3] == 0 && t < tLeave + 0.002)
                left = true;
        }
        EXPECT_TRUE(left);
    }
}

// Either side of the jump speed of the cam above, √1200 = 34.64 rad/s: at 33 rad/s the face still presses at the top
// of the lift with −m e ω² + P + 2 k e = 0.555 N; at 36 rad/s it would have to pull with 0.48 N, and the follower
// leaves the cam there for a while.
TEST_F(DriveTrains, TheFollowerLeavesTheCamJustAboveItsJumpSpeed)
{
    const double e = 0.01, m = 0.5, k = 200, P = 2;
    for (const double w : {33.0, 36.0}) {
        SCOPED_TRACE(w);
        Fresh();
        ASSERT_TRUE(Run(CamText(w), {"s", "v", "acc", "N"}))
            << LastCode().first << "," << LastCode().second << Messages();
        ASSERT_GT(frames.times.size(), 1000u);
        double least = 1e9;
        for (std::size_t f = 0; f < frames.times.size(); ++f)
            least = std::min(least, frames.values[f][3]);
        const double needed = -m * e * w * w + P + 2 * k * e;
        if (needed > 0)
            EXPECT_NEAR(least, needed, 0.1);
        else
            EXPECT_EQ(least, 0);
    }
}

// The cam above at 20 rad/s with the face rubbing on it, K_fr = 0.1 (and without). The face pushes E down with N
// and, as E slides along it at e ω cos ωt, rubs against that sliding with 0.1 N; the cam's drive turns it against
// both, about the shaft: N e (sin ωt + 0.1 |cos ωt|). The rubbing goes into the follower's guide and leaves N as it
// was. By the coefficient the friction fades out below 5 mm/s of sliding, where |cos ωt| < 0.025; written as the
// function 0.1 F of the transverse force it does not.
TEST_F(DriveTrains, TheCamsDriveTorqueCarriesTheFacesPushAndItsRubbing)
{
    const double e = 0.01, w = 20;
    struct Rubbing {
        const char* key;
        double mu, band;  // the coefficient and the sliding speed below which it fades, m/s
    };
    for (const Rubbing& r :
         {Rubbing{"", 0, 0}, Rubbing{", K_fr = 0.1", 0.1, 0.005}, Rubbing{", F_fr1 = rub", 0.1, 0}}) {
        SCOPED_TRACE(r.key);
        const double mu = r.mu;
        Fresh();
        ASSERT_TRUE(Run(CamText(w, r.key), {"N", "M"})) << LastCode().first << "," << LastCode().second << Messages();
        ASSERT_GT(frames.times.size(), 1000u);
        for (std::size_t f = 0; f < frames.times.size(); f += 20) {
            const double t = frames.times[f], N = frames.values[f][0];
            SCOPED_TRACE(t);
            const double c = std::cos(w * t), law = 0.5 * e * w * w * c + 2 + 200 * e * (1 - c);
            EXPECT_NEAR(N, law, 0.1);
            const double v = e * w * std::abs(c), slip = v < r.band ? v / r.band : 1;
            EXPECT_NEAR(frames.values[f][1], N * e * (std::sin(w * t) + mu * std::abs(c) * slip), 1e-6);
        }
    }
}

// A roller follower on the same eccentric disc, the roller's centre F kept on the pitch circle (radius Rp = R + ρ
// = 0.06 m about E) drawn on the cam as a closed line of 72 points: a point-line force of the second kind whose
// first direction is the follower's y pushes F out with 10⁵ N/m times its depth inside the line and not at all
// outside it (−y would read the offset the other way). F rides the follower's axis at
// y = −e cos θ + √(Rp² − e² sin² θ), θ = ωt, less the contact's give; N = m ÿ + P + k s as for the flat face.
TEST_F(DriveTrains, ARollerFollowerRidesThePitchCurveOfAClosedLine)
{
    const double e = 0.01, Rp = 0.06, m = 0.5, k = 200, P = 2, kc = 1e5;
    const auto lift = [&](double th) {
        return -e * std::cos(th) + std::sqrt(Rp * Rp - e * e * std::sin(th) * std::sin(th));
    };
    const auto curvature = [&](double th) {  // d²y/dθ²
        const double u = Rp * Rp - e * e * std::sin(th) * std::sin(th), s2 = std::sin(2 * th);
        return e * std::cos(th) - e * e * std::cos(2 * th) / std::sqrt(u) -
               e * e * e * e / 4 * s2 * s2 / (u * std::sqrt(u));
    };
    for (const double w : {20.0, 30.0}) {
        SCOPED_TRACE(w);
        Fresh();
        const double N0 = m * w * w * curvature(0) + P;
        std::string points, names;
        for (int i = 0; i < 72; ++i) {
            const double phi = 2 * std::numbers::pi * i / 72;
            points += "point C" + std::to_string(i) + " = point(" + Num(Rp * std::cos(phi)) + " [m], " +
                      Num(-e + Rp * std::sin(phi)) + " [m], 0 [m]);\n";
            names += "C" + std::to_string(i) + ", ";
        }
        const std::string text =
            Ground("point F = point(0 [m], " + Num(lift(0) - N0 / kc) + " [m], 0 [m]);\npoint top = point(0 [m], " +
                       Num(lift(0) - N0 / kc + 0.5) + " [m], 0 [m]);\n" + kEz + kEy,
                   "O, top, ez, ey") +
            Tensor("t", "1e-3") + "body cam = body();\n" + points +
            "node nc = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
            "MIP mc = massNode(nc, 1 [kg], t);\nbody cam < (" +
            names + "nc, mc);\n" + Shaft("follower", "F", "0.5", "t", "f", "F, ") +
            "joint shaft = rotational(base, cam, O, ez);\njoint guide = translational(base, follower, F, ey);\n"
            "function turn(t[s]) = " +
            Num(w) +
            " [rad/s] * #t;\nmotion drive = ideal2(turn, shaft.gamma, time);\n"
            "force back = spring(base, top, follower, F, 200 [N/m], s0 = 0.51 [m]);\n"
            "function press(d[m]) = 50000 [N/m] * (#d - abs(#d));\nfunction none(d[m]) = 0 [N/m] * #d;\n"
            "list pitch = list(" +
            names +
            "C0);\n"
            "force contact = forcePointLine2(F, pitch, ey, press, ez, none, list());\n"
            "sensor s = guide.s;\nsensor N = projectionF(contact, follower, ey);\n"
            "set ground = base;\ncommand run = constRK4(" +
            Num(2 * std::numbers::pi / w) + " [s], 0.00005 [s]);\n";
        ASSERT_TRUE(Run(text, {"s", "N"})) << LastCode().first << "," << LastCode().second << Messages();
        ASSERT_GT(frames.times.size(), 1000u);
        EXPECT_NEAR(frames.times.back(), 2 * std::numbers::pi / w, 1e-9);
        for (std::size_t f = 0; f < frames.times.size(); f += 20) {
            const double t = frames.times[f], th = w * t;
            SCOPED_TRACE(t);
            const double s = lift(th) - lift(0), N = m * w * w * curvature(th) + P + k * s;
            EXPECT_NEAR(frames.values[f][1], N, 0.1);
            EXPECT_NEAR(frames.values[f][0], s - (N - N0) / kc, 2e-6);
        }
    }
}

// A point-line force between two free bodies, no gravity: A (1 kg, 0.01 kg m²) carries the Point at its centre,
// let go from rest 5 cm off a straight line of five points on B (2 kg, 0.05 kg m²) and 0.2 m from B's centre along
// it, drawn in by 200 N/m times its distance. The element pushes B back at the line's points with the opposite of
// the force on the Point and no moment about it, so the pair keeps its momentum and its angular momentum at zero as
// A swings through the line and B turns and recoils, and its energy, kinetic plus 100 N/m · δ², at 0.25 J.
TEST_F(DriveTrains, APointLineForceBetweenFreeBodiesKeepsTheirMomentaAndEnergy)
{
    const std::string text =
        Ground(kEx + kEy + kEz, "O, ex, ey, ez") + FreeBody("a", "PA", "-0.2 [m], 0.05 [m], 0 [m]", "0.01", "1") +
        FreeBody("b", "PB", "0 [m], 0 [m], 0 [m]", "0.05", "2",
                 "point L0 = point(-0.5 [m], 0 [m], 0 [m]);\npoint L1 = point(-0.25 [m], 0 [m], 0 [m]);\n"
                 "point L2 = point(0 [m], 0 [m], 0 [m]);\npoint L3 = point(0.25 [m], 0 [m], 0 [m]);\n"
                 "point L4 = point(0.5 [m], 0 [m], 0 [m]);\n",
                 "L0, L1, L2, L3, L4, ") +
        "list rail = list(L0, L1, L2, L3, L4);\nfunction pull(d[m]) = 200 [N/m] * #d;\n"
        "force S = forcePointLine1(PA, rail, pull, list());\n"
        "sensor xa = bodyDisplacement(base, O, ex, a, PA);\nsensor ya = bodyDisplacement(base, O, ey, a, PA);\n"
        "sensor xb = bodyDisplacement(base, O, ex, b, PB);\nsensor yb = bodyDisplacement(base, O, ey, b, PB);\n"
        "sensor vxa = componentVelocity(PA, ex);\nsensor vya = componentVelocity(PA, ey);\n"
        "sensor vxb = componentVelocity(PB, ex);\nsensor vyb = componentVelocity(PB, ey);\n"
        "sensor wa = rotVelocity(base, ez, a);\nsensor wb = rotVelocity(base, ez, b);\n"
        "sensor ke = kEnergy();\nsensor d = S.delta;\n"
        "set ground = base;\ncommand run = constRK4(0.6 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(Run(text, {"xa", "ya", "xb", "yb", "vxa", "vya", "vxb", "vyb", "wa", "wb", "ke", "d"}))
        << LastCode().first << "," << LastCode().second << Messages();
    ASSERT_GT(frames.times.size(), 1000u);
    double turned = 0;
    for (std::size_t f = 0; f < frames.times.size(); f += 50) {
        const std::vector<double>& v = frames.values[f];
        SCOPED_TRACE(frames.times[f]);
        EXPECT_NEAR(v[4] + 2 * v[6], 0, 1e-8);
        EXPECT_NEAR(v[5] + 2 * v[7], 0, 1e-8);
        const double L = (v[0] * v[5] - v[1] * v[4]) + 2 * (v[2] * v[7] - v[3] * v[6]) + 0.01 * v[8] + 0.05 * v[9];
        EXPECT_NEAR(L, 0, 1e-8);
        EXPECT_NEAR(v[10] + 100 * v[11] * v[11], 0.25, 1e-6);
        turned = std::max(turned, std::abs(v[9]));
    }
    // B turns under the off-centre pull.
    EXPECT_GT(turned, 0.1);
}

// The line of the test above split between two free bodies, B (20 kg, 0.5 kg m²) carrying its first three points and
// C (10 kg, 0.2 kg m²) the last two, heavy enough to keep the line within its bends for 0.15 s, and A let go from rest
// 5 cm off it halfway between B's last point and C's first, so that both share the pull: whatever each gets, the three
// keep their momentum and angular momentum at zero.
TEST_F(DriveTrains, APointLineForceSharedByTwoBodiesKeepsTheMomenta)
{
    const std::string text =
        Ground(kEx + kEy + kEz, "O, ex, ey, ez") + FreeBody("a", "PA", "0.125 [m], 0.05 [m], 0 [m]", "0.01", "1") +
        FreeBody("b", "PB", "-0.25 [m], 0 [m], 0 [m]", "0.5", "20",
                 "point L0 = point(-0.5 [m], 0 [m], 0 [m]);\npoint L1 = point(-0.25 [m], 0 [m], 0 [m]);\n"
                 "point L2 = point(0 [m], 0 [m], 0 [m]);\n",
                 "L0, L1, L2, ") +
        FreeBody("c", "PC", "0.375 [m], 0 [m], 0 [m]", "0.2", "10",
                 "point L3 = point(0.25 [m], 0 [m], 0 [m]);\npoint L4 = point(0.5 [m], 0 [m], 0 [m]);\n", "L3, L4, ") +
        "list rail = list(L0, L1, L2, L3, L4);\nfunction pull(d[m]) = 200 [N/m] * #d;\n"
        "force S = forcePointLine1(PA, rail, pull, list());\n"
        "sensor xa = bodyDisplacement(base, O, ex, a, PA);\nsensor ya = bodyDisplacement(base, O, ey, a, PA);\n"
        "sensor xb = bodyDisplacement(base, O, ex, b, PB);\nsensor yb = bodyDisplacement(base, O, ey, b, PB);\n"
        "sensor xc = bodyDisplacement(base, O, ex, c, PC);\nsensor yc = bodyDisplacement(base, O, ey, c, PC);\n"
        "sensor vxa = componentVelocity(PA, ex);\nsensor vya = componentVelocity(PA, ey);\n"
        "sensor vxb = componentVelocity(PB, ex);\nsensor vyb = componentVelocity(PB, ey);\n"
        "sensor vxc = componentVelocity(PC, ex);\nsensor vyc = componentVelocity(PC, ey);\n"
        "sensor wa = rotVelocity(base, ez, a);\nsensor wb = rotVelocity(base, ez, b);\n"
        "sensor wc = rotVelocity(base, ez, c);\n"
        "set ground = base;\ncommand run = constRK4(0.15 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(
        Run(text, {"xa", "ya", "xb", "yb", "xc", "yc", "vxa", "vya", "vxb", "vyb", "vxc", "vyc", "wa", "wb", "wc"}))
        << LastCode().first << "," << LastCode().second << Messages();
    ASSERT_GT(frames.times.size(), 1000u);
    double pushedC = 0;
    for (std::size_t f = 0; f < frames.times.size(); f += 50) {
        const std::vector<double>& v = frames.values[f];
        SCOPED_TRACE(frames.times[f]);
        EXPECT_NEAR(v[6] + 20 * v[8] + 10 * v[10], 0, 1e-8);
        EXPECT_NEAR(v[7] + 20 * v[9] + 10 * v[11], 0, 1e-8);
        const double L = (v[0] * v[7] - v[1] * v[6]) + 20 * (v[2] * v[9] - v[3] * v[8]) +
                         10 * (v[4] * v[11] - v[5] * v[10]) + 0.01 * v[12] + 0.5 * v[13] + 0.2 * v[14];
        EXPECT_NEAR(L, 0, 1e-8);
        pushedC = std::max(pushedC, std::abs(v[11]));
    }
    EXPECT_GT(pushedC, 1e-3);
}

// The flat-faced cam at 20 rad/s with its contact switched off by a reform at 0.1 s: the follower then swings on its
// spring alone, about y = −P / k at √(k / m) = 20 rad/s from where the cam left it. Every switch-off of an element
// that is on is logged once with its time, the model's own as the working-range watch's.
TEST_F(DriveTrains, ACamContactSwitchedOffByAReformLetsTheFollowerSwingAndIsLoggedOnce)
{
    const double e = 0.01, m = 0.5, k = 200, P = 2, w = 20, t0 = 0.1, N0 = m * e * w * w + P;
    std::string text = CamText(w);
    text.replace(text.find("set ground = base;"), 0,
                 "reform off = forcesOff(list(contact));\nevent at = reformsBySensor(list(off), time, 0.1 [s]);\n");
    ASSERT_TRUE(Run(text, {"s", "N"})) << LastCode().first << "," << LastCode().second << Messages();
    ASSERT_GT(frames.times.size(), 1000u);
    const auto law = [&](double t) {
        const double c = std::cos(w * t), N = m * e * w * w * c + P + k * e * (1 - c);
        return e * (1 - c) - (N - N0) / 1e5;
    };
    // Where the cam left it: its lift and rate by the law (the give changes by 1e-5 of the lift at most).
    const double y0 = law(t0) + P / k, v0 = e * w * std::sin(w * t0), ws = std::sqrt(k / m);
    for (std::size_t f = 0; f < frames.times.size(); f += 20) {
        const double t = frames.times[f];
        SCOPED_TRACE(t);
        if (t < t0 - 1e-3) {
            EXPECT_NEAR(frames.values[f][0], law(t), 2e-6);
            EXPECT_GT(frames.values[f][1], 1);
        } else if (t > t0 + 1e-3) {
            const double tau = t - t0;
            EXPECT_NEAR(frames.values[f][0], -P / k + y0 * std::cos(ws * tau) + v0 / ws * std::sin(ws * tau), 2e-5);
            EXPECT_EQ(frames.values[f][1], 0);
        }
    }
    int switchedOff = 0;
    for (const std::string& line : Logged())
        switchedOff += line.find("точка вышла за пределы рабочей зоны") != std::string::npos;
    EXPECT_EQ(switchedOff, 1);
}

// A free 2 kg slider held on a straight rail along x by a point-line force of the second kind alone: 200 N/m across
// the rail along y, 500 N/m along z, each carried by the slider. Let go 3 cm off along y and 2 cm along z it swings
// in both at once, y = 0.03 cos(10 t) and z = 0.02 cos(√250 t), and stays where it was along the rail. With the
// user vectors reversed both the offsets and the forces' directions turn round, and the same laws hold it alike.
TEST_F(DriveTrains, ARailOfTheSecondKindHoldsAFreeSliderInBothDirectionsAcrossIt)
{
    for (const char* vectors : {"vector V1 = vector(0, 1, 0);\nvector V2 = vector(0, 0, 1);\n",
                                "vector V1 = vector(0, -1, 0);\nvector V2 = vector(0, 0, -1);\n"}) {
        SCOPED_TRACE(vectors);
        Fresh();
        const std::string text =
            Ground(kEx + kEy + kEz +
                       "point L0 = point(0 [m], 0 [m], 0 [m]);\npoint L1 = point(1 [m], 0 [m], 0 [m]);\n"
                       "point L2 = point(2 [m], 0 [m], 0 [m]);\npoint L3 = point(3 [m], 0 [m], 0 [m]);\n",
                   "O, ex, ey, ez, L0, L1, L2, L3") +
            "body slider = body();\npoint C = point(1.5 [m], 0.03 [m], 0.02 [m]);\n"
            "node n = node(C, 0 [rad], 0 [rad], 0 [rad]);\n" +
            Tensor("t", "1e-2") + "MIP m = massNode(n, 2 [kg], t);\n" + std::string(vectors) +
            "body slider < (C, n, m, V1, V2);\n"
            "list rail = list(L0, L1, L2, L3);\n"
            "function f1(d[m]) = 200 [N/m] * #d;\nfunction f2(d[m]) = 500 [N/m] * #d;\n"
            "force S = forcePointLine2(C, rail, V1, f1, V2, f2, list());\n"
            "sensor x = bodyDisplacement(base, O, ex, slider, C);\nsensor y = bodyDisplacement(base, O, ey, slider, "
            "C);\n"
            "sensor z = bodyDisplacement(base, O, ez, slider, C);\n"
            "set ground = base;\ncommand run = constRK4(1 [s], 0.0001 [s]);\n";
        ASSERT_TRUE(Run(text, {"x", "y", "z"})) << LastCode().first << "," << LastCode().second << Messages();
        ASSERT_GT(frames.times.size(), 1000u);
        for (std::size_t f = 0; f < frames.times.size(); f += 50) {
            const double t = frames.times[f];
            SCOPED_TRACE(t);
            EXPECT_NEAR(frames.values[f][0], 1.5, 1e-9);
            EXPECT_NEAR(frames.values[f][1], 0.03 * std::cos(10 * t), 1e-7);
            EXPECT_NEAR(frames.values[f][2], 0.02 * std::cos(std::sqrt(250.0) * t), 1e-7);
        }
    }
}

// The torsional mode of a shaft spring behind the gears: a (0.01 kg m²) drives b (0.05 kg m²) through a reduction
// of ratio K = ±3, and b carries a flywheel c (0.4 kg m²) coaxial with it on a torsion spring of 10 N m/rad. The
// gear side is one inertia J_b + K² J_a on the spring's end, so the train swings at ω² = k (1/(J_b + K² J_a) + 1/J_c)
// besides turning as a whole.
class DriveModes : public DriveTrains {
protected:
    void SetUp() override
    {
        DriveTrains::SetUp();
        fs::create_directories(tmp.path() / "project");
        project = (tmp.path() / "project" / "model.mlr").string();
        std::FILE* f = std::fopen(project.c_str(), "w");
        if (f)
            std::fclose(f);
        Project() = project;
        SetActiveProjectFileSource(+[] { return Project(); });
    }
    void TearDown() override
    {
        SetActiveProjectFileSource(nullptr);
        DriveTrains::TearDown();
    }
    static std::string& Project()
    {
        static std::string file;
        return file;
    }
    mekvora::test::TempDir tmp;
    std::string project;
};

TEST_F(DriveModes, ASpringBehindTheGearsSwingsWithTheGearSideReflectedToIt)
{
    for (const double K : {3.0, -3.0}) {
        SCOPED_TRACE(K);
        const std::string text = Ground(kAtP + kEz, "O, P, ez") + Tensor("ta", "0.01") + Tensor("tb", "0.05") +
                                 Tensor("tc", "0.4") + Shaft("a", "O", "1", "ta") + Shaft("b", "P", "1", "tb") +
                                 Shaft("c", "P", "1", "tc") +
                                 "joint ja = rotational(base, a, O, ez);\njoint jb = rotational(base, b, P, ez);\n"
                                 "joint jc = rotational(base, c, P, ez);\n"
                                 "joint g = reduction(base, a, b, O, ez, P, ez, " +
                                 Num(K) +
                                 ");\n"
                                 "force shaft = springRotary(b, P, ez, c, P, 10 [N m/rad]);\n"
                                 "set ground = base;\ncommand modes = normalModes();\n";
        Fresh();
        ASSERT_EQ(Read(text), 0) << Messages();
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        ASSERT_NE(modes, nullptr);
        ASSERT_TRUE(store->FixModel()) << Messages();
        ASSERT_TRUE(modes->Verify());
        ASSERT_TRUE(modes->Execute()) << Messages();
        const double w2 = 10 * (1 / (0.05 + K * K * 0.01) + 1 / 0.4);
        std::vector<double> found = modes->undampedFrequencies;
        std::sort(found.begin(), found.end());
        ASSERT_FALSE(found.empty());
        EXPECT_NEAR(found.back(), std::sqrt(w2) / (2 * std::numbers::pi), 1e-7);
        for (std::size_t i = 0; i + 1 < found.size(); ++i)
            EXPECT_NEAR(found[i], 0, 1e-6) << i;
        store->ReleaseModel();
    }
}

}  // namespace

namespace {

// The planetary set above with the ring held (the ground's own teeth) and the sun on a torsion spring of
// 10 N m/rad: the carrier turns at ω_s / 3 and the planet at −ω_s, so the set swings as one shaft of J_s +
// (J_c + m_p R_c²) / 9 + J_p about the sun's axis, J_c the carrier's 0.01 kg m² plus its 1 kg at 0.075 m, the
// planet 0.5 kg at R_c = 0.15 m with 0.002 kg m² of its own: ω² = k / J.
// The planetary set with the ring held: sun, carrier "arm" and planet of the test above on their hinges ("js",
// "jc", "jp") with the ground's teeth as the ring, and the sun on a torsion spring of 10 N m/rad.
const std::string kFixedRingPlanetary = Planetary(false) +
                                        "force hold = springRotary(base, O, ez, sun, O, 10 [N m/rad]);\n"
                                        "set ground = base;\n";

// The same set without the spring, its carrier driven at 1 rad/s and the sun's mesh switched off until an event at
// 1 s switches it on: the sun stands while the planet rolls round the ring, then engages where the teeth stand and
// turns at 3 ω_c from there, γ_s = 3 (t − 1), the carrier-borne planet's spin against the carrier staying −R_r / R_p =
// −4 times the carrier's turn throughout (it rolls on the ring).
TEST_F(DriveTrains, ASunMeshSwitchedOnWhileThePlanetRollsEngagesWhereTheTeethStand)
{
    std::string text = kFixedRingPlanetary;
    text.replace(text.find("force hold = springRotary(base, O, ez, sun, O, 10 [N m/rad]);\n"),
                 std::string("force hold = springRotary(base, O, ez, sun, O, 10 [N m/rad]);\n").size(), "");
    text.replace(text.find("joint sunMesh = wheelGear(sun, O, ez, planet, PB, mz, half);"),
                 std::string("joint sunMesh = wheelGear(sun, O, ez, planet, PB, mz, half);").size(),
                 "joint sunMesh = wheelGear(sun, O, ez, planet, PB, mz, half, work = off:);");
    text += "function turn(t[s]) = 1 [rad/s] * #t;\nmotion drive = ideal2(turn, jc.gamma, time);\n"
            "reform engage = jointsOn(list(sunMesh));\nevent at = reformsBySensor(list(engage), time, 1 [s]);\n"
            "sensor gs = js.gamma;\nsensor gc = jc.gamma;\nsensor gp = jp.gamma;\n"
            "sensor ws = rotVelocity(base, ez, sun);\n"
            "command run = constRK4(3 [s], 0.001 [s]);\n";
    for (const char* method : {"constRK4(3 [s], 0.001 [s])", "constGear(3 [s], 0.001 [s], 2)"}) {
        SCOPED_TRACE(method);
        Fresh();
        std::string model = text;
        model.replace(model.find("constRK4(3 [s], 0.001 [s])"), std::string("constRK4(3 [s], 0.001 [s])").size(),
                      method);
        ASSERT_TRUE(Run(model, {"gs", "gc", "gp", "ws"})) << LastCode().first << "," << LastCode().second << Messages();
        ASSERT_GT(frames.times.size(), 2000u);
        EXPECT_NEAR(frames.times.back(), 3, 1e-9);
        for (std::size_t f = 0; f < frames.times.size(); f += 50) {
            const double t = frames.times[f];
            SCOPED_TRACE(t);
            if (std::abs(t - 1) < 2e-3)
                continue;
            EXPECT_NEAR(frames.values[f][1], t, 1e-7);
            EXPECT_NEAR(frames.values[f][2], -4 * t, 1e-6);
            EXPECT_NEAR(frames.values[f][0], t < 1 ? 0 : 3 * (t - 1), 1e-6);
            EXPECT_NEAR(frames.values[f][3], t < 1 ? 0 : 3, 1e-6);
        }
    }
}

TEST_F(DriveModes, APlanetarySetOnASpringSwingsWithItsInertiasReducedToTheSun)
{
    const std::string text = kFixedRingPlanetary + "command modes = normalModes();\n";
    ASSERT_EQ(Read(text), 0) << Messages();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(store->FixModel()) << Messages();
    ASSERT_TRUE(modes->Verify());
    ASSERT_TRUE(modes->Execute()) << Messages();
    const double J = 0.01 + (0.01 + 1 * 0.075 * 0.075 + 0.5 * 0.15 * 0.15) / 9 + 0.002;
    ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
    EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(10 / J) / (2 * std::numbers::pi), 1e-7);
    store->ReleaseModel();
}

// The differential above with its first output welded and the second on its spring: one mode, the spring against
// d with the input reflected to it through the ratio K / 2 that is left, J = J_d + J_a (K / 2)² = 0.44 kg m².
TEST_F(DriveModes, ADifferentialWithAnOutputWeldedSwingsOnTheOther)
{
    const std::string text = Ground(kAtP + kEz, "O, P, ez") + Tensor("ta", "0.01") + Tensor("tb", "0.05") +
                             Tensor("td", "0.4") + Shaft("a", "O", "1", "ta") + Shaft("b", "P", "1", "tb") +
                             Shaft("d", "P", "1", "td") +
                             "joint jb = rotational(base, b, P, ez, freeze = freeze:);\n"
                             "joint g = differential(base, a, b, d, O, ez, P, ez, 4);\n"
                             "force hd = springRotary(base, P, ez, d, P, 20 [N m/rad]);\n"
                             "set ground = base;\ncommand modes = normalModes();\n";
    ASSERT_EQ(Read(text), 0) << Messages();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(store->FixModel()) << Messages();
    ASSERT_TRUE(modes->Verify());
    ASSERT_TRUE(modes->Execute()) << Messages();
    ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
    EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(20 / 0.44) / (2 * std::numbers::pi), 1e-7);
    store->ReleaseModel();
}

// The same set holding a load M on the carrier: by virtual work −k γ_s δγ_s + M δγ_c = 0 with γ_c = γ_s / 3, the spring
// holds the sun at γ_s = M / (3 k), the carrier at γ_s / 3 and the planet turned back by −γ_s; 45 N m turns the sun
// 1.5 rad, beyond the eighth of a turn the gears follow from one pose to the next.
TEST_F(DriveTrains, APlanetarySetHoldsACarrierLoadAtAThirdOfTheSunsTorque)
{
    for (const double M : {3.0, 45.0}) {
        SCOPED_TRACE(M);
        Fresh();
        const std::vector<double> rest = Statics(kFixedRingPlanetary + "force load = moment(arm, O, ez, " + Num(M) +
                                                     " [N m], list());\nsensor gs = js.gamma;\nsensor gc = jc.gamma;\n"
                                                     "sensor wp = jp.gamma;\n",
                                                 {"gs", "gc", "wp"});
        ASSERT_EQ(rest.size(), 3u) << Messages();
        const double gs = M / 30;
        EXPECT_NEAR(rest[0], gs, 1e-8);
        EXPECT_NEAR(rest[1], gs / 3, 1e-8);
        // The planet's turn on the carrier: −γ_s absolute, −γ_s − γ_c against the carrier.
        EXPECT_NEAR(rest[2], -gs - gs / 3, 1e-8);
    }
}

}  // namespace
