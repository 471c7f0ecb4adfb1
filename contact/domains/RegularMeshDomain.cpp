#include "contact/domains/RegularMeshDomain.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "base/Buckets.h"
#include "contact/domains/ContactManifold.h"
#include "contact/domains/DomainCreators.h"
#include "contact/geometry/AABB.h"
#include "contact/geometry/KernelAccess.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/topology/ContactBody.h"
#include "platform/geomkernel/Generators.h"

namespace Mekvora::Contact::Domain {

namespace {

// Mask bit positions of the kinds: bodies, spheres, sphere-lines, super-ellipsoids, points.
constexpr int B = 0, S = 1, L = 2, E = 3, P = 4;

// A cell key wide enough that the neighbours of the last cells of an axis stay in range.
struct WideCell {
    std::int64_t i = 0;
    std::int64_t j = 0;
    std::int64_t k = 0;
};

// Cell before key: by i, then j, then k.
bool Before(const CellIndex& c, const WideCell& w)
{
    if (c.i != w.i) {
        return c.i < w.i;
    }
    if (c.j != w.j) {
        return c.j < w.j;
    }
    return c.k < w.k;
}

// A cell as one number that sorts as the cells do (by i, then j, then k), so the walk over neighbours compares
// without branches: each index plus one in its own 32-bit field. Filed cells have indices 0 to 2^31 - 1, so
// their neighbours' indices (-1 to 2^31) fit.
using CellKey = unsigned __int128;

CellKey KeyOf(std::int64_t i, std::int64_t j, std::int64_t k)
{
    const auto field = [](std::int64_t v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v + 1)); };
    return (static_cast<CellKey>(field(i)) << 64) | (field(j) << 32) | field(k);
}

CellKey KeyOf(const CellIndex& c) { return KeyOf(c.i, c.j, c.k); }

// The first couple from `begin` on, below `end`, that the entries ahead do not hold where the relisting puts it
// (end when every one is held), each held one's marks written as AheadEntries::Same writes them. Spheres (only where
// the entries keep apart marks): the couple's apart mark from the balls of its two list positions. The first miss
// found so far on any thread is looked at every 64 couples: a chunk past it stops (returning end), for its couples
// are listed again.
template <bool Spheres, class Entries, class Couple, class Ball, class Pair>
std::size_t FirstMissedCouple(const Entries& entries, const Couple* couples, const Pair* const* listed,
                              const Ball* balls, std::size_t begin, std::size_t end,
                              const std::atomic<std::size_t>& firstMiss)
{
    // Local copies: the marks written below could otherwise be taken to change what the pointers name.
    const auto* const perKind = entries.perKind;
    const auto* const pairs = entries.pairs;
    std::uint8_t* const apartMarks = entries.apart;
    std::uint32_t* const inPairs = entries.inPairs;
    const auto firstInPairs = static_cast<std::uint32_t>(entries.firstInPairs);
    // Past the entries ahead no couple is held.
    const std::size_t held = std::max(begin, std::min(end, entries.count));
    const bool marked = apartMarks != nullptr;
    const bool shared = EvaluationTeam::CurrentTeamSize() > 1;
    for (std::size_t from = begin; from < held;) {
        if (from >= firstMiss.load(std::memory_order_relaxed)) {
            return end;
        }
        const std::size_t to = std::min(held, from + 64);
        for (std::size_t c = from; c < to; ++c) {
            const Pair* const pair = listed[c];
            if (pair == nullptr || perKind[c].get() != pair || pairs[c].get() != pair) {
                return c;
            }
            // A mark is written only where it changes when the marks are shared out: the evaluation's threads
            // read them next, and a line left as it was stays in their caches. (On one thread writing them all is
            // quicker than telling the ones that changed.)
            if constexpr (Spheres) {
                const Couple couple = couples[c];
                const std::uint8_t apart = Ball::Apart(balls[couple.herePosition], balls[couple.therePosition]) ? 1 : 0;
                const std::uint32_t in = firstInPairs + static_cast<std::uint32_t>(c);
                if (!shared || apartMarks[c] != apart || inPairs[c] != in) {
                    apartMarks[c] = apart;
                    inPairs[c] = in;
                }
            } else if (marked) {
                apartMarks[c] = 0;
                inPairs[c] = firstInPairs + static_cast<std::uint32_t>(c);
            }
        }
        from = to;
    }
    return held;
}

// The fewest topologies a thread of the filing takes at a time: each takes some ten nanoseconds, and in chunks of the
// team's smallest size the taking of the chunks cost more than their work.
constexpr std::size_t kFiledChunk = 32;

[[noreturn]] void ThrowMissingKey() { throw std::out_of_range("invalid unordered_map<K, T> key"); }

}  // namespace

