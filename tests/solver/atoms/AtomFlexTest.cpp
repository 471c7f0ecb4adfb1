// The flexible atom on synthetic modal data: node kinematics, state layout, forces, matrices and free motion
// against closed forms.
#include "solver/atoms/AtomFlex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "base/Rotation.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"
#include "solver/linalg/BlockSparseMatrix.h"
#include "solver/linalg/DenseMatrix.h"

namespace {

Matrix3 skew(const Vector3& c) { return Matrix3{{0, -c.z, c.y, c.z, 0, -c.x, -c.y, c.x, 0}}; }

// n modes with no coupling to the rigid motion unless given: mass m, inertia diag(1, 2, 3) about the origin
// at the centre of mass, modal stiffness k_i.
AtomFlexData Modes(unsigned n, double m, const std::vector<double>& k)
{
    AtomFlexData d;
    d.n = n;
    d.mass = m;
    d.J0[0] = 1.0, d.J0[1] = 2.0, d.J0[2] = 3.0;
    d.P0.assign(n, Vector3{});
    d.A.assign(n, Vector3{});
    d.B.assign(n, Vector3{});
    d.C.assign(n, Matrix3{});
    d.K.assign(n, Matrix3{});
    d.V.assign(static_cast<std::size_t>(n) * n, Vector3{});
    d.W.assign(static_cast<std::size_t>(n) * n, Matrix3{});
    d.modalStiffness = DoubleArray(n);
    d.modalDampingCoefficients = DoubleArray(n);
    for (unsigned i = 0; i < n; ++i) {
        d.modalStiffness[i] = i < k.size() ? k[i] : 1.0;
        d.modalDampingCoefficients[i] = 0.0;
    }
    return d;
}

// An atom over the data with the given interface nodes (undeformed origins in the atom) and their shapes:
// six values per mode and node, mode after mode.
struct Fixture {
    Fixture(const AtomFlexData& data, std::vector<Vector3> nodeOrigins = {}, std::vector<double> nodeShapes = {})
        : d(data), shapes(std::move(nodeShapes))
    {
        for (std::size_t j = 0; j < nodeOrigins.size(); ++j) {
            auto node = std::make_unique<Part>();
            node->partKind = Part::FlexNode;
            node->indexInAtom = static_cast<int>(j);
            node->Motion().frameInAtom.origin = nodeOrigins[j];
            node->atom = &atom;
            atom.AddPart(node.get());
            nodes.push_back(std::move(node));
        }
        atom.modalData = &d;
        atom.nodeModeShapes = shapes.empty() ? nullptr : shapes.data();
    }

    void Place(const CoordinateFrame& frame = {}) { atom.SetInitialFrame(frame); }

    // One evaluation of the free motion: the state derivative for the state s.
    void Derivative(const std::vector<double>& s, std::vector<double>& out)
    {
        ASSERT_TRUE(atom.SetState(s.data()));
        atom.UpdateMassProperties();
        atom.UpdateMassCentre();
        atom.GatherForces();
        atom.ComputeInertialForces();
        atom.ComputeGravityForces();
        atom.SumForcesAndSolve();
        ASSERT_TRUE(atom.CommitAccelerations(1e12));
        atom.GetStateDerivative(out.data());
    }

