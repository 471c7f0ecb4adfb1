#include "CoreFixture.h"
#include "model/values/ModelValues.h"

namespace {

using Assembly = CoreTest;

TEST_F(Assembly, FamiliesAndFormalParameterList)
{
    auto* sub = Make<assembly1>("sub");
    for (int family : {1, 2, 4})
        EXPECT_TRUE(sub->IsKindOf(family)) << family;
    EXPECT_FALSE(sub->IsKindOf(3));
    auto* x = Make("x", sub);
    auto* y = Make("y", sub);
    sub->AddParameter(x);
    sub->AddParameter(x);
    sub->AddParameter(y);
    EXPECT_EQ(sub->FormalParameters(), (std::vector<dmsPassport*>{x, y}));
    sub->RemoveParameter(root);
    sub->RemoveParameter(x);
    EXPECT_EQ(sub->FormalParameters(), (std::vector<dmsPassport*>{y}));
}

// The object core reads a model's file only through the reader installed at start-up, and gives it
// the name the model's file parameter holds.
TEST_F(Assembly, ReadsItsFileThroughTheInstalledReader)
{
    auto* sub = Make<assembly1>("sub");
    sub->SetParam(0, Make<dmsStringDef>("", nullptr, std::string("parts/sub.mlr")));
    EXPECT_FALSE(sub->assembly::Update());
    EXPECT_FALSE(sub->assembly::Verify());

    static std::vector<std::string> asked;
    static int verified = 0;
    asked.clear();
    verified = 0;
    ModelFileReader reader;
    reader.read = [](assembly&, const std::string& name) {
        asked.push_back(name);
        return true;
    };
    reader.verify = [](assembly&) {
        ++verified;
        return false;
    };
    SetModelFileReader(reader);
    EXPECT_TRUE(sub->assembly::Update());
    EXPECT_FALSE(sub->assembly::Verify());
    SetModelFileReader({});
    EXPECT_EQ(asked, std::vector<std::string>{"parts/sub.mlr"});
    EXPECT_EQ(verified, 1);

    // A model without a file has nothing to read.
    auto* plain = Make<assembly1>("plain");
    EXPECT_TRUE(plain->assembly::Update());
}

TEST_F(Assembly, ClearUnbindsEmptiesAndCanBeRepeated)
{
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    sub->sourcePath = "sub.mlr";
    sub->isLoaded = true;
    auto* formal = Make("formal", sub);
    auto* actual = Make("actual", root);
    ASSERT_TRUE(dmsPassport::BindAsParameter(formal, actual, sub, false));
    sub->Clear(false);
    EXPECT_TRUE(sub->FormalParameters().empty());
    EXPECT_TRUE(sub->GetChildren().empty());
    EXPECT_EQ(sub->GetNameTable(), nullptr);
    EXPECT_FALSE(sub->isLoaded);
    EXPECT_EQ(sub->sourcePath, "sub.mlr");
    EXPECT_TRUE(actual->Users().empty());
    sub->Clear(false);
    EXPECT_TRUE(sub->GetChildren().empty());
}

TEST_F(Assembly, ContainsLooksForTheNearestModel)
{
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    auto* inSub = Make("inSub", sub);
    auto* structure = Make("structure", nullptr, typecode::STRUCTURE, 0);
    auto* inStructure = Make("inStructure", structure);
    auto* top = Make("top");
    const struct {
        const assembly* model;
        const dmsPassport* object;
        bool contained;
    } cases[] = {
        {root, top, true}, {root, inSub, false},       {sub, inSub, true},
        {root, sub, true}, {root, inStructure, false}, {sub, nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.model->Contains(c.object, false, false), c.contained);
    root->sourcePath = "lib.mlt";
    EXPECT_FALSE(root->Contains(top, true, false));
    EXPECT_TRUE(root->Contains(top, false, false));
}

TEST_F(Assembly, InlineMembersCanBeLeftOut)
{
    auto* inl = new InlineAssembly();
    root->AddChild(inl, false, false);
    store->objectList.Append(inl);
    auto* member = new CountingObject();
    inl->AddChild(member, false, false);
    store->objectList.Append(member);
    EXPECT_EQ(member->GetOwner(), root);
    EXPECT_TRUE(member->IsInlineMember());
    EXPECT_TRUE(root->Contains(member, false, true));  // no inline files: members count
    root->inlineFiles.push_back("part.mlr");
    EXPECT_FALSE(root->Contains(member, false, true));
    EXPECT_TRUE(root->Contains(member, false, false));
    dmsNameTable::Register(root->GetNameTable(), "m", member, false);
    EXPECT_EQ(store->objectList.CountContainingInlineOperators(member), 1);
    // Deleting the member takes it out of the operator's set.
    EXPECT_TRUE(store->DeleteObject(member));
    EXPECT_TRUE(inl->Members().empty());
}

TEST_F(Assembly, RedefinedParametersAndCommands)
{
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    auto* bound = Make("bound", sub, typecode::JOINT, 0);
    auto* free = Make("free", sub, typecode::JOINT, 0);
    auto* command = Make("cmd", sub, typecode::COMMAND, 0);
    auto* actual = Make("actual", root, typecode::JOINT, 0);
    sub->AddParameter(free);
    ASSERT_TRUE(dmsPassport::BindAsParameter(bound, actual, sub, false));
    EXPECT_TRUE(sub->HasRedefinedParameters());
    std::vector<dmsPassport*> out{root};
    sub->CollectRedefinedParameters(out);
    EXPECT_EQ(out, (std::vector<dmsPassport*>{bound}));
    std::vector<dmsPassport*> commands;
    sub->CollectCommands(commands);
    EXPECT_EQ(commands, (std::vector<dmsPassport*>{command}));
    sub->sourcePath = "sub.mlr";  // named file, not read: no content
    std::vector<dmsPassport*> kept{root};
    sub->CollectCommands(kept);
    EXPECT_EQ(kept, (std::vector<dmsPassport*>{root}));
}

TEST_F(Assembly, SavedBindingsComeBackByName)
{
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    auto* formal = Make("p", sub, typecode::JOINT, 0);
    auto* actual = Make("actual", root, typecode::JOINT, 0);
    ASSERT_TRUE(dmsPassport::BindAsParameter(formal, actual, sub, false));
    sub->SaveBindings();
    sub->Clear(false);
    ASSERT_EQ(sub->savedBindings.size(), 1u);
    sub->EnsureModelNameTable();
    EXPECT_EQ(sub->ApplySavedBindings(), 50);  // nothing of that name yet
    EXPECT_EQ(sub->savedBindings.size(), 1u);
    auto* again = Make("p", sub, typecode::JOINT, 0);
    EXPECT_EQ(sub->ApplySavedBindings(), 0);
    EXPECT_TRUE(sub->savedBindings.empty());
    EXPECT_EQ(again->Partner(), actual);
    EXPECT_EQ(sub->FormalParameters(), (std::vector<dmsPassport*>{again}));
    // A second binding of the same object is refused.
    sub->savedBindings.push_back({"p", actual});
    EXPECT_EQ(sub->ApplySavedBinding(again), 51);
    EXPECT_EQ(Codes().back(), std::make_pair(35, 14));
}

TEST_F(Assembly, MountNodeNameMustNameAFreeChild)
{
    struct Text : dmsPassport {
        std::string text;
        explicit Text(std::string t)
            : dmsPassport(typecode::STRING, methodcode::DEFINE, 0, std::nullopt, nullptr), text(std::move(t))
        {
        }
        std::string GetValueText() const override { return text; }
    };
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    auto* node = Make("mount", sub);
    EXPECT_TRUE(sub->CheckMountNode());  // no name
    sub->GrowParameters(4);
    auto* name = Make<Text>("mountName", root, "missing");
    sub->SetParam(3, name);
    EXPECT_FALSE(sub->CheckMountNode());
    EXPECT_EQ(Codes().back(), std::make_pair(34, 4));
    name->text = "mount";
    EXPECT_TRUE(sub->CheckMountNode());
    auto* formal = Make("formal", sub);
    formal->DeclareParameter(false);
    node->SetParam(0, formal);
    EXPECT_FALSE(sub->CheckMountNode());
    EXPECT_EQ(Codes().back(), std::make_pair(34, 6));
}

TEST_F(Assembly, ReverifyContentsGoesInModelOrderAndStopsAtAFailure)
{
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    auto* b = Make("b", sub);
    auto* a = Make("a", sub);
    auto* aChild = Make("aChild", a);
    store->objectList.InsertBefore(b, a);
    EXPECT_TRUE(sub->ReverifyContents());
    EXPECT_EQ(CountingObject::order, (std::vector<dmsPassport*>{a, b, aChild}));
    CountingObject::order.clear();
    b->failVerify = true;
    EXPECT_FALSE(sub->ReverifyContents());
    EXPECT_EQ(CountingObject::order, (std::vector<dmsPassport*>{a, b}));
}

TEST(FilterDefaults, PublicTypeBitsStartAtTheUserTypes)
{
    AssemblyFilter filter(true);
    EXPECT_FALSE(filter.publicTypes.test(999));
    EXPECT_TRUE(filter.publicTypes.test(typecode::dmsObjUserUsual_beg1));
    EXPECT_TRUE(filter.publicTypes.test(typecode::COSIMULATION));
    EXPECT_FALSE(filter.enabled);
    const struct {
        std::string path;
        bool readOnly;
    } cases[] = {{"a.mlr", false}, {"a.mlt", true}, {"a.xmlf", true},     {"a.mpp", true}, {"a.mct", true},
                 {"::lib", true},  {":lib", true},  {"dir.mlt/a", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsReadOnlySourcePath(c.path), c.readOnly) << c.path;
}

}  // namespace

namespace {

using AssemblyForms = CoreTest;

TEST_F(AssemblyForms, FormsNeedParametersAModelOwnerAndAnEditableRoot)
{
    ModelManager manager;
    SetCurrentManager(&manager);
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    auto* nested = Make<assembly1>("nested", sub);
    EXPECT_FALSE(HasAssemblyForm(sub, false));
    EXPECT_TRUE(HasAssemblyForm(sub, true));
    sub->AddParameter(Make("p", sub));
    nested->AddParameter(Make("q", nested));
    EXPECT_TRUE(HasAssemblyForm(sub, false));
    EXPECT_TRUE(CanEditAssemblyForm(sub, false));
    EXPECT_TRUE(HasAssemblyForm(nested, false));
    EXPECT_FALSE(CanEditAssemblyForm(nested, false));  // not directly in the root
    root->sourcePath = "model.mpp";
    EXPECT_FALSE(CanEditAssemblyForm(sub, false));
}

TEST_F(AssemblyForms, SnapshotFollowsTheWriter)
{
    store->TakeModelTextSnapshot();
    EXPECT_FALSE(store->modelTextSnapshot.has_value());
    SetModelTextWriter([](const assembly&, std::string& text) {
        text = "body b;";
        return true;
    });
    store->TakeModelTextSnapshot();
    EXPECT_EQ(store->modelTextSnapshot, std::optional<std::string>("body b;"));
    SetModelTextWriter([](const assembly&, std::string&) { return false; });
    store->TakeModelTextSnapshot();
    EXPECT_FALSE(store->modelTextSnapshot.has_value());
    SetModelTextWriter(nullptr);
}

}  // namespace

namespace {

struct NodeObject : CountingObject {
    explicit NodeObject(CoordinateFrame f) : CountingObject(typecode::BASE_NODE, 1), frame(f) {}
    CoordinateFrame frame;
};

class Placement : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        Nodes().IsNode = [](const dmsPassport* o) { return dynamic_cast<const NodeObject*>(o) != nullptr; };
        Nodes().GlobalFrame = [](dmsPassport* o, CoordinateFrame& f) {
            f = static_cast<NodeObject*>(o)->frame;
            return true;
        };
        Nodes().BringUpToDate = [](dmsPassport*) { return true; };
    }
    void TearDown() override
    {
        Nodes() = NodeServices{};
        CoreTest::TearDown();
    }
    static CoordinateFrame Frame(Vector3 origin, bool turned)
    {
        CoordinateFrame f;
        f.origin = origin;
        if (turned)
            f.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};  // a quarter turn about z
        return f;
    }
};