BodyMeshError::BodyMeshError(TopologyPtr body, int result)
    : std::runtime_error("the faceter could not mesh a body of the contact domain (result " + std::to_string(result) +
                         ")"),
      body(std::move(body)), result(result)
{
}

RegularMeshDomainBase::RegularMeshDomainBase(std::uint64_t mask, const TopologyList& topologies,
                                             const DispatchedTopologiesData& dispatched,
                                             CalcTopologyPairsData& candidatePairs,
                                             CalcTopologyPairsData& evaluatedPairs, const SurfacePtr& surface)
    : ContactDomain(topologies, dispatched, candidatePairs, evaluatedPairs), geometry(surface), mask(mask)
{
}

RegularMeshDomainBase::~RegularMeshDomainBase() = default;

double RegularMeshDomainBase::LargestElementSize() const
{
    double largest = 0;
    for (const int bit : {S, L, E}) {
        if (!KindPresent(mask, bit)) {
            continue;
        }
        for (const auto& element : dispatched.List(bit)) {
            const Vector3& s = element->boundingSize;
            // A turned box reaches furthest along its diagonal; spheres and capsules along an axis.
            const double size = bit == E ? std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z)
                                         : std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
            largest = std::max(largest, size);
        }
    }
    return largest;
}

void RegularMeshDomainBase::Setup()
{
    const double largest = LargestElementSize();
    const Vector3 box = geometry ? geometry->Extents() : Vector3{};
    grid = RegularGrid(box, 1.05 * largest);
    if (KindPresent(mask, B)) {
        bodyMeshes.clear();
        for (const auto& topology : dispatched.bodies) {
            const auto body = std::dynamic_pointer_cast<Topology::ContactRGKBody>(topology);
            if (!body) {
                throw BodyMeshError(topology, RGK::Common::InvalidArgument);
            }
            const Vector3& s = body->boundingSize;
            const double d = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
            RGK::Generators::Faceter::Data data(RGK::Mesh::FacetData(d, 0.2, d), body->kernelBody);
            data.SetMeshMode(1);
            data.SetSideLengthTolerance(2 * largest);
            RGK::Generators::Faceter::Report report;
            const auto result = RGK::Generators::Faceter::Create(Geometry::KernelContext(), data, report);
            if (result != RGK::Common::Success) {
                throw BodyMeshError(topology, result);
            }
            bodyMeshes[topology] = report.GetMesh();
            bodyCellSets.try_emplace(topology);
        }
    }
    // The grid and the bodies' cells start again.
    ++cellMarkings;
    SetCacheCapacities(pairCaches, dispatched);
}

bool RegularMeshDomainBase::CellOf(const Vector3& world, CellIndex& cell) const
{
    const CoordinateFrame frame = geometry ? geometry->Placement() : CoordinateFrame{};
    return grid.CellOfLocal(Geometry::ToLocalPoint(frame, world), cell);
}

void RegularMeshDomainBase::RegisterTopologies(const TopologyList& list, CellTable& table)
{
    const bool spheres = &list == &dispatched.spheres;
    if (spheres) {
        sphereBalls.resize(list.size());
    }
    // The cells (and the spheres' balls and the topologies' creation indices) are found on several threads, each
    // position by one; the table files them afterwards in list order. Where every position is inside and filed
    // where the last filing put it (the k-th filed entry the k-th position, under the same cell), as each thread
    // checks of its own positions, the filing is the last one again.
    placedCells.resize(list.size());
    const CoordinateFrame frame = geometry ? geometry->Placement() : CoordinateFrame{};
    const std::vector<FiledTopology>& filed = table.InListOrder();
    const bool sameCount = filed.size() == list.size();
    std::atomic<bool> moved{!sameCount};
    ForEachChunk(
        list.size(), BodyLoopThreads(list.size(), kFiledChunk), nullptr,
        [&](std::size_t begin, std::size_t end) {
            bool chunkMoved = false;
            for (std::size_t position = begin; position < end; ++position) {
                PlacedCell& placed = placedCells[position];
                Vector3 world;
                placed.inside = ReferencePoint(*list[position], world) &&
                                grid.CellOfLocal(Geometry::ToLocalPoint(frame, world), placed.cell);
                if (placed.inside) {
                    placed.creation = list[position]->CreationIndex();
                    if (spheres) {
                        MeasureSphere(position);
                    }
                }
                chunkMoved = chunkMoved || !sameCount || !placed.inside ||
                             !(filed[position] ==
                               FiledTopology{placed.cell, static_cast<std::uint32_t>(position), placed.creation});
            }
            if (chunkMoved) {
                moved.store(true, std::memory_order_relaxed);
            }
        },
        kFiledChunk);
    if (!moved.load(std::memory_order_relaxed)) {
        table.Refile(list);
        return;
    }
    table.Begin(list);
    for (std::size_t position = 0; position < list.size(); ++position) {
        if (placedCells[position].inside) {
            table.Add(static_cast<std::uint32_t>(position), placedCells[position].cell, placedCells[position].creation);
        }
    }
    table.End();
}

