// The cantilever at rest under a tip load and under its own weight with one, two, three and four modes kept
// (and two modes kept out of order): the tip rests at the reduced system's answer for the modes kept, and that
// answer carries the modal truncation error of the continuous clamped-free beam. With φ_n the beam's shapes
// normalised to ∫φ² dx = L, the modes kept give the tip Σ_n φ_n(L)² P / (ρA L ω_n²) under a tip load P and
// Σ_n φ_n(L) q ∫φ_n dx / (ρA L ω_n²) under a uniform load q: 12 / (β_n L)⁴ of P L³ / 3EI per mode (97.1 % for
// the first), and for the weight 1.3 % more than q L⁴ / 8EI with the first mode alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/flexbody/CantileverModesFixture.h"
#include "tests/flexbody/ClosedFormCantilever.h"

namespace {

using namespace cantilever_modes;
// The beam's length, not the length dimension that base/Unit.h names kLength as well.
using cantilever_modes::kLength;

constexpr double kGravity = 9.80665;

// φ_n(L) and ∫φ_n dx of the continuous beam's shape n, normalised to ∫φ_n² dx = L (Simpson's rule).
void ContinuousShape(int n, double& tip, double& area)
{
    const int steps = 2000;
    double sum = 0, squares = 0;
    for (int i = 0; i <= steps; ++i) {
        const double x = kLength * i / steps, weight = (i == 0 || i == steps) ? 1 : (i % 2 ? 4 : 2);
        double w = 0, slope = 0;
        closedbeam::Shape(n, x, w, slope);
        sum += weight * w;
        squares += weight * w * w;
    }
    const double h = kLength / steps / 3;
    const double scale = std::sqrt(kLength / (squares * h));
    double w = 0, slope = 0;
    closedbeam::Shape(n, kLength, w, slope);
    tip = scale * w;
    area = scale * sum * h;
}

// The continuous beam's tip deflection from the modes kept, for a tip load P down (gravity false) or its own
// weight down.
double ContinuousTip(const std::vector<std::int32_t>& kept, bool gravity)
{
    double tip = 0;
    for (std::int32_t n : kept) {
        double at = 0, area = 0;
        ContinuousShape(n, at, area);
        const double beta = kClampedBetaL[n] / kLength;
        const double omega2 = std::pow(beta, 4) * kEI / kRhoA;
        tip += at * -(gravity ? kRhoA * kGravity * area : at) / (kRhoA * kLength * omega2);
    }
    return tip;
}

}  // namespace

TEST_F(CantileverModesTest, TheModesKeptSetTheStaticDeflectionsTruncation)
{
    const FeBeam& beam = Clamped();
    const double tipLoad = -std::pow(kLength, 3) / (3 * kEI);
    const double weight = -kRhoA * kGravity * std::pow(kLength, 4) / (8 * kEI);
    // The closed forms of the truncation themselves: the first mode's share of each load.
    EXPECT_NEAR(ContinuousTip({0}, false) / tipLoad, 12 / std::pow(kClampedBetaL[0], 4), 1e-9);
    EXPECT_NEAR(ContinuousTip({0}, true) / weight, 1.0134, 1e-4);
    const std::vector<std::vector<std::int32_t>> selections = {{0}, {0, 1}, {0, 1, 2}, {0, 1, 2, 3}, {3, 1}};
    mekvora::test::writeFile(dir / "tip.txt", "<LoadFB Nodal>\n21 0 0 -1\n</LoadFB>\n");
    for (bool gravity : {false, true}) {
        double lastError = 1;
        for (const auto& kept : selections) {
            SCOPED_TRACE(::testing::PrintToString(kept) + (gravity ? " weight" : " tip load"));
            NextCase();
            // The reduced system of the modes kept: q_k = Q_k / ω_k², Q_k the load's work on mode k.
            double reduced = 0;
            for (std::int32_t c : kept) {
                double q = 0;
                if (gravity)
                    for (int j = 0; j <= kElements; ++j)
                        q += -kGravity * beam.masses[static_cast<std::size_t>(j)] * beam.w(j, c);
                else
                    q = -beam.w(kElements, c);
                reduced += beam.w(kElements, c) * q / (beam.omega(c) * beam.omega(c));
            }
            AtomFlexData d = beam.Record(0);
            d.selectedModes = kept;
            d.selectedModeCount = static_cast<std::int32_t>(kept.size());
            ASSERT_TRUE(
                ReadBeam(std::move(d), "0 [rad]",
                         kWelded + (gravity ? "vector down = vector(0, 0, -1);\n"
                                              "gravity earth = parallel(down);\n"
                                            : "load L = loadFB2(B, \"" + (dir / "tip.txt").string() + "\");\n")))
                << Last();
            ASSERT_TRUE(store->FixModel()) << Last();
            ASSERT_TRUE(SolveStatics());
            const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
            ASSERT_NE(tip, nullptr);
            const double z = tip->globalFrame().origin.z;
            EXPECT_NEAR(z, reduced, 4e-4 / (beam.omega(0) * beam.omega(0)));
            // The discrete beam's modes carry the continuous beam's truncation to its 20 elements' error (the
            // fourth mode's frequency is 0.4 % off).
            EXPECT_NEAR(z / ContinuousTip(kept, gravity), 1.0, kept.front() == 0 ? 3e-3 : 1e-2);
            store->ReleaseModel();
            if (kept.front() != 0)
                continue;
            // Under the tip load every mode adds to the deflection, so each further mode brings the tip closer to
            // P L³ / 3EI; under the weight the modes alternate, the first overshoots q L⁴ / 8EI by 1.3 % and the
            // four modes hold it to 0.2 %.
            const double error = std::abs(z / (gravity ? weight : tipLoad) - 1);
            if (!gravity) {
                EXPECT_LT(error, lastError);
            } else if (kept.size() == 1) {
                EXPECT_NEAR(error, 0.0134, 1e-3);
            } else if (kept.size() == 4) {
                EXPECT_LT(error, 2e-3);
            }
            lastError = error;
        }
    }
}
