#include "CoreFixture.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "model/core/dmsShell.h"
#include "model/core/TypeCodes.h"

namespace {

using Passport = CoreTest;

int UsesOf(const dmsPassport* object, const dmsPassport* user)
{
    return static_cast<int>(std::count(object->Users().begin(), object->Users().end(), user));
}

TEST_F(Passport, SlotCountComesFromTheVocabulary)
{
    vocabulary.counts[{typecode::BODY, methodcode::DEFINE}] = 3;
    const struct {
        int type;
        int slots;
    } cases[] = {{typecode::BODY, 3}, {typecode::JOINT, 0}};
    for (const auto& c : cases) {
        auto* o = Make<dmsPassport>("", root, c.type, 5);
        EXPECT_EQ(o->SlotCount(), c.slots);
        EXPECT_EQ(o->GetParam(0), c.slots ? nullptr : nullptr);
        EXPECT_EQ(o->GetParam(-1), nullptr);
        EXPECT_EQ(o->GetParam(c.slots), nullptr);
        EXPECT_TRUE(store->dependencyGraph.IsLive(o));
    }
}

TEST_F(Passport, SetParamKeepsOneUsersEntryPerReferringObject)
{
    auto* holder = Make("h", nullptr, typecode::BODY, 2);
    auto* x = Make("x");
    auto* y = Make("y");

    EXPECT_TRUE(holder->SetParam(0, x));
    EXPECT_TRUE(holder->SetParam(0, x));  // same object again
    EXPECT_EQ(UsesOf(x, holder), 1);
    EXPECT_TRUE(holder->SetParam(1, x));  // a second slot
    EXPECT_EQ(UsesOf(x, holder), 1);
    EXPECT_TRUE(holder->SetParam(0, y));  // slot 1 still holds x
    EXPECT_EQ(UsesOf(x, holder), 1);
    EXPECT_TRUE(holder->SetParam(1, nullptr));
    EXPECT_EQ(UsesOf(x, holder), 0);

    // Appending at the count grows the array; beyond it the store is refused.
    EXPECT_TRUE(holder->SetParam(2, x));
    EXPECT_EQ(holder->SlotCount(), 3);
    EXPECT_EQ(holder->GetParam(2), x);
    EXPECT_FALSE(holder->SetParam(7, y));
    EXPECT_FALSE(holder->SetParam(-1, y));
    EXPECT_EQ(holder->SlotCount(), 3);
    EXPECT_FALSE(holder->SetParam(3, nullptr));
    EXPECT_EQ(holder->SlotCount(), 3);
}

TEST_F(Passport, RemovingAListSlotShiftsTheRestAndDropsTheUserOnlyWhenGone)
{
    auto* list = Make("L", nullptr, typecode::LIST, 0);
    auto* a = Make("a");
    auto* b = Make("b");
    for (auto* e : {a, b, a})
        list->SetParam(list->SlotCount(), e);
    ASSERT_EQ(list->SlotCount(), 3);
    list->SetParam(0, nullptr);
    ASSERT_EQ(list->SlotCount(), 2);
    EXPECT_EQ(list->GetParam(0), b);
    EXPECT_EQ(list->GetParam(1), a);
    EXPECT_EQ(UsesOf(a, list), 1);  // a is still an element
    list->SetParam(1, nullptr);
    EXPECT_EQ(UsesOf(a, list), 0);
    EXPECT_EQ(list->SlotCount(), 1);
}

// Indices are full ints: a list or operand list longer than 32,767 entries keeps every element.
TEST_F(Passport, ListsKeepElementsBeyondSixteenBitIndices)
{
    constexpr int kCount = 40000;
    auto* list = Make("L", nullptr, typecode::LIST, 0);
    std::vector<dmsPassport*> pool;
    for (int k = 0; k < 7; ++k)
        pool.push_back(Make(""));
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(list->SetParam(i, pool[i % 7])) << i;
    ASSERT_EQ(list->SlotCount(), kCount);
    for (int i : {32766, 32767, 32768, 35000, 39999})
        EXPECT_EQ(list->GetParamRaw(i), pool[i % 7]) << i;

    // Removing an element far up shifts exactly the later ones.
    ASSERT_TRUE(list->SetParam(35000, nullptr));
    ASSERT_EQ(list->SlotCount(), kCount - 1);
    EXPECT_EQ(list->GetParamRaw(34999), pool[34999 % 7]);
    EXPECT_EQ(list->GetParamRaw(35000), pool[35001 % 7]);
    EXPECT_EQ(list->GetParamRaw(kCount - 2), pool[(kCount - 1) % 7]);
    EXPECT_EQ(list->GetParamRaw(kCount - 1), nullptr);

    // Overwriting a high slot of a non-list object, and refusing one past the end.
    auto* holder = Make("h", nullptr, typecode::BODY, 0);
    holder->GrowParameters(kCount);
    EXPECT_TRUE(holder->SetParam(kCount - 1, pool[0]));
    EXPECT_EQ(holder->GetParam(kCount - 1), pool[0]);
    EXPECT_EQ(UsesOf(pool[0], holder), 1);
    EXPECT_FALSE(holder->SetParam(kCount + 1, pool[1]));

    // A vocabulary count above 32,767 makes as many slots.
    vocabulary.counts[{typecode::BODY, methodcode::TYPE1}] = kCount;
    auto* wide = Make<dmsPassport>("", root, typecode::BODY, 9);
    EXPECT_EQ(wide->SlotCount(), kCount);
}

TEST_F(Passport, GrowParametersAddsEmptySlotsAndKeepsTheOldOnes)
{
    auto* holder = Make("h", nullptr, typecode::BODY, 2);
    auto* x = Make("x");
    holder->SetParam(1, x);
    const struct {
        int add;
        int slots;
    } cases[] = {{0, 2}, {-3, 2}, {1, 3}, {5, 8}, {100, 108}};
    for (const auto& c : cases) {
        holder->GrowParameters(c.add);
        EXPECT_EQ(holder->SlotCount(), c.slots) << c.add;
        EXPECT_EQ(holder->GetParamRaw(1), x);
        EXPECT_EQ(holder->GetParamRaw(c.slots - 1), c.slots == 2 ? x : nullptr);
    }
    // Slots freed by list removal come back empty when the array grows again.
    auto* list = Make("L", nullptr, typecode::LIST, 0);
    for (int i = 0; i < 3; ++i)
        list->SetParam(i, x);
    list->SetParam(2, nullptr);
    list->SetParam(1, nullptr);
    list->GrowParameters(2);
    ASSERT_EQ(list->SlotCount(), 3);
    EXPECT_EQ(list->GetParamRaw(0), x);
    EXPECT_EQ(list->GetParamRaw(1), nullptr);
    EXPECT_EQ(list->GetParamRaw(2), nullptr);
}

TEST_F(Passport, SlotsKeepTheirContentsWhileTheListGrowsAndShrinksThroughOne)
{
    // A single slot is held in place, more in an array: every step across that line keeps the
    // elements in order, and a list emptied from many slots takes a first element again.
    auto* x = Make("x");
    auto* y = Make("y");
    auto* z = Make("z");
    auto* list = Make("L", nullptr, typecode::LIST, 0);
    const struct {
        int slot;
        dmsPassport* object;
        std::vector<dmsPassport*> expected;
    } steps[] = {{0, x, {x}},       {1, y, {x, y}},   {0, nullptr, {y}}, {0, nullptr, {}},
                 {0, z, {z}},       {1, x, {z, x}},   {2, y, {z, x, y}}, {1, nullptr, {z, y}},
                 {0, nullptr, {y}}, {0, nullptr, {}}, {0, x, {x}},       {0, y, {y}}};
    int step = 0;
    for (const auto& s : steps) {
        EXPECT_TRUE(list->SetParam(s.slot, s.object)) << step;
        ASSERT_EQ(list->SlotCount(), static_cast<int>(s.expected.size())) << step;
        for (int i = 0; i < list->SlotCount(); ++i)
            EXPECT_EQ(list->GetParamRaw(i), s.expected[static_cast<std::size_t>(i)]) << step << ' ' << i;
        for (auto* o : {x, y, z}) {
            const bool held = std::find(s.expected.begin(), s.expected.end(), o) != s.expected.end();
            EXPECT_EQ(UsesOf(o, list), held ? 1 : 0) << step << ' ' << o->GetName();
        }
        ++step;
    }

    // An object with one slot from the vocabulary keeps it when more are added.
    auto* holder = Make("h", nullptr, typecode::BODY, 1);
    holder->SetParam(0, x);
    holder->GrowParameters(3);
    ASSERT_EQ(holder->SlotCount(), 4);
    EXPECT_EQ(holder->GetParamRaw(0), x);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(holder->GetParamRaw(i), nullptr) << i;
    EXPECT_EQ(UsesOf(x, holder), 1);
}

TEST_F(Passport, AnEmptyNameIsANameAndOnlyNoNameIsUnnamed)
{
    auto* o = Make<dmsPassport>("", root, typecode::BODY, 5);
    const struct {
        std::optional<std::string_view> name;
        bool unnamed;
    } cases[] = {{"a", false}, {std::string_view(), false}, {std::nullopt, true}, {"b", false}, {std::nullopt, true}};
    for (const auto& c : cases) {
        o->SetName(c.name);
        EXPECT_EQ(o->IsUnnamed(), c.unnamed) << c.name.value_or("(none)");
        ASSERT_EQ(o->RawName().has_value(), !c.unnamed);
        if (c.name) {
            EXPECT_EQ(*o->RawName(), *c.name);
        }
    }
}

TEST_F(Passport, GetParamLooksThroughShellsAndTargets)
{
    auto* holder = Make("h", nullptr, typecode::BODY, 2);
    auto* container = Make("c");
    auto* real = Make("real");
    auto* standIn = Make("standIn");
    standIn->SetTarget(real);
    auto* shell = new dmsShell(container, standIn, "");
    store->objectList.Append(shell);  // the store frees what it lists
    holder->SetParam(0, shell);
    EXPECT_EQ(holder->GetParamRaw(0), shell);
    EXPECT_EQ(holder->GetParam(0), real);
    EXPECT_EQ(holder->GetParamAt(0, false), shell);
}

TEST_F(Passport, DestroyingAUserLeavesNoDanglingEntries)
{
    auto* x = Make("x");
    auto* holder = Make("h", nullptr, typecode::BODY, 2);
    holder->SetParam(0, x);
    holder->SetParam(1, x);
    ASSERT_TRUE(store->DeleteObject(holder));
    EXPECT_EQ(UsesOf(x, holder), 0);
    EXPECT_TRUE(x->Users().empty());
}

// The users are held in place while there is one and in a block of their own from the second on: the
// order they came in survives the moves between the two forms and the removals.
TEST_F(Passport, UsersKeepTheirOrderWhileTheirListGrowsAndShrinks)
{
    auto* x = Make("x");
    std::vector<dmsPassport*> holders;
    for (int i = 0; i < 9; ++i) {
        holders.push_back(Make("h" + std::to_string(i), nullptr, typecode::BODY, 1));
        holders.back()->SetParam(0, x);
    }
    EXPECT_EQ(x->Users(), holders);
    EXPECT_EQ(x->Users().front(), holders.front());
    EXPECT_EQ(x->Users().back(), holders.back());

    holders[4]->SetParam(0, nullptr);
    holders[0]->SetParam(0, nullptr);
    holders[8]->SetParam(0, nullptr);
    EXPECT_EQ(x->Users(), (dmsObjectVector{holders[1], holders[2], holders[3], holders[5], holders[6], holders[7]}));
    for (int i : {1, 2, 3, 5, 6})
        holders[i]->SetParam(0, nullptr);
    EXPECT_EQ(x->Users(), dmsObjectVector{holders[7]});
    EXPECT_EQ(x->Users().size(), 1u);
    holders[0]->SetParam(0, x);  // back to two
    EXPECT_EQ(x->Users(), (dmsObjectVector{holders[7], holders[0]}));
    holders[7]->SetParam(0, nullptr);
    holders[0]->SetParam(0, nullptr);
    EXPECT_TRUE(x->Users().empty());
    EXPECT_FALSE(x->HasUsers());
}

// A list of thousands of users (a shared ground or unit) is indexed: whatever order the users leave in,
// the rest keep their order, every query agrees with a plain vector, and re-added users go to the end.
TEST(UserList, ManyUsersKeepTheirOrderThroughEveryOrderOfRemoval)
{
    constexpr int kUsers = 3000;
    std::vector<std::max_align_t> storage(kUsers);
    std::vector<dmsPassport*> users;
    for (auto& place : storage)
        users.push_back(reinterpret_cast<dmsPassport*>(&place));

    enum class Order { FirstFirst, LastFirst, Scattered };
    for (const Order order : {Order::FirstFirst, Order::LastFirst, Order::Scattered}) {
        SCOPED_TRACE(static_cast<int>(order));
        dmsUserList list;
        std::vector<dmsPassport*> expected;
        for (dmsPassport* u : users) {
            list.push_back(u);
            expected.push_back(u);
        }
        std::vector<dmsPassport*> leaving = users;
        if (order == Order::LastFirst)
            std::reverse(leaving.begin(), leaving.end());
        if (order == Order::Scattered)
            for (std::size_t i = 0; i < leaving.size(); ++i)
                std::swap(leaving[i], leaving[(i * 7919 + 13) % leaving.size()]);
        std::size_t step = 0;
        for (dmsPassport* u : leaving) {
            list.Remove(u);
            expected.erase(std::find(expected.begin(), expected.end(), u));
            // Every fifth leaver comes back at the end, once.
            if (++step % 5 == 0 && step < leaving.size() / 2) {
                list.push_back(u);
                expected.push_back(u);
            }
            if (step % 97 == 0 || expected.size() < 40) {
                ASSERT_EQ(list, expected);
                ASSERT_EQ(list.size(), expected.size());
                if (!expected.empty()) {
                    EXPECT_EQ(list.front(), expected.front());
                    EXPECT_EQ(list.back(), expected.back());
                    EXPECT_EQ(list[expected.size() / 2], expected[expected.size() / 2]);
                }
                for (std::size_t k = 0; k < users.size(); k += 61)
                    EXPECT_EQ(list.Contains(users[k]),
                              std::find(expected.begin(), expected.end(), users[k]) != expected.end());
            }
        }
        // The users that came back are still there, in the order they came back.
        ASSERT_EQ(list, expected);
        for (dmsPassport* u : std::vector<dmsPassport*>(expected))
            list.Remove(u);
        EXPECT_TRUE(list.empty());
        EXPECT_FALSE(list.Contains(users.front()));
    }
}

TEST_F(Passport, StrayChildrenAreReportedOnlyForNonModelsWithUserChildren)
{
    const struct {
        int ownerType;
        bool childInternal;
        bool reported;
    } cases[] = {{typecode::BODY, false, true}, {typecode::BODY, true, false}, {typecode::ASSEMBLY, false, false}};
    for (const auto& c : cases) {
        ResetMessages();
        auto* owner = new CountingObject(c.ownerType, 0);
        auto* child = new CountingObject();
        if (c.childInternal)
            child->MarkInternal();
        owner->AddChild(child, false, false);
        delete owner;
        EXPECT_EQ(child->GetOwner(), nullptr);
        const auto codes = Codes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), std::make_pair(6, 1)), c.reported ? 1 : 0) << c.ownerType;
        delete child;
    }
}

