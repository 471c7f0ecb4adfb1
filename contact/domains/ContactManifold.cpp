#include "contact/domains/ContactManifold.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "contact/pairs/ContactPair.h"
#include "contact/topology/TopologyPair.h"

namespace Mekvora::Contact {

using namespace Domain;

namespace {

// The order of the evaluation loops over the evaluated table: the pairs the domains wrote first.
constexpr std::size_t kLoopOrder[] = {PairListIndex::SpherePoint,
                                      PairListIndex::SphereSphere,
                                      PairListIndex::BodyDiscreteElement,
                                      PairListIndex::BodyPoint,
                                      PairListIndex::BodyBody,
                                      PairListIndex::SphereLineSphereLine,
                                      PairListIndex::SuperEllipsoidSuperEllipsoid,
                                      PairListIndex::SphereSphereLine,
                                      PairListIndex::SphereSuperEllipsoid,
                                      PairListIndex::SphereLineSuperEllipsoid,
                                      PairListIndex::SphereLinePoint,
                                      PairListIndex::SuperEllipsoidPoint};

// Guards the first failure of a parallel collection.
std::mutex& FailureMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The fewest candidates a thread takes at a time in the collection: a cache line of their marks.
constexpr std::size_t kActiveMarksPerChunk = 64;

void CollectActive(std::uint64_t mask, CalcTopologyPairsData& candidates, CalcTopologyPairsData& evaluated)
{
    // The entries the search's refill cut from the evaluated lists go once every active candidate is listed.
    struct DropCutEntries {
        CalcTopologyPairsData& table;
        ~DropCutEntries() { table.DropCutEntries(); }
    } drop{evaluated};
    for (std::size_t index = 1; index < PairListIndex::Count; ++index) {
        if (index == PairListIndex::SphereSphere || index == PairListIndex::SpherePoint ||
            !PairListPresent(mask, index)) {
            continue;
        }
        const PairList& listed = candidates.List(index);
        // No candidates: nothing to collect or append.
        if (listed.empty()) {
            continue;
        }
        // Whether each is active, found on several threads: a pair reads its topologies' bounding nodes and writes
        // only its own flag and bounding pair. The candidates count up to the first that is not a top-level pair,
        // which ends the collection there; what the first of them that failed raised is raised in its turn. (The
        // pairs are told top-level in the same loop: looked at first on the calling thread, each in another
        // processor's cache, they took it some microseconds of every evaluation.)
        const std::size_t size = listed.size();
        std::atomic<std::size_t> firstFailed{size};
        std::atomic<std::size_t> firstNotTopLevel{size};
        std::exception_ptr failure;
        const auto lower = [](std::atomic<std::size_t>& first, std::size_t k) {
            std::size_t seen = first.load(std::memory_order_relaxed);
            while (k < seen && !first.compare_exchange_weak(seen, k, std::memory_order_relaxed)) {}
        };
        // Each verdict also into the candidates' marks, which the calling thread reads below in place of the pairs.
        candidates.activeMarks.resize(size);
        std::uint8_t* const marks = candidates.activeMarks.data();
        ForEachChunk(
            size,
            [&](std::size_t begin, std::size_t end) {
                for (std::size_t k = begin; k < end; ++k) {
                    if (k > firstFailed.load(std::memory_order_relaxed) ||
                        k > firstNotTopLevel.load(std::memory_order_relaxed)) {
                        return;
                    }
                    TopologyPair::TopLevelTopologyPair* const pair = TopologyPair::AsTopLevel(listed[k].get());
                    if (pair == nullptr) {
                        lower(firstNotTopLevel, k);
                        return;
                    }
                    try {
                        TopologyPair::FindActivePair(*pair);
                        marks[k] = pair->active ? 1 : 0;
                    } catch (...) {
                        const std::lock_guard<std::mutex> lock(FailureMutex());
                        if (k < firstFailed.load(std::memory_order_relaxed)) {
                            firstFailed.store(k, std::memory_order_relaxed);
                            failure = std::current_exception();
                        }
                        return;
                    }
                }
            },
            kActiveMarksPerChunk);
        const std::size_t whole = firstNotTopLevel.load(std::memory_order_relaxed);
        const std::size_t failed = firstFailed.load(std::memory_order_relaxed);
        evaluated.AppendMarked(index, listed, marks, std::min(failed, whole));
        if (failure && failed < whole) {
            std::rethrow_exception(failure);
        }
        if (whole < size) {
            throw std::logic_error("a candidate pair without its two topologies");
        }
    }
}

// Whether the pair's last evaluation left it out of contact at a positive, finite distance: a sphere-sphere pair
// in that state whose spheres the search found apart can be passed over, for evaluating it now, at a positive
// distance, would leave it out of contact and the entry rule would read the same sign next time. False for a
// pair that is not a top-level pair of one geometry pair.
bool SettledApart(const TopologyPair::BaseTopologyPair& listed)
{
    const auto* top = TopologyPair::AsTopLevel(&listed);
    if (top == nullptr || top->contactPairs.size() != 1) {
        return false;
    }
    const GeometryPair::ContactPair& pair = *top->contactPairs.front();
    return !pair.inContact && pair.previousDistance > 0.0 &&
           pair.previousDistance < std::numeric_limits<double>::infinity();
}

// The threads' shares of the evaluation loop's units (the lists' units end to end); storage kept per calling
// thread.
PartedShares& UnitSharesScratch()
{
    thread_local PartedShares parts;
    return parts;
}

// What the evaluation loop reads and writes of one list's entries passed over.
struct PassingMarks {
    const std::uint8_t* apart;
    const std::uint8_t* settled;
    const std::uint32_t* inPairs;
    const PairPtr* entries;
    const PairPtr* table;
    std::size_t tableSize;
    std::uint8_t* passed;
};

// From `at` on (below `to`), each entry the search found apart whose pair is settled apart (below `marked`) marked
// passed over where the table holds its pair at its place there, the others appended to `due` up to `capacity`; the
// entry after the last one looked at. Apart from the loop that calls it, which holds many more values at once.
[[gnu::noinline]] std::size_t CollectDue(const PassingMarks& m, std::size_t at, std::size_t to, std::size_t marked,
                                         std::uint32_t* due, std::size_t capacity, std::size_t& dueCount)
{
    const PassingMarks marks = m;
    for (; at < to; ++at) {
        if (at < marked && marks.apart[at] != 0 && marks.settled[at] != 0) {
            const std::size_t in = marks.inPairs[at];
            if (in < marks.tableSize && marks.table[in].get() == marks.entries[at].get()) {
                marks.passed[in] = 1;
            }
            continue;
        }
        due[dueCount++] = static_cast<std::uint32_t>(at);
        if (dueCount == capacity) {
            return at + 1;
        }
    }
    return at;
}

// The most threads whose shares of the pairs follow the topologies' owners.
constexpr std::size_t kMostShares = 64;

// The sphere-sphere entries in one unit of the evaluation loop.
constexpr std::size_t kSphereSphereUnit = 32;

// The owner (PairOwner) of a listed pair; 0 for one that is not a top-level pair of two topologies.
std::uint64_t OwnerOf(const PairPtr& listed)
{
    const auto* top = TopologyPair::AsTopLevel(listed.get());
    if (top == nullptr || !top->first || !top->second)
        return 0;
    return PairOwner(top->first->CreationIndex(), top->second->CreationIndex());
}

// The first entry of `list` from `at` on whose owner is `owner` or later, the list being in owner order (as the
// searches list their pairs). In any other order the entry found still lies in [at, size].
std::size_t FirstOwnedFrom(const PairList& list, std::size_t at, std::uint64_t owner)
{
    return static_cast<std::size_t>(
        std::partition_point(list.begin() + static_cast<std::ptrdiff_t>(std::min(at, list.size())), list.end(),
                             [owner](const PairPtr& listed) { return OwnerOf(listed) < owner; }) -
        list.begin());
}

// `owners`: the element's topologies where the domains list by owner, else null. `following`, where its loop is
// set, runs behind each part of the threads' shares (ContactManifold::following); `followed` tells whether it did.
bool EvaluateLists(std::uint64_t mask, CalcTopologyPairsData& evaluated, const TopologyList* owners,
                   const ContactManifold::PairsFollowing& following, bool& followed)
{
    followed = false;
    struct Loop {
        const PairList* list = nullptr;
        // Per entry, whether the search found the pair's spheres apart, and whether the entry's pair was left
        // settled apart by its last evaluation; null for every list but sphere-sphere.
        const std::uint8_t* apart = nullptr;
        std::uint8_t* settled = nullptr;
        const std::uint32_t* inPairs = nullptr;
        std::size_t markCount = 0;
        // The entries of one unit of the loop: the team shares the units out. A sphere-sphere entry passed over
        // takes some tens of nanoseconds, one evaluated some microseconds, so the units of that list hold
        // several entries and those of the others one, and the units cost alike.
        std::size_t stride = 1;
    };
    const std::size_t n = evaluated.pairs.size();
    // Storage kept: no allocation once the table has held as many pairs.
    evaluated.passedOver.assign(n, 0);
    std::uint8_t* const passed = evaluated.passedOver.data();
    const PairPtr* const all = evaluated.pairs.data();
    std::array<Loop, std::size(kLoopOrder)> lists{};
    std::size_t listCount = 0;
    for (const std::size_t index : kLoopOrder) {
        if (PairListPresent(mask, index) && !evaluated.List(index).empty()) {
            Loop& loop = lists[listCount++];
            loop.list = &evaluated.List(index);
            if (index == PairListIndex::SphereSphere) {
                // Entries listed otherwise than through Put have no marks and are always evaluated.
                evaluated.sphereSphereSettled.resize(evaluated.sphereSphereApart.size(), 0);
                evaluated.sphereSphereInPairs.resize(evaluated.sphereSphereApart.size(),
                                                     std::numeric_limits<std::uint32_t>::max());
                loop.apart = evaluated.sphereSphereApart.data();
                loop.settled = evaluated.sphereSphereSettled.data();
                loop.inPairs = evaluated.sphereSphereInPairs.data();
                loop.markCount = std::min(evaluated.sphereSphereApart.size(), evaluated.sphereSphere.size());
                loop.stride = kSphereSphereUnit;
            }
        }
    }
    // The first unit of each list.
    std::array<std::size_t, std::size(kLoopOrder) + 1> offsets{};
    for (std::size_t l = 0; l < listCount; ++l)
        offsets[l + 1] = offsets[l] + (lists[l].list->size() + lists[l].stride - 1) / lists[l].stride;
    const std::size_t units = offsets[listCount];
    const int threads = TeamLoopThreadCount(n);
    std::atomic<bool> result{true};
    // Where the lists stand end to end in the table, each list's first entry in the table (told below, on a team).
    std::array<std::size_t, std::size(kLoopOrder) + 1> tableStart{};
    // The loop that follows the parts of the shares, once it is known to run.
    const ContactManifold::PairsFollowing* follow = nullptr;
    // One entry: its pair evaluated (or passed over), its marks written; nothing else is written.
    const auto evaluate = [&](const Loop& loop, std::size_t at) {
        const PairList& list = *loop.list;
        const bool marked = at < loop.markCount;
        try {
            if (marked && loop.apart[at] != 0) {
                // The entry's own mark first: it spares the pair object when the pair is known settled.
                if (loop.settled[at] != 0 || SettledApart(*list[at])) {
                    loop.settled[at] = 1;
                    const std::size_t in = loop.inPairs[at];
                    if (in < n && all[in] == list[at]) {
                        passed[in] = 1;
                    }
                    return;
                }
            }
            if (marked) {
                loop.settled[at] = 0;
            }
            // Through the pair's own (virtual) evaluation: a list may hold any pair class of its kinds.
            if (!list[at]->EvaluateTracked()) {
                result.store(false, std::memory_order_relaxed);
            } else if (marked) {
                loop.settled[at] = SettledApart(*list[at]) ? 1 : 0;
            }
        } catch (...) {
            // Nothing may leave a helper thread; the pair's failure is the answer.
            result.store(false, std::memory_order_relaxed);
        }
    };
    const auto range = [&](std::size_t begin, std::size_t end) {
        // An empty range has no list to start in: the offsets end at the last list.
        if (begin >= end) {
            return;
        }
        std::size_t l = 0;
        while (offsets[l + 1] <= begin) {
            ++l;
        }
        // The range's part of each list in turn. An entry marked settled and apart is passed over here as evaluate
        // passes over it (its mark already says so), through local copies of the list's arrays (the marks written
        // would otherwise make every entry read them again).
        for (std::size_t k = begin; k < end; ++l) {
            const Loop& loop = lists[l];
            const std::size_t size = loop.list->size();
            const std::size_t from = (k - offsets[l]) * loop.stride;
            const std::size_t to = std::min(size, (std::min(end, offsets[l + 1]) - offsets[l]) * loop.stride);
            const PairPtr* const entries = loop.list->data();
            const std::uint8_t* const apart = loop.apart;
            const std::uint8_t* const settled = loop.settled;
            const std::uint32_t* const inPairs = loop.inPairs;
            const std::size_t marks = loop.markCount;
            const std::size_t marked = std::min(to, marks);
            const std::size_t tableSize = n;
            const PairPtr* const table = all;
            std::uint8_t* const passedMarks = passed;
            // The entries to evaluate are found a batch at a time, then evaluated in their order with the pairs of
            // the entries a few places on fetched ahead: those lie apart from each other in memory. An entry passed
            // over only writes its mark (which nothing reads after a failure).
            constexpr std::size_t kBatch = 32;
            constexpr std::size_t kAhead = 4;
            std::uint32_t due[kBatch];
            const PassingMarks marksOfList{apart, settled, inPairs, entries, table, tableSize, passedMarks};
            for (std::size_t at = from; at < to;) {
                std::size_t dueCount = 0;
                at = CollectDue(marksOfList, at, to, marked, due, kBatch, dueCount);
                for (std::size_t i = 0; i < dueCount; ++i) {
                    // After a failure the rest is left: the evaluation fails as a whole.
                    if (!result.load(std::memory_order_relaxed)) {
                        return;
                    }
                    if (i + kAhead < dueCount) {
                        const char* const pair = reinterpret_cast<const char*>(entries[due[i + kAhead]].get());
                        __builtin_prefetch(pair);
                        __builtin_prefetch(pair + 64);
                    }
                    evaluate(loop, due[i]);
                }
            }
            // The part's entries of the table, every one of them evaluated or passed over on this thread.
            if (follow != nullptr && from < to && result.load(std::memory_order_relaxed))
                follow->each(follow->context, tableStart[l] + from, tableStart[l] + to);
            k = std::min(end, offsets[l + 1]);
        }
    };
    PartedShares& shares = evaluated.evaluationShares;
    shares.Clear();
    if (threads <= 1 && !EvaluationTeam::Profiling()) {
        range(0, units);
        return result.load(std::memory_order_relaxed);
    }
    // Where the lists stand end to end in the table in this order (as the searches and the collection wrote them),
    // each list's first entry in the table; else the threads' shares are not told on.
    bool endToEnd = threads > 1;
    for (std::size_t l = 0; l < listCount && endToEnd; ++l) {
        const PairList& list = *lists[l].list;
        tableStart[l + 1] = tableStart[l] + list.size();
        endToEnd =
            tableStart[l + 1] <= n && all[tableStart[l]] == list.front() && all[tableStart[l + 1] - 1] == list.back();
    }
    endToEnd = endToEnd && tableStart[listCount] == n;
    // Each thread's share holds one part of every list (the team's positions run over the threads' shares in
    // turn, each share over its parts in list order): the pairs owned by the thread's even share of the element's
    // topologies, whose bodies' motions and placements the same thread wrote in the bodies' loops, and whose
    // forces it gathers into their blocks. A list's parts are cut at its units (the first unit at or after the
    // first entry of the share's owners, the nearest unit for the sphere-sphere units of many entries). Where the
    // domains list otherwise each share holds an even part of every list.
    const auto members = static_cast<std::size_t>(std::max(threads, 1));
    // Per list, the threads' first units and the list's end (in its own units).
    std::array<std::array<std::size_t, kMostShares + 1>, std::size(kLoopOrder)> cuts{};
    const bool owned = owners != nullptr && !owners->empty() && members <= kMostShares;
    for (std::size_t l = 0; l < listCount; ++l) {
        const std::size_t size = offsets[l + 1] - offsets[l];
        const std::size_t stride = lists[l].stride;
        std::size_t entry = 0;
        for (std::size_t m = 0; m <= members && owned; ++m) {
            std::size_t unit = size;
            if (m == 0) {
                unit = 0;
            } else if (m < members) {
                const std::uint64_t owner = (*owners)[owners->size() * m / members]->CreationIndex();
                entry = FirstOwnedFrom(*lists[l].list, entry, owner);
                unit = std::min(size, (entry + stride / 2) / stride);
            }
            cuts[l][m] = m > 0 ? std::max(unit, cuts[l][m - 1]) : unit;
        }
    }
    PartedShares& parts = UnitSharesScratch();
    parts.Clear();
    for (std::size_t m = 0; m < members; ++m) {
        parts.bounds.push_back(parts.NextPosition());
        if (endToEnd)
            shares.bounds.push_back(shares.NextPosition());
        for (std::size_t l = 0; l < listCount; ++l) {
            const std::size_t size = offsets[l + 1] - offsets[l];
            const std::size_t from = offsets[l] + (owned ? cuts[l][m] : size * m / members);
            const std::size_t to = offsets[l] + (owned ? cuts[l][m + 1] : size * (m + 1) / members);
            parts.Append(from, to);
            if (endToEnd) {
                // The part's units as entries of the table.
                const std::size_t entries = lists[l].list->size();
                const std::size_t stride = lists[l].stride;
                shares.Append(tableStart[l] + std::min(entries, (from - offsets[l]) * stride),
                              tableStart[l] + std::min(entries, (to - offsets[l]) * stride));
            }
        }
    }
    parts.bounds.push_back(units);
    if (endToEnd) {
        shares.bounds.push_back(n);
        shares.byOwner = owned;
    }
    if (endToEnd && following.each != nullptr && following.entries == n) {
        follow = &following;
        followed = true;
    }
    // Many chunks per thread, of one unit at the least.
    ForEachPartedChunk(parts, range, 1);
    return result.load(std::memory_order_relaxed);
}

template <std::uint64_t N>
std::unique_ptr<ContactManifold> CreateDispatchedManifold()
{
    return std::make_unique<DispatchedManifold<N>>();
}

using ManifoldCreator = std::unique_ptr<ContactManifold> (*)();

template <std::size_t... I>
constexpr std::array<ManifoldCreator, sizeof...(I)> ManifoldCreators(std::index_sequence<I...>)
{
    return {{[] {
        if constexpr (HasDomainClass(I)) {
            return &CreateDispatchedManifold<I>;
        } else {
            return static_cast<ManifoldCreator>(nullptr);
        }
    }()...}};
}

// The key is its own hash.
struct IdentityHash {
    std::size_t operator()(std::uint64_t key) const { return static_cast<std::size_t>(key); }
};

using ManifoldTable = std::unordered_map<std::uint64_t, ManifoldCreator, IdentityHash>;

void BuildContactManifoldFactories(ManifoldTable& table)
{
    static constexpr auto creators = ManifoldCreators(std::make_index_sequence<31>{});
    for (std::uint64_t mask = 1; mask < creators.size(); ++mask) {
        if (creators[mask]) {
            table.emplace(mask, creators[mask]);
        }
    }
}

const ManifoldTable& ManifoldFactories()
{
    static const ManifoldTable table = [] {
        ManifoldTable t;
        BuildContactManifoldFactories(t);
        return t;
    }();
    return table;
}

}  // namespace

ContactManifold::~ContactManifold() = default;

bool ContactManifold::Evaluate() { return false; }

std::unique_ptr<ContactManifold> ContactManifold::Create(std::uint64_t mask)
{
    const auto& table = ManifoldFactories();
    const auto found = table.find(mask);
    if (found == table.end()) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return found->second();
}

void ContactManifold::SortTopologies()
{
    for (int bit = 0; bit < 5; ++bit) {
        dispatched.List(bit).clear();
    }
    for (const auto& topology : topologies) {
        switch (topology->Kind()) {
        case Topology::TopologyKind::Body: dispatched.bodies.push_back(topology); break;
        case Topology::TopologyKind::Sphere: dispatched.spheres.push_back(topology); break;
        case Topology::TopologyKind::SphereLine: dispatched.sphereLines.push_back(topology); break;
        case Topology::TopologyKind::SuperEllipsoid: dispatched.superEllipsoids.push_back(topology); break;
        case Topology::TopologyKind::Point: dispatched.points.push_back(topology); break;
        default: break;
        }
    }
}

void ContactManifold::UpdateEntries()
{
    for (const auto& domain : domains) {
        domain->Setup();
    }
}

void ContactManifold::SetPreFilter(const TopologyFilter& filter)
{
    preFilter = filter;
    for (const auto& domain : domains) {
        domain->preFilter = filter;
    }
}

void ContactManifold::SetPostFilter(const TopologyFilter& filter)
{
    postFilter = filter;
    for (const auto& domain : domains) {
        domain->postFilter = filter;
    }
}

void ContactManifold::SetBodyFilter(const BodyFilter& filter)
{
    bodyFilter = filter;
    for (const auto& domain : domains) {
        domain->bodyFilter = filter;
    }
}

void ContactManifold::PrepareRun()
{
    ContactDomain::ClearPairTable(candidatePairs);
    for (const auto& domain : domains) {
        domain->StartRun();
    }
}

void ContactManifold::ResetPairs()
{
    // Written over in place: the tables end as if emptied first, and a search that finds the same pairs again
    // touches none of them.
    const TableRefill candidates(candidatePairs);
    const TableRefill evaluated(evaluatedPairs);
    for (const auto& domain : domains) {
        domain->Search();
    }
}

void ContactManifold::ClearPairLists() { evaluatedPairs.ClearSearchedPairs(); }

template <std::uint64_t N>
bool DispatchedManifold<N>::Evaluate()
{
    followed = false;
    CollectActivePairs();
    return EvaluateActivePairs();
}

template <std::uint64_t N>
void DispatchedManifold<N>::CollectActivePairs()
{
    CollectActive(N, candidatePairs, evaluatedPairs);
}

template <std::uint64_t N>
bool DispatchedManifold<N>::EvaluateActivePairs()
{
    const bool byOwner = !domains.empty() && std::all_of(domains.begin(), domains.end(), [](const auto& domain) {
        return domain && domain->ListsByOwner();
    });
    return EvaluateLists(N, evaluatedPairs, byOwner ? &topologies : nullptr, following, followed);
}

bool EvaluateManifold(ContactManifold& manifold, std::string& error)
{
    try {
        return manifold.Evaluate();
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "an exception that is not a standard one";
    }
    return false;
}

template class DispatchedManifold<1>;
template class DispatchedManifold<2>;
template class DispatchedManifold<3>;
template class DispatchedManifold<4>;
template class DispatchedManifold<5>;
template class DispatchedManifold<6>;
template class DispatchedManifold<7>;
template class DispatchedManifold<8>;
template class DispatchedManifold<9>;
template class DispatchedManifold<10>;
template class DispatchedManifold<11>;
template class DispatchedManifold<12>;
template class DispatchedManifold<13>;
template class DispatchedManifold<14>;
template class DispatchedManifold<15>;
template class DispatchedManifold<17>;
template class DispatchedManifold<18>;
template class DispatchedManifold<19>;
template class DispatchedManifold<20>;
template class DispatchedManifold<21>;
template class DispatchedManifold<22>;
template class DispatchedManifold<23>;
template class DispatchedManifold<24>;
template class DispatchedManifold<25>;
template class DispatchedManifold<26>;
template class DispatchedManifold<27>;
template class DispatchedManifold<28>;
template class DispatchedManifold<29>;
template class DispatchedManifold<30>;

}  // namespace Mekvora::Contact
