// The series commands around dynamics runs that an event ends: a pendulum stopped at its lowest point after a
// quarter period and a slider on a spring stopped where it passes its rest, so that the run's end time is the
// quantity studied. Their closed forms: the compound pendulum of length L, mass m and own inertia I let go at
// θ0 reaches the bottom after K(sin(θ0/2)) / ω0 with ω0² = m g L / (m L² + I) (K the complete elliptic
// integral of the first kind), which is T/4 = (π/2) sqrt(L/g) at small amplitude; the slider of mass m on a
// spring k passes its rest after (π/2) sqrt(m/k) whatever the amplitude. The event is located to the event
// time tolerance (1e-6 s) within a band of 1e-6 of the watched value, so every end time is good to some 1e-5 s.
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/multirun/dmsComMonteCarlo.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "analysis/multirun/dmsComSensitivity.h"
#include "analysis/multirun/dmsComSensitivityHC.h"
#include "model/functions/dmsFunction.h"
#include "model/core/RealTimePacing.h"
#include "tests/analysis/multirun/SeriesFixture.h"

namespace {

using namespace seriestest;

constexpr double kInertia = 1e-3, kBob = 1, kStart = 0.1;
constexpr double kEndTolerance = 5e-5;

// The complete elliptic integral of the first kind of modulus k, by the arithmetic-geometric mean.
double EllipticK(double k)
{
    double a = 1, b = std::sqrt(1 - k * k);
    for (int i = 0; i < 40; ++i) {
        const double next = (a + b) / 2;
        b = std::sqrt(a * b);
        a = next;
    }
    return std::numbers::pi / (2 * a);
}

// The time the pendulum of length L let go at kStart takes to its lowest point.
double QuarterSwing(double L)
{
    const double omega = std::sqrt(kBob * kG * L / (kBob * L * L + kInertia));
    return EllipticK(std::sin(kStart / 2)) / omega;
}

// The time the slider takes to its rest.
double QuarterOscillation(double k, double m) { return std::numbers::pi / 2 * std::sqrt(m / k); }

// A bob of 1 kg on a rod of length L about the y axis, let go at 0.1 rad; the stop reform ends the run when the
// hinge angle has come down by 0.1 rad, at the bottom.
const char* const kPendulum = "scalar L = 1 [m];\n"
                              "scalar th0 = 0.1 [rad];\n"
                              "scalar bottom = -0.1 [rad];\n"
                              "body base = body();\n"
                              "body arm = body();\n"
                              "point pivot = point(0 [m], 0 [m], 0 [m]);\n"
                              "vector axis = vector(0, 1, 0);\n"
                              "body base < (pivot, axis);\n"
                              "scalar bx = -L * sin(th0);\n"
                              "scalar bz = -L * cos(th0);\n"
                              "point centre = point(bx, 0 [m], bz);\n"
                              "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                              "MIP bob = massNode(cm, 1 [kg], inertia);\n"
                              "body arm < (centre, cm, bob);\n"
                              "joint hinge = rotational(base, arm, pivot, axis);\n"
                              "vector down = vector(0, 0, -1);\n"
                              "gravity earth = parallel(down);\n"
                              "set ground = base;\n"
                              "reform halt = stop();\n"
                              "event low = reformsBySensor(list(halt), hinge.gamma, bottom);\n"
                              "command dyn = constRK4(5 [s], 0.001 [s]);\n";

// A slider of mass m on a spring k along x, let go 0.01 m from its rest; the run stops where it passes the rest.
const char* const kSlider = "scalar mass = 1 [kg];\n"
                            "scalar k = 1000 [N/m];\n"
                            "body base = body();\n"
                            "body slider = body();\n"
                            "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
                            "point rest = point(0.5 [m], 0 [m], 0 [m]);\n"
                            "vector ex = vector(1, 0, 0);\n"
                            "body base < (anchor, rest, ex);\n"
                            "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                            "point centre = point(0.51 [m], 0 [m], 0 [m]);\n"
                            "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                            "MIP m = massNode(cm, mass, inertia);\n"
                            "body slider < (centre, cm, m);\n"
                            "joint slide = translational(base, slider, centre, ex);\n"
                            "force K = springTrans(base, anchor, ex, slider, centre, k, s01 = 0.5 [m]);\n"
                            "sensor x = bodyDisplacement(base, rest, ex, slider, centre);\n"
                            "set ground = base;\n"
                            "scalar atRest = 0 [m];\n"
                            "reform halt = stop();\n"
                            "event pass = reformsBySensor(list(halt), x, atRest);\n"
                            "command dyn = constRK4(2 [s], 0.0005 [s]);\n";

// The cells of every line of a text split at the separator.
std::vector<std::vector<std::string>> Cells(const std::string& text, char separator)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> cells;
        std::istringstream fields(line);
        std::string cell;
        while (std::getline(fields, cell, separator))
            cells.push_back(cell);
        lines.push_back(cells);
    }
    return lines;
}