// Adding a child: once among its owner's children whatever the order of the calls; taken from another
// owner only when asked; appending moves it to the end. Among many children, deleting or detaching one
// takes out that one only.
TEST_F(Passport, ChildrenAreHeldOnceAndTakenOverOnlyWhenAsked)
{
    auto* a = Make("a");
    auto* b = Make("b");
    std::vector<dmsPassport*> many;
    for (int i = 0; i < 200; ++i) {
        many.push_back(new CountingObject());
        a->AddChild(many.back(), false, false);
    }
    auto* c = many[100];
    a->AddChild(c, false, false);
    a->AddChild(c, false, true);
    EXPECT_EQ(a->GetChildren(), many);

    b->AddChild(c, false, false);  // owned by a: refused without take-over
    EXPECT_EQ(c->GetOwner(), a);
    EXPECT_TRUE(b->GetChildren().empty());
    b->AddChild(c, false, true);
    EXPECT_EQ(c->GetOwner(), b);
    EXPECT_EQ(b->GetChildren(), std::vector<dmsPassport*>{c});
    many.erase(many.begin() + 100);
    EXPECT_EQ(a->GetChildren(), many);

    a->AddChild(many.front(), true, true);  // appended: moved to the end
    std::rotate(many.begin(), many.begin() + 1, many.end());
    EXPECT_EQ(a->GetChildren(), many);

    many[10]->Detach();
    delete many[20];
    delete many[10];
    many.erase(many.begin() + 20);
    many.erase(many.begin() + 10);
    EXPECT_EQ(a->GetChildren(), many);
    for (auto* x : many)
        delete x;
    delete c;
    EXPECT_TRUE(a->GetChildren().empty());
    EXPECT_TRUE(b->GetChildren().empty());
}

