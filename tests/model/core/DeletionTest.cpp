#include "CoreFixture.h"

#include <algorithm>

#include "model/core/IFixable.h"
#include "model/core/TypeCodes.h"

namespace {

using Deletion = CoreTest;

struct RemovalLog : ModelManager {
    std::vector<std::string> names;
    void OnObjectRemoved(dmsPassport* o) override { names.push_back(o->GetName()); }
};

TEST_F(Deletion, DeleteChildrenGoesFromTheEndOfTheListAndKeepsTheObject)
{
    RemovalLog log;
    SetCurrentManager(&log);
    auto* body = Make("body");
    auto* a = Make("a", body);
    Make("a1", a);
    Make("b", body);
    auto* other = Make("other");
    body->DeleteChildren();
    EXPECT_EQ(log.names, (std::vector<std::string>{"b", "a1", "a"}));
    EXPECT_FALSE(body->IsListed());
    EXPECT_TRUE(body->GetChildren().empty());
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>", "other"}));
    EXPECT_TRUE(store->DeleteObject(body));
    EXPECT_TRUE(other->IsListed());
}

// Records each announced deletion with the state of the object when the announcement came.
struct AnnouncementLog : ModelFrame {
    dmsObjectStore* store = nullptr;
    std::vector<std::string> names;
    bool allAliveAndListed = true;
    void Broadcast(int m, std::intptr_t, const dmsPassport* o) override
    {
        if (m != 6033 || !o)
            return;
        const bool alive = store->dependencyGraph.IsLive(const_cast<dmsPassport*>(o));
        allAliveAndListed = allAliveAndListed && alive && o->IsListed();
        names.push_back(alive ? o->GetName() : "<gone>");
    }
};

TEST_F(Deletion, ObjectsDeletedWithTheirContainerAreEachAnnouncedBeforeTheyGo)
{
    // A dialog open on an object below a deleted one learns of it only through these announcements.
    AnnouncementLog log;
    log.store = store.get();
    SetFrame(&log);
    auto* body = Make("body");
    auto* a = Make("a", body);
    Make("a1", a);
    Make("b", body);
    auto* sub = Make<assembly1>("sub", body);
    sub->EnsureModelNameTable();
    Make("inner", sub);
    Make("other");
    EXPECT_TRUE(store->DeleteObject(body));
    // From the end of the list backwards; a model is announced before its own content.
    EXPECT_EQ(log.names, (std::vector<std::string>{"sub", "inner", "b", "a1", "a"}));
    EXPECT_TRUE(log.allAliveAndListed);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>", "other"}));
    SetFrame(&frame);
}

TEST_F(Deletion, DeleteObjectUnlinksNamesParametersAndGround)
{
    auto* body = Make("body");
    auto* user = Make("user");
    user->SetParam(0, body);
    root->AddParameter(body);
    store->modelLists.ground = body;
    root->ground = body;
    EXPECT_TRUE(store->DeleteObject(body));
    EXPECT_EQ(store->modelLists.ground, nullptr);
    EXPECT_EQ(root->ground, nullptr);
    EXPECT_TRUE(root->FormalParameters().empty());
    EXPECT_EQ(dmsNameTable::Find(root->GetNameTable(), "body"), nullptr);
    EXPECT_EQ(root->FindChild("body"), nullptr);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>", "user"}));
}

// An object that takes another child of its owner with it when it goes, as a list takes its helpers.
class TakesAlong : public dmsPassport {
public:
    TakesAlong() : dmsPassport(typecode::BODY, 5, 0, std::nullopt, nullptr) {}
    ~TakesAlong() override
    {
        if (!companion)
            return;
        dmsObjectStore::Current()->objectList.Remove(companion);
        delete companion;
    }
    dmsPassport* companion = nullptr;
};

TEST_F(Deletion, EveryDeletedObjectLeavesItsOwnersChildrenWhichKeepTheirOrder)
{
    auto* a = Make("a");
    auto* goes = Make<TakesAlong>("goes");
    auto* b = Make("b");
    goes->companion = Make("companion");
    auto* c = Make("c");
    EXPECT_TRUE(store->DeleteObject(goes));
    EXPECT_EQ(root->GetChildren(), (dmsObjectVector{a, b, c}));
    EXPECT_EQ(root->FindChild("goes"), nullptr);
    EXPECT_EQ(root->FindChild("companion"), nullptr);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>", "a", "b", "c"}));
    // A child deleted on its own, after the one before went.
    EXPECT_TRUE(store->DeleteObject(a));
    EXPECT_EQ(root->GetChildren(), (dmsObjectVector{b, c}));
}

TEST_F(Deletion, NothingHappensForNullOrWhileClearing)
{
    auto* a = Make("a");
    EXPECT_TRUE(store->DeleteObject(nullptr));
    store->clearing = true;
    EXPECT_TRUE(store->DeleteObject(a));
    store->clearing = false;
    EXPECT_TRUE(a->IsListed());
    EXPECT_EQ(root->FindChild("a"), a);
}

TEST_F(Deletion, ASubModelDeletesItsOwnContentFirst)
{
    RemovalLog log;
    SetCurrentManager(&log);
    auto* holder = Make("holder");
    auto* sub = Make<assembly1>("sub", holder);
    sub->EnsureModelNameTable();
    Make("inner", sub);
    EXPECT_TRUE(store->DeleteObject(holder));
    ASSERT_EQ(log.names.size(), 3u);
    EXPECT_EQ(log.names[0], "inner");
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>"}));
}

TEST_F(Deletion, ClearingASubModelPostsTheChangeAndEmptiesIt)
{
    const struct {
        bool deferParents;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        auto* sub = Make<assembly1>("sub");
        sub->EnsureModelNameTable();
        auto* parent = Make("parent", sub);
        Make("child", parent);
        Make("leaf", sub);
        auto* after = Make("after");
        ClearAssembly(sub, false, c.deferParents);
        EXPECT_TRUE(sub->GetChildren().empty());
        EXPECT_EQ(sub->GetNameTable(), nullptr);
        EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>", "sub", "after"}));
        EXPECT_EQ(frame.posted, (std::vector<int>{6032}));
        EXPECT_EQ(frame.CurrentOperation(), 0);
        EXPECT_TRUE(after->IsListed());
        if (!c.deferParents) {
            // Each object was announced before it went, the last in the list first.
            ASSERT_EQ(frame.broadcasts.size(), 3u);
            EXPECT_EQ(frame.broadcasts[0].first, 6033);
        }
    }
}

TEST_F(Deletion, ClearingTheRootWholesaleDoesNotPost)
{
    auto* a = Make("a");
    Make("b", a);
    root->Clear(false);
    EXPECT_TRUE(frame.posted.empty());
    EXPECT_TRUE(store->objectList.Empty());
    EXPECT_TRUE(root->GetChildren().empty());
    EXPECT_FALSE(root->isLoaded);
}

TEST_F(Deletion, DeleteAllKeepsOrDestroysTheRoot)
{
    Make("a");
    Make("b");
    store->DeleteAllObjects(false);
    EXPECT_EQ(store->Root(), root);
    EXPECT_TRUE(store->objectList.Empty());
    EXPECT_FALSE(root->IsListed());
    EXPECT_FALSE(store->clearing);
    store->DeleteAllObjects(true);
    EXPECT_EQ(store->Root(), nullptr);
    EXPECT_EQ(store->dependencyGraph.LiveCount(), 0u);
}

TEST_F(Deletion, DeleteAllWithoutRootDestroysTheList)
{
    store->objectList.Remove(root);
    store->SetRoot(nullptr);
    delete root;
    root = nullptr;
    for (int i = 0; i < 3; ++i)
        store->objectList.Append(new CountingObject());
    store->DeleteAllObjects(true);
    EXPECT_EQ(store->dependencyGraph.LiveCount(), 0u);
    EXPECT_TRUE(store->objectList.Empty());
}

}  // namespace

