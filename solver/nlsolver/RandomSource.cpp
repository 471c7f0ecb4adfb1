/*
 * Keeps one generator and its normal distribution for the whole process, and draws from or reseeds
 * that pair.
 */
#include "solver/nlsolver/RandomSource.h"

#include <random>

namespace Mekvora::NLSolver {
namespace {

struct Source {
    Pcg32 generator;
    std::normal_distribution<double> normal{0.0, 1.0};

    Source() : generator(0, 0)
    {
        std::random_device device;
        const std::uint64_t w0 = device(), w1 = device(), w2 = device(), w3 = device();
        generator.Seed(w0 + (w1 << 32u), w2 + (w3 << 32u));
    }
};

Source& TheSource()
{
    static Source source;
    return source;
}

}  // namespace

double StandardNormal()
{
    Source& s = TheSource();
    return s.normal(s.generator);
}

void SeedRandomSource(std::uint64_t stream, std::uint64_t initialState)
{
    Source& s = TheSource();
    s.generator.Seed(stream, initialState);
    // The distribution may hold a second number from its last pair; without the reset the first
    // draw after seeding could still come from the old stream.
    s.normal.reset();
}

}  // namespace Mekvora::NLSolver