TEST_F(Passport, MassDeletionSkipsUnlinkingButNotTheUsersOfSurvivors)
{
    auto* owner = Make("o");
    auto* survivor = Make("s");
    auto* doomed = new CountingObject();
    owner->AddChild(doomed, false, false);
    doomed->SetParam(0, survivor);
    SetMassDeletion(true);
    delete doomed;
    SetMassDeletion(false);
    // The owner's children are left alone (the caller empties them), but no users entry dangles.
    EXPECT_EQ(owner->GetChildren().size(), 1u);
    EXPECT_TRUE(survivor->Users().empty());
    owner->GetChildrenForEdit().clear();
}

TEST_F(Passport, SetLockedClimbsThroughShellOwners)
{
    auto* body = Make("body");
    auto* outer = new dmsShell(body, nullptr, "outer");
    auto* inner = new dmsShell(outer, nullptr, "inner");
    store->objectList.Append(outer);  // the store frees what it lists
    store->objectList.Append(inner);
    inner->SetLocked(true);
    EXPECT_TRUE(inner->IsLocked());
    EXPECT_TRUE(outer->IsLocked());
    EXPECT_TRUE(body->IsLocked());
    EXPECT_FALSE(root->IsLocked());
}

TEST_F(Passport, CollectUsersWalksIndirectUsersOnceAndFilters)
{
    auto* x = Make("x");
    auto* u1 = Make("u1", nullptr, typecode::SENSOR, 2);
    auto* u2 = Make("u2", nullptr, typecode::JOINT, 2);
    u1->SetParam(0, x);
    u2->SetParam(0, u1);
    u2->SetParam(1, x);
    dmsObjectSet all, sensors, none;
    dmsPassport::CollectUsers(x, all, typecode::ANY, 1, false);
    EXPECT_EQ(all, (dmsObjectSet{u1, u2}));
    dmsPassport::CollectUsers(x, sensors, typecode::SENSOR, 1, false);
    EXPECT_EQ(sensors, (dmsObjectSet{u1}));
    dmsPassport::CollectUsers(u2, none, typecode::ANY, 1, false);
    EXPECT_TRUE(none.empty());
}

