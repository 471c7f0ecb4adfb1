// Gravity fields read from model text: the uniform field with its standard and given strength, the
// central inverse-square field (g R0^2 / r^2 towards the centre) and the parallel field that weakens with
// the distance from a centre, against those closed forms; the checks of "g" and "gR0"; one field a model.
#include <gtest/gtest.h>

#include <string>

#include "mechanics/bodies/Gravity.h"
#include "model/core/ParameterVariation.h"
#include "model/core/dmsModelLists.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

class GravityText : public JointTest {
protected:
    // The field of "gravity F = <definition>;" (null when the reading failed) and the last message.
    std::pair<GravityBase*, std::pair<int, int>> Field(const std::string& definition)
    {
        const std::uint64_t before = messageCount();
        const int code = Read(Scene() + "gravity F = " + definition + ";\n");
        std::pair<int, int> message{0, 0};
        if (messageCount() > before) {
            const LogMessage& last = MessageLog::instance().entries().back();
            message = {last.group, last.code};
        }
        return {code == 0 ? dynamic_cast<GravityBase*>(Find("F")) : nullptr, message};
    }
};

TEST_F(GravityText, FieldsFollowTheirClosedForms)
{
    const double g = 9.80665, r0 = 6371000;
    const struct {
        const char* definition;
        Vector3 at;
        Vector3 expected;
    } cases[] = {
        {"parallel(mz)", {3, -2, 7}, {0, 0, -g}},
        {"parallel(ex, g = 1.62 [m/s2])", {}, {1.62, 0, 0}},
        // the centre R0 below the origin; at R0 above it the distance is 2 R0: g / 4
        {"central(mz)", {0, 0, r0}, {0, 0, -g / 4}},
        {"central(mz)", {0, 0, 0}, {0, 0, -g}},
        // at the centre itself: no field
        {"central(mz)", {0, 0, -r0}, {}},
        {"central(ez, gR0 = 10 [m], g = 4 [m/s2])", {0, 0, -10}, {0, 0, 1}},
        // the direction stays; the strength falls with the distance from C = R0 v
        {"parallelVariable(mz, gR0 = 10 [m], g = 10 [m/s2])", {}, {0, 0, -10}},
        {"parallelVariable(mz, gR0 = 10 [m], g = 10 [m/s2])", {0, 0, 10}, {0, 0, -2.5}},
        {"parallelVariable(mz, gR0 = 10 [m], g = 10 [m/s2])", {5, 0, -10}, {0, 0, -40}},
        {"parallelVariable(mz, gR0 = 10 [m], g = 10 [m/s2])", {0, 0, -10}, {}},
    };
    for (const auto& c : cases) {
        SetUp();
        auto [field, message] = Field(c.definition);
        ASSERT_NE(field, nullptr) << c.definition;
        EXPECT_EQ(message, std::make_pair(0, 0)) << c.definition;
        ExpectNear(field->AccelerationAt(c.at), c.expected, 1e-12 * (1 + length(c.expected)));
        // Only the parallel field is the same everywhere (the solver then asks it once per evaluation).
        EXPECT_EQ(field->Uniform(), std::string(c.definition).rfind("parallel(", 0) == 0) << c.definition;
        TearDown();
    }
}

// A strength given by a scalar is read at every call: a new value of the scalar, or another object
// put into the slot, takes effect at the next call (as a reform or an event would change it mid-run).
TEST_F(GravityText, StrengthFollowsItsScalarAndItsSlot)
{
    ASSERT_EQ(Read(Scene() + "scalar gA = 2 [m/s2];\nscalar gB = 3 [m/s2];\ngravity F = parallel(mz, g = gA);\n"), 0);
    auto* field = dynamic_cast<GravityPar*>(Find("F"));
    auto* scalarG = dynamic_cast<VariedScalar*>(Find("gA"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(scalarG, nullptr);
    ExpectNear(field->AccelerationAt({}), {0, 0, -2}, 1e-15);
    scalarG->SetValue(5);
    ExpectNear(field->AccelerationAt({}), {0, 0, -5}, 1e-15);
    ASSERT_TRUE(field->SetParam(1, Find("gB")));
    ExpectNear(field->AccelerationAt({1, 2, 3}), {0, 0, -3}, 1e-15);
}

// The slot's object bound to another object (as a model's parameter is bound to what its user gives) stands for
// that object from the next call on, and for itself again once unbound, while the slot holds it throughout.
TEST_F(GravityText, StrengthFollowsTheBindingOfItsSlotsObject)
{
    ASSERT_EQ(Read(Scene() + "scalar gA = 2 [m/s2];\nscalar gB = 3 [m/s2];\ngravity F = parallel(mz, g = gA);\n"), 0);
    auto* field = dynamic_cast<GravityPar*>(Find("F"));
    dmsPassport* scalarA = Find("gA");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(scalarA, nullptr);
    ExpectNear(field->AccelerationAt({}), {0, 0, -2}, 1e-15);
    ExpectNear(field->AccelerationAt({}), {0, 0, -2}, 1e-15);
    scalarA->BindDirect(Find("gB"));
    ExpectNear(field->AccelerationAt({}), {0, 0, -3}, 1e-15);
    scalarA->BindDirect(nullptr);
    ExpectNear(field->AccelerationAt({}), {0, 0, -2}, 1e-15);
}

TEST_F(GravityText, StrengthAndRadiusAreChecked)
{
    auto [wrongUnit, m1] = Field("parallel(mz, g = 2 [m])");
    EXPECT_EQ(wrongUnit, nullptr);
    EXPECT_EQ(m1, std::make_pair(24, 0));
    SetUp();
    auto [centralUnit, m2] = Field("central(mz, g = 2 [kg])");
    EXPECT_EQ(centralUnit, nullptr);
    EXPECT_EQ(m2, std::make_pair(24, 0));
    SetUp();
    auto [small, m3] = Field("central(mz, gR0 = 0.5 [m])");
    EXPECT_EQ(small, nullptr);
    SetUp();
    auto [radiusUnit, m4] = Field("parallelVariable(mz, gR0 = 3 [s])");
    EXPECT_EQ(radiusUnit, nullptr);
    EXPECT_EQ(m4, std::make_pair(5, 0));
}

TEST_F(GravityText, AModelHoldsOneField)
{
    ASSERT_EQ(Read(Scene() + "gravity F1 = parallel(mz);\ngravity F2 = central(mz);\n"), 0);
    const std::uint64_t before = messageCount();
    EXPECT_FALSE(store->modelLists.FindGravity());
    ASSERT_EQ(messageCount(), before + 1);
    const LogMessage& last = MessageLog::instance().entries().back();
    EXPECT_EQ(std::make_pair(last.group, last.code), std::make_pair(24, 1));
}

}  // namespace