void RegularMeshDomainBase::RegisterBodies()
{
    const TopologyList& bodies = dispatched.bodies;
    bodyCells.Begin(bodies);
    for (std::size_t position = 0; position < bodies.size(); ++position) {
        const TopologyPtr& body = bodies[position];
        Vector3 world;
        CellIndex cell;
        if (!ReferencePoint(*body, world) || !CellOf(world, cell)) {
            continue;
        }
        bodyCells.Add(static_cast<std::uint32_t>(position), cell);
        if (!bodyFilter(shared_from_this(), std::dynamic_pointer_cast<Topology::ContactBody>(body))) {
            MarkBodyCells(body);
        }
    }
    bodyCells.End();
}

void RegularMeshDomainBase::MarkBodyCells(const TopologyPtr& body)
{
    const CoordinateFrame& placement = body->BodyPlacement();
    const auto mesh = bodyMeshes.find(body);
    const auto cells = bodyCellSets.find(body);
    if (mesh == bodyMeshes.end() || cells == bodyCellSets.end()) {
        ThrowMissingKey();
    }
    CellSet& set = cells->second;
    ++cellMarkings;
    set.clear();
    const RGK::Mesh::SurfaceMesh& surface = mesh->second;
    for (auto vertex = surface.GetPointsBegin(); (*vertex).value < surface.GetPointCount(); ++vertex) {
        const RGK::Math::Vector3D& v = surface.GetXYZ(*vertex);
        CellIndex c;
        if (!CellOf(placement.origin + placement.axes * Vector3{v[0], v[1], v[2]}, c)) {
            continue;
        }
        for (int di = -1; di <= 1; ++di) {
            for (int dj = -1; dj <= 1; ++dj) {
                for (int dk = -1; dk <= 1; ++dk) {
                    set.insert(CellIndex{c.i + di, c.j + dj, c.k + dk});
                }
            }
        }
    }
}

void RegularMeshDomainBase::StartRun()
{
    for (const auto& body : dispatched.bodies) {
        MarkBodyCells(body);
    }
}

CellTable& RegularMeshDomainBase::TableOf(int bitPosition)
{
    switch (bitPosition) {
    case B: return bodyCells;
    case S: return sphereCells;
    case L: return sphereLineCells;
    case E: return superEllipsoidCells;
    default: return pointCells;
    }
}

const CellSet& RegularMeshDomainBase::CellSetOf(const TopologyPtr& body) const
{
    const auto found = bodyCellSets.find(body);
    if (found == bodyCellSets.end()) {
        ThrowMissingKey();
    }
    return found->second;
}

