// The infinite domain: every admissible couple once, in the fixed step order; the filters; the tables a run
// starts with; the trimming of the evaluated table.
#include <algorithm>
#include <map>
#include <set>

#include "contact/domains/InfiniteDomain.h"
#include "DomainFixture.h"

using namespace DomainTests;

namespace {

// The cast is unchecked, so this suits only a manifold built with DomainKind::Infinite, whose
// first domain is the one ManifoldWith created. It gives the tests access to the domain's own
// tables, pairTable and pairTopologies, from which a run fills the manifold's candidates.
InfiniteDomainBase& Infinite(ContactManifold& manifold)
{
    return static_cast<InfiniteDomainBase&>(*manifold.domains.front());
}

// The creation indices of a pair's topologies, lower first.
std::pair<std::uint64_t, std::uint64_t> Couple(const PairPtr& pair)
{
    // Ordering the two indices makes (a, b) and (b, a) the same key, so a comparison does not
    // depend on which topology a pair happens to list first.
    const auto a = pair->FirstTopology()->CreationIndex();
    const auto b = pair->SecondTopology()->CreationIndex();
    return {std::min(a, b), std::max(a, b)};
}

// The per-kind list of two topology kinds.
std::size_t ListOf(std::uint64_t k1, std::uint64_t k2)
{
    using namespace Topology::TopologyKind;
    // The map holds each couple once, with its kinds in ascending numeric order, so the arguments
    // are sorted first. A new entry must be written in that order too or it is never found.
    const auto lo = std::min(k1, k2);
    const auto hi = std::max(k1, k2);
    const std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> lists = {
        {{Body, Body}, PairListIndex::BodyBody},
        {{Body, Sphere}, PairListIndex::BodyDiscreteElement},
        {{Body, SphereLine}, PairListIndex::BodyDiscreteElement},
        {{Body, SuperEllipsoid}, PairListIndex::BodyDiscreteElement},
        {{Body, Point}, PairListIndex::BodyPoint},
        {{Sphere, Sphere}, PairListIndex::SphereSphere},
        {{SphereLine, SphereLine}, PairListIndex::SphereLineSphereLine},
        {{SuperEllipsoid, SuperEllipsoid}, PairListIndex::SuperEllipsoidSuperEllipsoid},
        {{Sphere, SphereLine}, PairListIndex::SphereSphereLine},
        {{Sphere, SuperEllipsoid}, PairListIndex::SphereSuperEllipsoid},
        {{SphereLine, SuperEllipsoid}, PairListIndex::SphereLineSuperEllipsoid},
        {{Sphere, Point}, PairListIndex::SpherePoint},
        {{SphereLine, Point}, PairListIndex::SphereLinePoint},
        {{SuperEllipsoid, Point}, PairListIndex::SuperEllipsoidPoint},
    };
    // Two points have no entry, and at() throws for them, so callers must skip that couple before
    // asking.
    return lists.at({lo, hi});
}

// counts[0..3]: spheres, sphere-lines, box elements, points, spread along x.
std::vector<TopologyPtr> Elements(const std::array<int, 4>& counts)
{
    // The result is grouped by kind in the order of counts, and the tests index into it on that
    // basis: {3, 0, 0, 2} gives spheres at 0 to 2 and points at 3 and 4.
    std::vector<TopologyPtr> made;
    double x = 0;
    for (int i = 0; i < counts[0]; ++i) {
        // x grows before each use and is shared by the four loops, so the first element lies at x
        // = 1 and no two elements share a place.
        made.push_back(SphereAt({x += 1, 0, 0}, 0.1));
    }
    for (int i = 0; i < counts[1]; ++i) {
        made.push_back(CapsuleAt(FrameAt({x += 1, 0, 0}), 0.05, 0.2));
    }
    for (int i = 0; i < counts[2]; ++i) {
        made.push_back(BoxElementAt(FrameAt({x += 1, 0, 0}), {0.1, 0.2, 0.3}));
    }
    for (int i = 0; i < counts[3]; ++i) {
        made.push_back(PointAt({x += 1, 0, 0}));
    }
    return made;
}

}  // namespace

