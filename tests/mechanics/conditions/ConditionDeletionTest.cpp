// Conditions on the four-bar linkage whose body, sensor or tire is deleted from the model after they
// were checked: none keeps a pointer to what went. An equation condition left without a body refuses
// fixation until it is checked again, a bodies condition keeps its other bodies, and fixing, releasing
// or writing the model reaches nothing that was deleted.
#include <algorithm>
#include <string>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "base/MessageLog.h"
#include "mechanics/conditions/ConditionConstraints.h"
#include "mechanics/tires/dmsTireRoadBase.h"
#include "model/core/dmsNameTable.h"
#include "model/variables/dmsSensor.h"
#include "model/vocabulary/dmsCodes.h"
#include "solver/core/RunDriver.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/analysis/commands/FourBarFixture.h"

namespace {

using fourbar::FourBarTest;

// The least a tire on a road gives: the crank as its one body, never in contact.
class StandInTire : public dmsTireRoadBase {
public:
    explicit StandInTire(dmsBody* wheel) : dmsTireRoadBase(1, dmsMethod::TIRE_NEW, 0), wheel_(wheel) {}
    std::vector<dmsBody*> TireBodies() const override { return {wheel_}; }
    TireRoadContact RoadContact() const override { return {}; }
    dmsBody* RoadContactBody() const override { return nullptr; }

private:
    dmsBody* wheel_;
};

class ConditionDeletion : public FourBarTest {
protected:
    dmsCondition* Condition() const { return dynamic_cast<dmsCondition*>(store->FindByName("c")); }

    // Whether the condition holds the body: among a bodies condition's bodies, or the part of a block of an
    // equation condition. Only the address is compared, so the body may be gone.
    static bool Holds(const dmsCondition& condition, const dmsBody* body)
    {
        const Part* part = body;
        if (const auto* rigid = dynamic_cast<const dmsConditionRigid*>(&condition))
            return std::find(rigid->Bodies().begin(), rigid->Bodies().end(), body) != rigid->Bodies().end();
        const auto* equations = dynamic_cast<const dmsConditionConstraint*>(&condition);
        if (!equations)
            return false;
        for (int i = 0; i < equations->BodyCount(); ++i)
            if (equations->Block(i).part == part)
                return true;
        return false;
    }

