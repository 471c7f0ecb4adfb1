// The normal-modes and vibration-response commands on mechanisms read from model text: a slider on a
// spring (and damper), the compound pendulum on every kind of joint that lets it swing, and shafts coupled
// by gears, a rack, a transfer of rotation and a screw, against their closed forms, with their result
// tables byte for byte and the checks of the vibration command's parameters.
#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "base/CalcSettings.h"
#include "analysis/commands/dmsComDynamics.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "model/commands/RunServices.h"
#include "model/core/RealTimePacing.h"
#include "project/ActiveProjectFile.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "solver/core/RunDriver.h"
#include "tests/analysis/commands/ProjectCommandFixture.h"
#include "tests/analysis/commands/SensorDrivenForces.h"
#include "analysis/frequency/SpectrumData.h"
#include "model/variables/dmsSensor.h"
#include "tests/support/HungBodyText.h"
#include "tests/support/RunFixture.h"
#include "tests/support/PendulumText.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A slider (1 kg unless given) on a translational joint along z, on a spring (1000 N/m unless given) unstressed at the
// design pose (or pushing with the given preload there), with the given extra lines (damper, sensors, commands).
std::string Slider(const std::string& extra, const std::string& spring = "s01 = 0.5 [m]",
                   const std::string& mass = "1 [kg]", const std::string& stiffness = "1000 [N/m]")
{
    return "body base = body();\n"
           "body slider = body();\n"
           "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ez = vector(0, 0, 1);\n"
           "body base < (anchor, ez);\n"
           "point centre = point(0 [m], 0 [m], 0.5 [m]);\n"
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
           "MIP m = massNode(cm, " +
           mass +
           ", inertia);\n"
           "body slider < (centre, cm, m);\n"
           "joint slide = translational(base, slider, centre, ez);\n"
           "force K = springTrans(base, anchor, ez, slider, centre, " +
           stiffness + ", " + spring +
           ");\n"
           "set ground = base;\n" +
           extra;
}

// The sliders s1 (2 kg) and s2 (1 kg) of a chain from the ground with the given loads, their displacement sensors x1
// and x2, and the rest of the model.
std::string TwoMassChain(const std::string& loads, const std::string& tail)
{
    return sensorforces::TwoSliders("2 [kg]") + loads +
           "sensor x1 = bodyDisplacement(base, anchor, ez, s1, p1);\n"
           "sensor x2 = bodyDisplacement(base, anchor, ez, s2, p2);\n" +
           tail;
}

const char* const kDamper = "scalar cd = 2 [N s/m];\n"
                            "force D = damperTrans(base, anchor, ez, slider, centre, cd);\n";

// The pendulum of the first run: a 1 kg link, central inertia 1e-3, 1 m below a rotational joint; the
// direction "down" is there, gravity is added by the cases that want it.
const std::string kPendulum = testmodels::Pendulum().Field("vector down = vector(0, 0, -1);\n").Text();

// A 3 kg cart on a rail along x with a 1 kg link (central inertia 0.02) hinged about y at the cart, its centre
// 0.8 m below the hinge, under gravity along -z.
std::string CartPendulum()
{
    return "body base = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\n"
           "body base < (O, ex, ey);\n"
           "body cart = body();\n"
           "node nc = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor tc = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
           "MIP mc = massNode(nc, 3 [kg], tc);\n"
           "point H = point(0 [m], 0 [m], 0 [m]);\n"
           "body cart < (H, nc, mc);\n"
           "joint rail = translational(base, cart, O, ex);\n"
           "body link = body();\n"
           "point C = point(0 [m], 0 [m], -0.8 [m]);\n"
           "node nl = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor tl = mainTensor(0.02 [kg m2], 0.02 [kg m2], 0.02 [kg m2]);\n"
           "MIP ml = massNode(nl, 1 [kg], tl);\n"
           "body link < (C, nl, ml);\n"
           "joint hinge = rotational(cart, link, H, ey);\n"
           "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n";
}

// The cart's spring of 50 N/m to the ground and its damper of 3 N·s/m along the rail.
const char* const kCartSpringAndDamper = "force k = springTrans(base, O, ex, cart, H, 50 [N/m], s01 = 0 [m]);\n"
                                         "force d = damperTrans(base, O, ex, cart, H, 3 [N s/m]);\n";

// A 5 kg rotor with its axis along x (Ip = 0.06, It = 0.1) and its bearing points Ra and Rb at x = ∓0.2 m, over the
// ground points Ga and Gb.
std::string RotorAboutX()
{
    return "body base = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
           "point Ga = point(-0.2 [m], 0 [m], 0 [m]);\npoint Gb = point(0.2 [m], 0 [m], 0 [m]);\n"
           "body base < (O, ex, ey, ez, Ga, Gb);\n"
           "body rotor = body();\n"
           "point C = point(0 [m], 0 [m], 0 [m]);\n"
           "point Ra = point(-0.2 [m], 0 [m], 0 [m]);\npoint Rb = point(0.2 [m], 0 [m], 0 [m]);\n"
           "node nr = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor tr = mainTensor(0.06 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
           "MIP mr = massNode(nr, 5 [kg], tr);\n"
           "body rotor < (C, Ra, Rb, nr, mr);\n";
}

// Springs of 1e4 N/m from the ground to both bearing points, with dampers of 20 N·s/m across the axis at each.
const char* const kRotorBearingsWithDampers = "force A = spring(base, Ga, rotor, Ra, 1e4 [N/m], s0 = 0 [m]);\n"
                                              "force B = spring(base, Gb, rotor, Rb, 1e4 [N/m], s0 = 0 [m]);\n"
                                              "force Ay = damperTrans(base, Ga, ey, rotor, Ra, 20 [N s/m]);\n"
                                              "force Az = damperTrans(base, Ga, ez, rotor, Ra, 20 [N s/m]);\n"
                                              "force By = damperTrans(base, Gb, ey, rotor, Rb, 20 [N s/m]);\n"
                                              "force Bz = damperTrans(base, Gb, ez, rotor, Rb, 20 [N s/m]);\n";

std::string ModesHead(const std::string& project, const std::string& command)
{
    return "// Команда модального анализа\r\n"
           "// Проект: " +
           project +
           "\r\n"
           "// Команда: " +
           command +
           "\r\n"
           "4\r\n"
           "НомерМоды []\r\n"
           "ЧастотаБезДемпфирования [Hz]\r\n"
           "ЧастотаСДемпфированием [Hz]\r\n"
           "ОтносительноеДемпфирование []\r\n"
           "// НомерМоды ЧастотаБезДемпфирования ЧастотаСДемпфированием ОтносительноеДемпфирование\r\n";
}

class FrequencyCommands : public ProjectCommandTest {
protected:
    template <class Command>
    Command* Fixed(const std::string& text, const char* name)
    {
        EXPECT_EQ(Read(text), 0) << Last();
        auto* command = dynamic_cast<Command*>(store->FindByName(name));
        EXPECT_TRUE(command) << name;
        EXPECT_TRUE(store->FixModel()) << Last();
        return command;
    }
    // Fixes the model of the text, then runs its command "change" and after it the normal-modes command of the name.
    void ModesAfterChange(const std::string& text, const char* name, dmsComNormalModesUser*& modes)
    {
        modes = Fixed<dmsComNormalModesUser>(text, name);
        auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("change"));
        ASSERT_TRUE(change && change->Verify()) << Last();
        ASSERT_TRUE(change->Execute()) << Last();
        ASSERT_TRUE(modes && modes->Verify()) << Last();
        ASSERT_TRUE(modes->Execute()) << Last();
    }
    std::string Written(const std::string& name) const
    {
        const fs::path file = tmp.path() / "project" / (name + ".tbl");
        return fs::exists(file) ? toUtf8(mekvora::test::readFile(file)) : std::string();
    }
};

TEST_F(FrequencyCommands, SliderModesWithAndWithoutDampingAndTheirTables)
{
    struct Case {
        const char* command;
        bool damped;
        const char* row;
    };
    // fn = √1000 / 2π; with c = 2 N·s/m: ζ = 1/√1000, f = fn·√(1 − ζ²).
    const Case cases[] = {
        {"normalModes()", false, "1\t5.03292\t5.03292\t0\r\n"},
        {"normalModes(freqDamping = noDamping:)", false, "1\t5.03292\t5.03292\t0\r\n"},
        {"normalModes(freqDamping = yesDamping:)", true, "1\t5.03292\t5.0304\t0.0316228\r\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        auto* modes = Fixed<dmsComNormalModesUser>(
            Slider(kDamper + std::string("command modes = ") + c.command + ";\n"), "modes");
        ASSERT_TRUE(modes);
        ASSERT_TRUE(modes->Verify());
        EXPECT_EQ(modes->damping, c.damped) << c.command;
        ASSERT_TRUE(modes->Execute()) << Last();
        ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
        const double wn = std::sqrt(1000.0), zeta = 1 / wn;
        EXPECT_NEAR(modes->undampedFrequencies[0], wn / (2 * std::numbers::pi), 1e-6);
        EXPECT_NEAR(modes->relativeDamping[0], c.damped ? zeta : 0.0, 1e-8);
        EXPECT_NEAR(modes->dampedFrequencies[0],
                    wn * std::sqrt(1 - (c.damped ? zeta * zeta : 0)) / (2 * std::numbers::pi), 1e-6);
        EXPECT_TRUE(modes->HasResults());
        EXPECT_EQ(Written("modes"), ModesHead(ProjectFile(), "modes") + c.row) << c.command;
        EXPECT_TRUE(Logs("I: Решение задачи расчета собственных форм частот звеньев механизма"));
        EXPECT_EQ(Last().rfind("I: Время расчета: ", 0), 0u) << Last();
        if (auto* system = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("comNormalModes"))) {
            EXPECT_EQ(system->damping, c.damped);
        }
        TearDown();
    }
}

// A 1 kg slider on the slide along z held by a point spring of 100 N/m and no free length whose ends meet at
// the design pose: the spring's force c·d acts in every direction, so its stiffness c·I holds there too and
// the slider swings at ω = √(c/m) = 10 rad/s, fn = 1.59155 Hz. With a damping time of 0.02 s the damping
// 2 N·s/m gives ζ = 2 / (2·√(100·1)) = 0.1.
TEST_F(FrequencyCommands, ASpringOfNoFreeLengthBetweenMeetingPointsKeepsItsStiffness)
{
    struct Case {
        const char* force;
        double zeta;
    };
    const Case cases[] = {
        {"force K = spring(base, anchor, slider, centre, 100 [N/m], s0 = 0 [m]);\n", 0},
        {"force K = spring(base, anchor, slider, centre, 100 [N/m], s0 = 0 [m], damp = 0.02 [s]);\n", 0.1},
        {"function lin(s[m]) = 100 [N/m] * #s;\nforce K = springForce(base, anchor, slider, centre, lin);\n", 0},
        {"function lin(s[m]) = 100 [N/m] * #s;\n"
         "force K = springForce(base, anchor, slider, centre, lin, typeS = distance:);\n",
         0},
    };
    const std::string head = "body base = body();\n"
                             "body slider = body();\n"
                             "point anchor = point(0 [m], 0 [m], 0.5 [m]);\n"
                             "point centre = point(0 [m], 0 [m], 0.5 [m]);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (anchor, ez);\n"
                             "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP m = massNode(cm, 1 [kg], inertia);\n"
                             "body slider < (centre, cm, m);\n"
                             "joint slide = translational(base, slider, centre, ez);\n"
                             "set ground = base;\n"
                             "command modes = normalModes(freqDamping = yesDamping:);\n";
    for (const Case& c : cases) {
        SetUp();
        auto* modes = Fixed<dmsComNormalModesUser>(head + c.force, "modes");
        ASSERT_TRUE(modes && modes->Verify()) << c.force << ": " << Last();
        ASSERT_TRUE(modes->Execute()) << c.force << ": " << Last();
        ASSERT_EQ(modes->undampedFrequencies.size(), 1u) << c.force;
        const double wn = 10;
        EXPECT_NEAR(modes->undampedFrequencies[0], wn / (2 * std::numbers::pi), 1e-6) << c.force;
        EXPECT_NEAR(modes->relativeDamping[0], c.zeta, 1e-8) << c.force;
        EXPECT_NEAR(modes->dampedFrequencies[0], wn * std::sqrt(1 - c.zeta * c.zeta) / (2 * std::numbers::pi), 1e-6)
            << c.force;
        TearDown();
    }
}

// A 1 kg slider on a 100 N/m spring with a force of its own given as a function of sensors: −300 N/m·x of a
// displacement sensor adds to the stiffness, −4 N·s/m·v of a velocity sensor is a damper. The modes are those
// of m·x'' + c·x' + k·x = 0: fn = √(k/m) / 2π, ζ = c / (2·√(k·m)), f = fn·√(1 − ζ²).
TEST_F(FrequencyCommands, ForcesGivenThroughSensorsEnterTheModes)
{
    const std::string sensors = "sensor x = bodyDisplacement(base, anchor, ez, slider, centre);\n"
                                "sensor v = transVelocity(base, ez, slider, centre);\n"
                                "function stiff(x[m]) = -300 [N/m] * (#x - 0.5 [m]);\n"
                                "function damp(v[m/s]) = -4 [N s/m] * #v;\n";
    struct Case {
        const char* forces;
        double k, c;
    };
    const Case cases[] = {
        {"force S = force(slider, centre, ez, stiff, list(x));\n", 400, 0},
        {"force C = force(slider, centre, ez, damp, list(v));\n", 100, 4},
        {"force S = force(slider, centre, ez, stiff, list(x));\n"
         "force C = force(slider, centre, ez, damp, list(v));\n",
         400, 4},
    };
    for (const Case& c : cases) {
        SetUp();
        auto* modes = Fixed<dmsComNormalModesUser>(
            Slider(sensors + c.forces + "command modes = normalModes(freqDamping = yesDamping:);\n", "s01 = 0.5 [m]",
                   "1 [kg]", "100 [N/m]"),
            "modes");
        ASSERT_TRUE(modes && modes->Verify());
        ASSERT_TRUE(modes->Execute()) << Last();
        EXPECT_FALSE(Logs("W: ")) << Last();
        ASSERT_EQ(modes->undampedFrequencies.size(), 1u) << c.forces;
        const double wn = std::sqrt(c.k), zeta = c.c / (2 * wn);
        EXPECT_NEAR(modes->undampedFrequencies[0], wn / (2 * std::numbers::pi), 1e-5) << c.forces;
        EXPECT_NEAR(modes->relativeDamping[0], zeta, 1e-5) << c.forces;
        EXPECT_NEAR(modes->dampedFrequencies[0], wn * std::sqrt(1 - zeta * zeta) / (2 * std::numbers::pi), 1e-5)
            << c.forces;
        TearDown();
    }
}

// Elements whose characteristic is a sensor, a table of a sensor, a function or an expression of sensors,
// measured on their own bodies or on others: a 1 kg slider on 100 N/m and the link of J = 1.001 kg·m² on
// 10 N·m/rad with 300 and 4 added, m·x'' + c·x' + k·x = 0 with fn = √(k/m) / 2π and ζ = c / (2·√(k·m)); two
// sliders coupled through sensors only, ω² = 200 + a ± b.
TEST_F(FrequencyCommands, ElementsGivenThroughSensorsEnterTheModes)
{
    struct Mode {
        double fn, zeta;
    };
    struct Model {
        std::string name, text;
        std::vector<Mode> modes;  // in ascending frequency
    };
    const std::string command = "command modes = normalModes(freqDamping = yesDamping:);\n";
    auto mode = [](double k, double c, double m) {
        return Mode{std::sqrt(k / m) / (2 * std::numbers::pi), c / (2 * std::sqrt(k * m))};
    };
    std::vector<Model> models;
    for (const sensorforces::Case& c : sensorforces::SliderCases(300, 4))
        models.push_back({c.name, sensorforces::Slider(1, 100, c.lines, command), {mode(100 + c.k, c.c, 1)}});
    for (const sensorforces::Case& c : sensorforces::RotorCases(300, 4))
        models.push_back({c.name, sensorforces::Rotor(10, c.lines, command), {mode(10 + c.k, c.c, 1.001)}});
    for (const sensorforces::PairCase& c : sensorforces::PairCases())
        models.push_back({c.name,
                          sensorforces::Pair(c.lines, command),
                          {mode(200 + c.a - std::abs(c.b), 0, 1), mode(200 + c.a + std::abs(c.b), 0, 1)}});
    for (const Model& model : models) {
        SetUp();
        auto* modes = Fixed<dmsComNormalModesUser>(model.text, "modes");
        ASSERT_TRUE(modes && modes->Verify()) << model.name;
        const std::uint64_t before = messageCount();
        ASSERT_TRUE(modes->Execute()) << model.name << ": " << Last();
        EXPECT_FALSE(Logs("W: ", before)) << model.name << ": " << Last();
        ASSERT_EQ(modes->undampedFrequencies.size(), model.modes.size()) << model.name;
        for (std::size_t i = 0; i < model.modes.size(); ++i) {
            EXPECT_NEAR(modes->undampedFrequencies[i], model.modes[i].fn, 1e-5) << model.name << " mode " << i;
            EXPECT_NEAR(modes->relativeDamping[i], model.modes[i].zeta, 1e-5) << model.name << " mode " << i;
        }
        TearDown();
    }
}

// The slider of the modes above with the preload of 1 N of its spring as the harmonic load: the height's
// amplitude is X = 1 N / |k − m·ω² + i·c·ω| with the stiffness and damping the sensor-given element adds.
TEST_F(FrequencyCommands, ElementsGivenThroughSensorsEnterTheVibrationResponse)
{
    const double m = 1, k0 = 100;
    for (const sensorforces::Case& c : sensorforces::SliderCases(300, 4)) {
        SetUp();
        auto* vib = Fixed<dmsComVibration>(
            sensorforces::Slider(m, k0, c.lines,
                                 "command vib = vibrationResponse(list(x), list(1.5 [Hz], 3 [Hz], 5 [Hz]), "
                                 "freqDamping = yesDamping:);\n",
                                 "F01 = 1 [N]"),
            "vib");
        ASSERT_TRUE(vib && vib->Verify()) << c.name << ": " << Last();
        const std::uint64_t before = messageCount();
        ASSERT_TRUE(vib->Execute()) << c.name << ": " << Last();
        EXPECT_FALSE(Logs("W: ", before)) << c.name << ": " << Last();
        ASSERT_EQ(vib->response.size(), 3u) << c.name;
        for (std::size_t i = 0; i < 3; ++i) {
            const double w = 2 * std::numbers::pi * vib->frequencies[i];
            const double expected = 1 / std::hypot(k0 + c.k - m * w * w, c.c * w);
            ASSERT_EQ(vib->response[i].size(), 1u);
            EXPECT_NEAR(vib->response[i][0], expected, 1e-5 * expected) << c.name << " at " << vib->frequencies[i];
        }
        TearDown();
    }
}

