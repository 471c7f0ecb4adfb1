// A rigid body welded to the cantilever's tip against the reduced system of the four modes and the body: the
// frequencies it lowers (and Rayleigh's estimate and the tip-mass beam's frequency equation), the swing of a run
// under each method, and, with the body's centre beyond the tip on a spring and a damper to the ground, the
// damped modes, the rest under gravity, a run's decay and the mode shapes of the beam and the body.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "tests/flexbody/CantileverModesFixture.h"

namespace {

using namespace cantilever_modes;
// The beam's length, not the length dimension that base/Unit.h names kLength as well.
using cantilever_modes::kLength;

// A rigid body of mass m_t and inertia J_t welded with its centre at the tip: the reduced system
// (I + m_t φ_tipᵀφ_tip + J_t θ_tipᵀθ_tip) q̈ + Ω² q = 0. The first frequency also meets Rayleigh's
// ω² = 3EI / (L³ (m_t + 0.2357 ρA L)) to a few per cent and the tip-mass beam's frequency equation to 1e-3.
// A run swings at that first frequency (4.40 Hz).
TEST_F(CantileverModesTest, ATipBodyLowersTheFrequenciesAsTheReducedSystemSays)
{
    const FeBeam& beam = Clamped();
    const double tipMass = 0.5, tipInertia = 1e-4;
    const std::string tip = "point tip = point(1 [m], 0 [m], 0 [m]);\n"
                            "node tipCm = node(tip, 0 [rad], 0 [rad], 0 [rad]);\n"
                            "tensor tipInertia = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\n"
                            "MIP tipMass = massNode(tipCm, 0.5 [kg], tipInertia);\n"
                            "body tipBody = body();\n"
                            "body tipBody < (tip, tipCm, tipMass);\n"
                            "joint W = rigid(list(B.ID_21, tipBody));\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", kWelded + tip)) << Last();
    const std::vector<double> f = NormalModes();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());

    Eigen::MatrixXd m = Eigen::MatrixXd::Identity(kModes, kModes), k = Eigen::MatrixXd::Zero(kModes, kModes);
    for (int a = 0; a < kModes; ++a) {
        k(a, a) = beam.omega(a) * beam.omega(a);
        for (int b = 0; b < kModes; ++b)
            m(a, b) += tipMass * beam.w(kElements, a) * beam.w(kElements, b) +
                       tipInertia * beam.psi(kElements, a) * beam.psi(kElements, b);
    }
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> reduced(k, m);
    for (int c = 0; c < kModes; ++c)
        EXPECT_NEAR(f[static_cast<std::size_t>(c)] / (std::sqrt(reduced.eigenvalues()(c)) / (2 * std::numbers::pi)),
                    1.0, 1e-6)
            << c;
    const double rayleigh = std::sqrt(3 * kEI / (kLength * kLength * kLength * (tipMass + 0.2357 * kRhoA * kLength)));
    EXPECT_NEAR(f[0] / (rayleigh / (2 * std::numbers::pi)), 1.0, 0.02);
    // The clamped beam with a point mass M at its tip: x = βL is the first root of
    // 1 + cos x cosh x + μ x (cos x sinh x − sin x cosh x) = 0, μ = M / ρAL (x = 1.36094, 4.4013 Hz). The
    // lumped masses of the 20 elements and the tip body's own inertia take a few 1e-4 off it, the four
    // modes' basis gives a little back.
    const double mu = tipMass / (kRhoA * kLength);
    const auto equation = [mu](double x) {
        return 1 + std::cos(x) * std::cosh(x) + mu * x * (std::cos(x) * std::sinh(x) - std::sin(x) * std::cosh(x));
    };
    double low = 0.5, high = kClampedBetaL[0];
    for (int i = 0; i < 100; ++i) {
        const double mid = 0.5 * (low + high);
        (equation(low) * equation(mid) <= 0 ? high : low) = mid;
    }
    EXPECT_NEAR(f[0] / ClosedFormFrequency(0.5 * (low + high)), 1.0, 1e-3);
}

