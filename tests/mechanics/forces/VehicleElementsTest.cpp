// Elements a vehicle engineer checks by hand, solved and run from model text: an anti-roll bar between two
// wheels on vertical guides against the torsion of its bar and the bending of its arms, and a disc on a hinge
// held by rotary springs at large angles (a linear spring with its preloads and damping, a tabulated
// characteristic), with the elements' own moment read by their sensors.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"

namespace {

// A bar along y from S2 = (0, 0.5, 0) to S3 = (0, -0.5, 0) held by the ground, the arm to the wheel w1 at
// S1 = (0.3, 0.5, 0) and its mirror image to the wheel w4 at (0.3, -0.5, 0); each wheel (1 kg) on a guide along
// z and a spring of 1e4 N/m to the ground 0.5 m below it. Bar and arms: d = 0.02 m, E = 2.1e11 Pa, ν = 0.3.
// `loads` follow; sensors: the wheels' heights z1, z4 and the bar's vertical force on w1, F1.
std::string AntiRollBar(const std::string& loads)
{
    std::string text = "body base = body();\n"
                       "vector ez = vector(0, 0, 1);\n"
                       "point S2 = point(0 [m], 0.5 [m], 0 [m]);\n"
                       "point S3 = point(0 [m], -0.5 [m], 0 [m]);\n"
                       "point A1 = point(0.3 [m], 0.5 [m], -0.5 [m]);\n"
                       "point A4 = point(0.3 [m], -0.5 [m], -0.5 [m]);\n"
                       "body base < (ez, S2, S3, A1, A4);\n";
    for (const char* w : {"1", "4"}) {
        const std::string s = w, y = s == "1" ? "0.5" : "-0.5";
        text += "body w" + s + " = body();\npoint S" + s + " = point(0.3 [m], " + y + " [m], 0 [m]);\nnode n" + s +
                " = node(S" + s + ", 0 [rad], 0 [rad], 0 [rad]);\ntensor t" + s +
                " = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\nMIP m" + s + " = massNode(n" + s +
                ", 1 [kg], t" + s + ");\nbody w" + s + " < (S" + s + ", n" + s + ", m" + s + ");\njoint g" + s +
                " = translational(base, w" + s + ", S" + s + ", ez);\nforce K" + s + " = spring(base, A" + s + ", w" +
                s + ", S" + s + ", 1e4 [N/m], s0 = 0.5 [m]);\nsensor z" + s + " = g" + s + ".s;\n";
    }
    return text +
           "force S = stabilizer(w1, S1, base, S2, base, S3, w4, 0.02 [m], 2.1e11 [N/m2], 0.3);\n"
           "sensor F1 = projectionF(S, w1, ez, fixingVector = unlockVector:);\n" +
           loads + "set ground = base;\n";
}

std::string WheelLoad(const char* wheel, double newtons)
{
    const std::string w = wheel;
    return "scalar P" + w + " = " + std::to_string(newtons) + " [N];\nforce L" + w + " = force(w" + w + ", S" + w +
           ", ez, P" + w + ", list(), fixing = unlock:);\n";
}

}  // namespace

// The bar's twist θ = (z4 - z1) / a between the arms (a = 0.3 m, perpendicular to the bar) meets the torsion of
// the bar, H / (G J), and the bending of the two arms as cantilevers, 2 a³ / (3 E I a²): k = 1 / (H / (G J) +
// 2 a / (3 E I)) = 1099.557 N m/rad, and each wheel feels k / a² = 12217.3 N/m of the other's travel (G J / (H a²)
// = 13962.6 N/m for the bar alone). 1 N up on one wheel and 1 N down on the other lift and lower them by
// 1 / (1e4 + 2 k / a²); 1 N up on both lifts both by 1e-4 m with no force from the bar.
class AntiRollBarStatics : public sensorrun::SensorRunTest {};

