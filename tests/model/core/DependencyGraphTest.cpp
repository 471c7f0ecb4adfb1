#include "CoreFixture.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "model/core/ObjectDependencyGraph.h"

namespace {

using DependencyGraph = CoreTest;

std::string Names(std::initializer_list<const dmsPassport*> path)
{
    std::string out;
    for (const dmsPassport* p : path)
        out += (out.empty() ? "" : " -> ") + FullDottedName(p);
    return out;
}

TEST_F(DependencyGraph, CyclesAreFoundFromTheStartAndNamedInDependencyOrder)
{
    auto* a = Make("A", nullptr, typecode::SENSOR);
    auto* b = Make("B", nullptr, typecode::SENSOR);
    auto* c = Make("C", nullptr, typecode::SENSOR);
    auto* x = Make("X", nullptr, typecode::SENSOR);
    auto& graph = store->dependencyGraph;
    struct Case {
        const char* what;
        std::vector<std::pair<dmsPassport*, std::vector<dmsPassport*>>> edges;
        dmsPassport* start;
        bool found;
        std::string text;
    } cases[] = {
        {"self", {{a, {a}}}, a, true, Names({a, a})},
        {"three", {{a, {b}}, {b, {c}}, {c, {a}}}, a, true, Names({a, b, c, a})},
        {"not through the start", {{x, {a}}, {a, {b}}, {b, {a}}}, x, true, Names({a, b, a})},
        {"diamond", {{a, {b, c}}, {c, {b}}}, a, false, ""},
        {"chain", {{a, {b}}, {b, {c}}}, a, false, ""},
    };
    for (const Case& k : cases) {
        graph.SetDependencies(a, {});
        graph.SetDependencies(b, {});
        graph.SetDependencies(c, {});
        graph.SetDependencies(x, {});
        for (const auto& [object, deps] : k.edges)
            graph.SetDependencies(object, deps);
        const auto result = graph.FindCycle(k.start);
        EXPECT_EQ(result.found, k.found) << k.what;
        EXPECT_EQ(result.text, k.text) << k.what;
    }
}

TEST_F(DependencyGraph, TheSameCycleIsReportedWhateverTheAddresses)
{
    // Two cycles are reachable from X; the first dependency given is explored first.
    auto* x = Make("X", nullptr, typecode::SENSOR);
    auto* p = Make("P", nullptr, typecode::SENSOR);
    auto* q = Make("Q", nullptr, typecode::SENSOR);
    auto& graph = store->dependencyGraph;
    graph.SetDependencies(p, {p});
    graph.SetDependencies(q, {q});
    graph.SetDependencies(x, {q, p});
    EXPECT_EQ(graph.FindCycle(x).text, Names({q, q}));
    graph.SetDependencies(x, {p, q, p});
    EXPECT_EQ(graph.FindCycle(x).text, Names({p, p}));
    ASSERT_NE(graph.DependenciesOf(x), nullptr);
    EXPECT_EQ(graph.DependenciesOf(x)->size(), 2u);
}

TEST_F(DependencyGraph, EditsOfOneSetKeepTheReverseIndex)
{
    auto* a = Make("A", nullptr, typecode::SENSOR);
    auto* b = Make("B", nullptr, typecode::SENSOR);
    auto* c = Make("C", nullptr, typecode::SENSOR);
    auto& graph = store->dependencyGraph;
    graph.SetDependencies(a, {});
    ASSERT_NE(graph.DependenciesOf(a), nullptr);
    EXPECT_TRUE(graph.DependenciesOf(a)->empty());
    graph.AddDependency(a, b);
    graph.AddDependencies(a, {c, b});
    EXPECT_EQ(*graph.DependenciesOf(a), (std::vector<dmsPassport*>{b, c}));
    EXPECT_EQ(graph.DependentsOf(b), std::vector<dmsPassport*>{a});
    graph.RemoveDependency(a, b);
    graph.RemoveDependency(a, b);
    graph.RemoveDependency(c, a);
    EXPECT_EQ(*graph.DependenciesOf(a), std::vector<dmsPassport*>{c});
    EXPECT_TRUE(graph.DependentsOf(b).empty());
    graph.SetDependencies(a, {b});
    EXPECT_TRUE(graph.DependentsOf(c).empty());
    EXPECT_EQ(graph.DependentsOf(b), std::vector<dmsPassport*>{a});
}

// Setting a list again (as a checked object recollects its dependencies) gives the same graph as
// setting it once on a fresh entry: nulls and repeats dropped, first occurrences in order, and the
// reverse index following.
TEST_F(DependencyGraph, SettingTheDependenciesAgainGivesTheSameGraph)
{
    auto* a = Make("A", nullptr, typecode::SENSOR);
    auto* b = Make("B", nullptr, typecode::SENSOR);
    auto* c = Make("C", nullptr, typecode::SENSOR);
    auto* d = Make("D", nullptr, typecode::SENSOR);
    auto& graph = store->dependencyGraph;
    using List = std::vector<dmsPassport*>;
    const struct {
        const char* what;
        List first, second, expected;
    } cases[] = {
        {"same", {b, c}, {b, c}, {b, c}},
        {"same with a null and a repeat", {b, c}, {b, nullptr, c, b}, {b, c}},
        {"reordered", {b, c}, {c, b}, {c, b}},
        {"one left out", {b, c}, {b}, {b}},
        {"one more", {b, c}, {b, c, d}, {b, c, d}},
        {"one replaced", {b, c}, {b, d}, {b, d}},
        {"emptied", {b, c}, {}, {}},
        {"from empty", {}, {nullptr, d}, {d}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        graph.SetDependencies(a, {});
        graph.SetDependencies(a, k.first);
        graph.SetDependencies(a, k.second);
        ASSERT_NE(graph.DependenciesOf(a), nullptr);
        EXPECT_EQ(*graph.DependenciesOf(a), k.expected);
        for (dmsPassport* o : {b, c, d}) {
            const bool named = std::find(k.expected.begin(), k.expected.end(), o) != k.expected.end();
            EXPECT_EQ(graph.DependentsOf(o), named ? List{a} : List{}) << FullDottedName(o);
        }
    }
}

TEST_F(DependencyGraph, ARemovedObjectLeavesNoEdgeForAnObjectMadeLaterAtItsAddress)
{
    auto& graph = store->dependencyGraph;
    auto* b = Make("B", nullptr, typecode::SENSOR);
    auto* a = new CountingObject(typecode::SENSOR);
    graph.SetDependencies(a, {b});
    graph.SetDependencies(b, {a});
    EXPECT_TRUE(graph.FindCycle(b).found);
    graph.RemoveObject(a);
    EXPECT_EQ(graph.DependenciesOf(a), nullptr);
    EXPECT_TRUE(graph.DependenciesOf(b)->empty());
    EXPECT_TRUE(graph.DependentsOf(b).empty());
    // A newcomer that happens to be given the same address starts with no edges, in either direction.
    graph.AddObject(a);
    graph.SetDependencies(a, {b});
    EXPECT_FALSE(graph.FindCycle(b).found);
    EXPECT_FALSE(graph.FindCycle(a).found);
    graph.RemoveObject(a);
    delete a;
}

TEST_F(DependencyGraph, TheCheckPointLogsTheCycleAndRefuses)
{
    auto* a = Make("A", nullptr, typecode::SENSOR);
    auto* b = Make("B", nullptr, typecode::SENSOR);
    store->dependencyGraph.SetDependencies(a, {b});
    store->dependencyGraph.SetDependencies(b, {a});
    ResetMessages();
    EXPECT_FALSE(RefuseDependencyCycle(a, false));
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(Codes().back(), (std::pair<int, int>{5, 108}));
    ASSERT_EQ(Last()->args.size(), 2u);
    EXPECT_EQ(Last()->args[0], FullDottedName(a));
    EXPECT_EQ(Last()->args[1], Names({a, b, a}));
    store->dependencyGraph.SetDependencies(b, {});
    EXPECT_TRUE(RefuseDependencyCycle(a, false));
}

// An object that very many others depend on (a common parameter) keeps its dependents through edits
// and removals, and answers them in address order, whether it has a few or many.
TEST_F(DependencyGraph, ManyDependentsOfOneObjectAreKeptInAddressOrder)
{
    auto& graph = store->dependencyGraph;
    using List = std::vector<dmsPassport*>;
    auto* common = Make("G", nullptr, typecode::SENSOR);
    for (const int count : {3, 32, 33, 200}) {
        SCOPED_TRACE(count);
        List users;
        for (int i = 0; i < count; ++i) {
            users.push_back(Make("U" + std::to_string(count) + "_" + std::to_string(i), nullptr, typecode::SENSOR));
            graph.SetDependencies(users.back(), {common, users.back() == users.front() ? nullptr : users.front()});
        }
        List sorted = users;
        std::sort(sorted.begin(), sorted.end(), std::less<const dmsPassport*>());
        EXPECT_EQ(graph.DependentsOf(common), sorted);

        // Every other user drops the common object; the last one is removed from the graph.
        List kept;
        for (int i = 0; i < count; ++i) {
            if (i % 2 == 1)
                graph.RemoveDependency(users[i], common);
            else if (i != count - 1)
                kept.push_back(users[i]);
        }
        graph.RemoveObject(users[count - 1]);
        std::sort(kept.begin(), kept.end(), std::less<const dmsPassport*>());
        EXPECT_EQ(graph.DependentsOf(common), kept);
        EXPECT_EQ(graph.DependenciesOf(users[count - 1]), nullptr);

        // Removing the common object leaves no edge to it in any user.
        graph.RemoveObject(common);
        EXPECT_TRUE(graph.DependentsOf(common).empty());
        for (int i = 1; i + 1 < count; ++i) {
            ASSERT_NE(graph.DependenciesOf(users[i]), nullptr);
            EXPECT_EQ(*graph.DependenciesOf(users[i]), List{users[0]});
        }
        // The objects stay in the store: they are made live again and let go of their edges.
        graph.AddObject(common);
        graph.AddObject(users[count - 1]);
        for (dmsPassport* u : users)
            graph.SetDependencies(u, {});
        EXPECT_TRUE(graph.DependentsOf(users[0]).empty());
    }
}

// An object that depends on itself (and on another) leaves nothing behind when it is removed, in
// either direction, and the count of live objects follows.
TEST_F(DependencyGraph, AnObjectThatDependsOnItselfIsRemovedWhole)
{
    auto& graph = store->dependencyGraph;
    using List = std::vector<dmsPassport*>;
    auto* a = Make("A", nullptr, typecode::SENSOR);
    auto* b = Make("B", nullptr, typecode::SENSOR);
    const std::size_t live = graph.LiveCount();
    graph.SetDependencies(a, {a, b});
    graph.SetDependencies(b, {a});
    EXPECT_EQ(graph.DependentsOf(a),
              (List{std::min(a, b, std::less<dmsPassport*>()), std::max(a, b, std::less<dmsPassport*>())}));
    EXPECT_TRUE(graph.FindCycle(a).found);

    graph.RemoveObject(a);
    EXPECT_FALSE(graph.IsLive(a));
    EXPECT_EQ(graph.LiveCount(), live - 1);
    EXPECT_EQ(graph.DependenciesOf(a), nullptr);
    EXPECT_TRUE(graph.DependentsOf(a).empty());
    EXPECT_TRUE(graph.DependentsOf(b).empty());
    ASSERT_NE(graph.DependenciesOf(b), nullptr);
    EXPECT_TRUE(graph.DependenciesOf(b)->empty());
    graph.RemoveObject(a);  // a second removal changes nothing
    EXPECT_EQ(graph.LiveCount(), live - 1);
    graph.AddObject(a);
    graph.AddObject(a);
    EXPECT_EQ(graph.LiveCount(), live);
    EXPECT_TRUE(graph.IsLive(a));
}

// Whether an object is live does not depend on its edges: an object that was removed stays so while
// others name it (a few or very many), and a live one stays live while they come and go.
TEST_F(DependencyGraph, LivenessDoesNotFollowTheEdges)
{
    auto& graph = store->dependencyGraph;
    auto* kept = Make("K", nullptr, typecode::SENSOR);
    auto* gone = Make("G", nullptr, typecode::SENSOR);
    graph.RemoveObject(gone);
    const std::size_t live = graph.LiveCount();
    std::vector<dmsPassport*> users;
    for (const int count : {1, 2, 3, 32, 33, 100}) {
        SCOPED_TRACE(count);
        while (static_cast<int>(users.size()) < count) {
            users.push_back(Make("U" + std::to_string(users.size()), nullptr, typecode::SENSOR));
            graph.SetDependencies(users.back(), {kept, gone});
        }
        EXPECT_TRUE(graph.IsLive(kept));
        EXPECT_FALSE(graph.IsLive(gone));
        EXPECT_EQ(graph.DependentsOf(gone).size(), users.size());
        EXPECT_EQ(graph.LiveCount(), live + users.size());
    }
    for (dmsPassport* u : users)
        graph.SetDependencies(u, {});
    EXPECT_TRUE(graph.DependentsOf(kept).empty());
    EXPECT_TRUE(graph.DependentsOf(gone).empty());
    EXPECT_TRUE(graph.IsLive(kept));
    EXPECT_FALSE(graph.IsLive(gone));
    graph.AddObject(gone);
}

// A graph told to expect a few objects keeps every answer as it grows far past that, and so does one
// told to expect very many (a large table takes its memory in large pages): object i depends on i-1,
// on i/2 and, every fifth, on the next one (before that one has an entry of its own). Every third
// object is then removed and added again: it comes back live, with no edges either way.
TEST_F(DependencyGraph, TheTableKeepsItsAnswersWhenItGrowsPastItsHint)
{
    using List = std::vector<dmsPassport*>;
    constexpr int kCount = 300;
    List objects;
    for (int i = 0; i < kCount; ++i)
        objects.push_back(Make("N" + std::to_string(i), nullptr, typecode::SENSOR));
    // The dependencies of object i as given, and as kept (nulls and repeats dropped, first kept).
    const auto given = [&objects](int i) {
        return List{i > 0 ? objects[i - 1] : nullptr, objects[i / 2],
                    i % 5 == 0 && i + 1 < kCount ? objects[i + 1] : nullptr};
    };
    const auto kept = [](const List& list) {
        List out;
        for (dmsPassport* d : list)
            if (d && std::find(out.begin(), out.end(), d) == out.end())
                out.push_back(d);
        return out;
    };

    for (const std::size_t hint : {std::size_t{4}, std::size_t{200000}}) {
        SCOPED_TRACE(hint);
        ObjectDependencyGraph graph;
        graph.ExpectObjects(hint);
        for (int i = 0; i < kCount; ++i) {
            graph.AddObject(objects[i]);
            graph.SetDependencies(objects[i], given(i));
        }
        std::vector<bool> removed(kCount, false);
        for (int i = 0; i < kCount; i += 3) {
            graph.RemoveObject(objects[i]);
            graph.AddObject(objects[i]);
            removed[i] = true;
        }

        // What each object should answer: its own list less the removed objects (a removed object kept
        // none of its own), and as dependents the objects naming it, by address.
        std::vector<List> dependencies(kCount);
        std::vector<List> dependents(kCount);
        for (int i = 0; i < kCount; ++i) {
            if (removed[i])
                continue;
            for (dmsPassport* d : kept(given(i))) {
                const auto j = std::find(objects.begin(), objects.end(), d) - objects.begin();
                if (removed[j])
                    continue;
                dependencies[i].push_back(d);
                dependents[j].push_back(objects[i]);
            }
        }
        EXPECT_EQ(graph.LiveCount(), static_cast<std::size_t>(kCount));
        for (int i = 0; i < kCount; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(graph.IsLive(objects[i]));
            const auto* list = graph.DependenciesOf(objects[i]);
            if (removed[i]) {
                EXPECT_EQ(list, nullptr);
            } else {
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(*list, dependencies[i]);
            }
            std::sort(dependents[i].begin(), dependents[i].end(), std::less<const dmsPassport*>());
            EXPECT_EQ(graph.DependentsOf(objects[i]), dependents[i]);
        }

        // A cycle closed through the grown table is found and named from the start.
        graph.SetDependencies(objects[4], {objects[200]});
        graph.SetDependencies(objects[200], {objects[100]});
        graph.SetDependencies(objects[100], {objects[4]});
        EXPECT_EQ(graph.FindCycle(objects[4]).text, Names({objects[4], objects[200], objects[100], objects[4]}));
    }
}

// A list emptied by edits or by the removal of what it named stays a list (empty, not missing), in
// both of its forms: one dependency held in place and several in a block. Clearing the graph forgets
// every object, and it can be used again afterwards.
TEST_F(DependencyGraph, EmptiedListsStayAndClearingForgetsEverything)
{
    using List = std::vector<dmsPassport*>;
    auto* a = Make("A", nullptr, typecode::SENSOR);
    auto* b = Make("B", nullptr, typecode::SENSOR);
    auto* c = Make("C", nullptr, typecode::SENSOR);
    auto* d = Make("D", nullptr, typecode::SENSOR);
    const struct {
        const char* what;
        List first;
        bool byRemoval;
    } cases[] = {
        {"one, edited away", {b}, false},
        {"three, edited away", {b, c, d}, false},
        {"one, removed", {b}, true},
        {"three, removed", {b, c, d}, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ObjectDependencyGraph graph;
        for (dmsPassport* o : {a, b, c, d})
            graph.AddObject(o);
        graph.SetDependencies(a, k.first);
        for (dmsPassport* o : k.first) {
            if (k.byRemoval)
                graph.RemoveObject(o);
            else
                graph.RemoveDependency(a, o);
        }
        ASSERT_NE(graph.DependenciesOf(a), nullptr);
        EXPECT_TRUE(graph.DependenciesOf(a)->empty());
        EXPECT_EQ(graph.LiveCount(), k.byRemoval ? 4 - k.first.size() : 4u);
        for (dmsPassport* o : k.first)
            EXPECT_TRUE(graph.DependentsOf(o).empty());
        graph.AddDependency(a, c);
        EXPECT_EQ(*graph.DependenciesOf(a), List{c});
        EXPECT_EQ(graph.DependentsOf(c), List{a});

        graph.Clear();
        EXPECT_EQ(graph.LiveCount(), 0u);
        for (dmsPassport* o : {a, b, c, d}) {
            EXPECT_FALSE(graph.IsLive(o));
            EXPECT_EQ(graph.DependenciesOf(o), nullptr);
            EXPECT_TRUE(graph.DependentsOf(o).empty());
        }
        graph.AddObject(b);
        graph.SetDependencies(b, {d, c});
        EXPECT_EQ(graph.LiveCount(), 1u);
        EXPECT_EQ(*graph.DependenciesOf(b), (List{d, c}));
        EXPECT_EQ(graph.DependentsOf(d), List{b});
    }
}

// Objects made and removed in turn, many more over time than the table has room for, while a few stay:
// the places the removed ones leave are taken again and cleared when the table is made anew, and the
// objects that stay keep their own lists, gain and lose the dependents that come and go, and stay live.
// The objects that come and go are addresses only (the graph never reads an object it is not asked to
// name).
TEST_F(DependencyGraph, ObjectsThatComeAndGoLeaveTheOthersAsTheyWere)
{
    using List = std::vector<dmsPassport*>;
    constexpr int kKept = 40;
    constexpr int kPassing = 1500;
    List kept;
    for (int i = 0; i < kKept; ++i)
        kept.push_back(Make("K" + std::to_string(i), nullptr, typecode::SENSOR));
    std::vector<std::max_align_t> arena(kPassing * 4);
    const auto passing = [&arena](int round, int i) {
        return reinterpret_cast<dmsPassport*>(&arena[static_cast<std::size_t>((round % 4) * kPassing + i)]);
    };

    ObjectDependencyGraph graph;
    graph.ExpectObjects(8);
    for (int i = 0; i < kKept; ++i) {
        graph.AddObject(kept[i]);
        graph.SetDependencies(kept[i], {kept[(i + 1) % kKept]});
    }
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < kPassing; ++i) {
            graph.AddObject(passing(round, i));
            graph.SetDependencies(passing(round, i), {kept[i % kKept], kept[(i * 7) % kKept]});
        }
        EXPECT_EQ(graph.LiveCount(), static_cast<std::size_t>(kKept + kPassing));
        // Kept object 0 is named by the last kept one and by every passing object whose i or 7i is a
        // multiple of kKept.
        List naming{kept[kKept - 1]};
        for (int i = 0; i < kPassing; ++i)
            if (i % kKept == 0 || (i * 7) % kKept == 0)
                naming.push_back(passing(round, i));
        std::sort(naming.begin(), naming.end(), std::less<const dmsPassport*>());
        EXPECT_EQ(graph.DependentsOf(kept[0]), naming);
        // The passing objects go, in an order of their own; those of the round before are gone.
        for (int i = 0; i < kPassing; ++i)
            graph.RemoveObject(passing(round, (i * 11) % kPassing));
        EXPECT_FALSE(graph.IsLive(passing(round, 5)));
        EXPECT_EQ(graph.DependenciesOf(passing(round, 5)), nullptr);
        EXPECT_EQ(graph.LiveCount(), static_cast<std::size_t>(kKept));
        for (int i = 0; i < kKept; ++i) {
            ASSERT_TRUE(graph.IsLive(kept[i])) << i;
            const auto* own = graph.DependenciesOf(kept[i]);
            ASSERT_NE(own, nullptr) << i;
            EXPECT_EQ(*own, List{kept[(i + 1) % kKept]}) << i;
            EXPECT_EQ(graph.DependentsOf(kept[i]), List{kept[(i + kKept - 1) % kKept]}) << i;
        }
    }
}

}  // namespace
