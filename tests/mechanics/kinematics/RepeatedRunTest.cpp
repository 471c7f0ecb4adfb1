// The same model text run twice in one process gives the same frames bit for bit, read into a new store each
// time, run again in the store that ran it, or after another model ran: nothing a run leaves in the process
// (caches, counters, thread-local scratch, the last solution) reaches the next one. The model is a
// double-wishbone corner (two arms on hinges, two ball joints and a tie rod), driven by its wheel centre or
// carrying a wheel load on a coil spring with a damper and rubber bushings at its inner pivots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "project/ActiveProjectFile.h"
#include "tests/mechanics/kinematics/DoubleWishbone.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/TempDir.h"

namespace {

using kinematics::CornerText;
using kinematics::Number;
using kinematics::Point;

// The wheel centre lifted by 0.08 sin(π t / 2) m, with the toe's rate and acceleration by derivative sensors.
std::string DrivenCorner(const std::string& command)
{
    return CornerText(20, "function lift(t[s]) = 0.3 [m] + 0.08 [m] * sin(1.5707963267948966 [rad/s] * #t);\n"
                          "motion travel = ideal2(lift, z, time);\n"
                          "sensor toeRate = derivative(turn.fiI);\n"
                          "sensor toeAcceleration = derivative(toeRate);\n"
                          "command run = " +
                              command + ";\n");
}

// A wheel load of 400 kg pushed up by the ground on a coil spring given by its coils, with a damper beside it,
// and rubber bushings at both inner pivots (their curves in `folder`); `tail` follows.
std::string LoadedCorner(const mekvora::test::TempDir& folder, const std::string& tail)
{
    mekvora::test::writeFile(folder / "torsion.tbl", "2\nx[]\ty[]\n-1 -500\n0 0\n1 500\n");
    mekvora::test::writeFile(folder / "stiff.tbl", "2\nx[]\ty[]\n-0.01 -1e5\n0 0\n0.01 1e5\n");
    std::string curves;
    for (const char* axis : {"Fx", "Fy", "Fz", "Mx", "My", "Mz"})
        curves += std::string("<") + axis + "_Curve>" +
                  (folder / (std::string(axis) == "Mx" ? "torsion.tbl" : "stiff.tbl")).string() + "</" + axis +
                  "_Curve>\n";
    const std::string bushing = (folder / "pivot.sbl").string();
    kinematics::WriteBushing(bushing, curves);
    return CornerText(400,
                      Point("SB", 0, 0.45, 0.65) + Point("SL", 0, 0.55, 0.18) +
                          "body base < (SB);\n"
                          "body lower < (SL);\n"
                          "force coil = springCoiled(base, SB, lower, SL, 0.1 [m], 0.1 [m], 0.012 [m], 3.42576, "
                          "79.3e9 [N/m2], s0 = 0.5505205510693585 [m]);\n"
                          "function fd(v[m/s]) = 3000 [N s/m] * #v;\n"
                          "force shock = damper(base, SB, lower, SL, fd);\n"
                          "node nLI = node(LI, 0 [rad], 0 [rad], 0 [rad]);\n"
                          "node nUI = node(UI, 0 [rad], 0 [rad], 0 [rad]);\n"
                          "body base < (nLI, nUI);\n"
                          "force lowerBush = silentBlock(base, nLI, lower, \"" +
                          bushing +
                          "\");\n"
                          "force upperBush = silentBlock(base, nUI, upper, \"" +
                          bushing +
                          "\");\n"
                          "vector up = vector(0, 0, 1);\n"
                          "gravity push = parallel(up);\n"
                          "sensor lowerBallZ = projectionF(lowerBall, upright, ez, fixingVector = unlockVector:);\n"
                          "sensor tieRodY = projectionF(tieRod, upright, ey, fixingVector = unlockVector:);\n" +
                          tail);
}

std::string& ModesProject()
{
    static std::string file;
    return file;
}

// Where two recordings first differ in a frame's time, a sensor's value or its validity, bit for bit; empty when
// they are the same.
std::string FirstDifference(const sensorrun::Frames& a, const sensorrun::Frames& b)
{
    if (a.values.size() != b.values.size() || a.times.size() != b.times.size())
        return "frames " + std::to_string(a.values.size()) + " and " + std::to_string(b.values.size());
    for (std::size_t i = 0; i < a.times.size(); ++i)
        if (std::memcmp(&a.times[i], &b.times[i], sizeof(double)) != 0)
            return "time of frame " + std::to_string(i) + ": " + Number(a.times[i]) + " and " + Number(b.times[i]);
    for (std::size_t i = 0; i < a.values.size(); ++i)
        for (std::size_t k = 0; k < a.values[i].size(); ++k)
            if (std::memcmp(&a.values[i][k], &b.values[i][k], sizeof(double)) != 0 || a.valid[i][k] != b.valid[i][k])
                return "frame " + std::to_string(i) + ", sensor " + std::to_string(k) + ": " + Number(a.values[i][k]) +
                       " and " + Number(b.values[i][k]);
    return {};
}

const std::vector<std::string> kSensors = {"z", "lateral", "turn.fiI", "turn.fiJ", "turn.fiK"};

// The project file the normal modes are kept beside, for the life of one test.
class ModesProjectIn {
public:
    explicit ModesProjectIn(const mekvora::test::TempDir& folder)
    {
        ModesProject() = (folder / "model.mlr").string();
        mekvora::test::writeFile(ModesProject(), "");
        SetActiveProjectFileSource(+[] { return ModesProject(); });
    }
    ~ModesProjectIn() { SetActiveProjectFileSource(nullptr); }
    ModesProjectIn(const ModesProjectIn&) = delete;
    ModesProjectIn& operator=(const ModesProjectIn&) = delete;
};

class RunsInOneProcess : public sensorrun::SensorRunTest {
protected:
    // The frames of "run" from t = 0 with the initial conditions solved, as the program runs a model.
    bool RunFromStart(sensorrun::Frames& into)
    {
        into.times.clear();
        into.values.clear();
        into.valid.clear();
        currentModelTime = 0;
        return RunRecordedWithConditions(into);
    }
    // The static equilibrium's frame and the normal modes after it, their undamped and damped frequencies and
    // relative damping appended to the frame as further values.
    bool StaticsAndModes(sensorrun::Frames& into)
    {
        into.times.clear();
        into.values.clear();
        into.valid.clear();
        currentModelTime = 0;
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        if (!statics || !modes)
            return false;
        SetRunServices(&into);
        bool done = store->FixModel() && statics->Execute() && modes->Verify() && modes->Execute();
        if (store->IsFixed())
            store->ReleaseModel();
        SetRunServices(nullptr);
        done = done && into.values.size() == 1;
        if (done)
            for (const auto* list : {&modes->undampedFrequencies, &modes->dampedFrequencies, &modes->relativeDamping})
                for (double v : *list) {
                    into.values.back().push_back(v);
                    into.valid.back().push_back(1);
                }
        return done;
    }
};

// Each integrator on the corner driven by its wheel centre and on the loaded corner let go from its design pose:
// the first run in a new store, then the same text in another new store, run again in that store, and read into
// a third store after the other model ran.
struct IntegratorCase {
    const char* name;
    const char* command;
    bool loaded;
};

void PrintTo(const IntegratorCase& c, std::ostream* out) { *out << c.name; }

class RunsOfAnIntegrator : public RunsInOneProcess, public ::testing::WithParamInterface<IntegratorCase> {};

TEST_P(RunsOfAnIntegrator, GiveTheSameFramesBitForBit)
{
    const IntegratorCase& c = GetParam();
    mekvora::test::TempDir folder;
    const std::string text =
        c.loaded ? LoadedCorner(folder, std::string("command run = ") + c.command + ";\n") : DrivenCorner(c.command);
    const std::string other = c.loaded ? DrivenCorner("constRK4(0.2 [s], 0.001 [s])")
                                       : LoadedCorner(folder, "command run = constPARK(0.2 [s], 0.001 [s], 2);\n");
    std::vector<std::string> names = kSensors;
    if (!c.loaded)
        names.insert(names.end(), {"toeRate", "toeAcceleration"});

    sensorrun::Frames first, again, inSameStore, afterOther, otherRun;
    ASSERT_TRUE(ReadRecording(text, names)) << Messages();
    first.sensors = frames.sensors;
    ASSERT_TRUE(RunFromStart(first)) << Messages();
    ASSERT_GT(first.values.size(), 100u);

    Fresh();
    ASSERT_TRUE(ReadRecording(text, names)) << Messages();
    again.sensors = frames.sensors;
    inSameStore.sensors = frames.sensors;
    ASSERT_TRUE(RunFromStart(again)) << Messages();
    ASSERT_TRUE(RunFromStart(inSameStore)) << Messages();

    Fresh();
    ASSERT_TRUE(ReadRecording(other, kSensors)) << Messages();
    otherRun.sensors = frames.sensors;
    ASSERT_TRUE(RunFromStart(otherRun)) << Messages();
    Fresh();
    ASSERT_TRUE(ReadRecording(text, names)) << Messages();
    afterOther.sensors = frames.sensors;
    ASSERT_TRUE(RunFromStart(afterOther)) << Messages();

    EXPECT_EQ(FirstDifference(first, again), "");
    EXPECT_EQ(FirstDifference(first, inSameStore), "");
    EXPECT_EQ(FirstDifference(first, afterOther), "");
}

INSTANTIATE_TEST_SUITE_P(
    Integrators, RunsOfAnIntegrator,
    ::testing::Values(
        IntegratorCase{"DrivenUnderRK4", "constRK4(1 [s], 0.001 [s])", false},
        IntegratorCase{"DrivenUnderPark", "constPARK(1 [s], 0.001 [s], 2)", false},
        IntegratorCase{"LoadedUnderRK4", "constRK4(0.5 [s], 0.001 [s])", true},
        IntegratorCase{"LoadedUnderGear", "constGear(0.5 [s], 0.001 [s], 4)", true},
        IntegratorCase{"LoadedUnderAdaptivePark",
                       "autoPARK(0.5 [s], 0.001 [s], 4, 0.000001 [s], 0.01 [s], 0.000001, 0.000001)", true},
        IntegratorCase{"LoadedUnderRKF5", "autoRKF5(0.5 [s], 0.001 [s], 1e-7 [s], 0.01 [s], 1e-8, 1e-8)", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The loaded corner's static equilibrium (its rest, the ball joint's and the tie rod's loads) and its damped hop:
// the same bits in a new store, again in that store, and after a dynamic run of the driven corner.
TEST_F(RunsInOneProcess, StaticsAndModesOfTheLoadedCornerGiveTheSameBits)
{
    mekvora::test::TempDir folder;
    const ModesProjectIn project(folder);
    const std::string text = LoadedCorner(folder, "command modes = normalModes(freqDamping = yesDamping:);\n");
    std::vector<std::string> names = kSensors;
    names.insert(names.end(), {"lowerBallZ", "tieRodY"});

    sensorrun::Frames first, again, inSameStore, afterOther, otherRun;
    ASSERT_TRUE(ReadRecording(text, names)) << Messages();
    first.sensors = frames.sensors;
    ASSERT_TRUE(StaticsAndModes(first)) << Messages();
    ASSERT_EQ(first.values[0].size(), names.size() + 3) << "one hop, undamped, damped and its damping";

    Fresh();
    ASSERT_TRUE(ReadRecording(text, names)) << Messages();
    again.sensors = frames.sensors;
    inSameStore.sensors = frames.sensors;
    ASSERT_TRUE(StaticsAndModes(again)) << Messages();
    ASSERT_TRUE(StaticsAndModes(inSameStore)) << Messages();

    Fresh();
    ASSERT_TRUE(ReadRecording(DrivenCorner("constRK4(0.2 [s], 0.001 [s])"), kSensors)) << Messages();
    otherRun.sensors = frames.sensors;
    ASSERT_TRUE(RunFromStart(otherRun)) << Messages();
    Fresh();
    ASSERT_TRUE(ReadRecording(text, names)) << Messages();
    afterOther.sensors = frames.sensors;
    ASSERT_TRUE(StaticsAndModes(afterOther)) << Messages();

    first.times = again.times = inSameStore.times = afterOther.times = {};
    EXPECT_EQ(FirstDifference(first, again), "");
    EXPECT_EQ(FirstDifference(first, inSameStore), "");
    EXPECT_EQ(FirstDifference(first, afterOther), "");
}

}  // namespace
