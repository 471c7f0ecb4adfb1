// The boundary problem and the optimisation commands with a dynamics run as their study: an undamped 1 kg
// slider on a spring k released 0.01 m from rest, x(T) = 0.01 cos(sqrt(k) T) after T = 0.3 s. Its lowest end
// over k is -0.01 m at sqrt(k) T = pi, k = (pi / T)^2 = 109.66 N/m; held at x(T) >= -0.005 m within
// k <= 200 N/m it is -0.005 m at sqrt(k) T = 4 pi / 3, k = (4 pi / 3 T)^2 = 194.96 N/m, which is also the
// stiffness that ends the run at -0.005 m.
#include <cmath>
#include <numbers>
#include <string>

#include "analysis/multirun/dmsComBoundaryProblem.h"
#include "analysis/multirun/dmsComOptimizeComplex.h"
#include "analysis/multirun/dmsComOptimizeHookeJeeves.h"
#include "tests/analysis/multirun/DampedSliderText.h"
#include "tests/analysis/multirun/VectorCommandFixture.h"

namespace {

constexpr double kEnd = 0.3;
const double kLowestEnd = std::pow(std::numbers::pi / kEnd, 2);
const double kHalfBack = std::pow(4 * std::numbers::pi / (3 * kEnd), 2);

const std::string kReleasedSlider = "scalar k = 150 [N/m];\n" + std::string(identificationtest::kSliderOnSpring) +
                                    "sensor x = bodyDisplacement(base, rest, ex, slider, centre);\n"
                                    "set ground = base;\n"
                                    "command dyn = constRK4(0.3 [s], 0.0001 [s]);\n"
                                    "scalar ks = 100;\nscalar klo = 50 [N/m];\nscalar khi = 200 [N/m];\n"
                                    "scalar rel = 1e-6;\nscalar iters = 500;\n"
                                    "scalar xmin = -0.005 [m];\n";

class DynamicOptimisation : public VectorCommandTest {
protected:
    template <class C>
    C* Read(const std::string& extra, const char* name)
    {
        EXPECT_EQ(CommandTest::Read(std::string(kReleasedSlider) + extra), 0) << Last();
        auto* command = dynamic_cast<C*>(store->FindByName(name));
        EXPECT_NE(command, nullptr);
        return command;
    }
};

TEST_F(DynamicOptimisation, HookeJeevesFindsTheStiffnessOfTheLowestEnd)
{
    auto* hj = Read<dmsComOptimizeHookeJeeves>(
        "scalar k0 = 150 [N/m];\nvariable dk = designVariable(k, k0, ks, lowerBound = klo, upperBound = khi);\n"
        "command Hj = optimizeHookeJeeves(list(dk), x, minimum:, rel, iters, dyn);\n",
        "Hj");
    ASSERT_NE(hj, nullptr);
    ASSERT_TRUE(hj->Verify()) << Last();
    ASSERT_TRUE(hj->Execute()) << Last();
    EXPECT_TRUE(LoggedCode(37, 162));
    ASSERT_FALSE(hj->points.empty());
    // The end is flat about its lowest point: 0.1 N/m away it is higher by 1e-8 m only.
    EXPECT_NEAR(hj->points.back()[0], kLowestEnd, 0.1);
    EXPECT_NEAR(hj->sensorValues.back(), -0.01, 1e-8);
}

TEST_F(DynamicOptimisation, NelderMeadEndsOnTheHeldEnd)
{
    auto* opt = Read<dmsComOptimizeComplex>(
        "scalar k0 = 199 [N/m];\nvariable dk = designVariable(k, k0, ks, lowerBound = klo, upperBound = khi);\n"
        "constraint held = constraint(x, lowerBound = xmin);\nscalar w = 1;\n"
        "command Opt = optimizeComplex(NelderMead:, list(dk), list(x), list(w), list(minimum:), rel, iters, dyn, "
        "constraint = list(held));\n",
        "Opt");
    ASSERT_NE(opt, nullptr);
    ASSERT_TRUE(opt->Verify()) << Last();
    ASSERT_TRUE(opt->Execute()) << toUtf8(opt->resultText);
    ASSERT_FALSE(opt->points.empty());
    EXPECT_NEAR(opt->points.back()[0], kHalfBack, 0.05);
    ASSERT_FALSE(opt->sensorHistory.empty());
    EXPECT_NEAR(opt->sensorHistory.back()[0], -0.005, 1e-5);
}

TEST_F(DynamicOptimisation, BoundaryProblemFindsTheStiffnessThatEndsTheRunHalfBack)
{
    auto* bp = Read<dmsComBoundaryProblem>(
        "scalar k0 = 180 [N/m];\nscalar sc = 1;\nscalar lo = 150 [N/m];\n"
        "variable dk = designVariable(k, k0, sc, lowerBound = lo, upperBound = khi);\n"
        "scalar tx = 1e-7 [m];\n"
        "command Bp = boundaryProblem(list(dk), list(x), list(xmin), list(tx), rel, iters, dyn);\n",
        "Bp");
    ASSERT_NE(bp, nullptr);
    ASSERT_TRUE(bp->Verify()) << Last();
    ASSERT_TRUE(bp->Execute()) << Last();
    ASSERT_FALSE(bp->points.empty());
    EXPECT_NEAR(bp->points.back()[0], kHalfBack, 1e-4 * kHalfBack);
}

}  // namespace