namespace {

struct FixedPoint : FixableObject {
    FixedPoint() : FixableObject(0) {}
};

class FixedDeletion : public CoreTest {
protected:
    void TearDown() override
    {
        Bodies() = BodyServices{};
        CoreTest::TearDown();
    }
};

TEST_F(FixedDeletion, AnObjectTheBodyCannotLoseStaysWhereItWas)
{
    static std::vector<IFixable*> onBody;
    onBody.clear();
    auto* body = Make("body");
    Bodies().IsClassicBody = [](const dmsPassport* o) { return o->TypeCode() == typecode::BODY; };
    Bodies().AddFixable = [](dmsPassport*, IFixable* f) {
        onBody.push_back(f);
        return true;
    };
    Bodies().RemoveFixable = [](dmsPassport*, IFixable* f) {
        onBody.erase(std::remove(onBody.begin(), onBody.end(), f), onBody.end());
    };
    auto* point = Make<FixedPoint>("point", body);
    point->body = body;
    onBody.push_back(point);
    body->failVerify = true;
    EXPECT_FALSE(store->DeleteObject(point));
    EXPECT_EQ(Codes().back(), std::make_pair(5, 19));
    EXPECT_EQ(Last()->args, (std::vector<std::string>{"body.point"}));
    EXPECT_EQ(point->GetOwner(), body);
    EXPECT_EQ(body->GetChildren(), (dmsObjectVector{point}));
    EXPECT_EQ(onBody, (std::vector<IFixable*>{point}));
    EXPECT_TRUE(point->IsListed());
    body->failVerify = false;
    EXPECT_TRUE(store->DeleteObject(point));
    EXPECT_TRUE(onBody.empty());
    EXPECT_TRUE(body->GetChildren().empty());
}

TEST_F(FixedDeletion, HoldsGroundLooksThroughChildren)
{
    auto* holder = Make("holder");
    auto* ground = Make("ground", holder);
    store->modelLists.ground = ground;
    EXPECT_TRUE(store->HoldsGround(holder));
    EXPECT_TRUE(store->HoldsGround(ground));
    EXPECT_FALSE(store->HoldsGround(Make("other")));
}

}  // namespace

