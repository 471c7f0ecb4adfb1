// The working set of one contact force calculator: the element's topologies and domains, the topologies sorted by
// kind, the candidate and evaluated pair tables and the filters the domains apply. At every evaluation the
// manifold moves the active candidates into the evaluated table and evaluates the evaluated pairs on the calling
// thread and the helpers of the evaluation team (EvaluationTeam.h), as many threads in all as the OpenMP thread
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
#include "contact/domains/EvaluationTeam.h"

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

// The number of threads the evaluation of n pairs asks for: min(maxThreads, max(1, n / 16)); the region runs
// on the calling thread alone when n is 64 or less.
int EvaluationThreadCount(std::size_t n, int maxThreads);

// The threads a loop of the domains or the force calculation over n items takes, by the rule of the pair
// evaluation: EvaluationThreadCount(n, EvaluationThreadLimit(OpenMP maximum)) when n is above 64, else 1.
int ContactLoopThreadCount(std::size_t n);

// Calls f(begin, end) over [0, n) in chunks, on ContactLoopThreadCount(n) threads: the calling thread and the
// evaluation team's helpers. Each item is in exactly one chunk; chunks run in no fixed order. f must not throw
// and must not start another such loop (or a manifold evaluation).
template <class F>
void ForEachChunk(std::size_t n, const F& f)
{
    const int threads = ContactLoopThreadCount(n);
    if (threads <= 1) {
        if (n > 0) {
            f(std::size_t{0}, n);
        }
        return;
    }
    // Several chunks per thread: a thread the scheduler puts aside holds up only its chunk.
    const std::size_t chunk = std::max<std::size_t>(4, n / (8 * static_cast<std::size_t>(threads)));
    EvaluationTeam::Instance().Run(
        threads - 1, n, chunk,
        [](void* context, std::size_t begin, std::size_t end) { (*static_cast<const F*>(context))(begin, end); },
        const_cast<void*>(static_cast<const void*>(&f)));
}

// The most threads an evaluation may use while the runtime may adjust team sizes (OpenMP dynamic adjustment
// on): the processors the other programs leave free, at least one and at most `maxThreads`. `loadAverage` is
// the system's one-minute load and `ownBusyThreads` this process's own share of it (its CPU seconds per second
// lately), so that a run never counts its own threads as the load that should make it give way.
int LoadAwareThreadLimit(int maxThreads, int processors, double loadAverage, double ownBusyThreads);

// The thread limit of the next evaluation: `maxThreads` while dynamic adjustment is off (the default), else
// LoadAwareThreadLimit with the load and own share read at most once a second.
int EvaluationThreadLimit(int maxThreads);

// Lets every later evaluation fit its team to the load of the machine (OpenMP dynamic adjustment for the
// calling thread and the threads the runtime does not own). On a machine busier than its cores a team member
// that loses its processor keeps the whole region waiting for a time slice, so a team larger than the free
// processors costs far more than one thread. The program calls this at start-up.
void AdaptEvaluationThreadsToLoad();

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