// Two 1 kg sliders along x, 0.5 m apart across the slide, each on 100 N/m to the ground, tied by a spring along
// their line under a tension of T = 50 N (the joints carry it): across its line the spring is a spring of T/L =
// 100 N/m between the sliders, K = [[200, −100], [−100, 200]], ω² = 100 and 300. The first slider's spring pushes
// with 1 N at the design pose: (K − ω²·M)·X = (1, 0) gives X = (a, 100) / (a² − 100²) with a = 200 − ω². The
// spring's own damping acts along its line only and stays out of both.
TEST_F(FrequencyCommands, APreloadedSpringBetweenTwoMovingBodiesIsTensionOverLengthAcrossItsLine)
{
    const std::string model = "body base = body();\n"
                              "body a = body();\n"
                              "body b = body();\n"
                              "point O = point(0 [m], 0 [m], 0 [m]);\n"
                              "point Q = point(0 [m], 0 [m], 0.5 [m]);\n"
                              "vector ex = vector(1, 0, 0);\n"
                              "body base < (O, Q, ex);\n"
                              "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                              "point pa = point(0 [m], 0 [m], 0 [m]);\n"
                              "node na = node(pa, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "MIP ma = massNode(na, 1 [kg], inertia);\n"
                              "body a < (pa, na, ma);\n"
                              "point pb = point(0 [m], 0 [m], 0.5 [m]);\n"
                              "node nb = node(pb, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "MIP mb = massNode(nb, 1 [kg], inertia);\n"
                              "body b < (pb, nb, mb);\n"
                              "joint ja = translational(base, a, pa, ex);\n"
                              "joint jb = translational(base, b, pb, ex);\n"
                              "force Ka = springTrans(base, O, ex, a, pa, 100 [N/m], F01 = 1 [N]);\n"
                              "force Kb = springTrans(base, Q, ex, b, pb, 100 [N/m], s01 = 0 [m]);\n"
                              "sensor xa = bodyDisplacement(base, O, ex, a, pa);\n"
                              "sensor xb = bodyDisplacement(base, Q, ex, b, pb);\n"
                              "command modes = normalModes(freqDamping = yesDamping:);\n"
                              "command vib = vibrationResponse(list(xa, xb), list(1 [Hz], 2 [Hz], 3.3 [Hz]), "
                              "freqDamping = yesDamping:);\n"
                              "set ground = base;\n";
    const char* ties[] = {
        "force S = spring(a, pa, b, pb, 1000 [N/m], F0 = 50 [N]);\n",
        "function f(s[m]) = 50 [N] + 1000 [N/m] * #s;\nforce S = springForce(a, pa, b, pb, f);\n",
        "force S = spring(a, pa, b, pb, 1000 [N/m], F0 = 50 [N], damp = 0.01 [s]);\n",
    };
    for (const char* tie : ties) {
        SetUp();
        auto* modes = Fixed<dmsComNormalModesUser>(model + tie, "modes");
        auto* vib = dynamic_cast<dmsComVibration*>(store->FindByName("vib"));
        ASSERT_TRUE(modes && vib && modes->Verify() && vib->Verify()) << tie << Last();
        ASSERT_TRUE(modes->Execute()) << tie << Last();
        ASSERT_EQ(modes->undampedFrequencies.size(), 2u) << tie;
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(modes->undampedFrequencies[i], std::sqrt(i == 0 ? 100.0 : 300.0) / (2 * std::numbers::pi), 1e-6)
                << tie;
            EXPECT_NEAR(modes->relativeDamping[i], 0, 1e-9) << tie;
        }
        ASSERT_TRUE(vib->Execute()) << tie << Last();
        ASSERT_EQ(vib->response.size(), 3u) << tie;
        for (std::size_t i = 0; i < 3; ++i) {
            const double w = 2 * std::numbers::pi * vib->frequencies[i], a = 200 - w * w, det = a * a - 100 * 100;
            ASSERT_EQ(vib->response[i].size(), 2u);
            EXPECT_NEAR(vib->response[i][0], std::abs(a / det), 1e-6 * std::abs(a / det)) << tie << vib->frequencies[i];
            EXPECT_NEAR(vib->response[i][1], std::abs(100 / det), 1e-6 * std::abs(100 / det))
                << tie << vib->frequencies[i];
        }
        TearDown();
    }
}

// The link of J = 1.001 kg·m² on a hinge about y with 10 N·m/rad, its centre 1 m below the hinge, and a directed
// element whose direction x is carried by the link, acting at the ground point G = (g, 0, −h) = (0.5, 0, −2) m:
// there d·e = g·cos φ + h·sin φ and the moment about the hinge is F·(g·sin φ − h·cos φ), so that a spring of c
// with the tension F0 at the design pose adds c·h² − F0·g and a damper of c adds c·h² of damping. With the
// direction carried by the ground instead, the element acts at the link's centre: c·1², and no preload term.
TEST_F(FrequencyCommands, DirectedElementsCarriedByATurningBodyTakeTheirPreloadIntoTheStiffness)
{
    const std::string ground = "vector exs = vector(1, 0, 0);\npoint G = point(0.5 [m], 0 [m], -2 [m]);\n"
                               "body base < (G);\n";
    const double J = 1.001, h = 2, g = 0.5;
    const struct {
        const char* element;
        double k, c;
    } cases[] = {
        {"force S = springTrans(arm, centre, exs, base, G, 10 [N/m], F01 = 20 [N]);\n", 10 + 10 * h * h - 20 * g, 0},
        {"force S = springTrans(arm, centre, exs, base, G, 10 [N/m], s01 = 0.5 [m]);\n", 10 + 10 * h * h, 0},
        {"function f(s[m]) = 20 [N] + 10 [N/m] * #s;\nforce S = springTransForce(arm, centre, exs, base, G, f);\n",
         10 + 10 * h * h - 20 * g, 0},
        {"force S = springTrans(base, G, exs, arm, centre, 10 [N/m], F01 = 20 [N]);\n", 10 + 10, 0},
        {"force S = damperTrans(arm, centre, exs, base, G, 0.5 [N s/m]);\n", 10, 0.5 * h * h},
    };
    for (const auto& c : cases) {
        SetUp();
        auto* modes = Fixed<dmsComNormalModesUser>(
            sensorforces::Rotor(10, ground + c.element, "command modes = normalModes(freqDamping = yesDamping:);\n"),
            "modes");
        ASSERT_TRUE(modes && modes->Verify()) << c.element;
        ASSERT_TRUE(modes->Execute()) << c.element << Last();
        ASSERT_EQ(modes->undampedFrequencies.size(), 1u) << c.element;
        EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(c.k / J) / (2 * std::numbers::pi), 1e-6) << c.element;
        EXPECT_NEAR(modes->relativeDamping[0], c.c / (2 * std::sqrt(c.k * J)), 1e-6) << c.element;
        TearDown();
    }
}

// A 10 kg slider along x on a six-component element whose node is turned about z: 1e5 N/m along the node's x and
// 3e5 N/m along its y, so that along the slide k = kx·cos²α + ky·sin²α with α the angle of the node's x from the
// slide. The bushing's curves are damped by 50 and 150 N·s/m, c = cx·cos²α + cy·sin²α; the general element's
// damping time of 1 ms gives c = 0.001 s·k (its preload of 100 N along the node's x changes nothing).
TEST_F(FrequencyCommands, SixComponentElementsOnATurnedNodeActAlongTheSlideByTheirTurnedStiffness)
{
    const fs::path folder = tmp.path() / "bushing";
    fs::create_directories(folder);
    mekvora::test::writeFile(folder / "k1.tbl", "2\nx[]\ty[]\n-0.01 -1000\n0 0\n0.01 1000\n");
    mekvora::test::writeFile(folder / "k3.tbl", "2\nx[]\ty[]\n-0.01 -3000\n0 0\n0.01 3000\n");
    std::string curves;
    for (const char* c : {"Fx", "Fy", "Fz", "Mx", "My", "Mz"})
        curves +=
            std::string("<") + c + "_Curve>" + (std::string(c) == "Fy" ? "k3" : "k1") + ".tbl</" + c + "_Curve>\n";
    mekvora::test::writeFile(folder / "b.sbl", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SilentBlock "
                                               "Fx_damping=\"50 [N s/m]\" Fy_damping=\"150 [N s/m]\" "
                                               "Fz_damping=\"50 [N s/m]\" Mx_damping=\"2 [N m s / rad]\" "
                                               "My_damping=\"2 [N m s / rad]\" Mz_damping=\"2 [N m s / rad]\">\n" +
                                                   curves + "</SilentBlock>\n");
    const std::string model = "body base = body();\n"
                              "point O = point(0 [m], 0 [m], 0 [m]);\n"
                              "vector ex = vector(1, 0, 0);\n"
                              "vector ey = vector(0, 1, 0);\n"
                              "vector u30 = vector(0.8660254037844386, 0.5, 0);\n"
                              "vector v30 = vector(-0.5, 0.8660254037844386, 0);\n"
                              "body base < (O, ex, ey);\n"
                              "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                              "body B = body();\n"
                              "point C = point(0 [m], 0 [m], 0 [m]);\n"
                              "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "MIP m = massNode(cm, 10 [kg], inertia);\n"
                              "body B < (C, cm, m);\n"
                              "joint slide = translational(base, B, C, ex);\n"
                              "stifness6x6 K = diagonal(1e5 [N/m], 3e5 [N/m], 1e5 [N/m], 100 [N m], 200 [N m], "
                              "300 [N m]);\n";
    const struct {
        const char* axes;
        double cos2;  // cos² of the angle of the node's x from the slide
    } turns[] = {{"ex, ey", 1}, {"u30, v30", 0.75}, {"v30, u30", 0.25}};
    for (const bool bushing : {true, false})
        for (const auto& c : turns) {
            SetUp();
            const std::string element =
                bushing ? "silentBlock(base, N0, B, \"" + (folder / "b.sbl").string() + "\")"
                        : std::string("general(base, N0, B, C, K, Fx0 = 100 [N], damp = 0.001 [s])");
            auto* modes = Fixed<dmsComNormalModesUser>(
                model + "node N0 = nodeXY(C, " + c.axes + ");\nbody base < (N0);\nforce S = " + element +
                    ";\nset ground = base;\ncommand modes = normalModes(freqDamping = yesDamping:);\n",
                "modes");
            ASSERT_TRUE(modes && modes->Verify()) << element << c.axes << Last();
            ASSERT_TRUE(modes->Execute()) << element << c.axes << Last();
            const double k = 1e5 * c.cos2 + 3e5 * (1 - c.cos2);
            const double damping = bushing ? 50 * c.cos2 + 150 * (1 - c.cos2) : 0.001 * k;
            ASSERT_EQ(modes->undampedFrequencies.size(), 1u) << element << c.axes;
            EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(k / 10) / (2 * std::numbers::pi), 1e-5)
                << element << c.axes;
            EXPECT_NEAR(modes->relativeDamping[0], damping / (2 * std::sqrt(k * 10)), 1e-7) << element << c.axes;
            TearDown();
        }
}

TEST_F(FrequencyCommands, PendulumSwingsAtTheSmallAngleFrequency)
{
    // 1/T0 of the compound pendulum: √(m·g·L / (m·L² + I)) / 2π with the geometric stiffness of gravity.
    auto* modes = Fixed<dmsComNormalModesUser>(
        std::string(kPendulum) + "gravity earth = parallel(down);\ncommand modes = normalModes();\n", "modes");
    ASSERT_TRUE(modes && modes->Verify());
    ASSERT_TRUE(modes->Execute()) << Last();
    ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
    EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(9.80665 / 1.001) / (2 * std::numbers::pi), 1e-6);
    EXPECT_EQ(Written("modes"), ModesHead(ProjectFile(), "modes") + "1\t0.498154\t0.498154\t0\r\n");
}

TEST_F(FrequencyCommands, MechanismsWithoutOscillationWriteNoTable)
{
    const std::string freeBody = "body base = body();\n"
                                 "body free = body();\n"
                                 "point centre = point(0 [m], 0 [m], -1 [m]);\n"
                                 "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                                 "MIP bob = massNode(cm, 1 [kg], inertia);\n"
                                 "body free < (centre, cm, bob);\n"
                                 "vector down = vector(0, 0, -1);\n"
                                 "set ground = base;\n";
    struct Case {
        std::string text;
        const char* message;
        bool computationFailed;
    };
    const Case cases[] = {
        // The pendulum without gravity has no stiffness at all.
        {std::string(kPendulum), "W: Все формы, полученные в результате частотного анализа, твердотельные", false},
        // A free body, with and without gravity: six rigid-body modes.
        {freeBody, "W: Все формы, полученные в результате частотного анализа, твердотельные", false},
        {freeBody + "gravity earth = parallel(down);\n",
         "W: Все формы, полученные в результате частотного анализа, твердотельные", false},
        // A second hinge across the first leaves the link no freedom.
        {std::string(kPendulum) + "gravity earth = parallel(down);\nvector ex = vector(1, 0, 0);\n"
                                  "joint lock = rotational(base, arm, pivot, ex);\n",
         "E: Невозможно выполнить частотный анализ, так как число степеней свободы механизма равно нулю", true},
    };
    for (const Case& c : cases) {
        SetUp();
        auto* modes = Fixed<dmsComNormalModesUser>(c.text + "command modes = normalModes();\n", "modes");
        ASSERT_TRUE(modes && modes->Verify());
        EXPECT_FALSE(modes->Execute());
        EXPECT_TRUE(Logs(c.message)) << c.message;
        EXPECT_EQ(Logs("E: Не удалось осуществить расчет собственных форм и частот"), c.computationFailed) << c.message;
        EXPECT_FALSE(modes->HasResults());
        EXPECT_EQ(Written("modes"), "");
        TearDown();
    }
}

TEST_F(FrequencyCommands, VibrationAmplitudesOfTheDampedSliderInAscendingFrequency)
{
    const double k = 1000, m = 1, c = 2;
    auto* vib = Fixed<dmsComVibration>(
        // The spring's preload of 1 N at the design pose is the harmonic load's amplitude.
        Slider(std::string(kDamper) +
                   "sensor x = bodyDisplacement(base, anchor, ez, slider, centre);\n"
                   "scalar f30 = 30 [Hz];\nscalar f10 = 10 [Hz];\nscalar f20 = 20 [Hz];\nscalar f5 = 5 [Hz];\n"
                   "command vib = vibrationResponse(list(x), list(f30, f10, f20, f5), freqDamping = yesDamping:);\n",
               "F01 = 1 [N]"),
        "vib");
    ASSERT_TRUE(vib);
    ASSERT_TRUE(vib->Verify()) << Last();
    EXPECT_EQ(vib->frequencies, (std::vector<double>{5, 10, 20, 30}));
    const auto* slider = dynamic_cast<const Part*>(store->FindByName("slider"));
    ASSERT_TRUE(slider);
    const Vector3 before = slider->globalFrame().origin;
    ASSERT_TRUE(vib->Execute()) << Last();
    ASSERT_EQ(vib->response.size(), 4u);
    std::string rows;
    for (std::size_t i = 0; i < 4; ++i) {
        const double w = 2 * std::numbers::pi * vib->frequencies[i];
        const double expected = 1 / std::hypot(k - m * w * w, c * w);
        ASSERT_EQ(vib->response[i].size(), 1u);
        EXPECT_NEAR(vib->response[i][0], expected, 1e-6 * expected) << vib->frequencies[i];
        char cell[64];
        std::snprintf(cell, sizeof cell, "%.6f", vib->response[i][0]);
        rows +=
            std::to_string(i + 1) + "\t" + std::to_string(static_cast<int>(vib->frequencies[i])) + "\t" + cell + "\r\n";
    }
    EXPECT_NEAR(vib->response[0][0], 0.0155834, 5e-8);
    // The slider is back where the analysis found it.
    EXPECT_NEAR(slider->globalFrame().origin.z, before.z, 1e-12);
    EXPECT_NEAR(slider->globalFrame().origin.x, before.x, 1e-12);
    EXPECT_EQ(vib->table.amplitudes.size(), 1u);
    EXPECT_EQ(Written("vib"), "// Команда вибрационного анализа\r\n"
                              "// Проект: " +
                                  ProjectFile() +
                                  "\r\n"
                                  "// Команда: vib\r\n"
                                  "3\r\n"
                                  "НомерМоды []\r\n"
                                  "Частота [Hz]\r\n"
                                  "x [m]\r\n"
                                  "// НомерМоды Частота  x\r\n" +
                                  rows);
}

// Frequencies written in place in the list, as the command's dialog writes typed ones: each is a value object, taken
// as a named scalar is; a negative one gets the message of a frequency not above zero.
TEST_F(FrequencyCommands, VibrationFrequenciesWrittenInPlaceAreTaken)
{
    const double k = 1000, m = 1, c = 2;
    const std::string model = std::string(kDamper) + "sensor x = bodyDisplacement(base, anchor, ez, slider, centre);\n";
    auto* vib = Fixed<dmsComVibration>(
        Slider(model + "command vib = vibrationResponse(list(x), list(20 [Hz], 5 [Hz]), freqDamping = yesDamping:);\n",
               "F01 = 1 [N]"),
        "vib");
    ASSERT_TRUE(vib);
    ASSERT_TRUE(vib->Verify()) << Last();
    EXPECT_EQ(vib->frequencies, (std::vector<double>{5, 20}));
    ASSERT_TRUE(vib->Execute()) << Last();
    ASSERT_EQ(vib->response.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const double w = 2 * std::numbers::pi * vib->frequencies[i];
        const double expected = 1 / std::hypot(k - m * w * w, c * w);
        EXPECT_NEAR(vib->response[i][0], expected, 1e-6 * expected) << vib->frequencies[i];
    }
    TearDown();
    SetUp();
    EXPECT_NE(Read(Slider(model + "command vib = vibrationResponse(list(x), list(-1 [Hz]));\n", "F01 = 1 [N]")), 0);
    EXPECT_TRUE(Logs("должен быть больше нуля")) << Last();
}

// m1 = 2 kg and m2 = 1 kg sliding along z: ground–k1–m1–(k2, c2)–m2 with k1 = 2000 N/m, k2 = 1000 N/m
// and c2 = 3 N·s/m; k2's preload of 1 N pushes the two masses apart, F = (−1, 1). Each sensor's
// amplitude is |[(K − ω²M + iωC)⁻¹F]_i|, by the explicit inverse of the complex 2x2 matrix.
TEST_F(FrequencyCommands, VibrationAmplitudesOfTwoDampedMassesAreTheLengthsOfTheComplexResponse)
{
    const std::string text =
        TwoMassChain("force K1 = springTrans(base, anchor, ez, s1, p1, 2000 [N/m], s01 = 0.5 [m]);\n"
                     "force K2 = springTrans(s1, p1, ez, s2, p2, 1000 [N/m], F01 = 1 [N]);\n"
                     "scalar cd = 3 [N s/m];\n"
                     "force D = damperTrans(s1, p1, ez, s2, p2, cd);\n",
                     "scalar fa = 1 [Hz];\nscalar fb = 3.5 [Hz];\nscalar fc = 7.1 [Hz];\n"
                     "scalar fd = 12 [Hz];\n"
                     "set ground = base;\n"
                     "command vib = vibrationResponse(list(x1, x2), list(fa, fb, fc, fd), "
                     "freqDamping = yesDamping:);\n");
    auto* vib = Fixed<dmsComVibration>(text, "vib");
    ASSERT_TRUE(vib && vib->Verify()) << Last();
    ASSERT_TRUE(vib->Execute()) << Last();
    ASSERT_EQ(vib->response.size(), 4u);
    using C = std::complex<double>;
    const double m1 = 2, m2 = 1, k1 = 2000, k2 = 1000, c2 = 3;
    for (std::size_t i = 0; i < 4; ++i) {
        const double w = 2 * std::numbers::pi * vib->frequencies[i];
        const C a = k1 + k2 - m1 * w * w + C(0, w * c2), b = -k2 - C(0, w * c2), d = k2 - m2 * w * w + C(0, w * c2);
        const C det = a * d - b * b;
        const double x1 = std::abs((-d - b) / det), x2 = std::abs((b + a) / det);
        ASSERT_EQ(vib->response[i].size(), 2u);
        EXPECT_NEAR(vib->response[i][0], x1, 1e-6 * x1) << vib->frequencies[i];
        EXPECT_NEAR(vib->response[i][1], x2, 1e-6 * x2) << vib->frequencies[i];
    }
    EXPECT_EQ(vib->table.amplitudes.size(), 2u);
    EXPECT_EQ(vib->table.curveNames, (std::vector<std::string>{"x1", "x2"}));
}

