// The regular mesh domain's search against an independent brute-force reference: 2,000 random spheres,
// capsules, turned box elements and points, searched on one thread and on four; turned boxes touching at their
// corners; bodies and the cells near their surface; a body the faceter rejects.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "contact/domains/RegularMeshDomain.h"
#include "DomainFixture.h"

using namespace DomainTests;

namespace {

RegularMeshDomainBase& Mesh(ContactManifold& manifold)
{
    return static_cast<RegularMeshDomainBase&>(*manifold.domains.front());
}

Vector3 RandomUnit(std::mt19937_64& random)
{
    std::normal_distribution<double> normal;
    for (;;) {
        const Vector3 v{normal(random), normal(random), normal(random)};
        const double n = length(v);
        if (n > 1e-6) {
            return v * (1 / n);
        }
    }
}

struct Element {
    TopologyPtr topology;
    Vector3 centre;
    double reach;   // radius of the sphere about the centre that holds the element
    double extent;  // the element's largest diameter in any direction
};

using Couple = std::pair<std::uint64_t, std::uint64_t>;

Couple CoupleOf(const TopologyPtr& a, const TopologyPtr& b)
{
    return {std::min(a->CreationIndex(), b->CreationIndex()), std::max(a->CreationIndex(), b->CreationIndex())};
}

// Every pair listed by the search, both tables; fails on a couple listed twice.
std::set<Couple> Listed(const ContactManifold& manifold)
{
    std::set<Couple> listed;
    for (const auto* table : {&manifold.candidatePairs, &manifold.evaluatedPairs}) {
        for (const auto& pair : table->pairs) {
            const auto [a, b] = TopologiesOf(pair);
            EXPECT_TRUE(listed.insert(CoupleOf(a, b)).second) << "listed twice";
            if (a->Kind() == b->Kind()) {
                EXPECT_LT(a->CreationIndex(), b->CreationIndex()) << "couples of a kind start at the earlier made";
            }
        }
    }
    return listed;
}

}  // namespace