TEST(InfiniteDomain, PairsEveryAdmissibleCoupleOnceInItsPerKindList)
{
    // Against a brute-force enumeration of the couples of distinct topologies, points never with points.
    for (const std::array<int, 4> counts : {std::array<int, 4>{3, 0, 0, 0},
                                            {0, 1, 0, 0},
                                            {0, 0, 2, 3},
                                            {2, 2, 2, 2},
                                            {3, 0, 0, 2},
                                            {1, 3, 0, 4},
                                            {0, 2, 3, 0}}) {
        // Interleave the kinds in the element's list: dispatching must not depend on the order given.
        auto topologies = Elements(counts);
        std::reverse(topologies.begin(), topologies.end());
        auto manifold = ManifoldWith(topologies, DomainKind::Infinite);
        manifold->PrepareRun();
        // A multiset, since a set would hide a couple that the domain listed twice.
        std::multiset<std::pair<std::uint64_t, std::uint64_t>> expected;
        std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> expectedList;
        for (std::size_t i = 0; i < topologies.size(); ++i) {
            for (std::size_t j = i + 1; j < topologies.size(); ++j) {
                const auto ki = topologies[i]->Kind();
                const auto kj = topologies[j]->Kind();
                // For counts {2, 2, 2, 2} there are 8 * 7 / 2 = 28 couples, and leaving out the
                // one of two points gives 27. A single sphere-line gives none, so the tables must
                // then be empty.
                if (ki == Topology::TopologyKind::Point && kj == Topology::TopologyKind::Point) {
                    continue;
                }
                const auto a = topologies[i]->CreationIndex();
                const auto b = topologies[j]->CreationIndex();
                expected.insert({std::min(a, b), std::max(a, b)});
                expectedList[{std::min(a, b), std::max(a, b)}] = ListOf(ki, kj);
            }
        }
        const auto& table = Infinite(*manifold).pairTable;
        std::multiset<std::pair<std::uint64_t, std::uint64_t>> found;
        for (const auto& pair : table.pairs) {
            found.insert(Couple(pair));
        }
        EXPECT_EQ(found, expected) << counts[0] << counts[1] << counts[2] << counts[3];
        std::size_t perKind = 0;
        // Starts at 1 to leave out the joint list `pairs`; each couple must then turn up in
        // exactly one per-kind list, which the total in perKind confirms.
        for (std::size_t list = 1; list < PairListIndex::Count; ++list) {
            for (const auto& pair : table.List(list)) {
                EXPECT_EQ(expectedList.at(Couple(pair)), list);
                ++perKind;
            }
        }
        EXPECT_EQ(perKind, expected.size());
        // Nothing is filtered: the candidate table is the pair table.
        EXPECT_EQ(manifold->candidatePairs.pairs, table.pairs);
        EXPECT_EQ(Infinite(*manifold).pairTopologies.size(), expected.size());
    }
}

TEST(InfiniteDomain, SpherePointThenSphereSphereLeadTheEvaluatedTable)
{
    // Mask 18: three spheres, two points.
    auto topologies = Elements({3, 0, 0, 2});
    auto manifold = ManifoldWith(topologies, DomainKind::Infinite);
    manifold->PrepareRun();
    const auto& evaluated = manifold->evaluatedPairs;
    // Three spheres with two points give 3 * 2 = 6 pairs, and three spheres among themselves give
    // 3.
    ASSERT_EQ(evaluated.spherePoint.size(), 6u);
    ASSERT_EQ(evaluated.sphereSphere.size(), 3u);
    // A copy, because `evaluated` refers to the live table, which is extended and trimmed further
    // down.
    PairList expected = evaluated.spherePoint;
    expected.insert(expected.end(), evaluated.sphereSphere.begin(), evaluated.sphereSphere.end());
    EXPECT_EQ(evaluated.pairs, expected);
    // The step S×P comes first: sphere i with every point, in list order.
    EXPECT_EQ(TopologiesOf(evaluated.spherePoint[1]), std::make_pair(topologies[0], topologies[4]));
    EXPECT_EQ(TopologiesOf(evaluated.spherePoint[2]), std::make_pair(topologies[1], topologies[3]));

    // Trimming keeps them and drops whatever the manifold appended after them.
    manifold->evaluatedPairs.pairs.push_back(manifold->candidatePairs.spherePoint[0]);
    // Which pair is appended does not matter here. What counts is its place: in `pairs` behind the
    // nine leading ones, and in a list other than the two that lead the table.
    manifold->evaluatedPairs.bodyBody.push_back(manifold->candidatePairs.spherePoint[0]);
    manifold->ClearPairLists();
    EXPECT_EQ(manifold->evaluatedPairs.pairs, expected);
    EXPECT_TRUE(manifold->evaluatedPairs.bodyBody.empty());
    EXPECT_EQ(manifold->candidatePairs.pairs.size(), 9u);

    // A mask without spheres leaves the evaluated table empty.
    auto withoutSpheres = ManifoldWith(Elements({0, 2, 1, 2}), DomainKind::Infinite);
    withoutSpheres->PrepareRun();
    EXPECT_TRUE(withoutSpheres->evaluatedPairs.pairs.empty());
    // One couple of sphere-lines, 2 of a sphere-line with the box element, 4 of a sphere-line with
    // a point and 2 of the box element with a point.
    EXPECT_EQ(withoutSpheres->candidatePairs.pairs.size(), 1u + 2 + 4 + 2);
}

