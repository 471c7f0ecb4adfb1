// A cantilever made of N bodies joined by beam elements, solved and vibrated as a user does it from model
// text: its tip deflections under small loads against the closed forms of a clamped Timoshenko beam (each
// element's end stiffness is exact for end loads, so every N gives them), the elastica of a large tip load
// and the first bending frequencies against Euler-Bernoulli as N grows. The discrete chain's own values
// come from the hand scripts in hand/ (chain_elastica.py, chain_modes.py), which solve the same chain of
// element stiffnesses without the program.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "model/commands/dmsCommand.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"

namespace {

// 1 m long, 0.01 m square section, steel: E = 2.1e11 Pa, ν = 0.3, 7850 kg/m³, shear ratios 1.1.
constexpr double kE = 2.1e11, kA = 1e-4, kI = 1e-8 / 12, kLength = 1, kLinearMass = 7850 * kA;
const double kG = kE / 2.6;

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string Point(const std::string& name, double x, double y, double z)
{
    return "point " + name + " = point(" + Number(x) + " [m], " + Number(y) + " [m], " + Number(z) + " [m]);\n";
}

// The ground "b0" and the bodies b1 … bN at x = i L / N, the beam "Bi" from b(i-1) to bi on a square outline
// in the plane of its first end. Body i has the mass of its length of beam (the tip half of it) and,
// about the bending axes, that mass times h² / 12; about the axis the mass times the section's polar
// radius² (a² / 6). Sensors: the tip's displacements "x", "y", "z" along the ground's axes and its turn "turn"
// about x (from a point 1 m off along y, small turns). `extra` follows the model.
std::string Chain(int n, const std::string& extra)
{
    const double h = kLength / n;
    std::string text = "body b0 = body();\n" + Point("P0", 0, 0, 0) +
                       "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n";
    std::string owned = "P0, ex, ey, ez";
    for (int i = 0; i <= n; ++i) {
        const std::string s = std::to_string(i);
        if (i > 0) {
            const double mass = kLinearMass * h / (i == n ? 2 : 1);
            text += "body b" + s + " = body();\n" + Point("P" + s, i * h, 0, 0) + "node c" + s + " = node(P" + s +
                    ", 0 [rad], 0 [rad], 0 [rad]);\n" + "tensor T" + s + " = mainTensor(" + Number(mass * 1e-4 / 6) +
                    " [kg m2], " + Number(mass * h * h / 12) + " [kg m2], " + Number(mass * h * h / 12) +
                    " [kg m2]);\n" + "MIP m" + s + " = massNode(c" + s + ", " + Number(mass) + " [kg], T" + s + ");\n";
            owned = "P" + s + ", c" + s + ", m" + s;
        }
        if (i < n) {
            const double x = i * h;
            text += Point("Q" + s + "a", x, -0.005, -0.005) + Point("Q" + s + "b", x, 0.005, -0.005) +
                    Point("Q" + s + "c", x, 0.005, 0.005) + Point("Q" + s + "d", x, -0.005, 0.005) + "list S" + s +
                    " = list(Q" + s + "a, Q" + s + "b, Q" + s + "c, Q" + s + "d, Q" + s + "a);\nline L" + s +
                    " = polyLine(S" + s + ");\n";
            owned += ", Q" + s + "a, Q" + s + "b, Q" + s + "c, Q" + s + "d";
        } else {
            text += Point("R", kLength, 1, 0);
            owned += ", R";
        }
        text += "body b" + s + " < (" + owned + ");\n";
    }
    for (int i = 1; i <= n; ++i) {
        const std::string s = std::to_string(i), p = std::to_string(i - 1);
        text += "force B" + s + " = beam(b" + p + ", P" + p + ", b" + s + ", P" + s + ", L" + p +
                ", 2.1e11 [N/m2], 0.3);\n";
    }
    const std::string tip = "b" + std::to_string(n) + ", P" + std::to_string(n);
    text += "sensor x = bodyDisplacement(b0, P0, ex, " + tip + ");\n" + "sensor y = bodyDisplacement(b0, P0, ey, " +
            tip + ");\n" + "sensor z = bodyDisplacement(b0, P0, ez, " + tip + ");\n" +
            "sensor rz = bodyDisplacement(b0, P0, ez, b" + std::to_string(n) +
            ", R);\nsensor turn = rz - z;\nset ground = b0;\n" + extra;
    return text;
}

// A load of fixed direction on the tip: a force along `axis` or a moment about it.
std::string TipLoad(int n, const char* kind, const char* axis, double value)
{
    const bool force = std::string(kind) == "force";
    return std::string("scalar W = ") + Number(value) + (force ? " [N];\n" : " [N m];\n") + "force F = " + kind + "(b" +
           std::to_string(n) + ", P" + std::to_string(n) + ", " + axis + ", W, list(), fixing = unlock:);\n";
}

class BeamChain : public sensorrun::SensorRunTest {
protected:
    // The undamped frequencies of "modes", ascending.
    std::vector<double> Frequencies(const std::string& text)
    {
        std::vector<double> found;
        EXPECT_EQ(Read(text), 0) << Messages();
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        if (!modes)
            return found;
        EXPECT_TRUE(store->FixModel()) << Messages();
        EXPECT_TRUE(modes->Execute()) << Messages();
        found = modes->undampedFrequencies;
        std::sort(found.begin(), found.end());
        if (store->IsFixed())
            store->ReleaseModel();
        return found;
    }
};

}  // namespace

