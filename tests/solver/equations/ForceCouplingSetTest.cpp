// The set of force couples: a Clear taken back by Restore gives the couples of before in their order, with their
// blocks and their look-ups; a Restore that could give anything else is refused and changes nothing; a Reset set
// starts over; couples made at once stand as those made one by one; the generation follows the couples. The couples'
// blocks in the atoms' coordinates against the shifts' closed form.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/equations/ForceCouplingPattern.h"
#include "solver/equations/VDCBase.h"
#include "tests/support/ScopedThreads.h"

namespace {

// The (row, column) couples of a pile's contact points, in the order one pass over the points asks for them:
// points (0, 1), (1, 2), (0, 1) again, (2, 3).
const std::vector<std::pair<std::int32_t, std::int32_t>> kAsked = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 1}, {1, 2},
                                                                   {2, 1}, {2, 2}, {0, 0}, {0, 1}, {1, 0}, {1, 1},
                                                                   {2, 2}, {2, 3}, {3, 2}, {3, 3}};
// The distinct couples in the order of their first request.
const std::vector<std::pair<std::int32_t, std::int32_t>> kMade = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2},
                                                                  {2, 1}, {2, 2}, {2, 3}, {3, 2}, {3, 3}};

void Fill(ForceCouplingSet& set)
{
    for (const auto& [row, column] : kAsked) {
        ForceCouple& couple = set.At(row, column);
        couple.position(0, 0) += 1.0;
    }
}

void ExpectMade(ForceCouplingSet& set)
{
    ASSERT_EQ(set.Count(), kMade.size());
    for (std::size_t k = 0; k < kMade.size(); ++k) {
        EXPECT_EQ(set[k].row, kMade[k].first) << k;
        EXPECT_EQ(set[k].column, kMade[k].second) << k;
        // A look-up finds the couple in its place and makes none.
        EXPECT_EQ(&set.AtUnset(kMade[k].first, kMade[k].second), &set[k]) << k;
    }
    EXPECT_EQ(set.Count(), kMade.size());
}

TEST(ForceCouplingSet, RestoreGivesBackTheCouplesOfBeforeTheClear)
{
    ForceCouplingSet set;
    // Enough rounds for the table to grow from its first size.
    for (int round = 0; round < 3; ++round) {
        set.Clear();
        if (round > 0)
            ASSERT_TRUE(set.Restore(kMade.size()));
        else
            Fill(set);
        ExpectMade(set);
        // The blocks hold what they held: couple (1, 1) was asked for three times in the first round.
        EXPECT_EQ(set[3].position(0, 0), 3.0);
    }
    // A new couple after a restore goes behind the others.
    EXPECT_EQ(&set.AtUnset(7, 7), &set[kMade.size()]);
    EXPECT_EQ(set.Count(), kMade.size() + 1);
}

TEST(ForceCouplingSet, RestoreIsRefusedWhereItWouldGiveOtherCouples)
{
    enum class Between { OtherCount, CoupleMade, SecondClear, NoClear };
    for (const Between between : {Between::OtherCount, Between::CoupleMade, Between::SecondClear, Between::NoClear}) {
        ForceCouplingSet set;
        Fill(set);
        std::size_t count = kMade.size();
        std::size_t left = 0;
        switch (between) {
        case Between::OtherCount:
            set.Clear();
            count = kMade.size() - 1;
            break;
        case Between::CoupleMade:
            set.Clear();
            set.At(5, 5);
            left = 1;
            break;
        case Between::SecondClear:
            set.Clear();
            set.Clear();
            break;
        case Between::NoClear: left = kMade.size(); break;
        }
        EXPECT_FALSE(set.Restore(count)) << static_cast<int>(between);
        EXPECT_EQ(set.Count(), left) << static_cast<int>(between);
        // The set goes on as a cleared one would.
        set.Clear();
        Fill(set);
        ExpectMade(set);
    }
}

