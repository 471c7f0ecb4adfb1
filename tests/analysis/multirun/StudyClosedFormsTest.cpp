// The study commands as an engineer checks them, on models whose answers are closed forms: the hanging mass
// (z = -m g / k, exactly linear in m) and a 1 m pendulum held aside by a horizontal force F (θ = atan(F / (m g)),
// bob aside sin θ), each solved by the static equilibrium.
// - Morris screening: an elementary effect is the output's difference over Δ of the range, so an output linear
//   in the varied scalar gives μ = slope · range at every base point, μ* its magnitude and σ = 0, whatever N.
// - The sweep tabulates every point S + j D / (N - 1), j = 0 … N - 1, the end point S + D included, downwards for a
//   negative increment.
// - Monte Carlo over a normal law: the sample mean and deviation of a linear output against the law's within
//   five standard errors for the run count.
// - Both screenings over a dynamics run of an undamped slider on a spring integrated by the classical Runge-Kutta
//   method with a fixed step h: after n steps x_n = A Re(R(i w h)^n), R(z) = 1 + z + z²/2 + z³/6 + z⁴/24, exactly
//   linear in the release amplitude A.
#include <cmath>
#include <complex>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/multirun/dmsComMonteCarlo.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "analysis/multirun/dmsComSensitivity.h"
#include "analysis/multirun/dmsComSensitivityHC.h"
#include "tests/analysis/multirun/ClosedFormModels.h"
#include "tests/analysis/multirun/SeriesFixture.h"

namespace {

using namespace seriestest;

// The slider released A = x0 - 0.5 m from its rest, run for 0.3 s with h = 1e-4 s.
const std::string kOscillator = "scalar mass = 1 [kg];\n"
                                "scalar k = 1000 [N/m];\n"
                                "scalar x0 = 0.51 [m];\n" +
                                std::string(kReleasedSliderBody) + "command dyn = constRK4(0.3 [s], 0.0001 [s]);\n";

// The end of the run by the method's own recurrence.
double RungeKuttaEnd(double amplitude, double k)
{
    const std::complex<double> z(0, std::sqrt(k) * 1e-4);
    const std::complex<double> growth = 1.0 + z + z * z / 2.0 + z * z * z / 6.0 + z * z * z * z / 24.0;
    return amplitude * std::pow(growth, 3000).real();
}

class StudyClosedForms : public SeriesTest {};

// The mass varied over [lo, hi] with k = 1000 N/m: every elementary effect is -g (hi - lo) / k, so μ* = g (hi - lo)
// / k and σ = 0 at any N; Δ = 0.5 - 0.125 / N where 0.5 is a whole number of 0.25 / N, else 0.5; N (d + 1) runs.
TEST_F(StudyClosedForms, MorrisOnALinearOutputGivesSlopeTimesRangeAtEveryN)
{
    struct Case {
        int n;
        double lo, hi, delta;
    };
    const Case cases[] = {{1, 0.5, 1.5, 0.375},   {2, 0.5, 1.5, 0.4375}, {3, 0.2, 2.2, 0.5 - 0.125 / 3},
                          {4, 1.0, 4.0, 0.46875}, {5, 0.5, 1.5, 0.5},    {6, 0.1, 0.7, 0.5 - 0.125 / 6},
                          {10, 0.5, 3.5, 0.5}};
    for (const Case& c : cases) {
        Fresh();
        char text[400];
        std::snprintf(text, sizeof text,
                      "scalar mLo = %g [kg];\nscalar mHi = %g [kg];\nscalar n = %d;\n"
                      "command S1 = sensitivity(list(mass), list(mLo), list(mHi), list(z), n, comStaticEquilibrium);\n",
                      c.lo, c.hi, c.n);
        ASSERT_TRUE(Load(text)) << c.n;
        auto* s = dynamic_cast<dmsComSensitivity*>(Find("S1"));
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->Verify()) << c.n << ": " << Last();
        ASSERT_TRUE(s->Execute()) << c.n << ": " << Last();
        EXPECT_EQ(services.asked, 2 * c.n) << c.n;
        EXPECT_DOUBLE_EQ(s->delta, c.delta) << c.n;
        const double effect = -kG * (c.hi - c.lo) / 1000;
        ASSERT_EQ(s->mu.size(), 1u);
        ASSERT_EQ(s->mu[0].size(), 1u);
        EXPECT_NEAR(s->mu[0][0], effect, 1e-7) << c.n;
        EXPECT_NEAR(s->muStar[0][0], -effect, 1e-7) << c.n;
        EXPECT_NEAR(s->sigma[0][0], 0, 1e-7) << c.n;
        const auto rows = Rows(Written("S1.tbl"));
        ASSERT_EQ(rows.size(), 1u) << c.n;
        ASSERT_EQ(rows[0].size(), 3u) << c.n;
        EXPECT_NEAR(rows[0][1], -effect, 1e-6) << c.n;
        EXPECT_NEAR(rows[0][2], 0, 1e-6) << c.n;
        EXPECT_DOUBLE_EQ(ScalarNamed("mass")->CurrentScalarValue(), 1.0) << c.n;
    }
}

