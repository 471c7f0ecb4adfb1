// The linear model of small mechanisms built from atoms and elementary equations: masses on springs
// and dampers sliding in translational joints, a hinged pendulum held by gravity alone, and the edge
// cases of a mechanism without freedom and one without stiffness, against their closed forms.
#include "solver/frequency/FrequencyModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "solver/frequency/ModeShapeSet.h"
#include "tests/solver/core/EquilibriumMechanisms.h"
#include "tests/solver/frequency/HingeJoint.h"

namespace {

using equilibrium_test::BallJoint;
using equilibrium_test::g;
using equilibrium_test::TranslationalJoint;
using frequency_test::Hinge;

constexpr double twoPi = 2 * std::numbers::pi;

// F = −k·(p_B − p_A) − c·(v_B − v_A) + load on B, the opposite on A.
struct SpringDamper : equilibrium_test::ForceElement {
    double k = 0, c = 0;
    Vector3 load;
    SpringDamper() { velocityDependent = true; }
    bool ComputeForces() override
    {
        const Vector3 f = -k * (Block(1).globalFrame().origin - Block(0).globalFrame().origin) -
                          c * (Block(1).globalVelocity() - Block(0).globalVelocity()) + load;
        Block(1).Motion().appliedWrench = {f, {}};
        Block(0).Motion().appliedWrench = {-1.0 * f, {}};
        return true;
    }
};

// A ground and one or two bodies at the given places; objects attach between two of them (0 the
// ground).
struct Mechanism : equilibrium_test::Mechanism {
    explicit Mechanism(int bodyCount, const Vector3& first = {}, const Vector3& second = {})
        : equilibrium_test::Mechanism(Starts(bodyCount, first, second))
    {
    }
    static std::vector<CoordinateFrame> Starts(int count, const Vector3& first, const Vector3& second)
    {
        std::vector<CoordinateFrame> starts{{first, Matrix3::identity()}, {second, Matrix3::identity()}};
        starts.resize(static_cast<std::size_t>(count));
        return starts;
    }
    void Attach(VDCBase& o, int a, int b, const Vector3& onA = {}, const Vector3& onB = {})
    {
        equilibrium_test::Mechanism::Attach(o, a, onA, b, onB);
    }
    // The frequency model over the atoms and objects; with gravity, a mechanism solver for the
    // geometric stiffness.
    std::unique_ptr<FrequencyModel> Model(const std::vector<VDCBase*>& objects, bool withGravity = false)
    {
        for (VDCBase* o : objects)
            o->UpdateAttachmentPoints();
        if (withGravity) {
            if (!Init(objects))
                return nullptr;
        } else {
            for (VDCBase* o : objects) {
                o->ResetAtomBinding();
                o->BindAtoms();
            }
        }
        auto model = std::make_unique<FrequencyModel>(settings);
        model->atoms = MovingAtoms();
        model->groundAtom = &groundAtom;
        model->kernel = kernel.get();
        model->SetEquationObjects(objects);
        if (!model->PrepareAtoms())
            return nullptr;
        return model;
    }
};

struct Results {
    std::vector<double> omega, f, fn, zeta;
    std::vector<ModeShapeRecord> real, imaginary;
    bool Extract(FrequencyModel& m) { return m.ExtractResults(omega, f, fn, zeta, real, imaginary); }
};

std::string LastMessage() { return toUtf8(lastMessageText(true)); }

// m = 1 kg sliding along z on a spring k = 1000 N/m and a damper c (N·s/m) to the ground.
struct SingleDof {
    Mechanism m{1};
    TranslationalJoint joint;
    SpringDamper spring;
    std::unique_ptr<FrequencyModel> model;
    explicit SingleDof(double c, double load = 0)
    {
        spring.k = 1000;
        spring.c = c;
        spring.load = {0, 0, load};
        m.Attach(joint, 0, 1);
        m.Attach(spring, 0, 1);
        model = m.Model({&joint, &spring});
    }
};

TEST(FrequencyModel, SingleDegreeOfFreedomUndampedAndDamped)
{
    const double wn = std::sqrt(1000.0), c = 2, sigma = c / 2, wd = std::sqrt(wn * wn - sigma * sigma);
    {
        SingleDof s(0);
        ASSERT_TRUE(s.model);
        ASSERT_TRUE(s.model->NaturalModesUndamped());
        EXPECT_EQ(s.model->n, 6);
        EXPECT_EQ(s.model->rank, 5);
        Results r;
        ASSERT_TRUE(r.Extract(*s.model));
        ASSERT_EQ(r.f.size(), 1u);
        EXPECT_NEAR(r.f[0], wn / twoPi, 1e-9);
        EXPECT_NEAR(r.f[0], 5.03292, 5e-6);
        EXPECT_EQ(r.zeta[0], 0.0);
        // One record per mode and atom: the shape moves along z only.
        ASSERT_EQ(r.real.size(), 1u);
        EXPECT_NEAR(std::fabs(r.real[0].translation[2]), 1.0, 1e-9);
        EXPECT_NEAR(r.real[0].translation[0], 0.0, 1e-12);
        EXPECT_TRUE(r.real[0].modes.count() == 0);
    }
    {
        SingleDof s(c);
        ASSERT_TRUE(s.model);
        ASSERT_TRUE(s.model->NaturalModesDamped());
        Results r;
        ASSERT_TRUE(r.Extract(*s.model));
        ASSERT_EQ(r.f.size(), 1u);
        EXPECT_NEAR(r.omega[0], wd, 1e-9);
        EXPECT_NEAR(r.f[0], 5.03040, 5e-6);
        EXPECT_NEAR(r.fn[0], wn / twoPi, 1e-9);
        EXPECT_NEAR(r.zeta[0], sigma / wn, 1e-12);
        EXPECT_NEAR(r.zeta[0], 0.0316228, 5e-8);
        // The shape is the displacement part φ of the unit state eigenvector (φ, λφ), |λ| = ωn: its
        // length is 1/√(1 + ωn²), never the velocity part's ωn/√(1 + ωn²).
        const double t = std::hypot(r.real[0].translation[2], r.imaginary[0].translation[2]);
        EXPECT_NEAR(t, 1 / std::sqrt(1 + wn * wn), 1e-9);
        EXPECT_NEAR(std::hypot(r.real[0].translation[0], r.imaginary[0].translation[0]), 0.0, 1e-12);
    }
}

TEST(FrequencyModel, ExtractionKeepsPositiveFrequenciesWithTheirDampingRatios)
{
    SingleDof s(0);
    ASSERT_TRUE(s.model);
    ASSERT_TRUE(s.model->NaturalModesUndamped());
    // A damped pair ω = ±10 rad/s, σ = 1 s⁻¹, a rigid-body mode and an unstable one.
    s.model->frequencies = {-10, 10, 0, -3};
    s.model->decayRates = {1, 1, 0, 0};
    s.model->realShapes.assign(4 * 6, 0.0);
    s.model->imaginaryShapes.assign(4 * 6, 0.0);
    Results r;
    ASSERT_TRUE(r.Extract(*s.model));
    ASSERT_EQ(r.f.size(), 1u);
    EXPECT_NEAR(r.f[0], 10 / twoPi, 1e-15);
    EXPECT_NEAR(r.zeta[0], 1 / std::sqrt(101.0), 1e-15);
    EXPECT_NEAR(r.fn[0], 10 / twoPi / std::sqrt(1 - 1 / 101.0), 1e-14);
    EXPECT_EQ(r.real.size(), 1u);
}

// m1 = 2 kg, m2 = 1 kg: ground–k1–m1–k2–m2, k1 = 2000 N/m, k2 = 1000 N/m. Eigenvalues 500 and 2000 s⁻²
// with x2/x1 = 2 and −1.
struct TwoDof {
    Mechanism m{2, {0, 0, 0}, {0, 0, 0}};
    TranslationalJoint joint1, joint2;
    SpringDamper spring1, spring2;
    std::unique_ptr<FrequencyModel> model;
    explicit TwoDof(double c2 = 0, double load = 0)
    {
        m.bodies[0]->mass = 2;
        spring1.k = 2000;
        spring2.k = 1000;
        spring2.c = c2;
        spring2.load = {0, 0, load};
        m.Attach(joint1, 0, 1);
        m.Attach(joint2, 0, 2);
        m.Attach(spring1, 0, 1);
        m.Attach(spring2, 1, 2);
        model = m.Model({&joint1, &joint2, &spring1, &spring2});
    }
};

TEST(FrequencyModel, TwoDegreesOfFreedomGiveTheirEigenvaluesAndShapeRatios)
{
    TwoDof s;
    ASSERT_TRUE(s.model);
    ASSERT_TRUE(s.model->NaturalModesUndamped());
    Results r;
    ASSERT_TRUE(r.Extract(*s.model));
    ASSERT_EQ(r.f.size(), 2u);
    const struct {
        double lambda, ratio;
    } expected[] = {{500, 2}, {2000, -1}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(r.omega[i] * r.omega[i], expected[i].lambda, 1e-6 * expected[i].lambda) << i;
        EXPECT_NEAR(r.f[i], std::sqrt(expected[i].lambda) / twoPi, 1e-6) << i;
        const double x1 = r.real[2 * i].translation[2], x2 = r.real[2 * i + 1].translation[2];
        EXPECT_NEAR(x2 / x1, expected[i].ratio, 1e-9) << i;
    }
    EXPECT_NEAR(r.f[0], 3.558813, 1e-6);
    EXPECT_NEAR(r.f[1], 7.117625, 1e-6);
}

// Two 1 kg sliders between three springs of 1000 N/m, ground–k–m1–k–m2–k–ground, with a damper of 4 N·s/m between
// the sliders only: moving together (ω² = k/m) they leave the damper at rest, an undamped mode of the damped
// analysis; moving against each other (ω² = 3k/m) they are damped by c/√(3·k·m). Both shapes are those of the
// undamped chain, (1, 1)/√2 and (1, −1)/√2, of the length 1/√(1 + ωn²) of a unit state eigenvector's displacement
// part. Shown at phase 0, the view's picture, each mode moves the sliders by its shape: an eigenvector whose phase
// the solver left at i (or anywhere but 0 and π) showed them shortened or standing still.
TEST(FrequencyModel, DampedModesOfTwoSlidersShowTheirShapesAtPhaseZero)
{
    const double k = 1000, c = 4;
    Mechanism m{2, {0, 0, 0}, {0, 0, 0}};
    TranslationalJoint joint1, joint2;
    SpringDamper spring1, spring2, spring3;
    spring1.k = spring2.k = spring3.k = k;
    spring2.c = c;
    m.Attach(joint1, 0, 1);
    m.Attach(joint2, 0, 2);
    m.Attach(spring1, 0, 1);
    m.Attach(spring2, 1, 2);
    m.Attach(spring3, 2, 0);
    auto model = m.Model({&joint1, &joint2, &spring1, &spring2, &spring3});
    ASSERT_TRUE(model);
    ASSERT_TRUE(model->NaturalModesDamped());
    Results r;
    ASSERT_TRUE(r.Extract(*model));
    ASSERT_EQ(r.f.size(), 2u);
    ASSERT_EQ(r.real.size(), 4u);
    const struct {
        double wn, zeta, second;  // the second slider's share of the first's motion
    } expected[] = {{std::sqrt(k), 0, 1}, {std::sqrt(3 * k), c / std::sqrt(3 * k), -1}};
    const std::vector<Atom*> atoms = model->atoms;
    ASSERT_EQ(atoms.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::size_t e = std::fabs(r.fn[i] * twoPi - expected[0].wn) < 1 ? 0 : 1;
        SCOPED_TRACE(e == 0 ? "together" : "against each other");
        EXPECT_NEAR(r.fn[i] * twoPi, expected[e].wn, 1e-9 * expected[e].wn);
        EXPECT_NEAR(r.zeta[i], expected[e].zeta, 1e-12);
        const double share = 1 / std::sqrt(2 * (1 + expected[e].wn * expected[e].wn));
        std::vector<CoordinateFrame> rest;
        for (const Atom* atom : atoms)
            rest.push_back(atom->Frame());
        ASSERT_TRUE(ApplyModeShape(atoms, r.real, r.imaginary, i + 1, 0, 1));
        const double z1 = atoms[0]->position.z, z2 = atoms[1]->position.z;
        for (std::size_t a = 0; a < atoms.size(); ++a)
            atoms[a]->SetFrame(rest[a]);
        // The sign of a mode is free: its larger motion is taken forwards.
        EXPECT_NEAR(std::max(z1, z2), share, 1e-9 * share);
        EXPECT_NEAR(z2, expected[e].second * z1, 1e-9 * share);
        for (std::size_t a = 0; a < atoms.size(); ++a) {
            EXPECT_NEAR(r.imaginary[2 * i + a].translation[2], 0, 1e-9 * share) << a;
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(r.real[2 * i + a].rotation[j], 0, 1e-12) << a;
                if (j < 2) {
                    EXPECT_NEAR(r.real[2 * i + a].translation[j], 0, 1e-12) << a;
                }
            }
        }
    }
}