// The undamped chain ground–k1–m1–k2–m2 (m1 = 2 kg, m2 = 1 kg, k1 = 2000 N/m, k2 = 1000 N/m) driven at m1 alone by
// k1's preload of 1 N: x1 = F·(k2 − m2·ω²)/D and x2 = F·k2/D with D = (k1 + k2 − m1·ω²)(k2 − m2·ω²) − k2², whose
// roots ω² = 500 and 2000 s⁻² are the resonances; at the antiresonance ω² = k2/m2 the driven mass stands still
// and the other moves by F/k2, on both sides of each resonance.
TEST_F(FrequencyCommands, TheDrivenMassOfATwoMassChainStandsStillAtItsAntiresonance)
{
    const double m1 = 2, m2 = 1, k1 = 2000, k2 = 1000, F = 1;
    const double fa = std::sqrt(k2 / m2) / (2 * std::numbers::pi);
    char antiresonance[64];
    std::snprintf(antiresonance, sizeof antiresonance, "%.17g", fa);
    const std::string text =
        TwoMassChain("force K1 = springTrans(base, anchor, ez, s1, p1, 2000 [N/m], F01 = 1 [N]);\n"
                     "force K2 = springTrans(s1, p1, ez, s2, p2, 1000 [N/m], s01 = 0.5 [m]);\n",
                     "scalar fa = " + std::string(antiresonance) +
                         " [Hz];\n"
                         "set ground = base;\n"
                         "command vib = vibrationResponse(list(x1, x2), list(1 [Hz], 3.5 [Hz], 3.6 [Hz], fa, "
                         "7 [Hz], 7.2 [Hz], 10 [Hz]), freqDamping = noDamping:);\n");
    auto* vib = Fixed<dmsComVibration>(text, "vib");
    ASSERT_TRUE(vib && vib->Verify()) << Last();
    ASSERT_TRUE(vib->Execute()) << Last();
    ASSERT_EQ(vib->response.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        const double w = 2 * std::numbers::pi * vib->frequencies[i];
        const double D = (k1 + k2 - m1 * w * w) * (k2 - m2 * w * w) - k2 * k2;
        const double x1 = std::fabs(F * (k2 - m2 * w * w) / D), x2 = std::fabs(F * k2 / D);
        ASSERT_EQ(vib->response[i].size(), 2u);
        EXPECT_NEAR(vib->response[i][0], x1, 1e-6 * x1 + 1e-9 * x2) << vib->frequencies[i];
        EXPECT_NEAR(vib->response[i][1], x2, 1e-6 * x2) << vib->frequencies[i];
    }
    EXPECT_NEAR(vib->response[3][0], 0.0, 1e-9 * F / k2);
    EXPECT_NEAR(vib->response[3][1], F / k2, 1e-9 * F / k2);
}

// A 2 kg slider on a spring of 800 N/m and a damper of 8 N·s/m, loaded by its weight: the displacement's
// amplitude is X = m·g / |k − m·ω² + i·c·ω| (m·g / |k − m·ω²| without damping), a velocity sensor's ω·X.
TEST_F(FrequencyCommands, VelocitySensorsRespondWithOmegaTimesTheDisplacement)
{
    const double m = 2, k = 800, c = 8, g = 9.80665;
    for (const bool damped : {true, false}) {
        SetUp();
        auto* vib = Fixed<dmsComVibration>(Slider("scalar cd = 8 [N s/m];\n"
                                                  "force D = damperTrans(base, anchor, ez, slider, centre, cd);\n"
                                                  "vector down = vector(0, 0, -1);\n"
                                                  "gravity earth = parallel(down);\n"
                                                  "sensor x = bodyDisplacement(base, anchor, ez, slider, centre);\n"
                                                  "sensor v = transVelocity(base, ez, slider, centre);\n"
                                                  "scalar f1 = 2 [Hz];\nscalar f2 = 5 [Hz];\nscalar f3 = 3.2 [Hz];\n"
                                                  "command vibV = vibrationResponse(list(x, v), list(f1, f2, f3)" +
                                                      std::string(damped ? ", freqDamping = yesDamping:" : "") + ");\n",
                                                  "s01 = 0.5 [m]", "2 [kg]", "800 [N/m]"),
                                           "vibV");
        ASSERT_TRUE(vib && vib->Verify()) << Last();
        ASSERT_TRUE(vib->Execute()) << Last();
        ASSERT_EQ(vib->response.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const double w = 2 * std::numbers::pi * vib->frequencies[i];
            const double X = m * g / std::hypot(k - m * w * w, damped ? c * w : 0.0);
            ASSERT_EQ(vib->response[i].size(), 2u);
            EXPECT_NEAR(vib->response[i][0], X, 1e-6 * X) << vib->frequencies[i] << " damped " << damped;
            EXPECT_NEAR(vib->response[i][1], w * X, 1e-6 * w * X) << vib->frequencies[i] << " damped " << damped;
        }
        EXPECT_EQ(vib->table.amplitudes.size(), 2u);
        TearDown();
    }
}

// The pendulum let go at 30° (1 kg, 1 m, J = 1.001 kg·m² about the hinge) near its swing frequency: its
// gravity torque m·g·L·sin φ drives the linear stiffness m·g·L·cos φ, so that the hinge angle's amplitude
// is Θ = m·g·L·sin φ / |m·g·L·cos φ − J·ω²| (37.48 rad at 0.46 Hz), the angular velocity's ω·Θ and the
// horizontal place of the link's centre, −L·sin θ, moves by L·cos φ·Θ: every sensor its linearised
// amplitude, however large the linear response. To 1e-8: the load is the gravity torque at the pose
// analysed (not at a displaced pose of the geometric stiffness' differences, 1.2e-6 off).
TEST_F(FrequencyCommands, ResponsesNearAResonanceAreTheLinearisedAmplitudesOfEverySensor)
{
    const double phi = std::numbers::pi / 6, mgl = 9.80665, J = 1.001;
    auto* vib = Fixed<dmsComVibration>(
        testmodels::Pendulum()
            .Swung(phi)
            .Extra("vector ex = vector(1, 0, 0);\n"
                   "sensor w = rotVelocity(base, axis, arm);\n"
                   "sensor bx = bodyDisplacement(base, pivot, ex, arm, centre);\n"
                   "scalar fa = 0.46 [Hz];\nscalar fb = 0.45 [Hz];\nscalar fc = 0.2 [Hz];\n")
            .Tail("command vib = vibrationResponse(list(hinge.gamma, w, bx), list(fa, fb, fc));\n")
            .Text(),
        "vib");
    ASSERT_TRUE(vib && vib->Verify()) << Last();
    const auto* arm = dynamic_cast<const Part*>(store->FindByName("arm"));
    ASSERT_TRUE(arm);
    const Vector3 before = arm->globalFrame().origin;
    ASSERT_TRUE(vib->Execute()) << Last();
    ASSERT_EQ(vib->response.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const double w = 2 * std::numbers::pi * vib->frequencies[i];
        const double theta = mgl * std::sin(phi) / std::fabs(mgl * std::cos(phi) - J * w * w);
        ASSERT_EQ(vib->response[i].size(), 3u);
        EXPECT_NEAR(vib->response[i][0], theta, 1e-8 * theta) << vib->frequencies[i];
        EXPECT_NEAR(vib->response[i][1], w * theta, 1e-8 * w * theta) << vib->frequencies[i];
        EXPECT_NEAR(vib->response[i][2], std::cos(phi) * theta, 1e-8 * theta) << vib->frequencies[i];
    }
    EXPECT_NEAR(vib->response[2][0], 37.48, 0.005);
    EXPECT_NEAR(vib->response[1][0], 10.00, 0.005);
    EXPECT_FALSE(Logs("превысило допустимое значение"));
    EXPECT_NEAR(arm->globalFrame().origin.x, before.x, 1e-12);
    EXPECT_NEAR(arm->globalFrame().origin.z, before.z, 1e-12);
}

// The pendulum (m·g·L = 9.80665 N·m, J = 1.001 kg·m² about the hinge) pushed towards −x at its centre by F = 2 N of
// fixed direction. Hanging, the push is the load and gravity alone the stiffness (the push's own stiffness
// F·L·sin φ vanishes there): Θ = F·L / |m·g·L − J·ω²|, the centre moving by L·Θ. Held still at tan φ0 = F / (m·g),
// where the push balances the weight, nothing is left to drive it and every amplitude is zero.
TEST_F(FrequencyCommands, APendulumRespondsToTheLoadLeftAtThePoseItIsLinearisedAbout)
{
    const double F = 2, mgl = 9.80665, J = 1.001;
    for (const double phi : {0.0, std::atan2(F, mgl)}) {
        SetUp();
        auto* vib = Fixed<dmsComVibration>(
            testmodels::Pendulum()
                .Swung(phi)
                .Extra("vector ex = vector(1, 0, 0);\n"
                       "vector back = vector(-1, 0, 0);\n"
                       "scalar F = 2 [N];\n"
                       "force push = force(arm, centre, back, F, list(), fixing = unlock:);\n"
                       "sensor bx = bodyDisplacement(base, pivot, ex, arm, centre);\n")
                .Tail("command vib = vibrationResponse(list(hinge.gamma, bx), list(0.2 [Hz], 0.45 [Hz], 0.6 [Hz]));\n")
                .Text(),
            "vib");
        ASSERT_TRUE(vib && vib->Verify()) << Last();
        ASSERT_TRUE(vib->Execute()) << Last();
        ASSERT_EQ(vib->response.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const double w = 2 * std::numbers::pi * vib->frequencies[i];
            const double theta = phi == 0.0 ? F / std::fabs(mgl - J * w * w) : 0.0;
            ASSERT_EQ(vib->response[i].size(), 2u);
            EXPECT_NEAR(vib->response[i][0], theta, 1e-6 * theta + 1e-12) << vib->frequencies[i] << " at " << phi;
            EXPECT_NEAR(vib->response[i][1], theta, 1e-6 * theta + 1e-12) << vib->frequencies[i] << " at " << phi;
        }
        TearDown();
    }
}

// A 1 kg slider on k = (2π)² N/m excited at exactly 1 Hz without damping: K − ω²M is singular and the
// response is not defined. The command fails and names the frequency; no table is written.
TEST_F(FrequencyCommands, AnUndampedResonanceFailsTheVibrationCommand)
{
    for (const char* damping : {"", ", freqDamping = yesDamping:"}) {
        SetUp();
        auto* vib = Fixed<dmsComVibration>(Slider("sensor x = bodyDisplacement(base, anchor, ez, slider, centre);\n"
                                                  "scalar f0 = 0.5 [Hz];\nscalar f1 = 1 [Hz];\n"
                                                  "command vib = vibrationResponse(list(x), list(f0, f1)" +
                                                      std::string(damping) + ");\n",
                                                  "F01 = 1 [N]", "1 [kg]", "39.47841760435743 [N/m]"),
                                           "vib");
        ASSERT_TRUE(vib && vib->Verify()) << Last();
        EXPECT_FALSE(vib->Execute()) << damping;
        EXPECT_TRUE(Logs("E: На частоте возбуждения 1 [Hz] матрица динамической жесткости механизма вырождена"))
            << damping;
        EXPECT_FALSE(vib->HasResults());
        EXPECT_EQ(Written("vib"), "") << damping;
        TearDown();
    }
}

TEST_F(FrequencyCommands, VibrationParametersAreChecked)
{
    struct Case {
        const char* lists;
        const char* message;
    };
    const Case cases[] = {
        {"list(), list(f10)", "количество датчиков должно быть больше нуля"},
        {"list(one), list(f10)", "в качестве выходных характеристик можно использовать только датчики"},
        {"list(x, acc), list(f10)", "датчики могут зависеть только от скоростей или положений атомов"},
        {"list(x), list()", "в списке частот должна быть задана хотя бы одна частота"},
        {"list(x), list(zero)", "E: Скаляр <zero>, используемый при задании объекта < vib >, должен быть больше нуля"},
        {"list(x), list(len)", "имеет некорректную размерность, ожидаемая размерность: < [Hz] >"},
        // A number written in place (as the dialog writes a typed frequency) has no name: it is shown as written.
        {"list(x), list(f10, 0 [Hz])",
         "E: Скаляр <0 [Hz]>, используемый при задании объекта < vib >, должен быть больше нуля"},
        {"list(x), list(2 [m])", "E: Скаляр <2 [m]>, используемый при задании объекта < vib >, имеет некорректную"},
    };
    // The reader checks the command as it reads it: the text is refused with the command's message.
    for (const Case& c : cases) {
        SetUp();
        EXPECT_NE(Read(Slider("scalar one = 1 [N];\n"
                              "sensor x = bodyDisplacement(base, anchor, ez, slider, centre);\n"
                              "sensor acc = transAcceleration(base, ez, slider, centre);\n"
                              "scalar f10 = 10 [Hz];\nscalar zero = 0 [Hz];\nscalar len = 2 [m];\n"
                              "command vib = vibrationResponse(" +
                              std::string(c.lists) + ");\n")),
                  0)
            << c.lists;
        EXPECT_NE(Last().find(c.message), std::string::npos) << c.lists << ": " << Last();
        TearDown();
    }
}

// The rows of a vibration table after its names line: the number, the frequency and one amplitude per output.
std::vector<std::vector<double>> TableRows(const std::string& text)
{
    std::vector<std::vector<double>> rows;
    const std::size_t names = text.find("// НомерМоды ");
    if (names == std::string::npos)
        return rows;
    std::size_t at = text.find("\r\n", names);
    while (at != std::string::npos && at + 2 < text.size()) {
        const std::size_t end = text.find("\r\n", at + 2);
        const std::string line = text.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
        std::vector<double> cells;
        std::size_t from = 0;
        while (from <= line.size()) {
            const std::size_t tab = line.find('\t', from);
            cells.push_back(std::stod(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from)));
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        rows.push_back(cells);
        at = end;
    }
    return rows;
}

// The pendulum of the resonance case in a project that shows lengths in millimetres and angles in degrees: the
// table declares both outputs in those units and writes the hinge angle's amplitude
// Θ = m·g·L·sin φ / |m·g·L·cos φ − J·ω²| (rad) as Θ·180/π and the centre's horizontal amplitude L·cos φ·Θ (m)
// as 1000 times that, the angular velocity's ω·Θ in degrees per second, while the in-memory amplitudes stay SI.
TEST_F(FrequencyCommands, VibrationTableWritesAmplitudesInTheProjectsUnits)
{
    const double phi = std::numbers::pi / 6, mgl = 9.80665, J = 1.001;
    auto* vib = Fixed<dmsComVibration>("set units = SI;\nset length = mm;\nset angle = deg;\n" +
                                           testmodels::Pendulum()
                                               .Swung(phi)
                                               .Extra("vector ex = vector(1, 0, 0);\n"
                                                      "sensor bx = bodyDisplacement(base, pivot, ex, arm, centre);\n"
                                                      "sensor w = rotVelocity(base, axis, arm);\n"
                                                      "scalar fa = 0.2 [Hz];\nscalar fb = 0.45 [Hz];\n")
                                               .Tail("command vib = vibrationResponse(list(hinge.gamma, bx, w), "
                                                     "list(fb, fa));\n")
                                               .Text(),
                                       "vib");
    ASSERT_TRUE(vib && vib->Verify()) << Last();
    ASSERT_TRUE(vib->Execute()) << Last();
    const std::string text = Written("vib");
    EXPECT_NE(text.find("\r\n5\r\nНомерМоды []\r\nЧастота [Hz]\r\nhinge.gamma [deg]\r\nbx [mm]\r\nw [deg/s]\r\n"
                        "// НомерМоды Частота  hinge.gamma bx w\r\n"),
              std::string::npos)
        << text;
    const std::vector<std::vector<double>> rows = TableRows(text);
    ASSERT_EQ(rows.size(), 2u) << text;
    const double f[] = {0.2, 0.45};
    for (std::size_t i = 0; i < 2; ++i) {
        const double w = 2 * std::numbers::pi * f[i];
        const double theta = mgl * std::sin(phi) / std::fabs(mgl * std::cos(phi) - J * w * w);
        ASSERT_EQ(rows[i].size(), 5u) << text;
        EXPECT_EQ(rows[i][0], static_cast<double>(i + 1));
        EXPECT_EQ(rows[i][1], f[i]);
        // The amplitudes to 1e-8 (as the resonance case), written to six decimals.
        const double degrees = theta * 180 / std::numbers::pi, millimetres = 1000 * std::cos(phi) * theta;
        EXPECT_NEAR(rows[i][2], degrees, 1e-8 * degrees + 1e-6) << f[i];
        EXPECT_NEAR(rows[i][3], millimetres, 1e-8 * millimetres + 1e-6) << f[i];
        EXPECT_NEAR(rows[i][4], w * degrees, 1e-8 * w * degrees + 1e-6) << f[i];
        EXPECT_NEAR(vib->response[i][0], theta, 1e-8 * theta) << f[i];
    }
}

