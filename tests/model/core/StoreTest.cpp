/*
 * Drives an object store through its life: publishing itself as current, naming and ordering
 * objects, verifying and fixing a model, and deleting what the model holds. The fixture supplies a
 * store with a root, and the tests hang objects under that root, call the store, then read back
 * lists, flags, counters or logged message codes. Small recording objects note their own
 * destruction or fixation, since the store's effect on them is otherwise out of sight. Unit
 * systems, calculation settings and the current store are state shared by the whole program, so
 * the tests that change units or settings put them back at the end.
 */
#include "CoreFixture.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "base/Unit.h"
#include "model/core/EditingServices.h"
#include "model/core/InternalChildren.h"
#include "solver/core/RunDriver.h"

namespace {

using Store = CoreTest;

// The steps act on one set of stamps, so each expected text builds on the one before. Marking a
// level makes it available and withdraws the higher ones up to 5, while 0, 1, 2 and 6 stay
// available throughout. Lower levels are not filled in: after 2 gives 1110001, marking 4 gives
// 1110101 with 3 still missing, and marking 3 then drops 4 again.
TEST(CalcStampsLevels, MarkLevelChangedFollowsTheLevelRules)
{
    CalcStamps stamps;
    auto availability = [&] {
        std::string bits;
        for (int l = 0; l < 7; ++l)
            bits += stamps.IsAvailable(l) ? '1' : '0';
        return bits;
    };
    EXPECT_EQ(availability(), "1110001");
    const struct {
        int level;
        std::string after;
    } steps[] = {{3, "1111001"}, {4, "1111101"}, {5, "1111111"}, {2, "1110001"}, {4, "1110101"}, {3, "1111001"}};
    for (const auto& s : steps) {
        stamps.MarkLevelChanged(s.level);
        EXPECT_EQ(availability(), s.after) << s.level;
    }
    // Level 2 was marked once, but counter 6 moved with each of the six steps, whatever their
    // level.
    EXPECT_EQ(stamps.counters[2], 1u);
    EXPECT_EQ(stamps.counters[6], 6u);
    EXPECT_THROW(stamps.MarkLevelChanged(7), std::out_of_range);
    EXPECT_THROW(stamps.MarkLevelChanged(-1), std::out_of_range);
    // A refused level must leave the counters alone, so the count is still 6 after both throws.
    EXPECT_EQ(stamps.counters[6], 6u);
}

TEST_F(Store, ConstructionPublishesItselfAndDestructionWithdraws)
{
    EXPECT_EQ(dmsObjectStore::Current(), store.get());
    EXPECT_NE(CurrentCalcStamps(), nullptr);
    store.reset();
    EXPECT_EQ(dmsObjectStore::Current(), nullptr);
    EXPECT_EQ(CurrentCalcStamps(), nullptr);
}

// An object that records its destruction.
class RecordedObject : public dmsPassport {
public:
    // Keeps a reference to the test's vector, so the store has to be reset inside the test body,
    // while that vector still exists.
    explicit RecordedObject(std::vector<const dmsPassport*>& gone)
        : dmsPassport(typecode::SENSOR, 5, 0, std::nullopt, nullptr), gone_(gone)
    {
    }
    ~RecordedObject() override { gone_.push_back(this); }

private:
    std::vector<const dmsPassport*>& gone_;
};

// The model owns what it holds, listed or not: objects a program adopted into the model (or into a
// listed object of it) without listing them go with the store, each once, after the listed ones.
TEST_F(Store, ObjectsAdoptedWithoutListingAreDeletedWithTheModel)
{
    std::vector<const dmsPassport*> gone;
    auto* listed = new RecordedObject(gone);
    root->AddChild(listed, false, false);
    store->objectList.Append(listed);
    auto* unlisted = new RecordedObject(gone);
    root->AddChild(unlisted, true, true);
    auto* unlistedOfListed = new RecordedObject(gone);
    listed->AddChild(unlistedOfListed, true, true);
    auto* unlistedOfUnlisted = new RecordedObject(gone);
    unlisted->AddChild(unlistedOfUnlisted, true, true);
    // Guards the premise: if adopting had listed the object, the test would no longer cover the
    // unlisted case.
    ASSERT_FALSE(unlisted->IsListed());
    store.reset();
    // The recorded pointers are dangling by now and serve only as addresses to compare. Four
    // entries, with the three unlisted objects counted once each, rule out both a leak and a
    // double deletion.
    ASSERT_EQ(gone.size(), 4u);
    EXPECT_EQ(gone.front(), listed);
    for (const dmsPassport* o :
         {static_cast<const dmsPassport*>(unlisted), static_cast<const dmsPassport*>(unlistedOfListed),
          static_cast<const dmsPassport*>(unlistedOfUnlisted)})
        EXPECT_EQ(std::count(gone.begin(), gone.end(), o), 1);
}

// The list runs internal, moved, root, after. Although two objects stand ahead of the root, the
// one behind it is deleted first, and those two must still go exactly once, neither skipped nor
// deleted again through the root's children.
TEST_F(Store, TheRootsObjectsListedBeforeItAreDeletedWithIt)
{
    std::vector<const dmsPassport*> gone;
    auto* internal = new RecordedObject(gone);
    AdoptInternalChild(*root, internal, false);
    auto* moved = new RecordedObject(gone);
    root->AddChild(moved, false, false);
    store->objectList.InsertBefore(root, moved);
    auto* after = new RecordedObject(gone);
    root->AddChild(after, false, false);
    store->objectList.Append(after);
    ASSERT_EQ(store->objectList.Front(), internal);
    store.reset();
    ASSERT_EQ(gone.size(), 3u);
    EXPECT_EQ(gone.front(), after);
    for (const dmsPassport* o : {static_cast<const dmsPassport*>(internal), static_cast<const dmsPassport*>(moved)})
        EXPECT_EQ(std::count(gone.begin(), gone.end(), o), 1);
}

// With 1 and 3 taken, the gap at 2 is used instead of going on to 4. Numbering starts at 1 in an
// empty table, and the type code supplies the stem of the name.
TEST_F(Store, MakeUniqueNameTakesTheSmallestFreeNumber)
{
    dmsNameTable table;
    auto* a1 = Make("");
    auto* a3 = Make("");
    dmsNameTable::Register(&table, "assembly1", a1, false);
    dmsNameTable::Register(&table, "assembly3", a3, false);
    EXPECT_EQ(store->MakeUniqueName(&table, typecode::ASSEMBLY), "assembly2");
    dmsNameTable empty;
    EXPECT_EQ(store->MakeUniqueName(&empty, typecode::SENSOR), "sensor1");
}

TEST_F(Store, ActiveSettingsKeepOnePerMethod)
{
    auto* dyn1 = new dmsPassport(typecode::COMMAND, 100);
    auto* dyn2 = new dmsPassport(typecode::COMMAND, 100);
    auto* trace = new dmsPassport(typecode::COMMAND, methodcode::TRACE_POS);
    store->SetActiveSetting(dyn1);
    store->SetActiveSetting(trace);
    // Setting the same object again neither duplicates it nor moves it to the end.
    store->SetActiveSetting(dyn1);
    EXPECT_EQ(store->activeSettings, (std::vector<dmsPassport*>{dyn1, trace}));
    store->SetActiveSetting(dyn2);
    // dyn2 has the same method code as dyn1, so it pushes dyn1 out and joins at the end, behind
    // trace.
    EXPECT_EQ(store->activeSettings, (std::vector<dmsPassport*>{trace, dyn2}));
    EXPECT_EQ(store->PublishActiveSettings(), dyn2);
    EXPECT_EQ(PublishedActiveSettings().dynamics, dyn2);
    EXPECT_EQ(PublishedActiveSettings().positionTrace, trace);
    EXPECT_EQ(PublishedActiveSettings().conditionChange, nullptr);
    store->RemoveActiveSetting(trace);
    EXPECT_EQ(store->activeSettings, (std::vector<dmsPassport*>{dyn2}));
    // The settings were never listed in the store, so the test deletes them itself, after emptying
    // the vector so that it holds no dangling pointers.
    store->activeSettings.clear();
    delete dyn1, delete dyn2, delete trace;
}

// The first argument is the anchor and the second the object that moves in front of it. The anchor
// has to be checked before the object is unlinked; otherwise a refusal would leave b outside the
// list.
TEST_F(Store, TakeListPlaceRefusesAnUnlistedAnchorWithoutLosingTheObject)
{
    auto* a = Make("a");
    auto* b = Make("b");
    auto* loose = new CountingObject();
    EXPECT_FALSE(store->TakeListPlace(loose, b));
    EXPECT_TRUE(b->IsListed());
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>", "a", "b"}));
    EXPECT_TRUE(store->TakeListPlace(a, b));
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>", "b", "a"}));
    delete loose;
}

// Stands in for an object whose fixation can be made to fail. Releasing leaves the fixed flag set,
// so a test can tell "fixed, then released" from "never fixed".
struct FixingObject : CountingObject {
    using CountingObject::CountingObject;
    bool Fixation() override
    {
        fixed = !failFix;
        return !failFix;
    }
    void ReleaseFixation() override { released = true; }
    bool failFix = false, fixed = false, released = false;
};

// A model that passes becomes fixed and gets a run driver, which releasing takes away again; one
// that fails stays unfixed, has no driver, and logs the expected code last.
TEST_F(Store, FixModelChecksGroundGravityAndCycles)
{
    const struct {
        const char* what;
        int bodies, gravities;
        bool ground, cycle;
        bool ok;
        std::pair<int, int> message;
    } cases[] = {
        {"plain", 0, 0, false, false, true, {0, 0}},
        {"bodies without ground", 1, 0, false, false, false, {2, 40}},
        {"bodies with ground", 1, 0, true, false, true, {0, 0}},
        {"two gravities", 0, 2, false, false, false, {24, 1}},
        {"sensor cycle", 0, 0, false, true, false, {5, 108}},
    };
    for (const auto& c : cases) {
        // Each case needs an empty model, so the fixture is rebuilt by hand. The order keeps the
        // calls paired with the framework's own SetUp before the test and TearDown after it.
        TearDown();
        SetUp();
        for (int i = 0; i < c.bodies; ++i) {
            auto* body = Make<FixingObject>("b" + std::to_string(i), nullptr, typecode::BODY, 0);
            if (c.ground)
                store->modelLists.ground = body;
        }
        for (int i = 0; i < c.gravities; ++i)
            Make("g" + std::to_string(i), nullptr, typecode::GRAVITY, 0);
        if (c.cycle) {
            auto* s1 = Make("s1", nullptr, typecode::SENSOR, 1);
            auto* s2 = Make("s2", nullptr, typecode::SENSOR, 1);
            s1->SetParam(0, s2);
            s2->SetParam(0, s1);
            // Dependencies are updated once both parameters are set, so that the loop is closed in
            // both directions.
            s1->UpdateDependencies();
            s2->UpdateDependencies();
        }
        EXPECT_EQ(store->FixModel(), c.ok) << c.what;
        EXPECT_EQ(store->IsFixed(), c.ok) << c.what;
        EXPECT_EQ(store->runDriver != nullptr, c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(Codes().back(), c.message) << c.what;
        }
        if (c.cycle) {
            EXPECT_EQ(Last()->args.at(1), "s1 -> s2 -> s1");
        }
        if (c.ok) {
            EXPECT_TRUE(store->ReleaseModel());
            EXPECT_FALSE(store->IsFixed());
            EXPECT_EQ(store->runDriver, nullptr);
        }
    }
}

// The first joint succeeds and the second fails, so the work already done has to be undone: the
// first is released and no object remains recorded as fixed.
TEST_F(Store, AFailedFixationReleasesWhatWasFixed)
{
    auto* first = Make<FixingObject>("first", nullptr, typecode::JOINT, 0);
    auto* second = Make<FixingObject>("second", nullptr, typecode::JOINT, 0);
    second->failFix = true;
    EXPECT_FALSE(store->FixModel());
    EXPECT_FALSE(store->IsFixed());
    EXPECT_TRUE(first->fixed);
    EXPECT_TRUE(first->released);
    EXPECT_TRUE(store->fixedObjects.empty());
}

TEST_F(Store, DesignStateAndEditability)
{
    ModelManager manager;
    SetCurrentManager(&manager);
    auto* a = Make("a", nullptr, typecode::JOINT, 0);
    EXPECT_TRUE(IsDesignMode());
    EXPECT_TRUE(a->IsEditable());
    ASSERT_TRUE(store->FixModel());
    EXPECT_TRUE(IsModelFixedOrRunning());
    EXPECT_FALSE(IsDesignMode());
    EXPECT_FALSE(a->IsEditable());
    store->ReleaseModel();
    // Releasing the model is not enough here: a source path on the root also makes its objects
    // uneditable.
    root->sourcePath = "project.mlt";
    EXPECT_FALSE(a->IsEditable());
}

// The flag decides whether the changed object itself is verified; objects that use it are verified
// either way. That is why x stays at one verification after the second call, which still fails
// because of user and flushes the message log once.
TEST_F(Store, VerifyChangedObjectReVerifiesDependents)
{
    auto* x = Make("x");
    auto* user = Make("user");
    user->SetParam(0, x);
    EXPECT_TRUE(store->VerifyChangedObject(x, true));
    EXPECT_EQ(x->verifyCount, 1);
    EXPECT_EQ(user->verifyCount, 1);
    user->failVerify = true;
    const auto flushes = MessageLog::instance().flushCount();
    EXPECT_FALSE(store->VerifyChangedObject(x, false));
    EXPECT_EQ(x->verifyCount, 1);
    EXPECT_EQ(MessageLog::instance().flushCount(), flushes + 1);
    auto* lonely = Make("lonely");
    lonely->failVerify = true;
    // With the flag off and no dependents nothing is verified, so even an object that would fail
    // passes.
    EXPECT_TRUE(store->VerifyChangedObject(lonely, false));
    EXPECT_FALSE(store->VerifyChangedObject(lonely, true));
}

// A body with its own part is self-contained until something outside refers to that part. The
// ground never qualifies here, and an object inside a sub-model does so only when the second
// argument is true.
TEST_F(Store, SelfContainedObjects)
{
    auto* body = Make("body");
    auto* part = Make("part", body);
    EXPECT_TRUE(store->IsSelfContained(body, false));
    auto* outsider = Make("outsider");
    outsider->SetParam(0, part);
    EXPECT_FALSE(store->IsSelfContained(body, false));
    store->modelLists.ground = Make("ground");
    EXPECT_FALSE(store->IsSelfContained(store->modelLists.ground, false));
    auto* sub = Make<assembly1>("sub");
    auto* inSub = Make("inSub", sub);
    EXPECT_FALSE(store->IsSelfContained(inSub, false));
    EXPECT_TRUE(store->IsSelfContained(inSub, true));
}

}  // namespace