class TimedEventStudies : public SeriesTest {
protected:
    bool LoadText(const std::string& text)
    {
        const int code = Read(text);
        EXPECT_EQ(code, 0) << Last();
        return code == 0;
    }
};

// The dynamics by itself ends at the bottom of the swing.
TEST_F(TimedEventStudies, TheEventEndsTheSwingAtItsBottom)
{
    ASSERT_TRUE(LoadText(kPendulum));
    auto* dyn = dynamic_cast<dmsCommand*>(Find("dyn"));
    ASSERT_NE(dyn, nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(dyn->Execute()) << Last();
    EXPECT_NEAR(currentModelTime, QuarterSwing(1), kEndTolerance);
    store->ReleaseModel();
}

// A sweep of the length from 0.5 m to 2 m in 4 points: every point ends at its quarter period, in metres and
// seconds in the table, and the length is 1 m again afterwards.
TEST_F(TimedEventStudies, ASweepOfTheLengthEndsEachSwingAtItsQuarterPeriod)
{
    ASSERT_TRUE(LoadText(std::string(kPendulum) +
                         "command Sw = parametricSweep(list(L), list(50 [cm]), list(1.5 [m]), list(4), "
                         "list(time, hinge.gamma), dyn);\n"));
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sw"));
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    ASSERT_TRUE(sweep->Execute()) << Last();
    ASSERT_EQ(sweep->finalOutputs.size(), 4u);
    const double lengths[4] = {0.5, 1, 1.5, 2};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(sweep->grid[i][0], lengths[i], 1e-12) << i;
        EXPECT_NEAR(sweep->finalOutputs[i][0], QuarterSwing(lengths[i]), kEndTolerance) << i;
        EXPECT_NEAR(sweep->finalOutputs[i][1], -kStart, 1e-5) << i;
        // The small-amplitude period differs by the amplitude's and the inertia's shares only: θ0²/16 and
        // I / (2 m L²), 0.26 % at 0.5 m.
        EXPECT_NEAR(4 * sweep->finalOutputs[i][0] / (2 * std::numbers::pi * std::sqrt(lengths[i] / kG)), 1, 3e-3) << i;
    }
    EXPECT_DOUBLE_EQ(ScalarNamed("L")->CurrentScalarValue(), 1.0);

    const std::string table = Written("Sw.tbl");
    EXPECT_NE(table.find("4\r\nНомерИтерации []\r\nL [m]\r\ntime [s]\r\nhinge.gamma [rad]\r\n"
                         "// НомерИтерации L time hinge.gamma \r\n1\t0.500000\t"),
              std::string::npos)
        << table;
    const auto lines = Cells(table, '\t');
    ASSERT_GE(lines.size(), 4u);
    std::vector<std::vector<std::string>> rows;
    for (const auto& cells : lines)
        if (cells.size() > 1 && cells[0].rfind("//", 0) != 0)
            rows.push_back(cells);
    ASSERT_EQ(rows.size(), 4u) << Written("Sw.tbl");
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(rows[i].size(), 4u);
        EXPECT_EQ(rows[i][0], std::to_string(i + 1));
        // The length in the unit of the varied scalar's text, whatever the unit of the first value.
        EXPECT_NEAR(std::strtod(rows[i][1].c_str(), nullptr), lengths[i], 1e-6) << i;
        EXPECT_NEAR(std::strtod(rows[i][2].c_str(), nullptr), QuarterSwing(lengths[i]), kEndTolerance) << i;
    }
}