// A 2 kg slider on a guide along u = (0, 0.6, 0.8), slanted to every axis but x, under its weight along −z, on a
// spring of 800 N/m and a damper of 8 N·s/m along the guide: the constraints leave the one coordinate along u, the
// load on it is −m·g·0.8, and the amplitude along the guide is 0.8·m·g / |k − m·ω² + i·c·ω|.
TEST_F(FrequencyCommands, ASliderOnASlantedGuideRespondsAlongTheGuideOnly)
{
    const double m = 2, k = 800, c = 8, g = 9.80665;
    const std::string text = "body base = body();\n"
                             "body slider = body();\n"
                             "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector u = vector(0, 0.6, 0.8);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (anchor, u);\n"
                             "point centre = point(0 [m], 0.3 [m], 0.4 [m]);\n"
                             "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-2 [kg m2], 2e-2 [kg m2], 3e-2 [kg m2]);\n"
                             "MIP mass = massNode(cm, 2 [kg], inertia);\n"
                             "body slider < (centre, cm, mass);\n"
                             "joint slide = translational(base, slider, centre, u);\n"
                             "force K = springTrans(base, anchor, u, slider, centre, 800 [N/m], s01 = 0.5 [m]);\n"
                             "scalar cd = 8 [N s/m];\n"
                             "force D = damperTrans(base, anchor, u, slider, centre, cd);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "sensor s = bodyDisplacement(base, anchor, u, slider, centre);\n"
                             "sensor sx = bodyDisplacement(base, anchor, ex, slider, centre);\n"
                             "sensor sz = bodyDisplacement(base, anchor, ez, slider, centre);\n"
                             "scalar f1 = 1 [Hz];\nscalar f2 = 3.1 [Hz];\nscalar f3 = 8 [Hz];\n"
                             "set ground = base;\n"
                             "command vib = vibrationResponse(list(s, sx, sz), list(f1, f2, f3), "
                             "freqDamping = yesDamping:);\n";
    auto* vib = Fixed<dmsComVibration>(text, "vib");
    ASSERT_TRUE(vib && vib->Verify()) << Last();
    ASSERT_TRUE(vib->Execute()) << Last();
    ASSERT_EQ(vib->response.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const double w = 2 * std::numbers::pi * vib->frequencies[i];
        const double X = 0.8 * m * g / std::hypot(k - m * w * w, c * w);
        ASSERT_EQ(vib->response[i].size(), 3u);
        EXPECT_NEAR(vib->response[i][0], X, 1e-6 * X) << vib->frequencies[i];
        EXPECT_NEAR(vib->response[i][1], 0.0, 1e-9 * X) << vib->frequencies[i];
        EXPECT_NEAR(vib->response[i][2], 0.8 * X, 1e-6 * X) << vib->frequencies[i];
    }
}

// The damped slider (k = 1000 N/m, m = 1 kg, c = 2 N·s/m) let go from rest under its spring's preload of 1 N and run
// for 0.05 s, then linearised where the run left it: x(t) = (F0/k)·(1 − e^(−σt)·(cos ωd·t + σ/ωd·sin ωd·t)),
// v(t) = (F0/k)·(ωn²/ωd)·e^(−σt)·sin ωd·t, and the load on the linear model is the force at that state,
// Q = F0 − k·x − c·v (−0.0392 N, not the 1 N at rest), so the amplitudes are |Q|/|k − m·ω² + i·c·ω| and ω times that.
TEST_F(FrequencyCommands, VibrationLinearisesTheStateADynamicsRunLeft)
{
    const double m = 1, k = 1000, c = 2, F0 = 1, t = 0.05;
    auto* vib = Fixed<dmsComVibration>(
        Slider(std::string(kDamper) +
                   "sensor x = bodyDisplacement(base, anchor, ez, slider, centre);\n"
                   "sensor v = transVelocity(base, ez, slider, centre);\n"
                   "scalar f1 = 1 [Hz];\nscalar f2 = 5 [Hz];\nscalar f3 = 12.25 [Hz];\n"
                   "command dyn = constRK4(0.05 [s], 0.0001 [s]);\n"
                   "command vib = vibrationResponse(list(x, v), list(f1, f2, f3), freqDamping = yesDamping:);\n",
               "F01 = 1 [N]"),
        "vib");
    ASSERT_TRUE(vib);
    auto* dyn = dynamic_cast<dmsComDynamics*>(store->FindByName("dyn"));
    ASSERT_TRUE(dyn && dyn->Verify()) << Last();
    QuietServices services;
    SetRunServices(&services);
    SetRunningCommand(dyn);
    const bool ran = dyn->Execute();
    SetRunningCommand(nullptr);
    SetRunServices(nullptr);
    ASSERT_TRUE(ran) << Last();
    const double wn = std::sqrt(k / m), sigma = c / (2 * m), wd = std::sqrt(wn * wn - sigma * sigma);
    const double x = F0 / k * (1 - std::exp(-sigma * t) * (std::cos(wd * t) + sigma / wd * std::sin(wd * t)));
    const double v = F0 / k * wn * wn / wd * std::exp(-sigma * t) * std::sin(wd * t);
    const double Q = F0 - k * x - c * v;
    ASSERT_TRUE(vib->Verify()) << Last();
    ASSERT_TRUE(vib->Execute()) << Last();
    ASSERT_EQ(vib->response.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const double w = 2 * std::numbers::pi * vib->frequencies[i];
        const double X = std::fabs(Q) / std::hypot(k - m * w * w, c * w);
        ASSERT_EQ(vib->response[i].size(), 2u);
        EXPECT_NEAR(vib->response[i][0], X, 1e-5 * X) << vib->frequencies[i];
        EXPECT_NEAR(vib->response[i][1], w * X, 1e-5 * w * X) << vib->frequencies[i];
    }
}

// A 2 kg body, its centre 0.5 m below the joint at the origin (central inertias 0.02, 0.05 and 0.01 kg m² about x,
// y and z), hung from the ground by each kind of joint that lets it swing: it swings about x and about y at
// √(m g L / (J + m L²)) with J its central inertia about that axis; a guide along y holds it on a 1000 N/m spring
// as well (√(k / m)), and on a rod of two ball ends it swings as a point at √(g / L) whatever its inertia.
TEST_F(FrequencyCommands, ABodyHungByEveryKindOfJointSwingsAtThePendulumsFrequencyAboutEachFreeAxis)
{
    const std::string hung = testmodels::HungBody();
    const double g = 9.80665, mgL = 2 * g * 0.5;
    const double aboutX = std::sqrt(mgL / (0.02 + 0.5)), aboutY = std::sqrt(mgL / (0.05 + 0.5));
    struct Case {
        const char* joint;
        std::vector<double> omega;  // rad/s, ascending
    };
    const Case cases[] = {
        {"joint j = rotational(base, arm, O, ex);\n", {aboutX}},
        {"joint j = cylindrical(base, arm, O, ey);\n"
         "force k = springTrans(base, O, ey, arm, C, 1000 [N/m], s01 = 0 [m]);\n",
         {aboutY, std::sqrt(1000 / 2.0)}},
        {"joint j = spherical(base, arm, O);\n", {aboutY, aboutX}},
        {"joint j = cardan(base, arm, O, ez, ez, ex);\n", {aboutY, aboutX}},
        {"joint j = ideal(base, arm, O, ez, ez);\n", {aboutY, aboutX}},
        {"joint j = user(base, arm, N, noX:, noY:, noZ:, yesFiX:, noFiY:, noFiZ:);\n", {aboutX}},
        {"joint j = user(base, arm, N, noX:, noY:, noZ:, yesFiX:, yesFiY:, noFiZ:);\n", {aboutY, aboutX}},
        {"joint j = sphericalSpherical(base, O, arm, C);\n", {std::sqrt(g / 0.5), std::sqrt(g / 0.5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joint);
        SetUp();
        auto* modes = Fixed<dmsComNormalModesUser>(hung + c.joint + "command modes = normalModes();\n", "modes");
        ASSERT_TRUE(modes && modes->Verify());
        ASSERT_TRUE(modes->Execute()) << Last();
        ASSERT_EQ(modes->undampedFrequencies.size(), c.omega.size());
        for (std::size_t i = 0; i < c.omega.size(); ++i)
            EXPECT_NEAR(modes->undampedFrequencies[i], c.omega[i] / (2 * std::numbers::pi), 1e-7) << i;
        TearDown();
    }
}

// Two shafts about z in the ground, at (0, 0, 0) and (1, 0, 0), of 0.02 and 0.05 kg m² about z (1 and 2 kg), the
// first on a torsion spring of 10 N m/rad: a coupling that turns the first K times as far as the second makes them
// one shaft of J₁ + J₂ / K², swinging at √(k / (J₁ + J₂ / K²)); a rack of pinion radius R in place of the second
// shaft adds m₂ R², a transfer of rotation J₂. A nut of 0.05 kg m² on a screw of pitch p = 0.1 m along z, on a
// 1000 N/m spring along it: √(k / (m + J (2π / p)²)).
TEST_F(FrequencyCommands, CoupledShaftsSwingAtTheFrequencyOfTheirInertiasReducedToOneShaft)
{
    const std::string shafts =
        "body base = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\npoint P = point(1 [m], 0 [m], 0 [m]);\n"
        "vector ez = vector(0, 0, 1);\nvector ex = vector(1, 0, 0);\nbody base < (O, P, ez, ex);\n"
        "tensor t1 = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.02 [kg m2]);\n"
        "tensor t2 = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.05 [kg m2]);\n"
        "body s1 = body();\npoint Q1 = point(0 [m], 0 [m], 0 [m]);\nnode n1 = node(Q1, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP m1 = massNode(n1, 1 [kg], t1);\nbody s1 < (Q1, n1, m1);\n"
        "body s2 = body();\npoint Q2 = point(1 [m], 0 [m], 0 [m]);\nnode n2 = node(Q2, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP m2 = massNode(n2, 2 [kg], t2);\nbody s2 < (Q2, n2, m2);\nset ground = base;\n";
    const std::string sprung = "joint j1 = rotational(base, s1, O, ez);\n"
                               "force tw = springRotary(base, O, ez, s1, O, 10 [N m/rad]);\n";
    const std::string turned = sprung + "joint j2 = rotational(base, s2, P, ez);\n";
    const double geared = 10 / (0.02 + 0.05 / 9), pitch = 2 * std::numbers::pi / 0.1;
    struct Case {
        std::string lines;
        double omega2;  // (rad/s)²
    };
    const Case cases[] = {
        {turned + "joint c = reduction(base, s1, s2, O, ez, P, ez, 3);\n", geared},
        {turned + "joint c = reduction(base, s1, s2, O, ez, P, ez, -3);\n", geared},
        {turned + "joint c = wheelGear(s1, O, ez, s2, P, ez, 3);\n", geared},
        {turned + "joint c = rotTransfer(s1, s2, O, ez, P, ez);\n", 10 / (0.02 + 0.05)},
        {sprung + "joint j2 = translational(base, s2, P, ex);\njoint c = rack(base, s1, s2, O, ez, P, ex, 0.1 [m]);\n",
         10 / (0.02 + 2 * 0.01)},
        {"joint c = screw(base, s2, P, ez, 0.1 [m]);\n"
         "force k = springTrans(base, P, ez, s2, Q2, 1000 [N/m], s01 = 0 [m]);\n",
         1000 / (2 + 0.05 * pitch * pitch)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        SetUp();
        auto* modes = Fixed<dmsComNormalModesUser>(shafts + c.lines + "command modes = normalModes();\n", "modes");
        ASSERT_TRUE(modes && modes->Verify());
        ASSERT_TRUE(modes->Execute()) << Last();
        ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
        EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(c.omega2) / (2 * std::numbers::pi), 1e-7);
        TearDown();
    }
}

}  // namespace

namespace {

using sensorforces::Num;

}  // namespace

// A pendulum on a turntable driven at Ω = 2 rad/s about the vertical: a 2 kg arm, its centre L = 0.5 m from a hinge
// on the table at r from the axis, central inertias A = 0.02 about its x and z and B = 0.05 kg·m² about its y,
// linearised about its rest relative to the table. With the table's turn the arm's kinetic energy holds ½·Ω²·I(θ), I
// its inertia about the axis, so that J·θ̈ = ½·Ω²·I'(θ) − m·g·L·sin θ. Swinging about the table's y (in the plane of the
// axis), I = m·(r + L·sin θ)² + A: at rest relative to the table where g·sin θ0 = Ω²·(r + L·sin θ0)·cos θ0, at ω² =
// (m·g·L·cos θ0 − Ω²·m·L·(L·cos 2θ0 − r·sin θ0)) / (m·L² + B), (g/L − Ω²)·m·L²/(m·L² + B) on the axis; about the
// table's x (across the arm), I = m·(r² + L²·sin² θ) + B·sin² θ + A·cos² θ, and hanging straight down it swings at ω² =
// (m·g·L − Ω²·(m·L² + B − A)) / (m·L² + A) wherever the hinge.
TEST_F(FrequencyCommands, APendulumOnATurntableSwingsAtItsRelativeEquilibrium)
{
    const double g = 9.80665, m = 2, L = 0.5, A = 0.02, B = 0.05, W = 2;
    for (const double r : {0.0, 0.3})
        for (const bool across : {false, true}) {
            SCOPED_TRACE(testing::Message() << "r = " << r << (across ? ", across" : ", in plane"));
            // The table's turn is prescribed in time from 0: a run of an earlier model leaves the model time behind.
            currentModelTime = 0;
            SetUp();
            double theta = 0, omega2 = 0;
            if (across) {
                omega2 = (m * g * L - W * W * (m * L * L + B - A)) / (m * L * L + A);
            } else {
                for (int i = 0; i < 50; ++i) {
                    const double f = g * std::sin(theta) - W * W * (r + L * std::sin(theta)) * std::cos(theta);
                    const double df =
                        g * std::cos(theta) - W * W * L * std::cos(2 * theta) + W * W * r * std::sin(theta);
                    theta -= f / df;
                }
                omega2 =
                    (m * g * L * std::cos(theta) - W * W * m * L * (L * std::cos(2 * theta) - r * std::sin(theta))) /
                    (m * L * L + B);
            }
            const std::string text =
                "body base = body();\n"
                "point O = point(0 [m], 0 [m], 0 [m]);\n"
                "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
                "body base < (O, ex, ey, ez);\n"
                "body table = body();\n"
                "node nt = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                "tensor tt = mainTensor(1 [kg m2], 1 [kg m2], 2 [kg m2]);\n"
                "MIP mt = massNode(nt, 10 [kg], tt);\n"
                "point P = point(" +
                Num(r) +
                " [m], 0 [m], 0 [m]);\n"
                "body table < (P, nt, mt);\n"
                "joint spin = rotational(base, table, O, ez);\n"
                "function turn(t[s]) = " +
                Num(W) +
                " [rad/s] * #t;\n"
                "motion drive = ideal2(turn, spin.gamma, time);\n"
                "body arm = body();\n"
                "point C = point(" +
                Num(r + L * std::sin(theta)) + " [m], 0 [m], " + Num(-L * std::cos(theta)) +
                " [m]);\n"
                "node na = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                "tensor ta = mainTensor(" +
                Num(A) + " [kg m2], " + Num(B) + " [kg m2], " + Num(A) +
                " [kg m2]);\n"
                "MIP ma = massNode(na, 2 [kg], ta);\n"
                "body arm < (C, na, ma);\n"
                "joint hinge = rotational(table, arm, P, " +
                (across ? "ex" : "ey") +
                ");\n"
                "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                "condition table0 = rotVelocity(base, ez, table, 0 [rad/s], velComponents = oneComponent:, "
                "work = off:);\n"
                "condition arm0 = rotVelocity(table, " +
                (across ? "ex" : "ey") +
                ", arm, 0 [rad/s], velComponents = oneComponent:, work = off:);\n"
                "scalar speed = " +
                Num(W) +
                " [rad/s];\nscalar still = 0 [rad/s];\n"
                "command change = condChange(list(condValue(table0, speed), condValue(arm0, still)));\n"
                "set ground = base;\n"
                "command modes = normalModes();\n"
                "command damped = normalModes(freqDamping = yesDamping:);\n";
            for (const char* name : {"modes", "damped"}) {
                SCOPED_TRACE(name);
                dmsComNormalModesUser* modes = nullptr;
                ASSERT_NO_FATAL_FAILURE(ModesAfterChange(text, name, modes));
                ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
                const double f = std::sqrt(omega2) / (2 * std::numbers::pi);
                EXPECT_NEAR(modes->undampedFrequencies[0], f, 1e-6 * f);
                TearDown();
                currentModelTime = 0;
                SetUp();
            }
            TearDown();
        }
}

// A gyroscope on a gimbal, all centred at the origin: the outer ring turns about the ground's z on a rotary spring
// of kz = 50 N·m/rad, the inner ring in it about x on kx = 80 N·m/rad, and the rotor in the inner ring spins at s
// about y (Ip = 0.2 kg·m² about it, It = 0.1 across). About x the inner ring and the rotor take Jx = 0.05 + 0.1, about
// z the three Jz = 0.06 + 0.04 + 0.1 kg·m²; the spin couples the turns α, β of the rings through Ip·s:
// Jx·α̈ + Ip·s·β̇ + kx·α = 0, Jz·β̈ − Ip·s·α̇ + kz·β = 0, so that the damped modes (nutation and precession) stand on
// Jx·Jz·ω⁴ − (kx·Jz + kz·Jx + (Ip·s)²)·ω² + kx·kz = 0, undamped (no velocity terms) on kx/Jx and kz/Jz.
TEST_F(FrequencyCommands, AGyroscopeOnAGimbalNutatesAndPrecessesAtTheRootsOfItsCoupledSwings)
{
    const double Jx = 0.15, Jz = 0.2, kx = 80, kz = 50, Ip = 0.2;
    auto body = [](const std::string& name, const std::string& tensor) {
        return "body " + name + " = body();\npoint c" + name + " = point(0 [m], 0 [m], 0 [m]);\nnode n" + name +
               " = node(c" + name + ", 0 [rad], 0 [rad], 0 [rad]);\ntensor t" + name + " = mainTensor(" + tensor +
               ");\nMIP m" + name + " = massNode(n" + name + ", 1 [kg], t" + name + ");\nbody " + name + " < (c" +
               name + ", n" + name + ", m" + name + ");\n";
    };
    for (const double s : {0.0, 30.0, 100.0}) {
        SCOPED_TRACE(s);
        const std::string text =
            "body base = body();\n"
            "point O = point(0 [m], 0 [m], 0 [m]);\n"
            "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
            "body base < (O, ex, ey, ez);\n" +
            body("outer", "0.02 [kg m2], 0.02 [kg m2], 0.06 [kg m2]") +
            body("inner", "0.05 [kg m2], 0.03 [kg m2], 0.04 [kg m2]") +
            body("rotor", "0.1 [kg m2], 0.2 [kg m2], 0.1 [kg m2]") +
            "joint jz = rotational(base, outer, O, ez);\n"
            "joint jx = rotational(outer, inner, couter, ex);\n"
            "joint jy = rotational(inner, rotor, cinner, ey);\n"
            "force kz = springRotary(base, O, ez, outer, couter, 50 [N m/rad]);\n"
            "force kx = springRotary(outer, couter, ex, inner, cinner, 80 [N m/rad]);\n"
            "condition spin = rotVelocity(inner, ey, rotor, 0 [rad/s], velComponents = oneComponent:, work = off:);\n"
            "scalar speed = " +
            Num(s) +
            " [rad/s];\n"
            "command change = condChange(list(condValue(spin, speed)));\n"
            "set ground = base;\n"
            "command modes = normalModes();\n"
            "command damped = normalModes(freqDamping = yesDamping:);\n";
        const double H = Ip * s, b = kx * Jz + kz * Jx + H * H;
        const double root = std::sqrt(b * b - 4 * Jx * Jz * kx * kz);
        const std::vector<double> damped{std::sqrt((b - root) / (2 * Jx * Jz)), std::sqrt((b + root) / (2 * Jx * Jz))};
        const std::vector<double> undamped{std::sqrt(kz / Jz), std::sqrt(kx / Jx)};
        for (const char* name : {"modes", "damped"}) {
            SCOPED_TRACE(name);
            SetUp();
            dmsComNormalModesUser* modes = nullptr;
            ASSERT_NO_FATAL_FAILURE(ModesAfterChange(text, name, modes));
            const bool isDamped = std::string(name) == "damped";
            std::vector<double> got = isDamped ? modes->dampedFrequencies : modes->undampedFrequencies;
            std::sort(got.begin(), got.end());
            const std::vector<double>& expected = isDamped ? damped : undamped;
            ASSERT_EQ(got.size(), 2u);
            for (std::size_t i = 0; i < 2; ++i) {
                const double f = expected[i] / (2 * std::numbers::pi);
                EXPECT_NEAR(got[i], f, 1e-6 * f) << i;
            }
            for (double z : modes->relativeDamping)
                EXPECT_NEAR(z, 0, 1e-9);
            TearDown();
        }
    }
}

// A parallelogram four-bar hung from the ground at O and D = (1, 0, 0) m on hinges about y, its crank, coupler and
// rocker of 1 m and 1 kg (1e-3 kg·m² about their centres, halfway), swinging at 3 rad/s through the crank's angle φ0:
// the coupler translates, the loop is one swing of J = 2·(0.25 + 0.001) + 1 = 1.502 kg·m² on 2·g·cos φ0 whatever its
// speed, and with J not changing along the loop nothing damps it: the damped modes take its frequency with a damping
// ratio of exactly 0 (the rounding of the turning null space's differences once read as a mode growing by 2e-13).
TEST_F(FrequencyCommands, AParallelogramSwingingThroughItsLowestPointIsUndamped)
{
    auto link = [](const std::string& n, double x, double z) {
        return "body " + n + " = body();\npoint c" + n + " = point(" + Num(x) + " [m], 0 [m], " + Num(z) +
               " [m]);\nnode n" + n + " = node(c" + n + ", 0 [rad], 0 [rad], 0 [rad]);\ntensor t" + n +
               " = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\nMIP m" + n + " = massNode(n" + n +
               ", 1 [kg], t" + n + ");\nbody " + n + " < (c" + n + ", n" + n + ", m" + n + ");\n";
    };
    for (const double phi : {0.0, 0.4}) {
        SCOPED_TRACE(phi);
        const double x = std::sin(phi), z = -std::cos(phi);
        const std::string text =
            "body base = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
            "vector ey = vector(0, 1, 0);\nbody base < (O, ey);\n"
            "point D = point(1 [m], 0 [m], 0 [m]);\nbody base < (D);\n"
            "point B = point(" +
            Num(x) + " [m], 0 [m], " + Num(z) +
            " [m]);\n"
            "point C = point(" +
            Num(1 + x) + " [m], 0 [m], " + Num(z) + " [m]);\n" + link("crank", x / 2, z / 2) + "body crank < (B);\n" +
            link("coupler", 0.5 + x, z) + "body coupler < (C);\n" + link("rocker", 1 + x / 2, z / 2) +
            "joint jA = rotational(base, crank, O, ey);\n"
            "joint jB = rotational(crank, coupler, B, ey);\n"
            "joint jC = rotational(coupler, rocker, C, ey);\n"
            "joint jD = rotational(base, rocker, D, ey);\n"
            "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
            "condition turn = rotVelocity(base, ey, crank, 0 [rad/s], velComponents = oneComponent:, work = off:);\n"
            "scalar speed = 3 [rad/s];\n"
            "command change = condChange(list(condValue(turn, speed)));\n"
            "set ground = base;\n"
            "command modes = normalModes(freqDamping = yesDamping:);\n";
        SetUp();
        auto* modes = Fixed<dmsComNormalModesUser>(text, "modes");
        auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("change"));
        ASSERT_TRUE(change && change->Verify()) << Last();
        ASSERT_TRUE(change->Execute()) << Last();
        ASSERT_TRUE(modes && modes->Verify()) << Last();
        ASSERT_TRUE(modes->Execute()) << Last();
        ASSERT_EQ(modes->dampedFrequencies.size(), 1u);
        const double f = std::sqrt(2 * 9.80665 * std::cos(phi) / 1.502) / (2 * std::numbers::pi);
        EXPECT_NEAR(modes->dampedFrequencies[0], f, 1e-6 * f);
        EXPECT_EQ(modes->relativeDamping[0], 0.0);
        TearDown();
    }
}

namespace {

// The three sliders of a chain along z from the ground: s1 (1 kg), s2 (2 kg) and s3 (1.5 kg) at 0.5, 1 and 1.5 m,
// ground–(k1, c1)–s1–(k2, c2)–s2–(k3, c3)–s3 with k = 1000, 2000, 1500 N/m and c = 2, 5, 1 N·s/m, the springs
// unstressed at the design pose; the sensors x1, x2 and x3 of their heights.
std::string ThreeMassChain(const std::string& tail)
{
    std::string text = "body base = body();\n"
                       "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
                       "vector ez = vector(0, 0, 1);\n"
                       "body base < (anchor, ez);\n"
                       "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n";
    const char* masses[] = {"1", "2", "1.5"};
    for (int i = 1; i <= 3; ++i) {
        const std::string s = std::to_string(i), z = Num(0.5 * i);
        text += "body s" + s + " = body();\npoint p" + s + " = point(0 [m], 0 [m], " + z + " [m]);\nnode n" + s +
                " = node(p" + s + ", 0 [rad], 0 [rad], 0 [rad]);\nMIP m" + s + " = massNode(n" + s + ", " +
                masses[i - 1] + " [kg], inertia);\nbody s" + s + " < (p" + s + ", n" + s + ", m" + s + ");\njoint j" +
                s + " = translational(base, s" + s + ", p" + s + ", ez);\nsensor x" + s +
                " = bodyDisplacement(base, anchor, ez, s" + s + ", p" + s + ");\n";
    }
    text += "force K1 = springTrans(base, anchor, ez, s1, p1, 1000 [N/m], s01 = 0.5 [m]);\n"
            "force K2 = springTrans(s1, p1, ez, s2, p2, 2000 [N/m], s01 = 0.5 [m]);\n"
            "force K3 = springTrans(s2, p2, ez, s3, p3, 1500 [N/m], s01 = 0.5 [m]);\n"
            "force C1 = damperTrans(base, anchor, ez, s1, p1, 2 [N s/m]);\n"
            "force C2 = damperTrans(s1, p1, ez, s2, p2, 5 [N s/m]);\n"
            "force C3 = damperTrans(s2, p2, ez, s3, p3, 1 [N s/m]);\n"
            "set ground = base;\n";
    return text + tail;
}

// The index, in the atoms of the frequency model the driver builds for the model as it stands, of the atom that
// carries each named body.
std::vector<std::size_t> AtomsOf(dmsObjectStore& store, const std::vector<std::string>& bodies)
{
    std::vector<std::size_t> out(bodies.size(), static_cast<std::size_t>(-1));
    RunDriver& driver = *store.runDriver;
    if (!driver.RebuildFrequencyModel())
        return out;
    for (std::size_t b = 0; b < bodies.size(); ++b) {
        const auto* part = dynamic_cast<const Part*>(store.FindByName(bodies[b].c_str()));
        for (std::size_t a = 0; a < driver.atoms.size(); ++a)
            for (const Part* p : driver.atoms[a]->parts)
                if (p == part)
                    out[b] = a;
    }
    driver.ReleaseFrequencyModel();
    return out;
}

}  // namespace

// The chain of three masses on springs and dampers: M = diag(1, 2, 1.5) kg, K and C the tridiagonal matrices of the
// chain. Without damping, K·φ = ω²·M·φ (numpy.linalg.eig of M⁻¹K): 1.993759, 6.35239663 and 10.06584242 Hz, each
// shape normalised to φᵀ·M·φ = 1 (as the generalised symmetric solver gives it), up to its sign. With damping, the
// eigenvalues λ = −σ ± i·ω of [0 I; −M⁻¹K −M⁻¹C] (numpy.linalg.eig): the frequency ω/2π, the ratio σ/|λ| and the
// undamped frequency |λ|/2π; their damped shapes, the displacement part x of the unit state eigenvector [x; λ·x]
// turned so that its largest entry is real and positive.
TEST_F(FrequencyCommands, AThreeMassChainHasTheEigenvaluesAndShapesOfItsMassStiffnessAndDampingMatrices)
{
    const std::string text = ThreeMassChain("command modes = normalModes();\n"
                                            "command damped = normalModes(freqDamping = yesDamping:);\n");
    const double masses[] = {1, 2, 1.5};
    const double undamped[] = {1.993759, 6.35239663, 10.06584242};
    const double shapes[3][3] = {{0.3278049, 0.4659862, 0.55272517},
                                 {-0.49385757, -0.34741143, 0.58578454},
                                 {0.80538727, -0.40269363, 0.13423121}};
    struct Damped {
        double f, zeta, fn;
        std::complex<double> x[3];
    };
    using C = std::complex<double>;
    const Damped damped[] = {
        {1.9936299702008,
         0.0126886603698524,
         1.99379047889062,
         {C(0.03286136, -4.25449717e-05), C(0.04671175, -1.48050784e-04), C(0.05540627, 0)}},
        {6.35310055364159,
         0.0183329194733583,
         6.35416844847533,
         {C(-0.01465345, 4.35838575e-04), C(-0.01036701, -2.79555057e-04), C(0.01745018, 0)}},
        {10.0380071033841,
         0.0702619531276241,
         10.0628767485465,
         {C(0.01400635, 0), C(-0.00696305, 2.68342923e-04), C(0.00227996, -3.90573762e-04)}},
    };
    for (const char* name : {"modes", "damped"}) {
        SCOPED_TRACE(name);
        SetUp();
        auto* modes = Fixed<dmsComNormalModesUser>(text, name);
        ASSERT_TRUE(modes && modes->Verify()) << Last();
        ASSERT_TRUE(modes->Execute()) << Last();
        const std::vector<std::size_t> atom = AtomsOf(*store, {"s1", "s2", "s3"});
        ASSERT_EQ(modes->dampedFrequencies.size(), 3u);
        ASSERT_EQ(modes->realShapes.size() % 3, 0u);
        const std::size_t atoms = modes->realShapes.size() / 3;
        ASSERT_GE(atoms, 3u);
        // The modes in ascending frequency.
        std::vector<std::size_t> order{0, 1, 2};
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return modes->dampedFrequencies[a] < modes->dampedFrequencies[b];
        });
        const bool isDamped = std::string(name) == "damped";
        for (std::size_t j = 0; j < 3; ++j) {
            SCOPED_TRACE(j);
            const std::size_t i = order[j];
            auto shape = [&](std::size_t k) {
                EXPECT_LT(atom[k], atoms);
                const std::size_t r = i * atoms + atom[k];
                return C(modes->realShapes[r].translation[2], modes->imaginaryShapes[r].translation[2]);
            };
            if (!isDamped) {
                EXPECT_NEAR(modes->dampedFrequencies[i], undamped[j], 1e-7);
                EXPECT_NEAR(modes->undampedFrequencies[i], undamped[j], 1e-7);
                EXPECT_EQ(modes->relativeDamping[i], 0.0);
                const double sign = shape(0).real() * shapes[j][0] < 0 ? -1 : 1;
                double norm = 0;
                for (std::size_t k = 0; k < 3; ++k) {
                    EXPECT_NEAR(sign * shape(k).real(), shapes[j][k], 1e-7) << k;
                    EXPECT_EQ(shape(k).imag(), 0.0) << k;
                    norm += masses[k] * std::norm(shape(k));
                }
                EXPECT_NEAR(norm, 1, 1e-12);
            } else {
                EXPECT_NEAR(modes->dampedFrequencies[i], damped[j].f, 1e-9);
                EXPECT_NEAR(modes->relativeDamping[i], damped[j].zeta, 1e-11);
                EXPECT_NEAR(modes->undampedFrequencies[i], damped[j].fn, 1e-9);
                for (std::size_t k = 0; k < 3; ++k) {
                    EXPECT_NEAR(shape(k).real(), damped[j].x[k].real(), 1e-8) << k;
                    EXPECT_NEAR(shape(k).imag(), damped[j].x[k].imag(), 1e-8) << k;
                }
            }
            // The rotations of the sliders and the other axes of translation stay still.
            for (std::size_t k = 0; k < 3; ++k) {
                const std::size_t r = i * atoms + atom[k];
                for (int a = 0; a < 3; ++a) {
                    EXPECT_NEAR(modes->realShapes[r].rotation[a], 0, 1e-12);
                    EXPECT_NEAR(modes->imaginaryShapes[r].rotation[a], 0, 1e-12);
                }
                for (int a = 0; a < 2; ++a)
                    EXPECT_NEAR(modes->realShapes[r].translation[a], 0, 1e-12);
            }
        }
        TearDown();
    }
}

