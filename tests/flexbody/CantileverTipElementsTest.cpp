// Force elements from the ground straight to the cantilever's tip node, and a moment element on it, each acting through
// the node's motion in the modes: its deflection w_k along z and its turn −ψ_k about y. A translational element of
// stiffness k and damping c along z adds k w wᵀ and c w wᵀ to the welded beam's modal Ω² and 0, a rotary one about y κ
// ψ ψᵀ and c_r ψ ψᵀ (M = I, the modes being of unit modal mass). The damped modes are then the eigenvalues λ of the
// first-order form of the reduced system: undamped frequency |λ|/2π, ratio −Re λ/|λ|.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "tests/flexbody/CantileverModesFixture.h"

namespace {

using namespace cantilever_modes;
// The beam's length, not the length dimension that base/Unit.h names kLength as well.
using cantilever_modes::kLength;

// A bushing file whose curves are zero but along z (kz N/m) and about y (ky N m/rad), damped by cz and cy in
// those directions alone.
std::string TipBushing(const mekvora::test::TempDir& dir, double kz, double ky, double cz, double cy)
{
    const char* names[6] = {"Fx", "Fy", "Fz", "Mx", "My", "Mz"};
    const double slopes[6] = {0, 0, kz, 0, ky, 0};
    std::string curves;
    for (int i = 0; i < 6; ++i) {
        const std::string file = (dir / (std::string(names[i]) + ".tbl")).string();
        mekvora::test::writeFile(file, "2\nx[]\ty[]\n-1 " + std::to_string(-slopes[i]) + "\n0 0\n1 " +
                                           std::to_string(slopes[i]) + "\n");
        curves += "  <" + std::string(names[i]) + "_Curve>" + file + "</" + names[i] + "_Curve>\n";
    }
    const std::string sbl = (dir / "tip.sbl").string();
    mekvora::test::writeFile(sbl, "<SilentBlock Fx_damping=\"0 [N s/m]\" Fy_damping=\"0 [N s/m]\" Fz_damping=\"" +
                                      std::to_string(cz) + " [N s/m]\" Mx_damping=\"0 [N m s/rad]\" My_damping=\"" +
                                      std::to_string(cy) + " [N m s/rad]\" Mz_damping=\"0 [N m s/rad]\">\n" + curves +
                                      "</SilentBlock>\n");
    return sbl;
}

}  // namespace

