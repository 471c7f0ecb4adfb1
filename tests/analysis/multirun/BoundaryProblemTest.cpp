// The boundary problem on the hanging slider: the spring rate k that gives a static deflection of
// z = -0.01 m is k = m g / 0.01 = 980.665 N/m. Also the refused parameter sets, the second solve from
// random starts when a constraint fails, and the result table.
#include <cmath>
#include <string>

#include "analysis/multirun/dmsComBoundaryProblem.h"
#include "tests/analysis/multirun/VectorCommandFixture.h"

namespace {

// k from 800 N/m within [500, 2000] N/m to the target z = -0.01 m, within 1e-7 m.
const char* const kProblem = "scalar k0 = 800 [N/m];\nscalar sc = 1;\nscalar klo = 500 [N/m];\n"
                             "scalar khi = 2000 [N/m];\n"
                             "variable dk = designVariable(k, k0, sc, lowerBound = klo, upperBound = khi);\n"
                             "list dvs = list(dk);\nlist outs = list(z);\n"
                             "scalar zt = -0.01 [m];\nlist goals = list(zt);\n"
                             "scalar tz = 1e-7 [m];\nlist tols = list(tz);\n"
                             "scalar rel = 1e-6;\nscalar iters = 50;\n";

class BoundaryProblem : public VectorCommandTest {
protected:
    dmsComBoundaryProblem* MakeProblem(std::vector<std::pair<int, std::string>> extra = {})
    {
        std::vector<std::pair<int, std::string>> params{
            {0, "dvs"}, {1, "outs"}, {2, "goals"}, {3, "tols"}, {4, "rel"}, {5, "iters"}, {6, "comStaticEquilibrium"}};
        params.insert(params.end(), extra.begin(), extra.end());
        return Make<dmsComBoundaryProblem>("Bp", params);
    }
};

constexpr double kRate = 1.0 * kGravity / 0.01;

TEST_F(BoundaryProblem, FindsTheRateOfTheRequiredDeflectionAndRestoresTheModel)
{
    ASSERT_TRUE(Load(kProblem));
    dmsComBoundaryProblem* bp = MakeProblem();
    ASSERT_TRUE(bp->Verify()) << Last();
    EXPECT_FALSE(bp->HasCurrentResult());
    ASSERT_TRUE(bp->Execute()) << Last();
    EXPECT_TRUE(LoggedCode(37, 167));
    ASSERT_FALSE(bp->points.empty());
    EXPECT_NEAR(bp->points.back()[0], kRate, 1e-3 * kRate);
    // The history holds sensor values: the last one is the target within its tolerance.
    EXPECT_NEAR(bp->outputHistory.back()[0], -0.01, 1.1e-7);
    EXPECT_TRUE(bp->HasCurrentResult());
    // Without setOptimalValues the scalar is back at its value and its entered text.
    EXPECT_DOUBLE_EQ(ScalarValue("k"), 1000.0);
    EXPECT_EQ(ScalarText("k"), "1000 [N/m]");
    EXPECT_FALSE(bp->ResultApplied());

    // The table: 1 + n + m + 2 columns; the first row is the start with an infinite step norm.
    const std::string table = Table("Bp");
    EXPECT_NE(table.find("// Решение краевых задач\r\n"), std::string::npos) << table;
    EXPECT_NE(table.find("// Результат: I: "), std::string::npos) << table;
    EXPECT_NE(table.find("\r\n5\r\nНомерИтерации []\r\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\r\nМаксимальнаяПогрешность []\r\nНевязка []\r\n// НомерИтерации k z МаксимальнаяПогрешность "
                         "Невязка\r\n1\t800.000000\t"),
              std::string::npos)
        << table;
    EXPECT_EQ(CountOf(table, "+inf"), 1) << table;
    EXPECT_EQ(CountOf(table, "\t\r\n"), static_cast<int>(bp->points.size())) << table;

    // The result is applied once, on request.
    EXPECT_TRUE(bp->ApplyResult());
    EXPECT_DOUBLE_EQ(ScalarValue("k"), bp->points.back()[0]);
}

// An iteration limit above the range of the solver's signed count (1e19, and 1e20 beyond 64 bits) is no limit:
// the problem is solved as with 50 iterations, where it failed at once with a negative limit.
TEST_F(BoundaryProblem, AnIterationLimitBeyondTheSolversCountIsNoLimit)
{
    for (const char* limit : {"1e19", "1e20"}) {
        Fresh();
        ASSERT_TRUE(Load(std::string(kProblem) + "scalar many = " + limit + ";\n"));
        dmsComBoundaryProblem* bp = MakeProblem({{5, "many"}});
        ASSERT_TRUE(bp->Verify()) << limit << " " << Last();
        ASSERT_TRUE(bp->Execute()) << Last();
        EXPECT_TRUE(LoggedCode(37, 167)) << limit << " " << Last();
        ASSERT_FALSE(bp->points.empty());
        EXPECT_NEAR(bp->points.back()[0], kRate, 1e-3 * kRate) << limit;
    }
}

TEST_F(BoundaryProblem, SetOptimalValuesKeepsTheSolution)
{
    ASSERT_TRUE(Load(kProblem));
    dmsComBoundaryProblem* bp = MakeProblem();
    ASSERT_TRUE(bp->Verify()) << Last();
    calcSettings().setOptimalValues = true;
    ASSERT_TRUE(bp->Execute()) << Last();
    EXPECT_TRUE(bp->ResultApplied());
    EXPECT_DOUBLE_EQ(ScalarValue("k"), bp->points.back()[0]);
    EXPECT_NEAR(ScalarValue("k"), kRate, 1e-3 * kRate);
}

TEST_F(BoundaryProblem, WithoutRandomStartsAFailedSolveIsReportedAndNotRetried)
{
    // One iteration cannot reach the target from 800 N/m.
    ASSERT_TRUE(Load(std::string(kProblem) + "scalar once = 1;\n"));
    dmsComBoundaryProblem* bp = MakeProblem({{5, "once"}});
    ASSERT_TRUE(bp->Verify()) << Last();
    calcSettings().setOptimalValues = true;
    EXPECT_FALSE(bp->Execute());
    EXPECT_TRUE(LoggedCode(37, 168));
    EXPECT_FALSE(bp->HasCurrentResult());
    EXPECT_EQ(CountOf(Table("Bp"), "+inf"), 1);
    // A failed run restores the scalar even with setOptimalValues on.
    EXPECT_DOUBLE_EQ(ScalarValue("k"), 1000.0);
    EXPECT_EQ(ScalarText("k"), "1000 [N/m]");
}

TEST_F(BoundaryProblem, AFailedConstraintSolvesAgainFromTheBestRandomStart)
{
    // The only solution has z = -0.01 m above the constraint's maximum of -0.02 m.
    ASSERT_TRUE(Load(std::string(kProblem) + "scalar nr = 4;\nscalar zmax = -0.02 [m];\n"
                                             "constraint low = constraint(z, upperBound = zmax);\n"
                                             "list cons = list(low);\n"));
    dmsComBoundaryProblem* bp = MakeProblem({{7, "nr"}, {8, "cons"}});
    ASSERT_TRUE(bp->Verify()) << Last();
    EXPECT_TRUE(bp->randomStarts);
    EXPECT_EQ(bp->randomStartCount, 4u);
    ASSERT_TRUE(bp->Execute()) << Last();
    EXPECT_TRUE(LoggedCode(2, 64));
    // Both solves are in the record, numbered on; each starts with an infinite step norm.
    const std::string table = Table("Bp");
    EXPECT_EQ(CountOf(table, "+inf"), 2) << table;
    EXPECT_EQ(CountOf(table, "\t\r\n"), static_cast<int>(bp->points.size())) << table;
    // The second start is a random point inside the range, never a non-finite one.
    std::size_t second = 0;
    for (std::size_t i = 1; i < bp->stepNorms.size(); ++i)
        if (std::isinf(bp->stepNorms[i]))
            second = i;
    ASSERT_GT(second, 0u);
    EXPECT_GE(bp->points[second][0], 500.0);
    EXPECT_LE(bp->points[second][0], 2000.0);
    EXPECT_NEAR(bp->points.back()[0], kRate, 1e-3 * kRate);
    EXPECT_DOUBLE_EQ(ScalarValue("k"), 1000.0);
}

TEST_F(BoundaryProblem, ARootOutsideTheRangesIsNoSolution)
{
    // z = -0.004 m needs k = m g / 0.004 = 2451.66 N/m, above the range's upper bound of 2000 N/m: the
    // solver reaches it all the same, and the command reports leaving the range instead of a solution.
    ASSERT_TRUE(Load(std::string(kProblem) + "scalar z4 = -0.004 [m];\nlist goals4 = list(z4);\n"));
    dmsComBoundaryProblem* bp = MakeProblem({{2, "goals4"}});
    ASSERT_TRUE(bp->Verify()) << Last();
    calcSettings().setOptimalValues = true;
    EXPECT_FALSE(bp->Execute());
    ASSERT_FALSE(bp->points.empty());
    EXPECT_NEAR(bp->points.back()[0], kGravity / 0.004, 1e-3 * kGravity / 0.004);
    EXPECT_TRUE(LoggedCode(37, 170));
    EXPECT_FALSE(bp->HasCurrentResult());
    EXPECT_NE(Table("Bp").find("// Результат: E: "), std::string::npos) << Table("Bp");
    EXPECT_DOUBLE_EQ(ScalarValue("k"), 1000.0);

    // With random starts the second solve reaches the same root and is refused as well.
    Fresh();
    ASSERT_TRUE(Load(std::string(kProblem) + "scalar z4 = -0.004 [m];\nlist goals4 = list(z4);\nscalar nr = 2;\n"));
    bp = MakeProblem({{2, "goals4"}, {7, "nr"}});
    ASSERT_TRUE(bp->Verify()) << Last();
    EXPECT_FALSE(bp->Execute());
    EXPECT_EQ(CountOf(Table("Bp"), "+inf"), 2) << Table("Bp");
    EXPECT_TRUE(LoggedCode(37, 170));

    // Inside a range that holds the root the same target is solved.
    Fresh();
    ASSERT_TRUE(Load(std::string(kProblem) +
                     "scalar z4 = -0.004 [m];\nlist goals4 = list(z4);\n"
                     "scalar khi3 = 3000 [N/m];\n"
                     "variable dk3 = designVariable(k, k0, sc, lowerBound = klo, upperBound = khi3);\n"
                     "list dvs3 = list(dk3);\n"));
    bp = MakeProblem({{0, "dvs3"}, {2, "goals4"}});
    ASSERT_TRUE(bp->Verify()) << Last();
    ASSERT_TRUE(bp->Execute()) << Last();
    EXPECT_NEAR(bp->points.back()[0], kGravity / 0.004, 1e-3 * kGravity / 0.004);
}

// Two sensors that both read z = -m g / k, varied through k and the mass: the Jacobian has two equal
// rows. Targets -0.01 m and -0.02 m leave no root; the solver settles at the least-squares point
// z = -0.015 m, residual 0.005 sqrt(2) m, by ever shorter steps. That is no solution within the
// tolerances and must not be reported as one. The same target twice is a curve of roots.
TEST_F(BoundaryProblem, ASystemWithoutARootIsNotReportedSolved)
{
    const std::string twoByTwo = std::string(kProblem) +
                                 "scalar m0 = 1 [kg];\nscalar mlo = 0.5 [kg];\nscalar mhi = 2 [kg];\n"
                                 "variable dm = designVariable(mass, m0, sc, lowerBound = mlo, upperBound = mhi);\n"
                                 "list dvs2 = list(dk, dm);\nlist outs2 = list(z, z);\nlist tols2 = list(tz, tz);\n"
                                 "scalar zt2 = -0.02 [m];\nlist apart = list(zt, zt2);\nlist same = list(zt, zt);\n";
    ASSERT_TRUE(Load(twoByTwo));
    dmsComBoundaryProblem* bp = MakeProblem({{0, "dvs2"}, {1, "outs2"}, {2, "apart"}, {3, "tols2"}});
    ASSERT_TRUE(bp->Verify()) << Last();
    calcSettings().setOptimalValues = true;
    EXPECT_FALSE(bp->Execute());
    ASSERT_FALSE(bp->residualNorms.empty());
    EXPECT_NEAR(bp->residualNorms.back(), 0.005 * std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(bp->outputHistory.back()[0], -0.015, 1e-6);
    EXPECT_TRUE(LoggedCode(37, 168));
    EXPECT_FALSE(bp->HasCurrentResult());
    EXPECT_NE(Table("Bp").find("// Результат: E: "), std::string::npos) << Table("Bp");
    EXPECT_DOUBLE_EQ(ScalarValue("k"), 1000.0);
    EXPECT_DOUBLE_EQ(ScalarValue("mass"), 1.0);

    // With random starts the failed solve is retried, and fails again.
    Fresh();
    ASSERT_TRUE(Load(twoByTwo + "scalar nr = 2;\n"));
    bp = MakeProblem({{0, "dvs2"}, {1, "outs2"}, {2, "apart"}, {3, "tols2"}, {7, "nr"}});
    ASSERT_TRUE(bp->Verify()) << Last();
    EXPECT_FALSE(bp->Execute());
    EXPECT_EQ(CountOf(Table("Bp"), "+inf"), 2) << Table("Bp");
    EXPECT_TRUE(LoggedCode(37, 168));

    // The same target twice: m / k = 0.01 / g is met, and that is a solution.
    Fresh();
    ASSERT_TRUE(Load(twoByTwo));
    bp = MakeProblem({{0, "dvs2"}, {1, "outs2"}, {2, "same"}, {3, "tols2"}});
    ASSERT_TRUE(bp->Verify()) << Last();
    ASSERT_TRUE(bp->Execute()) << Last();
    EXPECT_TRUE(LoggedCode(37, 167));
    EXPECT_LE(bp->residualNorms.back(), std::sqrt(2.0) * 1e-7 + 1e-8);
    EXPECT_NEAR(bp->points.back()[1] / bp->points.back()[0], 0.01 / kGravity, 1e-8);
    EXPECT_TRUE(bp->HasCurrentResult());
}

TEST_F(BoundaryProblem, WithoutDesignVariablesTheSystemHoldsAtTheStartOrNotAtAll)
{
    // k stays 1000 N/m: z = -g / 1000 = -0.00980665 m, which misses -0.01 m and meets -0.00980665 m.
    ASSERT_TRUE(Load(std::string(kProblem) + "scalar zk = -0.00980665 [m];\nlist goalsK = list(zk);\n"
                                             "command Miss = boundaryProblem(list(), outs, goals, tols, rel, iters, "
                                             "comStaticEquilibrium);\n"
                                             "command Meet = boundaryProblem(list(), outs, goalsK, tols, rel, iters, "
                                             "comStaticEquilibrium);\n"));
    auto* miss = dynamic_cast<dmsComBoundaryProblem*>(store->FindByName("Miss"));
    auto* meet = dynamic_cast<dmsComBoundaryProblem*>(store->FindByName("Meet"));
    ASSERT_TRUE(miss && meet);
    ASSERT_TRUE(miss->Verify()) << Last();
    EXPECT_FALSE(miss->Execute());
    EXPECT_TRUE(LoggedCode(37, 168));
    ASSERT_FALSE(miss->outputHistory.empty());
    EXPECT_NEAR(miss->outputHistory.front()[0], -kGravity / 1000, 1e-9);

    ASSERT_TRUE(meet->Verify()) << Last();
    EXPECT_TRUE(meet->Execute()) << Last();
    EXPECT_EQ(meet->points.size(), 1u);
}

TEST_F(BoundaryProblem, CheckRefusesBadParameters)
{
    struct Case {
        const char* text;  // replaces parts of the problem by later definitions of the lists
        std::vector<std::pair<int, std::string>> extra;
        int group, code;
    };
    const Case cases[] = {
        // The target is the varied scalar itself.
        {"scalar zz = -0.01 [m];\nscalar zz0 = -0.01 [m];\n"
         "variable dz = designVariable(zz, zz0, sc);\nlist dvs2 = list(dz);\nlist goals2 = list(zz);\n",
         {{0, "dvs2"}, {2, "goals2"}},
         37,
         40},
        // The target depends on the varied scalar.
        {"scalar zd = mass * -0.01 [m/kg];\nscalar m0 = 1 [kg];\n"
         "variable dm = designVariable(mass, m0, sc);\nlist dvs2 = list(dm);\nlist goals2 = list(zd);\n",
         {{0, "dvs2"}, {2, "goals2"}},
         37,
         40},
        // Three sensors with two tolerances.
        {"list outs3 = list(z, z, z);\nlist goals3 = list(zt, zt, zt);\nlist tols2 = list(tz, tz);\n",
         {{1, "outs3"}, {2, "goals3"}, {3, "tols2"}},
         37,
         112},
        // Fewer targets than sensors.
        {"list outs2 = list(z, z);\nlist tols2 = list(tz, tz);\n", {{1, "outs2"}, {3, "tols2"}}, 37, 44},
        // A target in another unit than its sensor.
        {"list goals2 = list(k0);\n", {{2, "goals2"}}, 37, 45},
        // A tolerance of zero.
        {"scalar t0 = 0 [m];\nlist tols2 = list(t0);\n", {{3, "tols2"}}, 37, 111},
        // A tolerance in another unit.
        {"scalar tk = 1 [kg];\nlist tols2 = list(tk);\n", {{3, "tols2"}}, 37, 113},
        // A step tolerance of zero.
        {"scalar rel0 = 0;\n", {{4, "rel0"}}, 37, 115},
        // Iteration limits that are not whole, or below one.
        {"scalar it = 2.5;\n", {{5, "it"}}, 37, 110},
        {"scalar it = 0.5;\n", {{5, "it"}}, 37, 38},
        // A step tolerance with a unit.
        {"scalar rm = 1 [m];\n", {{4, "rm"}}, 5, 103},
        // Random starts without an upper bound to draw below.
        {"scalar nr = 3;\nvariable dk2 = designVariable(k, k0, sc, lowerBound = klo);\nlist dvs2 = list(dk2);\n",
         {{0, "dvs2"}, {7, "nr"}},
         37,
         122},
        // A random start count that is not whole.
        {"scalar nr = 1.5;\n", {{7, "nr"}}, 37, 110},
    };
    for (const Case& c : cases) {
        Fresh();
        ASSERT_TRUE(Load(std::string(kProblem) + c.text));
        dmsComBoundaryProblem* bp = MakeProblem(c.extra);
        EXPECT_FALSE(bp->Verify()) << c.code;
        EXPECT_TRUE(LoggedCode(c.group, c.code)) << c.code << " " << Last();
    }
}

}  // namespace
