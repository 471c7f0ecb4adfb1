// The boundary problem and the optimisations around a dynamics run of a shot: a 1 kg ball let go from 1 m above
// the ground at speed v and elevation α, flying under gravity alone until an event stops the run where it comes
// down to the ground. Its range is R = v cos α (v sin α + sqrt(v² sin² α + 2 g H)) / g; the speed that carries it
// to a target D is v = D sqrt(g / (2 cos² α (H + D tan α))); the elevation of the longest shot at speed v is
// given by sin α* = v / sqrt(2 (v² + g H)) and its range by (v / g) sqrt(v² + 2 g H). The classical Runge-Kutta
// method integrates the flight exactly; the event ends it within 1e-6 of the ground (the event band), so every
// range is good to some 1e-5 m.
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/multirun/dmsComBoundaryProblem.h"
#include "analysis/multirun/dmsComOptimizeComplex.h"
#include "analysis/multirun/dmsComOptimizeHookeJeeves.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "model/functions/dmsFunction.h"
#include "base/VisualSettings.h"
#include "shell/ShellRunServices.h"
#include "shell/vdManager_5s.h"
#include "tests/analysis/multirun/VectorCommandFixture.h"

namespace {

constexpr double kHeight = 1;

double Range(double v, double alpha)
{
    const double s = std::sin(alpha), c = std::cos(alpha);
    return v * c * (v * s + std::sqrt(v * v * s * s + 2 * kGravity * kHeight)) / kGravity;
}

const char* const kShot = "scalar v = 8 [m/s];\n"
                          "scalar alpha = 0.5 [rad];\n"
                          "body base = body();\n"
                          "body ball = body();\n"
                          "point origin = point(0 [m], 0 [m], 0 [m]);\n"
                          "vector ex = vector(1, 0, 0);\n"
                          "vector ez = vector(0, 0, 1);\n"
                          "body base < (origin, ex, ez);\n"
                          "point start = point(0 [m], 0 [m], 1 [m]);\n"
                          "node cm = node(start, 0 [rad], 0 [rad], 0 [rad]);\n"
                          "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                          "MIP mb = massNode(cm, 1 [kg], inertia);\n"
                          "body ball < (start, cm, mb);\n"
                          "scalar ax = 1 [m] * cos(alpha);\n"
                          "scalar az = 1 [m] * sin(alpha);\n"
                          "vector aim = vector(ax, 0 [m], az);\n"
                          "condition launch = transVelocity(base, aim, ball, start, v);\n"
                          "sensor height = bodyDisplacement(base, origin, ez, ball, start);\n"
                          "sensor range = bodyDisplacement(base, origin, ex, ball, start);\n"
                          "scalar ground0 = 0 [m];\n"
                          "reform halt = stop();\n"
                          "event land = reformsBySensor(list(halt), height, ground0);\n"
                          "vector down = vector(0, 0, -1);\n"
                          "gravity earth = parallel(down);\n"
                          "set ground = base;\n"
                          "command dyn = constRK4(5 [s], 0.001 [s]);\n";

// The ball's launch velocity is an initial condition, which the project manager solves when it prepares a run.
class LaunchStudies : public VectorCommandTest {
protected:
    void SetUp() override
    {
        VectorCommandTest::SetUp();
        VisualSettings::instance().write_cache = true;
        manager = std::make_unique<vdManager_5s>();
        manager->SetStore(store.get());
        manager->SetProjectFileName(ProjectFile());
        manager->MakeCurrent();
        manager->batchMode = true;
        SetRunServices(&shellServices);
    }
    void TearDown() override
    {
        if (store && store->IsFixed())
            manager->EndCalculation();
        manager.reset();
        VectorCommandTest::TearDown();
    }
    bool LoadShot(const std::string& extra)
    {
        const int rc = Read(std::string(kShot) + extra);
        EXPECT_EQ(rc, 0) << Last();
        return rc == 0;
    }
    template <class C>
    C* Named(const char* name)
    {
        auto* command = dynamic_cast<C*>(store->FindByName(name));
        EXPECT_NE(command, nullptr) << name;
        return command;
    }

