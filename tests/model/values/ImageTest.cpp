// Visibility and colour of drawable objects: the "visible" and "color" keys, the owner, the project's
// default colour, the flag that SetVisible makes, and the passing of a hidden owner to its children.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsColor.h"
#include "model/values/dmsImage.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// Counts what the drawing is asked to do.
struct CountingDrawing : Mekvora::Graphics::DrawObjectBase {
    // Points at a counter owned elsewhere, in the probe or in a global, so the count survives when
    // the drawing is replaced. The counter must outlive the drawing.
    int* attaches;
    explicit CountingDrawing(int* a) : attaches(a) {}
    void attach() override { ++*attaches; }
};

// A drawable object of a class that has both keys (the flexible body: "color" and "visible"), or of a
// class the dictionary does not know.
class Probe : public dmsImage {
public:
    explicit Probe(bool withKeys = true)
        : dmsImage(withKeys ? typecode::FLEX_BODY : typecode::SCALAR, withKeys ? methodcode::DEFINE : 9999,
                   withKeys ? 5 : 0, std::nullopt, nullptr)
    {
    }
    // Counting the calls lets the tests tell a real change of colour from a check that found the
    // same colour again.
    void OnColorChanged() override { ++colorChanges; }
    // The factory captures this probe and hands the drawing the address of its counter. Setting
    // the factory alone draws nothing in this helper; the reset that follows is what asks for the
    // drawing.
    void Draw()
    {
        SetDrawFactory(
            [this](dmsPassport&) { return Mekvora::Graphics::DrawObjectPtr(new CountingDrawing(&attaches)); });
        ResetDrawObject(*this);
    }
    int colorChanges = 0;
    int attaches = 0;
};

class FixedColor : public dmsColor {
public:
    explicit FixedColor(std::uint32_t c)
        : dmsColor(typecode::dmsCOLOR, methodcode::DEFINE, 0, std::nullopt, nullptr), c(c)
    {
    }
    std::uint32_t Colour() override { return c; }
    std::uint32_t c;
};

// Gives the same colour for any type code. The field can be changed in the middle of a test to
// imitate a new project default.
struct ColorManager : ModelManager {
    std::uint32_t color = 0x123456;
    std::uint32_t DefaultColor(int) const override { return color; }
};

class Image : public ::testing::Test {
protected:
    // Runs once, before the first SetUp, which already looks up key positions in the dictionary
    // built here.
    static void SetUpTestSuite()
    {
        RegisterValueClasses();
        BuildDictionary(true);
    }
    void SetUp() override
    {
        // Each test gets its own store and root, so names and list positions from one test cannot
        // disturb the next.
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
        store->objectList.Append(root);
        // The manager is a member of the fixture, so TearDown has to clear this pointer before the
        // fixture goes.
        SetCurrentManager(&manager);
        const auto* d = dmsDictionary::Instance();
        // The parameter positions are taken from the dictionary instead of being written down, so
        // the tests follow its layout. If a key were not found, the ASSERT in SetUp would keep the
        // test body from running with an unusable index.
        visibleIndex = d->FindParamByKey(typecode::FLEX_BODY, methodcode::DEFINE, dmsKey::keyVISIBLE);
        colorIndex = d->FindParamByKey(typecode::FLEX_BODY, methodcode::DEFINE, dmsKey::keyCOLOR);
        ASSERT_GE(visibleIndex, 0);
        ASSERT_GE(colorIndex, 0);
    }
    void TearDown() override
    {
        store.reset();
        SetCurrentManager(nullptr);
    }

