// The implicit step's loops on the evaluation team: every atom is visited once and only its own entries are
// written, so that the prediction and the per-atom loops give the same result to the bit on one thread and on four.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "base/CalcSettings.h"
#include "base/EvaluationTeam.h"
#include "tests/support/ScopedThreads.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/core/AtomLoops.h"
#include "solver/core/CKernel.h"
#include "solver/core/Integrator.h"
#include "solver/core/IntegratorHistory.h"
#include "tests/solver/core/EquilibriumMechanisms.h"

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

// The largest measures over the atoms are those of one loop of std::max over them in order from 0, to the bit,
// on one thread and on four: with NaN among the values (std::max keeps what it has), negative ones and -0 (the
// fold from +0 keeps +0), and a largest value in the first, a middle or the last atom. A flexible atom keeps
// the loop on the calling thread, as a caller's kinds flag does.
TEST(AtomLoops, LargestIsTheInOrderFoldOnAnyNumberOfThreads)
{
    const auto value = [](std::size_t k, std::size_t peak, int measure) {
        if (k % 7 == 3)
            return std::nan("");
        if (k % 11 == 5)
            return -0.0;
        if (k == peak)
            return 1e3 + measure;
        return measure == 0 ? std::sin(0.37 * static_cast<double>(k)) : -1.0 / static_cast<double>(k + 1);
    };
    for (const std::size_t n : {std::size_t{1}, std::size_t{64}, std::size_t{65}, std::size_t{1000}}) {
        const auto atoms = MakeAtoms(n);
        for (const std::size_t peak : {std::size_t{0}, n / 2, n - 1, n}) {
            std::array<double, 2> serial{};
            for (std::size_t k = 0; k < n; ++k)
                for (int m = 0; m < 2; ++m)
                    serial[m] = std::max(serial[m], value(k, peak, m));
            for (const int count : {1, 4}) {
                for (const bool rigid : {true, false}) {
                    const Threads threads(count);
                    std::vector<std::atomic<int>> visits(n);
                    const std::array<double, 2> largest =
                        AtomLoops::Largest<2>(Pointers(atoms), rigid, [&](std::size_t k, std::array<double, 2>& l) {
                            visits[k].fetch_add(1);
                            for (int m = 0; m < 2; ++m)
                                l[m] = std::max(l[m], value(k, peak, m));
                        });
                    for (int m = 0; m < 2; ++m) {
                        EXPECT_EQ(std::bit_cast<std::uint64_t>(largest[m]), std::bit_cast<std::uint64_t>(serial[m]))
                            << n << " atoms, peak " << peak << ", " << count << " threads, measure " << m;
                    }
                    for (std::size_t k = 0; k < n; ++k) {
                        ASSERT_EQ(visits[k].load(), 1) << n << " atom " << k;
                    }
                }
            }
        }
    }
}

// With the kinds given as not all rigid the loop stays on the calling thread; given as rigid it shares out as
// ForEach does.
TEST(AtomLoops, KindsGivenByTheCallerDecideTheTeam)
{
    const Threads threads(4);
    const auto atoms = MakeAtoms(1000);
    for (const bool rigid : {true, false}) {
        std::vector<std::atomic<int>> visits(atoms.size());
        std::atomic<int> largestTeam{0};
        AtomLoops::ForEach(Pointers(atoms), rigid, [&](std::size_t k) {
            visits[k].fetch_add(1);
            int team = Mekvora::EvaluationTeam::CurrentTeamSize();
            int seen = largestTeam.load();
            while (team > seen && !largestTeam.compare_exchange_weak(seen, team)) {}
        });
        for (std::size_t k = 0; k < atoms.size(); ++k) {
            ASSERT_EQ(visits[k].load(), 1) << rigid << " atom " << k;
        }
        EXPECT_EQ(largestTeam.load(), rigid ? 4 : 1);
    }
}

// The kernel's mass update shares its atoms out only when every atom is rigid and no atom's bodies have a mass
// that varies (a body's mass is evaluated from the model, which only the calling thread may do); each atom is
// updated once, and a failed update makes the whole one fail.
TEST(KernelMassUpdate, SharedOutOnlyForRigidAtomsOfFixedBodyMass)
{
    struct CountingAtom : AtomRigid {
        std::atomic<int> updates{0};
        int team = 0;
        bool fail = false;
        bool UpdateMassProperties() override
        {
            updates.fetch_add(1);
            team = Mekvora::EvaluationTeam::CurrentTeamSize();
            return !fail && AtomRigid::UpdateMassProperties();
        }
    };
    enum class Odd { None, VaryingBodies, Flexible, Failing };
    struct Case {
        Odd odd;
        bool shared;
        bool updated;
    };
    const Threads threads(4);
    for (const Case c : {Case{Odd::None, true, true}, Case{Odd::VaryingBodies, false, true},
                         Case{Odd::Flexible, false, true}, Case{Odd::Failing, true, false}}) {
        std::vector<std::unique_ptr<CountingAtom>> atoms;
        std::vector<Atom*> list;
        for (int k = 0; k < 1000; ++k) {
            atoms.push_back(std::make_unique<CountingAtom>());
            list.push_back(atoms.back().get());
        }
        CountingAtom& odd = *atoms[617];
        if (c.odd == Odd::VaryingBodies)
            odd.bodiesMassVaries = 1;  // with no parts nothing is rebuilt: only the loop's placement is seen
        if (c.odd == Odd::Flexible)
            odd.kind = Atom::Flexible;
        odd.fail = c.odd == Odd::Failing;
        CKernel kernel{CalcSettings{}};
        kernel.SetAtoms(list, nullptr);
        EXPECT_EQ(kernel.UpdateMassProperties(), c.updated) << static_cast<int>(c.odd);
        for (const auto& atom : atoms) {
            ASSERT_EQ(atom->updates.load(), 1) << static_cast<int>(c.odd);
            ASSERT_EQ(atom->team, c.shared ? 4 : 1) << static_cast<int>(c.odd);
        }
    }
}