TEST(FrequencyModel, HarmonicResponseOfTheSingleDegreeOfFreedom)
{
    const double k = 1000, mass = 1, c = 2;
    const std::vector<double> hz = {0.5, 1, 2, 4, 5, 5.03, 6, 10, 20, 50};
    std::vector<double> omegas;
    for (double f : hz)
        omegas.push_back(twoPi * f);
    for (const bool damped : {true, false}) {
        SingleDof s(damped ? c : 0, 1.0);
        ASSERT_TRUE(s.model);
        ASSERT_TRUE(damped ? s.model->ForcedResponseDamped(omegas) : s.model->ForcedResponseUndamped(omegas));
        for (std::size_t i = 0; i < omegas.size(); ++i) {
            const double w = omegas[i];
            const double cw = damped ? c * w : 0.0;
            const double expected = 1 / std::hypot(k - mass * w * w, cw);
            const double re = s.model->realShapes[i * 6 + 2], im = s.model->imaginaryShapes[i * 6 + 2];
            EXPECT_NEAR(std::hypot(re, im), expected, 1e-9 * expected) << hz[i];
            if (!damped) {
                EXPECT_EQ(im, 0.0);
            }
        }
    }
    SingleDof s(c, 1.0);
    ASSERT_TRUE(s.model->ForcedResponseDamped({twoPi * 5}));
    EXPECT_NEAR(std::hypot(s.model->realShapes[2], s.model->imaginaryShapes[2]), 0.0155834, 5e-8);
}

