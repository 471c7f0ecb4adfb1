// The cantilever's modal damping: a damped swing's logarithmic decrement and the energy it dissipates, Rayleigh
// damping giving each selected mode its own ratio, the period and decay of a struck tip after a second under
// every method, the harmonic response near the first resonance, and the damped modes of the free beam, whose
// damping is not proportional, against the first-order form of the coupled system.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComVibration.h"
#include "tests/flexbody/CantileverModesFixture.h"

namespace {

using namespace cantilever_modes;
// The beam's length, not the length dimension that base/Unit.h names kLength as well.
using cantilever_modes::kLength;

// Every mode damped at ζ = 0.05, the beam pushed and let go: the first modal coordinate decays by
// e^(−2πζ/√(1−ζ²)) per period (the modes of the welded beam do not couple), and the energy Ek + Eu lost
// over the swing is the integral of the dissipated power Wd.
TEST_F(CantileverModesTest, ADampedSwingDecaysByTheLogarithmicDecrement)
{
    const FeBeam& beam = Clamped();
    const double zeta = 0.05;
    const std::string lines = "joint J = rigid(list(G, B.ID_1));\n"
                              "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                              "sensor s = (time - 0.02 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                              "force F = force(B.ID_21, tip, down, load, list());\n"
                              "command run = constRK4(0.8 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(zeta), "0 [rad]", lines)) << Last();
    ExpectDecrementAndDissipation(zeta);
}

// Rayleigh damping in the file, c_k = α ω_k² + β, gives every mode its own ratio ζ_k = (α ω_k² + β) / (2 ω_k):
// 0.020 for the first mode, 0.0096 for the second. The file selects the second mode before the first, so the
// modal coordinates q = (q_2, q_1) must take the damping of their own modes. The vibration analysis gives
// each mode its ratio, and after a push at the tip each modal coordinate decays by its own logarithmic
// decrement 2πζ_k/√(1 − ζ_k²) per period (the modes of the welded beam do not couple).
TEST_F(CantileverModesTest, EachModeDecaysAtItsOwnDampingRatio)
{
    const FeBeam& beam = Clamped();
    const double alpha = 4e-5, beta = 2.0;  // s and 1/s
    AtomFlexData d = beam.Record(0);
    d.damping.model = 2;
    d.damping.ksiOrAlpha = alpha;
    d.damping.beta = beta;
    double zeta[kModes];
    for (int c = 0; c < kModes; ++c) {
        const double w = beam.omega(c);
        zeta[c] = (alpha * w * w + beta) / (2 * w);
        d.damping.coefficients.push_back(alpha * w * w + beta);
        d.damping.ratios.push_back(zeta[c]);
    }
    d.blocks[fb::mfbBlockNames.at(12)].present = true;
    d.selectedModes = {1, 0};
    d.selectedModeCount = 2;
    EXPECT_NEAR(zeta[0], 0.0201, 1e-4);
    EXPECT_NEAR(zeta[1], 0.0096, 1e-4);
    const std::string lines = "joint J = rigid(list(G, B.ID_1));\n"
                              "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                              "sensor s = (time - 0.02 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                              "force F = force(B.ID_21, tip, down, load, list());\n"
                              "command modes = normalModes(freqDamping = yesDamping:);\n"
                              "command run = constRK4(0.8 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(ReadBeam(std::move(d), "0 [rad]", lines)) << Last();
    auto* modes = RunModes();
    ASSERT_NE(modes, nullptr) << Last() << ::testing::PrintToString(Logged());
    ASSERT_EQ(modes->relativeDamping.size(), 2u);
    ASSERT_EQ(modes->undampedFrequencies.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(modes->undampedFrequencies[static_cast<std::size_t>(c)] / (beam.omega(c) / (2 * std::numbers::pi)),
                    1.0, 1e-6)
            << c;
        EXPECT_NEAR(modes->relativeDamping[static_cast<std::size_t>(c)], zeta[c], 1e-6) << c;
    }
    std::vector<double> q[2];
    BodyFrames frames;
    ASSERT_TRUE(RunAtTip(frames, [&] {
        for (int k = 0; k < 2; ++k)
            q[k].push_back(body->ModeCount() == 2 ? body->q[k] : 0.0);
        return 0.0;
    }));
    // Coordinate k carries mode 1 − k.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const std::vector<double>& v = q[k];
        ASSERT_EQ(v.size(), frames.times.size());
        // The peaks after the push, each refined by a parabola through its three samples.
        std::vector<double> peaks;
        for (std::size_t i = 1; i + 1 < v.size(); ++i)
            if (frames.times[i] > 0.1 && v[i] > v[i - 1] && v[i] >= v[i + 1]) {
                const double a = v[i - 1], b = v[i], c = v[i + 1];
                peaks.push_back(b - (a - c) * (a - c) / (8 * (a - 2 * b + c)));
            }
        ASSERT_GE(peaks.size(), 4u);
        const double z = zeta[1 - k];
        const double decrement = 2 * std::numbers::pi * z / std::sqrt(1 - z * z);
        const double mean = std::log(peaks.front() / peaks.back()) / static_cast<double>(peaks.size() - 1);
        EXPECT_NEAR(mean / decrement, 1.0, 0.01);
    }
}

// Every mode damped at ζ = 0.01, the tip struck by a smooth pulse F0 exp(−((t − t0)/τ)²): the first modal
// coordinate then swings at ω_d = ω_1 √(1 − ζ²) within the envelope
// |w_1| F0 τ √π e^(−ω_1²(1 − 2ζ²)τ²/4) e^(−ζω_1(t − t0)) / ω_d, its peaks √(1 − ζ²) of it. Under every
// method the period and the first peak after 0.95 s meet that, and the displacement and velocity sensors
// on the tip node read the node's motion.
TEST_F(CantileverModesTest, EveryMethodKeepsTheTipsPeriodAndDecayAfterOneSecond)
{
    const FeBeam& beam = Clamped();
    const double zeta = 0.01, tau = 0.005, t0 = 0.02;
    const double w1 = beam.omega(0), wd = w1 * std::sqrt(1 - zeta * zeta);
    const double a0 = std::abs(beam.w(kElements, 0)) * tau * std::sqrt(std::numbers::pi) *
                      std::exp(-w1 * w1 * (1 - 2 * zeta * zeta) * tau * tau / 4) / wd;
    for (const char* run :
         {"constRK4(1.05 [s], 0.0001 [s])", "autoRKF5(1.05 [s], 0.0005 [s], 1e-7 [s], 0.001 [s], 1e-8, 1e-8)",
          "constGear(1.05 [s], 0.0002 [s], 2)", "constPARK(1.05 [s], 0.0002 [s], 2)",
          "autoPARK(1.05 [s], 0.0002 [s], 4, 0.000001 [s], 0.001 [s], 0.000001, 0.000001)"}) {
        SCOPED_TRACE(run);
        const std::string lines = kWelded +
                                  "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                  "vector ez = vector(0, 0, 1);\n"
                                  "sensor s = (time - 0.02 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                                  "force F = force(B.ID_21, tip, down, load, list());\n"
                                  "sensor x = bodyDisplacement(G, tip, ez, B.ID_21, tip);\n"
                                  "sensor v = transVelocity(G, ez, B.ID_21, tip);\n"
                                  "command run = " +
                                  std::string(run) + ";\n";
        ASSERT_TRUE(ReadBeam(beam.Record(zeta), "0 [rad]", lines)) << Last();
        auto* x = dynamic_cast<dmsSensor*>(store->FindByName("x"));
        auto* v = dynamic_cast<dmsSensor*>(store->FindByName("v"));
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_TRUE(x && v && tip);
        std::vector<double> q1;
        double sensorError = 0;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            q1.push_back(body->q.count() > 0 ? body->q[0] : std::nan(""));
            double xv = std::nan(""), vv = std::nan("");
            x->Invalidate();
            v->Invalidate();
            if (!x->Value(xv) || !v->Value(vv))
                sensorError = std::nan("");
            sensorError =
                std::max({sensorError, std::abs(xv - tip->globalFrame().origin.z), std::abs(vv - tip->velocity().z)});
            return 0.0;
        }));
        ASSERT_NEAR(frames.times.back(), 1.05, 1e-9);
        EXPECT_LT(sensorError, 1e-12);
        const std::vector<double> crossings = Crossings(frames.times, q1, 0.05);
        ASSERT_GE(crossings.size(), 10u);
        EXPECT_NEAR(CrossingFrequency(crossings) / (wd / kTwoPi), 1.0, 1e-4);
        double peak = 0, at = 0;
        for (std::size_t i = 1; i + 1 < q1.size() && at == 0; ++i)
            if (frames.times[i] > 0.95 && std::abs(q1[i]) >= std::abs(q1[i - 1]) &&
                std::abs(q1[i]) >= std::abs(q1[i + 1])) {
                peak = std::abs(q1[i]);
                at = frames.times[i];
            }
        ASSERT_GT(at, 0.0);
        EXPECT_NEAR(peak / (a0 * std::exp(-zeta * w1 * (at - t0)) * std::sqrt(1 - zeta * zeta)), 1.0, 3e-4) << at;
        NextCase();
    }
}