TEST(InfiniteDomain, FiltersLeaveCouplesOutWhereTheyAct)
{
    auto topologies = Elements({3, 0, 0, 0});
    // Set up is put off until UpdateEntries below, because the pre-filter acts while the domain's
    // pair table is built and has to be installed by then.
    auto manifold = ManifoldWith(topologies, DomainKind::Infinite, {}, false);
    // A filter that answers true drops the couple. Testing membership makes the answer independent
    // of the order in which the two topologies are passed.
    const auto is = [](const TopologyPtr& t, const TopologyPtr& a, const TopologyPtr& b) { return t == a || t == b; };
    const auto s0 = topologies[0], s1 = topologies[1], s2 = topologies[2];
    manifold->SetPreFilter([&](const TopologyPtr& a, const TopologyPtr& b) { return is(s0, a, b) && is(s1, a, b); });
    int postCalls = 0;
    // Replaces the keep-everything post-filter of ManifoldWith. It acts at the start of a run, so
    // (s0, s2) stays in the domain's pairTable and is missing only from the manifold's tables.
    manifold->SetPostFilter([&](const TopologyPtr& a, const TopologyPtr& b) {
        ++postCalls;
        return is(s0, a, b) && is(s2, a, b);
    });
    manifold->UpdateEntries();
    auto& domain = Infinite(*manifold);
    ASSERT_EQ(domain.pairTable.pairs.size(), 2u);  // (s0, s2) and (s1, s2)
    EXPECT_EQ(TopologiesOf(domain.pairTable.pairs[0]), std::make_pair(s0, s2));
    manifold->PrepareRun();
    // Two couples passed the pre-filter and each is asked about twice, 2 * 2 = 4; (s0, s1) never
    // gets this far.
    EXPECT_EQ(postCalls, 4);  // once for `pairs`, once for the per-kind list
    EXPECT_EQ(manifold->candidatePairs.pairs, (PairList{domain.pairTable.pairs[1]}));
    EXPECT_EQ(manifold->evaluatedPairs.pairs, (PairList{domain.pairTable.pairs[1]}));

    // A second run start gives the same tables.
    const auto candidates = manifold->candidatePairs.pairs;
    const auto evaluated = manifold->evaluatedPairs.pairs;
    manifold->PrepareRun();
    // The tables are rebuilt, not added to: a start that appended would leave two candidates here.
    EXPECT_EQ(manifold->candidatePairs.pairs, candidates);
    EXPECT_EQ(manifold->evaluatedPairs.pairs, evaluated);
    EXPECT_EQ(manifold->candidatePairs.sphereSphere, candidates);

    // Without a post-filter a run cannot start.
    manifold->SetPostFilter({});
    // Calling an empty std::function throws this, which is why ManifoldWith installs a post-filter
    // even for tests that filter nothing.
    EXPECT_THROW(manifold->PrepareRun(), std::bad_function_call);
}

TEST_F(KernelDomains, BodyPairsListSpheresThenSphereLinesThenBoxElements)
{
    const auto b0 = KernelBox({0, 0, 0}, {1, 1, 1});
    const auto b1 = KernelBox({3, 0, 0}, {1, 1, 1});
    auto elements = Elements({2, 2, 0, 0});
    // Kinds are mixed on purpose, but within each kind the order is kept: b0 before b1, and each
    // element before the next of its kind.
    std::vector<TopologyPtr> topologies = {elements[2], b0, elements[0], b1, elements[3], elements[1]};
    auto manifold = ManifoldWith(topologies, DomainKind::Infinite);
    manifold->PrepareRun();
    const auto& listed = manifold->candidatePairs.bodyDiscreteElement;
    ASSERT_EQ(listed.size(), 8u);
    // The element's kind is the outermost order, then the body, then the element, so both bodies
    // go through the spheres before either meets a sphere-line.
    const std::vector<std::pair<TopologyPtr, TopologyPtr>> expected = {
        {b0, elements[0]}, {b0, elements[1]}, {b1, elements[0]}, {b1, elements[1]},
        {b0, elements[2]}, {b0, elements[3]}, {b1, elements[2]}, {b1, elements[3]},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(TopologiesOf(listed[i]), expected[i]) << i;
    }
    EXPECT_EQ(Infinite(*manifold).pairTable.bodyDiscreteElement, listed);

    // Mask 15: the body-box-element pairs follow them.
    auto boxes = Elements({0, 0, 1, 0});
    topologies.push_back(boxes[0]);
    auto all = ManifoldWith(topologies, DomainKind::Infinite);
    all->PrepareRun();
    const auto& withBoxes = all->candidatePairs.bodyDiscreteElement;
    ASSERT_EQ(withBoxes.size(), 10u);
    // The explicit TopologyPtr gives both sides of the comparison the same pair type, as b0 is a
    // pointer to the derived body class.
    EXPECT_EQ(TopologiesOf(withBoxes[8]), std::make_pair(TopologyPtr(b0), boxes[0]));
    EXPECT_EQ(TopologiesOf(withBoxes[9]), std::make_pair(TopologyPtr(b1), boxes[0]));
}
