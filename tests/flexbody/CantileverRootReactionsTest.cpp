// The cantilever clamped at its root by a joint that holds all six freedoms (a joint with equations, so that its
// reaction can be read) carries at rest its weight W = ρA L g and a tip load P: whatever the modes, the beam as a
// whole balances, so the clamp pushes the root up by P + W and holds it against the loads' moment about the root,
// P L + W L / 2 about y (the deflection shifts the loads along x by its square alone). The clamp is the weld's:
// the beam keeps the welded beam's frequencies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/flexbody/CantileverModesFixture.h"

namespace {

using namespace cantilever_modes;
// The beam's length, not the length dimension that base/Unit.h names kLength as well.
using cantilever_modes::kLength;

}  // namespace

TEST_F(CantileverModesTest, AClampAtTheRootCarriesTheBeamsWeightTipLoadAndTheirMoment)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665, p = 1.0, weight = kRhoA * kLength * g;
    mekvora::test::writeFile(dir / "tip.txt", "<LoadFB Nodal>\n21 0 0 -1\n</LoadFB>\n");
    const std::string lines =
        "node R = node(P0, 0 [rad], 0 [rad], 0 [rad]);\n"
        "vector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\nvector down = vector(0, 0, -1);\n"
        "body G < (R, ey, ez, down);\n"
        "joint C = user(G, B.ID_1, R, noX:, noY:, noZ:, noFiX:, noFiY:, noFiZ:);\n"
        "gravity earth = parallel(down);\n"
        "load L = loadFB2(B, \"" +
        (dir / "tip.txt").string() +
        "\");\n"
        "sensor up = projectionF(C, B.ID_1, ez);\n"
        "sensor turn = projectionM(C, B.ID_1, P0, ey);\n"
        "command modes = normalModes();\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    const std::vector<double> f = NormalModes();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());
    for (int k = 0; k < kModes; ++k)
        EXPECT_NEAR(f[static_cast<std::size_t>(k)] / (beam.omega(k) / kTwoPi), 1.0, 1e-6) << k;
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    const auto value = [this](const char* name) {
        auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
        double v = std::nan("");
        if (!sensor)
            return v;
        sensor->Invalidate();
        return sensor->Value(v) ? v : std::nan("");
    };
    EXPECT_NEAR(value("up"), p + weight, 1e-6 * (p + weight));
    EXPECT_NEAR(value("turn"), -(p * kLength + weight * kLength / 2), 1e-5 * (p + weight));
    store->ReleaseModel();
}