// A normal length of mean 1 m and deviation 5 cm over 40 runs: each run ends at the quarter period of its drawn
// length, and the sample of the written end times has the mean and the deviation that the delta method gives
// the law, T(μ) (1 + T''σ²/(2T)) and |T'| σ, within the sampling error of 40 runs.
TEST_F(TimedEventStudies, MonteCarloOfANormalLengthGivesTheQuarterPeriodOfEveryDraw)
{
    ASSERT_TRUE(LoadText(std::string(kPendulum) +
                         "scalar Lm = 1 [m];\nscalar Ls = 5 [cm];\ncom_mcarlo rl = normal(L, Lm, Ls);\n"
                         "command MC = MonteCarlo(40, list(rl), list(time), \"swing.mcr\", dyn);\n"));
    auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("MC"));
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();
    ASSERT_EQ(mc->outputRows.size(), 40u);
    const auto lines = Cells(Written("swing.mcr"), ';');
    ASSERT_EQ(lines.size(), 41u) << Written("swing.mcr");
    EXPECT_EQ(lines[0], (std::vector<std::string>{"№", "завершение", "L[m](i)", "time[s](o)"}));
    double sum = 0, squares = 0;
    std::vector<double> ends;
    for (std::size_t n = 0; n < 40; ++n) {
        ASSERT_TRUE(mc->success[n]) << n;
        const double L = mc->inputRows[n][0];
        EXPECT_NEAR(mc->outputRows[n][0], QuarterSwing(L), kEndTolerance) << n << " L " << L;
        ASSERT_EQ(lines[n + 1].size(), 4u);
        EXPECT_EQ(lines[n + 1][1], "okay");
        // The length in the unit of the varied scalar's text, metres, though the deviation is in centimetres.
        EXPECT_NEAR(std::strtod(lines[n + 1][2].c_str(), nullptr), L, 1e-6) << n;
        const double end = std::strtod(lines[n + 1][3].c_str(), nullptr);
        EXPECT_NEAR(end, mc->outputRows[n][0], 1e-6) << n;
        ends.push_back(end);
        sum += end;
    }
    const double mean = sum / 40;
    for (double e : ends)
        squares += (e - mean) * (e - mean);
    const double deviation = std::sqrt(squares / 39);
    // T ∝ sqrt(L) near L = 1 m (the inertia's share aside): T' = T / (2L), T'' = -T / (4L²).
    const double T = QuarterSwing(1), h = 1e-4;
    const double d1 = (QuarterSwing(1 + h) - QuarterSwing(1 - h)) / (2 * h);
    const double d2 = (QuarterSwing(1 + h) - 2 * T + QuarterSwing(1 - h)) / (h * h);
    const double sigma = 0.05;
    const double lawMean = T + d2 * sigma * sigma / 2, lawDeviation = std::fabs(d1) * sigma;
    EXPECT_NEAR(mean, lawMean, 4 * lawDeviation / std::sqrt(40.0));
    EXPECT_NEAR(deviation / lawDeviation, 1, 4 / std::sqrt(2 * 39.0));
    EXPECT_DOUBLE_EQ(ScalarNamed("L")->CurrentScalarValue(), 1.0);
    // The dynamics by itself afterwards swings its own length down to the bottom again.
    auto* dyn = dynamic_cast<dmsCommand*>(Find("dyn"));
    ASSERT_NE(dyn, nullptr);
    if (!store->IsFixed()) {
        ASSERT_TRUE(store->FixModel()) << Last();
    }
    ASSERT_TRUE(dyn->Execute()) << Last();
    EXPECT_NEAR(currentModelTime, QuarterSwing(1), kEndTolerance);
}