// Small tip loads on chains of 1, 2 and 5 elements: 0.01 N across deflects the tip by P L³ / (3 E I) + 1.1 P L /
// (G A) (Timoshenko's shear term), 100 N along the axis stretches it by P L / (E A) and 0.1 N m about the axis
// twists it by T L / (G J) with J = 2 I for the square (the element's J = 4 Iu It / (Iu + It)). The element's
// end stiffness is exact for end loads, so the chain gives these at every N.
TEST_F(BeamChain, SmallTipLoadsDeflectItAsAClampedTimoshenkoBeamAtEveryN)
{
    const double bend = kLength * kLength * kLength / (3 * kE * kI) + 1.1 * kLength / (kG * kA);
    struct Case {
        const char* kind;
        const char* axis;
        double load;
        int sensor;  // x, y, z, turn
        double expected;
    };
    const Case cases[] = {
        {"force", "ey", 0.01, 1, 0.01 * bend},
        {"force", "ez", -0.01, 2, -0.01 * bend},
        {"force", "ex", 100, 0, 100 * kLength / (kE * kA)},
        {"moment", "ex", 0.1, 3, 0.1 * kLength / (kG * 2 * kI)},
    };
    for (const int n : {1, 2, 5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(n) + " " + c.kind + " " + c.axis);
            const auto v = Statics(Chain(n, TipLoad(n, c.kind, c.axis, c.load)), {"x", "y", "z", "turn"});
            ASSERT_EQ(v.size(), 4u) << Messages();
            const double design[] = {kLength, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                if (k == c.sensor)
                    EXPECT_NEAR(v[k] - design[k], c.expected, 1e-5 * std::abs(c.expected)) << k;
                else
                    EXPECT_NEAR(v[k] - design[k], 0, 1e-9) << k;
            }
            Fresh();
        }
    }
}

// The elastica: a tip load of fixed direction with P L² / (E I) = 1 bends the tip 0.30172 L down and 0.05643 L
// back (shooting on θ'' = -α cos θ, hand/elastica.py). The chain of N elements is the discrete elastica of its
// rigid bodies and straight elements; hand/chain_elastica.py solves that chain's equilibrium by Newton's method.
TEST_F(BeamChain, LargeTipLoadBendsItToTheElasticaAsNGrows)
{
    const double load = kE * kI / (kLength * kLength);
    struct Case {
        int n;
        double y, dx;  // the discrete chain's tip deflection and shortening
    };
    const Case cases[] = {
        {1, -0.333357166668, 0},
        {4, -0.303456837553, -0.0537237025003},
        {16, -0.301858456935, -0.0562837191032},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const auto v = Statics(Chain(c.n, TipLoad(c.n, "force", "ey", -load)), {"x", "y"});
        ASSERT_EQ(v.size(), 2u) << Messages();
        EXPECT_NEAR(v[1], c.y, 1e-7);
        EXPECT_NEAR(v[0] - kLength, c.dx, 1e-7);
        Fresh();
    }
    // The elastica itself is met to 0.05 % at N = 16.
    EXPECT_NEAR(cases[2].y, -0.3017208, 0.0005 * 0.3017208);
}

