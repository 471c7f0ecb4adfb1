// The boundary problem and both optimisations on models whose answers are known in closed form: a projectile's
// range R = v² sin 2θ / g (two launch angles θ1 = asin(g D / v²) / 2 and π/2 - θ1 reach a target D, none when
// D > v² / g), and the bowl q = (x - 3)² + (y + 1)² with its bounds on x active or not. Also runs that fail part
// way (a mass driven to zero): the report, the table, and the model left as it was before the command.
#include <cmath>
#include <numbers>
#include <string>

#include "analysis/multirun/dmsComBoundaryProblem.h"
#include "analysis/multirun/dmsComOptimizeComplex.h"
#include "analysis/multirun/dmsComOptimizeHookeJeeves.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/analysis/multirun/VectorCommandFixture.h"

namespace {

constexpr double kSpeed = 10;
const double kLowAngle = std::asin(kGravity * 8 / (kSpeed * kSpeed)) / 2;

// The range of a launch at th (in radians) at 10 m/s, its design variable within (0, π/2) from th0, and the
// target 8 m within 1e-7 m.
std::string Projectile(const std::string& start)
{
    return "scalar th0 = " + start + ";\n" +
           "scalar th = 0.7;\nscalar v = 10 [m/s];\nscalar g0 = 9.80665 [m/s2];\n"
           "sensor R = v * v * sin(2 * th) / g0;\n"
           "scalar one = 1;\nscalar thlo = 0.01;\nscalar thhi = 1.56;\n"
           "variable dth = designVariable(th, th0, one, lowerBound = thlo, upperBound = thhi);\n"
           "scalar D = 8 [m];\nscalar tol = 1e-7 [m];\nscalar rel = 1e-7;\nscalar iters = 100;\n"
           "command Aim = boundaryProblem(list(dth), list(R), list(D), list(tol), rel, iters, "
           "comStaticEquilibrium);\n";
}

class KnownOptima : public VectorCommandTest {
protected:
    template <class C>
    C* Command(const std::string& text, const char* name)
    {
        if (!Load(text))
            return nullptr;
        auto* command = dynamic_cast<C*>(store->FindByName(name));
        EXPECT_NE(command, nullptr) << name;
        return command;
    }
    // Runs the command with the messages of before it handed on, so that only its own are looked at.
    bool Run(dmsCommand& command)
    {
        flushMessages();
        flushed.clear();
        return command.Execute();
    }
    // The value of the scalar's number, set as the user would type it.
    void Type(const char* scalar, const char* text)
    {
        auto* s = dynamic_cast<dmsScalar*>(store->FindByName(scalar));
        ASSERT_NE(s, nullptr);
        auto* number = dynamic_cast<dmsValue*>(s->GetParam(0));
        ASSERT_NE(number, nullptr);
        number->SetText(text);
        ASSERT_TRUE(s->Update()) << Last();
    }
};

// From a flat start the solver reaches the low angle, from a steep start the high one; each is reported solved,
// hits the target, and leaves the angle at its value before the command.
TEST_F(KnownOptima, TheLaunchAngleIsTheRootOnTheSideOfTheStart)
{
    const struct {
        const char* start;
        double root;
    } cases[] = {{"0.3", kLowAngle}, {"1.2", std::numbers::pi / 2 - kLowAngle}};
    for (const auto& c : cases) {
        Fresh();
        auto* aim = Command<dmsComBoundaryProblem>(Projectile(c.start), "Aim");
        ASSERT_NE(aim, nullptr);
        ASSERT_TRUE(aim->Verify()) << Last();
        ASSERT_TRUE(Run(*aim)) << c.start << ": " << Last();
        EXPECT_TRUE(LoggedCode(37, 167)) << c.start;
        ASSERT_FALSE(aim->points.empty());
        EXPECT_NEAR(aim->points.back()[0], c.root, 1e-8) << c.start << " from " << aim->points.front()[0];
        EXPECT_NEAR(aim->outputHistory.back()[0], 8, 1e-7) << c.start;
        EXPECT_DOUBLE_EQ(ScalarValue("th"), 0.7);
        EXPECT_EQ(ScalarText("th"), "0.7");
    }
}

// A target beyond the longest range v² / g = 10.197 m has no angle: every start fails, with random starts too,
// nothing is reported solved, nothing is kept even with setOptimalValues on, and the table says so.
TEST_F(KnownOptima, ATargetOutOfReachIsNotReportedHit)
{
    for (const char* start : {"0.3", "0.785398163397448", "1.2"}) {
        for (const bool randomStarts : {false, true}) {
            Fresh();
            auto* aim = Command<dmsComBoundaryProblem>(
                Projectile(start) + "scalar far = 12 [m];\nscalar nr = 5;\n" +
                    "command Far = boundaryProblem(list(dth), list(R), list(far), list(tol), rel, iters, "
                    "comStaticEquilibrium" +
                    (randomStarts ? ", nRandPoints = nr);\n" : ");\n"),
                "Far");
            ASSERT_NE(aim, nullptr);
            calcSettings().setOptimalValues = true;
            ASSERT_TRUE(aim->Verify()) << Last();
            EXPECT_FALSE(Run(*aim)) << start << (randomStarts ? " with random starts" : "");
            EXPECT_FALSE(LoggedCode(37, 167)) << start;

            EXPECT_FALSE(LoggedCode(37, 162)) << start;
            EXPECT_FALSE(aim->HasCurrentResult());
            EXPECT_FALSE(aim->ResultApplied());
            EXPECT_DOUBLE_EQ(ScalarValue("th"), 0.7);
            EXPECT_EQ(ScalarText("th"), "0.7");
            const std::string table = Table("Far");
            EXPECT_NE(table.find("// Результат: E: "), std::string::npos) << table;
            // No recorded range comes nearer the target than the longest one.
            for (const auto& y : aim->outputHistory)
                EXPECT_LE(y[0], kSpeed * kSpeed / kGravity + 1e-9);
        }
    }
}

// The bowl over x in [-10, 10] and y in [-10, 10], or with x held to [-10, 2]: the minimum (3, -1) when the bound
// is inactive, (2, -1) on the bound when it is active. Hooke-Jeeves ends within its final step; every method of
// the complex optimisation within 1e-3.
const char* const kBowl =
    "scalar x = 0;\nscalar y = 0;\nscalar zero = 0;\nscalar one = 1;\nscalar lo = -10;\nscalar hi = 10;\n"
    "scalar two = 2;\nsensor q = (x - 3) * (x - 3) + (y + 1) * (y + 1);\n"
    "variable free = designVariable(x, zero, one, lowerBound = lo, upperBound = hi);\n"
    "variable held = designVariable(x, zero, one, lowerBound = lo, upperBound = two);\n"
    "variable dy = designVariable(y, zero, one, lowerBound = lo, upperBound = hi);\n"
    "scalar rel = 1e-7;\nscalar rel6 = 1e-6;\nscalar iters = 2000;\n"
    "command HjFree = optimizeHookeJeeves(list(free, dy), q, minimum:, rel, iters, comStaticEquilibrium);\n"
    "command HjHeld = optimizeHookeJeeves(list(held, dy), q, minimum:, rel, iters, comStaticEquilibrium);\n";

TEST_F(KnownOptima, HookeJeevesFindsTheBowlsMinimumWithTheBoundActiveOrNot)
{
    for (const auto& [name, x] : {std::pair<const char*, double>{"HjFree", 3}, {"HjHeld", 2}}) {
        Fresh();
        auto* hj = Command<dmsComOptimizeHookeJeeves>(kBowl, name);
        ASSERT_NE(hj, nullptr);
        ASSERT_TRUE(hj->Verify()) << Last();
        ASSERT_TRUE(Run(*hj)) << Last();
        EXPECT_TRUE(hj->success) << name << ": " << hj->resultText;
        EXPECT_TRUE(LoggedCode(37, 162)) << name;
        ASSERT_FALSE(hj->points.empty());
        EXPECT_NEAR(hj->points.back()[0], x, 1e-6) << name;
        EXPECT_NEAR(hj->points.back()[1], -1, 1e-6) << name;
        EXPECT_NEAR(hj->sensorValues.back(), (x - 3) * (x - 3), 1e-6) << name;
        for (const auto& p : hj->points)
            EXPECT_LE(p[0], name == std::string("HjHeld") ? 2.0 : 10.0) << name;
        EXPECT_DOUBLE_EQ(ScalarValue("x"), 0.0);
        EXPECT_DOUBLE_EQ(ScalarValue("y"), 0.0);
    }
}

TEST_F(KnownOptima, EveryComplexMethodFindsTheBowlsMinimumOnAnActiveBound)
{
    for (const char* method : {"NelderMead:", "CMAES:", "ConjugateGradient:", "LevenbergMarquardt:"}) {
        for (const auto& [variable, x] : {std::pair<const char*, double>{"free", 3}, {"held", 2}}) {
            Fresh();
            auto* opt = Command<dmsComOptimizeComplex>(std::string(kBowl) + "command Opt = optimizeComplex(" + method +
                                                           ", list(" + variable +
                                                           ", dy), list(q), list(one), list(minimum:), rel6, iters, "
                                                           "comStaticEquilibrium);\n",
                                                       "Opt");
            ASSERT_NE(opt, nullptr);
            ASSERT_TRUE(opt->Verify()) << Last();
            Run(*opt);
            EXPECT_TRUE(opt->success) << method << " " << variable << ": " << opt->resultText;

            ASSERT_FALSE(opt->points.empty()) << method;
            EXPECT_NEAR(opt->points.back()[0], x, 1e-3) << method << " " << variable;
            EXPECT_NEAR(opt->points.back()[1], -1, 1e-3) << method << " " << variable;
            for (const auto& p : opt->points)
                EXPECT_LE(p[0], std::string(variable) == "held" ? 2.0 : 10.0) << method;
            EXPECT_DOUBLE_EQ(ScalarValue("x"), 0.0);
        }
    }
}

// The mass of the hanging slider driven towards zero (a rising sag z = -m g / k is maximised; the boundary
// problem aims at a sag above the anchor's, which needs a negative mass): the model cannot be computed on
// the way. Each command reports the failure, writes its table, and leaves the mass at its value and entered
// text of before, with setOptimalValues on as well; the model then computes again.
TEST_F(KnownOptima, ARunThatFailsPartWayLeavesTheModelAsItWas)
{
    const char* const common = "scalar m0 = 0.35 [kg];\nscalar sc = 1;\nscalar mlo = -1 [kg];\nscalar mhi = 2 [kg];\n"
                               "variable dm = designVariable(mass, m0, sc, lowerBound = mlo, upperBound = mhi);\n"
                               "scalar rel = 1e-6;\nscalar iters = 200;\nscalar w = 1;\n"
                               "scalar up = 0.001 [m];\nscalar tz = 1e-7 [m];\nscalar sag = -0.01 [m];\n"
                               "command Again = boundaryProblem(list(dm), list(z), list(sag), list(tz), rel, iters, "
                               "comStaticEquilibrium);\n";
    const struct {
        const char* command;
        int report;
    } cases[] = {
        {"command C = optimizeHookeJeeves(list(dm), z, maximum:, rel, iters, comStaticEquilibrium);\n", 171},
        {"command C = optimizeComplex(NelderMead:, list(dm), list(z), list(w), list(maximum:), rel, iters, "
         "comStaticEquilibrium);\n",
         171},
        {"command C = boundaryProblem(list(dm), list(z), list(up), list(tz), rel, iters, comStaticEquilibrium);\n",
         172},
    };
    for (const auto& c : cases) {
        for (const bool keep : {false, true}) {
            Fresh();
            ASSERT_TRUE(Load(std::string(common) + c.command)) << c.command;
            Type("mass", "1000 [g]");
            auto* command = dynamic_cast<dmsCommand*>(store->FindByName("C"));
            ASSERT_NE(command, nullptr);
            calcSettings().setOptimalValues = keep;
            ASSERT_TRUE(command->Verify()) << Last();
            Run(*command);
            EXPECT_TRUE(LoggedCode(37, c.report)) << c.command << Last();
            EXPECT_DOUBLE_EQ(ScalarValue("mass"), 1.0) << c.command;
            EXPECT_EQ(ScalarText("mass"), "1000 [g]") << c.command;
            const std::string table = Table("C");
            EXPECT_NE(table.find("// Результат: E: "), std::string::npos) << c.command << table;
            EXPECT_GE(CountOf(table, "\r\n1\t"), 1) << c.command << table;
            // The model computes again: the mass that sags 0.01 m is m = 0.01 m k / g = 1.0197 kg.
            auto* again = dynamic_cast<dmsComBoundaryProblem*>(store->FindByName("Again"));
            ASSERT_NE(again, nullptr);
            calcSettings().setOptimalValues = false;
            ASSERT_TRUE(again->Verify()) << Last();
            ASSERT_TRUE(again->Execute()) << c.command << Last();
            EXPECT_NEAR(again->points.back()[0], 0.01 * 1000 / kGravity, 1e-6) << c.command;
        }
    }
}

// With scales that are no powers of two (the optimisers search in coordinates divided by them) every recorded
// point carries the sensor value the model gives there, q = (x - 3)² + (y + 1)², not a stand-in for a point
// the model never computed. (The covariance-matrix adaptation records the mean of its samples, a point it
// never computes, so it is left out here.)
TEST_F(KnownOptima, EveryRecordedPointCarriesTheSensorValueOfThatPoint)
{
    for (const char* method : {"NelderMead:", "ConjugateGradient:", "LevenbergMarquardt:"}) {
        Fresh();
        auto* opt = Command<dmsComOptimizeComplex>(
            std::string(kBowl) +
                "scalar s1 = 0.3;\nscalar s2 = 0.7;\n"
                "variable sx = designVariable(x, zero, s1, lowerBound = lo, upperBound = two);\n"
                "variable sy = designVariable(y, zero, s2, lowerBound = lo, upperBound = hi);\n"
                "command Opt = optimizeComplex(" +
                method + ", list(sx, sy), list(q), list(one), list(minimum:), rel6, iters, comStaticEquilibrium);\n",
            "Opt");
        ASSERT_NE(opt, nullptr);
        ASSERT_TRUE(opt->Verify()) << Last();
        Run(*opt);
        ASSERT_EQ(opt->sensorHistory.size(), opt->points.size()) << method;
        for (std::size_t i = 0; i < opt->points.size(); ++i) {
            const double x = opt->points[i][0], y = opt->points[i][1];
            ASSERT_EQ(opt->sensorHistory[i].size(), 1u);
            EXPECT_NEAR(opt->sensorHistory[i][0], (x - 3) * (x - 3) + (y + 1) * (y + 1), 1e-9)
                << method << " iteration " << i;
        }
        EXPECT_NEAR(opt->points.back()[0], 2, 1e-3) << method;
        EXPECT_NEAR(opt->points.back()[1], -1, 1e-3) << method;
    }
}

// Angle and speed together: a range of 8 m with a highest point of 2 m, R = v² sin 2θ / g and
// H = v² sin²θ / (2 g), give tan θ = 4 H / R = 1 and v² = g R / sin 2θ, θ = π/4 and v = √(8 g) = 8.857 m/s.
TEST_F(KnownOptima, AngleAndSpeedTogetherHitTheRangeAndTheHeight)
{
    ASSERT_TRUE(Load(Projectile("0.7") +
                     "sensor H = v * v * sin(th) * sin(th) / (2 * g0);\nscalar v0 = 9 [m/s];\n"
                     "scalar vlo = 1 [m/s];\nscalar vhi = 30 [m/s];\n"
                     "variable dv = designVariable(v, v0, one, lowerBound = vlo, upperBound = vhi);\n"
                     "scalar top = 2 [m];\n"
                     "command Both = boundaryProblem(list(dth, dv), list(R, H), list(D, top), list(tol, tol), rel, "
                     "iters, comStaticEquilibrium);\n"));
    auto* both = dynamic_cast<dmsComBoundaryProblem*>(store->FindByName("Both"));
    ASSERT_NE(both, nullptr);
    ASSERT_TRUE(both->Verify()) << Last();
    calcSettings().setOptimalValues = true;
    ASSERT_TRUE(Run(*both)) << Last();
    EXPECT_NEAR(both->points.back()[0], std::numbers::pi / 4, 1e-7);
    EXPECT_NEAR(both->points.back()[1], std::sqrt(8 * kGravity), 1e-6);
    EXPECT_NEAR(both->outputHistory.back()[0], 8, 1e-7);
    EXPECT_NEAR(both->outputHistory.back()[1], 2, 1e-7);
    // Kept: the model holds the solution, the speed in the unit it was entered in.
    EXPECT_TRUE(both->ResultApplied());
    EXPECT_NEAR(ScalarValue("th"), std::numbers::pi / 4, 1e-7);
    EXPECT_NEAR(ScalarValue("v"), std::sqrt(8 * kGravity), 1e-6);
    EXPECT_NE(ScalarText("v").find("[m/s]"), std::string::npos) << ScalarText("v");
    EXPECT_TRUE(both->HasCurrentResult());
    // The project written now reopens at the kept point.
    modeltext::InstallModelTextWriter();
    std::string text;
    ASSERT_TRUE(modeltext::WriteModelText(text, *root, false));
    Fresh();
    ASSERT_EQ(CommandTest::Read(text), 0) << Last() << toUtf8(text);
    EXPECT_NEAR(ScalarValue("th"), std::numbers::pi / 4, 1e-7) << toUtf8(text);
    EXPECT_NEAR(ScalarValue("v"), std::sqrt(8 * kGravity), 1e-6);
}

// A constraint on a sensor of the mechanism: the sag z = -m g / k wanted at -0.02 m (k = 490.3 N/m) but held at
// z >= -0.015 m (the sag in millimetres, so that objective and constraint are of one scale); the best stiffness
// lies on the constraint, k = m g / 0.015 = 653.78 N/m. Every method ends there and keeps to the constraint; the
// stiffness is restored after the run.
TEST_F(KnownOptima, EveryComplexMethodStiffensTheSpringToTheConstrainedSag)
{
    const double held = kGravity / 0.015;
    for (const char* method : {"NelderMead:", "CMAES:", "ConjugateGradient:", "LevenbergMarquardt:", "IPOPT:"}) {
        Fresh();
        auto* opt = Command<dmsComOptimizeComplex>(
            "sensor zmm = z / 1 [mm];\nsensor miss = (zmm + 20) * (zmm + 20);\nscalar zmin = -15;\n"
            "constraint floor = constraint(zmm, lowerBound = zmin);\n"
            "scalar k0 = 1000 [N/m];\nscalar ks = 1000;\nscalar klo = 300 [N/m];\nscalar khi = 2000 [N/m];\n"
            "variable dk = designVariable(k, k0, ks, lowerBound = klo, upperBound = khi);\n"
            "scalar one = 1;\nscalar rel = 1e-2;\nscalar iters = 500;\n"
            "command Opt = optimizeComplex(" +
                std::string(method) +
                ", list(dk), list(miss), list(one), list(minimum:), rel, iters, comStaticEquilibrium, "
                "constraint = list(floor));\n",
            "Opt");
        ASSERT_NE(opt, nullptr) << method;
        ASSERT_TRUE(opt->Verify()) << Last();
        const bool solved = Run(*opt);
        // The gradient methods end at the constrained optimum but report that they missed their tolerance.
        if (std::string(method) != "ConjugateGradient:" && std::string(method) != "LevenbergMarquardt:") {
            EXPECT_TRUE(solved) << method << ": " << toUtf8(opt->resultText);
        }
        ASSERT_FALSE(opt->points.empty()) << method;
        EXPECT_NEAR(opt->points.back()[0], held, 5e-3 * held) << method;
        EXPECT_GE(opt->points.back()[0], held * (1 - 1e-3)) << method;
        EXPECT_DOUBLE_EQ(ScalarValue("k"), 1000.0);
        EXPECT_EQ(ScalarText("k"), "1000 [N/m]");
    }
}

// y = √u aimed at 0.5 from u = 9: the first quasi-Newton step lands at u = 9 - (3 - 0.5) · 6 = -6, where the
// root has no value. The solve fails with the residual's report, and the scalar is restored.
TEST_F(KnownOptima, AStepWhereTheSensorHasNoNumberIsNoSolution)
{
    ASSERT_TRUE(
        Load("scalar u = 1;\nsensor y = sqrt(u);\nscalar u0 = 9;\nscalar one = 1;\nscalar ulo = -100;\n"
             "scalar uhi = 100;\nvariable du = designVariable(u, u0, one, lowerBound = ulo, upperBound = uhi);\n"
             "scalar half = 0.5;\nscalar tol = 1e-7;\nscalar rel = 1e-7;\nscalar iters = 50;\n"
             "command Root = boundaryProblem(list(du), list(y), list(half), list(tol), rel, iters, "
             "comStaticEquilibrium);\n"));
    auto* root = dynamic_cast<dmsComBoundaryProblem*>(store->FindByName("Root"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->Verify()) << Last();
    calcSettings().setOptimalValues = true;
    EXPECT_FALSE(Run(*root));
    EXPECT_TRUE(LoggedCode(37, 172)) << Last();
    EXPECT_FALSE(root->ResultApplied());
    EXPECT_DOUBLE_EQ(ScalarValue("u"), 1.0);
    EXPECT_EQ(ScalarText("u"), "1");
}

// The hanging slider released at the spring's free length swings down to twice its static sag: its peak
// deflection 2 m g / k falls with the stiffness. Over k in [500, 2000] N/m the smallest peak lies on the upper
// bound, 2 g / 2000 = 9.81 mm, the largest on the lower bound, 2 g / 500 = 39.2 mm; Hooke-Jeeves ends on the
// bound in each direction (the peak over the run's frames within 1e-3 of the swing's).
TEST_F(KnownOptima, HookeJeevesPutsTheStiffnessOfTheSmallestAndLargestPeakOnItsBounds)
{
    for (const auto& [direction, k] : {std::pair<const char*, double>{"minimum:", 2000}, {"maximum:", 500}}) {
        Fresh();
        auto* hj = Command<dmsComOptimizeHookeJeeves>(
            "sensor peak = maxAbs(z);\ncommand dyn = constRK4(0.3 [s], 0.0001 [s]);\n"
            "scalar k0 = 1000 [N/m];\nscalar ks = 1000;\nscalar klo = 500 [N/m];\nscalar khi = 2000 [N/m];\n"
            "variable dk = designVariable(k, k0, ks, lowerBound = klo, upperBound = khi);\n"
            "scalar rel = 1e-4;\nscalar iters = 100;\n"
            "command Hj = optimizeHookeJeeves(list(dk), peak, " +
                std::string(direction) + ", rel, iters, dyn);\n",
            "Hj");
        ASSERT_NE(hj, nullptr);
        ASSERT_TRUE(hj->Verify()) << Last();
        ASSERT_TRUE(Run(*hj)) << Last();
        EXPECT_TRUE(hj->success) << direction << ": " << toUtf8(hj->resultText);
        ASSERT_FALSE(hj->points.empty());
        EXPECT_DOUBLE_EQ(hj->points.back()[0], k) << direction;
        EXPECT_NEAR(hj->sensorValues.back(), 2 * kGravity / k, 1e-3 * 2 * kGravity / k) << direction;
        EXPECT_DOUBLE_EQ(ScalarValue("k"), 1000.0);
    }
}

// The bowl under the constraint x + y >= 3, which no bound can say: its optimum is the projection of the
// bowl's centre (3, -1) on the line, (3.5, -0.5), where q = 0.5. Every method of the complex optimisation from
// the feasible start (2, 2); the end holds the constraint (the penalty's subproblems pass through points
// that do not).
TEST_F(KnownOptima, EveryComplexMethodEndsOnALineConstraint)
{
    for (const char* method : {"NelderMead:", "CMAES:", "ConjugateGradient:", "LevenbergMarquardt:", "IPOPT:"}) {
        Fresh();
        auto* opt = Command<dmsComOptimizeComplex>(
            std::string(kBowl) +
                "sensor sum = x + y;\nscalar smin = 3;\nconstraint line = constraint(sum, lowerBound = smin);\n"
                "variable fx = designVariable(x, two, one, lowerBound = lo, upperBound = hi);\n"
                "variable fy = designVariable(y, two, one, lowerBound = lo, upperBound = hi);\n"
                "command Opt = optimizeComplex(" +
                method +
                ", list(fx, fy), list(q), list(one), list(minimum:), rel6, iters, comStaticEquilibrium, "
                "constraint = list(line));\n",
            "Opt");
        ASSERT_NE(opt, nullptr) << method;
        ASSERT_TRUE(opt->Verify()) << Last();
        EXPECT_TRUE(Run(*opt)) << method << ": " << toUtf8(opt->resultText);
        ASSERT_FALSE(opt->points.empty()) << method;
        EXPECT_NEAR(opt->points.back()[0], 3.5, 1e-3) << method;
        EXPECT_NEAR(opt->points.back()[1], -0.5, 1e-3) << method;
        EXPECT_GE(opt->points.back()[0] + opt->points.back()[1], 3 - 1e-6) << method;
        // The reported objective: the optimum's value (for the covariance adaptation, its last population's mean).
        ASSERT_FALSE(opt->objectiveHistory.empty()) << method;
        EXPECT_NEAR(opt->objectiveHistory.back(), 0.5, 1e-3) << method;
        EXPECT_DOUBLE_EQ(ScalarValue("x"), 0.0);
    }
}

}  // namespace