TEST_F(Passport, AreUsersVerifiedNeedsEveryUserVerified)
{
    auto* x = Make("x");
    auto* u = Make("u");
    u->SetParam(0, x);
    EXPECT_FALSE(dmsPassport::AreUsersVerified(x));
    EXPECT_TRUE(dmsPassport::AreUsersVerified(u));  // no users
    EXPECT_TRUE(u->IsVerified());
    EXPECT_TRUE(dmsPassport::AreUsersVerified(x));
    EXPECT_TRUE(x->IsVerified());
}

TEST_F(Passport, GetAssemblyAndAncestry)
{
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    auto* inSub = Make("inSub", sub);
    auto* loose = new CountingObject();
    EXPECT_EQ(inSub->GetAssembly(false), sub);
    EXPECT_EQ(sub->GetAssembly(false), root);
    EXPECT_EQ(root->GetAssembly(false), root);
    EXPECT_EQ(loose->GetAssembly(false), nullptr);
    EXPECT_EQ(loose->GetAssembly(true), root);
    EXPECT_TRUE(inSub->IsAncestorOf(inSub));
    EXPECT_TRUE(sub->IsAncestorOf(inSub));
    EXPECT_FALSE(sub->IsAncestorOf(loose));
    EXPECT_EQ(inSub->CastTo(typecode::ANY), inSub);
    EXPECT_EQ(inSub->CastTo(typecode::BODY), inSub);
    EXPECT_EQ(inSub->CastTo(typecode::JOINT), nullptr);
    delete loose;
}

