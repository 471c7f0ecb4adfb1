// Gear and Park steps with their history: the prediction kernels on quadratics, the start-up by
// halved implicit Euler steps and the frames recorded at them, the step changes of Park with automatic step, and a
// failed restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "solver/core/Integrator.h"
#include "solver/core/IntegratorHistory.h"
#include "tests/solver/core/ToyAtom.h"
#include "tests/support/ScopedThreads.h"

namespace {

// f(τ) = 2 - 3τ + 5τ² sampled at τ = 0, -Δ, -2Δ, -3Δ.
double quad(double tau) { return 2.0 - 3.0 * tau + 5.0 * tau * tau; }
double quadDerivative(double tau) { return -3.0 + 10.0 * tau; }

TEST(IntegratorHistoryKernels, NonUniformKernelsReproduceQuadratics)
{
    const double delta = 0.02;
    const double p[4] = {quad(0), quad(-delta), quad(-2 * delta), quad(-3 * delta)};
    for (const std::int32_t order : {2, 3}) {
        for (const double s : {0.3, 0.7, 1.5}) {
            const double a = s * delta;
            EXPECT_NEAR(IntegratorHistory::Value(order, false, a, delta, p), quad(a), 1e-12) << order << " " << s;
            EXPECT_NEAR(IntegratorHistory::Derivative(order, false, a, delta, 0.0, p), quadDerivative(a), 1e-10)
                << order << " " << s;
        }
    }
}

TEST(IntegratorHistoryKernels, UniformKernelsAreTheBackwardDifferences)
{
    const double h = 0.02;
    const double p[4] = {quad(0), quad(-h), quad(-2 * h), quad(-3 * h)};
    for (const std::int32_t order : {2, 3}) {
        EXPECT_NEAR(IntegratorHistory::Value(order, true, h, h, p), quad(h), 1e-12);
        // BDF2 and BDF3 are exact on quadratics given the exact new value.
        EXPECT_NEAR(IntegratorHistory::Derivative(order, true, h, h, quad(h), p), quadDerivative(h), 1e-10);
    }
}

// The prediction of a whole state from the history is, entry by entry and to the bit, the kernels on the
// stored rows: poses by the value kernel, the velocities as the derivative kernel of the predicted poses, and
// the derivatives of the linear velocities by the derivative kernel of the predicted ones. Gear and Park, at the
// grid's own step and between its points.
TEST(IntegratorHistoryKernels, PredictedStateIsTheKernelsOnTheStoredRows)
{
    IntegratorHistory::Layout layout;
    layout.kinds = {1};
    layout.orientationCounts = {0};
    layout.elasticCounts = {0};
    layout.offsets = {0};
    const double h = 0.02;
    const auto state = [](double t) {
        DoubleArray y(9);
        for (int i = 0; i < 9; ++i)
            y[i] = quad(t * (1 + 0.3 * i)) + std::sin(7 * t + i);
        return y;
    };
    for (const std::int32_t method : {Integrator::Gear, Integrator::Park}) {
        const std::int32_t order = method == Integrator::Gear ? 2 : 3;
        for (const double a : {h, 0.4 * h}) {
            IntegratorHistory history;
            history.Init(9, 0, 0.0, h, 1e-9, method, layout);
            std::int32_t level = 0;
            double step = 0;
            for (int i = 0; i <= order; ++i)
                ASSERT_TRUE(history.Store(h * i, state(h * i), level, step));
            ASSERT_TRUE(history.LocatePastPoints());
            DoubleArray y, dy;
            y.assign(9, std::nan(""));
            dy.assign(9, std::nan(""));
            double time = 0;
            ASSERT_TRUE(history.PredictState(a, h * order, time, y, dy));
            const bool uniform = a == h;
            // The spacing as the history takes it, from the times of its two newest points.
            const double delta = h * order - h * (order - 1);
            const auto rows = [&](int index) {
                std::vector<double> p(4, 0.0);
                for (int j = 0; j <= order; ++j)
                    p[static_cast<std::size_t>(j)] = state(h * (order - j))[index];
                return p;
            };
            for (int k = 0; k < 3; ++k) {
                const double pose = IntegratorHistory::Value(order, uniform, a, delta, rows(k).data());
                EXPECT_EQ(y[k], pose) << order << " " << a << " " << k;
                EXPECT_EQ(y[3 + k], IntegratorHistory::Derivative(order, uniform, a, delta, pose, rows(k).data()))
                    << order << " " << a << " " << k;
            }
            // (The angular velocities of an atom without orientation parameters are not predicted.)
            for (int i = 3; i < 6; ++i)
                EXPECT_EQ(dy[i], IntegratorHistory::Derivative(order, uniform, a, delta, y[i], rows(i).data()))
                    << order << " " << a << " " << i;
        }
    }
}

// The committed state copied with the state that the next Store keeps, in one loop over 200 rigid atoms (on the
// team on four threads): y0 and dy0 are y and dy, and the history holds y at each grid instant. A commit off the
// grid stores nothing, and a Store of another state than the one copied ahead keeps that other state.
TEST(IntegratorHistoryStore, TheCommittedStateAndTheStoredOneAreCopiedTogether)
{
    constexpr int kAtoms = 200;
    constexpr int kRows = 13;  // 9 rows and 4 orientation parameters each
    constexpr int n = kAtoms * kRows;
    IntegratorHistory::Layout layout;
    for (int a = 0; a < kAtoms; ++a) {
        layout.kinds.push_back(1);
        layout.orientationCounts.push_back(4);
        layout.elasticCounts.push_back(0);
        layout.offsets.push_back(a * kRows);
    }
    const double h = 0.02;
    const auto state = [](double t, double shift) {
        DoubleArray y(n);
        for (int i = 0; i < n; ++i)
            y[i] = std::sin(7 * t + 0.01 * i) + shift;
        return y;
    };
    const auto same = [](const DoubleArray& a, const DoubleArray& b) {
        return a.count() == b.count() && std::equal(a.data(), a.data() + a.count(), b.data());
    };
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const mekvora::test::ScopedThreads scope(threads);
        IntegratorHistory history;
        history.Init(n, 0, 0.0, h, 1e-9, Integrator::Gear, layout);
        DoubleArray y0(n), dy0(n), stored;
        std::int32_t level = 0;
        double step = 0;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const DoubleArray y = state(h * i, 0);
            const DoubleArray dy = state(h * i, 1);
            history.CopyCommittedAndStored(h * i, y, dy, y0, dy0);
            EXPECT_TRUE(same(y0, y));
            EXPECT_TRUE(same(dy0, dy));
            ASSERT_TRUE(history.Store(h * i, y, level, step));
            ASSERT_TRUE(history.StoredState(h * i, stored));
            EXPECT_TRUE(same(stored, y));
        }
        // Off the grid: the committed state alone.
        const double off = 2.5 * h;
        const DoubleArray y = state(off, 0);
        const DoubleArray dy = state(off, 1);
        history.CopyCommittedAndStored(off, y, dy, y0, dy0);
        EXPECT_TRUE(same(y0, y));
        EXPECT_TRUE(same(dy0, dy));
        ASSERT_TRUE(history.Store(off, y, level, step));
        EXPECT_FALSE(history.StoredState(off, stored));
        // At the next grid instant, a Store of another state than the one copied ahead.
        const DoubleArray ahead = state(3 * h, 0);
        const DoubleArray other = state(3 * h, 2);
        history.CopyCommittedAndStored(3 * h, ahead, dy, y0, dy0);
        ASSERT_TRUE(history.Store(3 * h, other, level, step));
        ASSERT_TRUE(history.StoredState(3 * h, stored));
        EXPECT_TRUE(same(stored, other));
    }
}

