#include "CoreFixture.h"

#include "model/core/DrawServices.h"

namespace {

ModelUnit UnitOf(std::array<std::int32_t, 6> exponents, double factor = 1.0)
{
    ModelUnit u;
    u.exponents = exponents;
    u.factor = factor;
    return u;
}
const ModelUnit kLength = UnitOf({0, 1, 0, 0, 0, 0});
const ModelUnit kForce = UnitOf({1, 1, -2, 0, 0, 0});
const ModelUnit kPure = UnitOf({0, 0, 0, 0, 0, 0});
const ModelUnit kPercent = UnitOf({0, 0, 0, 0, 0, 0}, 0.01);

class Binding : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        sub = Make<assembly1>("sub");
        sub->EnsureModelNameTable();
    }
    assembly1* sub = nullptr;
};

TEST_F(Binding, DimensionsAndModelsDecideWhetherABindingIsAccepted)
{
    const struct {
        const char* what;
        int formalType;
        ModelUnit formalUnit;
        int actualType;
        ModelUnit actualUnit;
        bool actualInSub;
        bool ok;
        std::pair<int, int> message;
    } cases[] = {
        {"same dimension", typecode::VALUE, kLength, typecode::VALUE, kLength, false, true, {0, 0}},
        {"dimensionless factors differ", typecode::VALUE, kPure, typecode::SCALAR, kPercent, false, true, {0, 0}},
        {"length to force", typecode::VALUE, kLength, typecode::VALUE, kForce, false, false, {35, 4}},
        {"unit to a body", typecode::VALUE, kLength, typecode::BODY, kLength, false, false, {35, 4}},
        {"object of the same model", typecode::VALUE, kLength, typecode::VALUE, kLength, true, false, {35, 11}},
    };
    for (const auto& c : cases) {
        ResetMessages();
        auto* formal = Make<UnitObject>("", sub, c.formalType, c.formalUnit);
        auto* actual =
            Make<UnitObject>("", c.actualInSub ? static_cast<dmsPassport*>(sub) : root, c.actualType, c.actualUnit);
        EXPECT_EQ(formal->BindTo(actual, true, false), c.ok) << c.what;
        EXPECT_EQ(formal->Partner(), c.ok ? actual : nullptr) << c.what;
        if (c.ok) {
            EXPECT_EQ(formal->GetTarget(), actual);
            EXPECT_EQ(std::count(actual->Users().begin(), actual->Users().end(), formal), 1);
            EXPECT_TRUE(formal->BindTo(nullptr, true, false));
            EXPECT_EQ(formal->GetTarget(), formal);
            EXPECT_TRUE(actual->Users().empty());
        } else {
            ASSERT_NE(Last(), nullptr) << c.what;
            EXPECT_EQ(std::make_pair(Last()->group, Last()->code), c.message) << c.what;
        }
    }
}

TEST_F(Binding, DimensionMessageNamesTheModelAndTheActualObject)
{
    auto* formal = Make<UnitObject>("len", sub, typecode::VALUE, kLength);
    auto* actual = Make<UnitObject>("force", root, typecode::VALUE, kForce);
    EXPECT_FALSE(formal->BindTo(actual, false, false));
    EXPECT_EQ(Last()->args, (std::vector<std::string>{"sub", "force"}));
}

TEST_F(Binding, InternalObjectsNeedForce)
{
    auto* formal = Make<UnitObject>("p", sub, typecode::VALUE, kLength);
    auto* actual = Make<UnitObject>("a", root, typecode::VALUE, kLength);
    formal->MarkInternal();
    EXPECT_FALSE(formal->BindTo(actual, false, false));
    EXPECT_EQ(Codes().back(), std::make_pair(35, 13));
    EXPECT_TRUE(formal->BindTo(actual, false, true));
}

TEST_F(Binding, AFailedReVerificationRestoresThePreviousPartner)
{
    auto* formal = Make<UnitObject>("p", sub, typecode::VALUE, kLength);
    auto* first = Make<UnitObject>("first", root, typecode::VALUE, kLength);
    auto* second = Make<UnitObject>("second", root, typecode::VALUE, kLength);
    auto* dependent = Make("dependent", sub);
    dependent->SetParam(0, formal);
    ASSERT_TRUE(formal->BindTo(first, true, false));
    EXPECT_EQ(dependent->GetParam(0), first);
    dependent->failVerify = true;
    EXPECT_FALSE(formal->BindTo(second, true, false));
    EXPECT_EQ(formal->Partner(), first);
    EXPECT_EQ(formal->GetTarget(), first);
    EXPECT_TRUE(second->Users().empty());
    EXPECT_EQ(dependent->verifyCount, 3);  // the first binding, the refused one and the restored one
}

struct TestDraw : Mekvora::Graphics::DrawObjectBase {
    std::vector<std::string>* calls;
    explicit TestDraw(std::vector<std::string>* c) : calls(c) {}
    void update_color() override { calls->push_back("color"); }
    void attach() override { calls->push_back("attach"); }
    void update_node_mask() override { calls->push_back("mask"); }
};

struct DrawnValue : UnitObject, DrawableHolder {
    DrawnValue() : UnitObject(typecode::VALUE, kLength) {}
};