// A pendulum on a cart: the 3 kg cart slides along x, the 1 kg link hangs from it on a hinge about y, its centre
// L = 0.8 m below the hinge, of central inertia Ic = 0.02 kg·m² about y; the cart's place x and the link's turn θ
// about y have M = [[M + m, −m·L], [−m·L, m·L² + Ic]] and K = diag(k, m·g·L). On a free cart (k = 0) the cart's drift
// is a rigid mode and the swing ω² = m·g·L·(M + m) / ((M + m)·(m·L² + Ic) − m²·L²) = 15.69064 s⁻²; with the cart on k =
// 50 N/m numpy.linalg.eig of M⁻¹K gives ω = 2.85704541 and 4.90182941 rad/s. Without damping the damped modes are the
// same.
TEST_F(FrequencyCommands, APendulumOnACartSwingsAtTheFrequenciesOfItsCoupledCoordinates)
{
    const std::string text = CartPendulum() + "set ground = base;\n"
                                              "command modes = normalModes();\n"
                                              "command damped = normalModes(freqDamping = yesDamping:);\n";
    struct Case {
        std::string spring;
        std::vector<double> omega;
        std::vector<std::pair<double, double>> shapes;  // (x, θ) of each mode, normalised to unit modal mass
    };
    const Case cases[] = {
        {"", {std::sqrt(15.690639999999997)}, {{0.28284271, 1.41421356}}},
        {"force k = springTrans(base, O, ex, cart, H, 50 [N/m], s01 = 0 [m]);\n",
         {2.85704541, 4.90182941},
         {{-0.27832158, 0.73943706}, {0.50253069, 1.20550107}}},
    };
    for (const Case& c : cases)
        for (const char* name : {"modes", "damped"}) {
            SCOPED_TRACE(c.spring + name);
            SetUp();
            auto* modes = Fixed<dmsComNormalModesUser>(text + c.spring, name);
            ASSERT_TRUE(modes && modes->Verify()) << Last();
            ASSERT_TRUE(modes->Execute()) << Last();
            std::vector<double> got = modes->dampedFrequencies;
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got.size(), c.omega.size());
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i], c.omega[i] / (2 * std::numbers::pi), 1e-8) << i;
            for (double z : modes->relativeDamping)
                EXPECT_EQ(z, 0.0);
            // The undamped shapes: the cart's shift along x and the link's turn about y (a turn θ moves the link's
            // centre by −L·θ along x, hence −m·L in M), φᵀ·M·φ = 1, up to their sign.
            if (std::string(name) == "modes") {
                const std::vector<std::size_t> atom = AtomsOf(*store, {"cart", "link"});
                const std::size_t atoms = modes->realShapes.size() / got.size();
                ASSERT_LT(std::max(atom[0], atom[1]), atoms);
                for (std::size_t i = 0; i < got.size(); ++i) {
                    const std::size_t j = static_cast<std::size_t>(
                        std::find(got.begin(), got.end(), modes->dampedFrequencies[i]) - got.begin());
                    const double x = modes->realShapes[i * atoms + atom[0]].translation[0];
                    const double theta = modes->realShapes[i * atoms + atom[1]].rotation[1];
                    const double sign = theta < 0 ? -1 : 1;
                    EXPECT_NEAR(sign * x, c.shapes[j].first, 1e-7) << i;
                    EXPECT_NEAR(sign * theta, c.shapes[j].second, 1e-7) << i;
                }
            }
            TearDown();
        }
}

// The rotor of the two tests below on its two bearings, its spin about z set to `spin` (rad/s) by the command
// "change"; the commands follow.
std::string BearingRotor(double spin)
{
    return "body base = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ez = vector(0, 0, 1);\n"
           "point Ga = point(0 [m], 0 [m], -0.2 [m]);\npoint Gb = point(0 [m], 0 [m], 0.2 [m]);\n"
           "body base < (O, ez, Ga, Gb);\n"
           "body rotor = body();\n"
           "point C = point(0 [m], 0 [m], 0 [m]);\n"
           "point Ra = point(0 [m], 0 [m], -0.2 [m]);\npoint Rb = point(0 [m], 0 [m], 0.2 [m]);\n"
           "node nr = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor tr = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.06 [kg m2]);\n"
           "MIP mr = massNode(nr, 5 [kg], tr);\n"
           "body rotor < (C, Ra, Rb, nr, mr);\n"
           "force A = spring(base, Ga, rotor, Ra, 1e4 [N/m], s0 = 0 [m]);\n"
           "force B = spring(base, Gb, rotor, Rb, 1e4 [N/m], s0 = 0 [m]);\n"
           "condition spin = rotVelocity(base, ez, rotor, 0 [rad/s], velComponents = oneComponent:, work = off:);\n"
           "scalar speed = " +
           Num(spin) +
           " [rad/s];\n"
           "command change = condChange(list(condValue(spin, speed)));\n"
           "set ground = base;\n";
}

