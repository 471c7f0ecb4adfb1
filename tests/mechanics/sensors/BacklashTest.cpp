// The backlash sensor over accepted steps: the play on a ramp up and down, no play, the value outside a
// run with its start coefficient, and its parameter checks.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/MessageLog.h"
#include "mechanics/sensors/HistorySensors.h"
#include "mechanics/sensors/dmsBacklash.h"
#include "model/core/CalcStamps.h"
#include "model/values/ModelValues.h"
#include "tests/model/ModelStoreFixture.h"

namespace {

// A text that fails to parse is reported without ending the test, and the unit is returned as it
// stands.
Unit U(const char* text)
{
    Unit unit;
    EXPECT_TRUE(parseUnit(unit, text)) << text;
    return unit;
}

// A source whose reading the test sets by writing the public field value. Compute publishes that
// number as valid, so a new input takes effect at the next computation, not at the assignment.
class Given : public dmsSensor {
public:
    Given(double v, const Unit& unit) : dmsSensor(5), value(v)
    {
        SetChannel(2);
        SetVariableUnit(unit);
    }
    void Compute() override { SetComputed(value, true); }
    double value;
};

class BacklashTest : public ModelStoreTest {
protected:
    Given* MakeGiven(double v, const char* unit)
    {
        // An empty text gives the default Unit and bypasses the parser, which is how the
        // plain-number coefficients are made.
        auto* g = new Given(v, *unit ? U(unit) : Unit{});
        root->AddChild(g, true, true);
        return g;
    }
    dmsBacklash* MakeBacklash(dmsPassport* input, dmsPassport* half, dmsPassport* k = nullptr)
    {
        auto* backlash = new dmsBacklash();
        root->AddChild(backlash, true, true);
        backlash->SetParam(0, input);
        backlash->SetParam(1, half);
        // Without a coefficient, slot 2 is never touched, so the sensor runs on its own default.
        if (k)
            backlash->SetParam(2, k);
        return backlash;
    }
    // The run's order: the previous-value sensor before the backlash.
    static void Accepted(dmsBacklash* backlash)
    {
        // Writing to value notifies nothing, so the levels are marked changed by hand before the
        // sensors are notified.
        CurrentCalcStamps()->MarkLevelChanged(1);
        CurrentCalcStamps()->MarkLevelChanged(2);
        const std::vector<dmsPassport*> objects{backlash->PreviousValue(), backlash};
        // The whole list passes with true before it passes with false, keeping its order both
        // times. PreviousValue() must exist by now, so a successful Verify has to come first.
        NotifyInternalVariables(objects, true);
        NotifyInternalVariables(objects, false);
    }
    static double Read(dmsSensor* sensor)
    {
        // NaN compares equal to nothing, so a Value that fails without writing also fails the
        // caller's comparison.
        double v = NAN;
        EXPECT_TRUE(sensor->Value(v));
        return v;
    }
    // Pass the log size taken before the action as from, so that an equal code logged by an
    // earlier case is not counted.
    static bool Logged(int group, int code, std::size_t from)
    {
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = from; i < entries.size(); ++i)
            if (entries[i].group == group && entries[i].code == code)
                return true;
        return false;
    }
};

TEST_F(BacklashTest, ThePlayOnARampUpAndDown)
{
    // Play 0 is the limit case where the output equals the input. New sensors are made for each
    // play, so no history carries over.
    for (double b : {1.0, 0.0}) {
        Given* input = MakeGiven(0.0, "m");
        dmsBacklash* backlash = MakeBacklash(input, MakeGiven(b, "m"));
        ASSERT_TRUE(backlash->Verify());
        ASSERT_NE(backlash->PreviousValue(), nullptr);
        ASSERT_TRUE(backlash->PreviousValue()->Fixation());
        ASSERT_TRUE(backlash->Fixation());
        // The output stays until the input leaves the play, then follows it at the distance b.
        std::vector<double> path;
        for (int i = 0; i <= 30; ++i)
            path.push_back(0.1 * i);
        // The way down starts at 2.9, so the peak 3.0 is visited once.
        for (int i = 29; i >= 0; --i)
            path.push_back(0.1 * i);
        double top = 0.0;
        for (double x : path) {
            input->value = x;
            Accepted(backlash);
            top = std::max(top, x);
            // The exact comparison is sound because top is a copy of some x. The peak itself still
            // counts as rising.
            const bool rising = x == top;
            // With b = 1, going up, x = 0.5 gives 0 and x = 3 gives 2. Going down, x = 2.5 still
            // gives 2, since the input must fall by 2b before the output moves, and x = 0.4 gives
            // 1.4.
            const double expected = rising ? std::max(0.0, x - b) : std::min(3.0 - b, x + b);
            EXPECT_NEAR(Read(backlash), expected, 1e-12) << "b " << b << " x " << x;
        }
    }
}

TEST_F(BacklashTest, OutsideARunTheStartCoefficientShows)
{
    Given* input = MakeGiven(3.0, "m");
    dmsBacklash* backlash = MakeBacklash(input, MakeGiven(2.0, "m"), MakeGiven(0.5, ""));
    ASSERT_TRUE(backlash->Verify());
    // The input 3 plus the coefficient 0.5 times the half play 2.
    EXPECT_DOUBLE_EQ(Read(backlash), 3.0 + 1.0);
    // A second check makes the previous-value sensor afresh.
    ASSERT_TRUE(backlash->Verify());
    ASSERT_TRUE(backlash->PreviousValue()->Fixation());
    ASSERT_TRUE(backlash->Fixation());
    Accepted(backlash);
    // Same input, but after an accepted step the offset of 1.0 is no longer in the value.
    EXPECT_DOUBLE_EQ(Read(backlash), 3.0);
}

TEST_F(BacklashTest, ParameterFaults)
{
    // Each row breaks one rule and keeps the rest valid, so the code identifies the rule: a half
    // play in another unit than the input, a negative one, a coefficient beyond 1 in magnitude on
    // either side, or one that carries a unit.
    const struct {
        const char* halfUnit;
        double half;
        const char* kUnit;  // null: no coefficient
        double k;
        int code;
    } cases[] = {
        {"s", 1.0, nullptr, 0, 78}, {"m", -0.5, nullptr, 0, 77}, {"m", 1.0, "", 1.1, 79},
        {"m", 1.0, "", -1.1, 79},   {"m", 1.0, "m", 0.5, 79},
    };
    for (const auto& c : cases) {
        const std::size_t from = MessageLog::instance().entries().size();
        dmsBacklash* backlash = MakeBacklash(MakeGiven(0.0, "m"), MakeGiven(c.half, c.halfUnit),
                                             c.kUnit ? MakeGiven(c.k, c.kUnit) : nullptr);
        EXPECT_FALSE(backlash->Verify()) << c.code;
        EXPECT_TRUE(Logged(20, c.code, from)) << c.code;
    }
    // 1.000000005 lies within the tolerance.
    dmsBacklash* edge = MakeBacklash(MakeGiven(0.0, "m"), MakeGiven(1.0, "m"), MakeGiven(1.000000005, ""));
    EXPECT_TRUE(edge->Verify());
    const std::size_t from = MessageLog::instance().entries().size();
    dmsBacklash* notSensor = MakeBacklash(new dmsValue(1.0), MakeGiven(1.0, "m"));
    // MakeBacklash adds just the backlash to the tree, and this input did not come from MakeGiven,
    // so it is attached here before the check.
    root->AddChild(notSensor->GetParam(0), true, true);
    EXPECT_FALSE(notSensor->Verify());
    EXPECT_TRUE(Logged(20, 19, from));
}

}  // namespace
