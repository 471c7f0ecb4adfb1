// The regular grid of a box domain: cell counts and sizes from the largest element, the accepted index range,
// axes without cells, far and undefined coordinates, and the cache capacities of the domain's set-up.
#include <omp.h>

#include <cmath>
#include <limits>

#include "contact/domains/RegularMeshDomain.h"
#include "DomainFixture.h"

using namespace DomainTests;

namespace {

RegularMeshDomainBase& Mesh(ContactManifold& manifold)
{
    return static_cast<RegularMeshDomainBase&>(*manifold.domains.front());
}

}  // namespace

TEST(RegularGrid, CellsFromTheLargestElementFillTheBox)
{
    const auto box = DomainBox({1.0, 1.0, 0.3});
    auto manifold =
        ManifoldWith({SphereAt({0, 0, 0}, 0.05), SphereAt({0.2, 0, 0}, 0.03)}, DomainKind::RegularMesh, box);
    const RegularGrid& grid = Mesh(*manifold).grid;
    EXPECT_DOUBLE_EQ(grid.requestedEdge, 0.105);
    EXPECT_EQ(grid.cellCounts, (std::array<std::int32_t, 3>{9, 9, 2}));
    EXPECT_DOUBLE_EQ(grid.cellSize[0], 1.0 / 9);
    EXPECT_DOUBLE_EQ(grid.cellSize[1], 1.0 / 9);
    EXPECT_DOUBLE_EQ(grid.cellSize[2], 0.15);
    EXPECT_DOUBLE_EQ(grid.halfExtents[2], 0.15);

    // Points do not change the edge: mask 18 gives the grid of mask 2.
    auto withPoints = ManifoldWith({SphereAt({0, 0, 0}, 0.05), PointAt({0, 0, 0})}, DomainKind::RegularMesh, box);
    EXPECT_DOUBLE_EQ(Mesh(*withPoints).grid.requestedEdge, 0.105);

    // A box element reaches furthest along its diagonal.
    auto boxes = ManifoldWith({BoxElementAt(FrameAt({0, 0, 0}), {0.02, 0.03, 0.06})}, DomainKind::RegularMesh, box);
    EXPECT_DOUBLE_EQ(Mesh(*boxes).grid.requestedEdge, 1.05 * 0.07);
    // A capsule by its full length.
    auto capsules = ManifoldWith({CapsuleAt(FrameAt({0, 0, 0}), 0.01, 0.05)}, DomainKind::RegularMesh, box);
    EXPECT_DOUBLE_EQ(Mesh(*capsules).grid.requestedEdge, 1.05 * 0.07);
}

TEST(RegularGrid, IndexRangeOnEachAxis)
{
    // The grid of the 1 x 1 x 0.3 box; the domain frame moved and turned a quarter about z.
    const RegularGrid grid({1.0, 1.0, 0.3}, 0.105);
    const double cell = 1.0 / 9;
    struct Case {
        Vector3 local;
        CellIndex cell;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0, 0}, {4, 4, 1}, true},
        {{0.5 + 0.5 * cell, 0, 0}, {9, 4, 1}, true},     // half a cell beyond the upper face
        {{-0.5 - 0.5 * cell, 0, 0}, {-1, 4, 1}, false},  // half a cell below the lower face
        {{0, 0.5 + 1.5 * cell, 0}, {4, 10, 1}, false},
        {{-0.5, -0.5, -0.15}, {0, 0, 0}, true},
        {{0, 0, 0.15}, {4, 4, 2}, true},
    };
    for (const Case& c : cases) {
        CellIndex found;
        EXPECT_EQ(grid.CellOfLocal(c.local, found), c.inside) << c.local.x << " " << c.local.y;
        EXPECT_EQ(found, c.cell) << c.local.x << " " << c.local.y;
    }

    // Through the domain's placement: origin (10, 0, 0), x of the box along world y.
    const auto turned = DomainBox({1.0, 1.0, 0.3}, FrameAt({10, 0, 0}, Rotation({0, 0, 1}, M_PI / 2)));
    auto manifold = ManifoldWith({SphereAt({0, 0, 0}, 0.05)}, DomainKind::RegularMesh, turned);
    CellIndex found;
    EXPECT_TRUE(Mesh(*manifold).CellOf({10, 0.5 + 0.5 * cell, 0}, found));
    EXPECT_EQ(found, (CellIndex{9, 4, 1}));
    EXPECT_FALSE(Mesh(*manifold).CellOf({10.5 + 0.5 * cell, 0, 0}, found));  // the box's -y side
}