// Dampers, a damped spring and a bushing at the tip node, each against the reduced system it makes: its damped
// modes, and a run in which the tip, pushed down by a pulse slow beside the second mode and let go, swings on the
// first damped mode, crossing its rest every half damped period π / Im λ₁, its peaks falling as e^(Re λ₁ t).
TEST_F(CantileverModesTest, ElementsAtTheTipNodeActThroughItsModalDeflectionAndTurn)
{
    const FeBeam& beam = Clamped();
    const Eigen::VectorXd w = TipDeflections(beam);
    Eigen::VectorXd psi(kModes);
    for (int c = 0; c < kModes; ++c)
        psi(c) = beam.psi(kElements, c);
    const Eigen::MatrixXd ww = w * w.transpose(), pp = psi * psi.transpose();
    const std::string sbl = TipBushing(dir, 300, 40, 1.5, 0.02);
    struct Case {
        std::string element;
        double kz, ky, cz, cy;
    } cases[] = {
        {"force D = damperTrans(G, tip, ez, B.ID_21, tip, 2 [N s/m]);\n", 0, 0, 2, 0},
        {"force D = damper(G, below, B.ID_21, tip, 2 [N s/m]);\n", 0, 0, 2, 0},
        {"force D = damperRotary(G, tip, ey, B.ID_21, tip, 0.05 [N m s/rad]);\n", 0, 0, 0, 0.05},
        {"force D = damperComplex(G, below, B.ID_21, tip, 2 [N s/m], 0.05 [N m s/rad]);\n", 0, 0, 2, 0.05},
        {"force D = springTrans(G, tip, ez, B.ID_21, tip, 500 [N/m], damp = 0.004 [s]);\n", 500, 0, 2, 0},
        {"force D = springRotary(G, tip, ey, B.ID_21, tip, 20 [N m/rad], damp = 0.0025 [s]);\n", 0, 20, 0, 0.05},
        {"force D = silentBlock(G, N, B.ID_21, \"" + sbl + "\");\n", 300, 40, 1.5, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        NextCase();
        const auto expected = DampedModes(Eigen::MatrixXd::Identity(kModes, kModes),
                                          ModalStiffness(beam) + c.kz * ww + c.ky * pp, c.cz * ww + c.cy * pp);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(kModes));
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                             "joint J = rigid(list(G, B.ID_1));\n"
                             "point tip = point(1 [m], 0 [m], 0 [m]);\n"
                             "point below = point(1 [m], 0 [m], -0.5 [m]);\n"
                             "vector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
                             "node N = node(tip, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "body G < (tip, below, ey, ez, N);\n" +
                                 c.element + "command modes = normalModes(freqDamping = yesDamping:);\n"))
            << Last();
        auto* modes = RunModes();
        ASSERT_NE(modes, nullptr) << Last() << ::testing::PrintToString(Logged());
        ASSERT_EQ(modes->undampedFrequencies.size(), expected.size());
        ASSERT_EQ(modes->relativeDamping.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(modes->undampedFrequencies[i] / expected[i].first, 1.0, 1e-6) << i;
            EXPECT_NEAR(modes->relativeDamping[i], expected[i].second, 1e-6) << i;
        }

        NextCase();
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                             "joint J = rigid(list(G, B.ID_1));\n"
                             "point tip = point(1 [m], 0 [m], 0 [m]);\n"
                             "point below = point(1 [m], 0 [m], -0.5 [m]);\n"
                             "vector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
                             "node N = node(tip, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "body G < (tip, below, ey, ez, N);\n" +
                                 c.element +
                                 "vector down = vector(0, 0, -1);\n"
                                 "sensor s = (time - 0.1 [s]) / 0.03 [s];\nsensor push = 1 [N] * exp(0 - s * s);\n"
                                 "force P = force(B.ID_21, tip, down, push, list(), fixing = unlock:);\n"
                                 "command run = constRK4(1.2 [s], 0.0005 [s]);\n"))
            << Last();
        BodyFrames frames;
        // The tip's deflection Σ w_k q_k.
        ASSERT_TRUE(RunAtTip(frames, [this, &w] {
            double tipZ = 0;
            for (int k = 0; k < kModes && k < body->q.count(); ++k)
                tipZ += w(k) * body->q[k];
            return tipZ;
        }));
        ASSERT_NEAR(frames.times.back(), 1.2, 1e-9);
        const std::vector<double>& z = frames.probes;
        std::vector<double> peakTimes, peaks;
        for (std::size_t i = 1; i + 1 < z.size(); ++i)
            if (frames.times[i] > 0.25 && std::abs(z[i]) > std::abs(z[i - 1]) && std::abs(z[i]) >= std::abs(z[i + 1])) {
                peakTimes.push_back(frames.times[i]);
                peaks.push_back(std::abs(z[i]));
            }
        ASSERT_GE(peaks.size(), 6u);
        const std::vector<double> crossings = Crossings(frames.times, z, 0.25);
        ASSERT_GE(crossings.size(), 6u);
        const double f1 = expected[0].first, zeta1 = expected[0].second;
        EXPECT_NEAR(CrossingFrequency(crossings) / (f1 * std::sqrt(1 - zeta1 * zeta1)), 1.0, 5e-4);
        const double decay = std::log(peaks.back() / peaks.front()) / (peakTimes.back() - peakTimes.front());
        EXPECT_NEAR(decay / (-zeta1 * kTwoPi * f1), 1.0, 3e-3);
    }
}

// A moment of 0.5 N·m about y on the tip node, from a moment element whose axis stays along y or turns with the
// node: the node turns by −ψ about y, so the modes take Q_k = −ψ_k M and the tip rests at Σ w_k Q_k / ω_k², within
// the four modes' truncation the beam's −M L² / 2EI, and turns by Σ ψ_k Q_k / ω_k² about −y, M L / EI (the slope
// closes on it slowly, the modes' tip slopes growing with their order: 90 % with four). A turning
// axis differs from a fixed one by the second order alone at rest.
TEST_F(CantileverModesTest, AMomentElementAtTheTipBendsTheBeamAsItsClosedForm)
{
    const FeBeam& beam = Clamped();
    const double moment = 0.5;
    double deflection = 0, slope = 0;
    for (int c = 0; c < kModes; ++c) {
        const double q = -beam.psi(kElements, c) * moment / (beam.omega(c) * beam.omega(c));
        deflection += beam.w(kElements, c) * q;
        slope += beam.psi(kElements, c) * q;
    }
    EXPECT_NEAR(deflection / (-moment * kLength * kLength / (2 * kEI)), 1.0, 0.01);
    EXPECT_NEAR(slope / (-moment * kLength / kEI), 1.0, 0.1);
    for (const char* fixing : {"lock:", "unlock:"}) {
        SCOPED_TRACE(fixing);
        NextCase();
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                             std::string(kWelded) +
                                 "point tip = point(1 [m], 0 [m], 0 [m]);\nvector ey = vector(0, 1, 0);\n"
                                 "sensor m = 0.5 [N m];\n"
                                 "force M = moment(B.ID_21, tip, ey, m, list(), fixing = " +
                                 fixing + ");\n"))
            << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(SolveStatics());
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(tip, nullptr);
        const double goal = kModes * 1e-4 / (beam.omega(0) * beam.omega(0));
        EXPECT_NEAR(tip->globalFrame().origin.z, deflection, goal + 1e-6 * std::abs(deflection));
        // The node's x axis tilts down by the slope: its z component is −sin of the turn about y.
        EXPECT_NEAR(tip->globalFrame().axes.column(0).z, slope, 10 * goal + 1e-6 * std::abs(slope));
        store->ReleaseModel();
    }
}