struct Text : dmsPassport {
    std::string text;
    explicit Text(std::string t)
        : dmsPassport(typecode::STRING, methodcode::DEFINE, 0, std::nullopt, nullptr), text(std::move(t))
    {
    }
    std::string GetValueText() const override { return text; }
};

TEST_F(Placement, TheMountNodeIsPutOnTheBaseNode)
{
    auto* base = Make<NodeObject>("base", nullptr, Frame({10, 0, 0}, true));
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    sub->GrowParameters(4);
    sub->SetParam(1, base);
    Make<NodeObject>("mount", sub, Frame({1, 2, 0}, false));
    sub->SetParam(3, Make<Text>("", root, "mount"));
    ASSERT_TRUE(sub->Verify());
    // The mount point (local 1,2,0) lands on the base node's origin.
    const Vector3 landed = sub->placement.toGlobal({1, 2, 0});
    EXPECT_NEAR(landed.x, 10, 1e-12);
    EXPECT_NEAR(landed.y, 0, 1e-12);
    const auto back = CoordinateFrame::Compose(sub->placement, sub->inversePlacement);
    EXPECT_TRUE(CoordinateFrame::IsNearIdentity(back, 1e-12));
}

TEST_F(Placement, MountNodeErrorsKeepTheModelInPlace)
{
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    sub->GrowParameters(4);
    auto* name = Make<Text>("", root, "none");
    sub->SetParam(3, name);
    EXPECT_FALSE(sub->PlaceOnBaseNode());
    EXPECT_EQ(Last()->args, (std::vector<std::string>{"sub", "none"}));
    Make("plain", sub);  // not a node
    name->text = "plain";
    EXPECT_FALSE(sub->PlaceOnBaseNode());
    EXPECT_EQ(Codes().back(), std::make_pair(34, 4));
    name->text = "";
    EXPECT_TRUE(sub->PlaceOnBaseNode());
    EXPECT_TRUE(CoordinateFrame::IsNearIdentity(sub->mountFrame, 0));
}

