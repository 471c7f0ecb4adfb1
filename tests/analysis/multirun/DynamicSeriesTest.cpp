// The series commands with a dynamics run as their inner command: an undamped 1 kg slider on a spring k
// along x, released 0.01 m from rest and integrated by the classical Runge-Kutta method with a fixed step h.
// The method applied to x'' = -(k/m) x gives after n steps exactly x_n = A Re(R(i w h)^n) with
// R(z) = 1 + z + z^2/2 + z^3/6 + z^4/24 and w = sqrt(k/m), so every point of a series has a closed form to
// the rounding of the arithmetic, whatever scalar the series varies: the stiffness, the mass, the start
// position, the end time or the step of the run.
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/multirun/dmsComMonteCarlo.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "model/core/RealTimePacing.h"
#include "tests/analysis/multirun/ClosedFormModels.h"
#include "tests/analysis/multirun/SeriesFixture.h"

namespace {

using namespace seriestest;

const std::string kOscillator = "scalar mass = 1 [kg];\n"
                                "scalar k = 1000 [N/m];\n"
                                "scalar x0 = 0.51 [m];\n"
                                "scalar tend = 0.3 [s];\n"
                                "scalar h = 0.0001 [s];\n" +
                                std::string(kReleasedSliderBody) + "command dyn = constRK4(tend, h);\n";

struct Oscillation {
    double mass = 1, k = 1000, amplitude = 0.01, end = 0.3, step = 1e-4;
};

// The displacement after the whole run by the method's own recurrence.
double RungeKuttaEnd(const Oscillation& r)
{
    const std::complex<double> z(0, std::sqrt(r.k / r.mass) * r.step);
    const std::complex<double> growth = 1.0 + z + z * z / 2.0 + z * z * z / 6.0 + z * z * z * z / 24.0;
    const auto steps = static_cast<int>(std::lround(r.end / r.step));
    return r.amplitude * std::pow(growth, steps).real();
}

class DynamicSeries : public SeriesTest {
protected:
    bool LoadOscillator(const std::string& extra)
    {
        const int code = Read(std::string(kOscillator) + extra);
        EXPECT_EQ(code, 0) << Last();
        return code == 0;
    }
    // The dynamics "dyn" run by itself: where x ends.
    double RunAlone()
    {
        auto* dyn = dynamic_cast<dmsCommand*>(Find("dyn"));
        auto* x = dynamic_cast<dmsBaseVariable*>(Find("x"));
        EXPECT_TRUE(dyn && x);
        if (!dyn || !x)
            return std::nan("");
        double end = 0;
        EXPECT_TRUE(store->FixModel()) << Last();
        EXPECT_TRUE(dyn->Execute()) << Last();
        EXPECT_TRUE(x->Value(end));
        store->ReleaseModel();
        return end;
    }
};

// Every point starts from the model's own initial state with the point's values, the end time and the step
// of the run included.
TEST_F(DynamicSeries, EverySweptScalarMovesTheEndOfTheRunAsTheMethodsRecurrence)
{
    struct Case {
        const char* varied;
        const char* start;
        const char* increment;
        int points;
        std::function<Oscillation(double)> run;  // the run of a grid value in SI
    };
    const Case cases[] = {
        {"k", "500 [N/m]", "1500 [N/m]", 4,
         [](double v) {
             Oscillation r;
             r.k = v;
             return r;
         }},
        {"k", "1000 [N/m]", "0 [N/m]", 3, [](double) { return Oscillation(); }},
        {"mass", "500 [g]", "1500 [g]", 3,
         [](double v) {
             Oscillation r;
             r.mass = v;
             return r;
         }},
        {"x0", "0.52 [m]", "0.03 [m]", 4,
         [](double v) {
             Oscillation r;
             r.amplitude = v - 0.5;
             return r;
         }},
        {"tend", "0.1 [s]", "0.3 [s]", 4,
         [](double v) {
             Oscillation r;
             r.end = v;
             return r;
         }},
        {"h", "0.01 [s]", "0.04 [s]", 3,
         [](double v) {
             Oscillation r;
             r.step = v;
             return r;
         }},
    };
    for (const Case& c : cases) {
        Fresh();
        ASSERT_TRUE(LoadOscillator(std::string("command Sw = parametricSweep(list(") + c.varied + "), list(" + c.start +
                                   "), list(" + c.increment + "), list(" + std::to_string(c.points) +
                                   "), list(x, time), dyn);\n"));
        auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sw"));
        ASSERT_NE(sweep, nullptr);
        ASSERT_TRUE(sweep->Verify()) << c.varied << " " << Last();
        ASSERT_TRUE(sweep->Execute()) << c.varied << " " << Last();
        ASSERT_EQ(sweep->finalOutputs.size(), static_cast<std::size_t>(c.points)) << c.varied;
        for (std::size_t i = 0; i < sweep->finalOutputs.size(); ++i) {
            const Oscillation run = c.run(sweep->grid[i][0]);
            ASSERT_EQ(sweep->finalOutputs[i].size(), 2u);
            EXPECT_NEAR(sweep->finalOutputs[i][0], RungeKuttaEnd(run), 1e-12) << c.varied << " point " << i;
            EXPECT_NEAR(sweep->finalOutputs[i][1], run.end, 1e-9) << c.varied << " point " << i;
            // A point repeated (an increment of zero) runs again from the same state.
            if (sweep->grid[i] == sweep->grid[0]) {
                EXPECT_EQ(sweep->finalOutputs[i][0], sweep->finalOutputs[0][0]) << c.varied << " point " << i;
            }
        }
    }
}

// Uniform stiffness and normal mass: every recorded run ends where the recurrence puts the drawn pair, and a
// second series with the fixed seed draws and computes the same runs.
TEST_F(DynamicSeries, MonteCarloRunsEndWhereTheirDrawnValuesPutThem)
{
    ASSERT_TRUE(
        LoadOscillator("scalar kLo = 500 [N/m];\nscalar kHi = 2000 [N/m];\n"
                       "com_mcarlo rk = uniform(k, kLo, kHi);\n"
                       "scalar mMean = 1 [kg];\nscalar mSd = 0.1 [kg];\ncom_mcarlo rm = normal(mass, mMean, mSd);\n"
                       "command MC = MonteCarlo(6, list(rk, rm), list(x), \"\", dyn);\n"));
    auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("MC"));
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();
    ASSERT_EQ(mc->outputRows.size(), 6u);
    for (std::size_t n = 0; n < 6; ++n) {
        ASSERT_TRUE(mc->success[n]) << n;
        Oscillation run;
        run.k = mc->inputRows[n][0];
        run.mass = mc->inputRows[n][1];
        EXPECT_GE(run.k, 500);
        EXPECT_LT(run.k, 2000);
        EXPECT_NEAR(mc->outputRows[n][0], RungeKuttaEnd(run), 1e-12) << n;
    }
    const auto inputs = mc->inputRows;
    const auto outputs = mc->outputRows;
    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();
    EXPECT_EQ(mc->inputRows, inputs);
    EXPECT_EQ(mc->outputRows, outputs);
    EXPECT_EQ(ScalarNamed("k")->CurrentScalarValue(), 1000.0);
    EXPECT_EQ(ScalarNamed("mass")->CurrentScalarValue(), 1.0);
}