namespace {

using ModelDeletion = CoreTest;

TEST_F(ModelDeletion, ADeletedSubModelLeavesNoNameBehind)
{
    auto* holder = Make("holder");
    auto* sub = Make<assembly1>("sub", holder);
    sub->EnsureModelNameTable();
    Make("inner", sub);
    EXPECT_TRUE(store->DeleteObject(sub));
    EXPECT_EQ(dmsNameTable::Find(holder->GetNameTable(), "sub"), nullptr);
    EXPECT_EQ(holder->FindChild("sub"), nullptr);
    EXPECT_TRUE(holder->GetChildren().empty());
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>", "holder"}));
}

}  // namespace

namespace {

using EmptyClear = CoreTest;

TEST_F(EmptyClear, AnEmptySubModelStillLosesItsTableAndPosts)
{
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    ClearAssembly(sub, false, false);
    EXPECT_EQ(sub->GetNameTable(), nullptr);
    EXPECT_EQ(frame.posted, (std::vector<int>{6032}));
    EXPECT_TRUE(sub->IsListed());
}

TEST_F(EmptyClear, ExternalBindingsOfBodiesNeedAPartnerOutsideTheModel)
{
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    auto* value = Make("value", sub, typecode::VALUE, 0);
    auto* body = Make("body", sub, typecode::BODY, 0);
    auto* outside = Make("outside", root, typecode::BODY, 0);
    auto* inside = Make("inside", sub, typecode::BODY, 0);
    EXPECT_FALSE(value->HasExternalBinding());
    value->BindDirect(Make("v2", root, typecode::VALUE, 0));
    EXPECT_TRUE(value->HasExternalBinding());
    body->BindDirect(outside);
    EXPECT_FALSE(body->HasExternalBinding());  // not a formal parameter
    sub->AddParameter(body);
    EXPECT_TRUE(body->HasExternalBinding());  // a formal parameter bound to a body outside its model
    body->BindDirect(inside);
    EXPECT_FALSE(body->HasExternalBinding());
}

}  // namespace

