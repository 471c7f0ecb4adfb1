// The objects every model holds without declaring them: where the object core places them, under
// which names and captions, once per model; and the check of an object's users.
#include <algorithm>
#include <numbers>
#include <string>
#include <vector>

#include "model/core/DefaultObjects.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/model/core/CoreFixture.h"

namespace {

// Stand-ins for the families' classes: a command or a sensor that remembers the name it was made for.
class MadeFor : public CountingObject {
public:
    MadeFor(int type, std::string_view name) : CountingObject(type, 0), madeFor(name) {}
    std::string madeFor;
};

class DefaultObjects : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        savedNodes_ = Nodes();
        Nodes().MakeNodeSystem = nullptr;
        savedMakers_ = DefaultMakers();
        DefaultMakers() = {};
        DefaultMakers().command = [](std::string_view name) -> dmsPassport* {
            return new MadeFor(typecode::COMMAND, name);
        };
        DefaultMakers().sensor = [](std::string_view name) -> dmsPassport* {
            return new MadeFor(typecode::SENSOR, name);
        };
        // The resource library answers "R<number>" for every caption.
        dmsFrameHooks hooks;
        hooks.loadResourceString = [](std::int32_t id) { return "R" + std::to_string(id); };
        dmsDictionary::SetFrameHooks(std::move(hooks));
    }
    void TearDown() override
    {
        dmsDictionary::SetFrameHooks({});
        DefaultMakers() = savedMakers_;
        Nodes() = savedNodes_;
        CoreTest::TearDown();
    }

    // The objects that follow the model in the store's list, up to the next object it does not own.
    std::vector<dmsPassport*> Following(const dmsPassport* model) const
    {
        std::vector<dmsPassport*> out;
        const auto& objects = store->objectList.Objects();
        auto it = std::find(objects.begin(), objects.end(), model);
        if (it == objects.end())
            return out;
        for (++it; it != objects.end() && (*it)->GetOwner() == model; ++it)
            out.push_back(*it);
        return out;
    }

    static std::string MadeName(const dmsPassport* object)
    {
        auto* made = dynamic_cast<const MadeFor*>(object);
        return made ? made->madeFor : object->GetName();
    }

private:
    NodeServices savedNodes_;
    DefaultObjectMakers savedMakers_;
};

TEST_F(DefaultObjects, ANewModelHoldsThemInOrderWithTheirCaptions)
{
    root->SetNameTable(new dmsNameTable());
    const std::vector<dmsPassport*> objects = Following(root);
    // Each command goes directly after the model, so the last made stands first.
    const struct {
        const char* name;
        const char* caption;
        bool registered;
    } expected[] = {
        {"comNormalModes", "R104", true},
        {"comConditionChange", "R106", true},
        {"comForceAndAccelerate", "R125", true},
        {"comDynamics", "R101", true},
        {"comStaticEquilibrium", "R103", true},
        {"comStartingLine", "R205", true},
        {"PI", "", true},
        {"time", "R36", true},
        {"IntegratorStep", "R619", false},
        {"constraint_pos_error_max", "R625", false},
        {"constraint_vel_error_max", "R626", false},
        {"Order_IIM", "R620", false},
        {"nIter_IIM", "R621", false},
        {"maxRelDelta_IIM", "R622", false},
        {"maxRelAV_IIM", "R623", false},
        {"maxRelAVDelta_IIM", "R624", false},
        {"nIterPos", "R627", false},
        {"nIterVel", "R628", false},
    };
    ASSERT_EQ(objects.size(), std::size(expected));
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(MadeName(objects[i]), expected[i].name);
        EXPECT_EQ(objects[i]->Caption(), expected[i].caption);
        EXPECT_TRUE(objects[i]->IsInternal());
        // Only the registered ones can be found by name; the others show under their captions.
        EXPECT_EQ(root->FindChild(expected[i].name), expected[i].registered ? objects[i] : nullptr);
        EXPECT_EQ(objects[i]->IsUnnamed(), !expected[i].registered);
    }
}