    // Builds an object the way a loaded model holds it: a child of its owner (the root when none
    // is given), listed in the owner's name table if it has a name, and last in the object list.
    // An empty name leaves it unnamed, which the visibility rules depend on.
    template <class T, class... Args>
    T* Make(const std::string& name, dmsPassport* owner, Args&&... args)
    {
        auto* o = new T(std::forward<Args>(args)...);
        if (!owner)
            owner = root;
        owner->AddChild(o, false, false);
        if (!name.empty()) {
            // Anything but 0 fails the test, so names must not repeat under one owner.
            EXPECT_EQ(dmsNameTable::Register(owner->EnsureNameTable(), name, o, true), 0);
        }
        // Objects stand in the list in the order they were made, which the test of SetVisible
        // relies on when it looks for the place of a new flag.
        store->objectList.Append(o);
        return o;
    }
    // With internal set, the unnamed flag counts as made by the program, and visibility treats it
    // as not given.
    dmsFLAG* Flag(std::int32_t value, bool internal = false)
    {
        auto* flag = Make<dmsFLAG>("", nullptr, value);
        if (internal)
            flag->MarkInternal();
        return flag;
    }

    std::unique_ptr<dmsObjectStore> store;
    assembly2* root = nullptr;
    ColorManager manager;
    int visibleIndex = -1;
    int colorIndex = -1;
};

TEST_F(Image, VisibilityComesFromTheFlagElseFromTheName)
{
    const struct {
        const char* what;
        bool withKeys;
        bool named;
        // A value that is neither show nor hide, such as flagSHOW + 100, leaves the decision to
        // the name, just like no flag.
        int flag;  // 0: none
        bool internalFlag;
        bool visible;
    } cases[] = {
        {"named, class without the key", false, true, 0, false, true},
        {"unnamed, class without the key", false, false, 0, false, false},
        {"named, no flag", true, true, 0, false, true},
        {"unnamed, show:", true, false, dmsFlag::flagSHOW, false, true},
        {"named, hide:", true, true, dmsFlag::flagHIDE, false, false},
        {"named, another flag value", true, true, dmsFlag::flagSHOW + 100, false, true},
        {"unnamed, internal unnamed show: is a default, not given", true, false, dmsFlag::flagSHOW, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter moves only for named rows, so the names run p0, p1 and so on without a clash
        // under the shared root.
        auto* o = Make<Probe>(c.named ? "p" + std::to_string(n++) : std::string(), nullptr, c.withKeys);
        // Rows for the class without the key have flag 0, so no parameter is set on an object that
        // has no place for one.
        if (c.flag)
            o->SetParam(visibleIndex, Flag(c.flag, c.internalFlag));
        // Verify fills cachedVisible, so it has to come before the cache is compared; IsVisible
        // must agree with it.
        EXPECT_TRUE(o->Verify()) << c.what;
        EXPECT_EQ(o->cachedVisible, c.visible) << c.what;
        EXPECT_EQ(o->IsVisible(), c.visible) << c.what;
    }
}

TEST_F(Image, AHiddenOwnerHidesItsWholeTreeOnce)
{
    auto* top = Make<Probe>("top", nullptr);
    auto* child = Make<Probe>("child", top);
    auto* grandchild = Make<Probe>("grandchild", child);
    for (auto* o : {top, child, grandchild}) {
        // The drawings have to exist before the owner is hidden, or there would be nothing whose
        // attach could be counted.
        o->Draw();
        o->Verify();
        ASSERT_TRUE(o->cachedVisible);
    }
    top->SetParam(visibleIndex, Flag(dmsFlag::flagHIDE));
    // Only the top object is checked again, yet the caches of the child and the grandchild must
    // change too: the hidden state travels down the whole chain from this one call.
    EXPECT_TRUE(top->Verify());
    EXPECT_FALSE(top->cachedVisible);
    EXPECT_FALSE(child->cachedVisible);
    EXPECT_FALSE(grandchild->cachedVisible);
    // One attach over the drawing, the first check and the hiding together, so the pass down the
    // tree reaches each object once.
    EXPECT_EQ(child->attaches, 1);
    EXPECT_EQ(grandchild->attaches, 1);
    // Nothing changed: no second pass.
    top->Verify();
    EXPECT_EQ(child->attaches, 1);
}

TEST_F(Image, SetVisibleMakesOneFlagBeforeTheObjectAndThenChangesIt)
{
    auto* o = Make<Probe>("p", nullptr);
    // The parameter is still empty, so this call has to create the flag. It comes out unnamed,
    // owned by the root as the object itself is, and not internal, since the object was declared.
    o->SetVisible(false);
    auto* flag = dynamic_cast<dmsFLAG*>(o->GetParam(visibleIndex));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->FlagValue(), dmsFlag::flagHIDE);
    EXPECT_FALSE(flag->IsInternal());
    EXPECT_TRUE(flag->IsUnnamed());
    EXPECT_EQ(flag->GetOwner(), root);
    // A snapshot from after the flag was made; the last line compares sizes with it to show that
    // the second call adds nothing.
    const auto list = store->objectList.ToVector();
    const auto at = [&](const dmsPassport* x) { return std::find(list.begin(), list.end(), x) - list.begin(); };
    // The flag stands directly before the object that uses it: with the flag at place k the object
    // is at k + 1.
    EXPECT_EQ(at(flag) + 1, at(o));
    // The cache and the drawing are the caller's.
    EXPECT_TRUE(o->cachedVisible);

    // With a flag of its own already in place, the object changes that flag's value and keeps the
    // same pointer.
    o->SetVisible(true);
    EXPECT_EQ(o->GetParam(visibleIndex), flag);
    EXPECT_EQ(flag->FlagValue(), dmsFlag::flagSHOW);
    EXPECT_EQ(store->objectList.ToVector().size(), list.size());
}

