// The arrays of doubles a solve places in its own store (LazyVector<double>): placed or not, they hold what a
// std::vector given the same operations holds; a placed array writes its store while its count stays and
// leaves it, untouched, when the count changes; two arrays given one place hold one set of values until parted;
// what a kernel placed stays readable after the kernel is gone (the joint's multipliers of a bob hanging at rest:
// its weight); and a block that comes to share its atom keeps atom rows of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/CalcSettings.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/equations/LazyVector.h"
#include "tests/solver/SolverRigs.h"

namespace {

struct Operations {
    std::string name;
    std::function<void(LazyVector<double>&)> lazy;
    std::function<void(std::vector<double>&)> plain;
};

template <typename A>
void Apply(A& a, int step)
{
    switch (step) {
    case 0: a.assign(3, 1.5); break;
    case 1: a.resize(5, -2.0); break;
    case 2: a.push_back(7.0); break;
    case 3: a.resize(2); break;
    case 4: a.clear(); break;
    case 5: a.assign(4, 0.25); break;
    default: a.resize(9); break;
    }
}

std::vector<double> Values(const LazyVector<double>& a) { return {a.begin(), a.end()}; }

class LazyVectorDoubleTest : public ::testing::TestWithParam<bool> {};

// Every prefix of a run of operations, on an array placed (or not) after its first operation.
TEST_P(LazyVectorDoubleTest, HoldsWhatAVectorHolds)
{
    const bool placed = GetParam();
    for (int length = 1; length <= 7; ++length) {
        LazyVector<double> lazy;
        std::vector<double> plain;
        std::vector<double> store(64, -99.0);
        for (int step = 0; step < length; ++step) {
            Apply(lazy, step);
            Apply(plain, step);
            if (step == 0 && placed) {
                double* after = lazy.Place(store.data() + 1);
                EXPECT_EQ(after, store.data() + 1 + LazyVector<double>::PlacedLength(plain.size()));
                EXPECT_TRUE(lazy.Placed());
            }
            ASSERT_EQ(Values(lazy), plain) << "after " << step + 1 << " operations";
            ASSERT_TRUE(lazy == plain);
        }
        LazyVector<double> copy(lazy);
        EXPECT_FALSE(copy.Placed());
        EXPECT_EQ(Values(copy), plain);
        LazyVector<double> moved(std::move(copy));
        EXPECT_EQ(Values(moved), plain);
        LazyVector<double> assigned;
        assigned = plain;
        EXPECT_EQ(Values(assigned), plain);
    }
}

INSTANTIATE_TEST_SUITE_P(PlacedOrNot, LazyVectorDoubleTest, ::testing::Bool());

TEST(LazyVectorDoubleTest, WritesItsStoreWhileItsCountStays)
{
    std::vector<double> store(8, -1.0);
    LazyVector<double> a;
    a.assign(3, 2.0);
    EXPECT_EQ(a.Place(store.data()), store.data() + 4);
    EXPECT_EQ(a.data(), store.data() + 1);
    a.assign(3, 5.0);
    a[1] = 6.0;
    EXPECT_EQ(std::vector<double>(store.begin() + 1, store.begin() + 4), (std::vector<double>{5, 6, 5}));
    // Another count: the array owns its values again and the store keeps the last it wrote.
    a.assign(6, 1.0);
    EXPECT_FALSE(a.Placed());
    a[0] = 3.0;
    EXPECT_EQ(std::vector<double>(store.begin() + 1, store.begin() + 4), (std::vector<double>{5, 6, 5}));
    EXPECT_EQ(store[4], -1.0);
    // An array never made takes no room.
    LazyVector<double> never;
    EXPECT_EQ(never.Place(store.data() + 5), store.data() + 5);
    EXPECT_FALSE(never.Placed());
    EXPECT_TRUE(never.empty());
}

TEST(LazyVectorDoubleTest, TwoArraysInOnePlaceHoldOneSetOfValuesUntilParted)
{
    std::vector<double> store(8, -1.0);
    LazyVector<double> a, b, unplaced;
    a.assign(3, 2.0);
    a.Place(store.data());
    b.ShareValuesOf(a);
    EXPECT_TRUE(b.SharesValuesWith(a));
    b[2] = 4.0;
    EXPECT_EQ(Values(a), (std::vector<double>{2, 2, 4}));
    // Parted with its values kept: the writes of each reach only itself.
    b.OwnValues();
    EXPECT_FALSE(b.SharesValuesWith(a));
    EXPECT_EQ(Values(b), (std::vector<double>{2, 2, 4}));
    b[0] = 7.0;
    a[1] = 9.0;
    EXPECT_EQ(Values(a), (std::vector<double>{2, 9, 4}));
    EXPECT_EQ(Values(b), (std::vector<double>{7, 2, 4}));
    // Growing beyond the count parts them as well; an array not placed has no place to share.
    b.ShareValuesOf(a);
    b.resize(5, 1.0);
    EXPECT_FALSE(b.SharesValuesWith(a));
    EXPECT_EQ(Values(a), (std::vector<double>{2, 9, 4}));
    EXPECT_EQ(Values(b), (std::vector<double>{2, 9, 4, 1, 1}));
    unplaced.assign(2, 3.0);
    b.ShareValuesOf(unplaced);
    EXPECT_TRUE(b.empty());
    EXPECT_FALSE(b.SharesValuesWith(unplaced));
}

struct Bob : Part {
    static constexpr double kMass = 2.5;
    void FullName(std::string& out) const override { out = "bob"; }
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = kMass;
        out.Ixx = out.Iyy = out.Izz = 1e-2;
    }
};

struct GroundBody : Part {};

