// The implicit step's loops on the evaluation team: every atom is visited once and only its own entries are
// written, so that the prediction and the per-atom loops give the same result to the bit on one thread and on four.
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "base/EvaluationTeam.h"
#include "tests/support/ScopedThreads.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/core/AtomLoops.h"
#include "solver/core/Integrator.h"
#include "solver/core/IntegratorHistory.h"

namespace {

using Threads = mekvora::test::ScopedThreads;

std::vector<std::unique_ptr<AtomRigid>> MakeAtoms(std::size_t n)
{
    std::vector<std::unique_ptr<AtomRigid>> atoms;
    for (std::size_t k = 0; k < n; ++k)
        atoms.push_back(std::make_unique<AtomRigid>());
    return atoms;
}

std::vector<Atom*> Pointers(const std::vector<std::unique_ptr<AtomRigid>>& atoms)
{
    std::vector<Atom*> out;
    for (const auto& a : atoms)
        out.push_back(a.get());
    return out;
}

// Each atom once, whatever the count's relation to the chunk of 32; on four threads when all are rigid and there
// are at least four chunks of them, on the calling thread alone with a flexible atom among them or below 128.
TEST(AtomLoops, EveryAtomOnceOnTheTeamOnlyWhenAllAreRigid)
{
    struct Case {
        std::size_t atoms;
        bool flexible;
        int team;
    };
    const Threads threads(4);
    for (const Case c : {Case{1, false, 1}, Case{64, false, 1}, Case{65, false, 1}, Case{127, false, 1},
                         Case{128, false, 4}, Case{129, false, 4}, Case{1000, false, 4}, Case{1000, true, 1}}) {
        const auto atoms = MakeAtoms(c.atoms);
        if (c.flexible)
            atoms[c.atoms / 2]->kind = Atom::Flexible;
        std::vector<std::atomic<int>> visits(c.atoms);
        std::atomic<int> largestTeam{0};
        std::atomic<int> otherThread{0};
        const std::thread::id caller = std::this_thread::get_id();
        AtomLoops::ForEach(Pointers(atoms), [&](std::size_t k) {
            visits[k].fetch_add(1);
            int team = Mekvora::EvaluationTeam::CurrentTeamSize();
            int seen = largestTeam.load();
            while (team > seen && !largestTeam.compare_exchange_weak(seen, team)) {}
            if (std::this_thread::get_id() != caller)
                otherThread.fetch_add(1);
        });
        for (std::size_t k = 0; k < c.atoms; ++k) {
            ASSERT_EQ(visits[k].load(), 1) << c.atoms << " atom " << k;
        }
        EXPECT_EQ(largestTeam.load(), c.team) << c.atoms;
        if (c.team == 1) {
            EXPECT_EQ(otherThread.load(), 0) << c.atoms;
        }
    }
}

// All answers true only when every call did, and a false answer does not stop the other atoms.
TEST(AtomLoops, AllVisitsEveryAtomAndAnswersWhetherEachSucceeded)
{
    const Threads threads(4);
    const auto atoms = MakeAtoms(500);
    for (const std::size_t failing : {std::size_t{0}, std::size_t{257}, std::size_t{499}, std::size_t{500}}) {
        std::vector<std::atomic<int>> visits(atoms.size());
        const bool all = AtomLoops::All(Pointers(atoms), [&](std::size_t k) {
            visits[k].fetch_add(1);
            return k != failing;
        });
        EXPECT_EQ(all, failing == atoms.size()) << failing;
        for (std::size_t k = 0; k < atoms.size(); ++k) {
            ASSERT_EQ(visits[k].load(), 1) << failing << " atom " << k;
        }
    }
}

// The prediction of 300 atoms without orientation parameters (three coordinates on cubics of their own,
// velocities) from four past points by Park's third-order method: each atom's coordinates at the new instant are
// those of its cubic (the third-order extrapolation is exact for cubics), and one thread and four give the same
// state and derivative to the bit. The entries start as NaN, so an atom left out shows.
TEST(ParallelPrediction, ThreeHundredAtomsAreEachPredictedAlikeOnOneAndFourThreads)
{
    constexpr int kAtoms = 300;
    constexpr int kRows = 9;
    IntegratorHistory::Layout layout;
    for (int j = 0; j < kAtoms; ++j) {
        layout.kinds.push_back(1);
        layout.orientationCounts.push_back(0);
        layout.elasticCounts.push_back(0);
        layout.offsets.push_back(kRows * j);
    }
    const auto cubic = [](int j, int k, double t) {
        const double a = 0.1 * (j % 17) - 0.7 + k;
        const double b = 0.03 * (j % 5) + 0.5 * k;
        return 1 + a * t + b * t * t + (0.2 + 0.01 * j) * t * t * t;
    };
    const auto state = [&](double t) {
        DoubleArray y(kRows * kAtoms);
        for (int j = 0; j < kAtoms; ++j)
            for (int k = 0; k < 3; ++k) {
                y[kRows * j + k] = cubic(j, k, t);
                y[kRows * j + 3 + k] = 2 * cubic(j, k, t);
                y[kRows * j + 6 + k] = -cubic(j, k, t);
            }
        return y;
    };
    const auto predict = [&](int threads, DoubleArray& y, DoubleArray& dy) {
        const Threads scope(threads);
        IntegratorHistory h;
        h.Init(kRows * kAtoms, 0, 0.0, 0.1, 1e-9, Integrator::Park, layout);
        std::int32_t level = 0;
        double step = 0;
        for (int i = 0; i <= 3; ++i) {
            ASSERT_TRUE(h.Store(0.1 * i, state(0.1 * i), level, step));
        }
        ASSERT_TRUE(h.LocatePastPoints());
        y.assign(kRows * kAtoms, std::nan(""));
        dy.assign(kRows * kAtoms, std::nan(""));
        double time = 0;
        ASSERT_TRUE(h.PredictState(0.1, 0.3, time, y, dy));
        EXPECT_NEAR(time, 0.4, 1e-12);
    };
    DoubleArray y1, dy1, y4, dy4;
    predict(1, y1, dy1);
    predict(4, y4, dy4);
    ASSERT_EQ(y1.count(), y4.count());
    for (int j = 0; j < kAtoms; ++j)
        for (int k = 0; k < 3; ++k) {
            ASSERT_NEAR(y4[kRows * j + k], cubic(j, k, 0.4), 1e-12) << "atom " << j << ", coordinate " << k;
        }
    for (std::int64_t i = 0; i < y1.count(); ++i) {
        // Every atom's coordinates and velocities, and the velocities' derivatives, are written.
        const std::int64_t row = i % kRows;
        if (row < 6) {
            ASSERT_FALSE(std::isnan(y4[i])) << i;
        }
        if (row >= 3 && row < 6) {
            ASSERT_FALSE(std::isnan(dy4[i])) << i;
        }
        ASSERT_EQ(std::isnan(y1[i]), std::isnan(y4[i])) << i;
        ASSERT_EQ(std::isnan(dy1[i]), std::isnan(dy4[i])) << i;
        if (!std::isnan(y1[i])) {
            ASSERT_EQ(y1[i], y4[i]) << i;
        }
        if (!std::isnan(dy1[i])) {
            ASSERT_EQ(dy1[i], dy4[i]) << i;
        }
    }
}

}  // namespace