TEST_F(Image, AnInternalObjectsFlagIsIgnoredAndADeclaredObjectsFlagBecomesPartOfTheText)
{
    auto* internal = Make<Probe>("", nullptr);
    internal->MarkInternal();
    // The owner is internal, so the flag made for it is internal too and does not count as given.
    // The unnamed object therefore stays hidden even though it was asked to show.
    internal->SetVisible(true);
    auto* flag = internal->GetParam(visibleIndex);
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->IsInternal());
    EXPECT_FALSE(internal->VisibilityParameter().has_value());
    EXPECT_FALSE(internal->IsVisible());  // unnamed: hidden by default

    auto* declared = Make<Probe>("declared", nullptr);
    auto* made = Flag(dmsFlag::flagSHOW, true);
    declared->SetParam(visibleIndex, made);
    // Setting the value through a declared object takes the internal mark off the existing flag.
    // Without that the hide would be ignored as a default and the named object would stay visible.
    declared->SetVisible(false);
    EXPECT_FALSE(made->IsInternal());
    EXPECT_EQ(declared->VisibilityParameter(), std::optional<bool>(false));
}

TEST_F(Image, ColourComesFromTheParameterElseFromTheProjectDefault)
{
    auto* o = Make<Probe>("p", nullptr);
    EXPECT_TRUE(o->Verify());
    EXPECT_EQ(o->cachedColor, 0x123456u);
    // The first check stores the default and reports one change. The second finds the same colour
    // and must stay quiet.
    EXPECT_EQ(o->colorChanges, 1);
    EXPECT_TRUE(o->Verify());
    EXPECT_EQ(o->colorChanges, 1);

    // The object is not told of the new default; it notices at its next Verify.
    manager.color = 0x654321;
    EXPECT_TRUE(o->Verify());
    EXPECT_EQ(o->cachedColor, 0x654321u);
    EXPECT_EQ(o->colorChanges, 2);

    EXPECT_EQ(o->ColorParameterIndex(), colorIndex);
    o->SetParam(colorIndex, Make<FixedColor>("red", nullptr, 0x0000FFu));
    EXPECT_TRUE(o->Verify());
    EXPECT_EQ(o->cachedColor, 0x0000FFu);

    // A colour the program made (internal, unnamed) counts as not given.
    auto* made = Make<FixedColor>("", nullptr, 0x00FF00u);
    made->MarkInternal();
    o->SetParam(colorIndex, made);
    // Asked directly, without a Verify in between, so the answer comes from the rules and not from
    // the red still in the cache. It falls back to the current project default, 0x654321.
    EXPECT_EQ(o->Color(), 0x654321u);

    EXPECT_EQ(Make<Probe>("bare", nullptr, false)->ColorParameterIndex(), -1);
}

