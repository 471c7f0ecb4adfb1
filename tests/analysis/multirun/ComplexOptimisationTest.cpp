// The complex optimisation: the weighted sum of its sensors (minimised ones added, maximised ones
// subtracted), each of its five methods on the smooth objective (x - 3)^2 + (y + 1)^2 with its
// minimum at (3, -1), keeping or restoring the point, refused parameters and the result table.
#include <cmath>
#include <string>

#include "analysis/multirun/dmsComOptimizeComplex.h"
#include "model/vocabulary/dmsCodes.h"
#include "tests/analysis/multirun/VectorCommandFixture.h"

namespace {

// x and y from (0, 0) with unit scales within [-10, 10]; the bowl q and two constant sensors.
const char* const kBowl = "scalar x = 0;\nscalar y = 0;\nscalar x0 = 0;\nscalar sc = 1;\n"
                          "scalar lo = -10;\nscalar hi = 10;\n"
                          "variable dx = designVariable(x, x0, sc, lowerBound = lo, upperBound = hi);\n"
                          "variable dy = designVariable(y, x0, sc, lowerBound = lo, upperBound = hi);\n"
                          "list dvs = list(dx, dy);\n"
                          "sensor q = (x - 3) * (x - 3) + (y + 1) * (y + 1);\n"
                          "sensor one = x * 0 + 1;\nsensor five = x * 0 + 5;\n"
                          "flag lo_ = minimum:;\nflag hi_ = maximum:;\n"
                          "list outs = list(q);\nscalar w1 = 1;\nlist weights = list(w1);\nlist kinds = list(lo_);\n"
                          "scalar rel = 1e-6;\nscalar iters = 500;\n"
                          "scalar qmax = 1000;\nconstraint cap = constraint(q, upperBound = qmax);\n"
                          "list cons = list(cap);\n";

class ComplexOptimisation : public VectorCommandTest {
protected:
    dmsComOptimizeComplex* MakeOptimisation(const std::string& method,
                                            std::vector<std::pair<int, std::string>> extra = {})
    {
        std::vector<std::pair<int, std::string>> params{
            {0, method},  {1, "dvs"}, {2, "outs"},  {3, "weights"},
            {4, "kinds"}, {5, "rel"}, {6, "iters"}, {7, "comStaticEquilibrium"}};
        params.insert(params.end(), extra.begin(), extra.end());
        return Make<dmsComOptimizeComplex>("Opt", params);
    }
};

TEST(ComplexObjective, WeightedSumSubtractsMaximisedSensors)
{
    // 2 * 1 (minimum) - 3 * 5 (maximum).
    EXPECT_DOUBLE_EQ(dmsComOptimizeComplex::WeightedSum({1, 5}, {2, 3}, {0, 1}), -13.0);
    // Only as many terms as the shortest of the three lists.
    EXPECT_DOUBLE_EQ(dmsComOptimizeComplex::WeightedSum({1, 5, 7}, {2, 3}, {0, 1, 0}), -13.0);
}

TEST_F(ComplexOptimisation, RecordsTheWeightedSumOfMinimisedAndMaximisedSensors)
{
    ASSERT_TRUE(Load(std::string(kBowl) + "flag nm = NelderMead:;\nlist outs2 = list(one, five);\n"
                                          "scalar w2 = 2;\nscalar w3 = 3;\nlist weights2 = list(w2, w3);\n"
                                          "list kinds2 = list(lo_, hi_);\n"));
    dmsComOptimizeComplex* opt = MakeOptimisation("nm", {{2, "outs2"}, {3, "weights2"}, {4, "kinds2"}});
    ASSERT_TRUE(opt->Verify()) << Last();
    const std::vector<int> kinds{0, 1};
    EXPECT_EQ(opt->extremumKinds, kinds);
    EXPECT_EQ(opt->evaluationLimit, 2147483647u);
    opt->Execute();
    ASSERT_FALSE(opt->objectiveHistory.empty()) << Last();
    EXPECT_DOUBLE_EQ(opt->objectiveHistory.front(), -13.0);
    const std::vector<double> sensors{1, 5};
    EXPECT_EQ(opt->sensorHistory.front(), sensors);
}

TEST_F(ComplexOptimisation, EveryMethodReachesTheMinimumOfTheBowl)
{
    struct Method {
        const char* flag;
        int kind;
        bool constrained;  // the interior-point method needs a constraint (an inactive one here)
    };
    const Method methods[] = {{"NelderMead:", 10, false},
                              {"CMAES:", 8, false},
                              {"ConjugateGradient:", 2, false},
                              {"LevenbergMarquardt:", 7, false},
                              {"IPOPT:", 12, true}};
    for (const Method& m : methods) {
        Fresh();
        ASSERT_TRUE(Load(std::string(kBowl) + "flag method = " + m.flag + ";\n"));
        std::vector<std::pair<int, std::string>> extra;
        if (m.constrained)
            extra.emplace_back(dmsComOptimizeComplex::kConstraintsSlot, "cons");
        dmsComOptimizeComplex* opt = MakeOptimisation("method", extra);
        ASSERT_TRUE(opt->Verify()) << m.flag << " " << Last();
        EXPECT_EQ(opt->optimizerKind, m.kind) << m.flag;
        calcSettings().setOptimalValues = true;
        EXPECT_TRUE(opt->Execute()) << m.flag << " " << opt->resultText;
        ASSERT_FALSE(opt->points.empty()) << m.flag;
        EXPECT_NEAR(opt->points.back()[0], 3.0, 1e-2) << m.flag;
        EXPECT_NEAR(opt->points.back()[1], -1.0, 1e-2) << m.flag;
        // setOptimalValues keeps the last recorded point.
        EXPECT_TRUE(opt->ResultApplied()) << m.flag;
        EXPECT_DOUBLE_EQ(ScalarValue("x"), opt->points.back()[0]) << m.flag;
        EXPECT_DOUBLE_EQ(ScalarValue("y"), opt->points.back()[1]) << m.flag;
    }
}

// The bowl under the sensor constraint x <= 2: the constrained minimum lies on the constraint at (2, -1), where
// the slope of the bowl along x, 2 (x - 3) = -2, is balanced by the multiplier 2. Every method runs through the
// constraint handler, the interior-point method through its own iteration from the feasible start (0, 0).
TEST_F(ComplexOptimisation, EveryMethodEndsOnAnActiveConstraint)
{
    for (const char* method : {"NelderMead:", "CMAES:", "ConjugateGradient:", "LevenbergMarquardt:", "IPOPT:"}) {
        Fresh();
        ASSERT_TRUE(Load(std::string(kBowl) + "flag method = " + method +
                         ";\nsensor sx = x;\nscalar xmax = 2;\nconstraint side = constraint(sx, upperBound = xmax);\n"
                         "list sides = list(side);\nscalar tight = 1e-3;\n"));
        dmsComOptimizeComplex* opt =
            MakeOptimisation("method", {{5, "tight"}, {dmsComOptimizeComplex::kConstraintsSlot, "sides"}});
        ASSERT_TRUE(opt->Verify()) << method << " " << Last();
        EXPECT_TRUE(opt->Execute()) << method << " " << toUtf8(opt->resultText);
        ASSERT_FALSE(opt->points.empty()) << method;
        EXPECT_NEAR(opt->points.back()[0], 2.0, 1e-2) << method;
        EXPECT_NEAR(opt->points.back()[1], -1.0, 1e-2) << method;
        EXPECT_LE(opt->points.back()[0], 2.0 + 1e-3) << method;
        EXPECT_NEAR(opt->objectiveHistory.back(), 1.0, 2e-2) << method;
    }
}

// The interior-point method needs inequality constraints and a start that satisfies them; each refusal is
// reported with its own message and the model keeps its values.
TEST_F(ComplexOptimisation, InteriorPointRefusalsAreReported)
{
    struct Case {
        const char* text;
        bool constrained;
        int code;  // of the result report
    };
    const Case cases[] = {
        {"", false, 174},
        // The start x = 0 lies beyond the constraint x <= -1.
        {"sensor sx = x;\nscalar xmax = -1;\nconstraint side = constraint(sx, upperBound = xmax);\n"
         "list sides = list(side);\n",
         true, 166},
    };
    for (const Case& c : cases) {
        Fresh();
        ASSERT_TRUE(Load(std::string(kBowl) + "flag ip = IPOPT:;\n" + c.text));
        std::vector<std::pair<int, std::string>> extra;
        if (c.constrained)
            extra.emplace_back(dmsComOptimizeComplex::kConstraintsSlot, "sides");
        dmsComOptimizeComplex* opt = MakeOptimisation("ip", extra);
        ASSERT_TRUE(opt->Verify()) << c.code << " " << Last();
        EXPECT_FALSE(opt->Execute()) << c.code;
        EXPECT_TRUE(LoggedCode(37, c.code)) << c.code << " " << Last();
        EXPECT_FALSE(opt->HasCurrentResult()) << c.code;
        EXPECT_DOUBLE_EQ(ScalarValue("x"), 0.0) << c.code;
        EXPECT_DOUBLE_EQ(ScalarValue("y"), 0.0) << c.code;
    }
}

TEST_F(ComplexOptimisation, RestoresTheScalarsAndWritesTheTable)
{
    ASSERT_TRUE(Load(std::string(kBowl) + "flag nm = NelderMead:;\n"));
    dmsComOptimizeComplex* opt = MakeOptimisation("nm");
    ASSERT_TRUE(opt->Verify()) << Last();
    // Nothing recorded yet: applying leaves the model as it is.
    EXPECT_FALSE(opt->ApplyResult());
    EXPECT_DOUBLE_EQ(ScalarValue("x"), 0.0);
    EXPECT_FALSE(opt->HasCurrentResult());

    EXPECT_TRUE(opt->Execute()) << opt->resultText;
    EXPECT_DOUBLE_EQ(ScalarValue("x"), 0.0);
    EXPECT_EQ(ScalarText("x"), "0");
    EXPECT_FALSE(opt->ResultApplied());
    EXPECT_TRUE(opt->HasCurrentResult());
    // Every recorded point was evaluated: its sensor value is the bowl at that point.
    for (std::size_t i = 0; i < opt->points.size(); ++i) {
        const double x = opt->points[i][0], y = opt->points[i][1];
        ASSERT_EQ(opt->sensorHistory[i].size(), 1u);
        EXPECT_NEAR(opt->sensorHistory[i][0], (x - 3) * (x - 3) + (y + 1) * (y + 1), 1e-9) << i;
    }
    const std::string table = Table("Opt");
    EXPECT_NE(table.find("// Комплексная оптимизация с ограничениями\r\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\r\n7\r\nНомерИтерации []\r\nx []\r\ny []\r\nq []\r\nЦелеваяФункция []\r\n"
                         "КритерийОптимальности []\r\nВыполнениеОграничений []\r\n// НомерИтерации x y q "
                         "ЦелеваяФункция КритерийОптимальности ВыполнениеОграничений \r\n1\t"),
              std::string::npos)
        << table;
    EXPECT_EQ(CountOf(table, "\t\r\n"), 0) << table;

    // Applying afterwards puts the last point in once.
    EXPECT_TRUE(opt->ApplyResult());
    EXPECT_DOUBLE_EQ(ScalarValue("x"), opt->points.back()[0]);
}

// A stiffness entered in kN/m: the bowl (k / 1 kN/m - 1.5)^2 has its minimum at 1.5 kN/m = 1500 N/m. The kept
// optimum is written in kN/m, as the user entered it, and the result table shows the column in kN/m; before, the
// text was the system's "1500.… [kg/s2]" and the column's label "[kg/s2]".
TEST_F(ComplexOptimisation, TheKeptOptimumKeepsTheUnitItWasEnteredIn)
{
    ASSERT_TRUE(Load("scalar kx = 1 [kN/m];\nscalar k0 = 1 [kN/m];\nscalar ksc = 1;\n"
                     "scalar klo = 0.5 [kN/m];\nscalar khi = 2 [kN/m];\nscalar kref = 1 [kN/m];\n"
                     "variable dk = designVariable(kx, k0, ksc, lowerBound = klo, upperBound = khi);\n"
                     "list dvs = list(dk);\nsensor q = (kx / kref - 1.5) * (kx / kref - 1.5);\n"
                     "flag lo_ = minimum:;\nlist outs = list(q);\nscalar w1 = 1;\nlist weights = list(w1);\n"
                     "list kinds = list(lo_);\nscalar rel = 1e-7;\nscalar iters = 500;\nflag nm = NelderMead:;\n"));
    dmsComOptimizeComplex* opt = MakeOptimisation("nm");
    ASSERT_TRUE(opt->Verify()) << Last();
    calcSettings().setOptimalValues = true;
    ASSERT_TRUE(opt->Execute()) << opt->resultText;
    ASSERT_TRUE(opt->ResultApplied());
    EXPECT_NEAR(ScalarValue("kx"), 1500, 0.5);
    const std::string text = ScalarText("kx");
    ASSERT_GT(text.size(), 7u) << text;
    EXPECT_EQ(text.substr(text.size() - 7), " [kN/m]") << text;
    EXPECT_NEAR(std::stod(text), 1.5, 5e-4) << text;
    EXPECT_DOUBLE_EQ(std::stod(text) * 1000, ScalarValue("kx")) << text;
    ASSERT_FALSE(opt->inputUnits.empty());
    EXPECT_EQ(opt->inputUnits[0], "[kN/m]");
    EXPECT_NE(Table("Opt").find("kx [kN/m]"), std::string::npos) << Table("Opt");
    // The column holds the points in kN/m: the first row is the start, 1 kN/m.
    EXPECT_NE(Table("Opt").find("\r\n1\t1.000000\t"), std::string::npos) << Table("Opt");
}

TEST_F(ComplexOptimisation, APointNeverEvaluatedIsRecordedWithZeroSensorValues)
{
    ASSERT_TRUE(Load(std::string(kBowl) + "flag nm = NelderMead:;\n"));
    dmsComOptimizeComplex* opt = MakeOptimisation("nm");
    ASSERT_TRUE(opt->Verify()) << Last();
    opt->CollectInputs();
    const auto objective = opt->MakeObjectiveData();
    const auto record = opt->MakeCallbackData();
    Eigen::VectorXd evaluated(2);
    evaluated << 1, 1;
    const auto [f, equalities, inequalities] = objective(evaluated);
    EXPECT_NEAR(f, 4 + 4, 1e-12);
    record({1, 1}, f, 0.5, 0);
    record({7, 7}, 1, 0.5, 0);
    ASSERT_EQ(opt->sensorHistory.size(), 2u);
    EXPECT_EQ(opt->sensorHistory[0], std::vector<double>{8.0});
    EXPECT_EQ(opt->sensorHistory[1], std::vector<double>{0.0});
}

TEST_F(ComplexOptimisation, WithoutDesignVariablesEveryMethodEvaluatesTheStartOnce)
{
    // Nothing is varied: the only point is the model as it is, where q = (0 - 3)^2 + (0 + 1)^2 = 10.
    for (const char* method : {"NelderMead:", "CMAES:", "ConjugateGradient:", "LevenbergMarquardt:"}) {
        Fresh();
        ASSERT_TRUE(Load(std::string(kBowl) + "command Empty = optimizeComplex(" + method +
                         ", list(), outs, weights, kinds, rel, iters, comStaticEquilibrium);\n"));
        auto* opt = dynamic_cast<dmsComOptimizeComplex*>(store->FindByName("Empty"));
        ASSERT_NE(opt, nullptr);
        ASSERT_TRUE(opt->Verify()) << method << " " << Last();
        EXPECT_TRUE(opt->Execute()) << method << " " << Last();
        ASSERT_FALSE(opt->objectiveHistory.empty()) << method;
        EXPECT_DOUBLE_EQ(opt->objectiveHistory.back(), 10.0) << method;
        EXPECT_DOUBLE_EQ(ScalarValue("x"), 0.0) << method;
    }
}

TEST_F(ComplexOptimisation, CheckRefusesBadParameters)
{
    struct Case {
        const char* text;
        std::vector<std::pair<int, std::string>> extra;
        int group, code;
    };
    const Case cases[] = {
        {"list outs3 = list(q, q, q);\nlist kinds3 = list(lo_, lo_, lo_);\nlist weights2 = list(w1, w1);\n",
         {{2, "outs3"}, {3, "weights2"}, {4, "kinds3"}},
         37,
         127},
        {"scalar wt = 1e-9;\nlist weights2 = list(wt);\n", {{3, "weights2"}}, 37, 38},
        {"scalar wt = 1 [m];\nlist weights2 = list(wt);\n", {{3, "weights2"}}, 37, 128},
        {"scalar wt = w1 * 2;\nlist weights2 = list(wt);\n", {{3, "weights2"}}, 37, 40},
        {"scalar bad = 0;\n", {{5, "bad"}}, 37, 115},
        {"scalar bad = 10.5;\n", {{6, "bad"}}, 37, 110},
        {"scalar bad = 0.5;\n", {{6, "bad"}}, 37, 38},
        {"scalar bad = 2.5;\n", {{dmsComOptimizeComplex::kEvaluationLimitSlot, "bad"}}, 37, 110},
        {"scalar bad = 1 [s];\n", {{6, "bad"}}, 5, 103},
    };
    for (const Case& c : cases) {
        Fresh();
        ASSERT_TRUE(Load(std::string(kBowl) + "flag nm = NelderMead:;\n" + c.text));
        dmsComOptimizeComplex* opt = MakeOptimisation("nm", c.extra);
        EXPECT_FALSE(opt->Verify()) << c.code;
        EXPECT_TRUE(LoggedCode(c.group, c.code)) << c.code << " " << Last();
    }
}

TEST_F(ComplexOptimisation, AMethodOutsideTheTableKeepsThePreviousKind)
{
    ASSERT_TRUE(Load(std::string(kBowl) + "flag cg = ConjugateGradient:;\nflag other = minimum:;\n"));
    dmsComOptimizeComplex* opt = MakeOptimisation("other");
    ASSERT_TRUE(opt->Verify()) << Last();
    EXPECT_EQ(opt->optimizerKind, 10);
    opt->SetParam(0, store->FindByName("cg"));
    ASSERT_TRUE(opt->Verify()) << Last();
    EXPECT_EQ(opt->optimizerKind, 2);
    opt->SetParam(0, store->FindByName("other"));
    ASSERT_TRUE(opt->Verify()) << Last();
    EXPECT_EQ(opt->optimizerKind, 2);
}

}  // namespace