// A set made again for a new pattern (Reset) holds no couple, restores none and has missed none; its couples are
// made again in the order asked for, At's with zero blocks though their storage held the values of before.
TEST(ForceCouplingSet, AResetSetMakesItsCouplesAnew)
{
    ForceCouplingSet set;
    Fill(set);
    set.missed = true;
    set.Reset();
    EXPECT_EQ(set.Count(), 0u);
    EXPECT_FALSE(set.missed);
    EXPECT_FALSE(set.Restore(kMade.size()));
    set.Clear();
    EXPECT_FALSE(set.Restore(kMade.size()));
    Fill(set);
    ExpectMade(set);
    // Each block holds this round's requests only: couple (0, 0) was asked for twice, (1, 1) three times.
    EXPECT_EQ(set[0].position(0, 0), 2.0);
    EXPECT_EQ(set[3].position(0, 0), 3.0);
}

// Couples made at once (MakeUnset) stand as those made one by one: in their order, each found in its place, and a
// Clear of them taken back by Restore. On a set that holds couples already they go behind them. A thousand-odd
// couples, entered on four threads, are each found where they were put, whatever slot they took.
TEST(ForceCouplingSet, CouplesMadeAtOnceStandAsThoseMadeOneByOne)
{
    ForceCouplingSet set;
    set.MakeUnset(kMade.size(), kMade.data());
    ExpectMade(set);
    set.Clear();
    ASSERT_TRUE(set.Restore(kMade.size()));
    ExpectMade(set);
    set.Clear();
    set.MakeUnset(kMade.size(), kMade.data());
    ExpectMade(set);
    // Behind couples already made, as AtUnset would put them.
    const std::vector<std::pair<std::int32_t, std::int32_t>> more = {{5, 5}, {5, 6}, {6, 5}};
    set.MakeUnset(more.size(), more.data());
    ASSERT_EQ(set.Count(), kMade.size() + more.size());
    for (std::size_t k = 0; k < more.size(); ++k)
        EXPECT_EQ(&set.AtUnset(more[k].first, more[k].second), &set[kMade.size() + k]) << k;

    const mekvora::test::ScopedThreads threads(4);
    std::vector<std::pair<std::int32_t, std::int32_t>> many;
    for (std::int32_t b = 0; b < 400; ++b)
        for (const std::int32_t c : {b, (b * 7 + 3) % 400, (b * 13 + 5) % 400})
            many.emplace_back(b, c);
    std::sort(many.begin(), many.end());
    many.erase(std::unique(many.begin(), many.end()), many.end());
    std::reverse(many.begin(), many.end());
    ASSERT_GT(many.size(), 1000u);
    for (int round = 0; round < 2; ++round) {
        set.Clear();
        set.MakeUnset(many.size(), many.data());
        ASSERT_EQ(set.Count(), many.size());
        for (std::size_t k = 0; k < many.size(); ++k) {
            ASSERT_EQ(set[k].row, many[k].first) << k;
            ASSERT_EQ(set[k].column, many[k].second) << k;
            ASSERT_EQ(&set.AtUnset(many[k].first, many[k].second), &set[k]) << k;
        }
        ASSERT_EQ(set.Count(), many.size());
    }
}