TEST_F(DefaultObjects, PiIsADimensionlessConstant)
{
    root->SetNameTable(new dmsNameTable());
    dmsPassport* pi = root->FindChild("PI");
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(pi->TypeCode(), typecode::SCALAR);
    EXPECT_EQ(pi->MethodCode(), methodcode::PROGRAMM);
    auto* variable = AsVariable(pi);
    ASSERT_NE(variable, nullptr);
    double value = 0;
    ASSERT_TRUE(variable->Value(value));
    EXPECT_EQ(value, std::numbers::pi);
    EXPECT_TRUE(variable->MatchUnit(Unit{}));
}

TEST_F(DefaultObjects, ASecondNameTableMakesNoSecondSet)
{
    root->SetNameTable(new dmsNameTable());
    const std::size_t size = store->objectList.Size();
    dmsPassport* pi = root->FindChild("PI");
    root->SetNameTable(new dmsNameTable());
    EXPECT_EQ(store->objectList.Size(), size);
    // The new table knows nothing of the first one's names, yet "PI" is still a child: none is made.
    EXPECT_EQ(std::count_if(root->GetChildren().begin(), root->GetChildren().end(),
                            [](const dmsPassport* c) { return c->TypeCode() == typecode::SCALAR; }),
              1);
    EXPECT_TRUE(store->objectList.Contains(pi));
}

TEST_F(DefaultObjects, ASubModelGetsItsOwnAndAModelWithPiGetsNone)
{
    root->SetNameTable(new dmsNameTable());
    auto* sub = new assembly1();
    root->AddChild(sub, true, true);
    store->objectList.Append(sub);
    sub->SetNameTable(new dmsNameTable());
    dmsPassport* subPi = sub->FindChild("PI");
    ASSERT_NE(subPi, nullptr);
    EXPECT_NE(subPi, root->FindChild("PI"));
    EXPECT_EQ(subPi->GetOwner(), sub);
    EXPECT_EQ(Following(sub).size(), 18u);

    auto* other = new assembly1();
    root->AddChild(other, true, true);
    store->objectList.Append(other);
    auto* ownPi = Make("PI", other);
    other->SetNameTable(new dmsNameTable());
    EXPECT_EQ(other->FindChild("PI"), ownPi);
    EXPECT_EQ(other->FindChild("comDynamics"), nullptr);
    EXPECT_EQ(other->FindChild("time"), nullptr);
}

TEST_F(DefaultObjects, AMissingMakerLeavesItsObjectsOut)
{
    DefaultMakers().command = [](std::string_view name) -> dmsPassport* {
        return name == "comDynamics" ? new MadeFor(typecode::COMMAND, name) : nullptr;
    };
    DefaultMakers().sensor = nullptr;
    root->SetNameTable(new dmsNameTable());
    std::vector<std::string> names;
    for (auto* o : Following(root))
        names.push_back(MadeName(o));
    EXPECT_EQ(names, (std::vector<std::string>{"comDynamics", "PI"}));
}

// The users of an object, direct and further along, are checked in the order of the model's list;
// one that fails, or users that lead back to the object, fail the check.
TEST_F(DefaultObjects, CheckNoUserCycleChecksTheUsersInListOrder)
{
    auto* x = Make("x");
    auto* late = Make("late");
    auto* early = Make("early");
    store->objectList.InsertBefore(late, early);
    late->SetParam(0, x);
    early->SetParam(0, x);
    auto* chained = Make("chained");
    chained->SetParam(0, late);

    CountingObject::order.clear();
    EXPECT_TRUE(CheckNoUserCycle(x));
    EXPECT_EQ(CountingObject::order, (std::vector<dmsPassport*>{early, late, chained}));

    chained->failVerify = true;
    EXPECT_FALSE(CheckNoUserCycle(x));
    chained->failVerify = false;

    // x uses chained, which uses late, which uses x.
    x->SetParam(0, chained);
    CountingObject::order.clear();
    EXPECT_FALSE(CheckNoUserCycle(x));
    EXPECT_TRUE(CountingObject::order.empty());

    auto* lone = Make("lone");
    EXPECT_TRUE(CheckNoUserCycle(lone));
    EXPECT_TRUE(CheckNoUserCycle(nullptr));
}

}  // namespace
