// The start search of a geometry pair: the whole parameter box sampled on a coarse grid, the grid refined
// around the best sample for a fixed number of iterations. It ignores the pair's current parameters.
#pragma once

#include "contact/numerics/Minimizers.h"

#include <stdexcept>
#include <utility>

namespace Mekvora::Contact::Numerics {

// Reads the start-point search record of the pair: its ranges, branch count and level count, and counts
// every sample in its evaluation counter (never reset by a search).
template <int N>
class StartTreeSearch {
public:
    static_assert(N >= 1 && N <= 4, "one to four parameters");

    explicit StartTreeSearch(StartPointSearch searchRecord) : record(std::move(searchRecord)) {}
    StartTreeSearch(RangeSpan ranges, std::uint64_t branches, std::uint64_t iterations)
        : record(branches, iterations, ranges)
    {
    }

    // levelCount x B^N evaluations, B the branch count raised to 5 when any range is periodic. Samples are
    // visited in the order of cartesianProduct (the last parameter fastest and ascending, every earlier one
    // descending); each is evaluated clamped into the ranges, ties keep the earlier sample and a NaN never
    // wins. Each level re-centres on its best sample. Throws std::invalid_argument for a range without
    // finite bounds (its centre and cells would not be numbers); the objective's exceptions pass through.
    template <class Objective>
    Parameters<N> Search(Objective& objective);

    StartPointSearch record;
};

template <int N>
template <class Objective>
Parameters<N> StartTreeSearch<N>::Search(Objective& objective)
{
    Parameters<N> centre = Parameters<N>::Zero();
    Parameters<N> step = Parameters<N>::Zero();
    std::uint64_t branches = record.branchCount;
    for (int k = 0; k < N; ++k) {
        if (static_cast<std::size_t>(k) >= record.ranges.size())
            throw std::invalid_argument("start search: fewer ranges than parameters");
        const ParameterRange& r = record.ranges[static_cast<std::size_t>(k)];
        if (!std::isfinite(r.lo) || !std::isfinite(r.hi))
            throw std::invalid_argument("start search over a range without finite bounds");
        centre[k] = (r.hi + r.lo) * 0.5;
        if (r.kind == 2)
            branches = std::max<std::uint64_t>(branches, 5);
    }
    if (branches == 0)
        return centre;
    const auto m = static_cast<long long>(branches);
    for (int k = 0; k < N; ++k) {
        const ParameterRange& r = record.ranges[static_cast<std::size_t>(k)];
        step[k] = (r.hi - r.lo) / static_cast<double>(branches);
    }

    Parameters<N> best = centre;
    for (std::uint64_t level = 0; level < record.levelCount; ++level) {
        const Parameters<N> first = centre - (static_cast<double>(m - 1) * 0.5) * step;
        // Odometer over sample indices: the last digit ascends fastest, every earlier digit descends.
        std::array<long long, N> index;
        index.fill(m - 1);
        index[N - 1] = 0;
        double bestValue = std::numeric_limits<double>::infinity();
        for (;;) {
            Parameters<N> x;
            for (int k = 0; k < N; ++k)
                x[k] = first[k] + static_cast<double>(index[static_cast<std::size_t>(k)]) * step[k];
            ++record.evaluationCount;
            Parameters<N> clamped = x;
            for (int i = 0; i < N; ++i)
                ClampToRange(record.ranges[static_cast<std::size_t>(i)], clamped[i]);
            const double value = objective(clamped);
            if (value < bestValue) {
                bestValue = value;
                best = x;
            }
            int k = N - 1;
            if (++index[static_cast<std::size_t>(k)] < m)
                continue;
            index[static_cast<std::size_t>(k)] = 0;
            for (k = N - 2; k >= 0; --k) {
                if (--index[static_cast<std::size_t>(k)] >= 0)
                    break;
                index[static_cast<std::size_t>(k)] = m - 1;
            }
            if (k < 0)
                break;
        }
        centre = best;
        step /= static_cast<double>(branches);
    }
    return best;
}

}  // namespace Mekvora::Contact::Numerics
