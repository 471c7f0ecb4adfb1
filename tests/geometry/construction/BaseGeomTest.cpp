// The construction-object base: update levels and stamps, the failure message, dependency sets,
// fixation on a body (position, visibility, colour) and the drawing sequence.
#include <gtest/gtest.h>

#include "geometry/construction/BaseGeom.h"
#include "model/core/CalcStamps.h"
#include "model/core/TypeCodes.h"
#include "tests/geometry/construction/ConstructionFixture.h"

namespace {

// A construction object that counts its computations and can be told to fail.
class CountingGeom : public BaseGeom {
public:
    // The argument is the number of parameter slots. A test that gives the object inputs passes 3
    // and fills slots 0 to 2; with the default of 0 there is nothing to derive an update level
    // from.
    explicit CountingGeom(int params = 0) : BaseGeom(typecode::BASE_VECTOR, methodcode::DEFINE, params) {}
    int recomputes = 0;
    bool fail = false;

protected:
    // The counter goes up before the result is known, so failed attempts are counted as well: two
    // failing calls and one good one give 3.
    bool Recompute() override
    {
        ++recomputes;
        return !fail;
    }
};

// A value-like object of a given update level.
class LevelObject : public dmsPassport {
public:
    // The level is a plain constant, so a test can place an input at level 1 or 5 without building
    // anything that would lead to it.
    explicit LevelObject(int level)
        : dmsPassport(typecode::SCALAR, methodcode::DEFINE, 0, std::nullopt, nullptr), level(level)
    {
    }
    int UpdateLevel() const override { return level; }
    int level;
};

// A point that follows its body as the points do: body-local coordinates taken at fixation, the
// global position recomputed from the body's frame while the model is fixed.
class FollowingPoint : public BaseGeom {
public:
    explicit FollowingPoint(Vector3 p) : BaseGeom(typecode::BASE_POINT, methodcode::DEFINE, 0), position(p) {}
    Vector3 position, designPosition, bodyLocal;

