// The cantilever's natural frequencies against the Euler-Bernoulli beam's: welded at its root (the clamped-free
// beam, closing on it as the elements shrink), free in space (the free-free beam, its rigid motions left out),
// with the modes and the stiffness and damping coefficients the file and the template choose, propped at its tip
// by a joint, hinged at its root (the pinned-free beam, and hanging under gravity the compound pendulum), hinged
// and held at its tip (the pinned-pinned beam), and two beams welded end to end; and a file whose selected modes
// move the body rigidly, which the template refuses.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tests/flexbody/CantileverModesFixture.h"

namespace {

using namespace cantilever_modes;
// The beam's length, not the length dimension that base/Unit.h names kLength as well.
using cantilever_modes::kLength;

// Welded at its root, the beam's natural frequencies are those of its modes, and within the
// discretisation those of the clamped-free beam.
TEST_F(CantileverModesTest, WeldedAtTheRootTheBeamKeepsItsFrequencies)
{
    const FeBeam& beam = Clamped();
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", kWelded)) << Last();
    const std::vector<double> f = NormalModes();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());
    const double closedForm[kModes] = {0.002, 0.005, 0.01, 0.02};
    for (int c = 0; c < kModes; ++c) {
        EXPECT_NEAR(f[static_cast<std::size_t>(c)] / (beam.omega(c) / (2 * std::numbers::pi)), 1.0, 1e-6) << c;
        EXPECT_NEAR(f[static_cast<std::size_t>(c)] / ClosedFormFrequency(kClampedBetaL[c]), 1.0, closedForm[c]) << c;
    }
}

// The beam of 5, 10, 20 and 40 elements, welded at its root or free in space with its free-free modes (the
// six rigid motions are left out as modes of zero frequency): its first three natural frequencies are those
// of its modes, and they close on the Euler-Bernoulli beam's (β_n L)² √(EI/ρA) / (2π L²), β_n L = 1.8751,
// 4.6941, 7.8548 clamped and 4.7300, 7.8532, 10.9956 free, as the lumped masses' O(h²) error: at least
// 2.8 times closer at each halving of the element (4 in the limit, less where the nodes' own rotary
// inertia takes its ½ (β_n ρ)², 5e-4 for the third clamped mode), within 1 % at 40 elements. The
// closed forms are met as well as the discrete beam allows: what the modes carry, the body keeps.
TEST_F(CantileverModesTest, TheFirstThreeFrequenciesCloseOnTheBeamsAsTheElementsShrink)
{
    for (const bool clamped : {true, false}) {
        std::vector<double> previous;
        for (const int elements : {5, 10, 20, 40}) {
            SCOPED_TRACE(std::string(clamped ? "clamped, " : "free, ") + std::to_string(elements));
            const FeBeam beam(clamped, elements);
            ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", clamped ? kWelded : "command modes = normalModes();\n"))
                << Last();
            const std::vector<double> f = NormalModes();
            ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());
            std::vector<double> errors;
            for (int c = 0; c < 3; ++c) {
                const auto at = static_cast<std::size_t>(c);
                EXPECT_NEAR(f[at] / (beam.omega(c) / kTwoPi), 1.0, 1e-6) << c;
                const double exact = ClosedFormFrequency((clamped ? kClampedBetaL : kFreeBetaL)[c]);
                errors.push_back(std::abs(f[at] / exact - 1));
                if (!previous.empty()) {
                    EXPECT_LT(errors[at], previous[at] / 2.8) << c;
                }
                if (elements == 40) {
                    EXPECT_LT(errors[at], 0.01) << c;
                }
            }
            previous = errors;
            NextCase();
        }
    }
}

// Free in space, the beam has six rigid-body modes, which the command leaves out, and its elastic
// frequencies are the free-free beam's: its modes are orthogonal to the rigid motions.
TEST_F(CantileverModesTest, FreeInSpaceTheBeamHasTheFreeFreeFrequencies)
{
    const FeBeam& beam = Free();
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", "command modes = normalModes();\n")) << Last();
    const std::vector<double> f = NormalModes();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());
    const double closedForm[kModes] = {0.01, 0.02, 0.03, 0.05};
    for (int c = 0; c < kModes; ++c) {
        EXPECT_NEAR(f[static_cast<std::size_t>(c)] / (beam.omega(c) / (2 * std::numbers::pi)), 1.0, 1e-6) << c;
        EXPECT_NEAR(f[static_cast<std::size_t>(c)] / ClosedFormFrequency(kFreeBetaL[c]), 1.0, closedForm[c]) << c;
    }
}

