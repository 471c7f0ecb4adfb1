// Elements a vehicle engineer checks by hand, solved and run from model text: an anti-roll bar between two
// wheels on vertical guides against the torsion of its bar and the bending of its arms, and a disc on a hinge
// held by rotary springs at large angles (a linear spring with its preloads and damping, a tabulated
// characteristic), with the elements' own moment read by their sensors.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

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