    // Takes the local coordinates as the inverse of toGlobal, Rᵀ·(p − origin), from the frame the
    // body has at this moment. The body must therefore still stand in its design place; the frame
    // it gets later is applied to these numbers in Recompute.
    bool Fixation() override
    {
        // A free point has nothing to save and succeeds. ReleaseFixation tests the same field, so
        // it never restores a designPosition that was not stored here.
        if (!body)
            return true;
        designPosition = position;
        CoordinateFrame frame;
        if (!FixedBodyFrame(frame))
            return false;
        bodyLocal = frame.axes.transposed() * (position - frame.origin);
        return true;
    }
    // The position comes back from the saved copy, not by turning the moved point back, so it has
    // no rounding error and can be compared with exact equality.
    void ReleaseFixation() override
    {
        if (body)
            position = designPosition;
        BringUpToDate();
    }

protected:
    bool Recompute() override
    {
        CoordinateFrame frame;
        // A point without a fixation parent keeps the position it was given and still counts as
        // computed; only a fixed point whose body frame can not be had fails.
        if (HasFixationParent()) {
            if (!FixedBodyFrame(frame))
                return false;
            // For local (1, 2, 3), a quarter turn about z and the origin (10, -5, 0.5) this gives
            // (-2, 1, 3) + (10, -5, 0.5) = (8, -4, 3.5).
            position = frame.toGlobal(bodyLocal);
        }
        return true;
    }
};

// A composite fixable (an object list, say) whose members are fixed through it.
class Composite : public CountingGeom {
public:
    std::vector<IFixable*> members;
    // Serves fixing and removal alike: members take whatever body the composite has now, which is
    // null after a removal. Both fields are set before the member is told, because its own handler
    // reads them. Nested composites pass the change further down in the same way.
    void OnFixationChanged() override
    {
        CountingGeom::OnFixationChanged();
        for (IFixable* m : members) {
            m->body = body;
            m->parent = this;
            m->OnFixationChanged();
        }
    }
};

// Draw objects that record what the drawing sequence asked of them.
struct Recorder : Mekvora::Graphics::DrawObjectBase {
    // Points at the log of the RecreatingGeom that made the recorder, so the entries stay when one
    // recorder is replaced by another and the whole sequence can be read in one place.
    std::vector<std::string>* log;
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    void update() override { log->push_back("update"); }
    void attach() override { log->push_back("attach"); }
    void update_color() override { log->push_back("color"); }
    void update_node_mask() override { log->push_back("mask"); }
};

// A construction object whose draw object is re-created at every check, as the planes' is.
class RecreatingGeom : public CountingGeom {
public:
    std::vector<std::string> log;
    int made = 0;
    RecreatingGeom()
    {
        // The number of factory calls is what tells a re-created draw object from one that was
        // kept; the pointer alone would not show how often it was made.
        SetDrawFactory([this](dmsPassport&) {
            ++made;
            return Mekvora::Graphics::DrawObjectPtr(new Recorder(&log));
        });
    }

protected:
    void UpdateDrawObjectKind() override { ResetDrawObject(*this); }
};

// The default differs from the 0x00FF00 that the tests give their bodies, so a colour shows where
// it was taken from.
struct ColorManager : ModelManager {
    std::uint32_t DefaultColor(int) const override { return 0x0A0B0C; }
};

using BaseGeomTest = ConstructionTest;

// The model is not fixed here, so no stamp is compared and three calls give three computations.
TEST_F(BaseGeomTest, DesignStateRecomputesAtEveryCall)
{
    auto* g = Make<CountingGeom>("g");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(g->BringUpToDate());
    EXPECT_EQ(g->recomputes, 3);
}

TEST_F(BaseGeomTest, FixedModelRecomputesOnlyWhenTheLevelCounterMoved)
{
    auto* g = Make<CountingGeom>("g");
    // The level is set by hand because an object without parameters computes to level 0, and that
    // level is never recomputed while the model is fixed.
    g->SetUpdateLevel(2);
    ASSERT_TRUE(store->FixModel());
    CalcStamps* stamps = CurrentCalcStamps();
    ASSERT_NE(stamps, nullptr);
    ASSERT_TRUE(stamps->IsAvailable(2));

    // The counter has not moved since the object's stamp was taken.
    EXPECT_TRUE(g->BringUpToDate());
    EXPECT_EQ(g->recomputes, 0);

    // Each step moves the counter once and asks twice. The first call recomputes and takes over
    // the counter as its stamp, the second finds them equal and does nothing, so the total equals
    // the step number.
    for (int step = 1; step <= 2; ++step) {
        stamps->MarkLevelChanged(2);
        EXPECT_TRUE(g->BringUpToDate());
        EXPECT_TRUE(g->BringUpToDate());
        EXPECT_EQ(g->recomputes, step);
        EXPECT_EQ(g->CacheStamp(), stamps->counters[2]);
    }

    // A counter of another level leaves the object alone.
    stamps->MarkLevelChanged(4);
    EXPECT_TRUE(g->BringUpToDate());
    EXPECT_EQ(g->recomputes, 2);
}

TEST_F(BaseGeomTest, LevelZeroIsNeverRecomputedWhileFixed)
{
    auto* g = Make<CountingGeom>("g");
    ASSERT_EQ(g->ComputeUpdateLevel(), 0);
    ASSERT_TRUE(store->FixModel());
    // Even a move of the object's own level counter has no effect at level 0, as the count of 0
    // after three calls shows.
    CurrentCalcStamps()->MarkLevelChanged(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(g->BringUpToDate());
    EXPECT_EQ(g->recomputes, 0);
}

TEST_F(BaseGeomTest, ClearedValidityBitSkipsTheStampComparison)
{
    auto* g = Make<CountingGeom>("g");
    g->SetUpdateLevel(3);
    ASSERT_TRUE(store->FixModel());
    CalcStamps* stamps = CurrentCalcStamps();
    stamps->MarkLevelChanged(2);  // clears the validity of levels 3 to 5
    ASSERT_FALSE(stamps->IsAvailable(3));
    // With the validity bit cleared, a matching stamp does not save the second call: two calls
    // give two computations, where a valid level would give one.
    EXPECT_TRUE(g->BringUpToDate());
    EXPECT_TRUE(g->BringUpToDate());
    EXPECT_EQ(g->recomputes, 2);
}

TEST_F(BaseGeomTest, FailedRecomputeLogsTheFullNameAtEveryCallAndKeepsTheStamp)
{
    auto* g = Make<CountingGeom>("Arm");
    g->SetUpdateLevel(2);
    ASSERT_TRUE(store->FixModel());
    g->fail = true;
    CurrentCalcStamps()->MarkLevelChanged(2);
    // Read after the counter has moved and before the first failing call, so an equal value at the
    // end means that no failure touched the stamp.
    const auto before = g->CacheStamp();
    // Drops what was logged while the model was built and fixed; the codes compared below then
    // belong to the two failing calls alone.
    ResetMessages();
    EXPECT_FALSE(g->BringUpToDate());
    EXPECT_FALSE(g->BringUpToDate());
    EXPECT_EQ(Codes(), (std::vector<std::pair<int, int>>{{5, 100}, {5, 100}}));
    ASSERT_NE(Last(), nullptr);
    EXPECT_NE(Last()->text.find("<Arm>"), std::string::npos) << Last()->text;
    // The old stamp keeps the object out of date. Had a failure stored the new counter, the next
    // call would pass without computing and report success for a stale result.
    EXPECT_EQ(g->CacheStamp(), before);
    g->fail = false;
    EXPECT_TRUE(g->BringUpToDate());  // the next call tries again
    EXPECT_EQ(g->recomputes, 3);
}

TEST_F(BaseGeomTest, UpdateLevelIsTheLargestOfTheParametersOrTwoOnABody)
{
    auto* none = Make<CountingGeom>("none");
    EXPECT_EQ(none->ComputeUpdateLevel(), 0);

    auto* g = Make<CountingGeom>("g", 3);
    auto* low = Make<LevelObject>("low", 1);
    auto* high = Make<LevelObject>("high", 5);
    g->SetParam(0, low);
    // The empty slot must be skipped, not read. The levels 1 and 5 in slots 0 and 2 give 5.
    g->SetParam(2, high);  // slot 1 stays empty
    EXPECT_EQ(g->ComputeUpdateLevel(), 5);
    EXPECT_EQ(g->UpdateLevel(), 5);

    auto* body = Make<StandInBody>("body");
    ASSERT_TRUE(Bodies().AddFixable(body, g));
    // Read before ComputeUpdateLevel is called again, so fixing alone must have brought the level
    // to 2. The body's level replaces that of the parameters even though 5 is larger.
    EXPECT_EQ(g->UpdateLevel(), 2);
    EXPECT_EQ(g->ComputeUpdateLevel(), 2);
    Bodies().RemoveFixable(body, g);
    EXPECT_EQ(g->UpdateLevel(), 5);
}

TEST_F(BaseGeomTest, DependenciesOfAFixedObjectAreItsBodyAlone)
{
    auto* body = Make<StandInBody>("body");
    auto* a = Make<CountingGeom>("a");
    auto* b = Make<CountingGeom>("b");
    auto* free = Make<CountingGeom>("free");
    auto* derived = Make<CountingGeom>("derived", 3);
    derived->SetParam(0, a);
    derived->SetParam(1, free);
    derived->SetParam(2, b);
    ASSERT_TRUE(Bodies().AddFixable(body, a));
    ASSERT_TRUE(Bodies().AddFixable(body, b));

    const DependencySets own = a->CollectDependencies();
    // StandInBody has two bases and the set holds Part pointers, so the cast picks the Part base,
    // whose address may differ from that of the dmsPassport one.
    EXPECT_EQ(own.bodies, DependencySets::BodySet{static_cast<Part*>(body)});
    EXPECT_TRUE(own.first.empty());
    EXPECT_TRUE(own.second.empty());

    // Two inputs on the same body leave it once; an input without dependencies adds nothing.
    EXPECT_TRUE(free->CollectDependencies().Empty());
    const DependencySets sets = derived->CollectDependencies();
    EXPECT_EQ(sets.bodies, DependencySets::BodySet{static_cast<Part*>(body)});

    // Once fixed itself, the derived object names only its own body.
    auto* other = Make<StandInBody>("other");
    // The three inputs are still set, yet the body they lie on is no longer named: fixation
    // replaces the inputs' dependencies and does not add to them.
    ASSERT_TRUE(Bodies().AddFixable(other, derived));
    EXPECT_EQ(derived->CollectDependencies().bodies, DependencySets::BodySet{static_cast<Part*>(other)});
}

TEST_F(BaseGeomTest, FixedPointFollowsItsBodyAndReturnsOnRelease)
{
    auto* body = Make<StandInBody>("body");
    const Vector3 p{1.0, 2.0, 3.0};
    auto* point = Make<FollowingPoint>("P", p);
    ASSERT_TRUE(Bodies().AddFixable(body, point));
    ASSERT_TRUE(store->FixModel());

    // The body turns by π/2 about z and moves by o.
    const Vector3 o{10.0, -5.0, 0.5};
    // Moved only after FixModel, since the local coordinates belong to the frame before the move.
    // The matrix is written row by row: x goes to y, y goes to -x.
    body->Motion().globalFrame.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    body->Motion().globalFrame.origin = o;
    // A fixed point has level 2. Without this mark its stamp would still match and BringUpToDate
    // would leave it at the old place.
    CurrentCalcStamps()->MarkLevelChanged(2);
    ASSERT_TRUE(point->BringUpToDate());
    const Vector3 expected = Vector3{-2.0, 1.0, 3.0} + o;  // R·p + o
    EXPECT_NEAR(point->position.x, expected.x, 1e-12);
    EXPECT_NEAR(point->position.y, expected.y, 1e-12);
    EXPECT_NEAR(point->position.z, expected.z, 1e-12);

    store->ReleaseModel();
    EXPECT_EQ(point->position.x, p.x);
    EXPECT_EQ(point->position.y, p.y);
    EXPECT_EQ(point->position.z, p.z);
}

TEST_F(BaseGeomTest, UpdateLevelStaysWithinTheLevelsOfTheCalculationState)
{
    auto* g = Make<CountingGeom>("g");
    // Levels are clamped to 0..6, and SetUpdateLevel returns what it stored: -3 becomes 0 and 9
    // becomes 6. The last pair leaves the object at 6, the highest level, which the fixed model
    // then has to serve.
    for (const auto& [given, stored] : {std::pair{-3, 0}, {0, 0}, {6, 6}, {9, 6}}) {
        EXPECT_EQ(g->SetUpdateLevel(given), stored) << given;
        EXPECT_EQ(g->UpdateLevel(), stored) << given;
    }
    ASSERT_TRUE(store->FixModel());
    CurrentCalcStamps()->MarkLevelChanged(6);
    EXPECT_TRUE(g->BringUpToDate());
    EXPECT_EQ(g->recomputes, 1);
}

TEST_F(BaseGeomTest, AnObjectOnAHiddenBodyIsHiddenAndTakesTheBodysColourUntilReleased)
{
    ColorManager manager;
    SetCurrentManager(&manager);
    auto* body = Make<StandInBody>("body");
    body->cachedVisible = false;
    body->cachedColor = 0x00FF00;
    auto* g = Make<CountingGeom>("g");
    // Verify fills the cached visibility and colour. The later changes come from fixing and
    // removal themselves, as no further Verify is called.
    ASSERT_TRUE(g->Verify());
    EXPECT_TRUE(g->cachedVisible);
    EXPECT_EQ(g->cachedColor, 0x0A0B0Cu);

    ASSERT_TRUE(Bodies().AddFixable(body, g));
    EXPECT_FALSE(g->cachedVisible);
    EXPECT_EQ(g->cachedColor, 0x00FF00u);
    EXPECT_FALSE(g->CanBeFixed());

    Bodies().RemoveFixable(body, g);
    EXPECT_TRUE(g->cachedVisible);
    EXPECT_EQ(g->cachedColor, 0x0A0B0Cu);
    EXPECT_TRUE(g->CanBeFixed());
}

TEST_F(BaseGeomTest, AChangedFixationRefreshesTheDrawingInOrder)
{
    auto* body = Make<StandInBody>("body");
    body->cachedVisible = false;
    body->cachedColor = 0x00FF00;
    auto* g = Make<RecreatingGeom>("g");
    ASSERT_TRUE(g->Rebuild());
    // Clears what Rebuild recorded, so that only the steps caused by the fixation are compared.
    g->log.clear();
    ASSERT_TRUE(Bodies().AddFixable(body, g));
    // Node mask first, then the visibility (attach) and the colour that changed with the body.
    EXPECT_EQ(g->log, (std::vector<std::string>{"mask", "attach", "color"}));
    g->log.clear();
    body->cachedVisible = true;
    body->cachedColor = g->cachedColor;
    Bodies().RemoveFixable(body, g);
    // Visible again (named); the colour returns to the project's default.
    EXPECT_EQ(g->log, (std::vector<std::string>{"mask", "attach", "color"}));
}

TEST_F(BaseGeomTest, DestructionTakesTheObjectOffItsBody)
{
    auto* body = Make<StandInBody>("body");
    auto* g = Make<CountingGeom>("g");
    ASSERT_TRUE(Bodies().AddFixable(body, g));
    // Makes sure the object was listed at all; otherwise the empty list after the deletion would
    // prove nothing.
    ASSERT_EQ(body->fixables.size(), 1u);
    EXPECT_TRUE(store->DeleteObject(g));
    EXPECT_TRUE(body->fixables.empty());
}

TEST_F(BaseGeomTest, DetachingAMemberUnfixesTheWholeComposite)
{
    auto* body = Make<StandInBody>("body");
    auto* composite = Make<Composite>("list");
    auto* a = Make<CountingGeom>("a");
    auto* b = Make<CountingGeom>("b");
    // The members go in before the composite is fixed, because the body is handed on only at a
    // fixation change.
    composite->members = {a, b};
    ASSERT_TRUE(Bodies().AddFixable(body, composite));
    ASSERT_EQ(a->body, body);
    ASSERT_EQ(a->parent, composite);
    EXPECT_EQ(a->UpdateLevel(), 2);

    // The removal hook ignores a fixable that has a parent, and the body lists only the composite.
    // Detaching the member must therefore climb to the composite and remove that, which frees b as
    // well.
    a->DetachFromBody();
    EXPECT_TRUE(body->fixables.empty());
    for (IFixable* f : std::vector<IFixable*>{composite, a, b})
        EXPECT_EQ(f->body, nullptr);
    EXPECT_EQ(b->UpdateLevel(), 0);
}

TEST_F(BaseGeomTest, WithoutTheBodiesLayerDetachingClearsTheFixationItself)
{
    auto* body = Make<StandInBody>("body");
    auto* g = Make<CountingGeom>("g");
    ASSERT_TRUE(Bodies().AddFixable(body, g));
    // Empties the hooks, so DetachFromBody has nobody to ask and must clear body and parent on its
    // own. TearDown puts the saved hooks back.
    Bodies() = BodyServices{};
    g->DetachFromBody();
    EXPECT_EQ(g->body, nullptr);
    EXPECT_EQ(g->parent, nullptr);
}

TEST_F(BaseGeomTest, WithoutACalculationStateEveryCallRecomputes)
{
    auto* g = Make<CountingGeom>("g");
    g->SetUpdateLevel(2);
    ASSERT_TRUE(store->FixModel());
    // The store stays fixed but there are no counters to compare with, so the object can not tell
    // whether it is current and computes at both calls.
    PublishCalcStampsPointer(nullptr);
    EXPECT_TRUE(g->BringUpToDate());
    EXPECT_TRUE(g->BringUpToDate());
    EXPECT_EQ(g->recomputes, 2);
    // Publishes the store's own stamps again before TearDown releases the model, which is still
    // fixed.
    store->PublishCalcStamps();
}

TEST_F(BaseGeomTest, ABoundObjectIsDrawnAsItsPartnerOnly)
{
    auto* partner = Make<CountingGeom>("partner");
    auto* g = Make<RecreatingGeom>("g");
    g->SetBinding(partner);
    // A bound object still rebuilds with success; it just gets no draw object. After the binding
    // is cleared, another Rebuild is needed to make one.
    EXPECT_TRUE(g->Rebuild());
    EXPECT_EQ(g->DrawObject(), nullptr);
    g->SetBinding(nullptr);
    EXPECT_TRUE(g->Rebuild());
    EXPECT_NE(g->DrawObject(), nullptr);
}

TEST_F(BaseGeomTest, RebuildAndVerifyRunTheDrawingSequenceAndKeepTheHighlight)
{
    Mekvora::Graphics::Workbench workbench;
    Mekvora::Graphics::SetCurrentWorkbench(&workbench);
    auto* g = Make<RecreatingGeom>("g");
    ASSERT_TRUE(g->Rebuild());
    EXPECT_EQ(g->log, (std::vector<std::string>{"color", "attach", "mask"}));
    ASSERT_EQ(workbench.registered().size(), 1u);

    workbench.set_highlighted(g->DrawObject());
    g->log.clear();
    ASSERT_TRUE(g->Verify());
    EXPECT_EQ(g->made, 2);  // re-created by the kind check
    EXPECT_EQ(g->log, (std::vector<std::string>{"update", "color", "attach", "mask"}));
    // The list holds the new draw object alone, so the replaced one has left the workbench, and
    // the highlight has passed on to its successor.
    EXPECT_EQ(workbench.registered(), (std::vector<Mekvora::Graphics::DrawObjectBase*>{g->DrawObject()}));
    EXPECT_EQ(workbench.highlighted(), g->DrawObject());

    // A failed check leaves the drawing untouched.
    g->fail = true;
    g->log.clear();
    // The computation fails before the kind check is reached: nothing is logged and the count of
    // made objects stays at 2.
    EXPECT_FALSE(g->Verify());
    EXPECT_TRUE(g->log.empty());
    EXPECT_EQ(g->made, 2);
    // A failed rebuild leaves the object without a drawing.
    EXPECT_FALSE(g->Rebuild());
    EXPECT_EQ(g->DrawObject(), nullptr);
    EXPECT_TRUE(workbench.registered().empty());
    // The workbench is a local of this test, so the global pointer is cleared before it goes out
    // of scope.
    Mekvora::Graphics::SetCurrentWorkbench(nullptr);
}

}  // namespace