// Storage grown for couples made at once takes the couples of before with their blocks (the same storage, holding
// what it held), and the couples entered with it stand in their places; storage grown ahead for the couples expected
// leaves room that later couples, at once or one by one, are made in.
TEST(ForceCouplingSet, GrownStorageKeepsTheCouplesAndTheirBlocks)
{
    const mekvora::test::ScopedThreads threads(4);
    std::vector<std::pair<std::int32_t, std::int32_t>> many;
    for (std::int32_t b = 0; b < 1500; ++b)
        many.emplace_back(b, (b * 7 + 3) % 1500);
    for (const bool expected : {false, true}) {
        ForceCouplingSet set;
        set.MakeUnset(kMade.size(), kMade.data());
        std::vector<const double*> blocks;
        for (std::size_t k = 0; k < kMade.size(); ++k) {
            set[k].position.ResetTo6x6();
            set[k].position(2, 3) = static_cast<double>(k) + 0.5;
            blocks.push_back(set[k].position.data());
        }
        if (expected)
            set.Expect(many.size() + 40);
        set.Clear();
        set.MakeUnset(many.size() / 2, many.data());
        ASSERT_EQ(set.Count(), many.size() / 2);
        for (std::size_t k = 0; k < kMade.size(); ++k) {
            EXPECT_EQ(set[k].position.data(), blocks[k]) << k;
            EXPECT_EQ(set[k].position(2, 3), static_cast<double>(k) + 0.5) << k;
        }
        // The rest at once on the cleared set, then one by one behind them.
        set.Clear();
        set.MakeUnset(many.size() - 20, many.data());
        for (std::size_t k = many.size() - 20; k < many.size(); ++k)
            ASSERT_EQ(&set.AtUnset(many[k].first, many[k].second), &set[k]) << k;
        ASSERT_EQ(set.Count(), many.size());
        for (std::size_t k = 0; k < many.size(); ++k) {
            ASSERT_EQ(set[k].row, many[k].first) << k;
            ASSERT_EQ(set[k].column, many[k].second) << k;
            ASSERT_EQ(&set.AtUnset(many[k].first, many[k].second), &set[k]) << k;
        }
        EXPECT_EQ(set[1].position(2, 3), 1.5);
        ASSERT_EQ(set.Count(), many.size());
    }
}

// The generation stands for the couples in use: every step that may change them gives a number not seen before, a
// look-up of couples already made keeps it, and a Restore gives back the one of the couples it takes back. Lists
// made from a set's couples are kept while it stays.
TEST(ForceCouplingSet, GenerationChangesWithTheCouplesAndComesBackWithRestore)
{
    ForceCouplingSet set;
    std::vector<std::uint64_t> seen{set.Generation()};
    const auto expectNew = [&](const char* step) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), set.Generation()), 0) << step;
        seen.push_back(set.Generation());
    };
    Fill(set);
    expectNew("couples made one by one");
    const std::uint64_t filled = set.Generation();
    // Look-ups of couples made leave it.
    for (const auto& [row, column] : kMade) {
        set.At(row, column);
        set.AtUnset(row, column);
    }
    EXPECT_EQ(set.Generation(), filled);
    set.Clear();
    expectNew("clear");
    ASSERT_TRUE(set.Restore(kMade.size()));
    EXPECT_EQ(set.Generation(), filled);
    set.AtUnset(9, 9);
    expectNew("a couple made behind the others");
    set.Clear();
    expectNew("clear");
    EXPECT_FALSE(set.Restore(kMade.size()));
    const std::uint64_t refused = set.Generation();
    EXPECT_EQ(refused, seen.back());
    set.MakeUnset(kMade.size(), kMade.data());
    expectNew("couples made at once");
    const std::vector<std::pair<std::int32_t, std::int32_t>> more = {{5, 5}};
    set.MakeUnset(more.size(), more.data());
    expectNew("couples made at once behind the others");
    set.Reset();
    expectNew("reset");
    // Another set holding the same couples has a generation of its own.
    ForceCouplingSet other;
    Fill(other);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), other.Generation()), 0);
}

}  // namespace

namespace {

using Matrix6 = Eigen::Matrix<double, 6, 6, Eigen::RowMajor>;

Eigen::Matrix3d Skew(const Vector3& a)
{
    Eigen::Matrix3d m;
    m << 0, -a.z, a.y, a.z, 0, -a.x, -a.y, a.x, 0;
    return m;
}

// Three blocks, the first two on one atom, couples kept by the object.
struct Coupled : VDCBase {
    Coupled() { Init(3, 0); }
};

}  // namespace

