// The process-wide random stream of the stochastic optimisers: a PCG32 generator seeded once from the
// system's nondeterministic source, with a hook that fixes the seed for repeatable runs.
#pragma once

#include <cstdint>
#include <limits>

namespace Mekvora::NLSolver {

class Pcg32 {
public:
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }

    Pcg32(std::uint64_t stream, std::uint64_t initialState) { Seed(stream, initialState); }
    void Seed(std::uint64_t stream, std::uint64_t initialState)
    {
        increment = 2 * stream + 1;
        state = (initialState + increment) * kMultiplier + increment;
    }
    result_type operator()()
    {
        const std::uint64_t old = state;
        state = old * kMultiplier + increment;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

private:
    static constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
    std::uint64_t state = 0;
    std::uint64_t increment = 1;
};

// One standard normal number from the process-wide stream (seeded on first use unless seeded before).
double StandardNormal();
// Fixes the process-wide stream: the same seed gives the same draws from here on.
void SeedRandomSource(std::uint64_t stream, std::uint64_t initialState);

}  // namespace Mekvora::NLSolver
