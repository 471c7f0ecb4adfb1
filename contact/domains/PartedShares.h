// The shares of a team loop whose threads take other than runs of its items first: thread m takes the positions
// [bounds[m], bounds[m + 1]) first, and the positions of each part run over the items [first, last) in order. A loop
// over the evaluated pairs shares them out as the pair evaluation did (a part of every per-kind list to each
// thread: the pairs its share of the bodies owns), so that each pair's data stays in the cache of the thread that
// evaluated it, and the pairs of a list whose pairs cost more (the floor's, all in contact) are spread over the
// threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/EvaluationTeam.h"

namespace Mekvora::Contact {

struct PartedShares {
    struct Part {
        std::size_t position = 0;
        std::size_t first = 0;
        std::size_t last = 0;
        std::size_t Size() const { return last - first; }
    };
    // In position order; together they hold every position of [0, Items()) once and every item once.
    std::vector<Part> parts;
    // Threads + 1 rising positions from 0 to Items(); empty where there are no shares.
    std::vector<std::size_t> bounds;
    // Whether thread m's share holds the pairs owned by the m-th of as many even shares of the element's topologies
    // (ContactDomain::ListsByOwner), rather than an even part of every list.
    bool byOwner = false;

    int Threads() const { return bounds.size() > 1 ? static_cast<int>(bounds.size()) - 1 : 0; }
    std::size_t Items() const { return bounds.empty() ? 0 : bounds.back(); }
    void Clear()
    {
        parts.clear();
        bounds.clear();
        byOwner = false;
    }
    // Appends the items [first, last) at the next positions (nothing for an empty run).
    void Append(std::size_t first, std::size_t last)
    {
        if (last > first)
            parts.push_back(Part{NextPosition(), first, last});
    }
    std::size_t NextPosition() const { return parts.empty() ? 0 : parts.back().position + parts.back().Size(); }
    // The thread whose share holds the item; 0 for an item no part holds.
    std::size_t MemberOf(std::size_t item) const
    {
        for (const Part& part : parts) {
            if (item >= part.first && item < part.last) {
                const auto bound = std::upper_bound(bounds.begin(), bounds.end(), part.position);
                return bound == bounds.begin() ? 0 : static_cast<std::size_t>(bound - bounds.begin()) - 1;
            }
        }
        return 0;
    }
};

// Calls f(begin, end) over every item of the shares' parts in chunks on shares.Threads() threads, thread m taking the
// items of its share first; a chunk that spans parts calls f once per part. Each item is in exactly one call; calls
// run in no fixed order. f must not throw and must not start another such loop.
template <class F>
void ForEachPartedChunk(const PartedShares& shares, const F& f, std::size_t smallestChunk = 4)
{
    using Part = PartedShares::Part;
    const Part* const first = shares.parts.data();
    const Part* const last = first + shares.parts.size();
    const auto mapped = [&f, first, last](std::size_t begin, std::size_t end) {
        // The part that holds begin (the last to start at or before it), then each part the positions reach.
        const Part* part =
            std::upper_bound(first, last, begin, [](std::size_t at, const Part& p) { return at < p.position; });
        for (part = part == first ? first : part - 1; part != last && part->position < end; ++part) {
            const std::size_t from = std::max(begin, part->position) - part->position + part->first;
            const std::size_t to = std::min(end, part->position + part->Size()) - part->position + part->first;
            if (to > from)
                f(from, to);
        }
    };
    ForEachChunk(shares.Items(), shares.Threads(), shares.bounds.data(), mapped, smallestChunk);
}

}  // namespace Mekvora::Contact
