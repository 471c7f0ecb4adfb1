// Park's method with automatic step on the multiple parallelogram, whose cranks lie along their couplers
// every half turn: through the singular positions its error keeps falling as the tolerance is tightened,
// and the passages take few steps. Near a singular position the poses and velocities of the couplers,
// which the joints hold only weakly there, scatter by the rounding of the constraint solves; the velocity
// terms of the plain error estimate divide that scatter by the step, so the estimate grew as the step
// fell and the step stayed at the minimum step for tens of thousands of steps a passage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "tests/solver/core/PlanarLinkage.h"

using namespace linkage;

namespace {

struct Outcome {
    double largest = 0;  // largest departure of the crank angle from the reduced motion
    int steps = 0;
    int singular = 0;  // singular positions passed (φ = kπ)
    double reached = 0;
};

// From the upright position at -1 rad/s, Park with automatic step from 1e-3 s, steps of 1e-7 s to
// 0.01 s, four start halvings; a run that takes more than `budget` steps is stopped.
Outcome RunAutomaticPark(int n, double tolerance, double duration, int budget)
{
    MultipleParallelogram m(n, std::numbers::pi / 2, -1);
    ReferenceMotion reference([&m](double phi) { return m.Acceleration(phi); }, std::numbers::pi / 2, -1);
    double unwrapped = std::numbers::pi / 2;
    Outcome out;
    m.onStep = [&] {
        const double previous = unwrapped;
        unwrapped += std::remainder(m.CrankAngle() - unwrapped, 2 * std::numbers::pi);
        out.largest = std::max(out.largest, std::fabs(unwrapped - reference.At(m.integrator.t)));
        if (std::floor(previous / std::numbers::pi) != std::floor(unwrapped / std::numbers::pi))
            ++out.singular;
        ++out.steps;
    };
    EXPECT_TRUE(m.Prepare());
    auto& c = m.integrator.callbacks;
    c.correctImplicit = [&m](double h, DoubleArray& estimate, double wp, double wv, std::int32_t& iterations,
                             double measures[3]) {
        return m.kernel->CorrectImplicit(h, estimate, wp, wv, iterations, measures[0], measures[1], measures[2]);
    };
    c.outputFrame = [&out, budget](bool, std::uint8_t& stop) { stop = out.steps > budget ? 1 : 0; };
    m.integrator.Configure(Integrator::ParkAuto, 1e-3, 1e-7, 0.01, tolerance, tolerance, 4);
    m.integrator.runDuration = duration;
    EXPECT_TRUE(m.integrator.Integrate());
    out.reached = m.integrator.t;
    return out;
}

class AutomaticParkSingularPositions : public ::testing::TestWithParam<int> {};

// Over 1.5 s the cranks pass two singular positions. From 1e-6 to 1e-7 the departure falls by more than
// four, and the run at 1e-7 ends within 30,000 steps (it took over 80,000 with two cranks and several
// hundred thousand with eleven).
TEST_P(AutomaticParkSingularPositions, ErrorFallsWithTheToleranceInFewSteps)
{
    const int n = GetParam();
    const double duration = 1.5;
    const Outcome loose = RunAutomaticPark(n, 1e-6, duration, 30000);
    const Outcome tight = RunAutomaticPark(n, 1e-7, duration, 30000);
    for (const Outcome* o : {&loose, &tight}) {
        EXPECT_NEAR(o->reached, duration, 1e-9) << n << ": stopped after " << o->steps << " steps";
        EXPECT_GE(o->singular, 2) << n;
    }
    EXPECT_LT(tight.largest, loose.largest / 4) << n << ": " << loose.largest << " " << tight.largest;
    EXPECT_LT(tight.largest, 1e-6) << n;
    EXPECT_LT(tight.steps, 30000) << n;
}

INSTANTIATE_TEST_SUITE_P(Cranks, AutomaticParkSingularPositions, ::testing::Values(2, 10));

}  // namespace