[[gnu::always_inline]] inline void RegularMeshDomainBase::MeasureSphere(std::size_t position)
{
    Ball& ball = sphereBalls[position];
    const auto& node = dispatched.spheres[position]->boundingNode;
    const Geometry::ContactGeometry* geometry = node ? node->geometry.get() : nullptr;
    if (geometry == nullptr || geometry->Kind() != Geometry::GeometryKind::Sphere) {
        ball.radius = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const auto& sphere = static_cast<const Geometry::Sphere&>(*geometry);
    ball.centre = sphere.Placement().origin;
    ball.radius = sphere.semiAxes.x;
}

void RegularMeshDomainBase::Search()
{
    if (KindPresent(mask, B)) {
        RegisterBodies();
    }
    for (const int bit : {S, L, E, P}) {
        if (KindPresent(mask, bit)) {
            RegisterTopologies(dispatched.List(bit), TableOf(bit));
        }
    }
    for (std::size_t s = 0; s < std::size(kPairSearchSteps); ++s) {
        const PairSearchStep& step = kPairSearchSteps[s];
        if (!KindPresent(mask, step.first) || !KindPresent(mask, step.second)) {
            continue;
        }
        if (step.list == PairListIndex::BodyBody) {
            SearchBodyPairs(step.list);
        } else if (step.first == B) {
            SearchBodyNeighbours(TableOf(step.second), step.list);
        } else if (step.second < 0) {
            const CellTable& table = TableOf(step.first);
            SearchNeighbourCells(table, table, true, step.list, neighbourCouples[s]);
        } else {
            SearchNeighbourCells(TableOf(step.first), TableOf(step.second), false, step.list, neighbourCouples[s]);
        }
    }
}

void RegularMeshDomainBase::SearchBodyPairs(std::size_t kind)
{
    const auto& filed = bodyCells.InListOrder();
    for (std::size_t i = 0; i < filed.size(); ++i) {
        for (std::size_t j = i + 1; j < filed.size(); ++j) {
            const auto& a = bodyCells.TopologyOf(filed[i]);
            const auto& b = bodyCells.TopologyOf(filed[j]);
            if (preFilter && preFilter(a, b)) {
                continue;
            }
            RegisterPair(a, b, kind);
        }
    }
}

void RegularMeshDomainBase::WalkBodyBox(const TopologyPtr& body, const BodyBox& box,
                                        const std::vector<FiledTopology>& sorted, std::vector<std::uint32_t>& entries)
{
    const std::array<std::int32_t, 3>& clo = box.lowest;
    const std::array<std::int32_t, 3>& chi = box.highest;
    const CellSet& cells = CellSetOf(body);
    // Walk the sorted cells of the box, jumping over the runs of cells outside it. A walk that starts at any
    // entry finds the entries of the box from there on, so ranges of the entries are walked on the team, each
    // marking its entries of the box; the pairs are then registered in the entries' order.
    const auto from = [&](std::size_t at, std::int64_t i, std::int64_t j, std::int64_t k) {
        return static_cast<std::size_t>(std::partition_point(sorted.begin() + static_cast<std::ptrdiff_t>(at),
                                                             sorted.end(),
                                                             [&](const FiledTopology& f) {
                                                                 return Before(f.cell, {i, j, k});
                                                             }) -
                                        sorted.begin());
    };
    const auto walk = [&](std::size_t begin, std::size_t end, const auto& found) {
        std::size_t at = from(begin, clo[0], clo[1], clo[2]);
        while (at < end) {
            const CellIndex& c = sorted[at].cell;
            if (c.i > chi[0]) {
                break;
            }
            if (c.j < clo[1]) {
                at = from(at, c.i, clo[1], clo[2]);
            } else if (c.j > chi[1]) {
                at = from(at, std::int64_t{c.i} + 1, clo[1], clo[2]);
            } else if (c.k < clo[2]) {
                at = from(at, c.i, c.j, clo[2]);
            } else if (c.k > chi[2]) {
                at = from(at, c.i, std::int64_t{c.j} + 1, clo[2]);
            } else {
                if (cells.contains(c)) {
                    found(at);
                }
                ++at;
            }
        }
    };
    if (ContactLoopThreadCount(sorted.size()) <= 1) {
        walk(0, sorted.size(), [&](std::size_t at) { entries.push_back(static_cast<std::uint32_t>(at)); });
        return;
    }
    inBodyBox.assign(sorted.size(), 0);
    ForEachChunk(
        sorted.size(),
        [&](std::size_t begin, std::size_t end) { walk(begin, end, [&](std::size_t at) { inBodyBox[at] = 1; }); }, 64);
    for (std::size_t at = 0; at < sorted.size(); ++at) {
        if (inBodyBox[at] != 0) {
            entries.push_back(static_cast<std::uint32_t>(at));
        }
    }
}

void RegularMeshDomainBase::SearchBodyNeighbours(const CellTable& others, std::size_t kind)
{
    const CoordinateFrame frame = geometry ? geometry->Placement() : CoordinateFrame{};
    const auto& sorted = others.InCellOrder();
    BodyNeighbours& last = bodyNeighbours[kind];
    BodyNeighbours& found = foundInBodyBoxes;
    const TopologyPairCache& cache = pairCaches[kind - 1];
    // Only a step that alone lists pairs of its kind: the steps of one list share its cache, and one that went
    // through the cache in another order would leave another order after it than after the pairs found here.
    std::size_t stepsOfKind = 0;
    for (const PairSearchStep& step : kPairSearchSteps) {
        stepsOfKind += step.list == kind && KindPresent(mask, step.first) && KindPresent(mask, step.second) ? 1 : 0;
    }
    const bool unchanged = stepsOfKind == 1 && last.valid && last.sortings == others.Sortings() &&
                           last.insertions == cache.Insertions() && last.evictions == cache.Evictions();
    // Valid again only once every entry has been listed (a pair that cannot be made leaves it invalid).
    last.valid = false;
    // The bodies' boxes in cells first.
    boxesNow.clear();
    for (const FiledTopology& entry : bodyCells.InListOrder()) {
        const auto& body = bodyCells.TopologyOf(entry);
        BodyBox& box = boxesNow.emplace_back();
        box.body = body.get();
        Vector3 upper;
        Vector3 lower;
        if (const auto* aabb = dynamic_cast<const Geometry::AABB*>(body->boundingNode->geometry.get())) {
            upper = aabb->MaxCorner();
            lower = aabb->MinCorner();
        } else {
            ReferencePoint(*body, upper);
            lower = upper;
        }
        const Vector3 u = Geometry::ToLocalPoint(frame, upper);
        const Vector3 l = Geometry::ToLocalPoint(frame, lower);
        std::array<double, 3> hi{};
        std::array<double, 3> lo{};
        for (int a = 0; a < 3; ++a) {
            const auto axis = static_cast<std::size_t>(a);
            const double ua = u.element(static_cast<std::uint8_t>(a));
            const double la = l.element(static_cast<std::uint8_t>(a));
            const bool swapped = la - 1e-8 > ua;
            hi[axis] = swapped ? la : ua;
            lo[axis] = swapped ? ua : la;
            const std::int32_t count = grid.cellCounts[axis];
            box.lowest[axis] = std::clamp(grid.AxisIndex(a, lo[axis]), 0, std::max(count, 0));
            box.highest[axis] = std::clamp(grid.AxisIndex(a, hi[axis]), 0, std::max(count, 0));
        }
        // A box whose extents are not numbers reaches no cell.
        const double m = std::min({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        box.measured = false;
        for (std::size_t a = 0; a < 3; ++a) {
            const double e = hi[a] - lo[a];
            box.measured = box.measured || (m - 1e-8 <= e && e <= m + 1e-8);
        }
    }
    found.bodies.clear();
    found.starts.clear();
    found.entries.clear();
    BodyBoxWalk& walked = bodyBoxWalks[kind];
    if (walked.valid && walked.sortings == others.Sortings() && walked.markings == cellMarkings &&
        walked.boxes == boxesNow) {
        // The walk reads nothing but the sorted entries, the boxes and the bodies' cells: it would find the same.
        for (const BodyBox& box : boxesNow) {
            found.bodies.push_back(box.body);
        }
        found.starts = walked.starts;
        found.entries = walked.entries;
        ++bodyWalksKept;
    } else {
        // Valid again once every walk has ended (a body without its cells leaves it invalid).
        walked.valid = false;
        for (std::size_t b = 0; b < boxesNow.size(); ++b) {
            const BodyBox& box = boxesNow[b];
            found.bodies.push_back(box.body);
            found.starts.push_back(static_cast<std::uint32_t>(found.entries.size()));
            if (!box.measured) {
                continue;
            }
            const TopologyPtr& body = bodyCells.TopologyOf(bodyCells.InListOrder()[b]);
            const std::size_t first = found.entries.size();
            WalkBodyBox(body, box, sorted, found.entries);
            // The body's pairs by owner (PairOwner), each owner's in the cells' order.
            const std::uint64_t made = body->CreationIndex();
            std::sort(found.entries.begin() + static_cast<std::ptrdiff_t>(first), found.entries.end(),
                      [&sorted, made](std::uint32_t x, std::uint32_t y) {
                          const std::uint64_t ox = PairOwner(made, sorted[x].creation);
                          const std::uint64_t oy = PairOwner(made, sorted[y].creation);
                          return ox != oy ? ox < oy : x < y;
                      });
        }
        walked.boxes = boxesNow;
        walked.starts = found.starts;
        walked.entries = found.entries;
        walked.sortings = others.Sortings();
        walked.markings = cellMarkings;
        walked.valid = true;
    }
    const bool direct = kind == PairListIndex::SphereSphere || kind == PairListIndex::SpherePoint;
    CalcTopologyPairsData& record = direct ? evaluatedPairs : candidatePairs;
    if (unchanged && found.bodies == last.bodies && found.starts == last.starts && found.entries == last.entries) {
        // The pairs where the last search listed them: the step is as it was.
        const CalcTopologyPairsData::AheadEntries ahead = record.Ahead(kind);
        std::size_t same = 0;
        while (same < last.listed.size() && ahead.Same(same, last.listed[same], false)) {
            ++same;
        }
        if (same == last.listed.size()) {
            record.MoveOn(kind, same);
            ++bodyNeighbourRelistings;
            last.valid = true;
            return;
        }
    }
    // In the bodies' order, each body's entries in the sorted order.
    found.listed.clear();
    bool everyPairListed = true;
    for (std::size_t b = 0; b < found.bodies.size(); ++b) {
        const TopologyPtr& body = bodyCells.TopologyOf(bodyCells.InListOrder()[b]);
        const std::size_t end = b + 1 < found.starts.size() ? found.starts[b + 1] : found.entries.size();
        for (std::size_t e = found.starts[b]; e < end; ++e) {
            const auto* pair = RegisterPair(body, others.TopologyOf(sorted[found.entries[e]]), kind);
            everyPairListed = everyPairListed && pair != nullptr;
            found.listed.push_back(pair);
        }
    }
    std::swap(last, found);
    last.sortings = others.Sortings();
    last.insertions = cache.Insertions();
    last.evictions = cache.Evictions();
    last.valid = everyPairListed;
}

const TopologyPair::BaseTopologyPair*
RegularMeshDomainBase::RegisterNeighbours(const CellTable& first, const CellTable& second, const FiledTopology& a,
                                          const FiledTopology& b, std::size_t kind, MadePair* made)
{
    const TopologyPtr& ta = first.TopologyOf(a);
    const TopologyPtr& tb = second.TopologyOf(b);
    if (preFilter && preFilter(ta, tb)) {
        return nullptr;
    }
    // Within one table a.creation < b.creation, so the ordered key is the couple's unordered key.
    const bool apart = kind == PairListIndex::SphereSphere && SpheresApart(a.position, b.position);
    return RegisterPair(ta, tb, kind, TopologyPairKey{a.creation, b.creation}, apart, made);
}

bool RegularMeshDomainBase::RelistNeighbours(const CellTable& first, const CellTable& second, std::size_t kind,
                                             NeighbourCouples& found)
{
    const auto& here = first.InCellOrder();
    const auto& there = second.InCellOrder();
    const bool direct = kind == PairListIndex::SphereSphere || kind == PairListIndex::SpherePoint;
    CalcTopologyPairsData& record = direct ? evaluatedPairs : candidatePairs;
    const std::size_t count = found.couples.size();
    // The couples are tested in chunks on several threads, each against the entries it would take (the k-th
    // couple the k-th entry from the next): the first couple that fails ends the run where PutSame in turn would
    // have stopped. A couple past it may have written its entry's marks, which the couples listed again below
    // write over or the end of the refill cuts. The entries are read once for all the tests, and a chunk looks at
    // the first miss every few couples only.
    const CalcTopologyPairsData::AheadEntries entries = record.Ahead(kind);
    const NeighbourCouples::Couple* const couples = found.couples.data();
    const TopologyPair::BaseTopologyPair* const* const listed = found.listed.data();
    // The sphere-sphere entries ahead keep apart marks (none when there are no entries ahead).
    const bool spheres = kind == PairListIndex::SphereSphere && entries.apart != nullptr;
    const Ball* const balls = sphereBalls.data();
    std::atomic<std::size_t> firstMiss{count};
    ForEachChunk(count, [&](std::size_t begin, std::size_t end) {
        const std::size_t miss = spheres
                                     ? FirstMissedCouple<true>(entries, couples, listed, balls, begin, end, firstMiss)
                                     : FirstMissedCouple<false>(entries, couples, listed, balls, begin, end, firstMiss);
        if (miss < end) {
            std::size_t seen = firstMiss.load(std::memory_order_relaxed);
            while (miss < seen && !firstMiss.compare_exchange_weak(seen, miss, std::memory_order_relaxed)) {}
        }
    });
    const std::size_t k = firstMiss.load(std::memory_order_relaxed);
    record.MoveOn(kind, k);
    if (k == count) {
        return true;
    }
    // Finding the couples before k would have made each the most recent in turn.
    TopologyPairCache& cache = pairCaches[kind - 1];
    for (std::size_t i = 0; i < k; ++i) {
        const NeighbourCouples::Couple& couple = found.couples[i];
        cache.Lookup(TopologyPairKey{here[couple.here].creation, there[couple.there].creation});
    }
    RegisterCouples(first, second, kind, found, k);
    return false;
}

void RegularMeshDomainBase::RegisterCouples(const CellTable& first, const CellTable& second, std::size_t kind,
                                            NeighbourCouples& found, std::size_t from)
{
    const auto& here = first.InCellOrder();
    const auto& there = second.InCellOrder();
    const std::size_t count = found.couples.size();
    found.listed.resize(count);
    TopologyPairCache& cache = pairCaches[kind - 1];
    const std::size_t ahead = count > from ? count - from : 0;
    madePairs.clear();
    // The pairs the cache lacks are made first on several threads, each couple's on one. Each couple comes once
    // in a step, so while no insertion of this step drops an entry, the couples the cache lacks now are the ones
    // it lacks when their turn comes. The couples then go through the cache and the record in their order on the
    // calling thread, as they would without the pairs made first. A pair that could not be made is made again in
    // its turn, which raises what it raised. Without a pre-filter only: the couples it leaves out make no pairs.
    if (!preFilter && ahead >= kCouplesMadeAhead) {
        madePairs.resize(ahead);
        std::atomic<std::size_t> misses{0};
        ForEachChunk(ahead, [&](std::size_t begin, std::size_t end) {
            std::size_t missed = 0;
            for (std::size_t i = begin; i < end; ++i) {
                const NeighbourCouples::Couple& couple = found.couples[from + i];
                const FiledTopology& a = here[couple.here];
                const FiledTopology& b = there[couple.there];
                if (cache.Contains(TopologyPairKey{a.creation, b.creation})) {
                    continue;
                }
                ++missed;
                try {
                    MadePair& made = madePairs[i];
                    made.pair = TopologyPair::Create(first.TopologyOf(a), second.TopologyOf(b));
                    made.forPairs = made.pair;
                    made.forKind = made.pair;
                } catch (...) {
                    // Made again (and raised) in its turn.
                }
            }
            misses.fetch_add(missed, std::memory_order_relaxed);
        });
        // Over the capacity, an insertion drops an entry a later couple may look for: the pairs are made in turn.
        if (cache.Size() + misses.load(std::memory_order_relaxed) > cache.capacity) {
            madePairs.clear();
        } else {
            // Room for the pairs made here, at once.
            cache.Reserve(cache.Size() + misses.load(std::memory_order_relaxed));
        }
    }
    for (std::size_t i = from; i < count; ++i) {
        const NeighbourCouples::Couple& couple = found.couples[i];
        MadePair* made = madePairs.empty() ? nullptr : &madePairs[i - from];
        found.listed[i] = RegisterNeighbours(first, second, here[couple.here], there[couple.there], kind, made);
    }
    // The pairs a filter left out go now, not at the next step.
    madePairs.clear();
}

void RegularMeshDomainBase::ListByOwner(const std::vector<FiledTopology>& here, const std::vector<FiledTopology>& there,
                                        std::vector<NeighbourCouples::Couple>& couples)
{
    // A counting sort by the owners' creation indices where they span few more values than there are couples (the
    // element's topologies are made one after the other), else a sort by owner and place.
    const std::size_t count = couples.size();
    if (count < 2)
        return;
    const auto ownerOf = [&](const NeighbourCouples::Couple& c) {
        return PairOwner(here[c.here].creation, there[c.there].creation);
    };
    std::uint64_t lowest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t highest = 0;
    for (const NeighbourCouples::Couple& c : couples) {
        const std::uint64_t owner = ownerOf(c);
        lowest = std::min(lowest, owner);
        highest = std::max(highest, owner);
    }
    const std::uint64_t span = highest - lowest;
    if (span < 4 * static_cast<std::uint64_t>(count)) {
        ListByBucket(
            count, static_cast<std::size_t>(span) + 1,
            [&](std::size_t k) { return static_cast<std::int64_t>(ownerOf(couples[k]) - lowest); }, ownerStarts,
            ownerOrder, ownerFill);
    } else {
        ownerOrder.resize(count);
        for (std::size_t k = 0; k < count; ++k)
            ownerOrder[k] = static_cast<std::uint32_t>(k);
        std::sort(ownerOrder.begin(), ownerOrder.end(), [&](std::uint32_t x, std::uint32_t y) {
            const std::uint64_t ox = ownerOf(couples[x]);
            const std::uint64_t oy = ownerOf(couples[y]);
            return ox != oy ? ox < oy : x < y;
        });
    }
    listedCouples.resize(count);
    for (std::size_t k = 0; k < count; ++k)
        listedCouples[k] = couples[ownerOrder[k]];
    couples.swap(listedCouples);
}

void RegularMeshDomainBase::SearchNeighbourCells(const CellTable& first, const CellTable& second, bool same,
                                                 std::size_t kind, NeighbourCouples& found)
{
    const auto& here = first.InCellOrder();
    const auto& there = second.InCellOrder();
    TopologyPairCache& cache = pairCaches[kind - 1];
    const std::uint64_t evicted = cache.Evictions();
    // Couples relisted as they were, every pair of them cached: the listed pairs are those of the last record, in
    // which none was missing.
    bool relistedAsCached = false;
    const auto record = [&] {
        found.everyPairCached =
            cache.Evictions() == evicted &&
            (relistedAsCached || std::find(found.listed.begin(), found.listed.end(), nullptr) == found.listed.end());
        found.insertions = cache.Insertions();
        found.valid = true;
    };
    if (found.valid && found.firstSortings == first.Sortings() && found.secondSortings == second.Sortings()) {
        // Neither table was sorted again: the walk would find the recorded couples, in their order.
        ++neighbourReplays;
        // Valid again only once every couple has been listed (a throwing filter leaves it invalid).
        found.valid = false;
        // Without a pre-filter to ask, with every pair of the last search still cached and no pair made or
        // dropped since, each couple would find its pair in the cache, and finding them in the last search's
        // order would leave the cache's order as it is.
        if (!preFilter && found.everyPairCached && cache.Insertions() == found.insertions) {
            relistedAsCached = RelistNeighbours(first, second, kind, found);
            neighbourRelistings += relistedAsCached ? 1 : 0;
        } else {
            RegisterCouples(first, second, kind, found, 0);
        }
        record();
        return;
    }
    ++neighbourWalks;
    // Recorded afresh; valid again only once the walk has ended (a throwing filter leaves it invalid).
    found.valid = false;
    found.couples.clear();
    found.listed.clear();
    // One cursor per row of neighbours (di, dj): the rows' lowest cells grow with the visited cell, so the cursors
    // only move forward and the whole walk is linear in the number of filed topologies.
    std::array<std::size_t, 9> cursor{};
    for (std::size_t begin = 0; begin < here.size();) {
        const CellIndex c = here[begin].cell;
        std::size_t end = begin + 1;
        while (end < here.size() && here[end].cell == c) {
            ++end;
        }
        std::size_t row = 0;
        for (std::int64_t di = -1; di <= 1; ++di) {
            for (std::int64_t dj = -1; dj <= 1; ++dj, ++row) {
                const CellKey low = KeyOf(c.i + di, c.j + dj, std::int64_t{c.k} - 1);
                const CellKey high = KeyOf(c.i + di, c.j + dj, std::int64_t{c.k} + 1);
                std::size_t& at = cursor[row];
                while (at < there.size() && KeyOf(there[at].cell) < low) {
                    ++at;
                }
                // The row's cells in turn: dk = -1, 0, 1.
                for (std::size_t from = at; from < there.size();) {
                    const CellKey near = KeyOf(there[from].cell);
                    if (near > high) {
                        break;
                    }
                    std::size_t to = from + 1;
                    while (to < there.size() && KeyOf(there[to].cell) == near) {
                        ++to;
                    }
                    for (std::size_t a = begin; a < end; ++a) {
                        const std::uint64_t ca = here[a].creation;
                        for (std::size_t b = from; b < to; ++b) {
                            if (same && ca >= there[b].creation) {
                                continue;
                            }
                            found.couples.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
                                                     here[a].position, there[b].position});
                        }
                    }
                    from = to;
                }
            }
        }
        begin = end;
    }
    ListByOwner(here, there, found.couples);
    RegisterCouples(first, second, kind, found, 0);
    found.firstSortings = first.Sortings();
    found.secondSortings = second.Sortings();
    record();
}

const TopologyPair::BaseTopologyPair* RegularMeshDomainBase::RegisterPair(const TopologyPtr& a, const TopologyPtr& b,
                                                                          std::size_t kind)
{
    const bool sameKind = kind == PairListIndex::BodyBody || kind == PairListIndex::SphereSphere ||
                          kind == PairListIndex::SphereLineSphereLine ||
                          kind == PairListIndex::SuperEllipsoidSuperEllipsoid;
    return RegisterPair(a, b, kind, sameKind ? TopologyPairKey::Unordered(*a, *b) : TopologyPairKey::Ordered(*a, *b));
}

const TopologyPair::BaseTopologyPair* RegularMeshDomainBase::RegisterPair(const TopologyPtr& a, const TopologyPtr& b,
                                                                          std::size_t kind, const TopologyPairKey& key,
                                                                          bool apart, MadePair* made)
{
    const bool direct = kind == PairListIndex::SphereSphere || kind == PairListIndex::SpherePoint;
    CalcTopologyPairsData& record = direct ? evaluatedPairs : candidatePairs;
    TopologyPairCache& cache = pairCaches[kind - 1];
    if (const PairPtr* cached = cache.Lookup(key)) {
        record.Put(kind, *cached, apart);
        return cached->get();
    }
    const bool madeAhead = made != nullptr && made->pair;
    PairPtr pair = madeAhead ? std::move(made->pair) : TopologyPair::Create(a, b);
    if (postFilter(a, b)) {
        return nullptr;
    }
    if (madeAhead && made->forPairs == pair && made->forKind == pair) {
        record.Put(kind, std::move(made->forPairs), std::move(made->forKind), apart);
    } else {
        record.Put(kind, pair, apart);
    }
    const TopologyPair::BaseTopologyPair* listed = pair.get();
    cache.Insert(key, std::move(pair));
    return listed;
}

DomainCreator RegularMeshDomainCreator(std::uint64_t mask) { return CreatorOf<RegularMeshDomain>(mask); }

}  // namespace Mekvora::Contact::Domain
