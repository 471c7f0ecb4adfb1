// The command sequence on a pendulum: a failing member ends the series with (2,114) and false, a stop
// requested by the user after a member ends it with (2,114) as a success; an empty list is refused.
#include <string>
#include <vector>

#include "analysis/commands/dmsComList.h"
#include "model/core/RealTimePacing.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/analysis/commands/ConditionCommandsFixture.h"
#include "tests/support/PendulumText.h"

namespace {

const std::string kPendulum = testmodels::Pendulum()
                                  .Centre(0.5, -0.8)
                                  .Tail("command first = constRK4(0.05 [s], 0.01 [s]);\n"
                                        "command second = constRK4(0.05 [s], 0.01 [s]);\n"
                                        "list both = list(first, second);\n"
                                        "command series = sequence(both);\n")
                                  .Text();

class SequenceTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        SetRunServices(&services);
        currentModelTime = 0;
    }
    void TearDown() override
    {
        SetRunningCommand(nullptr);
        SetRunServices(nullptr);
        CommandTest::TearDown();
    }
    bool Logs(const std::string& text) const
    {
        for (const std::string& line : Logged())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    CountingServices services;
};

struct SeriesCase {
    const char* name;
    int refused;  // runs refused from the first on
    bool stop;    // the user asks the series to stop
    bool result;
    int runsAsked;
};

class SeriesEnd : public SequenceTest, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(SeriesEnd, StopsAfterTheFirstMember)
{
    const SeriesCase c = GetParam();
    ASSERT_EQ(Read(kPendulum), 0) << Last();
    auto* series = dynamic_cast<dmsComList*>(store->FindByName("series"));
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->members.size(), 2u);
    ASSERT_TRUE(store->FixModel()) << Last();
    services.refuseFirstRuns = c.refused;
    services.stopRequested = c.stop;
    SetRunningCommand(series);
    truncateMessages(0);
    EXPECT_EQ(series->Execute(), c.result);
    EXPECT_EQ(services.runsAsked, c.runsAsked);
    EXPECT_EQ(Logs("Расчет команды остановлен"), c.refused > 0 || c.stop);
    // The running sequence takes the request away.
    EXPECT_FALSE(services.stopRequested);
    store->ReleaseModel();
}

INSTANTIATE_TEST_SUITE_P(Cases, SeriesEnd,
                         ::testing::Values(SeriesCase{"FirstFails", 1, false, false, 1},
                                           SeriesCase{"UserStops", 0, true, true, 1},
                                           SeriesCase{"BothRun", 0, false, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// An inner sequence leaves a pending stop request to the sequence the user started.
TEST_F(SequenceTest, InnerSequenceLeavesTheRequest)
{
    ASSERT_EQ(Read(std::string(kPendulum) + "list inner = list(series);\ncommand outer = sequence(inner);\n"), 0)
        << Last();
    auto* series = dynamic_cast<dmsComList*>(store->FindByName("series"));
    auto* outer = dynamic_cast<dmsComList*>(store->FindByName("outer"));
    ASSERT_TRUE(series && outer);
    ASSERT_TRUE(store->FixModel()) << Last();
    services.stopRequested = true;
    SetRunningCommand(outer);
    EXPECT_TRUE(outer->Execute());
    EXPECT_EQ(services.runsAsked, 1);
    EXPECT_FALSE(services.stopRequested);
    store->ReleaseModel();
}

// A run's first frame carries the run's start time, not a model time left over from before (another project's
// journal, or an earlier run whose integrator is gone).
TEST_F(SequenceTest, TheFirstFrameHasTheRunsStartTime)
{
    ASSERT_EQ(Read(kPendulum), 0) << Last();
    auto* first = dynamic_cast<dmsCommand*>(store->FindByName("first"));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    std::vector<double> times;
    services.onFrame = [&] { times.push_back(currentModelTime); };
    currentModelTime = 0.5;
    SetRunningCommand(first);
    ASSERT_TRUE(first->Execute()) << Last();
    ASSERT_EQ(times.size(), 6u);
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], 0.01 * static_cast<double>(i), 1e-12) << i;
    store->ReleaseModel();
}

}  // namespace
