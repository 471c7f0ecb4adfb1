// Force elements holding bodies at rest, solved by the static equilibrium command from model text and
// checked against hand computations: a six-component element with cross terms deflects by K⁻¹ W, in SI
// and in the other unit systems with its entries written as bare numbers, and through references to its
// matrix; springs of a tabulated characteristic rest where the table gives the weight; a rectangular beam bends and
// twists as a clamped Timoshenko beam about each of its axes; the natural frequencies of the held block are those of
// M⁻¹ K, and those of a cantilever beam on its tip's mass and inertia those of its 2x2 bending blocks; a block on a
// bushing settles under a step load as its damped oscillator.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "model/commands/dmsCommand.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/TempDir.h"

namespace {

// A number in a text that reads back as the same double.
std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

class ForceStatics : public sensorrun::SensorRunTest {
protected:
    std::string Written()
    {
        modeltext::InstallModelTextWriter();
        std::string text;
        EXPECT_TRUE(modeltext::WriteModelText(text, *root, false));
        return text;
    }

    // Reads the model text and executes its normal modes command "modes"; found: each mode's undamped frequency
    // and relative damping, by ascending frequency.
    void Modes(const std::string& text, std::vector<std::pair<double, double>>& found)
    {
        found.clear();
        ASSERT_EQ(Read(text), 0) << Messages();
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        ASSERT_NE(modes, nullptr);
        ASSERT_TRUE(store->FixModel()) << Messages();
        ASSERT_TRUE(modes->Execute()) << Messages();
        for (std::size_t i = 0; i < modes->undampedFrequencies.size(); ++i)
            found.emplace_back(modes->undampedFrequencies[i], modes->relativeDamping[i]);
        std::sort(found.begin(), found.end());
    }
};

// A free 1 kg block at the origin held to the ground by the element "G" of the stiffness matrix K at the
// ground's node N (axes along the global ones); the loads follow. Sensors: the block's displacement x, y,
// z and its turns ax, ay, az about the global axes, from the displacements of the block's points 1 m
// along y and z (small turns: the rotation vector's components).
std::string Block(const std::string& system, const std::string& matrix, const std::string& loads)
{
    return "set units = " + system +
           ";\n"
           "body base = body();\n"
           "body block = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
           "body base < (O, N, ex, ey, ez);\n"
           "point C = point(0 [m], 0 [m], 0 [m]);\n"
           "point Ry = point(0 [m], 1 [m], 0 [m]);\n"
           "point Rz = point(0 [m], 0 [m], 1 [m]);\n"
           "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
           "MIP m = massNode(cm, 1 [kg], inertia);\n"
           "body block < (C, cm, m, Ry, Rz);\n"
           "stifness6x6 K = " +
           matrix +
           ";\n"
           "force G = general(base, N, block, C, K);\n" +
           loads +
           "sensor x = bodyDisplacement(base, O, ex, block, C);\n"
           "sensor y = bodyDisplacement(base, O, ey, block, C);\n"
           "sensor z = bodyDisplacement(base, O, ez, block, C);\n"
           "sensor ryx = bodyDisplacement(base, O, ex, block, Ry);\n"
           "sensor ryz = bodyDisplacement(base, O, ez, block, Ry);\n"
           "sensor rzx = bodyDisplacement(base, O, ex, block, Rz);\n"
           "sensor ax = ryz - z;\n"
           "sensor ay = rzx - x;\n"
           "sensor az = x - ryx;\n"
           "set ground = base;\n";
}

// Loads on the block in newtons and newton metres along and about the global axes, written in the given
// force and moment units with the factors from SI.
std::string Loads(double fx, double fy, double fz, double mx, double my, double mz, const std::string& force,
                  const std::string& moment, double forceFactor, double momentFactor)
{
    std::string text;
    const char* axes[] = {"ex", "ey", "ez"};
    const double f[] = {fx, fy, fz}, m[] = {mx, my, mz};
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        text += "scalar f" + n + " = " + Number(f[i] * forceFactor) + " [" + force + "];\n" + "force F" + n +
                " = force(block, C, " + axes[i] + ", f" + n + ", list(), fixing = unlock:);\n";
        text += "scalar m" + n + " = " + Number(m[i] * momentFactor) + " [" + moment + "];\n" + "force M" + n +
                " = moment(block, C, " + axes[i] + ", m" + n + ", list(), fixing = unlock:);\n";
    }
    return text;
}

