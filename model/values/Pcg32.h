// The PCG32 generator of the published PCG family (XSH RR: a 64-bit linear congruential state,
// 32-bit output by a high xorshift and a random rotation), seeded from the system's random source.
#pragma once

#include <cstdint>

struct Pcg32 {
    static constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;

    std::uint64_t increment = 1;  // always odd; selects the stream
    std::uint64_t state = 0;

    // The published seeding: stream initSequence, starting point initState.
    void Seed(std::uint64_t initState, std::uint64_t initSequence);
    // Seeds from four 32-bit words of the operating system's non-deterministic source.
    void SeedFromSystem();
    std::uint32_t Next();
    // A double in [0, 1) from the 53 high bits of two consecutive outputs.
    double NextUnit();
};