TEST_F(AntiRollBarStatics, RollIsResistedByTheBarsTwistAndBounceIsFree)
{
    const double E = 2.1e11, G = E / 2.6, d = 0.02, a = 0.3, H = 1;
    const double J = std::numbers::pi * std::pow(d, 4) / 32, I = J / 2;
    const double k = 1 / (H / (G * J) + 2 * a / (3 * E * I));
    EXPECT_NEAR(k, 1099.557, 1e-3);
    const double perWheel = k / (a * a);
    const double roll = 1 / (1e4 + 2 * perWheel);
    struct Case {
        const char* name;
        double p1, p4;
        double z1, z4, f1;
    };
    const Case cases[] = {
        {"roll", 1, -1, roll, -roll, -perWheel * 2 * roll},
        {"bounce", 1, 1, 1e-4, 1e-4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = Statics(AntiRollBar(WheelLoad("1", c.p1) + WheelLoad("4", c.p4)), {"z1", "z4", "F1"});
        ASSERT_EQ(v.size(), 3u) << Messages();
        // The arms turn by some 1e-4 rad: the small-twist hand values hold to a few 1e-8 of them.
        EXPECT_NEAR(v[0], c.z1, 1e-6 * std::abs(c.z1));
        EXPECT_NEAR(v[1], c.z4, 1e-6 * std::abs(c.z4));
        EXPECT_NEAR(v[2], c.f1, 1e-6 * std::abs(c.f1) + 1e-9);
        Fresh();
    }
}

namespace {

// A disc of 0.1 kg m² about z on a hinge about z at the ground's C, the spring or characteristic `element`
// ("S", from the ground to the disc about ez) and `extra` after it; sensors: the hinge's angle "g" and the
// element's moment on the disc about z, "M".
std::string Disc(const std::string& element, const std::string& extra)
{
    return "body base = body();\n"
           "body disc = body();\n"
           "point C = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ez = vector(0, 0, 1);\n"
           "body base < (C, ez);\n"
           "point D = point(0 [m], 0 [m], 0 [m]);\n"
           "node n = node(D, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor t = mainTensor(0.05 [kg m2], 0.05 [kg m2], 0.1 [kg m2]);\n"
           "MIP m = massNode(n, 1 [kg], t);\n"
           "body disc < (D, n, m);\n"
           "joint hinge = rotational(base, disc, C, ez);\n"
           "force S = " +
           element +
           ";\n"
           "sensor g = hinge.gamma;\n"
           "sensor M = projectionM(S, disc, D, ez, fixing = unlock:);\n" +
           extra + "set ground = base;\n";
}

std::string DiscMoment(double value)
{
    return "scalar T = " + std::to_string(value) +
           " [N m];\nforce L = moment(disc, D, ez, T, list(), fixing = unlock:);\n";
}

class RotarySpringRuns : public sensorrun::SensorRunTest {};

}  // namespace

// 10 N m/rad on the disc (ω = 10 rad/s) under a step moment T from rest: γ = (T / k) (1 - cos 10 t), the
// spring's moment -k γ. T = 11.5 N m swings it to 2.3 rad (132 degrees); with damp = 0.02 s (c = k · 0.02 =
// 0.2 N m s, ζ = c / (2 √(k J)) = 0.1) it is the damped step response, the moment -k γ - c γ̇.
TEST_F(RotarySpringRuns, LinearSpringSwingsToLargeAnglesAsItsOscillator)
{
    const double k = 10, w = 10, T = 11.5;
    for (const double zeta : {0.0, 0.1}) {
        SCOPED_TRACE(zeta);
        const std::string spring =
            std::string("springRotary(base, C, ez, disc, D, 10 [N m/rad]") + (zeta > 0 ? ", damp = 0.02 [s])" : ")");
        ASSERT_TRUE(Run(Disc(spring, DiscMoment(T) + "command run = constRK4(0.7 [s], 0.0001 [s]);\n"), {"g", "M"}))
            << Messages();
        ASSERT_EQ(frames.times.size(), 7001u);
        const double wd = w * std::sqrt(1 - zeta * zeta), s = zeta / std::sqrt(1 - zeta * zeta);
        double largest = 0;
        for (std::size_t i = 0; i < frames.times.size(); i += 100) {
            const double t = frames.times[i], decay = std::exp(-zeta * w * t);
            const double g = T / k * (1 - decay * (std::cos(wd * t) + s * std::sin(wd * t)));
            const double rate = T / k * decay * (w * w / wd) * std::sin(wd * t);
            EXPECT_NEAR(frames.values[i][0], g, 1e-7) << t;
            EXPECT_NEAR(frames.values[i][1], -k * g - 2 * zeta * std::sqrt(k * 0.1) * rate, 1e-6) << t;
            largest = std::max(largest, frames.values[i][0]);
        }
        if (zeta == 0)
            EXPECT_GT(largest, 2.29);
        Fresh();
    }
}

// T = 20 N m would swing it to 4 rad: the spring refuses a twist past 135 degrees (reached at
// t = acos(1 - 2.3562 k / T) / 10 = 0.1750 s) and the run stops with its message, after frames that follow the
// oscillator up to there.
TEST_F(RotarySpringRuns, TwistPastItsLimitStopsTheRunWithItsMessage)
{
    const std::string text = Disc("springRotary(base, C, ez, disc, D, 10 [N m/rad])",
                                  DiscMoment(20) + "command run = constRK4(0.7 [s], 0.0001 [s]);\n");
    EXPECT_FALSE(Run(text, {"g", "M"}));
    EXPECT_NE(Messages().find("угол закрутки превысил 135 градусов"), std::string::npos) << Messages();
    ASSERT_FALSE(frames.times.empty());
    EXPECT_NEAR(frames.times.back(), std::acos(1 - 2.356194490192345 * 10 / 20) / 10, 2e-4);
    for (std::size_t i = 0; i < frames.times.size(); i += 100)
        EXPECT_NEAR(frames.values[i][0], 2 * (1 - std::cos(10 * frames.times[i])), 1e-7);
}

// The disc left to rest: fi01 = 0.5 rad turns it to +0.5 rad, M01 = 2 N m (φ0 = -M01 / k) to -0.2 rad. A
// tabulated characteristic through (±1 rad, ±10 N m) and (±2 rad, ±40 N m) under ±15 N m rests where the table
// gives 15 N m, at ±(1 + 5 / 30) rad, its moment on the disc ∓15 N m.
TEST_F(RotarySpringRuns, PreloadsAndATabulatedCharacteristicRestWhereTheirLawGives)
{
    const std::string table = "function f = pieceLine(list((-2 [rad], -40 [N m]), (-1 [rad], -10 [N m]), (0 [rad], 0 "
                              "[N m]), (1 [rad], 10 [N m]), (2 [rad], 40 [N m])));\n";
    struct Case {
        std::string element, extra;
        double g, m;
    };
    const Case cases[] = {
        {"springRotary(base, C, ez, disc, D, 10 [N m/rad], fi01 = 0.5 [rad])", "", 0.5, 0},
        {"springRotary(base, C, ez, disc, D, 10 [N m/rad], M01 = 2 [N m])", "", -0.2, 0},
        {"springRotaryMoment(base, C, ez, disc, D, f)", DiscMoment(15), 1 + 5.0 / 30, -15},
        {"springRotaryMoment(base, C, ez, disc, D, f)", DiscMoment(-15), -1 - 5.0 / 30, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element + " " + c.extra);
        const auto v = Statics(table + Disc(c.element, c.extra), {"g", "M"});
        ASSERT_EQ(v.size(), 2u) << Messages();
        EXPECT_NEAR(v[0], c.g, 1e-9);
        EXPECT_NEAR(v[1], c.m, 1e-7);
        Fresh();
    }
}

// A block held to the ground by the six-component element at a node N at (0.3, 0.2, 0.1), turned 45 degrees about
// z (x_N = (1, 1, 0) / √2, y_N = (-1, 1, 0) / √2), the block's point C 0.2 m from the node along x and off the
// block's centre. The matrix couples x with the turn about y (500 N) and y with the turn about x (-300 N), on the
// diagonal 1e4, 2e4, 3e4 N/m and 100, 200, 300 N m/rad; Fx0 = 0.05 N and Mz0 = 0.002 N m preload it. Under 0.1 N
// along the global x at C the block rests where K x = W - W0 in the node's axes: W = (0.1, -0.1, 0) / √2 N, W0 =
// (0.05, 0, 0, 0, 0, 0.002); its displacement turned back to the global axes, the turn about z -0.002 / 300 rad,
// and the element's force on the block along x is -0.1 N.
TEST_F(RotarySpringRuns, SixComponentElementOnATurnedNodeRestsAtTheInverseOfItsMatrix)
{
    const std::string text =
        "body base = body();\n"
        "body block = body();\n"
        "point O = point(0 [m], 0 [m], 0 [m]);\n"
        "point PN = point(0.3 [m], 0.2 [m], 0.1 [m]);\n"
        "vector ex = vector(1, 0, 0);\n"
        "vector ey = vector(0, 1, 0);\n"
        "vector ez = vector(0, 0, 1);\n"
        "vector u = vector(1, 1, 0);\n"
        "vector v = vector(-1, 1, 0);\n"
        "node N = nodeXY(PN, u, v);\n"
        "body base < (O, PN, ex, ey, ez, u, v, N);\n"
        "point C = point(0.44142135623730951 [m], 0.34142135623730951 [m], 0.1 [m]);\n"
        "point G = point(0.6 [m], 0.5 [m], 0.1 [m]);\n"
        "point Rz = point(0.44142135623730951 [m], 0.34142135623730951 [m], 1.1 [m]);\n"
        "point Ry = point(0.44142135623730951 [m], 1.34142135623730951 [m], 0.1 [m]);\n"
        "node cm = node(G, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
        "MIP m = massNode(cm, 1 [kg], inertia);\n"
        "body block < (C, G, Rz, Ry, cm, m);\n"
        "stifness6x6 K = symmetric(1e4 [N/m], 0 [N/m], 0 [N/m], 0 [N], 500 [N], 0 [N], 2e4 [N/m], 0 [N/m], -300 [N], "
        "0 [N], 0 [N], 3e4 [N/m], 0 [N], 0 [N], 0 [N], 100 [N m], 0 [N m], 0 [N m], 200 [N m], 0 [N m], 300 [N m]);\n"
        "force E = general(base, N, block, C, K, Fx0 = 0.05 [N], Mz0 = 0.002 [N m]);\n"
        "scalar P = 0.1 [N];\n"
        "force F = force(block, C, ex, P, list(), fixing = unlock:);\n"
        "sensor x = bodyDisplacement(base, O, ex, block, C);\n"
        "sensor y = bodyDisplacement(base, O, ey, block, C);\n"
        "sensor z = bodyDisplacement(base, O, ez, block, C);\n"
        "sensor ryx = bodyDisplacement(base, O, ex, block, Ry);\n"
        "sensor az = x - ryx;\n"
        "sensor FE = projectionF(E, block, ex, fixingVector = unlockVector:);\n"
        "set ground = base;\n";
    const double s = std::sqrt(0.5);
    // The node's x and turn about y, its y and turn about x; z and the turn about z alone.
    const double wx = 0.1 * s - 0.05, wy = -0.1 * s;
    const double det15 = 1e4 * 200 - 500 * 500, det24 = 2e4 * 100 - 300 * 300;
    const double nx = 200 * wx / det15, ny = 100 * wy / det24;
    const Vector3 design{0.3 + 0.2 * s, 0.2 + 0.2 * s, 0.1};
    const auto v = Statics(text, {"x", "y", "z", "az", "FE"});
    ASSERT_EQ(v.size(), 5u) << Messages();
    EXPECT_NEAR(v[0] - design.x, s * nx - s * ny, 1e-4 * std::abs(s * nx - s * ny));
    EXPECT_NEAR(v[1] - design.y, s * nx + s * ny, 1e-4 * std::abs(s * nx + s * ny));
    EXPECT_NEAR(v[2] - design.z, 0, 1e-12);
    EXPECT_NEAR(v[3], -0.002 / 300, 1e-4 * 0.002 / 300);
    EXPECT_NEAR(v[4], -0.1, 1e-9);
}

// The two 1 kg wheels vibrate in bounce on their springs alone, ω² = 1e4 / 1, and in roll on the springs and the
// bar, ω² = 1e4 + 2 k / a² (k / a² = 12217.3 N/m from each wheel's travel against the other's).
TEST_F(AntiRollBarStatics, BounceAndRollFrequencies)
{
    const double E = 2.1e11, G = E / 2.6, d = 0.02, a = 0.3, H = 1;
    const double J = std::numbers::pi * std::pow(d, 4) / 32, I = J / 2;
    const double k = 1 / (H / (G * J) + 2 * a / (3 * E * I));
    ASSERT_EQ(Read(AntiRollBar("command modes = normalModes();\n")), 0) << Messages();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(store->FixModel()) << Messages();
    ASSERT_TRUE(modes->Execute()) << Messages();
    std::vector<double> f = modes->undampedFrequencies;
    std::sort(f.begin(), f.end());
    store->ReleaseModel();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_NEAR(f[0], std::sqrt(1e4) / (2 * std::numbers::pi), 1e-6 * f[0]);
    EXPECT_NEAR(f[1], std::sqrt(1e4 + 2 * k / (a * a)) / (2 * std::numbers::pi), 1e-6 * f[1]);
}
