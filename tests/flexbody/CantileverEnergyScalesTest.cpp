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
        ExpectDecrementAndDissipation(c.damping * zeta / std::sqrt(c.stiffness));
    }
}