// The elastic coordinates of a flexible atom are predicted as its poses: each coordinate by the value kernel,
// its rate as the derivative kernel of the predicted coordinate and the rate's derivative by the derivative
// kernel of the predicted rate. The rates kept the committed ones (here not a number), so that the corrector
// started from rates off the method's formula.
TEST(IntegratorHistoryKernels, ElasticRatesArePredictedByTheFormula)
{
    constexpr int g = 2;
    constexpr int n = 9 + 2 * g;
    IntegratorHistory::Layout layout;
    layout.kinds = {1};
    layout.orientationCounts = {0};
    layout.elasticCounts = {g};
    layout.offsets = {0};
    const double h = 0.02;
    const auto state = [](double t) {
        DoubleArray y(n);
        for (int i = 0; i < n; ++i)
            y[i] = quad(t * (1 + 0.3 * i)) + std::sin(7 * t + i);
        return y;
    };
    for (const std::int32_t method : {Integrator::Gear, Integrator::Park}) {
        const std::int32_t order = method == Integrator::Gear ? 2 : 3;
        for (const double a : {h, 0.4 * h}) {
            IntegratorHistory history;
            history.Init(n, 0, 0.0, h, 1e-9, method, layout);
            std::int32_t level = 0;
            double step = 0;
            for (int i = 0; i <= order; ++i)
                ASSERT_TRUE(history.Store(h * i, state(h * i), level, step));
            ASSERT_TRUE(history.LocatePastPoints());
            DoubleArray y, dy;
            y.assign(n, std::nan(""));
            dy.assign(n, std::nan(""));
            double time = 0;
            ASSERT_TRUE(history.PredictState(a, h * order, time, y, dy));
            const bool uniform = a == h;
            const double delta = h * order - h * (order - 1);
            const auto rows = [&](int index) {
                std::vector<double> p(4, 0.0);
                for (int j = 0; j <= order; ++j)
                    p[static_cast<std::size_t>(j)] = state(h * (order - j))[index];
                return p;
            };
            for (int k = 0; k < g; ++k) {
                const int coordinate = 9 + k, rate = 9 + g + k;
                const double value = IntegratorHistory::Value(order, uniform, a, delta, rows(coordinate).data());
                EXPECT_EQ(y[coordinate], value) << order << " " << a << " " << k;
                const double predictedRate =
                    IntegratorHistory::Derivative(order, uniform, a, delta, value, rows(coordinate).data());
                EXPECT_EQ(y[rate], predictedRate) << order << " " << a << " " << k;
                EXPECT_EQ(dy[rate],
                          IntegratorHistory::Derivative(order, uniform, a, delta, predictedRate, rows(rate).data()))
                    << order << " " << a << " " << k;
            }
        }
    }
}