namespace {

using LostInput = CoreTest;

// A user that takes the object of its first slot at its check and reads it at its fixation, as joints
// and sensors do; its check fails when the slot is empty, and so does its fixation (with its message)
// unless it does without the object.
class TakesAtCheck : public CountingObject {
public:
    TakesAtCheck() : CountingObject(typecode::JOINT, 1) {}
    bool Verify() override
    {
        CountingObject::Verify();
        taken = GetParam(0);
        return taken != nullptr;
    }
    bool Fixation() override
    {
        reachedDeleted = reachedDeleted || (taken && !dmsObjectStore::Current()->dependencyGraph.IsLive(taken));
        if (taken || mayBeEmpty)
            return true;
        logErrorArg(20, 19, FullDottedName(this));
        return false;
    }
    dmsPassport* taken = nullptr;
    bool mayBeEmpty = false;
    bool reachedDeleted = false;
};

// An object deleted from the store after its users were checked: each user is checked again before the
// model is fixed (and, when it passes, the objects that depend on it), so that its fixation works on what
// its parameters hold now and says itself whether it can do without the object. The fixation reached the
// deleted object (freed memory).
TEST_F(LostInput, UsersOfADeletedObjectAreCheckedAgainBeforeTheModelIsFixed)
{
    for (const bool mayBeEmpty : {false, true}) {
        SCOPED_TRACE(mayBeEmpty);
        TearDown();
        SetUp();
        auto* used = Make("used", nullptr, typecode::VALUE, 0);
        auto* user = Make<TakesAtCheck>("user");
        user->mayBeEmpty = mayBeEmpty;
        user->SetParam(0, used);
        // A second-hand user: it holds the user.
        auto* outer = Make("outer", nullptr, typecode::JOINT, 1);
        outer->SetParam(0, user);
        ASSERT_TRUE(user->Verify());
        ASSERT_EQ(user->taken, used);
        user->verifyCount = outer->verifyCount = 0;
        ASSERT_TRUE(store->DeleteObject(used));
        EXPECT_TRUE(store->HasLostInput(user));
        ResetMessages();
        EXPECT_EQ(store->FixModel(), mayBeEmpty);
        EXPECT_EQ(user->verifyCount, 1);
        EXPECT_EQ(user->taken, nullptr);
        EXPECT_FALSE(user->reachedDeleted);
        // Its dependents are checked after a check that passes only.
        EXPECT_EQ(outer->verifyCount, 0);
        EXPECT_FALSE(store->HasLostInput(user));
        if (mayBeEmpty) {
            EXPECT_TRUE(Codes().empty());
            store->ReleaseModel();
            // Checked once: the next fixation does not check it again.
            ASSERT_TRUE(store->FixModel());
            EXPECT_EQ(user->verifyCount, 1);
            store->ReleaseModel();
        } else {
            EXPECT_EQ(Codes(), (std::vector<std::pair<int, int>>{{20, 19}}));
        }
    }
}

// The objects that recorded the deleted one among their dependencies are checked again too; one that
// is deleted itself before the fixation is not reached.
TEST_F(LostInput, DependentsAreCheckedAgainAndOnesDeletedSinceAreLeftOut)
{
    auto* used = Make("used", nullptr, typecode::VALUE, 0);
    auto* dependent = Make("dependent", nullptr, typecode::JOINT, 0);
    auto* goes = Make<TakesAtCheck>("goes");
    goes->SetParam(0, used);
    store->dependencyGraph.SetDependencies(dependent, std::vector<dmsPassport*>{used});
    // A user of the dependent, checked after it.
    auto* outer = Make("outer", nullptr, typecode::JOINT, 1);
    outer->SetParam(0, dependent);
    ASSERT_TRUE(store->DeleteObject(used));
    EXPECT_TRUE(store->HasLostInput(dependent));
    EXPECT_TRUE(store->HasLostInput(goes));
    ASSERT_TRUE(store->DeleteObject(goes));
    EXPECT_FALSE(store->HasLostInput(goes));
    ASSERT_TRUE(store->FixModel());
    EXPECT_EQ(dependent->verifyCount, 1);
    EXPECT_EQ(outer->verifyCount, 1);
    EXPECT_EQ(CountingObject::order, (std::vector<dmsPassport*>{dependent, outer}));
    EXPECT_FALSE(store->HasLostInput(dependent));
    store->ReleaseModel();
}

}  // namespace
