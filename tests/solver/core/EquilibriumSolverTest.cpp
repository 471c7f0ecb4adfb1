// The static equilibrium of small mechanisms built from atoms and elementary equations: a mass on a
// vertical spring held by a translational joint, a pendulum under gravity only, and a pendulum with a
// torsional spring at its pivot, against their closed forms.
#include "solver/core/EquilibriumSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "tests/solver/core/EquilibriumMechanisms.h"

namespace {

using equilibrium_test::BallJoint;
using equilibrium_test::g;
using equilibrium_test::PivotSpring;
using equilibrium_test::Spring;
using equilibrium_test::TranslationalJoint;

// One body on an atom of its own, its elements attached between the ground and it.
struct Mechanism : equilibrium_test::Mechanism {
    explicit Mechanism(const CoordinateFrame& start) : equilibrium_test::Mechanism({start}), atom(AtomOf(1)) {}
    void Attach(VDCBase& o, const Vector3& onGround, const Vector3& onBody)
    {
        equilibrium_test::Mechanism::Attach(o, 0, onGround, 1, onBody);
    }
    // Attaches every element between the ground's origin and the body's point `onBody`, in the order given,
    // then initialises the mechanism with them.
    bool Assemble(const std::vector<VDCBase*>& elements, const Vector3& onBody = {0, 0, 0})
    {
        for (VDCBase* o : elements)
            Attach(*o, {0, 0, 0}, onBody);
        return Init(elements);
    }
    AtomRigid& atom;
};

CoordinateFrame swung(double theta)
{
    Matrix3 r;
    axisRotationMatrix(1, theta, r);
    return {{-std::sin(theta), 0, -std::cos(theta)}, r};
}

TEST(EquilibriumSolver, MassOnAVerticalSpringRestsWhereTheSpringCarriesItsWeight)
{
    Mechanism m(CoordinateFrame{{0, 0, 0}, Matrix3::identity()});
    TranslationalJoint joint;
    Spring spring;
    ASSERT_TRUE(m.Assemble({&joint, &spring}));
    EquilibriumSolver solver(*m.kernel, {&m.atom});
    std::int32_t p = 0, v = 0;
    ASSERT_TRUE(solver.Solve(p, v));
    EXPECT_EQ(solver.dof, 1);
    EXPECT_NEAR(m.atom.position.z, -0.00980665, 1e-7);
    EXPECT_NEAR(m.atom.position.x, 0, 1e-12);
    EXPECT_LE(solver.largestForce, 1e-4 + 1e-8);
}

// A spring whose derivatives do not see its dependence on the positions (as a force given by a sensor):
// the Newton matrix at fixed multipliers is zero, and the projected tangent stands in for it, said once
// in the log, to find the same rest.
TEST(EquilibriumSolver, ASingularNewtonMatrixGivesWayToTheProjectedTangent)
{
    struct BlindSpring : Spring {
        bool DeclareForceDependencies() override
        {
            Spring::DeclareForceDependencies();
            dependsOnPositions = 0;
            return true;
        }
    };
    Mechanism m(CoordinateFrame{{0, 0, 0}, Matrix3::identity()});
    TranslationalJoint joint;
    BlindSpring spring;
    ASSERT_TRUE(m.Assemble({&joint, &spring}));
    EquilibriumSolver solver(*m.kernel, {&m.atom});
    ASSERT_TRUE(solver.fixedMultiplierStiffness);
    MessageLog::instance().truncateMessages(0);
    std::int32_t p = 0, v = 0;
    ASSERT_TRUE(solver.Solve(p, v));
    EXPECT_NEAR(m.atom.position.z, -0.00980665, 1e-7);
    EXPECT_GE(solver.fallbackSteps, 1);
    int said = 0;
    for (std::uint64_t i = 0; i < messageCount(); ++i)
        said += messageText(i, true).find("I: ") == 0;
    EXPECT_EQ(said, 1);
}

TEST(EquilibriumSolver, PendulumUnderGravityOnlyComesToRestHangingDown)
{
    Mechanism m(swung(1.0));
    BallJoint joint;
    ASSERT_TRUE(m.Assemble({&joint}, {0, 0, 1}));
    EquilibriumSolver solver(*m.kernel, {&m.atom});
    std::int32_t p = 0, v = 0;
    ASSERT_TRUE(solver.Solve(p, v));
    EXPECT_EQ(solver.dof, 3);
    EXPECT_LE(solver.newtonSteps, 65);
    EXPECT_GE(solver.newtonSteps, 1);
    EXPECT_NEAR(m.atom.position.x, 0, 1e-4);
    EXPECT_NEAR(m.atom.position.y, 0, 1e-4);
    EXPECT_NEAR(m.atom.position.z, -1, 1e-8);
}

// Newton steps that run out before the force goal is met fail the solve and say so with their number; the
// pendulum from 1 rad needs two.
TEST(EquilibriumSolver, NewtonStepsRunningOutAreSaidWithTheirNumber)
{
    Mechanism m(swung(1.0));
    BallJoint joint;
    ASSERT_TRUE(m.Assemble({&joint}, {0, 0, 1}));
    EquilibriumSolver solver(*m.kernel, {&m.atom});
    solver.stepLimit = 0;
    const std::uint64_t before = messageCount();
    std::int32_t p = 0, v = 0;
    EXPECT_FALSE(solver.Solve(p, v));
    EXPECT_EQ(solver.newtonSteps, 1);
    ASSERT_EQ(messageCount(), before + 1);
    EXPECT_EQ(toUtf8(lastMessageText(true))
                  .rfind("E: Положение равновесия механизма не найдено за 1 шагов метода "
                         "Ньютона: наибольшая неуравновешенная нагрузка приходится на звенья",
                         0),
              0u)
        << toUtf8(lastMessageText(true));
    truncateMessages(before);
}

TEST(EquilibriumSolver, PendulumWithAPivotSpringRestsWhereTheMomentsBalance)
{
    // k(π/2 − θ) = m·g·L·sin θ by bisection on (0, π/2).
    const double k = 10;
    double lo = 0, hi = std::numbers::pi / 2;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (k * (std::numbers::pi / 2 - mid) - g * std::sin(mid) > 0 ? lo : hi) = mid;
    }
    const double expected = 0.5 * (lo + hi);