// The push swept over F = S + j D / (N - 1): the angle atan(F / (m g)) and the bob aside sin θ at every point, in
// order, the end point S + D included; a negative increment sweeps downwards. The table declares the push in [N],
// the angle in [rad] and the travel in [m].
TEST_F(StudyClosedForms, SweepOfTheSideForceTabulatesTheRestAngleAtEveryPoint)
{
    struct Case {
        double start, increment;
        int points;
    };
    const Case cases[] = {{0, 20, 5}, {30, -30, 4}, {-10, 20, 2}};
    for (const Case& c : cases) {
        Fresh();
        char text[300];
        std::snprintf(
            text, sizeof text,
            "command Sw = parametricSweep(list(push), list(%g [N]), list(%g [N]), list(%d), list(angle, aside), "
            "comStaticEquilibrium);\n",
            c.start, c.increment, c.points);
        ASSERT_EQ(Read(std::string(kHeldPendulum) + text), 0) << Last();
        auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sw"));
        ASSERT_NE(sweep, nullptr);
        ASSERT_TRUE(sweep->Verify()) << Last();
        ASSERT_TRUE(sweep->Execute()) << Last();
        ASSERT_EQ(sweep->grid.size(), static_cast<std::size_t>(c.points));
        ASSERT_EQ(sweep->finalOutputs.size(), static_cast<std::size_t>(c.points));
        EXPECT_TRUE(sweep->HasResults());
        const std::string table = Written("Sw.tbl");
        EXPECT_NE(table.find("\r\n4\r\nНомерИтерации []\r\npush [N]\r\nhinge.gamma [rad]\r\naside [m]\r\n"),
                  std::string::npos)
            << table;
        const auto rows = Rows(table);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.points)) << table;
        for (int j = 0; j < c.points; ++j) {
            const double F = c.start + j * c.increment / (c.points - 1);
            const double theta = std::atan(F / (2 * kG));
            EXPECT_NEAR(sweep->grid[j][0], F, 1e-12) << j;
            // The rest is found to a residual moment of 1e-4 N m against a stiffness of some 20 N m/rad.
            EXPECT_NEAR(sweep->finalOutputs[j][0], theta, 2e-5) << j;
            EXPECT_NEAR(sweep->finalOutputs[j][1], std::sin(theta), 2e-5) << j;
            ASSERT_EQ(rows[j].size(), 4u) << table;
            EXPECT_EQ(rows[j][0], j + 1);
            EXPECT_NEAR(rows[j][1], F, 1e-6) << j;
            EXPECT_NEAR(rows[j][2], theta, 2e-5) << j;
        }
        EXPECT_DOUBLE_EQ(sweep->grid.back()[0], c.start + c.increment);
        EXPECT_DOUBLE_EQ(ScalarNamed("push")->CurrentScalarValue(), 5.0);
    }
}