// Elementary effects of the stiffness and of the mass on the slider's quarter period (π/2) sqrt(m/k), one varied
// scalar at a time, over four base points: with one scalar the base points are the centres of the four quarters
// of its range whatever the draw, the steps of Δ = 0.46875 of the range go up from the lower two and down from
// the upper two, and the mean of the magnitudes and the population deviation of the effects follow from the
// closed form at those points. The derivatives: dt/dk = -t / (2k), dt/dm = t / (2m).
TEST_F(TimedEventStudies, MorrisOnTheQuarterPeriodOfTheSliderFollowsTheClosedForm)
{
    struct Case {
        const char* varied;
        double lo, hi;
        bool stiffness;
    };
    for (const Case& c : {Case{"k", 500, 1500, true}, Case{"mass", 0.5, 2, false}}) {
        Fresh();
        char bounds[160];
        std::snprintf(bounds, sizeof bounds, "scalar lo = %g [%s];\nscalar hi = %g [%s];\n", c.lo,
                      c.stiffness ? "N/m" : "kg", c.hi, c.stiffness ? "N/m" : "kg");
        ASSERT_TRUE(LoadText(std::string(kSlider) + bounds + "scalar n = 4;\ncommand S = sensitivity(list(" + c.varied +
                             "), list(lo), list(hi), list(time), n, dyn);\n"));
        auto* s = dynamic_cast<dmsComSensitivity*>(Find("S"));
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->Verify()) << Last();
        ASSERT_TRUE(s->Execute()) << c.varied << " " << Last();
        EXPECT_EQ(services.asked, 8);
        ASSERT_EQ(s->delta, 0.46875);
        const double r = c.hi - c.lo, d = 0.46875;
        auto t = [&](double v) { return c.stiffness ? QuarterOscillation(v, 1) : QuarterOscillation(1000, v); };
        std::vector<double> effects;
        for (int p = 0; p < 4; ++p) {
            const double x = c.lo + r * (p + 0.5) / 4;
            const double sgn = x + d * r > c.hi ? -1 : 1;
            effects.push_back((t(x + sgn * d * r) - t(x)) * sgn / d);
        }
        double mu = 0, muStar = 0, var = 0;
        for (double e : effects) {
            mu += e / 4;
            muStar += std::fabs(e) / 4;
        }
        for (double e : effects)
            var += (e - mu) * (e - mu) / 4;
        // Each effect is a difference of two end times over Δ.
        const double tol = 2 * kEndTolerance / d;
        ASSERT_EQ(s->muStar.size(), 1u);
        EXPECT_NEAR(s->mu[0][0], mu, tol) << c.varied;
        EXPECT_NEAR(s->muStar[0][0], muStar, tol) << c.varied;
        EXPECT_NEAR(s->sigma[0][0], std::sqrt(var), tol) << c.varied;
        // The sign and size of the derivative at the middle of the range, times the range.
        const double mid = (c.lo + c.hi) / 2;
        const double slope = (c.stiffness ? -1 : 1) * t(mid) / (2 * mid) * r;
        EXPECT_EQ(s->mu[0][0] < 0, slope < 0) << c.varied;
        EXPECT_NEAR(s->muStar[0][0] / std::fabs(slope), 1, 0.35) << c.varied;
        // The table: one row with μ* and σ in seconds.
        const auto lines = Cells(Written("S.tbl"), '\t');
        ASSERT_FALSE(lines.empty());
        const auto& row = lines.back();
        ASSERT_EQ(row.size(), 3u) << Written("S.tbl");
        EXPECT_NEAR(std::strtod(row[1].c_str(), nullptr), muStar, tol) << c.varied;
        EXPECT_NEAR(std::strtod(row[2].c_str(), nullptr), std::sqrt(var), tol) << c.varied;
    }
}

// The hypercube's spread of the quarter period over k from 500 to 2000 N/m and m from 0.5 to 2 kg in three
// points each: along k the largest on the heaviest line, t(500, 2) - t(2000, 2); along m the largest on the
// softest line, t(500, 2) - t(500, 0.5).
TEST_F(TimedEventStudies, TheHypercubeSpreadsOfTheQuarterPeriodAreThoseOfTheClosedForm)
{
    ASSERT_TRUE(LoadText(std::string(kSlider) +
                         "scalar kLo = 500 [N/m];\nscalar kHi = 2000 [N/m];\nscalar mLo = 0.5 [kg];\n"
                         "scalar mHi = 2 [kg];\nscalar three = 3;\n"
                         "command H = sensitivityHC(list(k, mass), list(kLo, mLo), list(kHi, mHi), list(three, three), "
                         "list(time), dyn);\n"));
    auto* h = dynamic_cast<dmsComSensitivityHC*>(Find("H"));
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->Verify()) << Last();
    ASSERT_TRUE(h->Execute()) << Last();
    EXPECT_EQ(services.asked, 9);
    ASSERT_EQ(h->results.size(), 2u);
    ASSERT_TRUE(h->results[0] && h->results[1]);
    EXPECT_NEAR((*h->results[0])[0], QuarterOscillation(500, 2) - QuarterOscillation(2000, 2), 2 * kEndTolerance);
    EXPECT_NEAR((*h->results[1])[0], QuarterOscillation(500, 2) - QuarterOscillation(500, 0.5), 2 * kEndTolerance);
}