TEST(FrequencyModel, HarmonicResponseOfTwoDegreesOfFreedomWithADamper)
{
    // |[(K − ω²M + iωC)⁻¹F]_i| by the explicit inverse of the complex 2x2 matrix; the 1 N load acts on
    // m2 against m1 (the spring pair carries it), so F = (−1, 1).
    const double m1 = 2, m2 = 1, k1 = 2000, k2 = 1000, c2 = 3;
    TwoDof s(c2, 1.0);
    ASSERT_TRUE(s.model);
    const std::vector<double> hz = {1, 3.5, 5, 7.1, 12};
    std::vector<double> omegas;
    for (double f : hz)
        omegas.push_back(twoPi * f);
    ASSERT_TRUE(s.model->ForcedResponseDamped(omegas));
    using C = std::complex<double>;
    for (std::size_t i = 0; i < hz.size(); ++i) {
        const double w = omegas[i];
        const C a = k1 + k2 - m1 * w * w + C(0, w * c2), b = -k2 - C(0, w * c2), d = k2 - m2 * w * w + C(0, w * c2);
        const C det = a * d - b * b;
        const C x1 = (d * -1.0 - b * 1.0) / det, x2 = (-b * -1.0 + a * 1.0) / det;
        const double r1 = std::hypot(s.model->realShapes[i * 12 + 2], s.model->imaginaryShapes[i * 12 + 2]);
        const double r2 = std::hypot(s.model->realShapes[i * 12 + 8], s.model->imaginaryShapes[i * 12 + 8]);
        EXPECT_NEAR(r1, std::abs(x1), 1e-9 * std::abs(x1)) << hz[i];
        EXPECT_NEAR(r2, std::abs(x2), 1e-9 * std::abs(x2)) << hz[i];
    }
}

