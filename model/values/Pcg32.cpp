#include "model/values/Pcg32.h"

#include <random>

void Pcg32::Seed(std::uint64_t initState, std::uint64_t initSequence)
{
    increment = (initSequence << 1U) | 1U;
    state = (initState + increment) * kMultiplier + increment;
}

void Pcg32::SeedFromSystem()
{
    std::random_device source;
    const std::uint64_t w0 = source(), w1 = source(), w2 = source(), w3 = source();
    Seed(w2 + (w3 << 32U), w0 + (w1 << 32U));
}

std::uint32_t Pcg32::Next()
{
    const std::uint64_t old = state;
    state = old * kMultiplier + increment;
    const auto shifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
    const auto rotation = static_cast<std::uint32_t>(old >> 59U);
    return (shifted >> rotation) | (shifted << ((32U - rotation) & 31U));
}

double Pcg32::NextUnit()
{
    const std::uint64_t first = Next();
    const std::uint64_t second = Next();
    return static_cast<double>((second << 21U) + (first >> 11U)) * 0x1.0p-53;
}
