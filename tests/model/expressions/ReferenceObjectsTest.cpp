#include <algorithm>

#include "ExpressionFixture.h"
#include "model/core/CalcStamps.h"
#include "model/values/ReferenceObjects.h"

namespace {

using References = ExpressionTest;

TEST_F(References, AScalarReferenceCopiesItsTargetAtItsCheck)
{
    ASSERT_EQ(Read("scalar a = 2 [m]; scalar r = a; sensor s = a + 1 [m];"), 0) << error.code;
    auto* r = dynamic_cast<dmsScalarRef*>(Find("r"));
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->Verify());
    double value = 0.0;
    ASSERT_TRUE(r->CurrentValue(value));
    EXPECT_EQ(value, 2.0);
    EXPECT_EQ(r->VariableUnit().exponents, UnitOf("m").exponents);
    EXPECT_EQ(r->GetRefText(), "a");

    // An unnamed literal target is written as its text.
    auto* literal = new dmsValue();
    root->AddChild(literal, true, true);
    literal->SetUnit(UnitOf("kg"));
    literal->SetValue(7);
    literal->SetText("7 [kg]");
    ASSERT_TRUE(literal->Update());
    ASSERT_TRUE(r->SetParam(0, literal));
    EXPECT_EQ(r->GetRefText(), "7[kg]");

    // Rebound to a sensor, or to nothing, the check fails.
    for (dmsPassport* target : {Find("s"), static_cast<dmsPassport*>(nullptr)}) {
        r->SetParam(0, target);
        const std::uint64_t mark = messageCount();
        EXPECT_FALSE(r->Verify());
        EXPECT_NE(MessagesSince(mark).find("E: Все объекты, используемые при задании скаляра < r >, не должны "
                                           "зависеть от состояния механизма"),
                  std::string::npos)
            << MessagesSince(mark);
    }
}

// A sensor that counts how often it is computed.
class CountingSensor : public dmsSensor {
public:
    CountingSensor() : dmsSensor(5) { SetChannel(3); }
    void Compute() override
    {
        ++computed;
        SetComputed(10.0 * computed, true);
    }
    int computed = 0;
};

TEST_F(References, SensorsComputeOncePerStampOfTheirLevel)
{
    CalcStamps* stamps = CurrentCalcStamps();
    ASSERT_NE(stamps, nullptr);
    stamps->MarkLevelChanged(3);
    auto* sensor = new CountingSensor();
    root->AddChild(sensor, true, true);
    sensor->SetName("probe");
    auto* ref = new dmsSensorRef();
    root->AddChild(ref, true, true);
    ASSERT_TRUE(ref->SetParam(0, sensor));
    ASSERT_TRUE(ref->Update());
    EXPECT_EQ(ref->UpdateLevel(), 3);

    double value = 0.0;
    ASSERT_TRUE(sensor->CurrentValue(value));
    ASSERT_TRUE(sensor->CurrentValue(value));
    EXPECT_EQ(sensor->computed, 1);
    ASSERT_TRUE(ref->CurrentValue(value));
    EXPECT_EQ(value, 10.0);

    // A lower level moves: level 3 has no value until it is computed again.
    stamps->MarkLevelChanged(2);
    const std::uint64_t mark = messageCount();
    EXPECT_FALSE(sensor->CurrentValue(value));
    EXPECT_EQ(value, 0.0);
    EXPECT_NE(MessagesSince(mark).find("W: Датчик < probe > не имеет значения"), std::string::npos)
        << MessagesSince(mark);
    EXPECT_FALSE(ref->CurrentValue(value));

    stamps->MarkLevelChanged(3);
    ASSERT_TRUE(ref->CurrentValue(value));
    EXPECT_EQ(value, 20.0);
    EXPECT_EQ(sensor->computed, 2);

    // The saved state is the valid mark, the stamp and the value; restoring it puts them back.
    std::vector<std::uint8_t> state;
    sensor->SaveState(state);
    ASSERT_EQ(state.size(), 17u);
    stamps->MarkLevelChanged(3);
    ASSERT_TRUE(sensor->CurrentValue(value));
    EXPECT_EQ(value, 30.0);
    std::size_t offset = 0;
    sensor->RestoreState(state, offset);
    EXPECT_EQ(offset, 17u);
    ASSERT_TRUE(sensor->Value(value));
    EXPECT_EQ(value, 40.0);  // the restored stamp is old: the next read computes
}

TEST_F(References, ReferencesWithoutATargetFailTheirCheck)
{
    auto* sensorRef = new dmsSensorRef();
    root->AddChild(sensorRef, true, true);
    EXPECT_FALSE(sensorRef->Update());
    double value = 1.0;
    EXPECT_FALSE(sensorRef->Value(value));

    auto* massRef = new dmsReference(1025);
    root->AddChild(massRef, true, true);
    EXPECT_FALSE(massRef->Verify());
}

}  // namespace

#include "model/values/dmsBoolObj.h"

namespace {

TEST_F(References, ALogicalObjectEvaluatesItsConditionText)
{
    ASSERT_EQ(Read("scalar a = 2 [m]; string c = \"a > 1 [m]\";"), 0) << error.code;
    auto* condition = dynamic_cast<dmsStringDef*>(Find("c"));
    ASSERT_NE(condition, nullptr);
    auto* logical = new dmsBoolObj();
    root->AddChild(logical, true, true);
    ASSERT_TRUE(logical->SetParam(0, condition));
    ASSERT_TRUE(logical->Verify());
    EXPECT_EQ(logical->ConditionText(), "a > 1 [m]");
    ASSERT_NE(logical->GetParamRaw(1), nullptr);
    EXPECT_EQ(logical->GetParamRaw(1)->TypeCode(), 1015);
    bool holds = false;
    ASSERT_TRUE(logical->Value(holds));
    EXPECT_TRUE(holds);

    ASSERT_TRUE(condition->SetText("a > 3 [m]"));
    ASSERT_TRUE(logical->Verify());
    ASSERT_TRUE(logical->Value(holds));
    EXPECT_FALSE(holds);

    // A condition that does not read leaves no condition text and no value.
    ASSERT_TRUE(condition->SetText("a >"));
    EXPECT_FALSE(logical->Verify());
    EXPECT_EQ(logical->ConditionText(), "");
}

// The sensor reference a condition makes is part of it: it goes with the condition and lets go of the
// sensor it refers to.
TEST_F(References, ALogicalObjectFreesItsSensorReference)
{
    ASSERT_EQ(Read("scalar a = 2 [m]; string c = \"a > 1 [m]\";"), 0) << error.code;
    auto* logical = new dmsBoolObj();
    root->AddChild(logical, true, true);
    ASSERT_TRUE(logical->SetParam(0, Find("c")));
    ASSERT_TRUE(logical->Verify());
    dmsPassport* sensor = logical->GetParamRaw(1);
    ASSERT_NE(sensor, nullptr);
    const dmsPassport* reference = &logical->SensorReference();
    const auto uses = [&](const dmsPassport* user) {
        return std::find(sensor->Users().begin(), sensor->Users().end(), user) != sensor->Users().end();
    };
    ASSERT_TRUE(uses(reference));
    delete logical;
    EXPECT_FALSE(uses(reference));
}

}  // namespace
