// Park with automatic step at its minimum step: a step that misses the tolerance there is taken and reported,
// and one that misses by more than ten does not send the run back into a start-up at the same step.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "solver/core/Integrator.h"

namespace {

// One free atom without orientation parameters (9 entries) moving at x' = 1. The corrector of every Park step
// after `from` moves x by `bump`: with absolute tolerance 1 and relative 0 that is the step's error ratio,
// while the implicit Euler steps stay exact.
struct BumpedAtom {
    Integrator integrator{0, {}, 1e-9, 1e-6};
    std::vector<double> state = std::vector<double>(9, 0.0);
    struct Call {
        double t, beta;
    };
    std::vector<Call> calls;
    std::vector<double> commits;
    std::vector<double> warnedRatios;
    double bump = 0;
    double from = 0;

    BumpedAtom()
    {
        state[3] = 1.0;
        auto& c = integrator.callbacks;
        c.queryLayout = [](std::int32_t& n, std::int32_t& count, auto& kinds, auto& m, auto& e, std::int32_t& add) {
            n = 9;
            count = 1;
            kinds = {1};
            m = {0};
            e = {0};
            add = 0;
            return true;
        };
        c.setState = [this](double, const DoubleArray& y, bool) {
            for (int i = 0; i < 9; ++i)
                state[static_cast<std::size_t>(i)] = y[i];
            return true;
        };
        c.computeDerivatives = [this](double, DoubleArray& y, DoubleArray& dy) {
            for (int i = 0; i < 9; ++i) {
                y[i] = state[static_cast<std::size_t>(i)];
                dy[i] = 0;
            }
            dy[0] = state[3];
            return true;
        };
        c.correctImplicit = [this](double, DoubleArray&, double beta, double, std::int32_t& it, double*) {
            it = 1;
            calls.push_back({integrator.t, beta});
            if (beta != 1.0 && integrator.t > from)
                state[0] += bump;
            return true;
        };
        c.notifyStep = [this](bool committed) {
            if (committed)
                commits.push_back(integrator.t);
        };
        c.minimumStepTaken = [this](double, double ratio) { warnedRatios.push_back(ratio); };
    }

    // Steps of 0.01 s, which is also the minimum step, from 0 to 0.2 s: three implicit Euler steps, seven Park
    // steps that predict from their points (taken whatever an estimate up to ten), the last of them to 0.1 s the
    // first that the bump moves, then nine judged Park steps to 0.19 s and the one that lands on the run's end.
    bool Run()
    {
        integrator.Configure(Integrator::ParkAuto, 0.01, 0.01, 1.0, 1.0, 0.0, 0);
        integrator.runDuration = 0.2;
        from = 0.095;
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
