// Force elements holding bodies at rest, solved by the static equilibrium command from model text and
// checked against hand computations: a six-component element with cross terms deflects by K⁻¹ W, in SI
// and in the other unit systems with its entries written as bare numbers.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/commands/dmsCommand.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"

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
    // A new store and no frames, for the next case of a table.
    void Fresh()
    {
        TearDown();
        SetUp();
        frames = {};
    }
    // Reads the text, solves its static equilibrium and gives the named sensors at rest; empty when the
    // model is refused or no equilibrium is found.
    std::vector<double> Statics(const std::string& text, const std::vector<std::string>& names)
    {
        currentModelTime = 0;
        if (Read(text) != 0)
            return {};
        for (const std::string& name : names)
            if (auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name)))
                frames.sensors.push_back(sensor);
        if (frames.sensors.size() != names.size())
            return {};
        SetRunServices(&frames);
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        const bool solved = store->FixModel() && statics && statics->Execute();
        if (store->IsFixed())
            store->ReleaseModel();
        SetRunServices(nullptr);
        return solved && frames.values.size() == 1 ? frames.values.back() : std::vector<double>{};
    }
    std::string Messages() const
    {
        std::string all;
        for (const std::string& line : Logged())
            all += line + "\n";
        return all;
    }
    std::string Written()
    {
        modeltext::InstallModelTextWriter();
        std::string text;
        EXPECT_TRUE(modeltext::WriteModelText(text, *root, false));
        return text;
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
