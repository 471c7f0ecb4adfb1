// One mechanism written in every predefined unit system, its numbers either bare (read in the system's
// units) or with the system's unit texts: the static sag, the natural frequency and the motion it gives
// are the SI model's, converted by the factors of the unit table.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "model/commands/RunServices.h"
#include "model/core/RealTimePacing.h"
#include "model/writer/ModelTextWriter.h"
#include "project/ActiveProjectFile.h"
#include "solver/atoms/Part.h"
#include "tests/support/RunFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr double kG = 9.80665;

// A system's name, its factors to SI for length, mass and force, and its unit texts for them.
struct System {
    const char* name;
    double length, mass, force;
    const char* lengthText;
    const char* massText;
    const char* forceText;
};

const System kSystems[] = {
    {"SI", 1, 1, 1, "m", "kg", "N"},
    {"CGS", 0.01, 0.001, 1e-5, "cm", "g", "din"},
    {"US", 0.0254, 0.45359237, 4.44822, "in", "lb", "lbf"},
    {"MKGFS", 1, 9.80665, 9.80665, "m", "kgf s2 / m", "kgf"},
};

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// A 2 kg slider on a translational joint along z under gravity, hung from the ground by a 500 N/m spring
// unstretched at z = 0 and a 2 N s/m damper; each number in the system's units, bare or with its unit.
std::string Slider(const System& s, bool bare)
{
    const std::string L = bare ? "" : std::string(" [") + s.lengthText + "]";
    const std::string M = bare ? "" : std::string(" [") + s.massText + "]";
    const std::string I = bare ? "" : std::string(" [") + s.massText + " " + s.lengthText + "2]";
    const std::string K = bare ? "" : std::string(" [") + s.forceText + " / " + s.lengthText + "]";
    // A bare number of a composed unit is read in the system's mass, length and time: in "US" a stiffness in
    // lb/s2, not lbf/in (the system is not coherent); in the others that is the force per length.
    const double stiffness = bare ? 500 / s.mass : 500 * s.length / s.force;
    // The damper's coefficient has no unit of its own to lend a bare number: it always carries one.
    const std::string C = std::string(" [") + s.forceText + " s / " + s.lengthText + "]";
    // "kgf s2 / m" cannot take a second "/": MKGFS writes its stiffness and damping in its own force.
    const std::string K2 = bare ? "" : (s.name == std::string("MKGFS") ? " [kgf / m]" : K);
    const std::string C2 = s.name == std::string("MKGFS") ? " [kgf s / m]" : C;
    const std::string I2 = bare ? "" : (s.name == std::string("MKGFS") ? std::string(" [kgf s2 m]") : I);
    const std::string one = Number(1 / s.length) + L;
    return std::string("set units = ") + s.name +
           ";\n"
           "body base = body();\n"
           "body slider = body();\n"
           "point anchor = point(0" +
           L + ", 0" + L + ", " + one +
           ");\n"
           "point centre = point(0" +
           L + ", 0" + L + ", 0" + L +
           ");\n"
           "vector ez = vector(0, 0, 1);\n"
           "body base < (anchor, ez);\n"
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(" +
           Number(1e-3 / (s.mass * s.length * s.length)) + I2 + ", " + Number(1e-3 / (s.mass * s.length * s.length)) +
           I2 + ", " + Number(1e-3 / (s.mass * s.length * s.length)) + I2 +
           ");\n"
           "MIP m = massNode(cm, " +
           Number(2 / s.mass) + M +
           ", inertia);\n"
           "body slider < (centre, cm, m);\n"
           "joint slide = translational(base, slider, centre, ez);\n"
           "force s = spring(base, anchor, slider, centre, " +
           Number(stiffness) + K2 + ", s0 = " + one +
           ");\n"
           "force d = damperTrans(base, anchor, ez, slider, centre, " +
           Number(2 * s.length / s.force) + C2 +
           ");\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "set ground = base;\n"
           "command modes = normalModes(freqDamping = yesDamping:);\n";
}

// A 1 kg bob 1 m from a hinge about y, central inertia 1e-3 kg m2, on a rotary spring of 5 N m/rad at the
// hinge, let go at rest 0.2 rad from the downward vertical; the bob's vertical speed, the hinge's reaction
// along z and its moment about y, and the bob's height are sensed through a run of 1 s in frames of 0.05 s.
std::string Pendulum(const System& s, bool bare)
{
    const std::string L = bare ? "" : std::string(" [") + s.lengthText + "]";
    const std::string M = bare ? "" : std::string(" [") + s.massText + "]";
    const bool mkgfs = s.name == std::string("MKGFS");
    const std::string I = bare    ? ""
                          : mkgfs ? " [kgf s2 m]"
                                  : std::string(" [") + s.massText + " " + s.lengthText + "2]";
    // A bare torque per angle is read in the system's mass, length and time: lb in2/s2 per rad in "US".
    const double torque = bare ? s.mass * s.length * s.length : s.force * s.length;
    const std::string K = bare ? "" : std::string(" [") + s.forceText + " " + s.lengthText + " / rad]";
    const std::string inertia = Number(1e-3 / (s.mass * s.length * s.length)) + I;
    return std::string("set units = ") + s.name + ";\n" +
           "body base = body();\n"
           "body arm = body();\n"
           "point pivot = point(0" +
           L + ", 0" + L + ", 0" + L + ");\n" +
           "vector axis = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "body base < (pivot, axis);\n"
           "point centre = point(" +
           Number(-std::sin(0.2) / s.length) + L + ", 0" + L + ", " + Number(-std::cos(0.2) / s.length) + L + ");\n" +
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(" +
           inertia + ", " + inertia + ", " + inertia + ");\n" + "MIP bob = massNode(cm, " + Number(1 / s.mass) + M +
           ", inertia);\n" +
           "body arm < (centre, cm, bob);\n"
           "joint hinge = rotational(base, arm, pivot, axis);\n"
           "force tw = springRotary(base, pivot, axis, arm, pivot, " +
           Number(5 / torque) + K + ");\n" +
           "sensor speed = componentVelocity(centre, ez);\n"
           "sensor lift = projectionF(hinge, arm, ez);\n"
           "sensor turn = projectionM(hinge, arm, pivot, axis);\n"
           "sensor height = displacement(pivot, centre, ez);\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "set ground = base;\n"
           "command run = constRK4(1 [s], 0.05 [s]);\n";
}

struct Frames : RunServices, SensorReadings {
    bool RecordFrame() override
    {
        ReadSensors();
        return true;
    }
};

std::string& ProjectFile()
{
    static std::string file;
    return file;
}

class UnitSystemsRun : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        currentModelTime = 0;
        fs::create_directories(tmp.path() / "project");
        ProjectFile() = (tmp.path() / "project" / "model.mlr").string();
        mekvora::test::writeFile(ProjectFile(), "");
        SetActiveProjectFileSource(+[] { return ProjectFile(); });
        SetRunServices(&services);
    }
    void TearDown() override
    {
        SetActiveProjectFileSource(nullptr);
        RunFixture::TearDown();
    }
    mekvora::test::TempDir tmp;
    RunServices services;
};

