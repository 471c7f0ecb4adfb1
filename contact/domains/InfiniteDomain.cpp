#include "contact/domains/InfiniteDomain.h"

#include <stdexcept>

#include "contact/domains/DomainCreators.h"

namespace Mekvora::Contact::Domain {

InfiniteDomainBase::~InfiniteDomainBase() = default;

void InfiniteDomainBase::MakePairsWithin(const TopologyList& list, PairList& all, PairList& perKind)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            if (preFilter && preFilter(list[i], list[j])) {
                continue;
            }
            PairPtr pair = TopologyPair::Create(list[i], list[j]);
            all.push_back(pair);
            perKind.push_back(pair);
            // Within one list the earlier topology is the earlier made: the couple is already in index order.
            pairTopologies.emplace(std::move(pair), std::make_pair(list[i], list[j]));
        }
    }
}

void InfiniteDomainBase::MakePairsBetween(const TopologyList& first, const TopologyList& second, PairList& all,
                                          PairList& perKind)
{
    for (const auto& a : first) {
        for (const auto& b : second) {
            if (preFilter && preFilter(a, b)) {
                continue;
            }
            PairPtr pair = TopologyPair::Create(a, b);
            all.push_back(pair);
            perKind.push_back(pair);
            pairTopologies.emplace(std::move(pair), std::make_pair(a, b));
        }
    }
}

void InfiniteDomainBase::Setup()
{
    pairTopologies.clear();
    ClearPairTable(pairTable);
    for (const PairSearchStep& step : kPairSearchSteps) {
        if (!KindPresent(mask, step.first) || !KindPresent(mask, step.second)) {
            continue;
        }
        if (step.second < 0) {
            MakePairsWithin(dispatched.List(step.first), pairTable.pairs, pairTable.List(step.list));
        } else {
            MakePairsBetween(dispatched.List(step.first), dispatched.List(step.second), pairTable.pairs,
                             pairTable.List(step.list));
        }
    }
}

void InfiniteDomainBase::StartRun()
{
    ClearPairTable(candidatePairs);
    ClearPairTable(evaluatedPairs);
    const auto kept = [this](const PairPtr& pair) {
        const auto found = pairTopologies.find(pair);
        if (found == pairTopologies.end()) {
            throw std::out_of_range("invalid unordered_map<K, T> key");
        }
        return !postFilter(found->second.first, found->second.second);
    };
    for (const PairPtr& pair : pairTable.pairs) {
        if (kept(pair)) {
            candidatePairs.pairs.push_back(pair);
        }
    }
    for (std::size_t index = 1; index < PairListIndex::Count; ++index) {
        if (!PairListPresent(mask, index)) {
            continue;
        }
        for (const PairPtr& pair : pairTable.List(index)) {
            if (kept(pair)) {
                candidatePairs.List(index).push_back(pair);
            }
        }
    }
    for (const std::size_t index : {PairListIndex::SpherePoint, PairListIndex::SphereSphere}) {
        if (!PairListPresent(mask, index)) {
            continue;
        }
        for (const PairPtr& pair : candidatePairs.List(index)) {
            evaluatedPairs.List(index).push_back(pair);
            evaluatedPairs.pairs.push_back(pair);
        }
    }
}

DomainCreator InfiniteDomainCreator(std::uint64_t mask) { return CreatorOf<InfiniteDomain>(mask); }

}  // namespace Mekvora::Contact::Domain