namespace {

TEST(UserUnits, ChangingAUnitMakesTheSystemUser)
{
    buildUnitSystems();
    selectUnitSystem("SI");
    const auto listed = unitSystemList().size();
    // Blanks and tabs around the unit name are dropped before it is looked up.
    EXPECT_TRUE(dmsObjectStore::SetUserUnit(kQuantityLength, "  mm \t"));
    EXPECT_EQ(currentUnitSystem()->name(), "user");
    EXPECT_EQ(currentUnitSystem()->unitName(kQuantityLength), "mm");
    ASSERT_EQ(unitSystemList().size(), listed + 1);
    EXPECT_EQ(unitSystemList().back()->unitName(kQuantityLength), "mm");
    // While the system is "user" only the current one changes.
    EXPECT_TRUE(dmsObjectStore::SetUserUnit(kQuantityLength, "cm"));
    // The listed "user" system is separate from the current one, so it still says mm after the
    // current one went to cm.
    EXPECT_EQ(unitSystemList().back()->unitName(kQuantityLength), "mm");
    EXPECT_EQ(unitSystemList().size(), listed + 1);
    // Another dimension is refused.
    EXPECT_FALSE(dmsObjectStore::SetUserUnit(kQuantityLength, "kg"));
    EXPECT_EQ(currentUnitSystem()->unitName(kQuantityLength), "cm");
    // Back to "SI": the next change replaces the earlier "user" copy.
    selectUnitSystem("SI");
    EXPECT_TRUE(dmsObjectStore::SetUserUnit(kQuantityLength, "km"));
    EXPECT_EQ(unitSystemList().size(), listed + 1);
    EXPECT_EQ(unitSystemList().back()->unitName(kQuantityLength), "km");
    buildUnitSystems();
}

}  // namespace

#include "base/CalcSettings.h"

namespace {

using StoreSettings = CoreTest;

// A fresh store is built under each value of the setting, and asking is its opposite: automatic
// connections mean no question. The fixture's root went with the first store, so it must not be
// used here.
TEST_F(StoreSettings, TheForceConnectionQuestionFollowsTheSetting)
{
    const bool saved = calcSettings().autoDoLinksKinematic;
    for (bool automatic : {true, false}) {
        calcSettings().autoDoLinksKinematic = automatic;
        store.reset();
        store = std::make_unique<dmsObjectStore>();
        EXPECT_EQ(AskBeforeForceConnections(), !automatic);
    }
    calcSettings().autoDoLinksKinematic = saved;
}

}  // namespace
