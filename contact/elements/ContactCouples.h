// The couples of a contact element's points: a point between blocks A and B adds to the couples (A, A), (A, B),
// (B, A) and (B, B), and the couples are numbered in the order in which one pass over the points, taking each
// point's four in that order, first asks for them. The pass may visit the points in an order of its own (the
// threads' shares of the points one after the other, so that each thread's couples come in one run), but the terms
// stay in the order of the points: the force derivatives add each couple's terms in that order, which is kept
// exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Mekvora::Contact {

// One point's term in a couple: the couple's number, the point, and the sides of the couple's row and column (0
// the point's first block, 1 its second).
struct CouplingTerm {
    std::uint32_t couple = 0;
    std::uint32_t point = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
};

class CoupleNumbering {
public:
    using Sides = std::pair<std::int32_t, std::int32_t>;

    // Numbers the couples of `points` points, sides[p] holding point p's two blocks, or (-1, -1) (or any pair that is
    // not two distinct blocks below `blocks`) for a point left out: `couples` gets each couple's (row, column) by
    // number and `terms` the terms of the points taken, four a point in the order (A, A), (A, B), (B, A), (B, B),
    // point after point. The pass visits the points in `order` where it is given (order[i] the i-th point visited,
    // each point once), else in their own order; the terms are in the points' order either way. The work is shared
    // out on the evaluation team; call it outside the team's loops.
    void Number(const Sides* sides, std::size_t points, std::size_t blocks, const std::uint32_t* order = nullptr);
    // The couples the points the pass visited before its i-th made first (all of them for i at or past the last
    // point): the couples numbered from here on are those first asked for by the i-th point visited or a later one.
    std::size_t MadeBefore(std::size_t i) const { return i < madeBefore_.size() ? madeBefore_[i] : couples.size(); }

    std::vector<Sides> couples;
    std::vector<CouplingTerm> terms;

private:
    // Each block's sides in the order of the points: item 2 p for point p's first block, 2 p + 1 for its second.
    std::vector<std::uint32_t> blockStarts_, blockItems_, fill_;
    // Per item, whether it is its block's first.
    std::vector<std::uint8_t> firstOfBlock_;
    // Per point visited, the first point of its two blocks together, the couples made before it, and the points taken
    // before it in the points' own order.
    std::vector<std::uint32_t> pairFirst_, madeBefore_, takenBefore_;
    // The points' sides in the order visited, where it is not theirs.
    std::vector<Sides> visitedSides_;
    // Per block, its own couple's number.
    std::vector<std::uint32_t> ownCouple_;
};

}  // namespace Mekvora::Contact
