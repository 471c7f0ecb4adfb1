// The consistency solver on a double pendulum of ball joints: positions and velocities are brought
// onto the joints from a disturbed start, with every kind of multiplier solver.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/ConsistencySolver.h"
#include "solver/equations/VDCBase.h"
#include "tests/solver/SolverRigs.h"

namespace {

struct Rod : Part {
    double mass;
    explicit Rod(double m) : mass(m) {}
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = mass;
        out.Ixx = 0.01 * mass;
        out.Iyy = out.Izz = 0.1 * mass;
    }
    void FullName(std::string& out) const override { out = "rod"; }
};

struct BallJoint : rigs::BallRows {
    BallJoint()
    {
        flags.word = 1u | 4u | 16u | 32u | 64u;
        for (auto& f : equationFlags)
            f.word = 1u | 8u | 16u | 32u | 128u;
    }
};

class DoublePendulum : public ::testing::TestWithParam<int> {
protected:
    Rod groundBody{1}, upper{1.0}, lower{0.5};
    AtomRigid ground, a1, a2;
    BallJoint top, middle;
    CalcSettings settings;
    std::unique_ptr<ConsistencySolver> solver;

    static void Attach(VDCBase& j, int k, Part& part, const Vector3& point)
    {
        j.Block(k).part = &part;
        j.Block(k).frameInPart.origin = point;
        part.blocks.push_back(&j.Block(k));
    }

    void SetUp() override
    {
        // Rods of length 2 along x; their frames at their centres, a little off the joints.
        Matrix3 r;
        rotationVectorToMatrix({0.05, -0.1, 0.2}, r);
        upper.Motion().globalFrame = {{1.05, 0.1, -0.05}, r};
        lower.Motion().globalFrame = {{3.1, -0.15, 0.08}, Matrix3::identity()};
        upper.Motion().velocity = {0.3, 1.0, 0};
        lower.Motion().angularVelocity = {0, 0, 0.5};
        for (auto [atom, part] : {std::pair{&ground, &groundBody}, {&a1, &upper}, {&a2, &lower}}) {
            part->atom = atom;
            atom->AddPart(part);
        }
        ground.ground = 1;
        Attach(top, 0, groundBody, {0, 0, 0});
        Attach(top, 1, upper, {-1, 0, 0});
        Attach(middle, 0, upper, {1, 0, 0});
        Attach(middle, 1, lower, {-1, 0, 0});
        solver = std::make_unique<ConsistencySolver>(settings);
        solver->kind = GetParam();
        solver->SetAtoms({&a1, &a2}, &ground);
        solver->SetEquations({&top, &middle});
    }

    double Gap(const BallJoint& j) const
    {
        return length(j.Block(1).part->globalFrame().toGlobal(j.Block(1).frameInPart.origin) -
                      j.Block(0).part->globalFrame().toGlobal(j.Block(0).frameInPart.origin));
    }
};

TEST_P(DoublePendulum, PositionsAndVelocitiesAreBroughtOntoTheJoints)
{
    ASSERT_TRUE(solver->Init());
    EXPECT_EQ(a2.atomIndex, 1);
    EXPECT_EQ(a2.stateIndex, 13);
    double before = 0;
    ASSERT_TRUE(solver->MaxPositionError(before));
    EXPECT_GT(before, 0.05);
    int iterations = 0;
    ASSERT_TRUE(solver->SolvePositions(iterations));
    EXPECT_GT(iterations, 0);
    EXPECT_LT(Gap(top), 1e-10);
    EXPECT_LT(Gap(middle), 1e-10);
    ASSERT_TRUE(solver->SolveVelocities(iterations));
    double velocityError = 1;
    ASSERT_TRUE(solver->MaxVelocityError(velocityError));
    EXPECT_LT(velocityError, settings.goalPrecisionVel);
    // The top joint's point stays at rest with the ground.
    EXPECT_LT(length(top.Block(1).globalVelocity()), 1e-8);
    EXPECT_TRUE(solver->positionSolved);
    EXPECT_TRUE(solver->velocitySolved);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DoublePendulum, ::testing::Values(0, 1, 2, 3, 4));

TEST(ConsistencySolver, WithoutCorrectionPositionsAreOnlyMeasured)
{
    CalcSettings settings;
    settings.corrPos = false;
    ConsistencySolver solver(settings);
    BallJoint joint;
    Rod a(1), b(1);
    AtomRigid atomA, atomB;
    for (auto [atom, part] : {std::pair{&atomA, &a}, {&atomB, &b}}) {
        part->atom = atom;
        atom->AddPart(part);
    }
    b.Motion().globalFrame.origin = {0.5, 0, 0};
    joint.Block(0).part = &a;
    joint.Block(1).part = &b;
    a.blocks.push_back(&joint.Block(0));
    b.blocks.push_back(&joint.Block(1));
    solver.SetAtoms({&atomA, &atomB}, nullptr);
    solver.SetEquations({&joint});
    ASSERT_TRUE(solver.Init());
    int iterations = -1;
    EXPECT_TRUE(solver.SolvePositions(iterations));
    EXPECT_EQ(iterations, 0);
    double error = 0;
    ASSERT_TRUE(solver.MaxPositionError(error));
    EXPECT_NEAR(error, 0.5, 1e-12);

    // Already consistent velocities need no iteration.
    EXPECT_TRUE(solver.SolveVelocities(iterations));
    EXPECT_EQ(iterations, 0);
}

TEST(ConsistencySolver, AnAtomBelowTheMinimumMassStopsTheStart)
{
    ConsistencySolver solver(CalcSettings{});
    Rod light(1e-12);
    AtomRigid atom;
    light.atom = &atom;
    atom.AddPart(&light);
    solver.SetAtoms({&atom}, nullptr);
    EXPECT_FALSE(solver.Init());
    EXPECT_FALSE(solver.ready);
}

}  // namespace
