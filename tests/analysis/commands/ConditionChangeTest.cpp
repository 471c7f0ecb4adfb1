// The user's condition change on the four-bar: without the output after the command its history entry
// has no frame, a value sensor without value refuses the change before anything is solved, and a plain
// element only switches its condition on. The condition elements check their condition and value, and
// a sequence refuses a command that cannot be nested.
#include <cmath>
#include <string>

#include "analysis/commands/dmsComCondChange.h"
#include "mechanics/conditions/ConditionConstraints.h"
#include "model/core/RealTimePacing.h"
#include "tests/analysis/commands/ConditionCommandsFixture.h"
#include "tests/analysis/commands/FourBarFixture.h"

namespace {

using fourbar::Closed;
using fourbar::FourBarTest;

// The crank angle of the design position, B = (0.3, 0, 0.4).
const double kDesignCrank = std::atan2(0.4, 0.3);

class UserConditionChange : public FourBarTest {
protected:
    void SetUp() override
    {
        FourBarTest::SetUp();
        SetRunServices(&services);
        currentModelTime = 0;
        truncateMessages(0);
    }
    void TearDown() override
    {
        if (store && store->IsFixed())
            store->ReleaseModel();
        SetRunServices(nullptr);
        currentModelTime = 0;
        FourBarTest::TearDown();
    }
    bool LoggedCode(int group, int code) const
    {
        for (const LogMessage& m : MessageLog::instance().entries())
            if (m.group == group && m.code == code)
                return true;
        return false;
    }

    CountingServices services;
};

TEST_F(UserConditionChange, WithoutOutputAfterTheHistoryEntryHasNoFrame)
{
    ASSERT_TRUE(
        ReadAndFix("condition hold = sensorValue(crankAngle, 0.5 [rad], work = off:);\n"
                   "scalar step = -0.3 [rad];\n"
                   "com_condition item = condValue(hold, step, dataType = totalIncrement:);\n"
                   "command change = condChange(list(item), outBeforeCommand = yes:, outAfterCommand = no:);\n"))
        << Last();
    auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("change"));
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(change->Execute()) << Last();
    EXPECT_NEAR(CrankAngle(), kDesignCrank - 0.3, 1e-9);
    EXPECT_NEAR(RockerAngle(), Closed(kDesignCrank - 0.3).rocker, 1e-9);
    EXPECT_EQ(services.entries, 1);
    EXPECT_EQ(services.closed, 1);
    EXPECT_EQ(services.frames, 0);
}

// A history that refuses the change's entry (having told the user why) refuses the change before anything is
// solved; one that cannot write the frame of a change made fails it, as it fails a dynamic run.
class UnrecordedConditionChange : public UserConditionChange {
protected:
    void ChangeFails(bool refuseEntry, double crankAfter, int framesAfter)
    {
        ASSERT_TRUE(ReadAndFix("condition hold = sensorValue(crankAngle, 0.5 [rad], work = off:);\n"
                               "scalar step = -0.3 [rad];\n"
                               "com_condition item = condValue(hold, step, dataType = totalIncrement:);\n"
                               "command change = condChange(list(item), outAfterCommand = yes:);\n"))
            << Last();
        services.refuseEntries = refuseEntry;
        services.closeBeforeFailing = 0;
        auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("change"));
        ASSERT_NE(change, nullptr);
        EXPECT_FALSE(change->Execute());
        EXPECT_NEAR(CrankAngle(), crankAfter, 1e-9);
        EXPECT_EQ(services.frames, framesAfter);
    }
};

TEST_F(UnrecordedConditionChange, AnEntryRefusedRefusesTheChange) { ChangeFails(true, kDesignCrank, 0); }

TEST_F(UnrecordedConditionChange, AFrameLostFailsTheChange) { ChangeFails(false, kDesignCrank - 0.3, 1); }

