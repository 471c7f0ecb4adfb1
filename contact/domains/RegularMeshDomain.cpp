#include "contact/domains/RegularMeshDomain.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "contact/domains/DomainCreators.h"
#include "contact/geometry/AABB.h"
#include "contact/geometry/KernelAccess.h"
#include "contact/topology/ContactBody.h"
#include "platform/geomkernel/Generators.h"

namespace Mekvora::Contact::Domain {

namespace {

// Mask bit positions of the kinds: bodies, spheres, sphere-lines, super-ellipsoids, points.
constexpr int B = 0, S = 1, L = 2, E = 3, P = 4;

Vector3 ToDomain(const CoordinateFrame& frame, const Vector3& world) { return Geometry::ToLocalPoint(frame, world); }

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
    SetCacheCapacities(pairCaches, dispatched);
}

bool RegularMeshDomainBase::CellOf(const Vector3& world, CellIndex& cell) const
{
    const CoordinateFrame frame = geometry ? geometry->Placement() : CoordinateFrame{};
    return grid.CellOfLocal(ToDomain(frame, world), cell);
}

void RegularMeshDomainBase::RegisterTopologies(const TopologyList& list, CellRegistry& registry)
{
    registry.clear();
    for (const auto& topology : list) {
        Vector3 world;
        CellIndex cell;
        if (ReferencePoint(*topology, world) && CellOf(world, cell)) {
            registry.push_back(CellEntry{topology, cell});
            grid.occupiedCells.insert(cell);
        }
    }
}

void RegularMeshDomainBase::RegisterBodies()
{
    bodyCells.clear();
    for (const auto& body : dispatched.bodies) {
        Vector3 world;
        CellIndex cell;
        if (!ReferencePoint(*body, world) || !CellOf(world, cell)) {
            continue;
        }
        bodyCells.push_back(CellEntry{body, cell});
        grid.occupiedCells.insert(cell);
        if (!bodyFilter(shared_from_this(), std::dynamic_pointer_cast<Topology::ContactBody>(body))) {
            MarkBodyCells(body);
        }
    }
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

CellRegistry& RegularMeshDomainBase::RegistryOf(int bitPosition)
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

void RegularMeshDomainBase::Search()
{
    grid.occupiedCells.clear();
    if (KindPresent(mask, B)) {
        RegisterBodies();
    }
    for (const int bit : {S, L, E, P}) {
        if (KindPresent(mask, bit)) {
            RegisterTopologies(dispatched.List(bit), RegistryOf(bit));
        }
    }
    for (const PairSearchStep& step : kPairSearchSteps) {
        if (!KindPresent(mask, step.first) || !KindPresent(mask, step.second)) {
            continue;
        }
        if (step.list == PairListIndex::BodyBody) {
            SearchBodyPairs(step.list);
        } else if (step.first == B) {
            SearchBodyNeighbours(RegistryOf(step.second), step.list);
        } else if (step.second < 0) {
            SearchCellsWithin(RegistryOf(step.first), step.list);
        } else {
            SearchCellsAcross(RegistryOf(step.first), RegistryOf(step.second), step.list);
        }
    }
}

void RegularMeshDomainBase::SearchBodyPairs(std::size_t kind)
{
    for (std::size_t i = 0; i < bodyCells.size(); ++i) {
        for (std::size_t j = i + 1; j < bodyCells.size(); ++j) {
            const auto& a = bodyCells[i].topology;
            const auto& b = bodyCells[j].topology;
            if (preFilter && preFilter(a, b)) {
                continue;
            }
            RegisterPair(a, b, kind);
        }
    }
}

void RegularMeshDomainBase::SearchBodyNeighbours(const CellRegistry& others, std::size_t kind)
{
    const CoordinateFrame frame = geometry ? geometry->Placement() : CoordinateFrame{};
    for (const CellEntry& entry : bodyCells) {
        const auto& body = entry.topology;
        Vector3 upper;
        Vector3 lower;
        if (const auto* box = dynamic_cast<const Geometry::AABB*>(body->boundingNode->geometry.get())) {
            upper = box->MaxCorner();
            lower = box->MinCorner();
        } else {
            ReferencePoint(*body, upper);
            lower = upper;
        }
        const Vector3 u = ToDomain(frame, upper);
        const Vector3 l = ToDomain(frame, lower);
        std::array<double, 3> hi{};
        std::array<double, 3> lo{};
        std::array<std::int32_t, 3> clo{};
        std::array<std::int32_t, 3> chi{};
        for (int a = 0; a < 3; ++a) {
            const auto axis = static_cast<std::size_t>(a);
            const double ua = u.element(static_cast<std::uint8_t>(a));
            const double la = l.element(static_cast<std::uint8_t>(a));
            const bool swapped = la - 1e-8 > ua;
            hi[axis] = swapped ? la : ua;
            lo[axis] = swapped ? ua : la;
            const std::int32_t count = grid.cellCounts[axis];
            clo[axis] = std::clamp(grid.AxisIndex(a, lo[axis]), 0, std::max(count, 0));
            chi[axis] = std::clamp(grid.AxisIndex(a, hi[axis]), 0, std::max(count, 0));
        }
        const double m = std::min({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        int scan = -1;
        for (int a = 0; a < 3 && scan < 0; ++a) {
            const double e = hi[static_cast<std::size_t>(a)] - lo[static_cast<std::size_t>(a)];
            if (m - 1e-8 <= e && e <= m + 1e-8) {
                scan = a;
            }
        }
        if (scan < 0) {
            continue;
        }
        const CellSet& cells = CellSetOf(body);
        const auto within = [&](const CellIndex& c) {
            return clo[0] <= c.i && c.i <= chi[0] && clo[1] <= c.j && c.j <= chi[1] && clo[2] <= c.k && c.k <= chi[2];
        };
        const auto visit = [&](const auto& index) {
            const auto s = static_cast<std::size_t>(scan);
            const auto end = index.upper_bound(chi[s]);
            for (auto it = index.lower_bound(clo[s]); it != end; ++it) {
                if (within(it->cell) && cells.contains(it->cell)) {
                    RegisterPair(body, it->topology, kind);
                }
            }
        };
        switch (scan) {
        case 0: visit(others.get<CellRegistryIndex::ByI>()); break;
        case 1: visit(others.get<CellRegistryIndex::ByJ>()); break;
        default: visit(others.get<CellRegistryIndex::ByK>()); break;
        }
    }
}

void RegularMeshDomainBase::SearchCellsWithin(const CellRegistry& registry, std::size_t kind)
{
    const auto& byCell = registry.get<CellRegistryIndex::ByCell>();
    for (const CellIndex& c : grid.occupiedCells) {
        const auto here = byCell.equal_range(c);
        if (here.first == here.second) {
            continue;
        }
        for (int di = -1; di <= 1; ++di) {
            for (int dj = -1; dj <= 1; ++dj) {
                for (int dk = -1; dk <= 1; ++dk) {
                    // A cell outside the occupied set files nothing: the compact set answers before the registry.
                    const CellIndex near{c.i + di, c.j + dj, c.k + dk};
                    if (!grid.occupiedCells.contains(near)) {
                        continue;
                    }
                    const auto there = byCell.equal_range(near);
                    for (auto a = here.first; a != here.second; ++a) {
                        for (auto b = there.first; b != there.second; ++b) {
                            // Each couple once: from the earlier made topology.
                            if (a->topology->CreationIndex() >= b->topology->CreationIndex()) {
                                continue;
                            }
                            if (preFilter && preFilter(a->topology, b->topology)) {
                                continue;
                            }
                            RegisterPair(a->topology, b->topology, kind);
                        }
                    }
                }
            }
        }
    }
}

void RegularMeshDomainBase::SearchCellsAcross(const CellRegistry& first, const CellRegistry& second, std::size_t kind)
{
    const auto& firstByCell = first.get<CellRegistryIndex::ByCell>();
    const auto& secondByCell = second.get<CellRegistryIndex::ByCell>();
    for (const CellIndex& c : grid.occupiedCells) {
        const auto here = firstByCell.equal_range(c);
        if (here.first == here.second) {
            continue;
        }
        for (int di = -1; di <= 1; ++di) {
            for (int dj = -1; dj <= 1; ++dj) {
                for (int dk = -1; dk <= 1; ++dk) {
                    const CellIndex near{c.i + di, c.j + dj, c.k + dk};
                    if (!grid.occupiedCells.contains(near)) {
                        continue;
                    }
                    const auto there = secondByCell.equal_range(near);
                    for (auto a = here.first; a != here.second; ++a) {
                        for (auto b = there.first; b != there.second; ++b) {
                            if (preFilter && preFilter(a->topology, b->topology)) {
                                continue;
                            }
                            RegisterPair(a->topology, b->topology, kind);
                        }
                    }
                }
            }
        }
    }
}

void RegularMeshDomainBase::RegisterPair(const TopologyPtr& a, const TopologyPtr& b, std::size_t kind)
{
    const bool sameKind = kind == PairListIndex::BodyBody || kind == PairListIndex::SphereSphere ||
                          kind == PairListIndex::SphereLineSphereLine ||
                          kind == PairListIndex::SuperEllipsoidSuperEllipsoid;
    const TopologyPairKey key = sameKind ? TopologyPairKey::Unordered(*a, *b) : TopologyPairKey::Ordered(*a, *b);
    const bool direct = kind == PairListIndex::SphereSphere || kind == PairListIndex::SpherePoint;
    CalcTopologyPairsData& record = direct ? evaluatedPairs : candidatePairs;
    TopologyPairCache& cache = pairCaches[kind - 1];
    if (PairPtr pair = cache.Find(key)) {
        record.pairs.push_back(pair);
        record.List(kind).push_back(std::move(pair));
        return;
    }
    PairPtr pair = TopologyPair::Create(a, b);
    if (postFilter(a, b)) {
        return;
    }
    record.pairs.push_back(pair);
    record.List(kind).push_back(pair);
    cache.Insert(key, pair);
}

DomainCreator RegularMeshDomainCreator(std::uint64_t mask) { return CreatorOf<RegularMeshDomain>(mask); }

}  // namespace Mekvora::Contact::Domain
