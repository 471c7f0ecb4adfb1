// The modes of bodies linearised about a motion: a symmetric rotor spinning on a ball joint at its centre,
// held against tilting by a rotary spring, whirls forward and backward at frequencies that its spin splits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "solver/frequency/FrequencyModel.h"
#include "solver/frequency/GeometricStiffness.h"
#include "base/SymMatrix3.h"
#include "base/Rotation.h"
#include "tests/solver/core/EquilibriumMechanisms.h"
#include "tests/solver/frequency/OneAtomModel.h"

namespace {

using equilibrium_test::BallJoint;
using equilibrium_test::ForceElement;

// A rigid body with the given mass and principal moments about its centre, its axes those of the atom.
struct Rotor : Part {
    double mass = 1, transverse = 0.1, polar = 0.2;
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = mass;
        out.Ixx = out.Iyy = transverse;
        out.Izz = polar;
    }
};

// A moment −k·(e_z × a) on B, a its z axis: a rotary spring against the tilt of B's axis out of the ground's z,
// none against its spin.
struct TiltSpring : ForceElement {
    double k = 100;
    bool ComputeForces() override
    {
        const Matrix3& r = Block(1).globalFrame().axes;
        const Vector3 a{r.element(0, 2), r.element(1, 2), r.element(2, 2)};
        const Vector3 m = -k * cross(Vector3{0, 0, 1}, a);
        Block(1).Motion().appliedWrench = {{}, m};
        Block(0).Motion().appliedWrench = {{}, -1.0 * m};
        return true;
    }
};

// A moment −c·(ω_B − ω_A)·e_x·e_x: a rotary damper against B's turning about the ground's x axis.
struct TransverseDamper : ForceElement {
    double c = 1;
    TransverseDamper() { velocityDependent = true; }
    bool ComputeForces() override
    {
        const double rate = Block(1).angularVelocity().x - Block(0).angularVelocity().x;
        const Vector3 m{-c * rate, 0, 0};
        Block(1).Motion().appliedWrench = {{}, m};
        Block(0).Motion().appliedWrench = {{}, -1.0 * m};
        return true;
    }
};

// A constant moment −T·e_z on B, about the ground's z: a brake on the spin (an accelerating drive for T < 0).
struct Brake : ForceElement {
    double torque = 2;
    bool ComputeForces() override
    {
        const Vector3 m{0, 0, -torque};
        Block(1).Motion().appliedWrench = {{}, m};
        Block(0).Motion().appliedWrench = {{}, -1.0 * m};
        return true;
    }
};

struct SpinningRotor {
    CalcSettings settings;
    Part groundBody;
    Rotor body;
    AtomRigid groundAtom, atom;
    equilibrium_test::UniformGravity gravity;
    std::unique_ptr<CKernel> kernel;
    BallJoint ball;
    TiltSpring spring;
    std::unique_ptr<FrequencyModel> model;

    TransverseDamper damper;
    BallJoint apart;
    Brake brake;

    // held: on the ball joint; damped: with the transverse damper to the ground; split: also on a second ball joint
    // whose ground point is 0.5 m along x from the first; braked: with the brake on its spin.
    explicit SpinningRotor(double spin, bool held = true, bool damped = false, bool split = false, bool braked = false)
    {
        groundAtom.ground = 1;
        groundBody.atom = &groundAtom;
        groundAtom.AddPart(&groundBody);
        body.atom = &atom;
        atom.AddPart(&body);
        body.Motion().globalFrame = {{0, 0, 0}, Matrix3::identity()};
        body.Motion().angularVelocity = {0, 0, spin};
        std::vector<VDCBase*> objects;
        if (held)
            objects.push_back(&ball);
        objects.push_back(&spring);
        if (damped)
            objects.push_back(&damper);
        if (split)
            objects.push_back(&apart);
        if (braked)
            objects.push_back(&brake);
        for (VDCBase* o : objects)
            for (int k = 0; k < 2; ++k) {
                Part& p = k == 0 ? groundBody : static_cast<Part&>(body);
                o->Block(k).part = &p;
                o->Block(k).frameInPart.origin = {};
                p.blocks.push_back(&o->Block(k));
            }
        apart.Block(0).frameInPart.origin = {0.5, 0, 0};
        for (VDCBase* o : objects)
            o->UpdateAttachmentPoints();
        frequency_test::BuildOneAtomModel(settings, atom, groundAtom, body, gravity, objects, kernel, model);
    }
};