    // Both Newton matrices reach the root to 1e-9 with a goal of 1e-6 (the reactions are solved to
    // about 3e-7): the tangent with the mechanism projected back at every difference, and the tangent
    // at fixed multipliers (force elements, geometric stiffness of the reactions, gravity).
    const struct {
        bool fixedMultipliers;
        double goal, tolerance;
    } forms[] = {{false, 1e-6, 1e-9}, {true, 1e-6, 1e-9}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.fixedMultipliers);
        SCOPED_TRACE(form.goal);
        Mechanism m(swung(0.3));
        BallJoint joint;
        PivotSpring spring;
        spring.k = k;
        ASSERT_TRUE(m.Assemble({&joint, &spring}, {0, 0, 1}));
        EquilibriumSolver solver(*m.kernel, {&m.atom});
        solver.fixedMultiplierStiffness = form.fixedMultipliers;
        std::int32_t p = 0, v = 0;
        ASSERT_TRUE(solver.Solve(p, v));
        // With the standard goal of 1e-4 on the moment, the angle is within 1e-4 / (k + m·g·L·cos θ).
        double theta = std::atan2(-m.atom.position.x, -m.atom.position.z);
        EXPECT_NEAR(theta, expected, 1e-4 / (k + g * std::cos(expected)));
        solver.forceGoal = form.goal;
        ASSERT_TRUE(solver.Solve(p, v));
        theta = std::atan2(-m.atom.position.x, -m.atom.position.z);
        EXPECT_NEAR(theta, expected, form.tolerance);
    }
}

TEST(EquilibriumSolver, AMechanismAlreadyAtRestTakesNoNewtonStep)
{
    Mechanism m(swung(0.0));
    BallJoint joint;
    ASSERT_TRUE(m.Assemble({&joint}, {0, 0, 1}));
    EquilibriumSolver solver(*m.kernel, {&m.atom});
    std::int32_t p = 0, v = 0;
    ASSERT_TRUE(solver.Solve(p, v));
    EXPECT_EQ(solver.newtonSteps, 0);
}

