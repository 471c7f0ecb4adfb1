// A body of a sub-model bound to a body given from outside: one program-made rigid joint welds the two,
// the run puts both into one atom, unbinding removes the weld, deleting either body leaves no weld that
// names it, and the refusals leave the binding as it was.
#include <algorithm>
#include <utility>
#include <vector>

#include "mechanics/joints/dmsJoint.h"
#include "mechanics/run/ModelRun.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "solver/atoms/AtomRigid.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

class SubModelWeld : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        ASSERT_EQ(Read(Scene()), 0);
        sub = Place(new assembly1(), root, "sub");
        sub->EnsureModelNameTable();
        inner = Place(new dmsBodyAbstract(), sub, "S");
    }

    template <class T>
    T* Place(T* object, dmsPassport* owner, const char* name)
    {
        owner->AddChild(object, false, false);
        if (*name) {
            EXPECT_EQ(dmsNameTable::Register(owner->EnsureNameTable(), name, object, true), 0);
        }
        store->objectList.Append(object);
        return object;
    }

    std::pair<int, int> LastCode() const
    {
        const auto& entries = MessageLog::instance().entries();
        return entries.empty() ? std::make_pair(0, 0) : std::make_pair(entries.back().group, entries.back().code);
    }

    assembly1* sub = nullptr;
    dmsBodyAbstract* inner = nullptr;
};

TEST_F(SubModelWeld, ABoundBodyIsWeldedToItsTargetAndMovesInItsAtom)
{
    dmsBody* a = Body("A");
    ASSERT_TRUE(inner->BindTo(a, true, false));
    EXPECT_EQ(inner->GetTarget(), a);
    dmsRigidJointProgramm* weld = inner->BindingJoint();
    ASSERT_NE(weld, nullptr);
    EXPECT_TRUE(weld->IsActive());
    EXPECT_TRUE(weld->InitiallyActive());
    EXPECT_TRUE(weld->IsInternal());
    EXPECT_EQ(weld->Bodies(), (std::vector<dmsBody*>{a, inner}));

    // A second binding replaces the pair and keeps the one weld.
    dmsBody* b = Body("B");
    ASSERT_TRUE(inner->BindTo(b, true, false));
    EXPECT_EQ(inner->BindingJoint(), weld);
    EXPECT_EQ(weld->Bodies(), (std::vector<dmsBody*>{b, inner}));

    // The run's grouping finds the weld among the rigid joints and puts the inner body into B's atom.
    store->modelLists.Collect();
    const auto& rigid = store->modelLists.rigidJoints;
    // The bound body stands for its target in the body list, which holds the target once.
    const auto& bodies = store->modelLists.bodies;
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), b), 1);
    EXPECT_EQ(std::count(rigid.begin(), rigid.end(), weld), 1);
    ModelRun run(*store);
    run.CollectRigidConnections({});
    std::vector<BodyGroup> groups;
    run.BuildBodyGroups(groups);
    const auto holding = [&groups](const dmsPassport* body) {
        return std::find_if(groups.begin(), groups.end(), [body](const BodyGroup& g) {
            return std::find(g.bodies.begin(), g.bodies.end(), body) != g.bodies.end();
        });
    };
    ASSERT_NE(holding(inner), groups.end());
    EXPECT_EQ(std::count_if(
                  groups.begin(), groups.end(),
                  [b](const BodyGroup& g) { return std::find(g.bodies.begin(), g.bodies.end(), b) != g.bodies.end(); }),
              1);
    EXPECT_EQ(holding(inner), holding(b));
    EXPECT_NE(holding(inner), holding(a));

    // Unbinding removes the weld.
    ASSERT_TRUE(inner->BindTo(nullptr, true, false));
    EXPECT_EQ(inner->BindingJoint(), nullptr);
    EXPECT_EQ(inner->GetTarget(), inner);
    store->modelLists.Collect();
    EXPECT_EQ(std::count(rigid.begin(), rigid.end(), weld), 0);
}

