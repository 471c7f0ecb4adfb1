// The cantilever's energy sensors under the template's relative stiffness s and damping r (the modal stiffness
// s ω², the coefficients r 2ζω): at rest under a tip load P the strain energy Eu is Clapeyron's ½ P δ of the
// tip's deflection δ = P Σ w_k² / (s ω_k²); swinging freely the energy Ek + Eu falls by the integral of the
// dissipated power Wd, and each modal coordinate decays by the logarithmic decrement of the ratio r ζ / √s.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/flexbody/CantileverModesFixture.h"

namespace {

using namespace cantilever_modes;

}  // namespace

TEST_F(CantileverModesTest, TheEnergySensorsFollowTheTemplatesStiffnessAndDamping)
{
    const FeBeam& beam = Clamped();
    const double zeta = 0.02;
    struct Case {
        const char* keys;
        double stiffness, damping;
    } cases[] = {{"", 1, 1}, {", relStiff = 4", 4, 1}, {", relStiff = 4, relDamp = 2", 4, 2}};
    mekvora::test::writeFile(dir / "tip.txt", "<LoadFB Nodal>\n21 0 0 -1\n</LoadFB>\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        NextCase();
        double deflection = 0;
        for (int k = 0; k < kModes; ++k)
            deflection -= beam.w(kElements, k) * beam.w(kElements, k) / (c.stiffness * beam.omega(k) * beam.omega(k));
        ASSERT_TRUE(ReadBeam(beam.Record(zeta), "0 [rad]",
                             kWelded + "load L = loadFB2(B, \"" + (dir / "tip.txt").string() + "\");\n", c.keys))
            << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(SolveStatics());
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(tip, nullptr);
        const double force = 1e-4 / (c.stiffness * beam.omega(0) * beam.omega(0));
        EXPECT_NEAR(tip->globalFrame().origin.z, deflection, kModes * force);
        auto* eu = dynamic_cast<dmsSensor*>(body->FindChild("Eu"));
        ASSERT_NE(eu, nullptr);
        eu->Invalidate();
        double u = 0;
        ASSERT_TRUE(eu->Value(u));
        EXPECT_NEAR(u / (-0.5 * deflection), 1.0, 1e-4);
        store->ReleaseModel();

        NextCase();
        ASSERT_TRUE(ReadBeam(beam.Record(zeta), "0 [rad]",
                             "joint J = rigid(list(G, B.ID_1));\n"
                             "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                             "sensor s = (time - 0.02 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                             "force F = force(B.ID_21, tip, down, load, list());\n"
                             "command run = constRK4(0.8 [s], 0.0002 [s]);\n",
                             c.keys))
            << Last();
        auto* ek = dynamic_cast<dmsSensor*>(body->FindChild("Ek"));
        eu = dynamic_cast<dmsSensor*>(body->FindChild("Eu"));
        auto* wd = dynamic_cast<dmsSensor*>(body->FindChild("Wd"));
        ASSERT_TRUE(ek && eu && wd);
        std::vector<double> q1, energy, power;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            q1.push_back(body->ModeCount() > 0 ? body->q[0] : 0.0);
            double k = 0, e = 0, p = 0;
            const bool a = ek->Value(k), b = eu->Value(e), d = wd->Value(p);
            energy.push_back(a && b ? k + e : -1.0);
            power.push_back(d ? p : -1.0);
            return 0.0;
        }));
        ASSERT_EQ(q1.size(), frames.times.size());
        std::vector<double> peaks;
        for (std::size_t i = 1; i + 1 < q1.size(); ++i)
            if (frames.times[i] > 0.1 && q1[i] > q1[i - 1] && q1[i] >= q1[i + 1]) {
                const double a = q1[i - 1], b = q1[i], d = q1[i + 1];
                peaks.push_back(b - (a - d) * (a - d) / (8 * (a - 2 * b + d)));
            }
        ASSERT_GE(peaks.size(), 4u);
        const double ratio = c.damping * zeta / std::sqrt(c.stiffness);
        const double decrement = 2 * std::numbers::pi * ratio / std::sqrt(1 - ratio * ratio);
        for (std::size_t i = 1; i < peaks.size(); ++i)
            EXPECT_NEAR(std::log(peaks[i - 1] / peaks[i]) / decrement, 1.0, 0.01) << i;
        std::size_t start = 0;
        while (start < frames.times.size() && frames.times[start] < 0.1)
            ++start;
        ASSERT_LT(start + 10, frames.times.size());
        double dissipated = 0;
        for (std::size_t i = start + 1; i < frames.times.size(); ++i) {
            ASSERT_GE(power[i], 0.0) << frames.times[i];
            dissipated += 0.5 * (power[i] + power[i - 1]) * (frames.times[i] - frames.times[i - 1]);
        }
        const double lost = energy[start] - energy.back();
        ASSERT_GT(lost, 0.0);
        EXPECT_NEAR(dissipated / lost, 1.0, 1e-3);
    }
}
