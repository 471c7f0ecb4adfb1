// "comConditionChange": the model's own condition-change command solves the conditions of the active
// condition-change settings command and keeps its own output flags.
#include <gtest/gtest.h>

#include "analysis/commands/dmsComCondChangeSys.h"
#include "mechanics/conditions/dmsCondition.h"
#include "mechanics/sensors/SolverStateSensors.h"
#include "model/core/dmsObjectStore.h"
#include "tests/analysis/commands/ConditionCommandsFixture.h"
#include "tests/analysis/commands/FourBarFixture.h"

namespace {

using fourbar::Closed;

class SystemConditionChange : public fourbar::FourBarTest {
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

    CountingServices services;
};

TEST_F(SystemConditionChange, SolvesTheActiveSettingsConditions)
{
    ASSERT_TRUE(ReadAndFix("condition hold = sensorValue(crankAngle, 1.3 [rad]);\n"
                           "scalar goal = 1.3 [rad];\n"
                           "com_condition item = condValue(hold, goal);\n"
                           "list items = list(item);\n"
                           "command change = condChange(items, outAfterCommand = no:);\n"
                           "set conditionChange = change;\n"))
        << Last();
    auto* system = dynamic_cast<dmsComCondChangeSys*>(store->FindByName("comConditionChange"));
    auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("change"));
    auto* hold = dynamic_cast<dmsCondition*>(store->FindByName("hold"));
    ASSERT_TRUE(system && change && hold);
    store->PublishActiveSettings();
    ASSERT_EQ(PublishedActiveSettings().conditionChange, change);
    ASSERT_TRUE(change->Verify());
    ASSERT_TRUE(system->Fixation());
    ASSERT_EQ(system->conditions.size(), 1u);
    EXPECT_EQ(system->conditions[0], hold);
    EXPECT_EQ(system->elementOf, change->elementOf);
    // The output flags stay the system command's own.
    EXPECT_FALSE(change->outputAfter);
    EXPECT_TRUE(system->outputAfter);

    ASSERT_TRUE(system->Execute()) << Last();
    EXPECT_NEAR(CrankAngle(), 1.3, 1e-9);
    EXPECT_NEAR(RockerAngle(), Closed(1.3).rocker, 1e-9);
    EXPECT_FALSE(hold->IsActive());
    EXPECT_EQ(services.entries, 1);
    EXPECT_EQ(services.frames, 1);
    EXPECT_EQ(services.closed, 1);
    // The solver-state sensors show the condition solve that has just run: its position iterations and the
    // largest error of the loop it closed.
    dmsSensor* iterations = nullptr;
    dmsSensor* error = nullptr;
    for (dmsPassport* object : store->modelLists.sensors) {
        if (dynamic_cast<dmsNIterPos*>(object))
            iterations = dynamic_cast<dmsSensor*>(object);
        if (dynamic_cast<dmsPositionError*>(object))
            error = dynamic_cast<dmsSensor*>(object);
    }
    ASSERT_TRUE(iterations && error);
    double count = 0, largest = 0;
    ASSERT_TRUE(iterations->Value(count));
    EXPECT_GE(count, 1);
    ASSERT_TRUE(error->Value(largest));
    EXPECT_LE(largest, 1e-9);
    store->ReleaseModel();
}

// Without settings the command keeps what it holds and solves nothing; it has nothing to edit.
TEST_F(SystemConditionChange, WithoutSettingsItHoldsNoConditions)
{
    ASSERT_TRUE(ReadAndFix("")) << Last();
    auto* system = dynamic_cast<dmsComCondChangeSys*>(store->FindByName("comConditionChange"));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(PublishedActiveSettings().conditionChange, nullptr);
    EXPECT_TRUE(system->Fixation());
    EXPECT_TRUE(system->conditions.empty());
    EXPECT_TRUE(system->Edit());
    const double crank = CrankAngle();
    ASSERT_TRUE(system->Execute()) << Last();
    EXPECT_NEAR(CrankAngle(), crank, 1e-12);
    EXPECT_EQ(services.frames, 0);
    store->ReleaseModel();
}

}  // namespace