// Every mode damped at ζ = 0.02 and a 1 N harmonic force at the tip: near the first resonance (r = 0.9, 1,
// 1.1) the tip's amplitude is the reduced system's |Σ_k w_k² / (ω_k² − ω² + 2iζω_kω)|, close to the first
// mode's P / (k √((1 − r²)² + (2ζr)²)) with k = ω_1² / w_1² (at resonance within 1e-4, beside it within the
// other modes' static part), and the tip's velocity amplitude is ω times it.
TEST_F(CantileverModesTest, AHarmonicTipForceNearResonanceGivesTheDampedAmplitude)
{
    const FeBeam& beam = Clamped();
    const double zeta = 0.02, f1 = beam.omega(0) / kTwoPi;
    const double ratios[] = {0.9, 1.0, 1.1};
    std::string lines = kWelded + "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                  "vector ez = vector(0, 0, 1);\nsensor load = 1 [N];\n"
                                  "force F = force(B.ID_21, tip, down, load, list());\n"
                                  "sensor x = bodyDisplacement(G, tip, ez, B.ID_21, tip);\n"
                                  "sensor v = transVelocity(G, ez, B.ID_21, tip);\n";
    for (int i = 0; i < 3; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "scalar f%d = %.17g [Hz];\n", i, ratios[i] * f1);
        lines += line;
    }
    lines += "command vib = vibrationResponse(list(x, v), list(f0, f1, f2), freqDamping = yesDamping:);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(zeta), "0 [rad]", lines)) << Last();
    auto* vib = dynamic_cast<dmsComVibration*>(store->FindByName("vib"));
    ASSERT_NE(vib, nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(vib->Execute()) << ::testing::PrintToString(Logged());
    store->ReleaseModel();
    ASSERT_EQ(vib->response.size(), 3u);
    const double k1 = beam.omega(0) * beam.omega(0) / (beam.w(kElements, 0) * beam.w(kElements, 0));
    for (int i = 0; i < 3; ++i) {
        const double r = ratios[i], omega = r * beam.omega(0);
        std::complex<double> reduced = 0;
        for (int c = 0; c < kModes; ++c) {
            const double wc = beam.omega(c);
            reduced += beam.w(kElements, c) * beam.w(kElements, c) /
                       std::complex<double>(wc * wc - omega * omega, 2 * zeta * wc * omega);
        }
        const double oneMode = 1 / (k1 * std::sqrt((1 - r * r) * (1 - r * r) + 4 * zeta * zeta * r * r));
        const std::vector<double>& response = vib->response[static_cast<std::size_t>(i)];
        ASSERT_EQ(response.size(), 2u);
        EXPECT_NEAR(response[0] / std::abs(reduced), 1.0, 1e-6) << r;
        EXPECT_NEAR(response[0] / oneMode, 1.0, r == 1.0 ? 1e-4 : 0.01) << r;
        EXPECT_NEAR(response[1] / (omega * std::abs(reduced)), 1.0, 1e-6) << r;
    }
}