// It·θ̈x + Ip·Ω·θ̇y + k·θx = 0 and It·θ̈y − Ip·Ω·θ̇x + k·θy = 0 for the tilts θ of the rotor's axis (It = 0.1 and
// Ip = 0.2 kg·m², k = 100 N·m/rad): with θ ∝ e^(iωt) the whirls stand on It·ω² ∓ Ip·Ω·ω − k = 0, forward at
// (Ip·Ω + √((Ip·Ω)² + 4·It·k)) / (2·It) and backward at (−Ip·Ω + √(…)) / (2·It), both √(k/It) without spin. The
// forward whirl turns the axis with the spin: θy = −i·θx·(It·ω² − k)/(Ip·Ω·ω), of the same size as θx; the backward
// one against it. Nothing damps them. The spin itself is free. The undamped problem has no velocity terms and
// keeps √(k/It) twice.
TEST(SpinningRotor, WhirlsForwardAndBackwardAtFrequenciesItsSpinSplits)
{
    const double It = 0.1, Ip = 0.2, k = 100;
    for (const double spin : {0.0, 50.0, 200.0, -50.0}) {
        SCOPED_TRACE(spin);
        const double root = std::sqrt(Ip * Ip * spin * spin + 4 * It * k);
        const double backward = (root - Ip * std::fabs(spin)) / (2 * It),
                     forward = (root + Ip * std::fabs(spin)) / (2 * It);
        SpinningRotor r(spin);
        ASSERT_TRUE(r.model);
        ASSERT_TRUE(r.model->NaturalModesDamped());
        std::vector<double> omega, f, fn, zeta;
        std::vector<ModeShapeRecord> re, im;
        ASSERT_TRUE(r.model->ExtractResults(omega, f, fn, zeta, re, im));
        ASSERT_EQ(omega.size(), 2u);
        ASSERT_EQ(re.size(), 2u);
        const std::size_t low = omega[0] < omega[1] ? 0 : 1, high = 1 - low;
        EXPECT_NEAR(omega[low], backward, 1e-7 * forward);
        EXPECT_NEAR(omega[high], forward, 1e-7 * forward);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(zeta[i], 0, 1e-9) << i;
            if (spin == 0)
                continue;
            const std::complex<double> x(re[i].rotation[0], im[i].rotation[0]), y(re[i].rotation[1], im[i].rotation[1]);
            ASSERT_GT(std::abs(x), 1e-6) << i;
            const std::complex<double> expected(0, -(It * omega[i] * omega[i] - k) / (Ip * spin * omega[i]));
            EXPECT_NEAR(std::abs(y / x - expected), 0, 1e-6) << i;
            EXPECT_NEAR(std::abs(y / x), 1, 1e-6) << i;
            EXPECT_NEAR(std::abs(std::complex<double>(re[i].rotation[2], im[i].rotation[2])), 0, 1e-9) << i;
        }
        SpinningRotor u(spin);
        ASSERT_TRUE(u.model->NaturalModesUndamped());
        ASSERT_TRUE(u.model->ExtractResults(omega, f, fn, zeta, re, im));
        ASSERT_EQ(omega.size(), 2u);
        for (double w : omega)
            EXPECT_NEAR(w, std::sqrt(k / It), 1e-7 * std::sqrt(k / It));
    }
}

// A spinning body without springs (torque-free, its centre held): its axis nutates at Ip·Ω/It and does not precess,
// the backward whirl of the sprung rotor having gone to frequency 0. No slow mode comes out of the rounding, however
// fast the spin.
TEST(SpinningRotor, WithoutSpringsItNutatesAtItsSpinTimesTheRatioOfItsInertias)
{
    for (const double spin : {50.0, 5000.0, 50000.0}) {
        SCOPED_TRACE(spin);
        SpinningRotor r(spin);
        ASSERT_TRUE(r.model);
        r.spring.k = 0;
        ASSERT_TRUE(r.model->NaturalModesDamped());
        std::vector<double> omega, f, fn, zeta;
        std::vector<ModeShapeRecord> re, im;
        ASSERT_TRUE(r.model->ExtractResults(omega, f, fn, zeta, re, im));
        ASSERT_EQ(omega.size(), 1u);
        EXPECT_NEAR(omega[0], 0.2 * spin / 0.1, 1e-9 * spin);
    }
}

