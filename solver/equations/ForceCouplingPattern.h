// The force derivatives of an object of many bodies that couples few of them at a time (a contact element
// over a pile of bodies): kept by (row block, column block) couple instead of for every pair of its blocks,
// so that the implicit methods' matrices hold the couples that touch now, not the square of the bodies.
#pragma once

#include <cstdint>
#include <unordered_map>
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
    // Drops the couples written so far; their storage is kept for the next derivatives.
    void Clear();
    // The couple (row, column), made with zero blocks when it is not written yet.
    ForceCouple& At(std::int32_t row, std::int32_t column);
    std::size_t Count() const { return used_; }
    ForceCouple& operator[](std::size_t k) { return couples_[k]; }
    const ForceCouple& operator[](std::size_t k) const { return couples_[k]; }

    // Set when a couple was added to matrices whose pattern lacks its block: the matrices' pattern must be
    // made again (between steps) for the derivatives to be whole.
    bool missed = false;

private:
    std::vector<ForceCouple> couples_;
    std::size_t used_ = 0;
    std::unordered_map<std::uint64_t, std::uint32_t> index_;
};