TEST(CellSearch, ListsExactlyTheCouplesOfNeighbouringCellsAndEveryTouchingOne)
{
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> position(-0.55, 0.55);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Element> elements;
    for (int n = 0; n < 2000; ++n) {
        const Vector3 centre{position(random), position(random), position(random)};
        const CoordinateFrame frame = FrameAt(centre, Rotation(RandomUnit(random), M_PI * unit(random)));
        switch (n % 4) {
        case 0: {
            const double r = 0.005 + 0.015 * unit(random);
            elements.push_back({SphereAt(centre, r), centre, r, 2 * r});
            break;
        }
        case 1: {
            const double r = 0.003 + 0.007 * unit(random);
            const double l = 0.01 + 0.02 * unit(random);
            elements.push_back({CapsuleAt(frame, r, l), centre, 0.5 * l + r, l + 2 * r});
            break;
        }
        case 2: {
            const Vector3 s{0.01 + 0.02 * unit(random), 0.01 + 0.02 * unit(random), 0.01 + 0.02 * unit(random)};
            const double diagonal = length(s);
            elements.push_back({BoxElementAt(frame, s), centre, 0.5 * diagonal, diagonal});
            break;
        }
        default: elements.push_back({PointAt(centre), centre, 0, 0}); break;
        }
    }
    std::vector<TopologyPtr> topologies;
    for (const auto& e : elements) {
        topologies.push_back(e.topology);
    }
    // On one thread and on four, where the pairs the cache lacks are made ahead (on the team), and with a
    // pre-filter that passes every couple, where each pair is made in its turn: the same couples in the same
    // order, each once.
    struct Run {
        int threads;
        bool preFilter;
    };
    std::vector<std::vector<Couple>> orders;
    std::unique_ptr<ContactManifold> manifold;
    const int saved = omp_get_max_threads();
    for (const Run run : {Run{4, true}, Run{1, false}, Run{4, false}}) {
        omp_set_num_threads(run.threads);
        manifold = ManifoldWith(topologies, DomainKind::RegularMesh, DomainBox({1, 1, 1}));
        if (run.preFilter) {
            manifold->SetPreFilter([](const TopologyPtr&, const TopologyPtr&) { return false; });
        }
        manifold->PrepareRun();
        manifold->ResetPairs();
        omp_set_num_threads(saved);
        std::vector<Couple>& order = orders.emplace_back();
        for (const auto* table : {&manifold->candidatePairs, &manifold->evaluatedPairs}) {
            for (const auto& pair : table->pairs) {
                const auto [a, b] = TopologiesOf(pair);
                order.push_back(CoupleOf(a, b));
            }
        }
    }
    EXPECT_TRUE(orders[0] == orders[1]);
    EXPECT_TRUE(orders[0] == orders[2]);
    const std::set<Couple> listed = Listed(*manifold);

    // The grid by its closed form: edge 1.05 x the largest diameter, floor(1 / edge) cells of 1 / n.
    double largest = 0;
    for (const auto& e : elements) {
        largest = std::max(largest, e.extent);
    }
    const int n = static_cast<int>(std::floor(1.0 / (1.05 * largest)));
    const double cell = 1.0 / n;
    const auto cellOf = [&](const Vector3& p, std::array<int, 3>& c) {
        bool inside = true;
        for (int a = 0; a < 3; ++a) {
            c[static_cast<std::size_t>(a)] =
                static_cast<int>(std::floor((p.element(static_cast<std::uint8_t>(a)) + 0.5) / cell));
            inside = inside && c[static_cast<std::size_t>(a)] >= 0 && c[static_cast<std::size_t>(a)] <= n;
        }
        return inside;
    };
    std::set<Couple> neighbours;
    std::size_t touching = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        std::array<int, 3> ci{};
        const bool insideI = cellOf(elements[i].centre, ci);
        for (std::size_t j = i + 1; j < elements.size(); ++j) {
            const auto ki = elements[i].topology->Kind();
            const auto kj = elements[j].topology->Kind();
            if (ki == Topology::TopologyKind::Point && kj == Topology::TopologyKind::Point) {
                continue;
            }
            std::array<int, 3> cj{};
            const bool insideJ = cellOf(elements[j].centre, cj);
            const Couple couple = CoupleOf(elements[i].topology, elements[j].topology);
            bool adjacent = insideI && insideJ;
            for (std::size_t a = 0; a < 3; ++a) {
                adjacent = adjacent && std::abs(ci[a] - cj[a]) <= 1;
            }
            if (adjacent) {
                neighbours.insert(couple);
            }
            // Two elements can touch only when the spheres that hold them meet.
            const double gap = length(elements[i].centre - elements[j].centre) - elements[i].reach - elements[j].reach;
            if (gap <= 0 && insideI && insideJ) {
                ++touching;
                EXPECT_TRUE(listed.count(couple)) << "a touching couple was not listed: " << i << ", " << j;
            }
        }
    }
    EXPECT_GT(touching, 20u);
    EXPECT_EQ(listed, neighbours);
    // A second search lists the same pair objects (in the order of the cells, which is a hash order).
    PairList before = manifold->candidatePairs.pairs;
    manifold->ResetPairs();
    PairList after = manifold->candidatePairs.pairs;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_TRUE(after == before);
}