// A normal mass or a normal stiffness under the hanging mass, 400 runs: z = -m g / k has mean -μ g / k and
// deviation σ g / k in m; in k it has, to second order, mean -m g (1 + (σ/μ)²) / μ and, to first order, deviation
// m g σ / μ². The sample mean lies within five standard errors, the sample deviation within five of its own.
TEST_F(StudyClosedForms, MonteCarloOfTheDeflectionHasTheLawsMeanAndDeviation)
{
    struct Case {
        const char* text;
        double mean, deviation;
    };
    const Case cases[] = {
        {"scalar mu = 1.2 [kg];\nscalar sd = 0.1 [kg];\ncom_mcarlo r = normal(mass, mu, sd);\n", -1.2 * kG / 1000,
         0.1 * kG / 1000},
        {"scalar mu = 1000 [N/m];\nscalar sd = 40 [N/m];\ncom_mcarlo r = normal(k, mu, sd);\n",
         -kG * (1 + 0.04 * 0.04) / 1000, kG * 40 / 1e6},
        {"scalar lo = 0.5 [kg];\nscalar hi = 1.5 [kg];\ncom_mcarlo r = uniform(mass, lo, hi);\n", -kG / 1000,
         kG / 1000 / std::sqrt(12.0)},
    };
    const int runs = 400;
    for (const Case& c : cases) {
        Fresh();
        ASSERT_TRUE(Load(std::string(c.text) + "command MC = MonteCarlo(" + std::to_string(runs) +
                         ", list(r), list(z), \"\", comStaticEquilibrium);\n"));
        auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("MC"));
        ASSERT_NE(mc, nullptr);
        ASSERT_TRUE(mc->Verify()) << Last();
        ASSERT_TRUE(mc->Execute()) << Last();
        ASSERT_EQ(mc->outputRows.size(), static_cast<std::size_t>(runs));
        double sum = 0;
        for (int i = 0; i < runs; ++i) {
            ASSERT_TRUE(mc->success[i]) << i;
            sum += mc->outputRows[i][0];
        }
        const double mean = sum / runs;
        double squares = 0;
        for (const auto& row : mc->outputRows)
            squares += (row[0] - mean) * (row[0] - mean);
        const double deviation = std::sqrt(squares / (runs - 1));
        EXPECT_NEAR(mean, c.mean, 5 * c.deviation / std::sqrt(runs)) << c.text;
        EXPECT_NEAR(deviation, c.deviation, 5 * c.deviation / std::sqrt(2.0 * runs)) << c.text;
        EXPECT_DOUBLE_EQ(ScalarNamed("mass")->CurrentScalarValue(), 1.0);
        EXPECT_DOUBLE_EQ(ScalarNamed("k")->CurrentScalarValue(), 1000.0);
    }
}

// Over the release point x0 in [0.505, 0.535] m (N = 3) every elementary effect of the end position is
// Re(R^n) (0.535 - 0.505), σ = 0, and the grid's spread over 3 points is |Re(R^n)| 0.03; over k in [500, 1500] N/m
// with N = 1 the one base point is k = 1000 and its step 0.375 of the range up, to 1375 N/m.
TEST_F(StudyClosedForms, ScreeningsOverADynamicsRunFollowTheMethodsRecurrence)
{
    struct Case {
        const char* varied;
        const char* bounds;
        int n;
        double mu, sigma, spread;
    };
    const double gain = RungeKuttaEnd(1, 1000);
    const Case cases[] = {
        {"x0", "scalar lo = 0.505 [m];\nscalar hi = 0.535 [m];\n", 3, gain * 0.03, 0, std::fabs(gain) * 0.03},
        {"k", "scalar lo = 500 [N/m];\nscalar hi = 1500 [N/m];\n", 1,
         (RungeKuttaEnd(0.01, 1375) - RungeKuttaEnd(0.01, 1000)) / 0.375, 0, -1},
    };
    for (const Case& c : cases) {
        Fresh();
        const std::string varied = c.varied;
        ASSERT_EQ(Read(std::string(kOscillator) + c.bounds + "scalar n = " + std::to_string(c.n) +
                       ";\ncommand S1 = sensitivity(list(" + varied + "), list(lo), list(hi), list(x), n, dyn);\n" +
                       "command H1 = sensitivityHC(list(" + varied +
                       "), list(lo), list(hi), list(3), list(x), dyn);\n"),
                  0)
            << Last();
        auto* s = dynamic_cast<dmsComSensitivity*>(Find("S1"));
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->Verify()) << varied << ": " << Last();
        ASSERT_TRUE(s->Execute()) << varied << ": " << Last();
        EXPECT_EQ(services.asked, 2 * c.n) << varied;
        ASSERT_EQ(s->mu.size(), 1u);
        EXPECT_NEAR(s->mu[0][0], c.mu, 1e-9) << varied;
        EXPECT_NEAR(s->muStar[0][0], std::fabs(c.mu), 1e-9) << varied;
        EXPECT_NEAR(s->sigma[0][0], c.sigma, 1e-9) << varied;
        if (c.spread < 0)
            continue;
        auto* h = dynamic_cast<dmsComSensitivityHC*>(Find("H1"));
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(h->Verify()) << varied << ": " << Last();
        ASSERT_TRUE(h->Execute()) << varied << ": " << Last();
        ASSERT_EQ(h->results.size(), 1u);
        ASSERT_TRUE(h->results[0].has_value());
        EXPECT_NEAR((*h->results[0])[0], c.spread, 1e-9) << varied;
        EXPECT_DOUBLE_EQ(ScalarNamed("x0")->CurrentScalarValue(), 0.51);
    }
}

}  // namespace