TEST_F(Passport, UpdateDependenciesRecordsListElementsAndTheList)
{
    auto* list = Make("L", nullptr, typecode::LIST, 0);
    auto* a = Make("a");
    auto* b = Make("b");
    list->SetParam(0, a);
    list->SetParam(1, b);
    auto* user = Make("u");
    auto* other = Make("o");
    user->SetParam(0, list);
    user->SetParam(1, other);
    EXPECT_TRUE(user->UpdateDependencies());
    const auto* deps = store->dependencyGraph.DependenciesOf(user);
    ASSERT_NE(deps, nullptr);
    EXPECT_EQ(*deps, (std::vector<dmsPassport*>{a, b, list, other}));
}

TEST_F(Passport, ModifiabilityFollowsLockedUsers)
{
    auto* x = Make("x");
    auto* u = Make("u");
    u->SetParam(0, x);
    EXPECT_TRUE(x->IsModifiable());
    u->SetLocked(true);
    EXPECT_FALSE(x->IsModifiable());
}

}  // namespace

namespace {

using PassportLifetime = CoreTest;

TEST_F(PassportLifetime, UsersOfADeletedObjectNoLongerReachIt)
{
    const struct {
        bool mass;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        auto* used = Make("used" + std::to_string(c.mass));
        auto* user = Make("user" + std::to_string(c.mass));
        auto* bound = Make("bound" + std::to_string(c.mass));
        user->SetParam(1, used);
        bound->BindDirect(used);
        store->objectList.Remove(used);
        used->Detach();
        SetMassDeletion(c.mass);
        delete used;
        SetMassDeletion(false);
        EXPECT_EQ(user->GetParamRaw(1), nullptr);
        EXPECT_EQ(bound->Partner(), nullptr);
        EXPECT_EQ(bound->GetTarget(), bound);
        // Deleting the users afterwards must not reach the deleted object.
        EXPECT_TRUE(store->DeleteObject(user));
        EXPECT_TRUE(store->DeleteObject(bound));
    }
}

}  // namespace
