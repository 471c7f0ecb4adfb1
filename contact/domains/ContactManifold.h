// The working set of one contact force calculator: the element's topologies and domains, the topologies sorted by
// kind, the candidate and evaluated pair tables and the filters the domains apply. At every evaluation the
// manifold moves the active candidates into the evaluated table and evaluates the evaluated pairs on the calling
// thread and the helpers of the evaluation team (base/EvaluationTeam.h), as many threads in all as the OpenMP thread
// count allows. The few other loops of the domains and the force calculation that run on the team (ForEachChunk)
// give every item to one thread and write only that item's own entries, so their results do not depend on the
// number of threads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "contact/domains/ContactDomain.h"
#include "base/EvaluationTeam.h"

namespace Mekvora::Contact {

class ContactManifold {
public:
    ContactManifold() = default;
    virtual ~ContactManifold();
    ContactManifold(const ContactManifold&) = delete;
    ContactManifold& operator=(const ContactManifold&) = delete;

    // True when the tracked evaluation of every evaluated pair succeeded; the base answers false.
    virtual bool Evaluate();

    // The manifold of the kind mask from the factory table; std::out_of_range ("invalid unordered_map<K, T>
    // key") for a mask without a class (0, 16, 31, ...).
    static std::unique_ptr<ContactManifold> Create(std::uint64_t mask);

    // Empties the dispatched lists and appends every topology of kind 0, 1, 2, 3 or 7, in order, to its list.
    void SortTopologies();
    // Setup of every domain, in list order.
    void UpdateEntries();
    // Each stores the filter and copies it into every domain.
    void SetPreFilter(const Domain::TopologyFilter& filter);
    void SetPostFilter(const Domain::TopologyFilter& filter);
    void SetBodyFilter(const Domain::BodyFilter& filter);
    // Empties the candidate table, then StartRun of every domain.
    void PrepareRun();
    // Empties both tables, then Search of every domain.
    void ResetPairs();
    // Trims the evaluated table to the pairs the domains wrote into it; the candidate table is kept.
    void ClearPairLists();

    std::vector<Domain::TopologyPtr> topologies;
    std::vector<std::shared_ptr<Domain::ContactDomain>> domains;
    Domain::DispatchedTopologiesData dispatched;
    Domain::CalcTopologyPairsData candidatePairs;
    Domain::CalcTopologyPairsData evaluatedPairs;
    Domain::TopologyFilter preFilter;
    Domain::TopologyFilter postFilter;
    Domain::BodyFilter bodyFilter;

    // A loop over the evaluated table's entries run in the pair evaluation's own job, on each thread right behind
    // the pairs it evaluated, while their lines are in its cache (a job of its own cost a hand-off and a second
    // pass over the pairs): each(context, begin, end) for the table's entries [begin, end) once their pairs are
    // evaluated or passed over and their passed-over marks written. Set by the force calculator around Evaluate.
    // It runs only where the evaluation shares the table out on several threads, its lists standing end to end in
    // the table, and the table holds `entries` pairs; Evaluate then sets `followed`. A thread that has seen a pair
    // fail calls it for no more entries, but the others may have called it for theirs: a caller whose loop writes
    // anything undoes that when Evaluate fails.
    struct PairsFollowing {
        void (*each)(void* context, std::size_t begin, std::size_t end) = nullptr;
        void* context = nullptr;
        std::size_t entries = 0;
    };
    PairsFollowing following;
    bool followed = false;
};

// The manifold of one kind mask N: which lists exist and in which order they are collected and evaluated.
template <std::uint64_t N>
class DispatchedManifold final : public ContactManifold {
public:
    static_assert(Domain::HasDomainClass(N), "no manifold for this kind mask");

    bool Evaluate() override;

    // Moves every active candidate of the present lists (but sphere-sphere and sphere-point) into the
    // evaluated table, in ascending list order.
    void CollectActivePairs();
    // The tracked evaluation of every evaluated pair in one parallel region; false when one failed or threw.
    bool EvaluateActivePairs();
};

// The thread rules and the chunked loop of the evaluation team (base/EvaluationTeam.h), by their contact names.
using Mekvora::AdaptEvaluationThreadsToLoad;
using Mekvora::EvaluationTeam;
using Mekvora::EvaluationThreadCount;
using Mekvora::EvaluationThreadLimit;
using Mekvora::ForEachChunk;
using Mekvora::LoadAwareThreadLimit;

// The threads a loop of the domains or the force calculation over n items takes: TeamLoopThreadCount(n), the rule
// of the pair evaluation.
inline int ContactLoopThreadCount(std::size_t n) { return TeamLoopThreadCount(n); }

// The fewest bodies a loop over the bodies (their motions, their topologies' placements and filing, their blocks'
// forces) shares out: the solver's loops over fewer atoms run on the calling thread, which then holds the bodies'
// motions in its cache, and on the team each such loop of a pile of 100 spheres took several times its work on one
// thread in hand-offs and lines fetched from the other processors.
inline constexpr std::size_t kSmallestSharedBodies = 128;

// The threads a loop over n bodies takes: ForEachChunkThreads(n, smallestChunk) from kSmallestSharedBodies on, else 1.
inline int BodyLoopThreads(std::size_t n, std::size_t smallestChunk = 4)
{
    return n < kSmallestSharedBodies ? 1 : ForEachChunkThreads(n, smallestChunk);
}

// Evaluate behind a guard: an exception of any type is caught, its text (or a fixed text for one that is not a
// standard exception) written to `error`, and the answer is false.
bool EvaluateManifold(ContactManifold& manifold, std::string& error);

extern template class DispatchedManifold<1>;
extern template class DispatchedManifold<2>;
extern template class DispatchedManifold<3>;
extern template class DispatchedManifold<4>;
extern template class DispatchedManifold<5>;
extern template class DispatchedManifold<6>;
extern template class DispatchedManifold<7>;
extern template class DispatchedManifold<8>;
extern template class DispatchedManifold<9>;
extern template class DispatchedManifold<10>;
extern template class DispatchedManifold<11>;
extern template class DispatchedManifold<12>;
extern template class DispatchedManifold<13>;
extern template class DispatchedManifold<14>;
extern template class DispatchedManifold<15>;
extern template class DispatchedManifold<17>;
extern template class DispatchedManifold<18>;
extern template class DispatchedManifold<19>;
extern template class DispatchedManifold<20>;
extern template class DispatchedManifold<21>;
extern template class DispatchedManifold<22>;
extern template class DispatchedManifold<23>;
extern template class DispatchedManifold<24>;
extern template class DispatchedManifold<25>;
extern template class DispatchedManifold<26>;
extern template class DispatchedManifold<27>;
extern template class DispatchedManifold<28>;
extern template class DispatchedManifold<29>;
extern template class DispatchedManifold<30>;

}  // namespace Mekvora::Contact
