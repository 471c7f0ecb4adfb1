// A body pushed by a force and turned by a torque, and a crank driven at a speed in degrees per second,
// written once in SI and again in each unit system with every number converted by hand: the sensors of a
// run are the SI model's in every system, and so are they after the model is written back and read again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mechanics/bodies/Gravity.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/DiscText.h"

namespace {

// A system as a model names it, with the factors to SI of its length, mass and force units and the texts
// of its own force and torque units. The user system is SI with millimetres and degrees.
struct System {
    const char* units;
    double length, mass, force, angle;
    const char* forceText;
    const char* torqueText;
};

constexpr double kDeg = 0.01745329251994;  // the degree's factor in the unit table
const System kSystems[] = {
    {"SI", 1, 1, 1, 1, "N", "N m"},
    {"CGS", 0.01, 0.001, 1e-5, 1, "din", "din cm"},
    {"US", 0.0254, 0.45359237, 4.44822, 1, "lbf", "lbf in"},
    {"MKGFS", 1, 9.80665, 9.80665, 1, "kgf", "kgf m"},
    {"SI;\nset length = mm;\nset angle = deg", 0.001, 1, 1, kDeg, "N", "N mm"},
};

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Without gravity, a free 2 kg block (central inertia 0.01 kg m² about its axes) at (0.5, 0, 0) m pushed by
// 3 N along x at its centre, x = 0.5 + 0.75 t² m, and a free 2 kg wheel of the same inertia at (0, 0, 1) m
// turned by 0.05 N m about z, its rate 5 t rad/s; a crank of 1 kg about z at the origin, its tip 0.2 m
// along y, is driven at 30 deg/s. Lengths, masses and inertias are bare numbers in the system's units, the force and
// the torque are written in the system's own units.
std::string Model(const System& s)
{
    const double inertia = 0.01 / (s.mass * s.length * s.length);
    return std::string("set units = ") + s.units +
           ";\n"
           "body base = body();\n"
           "body block = body();\n"
           "body crank = body();\n"
           "point O = point(0, 0, 0);\n"
           "point C = point(" +
           Number(0.5 / s.length) +
           ", 0, 0);\n"
           "point tip = point(0, " +
           Number(0.2 / s.length) +
           ", 0);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "body base < (O, ex, ez);\n"
           "node cm = node(C, 0, 0, 0);\n"
           "tensor I = mainTensor(" +
           Number(inertia) + ", " + Number(inertia) + ", " + Number(inertia) +
           ");\n"
           "MIP m = massNode(cm, " +
           Number(2 / s.mass) +
           ", I);\n"
           "body block < (C, cm, m);\n"
           "body wheel = body();\n"
           "point D = point(0, 0, " +
           Number(1 / s.length) +
           ");\n"
           "node cw = node(D, 0, 0, 0);\n"
           "MIP mw = massNode(cw, " +
           Number(2 / s.mass) +
           ", I);\n"
           "body wheel < (D, cw, mw);\n"
           "node cc = node(O, 0, 0, 0);\n"
           "MIP mc = massNode(cc, " +
           Number(1 / s.mass) +
           ", I);\n"
           "body crank < (tip, cc, mc);\n"
           "joint hinge = rotational(base, crank, O, ez);\n"
           "function turn(t[s]) = 30 [deg/s] * #t;\n"
           "motion drive = ideal2(turn, hinge.gamma, time);\n"
           "force F = force(block, C, ex, " +
           Number(3 / s.force) + " [" + s.forceText +
           "], list());\n"
           "force M = moment(wheel, D, ez, " +
           Number(0.05 / (s.force * s.length)) + " [" + s.torqueText +
           "], list());\n"
           "sensor x = displacement(O, C, ex);\n"
           "sensor w = rotVelocity(base, ez, wheel);\n"
           "sensor gamma = hinge.gamma;\n"
           "sensor y = displacement(O, tip, ex);\n"
           "set ground = base;\n"
           "command run = constRK4(1 [s], 0.01 [s]);\n";
}

class UnitSystemsMechanism : public sensorrun::SensorRunTest {
protected:
    void TearDown() override
    {
        selectUnitSystem("SI");
        sensorrun::SensorRunTest::TearDown();
    }
};

TEST_F(UnitSystemsMechanism, AForceATorqueAndADriveInDegreesRunAsInSI)
{
    const std::vector<std::string> names = {"x", "w", "gamma", "y"};
    const double speed = 30 * kDeg;  // the drive in rad/s
    for (const System& s : kSystems) {
        for (const bool written : {false, true}) {
            SCOPED_TRACE(std::string(s.units) + (written ? ", written back" : ""));
            Fresh();
            std::string text = Model(s);
            if (written) {
                ASSERT_EQ(Read(text), 0) << Messages() << text;
                text.clear();
                ASSERT_TRUE(modeltext::WriteModelText(text, *root, false)) << Messages();
                Fresh();
            }
            ASSERT_TRUE(Run(text, names)) << Messages() << "\n" << text;
            ASSERT_EQ(frames.times.size(), 101u);
            for (std::size_t i = 0; i < frames.times.size(); i += 10) {
                const double t = frames.times[i];
                SCOPED_TRACE(t);
                EXPECT_NEAR(frames.values[i][0], 0.5 + 0.75 * t * t, 1e-9);
                EXPECT_NEAR(frames.values[i][1], 5 * t, 1e-9);
                EXPECT_NEAR(frames.values[i][2], speed * t, 1e-9);
                EXPECT_NEAR(frames.values[i][3], -0.2 * std::sin(speed * t), 1e-9);
            }
        }
    }
}

// The standard gravity is 9.80665 m/s² whatever the system: without "g", and with "g" written as a bare
// number in the system's acceleration (980.665 cm/s², 9.80665 / 0.0254 in/s²), or in a unit of its own.
// The field of each keeps its value when the model is written back and read again.
TEST_F(UnitSystemsMechanism, GravityIsTheStandardOneInEverySystem)
{
    for (const System& s : kSystems) {
        for (const std::string g :
             {std::string(), ", g = " + Number(9.80665 / s.length), std::string(", g = 980.665 [cm/s2]")}) {
            for (const bool written : {false, true}) {
                SCOPED_TRACE(std::string(s.units) + " " + g + (written ? ", written back" : ""));
                Fresh();
                std::string text = std::string("set units = ") + s.units +
                                   ";\nvector down = vector(0, 0, -1);\ngravity earth = parallel(down" + g + ");\n";
                if (written) {
                    ASSERT_EQ(Read(text), 0) << Messages() << text;
                    text.clear();
                    ASSERT_TRUE(modeltext::WriteModelText(text, *root, false)) << Messages();
                    Fresh();
                }
                ASSERT_EQ(Read(text), 0) << Messages() << text;
                auto* field = dynamic_cast<GravityPar*>(store->FindByName("earth"));
                ASSERT_NE(field, nullptr) << text;
                ASSERT_TRUE(field->Verify()) << Messages();
                Vector3 a;
                field->Acceleration(Vector3{}, a);
                EXPECT_NEAR(a.z, -9.80665, 1e-14) << text;
                EXPECT_EQ(a.x, 0);
            }
        }
    }
}

// A disc on a hinge under a torque of 0.02 N m against a friction moment whose pure-number factor is typed in per
// cent (k_r = 150 [%], the 1.5 of the friction law): the model written back after a run keeps that factor and
// turns the disc as before (the factor was written as 150).
TEST_F(UnitSystemsMechanism, AFactorTypedInPerCentRunsTheSameAfterTheModelIsWrittenBack)
{
    const std::string text = testmodels::DiscOnHinge(
        "sensor x = hinge.gamma;\n"
        "sensor ms = 0.01 [N m];\n"
        "force RF = rotFrict(disc, pivot, base, axis, ms, 1e8, 1e6, k_r = 150 [%], g0 = 0.087266462599716474);\n"
        "force M = moment(disc, pivot, axis, 0.02 [N m], list());\n"
        "set ground = base;\n"
        "command run = constRK4(0.5 [s], 0.001 [s]);\n");
    std::vector<std::vector<double>> runs[2];
    std::string source = text;
    for (auto& values : runs) {
        Fresh();
        ASSERT_TRUE(Run(source, {"x"})) << Messages() << source;
        values = frames.values;
        source.clear();
        ASSERT_TRUE(modeltext::WriteModelText(source, *root, false)) << Messages();
    }
    EXPECT_NE(source.find("k_r = 150 [%]"), std::string::npos) << source;
    ASSERT_EQ(runs[1].size(), runs[0].size());
    ASSERT_GT(runs[0].size(), 1u);
    EXPECT_GT(std::fabs(runs[0].back()[0]), 1e-3);
    for (std::size_t i = 0; i < runs[0].size(); ++i)
        EXPECT_EQ(runs[1][i], runs[0][i]) << i;
}

}  // namespace