TEST_F(UserConditionChange, AValueSensorWithoutValueRefusesTheChange)
{
    // A division by zero leaves the sensor without value.
    ASSERT_TRUE(ReadAndFix("condition hold = sensorValue(crankAngle, 0.5 [rad], work = off:);\n"
                           "sensor zero = (time - time) / 1 [s];\nsensor none = 1 [rad] / zero;\n"
                           "com_condition item = condValue(hold, none);\n"
                           "command change = condChange(list(item));\n"))
        << Last();
    auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("change"));
    auto* hold = dynamic_cast<dmsConditionConstraint*>(store->FindByName("hold"));
    ASSERT_TRUE(change && hold);
    truncateMessages(0);
    EXPECT_FALSE(change->Execute());
    EXPECT_TRUE(LoggedCode(37, 85)) << Last();
    // Nothing solved, no history entry opened; the condition stays switched on.
    EXPECT_EQ(services.entries, 0);
    EXPECT_NEAR(CrankAngle(), kDesignCrank, 1e-12);
    EXPECT_TRUE(hold->IsActive());
}

TEST_F(UserConditionChange, APlainElementOnlySwitchesItsConditionOn)
{
    ASSERT_TRUE(ReadAndFix("reform later = changeTime(0.5 [s]);\n"
                           "condition first = reformBeforeConditions(later, work = off:);\n"
                           "com_condition plain = cond(first);\n"
                           "command change = condChange(list(plain));\n"))
        << Last();
    auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("change"));
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(change->Execute()) << Last();
    // The condition took part: its reform ran.
    EXPECT_NEAR(currentModelTime, 0.5, 1e-12);
    EXPECT_NEAR(CrankAngle(), kDesignCrank, 1e-12);
}

TEST_F(UserConditionChange, ASequenceRefusesACommandThatCannotBeNested)
{
    ASSERT_EQ(Read(fourbar::Model("scalar k = 1 [N/m];\nscalar kLo = 0.5 [N/m];\nscalar kHi = 1.5 [N/m];\n"
                                  "com_mcarlo rk = uniform(k, kLo, kHi);\nscalar runs = 3;\n"
                                  "string name = \"series.mcr\";\n"
                                  "command mc = MonteCarlo(runs, list(rk), list(crankAngle), name, "
                                  "comStaticEquilibrium);\n")),
              0)
        << Last();
    truncateMessages(0);
    EXPECT_NE(Read("command series = sequence(list(mc));\n"), 0);
    ASSERT_TRUE(LoggedCode(37, 69));
    bool namesTheMember = false;
    for (const LogMessage& m : MessageLog::instance().entries())
        if (m.group == 37 && m.code == 69)
            for (const std::string& arg : m.args)
                namesTheMember = namesTheMember || arg.find("mc") != std::string::npos;
    EXPECT_TRUE(namesTheMember);
}

// The condition elements check what they are given: a value needs a condition that has one, in its
// unit, from a sensor that depends on time at most; a plain element takes no condition with a value.
TEST_F(UserConditionChange, ConditionElementsCheckTheirConditionAndValue)
{
    struct Case {
        const char* element;
        int group, code;  // 0: accepted
    };
    const Case cases[] = {
        {"condValue(hold, goal)", 0, 0},
        {"condValue(hold, ramp)", 0, 0},
        {"condValue(first, goal)", 37, 33},
        {"condValue(hold, far)", 37, 35},
        {"condValue(hold, crankAngle)", 20, 84},
        {"cond(hold)", 37, 34},
        {"cond(first)", 0, 0},
    };
    const std::string scene = "condition hold = sensorValue(crankAngle, 0.5 [rad], work = off:);\n"
                              "reform later = changeTime(0.5 [s]);\n"
                              "condition first = reformBeforeConditions(later, work = off:);\n"
                              "scalar goal = 1 [rad];\nscalar far = 1 [m];\nsensor ramp = time * 1 [rad/s];\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        TearDown();
        SetUp();
        const int rc = Read(fourbar::Model(scene + "com_condition item = " + c.element + ";\n"));
        if (c.group == 0) {
            EXPECT_EQ(rc, 0) << Last();
        } else {
            EXPECT_NE(rc, 0);
            EXPECT_TRUE(LoggedCode(c.group, c.code)) << Last();
        }
    }
}

}  // namespace
