// The planar two-link arm run in the batch form as the command line starts it, its sensors then read back from the
// recorded results frame by frame, as the result views read them: the torques the motions take and the pins' loads
// against the closed-form inverse dynamics, and, once a reform has switched the elbow's motion off, that motion
// carrying nothing while the frames before the switch still show what it carried; and the yaw-shoulder-elbow arm's
// tool angles, which the run refreshes at its frames, as the frames hold them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/VisualSettings.h"
#include "model/core/RealTimePacing.h"
#include "model/variables/dmsSensor.h"
#include "project/ResultsHistory.h"
#include "shell/BatchRun.h"
#include "shell/ShellRunServices.h"
#include "shell/vdManager_5s.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/mechanics/motions/PlanarArm.h"
#include "tests/mechanics/motions/SpatialArm.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using mekvora::test::TempDir;
using namespace robotarm;

namespace {

class RobotArmResults : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        currentModelTime = 0;
        if (const char* old = std::getenv("TMPDIR"))
            savedTmp = old;
        fs::create_directories(dir / "tmp");
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        VisualSettings::instance().write_cache = true;
        manager.SetStore(store.get());
        manager.SetProjectFileName((dir / "arm.mlr").string());
        manager.MakeCurrent();
        manager.batchMode = true;
        SetRunServices(&services);
    }
    void TearDown() override
    {
        KeepResultsAndClose(manager);
        SetRunServices(nullptr);
        if (savedTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", savedTmp.c_str(), 1);
        CommandTest::TearDown();
    }

    // Reads the text, runs "run" in the batch form and reads the named sensors back from every recorded frame.
    bool RunAndReadBack(const std::string& text, const std::vector<std::string>& names)
    {
        if (Read(text) != 0 || RunProjectCommand(manager, "run") != BatchResult::Done || !manager.History())
            return false;
        manager.History()->CollectSensorHistories(names, values, times);
        return !times.empty();
    }

    TempDir dir;
    std::string savedTmp;
    vdManager_5s manager;
    ShellRunServices services{[](const dmsCommand&) { return -1; }};
    std::vector<std::vector<double>> values;
    std::vector<double> times;
};

TEST_F(RobotArmResults, TheRecordedFramesHoldTheTorquesAndPinLoadsOfTheInverseDynamics)
{
    const std::string text =
        kPlanarHead + PlanarArm(0, 0) + kPlanarLaws + kGravity + "command run = constRK4(3 [s], 0.001 [s]);\n";
    // The results list a reference by the sensor it stands for: the joints' angles by their own names.
    std::vector<std::string> names = kPlanarSensors;
    names[0] = "j1.gamma";
    names[1] = "j2.gamma";
    ASSERT_TRUE(RunAndReadBack(text, names)) << Last();
    ASSERT_EQ(times.size(), 3001u);
    for (std::size_t i = 0; i < times.size(); i += 50) {
        const double t = times[i];
        SCOPED_TRACE(t);
        const double q1 = 0.5 * std::sin(t), q2 = 0.3 * t;
        const ArmLoads e = InverseDynamics(q1, q2, 0.5 * std::cos(t), 0.3, -0.5 * std::sin(t), 0);
        EXPECT_NEAR(values[0][i], q1, 1e-9);
        EXPECT_NEAR(values[1][i], q2, 1e-9);
        EXPECT_NEAR(values[2][i], e.tau1, 1e-6);
        EXPECT_NEAR(values[3][i], e.tau2, 1e-6);
        EXPECT_NEAR(values[4][i], e.FA.x, 1e-6);
        EXPECT_NEAR(values[5][i], e.FA.z, 1e-6);
        EXPECT_NEAR(values[6][i], e.FB.x, 1e-6);
        EXPECT_NEAR(values[7][i], e.FB.z, 1e-6);
        EXPECT_NEAR(values[8][i], -e.FB.z, 1e-6);
        EXPECT_NEAR(values[9][i], -e.tau2, 1e-6);
    }
}