// What the template and the file choose: two of the four modes selected in the file (the first and the
// third), the relative stiffness 4 (every frequency doubled) and the relative damping 2 on a damping ratio
// of 0.02 (the ratio 0.04, the damped frequency f·√(1 − 0.04²)). Welded at its root, the beam's natural
// frequencies are those of the selected modes so scaled.
TEST_F(CantileverModesTest, SelectedModesAndTheTemplateCoefficientsGiveTheFrequencies)
{
    const FeBeam& beam = Clamped();
    struct Case {
        std::vector<std::int32_t> selected;
        const char* keys;
        double zeta, stiffness, damping;
    } cases[] = {
        {{0, 2}, "", 0, 1, 1},
        {{0, 1, 2, 3}, ", relStiff = 4", 0, 4, 1},
        {{0, 1, 2, 3}, ", relDamp = 2", 0.02, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        SetUp();
        AtomFlexData d = beam.Record(c.zeta);
        d.selectedModes = c.selected;
        d.selectedModeCount = static_cast<std::int32_t>(c.selected.size());
        ASSERT_TRUE(ReadBeam(std::move(d), "0 [rad]",
                             "joint J = rigid(list(G, B.ID_1));\n"
                             "command modes = normalModes(freqDamping = yesDamping:);\n",
                             c.keys))
            << Last();
        auto* modes = RunModes();
        ASSERT_NE(modes, nullptr) << Last() << ::testing::PrintToString(Logged());
        ASSERT_EQ(modes->undampedFrequencies.size(), c.selected.size());
        ASSERT_EQ(modes->relativeDamping.size(), c.selected.size());
        for (std::size_t k = 0; k < c.selected.size(); ++k) {
            const double f = std::sqrt(c.stiffness) * beam.omega(c.selected[k]) / (2 * std::numbers::pi);
            const double zeta = c.zeta * c.damping;
            EXPECT_NEAR(modes->undampedFrequencies[k] / f, 1.0, 1e-6) << k;
            EXPECT_NEAR(modes->relativeDamping[k], zeta, 1e-6) << k;
            EXPECT_NEAR(modes->dampedFrequencies[k] / (f * std::sqrt(1 - zeta * zeta)), 1.0, 1e-6) << k;
        }
        TearDown();
    }
    SetUp();
}

// A free finite-element model has rigid-body modes of zero frequency; kept among the selected modes (the
// import wizard can keep them), each repeats a motion of the body's frame, and the mass matrix of the frame and
// the modes is singular. The normal modes then gave two spurious frequencies near 0 beside the free beam's as a
// success, and a run stopped with inadmissible accelerations. The template refuses such a file, naming the
// mode, whether one mode is rigid (the beam's heave 1/√m, its pitch (x − L/2, slope 1)/√J) or only two
// together are (the heave mixed half and half with the first elastic mode, and its difference).
TEST_F(CantileverModesTest, ModesThatMoveTheBodyRigidlyAreRefused)
{
    const FeBeam& beam = Free();
    double mass = 0, inertia = 0;
    for (int j = 0; j <= kElements; ++j) {
        const double x = kLength * j / kElements - kLength / 2, m = beam.masses[static_cast<std::size_t>(j)];
        mass += m;
        inertia += m * (x * x + kRho * kRho);
    }
    // Deflection and slope of the heave (0) and the pitch (1) at node i.
    auto rigid = [&](int r, int i, double& w, double& psi) {
        const double x = kLength * i / kElements - kLength / 2;
        w = r == 0 ? 1 / std::sqrt(mass) : x / std::sqrt(inertia);
        psi = r == 0 ? 0 : 1 / std::sqrt(inertia);
    };
    for (bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "two modes rigid together" : "rigid modes");
        AtomFlexData d = beam.Record(0);
        for (int r = 0; r < 2; ++r) {
            d.frequencies.push_back(mixed ? d.frequencies[0] : 0.0);
            d.selectedModes.push_back(kModes + r);
            for (int i = 0; i <= kElements; ++i) {
                double w = 0, psi = 0;
                rigid(mixed ? 0 : r, i, w, psi);
                if (mixed) {
                    const double sign = r == 0 ? 1 : -1;
                    w = (w + sign * beam.w(i, 0)) / std::sqrt(2.0);
                    psi = (psi + sign * beam.psi(i, 0)) / std::sqrt(2.0);
                }
                d.modeShapeStorage.push_back(Vector6{{0, 0, w, 0, -psi, 0}});
                d.modalStressStorage.push_back(Vector6{});
            }
        }
        if (mixed)
            d.selectedModes.erase(d.selectedModes.begin());  // the first elastic mode itself is left out
        d.modeCount = kModes + 2;
        d.selectedModeCount = static_cast<std::int32_t>(d.selectedModes.size());
        d.UseOwnedModeShapes();
        d.UseOwnedModalStress();
        EXPECT_FALSE(ReadBeam(std::move(d), "0 [rad]", "command modes = normalModes();\n"));
        EXPECT_EQ(LastCode(), std::make_pair(17, 24)) << Last();
        EXPECT_NE(Last().find("<T>"), std::string::npos) << Last();
        // Alone the heave is named; of the two mixed modes, either.
        const bool named =
            Last().find("моды 5 =") != std::string::npos || (mixed && Last().find("моды 6 =") != std::string::npos);
        EXPECT_TRUE(named) << Last();
        NextCase();
    }
}

