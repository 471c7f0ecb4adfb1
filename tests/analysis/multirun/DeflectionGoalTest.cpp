// Both optimisations on the squared miss of a static deflection: a load F = 1 on a spring of stiffness k deflects
// it F / k, and q = (F / k − x_goal)² with x_goal = 1 has its only minimum q = 0 at k = F / x_goal = 1 over
// k in [0.1, 10] (q'' = 2 there). From k = 5 every search comes back to 1; from k = 1 itself no step improves on
// the start, and the search ends where it began.
#include <string>

#include "analysis/multirun/dmsComOptimizeComplex.h"
#include "analysis/multirun/dmsComOptimizeHookeJeeves.h"
#include "tests/analysis/multirun/VectorCommandFixture.h"

namespace {

std::string Deflection(const char* start)
{
    return std::string("scalar kd = 3;\nscalar kd0 = ") + start +
           ";\nscalar Fd = 1;\nscalar xd = 1;\nscalar one = 1;\nscalar kdlo = 0.1;\nscalar kdhi = 10;\n"
           "sensor qd = (Fd / kd - xd) * (Fd / kd - xd);\n"
           "variable dk = designVariable(kd, kd0, one, lowerBound = kdlo, upperBound = kdhi);\n"
           "scalar rel = 1e-7;\nscalar iters = 2000;\n"
           "command Hj = optimizeHookeJeeves(list(dk), qd, minimum:, rel, iters, comStaticEquilibrium);\n";
}

class DeflectionGoal : public VectorCommandTest {};

// Hooke-Jeeves: from 5 within two final steps of the optimum (scaled 2e-7); from the optimum every recorded
// point is the start itself, q = 0 throughout. Either way success, and k keeps its value of before the command.
TEST_F(DeflectionGoal, HookeJeevesFindsTheStiffnessOfTheGoal)
{
    for (const char* start : {"5", "1"}) {
        Fresh();
        ASSERT_TRUE(Load(Deflection(start))) << Last();
        auto* hj = dynamic_cast<dmsComOptimizeHookeJeeves*>(store->FindByName("Hj"));
        ASSERT_NE(hj, nullptr);
        ASSERT_TRUE(hj->Verify()) << Last();
        ASSERT_TRUE(hj->Execute()) << Last();
        EXPECT_TRUE(hj->success) << start << ": " << hj->resultText;
        EXPECT_TRUE(LoggedCode(37, 162)) << start;
        ASSERT_FALSE(hj->points.empty()) << start;
        EXPECT_NEAR(hj->points.back()[0], 1, 2e-7) << start;
        EXPECT_NEAR(hj->sensorValues.back(), 0, 1e-12) << start;
        if (std::string(start) == "1") {
            for (const auto& p : hj->points)
                EXPECT_EQ(p[0], 1.0);
            for (double v : hj->sensorValues)
                EXPECT_EQ(v, 0.0);
        }
        EXPECT_EQ(ScalarValue("kd"), 3.0) << start;
    }
}

// Every method of the complex optimisation, from 5 and from the optimum: success, the last recorded point at
// k = 1 within 1e-3 and its recorded objective no worse than 1e-6.
TEST_F(DeflectionGoal, EveryComplexMethodFindsTheStiffnessOfTheGoal)
{
    for (const char* method : {"NelderMead:", "CMAES:", "ConjugateGradient:", "LevenbergMarquardt:"}) {
        for (const char* start : {"5", "1"}) {
            Fresh();
            ASSERT_TRUE(Load(Deflection(start) + "command Opt = optimizeComplex(" + method +
                             ", list(dk), list(qd), list(one), list(minimum:), rel, iters, comStaticEquilibrium);\n"))
                << Last();
            auto* opt = dynamic_cast<dmsComOptimizeComplex*>(store->FindByName("Opt"));
            ASSERT_NE(opt, nullptr);
            ASSERT_TRUE(opt->Verify()) << Last();
            opt->Execute();
            EXPECT_TRUE(opt->success) << method << " " << start << ": " << opt->resultText;
            ASSERT_FALSE(opt->points.empty()) << method << " " << start;
            EXPECT_NEAR(opt->points.back()[0], 1, 1e-3) << method << " " << start;
            ASSERT_FALSE(opt->objectiveHistory.empty()) << method << " " << start;
            EXPECT_LE(opt->objectiveHistory.back(), 1e-6) << method << " " << start;
            EXPECT_EQ(ScalarValue("kd"), 3.0) << method << " " << start;
        }
    }
}

}  // namespace