TEST_F(Placement, Assembly2FallsBackToTheEnclosingNodeSystem)
{
    auto* system = Make<NodeObject>("system", nullptr, Frame({0, 5, 0}, false));
    root->nodeSystem = system;
    auto* sub = Make<assembly2>("sub");
    EXPECT_EQ(sub->BaseNode(), system);
    ASSERT_TRUE(sub->Update());
    EXPECT_EQ(sub->placement.origin.y, 5);
    auto* first = Make<assembly1>("first");
    EXPECT_EQ(first->BaseNode(), nullptr);
}

TEST_F(Placement, AMovedBaseNodeReVerifiesTheContents)
{
    auto* base = Make<NodeObject>("base", nullptr, Frame({0, 0, 0}, false));
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    sub->GrowParameters(2);
    sub->SetParam(1, base);
    auto* inside = Make("inside", sub);
    ASSERT_TRUE(sub->Verify());
    EXPECT_EQ(inside->verifyCount, 0);
    base->frame.origin = {1, 0, 0};
    ASSERT_TRUE(sub->Verify());
    EXPECT_EQ(inside->verifyCount, 1);
    ASSERT_TRUE(sub->Verify());
    EXPECT_EQ(inside->verifyCount, 1);
}

}  // namespace

#include "model/core/IFixable.h"
#include "model/core/TypeCodes.h"