// A rotor spinning at Ω about z with a rotary damper c to the ground about x, no spring. With θ its turn, the axis
// tilts by (θy, −θx) and the damper resists ωx = θ̇x + Ω·θy, the spin's part along x included:
// It·θ̈x + Ip·Ω·θ̇y + c·(θ̇x + Ω·θy) = 0 and It·θ̈y − Ip·Ω·θ̇x = 0, so that, but for λ = 0,
// It²·λ³ + c·It·λ² + (Ip·Ω)²·λ + c·Ip·Ω² = 0. With It = 0.1, Ip = 0.2, c = 1, Ω = 50 its roots are
// −2.4937343752946797 ± 99.8437852141919i (the nutation, decaying) and −5.012531249410641 (the precession, decaying
// without oscillating). The same whether the centre is held by a ball joint or the rotor is free (its centre keeps
// still, the damper makes no force); the free rotor has no constraints.
TEST(SpinningRotor, DampedNutationIsTheSameFreeAndOnABallJoint)
{
    const double c = 1, spin = 50;
    const double damped = 99.8437852141919, decay = 2.4937343752946797;
    const double natural = std::hypot(damped, decay);
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "on a ball joint" : "free");
        SpinningRotor r(spin, held, true);
        ASSERT_TRUE(r.model);
        r.spring.k = 0;
        r.damper.c = c;
        ASSERT_TRUE(r.model->NaturalModesDamped());
        std::vector<double> omega, f, fn, zeta;
        std::vector<ModeShapeRecord> re, im;
        ASSERT_TRUE(r.model->ExtractResults(omega, f, fn, zeta, re, im));
        ASSERT_EQ(omega.size(), 1u);
        EXPECT_NEAR(omega[0], damped, 1e-7 * natural);
        EXPECT_NEAR(fn[0], natural / (2 * std::numbers::pi), 1e-7 * natural);
        EXPECT_NEAR(zeta[0], decay / natural, 1e-7);
    }
}

// The sprung rotor spinning at Ω = 50 rad/s about z and braked by a moment T about the ground's z, so that its spin
// slows at Ω' = −T/Ip. About that state the tilts take It·θ̈x + Ip·Ω·θ̇y + Ip·Ω'·θy + k·θx = 0 and
// It·θ̈y − Ip·Ω·θ̇x − Ip·Ω'·θx + k·θy = 0 (the brake has no part across the axis, the slowing spin's momentum turns with
// the axis): a circulatory stiffness Ip·Ω' that damps one whirl and drives the other. The eigenvalues of
// [0 I; −M⁻¹K −M⁻¹G] (numpy.linalg.eig) with T = 2 N·m: the backward whirl at 1.4580246886413464 Hz with the ratio
// −0.018447840972861826 (growing), the forward one at 17.37351899783088 Hz with 0.0015484458509664302; a drive of the
// same size (T = −2 N·m) swaps the signs. The same on the ball joint and free (its centre falling under its weight).
TEST(SpinningRotor, ASlowingSpinDrivesItsBackwardWhirlAndDampsItsForwardOne)
{
    const double backward = 1.4580246886413464, forward = 17.37351899783088;
    const double zetaBackward = -0.018447840972861826, zetaForward = 0.0015484458509664302;
    for (const double torque : {2.0, -2.0})
        for (const bool held : {true, false}) {
            SCOPED_TRACE(testing::Message() << "T = " << torque << (held ? ", on a ball joint" : ", free"));
            SpinningRotor r(50, held, false, false, true);
            ASSERT_TRUE(r.model);
            r.brake.torque = torque;
            ASSERT_TRUE(r.model->NaturalModesDamped());
            std::vector<double> omega, f, fn, zeta;
            std::vector<ModeShapeRecord> re, im;
            ASSERT_TRUE(r.model->ExtractResults(omega, f, fn, zeta, re, im));
            ASSERT_EQ(f.size(), 2u);
            const std::size_t low = f[0] < f[1] ? 0 : 1, high = 1 - low;
            const double sign = torque > 0 ? 1 : -1;
            EXPECT_NEAR(f[low], backward, 1e-7 * forward);
            EXPECT_NEAR(f[high], forward, 1e-7 * forward);
            EXPECT_NEAR(zeta[low], sign * zetaBackward, 1e-8);
            EXPECT_NEAR(zeta[high], sign * zetaForward, 1e-8);
        }
}