// A rigid body of 0.5 kg (inertia 1e-4 kg·m²) welded with its centre at the tip, pushed down briefly: the
// tip swings at the first frequency of the reduced system of the test above (4.40 Hz; Rayleigh's
// estimate 4.41 Hz), under the explicit method and each implicit one, whose Newton step keeps the weld's
// rows over the tip node's modal coordinates.
TEST_F(CantileverModesTest, ARigidBodyWeldedToTheTipSwingsAtTheReducedFrequency)
{
    const FeBeam& beam = Clamped();
    const double tipMass = 0.5, tipInertia = 1e-4;
    Eigen::MatrixXd m = Eigen::MatrixXd::Identity(kModes, kModes), k = Eigen::MatrixXd::Zero(kModes, kModes);
    for (int a = 0; a < kModes; ++a) {
        k(a, a) = beam.omega(a) * beam.omega(a);
        for (int b = 0; b < kModes; ++b)
            m(a, b) += tipMass * beam.w(kElements, a) * beam.w(kElements, b) +
                       tipInertia * beam.psi(kElements, a) * beam.psi(kElements, b);
    }
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> reduced(k, m);
    const double expected = std::sqrt(reduced.eigenvalues()(0)) / (2 * std::numbers::pi);
    for (const char* run :
         {"constRK4(1.5 [s], 0.0001 [s])", "constGear(1.5 [s], 0.0005 [s], 2)", "constPARK(1.5 [s], 0.0005 [s], 2)",
          "autoPARK(1.5 [s], 0.0005 [s], 4, 0.000001 [s], 0.0005 [s], 0.000001, 0.000001)",
          "implicitEULER(1.5 [s], 0.0005 [s])"}) {
        SCOPED_TRACE(run);
        const std::string lines = "joint J = rigid(list(G, B.ID_1));\n"
                                  "point tip = point(1 [m], 0 [m], 0 [m]);\n"
                                  "node tipCm = node(tip, 0 [rad], 0 [rad], 0 [rad]);\n"
                                  "tensor tipInertia = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\n"
                                  "MIP tipMass = massNode(tipCm, 0.5 [kg], tipInertia);\n"
                                  "body tipBody = body();\n"
                                  "body tipBody < (tip, tipCm, tipMass);\n"
                                  "joint W = rigid(list(B.ID_21, tipBody));\n"
                                  "vector down = vector(0, 0, -1);\n"
                                  "sensor s = (time - 0.02 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                                  "force F = force(B.ID_21, tip, down, load, list());\n"
                                  "command run = " +
                                  std::string(run) + ";\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(tip, nullptr);
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [tip] { return tip->globalFrame().origin.z; }));
        ASSERT_NEAR(frames.times.back(), 1.5, 1e-9);
        std::vector<double> crossings;
        const std::vector<double>& z = frames.probes;
        for (std::size_t i = 1; i < z.size(); ++i)
            if (frames.times[i - 1] > 0.1 && (z[i - 1] < 0) != (z[i] < 0))
                crossings.push_back(frames.times[i - 1] +
                                    (frames.times[i] - frames.times[i - 1]) * z[i - 1] / (z[i - 1] - z[i]));
        ASSERT_GE(crossings.size(), 10u);
        const double f = 0.5 * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
        EXPECT_NEAR(f / expected, 1.0, 0.005);
        NextCase();
    }
}