// Welded at its root and held at its tip by a hinge along y or a ball joint (a propped cantilever): the
// tip's deflection is held, and the frequencies are those of the reduced system on the null space of the
// tip's deflection, q = N·r with w_tipᵀ·N = 0: (Nᵀ Ω² N − ω² NᵀN) r = 0. The first meets the clamped-pinned
// beam's β L = 3.9266 to within the four modes' truncation (0.3 %).
TEST_F(CantileverModesTest, ATipHeldByAJointGivesTheProppedBeamsFrequencies)
{
    const FeBeam& beam = Clamped();
    Eigen::VectorXd tip(kModes);
    Eigen::MatrixXd k = Eigen::MatrixXd::Zero(kModes, kModes);
    for (int a = 0; a < kModes; ++a) {
        tip(a) = beam.w(kElements, a);
        k(a, a) = beam.omega(a) * beam.omega(a);
    }
    const Eigen::MatrixXd N = Eigen::FullPivLU<Eigen::MatrixXd>(tip.transpose()).kernel();
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> held(N.transpose() * k * N, N.transpose() * N);
    for (const char* joint :
         {"joint P = rotational(G, B.ID_21, tip, ey);\n", "joint P = spherical(G, B.ID_21, tip);\n"}) {
        SCOPED_TRACE(joint);
        SetUp();
        ASSERT_TRUE(
            ReadBeam(beam.Record(0), "0 [rad]",
                     "point tip = point(1 [m], 0 [m], 0 [m]);\nvector ey = vector(0, 1, 0);\n" + kWelded + joint))
            << Last();
        const std::vector<double> f = NormalModes();
        ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes - 1)) << ::testing::PrintToString(Logged());
        for (int i = 0; i < kModes - 1; ++i)
            EXPECT_NEAR(f[static_cast<std::size_t>(i)] / (std::sqrt(held.eigenvalues()(i)) / (2 * std::numbers::pi)),
                        1.0, 1e-6)
                << i;
        EXPECT_NEAR(f[0] / ClosedFormFrequency(3.9266023120479), 1.0, 0.003);
        TearDown();
    }
    SetUp();
}

// Hinged at its root about y (a pinned-free beam swinging as a pendulum). Without gravity the swing is a
// rigid mode, which the command leaves out, and the elastic frequencies are those of the reduced system in
// the swing angle θ and the modes q: node j moves along z by Σ w_j q − x_j θ and turns about y by θ − Σ ψ_j q,
// so M = Σ m (dz dzᵀ + ρ² ds dsᵀ), K = diag(0, Ω²); they meet the pinned-free beam's β L = 3.9266 and 7.0686
// within the four clamped modes' truncation. Hanging under gravity along the beam (+x), with the mass
// matrix following the deformation, the potential −g Σ m (x cos θ + u sin θ) adds K_θθ = g Σ m x and
// K_θq = −g Σ m w: the swing comes back near √(g Σ m x / J) of the compound pendulum.
TEST_F(CantileverModesTest, HingedAtTheRootTheBeamSwingsAndBendsAsThePinnedBeam)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665;
    const int n = kModes + 1;
    Eigen::MatrixXd m, k, mg, kg;
    HingedSystem(beam, 0, m, k);
    HingedSystem(beam, g, mg, kg);
    const std::vector<double> free = ReducedFrequencies(k, m), hanging = ReducedFrequencies(kg, mg);
    const std::string hinge = "vector ey = vector(0, 1, 0);\njoint H = rotational(G, B.ID_1, P0, ey);\n"
                              "command modes = normalModes();\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", hinge)) << Last();
    std::vector<double> f = NormalModes();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());
    for (int i = 0; i < kModes; ++i)
        EXPECT_NEAR(f[static_cast<std::size_t>(i)] / free[static_cast<std::size_t>(i + 1)], 1.0, 1e-6) << i;
    EXPECT_NEAR(f[0] / ClosedFormFrequency(3.9266023120479), 1.0, 0.005);
    EXPECT_NEAR(f[1] / ClosedFormFrequency(7.0685827456), 1.0, 0.008);

    SetUp();
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                         hinge + "vector along = vector(1, 0, 0);\ngravity earth = parallel(along);\n",
                         ", massModel = linearMass:"))
        << Last();
    f = NormalModes();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(n)) << ::testing::PrintToString(Logged());
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(f[static_cast<std::size_t>(i)] / hanging[static_cast<std::size_t>(i)], 1.0, 1e-6) << i;
    EXPECT_NEAR(f[0] / (std::sqrt(kg(0, 0) / m(0, 0)) / kTwoPi), 1.0, 1e-3);
}

