// The objects a model read from text holds without declaring them, made by the families that own
// their classes: the built system commands, "PI", the time and solver-state sensors, and the
// reference geometry of the global system.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>
#include <vector>

#include "analysis/commands/dmsComCondChangeSys.h"
#include "analysis/commands/dmsComDynamics.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComStatics.h"
#include "geometry/construction/GlobalSystemDefaults.h"
#include "geometry/construction/NodeGlobalSystem.h"
#include "mechanics/sensors/DefaultSensors.h"
#include "mechanics/sensors/SolverStateSensors.h"
#include "model/core/DefaultObjects.h"
#include "model/core/RealTimePacing.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

class DefaultObjects : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        currentModelTime = 0.0;
    }
    void TearDown() override
    {
        currentModelTime = 0.0;
        CommandTest::TearDown();
    }

    // The objects listed after the root up to the first the root does not own.
    std::vector<dmsPassport*> Following() const
    {
        std::vector<dmsPassport*> out;
        const auto& objects = store->objectList.Objects();
        auto it = std::find(objects.begin(), objects.end(), root);
        for (++it; it != objects.end() && (*it)->GetOwner() == root; ++it)
            out.push_back(*it);
        return out;
    }

    double ValueOf(const char* name)
    {
        dmsBaseVariable* variable = AsVariable(store->FindByName(name));
        double value = NAN;
        EXPECT_TRUE(variable && variable->Value(value)) << name;
        return value;
    }
};

template <class T>
bool Is(const dmsPassport* object)
{
    return object && typeid(*object) == typeid(T);
}

TEST_F(DefaultObjects, AModelReadFromTextHoldsThemInOrder)
{
    ASSERT_EQ(Read("scalar a = 1;"), 0) << Last();
    std::vector<dmsPassport*> objects = Following();
    // The six system commands, each placed directly after the model, so the later ones first.
    ASSERT_GE(objects.size(), 28u);
    const struct {
        const char* name;
        int kind;
        int method;
        bool made;
    } commands[] = {{"comNormalModes", 320, 5560, Is<dmsComNormalModesSys>(objects[0])},
                    {"comConditionChange", 309, 5555, Is<dmsComCondChangeSys>(objects[1])},
                    {"comForceAndAccelerate", 308, 5553, Is<dmsComForceAndAcc>(objects[2])},
                    {"comDynamics", 302, 5401, Is<dmsComDynamicsSys>(objects[3])},
                    {"comStaticEquilibrium", 307, 5552, Is<dmsComEquilibrium>(objects[4])},
                    {"comStartingLine", 303, 5551, Is<dmsComStartingLine>(objects[5])}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(commands[i].made) << commands[i].name;
        EXPECT_EQ(objects[i]->GetName(), commands[i].name);
        EXPECT_EQ(dynamic_cast<dmsCommand*>(objects[i])->kindCode, commands[i].kind) << commands[i].name;
        EXPECT_EQ(objects[i]->MethodCode(), commands[i].method) << commands[i].name;
        EXPECT_TRUE(objects[i]->IsInternal()) << commands[i].name;
        EXPECT_EQ(store->FindByName(commands[i].name), objects[i]) << commands[i].name;
    }
    // The rest of the list as it follows the starting-line command.
    objects.erase(objects.begin(), objects.begin() + 5);
    // The starting-line command, the node system, "PI", "time", the ten solver-state sensors, the
    // node, its axes, the length value and the planes; the model's own scalar last.
    ASSERT_GE(objects.size(), 23u);
    EXPECT_TRUE(Is<dmsComStartingLine>(objects[0]));
    EXPECT_TRUE(Is<dmsNodeSystem>(objects[1]));
    EXPECT_TRUE(objects[1]->IsUnnamed());
    EXPECT_EQ(root->nodeSystem, objects[1]);
    EXPECT_TRUE(Is<dmsScalarProgramm>(objects[2]));
    EXPECT_EQ(objects[2]->GetName(), "PI");
    EXPECT_TRUE(Is<dmsGlobalTime>(objects[3]));
    EXPECT_EQ(objects[3]->GetName(), "time");
    const std::vector<bool> stateSensors{Is<dmsIntegratorStep>(objects[4]), Is<dmsPositionError>(objects[5]),
                                         Is<dmsVelocityError>(objects[6]),  Is<dmsOrderPark>(objects[7]),
                                         Is<dmsNIterPark>(objects[8]),      Is<dmsMaxRelDeltaPark>(objects[9]),
                                         Is<dmsMaxRelAVPark>(objects[10]),  Is<dmsMaxRelAVDeltaPark>(objects[11]),
                                         Is<dmsNIterPos>(objects[12]),      Is<dmsNIterVel>(objects[13])};
    EXPECT_EQ(stateSensors, std::vector<bool>(10, true));
    for (int i = 4; i < 14; ++i) {
        EXPECT_TRUE(objects[i]->IsUnnamed()) << i;
        EXPECT_FALSE(objects[i]->Caption().empty()) << i;
    }
    EXPECT_EQ(store->FindByName("IntegratorStep"), nullptr);
    EXPECT_TRUE(Is<dmsNodeSystemCS>(objects[14]));
    EXPECT_EQ(objects[14]->GetName(), "projectXYZ");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Is<dmsVectorSystemCS>(objects[15 + i]));
        EXPECT_EQ(dynamic_cast<dmsNodeSystemCS*>(objects[14])->AxisVector(i), objects[15 + i]);
    }
    EXPECT_EQ(objects[15]->GetName(), "projectX");
    EXPECT_EQ(objects[16]->GetName(), "projectY");
    EXPECT_EQ(objects[17]->GetName(), "projectZ");
    EXPECT_TRUE(Is<dmsValue>(objects[18]));
    EXPECT_TRUE(objects[18]->IsUnnamed());
    EXPECT_EQ(objects[19]->GetName(), "planeXY");
    EXPECT_EQ(objects[20]->GetName(), "planeXZ");
    EXPECT_EQ(objects[21]->GetName(), "planeYZ");
    const auto a = std::find(objects.begin(), objects.end(), store->FindByName("a"));
    EXPECT_GE(a - objects.begin(), 22);
    for (int i = 0; i < 22; ++i)
        EXPECT_TRUE(objects[i]->IsInternal()) << i;
}