TEST(RegularGrid, AxesWithoutCellsAndCoordinatesOutOfRange)
{
    // Shorter than the edge: count 0, infinite cells, every coordinate index 0.
    const RegularGrid thin({1.0, 1.0, 0.05}, 0.105);
    EXPECT_EQ(thin.cellCounts[2], 0);
    EXPECT_TRUE(std::isinf(thin.cellSize[2]));
    CellIndex cell;
    EXPECT_TRUE(thin.CellOfLocal({0, 0, 0.3}, cell));
    EXPECT_EQ(cell.k, 0);

    // Zero extent, no edge (no discrete elements), or an edge that cannot be counted in 32 bits: no cell.
    for (const RegularGrid& grid : {RegularGrid({1.0, 1.0, 0.0}, 0.105), RegularGrid({1.0, 1.0, 1.0}, 0.0),
                                    RegularGrid({1e12, 1.0, 1.0}, 1e-3), RegularGrid({1.0, 1.0, 1.0}, -1.0)}) {
        EXPECT_FALSE(grid.CellOfLocal({0, 0, 0}, cell));
        EXPECT_FALSE(grid.CellOfLocal({0.1, 0.2, 0.3}, cell));
    }

    // Far away or undefined coordinates are clamped before they become indices, and lie outside.
    const RegularGrid grid({1.0, 1.0, 1.0}, 0.1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Vector3& far : {Vector3{1e300, 0, 0}, Vector3{-1e300, 0, 0}, Vector3{0, inf, 0}, Vector3{0, 0, -inf},
                               Vector3{nan, 0, 0}, Vector3{0, 1e10, 0}}) {
        EXPECT_FALSE(grid.CellOfLocal(far, cell)) << far.x << " " << far.y << " " << far.z;
    }
    EXPECT_EQ(ClampedFloor(1e300), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(ClampedFloor(-1e300), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(ClampedFloor(nan), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(ClampedFloor(-0.5), -1);
    EXPECT_EQ(ClampedFloor(2147483646.5), 2147483646);
}

TEST(RegularGrid, SetupCapacitiesCoverEveryCache)
{
    // 3 sphere-lines and 5 points: the sphere-line-point cache holds 26 x 8 = 208.
    std::vector<TopologyPtr> topologies;
    for (int i = 0; i < 3; ++i) {
        topologies.push_back(CapsuleAt(FrameAt({0.1 * i, 0, 0}), 0.01, 0.02));
    }
    for (int i = 0; i < 5; ++i) {
        topologies.push_back(PointAt({0, 0.1 * i, 0}));
    }
    auto manifold = ManifoldWith(topologies, DomainKind::RegularMesh, DomainBox({1, 1, 1}));
    const auto& caches = Mesh(*manifold).pairCaches;
    EXPECT_EQ(caches[PairListIndex::SphereLinePoint - 1].capacity, 208u);
    EXPECT_EQ(caches[PairListIndex::SphereLineSphereLine - 1].capacity, 78u);
    EXPECT_EQ(caches[PairListIndex::BodyPoint - 1].capacity, 130u);
    EXPECT_EQ(caches[PairListIndex::SphereSphere - 1].capacity, 0u);
}

TEST(CellTable, SortsByCellKeepingListOrderWithinACellAndOnlyWhenTheFilingChanges)
{
    std::vector<Topology::TopologyPtr> list;
    for (int n = 0; n < 6; ++n) {
        list.push_back(SphereAt({0, 0, 0}, 0.01));
    }
    const auto fill = [&](CellTable& table, const std::vector<std::pair<std::uint32_t, CellIndex>>& filing) {
        table.Begin(list);
        for (const auto& [position, cell] : filing) {
            table.Add(position, cell);
        }
        table.End();
    };
    const auto positions = [](const std::vector<FiledTopology>& entries) {
        std::vector<std::uint32_t> out;
        for (const auto& e : entries) {
            out.push_back(e.position);
        }
        return out;
    };
    // Position 3 is left out (outside the grid). Cells (i, j, k) ordered by i, then j, then k: k never outranks j.
    const std::vector<std::pair<std::uint32_t, CellIndex>> filing{
        {0, {1, 0, 0}}, {1, {0, 1, 0}}, {2, {0, 0, 5}}, {4, {0, 1, 0}}, {5, {0, 0, 5}}};
    CellTable table;
    fill(table, filing);
    EXPECT_EQ(positions(table.InListOrder()), (std::vector<std::uint32_t>{0, 1, 2, 4, 5}));
    EXPECT_EQ(positions(table.InCellOrder()), (std::vector<std::uint32_t>{2, 5, 1, 4, 0}));
    EXPECT_EQ(table.TopologyOf(table.InCellOrder().front()), list[2]);
    EXPECT_EQ(table.Sortings(), 1u);

    fill(table, filing);
    EXPECT_EQ(table.Sortings(), 1u) << "an unchanged filing is not sorted again";
    // Filed again as it stands: the same entries, not sorted again; for another list it is sorted again.
    table.Refile(list);
    EXPECT_EQ(positions(table.InListOrder()), (std::vector<std::uint32_t>{0, 1, 2, 4, 5}));
    EXPECT_EQ(positions(table.InCellOrder()), (std::vector<std::uint32_t>{2, 5, 1, 4, 0}));
    EXPECT_EQ(table.Sortings(), 1u);
    const std::vector<Topology::TopologyPtr> copy = list;
    table.Refile(copy);
    EXPECT_EQ(table.Sortings(), 2u);
    EXPECT_EQ(positions(table.InCellOrder()), (std::vector<std::uint32_t>{2, 5, 1, 4, 0}));
    table.Begin(list);
    for (const auto& [position, cell] : filing) {
        table.Add(position, cell);
    }
    table.End();
    EXPECT_EQ(table.Sortings(), 3u);
    table = CellTable{};
    fill(table, filing);

    // Position 0 moves below everything; then a shorter filing; then another topology object at a filed position.
    auto moved = filing;
    moved[0].second = {0, 0, 0};
    fill(table, moved);
    EXPECT_EQ(table.Sortings(), 2u);
    EXPECT_EQ(positions(table.InCellOrder()), (std::vector<std::uint32_t>{0, 2, 5, 1, 4}));
    fill(table, {moved.begin(), moved.begin() + 2});
    EXPECT_EQ(table.Sortings(), 3u);
    EXPECT_EQ(positions(table.InCellOrder()), (std::vector<std::uint32_t>{0, 1}));
    list[1] = SphereAt({0, 0, 0}, 0.01);
    fill(table, {moved.begin(), moved.begin() + 2});
    EXPECT_EQ(table.Sortings(), 4u);
    EXPECT_EQ(table.InCellOrder().back().creation, list[1]->CreationIndex());
}

TEST(RegularGrid, SearchSortsTheCellsAgainOnlyWhenATopologyChangesCell)
{
    // Nine cells of 1/9 m along x in a 1 m cube: the first two spheres share cell 4, the third lies in cell 6.
    const std::vector<TopologyPtr> spheres{SphereAt({0.01, 0.01, 0.01}, 0.05), SphereAt({0.03, 0.01, 0.01}, 0.05),
                                           SphereAt({0.25, 0.01, 0.01}, 0.05)};
    auto manifold = ManifoldWith(spheres, DomainKind::RegularMesh, DomainBox({1, 1, 1}));
    RegularMeshDomainBase& mesh = Mesh(*manifold);
    manifold->ResetPairs();
    const std::uint64_t sorted = mesh.sphereCells.Sortings();
    EXPECT_EQ(manifold->evaluatedPairs.pairs.size(), 1u);
    // Moving inside its cell keeps the order.
    MoveTo(*spheres[1], {0.04, 0.02, 0.01});
    manifold->ResetPairs();
    EXPECT_EQ(mesh.sphereCells.Sortings(), sorted);
    EXPECT_EQ(manifold->evaluatedPairs.pairs.size(), 1u);
    // Into cell 5, between the other two: sorted again, and both are paired with it.
    MoveTo(*spheres[1], {0.15, 0.01, 0.01});
    manifold->ResetPairs();
    EXPECT_EQ(mesh.sphereCells.Sortings(), sorted + 1);
    EXPECT_EQ(manifold->evaluatedPairs.pairs.size(), 2u);
}

TEST(RegularGrid, FilingOnFourThreadsFollowsSpheresThatStayMoveLeaveAndReturn)
{
    // 200 spheres (enough for the team) on a row along x, 4 mm apart in a 1 m cube: the filing after each move is
    // the list order without the spheres outside the box, and the tables equal those of a domain searched afresh.
    constexpr int kCount = 200;
    const auto at = [](int n) { return Vector3{-0.45 + 0.004 * n, 0.01, 0.01}; };
    std::vector<TopologyPtr> spheres;
    for (int n = 0; n < kCount; ++n) {
        spheres.push_back(SphereAt(at(n), 0.002));
    }
    const int saved = omp_get_max_threads();
    omp_set_num_threads(4);
    auto manifold = ManifoldWith(spheres, DomainKind::RegularMesh, DomainBox({1, 1, 1}));
    manifold->PrepareRun();
    RegularMeshDomainBase& mesh = Mesh(*manifold);
    const auto filedPositions = [](const CellTable& table) {
        std::vector<std::uint32_t> out;
        for (const auto& e : table.InListOrder()) {
            out.push_back(e.position);
        }
        return out;
    };
    const auto positionsWithout = [](const std::vector<std::uint32_t>& outside) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t n = 0; n < kCount; ++n) {
            if (std::find(outside.begin(), outside.end(), n) == outside.end()) {
                out.push_back(n);
            }
        }
        return out;
    };
    struct Move {
        int sphere;
        Vector3 to;
        std::vector<std::uint32_t> outside;
        bool sorted;  // whether the filing is sorted again
    };
    const Vector3 away{2, 0, 0};
    const std::vector<Move> moves{
        {-1, {}, {}, true},                             // the first search
        {-1, {}, {}, false},                            // nothing moved
        {10, at(10) + Vector3{0, 1e-4, 0}, {}, false},  // within its cell
        {10, at(120), {}, true},                        // into another cell
        {37, away, {37}, true},                         // out of the box
        {-1, {}, {37}, false},
        {37, at(37), {}, true},  // back
        {10, at(10), {}, true},
    };
    for (std::size_t m = 0; m < moves.size(); ++m) {
        const Move& move = moves[m];
        if (move.sphere >= 0) {
            MoveTo(*spheres[static_cast<std::size_t>(move.sphere)], move.to);
        }
        const std::uint64_t sortings = mesh.sphereCells.Sortings();
        manifold->ResetPairs();
        EXPECT_EQ(filedPositions(mesh.sphereCells), positionsWithout(move.outside)) << m;
        EXPECT_EQ(mesh.sphereCells.Sortings() != sortings, move.sorted) << m;

        auto fresh = ManifoldWith(spheres, DomainKind::RegularMesh, DomainBox({1, 1, 1}));
        fresh->PrepareRun();
        fresh->ResetPairs();
        const RegularMeshDomainBase& other = Mesh(*fresh);
        EXPECT_TRUE(mesh.sphereCells.InListOrder() == other.sphereCells.InListOrder()) << m;
        EXPECT_TRUE(mesh.sphereCells.InCellOrder() == other.sphereCells.InCellOrder()) << m;
        ASSERT_EQ(manifold->evaluatedPairs.pairs.size(), fresh->evaluatedPairs.pairs.size()) << m;
        for (std::size_t k = 0; k < fresh->evaluatedPairs.pairs.size(); ++k) {
            const auto [a, b] = TopologiesOf(manifold->evaluatedPairs.pairs[k]);
            const auto [c, d] = TopologiesOf(fresh->evaluatedPairs.pairs[k]);
            EXPECT_TRUE(a == c && b == d) << m << " pair " << k;
        }
    }
    omp_set_num_threads(saved);
}
