#include "contact/domains/SimpleDomain.h"

#include "contact/domains/DomainCreators.h"
#include "contact/geometry/ContactGeometry.h"

namespace Mekvora::Contact::Domain {

namespace {

// One pair search: a list with itself (second < 0) or two lists, by mask bit position; the record is the
// evaluated table for the sphere-point and sphere-sphere pairs, else the candidate table. The cache of a step
// is the one of its per-kind list.
struct Step {
    int first;
    int second;
    std::size_t list;
};

constexpr int B = 0, S = 1, L = 2, E = 3, P = 4;
constexpr Step kSteps[] = {
    {S, P, PairListIndex::SpherePoint},
    {S, -1, PairListIndex::SphereSphere},
    {B, -1, PairListIndex::BodyBody},
    {B, S, PairListIndex::BodyDiscreteElement},
    {B, L, PairListIndex::BodyDiscreteElement},
    {B, E, PairListIndex::BodyDiscreteElement},
    {B, P, PairListIndex::BodyPoint},
    {L, -1, PairListIndex::SphereLineSphereLine},
    {E, -1, PairListIndex::SuperEllipsoidSuperEllipsoid},
    {S, L, PairListIndex::SphereSphereLine},
    {S, E, PairListIndex::SphereSuperEllipsoid},
    {L, E, PairListIndex::SphereLineSuperEllipsoid},
    {L, P, PairListIndex::SphereLinePoint},
    {E, P, PairListIndex::SuperEllipsoidPoint},
};

bool Present(std::uint64_t mask, int bit) { return bit < 0 || (mask & (std::uint64_t{1} << bit)) != 0; }

}  // namespace

SimpleDomainBase::~SimpleDomainBase() = default;

void SimpleDomainBase::Setup() { SetCacheCapacities(pairCaches, dispatched); }

void SimpleDomainBase::CollectInside(const TopologyList& source, TopologyList& destination) const
{
    destination.clear();
    if (!geometry) {
        return;
    }
    const CoordinateFrame& frame = geometry->Placement();
    for (const auto& topology : source) {
        Vector3 world;
        if (ReferencePoint(*topology, world) && geometry->ContainsPoint(Geometry::ToLocalPoint(frame, world))) {
            destination.push_back(topology);
        }
    }
}

void SimpleDomainBase::Visit(const TopologyPtr& a, const TopologyPtr& b, const TopologyPairKey& key,
                             TopologyPairCache& cache, CalcTopologyPairsData& record, PairList& perKind)
{
    if (preFilter && preFilter(a, b)) {
        return;
    }
    PairPtr pair = cache.Find(key);
    if (!pair) {
        pair = TopologyPair::Create(a, b);
        if (postFilter(a, b)) {
            return;
        }
        record.pairs.push_back(pair);
        perKind.push_back(pair);
        cache.Insert(key, pair);
        return;
    }
    record.pairs.push_back(pair);
    perKind.push_back(std::move(pair));
}

void SimpleDomainBase::SearchWithin(const TopologyList& list, TopologyPairCache& cache, CalcTopologyPairsData& record,
                                    PairList& perKind)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            Visit(list[i], list[j], TopologyPairKey::Unordered(*list[i], *list[j]), cache, record, perKind);
        }
    }
}

void SimpleDomainBase::SearchAcross(const TopologyList& first, const TopologyList& second, TopologyPairCache& cache,
                                    CalcTopologyPairsData& record, PairList& perKind)
{
    for (const auto& a : first) {
        for (const auto& b : second) {
            Visit(a, b, TopologyPairKey::Ordered(*a, *b), cache, record, perKind);
        }
    }
}

void SimpleDomainBase::Search()
{
    for (int bit = 0; bit < 5; ++bit) {
        if (Present(mask, bit)) {
            CollectInside(dispatched.List(bit), inside[static_cast<std::size_t>(bit)]);
        }
    }
    for (const Step& step : kSteps) {
        if (!Present(mask, step.first) || !Present(mask, step.second)) {
            continue;
        }
        const bool direct = step.list == PairListIndex::SpherePoint || step.list == PairListIndex::SphereSphere;
        CalcTopologyPairsData& record = direct ? evaluatedPairs : candidatePairs;
        TopologyPairCache& cache = pairCaches[step.list - 1];
        const TopologyList& first = inside[static_cast<std::size_t>(step.first)];
        if (step.second < 0) {
            SearchWithin(first, cache, record, record.List(step.list));
        } else {
            SearchAcross(first, inside[static_cast<std::size_t>(step.second)], cache, record, record.List(step.list));
        }
    }
}

DomainCreator SimpleDomainCreator(std::uint64_t mask) { return CreatorOf<SimpleDomain>(mask); }

}  // namespace Mekvora::Contact::Domain