// A 1 kg bob 1 m below a hinge about y, held by gravity alone: its whole stiffness is geometric, and
// its frequency is that of the compound pendulum, √(m·g·L / (m·L² + I)) / 2π.
TEST(FrequencyModel, HingedPendulumSwingsAtTheCompoundPendulumFrequency)
{
    Mechanism m(1, {0, 0, -1});
    Hinge hinge;
    m.Attach(hinge, 0, 1, {0, 0, 0}, {0, 0, 1});
    auto model = m.Model({&hinge}, true);
    ASSERT_TRUE(model);
    ASSERT_TRUE(model->NaturalModesUndamped());
    EXPECT_EQ(model->reducedDimension, 1);
    Results r;
    ASSERT_TRUE(r.Extract(*model));
    ASSERT_EQ(r.f.size(), 1u);
    const double expected = std::sqrt(g / 1.001) / twoPi;
    EXPECT_NEAR(r.f[0], expected, 1e-6);
    EXPECT_NEAR(r.f[0], 0.498154, 1e-6);
    // The bob hangs where it was: the displaced poses were put back.
    EXPECT_NEAR(m.atoms[0]->position.z, -1, 1e-12);
    EXPECT_NEAR(m.atoms[0]->position.x, 0, 1e-12);
}

// The pendulum standing upright above its hinge: gravity's stiffness is −m·g·L, λ = −g/1.001 (1/s²). Its
// frequency is −√|λ|, which the results leave out: no mode oscillates. Asked for damping, the state matrix has
// the real pair ±√|λ| (a motion that grows and one that decays), of frequency 0: left out too.
TEST(FrequencyModel, AnUprightPendulumHasANegativeFrequencyAndNoMode)
{
    for (const bool damped : {false, true}) {
        SCOPED_TRACE(damped);
        Mechanism m(1, {0, 0, 1});
        Hinge hinge;
        m.Attach(hinge, 0, 1, {0, 0, 0}, {0, 0, -1});
        auto model = m.Model({&hinge}, true);
        ASSERT_TRUE(model);
        ASSERT_TRUE(damped ? model->NaturalModesDamped() : model->NaturalModesUndamped());
        ASSERT_EQ(model->reducedDimension, 1);
        const double root = std::sqrt(g / 1.001);
        if (damped) {
            ASSERT_EQ(model->frequencies.size(), 2u);
            std::vector<double> decays = model->decayRates;
            std::sort(decays.begin(), decays.end());
            EXPECT_NEAR(decays[0], -root, 1e-6);
            EXPECT_NEAR(decays[1], root, 1e-6);
            for (double w : model->frequencies)
                EXPECT_NEAR(w, 0, 1e-9);
        } else {
            ASSERT_EQ(model->frequencies.size(), 1u);
            EXPECT_NEAR(model->frequencies[0], -root, 1e-6);
        }
        Results r;
        EXPECT_FALSE(r.Extract(*model));
        EXPECT_EQ(LastMessage(), "W: Все формы, полученные в результате частотного анализа, твердотельные");
    }
}