TEST_F(Image, SetVisibleLeavesAReferencedFlagAndAnUnownableFlagAlone)
{
    // A reference to another flag object: that object's value belongs to its own users.
    auto* shared = Flag(dmsFlag::flagSHOW);
    auto* reference = Make<dmsRefFLAG>("", nullptr);
    // The object's parameter is the reference, and the reference leads to the shared flag, so
    // SetVisible meets a flag that others may use as well. It must neither write through the
    // reference nor replace it.
    reference->SetParam(0, shared);
    auto* o = Make<Probe>("p", nullptr);
    o->SetParam(visibleIndex, reference);
    o->SetVisible(false);
    EXPECT_EQ(shared->FlagValue(), dmsFlag::flagSHOW);
    EXPECT_EQ(o->GetParam(visibleIndex), reference);

    // Without a store nothing could own a new flag: none is made.
    Probe loose;
    // The loose probe lives on the stack and was never given to the store, so it may outlast it.
    // The reset in TearDown then finds an empty pointer and does nothing.
    store.reset();
    loose.SetVisible(false);
    EXPECT_EQ(loose.GetParam(visibleIndex), nullptr);
}

TEST_F(Image, VariablesAreDrawableObjectsWithoutDependenciesOfTheirOwn)
{
    auto* value = Make<dmsValue>("v", nullptr, 2.0);
    EXPECT_EQ(value->AsImage(), value);
    EXPECT_TRUE(value->IsKindOf(2));
    EXPECT_EQ(value->AsBaseGeom(), nullptr);
    // The value depends on nothing, so adding it leaves the sets empty, and a null object is
    // accepted and adds nothing.
    DependencySets sets;
    sets.AddDependenciesOf(value);
    sets.AddGeomDependenciesOf(value);  // not a construction object: nothing
    sets.AddDependenciesOf(nullptr);
    EXPECT_TRUE(sets.Empty());
}

namespace {
int g_creatorCalls = 0;
int g_creatorAttaches = 0;
// Fills the holder it is given, whether that is the object's own or a caller's, and counts the
// call so the tests can see who asked.
void CountingCreator(dmsImage& /*object*/, Mekvora::Graphics::DrawObjectPtr& holder)
{
    ++g_creatorCalls;
    holder.reset(new CountingDrawing(&g_creatorAttaches));
}
}  // namespace

TEST_F(Image, ACreatorDrawsTheObjectAndACallersHolderUntilItIsTakenAway)
{
    // The counter is global and other tests raise it, so it starts again from 0 here.
    g_creatorCalls = 0;
    auto* plain = Make<Probe>("p", nullptr);
    Mekvora::Graphics::DrawObjectPtr mine;
    // Never drawn: no creator, no drawing, and a caller's holder is left as it was.
    EXPECT_EQ(plain->GetDrawObjectCreator(), nullptr);
    EXPECT_EQ(plain->ResetDrawObject(*plain), nullptr);
    plain->CreateDrawing(mine);
    plain->DropDrawObject();
    EXPECT_EQ(mine, nullptr);
    EXPECT_EQ(plain->DrawObject(), nullptr);

    auto* drawn = Make<Probe>("d", nullptr);
    drawn->SetDrawObjectCreator(&CountingCreator);
    EXPECT_EQ(drawn->GetDrawObjectCreator(), &CountingCreator);
    // The first creator call, for the object's own drawing. CreateDrawing below makes the second,
    // into the caller's holder, so two separate drawings exist and the count is 2.
    auto* drawing = drawn->ResetDrawObject(*drawn);
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(drawn->DrawObject(), drawing);
    drawn->CreateDrawing(mine);
    EXPECT_NE(mine, nullptr);
    EXPECT_NE(mine.get(), drawn->DrawObject());
    EXPECT_EQ(g_creatorCalls, 2);

    // Without a creator both paths give nothing, and the count stays at 2.
    drawn->SetDrawObjectCreator(nullptr);
    EXPECT_EQ(drawn->GetDrawObjectCreator(), nullptr);
    EXPECT_EQ(drawn->ResetDrawObject(*drawn), nullptr);
    Mekvora::Graphics::DrawObjectPtr other;
    drawn->CreateDrawing(other);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(g_creatorCalls, 2);
}