// The first two bending frequencies 1.8751² and 4.6941² · √(E I / (m L⁴)) / 2π (8.3552 and 52.361 Hz). The
// chain of lumped bodies approaches them from below at second order in 1/N; hand/chain_modes.py gives the
// chain's own frequencies. The section is square, so each comes twice, once in each bending plane. The modes
// take the beams' stiffness from one-sided differences of their forces (steps of 1e-5 m and rad), which leaves
// the chain's frequencies up to 1.3e-4 below its own at N = 16 (1e-7 with steps of 1e-7): they are held to 2e-4.
TEST_F(BeamChain, FirstBendingFrequenciesApproachEulerBernoulliAsNGrows)
{
    const double scale = std::sqrt(kE * kI / (kLinearMass * std::pow(kLength, 4))) / (2 * std::numbers::pi);
    const double euler[] = {1.8751040687 * 1.8751040687 * scale, 4.6940911330 * 4.6940911330 * scale};
    struct Case {
        int n;
        double first, second;  // Hz
    };
    const Case cases[] = {
        {4, 8.02942176504, 44.7412972064},
        {8, 8.27052401253, 50.0772150607},
        {16, 8.3334739033, 51.7483042227},
    };
    double lastError = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const auto f = Frequencies(Chain(c.n, "command modes = normalModes();\n"));
        ASSERT_GE(f.size(), 4u) << Messages();
        EXPECT_NEAR(f[0], c.first, 2e-4 * c.first);
        EXPECT_NEAR(f[1], c.first, 2e-4 * c.first);
        EXPECT_NEAR(f[2], c.second, 2e-4 * c.second);
        EXPECT_NEAR(f[3], c.second, 2e-4 * c.second);
        const double error = std::abs(f[0] / euler[0] - 1);
        EXPECT_LT(error, lastError / 3.5);
        lastError = error;
        Fresh();
    }
    EXPECT_LT(lastError, 3e-3);
}

// A hub turned about x from rest at 20 rad/s² (γ = 10 t², past two turns in 1.2 s) spins a 0.01 kg m² body
// through a 0.5 m beam along the axis. The body lags by the twist φ of J φ'' + k φ = -J a, k = G J_t / L =
// 269.23 N m/rad: φ = -(J a / k) (1 - cos ω t), ω = √(k / J); with damp = 1e-4 s (c = k · 1e-4) the damped
// step response. The twist is read from a point of the body 1 m off the axis, along the hub's z: sin φ.
TEST_F(BeamChain, BodyTurnedThroughTurnsByABeamLagsByItsTorsion)
{
    const double k = kG * 2 * kI / 0.5, J = 0.01, a = 20, w = std::sqrt(k / J);
    for (const double damp : {0.0, 1e-4}) {
        SCOPED_TRACE(damp);
        const std::string text = "body hub = body();\nbody base = body();\nbody spun = body();\n" +
                                 Point("O", 0, 0, 0) +
                                 "vector ex = vector(1, 0, 0);\nvector ez = vector(0, 0, 1);\nbody base < (O, ex);\n" +
                                 Point("Q1", 0, -0.005, -0.005) + Point("Q2", 0, 0.005, -0.005) +
                                 Point("Q3", 0, 0.005, 0.005) + Point("Q4", 0, -0.005, 0.005) +
                                 "list SQ = list(Q1, Q2, Q3, Q4, Q1);\nline L = polyLine(SQ);\n" + Point("H", 0, 0, 0) +
                                 "tensor t = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\n"
                                 "node nh = node(H, 0 [rad], 0 [rad], 0 [rad]);\nMIP mh = massNode(nh, 1 [kg], t);\n"
                                 "body hub < (H, ez, Q1, Q2, Q3, Q4, nh, mh);\n" +
                                 Point("E", 0.5, 0, 0) + Point("R", 0.5, 1, 0) +
                                 "node n = node(E, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "MIP m = massNode(n, 1 [kg], t);\nbody spun < (E, R, n, m);\n"
                                 "joint pin = rotational(base, hub, O, ex);\n"
                                 "function turn(t[s]) = 10 [rad/s2] * #t * #t;\n"
                                 "motion drive = ideal2(turn, pin.gamma, time);\n"
                                 "force B = beam(hub, H, spun, E, L, 2.1e11 [N/m2], 0.3" +
                                 (damp > 0 ? ", damp = 1e-4 [s]);\n" : ");\n") +
                                 "sensor lag = bodyDisplacement(hub, H, ez, spun, R);\n"
                                 "sensor g = pin.gamma;\n"
                                 "set ground = base;\n"
                                 "command run = constRK4(1.2 [s], 0.0001 [s]);\n";
        ASSERT_TRUE(Run(text, {"lag", "g"})) << Messages();
        ASSERT_EQ(frames.times.size(), 12001u);
        const double zeta = damp * k / (2 * std::sqrt(k * J)), wd = w * std::sqrt(1 - zeta * zeta);
        for (std::size_t i = 0; i < frames.times.size(); i += 50) {
            const double t = frames.times[i], decay = std::exp(-zeta * w * t);
            const double phi = -(J * a / k) * (1 - decay * (std::cos(wd * t) + zeta * w / wd * std::sin(wd * t)));
            EXPECT_NEAR(frames.values[i][0], std::sin(phi), 1e-3 * J * a / k) << t;
        }
        EXPECT_NEAR(frames.values.back()[1], 14.4, 1e-9);
        Fresh();
    }
}