// A state stored into the ring comes back whole, to the bit, on four threads: 300 atoms (some with a quaternion,
// some with elastic modes, so that their rows differ in number) and the rows after them, and a layout whose atoms
// do not lie one after the other from row 0 (copied whole on the calling thread). A repeated commit at the
// newest instant replaces the stored state, and the committed state's copy beside the ring is whole too.
TEST(ParallelPrediction, StoredStatesComeBackWholeOnFourThreads)
{
    const Threads threads(4);
    for (const bool contiguous : {true, false}) {
        IntegratorHistory::Layout layout;
        std::int32_t row = contiguous ? 0 : 5;
        for (int j = 0; j < 300; ++j) {
            const std::int32_t m = j % 3 == 0 ? 4 : 0;
            const std::int32_t g = j % 10 == 7 ? 2 : 0;
            layout.kinds.push_back(m == 4 ? 0 : 1);
            layout.orientationCounts.push_back(m);
            layout.elasticCounts.push_back(g);
            layout.offsets.push_back(row);
            row += 9 + m + 2 * g;
        }
        layout.additionalOffset = row;
        layout.additionalCount = 3;
        const std::int32_t n = row + 3;
        const auto state = [n](double t) {
            DoubleArray y(n);
            for (std::int32_t i = 0; i < n; ++i)
                y[i] = std::sin(0.01 * i + t) + i;
            return y;
        };
        IntegratorHistory h;
        h.Init(n, 0, 0.0, 0.1, 1e-9, Integrator::Park, layout);
        std::int32_t level = 0;
        double step = 0;
        for (int i = 0; i <= 3; ++i) {
            ASSERT_TRUE(h.Store(0.1 * i, state(0.1 * i), level, step));
        }
        ASSERT_TRUE(h.Store(0.3, state(7.0), level, step));
        const DoubleArray y = state(1.0), dy = state(2.0);
        DoubleArray y0(n), dy0(n);
        h.CopyCommitted(y, dy, y0, dy0);
        for (std::int32_t r = 0; r < n; ++r) {
            ASSERT_EQ(y0[r], y[r]) << contiguous << " row " << r;
            ASSERT_EQ(dy0[r], dy[r]) << contiguous << " row " << r;
        }
        for (int i = 0; i <= 3; ++i) {
            DoubleArray stored;
            ASSERT_TRUE(h.StoredState(0.1 * i, stored)) << i;
            const DoubleArray expected = state(i == 3 ? 7.0 : 0.1 * i);
            ASSERT_EQ(stored.count(), n);
            for (std::int32_t r = 0; r < n; ++r) {
                ASSERT_EQ(stored[r], expected[r]) << contiguous << " point " << i << " row " << r;
            }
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

// A state of free bodies (no constraints) on one and on four threads: each body hangs on a spring of 1000 N/m from
// the ground's origin, so its acceleration is a_z = -1000 z / m - g with the others at rest; the bodies lowered
// 0.1 m are at 90.19 m/s² upwards, over the limit of 50. Every body's acceleration is committed, and the body
// reported is the first of those over the limit in the atoms' order, whichever thread came to it.
TEST(KernelAccelerations, FreeBodiesCommitEveryAccelerationAndReportTheFirstOverTheLimit)
{
    struct Case {
        std::vector<int> lowered;  // bodies 1..300 lowered 0.1 m
        int reported;              // 0: none
    };
    constexpr int kBodies = 300;
    for (const int count : {1, 4}) {
        const Threads threads(count);
        for (const Case& c : {Case{{}, 0}, Case{{37, 150, 300}, 37}, Case{{300}, 300}, Case{{251, 2}, 2}}) {
            std::vector<CoordinateFrame> starts(kBodies, CoordinateFrame{{0, 0, 0}, Matrix3::identity()});
            for (const int b : c.lowered)
                starts[static_cast<std::size_t>(b - 1)].origin.z = -0.1;
            equilibrium_test::Mechanism m(starts);
            std::vector<std::unique_ptr<equilibrium_test::Spring>> springs;
            std::vector<VDCBase*> objects;
            for (int b = 1; b <= kBodies; ++b) {
                springs.push_back(std::make_unique<equilibrium_test::Spring>());
                m.Attach(*springs.back(), 0, {0, 0, 0}, b, {0, 0, 0});
                objects.push_back(springs.back().get());
            }
            ASSERT_TRUE(m.Init(objects));
            m.kernel->accelerationLimit = 50;
            std::int32_t positions = 0, velocities = 0;
            EXPECT_EQ(m.kernel->SolveState(positions, velocities), c.reported == 0) << count;
            const Atom* expected = c.reported == 0 ? nullptr : &m.AtomOf(c.reported);
            EXPECT_EQ(m.kernel->failedAtom, expected) << count << " threads, reported " << c.reported;
            for (int b = 1; b <= kBodies; ++b) {
                const double z = starts[static_cast<std::size_t>(b - 1)].origin.z;
                const AtomRigid& atom = m.AtomOf(b);
                ASSERT_NEAR(atom.acceleration.z, -1000 * z - equilibrium_test::g, 1e-9) << count << " body " << b;
                ASSERT_EQ(atom.acceleration.x, 0.0) << b;
                ASSERT_EQ(m.PartOf(b).Motion().acceleration.z, atom.acceleration.z) << b;
            }
        }
    }
}

}  // namespace