// The matrix: the translational diagonal 1e4, 2e4, 3e4 N/m, the rotational one 100, 200, 300 N m/rad
// and the couplings k15 = 500 N (x with the turn about y) and k24 = -300 N (y with the turn about x).
// Under Fx = 0.1 N, Fy = -0.2 N, Fz = 0.3 N, Mx = 0.005 N m, My = -0.002 N m, Mz = 0.001 N m the two
// coupled pairs solve by hand: [1e4 500; 500 200] (x, ay) = (0.1, -0.002), [2e4 -300; -300 100] (y, ax)
// = (-0.2, 0.005), and z = 0.3 / 3e4, az = 0.001 / 300.
const std::vector<double> kDeflection = {
    (200 * 0.1 - 500 * -0.002) / 1.75e6, (100 * -0.2 + 300 * 0.005) / 1.91e6, 1e-5,
    (2e4 * 0.005 + 300 * -0.2) / 1.91e6, (1e4 * -0.002 - 500 * 0.1) / 1.75e6, 0.001 / 300};
const std::vector<std::string> kNames = {"x", "y", "z", "ax", "ay", "az"};

void ExpectDeflection(const std::vector<double>& v, double tolerance)
{
    ASSERT_EQ(v.size(), kDeflection.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_NEAR(v[i], kDeflection[i], tolerance * std::abs(kDeflection[i])) << kNames[i];
}

}  // namespace

