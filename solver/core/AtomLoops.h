// The per-atom loops of a dynamic run shared out on the evaluation team (base/EvaluationTeam.h): each atom's work
// reads the atom and writes only the atom, its parts and blocks and its own entries of the run's vectors, so the
// results do not depend on the number of threads. A loop whose atoms are all rigid runs on the team; one with a
// flexible atom runs on the calling thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

#include "base/EvaluationTeam.h"
#include "solver/atoms/Atom.h"

namespace AtomLoops {

// The fewest atoms a thread takes at a time: a rigid atom's step of a loop takes some tens of nanoseconds, a chunk
// of this many a few microseconds, which repays the hand-off.
constexpr std::size_t kSmallestChunk = 32;

// The fewest atoms a loop shares out: with fewer than four chunks the hand-off and the wait for the helpers to
// leave cost more than the atoms' work (a chain of 100 bodies steps faster on one thread than on the team).
constexpr std::size_t kSmallestShared = 4 * kSmallestChunk;

// Whether every atom is rigid: only then do the loops below share their atoms out.
inline bool AllRigid(const std::vector<Atom*>& atoms)
{
    return std::all_of(atoms.begin(), atoms.end(), [](const Atom* atom) { return atom->kind == Atom::Rigid; });
}

// Calls f(k) for every atoms[k], on the team when every atom is rigid. f must not throw.
template <class F>
void ForEach(const std::vector<Atom*>& atoms, const F& f)
{
    const auto each = [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k)
            f(k);
    };
    // (Profiled, a loop runs through the team also on one thread, to be timed as the team's loops are.)
    if (atoms.size() >= kSmallestShared &&
        (Mekvora::TeamLoopThreadCount(atoms.size()) > 1 || Mekvora::EvaluationTeam::Profiling()) && AllRigid(atoms))
        Mekvora::ForEachChunk(atoms.size(), each, kSmallestChunk);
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

// The largest of values[0, n) taken in index order, as a loop of std::max over them gives it: the per-atom
// measures of a parallel loop folded on the calling thread.
inline double LargestInOrder(const std::vector<double>& values, std::size_t n, double start = 0)
{
    double largest = start;
    for (std::size_t k = 0; k < n; ++k)
        largest = std::max(largest, values[k]);
    return largest;
}

}  // namespace AtomLoops