TEST(FrequencyModel, MechanismsWithoutFreedomOrStiffnessAreReported)
{
    {
        // A translational joint and a ball joint at one point fix every coordinate.
        Mechanism m(1);
        TranslationalJoint joint;
        BallJoint ball;
        m.Attach(joint, 0, 1);
        m.Attach(ball, 0, 1);
        auto model = m.Model({&joint, &ball});
        ASSERT_TRUE(model);
        EXPECT_FALSE(model->NaturalModesUndamped());
        EXPECT_EQ(model->rank, 6);
        EXPECT_EQ(LastMessage(),
                  "E: Невозможно выполнить частотный анализ, так как число степеней свободы механизма равно нулю");
    }
    for (const bool withGravity : {false, true}) {
        // A free body (no constraint, no force element): r = 0, T the identity, every frequency 0.
        Mechanism m(1);
        auto model = m.Model({}, withGravity);
        ASSERT_TRUE(model);
        ASSERT_TRUE(model->NaturalModesUndamped());
        EXPECT_EQ(model->rank, 0);
        EXPECT_EQ(model->reducedDimension, 6);
        EXPECT_TRUE(model->nullSpace.isApprox(Eigen::MatrixXd::Identity(6, 6)));
        Results r;
        EXPECT_FALSE(r.Extract(*model));
        EXPECT_TRUE(r.f.empty());
        EXPECT_EQ(LastMessage(), "W: Все формы, полученные в результате частотного анализа, твердотельные");
    }
}

