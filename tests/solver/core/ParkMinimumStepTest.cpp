// Park with automatic step at its minimum step: a step that misses the tolerance there is taken and reported,
// and one that misses by more than ten does not send the run back into a start-up at the same step.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/solver/core/ToyAtom.h"

namespace {

// The toy atom moving at x' = 1, whose corrector of every Park step after 0.095 s moves x by `bump`: with absolute
// tolerance 1 and relative 0 that is the step's error ratio, while the implicit Euler steps stay exact.
struct BumpedAtom : integrator_toys::Toy {
    BumpedAtom()
    {
        bumpParkOnly = true;
        bumpAfter = 0.095;
    }

    // Steps of 0.01 s, which is also the minimum step, from 0 to 0.2 s: three implicit Euler steps, seven Park
    // steps that predict from their points (taken whatever an estimate up to ten), the last of them to 0.1 s the
    // first that the bump moves, then nine judged Park steps to 0.19 s and the one that lands on the run's end.
    bool Run()
    {
        integrator.Configure(Integrator::ParkAuto, 0.01, 0.01, 1.0, 1.0, 0.0, 0);
        integrator.runDuration = 0.2;
        return integrator.Integrate();
    }
};

// Missing by twenty at the minimum step: every step is taken at 0.01 s as it comes, each reported with its own
// ratio, and no implicit Euler step follows (a restart at the same step would take the start-up again, and
// meet the same miss again after it).
TEST(ParkAtTheMinimumStep, AStepThatMissesByMoreThanTenIsTakenAndReportedWithoutARestart)
{
    BumpedAtom atom;
    atom.bump = 20;
    ASSERT_TRUE(atom.Run());
    ASSERT_EQ(atom.commits.size(), 21u);
    for (std::size_t i = 0; i < atom.commits.size(); ++i)
        EXPECT_NEAR(atom.commits[i], 0.01 * static_cast<double>(i), 1e-12) << i;
    for (const auto& call : atom.calls)
        if (call.t > 0.035)
            EXPECT_EQ(call.beta, 0.6) << call.t;
    EXPECT_EQ(atom.integrator.minimumStepFallbacks, 10);
    ASSERT_EQ(atom.warnedRatios.size(), 10u);
    for (double r : atom.warnedRatios)
        EXPECT_NEAR(r, 20, 1e-9);
}

// Missing by a ratio the step control accepts, with a halving the minimum step refuses, or meeting the
// tolerance: taken at the same step; only the misses are reported.
TEST(ParkAtTheMinimumStep, AStepThatMissesTheToleranceWithoutAHalvingIsReported)
{
    struct Case {
        double bump;
        std::int64_t reported;
    };
    for (const Case c : {Case{5, 9}, Case{10, 9}, Case{0.5, 0}}) {
        SCOPED_TRACE(c.bump);
        BumpedAtom atom;
        atom.bump = c.bump;
        ASSERT_TRUE(atom.Run());
        EXPECT_EQ(atom.commits.size(), 21u);
        EXPECT_NEAR(atom.integrator.currentStep, 0.01, 1e-15);
        EXPECT_EQ(atom.integrator.minimumStepFallbacks, c.reported);
        ASSERT_EQ(atom.warnedRatios.size(), static_cast<std::size_t>(c.reported));
        for (double r : atom.warnedRatios)
            EXPECT_NEAR(r, c.bump, 1e-9);
    }
}

}  // namespace