// The shoulder held at q1 = 0 and the elbow turned at 0.3 rad/s until its motion is switched off at 1 s.
TEST_F(RobotArmResults, FramesBeforeAndAfterAMotionIsSwitchedOffShowWhatItCarriedThen)
{
    const std::string text = kPlanarHead + PlanarArm(0, 0) +
                             "function f1(t[s]) = 0 [rad] + 0 [rad/s] * #t;\n"
                             "function f2(t[s]) = 0.3 [rad/s] * #t;\n"
                             "motion d1 = ideal2(f1, j1.gamma, time);\n"
                             "motion d2 = ideal2(f2, j2.gamma, time);\n"
                             "reform release = motionsOff(list(d2));\n"
                             "event at = reformsBySensor(list(release), time, 1 [s]);\n"
                             "sensor q2 = j2.gamma;\n"
                             "sensor w2 = derivative(q2);\n"
                             "sensor T2 = projectionM(d2, link2, B, n);\n"
                             "sensor T1 = projectionM(d1, link1, A, n);\n" +
                             kGravity + "command run = constRK4(2 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunAndReadBack(text, {"j2.gamma", "w2", "T2", "T1"})) << Last();
    ASSERT_GT(times.size(), 2000u);
    const double JB = kI2 + kM2 * kC2 * kC2;
    const double energy = 0.5 * JB * 0.3 * 0.3 + kM2 * kG * kC2 * std::sin(0.3);
    for (std::size_t i = 0; i < times.size(); i += 10) {
        const double t = times[i];
        SCOPED_TRACE(t);
        const double q = values[0][i], w = values[1][i];
        if (t < 1 - 1e-9) {
            EXPECT_NEAR(q, 0.3 * t, 1e-9);
            EXPECT_NEAR(w, 0.3, 1e-8);
            const ArmLoads e = InverseDynamics(0, 0.3 * t, 0, 0.3, 0, 0);
            EXPECT_NEAR(values[2][i], e.tau2, 1e-6);
            EXPECT_NEAR(values[3][i], e.tau1, 1e-6);
            continue;
        }
        if (t < 1 + 1e-9)
            continue;
        EXPECT_NEAR(0.5 * JB * w * w + kM2 * kG * kC2 * std::sin(q), energy, 1e-7);
        EXPECT_NEAR(values[2][i], 0, 1e-12);
        const double ddq = -kM2 * kG * kC2 * std::cos(q) / JB;
        const Planar a2 = kC2 * (ddq * Across(q) - w * w * Along(q));
        const Planar FB = kM2 * (a2 + Planar{0, kG});
        EXPECT_NEAR(values[3][i], kM1 * kG * kC1 + kL1 * FB.z, 1e-6);
    }
}

// Both nodes square with their bodies: the tool's z-y-x angles are the yaw q1 = 0.8 t, the pitch P(t) and 0, their
// rates 0.8, Ṗ and 0; seen the other way round, x-y-z angles 0, -P and -q1.
TEST_F(RobotArmResults, TheRecordedFramesHoldTheToolsOrientationAnglesAndTheirRates)
{
    const std::string sensors = "sensor_array o = orientation(nb, nt, axisZ:, axisY:, axisX:);\n"
                                "sensor_array r = orientation(nt, nb, axisX:, axisY:, axisZ:);\n"
                                "sensor yawRate = derivative(o.fiI);\n"
                                "sensor pitchRate = derivative(o.fiJ);\n"
                                "sensor rollRate = derivative(o.fiK);\n";
    ASSERT_TRUE(
        RunAndReadBack(SpatialArmText({0, 0, 0}, {0, 0, 0}, sensors),
                       {"o.fiI", "o.fiJ", "o.fiK", "yawRate", "pitchRate", "rollRate", "r.fiI", "r.fiJ", "r.fiK"}))
        << Last();
    ASSERT_EQ(times.size(), 2001u);
    for (std::size_t i = 0; i < times.size(); i += 40) {
        const double t = times[i];
        SCOPED_TRACE(t);
        const ArmState s = SpatialLaws(t);
        const double P = s.q2 + s.q3, dP = s.dq2 + s.dq3;
        EXPECT_NEAR(values[0][i], s.q1, 1e-8);
        EXPECT_NEAR(values[1][i], P, 1e-8);
        EXPECT_NEAR(values[2][i], 0, 1e-8);
        EXPECT_NEAR(values[3][i], 0.8, 1e-7);
        EXPECT_NEAR(values[4][i], dP, 1e-7);
        EXPECT_NEAR(values[5][i], 0, 1e-7);
        EXPECT_NEAR(values[6][i], 0, 1e-8);
        EXPECT_NEAR(values[7][i], -P, 1e-8);
        EXPECT_NEAR(values[8][i], -s.q1, 1e-8);
    }
}