// A symmetric rotor of 5 kg (It = 0.1 kg·m² across, Ip = 0.06 kg·m² about its axis z) free in space on two bearings,
// point springs of k = 1e4 N/m in every direction at z = ±a = ±0.2 m, spinning at Ω about z. Its centre moves at
// √(2k/m) along each axis whatever the spin; its axis tilts against Kt = 2·k·a² and the spin couples the two tilts
// through Ip·Ω: It·ω² ∓ Ip·Ω·ω − Kt = 0, forward whirl (Ip·Ω + √((Ip·Ω)² + 4·It·Kt)) / (2·It) and backward whirl
// (−Ip·Ω + √(…)) / (2·It). The spin itself is free. Without velocity terms the tilts keep √(Kt/It) twice.
TEST_F(FrequencyCommands, ASpinningRotorOnBearingsWhirlsForwardAndBackwardAtItsGyroscopicFrequencies)
{
    const double m = 5, It = 0.1, Ip = 0.06, k = 1e4, a = 0.2, Kt = 2 * k * a * a;
    for (const double spin : {100.0, 400.0}) {
        SCOPED_TRACE(spin);
        const std::string text = BearingRotor(spin) + "command modes = normalModes();\n"
                                                      "command damped = normalModes(freqDamping = yesDamping:);\n";
        const double root = std::sqrt(Ip * spin * Ip * spin + 4 * It * Kt);
        const double lateral = std::sqrt(2 * k / m);
        std::vector<double> whirls{(root - Ip * spin) / (2 * It), lateral, lateral, lateral,
                                   (root + Ip * spin) / (2 * It)};
        std::sort(whirls.begin(), whirls.end());
        std::vector<double> still{lateral, lateral, lateral, std::sqrt(Kt / It), std::sqrt(Kt / It)};
        for (const char* name : {"modes", "damped"}) {
            SCOPED_TRACE(name);
            SetUp();
            dmsComNormalModesUser* modes = nullptr;
            ASSERT_NO_FATAL_FAILURE(ModesAfterChange(text, name, modes));
            const bool isDamped = std::string(name) == "damped";
            std::vector<double> got = modes->dampedFrequencies;
            std::sort(got.begin(), got.end());
            const std::vector<double>& expected = isDamped ? whirls : still;
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                const double f = expected[i] / (2 * std::numbers::pi);
                EXPECT_NEAR(got[i], f, 1e-7 * f) << i;
            }
            for (double z : modes->relativeDamping)
                EXPECT_NEAR(z, 0, 1e-9);
            // The forward whirl turns the axis with the spin, its tilts θx = cos ωt and θy = sin ωt (Θy = −i·Θx), the
            // backward one against it (Θy = +i·Θx); the centre keeps still in both.
            if (isDamped) {
                const std::size_t atoms = modes->realShapes.size() / modes->dampedFrequencies.size();
                const std::size_t rotor = AtomsOf(*store, {"rotor"})[0];
                ASSERT_LT(rotor, atoms);
                for (const bool forward : {true, false}) {
                    const double f = (root + (forward ? 1 : -1) * Ip * spin) / (2 * It) / (2 * std::numbers::pi);
                    std::size_t i = 0;
                    while (i + 1 < modes->dampedFrequencies.size() &&
                           std::fabs(modes->dampedFrequencies[i] - f) > 1e-6 * f)
                        ++i;
                    ASSERT_NEAR(modes->dampedFrequencies[i], f, 1e-6 * f) << forward;
                    const ModeShapeRecord& re = modes->realShapes[i * atoms + rotor];
                    const ModeShapeRecord& im = modes->imaginaryShapes[i * atoms + rotor];
                    const std::complex<double> tx(re.rotation[0], im.rotation[0]), ty(re.rotation[1], im.rotation[1]);
                    ASSERT_GT(std::abs(tx), 0) << forward;
                    const std::complex<double> ratio = ty / tx;
                    EXPECT_NEAR(ratio.real(), 0, 1e-7) << forward;
                    EXPECT_NEAR(ratio.imag(), forward ? -1 : 1, 1e-7) << forward;
                    EXPECT_NEAR(std::abs(std::complex<double>(re.rotation[2], im.rotation[2])), 0, 1e-9 * std::abs(tx));
                    for (int a = 0; a < 3; ++a)
                        EXPECT_NEAR(std::abs(std::complex<double>(re.translation[a], im.translation[a])), 0,
                                    1e-9 * std::abs(tx))
                            << a;
                }
            }
            TearDown();
        }
    }
}

// A 2 kg body hung from the ground's O by a point spring of 200 N/m and free length L0 = 0.5 m at its point C, the
// spring unstressed at the design pose with C 0.5 m below O, under gravity. Linearised where it was built, the spring
// carries nothing and only its stretch is stiff: one mode at √(k/m) = 10 rad/s. At rest under its weight (the static
// equilibrium) the spring is L = L0 + m·g/k long and carries T = m·g: across its line it is a spring of T/L, and a
// body hung at its centre swings as a pendulum of length L at √(g/L) both ways, besides √(k/m) along the spring. Hung
// at C, b = 0.1 m above its centre (inertia I = 0.02 kg·m² across), each sideways shift x and tilt φ of it moves C by
// x + b·φ, and the tension acting at C turns it back by T·b·φ: K = (T/L)·[[1, b], [b, b²]] + [[0, 0], [0, T·b]],
// M = diag(m, I), ω = 3.70515712 and 10.82279189 rad/s both ways (numpy.linalg.eig of M⁻¹K).
TEST_F(FrequencyCommands, ABodyHungOnASpringSwingsAboutItsRestUnderItsWeightNotAboutItsDesignPose)
{
    const double g = 9.80665, m = 2, k = 200, L = 0.5 + m * g / k;
    struct Case {
        const char* centre;  // the body's centre, m below C
        const char* tensor;
        std::vector<double> omega;  // at rest under its weight, ascending
    };
    const Case cases[] = {
        {"-0.5", "0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]", {std::sqrt(g / L), std::sqrt(g / L), std::sqrt(k / m)}},
        {"-0.6",
         "0.02 [kg m2], 0.02 [kg m2], 0.01 [kg m2]",
         {3.70515712, 3.70515712, std::sqrt(k / m), 10.82279189, 10.82279189}},
    };
    for (const Case& c : cases)
        for (const char* name : {"modes", "damped"}) {
            SCOPED_TRACE(testing::Message() << c.centre << " " << name);
            const std::string text = "body base = body();\n"
                                     "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                     "body base < (O);\n"
                                     "body bob = body();\n"
                                     "point C = point(0 [m], 0 [m], -0.5 [m]);\n"
                                     "point G = point(0 [m], 0 [m], " +
                                     std::string(c.centre) +
                                     " [m]);\n"
                                     "node n = node(G, 0 [rad], 0 [rad], 0 [rad]);\n"
                                     "tensor t = mainTensor(" +
                                     c.tensor +
                                     ");\n"
                                     "MIP mass = massNode(n, 2 [kg], t);\n"
                                     "body bob < (C, n, mass);\n"
                                     "force K = spring(base, O, bob, C, 200 [N/m], s0 = 0.5 [m]);\n"
                                     "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                                     "set ground = base;\n"
                                     "command modes = normalModes();\n"
                                     "command damped = normalModes(freqDamping = yesDamping:);\n";
            SetUp();
            auto* modes = Fixed<dmsComNormalModesUser>(text, name);
            ASSERT_TRUE(modes && modes->Verify()) << Last();
            ASSERT_TRUE(modes->Execute()) << Last();
            ASSERT_EQ(modes->dampedFrequencies.size(), 1u);
            EXPECT_NEAR(modes->dampedFrequencies[0], 10 / (2 * std::numbers::pi), 1e-8);
            QuietServices services;
            SetRunServices(&services);
            auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
            ASSERT_TRUE(statics);
            const bool rested = statics->Execute();
            SetRunServices(nullptr);
            ASSERT_TRUE(rested) << Last();
            const auto* bob = dynamic_cast<const Part*>(store->FindByName("bob"));
            ASSERT_TRUE(bob);
            // The body's frame starts at the ground's origin, above C: it has come down by the stretch m·g/k.
            ASSERT_NEAR(bob->globalFrame().origin.z, -(L - 0.5), 1e-8);
            ASSERT_NEAR(bob->globalFrame().origin.x, 0, 1e-9);
            ASSERT_TRUE(modes->Execute()) << Last();
            std::vector<double> got = modes->dampedFrequencies;
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got.size(), c.omega.size());
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i], c.omega[i] / (2 * std::numbers::pi), 1e-7) << i;
            TearDown();
        }
}

// The damped oscillator m·x'' + c·x' + k·x = F·cos ωt (m = 1 kg, k = 1000 N/m, c = 2 N·s/m; F = −1 N, the spring's
// tension of 1 N at the design pose pulling the slider down): x = Re(H·F·e^(iωt)) with H = 1 / (k − m·ω² + i·c·ω),
// |H| = 1/√((k − m·ω²)² + (c·ω)²) and the phase of H −atan2(c·ω, k − m·ω²): 1/k in phase far below the resonance,
// 1/(c·ω) a quarter period behind at ω = √(k/m), and about 1/(m·ω²) half a period behind far above it. The command
// gives |H·F|; the response the driver keeps is H·F.
TEST_F(FrequencyCommands, TheDampedOscillatorRespondsWithTheMagnitudeAndPhaseOfItsTransferFunction)
{
    const double m = 1, k = 1000, c = 2, wn = std::sqrt(k / m);
    const double hz[] = {0.01 * wn / (2 * std::numbers::pi), wn / (2 * std::numbers::pi),
                         100 * wn / (2 * std::numbers::pi)};
    std::string list;
    for (double f : hz)
        list += (list.empty() ? "" : ", ") + Num(f) + " [Hz]";
    auto* vib = Fixed<dmsComVibration>(Slider(std::string(kDamper) +
                                                  "sensor x = bodyDisplacement(base, anchor, ez, slider, centre);\n"
                                                  "command vib = vibrationResponse(list(x), list(" +
                                                  list + "), freqDamping = yesDamping:);\n",
                                              "F01 = 1 [N]"),
                                       "vib");
    ASSERT_TRUE(vib && vib->Verify()) << Last();
    ASSERT_TRUE(vib->Execute()) << Last();
    const std::vector<std::size_t> atom = AtomsOf(*store, {"slider"});
    ASSERT_EQ(vib->response.size(), 3u);
    const RunDriver& driver = *store->runDriver;
    ASSERT_EQ(driver.realShapes.size() % 3, 0u);
    const std::size_t atoms = driver.realShapes.size() / 3;
    ASSERT_LT(atom[0], atoms);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const double w = 2 * std::numbers::pi * vib->frequencies[i];
        const std::complex<double> H = 1.0 / std::complex<double>(k - m * w * w, c * w);
        ASSERT_EQ(vib->response[i].size(), 1u);
        EXPECT_NEAR(vib->response[i][0], std::abs(H), 1e-7 * std::abs(H));
        const std::size_t r = i * atoms + atom[0];
        const std::complex<double> x(driver.realShapes[r].translation[2], driver.imaginaryShapes[r].translation[2]);
        EXPECT_NEAR(std::abs(x), std::abs(H), 1e-9 * std::abs(H));
        EXPECT_NEAR(std::arg(-x), std::arg(H), 1e-9);
    }
    EXPECT_NEAR(vib->response[0][0], 1 / k, 1e-4 / k);
    EXPECT_NEAR(vib->response[1][0], 1 / (c * wn), 1e-9);
    EXPECT_NEAR(vib->response[2][0], 1 / (m * 1e4 * wn * wn), 1e-3 / (1e4 * wn * wn));
    EXPECT_NEAR(std::arg(std::complex<double>(-driver.realShapes[atom[0]].translation[2],
                                              -driver.imaginaryShapes[atom[0]].translation[2])),
                0, 1e-3);
}

// The rotor of the case above turned to spin about x (its bearings at x = ±0.2 m, Ip about x), each bearing with a
// damper of c = 20 N·s/m across the axis in both directions (along y and along z, fixed to the ground): the centre
// moves across the axis as m·ẍ + 2c·ẋ + 2k·x = 0 and along it undamped at √(2k/m); the tilts take Ct = 2·c·a² and
// It·θ̈ + (Ct·I + Ip·Ω·J)·θ̇ + Kt·θ = 0 (J the quarter turn). The frequencies and damping ratios of the eigenvalues
// of [0 I; −M⁻¹K −M⁻¹(C + G)] by numpy.linalg.eig, at Ω = 100 and 400 rad/s. The dampers act on points of the axis,
// whose velocities the spin does not change: they damp every whirl and drive none. The undamped problem leaves the
// dampers out and takes √(2k/m) three times and √(Kt/It) twice. Bearings whose springs damp with a time of 2 ms
// (c = 20 N·s/m in every direction, the springs' ends meeting) damp the axial motion as the lateral one as well.
TEST_F(FrequencyCommands, ADampedRotorSpinningAboutXWhirlsAtTheEigenvaluesOfItsGyroscopicSystem)
{
    struct Mode {
        double f, zeta;
    };
    struct Case {
        double spin;
        std::vector<Mode> modes;  // ascending frequency
    };
    const Case cases[] = {
        {100,
         {{10.0456905640065, 0.0632455532033676},
          {10.0456905640065, 0.0632455532033676},
          {10.0658424208974, 0},
          {10.1914298783481, 0.0847688145716551},
          {19.7407264638619, 0.0847688145716549}}},
        {400,
         {{4.7094036528298, 0.0534031771899231},
          {10.0456905640065, 0.0632455532033676},
          {10.0456905640065, 0.0632455532033676},
          {10.0658424208974, 0},
          {42.9065899948846, 0.0534031771899231}}},
    };
    const std::string dampers = kRotorBearingsWithDampers;
    const std::string damped = "force A = spring(base, Ga, rotor, Ra, 1e4 [N/m], s0 = 0 [m], damp = 0.002 [s]);\n"
                               "force B = spring(base, Gb, rotor, Rb, 1e4 [N/m], s0 = 0 [m], damp = 0.002 [s]);\n";
    for (const bool ownDamping : {false, true})
        for (Case c : cases) {
            SCOPED_TRACE(testing::Message() << c.spin << (ownDamping ? " damped springs" : " dampers"));
            if (ownDamping)
                for (Mode& mode : c.modes)
                    if (mode.zeta == 0)
                        mode = c.modes[1];
            std::sort(c.modes.begin(), c.modes.end(), [](const Mode& a, const Mode& b) { return a.f < b.f; });
            const std::string text =
                RotorAboutX() + (ownDamping ? damped : dampers) +
                "condition spin = rotVelocity(base, ex, rotor, 0 [rad/s], velComponents = oneComponent:, work = "
                "off:);\n"
                "scalar speed = " +
                Num(c.spin) +
                " [rad/s];\n"
                "command change = condChange(list(condValue(spin, speed)));\n"
                "set ground = base;\n"
                "command modes = normalModes();\n"
                "command damped = normalModes(freqDamping = yesDamping:);\n";
            SetUp();
            dmsComNormalModesUser* modes = nullptr;
            ASSERT_NO_FATAL_FAILURE(ModesAfterChange(text, "modes", modes));
            std::vector<double> still = modes->dampedFrequencies;
            std::sort(still.begin(), still.end());
            const double lateral = std::sqrt(2e4 / 5) / (2 * std::numbers::pi),
                         tilt = std::sqrt(800 / 0.1) / (2 * std::numbers::pi);
            const std::vector<double> undamped{lateral, lateral, lateral, tilt, tilt};
            ASSERT_EQ(still.size(), undamped.size());
            for (std::size_t j = 0; j < still.size(); ++j)
                EXPECT_NEAR(still[j], undamped[j], 1e-7 * undamped[j]) << j;
            TearDown();
            SetUp();
            ASSERT_NO_FATAL_FAILURE(ModesAfterChange(text, "damped", modes));
            std::vector<std::size_t> order(modes->dampedFrequencies.size());
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return modes->dampedFrequencies[a] < modes->dampedFrequencies[b];
            });
            ASSERT_EQ(order.size(), c.modes.size());
            for (std::size_t j = 0; j < order.size(); ++j) {
                EXPECT_NEAR(modes->dampedFrequencies[order[j]], c.modes[j].f, 1e-7 * c.modes[j].f) << j;
                EXPECT_NEAR(modes->relativeDamping[order[j]], c.modes[j].zeta, 1e-8) << j;
            }
            // The equal modes of the centre (across the axis, and along it with the springs' own damping) are as
            // many shapes as they are modes, none of them shown twice: their unit shifts of the centre are
            // orthonormal, every singular value of them 1.
            {
                std::vector<std::size_t> equal;
                for (std::size_t i = 0; i < modes->dampedFrequencies.size(); ++i)
                    if (std::fabs(modes->dampedFrequencies[i] - 10.0456905640065) < 1e-6)
                        equal.push_back(i);
                ASSERT_EQ(equal.size(), ownDamping ? 3u : 2u);
                const std::size_t atoms = modes->realShapes.size() / modes->dampedFrequencies.size();
                const std::size_t rotor = AtomsOf(*store, {"rotor"})[0];
                Eigen::MatrixXcd shifts(3, static_cast<Eigen::Index>(equal.size()));
                for (std::size_t j = 0; j < equal.size(); ++j) {
                    const std::size_t r = equal[j] * atoms + rotor;
                    for (int a = 0; a < 3; ++a)
                        shifts(a, static_cast<Eigen::Index>(j)) = {modes->realShapes[r].translation[a],
                                                                   modes->imaginaryShapes[r].translation[a]};
                    shifts.col(static_cast<Eigen::Index>(j)).normalize();
                }
                const Eigen::VectorXd sigma = Eigen::JacobiSVD<Eigen::MatrixXcd>(shifts).singularValues();
                for (Eigen::Index j = 0; j < sigma.size(); ++j)
                    EXPECT_NEAR(sigma[j], 1, 1e-6) << j;
            }
            TearDown();
        }
}

// The pendulum on the turntable of the case above, hanging straight down on its hinge about the table's x at
// r = 0.3 m from the axis, with a rotary damper of c = 0.2 N·m·s/rad across the hinge. The damper resists the arm's
// turn relative to the table, φ̇ (the table's turn carries the hinge's axis and the arm alike), so that
// J·φ̈ + c·φ̇ + J·ω0²·φ = 0 with J = m·L² + A and ω0² = (m·g·L − Ω²·(m·L² + B − A)) / J: the damped frequency
// √(ω0² − (c/2J)²) and the ratio c / (2·J·ω0). A damper of 0.8 N·s/m along the table's y between the arm's centre and
// the table's point there (the centre moves along it by L·φ relative to the table, off the spin axis) is the same
// c = 0.8·L² across the hinge.
TEST_F(FrequencyCommands, ADamperAcrossTheHingeOfAPendulumOnATurntableDampsItsRelativeSwing)
{
    const double g = 9.80665, m = 2, L = 0.5, A = 0.02, B = 0.05, W = 2, c = 0.2;
    const double J = m * L * L + A, omega2 = (m * g * L - W * W * (m * L * L + B - A)) / J;
    const double zeta = c / (2 * J * std::sqrt(omega2));
    const std::string text =
        "body base = body();\n"
        "point O = point(0 [m], 0 [m], 0 [m]);\n"
        "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
        "body base < (O, ex, ey, ez);\n"
        "body table = body();\n"
        "node nt = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor tt = mainTensor(1 [kg m2], 1 [kg m2], 2 [kg m2]);\n"
        "MIP mt = massNode(nt, 10 [kg], tt);\n"
        "point P = point(0.3 [m], 0 [m], 0 [m]);\n"
        "body table < (P, nt, mt);\n"
        "joint spin = rotational(base, table, O, ez);\n"
        "function turn(t[s]) = 2 [rad/s] * #t;\n"
        "motion drive = ideal2(turn, spin.gamma, time);\n"
        "body arm = body();\n"
        "point C = point(0.3 [m], 0 [m], -0.5 [m]);\n"
        "node na = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor ta = mainTensor(0.02 [kg m2], 0.05 [kg m2], 0.02 [kg m2]);\n"
        "MIP ma = massNode(na, 2 [kg], ta);\n"
        "body arm < (C, na, ma);\n"
        "joint hinge = rotational(table, arm, P, ex);\n"
        "point Q = point(0.3 [m], 0 [m], -0.5 [m]);\nbody table < (Q);\n"
        "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
        "condition table0 = rotVelocity(base, ez, table, 0 [rad/s], velComponents = oneComponent:, "
        "work = off:);\n"
        "condition arm0 = rotVelocity(table, ex, arm, 0 [rad/s], velComponents = oneComponent:, "
        "work = off:);\n"
        "scalar speed = 2 [rad/s];\nscalar still = 0 [rad/s];\n"
        "command change = condChange(list(condValue(table0, speed), condValue(arm0, still)));\n"
        "set ground = base;\n"
        "command damped = normalModes(freqDamping = yesDamping:);\n";
    for (const char* damper : {"force d = damperRotary(table, P, ex, arm, P, 0.2 [N m s / rad]);\n",
                               "force d = damperTrans(table, Q, ey, arm, C, 0.8 [N s/m]);\n"}) {
        SCOPED_TRACE(damper);
        currentModelTime = 0;
        SetUp();
        dmsComNormalModesUser* modes = nullptr;
        ASSERT_NO_FATAL_FAILURE(ModesAfterChange(text + damper, "damped", modes));
        ASSERT_EQ(modes->dampedFrequencies.size(), 1u);
        const double f = std::sqrt(omega2) * std::sqrt(1 - zeta * zeta) / (2 * std::numbers::pi);
        EXPECT_NEAR(modes->dampedFrequencies[0], f, 1e-6 * f);
        EXPECT_NEAR(modes->relativeDamping[0], zeta, 1e-7);
        EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(omega2) / (2 * std::numbers::pi), 1e-6 * f);
        TearDown();
    }
}