// The axes and planes of the global system: directions, plane normals (the third axis of a plane's
// frame, right-handed), colours of the root model, planes hidden.
TEST_F(DefaultObjects, TheReferenceGeometryIsTheGlobalSystem)
{
    ASSERT_EQ(Read(""), 0) << Last();
    const struct {
        const char* name;
        Vector3 direction;
        std::uint32_t color;
    } axes[] = {{"projectX", {1, 0, 0}, 202}, {"projectY", {0, 1, 0}, 0x408000}, {"projectZ", {0, 0, 1}, 16463887}};
    for (const auto& a : axes) {
        SCOPED_TRACE(a.name);
        auto* vector = dynamic_cast<dmsVectorSystemCS*>(store->FindByName(a.name));
        ASSERT_NE(vector, nullptr);
        EXPECT_EQ(vector->direction.x, a.direction.x);
        EXPECT_EQ(vector->direction.y, a.direction.y);
        EXPECT_EQ(vector->direction.z, a.direction.z);
        EXPECT_EQ(vector->Color(), a.color);
    }
    const struct {
        const char* name;
        Vector3 normal;
        std::uint32_t color;
    } planes[] = {{"planeXY", {0, 0, 1}, 16463887}, {"planeXZ", {0, 1, 0}, 0x408000}, {"planeYZ", {1, 0, 0}, 202}};
    for (const auto& p : planes) {
        SCOPED_TRACE(p.name);
        auto* plane = dynamic_cast<dmsPlaneSystem*>(store->FindByName(p.name));
        ASSERT_NE(plane, nullptr);
        const Matrix3& r = plane->get_LSK_in_SKP().axes;
        const Vector3 n = r.column(2);
        EXPECT_EQ(n.x, p.normal.x);
        EXPECT_EQ(n.y, p.normal.y);
        EXPECT_EQ(n.z, p.normal.z);
        // The first two axes span the plane and make a right-handed frame with the normal.
        const Vector3 u = r.column(0), v = r.column(1);
        const Vector3 w{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        EXPECT_EQ(w.x, n.x);
        EXPECT_EQ(w.y, n.y);
        EXPECT_EQ(w.z, n.z);
        EXPECT_EQ(plane->Color(), p.color);
        EXPECT_FALSE(plane->IsVisible());
    }
}

// Model text refers to "PI" and "time" as to its own objects; it cannot define them again.
TEST_F(DefaultObjects, ModelTextUsesPiAndCannotRedefineIt)
{
    ASSERT_EQ(Read("scalar twoPi = 2 * PI;"), 0) << Last();
    EXPECT_DOUBLE_EQ(ValueOf("twoPi"), 2 * std::numbers::pi);
    EXPECT_NE(Read("scalar PI = 3;"), 0);
    EXPECT_EQ(ValueOf("PI"), std::numbers::pi);
    // Reading again makes no second set.
    int constants = 0;
    for (auto* o : store->objectList.Objects())
        constants += Is<dmsScalarProgramm>(o) ? 1 : 0;
    EXPECT_EQ(constants, 1);
}

// Each read hands the model its table again: a new node system takes the place of the old one, and
// the defaults stay as they were.
TEST_F(DefaultObjects, EveryReadMakesTheNodeSystemAfresh)
{
    ASSERT_EQ(Read(""), 0) << Last();
    dmsPassport* first = root->nodeSystem;
    ASSERT_TRUE(Is<dmsNodeSystem>(first));
    const std::size_t size = store->objectList.Size();
    ASSERT_EQ(Read("scalar a = 1;"), 0) << Last();
    EXPECT_NE(root->nodeSystem, first);
    int systems = 0;
    for (auto* o : store->objectList.Objects())
        systems += Is<dmsNodeSystem>(o) ? 1 : 0;
    EXPECT_EQ(systems, 1);
    EXPECT_TRUE(store->objectList.Contains(root->nodeSystem));
    // Only the scalar and what it holds are new.
    EXPECT_GT(store->objectList.Size(), size);
    EXPECT_LE(store->objectList.Size(), size + 2);
}

TEST_F(DefaultObjects, TimeIsTheModelTimeWithRateOne)
{
    currentModelTime = 0.75;
    ASSERT_EQ(Read(""), 0) << Last();
    auto* time = dynamic_cast<dmsGlobalTime*>(store->FindByName("time"));
    ASSERT_NE(time, nullptr);
    EXPECT_TRUE(time->IsValid());
    double value = 0;
    ASSERT_TRUE(time->Value(value));
    EXPECT_EQ(value, 0.75);
    currentModelTime = 1.25;
    time->Compute();
    ASSERT_TRUE(time->Value(value));
    EXPECT_EQ(value, 1.25);
    double rate = 0;
    EXPECT_TRUE(time->FirstDerivative(rate));
    EXPECT_EQ(rate, 1.0);
    EXPECT_EQ(time->VariableUnit().exponents[kTime], 1);
}

// A sub-model's axes keep the default colour of their type; the root's are red, green and blue.
TEST_F(DefaultObjects, ASubModelsAxesKeepTheirTypesColour)
{
    ASSERT_EQ(Read(""), 0) << Last();
    auto* sub = new assembly1();
    root->AddChild(sub, true, true);
    store->objectList.Append(sub);
    sub->SetNameTable(new dmsNameTable());
    auto* x = dynamic_cast<dmsVectorSystemCS*>(sub->FindChild("projectX"));
    ASSERT_NE(x, nullptr);
    EXPECT_NE(x, store->FindByName("projectX"));
    EXPECT_EQ(x->Color(), ProjectDefaultColor(x->TypeCode()));
    EXPECT_NE(sub->FindChild("PI"), nullptr);
    EXPECT_NE(sub->nodeSystem, nullptr);
}

}  // namespace
