#include "CoreFixture.h"

namespace {

using ObjectList = CoreTest;

TEST_F(ObjectList, PlacingOperationsKeepModelOrder)
{
    auto* a = Make("a");
    auto* b = Make("b");
    auto* c = Make("c");
    auto& list = store->objectList;
    list.InsertBefore(a, c);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>", "c", "a", "b"}));
    EXPECT_EQ(list.Size(), 4u);
    list.InsertAfter(b, c);  // the last object as anchor: to the end
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>", "a", "b", "c"}));
    list.Append(a);  // listed already: stays
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>", "a", "b", "c"}));

    auto* x = Make("x");
    auto* p = Make("p");
    auto* q = Make("q");
    auto* r = Make("r");
    list.InsertSeveralBefore(x, {p, q, r});
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>", "a", "b", "c", "p", "q", "r", "x"}));
}

// The objects hold their own places: the list walks both ways, finds its objects from the end and counts
// them as they come and go.
TEST_F(ObjectList, TheListWalksBothWaysAndCountsItsObjects)
{
    auto* a = Make("a");
    auto* b = Make("b");
    auto* c = Make("c");
    auto& list = store->objectList;
    const auto& objects = list.Objects();
    EXPECT_EQ(std::vector<dmsPassport*>(objects.rbegin(), objects.rend()), (std::vector<dmsPassport*>{c, b, a, root}));
    EXPECT_EQ(*std::prev(objects.end()), c);
    EXPECT_EQ(objects.front(), root);
    EXPECT_TRUE(list.Contains(a));

    list.Remove(b);
    EXPECT_FALSE(b->IsListed());
    EXPECT_FALSE(list.Contains(b));
    EXPECT_EQ(list.Size(), 3u);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>", "a", "c"}));
    list.InsertAfter(c, b);
    list.InsertBefore(root, a);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"a", "<root>", "c", "b"}));
    EXPECT_EQ(list.Size(), 4u);
    EXPECT_EQ(list.Back(), b);
    EXPECT_EQ(list.Front(), a);
}

TEST_F(ObjectList, InsertFollowsTheAnchorWhileItIsListed)
{
    auto* a = Make("a");
    auto* b = Make("b");
    auto* n = Make("n");
    auto& list = store->objectList;
    list.Remove(n);
    list.SetInsertionAnchor(a);
    EXPECT_TRUE(list.Insert(n));
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>", "n", "a", "b"}));
    list.Insert(a);  // the anchor itself stays where it is
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>", "n", "a", "b"}));

    list.Remove(a);
    EXPECT_EQ(list.InsertionAnchor(), nullptr);
    auto* m = Make("m");
    list.Remove(m);
    list.SetInsertionAnchor(b);
    list.Remove(b);
    list.Insert(m);  // the anchor left the list: appended
    EXPECT_EQ(list.Back(), m);
    EXPECT_EQ(list.InsertionAnchor(), nullptr);
    list.Append(a);  // listed again, so that the store frees them
    list.Append(b);
}

TEST_F(ObjectList, TheOpenDesktopTakesNewObjectsUnlessLoading)
{
    auto* a = Make("a");
    auto* n = Make("n");
    auto& list = store->objectList;
    list.Remove(n);
    frame.desktopOpen = true;
    list.Insert(n);
    EXPECT_FALSE(n->IsListed());
    EXPECT_EQ(frame.desktop, (std::vector<dmsPassport*>{n}));
    list.InsertBefore(a, n);  // a listed anchor: no diversion
    EXPECT_TRUE(n->IsListed());
    list.SetLoading(true);
    list.Remove(n);
    list.Insert(n);
    EXPECT_TRUE(n->IsListed());
    EXPECT_EQ(frame.desktop.size(), 1u);
}

TEST_F(ObjectList, CollectByTypeSkipsShellsBoundObjectsAndStandIns)
{
    auto* b1 = Make("b1", nullptr, typecode::BODY, 0);
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    auto* b2 = Make("b2", sub, typecode::BODY, 0);
    auto* standIn = Make("standIn", nullptr, typecode::BODY, 0);
    standIn->SetTarget(b1);
    auto* bound = Make("bound", sub, typecode::BODY, 0);
    bound->SetBinding(b1);
    std::vector<dmsPassport*> shallow, deep;
    // From the root every matching object counts; the stand-in for b1 and the bound body are skipped.
    EXPECT_EQ(store->objectList.CollectByType(typecode::BODY, root, false, shallow), 2);
    EXPECT_EQ(shallow, (std::vector<dmsPassport*>{b1, b2}));
    EXPECT_EQ(store->objectList.CollectByType(typecode::BODY, sub, true, deep), 1);
    EXPECT_EQ(deep, (std::vector<dmsPassport*>{b2}));
    std::vector<dmsPassport*> rootDeep;
    store->objectList.CollectByType(typecode::BODY, root, true, rootDeep);
    EXPECT_EQ(rootDeep, (std::vector<dmsPassport*>{b1, b2}));
}

TEST_F(ObjectList, FindRootGravityCountsOnlyTheRootsOwn)
{
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    Make("g1", nullptr, typecode::GRAVITY, 0);
    Make("gs", sub, typecode::GRAVITY, 0);
    auto [one, ok] = store->objectList.FindRootGravity();
    EXPECT_TRUE(ok);
    EXPECT_NE(one, nullptr);
    Make("g2", nullptr, typecode::GRAVITY, 0);
    auto [none, failed] = store->objectList.FindRootGravity();
    EXPECT_FALSE(failed);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(Codes().back(), std::make_pair(24, 1));
}

TEST_F(ObjectList, PushAndPopPutTheReadObjectsAfterTheModel)
{
    auto* a = Make("a");
    auto* sub = Make<assembly1>("sub");
    store->PushObjectList(sub);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"sub"}));
    auto* inner = Make("inner", sub);
    store->PopObjectList();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"<root>", "a", "sub", "inner"}));
    EXPECT_TRUE(a->IsListed());
    EXPECT_TRUE(inner->IsListed());
}

TEST_F(ObjectList, MethodFiltersKeepOrder)
{
    auto* a = new dmsPassport(typecode::LOAD, methodcode::TYPE1);
    auto* b = new dmsPassport(typecode::LOAD, 3);
    auto* c = new dmsPassport(typecode::LOAD, methodcode::TYPE1);
    std::vector<dmsPassport*> keep{a, b, c}, drop{a, b, c};
    EXPECT_EQ(KeepObjectsOfMethods(keep, {9}), 2);
    EXPECT_EQ(keep, (std::vector<dmsPassport*>{a, c}));
    EXPECT_EQ(RemoveObjectsOfMethods(drop, {9}), 1);
    EXPECT_EQ(drop, (std::vector<dmsPassport*>{b}));
    delete a, delete b, delete c;
}

}  // namespace