    // The model is fixed (or refuses to be) and released, and written to text. The objects that named
    // what went are left with empty references, which the writer refuses to write as they are; what is
    // checked here (under the address sanitizer) is that none of it reaches a deleted object.
    void FixReleaseAndWrite()
    {
        if (store->FixModel())
            store->ReleaseModel();
        modeltext::InstallModelTextWriter();
        std::string text;
        modeltext::WriteModelText(text, *root, false);
    }
};

// A deleted body leaves every condition bound to it, whether the condition names the body itself, names
// it through a list, or reaches it through a sensor or a joint.
TEST_F(ConditionDeletion, ADeletedBodyLeavesTheCondition)
{
    const struct {
        const char* definition;
        const char* deleted;
        std::vector<const char*> kept;  // what a bodies condition keeps
    } cases[] = {
        {"condition c = transVelocity(base, ex, coupler, C, 1 [m/s], velComponents = oneComponent:);\n", "coupler", {}},
        {"condition c = rotVelocity(base, my, crank, 1 [rad/s]);\n", "crank", {}},
        {"condition c = sensorValue(crankAngle, 1 [rad]);\n", "crank", {}},
        {"list pair = list(crank, coupler, rocker);\ncondition c = bodiesFixation(pair);\n",
         "coupler",
         {"crank", "rocker"}},
        {"condition c = jointFixation(couplerPin);\n", "coupler", {"crank"}},
    };
    for (const auto& c : cases) {
        SetUp();
        SCOPED_TRACE(c.definition);
        ASSERT_EQ(Read(fourbar::Model(c.definition)), 0) << Last();
        dmsCondition* condition = Condition();
        ASSERT_NE(condition, nullptr);
        const dmsBody* gone = Body(c.deleted);
        ASSERT_TRUE(Holds(*condition, gone));
        ASSERT_TRUE(store->DeleteObject(Body(c.deleted)));
        EXPECT_FALSE(Holds(*condition, gone));
        if (const auto* rigid = dynamic_cast<const dmsConditionRigid*>(condition)) {
            std::vector<dmsBody*> expected;
            for (const char* name : c.kept)
                expected.push_back(Body(name));
            EXPECT_EQ(rigid->Bodies(), expected);
        } else {
            auto* equations = dynamic_cast<dmsConditionConstraint*>(condition);
            ASSERT_NE(equations, nullptr);
            for (int i = 0; i < equations->BodyCount(); ++i)
                EXPECT_EQ(equations->Block(i).part, nullptr) << i;
            // Unbound until checked again: the solver must not get it.
            EXPECT_FALSE(equations->Fixation());
            equations->ReleaseFixation();
            EXPECT_FALSE(Holds(*condition, gone));
        }
        FixReleaseAndWrite();
        TearDown();
    }
}

// A body the condition is not bound to leaves it as it was.
TEST_F(ConditionDeletion, AnotherBodyDeletedLeavesTheBindingAsItWas)
{
    ASSERT_EQ(Read(fourbar::Model("body spare = body();\n"
                                  "condition c = transVelocity(base, ex, coupler, C, 1 [m/s]);\n")),
              0)
        << Last();
    auto* condition = dynamic_cast<dmsConditionConstraint*>(Condition());
    ASSERT_NE(condition, nullptr);
    ASSERT_TRUE(store->DeleteObject(Body("spare")));
    EXPECT_EQ(condition->Block(0).part, static_cast<Part*>(Body("base")));
    EXPECT_EQ(condition->Block(1).part, static_cast<Part*>(Body("coupler")));
    EXPECT_TRUE(condition->Fixation());
    condition->ReleaseFixation();
}

// A condition checked again after the deletion is bound to what it names now and may be fixed.
TEST_F(ConditionDeletion, ACheckAfterTheDeletionBindsAgain)
{
    ASSERT_EQ(Read(fourbar::Model("body spare = body();\n"
                                  "condition c = rotVelocity(base, my, spare, 1 [rad/s]);\n")),
              0)
        << Last();
    auto* condition = dynamic_cast<dmsConditionConstraint*>(Condition());
    ASSERT_NE(condition, nullptr);
    ASSERT_TRUE(store->DeleteObject(Body("spare")));
    EXPECT_FALSE(condition->Fixation());
    ASSERT_TRUE(condition->SetParam(2, Body("rocker")));
    ASSERT_TRUE(condition->Verify()) << Last();
    EXPECT_EQ(condition->Block(1).part, static_cast<Part*>(Body("rocker")));
    EXPECT_TRUE(condition->Fixation());
    condition->ReleaseFixation();
}

// The sensor of a sensor condition and the tire of a wheel condition are let go when they are deleted.
TEST_F(ConditionDeletion, ADeletedSensorOrTireIsLetGo)
{
    ASSERT_EQ(Read(fourbar::Model("condition c = sensorValue(crankAngle, 1 [rad]);\n")), 0) << Last();
    auto* held = dynamic_cast<dmsSensorCondition*>(Condition());
    ASSERT_NE(held, nullptr);
    ASSERT_NE(held->Sensor(), nullptr);
    ASSERT_TRUE(store->DeleteObject(store->FindByName("crankAngle")));
    EXPECT_EQ(held->Sensor(), nullptr);
    double value = 0;
    EXPECT_FALSE(held->CurrentConditionValue(value));
    EXPECT_TRUE(held->TargetUnit().isDimensionless());
    FixReleaseAndWrite();
    TearDown();

    SetUp();
    ASSERT_EQ(Read(fourbar::Model("")), 0) << Last();
    auto* tire = new StandInTire(Body("crank"));
    root->AddChild(tire, true, true);
    tire->SetName(std::string_view("tire"));
    dmsNameTable::Register(root->GetNameTable(), "tire", tire, false);
    store->objectList.Append(tire);
    ASSERT_EQ(Read("condition c = wheelNoSlip(tire);\n"), 0) << Last();
    auto* roll = dynamic_cast<dmsConditionWheelNoSlip*>(Condition());
    ASSERT_NE(roll, nullptr);
    ASSERT_EQ(roll->Tire(), tire);
    ASSERT_TRUE(store->DeleteObject(tire));
    EXPECT_EQ(roll->Tire(), nullptr);
    // Without its tire the condition has no contact to hold.
    EXPECT_FALSE(roll->Fixation());
    roll->ReleaseFixation();
}

// A reform performed before or after the conditions that is deleted after the check: the solve of the
// initial conditions fails with (25,9) instead of performing what went.
TEST_F(ConditionDeletion, AReformOfAConditionThatIsDeletedFailsTheSolve)
{
    for (const char* kind : {"reformBeforeConditions", "reformAfterConditions"}) {
        SCOPED_TRACE(kind);
        SetUp();
        ASSERT_EQ(Read(fourbar::Model(std::string("reform r = hide(list(crank));\ncondition c = ") + kind + "(r);\n")),
                  0)
            << Last();
        ASSERT_TRUE(store->DeleteObject(store->FindByName("r")));
        ASSERT_TRUE(store->FixModel()) << Last();
        EXPECT_FALSE(SolveInitialConditions(*store->runDriver));
        bool reported = false;
        for (const LogMessage& e : MessageLog::instance().entries())
            reported = reported || (e.group == 25 && e.code == 9);
        EXPECT_TRUE(reported) << Last();
        store->ReleaseModel();
        TearDown();
    }
}

}  // namespace