// A translational joint and a ball joint at the same point leave the body no freedom: (2,141).
TEST(EquilibriumSolver, ABodyWithoutFreedomIsRefused)
{
    Mechanism m(CoordinateFrame{{0, 0, 0}, Matrix3::identity()});
    TranslationalJoint joint;
    BallJoint ball;
    ASSERT_TRUE(m.Assemble({&joint, &ball}));
    EquilibriumSolver solver(*m.kernel, {&m.atom});
    std::int32_t p = 0, v = 0;
    EXPECT_FALSE(solver.Solve(p, v));
    EXPECT_EQ(solver.dof, 0);
}

}  // namespace

namespace {

// The acceleration limit guards a dynamic run: a mechanism let go from where it is not at rest accelerates by its
// unbalanced load, however large against the limit, and comes to rest all the same (here where the spring carries
// the weight, m g / k below). Accelerations that are not numbers (a force element that gives none) fail the solve,
// never a success.
TEST(EquilibriumSolver, AnAtomOverTheAccelerationLimitComesToRestButOneWithoutAccelerationsFails)
{
    for (const double k : {1000.0, std::nan("")}) {
        SCOPED_TRACE(k);
        Mechanism m(CoordinateFrame{{0, 0, 0}, Matrix3::identity()});
        TranslationalJoint joint;
        Spring spring;
        spring.k = k;
        ASSERT_TRUE(m.Assemble({&joint, &spring}));
        m.kernel->accelerationLimit = 1.0;  // gravity alone gives 9.8 m/s² at the start
        EquilibriumSolver solver(*m.kernel, {&m.atom});
        std::int32_t p = 0, v = 0;
        if (std::isnan(k)) {
            EXPECT_FALSE(solver.Solve(p, v));
            EXPECT_EQ(solver.newtonSteps, 0);
            continue;
        }
        ASSERT_TRUE(solver.Solve(p, v));
        EXPECT_NEAR(m.atom.position.z, -0.00980665, 1e-7);
    }
}

}  // namespace

namespace {

// Without constraints the null space is the identity and the whole stiffness is reduced; the free
// spin of the body has no stiffness and stays out of the step.
TEST(EquilibriumSolver, FreeBodyOnASpringUsesTheWholeSpace)
{
    Mechanism m(CoordinateFrame{{0.01, -0.02, 0.005}, Matrix3::identity()});
    Spring spring;
    ASSERT_TRUE(m.Assemble({&spring}));
    EquilibriumSolver solver(*m.kernel, {&m.atom});
    std::int32_t p = 0, v = 0;
    ASSERT_TRUE(solver.Solve(p, v));
    EXPECT_EQ(solver.dof, 6);
    EXPECT_TRUE(solver.nullSpace.isIdentity(0.0));
    EXPECT_NEAR(m.atom.position.x, 0, 1e-7);
    EXPECT_NEAR(m.atom.position.y, 0, 1e-7);
    EXPECT_NEAR(m.atom.position.z, -0.00980665, 1e-7);
}

}  // namespace