// A couple's derivatives D (wrench on the row block against its column block's point motion) in atom coordinates
// are [I 0; [r]× I]·D·[I −[s]×; 0 I], r and s the row and column blocks' lever arms from their atoms' origins in
// global axes. The couples come in the orders a pile's contacts give them (rows in turn, columns alternating, a
// block's couples apart from each other), and every one of them has its own shifts.
TEST(ForceCouples, BlocksInAtomCoordinatesAreTheShiftedDerivatives)
{
    AtomRigid atoms[2];
    Part parts[3];
    Coupled object;
    const Vector3 origins[3] = {{0.3, -0.2, 0.5}, {-0.4, 0.1, 0.2}, {0.05, 0.6, -0.3}};
    const double angles[2] = {0.7, -1.1};
    for (int a = 0; a < 2; ++a) {
        atoms[a].atomIndex = a;
        const double c = std::cos(angles[a]), s = std::sin(angles[a]);
        atoms[a].orientation = a == 0 ? Matrix3{{c, -s, 0, s, c, 0, 0, 0, 1}} : Matrix3{{1, 0, 0, 0, c, -s, 0, s, c}};
    }
    for (int b = 0; b < 3; ++b) {
        AtomRigid& atom = atoms[b < 2 ? 0 : 1];
        parts[b].atom = &atom;
        atom.AddPart(&parts[b]);
        object.Block(b).part = &parts[b];
        object.Block(b).Rows().atomFrame.origin = origins[b];
    }
    const std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> orders = {
        {{0, 0}, {0, 2}, {2, 0}, {2, 2}, {1, 1}, {1, 2}, {2, 1}, {2, 2}},
        {{0, 1}, {1, 0}, {0, 0}, {2, 1}, {1, 1}, {0, 2}, {2, 0}, {1, 2}, {2, 2}},
    };
    for (const auto& order : orders) {
        ForceCouplingSet& set = object.ForceCouples();
        set.Clear();
        for (std::size_t k = 0; k < order.size(); ++k) {
            ForceCouple& couple = set.At(order[k].first, order[k].second);
            for (int r = 0; r < 6; ++r)
                for (int c = 0; c < 6; ++c) {
                    couple.position(r, c) = std::sin(1.0 + r + 7.0 * c + 50.0 * static_cast<double>(k));
                    couple.velocity(r, c) = std::cos(2.0 + 3.0 * r + c + 30.0 * static_cast<double>(k));
                }
        }
        // In two ranges, as the team's chunks take them.
        VDCBase::ForceJacobianScratch scratch;
        object.TransformForceCouplesToAtoms(0, 3, scratch);
        object.TransformForceCouplesToAtoms(3, set.Count(), scratch);
        for (std::size_t k = 0; k < set.Count(); ++k) {
            const ForceCouple& couple = set[k];
            const auto lever = [&](std::int32_t b) { return parts[b].atom->orientation * origins[b]; };
            Matrix6 w = Matrix6::Identity();
            w.block<3, 3>(3, 0) = Skew(lever(couple.row));
            Matrix6 j = Matrix6::Identity();
            j.block<3, 3>(0, 3) = -Skew(lever(couple.column));
            for (const auto& [derivative, atomBlock] : {std::pair{&couple.position, &couple.atomPosition},
                                                        std::pair{&couple.velocity, &couple.atomVelocity}}) {
                const Matrix6 expected = w * Eigen::Map<const Matrix6>(derivative->data()) * j;
                ASSERT_EQ(atomBlock->rows(), 6);
                ASSERT_EQ(atomBlock->cols(), 6);
                for (int r = 0; r < 6; ++r)
                    for (int c = 0; c < 6; ++c)
                        EXPECT_NEAR((*atomBlock)(r, c), expected(r, c), 1e-14)
                            << couple.row << "," << couple.column << " at " << r << "," << c;
            }
        }
    }
}