    std::unique_ptr<vdManager_5s> manager;
    ShellRunServices shellServices{[](const dmsCommand&) { return 0; }};
};

TEST_F(LaunchStudies, TheShotLandsAtTheRangeOfItsClosedForm)
{
    ASSERT_TRUE(LoadShot(""));
    auto* dyn = Named<dmsCommand>("dyn");
    auto* range = dynamic_cast<dmsBaseVariable*>(store->FindByName("range"));
    auto* height = dynamic_cast<dmsBaseVariable*>(store->FindByName("height"));
    ASSERT_TRUE(dyn && range && height);
    ASSERT_TRUE(manager->PrepareCalculation()) << Last();
    ASSERT_TRUE(dyn->Execute()) << Last();
    double x = 0, z = 0;
    ASSERT_TRUE(range->Value(x));
    ASSERT_TRUE(height->Value(z));
    EXPECT_NEAR(z, 0, 1e-5);
    EXPECT_NEAR(x, Range(8, 0.5), 1e-4);
    manager->EndCalculation();
}

// The speed that carries the shot at 0.5 rad to 9 m, from a start of 5 m/s within (1, 20) m/s.
TEST_F(LaunchStudies, TheBoundaryProblemFindsTheLaunchSpeedOfTheTarget)
{
    ASSERT_TRUE(
        LoadShot("scalar v0 = 5 [m/s];\nscalar one = 1;\nscalar vlo = 1 [m/s];\nscalar vhi = 20 [m/s];\n"
                 "variable dv = designVariable(v, v0, one, lowerBound = vlo, upperBound = vhi);\n"
                 "scalar D = 9 [m];\nscalar tol = 1e-4 [m];\nscalar rel = 1e-7;\nscalar iters = 50;\n"
                 "command Aim = boundaryProblem(list(dv), list(range), list(D), list(tol), rel, iters, dyn);\n"));
    auto* aim = Named<dmsComBoundaryProblem>("Aim");
    ASSERT_NE(aim, nullptr);
    ASSERT_TRUE(aim->Verify()) << Last();
    EXPECT_TRUE(aim->Execute()) << aim->resultText;
    EXPECT_TRUE(LoggedCode(37, 167)) << Last();
    const double alpha = 0.5, D = 9;
    const double speed =
        D * std::sqrt(kGravity / (2 * std::cos(alpha) * std::cos(alpha) * (kHeight + D * std::tan(alpha))));
    ASSERT_FALSE(aim->points.empty());
    // dR/dv is some 2 s here: the range to 1e-4 m is the speed to 5e-5 m/s.
    EXPECT_NEAR(aim->points.back()[0], speed, 2e-4);
    EXPECT_NEAR(aim->outputHistory.back()[0], D, 2e-4);
    EXPECT_DOUBLE_EQ(ScalarValue("v"), 8.0);
    EXPECT_EQ(ScalarText("v"), "8 [m/s]");
    const std::string table = Table("Aim");
    EXPECT_NE(table.find("// Решение краевых задач\r\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\r\n5\r\nНомерИтерации []\r\nv [m/s]\r\nrange [m]\r\nМаксимальнаяПогрешность []\r\n"
                         "Невязка []\r\n// НомерИтерации v range МаксимальнаяПогрешность Невязка\r\n1\t5.000000\t"),
              std::string::npos)
        << table;
    // Read back as the model reads a table (the first row's step norm "+inf" included): the speed and the range
    // of every iteration over its number.
    const std::string file = (tmp.path() / "project" / "Aim.tbl").string();
    ASSERT_EQ(Read("function speeds = tablePieceLine(\"" + file +
                   "\", nArgument = 1, nFunction = 2);\n"
                   "function ranges = tablePieceLine(\"" +
                   file + "\", nArgument = 1, nFunction = 3);\n"),
              0)
        << Last();
    auto* speeds = dynamic_cast<dmsFunction*>(store->FindByName("speeds"));
    auto* ranges = dynamic_cast<dmsFunction*>(store->FindByName("ranges"));
    ASSERT_TRUE(speeds && ranges);
    for (std::size_t i = 0; i < aim->points.size(); ++i) {
        double v = 0, x = 0;
        ASSERT_TRUE(speeds->Calc(&v, static_cast<double>(i + 1), 0, 0, 0, 0)) << i;
        ASSERT_TRUE(ranges->Calc(&x, static_cast<double>(i + 1), 0, 0, 0, 0)) << i;
        EXPECT_NEAR(v, aim->points[i][0], 5e-7) << i;
        EXPECT_NEAR(x, aim->outputHistory[i][0], 5e-7) << i;
    }
}

// The longest shot at 8 m/s over the elevation, by the searches that use no slopes: the pattern search and the
// simplex of the complex optimisation. (The covariance adaptation draws its samples from a stream the operating
// system seeds, and on the jumps of this objective it does not always settle within 200 generations. The slope methods
// are no use on this objective: the run ends at an instant the event finds to 1e-6 s, so between the jumps of that
// instant the range changes with the elevation only through the horizontal speed, and its difference quotients are
// those of v cos α t at a fixed t, some -4.9 m/rad at the optimum. They are run on the closed form below.)
TEST_F(LaunchStudies, TheSearchesWithoutSlopesFindTheElevationOfTheLongestShot)
{
    const double v = 8;
    const double best = std::asin(v / std::sqrt(2 * (v * v + kGravity * kHeight)));
    const double longest = v / kGravity * std::sqrt(v * v + 2 * kGravity * kHeight);
    ASSERT_NEAR(Range(v, best), longest, 1e-12);
    const std::string design = "scalar a0 = 0.3 [rad];\nscalar one = 1;\nscalar alo = 0.05 [rad];\n"
                               "scalar ahi = 1.5 [rad];\n"
                               "variable da = designVariable(alpha, a0, one, lowerBound = alo, upperBound = ahi);\n"
                               "scalar rel = 1e-6;\nscalar iters = 200;\nscalar w = 1;\n";
    {
        ASSERT_TRUE(
            LoadShot(design + "command Hj = optimizeHookeJeeves(list(da), range, maximum:, rel, iters, dyn);\n"));
        auto* hj = Named<dmsComOptimizeHookeJeeves>("Hj");
        ASSERT_NE(hj, nullptr);
        ASSERT_TRUE(hj->Verify()) << Last();
        ASSERT_TRUE(hj->Execute()) << Last();
        EXPECT_TRUE(hj->success) << hj->resultText;
        ASSERT_FALSE(hj->points.empty());
        // Near the optimum R(α) = R* - |R''| (α - α*)² / 2 with |R''| some 13 m: a range within 2e-5 m of R* is
        // an elevation within some 2e-3 rad.
        EXPECT_NEAR(hj->points.back()[0], best, 3e-3);
        EXPECT_NEAR(hj->sensorValues.back(), longest, 2e-5);
        EXPECT_NEAR(hj->values.back(), -longest, 2e-5);
        EXPECT_DOUBLE_EQ(ScalarValue("alpha"), 0.5);
    }
    {
        Fresh();
        ASSERT_TRUE(LoadShot(design + "command Opt = optimizeComplex(NelderMead:, list(da), list(range), list(w), "
                                      "list(maximum:), rel, iters, dyn);\n"));
        auto* opt = Named<dmsComOptimizeComplex>("Opt");
        ASSERT_NE(opt, nullptr);
        ASSERT_TRUE(opt->Verify()) << Last();
        opt->Execute();
        EXPECT_TRUE(opt->success) << opt->resultText;
        ASSERT_FALSE(opt->points.empty());
        EXPECT_NEAR(opt->points.back()[0], best, 3e-3);
        // The best vertex with its value and its range.
        ASSERT_FALSE(opt->sensorHistory.empty());
        EXPECT_NEAR(opt->sensorHistory.back()[0], longest, 2e-5);
        EXPECT_NEAR(opt->objectiveHistory.back(), -longest, 2e-5);
        for (const auto& p : opt->points) {
            EXPECT_GE(p[0], 0.05);
            EXPECT_LE(p[0], 1.5);
        }
        EXPECT_DOUBLE_EQ(ScalarValue("alpha"), 0.5);
    }
}

// Every method of the complex optimisation on the closed form of the range at 8 m/s: the elevation of the
// longest shot and its range; the interior-point method with a constraint on the range that does not hold it.
TEST_F(LaunchStudies, EveryComplexMethodFindsTheElevationOfTheLongestShotOnTheClosedForm)
{
    const double v = 8;
    const double best = std::asin(v / std::sqrt(2 * (v * v + kGravity * kHeight)));
    const double longest = v / kGravity * std::sqrt(v * v + 2 * kGravity * kHeight);
    for (const char* method : {"NelderMead:", "CMAES:", "ConjugateGradient:", "LevenbergMarquardt:", "IPOPT:"}) {
        Fresh();
        const std::string constraint = std::string(method) == "IPOPT:" ? ", constraint = list(cap)" : "";
        ASSERT_TRUE(Load("scalar v = 8 [m/s];\nscalar alpha = 0.5 [rad];\nscalar H = 1 [m];\n"
                         "scalar g0 = 9.80665 [m/s2];\n"
                         "sensor R = v * cos(alpha) * (v * sin(alpha) + sqrt(v * v * sin(alpha) * sin(alpha) + "
                         "2 * g0 * H)) / g0;\n"
                         "scalar a0 = 0.3 [rad];\nscalar one = 1;\nscalar alo = 0.05 [rad];\nscalar ahi = 1.5 [rad];\n"
                         "variable da = designVariable(alpha, a0, one, lowerBound = alo, upperBound = ahi);\n"
                         "scalar rel = 1e-6;\nscalar iters = 200;\nscalar w = 1;\n"
                         "scalar far = 100 [m];\nconstraint cap = constraint(R, upperBound = far);\n"
                         "command Opt = optimizeComplex(" +
                         std::string(method) + ", list(da), list(R), list(w), list(maximum:), rel, iters, " +
                         "comStaticEquilibrium" + constraint + ");\n"));
        auto* opt = Named<dmsComOptimizeComplex>("Opt");
        ASSERT_NE(opt, nullptr);
        ASSERT_TRUE(opt->Verify()) << Last();
        opt->Execute();
        EXPECT_TRUE(opt->success) << method << ": " << opt->resultText;
        ASSERT_FALSE(opt->points.empty()) << method;
        EXPECT_NEAR(opt->points.back()[0], best, 1e-3) << method;
        EXPECT_NEAR(-opt->objectiveHistory.back(), longest, 1e-5) << method;
        for (const auto& p : opt->points) {
            EXPECT_GE(p[0], 0.05) << method;
            EXPECT_LE(p[0], 1.5) << method;
        }
        EXPECT_DOUBLE_EQ(ScalarValue("alpha"), 0.5) << method;
    }
}

// A sweep of the launch speed over 6, 8 and 10 m/s: every point keeps the flight of its own run, after the frame
// of its initial conditions frame by frame the parabola x = v cos α t, z = 1 m + v sin α t - g t² / 2 (which the method
// integrates exactly), up to the frame where the event stopped it on the ground, and its final values are those of that
// last frame.
TEST_F(LaunchStudies, ASweepOfTheSpeedKeepsEveryFlightToItsLanding)
{
    ASSERT_TRUE(LoadShot("command Sw = parametricSweep(list(v), list(6 [m/s]), list(4 [m/s]), list(3), "
                         "list(range, height, time), dyn);\n"));
    auto* sweep = Named<dmsComParametricSweep>("Sw");
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    ASSERT_TRUE(sweep->Execute()) << Last();
    ASSERT_TRUE(sweep->HasTrajectories());
    const double alpha = 0.5;
    for (std::size_t n = 0; n < 3; ++n) {
        const double v = 6 + 2 * static_cast<double>(n);
        const double vx = v * std::cos(alpha), vz = v * std::sin(alpha);
        const double landing = (vz + std::sqrt(vz * vz + 2 * kGravity * kHeight)) / kGravity;
        ASSERT_EQ(sweep->finalOutputs[n].size(), 3u);
        EXPECT_NEAR(sweep->finalOutputs[n][0], Range(v, alpha), 1e-4) << n;
        EXPECT_NEAR(sweep->finalOutputs[n][1], 0, 1e-5) << n;
        EXPECT_NEAR(sweep->finalOutputs[n][2], landing, 2e-5) << n;
        const std::vector<double>& times = sweep->frameTimes[n];
        ASSERT_EQ(sweep->trajectories[n].size(), 3u);
        ASSERT_GT(times.size(), 100u);
        // The first frame is the state in which the initial conditions were solved: the ball at its start, at
        // time zero for every point (not at the time the last point's run ended).
        EXPECT_EQ(times[0], 0) << n;
        EXPECT_EQ(sweep->trajectories[n][0][0], 0) << n;
        EXPECT_NEAR(sweep->trajectories[n][1][0], kHeight, 1e-12) << n;
        // The run's own frames from its start.
        EXPECT_NEAR(times[1], 0, 1e-12) << n;
        for (std::size_t i = 1; i < times.size(); ++i) {
            const double t = times[i];
            EXPECT_NEAR(sweep->trajectories[n][0][i], vx * t, 1e-9) << n << " " << t;
            EXPECT_NEAR(sweep->trajectories[n][1][i], kHeight + vz * t - kGravity * t * t / 2, 1e-9) << n << " " << t;
            EXPECT_NEAR(sweep->trajectories[n][2][i], t, 1e-12) << n << " " << t;
        }
        EXPECT_EQ(times.back(), sweep->finalOutputs[n][2]) << n;
        for (std::size_t o = 0; o < 3; ++o)
            EXPECT_EQ(sweep->trajectories[n][o].back(), sweep->finalOutputs[n][o]) << n << " " << o;
    }
    EXPECT_DOUBLE_EQ(ScalarValue("v"), 8.0);
}

// A point of a study is prepared at time zero, as its run starts there: a ball's velocity set by a condition
// relative to an arm that a motion turns by 0.5 rad sin(2 t) (no gravity) is solved where the arm turns at 1 rad/s,
// so that each of three equal points carries the ball 3 m from the hinge to x = 3 + 2 * 0.5 m and z = -(1 * 3) *
// 0.5 m in 0.5 s. Prepared at the end of the last point's run, the arm turned more slowly there and the points
// after the first ended elsewhere.
TEST_F(LaunchStudies, EveryPointSolvesItsInitialConditionsAtTimeZero)
{
    ASSERT_EQ(Read("scalar dummy = 1;\nbody base = body();\nbody arm = body();\n"
                   "point pivot = point(0 [m], 0 [m], 0 [m]);\nvector axis = vector(0, 1, 0);\n"
                   "body base < (pivot, axis);\npoint centre = point(0 [m], 0 [m], -1 [m]);\n"
                   "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                   "MIP bob = massNode(cm, 1 [kg], inertia);\nbody arm < (centre, cm, bob);\n"
                   "joint hinge = rotational(base, arm, pivot, axis);\nset ground = base;\n"
                   "function turn(t[s]) = 0.5 [rad] * sin(2 [rad/s] * #t);\n"
                   "motion drive = ideal2(turn, hinge.gamma, time);\n"
                   "body ball = body();\npoint bp = point(3 [m], 0 [m], 0 [m]);\n"
                   "node bn = node(bp, 0 [rad], 0 [rad], 0 [rad]);\nMIP bm = massNode(bn, 1 [kg], inertia);\n"
                   "body ball < (bp, bn, bm);\nvector ex = vector(1, 0, 0);\n"
                   "condition c = transVelocity(arm, ex, ball, bp, 2 [m/s]);\n"
                   "sensor bx = bodyDisplacement(base, pivot, ex, ball, bp);\nvector ez = vector(0, 0, 1);\n"
                   "sensor bz = bodyDisplacement(base, pivot, ez, ball, bp);\n"
                   "command dyn = constRK4(0.5 [s], 0.001 [s]);\n"
                   "command Sw = parametricSweep(list(dummy), list(1), list(1), list(3), list(bx, bz), dyn);\n"),
              0)
        << Last();
    auto* sweep = Named<dmsComParametricSweep>("Sw");
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    ASSERT_TRUE(sweep->Execute()) << Last();
    ASSERT_EQ(sweep->finalOutputs.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n) {
        ASSERT_EQ(sweep->finalOutputs[n].size(), 2u);
        EXPECT_NEAR(sweep->finalOutputs[n][0], 4.0, 1e-9) << n;
        EXPECT_NEAR(sweep->finalOutputs[n][1], -1.5, 1e-9) << n;
    }
}

// Speed and elevation together for a shot that lands 9 m away after 1.2 s: the horizontal speed is D / T and the
// vertical one (g T² / 2 - H) / T, so v = sqrt(vx² + vz²) and α = atan(vz / vx). The boundary problem in two
// unknowns over the dynamics run from 6 m/s and 0.4 rad.
TEST_F(LaunchStudies, SpeedAndElevationOfAGivenRangeAndFlightTime)
{
    ASSERT_TRUE(LoadShot("scalar v0 = 6 [m/s];\nscalar one = 1;\nscalar vlo = 1 [m/s];\nscalar vhi = 20 [m/s];\n"
                         "scalar a0 = 0.4 [rad];\nscalar alo = 0.05 [rad];\nscalar ahi = 1.5 [rad];\n"
                         "variable dv = designVariable(v, v0, one, lowerBound = vlo, upperBound = vhi);\n"
                         "variable da = designVariable(alpha, a0, one, lowerBound = alo, upperBound = ahi);\n"
                         "scalar D = 9 [m];\nscalar T = 1.2 [s];\nscalar tolD = 1e-4 [m];\nscalar tolT = 1e-4 [s];\n"
                         "scalar rel = 1e-7;\nscalar iters = 50;\n"
                         "command Aim = boundaryProblem(list(dv, da), list(range, time), list(D, T), list(tolD, tolT), "
                         "rel, iters, dyn);\n"));
    auto* aim = Named<dmsComBoundaryProblem>("Aim");
    ASSERT_NE(aim, nullptr);
    ASSERT_TRUE(aim->Verify()) << Last();
    EXPECT_TRUE(aim->Execute()) << aim->resultText;
    const double D = 9, T = 1.2;
    const double vx = D / T, vz = (kGravity * T * T / 2 - kHeight) / T;
    ASSERT_FALSE(aim->points.empty());
    EXPECT_NEAR(aim->points.back()[0], std::hypot(vx, vz), 5e-4);
    EXPECT_NEAR(aim->points.back()[1], std::atan2(vz, vx), 5e-4);
    EXPECT_NEAR(aim->outputHistory.back()[0], D, 2e-4);
    EXPECT_NEAR(aim->outputHistory.back()[1], T, 2e-4);
    EXPECT_LE(aim->residualNorms.back(), std::hypot(1e-4, 1e-4) + 1e-8);
    EXPECT_DOUBLE_EQ(ScalarValue("v"), 8.0);
    EXPECT_DOUBLE_EQ(ScalarValue("alpha"), 0.5);
}

// The longest shot at 8 m/s that is in the air no longer than 1 s: unconstrained the best elevation flies 1.24 s,
// so the constraint holds the flight at 1 s, where 1 + 8 sin α - g / 2 = 0 and the range is 8 cos α. The simplex
// of the complex optimisation over the dynamics run, with the flight time as a sensor constraint.
TEST_F(LaunchStudies, TheLongestShotWithinAFlightTimeEndsOnTheConstraint)
{
    ASSERT_TRUE(LoadShot("scalar a0 = 0.3 [rad];\nscalar one = 1;\nscalar alo = 0.05 [rad];\nscalar ahi = 1.5 [rad];\n"
                         "variable da = designVariable(alpha, a0, one, lowerBound = alo, upperBound = ahi);\n"
                         "scalar rel = 1e-6;\nscalar iters = 300;\nscalar w = 1;\n"
                         "scalar tmax = 1 [s];\nconstraint brief = constraint(time, upperBound = tmax);\n"
                         "command Opt = optimizeComplex(NelderMead:, list(da), list(range), list(w), list(maximum:), "
                         "rel, iters, dyn, constraint = list(brief));\n"));
    auto* opt = Named<dmsComOptimizeComplex>("Opt");
    ASSERT_NE(opt, nullptr);
    ASSERT_TRUE(opt->Verify()) << Last();
    opt->Execute();
    EXPECT_TRUE(opt->success) << opt->resultText;
    const double held = std::asin((kGravity / 2 - kHeight) / 8);
    ASSERT_FALSE(opt->points.empty());
    EXPECT_NEAR(opt->points.back()[0], held, 1e-4);
    ASSERT_FALSE(opt->sensorHistory.empty());
    EXPECT_NEAR(opt->sensorHistory.back()[0], 8 * std::cos(held), 1e-4);
    EXPECT_DOUBLE_EQ(ScalarValue("alpha"), 0.5);
}

}  // namespace