// A slider on a skewed axis (its frame turned about x and y) on a spring of 1000 N/m and a damper of 2 N·s/m, with a
// second body of its mass on a ball joint at its centre: the second body's three turns have neither stiffness nor
// damping. They are rigid-body modes, as in the undamped analysis: the damped one keeps the one oscillation
// (ωn = √(1000/2), σ = 2/(2·2)) and no mode of a vanishing frequency.
TEST(FrequencyModel, DampedModesLeaveOutTurnsWithoutStiffnessOrDamping)
{
    const double wn = std::sqrt(500.0), sigma = 0.5;
    const Vector3 offset{0.3, -0.1, 0.2};
    Mechanism m(2, {}, offset);
    const Matrix3 skew = equilibrium_test::Turn(0, 0.7) * equilibrium_test::Turn(1, 0.4);
    m.bodies[0]->Motion().globalFrame.axes = skew;
    m.bodies[1]->Motion().globalFrame.axes = equilibrium_test::Turn(2, 0.3) * skew;
    TranslationalJoint joint;
    BallJoint ball;
    SpringDamper spring;
    spring.k = 1000;
    spring.c = 2;
    m.equilibrium_test::Mechanism::Attach(joint, 1, {}, 0, {});
    m.Attach(ball, 1, 2, skew.transposed() * offset);
    m.Attach(spring, 0, 1);
    for (const bool damped : {false, true}) {
        SCOPED_TRACE(damped ? "damped" : "undamped");
        auto model = m.Model({&joint, &ball, &spring});
        ASSERT_TRUE(model);
        ASSERT_TRUE(damped ? model->NaturalModesDamped() : model->NaturalModesUndamped());
        Results r;
        ASSERT_TRUE(r.Extract(*model));
        ASSERT_EQ(r.f.size(), 1u) << r.f[0];
        EXPECT_NEAR(r.fn[0], wn / twoPi, 1e-9);
        EXPECT_NEAR(r.zeta[0], damped ? sigma / wn : 0.0, 1e-12);
        // The damped shape is the displacement part of a unit state eigenvector, as without free turns: its
        // length is 1/√(1 + ωn²).
        ASSERT_EQ(r.real.size(), 2u);
        if (damped) {
            double squares = 0;
            for (const auto* records : {&r.real, &r.imaginary})
                for (const ModeShapeRecord& record : *records)
                    for (int k = 0; k < 3; ++k)
                        squares +=
                            record.translation[k] * record.translation[k] + record.rotation[k] * record.rotation[k];
            EXPECT_NEAR(std::sqrt(squares), 1 / std::sqrt(1 + wn * wn), 1e-9);
        }
    }
}

// Without a damper the damped analysis finds the undamped frequency with no damping at all: a ratio of 0, not
// of −0 (which the result table would print as "-0").
TEST(FrequencyModel, AnUndampedMechanismHasADampingRatioOfZero)
{
    SingleDof s(0);
    ASSERT_TRUE(s.model);
    ASSERT_TRUE(s.model->NaturalModesDamped());
    Results r;
    ASSERT_TRUE(r.Extract(*s.model));
    ASSERT_EQ(r.zeta.size(), 1u);
    EXPECT_NEAR(r.f[0], std::sqrt(1000.0) / twoPi, 1e-9);
    EXPECT_EQ(r.zeta[0], 0.0);
    EXPECT_FALSE(std::signbit(r.zeta[0]));
}