// Free in space with its clamped-root modes, every mode damped at ζ = 0.02: the damping acts on the modal
// rates only, while the free modes mix the rigid motion with the modes, so the damped modes are those of the
// reduced system in the rigid heave Z, pitch θ and the modes q (node j at z = Z − x_j θ + w_j q, turned by
// θ − ψ_j q; C = diag(0, 0, 2ζΩ)), from the eigenvalues λ of its first-order form: undamped frequency
// |λ|/2π, damped Im λ/2π and ratio −Re λ/|λ|, none of them 0.02 (the damping is not proportional).
TEST_F(CantileverModesTest, FreeWithClampedModesTheDampedModesAreTheCoupledSystems)
{
    const FeBeam& beam = Clamped();
    const double zeta = 0.02;
    const int n = 2 + kModes;
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(n, n), k = Eigen::MatrixXd::Zero(n, n), c = k;
    for (int j = 0; j <= kElements; ++j) {
        const double x = kLength * j / kElements, mj = beam.masses[static_cast<std::size_t>(j)];
        Eigen::VectorXd dz = Eigen::VectorXd::Zero(n), ds = Eigen::VectorXd::Zero(n);
        dz(0) = 1;
        dz(1) = -x;
        ds(1) = 1;
        for (int a = 0; a < kModes; ++a) {
            dz(2 + a) = beam.w(j, a);
            ds(2 + a) = -beam.psi(j, a);
        }
        m += mj * (dz * dz.transpose() + kRho * kRho * ds * ds.transpose());
    }
    for (int a = 0; a < kModes; ++a) {
        k(2 + a, 2 + a) = beam.omega(a) * beam.omega(a);
        c(2 + a, 2 + a) = 2 * zeta * beam.omega(a);
    }
    const std::vector<std::complex<double>> lambda = DampedEigenvalues(m, k, c);
    ASSERT_EQ(lambda.size(), static_cast<std::size_t>(kModes));

    ASSERT_TRUE(ReadBeam(beam.Record(zeta), "0 [rad]", "command modes = normalModes(freqDamping = yesDamping:);\n"))
        << Last();
    auto* modes = RunModes();
    ASSERT_NE(modes, nullptr) << Last() << ::testing::PrintToString(Logged());
    ASSERT_EQ(modes->dampedFrequencies.size(), lambda.size());
    ASSERT_EQ(modes->undampedFrequencies.size(), lambda.size());
    ASSERT_EQ(modes->relativeDamping.size(), lambda.size());
    for (std::size_t i = 0; i < lambda.size(); ++i) {
        EXPECT_NEAR(modes->dampedFrequencies[i] / (lambda[i].imag() / kTwoPi), 1.0, 1e-6) << i;
        EXPECT_NEAR(modes->undampedFrequencies[i] / (std::abs(lambda[i]) / kTwoPi), 1.0, 1e-6) << i;
        EXPECT_NEAR(modes->relativeDamping[i] / (-lambda[i].real() / std::abs(lambda[i])), 1.0, 1e-6) << i;
        EXPECT_GT(std::abs(modes->relativeDamping[i] - zeta), 0.01) << i;
    }
}

}  // namespace