namespace {

struct Label : Mekvora::Graphics::DrawObjectBase {
    bool* label;
    explicit Label(bool* l) : label(l) {}
    void show_label(bool on) override { *label = on; }
};

struct Drawn : CountingObject, DrawableHolder, IFixable {
    bool label = true;
    Drawn()
    {
        SetDrawFactory([this](dmsPassport&) { return Mekvora::Graphics::DrawObjectPtr(new Label(&label)); });
    }
    IFixable* GetResolvedFixable() override { return this; }
    dmsPassport* Owner() override { return this; }
    const dmsPassport* Owner() const override { return this; }
    dmsImage* Image() override { return nullptr; }
    const dmsImage* Image() const override { return nullptr; }
    bool CanBeFixed() const override { return true; }
    void ForEachFixable(const std::function<void(IFixable*)>& f) override { f(this); }
    dmsPassport* CollectByType(int, std::vector<dmsPassport*>&) override { return nullptr; }
    void OnFixationChanged() override {}
};

using FilteredDrawing = CoreTest;

TEST_F(FilteredDrawing, ObjectsAreDrawnAsTheFiltersSay)
{
    static std::vector<dmsPassport*> passing;
    auto* shown = Make<Drawn>("shown");
    auto* hidden = Make<Drawn>("hidden");
    auto* body = Make<Drawn>("body");
    auto* carrier = Make<Drawn>("carrier");
    auto* onBody = Make<Drawn>("onBody");
    carrier->body = body;
    onBody->body = body;
    onBody->parent = carrier;
    hidden->ResetDrawObject(*hidden);
    passing = {shown, body};
    SetFilteredObjectCollector([](assembly*, std::vector<dmsPassport*>& out) { out = passing; });
    root->EnableFilter();
    EXPECT_TRUE(root->filter.enabled);
    EXPECT_NE(shown->DrawObject(), nullptr);
    EXPECT_FALSE(shown->filtered);
    EXPECT_EQ(hidden->DrawObject(), nullptr);
    EXPECT_TRUE(hidden->filtered);
    ASSERT_NE(onBody->DrawObject(), nullptr);
    EXPECT_FALSE(onBody->label);  // drawn because of its body, without a label
    EXPECT_TRUE(onBody->filtered);
    EXPECT_NE(carrier->DrawObject(), nullptr);  // the chain is drawn with it
    root->DisableFilter();
    EXPECT_FALSE(root->filter.enabled);
    SetFilteredObjectCollector(nullptr);
}

}  // namespace