// A rigid body of 0.5 kg (inertia 1e-3 kg·m²) welded to the tip node with its centre e = 0.1 m beyond the
// tip, held there by a spring of 500 N/m and a damper of 2 N·s/m from the ground along z. The node turns by
// −ψ about y, so the centre moves along z by a·q with a_k = w_k,tip + e ψ_k,tip and the body turns by
// −ψ_tip·q: M = I + m a aᵀ + J ψ ψᵀ, K = Ω² + k a aᵀ, C = c a aᵀ (not proportional). The damped modes are the
// eigenvalues λ of the first-order form (undamped |λ|/2π, damped Im λ/2π, ratio −Re λ/|λ|); under gravity
// along −z the body's and the beam's weight rest on K q = −g (m a + Σ_j m_j w_j), the body's centre at a·q; and
// a run swings and decays as the first damped mode.
TEST_F(CantileverModesTest, AnOffsetTipBodyOnASpringAndDamperHasTheReducedSystemsModes)
{
    const FeBeam& beam = Clamped();
    const double tipMass = 0.5, tipInertia = 1e-3, e = 0.1, spring = 500, damper = 2, g = 9.80665;
    Eigen::VectorXd a(kModes), psi(kModes), weight = Eigen::VectorXd::Zero(kModes);
    for (int c = 0; c < kModes; ++c) {
        a(c) = beam.w(kElements, c) + e * beam.psi(kElements, c);
        psi(c) = beam.psi(kElements, c);
        for (int j = 0; j <= kElements; ++j)
            weight(c) += beam.masses[static_cast<std::size_t>(j)] * beam.w(j, c);
    }
    const Eigen::MatrixXd m =
        Eigen::MatrixXd::Identity(kModes, kModes) + tipMass * a * a.transpose() + tipInertia * psi * psi.transpose();
    const Eigen::MatrixXd k = ModalStiffness(beam) + spring * a * a.transpose();
    const Eigen::MatrixXd c = damper * a * a.transpose();
    const std::vector<std::complex<double>> lambda = DampedEigenvalues(m, k, c);
    ASSERT_EQ(lambda.size(), static_cast<std::size_t>(kModes));

    const std::string lines = std::string(kWelded) +
                              "point cm = point(1.1 [m], 0 [m], 0 [m]);\n"
                              "node tipCm = node(cm, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "tensor tipInertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                              "MIP tipMass = massNode(tipCm, 0.5 [kg], tipInertia);\n"
                              "body tipBody = body();\n"
                              "body tipBody < (cm, tipCm, tipMass);\n"
                              "joint W = rigid(list(B.ID_21, tipBody));\n"
                              "vector ez = vector(0, 0, 1);\n"
                              "force K = springTrans(G, cm, ez, tipBody, cm, 500 [N/m]);\n"
                              "force D = damperTrans(G, cm, ez, tipBody, cm, 2 [N s/m]);\n"
                              "command damped = normalModes(freqDamping = yesDamping:);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("damped"));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(modes->Execute()) << ::testing::PrintToString(Logged());
    store->ReleaseModel();
    ASSERT_EQ(modes->dampedFrequencies.size(), lambda.size());
    ASSERT_EQ(modes->relativeDamping.size(), lambda.size());
    for (std::size_t i = 0; i < lambda.size(); ++i) {
        EXPECT_NEAR(modes->dampedFrequencies[i] / (lambda[i].imag() / kTwoPi), 1.0, 1e-6) << i;
        EXPECT_NEAR(modes->undampedFrequencies[i] / (std::abs(lambda[i]) / kTwoPi), 1.0, 1e-6) << i;
        EXPECT_NEAR(modes->relativeDamping[i] / (-lambda[i].real() / std::abs(lambda[i])), 1.0, 1e-6) << i;
    }

    NextCase();
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                         lines + "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"))
        << Last();
    const Eigen::VectorXd rest = k.ldlt().solve(-g * (tipMass * a + weight));
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    const auto* tipBody = dynamic_cast<const dmsBody*>(store->FindByName("tipBody"));
    ASSERT_NE(tipBody, nullptr);
    // The force goal of 1e-4 on each modal force.
    // The body's frame lies at the global origin, its centre at 1.1 m along its x axis.
    const CoordinateFrame& f = tipBody->globalFrame();
    EXPECT_NEAR((f.origin + f.axes * Vector3{1.1, 0, 0}).z, a.dot(rest), kModes * 1e-4 * a.norm() / k(0, 0));
    for (int c = 0; c < kModes; ++c)
        EXPECT_NEAR(body->q[c], rest(c), 1e-4 / k(0, 0) * 4) << c;
    store->ReleaseModel();
    NextCase();

    // Pushed down at the body's centre by a pulse slow beside the second mode (e^(−(ω τ)²/4) = 6e-5 of it at
    // 33 Hz, 0.7 at the first mode's 5.9 Hz) and let go, the body swings on the first damped mode: it crosses
    // its rest every half damped period π / Im λ₁ and its peaks fall as e^(Re λ₁ t).
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                         lines + "vector down = vector(0, 0, -1);\n"
                                 "sensor s = (time - 0.1 [s]) / 0.03 [s];\nsensor push = 1 [N] * exp(0 - s * s);\n"
                                 "force P = force(tipBody, cm, down, push, list());\n"
                                 "command run = constRK4(1.2 [s], 0.00025 [s]);\n"))
        << Last();
    const auto* moving = dynamic_cast<const dmsBody*>(store->FindByName("tipBody"));
    ASSERT_NE(moving, nullptr);
    BodyFrames frames;
    ASSERT_TRUE(RunAtTip(frames, [moving] {
        const CoordinateFrame& g = moving->globalFrame();
        return (g.origin + g.axes * Vector3{1.1, 0, 0}).z;
    }));
    ASSERT_NEAR(frames.times.back(), 1.2, 1e-9);
    std::vector<double> peakTimes, peaks;
    const std::vector<double>& z = frames.probes;
    for (std::size_t i = 1; i + 1 < z.size(); ++i)
        if (frames.times[i] > 0.25 && std::abs(z[i]) > std::abs(z[i - 1]) && std::abs(z[i]) >= std::abs(z[i + 1])) {
            peakTimes.push_back(frames.times[i]);
            peaks.push_back(std::abs(z[i]));
        }
    ASSERT_GE(peaks.size(), 6u);
    const std::vector<double> crossings = Crossings(frames.times, z, 0.25);
    ASSERT_GE(crossings.size(), 6u);
    EXPECT_NEAR(CrossingFrequency(crossings) / (lambda[0].imag() / kTwoPi), 1.0, 5e-4);
    const double decay = std::log(peaks.back() / peaks.front()) / (peakTimes.back() - peakTimes.front());
    EXPECT_NEAR(decay / lambda[0].real(), 1.0, 3e-3);
}