    // Classical Runge-Kutta from s over the given steps.
    void Integrate(std::vector<double>& s, double h, int steps)
    {
        const std::size_t size = s.size();
        std::vector<double> k1(size), k2(size), k3(size), k4(size), t(size);
        for (int step = 0; step < steps; ++step) {
            Derivative(s, k1);
            for (std::size_t i = 0; i < size; ++i)
                t[i] = s[i] + 0.5 * h * k1[i];
            Derivative(t, k2);
            for (std::size_t i = 0; i < size; ++i)
                t[i] = s[i] + 0.5 * h * k2[i];
            Derivative(t, k3);
            for (std::size_t i = 0; i < size; ++i)
                t[i] = s[i] + h * k3[i];
            Derivative(t, k4);
            for (std::size_t i = 0; i < size; ++i)
                s[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
        }
        ASSERT_TRUE(atom.SetState(s.data()));
    }

    AtomFlexData d;
    std::vector<double> shapes;
    AtomFlex atom;
    std::vector<std::unique_ptr<Part>> nodes;
};

std::vector<double> StateOf(const AtomFlex& atom)
{
    std::vector<double> s(static_cast<std::size_t>(atom.StateSize()));
    atom.GetState(s.data());
    return s;
}

TEST(AtomFlex, StateBlockHoldsModesAfterTheRigidPart)
{
    Fixture f(Modes(2, 1.0, {4.0, 9.0}));
    f.Place();
    f.atom.SetFrameAndModes({}, std::vector<double>{1.0, 2.0}.data());
    f.atom.SetVelocitiesAndModes({}, {}, std::vector<double>{3.0, 4.0}.data());
    EXPECT_EQ(f.atom.ModeCount(), 2);
    EXPECT_EQ(f.atom.StateSize(), 17);
    EXPECT_EQ(f.atom.VelocitySize(), 8);
    const std::vector<double> s = StateOf(f.atom);
    EXPECT_EQ((std::vector<double>(s.begin() + 13, s.end())), (std::vector<double>{1, 2, 3, 4}));
    // Σ K_ii q_i², with no factor one half.
    EXPECT_DOUBLE_EQ(f.atom.ModalStiffnessSum(), 40.0);
}

TEST(AtomFlex, FrozenAtomIsRigid)
{
    const std::vector<double> shapes(12 * 6, 0.1);
    Fixture f(Modes(12, 3.0, {}), {{1, 0, 0}}, shapes);
    f.atom.frozen = 1;
    f.Place();
    EXPECT_EQ(f.atom.ModeCount(), 0);
    EXPECT_EQ(f.atom.StateSize(), 13);

    VDCBodyBlock block;
    block.part = f.nodes[0].get();
    f.nodes[0]->blocks.push_back(&block);
    block.Motion().appliedWrench.force = {0, 0, 5};
    struct Load : AtomFlexLoad {
        void Evaluate() override { force = {1, 0, 0}; }
    } load;
    f.atom.AddLoad(&load);

    const Matrix3 R = [] {
        Matrix3 r;
        rotationVectorToMatrix({0.1, 0.2, 0.3}, r);
        return r;
    }();
    f.atom.SetFrameAndModes({{1, 2, 3}, R}, nullptr);
    f.atom.GatherForces();
    // The block's force (global) and the load's wrench (body axes) reach the atom as on a rigid body;
    // no modal force is gathered.
    const Vector3 expected = R.transposed() * Vector3{0, 0, 5} + Vector3{1, 0, 0};
    EXPECT_NEAR(f.atom.appliedWrench.force.x, expected.x, 1e-15);
    EXPECT_NEAR(f.atom.appliedWrench.force.y, expected.y, 1e-15);
    EXPECT_NEAR(f.atom.appliedWrench.force.z, expected.z, 1e-15);
    for (int i = 0; i < f.atom.appliedModalForces.count(); ++i)
        EXPECT_EQ(f.atom.appliedModalForces[i], 0.0) << i;
    // The node moves rigidly with the body.
    const Vector3 node = f.nodes[0]->globalFrame().origin;
    const Vector3 rigid = R * Vector3{1, 0, 0} + Vector3{1, 2, 3};
    EXPECT_NEAR(node.x, rigid.x, 1e-15);
    EXPECT_NEAR(node.y, rigid.y, 1e-15);
    EXPECT_NEAR(node.z, rigid.z, 1e-15);
    DenseMatrix m;
    f.atom.WrenchTransferMatrix(block, m);
    EXPECT_EQ(m.rows(), 6);
    EXPECT_EQ(m.cols(), 6);
    EXPECT_TRUE(m.hasKinds());
}

TEST(AtomFlex, NodeFramesFollowTheModes)
{
    // One mode that turns node 0 about z and moves it along y.
    const std::vector<double> shapes = {0, 1, 0, 0, 0, 1};
    Fixture f(Modes(1, 1.0, {1.0}), {{2, 0, 0}}, shapes);
    f.Place();
    const Part& node = *f.nodes[0];
    EXPECT_EQ(node.currentFrameInAtom().origin.x, 2.0);
    EXPECT_EQ(node.currentFrameInAtom().origin.y, 0.0);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(node.currentFrameInAtom().axes.m[k], Matrix3::identity().m[k]);

    const double quarter = std::numbers::pi / 2;
    f.atom.SetFrameAndModes({}, &quarter);
    EXPECT_NEAR(node.currentFrameInAtom().origin.y, quarter, 1e-15);
    const Vector3 x = node.currentFrameInAtom().axes * Vector3{1, 0, 0};
    EXPECT_NEAR(x.x, 0.0, 1e-15);
    EXPECT_NEAR(x.y, 1.0, 1e-15);

    // The change measure also sees an elastic rotation at a node: shape (0, 0.5, 0), Δq = 0.01.
    Fixture g(Modes(1, 1.0, {1.0}), {{0, 0, 0}}, {0, 0, 0, 0, 0.5, 0});
    g.Place();
    g.atom.SaveReference();
    const double moved = 0.01;
    g.atom.SetFrameAndModes({}, &moved);
    EXPECT_GE(g.atom.ChangeSinceReference(), 0.005);
}

TEST(AtomFlex, ForcesReachTheModes)
{
    // Node 0 at (1, 0, 0) with mode shape (0, 2, 0, 0, 0, 3); a block at the node pushes along y and turns
    // about z.
    Fixture f(Modes(1, 2.0, {5.0}), {{1, 0, 0}}, {0, 2, 0, 0, 0, 3});
    f.d.C[0] = skew({0, 0, 2});  // first moment of the mode
    f.Place();
    VDCBodyBlock block;
    block.part = f.nodes[0].get();
    f.nodes[0]->blocks.push_back(&block);
    f.atom.SetFrameAndModes({}, nullptr);
    block.Motion().appliedWrench.force = {0, 4, 0};
    block.Motion().appliedWrench.moment = {0, 0, 1};

    struct Load : AtomFlexLoad {
        void Evaluate() override
        {
            force = {1, 0, 0};
            modalForces = DoubleArray(1);
            modalForces[0] = 0.5;
        }
    } load;
    f.atom.AddLoad(&load);
    const double q = 0.1, qDot = 0.2;
    f.atom.SetFrameAndModes({}, &q);
    f.atom.SetVelocitiesAndModes({}, {}, &qDot);
    f.d.modalDampingCoefficients[0] = 3.0;
    f.atom.GatherForces();
    EXPECT_NEAR(f.atom.appliedModalForces[0], 2 * 4 + 3 * 1 + 0.5, 1e-12);
    EXPECT_NEAR(f.atom.appliedWrench.force.x, 1.0, 1e-15);
    EXPECT_NEAR(f.atom.stiffnessForces[0], 0.5, 1e-15);
    EXPECT_NEAR(f.atom.dampingForces[0], 0.6, 1e-15);

    // Modal gravity is s_i · g, not m s_i · g.
    f.atom.gravityAcceleration = {0, 0, -9.81};
    f.atom.ComputeGravityForces();
    EXPECT_NEAR(f.atom.modalGravityForces[0], -19.62, 1e-12);

    // A new initial frame empties the load list.
    f.Place();
    EXPECT_TRUE(f.atom.loads.empty());
}

TEST(AtomFlex, MassBlockIsTheMassOperatorInGlobalAxes)
{
    Fixture f(Modes(2, 3.0, {1.0, 2.0}));
    f.d.D0 = skew({0.3, -0.6, 0.9});
    f.d.P0 = {{0.1, 0.2, 0.3}, {-0.2, 0.1, 0.0}};
    f.d.A = {{0.0, 0.1, 0.0}, {0.05, 0.0, 0.1}};
    f.Place();
    Matrix3 R;
    rotationVectorToMatrix({0.4, -0.3, 0.8}, R);
    f.atom.SetFrameAndModes({{0, 0, 0}, R}, nullptr);

    BlockSparseMatrix matrix;
    matrix.AddBlockRow(8);
    matrix.AddBlockColumn(8);
    const int b = matrix.AddBlock(0, 0);
    matrix.FinishStructure();
    f.atom.WriteMassBlock(b, matrix);
    DoubleArray dense;
    matrix.ToDense(dense);

    const std::vector<double> x = {0.3, -1.0, 0.5, 0.2, 0.7, -0.4, 1.5, -0.5};
    std::vector<double> y(8);
    f.atom.MultiplyByMass(x.data(), y.data());
    for (int r = 0; r < 8; ++r) {
        double row = 0;
        for (int c = 0; c < 8; ++c)
            row += dense[r * 8 + c] * x[static_cast<std::size_t>(c)];
        EXPECT_NEAR(row, y[static_cast<std::size_t>(r)], 1e-12) << r;
    }
}

TEST(AtomFlex, UncoupledModeOscillatesAtItsOwnFrequencyWhileTheBodyTumbles)
{
    const double k = 4.0;
    Fixture f(Modes(1, 2.0, {k}));
    f.Place();
    const double q0 = 0.01, qd0 = 0.0;
    f.atom.SetFrameAndModes({}, &q0);
    f.atom.SetVelocitiesAndModes({0.1, 0, 0}, {0.3, 0.2, 0.1}, &qd0);
    ASSERT_TRUE(f.atom.PrepareRun(0.0));
    std::vector<double> s = StateOf(f.atom);

    auto angularMomentum = [&] {
        const Matrix3& R = f.atom.orientation;
        const Vector3 wb = R.transposed() * f.atom.angularVelocity;
        return R * Vector3{1.0 * wb.x, 2.0 * wb.y, 3.0 * wb.z};
    };
    const Vector3 h0 = angularMomentum();
    const double energy0 = f.atom.KineticEnergy();
    EXPECT_NEAR(energy0, 0.5 * 2.0 * 0.01 + 0.5 * (1.0 * 0.09 + 2.0 * 0.04 + 3.0 * 0.01),
                1e-15);  // rigid part only: the mode is at rest

    // One period of √k in steps of 1e-3.
    const double period = 2 * std::numbers::pi / std::sqrt(k);
    const int steps = 3000;
    f.Integrate(s, period / steps, steps);
    EXPECT_NEAR(f.atom.q[0], q0, 1e-6 * q0);
    const Vector3 h = angularMomentum();
    EXPECT_NEAR(h.x, h0.x, 1e-10);
    EXPECT_NEAR(h.y, h0.y, 1e-10);
    EXPECT_NEAR(h.z, h0.z, 1e-10);
    EXPECT_NEAR(f.atom.velocity.x, 0.1, 1e-12);
    // Kinetic energy: rigid part plus ½ q̇² of the mode; with the stiffness energy it stays constant.
    const double total0 = energy0 + 0.5 * k * q0 * q0;
    EXPECT_NEAR(f.atom.KineticEnergy() + 0.5 * f.atom.ModalStiffnessSum(), total0, 1e-10);
}

TEST(AtomFlex, ModeCoupledToTranslationKeepsTheMomentum)
{
    // The mode moves the centre of mass along x: P = (p, 0, 0) and the first moment grows by q·p. The body
    // recoils, m v + q̇ p = 0, and the mode oscillates at √(k / (1 − p²/m)).
    const double k = 4.0, m = 2.0, p = 0.5;
    Fixture f(Modes(1, m, {k}));
    f.d.P0 = {{p, 0, 0}};
    f.d.C = {skew({p, 0, 0})};
    f.d.updateMode = 1;
    f.d.inertiaDependsOnDeformation = true;
    f.Place();
    const double q0 = 0.01, qd0 = 0.0;
    f.atom.SetFrameAndModes({}, &q0);
    f.atom.SetVelocitiesAndModes({}, {}, &qd0);
    ASSERT_TRUE(f.atom.PrepareRun(0.0));
    std::vector<double> s = StateOf(f.atom);
    const double omega = std::sqrt(k / (1 - p * p / m));
    const double period = 2 * std::numbers::pi / omega;
    const int steps = 4000;
    for (int quarter = 0; quarter < 4; ++quarter) {
        f.Integrate(s, period / steps, steps / 4);
        EXPECT_NEAR(m * f.atom.velocity.x + f.atom.qDot[0] * p, 0.0, 1e-10);
        EXPECT_NEAR(f.atom.angularVelocity.z, 0.0, 1e-12);
    }
    EXPECT_NEAR(f.atom.q[0], q0, 1e-6 * q0);
}

TEST(AtomFlex, PrepareRunRefusesALightBody)
{
    Fixture f(Modes(1, 0.5, {1.0}));
    f.Place();
    EXPECT_FALSE(f.atom.PrepareRun(1.0));
    EXPECT_TRUE(f.atom.PrepareRun(0.1));
}

}  // namespace
