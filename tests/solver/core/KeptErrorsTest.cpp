// The largest constraint errors of the state a solve left are answered as kept while the model's change
// counters stay: asked of that state they are its errors, asked after a marked move they are the moved
// state's, a solve of positions never starts from them (a pose moved without a mark is corrected), and the
// implicit corrector leaves those of the state it ends in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "base/CalcSettings.h"
#include "base/DoubleArray.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/equations/VDCBase.h"
#include "tests/solver/SolverRigs.h"

namespace {

struct Bob : Part {
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = 1;
        out.Ixx = out.Iyy = out.Izz = 1e-3;
    }
};

// A bob 1 m below a ball joint at the origin, at rest, with the model's counters of the input, time,
// position and velocity levels installed the way a run installs them (the marks advance the last two).
struct Hanging {
    CalcSettings settings;
    Part groundBody;
    Bob bob;
    AtomRigid groundAtom, atom;
    rigs::BallJoint joint;
    rigs::UniformGravity gravity;
    std::unique_ptr<CKernel> kernel;
    std::uint64_t counters[7] = {};

    Hanging()
    {
        groundAtom.ground = 1;
        for (auto [a, part] : {std::pair<AtomRigid*, Part*>{&groundAtom, &groundBody}, {&atom, &bob}}) {
            part->atom = a;
            a->AddPart(part);
        }
        bob.Motion().globalFrame = {{0, 0, -1}, Matrix3::identity()};
        Attach(0, groundBody, {0, 0, 0});
        Attach(1, bob, {0, 0, 1});
        SolverStateMarks& marks = CurrentStateMarks();
        marks.newPositionState = [this] { ++counters[2]; };
        marks.newVelocityState = [this] { ++counters[3]; };
        marks.stateCounters = counters;
        kernel = std::make_unique<CKernel>(settings);
        kernel->SetAtoms({&atom}, &groundAtom);
        kernel->SetParts({&bob});
        kernel->SetGravity(&gravity);
        kernel->SetEquations({&joint});
    }

    ~Hanging() { CurrentStateMarks() = {}; }

    void Attach(int k, Part& part, const Vector3& point)
    {
        joint.Block(k).part = &part;
        joint.Block(k).frameInPart.origin = point;
        part.blocks.push_back(&joint.Block(k));
    }

    // Moves the bob by d and gives it the velocity v, as a state set from outside the solver does.
    void Move(const Vector3& d, const Vector3& v)
    {
        atom.SetFrame({atom.position + d, atom.orientation});
        atom.SetVelocities(v, {});
    }
};

TEST(KeptErrors, AreThoseOfTheSolvedStateUntilAMarkedMove)
{
    Hanging h;
    ASSERT_TRUE(h.kernel->Init());
    std::int32_t positions = 0, velocities = 0;
    ASSERT_TRUE(h.kernel->SolveState(positions, velocities));
    double p = 1, v = 1;
    ASSERT_TRUE(h.kernel->MaxPositionError(p));
    ASSERT_TRUE(h.kernel->MaxVelocityError(v));
    EXPECT_LE(p, 1e-15);
    EXPECT_LE(v, 1e-15);
    // A state set from outside and marked (positions, then velocities): its own errors, the joint's
    // point 3 mm out along x and moving at 0.2 m/s along y.
    h.Move({3e-3, 0, 0}, {0, 0.2, 0});
    ++h.counters[2];
    ++h.counters[3];
    ASSERT_TRUE(h.kernel->MaxPositionError(p));
    ASSERT_TRUE(h.kernel->MaxVelocityError(v));
    EXPECT_NEAR(p, 3e-3, 1e-15);
    EXPECT_NEAR(v, 0.2, 1e-15);
    // A new time alone (level 1) drops the kept errors as well.
    ASSERT_TRUE(h.kernel->SolveState(positions, velocities));
    h.Move({0, 0, 2e-3}, {});
    ++h.counters[1];
    ASSERT_TRUE(h.kernel->MaxPositionError(p));
    EXPECT_NEAR(p, 2e-3, 1e-15);
}

TEST(KeptErrors, ASolveOfPositionsCorrectsAPoseMovedWithoutAMark)
{
    Hanging h;
    ASSERT_TRUE(h.kernel->Init());
    std::int32_t positions = 0, velocities = 0;
    ASSERT_TRUE(h.kernel->SolveState(positions, velocities));
    // Displaced as the geometric stiffness displaces its atoms: no mark.
    h.Move({4e-3, -1e-3, 0}, {});
    std::int32_t count = 0;
    ASSERT_TRUE(h.kernel->SolvePositions(count));
    EXPECT_GT(count, 0);
    // Back on the joint: the point 1 m from the origin.
    EXPECT_NEAR(std::sqrt(dot(h.atom.position, h.atom.position)), 1.0, 1e-12);
    double p = 1;
    ASSERT_TRUE(h.kernel->MaxPositionError(p));
    EXPECT_LE(p, 1e-12);
}

TEST(KeptErrors, AreThoseOfTheStateTheImplicitCorrectorLeaves)
{
    Hanging h;
    ASSERT_TRUE(h.kernel->Init());
    // A prediction 2 mm off the joint and swinging, as an implicit Euler step hands it over (a zero
    // derivative estimate): the corrector ends in a projected state.
    h.Move({2e-3, 0, 1e-3}, {0.3, 0, 0});
    ++h.counters[2];
    ++h.counters[3];
    DoubleArray estimate;
    estimate.assign(h.kernel->atomStateSize, 0);
    std::int32_t iterations = 0;
    double correction = 0, residual = 0, allowance = 0;
    ASSERT_TRUE(h.kernel->CorrectImplicit(1e-3, estimate, 1, 1, iterations, correction, residual, allowance));
    double keptP = 1, keptV = 1;
    ASSERT_TRUE(h.kernel->MaxPositionError(keptP));
    ASSERT_TRUE(h.kernel->MaxVelocityError(keptV));
    // The same state marked as moved: its errors evaluated afresh.
    ++h.counters[2];
    ++h.counters[3];
    double p = 1, v = 1;
    ASSERT_TRUE(h.kernel->MaxPositionError(p));
    ASSERT_TRUE(h.kernel->MaxVelocityError(v));
    EXPECT_EQ(keptP, p);
    EXPECT_EQ(keptV, v);
    EXPECT_LE(p, 1e-12);
    EXPECT_LE(v, 1e-12);
}

}  // namespace
