// The position trace on the four-bar: N points from the design crank angle to a final one reach the
// closed-form positions at every point; the point count is checked; "last point only" records one
// frame and a trace that ends early switches recording back on; a condition listed twice still takes
// one step per point, a final value at the current one stays in place, and an item without value is
// switched on at every point. Also the condition-change command's final and increment values.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "analysis/commands/dmsComPosTrace.h"
#include "geometry/mass/dmsMIP.h"
#include "mechanics/conditions/ConditionConstraints.h"
#include "solver/core/RunDriver.h"
#include "tests/analysis/commands/ConditionCommandsFixture.h"
#include "tests/analysis/commands/FourBarFixture.h"

namespace {

using fourbar::Closed;

const double kDesign = std::atan2(0.4, 0.3);

class TraceTest : public fourbar::FourBarTest {
protected:
    void SetUp() override
    {
        FourBarTest::SetUp();
        SetRunServices(&services);
    }
    void TearDown() override
    {
        SetRunServices(nullptr);
        FourBarTest::TearDown();
    }

    // The held crank angle starts off; the trace moves it.
    static std::string Trace(const std::string& points, const std::string& value, const std::string& itemKeys,
                             const std::string& traceKeys = "")
    {
        return "condition hold = sensorValue(crankAngle, 1 [rad], work = off:);\n"
               "scalar goal = " +
               value +
               ";\n"
               "com_condition item = condValue(hold, goal" +
               itemKeys +
               ");\n"
               "list items = list(item);\n"
               "command trace = posTrace(" +
               points + ", items" + traceKeys + ");\n";
    }

    // Keeps the three angles at every frame the trace records.
    void RecordAngles()
    {
        services.onFrame = [this] {
            cranks.push_back(CrankAngle());
            couplers.push_back(CouplerAngle());
            rockers.push_back(RockerAngle());
        };
    }

