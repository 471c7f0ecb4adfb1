// The force derivatives of an object of many bodies that couples few of them at a time (a contact element
// over a pile of bodies): kept by (row block, column block) couple instead of for every pair of its blocks,
// so that the implicit methods' matrices hold the couples that touch now, not the square of the bodies.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "solver/linalg/DenseMatrix.h"

// One couple: the wrench on the row block against the pose (point translation, then frame rotation, global)
// and against the velocities of the column block, 6x6 each; then the same in the atoms' coordinates.
struct ForceCouple {
    std::int32_t row = 0;
    std::int32_t column = 0;
    DenseMatrix position;
    DenseMatrix velocity;
    DenseMatrix atomPosition;
    DenseMatrix atomVelocity;
};

class ForceCouplingSet {
public:
    ForceCouplingSet() = default;
    ~ForceCouplingSet();
    ForceCouplingSet(const ForceCouplingSet&) = delete;
    ForceCouplingSet& operator=(const ForceCouplingSet&) = delete;

    // Drops the couples written so far; their storage is kept for the next derivatives.
    void Clear();
    // Drops every couple as a set made anew holds none, nothing to restore and nothing missed; the couples' storage
    // is kept for the couples of a pattern made again.
    void Reset();
    // Takes back the Clear just made while no couple was made since: the `count` couples written before it stand
    // again, in their order, their blocks holding what they held. False, and nothing changes, when the set held
    // another number of couples before that Clear, or a couple was made since, or that Clear emptied the table.
    bool Restore(std::size_t count);
    // The couple (row, column), made with zero blocks when it is not written yet.
    ForceCouple& At(std::int32_t row, std::int32_t column);
    // The couple (row, column) as At gives it, but a couple made here keeps whatever its blocks held: for a
    // caller that sets every couple's blocks itself (on several threads, say).
    ForceCouple& AtUnset(std::int32_t row, std::int32_t column);
    // The couples keys[0], ..., keys[count - 1], distinct and none of them made yet, made behind the others as
    // AtUnset would make them one by one. On a set just cleared they are entered on the evaluation team (call it
    // outside the team's loops), and storage grown for them is filled there too: the couples of before are moved
    // into it and the new ones made by the threads that enter them, and a larger table is emptied by the team, so
    // that the calling thread neither copies nor clears while the helpers wait.
    void MakeUnset(std::size_t count, const std::pair<std::int32_t, std::int32_t>* keys);
    // The most couples the matrices' pattern holds: storage that MakeUnset grows takes room for that many at once,
    // rather than growing again, moving the couples and emptying a larger table, as their count rises.
    void Expect(std::size_t count) { expected_ = count; }
    std::size_t Count() const { return used_; }
    // A number that stands for the couples in use, their count and each one's row and column: it changes whenever
    // they may have changed (a Clear, a couple made) and comes back with the couples a Restore takes back. No two
    // sets share one, so that lists made from a set's couples are known to hold for it while the number stays.
    std::uint64_t Generation() const { return generation_; }
    ForceCouple& operator[](std::size_t k) { return couples_[k]; }
    const ForceCouple& operator[](std::size_t k) const { return couples_[k]; }

    // Set when a couple was added to matrices whose pattern lacks its block: the matrices' pattern must be
    // made again (between steps) for the derivatives to be whole.
    bool missed = false;
    // The bounds of the threads' shares (threads + 1 of them, from 0 to Count()) of the loop that wrote the couples'
    // blocks last, or none for even shares: a later loop over the couples on as many threads takes the same shares,
    // so that each couple's blocks stay in one processor's cache.
    std::vector<std::size_t> threadShares;
    // threadShares where they fit a loop over the couples on `threads` threads, else null (even shares).
    const std::size_t* SharesFor(int threads) const
    {
        return threads > 1 && threadShares.size() == static_cast<std::size_t>(threads) + 1 &&
                       threadShares.back() == used_
                   ? threadShares.data()
                   : nullptr;
    }

private:
    // The table's key of the couple (row, column).
    static std::uint64_t Key(std::int32_t row, std::int32_t column);
    // The key's own slot, where its search starts.
    std::size_t Home(std::uint64_t key) const;
    // The slot of key in the table: its own, or the empty one where it goes.
    std::size_t Slot(std::uint64_t key) const;
    // A table of at least four times the slots of `room` couples and one more, holding the couples in use.
    void Grow(std::size_t room);
    // A table of that size, not yet emptied (the slots' marks are undefined until then).
    void NewTable(std::size_t room);
    // The couples made so far moved into storage of `room` couples, on the calling thread.
    void Relocate(std::size_t room);

    // Storage of room_ couples, of which the first made_ are made (each made once, dropped with the set); the first
    // used_ are in use.
    ForceCouple* couples_ = nullptr;
    std::size_t room_ = 0;
    std::size_t made_ = 0;
    std::size_t used_ = 0;
    std::size_t expected_ = 0;
    // The couples by key, open addressing over a power-of-two table: a slot is in use when its mark is the current
    // one, so that Clear empties the table without touching it (nothing is freed or allocated from one
    // derivative to the next).
    // Without initialisers, so that a new table's slots are written first where it is emptied (Entry{} is zero).
    struct Entry {
        std::uint64_t key;
        std::uint32_t couple;
        std::uint32_t mark;
    };
    std::unique_ptr<Entry[]> table_;
    std::size_t slots_ = 0;
    std::uint32_t mark_ = 1;
    // What the last Clear dropped: the couples' count and the mark they were in use under (0: none to restore).
    std::size_t clearedUsed_ = 0;
    std::uint32_t clearedMark_ = 0;
    int shift_ = 64;  // 64 - log2 of the table's size
    // Generation(), and the one the couples the last Clear dropped had.
    std::uint64_t generation_ = NewGeneration();
    std::uint64_t clearedGeneration_ = 0;
    static std::uint64_t NewGeneration();
};