// Deleting a body through the store while a weld names it: the weld goes with the target, or with the
// bound body that owns it; a weld that was moved to another target stays. Nothing may keep the deleted
// body (the test program runs clean under a memory checker).
TEST_F(SubModelWeld, DeletingAWeldedBodyLeavesNoWeldNamingIt)
{
    const auto groupsOf = [this]() {
        store->modelLists.Collect();
        ModelRun run(*store);
        run.CollectRigidConnections({});
        std::vector<BodyGroup> groups;
        run.BuildBodyGroups(groups);
        return groups;
    };
    const auto together = [](const std::vector<BodyGroup>& groups, const dmsPassport* x, const dmsPassport* y) {
        return std::any_of(groups.begin(), groups.end(), [x, y](const BodyGroup& g) {
            return std::find(g.bodies.begin(), g.bodies.end(), x) != g.bodies.end() &&
                   std::find(g.bodies.begin(), g.bodies.end(), y) != g.bodies.end();
        });
    };

    // The target goes: the bound body is free, without weld or partner.
    ASSERT_TRUE(inner->BindTo(Body("A"), true, false));
    ASSERT_NE(inner->BindingJoint(), nullptr);
    ASSERT_TRUE(store->DeleteObject(Body("A")));
    EXPECT_EQ(Find("A"), nullptr);
    EXPECT_EQ(inner->BindingJoint(), nullptr);
    EXPECT_EQ(inner->Partner(), nullptr);
    EXPECT_EQ(inner->GetTarget(), inner);
    EXPECT_TRUE(std::none_of(inner->GetChildren().begin(), inner->GetChildren().end(), IsRigidJointObject));
    std::vector<BodyGroup> groups = groupsOf();
    EXPECT_TRUE(store->modelLists.rigidJoints.empty());
    EXPECT_FALSE(together(groups, inner, Body("B")));

    // A weld moved from G to B no longer names G: deleting G keeps it.
    ASSERT_TRUE(inner->BindTo(Body("G"), true, false));
    ASSERT_TRUE(inner->BindTo(Body("B"), true, false));
    dmsRigidJointProgramm* weld = inner->BindingJoint();
    ASSERT_NE(weld, nullptr);
    ASSERT_TRUE(store->DeleteObject(Body("G")));
    EXPECT_EQ(inner->BindingJoint(), weld);
    EXPECT_EQ(weld->Bodies(), (std::vector<dmsBody*>{Body("B"), inner}));
    groups = groupsOf();
    EXPECT_TRUE(together(groups, inner, Body("B")));

    // The bound body goes: its weld goes with it and the target stays alone.
    dmsBody* b = Body("B");
    ASSERT_TRUE(store->DeleteObject(inner));
    inner = nullptr;
    groups = groupsOf();
    EXPECT_TRUE(store->modelLists.rigidJoints.empty());
    EXPECT_EQ(std::count(store->modelLists.bodies.begin(), store->modelLists.bodies.end(), b), 1);
}

TEST_F(SubModelWeld, RefusalsLeaveTheBindingAsItWas)
{
    auto* unnamed = Place(new dmsBodyAbstract(), root, "");
    auto* sibling = Place(new dmsBodyAbstract(), sub, "T");
    auto* internal = Place(new dmsBodyAbstract(), sub, "I");
    internal->MarkInternal();
    const struct {
        const char* what;
        dmsBodyClassic* body;
        dmsPassport* partner;
        std::pair<int, int> code;
    } cases[] = {
        {"internal body", internal, Body("A"), {35, 13}},
        {"unnamed partner", inner, unnamed, {35, 6}},
        {"partner of the same model", inner, sibling, {35, 11}},
        {"partner that is no body", inner, Find("P"), {35, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageLog::instance().truncateMessages(0);
        EXPECT_FALSE(c.body->BindTo(c.partner, true, false));
        EXPECT_EQ(LastCode(), c.code);
        EXPECT_EQ(c.body->Partner(), nullptr);
        EXPECT_EQ(c.body->BindingJoint(), nullptr);
    }
    // Forced, an internal body binds.
    EXPECT_TRUE(internal->BindTo(Body("A"), true, true));
    EXPECT_NE(internal->BindingJoint(), nullptr);

    // A partner that stands for the body itself: a warning, nothing bound.
    auto* standIn = Place(new dmsBodyAbstract(), root, "standIn");
    standIn->SetTarget(inner);
    MessageLog::instance().truncateMessages(0);
    EXPECT_TRUE(inner->BindTo(standIn, true, false));
    EXPECT_EQ(LastCode(), std::make_pair(35, 18));
    EXPECT_EQ(inner->Partner(), nullptr);
    EXPECT_EQ(inner->BindingJoint(), nullptr);
}

// Bindings that lead back to the body: B bound to A while A is bound to B, and C bound to A while A stands
// for B and B for C. Each is binding the body to itself: the warning (35,18), no weld and no partner, and
// the targets end in one body, so that nothing that follows them runs round a loop.
TEST_F(SubModelWeld, ABindingThatLeadsBackToTheBodyIsIgnoredWithTheWarning)
{
    auto* second = Place(new assembly1(), root, "sub2");
    second->EnsureModelNameTable();
    auto* third = Place(new assembly1(), root, "sub3");
    third->EnsureModelNameTable();
    auto* b = Place(new dmsBodyAbstract(), second, "B");
    auto* c = Place(new dmsBodyAbstract(), third, "C");
    ASSERT_TRUE(inner->BindTo(b, true, false));
    ASSERT_EQ(inner->GetTarget(), b);
    MessageLog::instance().truncateMessages(0);
    EXPECT_TRUE(b->BindTo(inner, true, false));
    EXPECT_EQ(LastCode(), std::make_pair(35, 18));
    EXPECT_EQ(b->Partner(), nullptr);
    EXPECT_EQ(b->BindingJoint(), nullptr);
    EXPECT_EQ(b->GetTarget(), b);

    ASSERT_TRUE(b->BindTo(c, true, false));
    EXPECT_EQ(b->GetTarget(), c);
    MessageLog::instance().truncateMessages(0);
    EXPECT_TRUE(c->BindTo(inner, true, false));
    EXPECT_EQ(LastCode(), std::make_pair(35, 18));
    EXPECT_EQ(c->BindingJoint(), nullptr);
    for (dmsPassport* body :
         {static_cast<dmsPassport*>(inner), static_cast<dmsPassport*>(b), static_cast<dmsPassport*>(c)}) {
        EXPECT_EQ(body->GetTarget()->GetTarget(), c);
        EXPECT_EQ(body->GetTargetType(), typecode::BODY);
    }
}

}  // namespace