namespace {
// Counts the call but leaves the holder empty, to show that a creator may make no drawing and the
// reset then returns null.
void EmptyCreator(dmsImage&, Mekvora::Graphics::DrawObjectPtr&) { ++g_creatorCalls; }
}  // namespace

// The creator stands in for the factory until a factory is set; a factory set or cleared after it
// decides the object's own drawing, while the creator still makes a caller's drawings.
TEST_F(Image, AFactorySetAfterTheCreatorDecidesTheObjectsOwnDrawing)
{
    g_creatorCalls = 0;
    auto* blank = Make<Probe>("b", nullptr);
    blank->SetDrawObjectCreator(&EmptyCreator);
    EXPECT_EQ(blank->ResetDrawObject(*blank), nullptr);
    EXPECT_EQ(blank->DrawObject(), nullptr);
    EXPECT_EQ(g_creatorCalls, 1);

    auto* drawn = Make<Probe>("d", nullptr);
    drawn->SetDrawObjectCreator(&CountingCreator);
    // Draw sets a factory after the creator. The count stays at 1, so the drawing came from the
    // factory, though the creator is still remembered.
    drawn->Draw();
    EXPECT_EQ(g_creatorCalls, 1);
    ASSERT_NE(drawn->DrawObject(), nullptr);
    EXPECT_EQ(drawn->GetDrawObjectCreator(), &CountingCreator);

    // An empty factory still counts as the later decision: the object gets no drawing of its own
    // and does not go back to the creator, which goes on serving CreateDrawing.
    drawn->SetDrawFactory({});
    EXPECT_EQ(drawn->ResetDrawObject(*drawn), nullptr);
    EXPECT_EQ(drawn->DrawObject(), nullptr);
    EXPECT_EQ(drawn->GetDrawObjectCreator(), &CountingCreator);
    Mekvora::Graphics::DrawObjectPtr mine;
    drawn->CreateDrawing(mine);
    EXPECT_NE(mine, nullptr);
    EXPECT_EQ(g_creatorCalls, 2);

    // Setting the creator again, even the same one, puts it back in charge of the object's own
    // drawing, which brings the count to 3.
    drawn->SetDrawObjectCreator(&CountingCreator);
    EXPECT_NE(drawn->ResetDrawObject(*drawn), nullptr);
    EXPECT_EQ(g_creatorCalls, 3);
}

TEST(ProjectDefaultColour, WithoutAManagerTheBaseTableAnswers)
{
    // Both managers are cleared so that neither can answer in place of the base table.
    SetCurrentManager(nullptr);
    SetHostManager(nullptr);
    EXPECT_EQ(ProjectDefaultColor(typecode::SOLID), 0x9FCCADu);
    EXPECT_EQ(ProjectDefaultColor(typecode::SURFACE), 0x84C62Bu);
    EXPECT_EQ(ProjectDefaultColor(typecode::BASE_LINE), 0x800000u);
    EXPECT_EQ(ProjectDefaultColor(typecode::BASE_POINT), 0xFFFFFFFFu);
}

}  // namespace