// The dynamics run by itself after a sweep and a series that varied the stiffness and the mass: it ends where
// the recurrence puts the model's own k = 1000 N/m and m = 1 kg, from its own start, at its own end time, as it
// did before them.
TEST_F(DynamicSeries, ARunAfterTheSeriesIsTheRunOfBefore)
{
    ASSERT_TRUE(
        LoadOscillator("command Sw = parametricSweep(list(k, mass), list(500 [N/m], 2 [kg]), "
                       "list(1500 [N/m], 1 [kg]), list(3, 2), list(x), dyn);\n"
                       "scalar kLo = 500 [N/m];\nscalar kHi = 2000 [N/m];\ncom_mcarlo rk = uniform(k, kLo, kHi);\n"
                       "command MC = MonteCarlo(3, list(rk), list(x), \"\", dyn);\n"));
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sw"));
    auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("MC"));
    ASSERT_TRUE(sweep && mc);
    const auto alone = [&] {
        const double end = RunAlone();
        EXPECT_NEAR(currentModelTime, 0.3, 1e-9);
        return end;
    };
    currentModelTime = 0;
    const double before = alone();
    EXPECT_NEAR(before, RungeKuttaEnd(Oscillation()), 1e-12);
    for (dmsCommand* c : std::initializer_list<dmsCommand*>{sweep, mc}) {
        ASSERT_TRUE(c->Verify()) << Last();
        ASSERT_TRUE(c->Execute()) << Last();
        EXPECT_EQ(alone(), before);
    }
}

