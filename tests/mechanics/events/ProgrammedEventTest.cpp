// Events and reforms made in code: the guard, the moving threshold, the refusal of a step that does
// not move it, a failing reform, and the on/off state across a release.
#include <gtest/gtest.h>

#include "base/MessageLog.h"
#include "mechanics/events/dmsEventProgramm.h"
#include "mechanics/reforms/dmsReformProgramm.h"
#include "mechanics/sensors/DefaultSensors.h"
#include "model/values/dmsSensorConst.h"
#include "tests/model/ModelStoreFixture.h"

namespace {

// Wires one sensor, one event and one reform under the base fixture's root, with the event holding
// the reform in its list. Tests steer the outcome through succeed and read performed to learn how
// often the action ran.
class ProgrammedEvent : public ModelStoreTest {
protected:
    void SetUp() override
    {
        ModelStoreTest::SetUp();
        // Count and the check for an empty log read a shared singleton, so entries left by an
        // earlier test would spoil their totals.
        truncateMessages(0);
        sensor = new dmsSensorConst();
        root->AddChild(sensor, true, true);
        sensor->SetValue(0.0);
        event = new dmsEventProgramm(root);
        reform = new dmsReformProgramm(root);
        // Capturing this means succeed is read when the reform runs, so a test may still change it
        // after SetUp.
        reform->SetAction([this] {
            ++performed;
            return succeed;
        });
        event->SetSensor(sensor);
        event->SetStep(0.5);
        event->Reforms().push_back(reform);
    }
    static int Count(int group, int code)
    {
        int n = 0;
        for (const LogMessage& e : MessageLog::instance().entries())
            n += e.group == group && e.code == code;
        return n;
    }

    dmsSensorConst* sensor = nullptr;
    dmsEventProgramm* event = nullptr;
    dmsReformProgramm* reform = nullptr;
    int performed = 0;
    bool succeed = true;
};

TEST_F(ProgrammedEvent, EachFiringPerformsTheReformsAndMovesTheThresholdByTheStep)
{
    ASSERT_TRUE(event->Fixation());
    EXPECT_EQ(event->ChannelMode(0), 1);  // not the model time: located by bisection
    EXPECT_EQ(event->ChannelValue(0), 0.0);
    event->Crossed(0) = 1;
    ASSERT_TRUE(event->Fire(0, 0, event->CrossedFlags()));
    // The sensor stays at 0.0, so the threshold advances by the step alone: 0.0, 0.5, then 1.0,
    // all exact in binary.
    ASSERT_TRUE(event->Fire(0, 0, event->CrossedFlags()));
    EXPECT_EQ(performed, 2);
    EXPECT_EQ(event->ChannelValue(0), 1.0);
    EXPECT_EQ(Count(23, 5), 2);
}

TEST_F(ProgrammedEvent, AGuardThatSaysNoLeavesEverythingAsItWas)
{
    event->SetGuard([](std::int32_t, std::int32_t, const std::uint8_t*) { return false; });
    ASSERT_TRUE(event->Fixation());
    // A refusal by the guard is not a failure: Fire still returns true.
    ASSERT_TRUE(event->Fire(0, 0, event->CrossedFlags()));
    EXPECT_EQ(performed, 0);
    EXPECT_EQ(event->ChannelValue(0), 0.0);
    EXPECT_EQ(MessageLog::instance().entries().size(), 0u);
}

TEST_F(ProgrammedEvent, AFailingReformFailsTheEventAndAnEmptyReformFails)
{
    succeed = false;
    ASSERT_TRUE(event->Fixation());
    EXPECT_FALSE(event->Fire(0, 0, event->CrossedFlags()));
    EXPECT_EQ(Count(23, 0), 1);
    // The threshold keeps its starting value because the failed firing does not advance it.
    EXPECT_EQ(event->ChannelValue(0), 0.0);
    // No action was set on this reform, so Perform has nothing to run and reports failure.
    auto* empty = new dmsReformProgramm(root);
    EXPECT_FALSE(empty->Perform());
}

TEST_F(ProgrammedEvent, AStepThatDoesNotMoveTheThresholdIsRefused)
{
    // The negative step is refused along with zero, although adding it would change the threshold.
    for (double step : {0.0, -0.5}) {
        event->SetStep(step);
        EXPECT_FALSE(event->Fixation()) << step;
    }
}

TEST_F(ProgrammedEvent, OnTheModelTimeTheStepLandsOnTheThreshold)
{
    auto* time = new dmsGlobalTime();
    root->AddChild(time, true, true);
    // Replaces the constant sensor from SetUp; the channel mode then becomes 0 instead of 1.
    event->SetSensor(time);
    event->SetStartThreshold(0.25);
    ASSERT_TRUE(event->Fixation());
    EXPECT_EQ(event->ChannelMode(0), 0);
    EXPECT_EQ(event->ChannelValue(0), 0.25);
}

TEST_F(ProgrammedEvent, AReleaseBringsBackTheInitialState)
{
    EXPECT_TRUE(event->IsActive());
    event->SetActive(false);
    EXPECT_FALSE(event->IsActive());
    // Fixation was not called before this release, yet the active state still returns to true.
    event->ReleaseFixation();
    EXPECT_TRUE(event->IsActive());
    EXPECT_TRUE(event->IsInternal());
    EXPECT_EQ(event->GetOwner(), root);
    EXPECT_EQ(reform->TypeCode(), 1019);
    EXPECT_EQ(reform->MethodCode(), 11);
}

}  // namespace