// F = −K·(p_B − p_A) at B's attachment point, the opposite at A's, K any 3 x 3 matrix (not symmetric: a force that
// does not come from a potential).
struct CoupledSpring : equilibrium_test::ForceElement {
    double K[3][3] = {};
    bool ComputeForces() override
    {
        const Vector3 d = Block(1).globalFrame().origin - Block(0).globalFrame().origin;
        const Vector3 f{-(K[0][0] * d.x + K[0][1] * d.y + K[0][2] * d.z),
                        -(K[1][0] * d.x + K[1][1] * d.y + K[1][2] * d.z),
                        -(K[2][0] * d.x + K[2][1] * d.y + K[2][2] * d.z)};
        Block(1).Motion().appliedWrench = {f, {}};
        Block(0).Motion().appliedWrench = {-f, {}};
        return true;
    }
};

// A free 1 kg body held by a stiffness of 1000 N/m along x, 1500 along y and 2000 along z that also pushes it along
// z by 400 N/m of x (or along x by 400 N/m of z): the undamped analysis takes the stiffness's symmetric part, ω² =
// 1500 ∓ √(500² + 200²) and 1500 s⁻², whichever triangle the coupling stands in (the lower triangle alone gave
// 1500 ∓ √(500² + 400²), the upper alone 1000 and 2000). Its turns are free.
TEST(FrequencyModel, UndampedModesTakeTheSymmetricPartOfAStiffnessThatIsNot)
{
    const double half = std::sqrt(500.0 * 500.0 + 200.0 * 200.0);
    const double expected[] = {1500 - half, 1500, 1500 + half};
    for (const bool lower : {true, false}) {
        SCOPED_TRACE(lower ? "coupling below the diagonal" : "coupling above the diagonal");
        Mechanism m{1};
        m.bodies[0]->mass = 1;
        CoupledSpring spring;
        spring.K[0][0] = 1000;
        spring.K[1][1] = 1500;
        spring.K[2][2] = 2000;
        (lower ? spring.K[2][0] : spring.K[0][2]) = 400;
        m.Attach(spring, 0, 1);
        const std::unique_ptr<FrequencyModel> model = m.Model({&spring});
        ASSERT_TRUE(model);
        ASSERT_TRUE(model->NaturalModesUndamped());
        Results r;
        ASSERT_TRUE(r.Extract(*model));
        ASSERT_EQ(r.omega.size(), 3u);
        std::vector<double> squares;
        for (const double w : r.omega)
            squares.push_back(w * w);
        std::sort(squares.begin(), squares.end());
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(squares[static_cast<std::size_t>(i)], expected[i], 1e-7 * expected[i]) << i;
    }
}

// The complex response of the damped slider to a harmonic load of 1 N is X = 1/(k − m·ω² + i·c·ω): its phase lags
// the load by atan2(c·ω, k − m·ω²), from near 0 below the resonance through −π/2 at √(k/m) to near −π above.
TEST(FrequencyModel, HarmonicResponseLagsTheLoadByItsClosedFormPhase)
{
    const double k = 1000, mass = 1, c = 2, wn = std::sqrt(k / mass);
    const std::vector<double> omegas = {0.2 * wn, 0.9 * wn, wn, 1.1 * wn, 5 * wn};
    SingleDof s(c, 1.0);
    ASSERT_TRUE(s.model);
    ASSERT_TRUE(s.model->ForcedResponseDamped(omegas));
    for (std::size_t i = 0; i < omegas.size(); ++i) {
        const double w = omegas[i];
        const std::complex<double> expected = 1.0 / std::complex<double>(k - mass * w * w, c * w);
        const std::complex<double> got(s.model->realShapes[i * 6 + 2], s.model->imaginaryShapes[i * 6 + 2]);
        EXPECT_NEAR(std::abs(got - expected), 0.0, 1e-9 * std::abs(expected)) << w;
        EXPECT_NEAR(std::arg(got), -std::atan2(c * w, k - mass * w * w), 1e-9) << w;
    }
    EXPECT_NEAR(std::arg(std::complex<double>(s.model->realShapes[2 * 6 + 2], s.model->imaginaryShapes[2 * 6 + 2])),
                -std::numbers::pi / 2, 1e-9);
}

}  // namespace