using integrator_toys::Toy;

TEST(MultistepStartUp, GearTakesTwoEulerAndTwoGearStepsAtHalfStepThenTheStandardStep)
{
    Toy toy;
    toy.integrator.Configure(Integrator::Gear, 0.01, 1e-6, 0.1, 1e-6, 1e-6, 1);
    toy.integrator.runDuration = 0.05;
    ASSERT_TRUE(toy.integrator.Integrate());
    const std::vector<double> expected{0, 0.005, 0.01, 0.015, 0.02, 0.03, 0.04, 0.05};
    ASSERT_EQ(toy.commits.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(toy.commits[i], expected[i], 1e-12) << i;
    ASSERT_GE(toy.calls.size(), 5u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(toy.calls[i].h, 0.005, 1e-15);
        EXPECT_EQ(toy.calls[i].beta, 1.0);
    }
    for (std::size_t i = 2; i < 4; ++i) {
        EXPECT_NEAR(toy.calls[i].h, 0.005, 1e-12);
        EXPECT_EQ(toy.calls[i].beta, 0.6666666666666666);
    }
    EXPECT_NEAR(toy.calls[4].h, 0.01, 1e-12);
    EXPECT_EQ(toy.orders[1], 0u);
    EXPECT_EQ(toy.orders[3], 2u);
    // The points 0.015 and 0.005 were dropped at 0.02; the window is three points 0.01 apart.
    const std::vector<double> used = toy.integrator.history.UsedTimes();
    ASSERT_EQ(used.size(), 3u);
    EXPECT_NEAR(used[0], 0.03, 1e-12);
    EXPECT_NEAR(used[2], 0.05, 1e-12);
    // Uniform motion is reproduced exactly by the prediction.
    EXPECT_NEAR(toy.state[0], 0.05, 1e-12);
}

TEST(MultistepStartUp, ParkWithoutHalvingsFreesThePointFourStepsOlder)
{
    Toy toy;
    toy.integrator.Configure(Integrator::Park, 0.01, 1e-6, 0.1, 1e-6, 1e-6, 0);
    toy.integrator.runDuration = 0.06;
    ASSERT_TRUE(toy.integrator.Integrate());
    ASSERT_EQ(toy.commits.size(), 7u);
    EXPECT_EQ(toy.orders[3], 0u);  // implicit Euler up to 3H
    EXPECT_EQ(toy.orders[4], 3u);
    const std::vector<double> used = toy.integrator.history.UsedTimes();
    ASSERT_EQ(used.size(), 4u);
    EXPECT_NEAR(used[0], 0.03, 1e-12);
    EXPECT_NEAR(toy.state[0], 0.06, 1e-12);
}

TEST(MultistepStartUp, AnOffGridCommitIsNotStoredAndTheNextStepRealigns)
{
    Toy toy;
    toy.integrator.Configure(Integrator::Gear, 0.01, 1e-6, 0.1, 1e-6, 1e-6, 0);
    toy.integrator.runDuration = 0.047;  // the last step is cut short at 0.047
    ASSERT_TRUE(toy.integrator.Integrate());
    EXPECT_NEAR(toy.commits.back(), 0.047, 1e-12);
    EXPECT_NEAR(toy.integrator.history.NewestTime(), 0.04, 1e-12);
    EXPECT_NEAR(toy.state[0], 0.047, 1e-12);
}

struct StartUpOutputCase {
    std::int32_t method;
    std::int32_t everyN;
    double duration;
    std::vector<double> frameTimes;
    friend void PrintTo(const StartUpOutputCase& c, std::ostream* os)
    {
        *os << "method " << c.method << ", every " << c.everyN << " steps, " << c.duration << " s";
    }
};

class MultistepStartUpOutput : public ::testing::TestWithParam<StartUpOutputCase> {};

// The halved steps of the start-up are integration steps like the later ones: each is counted for the output
// every N steps and recorded when due, so frames lie at the start-up's instants and the count goes on from there.
// Times from the schedule of H = 0.01 with one halving: Gear steps of 0.005 up to 2H, Park up to 3H, then
// steps of H. The initial and final frames are recorded when N is not 0; the step that reaches the end is left to
// the final frame. The motion is uniform (x = t), which both methods reproduce exactly.
TEST_P(MultistepStartUpOutput, EveryCountedStepOfTheStartUpIsAFrameWhenDue)
{
    const StartUpOutputCase& c = GetParam();
    Toy toy;
    std::vector<double> times, values;
    toy.integrator.callbacks.outputFrame = [&](bool record, std::uint8_t&) {
        if (record) {
            times.push_back(toy.integrator.t);
            values.push_back(toy.state[0]);
        }
    };
    toy.integrator.Configure(c.method, 0.01, 1e-6, 0.1, 1e-6, 1e-6, 1);
    toy.integrator.outputEveryN = c.everyN;
    toy.integrator.runDuration = c.duration;
    ASSERT_TRUE(toy.integrator.Integrate());
    ASSERT_EQ(times.size(), c.frameTimes.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(times[i], c.frameTimes[i], 1e-12) << i;
        EXPECT_NEAR(values[i], c.frameTimes[i], 1e-12) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, MultistepStartUpOutput,
    ::testing::Values(StartUpOutputCase{Integrator::Gear, 1, 0.05, {0, 0.005, 0.01, 0.015, 0.02, 0.03, 0.04, 0.05}},
                      StartUpOutputCase{Integrator::Gear, 3, 0.05, {0, 0.015, 0.04, 0.05}},
                      StartUpOutputCase{Integrator::Gear, 0, 0.05, {0.005, 0.01, 0.015, 0.02, 0.03, 0.04}},
                      StartUpOutputCase{
                          Integrator::Park, 1, 0.05, {0, 0.005, 0.01, 0.015, 0.02, 0.025, 0.03, 0.04, 0.05}},
                      StartUpOutputCase{Integrator::Park, 4, 0.06, {0, 0.02, 0.05, 0.06}}));

class ParkAutoTest : public ::testing::Test {
protected:
    Toy toy;
    void run(double duration)
    {
        toy.integrator.Configure(Integrator::ParkAuto, 0.01, 1e-6, 1.0, 1.0, 0.0, 0);
        toy.integrator.runDuration = duration;
        ok = toy.integrator.Integrate();
    }
    bool ok = false;
};

// Ratio 0.1 asks for a doubling at every Park step: refused while the ring fills (state 1), granted
// once it is full (state 2).
TEST_F(ParkAutoTest, SmallRatioDoublesOnlyOnceTheRingIsFull)
{
    toy.bump = 0.1;
    run(0.11);
    ASSERT_TRUE(ok);
    const std::vector<double> expected{0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.09, 0.11};
    ASSERT_EQ(toy.commits.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(toy.commits[i], expected[i], 1e-9) << i;
    EXPECT_NEAR(toy.integrator.currentStep, 0.02, 1e-15);
}

// Park with automatic step and one switch on the time, of the given kind at the given target. A run that makes
// no progress is ended by its output after 1000 commits.
struct TimeSwitchToy : Toy {
    TimeSwitchToy(std::int32_t kind, double target) : Toy({kind})
    {
        auto& c = integrator.callbacks;
        c.querySwitchTargets = [target](std::vector<std::uint8_t>& enabled, DoubleArray& targets) {
            enabled[0] = 1;
            targets[0] = target;
            return true;
        };
        c.evaluateSwitches = [this](std::vector<std::uint8_t>& valid, DoubleArray& values) {
            valid[0] = 1;
            values[0] = integrator.t;
            return true;
        };
        c.outputFrame = [this](bool, std::uint8_t& stop) { stop = commits.size() > 1000 ? 1 : 0; };
    }
    bool Run(double duration)
    {
        integrator.Configure(Integrator::ParkAuto, 0.01, 1e-6, 1.0, 1.0, 0.0, 0);
        integrator.runDuration = duration;
        return integrator.Integrate() && commits.size() <= 1000;
    }
};

// A time point between two steps of Park with automatic step, whose steps no longer lie on the output grid
// (doubled to 0.02 at 0.07, so they end at 0.09, 0.11, 0.13, then 0.15 and 0.19): the step to the time point is cut
// short there, and the next step goes on to the history's next point, where the history takes the state again. A step
// back onto the output grid (0.14) instead would leave every later state off the history's points, each step starting
// from 0.11.
TEST(ParkAutoEvents, TheStepAfterATimePointEndsOnTheHistorysNextPoint)
{
    TimeSwitchToy toy(0, 0.1237);
    toy.bump = 0.1;  // a ratio that asks for a doubling at every step
    ASSERT_TRUE(toy.Run(0.2));
    // The event state is committed before and after its handling; the last step is cut short at the end.
    const std::vector<double> expected{0,    0.01, 0.02,   0.03,   0.04, 0.05, 0.06, 0.07,
                                       0.09, 0.11, 0.1237, 0.1237, 0.13, 0.15, 0.19, 0.2};
    ASSERT_EQ(toy.commits.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(toy.commits[i], expected[i], 1e-9) << i;
    // The history took every state from 0.13 on but the last.
    EXPECT_NEAR(toy.integrator.history.NewestTime(), 0.19, 1e-9);
}

// An event found in a step that asked for a halving: the located state lies off the history's points and is not
// stored, so the halving still waits when the next step starts. That step goes on from the located state to the
// history's next point (0.06), where the halving is made; a step that kept the located time made no progress,
// and neither did any after it.
TEST(ParkAutoEvents, AHalvingAskedForByTheStepOfALocatedEventIsMadeAtTheNextPoint)
{
    TimeSwitchToy toy(1, 0.0537);
    toy.bump = 2.0;  // ratio 2 from the step that ends at 0.06: a halving
    toy.bumpParkOnly = true;
    toy.bumpAfter = 0.055;
    toy.bumpUntil = 0.0605;
    ASSERT_TRUE(toy.Run(0.1));
    // The located event (committed before and after its handling), then 0.06 and the halved steps.
    std::size_t at = 0;
    while (at < toy.commits.size() && toy.commits[at] < 0.0537 - 1e-6)
        ++at;
    ASSERT_LT(at + 3, toy.commits.size());
    EXPECT_NEAR(toy.commits[at], 0.0537, 2e-6);
    EXPECT_EQ(toy.commits[at + 1], toy.commits[at]);
    EXPECT_NEAR(toy.commits[at + 2], 0.06, 1e-9);
    EXPECT_NEAR(toy.commits[at + 3], 0.065, 1e-9);
    EXPECT_NEAR(toy.commits.back(), 0.1, 1e-9);
    EXPECT_NEAR(toy.integrator.history.NewestTime(), 0.1, 1e-9);
}

struct RebuildCase {
    std::int32_t method;
    std::vector<double> commits;
    friend void PrintTo(const RebuildCase& c, std::ostream* os) { *os << "method " << c.method; }
};

class MultistepRebuild : public ::testing::TestWithParam<RebuildCase> {};

// A localised event at 0.0537 whose handling rebuilds the model (H = 0.01, one halving): the history of the old
// layout is dropped, and the state goes by implicit Euler steps of 0.005 (the first back onto their grid, at 0.055)
// to the output grid's next point 0.06, where the start-up begins again with its schedule (Gear to 0.06 + 2H, Park to
// 0.06 + 3H, then steps of H). Started at the event instant instead, every later step would end 0.0037 past the grid.
// The located state is committed before and after its handling; x = t is reproduced exactly throughout.
TEST_P(MultistepRebuild, TheStartUpAfterARebuiltModelBeginsAgainOnTheOutputGrid)
{
    const RebuildCase& c = GetParam();
    TimeSwitchToy toy(1, 0.0537);
    toy.integrator.callbacks.handleEvents = [](const std::vector<std::uint8_t>&, bool& kept, bool& stop) {
        kept = false;
        stop = false;
        return true;
    };
    toy.integrator.Configure(c.method, 0.01, 1e-6, 0.1, 1e-6, 1e-6, 1);
    toy.integrator.runDuration = 0.1;
    ASSERT_TRUE(toy.integrator.Integrate());
    ASSERT_EQ(toy.commits.size(), c.commits.size());
    for (std::size_t i = 0; i < c.commits.size(); ++i)
        EXPECT_NEAR(toy.commits[i], c.commits[i], 2e-6) << i;
    EXPECT_NEAR(toy.state[0], 0.1, 1e-12);
    EXPECT_NEAR(toy.integrator.history.NewestTime(), 0.1, 1e-12);
}

const RebuildCase kBackOnTheGrid[] = {
    {Integrator::Gear,
     {0, 0.005, 0.01, 0.015, 0.02, 0.03, 0.04, 0.05, 0.0537, 0.0537, 0.055, 0.06, 0.065, 0.07, 0.075, 0.08, 0.09, 0.1}},
    {Integrator::Park, {0,      0.005, 0.01, 0.015, 0.02, 0.025, 0.03, 0.04,  0.05, 0.0537,
                        0.0537, 0.055, 0.06, 0.065, 0.07, 0.075, 0.08, 0.085, 0.09, 0.1}}};

INSTANTIATE_TEST_SUITE_P(Methods, MultistepRebuild, ::testing::ValuesIn(kBackOnTheGrid));

class MultistepFailedStepAfterEvent : public ::testing::TestWithParam<RebuildCase> {};

// The localised event at 0.0537 switches a stiff force on, whose corrector converges only in steps of at most the
// smallest start step 0.005: the step from the event to the grid's next point 0.06 fails, and the start-up begins
// again. It goes on from the event instant by implicit Euler steps of 0.005 back to the output grid, as after a
// rebuilt model (the same steps and frames); begun at the event instant itself, every later step and frame would lie
// 0.0037 past the grid (0.0587, 0.0637, ...). Frames: the start, every step, the event before and after its handling,
// the end.
TEST_P(MultistepFailedStepAfterEvent, TheStartUpAfterTheFailedStepBeginsAgainOnTheOutputGrid)
{
    const RebuildCase& c = GetParam();
    TimeSwitchToy toy(1, 0.0537);
    bool forceOn = false;
    double eventTime = -1;
    std::vector<double> frames;
    auto& cb = toy.integrator.callbacks;
    cb.handleEvents = [&](const std::vector<std::uint8_t>&, bool& kept, bool& stop) {
        kept = true;
        stop = false;
        forceOn = true;
        eventTime = toy.integrator.t;
        return true;
    };
    cb.outputFrame = [&](bool record, std::uint8_t& stop) {
        stop = 0;
        if (record)
            frames.push_back(toy.integrator.t);
    };
    const auto free = cb.correctImplicit;
    cb.correctImplicit = [&, free](double h, DoubleArray& estimate, double wp, double wv, std::int32_t& it,
                                   double* measures) {
        if (forceOn && toy.integrator.t0 == eventTime && h > 0.005 * (1 + 1e-9))
            return false;
        return free(h, estimate, wp, wv, it, measures);
    };
    toy.integrator.Configure(c.method, 0.01, 1e-6, 0.1, 1e-6, 1e-6, 1);
    toy.integrator.runDuration = 0.1;
    ASSERT_TRUE(toy.integrator.Integrate());
    ASSERT_NEAR(eventTime, 0.0537, 2e-6);
    ASSERT_EQ(toy.commits.size(), c.commits.size());
    for (std::size_t i = 0; i < c.commits.size(); ++i)
        EXPECT_NEAR(toy.commits[i], c.commits[i], 2e-6) << i;
    // A frame at every commit (the last one is the final frame).
    ASSERT_EQ(frames.size(), c.commits.size()) << ::testing::PrintToString(frames);
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_NEAR(frames[i], c.commits[i], 2e-6) << i;
    EXPECT_NEAR(toy.state[0], 0.1, 1e-12);
    EXPECT_NEAR(toy.integrator.history.NewestTime(), 0.1, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Methods, MultistepFailedStepAfterEvent, ::testing::ValuesIn(kBackOnTheGrid));

// A ratio just above 0.125 is neither small enough to double nor large enough to halve.
TEST_F(ParkAutoTest, RatioAboveTheDoublingBoundKeepsTheStep)
{
    toy.bump = 0.13;
    run(0.1);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(toy.integrator.currentStep, 0.01, 1e-15);
    EXPECT_EQ(toy.commits.size(), 11u);
}

// Ratio 2 at the first Park step halves the step; the missing past points are interpolated.
TEST_F(ParkAutoTest, RatioAboveOneHalvesTheStep)
{
    toy.bump = 2.0;
    toy.bumpUntil = 0.042;
    run(0.05);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(toy.commits[4], 0.04, 1e-12);
    EXPECT_NEAR(toy.commits[5], 0.045, 1e-12);
    ASSERT_EQ(toy.commits.size(), 7u);
    EXPECT_NEAR(toy.commits[6], 0.05, 1e-12);
    EXPECT_NEAR(toy.integrator.currentStep, 0.005, 1e-15);
    // The ring holds 0.025, 0.03, 0.035 (interpolated), 0.04, 0.045 and 0.05.
    const std::vector<double> used = toy.integrator.history.UsedTimes();
    ASSERT_EQ(used.size(), 6u);
    EXPECT_NEAR(used[0], 0.025, 1e-12);
}

// Ratio 11 rejects the Park step: the history restarts with implicit Euler steps from the newest point,
// at half the rejected step.
TEST_F(ParkAutoTest, RejectedStepRestartsAtHalfTheStep)
{
    toy.bump = 11.0;
    toy.bumpParkOnly = true;
    toy.bumpAfter = 0.035;
    toy.bumpUntil = 0.045;
    run(0.05);
    ASSERT_TRUE(ok);
    // Back in the start-up: three implicit Euler steps of 0.005.
    ASSERT_GE(toy.commits.size(), 7u);
    const double restarted[3] = {0.035, 0.04, 0.045};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(toy.commits[4 + i], restarted[i], 1e-12) << i;
        EXPECT_EQ(toy.orders[4 + i], 0u) << i;
    }
    ASSERT_GE(toy.calls.size(), 5u);
    EXPECT_EQ(toy.calls[3].beta, 0.6);
    EXPECT_NEAR(toy.calls[4].h, 0.005, 1e-15);
    EXPECT_EQ(toy.calls[4].beta, 1.0);
}

// Each start step is judged on its own estimate, half its difference from the explicit Euler step
// (here the bump c·h²): at 0.01 the ratio is 4, so the start-up begins again at 0.01/4, where it is 1/4;
// three steps of 0.0025 are taken. The ratio reported is the step's own, not one left from before.
TEST_F(ParkAutoTest, StartStepThatMissesTheToleranceStartsAgainSmaller)
{
    toy.eulerBumpPerSquaredStep = 8.0 / (0.01 * 0.01);
    int accepted = 0;
    std::vector<double> ratios;
    toy.integrator.callbacks.acceptStep = [&](bool) {
        if (toy.integrator.shownOrder == 0)
            ratios.push_back(toy.integrator.errorRatio);
        ++accepted;
        return true;
    };
    run(0.05);
    ASSERT_TRUE(ok);
    const std::vector<double> expected{0, 0.0025, 0.005, 0.0075};
    ASSERT_GE(toy.commits.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(toy.commits[i], expected[i], 1e-12) << i;
    // One rejected step of 0.01, then three of 0.0025, then Park steps.
    ASSERT_GE(toy.calls.size(), 5u);
    EXPECT_NEAR(toy.calls[0].h, 0.01, 1e-15);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_NEAR(toy.calls[i].h, 0.0025, 1e-15);
        EXPECT_EQ(toy.calls[i].beta, 1.0);
    }
    EXPECT_EQ(toy.calls[4].beta, 0.6);
    ASSERT_EQ(ratios.size(), 3u);
    for (double r : ratios)
        EXPECT_NEAR(r, 0.25, 1e-9);
    EXPECT_EQ(toy.integrator.minimumStepFallbacks, 0);
}

// A start step that misses the tolerance even at the minimum step is taken there, with a warning.
TEST_F(ParkAutoTest, StartStepAtTheMinimumStepIsTakenWhateverItsError)
{
    toy.eulerBumpPerSquaredStep = 8.0 / (1e-6 * 1e-6);
    double warnedAt = -1;
    double warnedRatio = 0;
    toy.integrator.callbacks.minimumStepTaken = [&](double t, double ratio) {
        if (warnedAt < 0) {
            warnedAt = t;
            warnedRatio = ratio;
        }
    };
    run(0.05);
    ASSERT_TRUE(ok);
    ASSERT_GE(toy.commits.size(), 2u);
    EXPECT_NEAR(toy.commits[1], 1e-6, 1e-15);
    EXPECT_NEAR(warnedAt, 1e-6, 1e-15);
    EXPECT_EQ(toy.integrator.minimumStepFallbacks, 3);
    EXPECT_NEAR(warnedRatio, 4, 1e-6);
}

TEST_F(ParkAutoTest, ARestartThatFailsEndsTheRun)
{
    toy.failAfter = 0.032;
    run(0.1);
    EXPECT_FALSE(ok);
    EXPECT_NEAR(toy.commits.back(), 0.03, 1e-12);
    // The Park step, then the restarted implicit Euler step.
    ASSERT_GE(toy.calls.size(), 2u);
    EXPECT_EQ(toy.calls[toy.calls.size() - 2].beta, 0.6);
    EXPECT_EQ(toy.calls.back().beta, 1.0);
}

TEST(IntegratorHistoryAuto, HalvingAndDoublingFollowTheStateTable)
{
    IntegratorHistory h;
    IntegratorHistory::Layout layout;
    layout.additionalCount = 1;
    h.Init(1, 0, 0.0, 0.1, 1e-9, Integrator::ParkAuto, layout);
    DoubleArray y(1);
    std::int32_t level = 0;
    double step = 0, integratorStep = 0;
    for (int i = 0; i <= 3; ++i) {
        y[0] = i;
        ASSERT_TRUE(h.StoreAuto(0.1 * i, y, level, step, integratorStep));
    }
    EXPECT_EQ(h.StepChangeState(), 1);
    h.RequestDouble(0.1, 1.0);
    EXPECT_EQ(h.PendingChange(), IntegratorHistory::Change::None);
    h.RequestHalve(0.1, 0.06);  // minimum not below h/2
    EXPECT_EQ(h.PendingChange(), IntegratorHistory::Change::None);
    h.RequestHalve(0.1, 0.04);
    EXPECT_EQ(h.PendingChange(), IntegratorHistory::Change::Halve);
    y[0] = 4;
    ASSERT_TRUE(h.StoreAuto(0.4, y, level, step, integratorStep));
    EXPECT_NEAR(step, 0.05, 1e-15);
    EXPECT_NEAR(integratorStep, 0.05, 1e-15);
    const std::vector<double> used = h.UsedTimes();
    ASSERT_EQ(used.size(), 4u);
    EXPECT_NEAR(used[0], 0.25, 1e-12);
    EXPECT_NEAR(used[1], 0.3, 1e-12);
    EXPECT_NEAR(used[2], 0.35, 1e-12);
    EXPECT_TRUE(h.LocatePastPoints());
    // The interpolated point on the line y = 10t.
    DoubleArray yy(1), dd(1);
    double outTime = 0;
    ASSERT_TRUE(h.PredictState(0.05, 0.4, outTime, yy, dd));
    EXPECT_NEAR(yy[0], 4.5, 1e-12);
    EXPECT_NEAR(dd[0], 10.0, 1e-9);
}

// A halving places the past points between the stored ones on the cubics through the stored values, the
// velocities on those of the stored velocities (which a run's corrector and projections leave off the
// derivative of the poses), not on the derivative of the poses' cubic. One atom without orientation
// parameters: x = t³ (its three coordinates), v = 1 + t + t² + t³, ω = 2 − t³.
TEST(IntegratorHistoryAuto, HalvingInterpolatesTheStoredVelocities)
{
    IntegratorHistory h;
    IntegratorHistory::Layout layout;
    layout.kinds = {1};
    layout.orientationCounts = {0};
    layout.elasticCounts = {0};
    layout.offsets = {0};
    h.Init(9, 0, 0.0, 0.1, 1e-9, Integrator::ParkAuto, layout);
    auto state = [](double t) {
        DoubleArray y(9);
        for (int k = 0; k < 3; ++k) {
            y[k] = t * t * t;
            y[3 + k] = 1 + t + t * t + t * t * t;
            y[6 + k] = 2 - t * t * t;
        }
        return y;
    };
    std::int32_t level = 0;
    double step = 0, integratorStep = 0;
    for (int i = 0; i <= 3; ++i)
        ASSERT_TRUE(h.StoreAuto(0.1 * i, state(0.1 * i), level, step, integratorStep));
    h.RequestHalve(0.1, 0.04);
    ASSERT_EQ(h.PendingChange(), IntegratorHistory::Change::Halve);
    ASSERT_TRUE(h.StoreAuto(0.4, state(0.4), level, step, integratorStep));
    ASSERT_NEAR(step, 0.05, 1e-15);
    for (double t : {0.25, 0.35}) {
        DoubleArray stored;
        ASSERT_TRUE(h.StoredState(t, stored)) << t;
        const DoubleArray exact = state(t);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(stored[k], exact[k], 1e-12) << "t " << t << ", entry " << k;
    }
}

// The integral variables after the atoms are placed on the cubics through their stored values as well: one
// atom at rest and one integral u = 3 − t³.
TEST(IntegratorHistoryAuto, HalvingInterpolatesTheIntegralVariables)
{
    IntegratorHistory h;
    IntegratorHistory::Layout layout;
    layout.kinds = {1};
    layout.orientationCounts = {0};
    layout.elasticCounts = {0};
    layout.offsets = {0};
    layout.remainderOffset = 9;
    layout.remainderCount = 1;
    h.Init(10, 0, 0.0, 0.1, 1e-9, Integrator::ParkAuto, layout);
    auto state = [](double t) {
        DoubleArray y(10);
        y[9] = 3 - t * t * t;
        return y;
    };
    std::int32_t level = 0;
    double step = 0, integratorStep = 0;
    for (int i = 0; i <= 3; ++i)
        ASSERT_TRUE(h.StoreAuto(0.1 * i, state(0.1 * i), level, step, integratorStep));
    h.RequestHalve(0.1, 0.04);
    ASSERT_TRUE(h.StoreAuto(0.4, state(0.4), level, step, integratorStep));
    for (double t : {0.25, 0.35}) {
        DoubleArray stored;
        ASSERT_TRUE(h.StoredState(t, stored)) << t;
        EXPECT_NEAR(stored[9], 3 - t * t * t, 1e-12) << t;
    }
}

}  // namespace
