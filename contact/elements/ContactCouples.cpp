#include "contact/elements/ContactCouples.h"

#include <atomic>

#include "base/Buckets.h"
#include "base/EvaluationTeam.h"

namespace Mekvora::Contact {

namespace {

// Whether a point's sides are two distinct blocks below `blocks`.
bool Taken(const CoupleNumbering::Sides& s, std::size_t blocks)
{
    return s.first >= 0 && s.second >= 0 && s.first != s.second && static_cast<std::size_t>(s.first) < blocks &&
           static_cast<std::size_t>(s.second) < blocks;
}

// A number no earlier numbering on any thread has used: the marks of the threads' partner tables below are told
// apart from those of every numbering before, whatever element it was for.
std::uint64_t NextNumbering()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

void CoupleNumbering::Number(const Sides* pointSides, std::size_t points, std::size_t blocks,
                             const std::uint32_t* order)
{
    // The pass below runs over the points in the order visited: `sides` are theirs in that order.
    const Sides* sides = pointSides;
    if (order != nullptr) {
        visitedSides_.resize(points);
        for (std::size_t i = 0; i < points; ++i)
            visitedSides_[i] = pointSides[order[i]];
        sides = visitedSides_.data();
    }
    // Each block's sides in the order of the points, and with it the first point that names the block.
    ListByBucket(
        2 * points, blocks,
        [sides, blocks](std::size_t item) -> std::int64_t {
            const Sides& s = sides[item >> 1];
            if (!Taken(s, blocks))
                return -1;
            return (item & 1) != 0 ? s.second : s.first;
        },
        blockStarts_, blockItems_, fill_);
    firstOfBlock_.assign(2 * points, 0);
    pairFirst_.resize(points);
    // Per block k, its first item; and of the points whose other block lies above k (the pair's lower block lists
    // them all, in their order) the first one of each other block. A thread marks the other blocks it has met in
    // block k's list with (this numbering, k) in a table of its own.
    const std::uint64_t numbering = NextNumbering();
    ForEachChunk(blocks, [&](std::size_t begin, std::size_t end) {
        thread_local std::vector<std::pair<std::uint64_t, std::uint32_t>> met;  // (mark, first point)
        if (met.size() < blocks)
            met.resize(blocks, {0, 0});
        for (std::size_t k = begin; k < end; ++k) {
            const std::uint32_t from = blockStarts_[k];
            const std::uint32_t to = blockStarts_[k + 1];
            if (from == to)
                continue;
            firstOfBlock_[blockItems_[from]] = 1;
            // Unique over every numbering and block: a numbering's blocks stay below 2^32.
            const std::uint64_t mark = numbering << 32 | static_cast<std::uint64_t>(k + 1);
            for (std::uint32_t at = from; at < to; ++at) {
                const std::uint32_t item = blockItems_[at];
                const std::size_t p = item >> 1;
                const auto other = static_cast<std::size_t>((item & 1) != 0 ? sides[p].first : sides[p].second);
                if (other < k)
                    continue;
                auto& [seen, first] = met[other];
                if (seen != mark) {
                    seen = mark;
                    first = static_cast<std::uint32_t>(p);
                }
                pairFirst_[p] = first;
            }
        }
    });
    // The couples each point makes, in its order: its first block's own, the two of its blocks together, its second
    // block's own, each where the point is the first to ask for it.
    // A point is the first of its two blocks together where it is its own pair's first point.
    const auto firstOfPair = [this](std::size_t p) { return pairFirst_[p] == p ? 2u : 0u; };
    madeBefore_.resize(points);
    takenBefore_.resize(points);
    std::uint32_t made = 0;
    std::uint32_t taken = 0;
    for (std::size_t p = 0; p < points; ++p) {
        madeBefore_[p] = made;
        takenBefore_[p] = taken;
        if (!Taken(sides[p], blocks))
            continue;
        made += firstOfBlock_[2 * p] + firstOfPair(p) + firstOfBlock_[2 * p + 1];
        ++taken;
    }
    // The terms' places follow the points' own order.
    if (order != nullptr) {
        taken = 0;
        for (std::size_t p = 0; p < points; ++p) {
            takenBefore_[p] = taken;
            taken += Taken(pointSides[p], blocks) ? 1 : 0;
        }
    }
    couples.resize(made);
    terms.resize(4 * std::size_t{taken});
    ownCouple_.resize(blocks);
    // Each block's own couple, made by the point of its first item: first of that point's couples for its first
    // block, last for its second.
    ForEachChunk(blocks, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const std::uint32_t from = blockStarts_[k];
            if (from == blockStarts_[k + 1])
                continue;
            const std::uint32_t item = blockItems_[from];
            const std::size_t p = item >> 1;
            const std::uint32_t own = madeBefore_[p] + ((item & 1) != 0 ? firstOfBlock_[2 * p] + firstOfPair(p) : 0u);
            ownCouple_[k] = own;
            couples[own] = {static_cast<std::int32_t>(k), static_cast<std::int32_t>(k)};
        }
    });
    // Each point's terms. The two couples of a point's blocks together are those the first point of the two made,
    // (A, B) then (B, A) as that point has its blocks.
    ForEachChunk(points, [&](std::size_t begin, std::size_t end) {
        for (std::size_t p = begin; p < end; ++p) {
            const Sides& s = sides[p];
            if (!Taken(s, blocks))
                continue;
            const std::size_t q = pairFirst_[p];
            const std::uint32_t together = madeBefore_[q] + firstOfBlock_[2 * q];
            if (q == p) {
                couples[together] = {s.first, s.second};
                couples[together + 1] = {s.second, s.first};
            }
            const bool asFirst = sides[q].first == s.first;
            const std::uint32_t point = order != nullptr ? order[p] : static_cast<std::uint32_t>(p);
            CouplingTerm* const t = &terms[4 * std::size_t{takenBefore_[point]}];
            t[0] = {ownCouple_[static_cast<std::size_t>(s.first)], point, 0, 0};
            t[1] = {asFirst ? together : together + 1, point, 0, 1};
            t[2] = {asFirst ? together + 1 : together, point, 1, 0};
            t[3] = {ownCouple_[static_cast<std::size_t>(s.second)], point, 1, 1};
        }
    });
}

}  // namespace Mekvora::Contact