TEST(CellSearch, TurnedBoxesTouchingAtTheirCornersAreListed)
{
    // Two cubes of side a whose body diagonals lie along x: they reach a sqrt(3) / 2 from their centres along x
    // and touch corner to corner at a centre distance below a sqrt(3).
    const double a = 0.1;
    const Matrix3 diagonalOnX =
        Rotation(length(Vector3{0, 1, -1}) > 0 ? Vector3{0, 1, -1} * (1 / std::sqrt(2.0)) : Vector3{0, 0, 1},
                 std::acos(1 / std::sqrt(3.0)));
    // The rotation carries (1, 1, 1) / sqrt(3) onto x.
    const Vector3 carried = diagonalOnX * Vector3{1, 1, 1} * (1 / std::sqrt(3.0));
    ASSERT_NEAR(carried.x, 1, 1e-12);
    const double edge = 1.05 * a * std::sqrt(3.0);
    const double side = 4 * edge;  // four cells along x
    const double distance = 1.7 * a;
    // The first centre near the top of cell 0, the second 1.7 a further: one cell apart with the diagonal
    // rule, two with the side length.
    const double x0 = -0.5 * side + 0.95 * edge;
    const auto first = BoxElementAt(FrameAt({x0, 0, 0}, diagonalOnX), {a, a, a});
    const auto second = BoxElementAt(FrameAt({x0 + distance, 0, 0}, diagonalOnX), {a, a, a});
    ASSERT_GT(std::floor((x0 + distance + 0.5 * side) / (1.05 * a)) - std::floor((x0 + 0.5 * side) / (1.05 * a)), 1);
    auto manifold = ManifoldWith({first, second}, DomainKind::RegularMesh, DomainBox({side, side, side}));
    manifold->ResetPairs();
    ASSERT_EQ(manifold->candidatePairs.superEllipsoidSuperEllipsoid.size(), 1u);
    EXPECT_EQ(TopologiesOf(manifold->candidatePairs.pairs[0]), std::make_pair(TopologyPtr(first), TopologyPtr(second)));
}

TEST_F(KernelDomains, BodiesPairWithElementsInTheCellsNearTheirSurface)
{
    // A 2 m cube centred at the origin; a sphere of diameter 0.05 rests on the middle of its top face, another
    // sits at its centre (inside the body's cell box, far from its surface), a third lies above it, two cells
    // clear of the surface.
    const auto body = KernelBox({-1, -1, -1}, {2, 2, 2});
    const auto resting = SphereAt({0, 0, 1.025}, 0.025);
    const auto deep = SphereAt({0, 0, 0}, 0.025);
    const auto above = SphereAt({0, 0, 1.4}, 0.025);
    auto manifold = ManifoldWith({body, resting, deep, above}, DomainKind::RegularMesh, DomainBox({3, 3, 3}));
    auto& domain = Mesh(*manifold);
    ASSERT_EQ(domain.bodyMeshes.count(body), 1u);
    manifold->PrepareRun();
    EXPECT_FALSE(domain.bodyCellSets.at(body).empty());
    manifold->ResetPairs();
    const auto& listed = manifold->candidatePairs.bodyDiscreteElement;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(TopologiesOf(listed[0]), std::make_pair(TopologyPtr(body), TopologyPtr(resting)));

    // A body whose filter answers true keeps the cells marked at the run's start, even after it has moved.
    manifold->SetBodyFilter(
        [](const std::shared_ptr<ContactDomain>&, const std::shared_ptr<Topology::ContactBody>&) { return true; });
    const CellSet marked = domain.bodyCellSets.at(body);
    CoordinateFrame moved = body->Placement();
    moved.origin = {0.5, 0, 0};
    body->SetPlacement(moved);
    manifold->ResetPairs();
    EXPECT_TRUE(domain.bodyCellSets.at(body) == marked);
}

TEST_F(KernelDomains, ABodyTheFaceterRejectsFailsTheSetup)
{
    const auto good = KernelBox({0, 0, 0}, {1, 1, 1});
    const auto empty = std::make_shared<Topology::ContactRGKBody>(RGK::Topols::Body{});
    auto manifold =
        ManifoldWith({good, empty, SphereAt({0, 0, 0}, 0.1)}, DomainKind::RegularMesh, DomainBox({3, 3, 3}), false);
    try {
        manifold->UpdateEntries();
        ADD_FAILURE() << "the set-up accepted a body without mesh";
    } catch (const BodyMeshError& error) {
        EXPECT_EQ(error.body, empty);
        EXPECT_NE(error.result, 0);
    }
    // The body before it was meshed.
    EXPECT_EQ(Mesh(*manifold).bodyMeshes.count(good), 1u);
}