TEST_F(Binding, UnbindingRedrawsAndBindingDropsTheDrawing)
{
    Mekvora::Graphics::Workbench workbench;
    Mekvora::Graphics::SetCurrentWorkbench(&workbench);
    std::vector<std::string> calls;
    auto* formal = Make<DrawnValue>("p", sub);
    formal->SetDrawFactory([&](dmsPassport&) { return Mekvora::Graphics::DrawObjectPtr(new TestDraw(&calls)); });
    auto* actual = Make<UnitObject>("a", root, typecode::VALUE, kLength);
    ASSERT_TRUE(formal->BindTo(actual, false, false));
    EXPECT_EQ(formal->DrawObject(), nullptr);
    ASSERT_TRUE(formal->BindTo(nullptr, false, false));
    ASSERT_NE(formal->DrawObject(), nullptr);
    EXPECT_EQ(workbench.registered(), (std::vector<Mekvora::Graphics::DrawObjectBase*>{formal->DrawObject()}));
    EXPECT_EQ(calls, (std::vector<std::string>{"color", "attach", "mask"}));
    ASSERT_TRUE(formal->BindTo(actual, false, false));
    EXPECT_EQ(formal->DrawObject(), nullptr);
    EXPECT_TRUE(workbench.registered().empty());
    Mekvora::Graphics::SetCurrentWorkbench(nullptr);
}

TEST_F(Binding, DeclaringParametersAndTheirRefusals)
{
    auto* x = Make("x", sub);
    EXPECT_TRUE(x->DeclareParameter(true));
    EXPECT_TRUE(x->DeclareParameter(true));
    EXPECT_EQ(sub->FormalParameters(), (std::vector<dmsPassport*>{x}));
    EXPECT_TRUE(x->IsAssemblyParameter());

    auto* alias = Make("alias", sub, typecode::DMS_ALIAS, 1);
    alias->SetParam(0, x);
    alias->SetTarget(x);
    EXPECT_FALSE(alias->DeclareParameter(true));
    EXPECT_EQ(Codes().back(), std::make_pair(35, 15));

    auto* internal = Make("internal", sub);
    internal->MarkInternal();
    EXPECT_FALSE(internal->DeclareParameter(true));
    EXPECT_EQ(Codes().back(), std::make_pair(35, 13));

    x->Unbind();
    EXPECT_TRUE(sub->FormalParameters().empty());
}

TEST_F(Binding, SetTargetAndBindDirect)
{
    auto* a = Make("a");
    auto* b = Make("b");
    auto* c = Make("c");
    a->SetTarget(b);
    EXPECT_EQ(a->GetTarget(), b);
    auto* formal = Make<UnitObject>("p", sub, typecode::VALUE, kLength);
    auto* actual = Make<UnitObject>("q", root, typecode::VALUE, kLength);
    ASSERT_TRUE(formal->BindTo(actual, false, false));
    formal->SetTarget(c);  // bound: no change
    EXPECT_EQ(formal->GetTarget(), actual);

    auto* body = Make("body");
    body->BindDirect(c);
    EXPECT_EQ(body->Partner(), c);
    EXPECT_EQ(body->GetTarget(), c);
    body->BindDirect(b);
    EXPECT_EQ(std::count(c->Users().begin(), c->Users().end(), body), 0);
    EXPECT_EQ(std::count(b->Users().begin(), b->Users().end(), body), 1);
}

TEST_F(Binding, DependentsAreVerifiedInModelOrder)
{
    auto* x = Make("x");
    auto* late = Make("late");
    auto* early = Make("early");
    store->objectList.InsertBefore(late, early);
    late->SetParam(0, x);
    early->SetParam(0, x);
    auto* chained = Make("chained");
    chained->SetParam(0, late);
    EXPECT_TRUE(dmsPassport::VerifyDependents(x));
    EXPECT_EQ(CountingObject::order, (std::vector<dmsPassport*>{early, late, chained}));

    CountingObject::order.clear();
    auto* command = Make("cmd", nullptr, typecode::COMMAND, 1);
    command->SetParam(0, x);
    EXPECT_TRUE(dmsPassport::VerifyDependentsOfTypes(x, {typecode::COMMAND}));
    EXPECT_EQ(CountingObject::order, (std::vector<dmsPassport*>{command}));
}

TEST_F(Binding, BindAsParameterUndoesAFailedBinding)
{
    auto* formal = Make<UnitObject>("p", sub, typecode::VALUE, kLength);
    auto* first = Make<UnitObject>("first", root, typecode::VALUE, kLength);
    auto* wrong = Make<UnitObject>("wrong", root, typecode::VALUE, kForce);
    // The sub-model stands after the values it may take, as in a model text.
    store->objectList.Remove(sub);
    store->objectList.Append(sub);
    ASSERT_TRUE(dmsPassport::BindAsParameter(formal, first, sub, true));
    EXPECT_EQ(sub->FormalParameters(), (std::vector<dmsPassport*>{formal}));
    const auto flushes = MessageLog::instance().flushCount();
    EXPECT_FALSE(dmsPassport::BindAsParameter(formal, wrong, sub, true));
    EXPECT_EQ(MessageLog::instance().flushCount(), flushes + 1);
    EXPECT_EQ(formal->Partner(), first);
    EXPECT_TRUE(dmsPassport::ClearBinding(formal, true));
    EXPECT_EQ(formal->Partner(), nullptr);
}

TEST_F(Binding, DependsOnParametersFollowsParameterChains)
{
    auto* formal = Make("formal", sub);
    formal->DeclareParameter(false);
    auto* middle = Make("middle", sub);
    auto* node = Make("node", sub);
    middle->SetParam(0, formal);
    node->SetParam(0, middle);
    auto* free = Make("free", sub);
    EXPECT_TRUE(node->DependsOnParameters());
    EXPECT_FALSE(free->DependsOnParameters());
    // A cycle of parameters ends.
    auto* c1 = Make("c1", sub);
    auto* c2 = Make("c2", sub);
    c1->SetParam(0, c2);
    c2->SetParam(0, c1);
    EXPECT_FALSE(c1->DependsOnParameters());
}

}  // namespace