    CountingServices services;
    std::vector<double> cranks, couplers, rockers;
};

TEST_F(TraceTest, PointsReachTheClosedFormPositions)
{
    ASSERT_TRUE(ReadAndFix(Trace("4", "1.5 [rad]", ""))) << Last();
    auto* trace = dynamic_cast<dmsComPosTrace*>(store->FindByName("trace"));
    ASSERT_NE(trace, nullptr);
    RecordAngles();
    ASSERT_TRUE(trace->Execute()) << Last();
    // The starting position, then one frame per point.
    ASSERT_EQ(cranks.size(), 5u);
    for (std::size_t i = 0; i < cranks.size(); ++i) {
        const double theta = kDesign + static_cast<double>(i) * (1.5 - kDesign) / 4;
        const fourbar::Angles expected = Closed(theta);
        EXPECT_NEAR(cranks[i], theta, 1e-9) << i;
        EXPECT_NEAR(couplers[i], expected.coupler, 1e-9) << i;
        EXPECT_NEAR(rockers[i], expected.rocker, 1e-9) << i;
    }
    EXPECT_EQ(services.entries, 5);
    EXPECT_EQ(services.closed, 5);
    store->ReleaseModel();
}

// A history that refuses the trace's entry, loses its starting frame or the frame of a later point ends the trace
// failed at that point: the points after it are not traced.
class UnrecordedTrace : public TraceTest {
protected:
    void TraceFails(bool refuseEntry, int closeBeforeFailing, std::size_t framesSeen)
    {
        ASSERT_TRUE(ReadAndFix(Trace("4", "1.5 [rad]", ""))) << Last();
        services.refuseEntries = refuseEntry;
        services.closeBeforeFailing = closeBeforeFailing;
        RecordAngles();
        auto* trace = dynamic_cast<dmsComPosTrace*>(store->FindByName("trace"));
        ASSERT_NE(trace, nullptr);
        EXPECT_FALSE(trace->Execute());
        EXPECT_EQ(cranks.size(), framesSeen);
        store->ReleaseModel();
    }
};

TEST_F(UnrecordedTrace, AnEntryRefusedEndsIt) { TraceFails(true, 1 << 30, 0); }

TEST_F(UnrecordedTrace, ALostStartFrameEndsIt) { TraceFails(false, 0, 1); }

TEST_F(UnrecordedTrace, ALostFrameOfTheSecondPointEndsIt) { TraceFails(false, 2, 3); }

TEST_F(TraceTest, TotalIncrementMovesByTheValue)
{
    ASSERT_TRUE(ReadAndFix(Trace("2.7", "0.4 [rad]", ", dataType = totalIncrement:"))) << Last();
    auto* trace = dynamic_cast<dmsComPosTrace*>(store->FindByName("trace"));
    ASSERT_NE(trace, nullptr);
    // N = 2.7 runs two points.
    EXPECT_EQ(trace->pointCount, 2u);
    ASSERT_TRUE(trace->Execute()) << Last();
    EXPECT_EQ(services.frames, 3);
    EXPECT_NEAR(CrankAngle(), kDesign + 0.4, 1e-9);
    EXPECT_NEAR(RockerAngle(), Closed(kDesign + 0.4).rocker, 1e-9);
    store->ReleaseModel();
}

// The crank angle is a signed angle between directions, given within (−π, π]: a total increment of a
// full turn in 36 points drives the crank past the half turn (point 13 targets 183°) and round to its
// start, every point at its target to the nearest turn with the closed-form coupler and rocker.
TEST_F(TraceTest, AFullTurnOfAWrappingAngleIsTraced)
{
    ASSERT_TRUE(ReadAndFix(Trace("36", "360 [deg]", ", dataType = totalIncrement:"))) << Last();
    auto* trace = dynamic_cast<dmsComPosTrace*>(store->FindByName("trace"));
    ASSERT_NE(trace, nullptr);
    RecordAngles();
    ASSERT_TRUE(trace->Execute()) << Last();
    ASSERT_EQ(cranks.size(), 37u);
    const double turn = 2 * std::numbers::pi;
    for (std::size_t i = 0; i < cranks.size(); ++i) {
        const double theta = kDesign + static_cast<double>(i) * turn / 36;
        const fourbar::Angles expected = Closed(theta);
        EXPECT_NEAR(std::remainder(cranks[i] - theta, turn), 0, 1e-9) << i;
        EXPECT_NEAR(std::remainder(couplers[i] - expected.coupler, turn), 0, 1e-9) << i;
        EXPECT_NEAR(std::remainder(rockers[i] - expected.rocker, turn), 0, 1e-9) << i;
    }
    EXPECT_NEAR(CrankAngle(), kDesign, 1e-9);
    store->ReleaseModel();
}

TEST_F(TraceTest, OnePointAndAHalfIsRefused)
{
    EXPECT_NE(Read(fourbar::Model(Trace("1.5", "1.5 [rad]", ""))), 0);
    EXPECT_NE(Last().find("количество точек должно быть больше одной"), std::string::npos) << Last();
}

// A point count beyond any count (1e30, a typo for 30) stands for the largest, as a number of points the trace
// goes through one by one: it is not wrapped round to no point at all, which fails the run without a word.
TEST_F(TraceTest, APointCountBeyondAnyCountStandsForTheLargest)
{
    ASSERT_EQ(Read(fourbar::Model(Trace("1e30", "1.5 [rad]", ""))), 0) << Last();
    auto* trace = dynamic_cast<dmsComPosTrace*>(store->FindByName("trace"));
    ASSERT_NE(trace, nullptr);
    ASSERT_TRUE(trace->Verify()) << Last();
    EXPECT_EQ(trace->pointCount, std::numeric_limits<std::uint64_t>::max());
}

TEST_F(TraceTest, LastPointOnlyRecordsOneFrame)
{
    ASSERT_TRUE(ReadAndFix(Trace("3", "1.5 [rad]", "", ", traceResult = finalPosition:"))) << Last();
    auto* trace = dynamic_cast<dmsComPosTrace*>(store->FindByName("trace"));
    ASSERT_NE(trace, nullptr);
    services.onFrame = [this] { cranks.push_back(CrankAngle()); };
    ASSERT_TRUE(trace->Execute()) << Last();
    ASSERT_EQ(cranks.size(), 1u);
    EXPECT_NEAR(cranks[0], 1.5, 1e-9);
    EXPECT_TRUE(services.recording);
    store->ReleaseModel();
}

// A command at every point that is refused ends the trace at its first point; recording is on again.
TEST_F(TraceTest, TraceEndingEarlySwitchesRecordingBackOn)
{
    ASSERT_TRUE(ReadAndFix("command run = constRK4(0.01 [s], 0.001 [s]);\n" +
                           Trace("3", "1.5 [rad]", "", ", traceResult = finalPosition:, outCommand = run")))
        << Last();
    auto* trace = dynamic_cast<dmsComPosTrace*>(store->FindByName("trace"));
    ASSERT_NE(trace, nullptr);
    services.refuseFirstRuns = 1;
    EXPECT_FALSE(trace->Execute());
    EXPECT_EQ(services.runsAsked, 1);
    EXPECT_EQ(services.frames, 0);
    EXPECT_TRUE(services.recording);
    store->ReleaseModel();
}

// A condition named by two items is moved once per point: the points are those of a single item.
TEST_F(TraceTest, AConditionListedTwiceTakesOneStepPerPoint)
{
    std::string text = Trace("4", "1.5 [rad]", "");
    text.replace(text.find("list(item)"), 10, "list(item, item)");
    ASSERT_TRUE(ReadAndFix(text)) << Last();
    auto* trace = dynamic_cast<dmsComPosTrace*>(store->FindByName("trace"));
    ASSERT_NE(trace, nullptr);
    services.onFrame = [this] { cranks.push_back(CrankAngle()); };
    ASSERT_TRUE(trace->Execute()) << Last();
    ASSERT_EQ(cranks.size(), 5u);
    for (std::size_t i = 0; i < cranks.size(); ++i)
        EXPECT_NEAR(cranks[i], kDesign + static_cast<double>(i) * (1.5 - kDesign) / 4, 1e-9) << i;
    store->ReleaseModel();
}

// A final value equal to the current one gives zero steps: every point solves the design position.
TEST_F(TraceTest, AFinalValueAtTheCurrentOneStaysInPlace)
{
    char goal[64];
    std::snprintf(goal, sizeof goal, "%.17g [rad]", kDesign);
    ASSERT_TRUE(ReadAndFix(Trace("3", goal, ""))) << Last();
    auto* trace = dynamic_cast<dmsComPosTrace*>(store->FindByName("trace"));
    ASSERT_NE(trace, nullptr);
    services.onFrame = [this] {
        cranks.push_back(CrankAngle());
        rockers.push_back(RockerAngle());
    };
    ASSERT_TRUE(trace->Execute()) << Last();
    ASSERT_EQ(cranks.size(), 4u);
    for (std::size_t i = 0; i < cranks.size(); ++i) {
        EXPECT_NEAR(cranks[i], kDesign, 1e-9) << i;
        EXPECT_NEAR(rockers[i], Closed(kDesign).rocker, 1e-9) << i;
    }
    store->ReleaseModel();
}

// An item without a value is switched on at every point: its reform, adding 1 kg, runs once per point.
TEST_F(TraceTest, AnItemWithoutValueIsSwitchedOnAtEveryPoint)
{
    std::string text = Trace("3", "1.5 [rad]", "");
    text.replace(text.find("list(item)"), 10, "list(item, grown)");
    ASSERT_TRUE(ReadAndFix("point Pm = point(0 [m], 2 [m], 0 [m]);\n"
                           "MIP pm = massPoint(Pm, 5 [kg]);\n"
                           "body base < (Pm, pm);\n"
                           "reform grow = changeMass(pm, addMass:, 1 [kg]);\n"
                           "condition before = reformBeforeConditions(grow, work = off:);\n"
                           "com_condition grown = cond(before);\n" +
                           text))
        << Last();
    auto* trace = dynamic_cast<dmsComPosTrace*>(store->FindByName("trace"));
    auto* mass = dynamic_cast<dmsMIP*>(store->FindByName("pm"));
    ASSERT_TRUE(trace && mass);
    ASSERT_TRUE(trace->Execute()) << Last();
    EXPECT_DOUBLE_EQ(mass->Mass(), 8.0);
    EXPECT_NEAR(CrankAngle(), 1.5, 1e-9);
    store->ReleaseModel();
}

struct ChangeCase {
    const char* name;
    const char* keys;
    double value;
    double crank;  // closed-form target of the crank angle
};

class ConditionChange : public TraceTest, public ::testing::WithParamInterface<ChangeCase> {};

// A final value is the target itself; an increment is added to the current value.
TEST_P(ConditionChange, SolvesForTheTarget)
{
    const ChangeCase c = GetParam();
    char goal[64];
    std::snprintf(goal, sizeof goal, "%.17g [rad]", c.value);
    ASSERT_TRUE(ReadAndFix(std::string("condition hold = sensorValue(crankAngle, 1 [rad], work = off:);\n"
                                       "scalar goal = ") +
                           goal + ";\ncom_condition item = condValue(hold, goal" + c.keys +
                           ");\nlist items = list(item);\n"
                           "command change = condChange(items, outAfterCommand = yes:);\n"))
        << Last();
    auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("change"));
    auto* hold = dynamic_cast<dmsSensorCondition*>(store->FindByName("hold"));
    ASSERT_TRUE(change && hold);
    ASSERT_TRUE(change->Execute()) << Last();
    EXPECT_NEAR(hold->StartValue(), kDesign, 1e-12);
    EXPECT_NEAR(CrankAngle(), c.crank, 1e-9);
    EXPECT_NEAR(RockerAngle(), Closed(c.crank).rocker, 1e-9);
    EXPECT_FALSE(hold->IsActive());
    EXPECT_EQ(services.entries, 1);
    EXPECT_EQ(services.frames, 1);
    EXPECT_EQ(services.closed, 1);
    store->ReleaseModel();
}

