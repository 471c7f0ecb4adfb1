// The per-atom loops of a dynamic run shared out on the evaluation team (base/EvaluationTeam.h): each atom's work
// reads the atom and writes only the atom, its parts and blocks and its own entries of the run's vectors, so the
// results do not depend on the number of threads. A loop whose atoms are all rigid runs on the team; one with a
// flexible atom runs on the calling thread.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

#include "base/EvaluationTeam.h"
#include "solver/atoms/Atom.h"

namespace AtomLoops {

// The fewest atoms a thread takes at a time: a rigid atom's step of a loop takes from some tens of nanoseconds to
// half a microsecond, a chunk of this many a microsecond or a few, which repays the hand-off (one word on the
// member's own line). Larger chunks left the last of them to one thread while the others had none: with 32 atoms a
// chunk, a loop of 1000 atoms on four threads waited an eighth of a thread's share for its last chunk.
constexpr std::size_t kSmallestChunk = 8;

// The fewest atoms a thread of a loop is given: a loop takes no more threads than it has shares of this many.
constexpr std::size_t kSmallestShare = 32;

// The fewest atoms a loop shares out: below this the hand-off and the wait for the helpers to leave cost more than
// the atoms' work (a chain of 100 bodies steps faster on one thread than on the team).
constexpr std::size_t kSmallestShared = 4 * kSmallestShare;

// Calls each(begin, end) over the chunks of [0, n) on the team (the atoms of a loop, or of the integrator history's
// copies and prediction); fewer than kSmallestShared atoms on the calling thread, as ForEach takes them.
template <class F>
void OnTeam(std::size_t n, const F& each)
{
    if (n < kSmallestShared) {
        if (n > 0)
            each(std::size_t{0}, n);
        return;
    }
    Mekvora::ForEachChunk(n, Mekvora::ForEachChunkThreads(n, kSmallestShare), nullptr, each, kSmallestChunk);
}

// Whether every atom is rigid: only then do the loops below share their atoms out.
inline bool AllRigid(const std::vector<Atom*>& atoms)
{
    return std::all_of(atoms.begin(), atoms.end(), [](const Atom* atom) { return atom->kind == Atom::Rigid; });
}

// Whether a loop over n atoms, all rigid when `rigid`, is shared out on the team. (Profiled, a loop runs through the
// team also on one thread, to be timed as the team's loops are.)
inline bool SharedOut(std::size_t n, bool rigid)
{
    return rigid && n >= kSmallestShared &&
           (Mekvora::TeamLoopThreadCount(n) > 1 || Mekvora::EvaluationTeam::Profiling());
}

// Calls f(k) for every atoms[k], on the team when every atom is rigid. f must not throw.
template <class F>
void ForEach(const std::vector<Atom*>& atoms, const F& f)
{
    const auto each = [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k)
            f(k);
    };
    if (SharedOut(atoms.size(), true) && AllRigid(atoms))
        OnTeam(atoms.size(), each);
    else
        each(0, atoms.size());
}

// ForEach for a caller that runs several loops over atoms whose kinds stay as they are: `rigid` is AllRigid(atoms),
// taken once. (Read at every loop, the kinds cost the calling thread a walk over all the atoms, whose lines the
// helpers' loops keep in their own caches.)
template <class F>
void ForEach(const std::vector<Atom*>& atoms, bool rigid, const F& f)
{
    const auto each = [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k)
            f(k);
    };
    if (SharedOut(atoms.size(), rigid))
        OnTeam(atoms.size(), each);
    else
        each(0, atoms.size());
}

// Calls f(k) for every atoms[k] as ForEach does; true when every call answered true. Every atom is visited even
// after one answered false.
template <class F>
bool All(const std::vector<Atom*>& atoms, const F& f)
{
    std::atomic<bool> all{true};
    ForEach(atoms, [&](std::size_t k) {
        if (!f(k))
            all.store(false, std::memory_order_relaxed);
    });
    return all.load(std::memory_order_relaxed);
}

// All with the atoms' kinds known, as ForEach(atoms, rigid, f).
template <class F>
bool All(const std::vector<Atom*>& atoms, bool rigid, const F& f)
{
    std::atomic<bool> all{true};
    ForEach(atoms, rigid, [&](std::size_t k) {
        if (!f(k))
            all.store(false, std::memory_order_relaxed);
    });
    return all.load(std::memory_order_relaxed);
}

// The largest of values[0, n) taken in index order, as a loop of std::max over them gives it: the per-atom
// measures of a parallel loop folded on the calling thread.
inline double LargestInOrder(const std::vector<double>& values, std::size_t n, double start = 0)
{
    double largest = start;
    for (std::size_t k = 0; k < n; ++k)
        largest = std::max(largest, values[k]);
    return largest;
}

// Raises `into` to `value` where that is larger. Of values that are not NaN the largest is the same in any order.
inline void RaiseTo(std::atomic<double>& into, double value)
{
    double seen = into.load(std::memory_order_relaxed);
    while (seen < value && !into.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {}
}

// M largest measures over the atoms, on the team where ForEach(atoms, rigid, ...) shares its loop out:
// f(k, largest) folds atoms[k]'s values into largest[0, M) by largest[i] = std::max(largest[i], value) only. Each
// chunk folds its atoms from 0 and the chunks' results are raised into the total, which gives what one loop of
// f over the atoms in order from 0 gives to the bit: std::max(m, NaN) keeps m, so no measure is ever NaN, and the
// largest of numbers is the same in any order.
template <std::size_t M, class F>
std::array<double, M> Largest(const std::vector<Atom*>& atoms, bool rigid, const F& f)
{
    std::array<double, M> largest{};
    if (!SharedOut(atoms.size(), rigid)) {
        for (std::size_t k = 0; k < atoms.size(); ++k)
            f(k, largest);
        return largest;
    }
    std::array<std::atomic<double>, M> total;
    for (std::atomic<double>& t : total)
        t.store(0, std::memory_order_relaxed);
    OnTeam(atoms.size(), [&](std::size_t begin, std::size_t end) {
        std::array<double, M> chunk{};
        for (std::size_t k = begin; k < end; ++k)
            f(k, chunk);
        for (std::size_t i = 0; i < M; ++i)
            RaiseTo(total[i], chunk[i]);
    });
    for (std::size_t i = 0; i < M; ++i)
        largest[i] = total[i].load(std::memory_order_relaxed);
    return largest;
}

}  // namespace AtomLoops