// Both scalars at once over three base points: which level of k meets which level of m is drawn by the sampler,
// written out here from its description (the 32-bit Mersenne Twister seeded with 10011999, ranks by Lemire's
// method among the levels still free, mapped to the free levels in order). Every effect is then the closed form's
// difference over Δ = 0.458333… of the range from its base point, up or down as the range allows.
TEST_F(TimedEventStudies, MorrisOverStiffnessAndMassPairsTheLevelsTheSamplerDraws)
{
    ASSERT_TRUE(
        LoadText(std::string(kSlider) +
                 "scalar kLo = 500 [N/m];\nscalar kHi = 2000 [N/m];\nscalar mLo = 0.5 [kg];\n"
                 "scalar mHi = 2 [kg];\nscalar n = 3;\n"
                 "command S = sensitivity(list(k, mass), list(kLo, mLo), list(kHi, mHi), list(time), n, dyn);\n"));
    auto* s = dynamic_cast<dmsComSensitivity*>(Find("S"));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->Verify()) << Last();
    ASSERT_TRUE(s->Execute()) << Last();
    EXPECT_EQ(services.asked, 9);
    const double d = 0.5 - 0.125 / 3;
    ASSERT_DOUBLE_EQ(s->delta, d);

    std::mt19937 engine(10011999);
    auto rank = [&](std::uint32_t a) {
        std::uint64_t t = static_cast<std::uint64_t>(engine()) * a;
        auto l = static_cast<std::uint32_t>(t);
        if (l < a) {
            const std::uint32_t threshold = (0u - a) % a;
            while (l < threshold) {
                t = static_cast<std::uint64_t>(engine()) * a;
                l = static_cast<std::uint32_t>(t);
            }
        }
        return static_cast<std::uint32_t>(t >> 32U);
    };
    std::vector<int> freeK{0, 1, 2}, freeM{0, 1, 2};
    const double lo[2] = {500, 0.5}, hi[2] = {2000, 2};
    std::vector<double> effects[2];
    for (int b = 0; b < 3; ++b) {
        const auto a = static_cast<std::uint32_t>(freeK.size());
        const std::uint32_t rk = rank(a), rm = rank(a);
        const int levels[2] = {freeK[rk], freeM[rm]};
        freeK.erase(freeK.begin() + rk);
        freeM.erase(freeM.begin() + rm);
        double x[2];
        for (int j = 0; j < 2; ++j)
            x[j] = lo[j] + (hi[j] - lo[j]) * (levels[j] + 0.5) / 3;
        const double base = QuarterOscillation(x[0], x[1]);
        for (int j = 0; j < 2; ++j) {
            const double r = hi[j] - lo[j];
            const double sgn = x[j] + d * r > hi[j] ? -1 : 1;
            double y[2] = {x[0], x[1]};
            y[j] += sgn * d * r;
            effects[j].push_back((QuarterOscillation(y[0], y[1]) - base) * sgn / d);
        }
    }
    const double tol = 2 * kEndTolerance / d;
    ASSERT_EQ(s->muStar.size(), 1u);
    ASSERT_EQ(s->muStar[0].size(), 2u);
    for (int j = 0; j < 2; ++j) {
        double mu = 0, muStar = 0, var = 0;
        for (double e : effects[j]) {
            mu += e / 3;
            muStar += std::fabs(e) / 3;
        }
        for (double e : effects[j])
            var += (e - mu) * (e - mu) / 3;
        EXPECT_NEAR(s->mu[0][j], mu, tol) << j;
        EXPECT_NEAR(s->muStar[0][j], muStar, tol) << j;
        EXPECT_NEAR(s->sigma[0][j], std::sqrt(var), tol) << j;
    }
}

// The sweep's table read back as the model reads a table: a piecewise-linear function of the end time over the
// length (columns 2 and 3: the row number is column 1) gives the written values at the swept lengths and the
// line between them halfway, in SI as the headers' units say.
TEST_F(TimedEventStudies, TheSweepsTableReadsBackAsATableFunction)
{
    ASSERT_TRUE(LoadText(std::string(kPendulum) +
                         "command Sw = parametricSweep(list(L), list(50 [cm]), list(1.5 [m]), list(4), "
                         "list(time, hinge.gamma), dyn);\n"));
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sw"));
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    ASSERT_TRUE(sweep->Execute()) << Last();
    const std::string file = (tmp.path() / "project" / "Sw.tbl").string();
    ASSERT_EQ(Read("function back = tablePieceLine(\"" + file + "\", nArgument = 2, nFunction = 3);\n"), 0) << Last();
    auto* back = dynamic_cast<dmsFunction*>(Find("back"));
    ASSERT_NE(back, nullptr);
    const double lengths[4] = {0.5, 1, 1.5, 2};
    for (int i = 0; i < 4; ++i) {
        double t = 0;
        ASSERT_TRUE(back->Calc(&t, lengths[i], 0, 0, 0, 0)) << i;
        EXPECT_NEAR(t, sweep->finalOutputs[static_cast<std::size_t>(i)][0], 5e-7) << i;
    }
    double half = 0;
    ASSERT_TRUE(back->Calc(&half, 1.25, 0, 0, 0, 0));
    EXPECT_NEAR(half, (sweep->finalOutputs[1][0] + sweep->finalOutputs[2][0]) / 2, 1e-6);
}

}  // namespace