TEST_F(UnitSystemsRun, TheSagAndTheFrequencyOfASliderAreTheSameInEverySystem)
{
    const double wn = std::sqrt(500.0 / 2), zeta = 2 / (2 * std::sqrt(500.0 * 2));
    for (const System& s : kSystems)
        for (const bool bare : {true, false})
            for (const bool written : {false, true}) {
                SCOPED_TRACE(std::string(s.name) + (bare ? " bare" : " with units") +
                             (written ? ", written back" : ""));
                SetUp();
                std::string text = Slider(s, bare);
                if (written) {
                    // The model as the program writes it after a run, read again by a fresh store.
                    ASSERT_EQ(Read(text), 0) << Last();
                    ASSERT_TRUE(store->FixModel()) << Last();
                    store->ReleaseModel();
                    text.clear();
                    ASSERT_TRUE(modeltext::WriteModelText(text, *root, false)) << Last();
                    TearDown();
                    SetUp();
                }
                ASSERT_EQ(Read(text), 0) << Last() << "\n" << text;
                ASSERT_TRUE(store->FixModel()) << Last();
                auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
                ASSERT_NE(statics, nullptr);
                ASSERT_TRUE(statics->Execute()) << Last();
                const auto* slider = dynamic_cast<const Part*>(store->FindByName("slider"));
                ASSERT_NE(slider, nullptr);
                // k z = −m g.
                EXPECT_NEAR(slider->globalFrame().origin.z, -2 * kG / 500, 1e-9);
                if (store->IsFixed())
                    store->ReleaseModel();
                auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
                ASSERT_NE(modes, nullptr);
                ASSERT_TRUE(store->FixModel()) << Last();
                ASSERT_TRUE(modes->Execute()) << Last();
                ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
                EXPECT_NEAR(modes->undampedFrequencies[0], wn / (2 * std::numbers::pi), 1e-7);
                EXPECT_NEAR(modes->relativeDamping[0], zeta, 1e-9);
                if (store->IsFixed())
                    store->ReleaseModel();
                TearDown();
            }
}

// The pendulum swings the same in every system: each sensor's value at each frame is the SI run's.
TEST_F(UnitSystemsRun, APendulumOnARotarySpringSwingsTheSameInEverySystem)
{
    const char* names[] = {"speed", "lift", "turn", "height"};
    std::vector<std::vector<double>> reference;
    for (const System& s : kSystems)
        for (const bool bare : {true, false}) {
            SCOPED_TRACE(std::string(s.name) + (bare ? " bare" : " with units"));
            SetUp();
            ASSERT_EQ(Read(Pendulum(s, bare)), 0) << Last();
            Frames frames;
            for (const char* name : names) {
                auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
                ASSERT_NE(sensor, nullptr) << name;
                frames.sensors.push_back(sensor);
            }
            ASSERT_TRUE(RunRecorded(frames)) << Last();
            ASSERT_EQ(frames.values.size(), 21u);
            if (reference.empty()) {
                reference = frames.values;
                // Let go at rest, cos 0.2 m below the pivot; the swing is under way by the end.
                EXPECT_NEAR(reference[0][0], 0, 1e-12);
                EXPECT_NEAR(reference[0][3], -std::cos(0.2), 1e-12);
                EXPECT_GT(std::fabs(reference[10][0]), 1e-3);
                EXPECT_GT(std::fabs(reference[10][1]), 1);
            }
            for (std::size_t i = 0; i < frames.values.size(); ++i)
                for (std::size_t k = 0; k < 4; ++k)
                    EXPECT_NEAR(frames.values[i][k], reference[i][k], 1e-9 * (1 + std::fabs(reference[i][k])))
                        << names[k] << " at frame " << i;
            TearDown();
        }
}

}  // namespace