INSTANTIATE_TEST_SUITE_P(Values, ConditionChange,
                         ::testing::Values(ChangeCase{"Final", "", 1.3, 1.3},
                                           ChangeCase{"Increment", ", dataType = totalIncrement:", 0.1, kDesign + 0.1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The velocity target a command gives is the one solved for, not the value the condition had when the
// model was fixed.
TEST_F(TraceTest, VelocityTargetOfACommandIsReached)
{
    ASSERT_TRUE(ReadAndFix("condition spin = rotVelocity(base, my, crank, 0.5 [rad/s], velComponents = oneComponent:, "
                           "work = off:);\n"
                           "scalar more = 1.5 [rad/s];\n"
                           "com_condition item = condValue(spin, more, dataType = totalIncrement:);\n"
                           "list items = list(item);\n"
                           "command change = condChange(items);\n"))
        << Last();
    auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("change"));
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(change->Execute()) << Last();
    EXPECT_NEAR(-Body("crank")->angularVelocity().y, 1.5, 1e-8);
    EXPECT_NEAR(-Body("rocker")->angularVelocity().y, fourbar::RockerRate(kDesign, 1.5), 1e-8);
    // Without the output flag the entry holds no frame.
    EXPECT_EQ(services.entries, 1);
    EXPECT_EQ(services.frames, 0);
    store->ReleaseModel();
}

}  // namespace