TEST_F(CantileverModesTest, HingedAndHeldByARodTheBeamIsThePinnedPinnedBeam)
{
    // A long rod to a ground point far below (a sphericalSpherical joint, one row: the tip's height).
    ExpectPinnedPinned("joint R = sphericalSpherical(G, far, B.ID_21, tip);\n", true);
}

// A ball at the tip: its rows along x and y repeat the hinge's, two of the eight rows are redundant, and the
// rows kept must leave the beam its swing about the hinge (the normal modes are taken at the straight pose,
// where the rows repeat each other exactly; off it the ball's x row is no longer redundant, by the square of
// the swing). No static case: the modes bend the beam without drawing its tip in, so the tip, at (L, 0, w) in
// the body's axes, keeps the ball's distance L from the hinge only with w = 0 and the hinge unturned. Loaded,
// the beam has no rest on which the rows could carry the load (there the ball's x row is parallel to the
// hinge's and holds no moment about the hinge), and the equilibrium iteration gives up after its 65 steps.
TEST_F(CantileverModesTest, HingedAndHeldByABallTheBeamIsThePinnedPinnedBeam)
{
    ExpectPinnedPinned("joint R = spherical(G, B.ID_21, tip);\n", false);
}

// A second beam welded by its root to the tip of the first (a 2 m cantilever of two bodies with four
// clamped modes each): the frequencies are those of the Ritz system in (q1, q2), the second body riding on
// the first's tip (node j of it at z = W + Θ x_j + w_j q2 with the tip's W = w_tip q1, Θ = ψ_tip q1),
// M = I ⊕ 0 + Σ m (dz dzᵀ + ρ² ds dsᵀ), K = diag(Ω², Ω²); the first three meet the 2 m cantilever's closed
// form as far as the Ritz basis goes (its clamped-free tip modes carry no tip shear: 1.5 %, 6 %, 0.5 %).
TEST_F(CantileverModesTest, TwoBeamsWeldedEndToEndBendAsOneLongBeam)
{
    const FeBeam& beam = Clamped();
    const int n = 2 * kModes;
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(n, n), k = Eigen::MatrixXd::Zero(n, n);
    for (int j = 0; j <= kElements; ++j) {
        const double x = kLength * j / kElements, mj = beam.masses[static_cast<std::size_t>(j)];
        Eigen::VectorXd dz = Eigen::VectorXd::Zero(n), ds = Eigen::VectorXd::Zero(n);
        for (int a = 0; a < kModes; ++a) {
            dz(a) = beam.w(kElements, a) + x * beam.psi(kElements, a);
            ds(a) = beam.psi(kElements, a);
            dz(kModes + a) = beam.w(j, a);
            ds(kModes + a) = beam.psi(j, a);
        }
        m += mj * (dz * dz.transpose() + kRho * kRho * ds * ds.transpose());
    }
    for (int a = 0; a < kModes; ++a) {
        m(a, a) += 1;
        k(a, a) = k(kModes + a, kModes + a) = beam.omega(a) * beam.omega(a);
    }
    const std::vector<double> ritz = ReducedFrequencies(k, m);
    const std::string lines = kWelded + "point P1 = point(1 [m], 0 [m], 0 [m]);\n"
                                        "node N1 = node(P1, 0 [rad], 0 [rad], 0 [rad]);\n"
                                        "flexBody B2 = flexBody(T, N1);\n"
                                        "joint W = rigid(list(B.ID_21, B2.ID_1));\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    const std::vector<double> f = NormalModes();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(n)) << ::testing::PrintToString(Logged());
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(f[static_cast<std::size_t>(i)] / ritz[static_cast<std::size_t>(i)], 1.0, 1e-6) << i;
    const double tolerance[3] = {0.015, 0.06, 0.005};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(f[static_cast<std::size_t>(i)] / (ClosedFormFrequency(kClampedBetaL[i]) / 4), 1.0, tolerance[i])
            << i;
}

}  // namespace