// A stiffness of 1e9 N/m makes the fixed step of 1e-4 s unstable (ω h = 3.16, beyond the method's reach of
// 2.83 on the imaginary axis): that run fails part way. The sweep stops at it with the step before it kept and
// written; the Monte Carlo series marks such runs "error" and goes on, its other runs ending where the recurrence
// puts them; after each the stiffness has its value and text of before and the dynamics runs as before.
TEST_F(DynamicSeries, RunsThatFailPartWayAreDroppedAndTheModelRunsAsBefore)
{
    ASSERT_TRUE(LoadOscillator("command Sw = parametricSweep(list(k), list(1000 [N/m]), list(1000000000 [N/m]), "
                               "list(2), list(x), dyn);\n"
                               "scalar kLo = 1000 [N/m];\nscalar kHi = 1000000000 [N/m];\n"
                               "com_mcarlo rk = uniform(k, kLo, kHi);\n"
                               "command MC = MonteCarlo(4, list(rk), list(x), \"mixed.mcr\", dyn);\n"));
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sw"));
    auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("MC"));
    ASSERT_TRUE(sweep && mc);
    currentModelTime = 0;
    const double before = RunAlone();

    ASSERT_TRUE(sweep->Verify()) << Last();
    EXPECT_FALSE(sweep->Execute());
    EXPECT_TRUE(LoggedCode(2, 114));
    ASSERT_EQ(sweep->finalOutputs.size(), 1u);
    EXPECT_NEAR(sweep->finalOutputs[0][0], RungeKuttaEnd(Oscillation()), 1e-12);
    EXPECT_EQ(CountOf(Written("Sw.tbl"), "\t\r\n"), 1) << Written("Sw.tbl");
    EXPECT_EQ(ScalarNamed("k")->CurrentScalarValue(), 1000.0);
    EXPECT_EQ(dynamic_cast<const dmsValue*>(ScalarNamed("k")->GetParam(0))->Text(), "1000 [N/m]");
    EXPECT_EQ(RunAlone(), before);

    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();
    ASSERT_EQ(mc->success.size(), 4u);
    int failed = 0;
    for (std::size_t n = 0; n < 4; ++n) {
        Oscillation run;
        run.k = mc->inputRows[n][0];
        // The draws of the fixed seed give ω h = 2.51, 2.41, 3.04 and 1.86: well inside or outside the reach.
        const bool stable = std::sqrt(run.k) * run.step < 2.8;
        EXPECT_EQ(mc->success[n], stable) << run.k;
        if (mc->success[n]) {
            EXPECT_NEAR(mc->outputRows[n][0], RungeKuttaEnd(run), 1e-12) << n;
        }
        failed += mc->success[n] ? 0 : 1;
    }
    EXPECT_GT(failed, 0);
    EXPECT_EQ(CountOf(Written("mixed.mcr"), ";error;"), failed) << Written("mixed.mcr");
    EXPECT_EQ(ScalarNamed("k")->CurrentScalarValue(), 1000.0);
    EXPECT_EQ(RunAlone(), before);
}

// The peak |x| of a run, read by a running-extremum sensor, is the release amplitude (the method's growth factor
// is below one in modulus, so the swing never exceeds its start). Swept from the largest amplitude down, every
// point shows its own peak, not one carried over from a point before it.
TEST_F(DynamicSeries, APeakSensorStartsAfreshAtEveryPoint)
{
    ASSERT_TRUE(
        LoadOscillator("sensor peak = maxAbs(x);\n"
                       "command Sw = parametricSweep(list(x0), list(0.53 [m]), list(-0.02 [m]), list(3), "
                       "list(peak, x), dyn);\n"
                       "scalar xLo = 0.505 [m];\nscalar xHi = 0.535 [m];\ncom_mcarlo rx = uniform(x0, xLo, xHi);\n"
                       "command MC = MonteCarlo(5, list(rx), list(peak), \"\", dyn);\n"));
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sw"));
    auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("MC"));
    ASSERT_TRUE(sweep && mc);
    ASSERT_TRUE(sweep->Verify()) << Last();
    ASSERT_TRUE(sweep->Execute()) << Last();
    ASSERT_EQ(sweep->finalOutputs.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const double amplitude = sweep->grid[i][0] - 0.5;
        EXPECT_NEAR(sweep->finalOutputs[i][0], amplitude, 1e-12) << i;
        Oscillation run;
        run.amplitude = amplitude;
        EXPECT_NEAR(sweep->finalOutputs[i][1], RungeKuttaEnd(run), 1e-12) << i;
    }
    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();
    ASSERT_EQ(mc->outputRows.size(), 5u);
    for (std::size_t n = 0; n < 5; ++n)
        EXPECT_NEAR(mc->outputRows[n][0], mc->inputRows[n][0] - 0.5, 1e-12) << n;
}

}  // namespace