// The pendulum on its cart of the modes above (the cart on 50 N/m, and a damper of 3 N·s/m on the cart), pushed
// along x at the cart by 1 N: with M = [[M + m, −m·L], [−m·L, m·L² + Ic]] in (x, θ), θ the link's turn about y,
// K = diag(k, m·g·L) and C = diag(c, 0), the response is Z⁻¹·(1, 0) with Z = K − ω²·M + i·ω·C (the damper left out
// without damping), by the explicit inverse of the 2x2 matrix; the cart moves by |x|, the hinge turns by |θ| and
// the link's centre moves along x by |x − L·θ|.
TEST_F(FrequencyCommands, APendulumOnACartPushedAtTheCartRespondsAsItsTwoCoupledCoordinates)
{
    const double M = 3, m = 1, L = 0.8, Ic = 0.02, g = 9.80665, k = 50, c = 3;
    const std::string text =
        CartPendulum() + kCartSpringAndDamper +
        "scalar F = 1 [N];\n"
        "force push = force(cart, H, ex, F, list(), fixing = unlock:);\n"
        "sensor x = bodyDisplacement(base, O, ex, cart, H);\n"
        "sensor xl = bodyDisplacement(base, O, ex, link, C);\n"
        "set ground = base;\n"
        "command vib = vibrationResponse(list(x, hinge.gamma, xl), list(0.3 [Hz], 0.6 [Hz], 0.9 [Hz], 2 [Hz])";
    using Z = std::complex<double>;
    for (const bool damped : {false, true}) {
        SCOPED_TRACE(damped);
        SetUp();
        auto* vib = Fixed<dmsComVibration>(text + (damped ? ", freqDamping = yesDamping:);\n" : ");\n"), "vib");
        ASSERT_TRUE(vib && vib->Verify()) << Last();
        ASSERT_TRUE(vib->Execute()) << Last();
        ASSERT_EQ(vib->response.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            const double w = 2 * std::numbers::pi * vib->frequencies[i];
            const Z a = k - w * w * (M + m) + Z(0, damped ? w * c : 0), b = w * w * m * L,
                    d = m * g * L - w * w * (m * L * L + Ic);
            const Z det = a * d - b * b;
            const Z x = d / det, theta = -b / det;
            const double expected[] = {std::abs(x), std::abs(theta), std::abs(x - L * theta)};
            ASSERT_EQ(vib->response[i].size(), 3u);
            for (std::size_t s = 0; s < 3; ++s)
                EXPECT_NEAR(vib->response[i][s], expected[s], 1e-6 * expected[s]) << vib->frequencies[i] << " " << s;
        }
        TearDown();
    }
}

// The damped rotor of the whirl case (dampers across the axis at both bearings, Ω = 400 rad/s about x) pushed by
// 1 N along y, of fixed direction, at its bearing point Rb (x = a = 0.2 m): the centre responds as
// (2k − m·ω² + 2i·c·ω)·y = F, the tilts as [[Kt − It·ω² + i·ω·Ct, i·ω·Ip·Ω], [−i·ω·Ip·Ω, Kt − It·ω² + i·ω·Ct]]·(θy, θz)
// = (0, a·F). The point Rb moves along y by y + a·θz and along z by −a·θy: near the backward whirl the push along y
// turns the rotor's axis about y as well, through its spin.
TEST_F(FrequencyCommands, ADampedSpinningRotorPushedAtABearingRespondsThroughItsGyroscopicCoupling)
{
    const double m = 5, It = 0.1, Ip = 0.06, k = 1e4, a = 0.2, c = 20, spin = 400, F = 1;
    const double Kt = 2 * k * a * a, Ct = 2 * c * a * a;
    const std::string text =
        RotorAboutX() + kRotorBearingsWithDampers +
        "scalar F = 1 [N];\n"
        "force push = force(rotor, Rb, ey, F, list(), fixing = unlock:);\n"
        "sensor uy = bodyDisplacement(base, Gb, ey, rotor, Rb);\n"
        "sensor uz = bodyDisplacement(base, Gb, ez, rotor, Rb);\n"
        "condition spin = rotVelocity(base, ex, rotor, 0 [rad/s], velComponents = oneComponent:, work = off:);\n"
        "scalar speed = 400 [rad/s];\n"
        "command change = condChange(list(condValue(spin, speed)));\n"
        "set ground = base;\n"
        "command vib = vibrationResponse(list(uy, uz), list(4.7 [Hz], 10 [Hz], 43 [Hz]), freqDamping = yesDamping:);\n";
    auto* vib = Fixed<dmsComVibration>(text, "vib");
    auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("change"));
    ASSERT_TRUE(vib && change && change->Verify()) << Last();
    ASSERT_TRUE(change->Execute()) << Last();
    ASSERT_TRUE(vib->Verify()) << Last();
    ASSERT_TRUE(vib->Execute()) << Last();
    ASSERT_EQ(vib->response.size(), 3u);
    using Z = std::complex<double>;
    for (std::size_t i = 0; i < 3; ++i) {
        const double w = 2 * std::numbers::pi * vib->frequencies[i];
        const Z y = F / Z(2 * k - m * w * w, 2 * c * w);
        const Z d = Z(Kt - It * w * w, w * Ct), g = Z(0, w * Ip * spin);
        const Z det = d * d + g * g;  // d·d − g·(−g)
        const Z thetaY = -g * a * F / det, thetaZ = d * a * F / det;
        const double expected[] = {std::abs(y + a * thetaZ), std::abs(a * thetaY)};
        ASSERT_EQ(vib->response[i].size(), 2u);
        for (std::size_t s = 0; s < 2; ++s)
            EXPECT_NEAR(vib->response[i][s], expected[s], 1e-6 * expected[s]) << vib->frequencies[i] << " " << s;
    }
}

// The pendulum on its cart on 50 N/m with a damper of 3 N·s/m on the cart, at rest and rolling along its rail at
// 2 m/s through the design pose with the link still on it (the damper slowing both down): in (x, θ) the linear model
// about θ = 0, θ̇ = 0 is that of the cart at rest, whatever ẋ and ẍ, so that the damped modes are the eigenvalues of
// [0 I; −M⁻¹K −M⁻¹C] with C = diag(c, 0) (numpy.linalg.eig) either way.
TEST_F(FrequencyCommands, APendulumOnARollingCartHasTheDampedModesOfTheCartAtRest)
{
    const std::string text =
        CartPendulum() + kCartSpringAndDamper +
        "condition roll = transVelocity(base, ex, cart, H, 0 [m/s], velComponents = oneComponent:, work = off:);\n"
        "condition swing = rotVelocity(cart, ey, link, 0 [rad/s], velComponents = oneComponent:, work = off:);\n"
        "scalar still = 0 [rad/s];\n";
    const std::string tail = "command change = condChange(list(condValue(roll, speed), condValue(swing, still)));\n"
                             "set ground = base;\n"
                             "command damped = normalModes(freqDamping = yesDamping:);\n";
    const double f[] = {0.456895830061635, 0.773441309057366}, zeta[] = {0.0403583044280722, 0.0777621334207291};
    for (const char* speed : {"0 [m/s]", "2 [m/s]"}) {
        SCOPED_TRACE(speed);
        SetUp();
        dmsComNormalModesUser* modes = nullptr;
        ASSERT_NO_FATAL_FAILURE(ModesAfterChange(text + "scalar speed = " + speed + ";\n" + tail, "damped", modes));
        ASSERT_EQ(modes->dampedFrequencies.size(), 2u);
        const std::size_t low = modes->dampedFrequencies[0] < modes->dampedFrequencies[1] ? 0 : 1;
        for (std::size_t j = 0; j < 2; ++j) {
            const std::size_t i = j == 0 ? low : 1 - low;
            EXPECT_NEAR(modes->dampedFrequencies[i], f[j], 1e-7 * f[j]) << j;
            EXPECT_NEAR(modes->relativeDamping[i], zeta[j], 1e-7) << j;
        }
        TearDown();
    }
    // Without the spring the cart drifts, its drift damped (λ = 0 and −0.7585 s⁻¹, no oscillation), and the swing alone
    // oscillates: 0.626626821533523 Hz with a ratio of 0.02938773699791678.
    std::string free = text;
    const std::string spring = "force k = springTrans(base, O, ex, cart, H, 50 [N/m], s01 = 0 [m]);\n";
    free.erase(free.find(spring), spring.size());
    for (const char* speed : {"0 [m/s]", "2 [m/s]"}) {
        SCOPED_TRACE(testing::Message() << "free " << speed);
        SetUp();
        dmsComNormalModesUser* modes = nullptr;
        ASSERT_NO_FATAL_FAILURE(ModesAfterChange(free + "scalar speed = " + speed + ";\n" + tail, "damped", modes));
        ASSERT_EQ(modes->dampedFrequencies.size(), 1u);
        EXPECT_NEAR(modes->dampedFrequencies[0], 0.626626821533523, 1e-7);
        EXPECT_NEAR(modes->relativeDamping[0], 0.02938773699791678, 1e-7);
        TearDown();
    }
}

