/*
 * Checks a flexible body's inertia record, and the factorisation built on it, against values
 * worked out by hand or with Eigen. Apart from the centre-of-mass test, each one takes the
 * two-mode data below, hands its address to a record and calls InitFromData before asking for
 * anything else. MassMatrix is first compared with a hand-written 6×6 matrix and then serves as
 * the reference for momentum, energy, the linear solve and the sparse block. The record goes on
 * reading the data object after construction, so tests change settings there between calls, and
 * the data has to outlive the record.
 */
#include "solver/atoms/FlexInertia.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/Rotation.h"
#include "solver/linalg/BlockSparseMatrix.h"

namespace {

// Row-major cross-product matrix: skew(c) * x equals c × x. The sign matters below, since the
// upper right block of the mass matrix is the negative of this matrix times the mass.
Matrix3 skew(const Vector3& c) { return Matrix3{{0, -c.z, c.y, c.z, 0, -c.x, -c.y, c.x, 0}}; }

// Two modes with every coupling non-zero; mass 4, centre of mass (0.25, -0.5, 0.125).
AtomFlexData twoModes()
{
    AtomFlexData d;
    d.n = 2;
    d.mass = 4.0;
    // The argument is already mass times centre: 4·(0.25, -0.5, 0.125) = (1, -2, 0.5).
    const Matrix3 mc = skew(Vector3{1.0, -2.0, 0.5});  // m·[c]×
    d.D0 = mc;
    // Order is xx, yy, zz, xy, xz, yz; the rigid test below pins it by placing -0.2 at xz and 0.3
    // at yz.
    const double J0[6] = {3.0, 4.0, 5.0, 0.1, -0.2, 0.3};
    std::copy(J0, J0 + 6, d.J0);
    d.P0 = {{0.1, 0.2, -0.1}, {-0.05, 0.1, 0.2}};
    d.A = {{0.01, 0.02, 0.03}, {0.0, -0.1, 0.05}};
    d.B = {{0.1, 0.0, 0.0}, {0.0, 0.2, 0.0}};
    d.C = {skew(Vector3{0.1, 0.0, 0.0}), skew(Vector3{0.0, 0.2, 0.1})};
    d.K = {Matrix3{{0.1, 0.2, 0.0, 0.0, 0.3, 0.1, 0.05, 0.0, 0.2}},
           Matrix3{{0.2, 0.0, 0.1, 0.1, 0.1, 0.0, 0.0, 0.2, 0.3}}};
    // One entry per pair of modes, indexed i + n·j for result mode i and amplitude j. Mode 0
    // therefore combines entries 0 and 2, not 0 and 1, as the expected values further down show.
    d.V = {{0.1, 0, 0}, {0, 0.1, 0}, {0, 0, 0.1}, {0.1, 0.1, 0}};
    d.W = {Matrix3::identity(), Matrix3{}, Matrix3{}, Matrix3::identity()};
    d.updateMode = 1;
    return d;
}

// Builds the velocity vector in the row order of MassMatrix: linear, angular, then modal rates. An
// empty qd gives the six-entry rigid vector.
Eigen::VectorXd stack(const Vector3& v, const Vector3& w, const std::vector<double>& qd)
{
    Eigen::VectorXd x(6 + static_cast<Eigen::Index>(qd.size()));
    x << v.x, v.y, v.z, w.x, w.y, w.z;
    for (std::size_t i = 0; i < qd.size(); ++i)
        x[6 + static_cast<Eigen::Index>(i)] = qd[i];
    return x;
}

TEST(FlexInertia, WithoutModesTheMassMatrixIsTheRigidOne)
{
    AtomFlexData d = twoModes();
    // Only the count is cleared; the modal arrays stay filled, so this also shows that the size
    // follows n and not the array lengths.
    d.n = 0;
    FlexInertia fi(&d);
    fi.InitFromData();
    const Eigen::MatrixXd M = fi.MassMatrix(0);
    ASSERT_EQ(M.rows(), 6);
    Eigen::MatrixXd expected(6, 6);
    // m·I, -m[c]×; symmetric J.
    expected << 4, 0, 0, 0, 0.5, 2.0,   //
        0, 4, 0, -0.5, 0, 1.0,          //
        0, 0, 4, -2.0, -1.0, 0,         //
        0, -0.5, -2.0, 3.0, 0.1, -0.2,  //
        0.5, 0, -1.0, 0.1, 4.0, 0.3,    //
        2.0, 1.0, 0, -0.2, 0.3, 5.0;
    // Exact comparison is possible because the entries are plain copies or negations of the input,
    // with no rounding.
    EXPECT_EQ((M - expected).cwiseAbs().maxCoeff(), 0.0);
    double qv[6];
    // With no modes the rate pointer may be null. The force is ω × (S·ω), where S = -m[c]×, which
    // is m·ω × (ω × c) and points from the centre of mass towards the rotation axis.
    fi.QuadraticVelocityWrench(false, Vector3{0.3, -0.2, 0.7}, nullptr, qv);
    const Vector3 w{0.3, -0.2, 0.7};
    const Vector3 f = cross(w, fi.S * w);
    EXPECT_DOUBLE_EQ(qv[0], f.x);
    EXPECT_DOUBLE_EQ(qv[2], f.z);
    const Vector3 v{1, 2, 3};
    const double T = fi.KineticEnergy(v, w, 0, nullptr);
    const Eigen::VectorXd x = stack(v, w, {});
    EXPECT_NEAR(T, 0.5 * x.dot(expected * x), 1e-12);
}

TEST(FlexInertia, CentreOfMassAtTheReferencePointDecouplesTranslationAndRotation)
{
    AtomFlexData d = twoModes();
    // A zero first moment must empty both coupling blocks even with two modes present, because the
    // modal couplings belong in rows and columns 6 and 7.
    d.D0 = Matrix3{};
    FlexInertia fi(&d);
    fi.InitFromData();
    const Eigen::MatrixXd M = fi.MassMatrix(2);
    EXPECT_EQ(M.block(0, 3, 3, 3).cwiseAbs().maxCoeff(), 0.0);
    EXPECT_EQ(M.block(3, 0, 3, 3).cwiseAbs().maxCoeff(), 0.0);
}

TEST(FlexInertia, CentreOfMassIsReturnedExactly)
{
    // The masses differ in how they round. Scaling by 4 only shifts the exponent, so that case
    // must return c bit for bit, while 3 and 0.7 get tolerances sized to each component.
    for (const double m : {4.0, 3.0, 0.7}) {
        const Vector3 c{0.1, -0.37, 2.5};
        AtomFlexData d;
        d.mass = m;
        FlexInertia fi(&d);
        // S is written directly, without InitFromData, so that CentreOfMass is tested on its own
        // as the inverse of S = -m[c]×.
        fi.S = skew(c);
        for (double& e : fi.S.m)
            e *= -m;
        const Vector3 got = fi.CentreOfMass();
        EXPECT_NEAR(got.x, c.x, 1e-16 * m);
        EXPECT_NEAR(got.y, c.y, 4e-16 * m);
        EXPECT_NEAR(got.z, c.z, 4e-15 * m);
        if (m == 4.0) {
            EXPECT_EQ(got, c);
        }
    }
}

TEST(FlexInertia, RotationByTheIdentityChangesNothing)
{
    const AtomFlexData d = twoModes();
    FlexInertia fi(&d);
    fi.InitFromData();
    FlexInertia out;
    // The target starts without a data pointer, so Rotated has to supply whatever MassMatrix reads
    // from it.
    fi.Rotated(Matrix3::identity(), out);
    EXPECT_EQ((out.MassMatrix(2) - fi.MassMatrix(2)).cwiseAbs().maxCoeff(), 0.0);
}

// The same motion seen in rotated axes has the same kinetic energy, modal couplings included.
TEST(FlexInertia, RotatedRecordKeepsTheKineticEnergyAndMomentumOfTheSameMotion)
{
    const AtomFlexData d = twoModes();
    FlexInertia fi(&d);
    fi.InitFromData();
    Matrix3 R;
    rotationVectorToMatrix(Vector3{0.3, -0.8, 0.5}, R);
    FlexInertia g;
    // R turns components from the old axes into the new ones, hence R * v and R * w below. Modal
    // rates are scalars and are passed unchanged, and the modal momenta must come out unchanged
    // too.
    fi.Rotated(R, g);
    const Vector3 v{0.4, -1.0, 0.3}, w{0.2, 0.5, -0.7};
    const double qd[2] = {0.9, -0.6};
    EXPECT_NEAR(g.KineticEnergy(R * v, R * w, 2, qd), fi.KineticEnergy(v, w, 2, qd), 1e-12);
    double local[6], global[6], modalL[2], modalG[2];
    const double vwL[6] = {v.x, v.y, v.z, w.x, w.y, w.z};
    const Vector3 Rv = R * v, Rw = R * w;
    const double vwG[6] = {Rv.x, Rv.y, Rv.z, Rw.x, Rw.y, Rw.z};
    fi.Momentum(false, vwL, qd, local, modalL);
    g.Momentum(false, vwG, qd, global, modalG);
    const Vector3 lin = R * Vector3{local[0], local[1], local[2]};
    EXPECT_NEAR(global[0], lin.x, 1e-12);
    EXPECT_NEAR(global[1], lin.y, 1e-12);
    EXPECT_NEAR(global[2], lin.z, 1e-12);
    EXPECT_NEAR(modalG[0], modalL[0], 1e-12);
    EXPECT_NEAR(modalG[1], modalL[1], 1e-12);
}

TEST(FlexInertia, MomentumAndEnergyAreTheMassMatrixForms)
{
    const AtomFlexData d = twoModes();
    FlexInertia fi(&d);
    fi.InitFromData();
    const Vector3 v{0.4, -1.0, 0.3}, w{0.2, 0.5, -0.7};
    const std::vector<double> qd{0.9, -0.6};
    // One matrix product gives every expected value: entries 0 to 5 are the linear and angular
    // momentum, 6 and 7 the modal momenta, and half of x·p is the energy.
    const Eigen::VectorXd x = stack(v, w, qd);
    const Eigen::MatrixXd M = fi.MassMatrix(2);
    const Eigen::VectorXd p = M * x;
    double out6[6], modal[2];
    const double vw[6] = {v.x, v.y, v.z, w.x, w.y, w.z};
    fi.Momentum(false, vw, qd.data(), out6, modal);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(out6[k], p[k], 1e-13);
    EXPECT_NEAR(modal[0], p[6], 1e-13);
    EXPECT_NEAR(modal[1], p[7], 1e-13);
    // Rigid part plus modal part.
    EXPECT_NEAR(fi.KineticEnergy(v, w, 2, qd.data()), 0.5 * x.dot(p), 1e-13);
    double proj[2];
    // ProjectModal dots each mode's vector with v; for mode 1 that is -0.05·0.4 + 0.1·(-1) +
    // 0.2·0.3 = -0.06.
    fi.ProjectModal(v, proj);
    EXPECT_DOUBLE_EQ(proj[1], dot(d.P0[1], v));
}

TEST(FlexInertia, FirstAndSecondOrderUpdateFromTheModes)
{
    AtomFlexData d = twoModes();
    FlexInertia fi(&d);
    fi.InitFromData();
    const double q[2] = {0.5, -2.0};
    ASSERT_TRUE(fi.UpdateFromModes(q));
    // S = -D0 - q0·C0 - q1·C1, by hand: D0 = [(1,-2,0.5)]×, C0 = [(0.1,0,0)]×, C1 = [(0,0.2,0.1)]×.
    // The vector of -S is (1,-2,0.5) + 0.5·(0.1,0,0) - 2·(0,0.2,0.1) = (1.05, -2.4, 0.3).
    const Matrix3 expectS = skew(Vector3{-1.05, 2.4, -0.3});
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(fi.S.m[k], expectS.m[k], 1e-15);
    // xx: 3 - 2·0.5·0.1 - 2·(-2)·0.2 = 3.7; xy: 0.1 - 0.5·(0.2 + 0) + 2·(0 + 0.1) = 0.2.
    EXPECT_NEAR(fi.J[0], 3.7, 1e-15);
    EXPECT_NEAR(fi.J[3], 0.2, 1e-15);
    // Q_0 = A_0 + B_0 + q0·V_0 + q1·V_2 = (0.11, 0.02, 0.03) + (0.05, 0, 0) + (0, 0, -0.2).
    EXPECT_NEAR(fi.Q[0].x, 0.16, 1e-15);
    EXPECT_NEAR(fi.Q[0].z, -0.17, 1e-15);
    EXPECT_EQ(fi.P[0], d.P0[0]);

    // The record sees the new mode through its pointer. The second update must start again from
    // the undeformed values: q is a total amplitude, not an increment, otherwise the first-order
    // change of 0.7 in xx would be counted twice.
    d.updateMode = 2;
    ASSERT_TRUE(fi.UpdateFromModes(q));
    // W_0 and W_3 are identities: xx -= q0² + q1² = 4.25.
    EXPECT_NEAR(fi.J[0], 3.7 - 4.25, 1e-14);
    EXPECT_NEAR(fi.J[3], 0.2, 1e-15);

    // Mode 0 still reports success but leaves the record as the last update left it, so equality
    // is exact.
    d.updateMode = 0;
    FlexInertia kept = fi;
    ASSERT_TRUE(fi.UpdateFromModes(q));
    EXPECT_EQ(fi.J[0], kept.J[0]);
}

TEST(FlexInertia, QuadraticVelocityTermsOfTheModes)
{
    AtomFlexData d = twoModes();
    FlexInertia fi(&d);
    fi.InitFromData();
    const Vector3 w{0.2, 0.5, -0.7};
    const double qd[2] = {0.9, -0.6};
    double out[2];
    fi.QuadraticVelocityModal(w, qd, out);
    // out_0 = 2·0.9·(V_0·ω) + 2·(-0.6)·(V_2·ω) + ωᵀK_0ω.
    const double expect0 = 2 * 0.9 * 0.1 * 0.2 + 2 * -0.6 * 0.1 * -0.7 + dot(w, d.K[0] * w);
    EXPECT_NEAR(out[0], expect0, 1e-15);
    d.withoutKTerms = true;
    fi.QuadraticVelocityModal(w, qd, out);
    EXPECT_NEAR(out[0], expect0 - dot(w, d.K[0] * w), 1e-15);

    double wrench[6], frozen[6];
    // The first argument true means frozen modes: the rates are ignored and only the rigid part
    // remains. Subtracting the two results isolates what the modal rates add, here -0.042 for the
    // x force, from 2ω × (0.12, 0.12, -0.21).
    fi.QuadraticVelocityWrench(true, w, qd, frozen);
    fi.QuadraticVelocityWrench(false, w, qd, wrench);
    const Vector3 sp = 0.9 * d.P0[0] + -0.6 * d.P0[1];
    const Vector3 extra = 2.0 * cross(w, sp);
    EXPECT_NEAR(wrench[0] - frozen[0], extra.x, 1e-15);
    // Without the K terms the moment keeps the gyroscopic part of the nodes' rotary inertia, ω × Σ q̇ B.
    const Vector3 sb = 0.9 * d.B[0] + -0.6 * d.B[1];
    EXPECT_NEAR(wrench[3] - frozen[3], cross(w, sb).x, 1e-15);
    EXPECT_NEAR(wrench[4] - frozen[4], cross(w, sb).y, 1e-15);
    EXPECT_NEAR(wrench[5] - frozen[5], cross(w, sb).z, 1e-15);
}

TEST(FlexMassFactor, SolvesTheMassMatrix)
{
    const AtomFlexData d = twoModes();
    FlexInertia fi(&d);
    fi.InitFromData();
    FlexMassFactor f(fi);
    // Resize sets the number of modes and must come before Build, which must succeed before any
    // solve.
    f.Resize(2);
    ASSERT_TRUE(f.Build());
    const double wrench[6] = {1, -2, 3, 0.5, 0.1, -0.4};
    const double modal[2] = {0.3, -0.9};
    double acc[6], macc[2];
    f.SolveAccelerations(false, wrench, modal, acc, macc);
    Eigen::VectorXd a(8);
    a << acc[0], acc[1], acc[2], acc[3], acc[4], acc[5], macc[0], macc[1];
    const Eigen::VectorXd r = fi.MassMatrix(2) * a;
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(r[k], wrench[k], 1e-12);
    EXPECT_NEAR(r[7], modal[1], 1e-12);

    // Frozen: the rigid 6×6 system.
    f.Resize(0);
    ASSERT_TRUE(f.Build());
    f.SolveAccelerations(true, wrench, nullptr, acc, nullptr);
    Eigen::VectorXd a6(6);
    a6 << acc[0], acc[1], acc[2], acc[3], acc[4], acc[5];
    const Eigen::VectorXd r6 = fi.MassMatrix(0) * a6;
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(r6[k], wrench[k], 1e-12);
}

TEST(FlexInertia, WritesItsMassBlockRowMajor)
{
    const AtomFlexData d = twoModes();
    FlexInertia fi(&d);
    fi.InitFromData();
    BlockSparseMatrix bsm;
    bsm.AddBlockRow(8);
    bsm.AddBlockColumn(8);
    const int b = bsm.AddBlock(0, 0);
    // The structure must be finished before values are written; the index from AddBlock then names
    // the block to fill.
    bsm.FinishStructure();
    fi.WriteMassBlock(b, 2, bsm);
    DoubleArray dense;
    bsm.ToDense(dense);
    const Eigen::MatrixXd M = fi.MassMatrix(2);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(dense[r * 8 + c], M(r, c));
}

}  // namespace