// The same matrix in SI with its units, and in CGS and MKGFS as bare numbers of the systems' units: the
// block rests at K⁻¹ W (the turns are a few 1e-5 rad, so the small-turn hand solution holds to a few 1e-4),
// and the model written back rests there again.
TEST_F(ForceStatics, CoupledStiffnessDeflectsByTheInverseOfItsMatrixInEveryUnitSystem)
{
    struct Case {
        const char* system;
        double perLength, force, moment;  // bare numbers of N/m, N and N m in the system's units
        const char* forceUnit;
        const char* momentUnit;
    };
    // CGS: 1 N/m = 1e3 din/cm, 1 N = 1e5 din, 1 N m = 1e7 din cm; MKGFS: kgf and kgf m.
    const Case cases[] = {
        {"SI", 1, 1, 1, "N", "N m"},
        {"CGS", 1e3, 1e5, 1e7, "din", "din cm"},
        {"MKGFS", 1 / 9.80665, 1 / 9.80665, 1 / 9.80665, "kgf", "kgf m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        const auto L = [&c](double v) { return Number(v * c.perLength); };
        const auto F = [&c](double v) { return Number(v * c.force); };
        const auto M = [&c](double v) { return Number(v * c.moment); };
        const std::string symmetric = "symmetric(" + L(1e4) + ", 0, 0, 0, " + F(500) + ", 0, " + L(2e4) + ", 0, " +
                                      F(-300) + ", 0, 0, " + L(3e4) + ", 0, 0, 0, " + M(100) + ", 0, 0, " + M(200) +
                                      ", 0, " + M(300) + ")";
        const std::string text =
            Block(c.system, symmetric,
                  Loads(0.1, -0.2, 0.3, 0.005, -0.002, 0.001, c.forceUnit, c.momentUnit, c.force, c.moment));
        const auto v = Statics(text, kNames);
        ASSERT_EQ(v.size(), kNames.size()) << Messages();
        ExpectDeflection(v, 3e-4);
        const std::string written = Written();
        Fresh();
        const auto again = Statics(written, kNames);
        ASSERT_EQ(again.size(), kNames.size()) << Messages() << written;
        for (std::size_t i = 0; i < v.size(); ++i)
            EXPECT_NEAR(again[i], v[i], 1e-9 * std::abs(v[i])) << kNames[i] << "\n" << written;
        Fresh();
    }
}

// "diagonal" in CGS as bare numbers: each direction takes its load over its own stiffness.
TEST_F(ForceStatics, DiagonalStiffnessOfBareNumbersIsReadInTheModelsUnits)
{
    const std::string text = Block("CGS", "diagonal(1e7, 2e7, 3e7, 1e9, 2e9, 3e9)",
                                   Loads(0.1, -0.2, 0.3, 0.005, -0.002, 0.001, "din", "din cm", 1e5, 1e7));
    const auto v = Statics(text, kNames);
    ASSERT_EQ(v.size(), kNames.size()) << Messages();
    const double expected[] = {0.1 / 1e4, -0.2 / 2e4, 0.3 / 3e4, 0.005 / 100, -0.002 / 200, 0.001 / 300};
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_NEAR(v[i], expected[i], 1e-4 * std::abs(expected[i])) << kNames[i];
}

// A stiffness matrix named through references ("stifness6x6 K2 = K;", and a reference to that one)
// holds the block as the matrix itself does, with and without a preload; before, the element took the
// reference for a matrix it could not solve with and refused itself with (19,42).
TEST_F(ForceStatics, AReferenceToAStiffnessMatrixActsAsTheMatrixItNames)
{
    const std::string symmetric =
        "symmetric(1e4 [N/m], 0 [N/m], 0 [N/m], 0 [N], 500 [N], 0 [N], 2e4 [N/m], 0 [N/m], "
        "-300 [N], 0 [N], 0 [N], 3e4 [N/m], 0 [N], 0 [N], 0 [N], 100 [N m], 0 [N m], 0 [N m], "
        "200 [N m], 0 [N m], 300 [N m]);\n"
        "stifness6x6 K2 = K;\n"
        "stifness6x6 K3 = K2";
    for (const char* keys : {"", ", Fx0 = 0.1 [N], Mz0 = 0.001 [N m]"}) {
        SCOPED_TRACE(keys);
        std::string text = Block("SI", symmetric, Loads(0.1, -0.2, 0.3, 0.005, -0.002, 0.001, "N", "N m", 1, 1));
        const std::string plain = "general(base, N, block, C, K)";
        text.replace(text.find(plain), plain.size(), std::string("general(base, N, block, C, K3") + keys + ")");
        const auto v = Statics(text, kNames);
        ASSERT_EQ(v.size(), kNames.size()) << Messages();
        if (*keys) {
            // The preload takes Fx and Mz at the start: the block stays where it was in x and about z.
            std::vector<double> expected = kDeflection;
            expected[0] = (-500 * -0.002) / 1.75e6;
            expected[4] = (1e4 * -0.002) / 1.75e6;
            expected[5] = 0;
            for (std::size_t i = 0; i < v.size(); ++i)
                EXPECT_NEAR(v[i], expected[i], 3e-4 * std::abs(expected[i]) + 1e-9) << kNames[i];
        } else {
            ExpectDeflection(v, 3e-4);
        }
        const std::string written = Written();
        EXPECT_NE(written.find("stifness6x6 K3 = K2;"), std::string::npos) << written;
        Fresh();
    }
}

// A 1 m cantilever of a 0.02 m by 0.01 m section (E = 2.1e11 Pa, ν = 0.3, shear ratios 1.1) from the
// ground to a 1 kg tip, its long side along y or along z: a 1 N tip load along y or z deflects it by
// P L³ / 3 E I + P L 1.1 / G A with the second moment about the other axis, and 0.1 N m about the beam's
// axis twists it by T L / G J with J = 4 Iy Iz / (Iy + Iz).
TEST_F(ForceStatics, RectangularBeamBendsAboutEachAxisWithItsOwnMomentAndTwistsByTLOverGJ)
{
    const double E = 2.1e11, G = E / 2.6, A = 2e-4, L = 1;
    const double stiff = 0.01 * 0.02 * 0.02 * 0.02 / 12, weak = 0.02 * 0.01 * 0.01 * 0.01 / 12;
    const auto tip = [&](double I) { return L * L * L / (3 * E * I) + 1.1 * L / (G * A); };
    const double twist = 0.1 * L / (G * 4 * stiff * weak / (stiff + weak));
    for (const bool longAlongY : {true, false}) {
        SCOPED_TRACE(longAlongY);
        const std::string hy = longAlongY ? "0.01" : "0.005", hz = longAlongY ? "0.005" : "0.01";
        const auto corner = [&](const char* name, const char* sy, const char* sz) {
            return std::string("point ") + name + " = point(0 [m], " + sy + hy + " [m], " + sz + hz + " [m]);\n";
        };
        const std::string beam = "body base = body();\n"
                                 "body tip = body();\n"
                                 "point P1 = point(0 [m], 0 [m], 0 [m]);\n"
                                 "point P2 = point(1 [m], 0 [m], 0 [m]);\n" +
                                 corner("Q1", "-", "-") + corner("Q2", "", "-") + corner("Q3", "", "") +
                                 corner("Q4", "-", "") +
                                 "list SQ = list(Q1, Q2, Q3, Q4, Q1);\n"
                                 "line L = polyLine(SQ);\n"
                                 "vector ex = vector(1, 0, 0);\n"
                                 "vector ey = vector(0, 1, 0);\n"
                                 "vector ez = vector(0, 0, 1);\n"
                                 "body base < (P1, Q1, Q2, Q3, Q4, ex, ey, ez);\n"
                                 "point R = point(1 [m], 1 [m], 0 [m]);\n"
                                 "node cm = node(P2, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                                 "MIP m = massNode(cm, 1 [kg], inertia);\n"
                                 "body tip < (P2, cm, m, R);\n"
                                 "force S = beam(base, P1, tip, P2, L, 2.1e11 [N/m2], 0.3);\n"
                                 "sensor y = bodyDisplacement(base, P1, ey, tip, P2);\n"
                                 "sensor z = bodyDisplacement(base, P1, ez, tip, P2);\n"
                                 "sensor rz = bodyDisplacement(base, P1, ez, tip, R);\n"
                                 "sensor turn = rz - z;\n"
                                 "set ground = base;\n";
        const std::vector<std::string> names = {"y", "z", "turn"};
        struct Load {
            const char* text;
            double y, z, turn;
        };
        const Load loads[] = {
            {"scalar P = 1 [N];\nforce F = force(tip, P2, ey, P, list(), fixing = unlock:);\n",
             tip(longAlongY ? stiff : weak), 0, 0},
            {"scalar P = 1 [N];\nforce F = force(tip, P2, ez, P, list(), fixing = unlock:);\n", 0,
             tip(longAlongY ? weak : stiff), 0},
            {"scalar T = 0.1 [N m];\nforce M = moment(tip, P2, ex, T, list(), fixing = unlock:);\n", 0, 0, twist},
        };
        for (const Load& load : loads) {
            SCOPED_TRACE(load.text);
            const auto v = Statics(beam + load.text, names);
            ASSERT_EQ(v.size(), names.size()) << Messages();
            EXPECT_NEAR(v[0], load.y, 1e-6 * load.y + 1e-12);
            EXPECT_NEAR(v[1], load.z, 1e-6 * load.z + 1e-12);
            EXPECT_NEAR(v[2], load.turn, 1e-4 * load.turn + 1e-12);
            Fresh();
        }
    }
}

// The block of the coupled matrix (1 kg, 0.01 kg m² about each axis) vibrates at the square roots of the
// eigenvalues of M⁻¹ K: z and the turn about z alone at √3e4, the pairs (x, turn about y) and (y, turn
// about x) at (3e4 ± √(1e8 + 4 k²/J))/2 with k = 500 and 300 N; the same through a reference to the
// matrix; with damp = 0.001 s each mode's relative damping is ω · 0.001 / 2.
TEST_F(ForceStatics, HeldBlockVibratesAtTheEigenvaluesOfItsCoupledStiffness)
{
    const double pairs[][2] = {{500, 1e4}, {300, 1e4}};
    std::vector<double> omegas = {std::sqrt(3e4), std::sqrt(3e4)};
    for (const auto& pair : pairs) {
        const double root = std::sqrt(pair[1] * pair[1] + 4 * pair[0] * pair[0] / 0.01);
        omegas.push_back(std::sqrt((3e4 + root) / 2));
        omegas.push_back(std::sqrt((3e4 - root) / 2));
    }
    std::sort(omegas.begin(), omegas.end());
    const std::string symmetric =
        "symmetric(1e4 [N/m], 0 [N/m], 0 [N/m], 0 [N], 500 [N], 0 [N], 2e4 [N/m], 0 [N/m], "
        "-300 [N], 0 [N], 0 [N], 3e4 [N/m], 0 [N], 0 [N], 0 [N], 100 [N m], 0 [N m], 0 [N m], "
        "200 [N m], 0 [N m], 300 [N m]);\n"
        "stifness6x6 K2 = K";
    for (const char* element : {"general(base, N, block, C, K2)", "general(base, N, block, C, K, damp = 0.001 [s])"}) {
        SCOPED_TRACE(element);
        std::string text = Block("SI", symmetric, "") + "command modes = normalModes(freqDamping = yesDamping:);\n";
        const std::string plain = "general(base, N, block, C, K)";
        text.replace(text.find(plain), plain.size(), element);
        std::vector<std::pair<double, double>> found;
        ASSERT_NO_FATAL_FAILURE(Modes(text, found));
        ASSERT_EQ(found.size(), omegas.size());
        const bool damped = std::string(element).find("damp") != std::string::npos;
        for (std::size_t i = 0; i < omegas.size(); ++i) {
            EXPECT_NEAR(found[i].first, omegas[i] / (2 * std::numbers::pi), 1e-7 * omegas[i]) << i;
            EXPECT_NEAR(found[i].second, damped ? omegas[i] * 0.001 / 2 : 0.0, 1e-9) << i;
        }
        if (store->IsFixed())
            store->ReleaseModel();
        Fresh();
    }
}

// The 1 m cantilever of a 0.01 m square section (E = 2.1e11 Pa, ν = 0.3, shear ratios 1.1) with its 1 kg tip
// (0.01 kg m² about each axis) at the free end vibrates, as a clamped Timoshenko beam on the tip's mass and
// inertia, at ω² = E A / (L m) along its axis, G J / (L J_x) about it, and in each bending plane at the roots
// λ of det(K - λ diag(m, J)) = 0 with K = (k, c; c, r), k = 12 E I / ((1 + φ) L³), c = 6 E I / ((1 + φ) L²),
// r = (4 + φ) E I / ((1 + φ) L). Its damping is proportional to its stiffness: with damp = 1e-4 s each mode's
// relative damping is ω · 1e-4 / 2.
TEST_F(ForceStatics, CantileverBeamVibratesAtTheModesOfItsStiffnessOnTheTipsMass)
{
    const double E = 2.1e11, G = E / 2.6, A = 1e-4, I = 1e-8 / 12, L = 1, m = 1, J = 0.01;
    const double phi = 12 * E * I * 1.1 / (G * A * L * L);
    const double k = 12 * E * I / ((1 + phi) * L * L * L), c = 6 * E * I / ((1 + phi) * L * L),
                 r = (4 + phi) * E * I / ((1 + phi) * L);
    const double b = k * J + r * m, root = std::sqrt(b * b - 4 * m * J * (k * r - c * c));
    const double bendHigh = (b + root) / (2 * m * J), bendLow = (b - root) / (2 * m * J);
    std::vector<double> omegas = {std::sqrt(E * A / (L * m)), std::sqrt(G * 2 * I / (L * J)),
                                  std::sqrt(bendHigh),        std::sqrt(bendHigh),
                                  std::sqrt(bendLow),         std::sqrt(bendLow)};
    std::sort(omegas.begin(), omegas.end());
    const std::string text = "body base = body();\n"
                             "body tip = body();\n"
                             "point P1 = point(0 [m], 0 [m], 0 [m]);\n"
                             "point P2 = point(1 [m], 0 [m], 0 [m]);\n"
                             "point Q1 = point(0 [m], -0.005 [m], -0.005 [m]);\n"
                             "point Q2 = point(0 [m], 0.005 [m], -0.005 [m]);\n"
                             "point Q3 = point(0 [m], 0.005 [m], 0.005 [m]);\n"
                             "point Q4 = point(0 [m], -0.005 [m], 0.005 [m]);\n"
                             "list SQ = list(Q1, Q2, Q3, Q4, Q1);\n"
                             "line L = polyLine(SQ);\n"
                             "body base < (P1, Q1, Q2, Q3, Q4);\n"
                             "node cm = node(P2, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP mass = massNode(cm, 1 [kg], inertia);\n"
                             "body tip < (P2, cm, mass);\n"
                             "force S = beam(base, P1, tip, P2, L, 2.1e11 [N/m2], 0.3, damp = 1e-4 [s]);\n"
                             "set ground = base;\n"
                             "command modes = normalModes(freqDamping = yesDamping:);\n";
    std::vector<std::pair<double, double>> found;
    ASSERT_NO_FATAL_FAILURE(Modes(text, found));
    ASSERT_EQ(found.size(), omegas.size());
    for (std::size_t i = 0; i < omegas.size(); ++i) {
        EXPECT_NEAR(found[i].first, omegas[i] / (2 * std::numbers::pi), 1e-6 * omegas[i]) << i;
        EXPECT_NEAR(found[i].second, omegas[i] * 1e-4 / 2, 1e-6) << i;
    }
    if (store->IsFixed())
        store->ReleaseModel();
}

// A 1 kg block held at the origin by the bushing of the linear curves (1e5 N/m along x, 50 N s/m of damping) and
// loaded from rest by 100 N along x: a damped oscillator of ω = √(1e5), ζ = 50 / (2 ω), settling at 1 mm:
// x = 1e-3 (1 - e^(-ζωt) (cos ωd t + ζω / ωd sin ωd t)).
TEST_F(ForceStatics, BushingBlockSettlesUnderAStepLoadAsItsDampedOscillator)
{
    const std::string sbl = (mekvora::test::dataDir() / "bushing" / "linear.sbl").string();
    const std::string text = "body base = body();\n"
                             "body block = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "body base < (O, ex, ey, N);\n"
                             "point C = point(0 [m], 0 [m], 0 [m]);\n"
                             "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP m = massNode(cm, 1 [kg], inertia);\n"
                             "body block < (C, cm, m);\n"
                             "force B = silentBlock(base, N, block, \"" +
                             sbl +
                             "\");\n"
                             "scalar P = 100 [N];\n"
                             "force F = force(block, C, ex, P, list(), fixing = unlock:);\n"
                             "sensor x = bodyDisplacement(base, O, ex, block, C);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.1 [s], 0.00001 [s]);\n";
    ASSERT_TRUE(Run(text, {"x"})) << Messages();
    ASSERT_EQ(frames.times.size(), 10001u);
    const double w = std::sqrt(1e5), z = 50 / (2 * w), wd = w * std::sqrt(1 - z * z);
    for (std::size_t i = 0; i < frames.times.size(); i += 250) {
        const double t = frames.times[i];
        const double x = 1e-3 * (1 - std::exp(-z * w * t) * (std::cos(wd * t) + z * w / wd * std::sin(wd * t)));
        EXPECT_NEAR(frames.values[i][0], x, 1e-9) << t;
    }
}

// A 20 kg slider hanging on a spring of the table (0, 0), (0.01 m, 100 N), (0.1 m, 2000 N) between
// the ground's origin and its centre 0.5 m below: the weight 196.1 N is met on the second segment, at a
// stretch of 0.01 + (m g - 100) / 21111.1 m. The directed spring of the same table along z measures the
// signed projection from the design position, so it rests where the first segment, extended to
// negative stretch, gives -m g: at -m g / 1e4.
TEST_F(ForceStatics, SpringsOfATabulatedCharacteristicRestWhereTheTableGivesTheWeight)
{
    const double weight = 20 * 9.80665;
    const struct {
        const char* force;
        double z;
    } cases[] = {
        {"force K = springForce(base, anchor, slider, centre, f);\n", -(0.01 + (weight - 100) / (1900 / 0.09))},
        {"force K = springTransForce(base, anchor, ez, slider, centre, f);\n", -weight / 1e4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.force);
        const std::string text =
            "body base = body();\n"
            "body slider = body();\n"
            "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
            "vector ez = vector(0, 0, 1);\n"
            "body base < (anchor, ez);\n"
            "point centre = point(0 [m], 0 [m], -0.5 [m]);\n"
            "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
            "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
            "MIP m = massNode(cm, 20 [kg], inertia);\n"
            "body slider < (centre, cm, m);\n"
            "joint slide = translational(base, slider, centre, ez);\n"
            "sensor z = slide.s;\n"
            "vector down = vector(0, 0, -1);\n"
            "gravity earth = parallel(down);\n"
            "function f = pieceLine(list((0 [m], 0 [N]), (0.01 [m], 100 [N]), (0.1 [m], 2000 [N])));\n" +
            std::string(c.force) + "set ground = base;\n";
        const auto v = Statics(text, {"z"});
        ASSERT_EQ(v.size(), 1u) << Messages();
        EXPECT_NEAR(v[0], c.z, 1e-9);
        Fresh();
    }
}
