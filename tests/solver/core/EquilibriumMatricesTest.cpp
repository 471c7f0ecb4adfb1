// The equilibrium solver's own matrices on small mechanisms: the block-sparse constraint Jacobian
// against central differences of the position errors, the force elements' assembled stiffness against
// its closed form, the refusals of force elements without derivatives, the error measures, and the
// Newton iteration at fixed multipliers converging in few steps to the closed-form equilibria.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <functional>
#include <numbers>

#include "base/MessageLog.h"
#include "solver/atoms/AtomFlex.h"
#include "solver/core/EquilibriumSolver.h"
#include "solver/linalg/GMGSolvers.h"
#include "tests/solver/core/EquilibriumMechanisms.h"

namespace {

using namespace equilibrium_test;

Eigen::Matrix3d Skew(const Vector3& r)
{
    Eigen::Matrix3d m;
    m << 0, -r.z, r.y, r.z, 0, -r.x, -r.y, r.x, 0;
    return m;
}

// Every position error of the objects, object after object.
Eigen::VectorXd PositionErrors(const std::vector<VDCBase*>& objects)
{
    std::vector<double> values;
    for (VDCBase* o : objects) {
        EXPECT_TRUE(o->ComputePositionErrors());
        values.insert(values.end(), o->positionError.begin(), o->positionError.end());
    }
    return Eigen::Map<Eigen::VectorXd>(values.data(), static_cast<Eigen::Index>(values.size()));
}

// The Jacobian's transpose by central differences: the atom origin moved along global x, y, z, then
// the atom turned about the global axes.
Eigen::MatrixXd DifferencedJacobianT(Mechanism& m, const std::vector<VDCBase*>& objects)
{
    const double h = 1e-6;
    const Eigen::Index rows = PositionErrors(objects).size();
    Eigen::MatrixXd out(6 * static_cast<Eigen::Index>(m.atoms.size()), rows);
    for (std::size_t a = 0; a < m.atoms.size(); ++a) {
        AtomRigid& atom = *m.atoms[a];
        const CoordinateFrame base = atom.Frame();
        for (int c = 0; c < 6; ++c) {
            Eigen::VectorXd e[2];
            for (int side = 0; side < 2; ++side) {
                const double step = side == 0 ? h : -h;
                CoordinateFrame moved = base;
                if (c < 3)
                    moved.origin.element(static_cast<std::uint8_t>(c)) += step;
                else
                    moved.axes = Turn(c - 3, step) * base.axes;
                atom.SetFrame(moved);
                e[side] = PositionErrors(objects);
            }
            atom.SetFrame(base);
            out.row(static_cast<Eigen::Index>(6 * a) + c) = ((e[0] - e[1]) / (2 * h)).transpose();
        }
    }
    return out;
}

// Bodies turned about axes that do not commute, so that a rotation taken in body axes instead of
// global ones shows. The joints are near their consistent poses, where the rows are the errors' exact
// derivatives.
TEST(EquilibriumMatrices, TheAssembledJacobianMatchesCentralDifferences)
{
    const Matrix3 turned = Turn(2, 0.7) * Turn(0, 0.9);
    const Matrix3 other = Turn(1, -0.6) * Turn(2, 1.1);
    struct Case {
        const char* name;
        std::vector<CoordinateFrame> starts;
        int blocks;
    };
    const Case cases[] = {
        {"ball joint", {{{0.3, -0.2, -0.8}, turned}}, 1},
        {"translational joint", {{{0.01, 0.02, -0.3}, turned}}, 1},
        {"two-body chain", {{{0.1, 0.1, -1.0}, turned}, {{0.4, -0.3, -2.2}, other}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mechanism m(c.starts);
        BallJoint ball, link;
        TranslationalJoint slider;
        std::vector<VDCBase*> objects;
        if (c.starts.size() == 2) {
            m.Attach(ball, 0, {0, 0, 0}, 1, {0.1, 0.2, 1});
            m.Attach(link, 1, {0.2, 0, -0.5}, 2, {-0.1, 0.3, 0.7});
            objects = {&ball, &link};
        } else if (std::string(c.name) == "ball joint") {
            m.Attach(ball, 0, {0, 0, 0}, 1, {0.1, 0.2, 1});
            objects = {&ball};
        } else {
            // The slider's ground frame turned as the body: the rotation errors are zero, where the
            // rows are exact.
            m.Attach(slider, 0, {0, 0, 0}, 1, {0.05, 0, 0.1});
            slider.Block(0).frameInPart.axes = turned;
            objects = {&slider};
        }
        ASSERT_TRUE(m.Init(objects));
        EquilibriumSolver solver(*m.kernel, m.MovingAtoms());
        solver.BuildJacobianStructure();
        solver.FillJacobianBlocks();
        solver.ExpandJacobian();
        EXPECT_EQ(solver.jacobian.BlockCount(), c.blocks);
        const Eigen::MatrixXd expected = DifferencedJacobianT(m, objects);
        ASSERT_EQ(solver.jacobianT.rows(), expected.rows());
        ASSERT_EQ(solver.jacobianT.cols(), expected.cols());
        EXPECT_LT((solver.jacobianT - expected).cwiseAbs().maxCoeff(), 1e-8);
    }
}

// A spring from the ground's origin to a point b of a turned body: with r = R·b, the force −k(p + r)
// gives dF/dp = −kI, dF/dθ = k·r̃ and, through the moment r × F about the atom origin, −k·r̃ and k·r̃r̃.
// The moment arm turning under a fixed force belongs to the geometric stiffness, not to the element.
TEST(EquilibriumMatrices, TheAssembledSpringStiffnessIsItsClosedForm)
{
    const CoordinateFrame start{{0.1, -0.05, 0.02}, Turn(2, 0.5) * Turn(0, 0.3)};
    Mechanism m({start});
    Spring spring;
    const Vector3 b{0.3, 0.1, -0.2};
    m.Attach(spring, 0, {0, 0, 0}, 1, b);
    ASSERT_TRUE(m.Init({&spring}));
    EquilibriumSolver solver(*m.kernel, m.MovingAtoms());
    ASSERT_TRUE(solver.BuildForceJacobianStructure());
    ASSERT_TRUE(solver.AssembleForceStiffness(true));
    DoubleArray values;
    solver.stiffness.ToDense(values);
    const Eigen::Matrix<double, 6, 6, Eigen::RowMajor> K(values.data());
    const double k = spring.k;
    // The arm from the atom origin, wherever the atom keeps its own axes.
    const Eigen::Matrix3d r = Skew(spring.Block(1).globalFrame().origin - m.AtomOf(1).position);
    ASSERT_NEAR(length(spring.Block(1).globalFrame().origin - (start.origin + start.axes * b)), 0, 1e-15);
    Eigen::Matrix<double, 6, 6> expected;
    expected << -k * Eigen::Matrix3d::Identity(), k * r, -k * r, k * r * r;
    EXPECT_LT((K - expected).cwiseAbs().maxCoeff(), 1e-6 * k);
}

struct NoDerivatives : Spring {
    bool SupportsImplicit() const override { return false; }
};

// A spring whose forces cannot be computed once its point has moved from where it starts.
struct RigidSpring : Spring {
    bool ComputeForces() override
    {
        if (std::abs(Block(1).globalFrame().origin.z) > 1e-9)
            return false;
        return Spring::ComputeForces();
    }
};

bool Logged(int group, int code, const std::string& argument)
{
    for (const LogMessage& e : MessageLog::instance().entries())
        if (e.group == group && e.code == code && !e.args.empty() && e.args[0] == argument)
            return true;
    return false;
}

// An element without derivatives of its own is evaluated again at every difference of the tangent at
// fixed multipliers: its stiffness comes with the geometric one, and the iteration converges on that
// matrix without falling back on the projected tangent. One whose derivatives fail ends the iteration
// (19,51) instead of a step on a stiffness that leaves it out. The projected tangent needs neither.
TEST(EquilibriumMatrices, ForceElementsWithoutDerivativesAreTakenByDifferences)
{
    struct Case {
        const char* name;
        int group, code;
    };
    for (const Case c : {Case{"no-derivatives", 0, 0}, Case{"rigid-spring", 19, 51}}) {
        SCOPED_TRACE(c.name);
        const bool differenced = std::string(c.name) == "no-derivatives";
        for (bool fixedMultipliers : {true, false}) {
            SCOPED_TRACE(fixedMultipliers);
            Mechanism m({{{0, 0, 0}, Matrix3::identity()}});
            TranslationalJoint joint;
            NoDerivatives plain;
            RigidSpring rigid;
            Spring& spring = differenced ? static_cast<Spring&>(plain) : rigid;
            spring.name = c.name;
            m.Attach(joint, 0, {0, 0, 0}, 1, {0, 0, 0});
            m.Attach(spring, 0, {0, 0, 0}, 1, {0, 0, 0});
            ASSERT_TRUE(m.Init({&joint, &spring}));
            EquilibriumSolver solver(*m.kernel, m.MovingAtoms());
            solver.fixedMultiplierStiffness = fixedMultipliers;
            MessageLog::instance().truncateMessages(0);
            std::int32_t p = 0, v = 0;
            const bool solved = solver.Solve(p, v);
            if (differenced) {
                // k z = −m g, k = 1000 N/m.
                ASSERT_TRUE(solved);
                EXPECT_NEAR(m.AtomOf(1).position.z, -0.00980665, 1e-7);
                EXPECT_FALSE(Logged(6, 25, c.name));
                if (fixedMultipliers) {
                    EXPECT_EQ(solver.fallbackSteps, 0);
                    // A linear spring: one Newton step on the exact tangent.
                    EXPECT_EQ(solver.newtonSteps, 1);
                }
            } else if (fixedMultipliers) {
                EXPECT_FALSE(solved);
                EXPECT_TRUE(Logged(c.group, c.code, c.name));
                EXPECT_EQ(solver.newtonSteps, 0);
            }
        }
    }
}

// Position errors p_B − p_A and velocity errors v_B − v_A of a ball joint: the largest magnitudes.
TEST(EquilibriumMatrices, TheErrorMeasuresAreTheLargestOverTheEquations)
{
    Mechanism m({{{0.01, -0.02, 0.03}, Matrix3::identity()}});
    BallJoint joint;
    m.Attach(joint, 0, {0, 0, 0}, 1, {0.1, 0, 0});
    ASSERT_TRUE(m.Init({&joint}));
    AtomRigid& atom = m.AtomOf(1);
    atom.SetFrame({{0.01, -0.02, 0.03}, Matrix3::identity()});
    // ω × r = (0, 0, 10) × (0.1, 0, 0) = (0, 1, 0): the point moves at (0.5, 0.9, 0).
    atom.SetVelocities({0.5, -0.1, 0}, {0, 0, 10});
    EquilibriumSolver solver(*m.kernel, m.MovingAtoms());
    double position = -1, velocity = -1;
    ASSERT_TRUE(solver.MaxPositionError(position));
    ASSERT_TRUE(solver.MaxVelocityError(velocity));
    EXPECT_NEAR(position, 0.11, 1e-15);
    EXPECT_NEAR(velocity, 0.9, 1e-15);
}

struct BrokenJoint : BallJoint {
    bool ComputePositionErrors() override { return false; }
    bool ComputeVelocityErrors() override { return false; }
};

TEST(EquilibriumMatrices, AnObjectWithoutErrorsFailsTheMeasures)
{
    Mechanism m({{{0, 0, 0}, Matrix3::identity()}});
    BrokenJoint joint;
    m.Attach(joint, 0, {0, 0, 0}, 1, {0, 0, 0});
    ASSERT_TRUE(m.Init({&joint}));
    EquilibriumSolver solver(*m.kernel, m.MovingAtoms());
    double value = 0;
    EXPECT_FALSE(solver.MaxPositionError(value));
    EXPECT_FALSE(solver.MaxVelocityError(value));
}

// The multiplier systems are solved by Eigen's sparse LDLᵀ whatever kind the kernel was given.
TEST(EquilibriumMatrices, TheMultiplierSolvesUseEigensSparseFactorisation)
{
    Mechanism m({{{-std::sin(0.5), 0, -std::cos(0.5)}, Turn(1, 0.5)}});
    BallJoint joint;
    m.Attach(joint, 0, {0, 0, 0}, 1, {0, 0, 1});
    ASSERT_TRUE(m.Init({&joint}));
    m.kernel->solverKind = 0;
    EquilibriumSolver solver(*m.kernel, m.MovingAtoms());
    std::int32_t p = 0, v = 0;
    ASSERT_TRUE(solver.Solve(p, v));
    EXPECT_NE(dynamic_cast<GMGSolver_Eigen*>(m.kernel->AccelerationSolver()), nullptr);
    EXPECT_NE(dynamic_cast<GMGSolver_Eigen*>(m.kernel->PositionSolver()), nullptr);
}

}  // namespace
namespace {

double PivotSpringRoot(double k)
{
    // k(π/2 − θ) = m·g·L·sin θ by bisection on (0, π/2).
    double lo = 0, hi = std::numbers::pi / 2;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (k * (std::numbers::pi / 2 - mid) - g * std::sin(mid) > 0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// Both Newton matrices converge quadratically: from a force of order m·g they reach the goal within five
// steps, where a tangent in mixed coordinates (rotations in body axes against moments in global ones)
// needs more than a dozen on the turned body. The rest positions are the closed forms: a body hung at
// b comes to rest with its centre |b| below the pivot.
TEST(EquilibriumMatrices, BothTangentsConvergeInFewSteps)
{
    const double theta = PivotSpringRoot(10);
    const Vector3 b{0.1, 0.2, 1};
    struct Case {
        const char* name;
        CoordinateFrame start;
        Vector3 point;
        bool pivotSpring;
        double goal;
        Vector3 rest;
    };
    const Case cases[] = {
        {"turned body under gravity", {{0, 0, 0}, Turn(2, 0.7) * Turn(0, 0.9)}, b, false, 1e-8, {0, 0, -length(b)}},
        {"pivot spring",
         {{-std::sin(0.3), 0, -std::cos(0.3)}, Turn(1, 0.3)},
         {0, 0, 1},
         true,
         1e-6,
         {-std::sin(theta), 0, -std::cos(theta)}},
    };
    for (const Case& c : cases)
        for (bool fixedMultipliers : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(fixedMultipliers);
            Mechanism m({c.start});
            BallJoint joint;
            PivotSpring spring;
            m.Attach(joint, 0, {0, 0, 0}, 1, c.point);
            m.Attach(spring, 0, {0, 0, 0}, 1, c.point);
            std::vector<VDCBase*> objects{&joint};
            if (c.pivotSpring)
                objects.push_back(&spring);
            ASSERT_TRUE(m.Init(objects));
            EquilibriumSolver solver(*m.kernel, m.MovingAtoms());
            solver.fixedMultiplierStiffness = fixedMultipliers;
            solver.forceGoal = c.goal;
            std::int32_t p = 0, v = 0;
            ASSERT_TRUE(solver.Solve(p, v));
            EXPECT_GE(solver.newtonSteps, 1);
            EXPECT_LE(solver.newtonSteps, 5);
            const Vector3 x = m.AtomOf(1).position;
            EXPECT_LT(length(x - c.rest), 1e-8);
        }
}

}  // namespace

namespace {

// Held at node 0 (a point coincidence and locked rotation with the ground).
struct Weld : Joint {
    Weld() : Joint(6) {}
    bool ComputeJacobian() override
    {
        JacobianPointCoincidence(0, 0, 1);
        JacobianLockedRotation(3, 0, 1);
        return true;
    }
    bool ComputePositionErrors() override
    {
        PositionErrorPointCoincidence(0, 0, 1);
        PositionErrorLockedRotation(3, 0, 1);
        return true;
    }
    bool ComputeVelocityErrors() override
    {
        VelocityErrorPointCoincidence(0, 0, 1);
        VelocityErrorLockedRotation(3, 0, 1);
        return true;
    }
    bool ComputeAccelerationTerms() override
    {
        AccelerationTermPointCoincidence(0);
        AccelerationTermPointCoincidence(3);
        return true;
    }
};

struct ModalLoad : AtomFlexLoad {
    void Evaluate() override
    {
        modalForces = DoubleArray(1);
        modalForces[0] = 2;
    }
};

// A flexible body of 1 kg with one mode of modal stiffness 100 and two interface nodes: node 0 at the
// origin, where the mode does not move, and node 1 at (1, 0, 0), which the mode moves along the body's z.
struct FlexibleBody {
    FlexibleBody()
    {
        d.n = 1;
        d.mass = 1;
        d.J0[0] = 1, d.J0[1] = 2, d.J0[2] = 3;
        d.P0.assign(1, Vector3{});
        d.A.assign(1, Vector3{});
        d.B.assign(1, Vector3{});
        d.C.assign(1, Matrix3{});
        d.K.assign(1, Matrix3{});
        d.V.assign(1, Vector3{});
        d.W.assign(1, Matrix3{});
        d.modalStiffness = DoubleArray(1);
        d.modalStiffness[0] = 100;
        d.modalDampingCoefficients = DoubleArray(1);
        d.modalDampingCoefficients[0] = 0;
        groundAtom.ground = 1;
        ground.atom = &groundAtom;
        groundAtom.AddPart(&ground);
        for (int j = 0; j < 2; ++j) {
            nodes[j].partKind = Part::FlexNode;
            nodes[j].indexInAtom = j;
            nodes[j].Motion().frameInAtom.origin = {static_cast<double>(j), 0, 0};
            nodes[j].atom = &flex;
            flex.AddPart(&nodes[j]);
        }
        flex.modalData = &d;
        flex.nodeModeShapes = shapes.data();
    }
    // Block 0 of o on the ground at pa, block 1 on node b.
    void Attach(VDCBase& o, const Vector3& pa, int b)
    {
        o.Block(0).part = &ground;
        o.Block(0).frameInPart.origin = pa;
        ground.blocks.push_back(&o.Block(0));
        o.Block(1).part = &nodes[b];
        nodes[b].blocks.push_back(&o.Block(1));
    }
    bool Init(const std::vector<VDCBase*>& objects)
    {
        kernel.SetAtoms({&flex}, &groundAtom);
        kernel.SetParts({&nodes[0], &nodes[1]});
        kernel.SetGravity(&gravity);
        kernel.SetEquations(objects);
        return kernel.Init();
    }

    AtomFlexData d;
    std::vector<double> shapes{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};  // mode 0 at nodes 0 and 1
    Part ground;
    AtomRigid groundAtom;
    AtomFlex flex;
    Part nodes[2];
    CalcSettings settings;
    UniformGravity gravity;
    CKernel kernel{settings};
};

// Held at node 0 and loaded by a modal force of 2, with node 1 on a spring of 50 to the ground: the
// mode rests where 2 = (100 + 50)·q.
TEST(EquilibriumMatrices, AFlexibleBodyRestsWhereItsModalForcesBalance)
{
    for (bool fixedMultipliers : {false, true}) {
        SCOPED_TRACE(fixedMultipliers);
        FlexibleBody body;
        body.flex.SetInitialFrame({});
        ModalLoad load;
        body.flex.AddLoad(&load);
        Weld weld;
        Spring spring;
        spring.k = 50;
        body.Attach(weld, {0, 0, 0}, 0);
        body.Attach(spring, {1, 0, 0}, 1);
        ASSERT_TRUE(body.Init({&weld, &spring}));
        EquilibriumSolver solver(body.kernel, {&body.flex});
        solver.fixedMultiplierStiffness = fixedMultipliers;
        solver.forceGoal = 1e-8;
        std::int32_t p = 0, v = 0;
        ASSERT_TRUE(solver.Solve(p, v));
        EXPECT_EQ(solver.dof, 1);
        EXPECT_NEAR(body.flex.q[0], 2.0 / 150, 1e-9);
        EXPECT_NEAR(body.nodes[1].globalFrame().origin.z, 2.0 / 150, 1e-9);
        EXPECT_LE(solver.newtonSteps, 3);
    }
}

// A ball joint at node 1 of a turned flexible body: its Jacobian against the atom origin is the
// identity, and against the mode the node's motion R·(0, 0, 1).
TEST(EquilibriumMatrices, TheJacobianOfAFlexibleBodyHasItsModalColumn)
{
    FlexibleBody body;
    const Matrix3 R = Turn(2, 0.7) * Turn(0, 0.9);
    body.flex.SetInitialFrame({{0, 0, 0}, R});
    BallJoint joint;
    body.Attach(joint, R * Vector3{1, 0, 0}, 1);
    ASSERT_TRUE(body.Init({&joint}));
    EquilibriumSolver solver(body.kernel, {&body.flex});
    solver.BuildJacobianStructure();
    solver.FillJacobianBlocks();
    solver.ExpandJacobian();
    ASSERT_EQ(solver.jacobianT.rows(), 7);
    ASSERT_EQ(solver.jacobianT.cols(), 3);
    EXPECT_LT((solver.jacobianT.topRows(3) - Eigen::Matrix3d::Identity()).cwiseAbs().maxCoeff(), 1e-14);
    const Vector3 modal = R * Vector3{0, 0, 1};
    EXPECT_LT((solver.jacobianT.row(6) - Eigen::RowVector3d(modal.x, modal.y, modal.z)).cwiseAbs().maxCoeff(), 1e-14);
}

}  // namespace

namespace {

// The last Newton matrix of the pivot-spring pendulum, taken along the rotation about the pivot's y
// axis (coordinates u = (e_y × p, e_y)), is the closed-form tangent of the moment about the pivot,
// −(k + m·g·L·cos θ), for the tangent at fixed multipliers (the spring's own derivatives assembled, the
// geometric part differenced) as for the projected one (all differenced).
TEST(EquilibriumMatrices, TheNewtonMatrixIsTheClosedFormTangent)
{
    const double k = 10;
    const double theta = PivotSpringRoot(k);
    for (bool fixedMultipliers : {false, true}) {
        SCOPED_TRACE(fixedMultipliers);
        Mechanism m({{{-std::sin(0.3), 0, -std::cos(0.3)}, Turn(1, 0.3)}});
        BallJoint joint;
        PivotSpring spring;
        spring.k = k;
        m.Attach(joint, 0, {0, 0, 0}, 1, {0, 0, 1});
        m.Attach(spring, 0, {0, 0, 0}, 1, {0, 0, 1});
        ASSERT_TRUE(m.Init({&joint, &spring}));
        EquilibriumSolver solver(*m.kernel, m.MovingAtoms());
        solver.fixedMultiplierStiffness = fixedMultipliers;
        solver.forceGoal = 1e-6;
        std::int32_t p = 0, v = 0;
        ASSERT_TRUE(solver.Solve(p, v));
        ASSERT_EQ(solver.reducedStiffness.rows(), 3);
        const Vector3 x = m.AtomOf(1).position;
        Eigen::VectorXd u(6);
        u << x.z, 0, -x.x, 0, 1, 0;  // e_y × p, then e_y
        const Eigen::VectorXd a = solver.nullSpace.transpose() * u;
        ASSERT_NEAR(a.norm(), u.norm(), 1e-9);  // the rotation about the pivot is a free motion
        const double tangent = a.dot(solver.reducedStiffness * a);
        EXPECT_NEAR(tangent, -(k + g * std::cos(theta)), 1e-6 * (k + g));
    }
}

}  // namespace