// The mode shapes of the beam with the offset tip body on its spring (the test above, undamped): the
// beam's modal coordinates in mode i are the eigenvector x_i of K x = ω² M x of the reduced system, and
// the tip body, welded to the tip node, moves with it: its centre along z by a·x_i and its axes about y by
// −ψ_tip·x_i, the rigid motion of the body that the display shows.
TEST_F(CantileverModesTest, ModeShapesOfTheBeamAndItsTipBodyAreTheReducedSystemsEigenvectors)
{
    const FeBeam& beam = Clamped();
    const double tipMass = 0.5, tipInertia = 1e-3, e = 0.1, spring = 500;
    Eigen::VectorXd a(kModes), psi(kModes);
    for (int c = 0; c < kModes; ++c) {
        a(c) = beam.w(kElements, c) + e * beam.psi(kElements, c);
        psi(c) = beam.psi(kElements, c);
    }
    const Eigen::MatrixXd m =
        Eigen::MatrixXd::Identity(kModes, kModes) + tipMass * a * a.transpose() + tipInertia * psi * psi.transpose();
    const Eigen::MatrixXd k = ModalStiffness(beam) + spring * a * a.transpose();
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> reduced(k, m);
    const std::string lines = std::string(kWelded) +
                              "point cm = point(1.1 [m], 0 [m], 0 [m]);\n"
                              "node tipCm = node(cm, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "tensor tipInertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                              "MIP tipMass = massNode(tipCm, 0.5 [kg], tipInertia);\n"
                              "body tipBody = body();\n"
                              "body tipBody < (cm, tipCm, tipMass);\n"
                              "joint W = rigid(list(B.ID_21, tipBody));\n"
                              "vector ez = vector(0, 0, 1);\n"
                              "force K = springTrans(G, cm, ez, tipBody, cm, 500 [N/m]);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    auto* modes = RunModes();
    ASSERT_NE(modes, nullptr) << Last() << ::testing::PrintToString(Logged());
    ASSERT_EQ(modes->undampedFrequencies.size(), static_cast<std::size_t>(kModes));
    const std::size_t records = modes->realShapes.size() / kModes;
    ASSERT_EQ(records * kModes, modes->realShapes.size());
    ASSERT_EQ(modes->imaginaryShapes.size(), modes->realShapes.size());
    for (std::size_t i = 0; i < static_cast<std::size_t>(kModes); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(modes->undampedFrequencies[i] /
                        (std::sqrt(reduced.eigenvalues()(static_cast<Eigen::Index>(i))) / kTwoPi),
                    1.0, 1e-6);
        const ModeShapeRecord* flex = nullptr;
        const ModeShapeRecord* rigid = nullptr;
        for (std::size_t r = 0; r < records; ++r) {
            const ModeShapeRecord& shape = modes->realShapes[i * records + r];
            (shape.modes.count() > 0 ? flex : rigid) = &shape;
        }
        ASSERT_TRUE(flex && rigid);
        ASSERT_EQ(flex->modes.count(), kModes);
        Eigen::VectorXd v(kModes);
        for (int c = 0; c < kModes; ++c)
            v(c) = flex->modes[c];
        const Eigen::VectorXd x = reduced.eigenvectors().col(static_cast<Eigen::Index>(i));
        EXPECT_NEAR(std::abs(v.dot(x)) / (v.norm() * x.norm()), 1.0, 1e-9);
        EXPECT_NEAR(rigid->translation[2], a.dot(v), 1e-6 * std::abs(a.dot(v)) + 1e-12);
        EXPECT_NEAR(rigid->rotation[1], -psi.dot(v), 1e-6 * std::abs(psi.dot(v)) + 1e-12);
        EXPECT_NEAR(rigid->translation[0], 0.0, 1e-9);
        EXPECT_NEAR(rigid->translation[1], 0.0, 1e-9);
    }
}

}  // namespace