// A bob hanging at rest 1 m below a ball joint on the ground.
struct HangingBob {
    GroundBody groundBody;
    Bob bob;
    AtomRigid groundAtom, atom;
    rigs::BallConstraint joint;
    HangingBob()
    {
        groundAtom.ground = 1;
        groundBody.atom = &groundAtom;
        groundAtom.AddPart(&groundBody);
        bob.atom = &atom;
        atom.AddPart(&bob);
        bob.Motion().globalFrame.origin = {0, 0, -1};
        joint.Block(0).part = &groundBody;
        groundBody.blocks.push_back(&joint.Block(0));
        joint.Block(1).part = &bob;
        joint.Block(1).frameInPart.origin = {0, 0, 1};
        bob.blocks.push_back(&joint.Block(1));
    }
};

// A bob hanging at rest 1 m below a ball joint on the ground: the joint holds its weight. The kernel goes
// before the joint is read.
TEST(SolverStorageTest, WhatTheKernelPlacedOutlivesIt)
{
    HangingBob rig;
    auto& [groundBody, bob, groundAtom, atom, joint] = rig;
    rigs::UniformGravity gravity;
    // A kernel of the bob and its joint.
    const auto bind = [&](CKernel& kernel) {
        kernel.SetAtoms({&atom}, &groundAtom);
        kernel.SetParts({&bob});
        kernel.SetGravity(&gravity);
        kernel.SetEquations({&joint});
        return kernel.Init();
    };
    {
        CKernel kernel{CalcSettings{}};
        ASSERT_TRUE(bind(kernel));
        EXPECT_TRUE(joint.multipliers.Placed());
        EXPECT_TRUE(joint.Block(1).Rows().inverseMassRows.Placed());
        std::int32_t positions = 0, velocities = 0;
        ASSERT_TRUE(kernel.SolveState(positions, velocities));
    }
    ASSERT_EQ(joint.multipliers.size(), 3u);
    const double weight = Bob::kMass * rigs::UniformGravity::g;
    EXPECT_NEAR(std::fabs(joint.multipliers[2]), weight, 1e-9 * weight);
    EXPECT_NEAR(joint.multipliers[0], 0.0, 1e-9 * weight);
    EXPECT_NEAR(joint.multipliers[1], 0.0, 1e-9 * weight);
    EXPECT_EQ(joint.positionError.size(), 3u);
    for (double e : joint.positionError)
        EXPECT_NEAR(e, 0.0, 1e-12);
    // An array emptied after the placing moves with the rest when another kernel places the joint, so that
    // it never reads its count from a store that is gone.
    {
        LazyVector<double>& emptied = joint.penaltyStiffness;
        emptied.assign(2, 4.0);
        CKernel first{CalcSettings{}};
        ASSERT_TRUE(bind(first));
        ASSERT_TRUE(emptied.Placed());
        const double* const inFirst = emptied.data();
        emptied.clear();
        CKernel second{CalcSettings{}};
        ASSERT_TRUE(bind(second));
        EXPECT_TRUE(emptied.empty());
        EXPECT_NE(emptied.data(), inFirst);
        emptied.push_back(3.0);
        EXPECT_EQ(emptied.size(), 1u);
        EXPECT_EQ(emptied[0], 3.0);
    }
    // The rows the kernel placed are still the joint's to write.
    joint.Block(1).Rows().inverseMassRows.assign(18, 0.0);
    joint.multipliers.assign(3, 1.0);
    EXPECT_EQ(joint.multipliers[2], 1.0);
}

// The same bob and joint, then its ground block moved onto the bob as well: the two blocks now share one atom,
// whose solver rows are the sum of both blocks' atom rows, while each block's atom rows stay its own (the
// kernel had placed the moving block's solver rows in its atom rows' place).
TEST(SolverStorageTest, ABlockThatComesToShareItsAtomKeepsItsAtomRows)
{
    HangingBob rig;
    auto& [groundBody, bob, groundAtom, atom, joint] = rig;
    CKernel kernel{CalcSettings{}};
    kernel.SetAtoms({&atom}, &groundAtom);
    kernel.SetParts({&bob});
    kernel.SetEquations({&joint});
    ASSERT_TRUE(kernel.Init());
    std::int32_t positions = 0, velocities = 0;
    ASSERT_TRUE(kernel.SolveState(positions, velocities));

    joint.Block(0).part = &bob;
    joint.Block(0).frameInPart.origin = {0, 0, 0.5};
    bob.blocks.push_back(&joint.Block(0));
    joint.BindAtoms();
    ASSERT_EQ(joint.Block(0).atomSharing, VDCBodyBlock::FirstOfShared);
    joint.ComputeAtomJacobian();
    const std::vector<double> first(joint.Block(0).atomJacobian.begin(), joint.Block(0).atomJacobian.end());
    const std::vector<double> second(joint.Block(1).atomJacobian.begin(), joint.Block(1).atomJacobian.end());
    const LazyVector<double>& summed = joint.Block(0).Rows().atomRows;
    ASSERT_EQ(first.size(), 18u);
    ASSERT_EQ(summed.size(), 18u);
    for (std::size_t k = 0; k < first.size(); ++k)
        EXPECT_EQ(summed[k], first[k] + second[k]) << k;
    // The rows of point coincidence: −e_j on block 0 and +e_j on block 1 (the atom's axes are the global ones),
    // each with its lever's moment; the two translations cancel in the sum.
    ASSERT_TRUE(joint.ComputeJacobian());
    for (std::size_t k = 0; k < first.size(); ++k)
        EXPECT_EQ(joint.Block(0).atomJacobian[k], first[k]) << k;
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(first[static_cast<std::size_t>(6 * j + j)], -1.0) << j;
        EXPECT_EQ(summed[static_cast<std::size_t>(6 * j + j)], 0.0) << j;
    }
}

}  // namespace