// The same rotor held by two ball joints at its centre whose ground points are apart: no pose meets both, the
// accelerations of its motion cannot be solved, and the linear model in motion cannot be made. That is a failure,
// not the modes of the rotor at rest.
TEST(SpinningRotor, AFailedSolveOfItsMotionFailsTheModes)
{
    SpinningRotor r(50, true, false, true);
    ASSERT_TRUE(r.model);
    EXPECT_FALSE(r.model->NaturalModesDamped());
    SpinningRotor u(50, true, false, true);
    ASSERT_TRUE(u.model);
    EXPECT_FALSE(u.model->NaturalModesUndamped());
}

// The damping and stiffness of a body whose centre is off its atom's origin, with a full inertia, turning about a
// skew axis: those of the derivatives of its inertial wrench, by central differences of the wrench as the atom
// computes it (the rates: Q is quadratic in ω, exact; the turns: to the step's square).
TEST(SpinningRotor, InertialTermsAreTheDerivativesOfTheInertialWrench)
{
    AtomRigid atom;
    SymMatrix3 j;
    j.xx = 2;
    j.yy = 3;
    j.zz = 4;
    j.xy = 0.3;
    j.xz = -0.2;
    j.yz = 0.5;
    atom.inertia.SetKind(SpatialInertia::General);
    atom.inertia.SetGeneral(2.0, {0.3, -0.4, 0.7}, j);
    Matrix3 r0;
    rotationVectorToMatrix({0.4, -0.9, 0.3}, r0);
    atom.orientation = r0;
    atom.angularVelocity = {1.3, -0.7, 2.1};
    atom.velocityIndex = 0;
    BlockSparseMatrix mb;
    mb.AddBlockRow(6);
    mb.AddBlockColumn(6);
    const int b = mb.AddBlock(0, 0);
    mb.FinishStructure();
    atom.WriteMassBlock(b, mb);
    DoubleArray vals;
    mb.ToDense(vals);
    Eigen::MatrixXd mass(6, 6);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            mass(r, c) = vals[6 * r + c];
    const std::vector<InertialTerm> terms = InertialTerms({&atom}, [&](const Atom&) { return mass; });
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(terms[0].index, 0);
    auto Q = [&](const Matrix3& r, const Vector3& w) {
        Vector3 f, m;
        atom.inertia.GyroscopicWrench(r.transposed() * w, f, m);
        const Vector3 fg = r * f, mg = r * m;
        Eigen::Matrix<double, 6, 1> out;
        out << fg.x, fg.y, fg.z, mg.x, mg.y, mg.z;
        return out;
    };
    const Vector3 w0 = atom.angularVelocity;
    Eigen::Matrix<double, 6, 3> nr, nt;
    const double e = 1e-5;
    for (std::uint8_t c = 0; c < 3; ++c) {
        Vector3 dw;
        dw.element(c) = e;
        nr.col(c) = (Q(r0, w0 + dw) - Q(r0, w0 - dw)) / (2 * e);
        Matrix3 p, m;
        rotationVectorToMatrix(dw, p);
        rotationVectorToMatrix(-1.0 * dw, m);
        nt.col(c) = (Q(p * r0, w0) - Q(m * r0, w0)) / (2 * e);
    }
    Eigen::Matrix3d W;
    W << 0, -w0.z, w0.y, w0.z, 0, -w0.x, -w0.y, w0.x, 0;
    const Eigen::Matrix<double, 6, 3> cExpected = -mass.rightCols<3>() * W - nr;
    const Eigen::Matrix<double, 6, 3> kExpected = nr * W - nt;
    ASSERT_GT(cExpected.cwiseAbs().maxCoeff(), 1);
    ASSERT_GT(kExpected.cwiseAbs().maxCoeff(), 1);
    EXPECT_LT((terms[0].damping - cExpected).cwiseAbs().maxCoeff(), 1e-8);
    EXPECT_LT((terms[0].stiffness - kExpected).cwiseAbs().maxCoeff(), 1e-8);
    EXPECT_LT((terms[0].byRate - nr).cwiseAbs().maxCoeff(), 1e-8);
}
}  // namespace