// The rotor of the whirl cases (spinning at Ω = 400 rad/s about x) held at its centre by a ball joint, its axis
// tilted back by a point spring of k = 1e4 N/m at its tip Rb (x = a = 0.2 m) and damped there by c = 20 N·s/m across
// the axis in y and z: the tilts take Kt = k·a² and Ct = c·a², It·θ̈ + (Ct·I + Ip·Ω·J)·θ̇ + Kt·θ = 0, whose
// eigenvalues (numpy.linalg.eig of the state matrix) are 2.48819443867729 and 40.6853807807322 Hz, both with the
// ratio 0.029478360598304: the constraint leaves the rotations, and the damper at the turning tip damps both whirls.
// The same with the numerical force derivatives, and with the whole 1 m up (the body's frame away from its centre).
TEST_F(FrequencyCommands, ARotorSpinningOnABallJointIsDampedAtItsTipAsItsTiltsAre)
{
    for (const bool numerical : {false, true})
        for (const char* z : {"0", "1"}) {
            SCOPED_TRACE(testing::Message()
                         << (numerical ? "numerical derivatives" : "derivatives") << ", centre at z = " << z);
            // The setting is the process's: it is put back whatever the case's outcome.
            struct Derivatives {
                explicit Derivatives(bool on) { calcSettings().flagNumCalcForceJac_ALL = on; }
                ~Derivatives() { calcSettings().flagNumCalcForceJac_ALL = false; }
            } derivatives(numerical);
            const std::string text =
                "body base = body();\n"
                "point O = point(0 [m], 0 [m], " +
                std::string(z) +
                " [m]);\n"
                "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
                "point Gb = point(0.2 [m], 0 [m], " +
                std::string(z) +
                " [m]);\n"
                "body base < (O, ex, ey, ez, Gb);\n"
                "body rotor = body();\n"
                "point C = point(0 [m], 0 [m], " +
                std::string(z) +
                " [m]);\n"
                "point Rb = point(0.2 [m], 0 [m], " +
                std::string(z) +
                " [m]);\n"
                "node nr = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                "tensor tr = mainTensor(0.06 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
                "MIP mr = massNode(nr, 5 [kg], tr);\n"
                "body rotor < (C, Rb, nr, mr);\n"
                "joint ball = spherical(base, rotor, O);\n"
                "force B = spring(base, Gb, rotor, Rb, 1e4 [N/m], s0 = 0 [m]);\n"
                "force By = damperTrans(base, Gb, ey, rotor, Rb, 20 [N s/m]);\n"
                "force Bz = damperTrans(base, Gb, ez, rotor, Rb, 20 [N s/m]);\n"
                "condition spin = rotVelocity(base, ex, rotor, 0 [rad/s], velComponents = oneComponent:, work = "
                "off:);\n"
                "scalar speed = 400 [rad/s];\n"
                "command change = condChange(list(condValue(spin, speed)));\n"
                "set ground = base;\n"
                "command damped = normalModes(freqDamping = yesDamping:);\n";
            SetUp();
            dmsComNormalModesUser* modes = nullptr;
            ASSERT_NO_FATAL_FAILURE(ModesAfterChange(text, "damped", modes));
            ASSERT_EQ(modes->dampedFrequencies.size(), 2u);
            const std::size_t low = modes->dampedFrequencies[0] < modes->dampedFrequencies[1] ? 0 : 1;
            const double f[] = {2.48819443867729, 40.6853807807322};
            for (std::size_t j = 0; j < 2; ++j) {
                const std::size_t i = j == 0 ? low : 1 - low;
                EXPECT_NEAR(modes->dampedFrequencies[i], f[j], 1e-7 * f[j]) << j;
                EXPECT_NEAR(modes->relativeDamping[i], 0.029478360598304, 1e-8) << j;
            }
            TearDown();
        }
}

// A 1 kg slider on a radial rail of a table turned at Ω = 2 rad/s about z, held at r0 = 0.5 m from the axis by a spring
// of k = 100 N/m from the axis whose tension there, 2 N, is the centripetal force m·Ω²·r0: at this relative rest it
// oscillates along the rail at ω² = k/m − Ω² = 96 s⁻², the spin's centrifugal stiffness taken off the spring's (100 s⁻²
// on the table at rest).
TEST_F(FrequencyCommands, ASliderHeldOnASpinningTableBySpringOscillatesAtItsStiffnessLessTheCentrifugalOne)
{
    for (const double spin : {0.0, 2.0}) {
        const std::string text =
            "body base = body();\n"
            "point O = point(0 [m], 0 [m], 0 [m]);\n"
            "vector ex = vector(1, 0, 0);\nvector ez = vector(0, 0, 1);\n"
            "body base < (O, ex, ez);\n"
            "body table = body();\n"
            "node nt = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
            "tensor tt = mainTensor(1 [kg m2], 1 [kg m2], 2 [kg m2]);\n"
            "MIP mt = massNode(nt, 10 [kg], tt);\n"
            "point A = point(0 [m], 0 [m], 0 [m]);\n"
            "body table < (A, nt, mt);\n"
            "joint spin = rotational(base, table, O, ez);\n"
            "function turn(t[s]) = " +
            Num(spin) +
            " [rad/s] * #t;\n"
            "motion drive = ideal2(turn, spin.gamma, time);\n"
            "body slider = body();\n"
            "point S = point(0.5 [m], 0 [m], 0 [m]);\n"
            "node ns = node(S, 0 [rad], 0 [rad], 0 [rad]);\n"
            "tensor ts = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\n"
            "MIP ms = massNode(ns, 1 [kg], ts);\n"
            "body slider < (S, ns, ms);\n"
            "joint rail = translational(table, slider, S, ex);\n"
            "force k = springTrans(table, A, ex, slider, S, 100 [N/m], F01 = " +
            Num(spin * spin * 0.5) +
            " [N]);\n"
            "condition table0 = rotVelocity(base, ez, table, 0 [rad/s], velComponents = oneComponent:, work = off:);\n"
            "condition rest = transVelocity(table, ex, slider, S, 0 [m/s], velComponents = oneComponent:, work = "
            "off:);\n"
            "scalar speed = " +
            Num(spin) +
            " [rad/s];\nscalar still = 0 [m/s];\n"
            "command change = condChange(list(condValue(table0, speed), condValue(rest, still)));\n"
            "set ground = base;\n"
            "command modes = normalModes();\n"
            "command damped = normalModes(freqDamping = yesDamping:);\n";
        const double f = std::sqrt(100 - spin * spin) / (2 * std::numbers::pi);
        for (const char* name : {"modes", "damped"}) {
            SCOPED_TRACE(testing::Message() << spin << " " << name);
            // The table's turn is prescribed in time from 0.
            currentModelTime = 0;
            SetUp();
            dmsComNormalModesUser* modes = nullptr;
            ASSERT_NO_FATAL_FAILURE(ModesAfterChange(text, name, modes));
            ASSERT_EQ(modes->dampedFrequencies.size(), 1u);
            EXPECT_NEAR(modes->dampedFrequencies[0], f, 1e-7 * f);
            EXPECT_NEAR(modes->relativeDamping[0], 0, 1e-9);
            TearDown();
        }
    }
}

// The rotor on its ball joint of the case above, damped at its tip by forces given through the velocity sensors of the
// tip along y and z (−20 N·s/m times each), on the axis at the origin and moved 1 m along its axis (the body's frame
// then 1 m from its centre, on the axis behind it): the same whirls, 2.48819443867729 and 40.6853807807322 Hz with the
// ratio 0.029478360598304. The sensors read the tip through the body's frame, whose velocity the turning rotor carries
// round with its pose as it does a point's.
TEST_F(FrequencyCommands, ARotorSpinningOnABallJointIsDampedThroughTheVelocitySensorsOfItsTip)
{
    for (const char* x : {"0", "1"}) {
        SCOPED_TRACE(testing::Message() << "centre at x = " << x);
        const std::string X(x);
        const std::string text =
            "body base = body();\n"
            "point O = point(" +
            X +
            " [m], 0 [m], 0 [m]);\n"
            "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
            "point Gb = point(" +
            X +
            " [m] + 0.2 [m], 0 [m], 0 [m]);\n"
            "body base < (O, ex, ey, ez, Gb);\n"
            "body rotor = body();\n"
            "point C = point(" +
            X +
            " [m], 0 [m], 0 [m]);\n"
            "point Rb = point(" +
            X +
            " [m] + 0.2 [m], 0 [m], 0 [m]);\n"
            "node nr = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
            "tensor tr = mainTensor(0.06 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
            "MIP mr = massNode(nr, 5 [kg], tr);\n"
            "body rotor < (C, Rb, nr, mr);\n"
            "joint ball = spherical(base, rotor, O);\n"
            "force B = spring(base, Gb, rotor, Rb, 1e4 [N/m], s0 = 0 [m]);\n"
            "sensor vy = transVelocity(base, ey, rotor, Rb);\n"
            "sensor vz = transVelocity(base, ez, rotor, Rb);\n"
            "function dy(v[m/s]) = -20 [N s/m] * #v;\n"
            "function dz(v[m/s]) = -20 [N s/m] * #v;\n"
            "force Fy = force(rotor, Rb, ey, dy, list(vy), fixing = unlock:);\n"
            "force Fz = force(rotor, Rb, ez, dz, list(vz), fixing = unlock:);\n"
            "condition spin = rotVelocity(base, ex, rotor, 0 [rad/s], velComponents = oneComponent:, work = off:);\n"
            "scalar speed = 400 [rad/s];\n"
            "command change = condChange(list(condValue(spin, speed)));\n"
            "set ground = base;\n"
            "command damped = normalModes(freqDamping = yesDamping:);\n";
        SetUp();
        dmsComNormalModesUser* modes = nullptr;
        ASSERT_NO_FATAL_FAILURE(ModesAfterChange(text, "damped", modes));
        ASSERT_EQ(modes->dampedFrequencies.size(), 2u);
        const std::size_t low = modes->dampedFrequencies[0] < modes->dampedFrequencies[1] ? 0 : 1;
        const double f[] = {2.48819443867729, 40.6853807807322};
        for (std::size_t j = 0; j < 2; ++j) {
            const std::size_t i = j == 0 ? low : 1 - low;
            EXPECT_NEAR(modes->dampedFrequencies[i], f[j], 1e-7 * f[j]) << j;
            EXPECT_NEAR(modes->relativeDamping[i], 0.029478360598304, 1e-7) << j;
        }
        TearDown();
    }
}

// A Jeffcott rotor: a disc of m = 2 kg on a light sled along x (1e-3 kg) and a light carriage on it along y (1e-3
// kg), turning about z on a hinge at the carriage, its centre e = 1 mm off the hinge; the shaft's stiffness k and
// damping c act on the carriage in x and y (point springs and dampers to the ground at the disc's axis). The moving
// masses are Mx = m + 2e-3 kg along x and My = m + 1e-3 kg along y; k = Mx·(2π·16 Hz)², c = 2·0.05·√(k·Mx). With the
// spin Ω prescribed on the hinge, Mx·ẍ + c·ẋ + k·x = m·e·Ω²·cos Ωt, whose steady response is x = X·cos(Ωt − φ) with
// X = m·e·Ω² / √((k − Mx·Ω²)² + (c·Ω)²) and φ = atan2(c·Ω, k − Mx·Ω²): in phase below the critical speed √(k/Mx),
// a quarter turn behind at it (X = m·e/(2·0.05·Mx), ten times the eccentricity) and nearly opposed above it, where the
// disc's centre tends towards the axis (X → m·e/Mx). The normal modes of the rotor are √(k/Mx) and √(k/My); the
// amplitude spectrum of x over a second of the steady run is X at the spin's frequency and nothing elsewhere.
namespace {

// The rotor with the hinge's angle turned by the expression of #t given.
std::string JeffcottTurned(double k, double c, const std::string& turn, const std::string& tail)
{
    return "body base = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
           "body base < (O, ex, ey, ez);\n"
           "body sled = body();\n"
           "point S = point(0 [m], 0 [m], 0 [m]);\n"
           "node ns = node(S, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor ts = mainTensor(1e-6 [kg m2], 1e-6 [kg m2], 1e-6 [kg m2]);\n"
           "MIP ms = massNode(ns, 1e-3 [kg], ts);\n"
           "body sled < (S, ns, ms);\n"
           "joint slideX = translational(base, sled, O, ex);\n"
           "body carriage = body();\n"
           "point A = point(0 [m], 0 [m], 0 [m]);\n"
           "node nc = node(A, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mc = massNode(nc, 1e-3 [kg], ts);\n"
           "body carriage < (A, nc, mc);\n"
           "joint slideY = translational(sled, carriage, A, ey);\n"
           "body disc = body();\n"
           "point D = point(0 [m], 0 [m], 0 [m]);\n"
           "point E = point(0.001 [m], 0 [m], 0 [m]);\n"
           "node nd = node(E, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor td = mainTensor(0.005 [kg m2], 0.005 [kg m2], 0.01 [kg m2]);\n"
           "MIP md = massNode(nd, 2 [kg], td);\n"
           "body disc < (D, nd, md);\n"
           "joint hub = rotational(carriage, disc, A, ez);\n"
           "force K = spring(base, O, carriage, A, " +
           Num(k) +
           " [N/m], s0 = 0 [m]);\n"
           "force Cx = damperTrans(base, O, ex, carriage, A, " +
           Num(c) +
           " [N s/m]);\n"
           "force Cy = damperTrans(base, O, ey, carriage, A, " +
           Num(c) +
           " [N s/m]);\n"
           "sensor x = bodyDisplacement(base, O, ex, carriage, A);\n"
           "sensor y = bodyDisplacement(base, O, ey, carriage, A);\n"
           "function turn(t[s]) = " +
           turn +
           ";\n"
           "motion drive = ideal2(turn, hub.gamma, time);\n"
           "set ground = base;\n" +
           tail;
}

// The rotor spinning at the given frequency.
std::string Jeffcott(double k, double c, double spinHz, const std::string& tail)
{
    return JeffcottTurned(k, c, Num(2 * std::numbers::pi * spinHz) + " [rad/s] * #t", tail);
}

// The time and the sensors' values at every frame of a dynamics run.
struct TimedSensors : QuietServices, SensorReadings {
    std::vector<double> times;
    bool RecordFrame() override
    {
        times.push_back(currentModelTime);
        ReadSensors();
        return true;
    }
    // Runs the dynamics command of the fixed model, recording the sensors of the names; with `conditions`, from the
    // initial conditions of the model solved first.
    bool Run(dmsObjectStore& store, const char* command, const std::vector<std::string>& names, bool conditions = false)
    {
        if (conditions && !(store.runDriver && SolveInitialConditions(*store.runDriver)))
            return false;
        for (const std::string& name : names) {
            auto* sensor = dynamic_cast<dmsSensor*>(store.FindByName(name));
            if (!sensor)
                return false;
            sensors.push_back(sensor);
        }
        auto* run = dynamic_cast<dmsComDynamics*>(store.FindByName(command));
        if (!run || !run->Verify())
            return false;
        SetRunServices(this);
        SetRunningCommand(run);
        const bool ran = run->Execute();
        SetRunningCommand(nullptr);
        SetRunServices(nullptr);
        return ran && times.size() == values.size();
    }
};

}  // namespace

TEST_F(FrequencyCommands, AJeffcottRotorRespondsToItsUnbalanceWithTheAmplitudeAndPhaseOfItsSpin)
{
    const double m = 2, e = 1e-3, Mx = m + 2e-3, My = m + 1e-3, wn = 2 * std::numbers::pi * 16;
    const double k = Mx * wn * wn, c = 2 * 0.05 * std::sqrt(k * Mx);
    {
        SCOPED_TRACE("normal modes");
        auto* modes = Fixed<dmsComNormalModesUser>(Jeffcott(k, c, 0, "command modes = normalModes();\n"), "modes");
        ASSERT_TRUE(modes && modes->Verify()) << Last();
        ASSERT_TRUE(modes->Execute()) << Last();
        std::vector<double> f = modes->dampedFrequencies;
        std::sort(f.begin(), f.end());
        ASSERT_EQ(f.size(), 2u);
        EXPECT_NEAR(f[0], 16, 1e-7 * 16);
        EXPECT_NEAR(f[1], std::sqrt(k / My) / (2 * std::numbers::pi), 1e-7 * 16);
        TearDown();
    }
    for (const double spinHz : {8.0, 16.0, 32.0}) {
        SCOPED_TRACE(testing::Message() << "spin " << spinHz << " Hz");
        SetUp();
        const double W = 2 * std::numbers::pi * spinHz;
        const double X = m * e * W * W / std::hypot(k - Mx * W * W, c * W), phi = std::atan2(c * W, k - Mx * W * W);
        ASSERT_EQ(Read(Jeffcott(k, c, spinHz, "command run = constRK4(3.5 [s], 0.0001 [s]);\n")), 0) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        TimedSensors run;
        ASSERT_TRUE(run.Run(*store, "run", {"x", "y"})) << Last();
        const std::vector<double>& times = run.times;
        ASSERT_GT(times.size(), 30000u);
        // The steady response over the last second, point by point: its amplitude and its phase behind the spin.
        SpectrumTable signal(2);
        double largest = 0;
        for (std::size_t i = 0; i < times.size(); ++i) {
            const double t = times[i];
            if (t < 2.5 - 1e-9)
                continue;
            const double x = run.values[i][0], y = run.values[i][1];
            largest = std::max(largest, std::hypot(x, y));
            ASSERT_NEAR(x, X * std::cos(W * t - phi), 2e-4 * X) << t;
            ASSERT_NEAR(y,
                        m * e * W * W / std::hypot(k - My * W * W, c * W) *
                            std::sin(W * t - std::atan2(c * W, k - My * W * W)),
                        2e-4 * X)
                << t;
            signal.AddRow({t, x});
        }
        if (spinHz == 16)
            EXPECT_NEAR(X, m * e / (2 * 0.05 * Mx), 1e-12);
        // Its amplitude spectrum: 1024 points over the second, bins of 1 Hz; the spin's bin holds X.
        SpectrumData spectrum;
        spectrum.SetSourceTable(signal);
        spectrum.SetSampleExponent(10);
        spectrum.SetTimeInterval(2.5, 3.5);
        spectrum.SetKind(kSpectrumAmplitude);
        SpectrumTable out;
        ASSERT_TRUE(spectrum.ComputeBandSpectrum(out, kBandCentrePoints));
        ASSERT_GT(out.RowCount(), 64);
        std::int64_t peak = 0;
        for (std::int64_t r = 0; r < out.RowCount(); ++r)
            if (out.Cell(1, r) > out.Cell(1, peak))
                peak = r;
        EXPECT_NEAR(out.Cell(0, peak), spinHz, 1e-9);
        EXPECT_NEAR(out.Cell(1, peak), X, 1e-3 * X);
        for (std::int64_t r = 0; r < out.RowCount(); ++r)
            if (r != peak)
                EXPECT_LT(out.Cell(1, r), 1e-3 * X) << out.Cell(0, r);
        TearDown();
    }
}

// The Jeffcott rotor of the case above run up from rest through its critical speed, its spin prescribed as the ramp
// φ = α·t²/2 (α = 50 rad/s², Ω = α·t reaching √(k/Mx) at 2.01 s): the unbalance drives the carriage with
// m·e·(Ω²·cos φ + α·sin φ) along x and m·e·(Ω²·sin φ − α·cos φ) along y. By RK4 integration of these two equations
// (numpy, h = 1e-5 s), the largest |x| is 0.008695203870771714 m at 2.2344 s, where the spin is 1.111 times the
// critical speed and the amplitude 0.87 of the steady one there (the passage too quick for it to build up), and x and
// y follow the values listed at the times listed, the response turning with the spin past the resonance.
TEST_F(FrequencyCommands, AJeffcottRotorRunUpThroughItsCriticalSpeedPeaksPastItBelowTheSteadyAmplitude)
{
    const double m = 2, Mx = m + 2e-3, wn = 2 * std::numbers::pi * 16;
    const double k = Mx * wn * wn, c = 2 * 0.05 * std::sqrt(k * Mx);
    ASSERT_EQ(Read(JeffcottTurned(k, c, "25 [rad/s2] * #t * #t", "command run = constRK4(3 [s], 0.0001 [s]);\n")), 0)
        << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    TimedSensors run;
    ASSERT_TRUE(run.Run(*store, "run", {"x", "y"})) << Last();
    ASSERT_GT(run.times.size(), 29000u);
    std::size_t peak = 0;
    for (std::size_t i = 0; i < run.times.size(); ++i)
        if (std::fabs(run.values[i][0]) > std::fabs(run.values[peak][0]))
            peak = i;
    const double largest = 0.008695203870771714;
    EXPECT_NEAR(std::fabs(run.values[peak][0]), largest, 1e-5 * largest);
    EXPECT_NEAR(run.times[peak], 2.2344, 2e-4);
    EXPECT_LT(std::fabs(run.values[peak][0]), 0.9 * m * 1e-3 / (2 * 0.05 * Mx));
    const struct {
        double t, x, y;
    } samples[] = {
        {1.0, 0.00031389525770254996, -8.300405963088208e-05},  {1.5, 0.00099898639564495, -0.0006304226261733851},
        {2.0, -0.00026600632092889056, -0.0055164331955053205}, {2.25, 0.0006230468342031689, -0.008639445235952186},
        {2.5, -0.0014326407112750883, 0.0004449259285936927},   {2.75, -0.001420747301138377, -0.0017463491463960245},
        {3.0, -0.0007872582685074902, 0.0014904643059558025}};
    for (const auto& s : samples) {
        SCOPED_TRACE(s.t);
        const auto at = std::min_element(run.times.begin(), run.times.end(),
                                         [&](double a, double b) { return std::fabs(a - s.t) < std::fabs(b - s.t); });
        ASSERT_NEAR(*at, s.t, 1e-9);
        const std::vector<double>& v = run.values[static_cast<std::size_t>(at - run.times.begin())];
        EXPECT_NEAR(v[0], s.x, 1e-5 * largest);
        EXPECT_NEAR(v[1], s.y, 1e-5 * largest);
    }
}

// The Campbell table of the rotor on two bearings of the whirl case above (5 kg, It = 0.1 and Ip = 0.06 kg·m², point
// springs of 1e4 N/m at z = ±0.2 m, Kt = 800 N·m/rad), from the damped modes at spins from 0 to 300 rad/s: the tilts
// whirl forward at (Ip·Ω + √((Ip·Ω)² + 4·It·Kt)) / (2·It), rising with the spin, and backward at (−Ip·Ω + √(…)) /
// (2·It), falling; the centre keeps √(2k/m) at every spin. The spin line (whirl = Ω) meets the backward whirl at the
// critical speed √(Kt/(It + Ip)) = 70.71 rad/s and the forward one at √(Kt/(It − Ip)) = 141.42 rad/s: there a mode of
// the table has the spin's own frequency.
TEST_F(FrequencyCommands, TheCampbellTableOfASpinningRotorMeetsItsSpinLineAtItsCriticalSpeeds)
{
    const double m = 5, It = 0.1, Ip = 0.06, k = 1e4, Kt = 2 * k * 0.2 * 0.2;
    const double backwardCritical = std::sqrt(Kt / (It + Ip)), forwardCritical = std::sqrt(Kt / (It - Ip));
    for (const double spin : {0.0, 50.0, backwardCritical, 100.0, forwardCritical, 200.0, 300.0}) {
        SCOPED_TRACE(spin);
        const std::string text = BearingRotor(spin) + "command damped = normalModes(freqDamping = yesDamping:);\n";
        SetUp();
        dmsComNormalModesUser* modes = nullptr;
        ASSERT_NO_FATAL_FAILURE(ModesAfterChange(text, "damped", modes));
        const double root = std::sqrt(Ip * spin * Ip * spin + 4 * It * Kt);
        const double forward = (root + Ip * spin) / (2 * It), backward = (root - Ip * spin) / (2 * It);
        const double lateral = std::sqrt(2 * k / m);
        std::vector<double> got = modes->dampedFrequencies;
        std::sort(got.begin(), got.end());
        std::vector<double> expected{backward, forward, lateral, lateral, lateral};
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i] * 2 * std::numbers::pi, expected[i], 1e-7 * expected[i]) << i;
        if (spin == backwardCritical || spin == forwardCritical) {
            const double hz = spin / (2 * std::numbers::pi);
            EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](double f) { return std::fabs(f - hz) < 1e-7 * hz; }));
        }
        TearDown();
    }
}

// The conical pendulum of a 1 kg bob (central inertia 1e-4 kg·m² about every axis) on a ball joint, L = 0.5 m below
// it at α = 30° from the vertical, sent round at μ = √(g / (L·cos α)) = 4.7589 rad/s (its inertia about the pivot less
// that about its rod, m·L², over m·g·L), and nudged by 1 mm/s outwards across its cone. With the angle θ of its rod
// from the upward vertical (θ0 = π − α) and its spin about the rod ω3 = μ·cos θ0, the linearised swing of the cone
// angle about the steady precession has ω² = (I3·ω3/I1 − 2·μ·cos θ0)² + μ²·sin² θ0 (the heavy top's nutation, with
// I1 = I + m·L² across and I3 = I about the rod), here 8.5778 rad/s, 1.3652 Hz; the nudge changes neither the energy
// nor the momentum about the vertical to first order, so that the bob goes round at μ on average. Its height swings
// at the nutation's period and its azimuth turns at μ.
TEST_F(FrequencyCommands, AConicalPendulumNudgedOffItsConeNutatesAtTheHeavyTopsFrequency)
{
    const double g = 9.80665, m = 1, I = 1e-4, L = 0.5, al = 30 * std::numbers::pi / 180;
    const double mu = std::sqrt(g / (L * std::cos(al))), c0 = -std::cos(al), s0 = std::sin(al);
    const double I1 = I + m * L * L, I3 = I;
    const double nutation = std::hypot(I3 * mu * c0 / I1 - 2 * mu * c0, mu * s0);
    const std::string text =
        "body base = body();\n"
        "point O = point(0 [m], 0 [m], 0 [m]);\n"
        "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
        "vector out = vector(" +
        Num(std::cos(al)) + ", 0, " + Num(std::sin(al)) +
        ");\n"
        "body base < (O, ex, ey, ez, out);\n"
        "point P = point(" +
        Num(L * s0) + " [m], 0 [m], " + Num(-L * std::cos(al)) +
        " [m]);\n"
        "node cm = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor inertia = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\n"
        "MIP mass = massNode(cm, 1 [kg], inertia);\n"
        "body bob = body();\n"
        "body bob < (P, cm, mass);\n"
        "joint ball = spherical(base, bob, O);\n"
        "condition round = transVelocity(base, ey, bob, P, " +
        Num(mu * L * s0) +
        " [m/s], velComponents = oneComponent:);\n"
        "condition nudge = transVelocity(base, out, bob, P, 0.001 [m/s], velComponents = "
        "oneComponent:);\n"
        "sensor x = bodyDisplacement(base, O, ex, bob, P);\n"
        "sensor y = bodyDisplacement(base, O, ey, bob, P);\n"
        "sensor z = bodyDisplacement(base, O, ez, bob, P);\n"
        "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
        "set ground = base;\n"
        "command run = constRK4(10 [s], 0.001 [s]);\n";
    ASSERT_EQ(Read(text), 0) << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    TimedSensors run;
    ASSERT_TRUE(run.Run(*store, "run", {"x", "y", "z"}, true)) << Last();
    ASSERT_GT(run.times.size(), 9000u);
    double mean = 0;
    for (const std::vector<double>& v : run.values)
        mean += v[2];
    mean /= static_cast<double>(run.values.size());
    // The upward crossings of the mean height, interpolated between frames: their spacing is the nutation's period.
    std::vector<double> crossings;
    for (std::size_t i = 1; i < run.times.size(); ++i) {
        const double a = run.values[i - 1][2] - mean, b = run.values[i][2] - mean;
        if (a < 0 && b >= 0)
            crossings.push_back(run.times[i - 1] + (run.times[i] - run.times[i - 1]) * a / (a - b));
    }
    ASSERT_GE(crossings.size(), 10u);
    const double period = (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
    EXPECT_NEAR(2 * std::numbers::pi / period, nutation, 1e-4 * nutation);
    // The azimuth, unwrapped, turns at μ on average.
    double turned = 0, last = std::atan2(run.values[0][1], run.values[0][0]);
    for (const std::vector<double>& v : run.values) {
        const double a = std::atan2(v[1], v[0]);
        turned += std::remainder(a - last, 2 * std::numbers::pi);
        last = a;
    }
    EXPECT_NEAR(turned / (run.times.back() - run.times.front()), mu, 1e-3 * mu);
}