// The elbow frozen by a reform at 1 s while its motion turns it: the frames before show its pin's loads of
// Newton-Euler, those after show none, the links riding as one.
TEST_F(RobotArmResults, FramesAfterAJointIsFrozenShowItsPinCarryingNothing)
{
    const std::string text = kPlanarHead + PlanarArm(0, 0) + kPlanarLaws +
                             "reform weld = jointsFreeze(list(j2));\n"
                             "event at = reformsBySensor(list(weld), time, 1 [s]);\n" +
                             kGravity + "command run = constRK4(2 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunAndReadBack(text, {"j2.gamma", "FBx", "FBz", "FBonLink1"})) << Last();
    ASSERT_GT(times.size(), 2000u);
    bool after = false;
    for (std::size_t i = 0; i < times.size(); i += 25) {
        const double t = times[i];
        SCOPED_TRACE(t);
        if (t < 1 - 1e-9) {
            const double q1 = 0.5 * std::sin(t);
            const ArmLoads e = InverseDynamics(q1, 0.3 * t, 0.5 * std::cos(t), 0.3, -q1, 0);
            EXPECT_NEAR(values[1][i], e.FB.x, 1e-6);
            EXPECT_NEAR(values[2][i], e.FB.z, 1e-6);
        } else if (t > 1 + 1e-9) {
            after = true;
            EXPECT_NEAR(values[0][i], 0.3, 1e-9);
            EXPECT_NEAR(values[1][i], 0, 1e-12);
            EXPECT_NEAR(values[2][i], 0, 1e-12);
            EXPECT_NEAR(values[3][i], 0, 1e-12);
        }
    }
    EXPECT_TRUE(after);
}

// The column spun at 4 rad/s: the yaw's angle read back from the frames grows on past full turns, as in the run,
// while the tool's yaw angle wraps within ±π.
TEST_F(RobotArmResults, TheRecordedFramesHoldTheYawPastFullTurns)
{
    const std::string sensors = "sensor_array o = orientation(nb, nt, axisZ:, axisY:, axisX:);\n";
    ASSERT_TRUE(RunAndReadBack(SpatialArmText({0, 0, 0}, {0, 0, 0}, sensors, 4), {"yaw.gamma", "o.fiI"})) << Last();
    ASSERT_EQ(times.size(), 2001u);
    for (std::size_t i = 0; i < times.size(); i += 40) {
        const double t = times[i];
        SCOPED_TRACE(t);
        EXPECT_NEAR(values[0][i], 4 * t, 1e-9);
        EXPECT_NEAR(values[1][i], std::remainder(4 * t, 2 * kPi), 1e-8);
    }
    // The frames shown again in reverse order give the same angles.
    ResultsHistory* history = manager.History();
    auto* yaw = dynamic_cast<dmsSensor*>(store->FindByName("yaw.gamma"));
    ASSERT_NE(yaw, nullptr);
    std::int32_t view = 0;
    for (std::uint64_t k = history->FrameCount(); k-- > 0;) {
        if (k % 100 != 0)
            continue;
        history->SeekFrame(k);
        ASSERT_TRUE(history->ShowFrame(view));
        double value = 0;
        ASSERT_TRUE(yaw->Value(value));
        EXPECT_NEAR(value, 4 * times[k], 1e-9) << k;
    }
}

}  // namespace