namespace {

// A spring whose forces cannot be computed once the body has left its place by more than a limit.
struct BreakingSpring : Spring {
    double limit = 1e-3;
    bool ComputeForces() override
    {
        if (std::abs(Block(1).globalFrame().origin.z) > limit)
            return false;
        return Spring::ComputeForces();
    }
};

// A force that fails on the way to the equilibrium fails the Newton iteration: no step is taken on a
// stiffness that left that force out, and the failure is not reported as a reached equilibrium.
TEST(EquilibriumSolver, AForceThatFailsOnTheWayFailsTheSolve)
{
    struct Case {
        double limit;
        bool solved;
    };
    // The equilibrium lies at z = −0.00980665: a limit beyond it is never met.
    for (const Case c : {Case{1e-3, false}, Case{1e-9, false}, Case{0.5, true}}) {
        SCOPED_TRACE(c.limit);
        Mechanism m(CoordinateFrame{{0, 0, 0}, Matrix3::identity()});
        TranslationalJoint joint;
        BreakingSpring spring;
        spring.limit = c.limit;
        ASSERT_TRUE(m.Assemble({&joint, &spring}));
        EquilibriumSolver solver(*m.kernel, {&m.atom});
        std::int32_t p = 0, v = 0;
        EXPECT_EQ(solver.Solve(p, v), c.solved);
        if (c.solved)
            EXPECT_NEAR(m.atom.position.z, -0.00980665, 1e-7);
        else
            EXPECT_GT(solver.largestForce, 1e-4);
    }
}

// A floor under the slider: a spring of k that pushes up only once the point is below z = 0, as a
// contact does. From above the floor nothing stiff holds the slider: the steps let it fall until the
// floor takes over, and it rests where k z = −m g. Without a floor (k = 0) there is no rest: the solve
// fails after its steps, with the slider still at a finite place.
struct Floor : Spring {
    bool ComputeForces() override
    {
        const double z = Block(1).globalFrame().origin.z;
        const Vector3 f{0, 0, z < 0 ? -k * z : 0.0};
        Block(1).Motion().appliedWrench = {f, {}};
        Block(0).Motion().appliedWrench = {-f, {}};
        return true;
    }
};

TEST(EquilibriumSolver, ABodyAboveTheFloorFallsOntoIt)
{
    struct Case {
        double height, k;
        bool fixedMultipliers;
    };
    for (const Case c : {Case{0.2, 1e5, true}, Case{0.2, 1e5, false}, Case{0.005, 1000, true}, Case{2.0, 1e5, true},
                         Case{0.2, 0, true}}) {
        SCOPED_TRACE(::testing::Message() << c.height << " " << c.k << " " << c.fixedMultipliers);
        Mechanism m(CoordinateFrame{{0, 0, c.height}, Matrix3::identity()});
        TranslationalJoint joint;
        Floor floor;
        floor.k = c.k;
        ASSERT_TRUE(m.Assemble({&joint, &floor}));
        EquilibriumSolver solver(*m.kernel, {&m.atom});
        solver.fixedMultiplierStiffness = c.fixedMultipliers;
        std::int32_t p = 0, v = 0;
        const bool solved = solver.Solve(p, v);
        if (c.k == 0) {
            EXPECT_FALSE(solved);
            EXPECT_TRUE(std::isfinite(m.atom.position.z));
            continue;
        }
        ASSERT_TRUE(solved);
        // The force goal 1e-4 over k.
        EXPECT_NEAR(m.atom.position.z, -g / c.k, 1e-4 / c.k);
        EXPECT_NEAR(m.atom.position.x, 0, 1e-12);
    }
}

}  // namespace

namespace {

// The tangent at fixed multipliers holds the geometric stiffness of the reactions: with it a pendulum
// held by gravity alone finds its equilibrium, as does the mass on its spring.
TEST(EquilibriumSolver, TheFixedMultiplierTangentFindsTheClosedFormEquilibria)
{
    {
        Mechanism m(CoordinateFrame{{0, 0, 0}, Matrix3::identity()});
        TranslationalJoint joint;
        Spring spring;
        ASSERT_TRUE(m.Assemble({&joint, &spring}));
        EquilibriumSolver solver(*m.kernel, {&m.atom});
        solver.fixedMultiplierStiffness = true;
        std::int32_t p = 0, v = 0;
        ASSERT_TRUE(solver.Solve(p, v));
        EXPECT_NEAR(m.atom.position.z, -0.00980665, 1e-7);
    }
    for (double start : {0.5, 1.0}) {
        SCOPED_TRACE(start);
        Mechanism m(swung(start));
        BallJoint joint;
        ASSERT_TRUE(m.Assemble({&joint}, {0, 0, 1}));
        EquilibriumSolver solver(*m.kernel, {&m.atom});
        solver.fixedMultiplierStiffness = true;
        std::int32_t p = 0, v = 0;
        ASSERT_TRUE(solver.Solve(p, v));
        EXPECT_GE(solver.newtonSteps, 1);
        EXPECT_LE(solver.largestForce, 1e-4 + 1e-8);
        EXPECT_NEAR(m.atom.position.z, -1, 1e-8);
    }
}

}  // namespace
