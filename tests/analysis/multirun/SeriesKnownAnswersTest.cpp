// The Monte Carlo series and the parametric sweep on models whose answers are known in closed form: a linear
// response y = 2 x + 1 of a random x drawn by each of the six laws (every draw against a transcription of the
// laws' published algorithms, and the sample moments against the laws' closed forms), and the static
// deflection z = -m g / k of the hanging mass swept over m and k entered in units other than SI.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/multirun/dmsComMonteCarlo.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "analysis/multirun/dmsComSensitivity.h"
#include "analysis/multirun/dmsComSensitivityHC.h"
#include "tests/analysis/multirun/SeriesFixture.h"

namespace {

using namespace seriestest;

// The stream of the first random value of a series with the fixed seed: PCG32 (64-bit state, XSH-RR output)
// written out from the published description, and the laws' draws from it.
struct LawReference {
    std::uint64_t state;
    std::uint64_t inc = 0x14057b7ef767814fULL;
    static constexpr std::uint64_t kM = 0x5851f42d4c957f2dULL;
    LawReference() : state((10011999ULL + 0x14057b7ef767814fULL) * kM + 0x14057b7ef767814fULL) {}
    std::uint32_t Next()
    {
        const std::uint64_t old = state;
        state = old * kM + inc;
        const auto x = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
        const auto r = static_cast<std::uint32_t>(old >> 59U);
        return (x >> r) | (x << ((-r) & 31U));
    }
    double U()
    {
        const std::uint64_t first = Next();
        const std::uint64_t second = Next();
        return std::ldexp(static_cast<double>((second << 21U) | (first >> 11U)), -53);
    }
    // Marsaglia's polar method: the first value of a fresh pair.
    double Polar()
    {
        double z1 = 0, z2 = 0, q = 0;
        do {
            z1 = 2 * U() - 1;
            z2 = 2 * U() - 1;
            q = z1 * z1 + z2 * z2;
        } while (!(q < 1 && z1 != 0 && z2 != 0));
        double L = 0;
        if (q > 1e-4) {
            L = std::log(q);
        } else {
            const int e = std::ilogb(std::max(std::fabs(z1), std::fabs(z2)));
            z1 = std::ldexp(z1, -e);
            z2 = std::ldexp(z2, -e);
            q = z1 * z1 + z2 * z2;
            L = std::log(q) + e * 1.3862943611198906;
        }
        return std::sqrt(-2 * L / q) * z1;
    }
    // Gamma of shape a and scale 2, the chi-squared law of 2 a degrees of freedom.
    double ChiSquared(double n)
    {
        const double a = n / 2, e = 2.718281828459045;
        if (a < 1) {
            const double p = e / (a + e);
            while (true) {
                const double u1 = U();
                double v = U();
                while (v == 0)
                    v = U();
                double x = 0, q = 0;
                if (u1 < p) {
                    x = std::pow(v, 1 / a);
                    q = std::exp(-x);
                } else {
                    x = 1 - std::log(v);
                    q = std::pow(x, a - 1);
                }
                if (U() < q)
                    return 2 * x;
            }
        }
        if (a == 1)
            return 2 * -std::log(1 - U());
        if (a < 20 && a == std::floor(a)) {
            double y = U();
            for (int i = 1; i < static_cast<int>(a); ++i) {
                double u = U();
                while (u == 0)
                    u = U();
                y *= u;
            }
            return 2 * -std::log(y);
        }
        const double s = std::sqrt(2 * a - 1);
        while (true) {
            const double y = std::tan(std::numbers::pi * U());
            const double x = s * y + a - 1;
            if (x > 0 && U() <= (1 + y * y) * std::exp((a - 1) * std::log(x / (a - 1)) - s * y))
                return 2 * x;
        }
    }
};

// One law of x: its model text, its draw from the reference stream, and, when it has them, its mean, variance
// and the ratio of its fourth central moment to the squared variance (which bounds the sample variance's spread).
struct Law {
    const char* name;
    const char* text;
    double (*draw)(LawReference&);
    double mean, variance, kurtosis;
};

class SeriesKnownAnswers : public SeriesTest {
protected:
    // The series "Law" of the given runs over the random value rx of x, read with the output y = 2 x + 1.
    dmsComMonteCarlo* Series(const std::string& law, int runs)
    {
        if (!Load("scalar x = 0;\nsensor y = 2 * x + 1;\nscalar a = 1;\nscalar b = 3;\nscalar half = 0.5;\n"
                  "scalar quarter = 0.25;\nscalar n1 = 1;\nscalar n2 = 2;\nscalar n3 = 3;\nscalar n4 = 4;\n"
                  "com_mcarlo rx = " +
                  law + ";\nscalar runs = " + std::to_string(runs) +
                  ";\ncommand Law = MonteCarlo(runs, list(rx), list(y), \"law.mcr\", comStaticEquilibrium);\n"))
            return nullptr;
        auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("Law"));
        EXPECT_NE(mc, nullptr);
        return mc;
    }
};

double Uniform(LawReference& r) { return 1 + r.U() * 2; }
double Normal(LawReference& r) { return r.Polar() * 0.5 + 1; }
double LogNormal(LawReference& r) { return std::exp(r.Polar() * 0.25 + 0.5); }
double Chi1(LawReference& r) { return r.ChiSquared(1); }
double Chi2(LawReference& r) { return r.ChiSquared(2); }
double Chi3(LawReference& r) { return r.ChiSquared(3); }
double Chi4(LawReference& r) { return r.ChiSquared(4); }
double Cauchy(LawReference& r) { return 1 + 0.5 * std::tan(std::numbers::pi * (r.U() - 0.5)); }
double Exponential(LawReference& r) { return -std::log(1 - r.U()) / 0.5; }

const double kS2 = 0.0625;  // the lognormal law's variance of the logarithm, 0.25²
const Law kLaws[] = {
    {"uniform", "uniform(x, a, b)", Uniform, 2, 4.0 / 12, 1.8},
    {"normal", "normal(x, a, half)", Normal, 1, 0.25, 3},
    {"lognormal", "lognormal(x, half, quarter)", LogNormal, std::exp(0.5 + kS2 / 2),
     (std::exp(kS2) - 1) * std::exp(1 + kS2), std::exp(4 * kS2) + 2 * std::exp(3 * kS2) + 3 * std::exp(2 * kS2) - 3},
    {"chi-squared 1", "chiSquared(x, n1)", Chi1, 1, 2, 3 + 12.0 / 1},
    {"chi-squared 2", "chiSquared(x, n2)", Chi2, 2, 4, 3 + 12.0 / 2},
    {"chi-squared 3", "chiSquared(x, n3)", Chi3, 3, 6, 3 + 12.0 / 3},
    {"chi-squared 4", "chiSquared(x, n4)", Chi4, 4, 8, 3 + 12.0 / 4},
    {"exponential", "exponential(x, half)", Exponential, 2, 4, 9},
};

// Every law: each run draws what the law's algorithm draws from the seeded stream (a normal value's second
// variate is dropped when the run checks its random value again, so each run takes a fresh pair), the output
// is 2 x + 1, and over 1000 runs the sample mean lies within five standard errors of 2 μ + 1 and the sample
// variance within five standard deviations of its own of 4 σ².
TEST_F(SeriesKnownAnswers, EachLawDrawsItsAlgorithmAndMatchesItsMoments)
{
    const int runs = 1000;
    for (const Law& law : kLaws) {
        Fresh();
        dmsComMonteCarlo* mc = Series(law.text, runs);
        ASSERT_NE(mc, nullptr) << law.name;
        ASSERT_TRUE(mc->Verify()) << law.name << ": " << Last();
        ASSERT_TRUE(mc->Execute()) << law.name << ": " << Last();
        ASSERT_EQ(mc->inputRows.size(), static_cast<std::size_t>(runs)) << law.name;
        ASSERT_EQ(mc->outputRows.size(), static_cast<std::size_t>(runs)) << law.name;
        LawReference reference;
        double sum = 0;
        for (int i = 0; i < runs; ++i) {
            ASSERT_TRUE(mc->success[i]) << law.name << " run " << i;
            const double x = law.draw(reference);
            ASSERT_DOUBLE_EQ(mc->inputRows[i][0], x) << law.name << " run " << i;
            ASSERT_NEAR(mc->outputRows[i][0], 2 * x + 1, 1e-9 * (1 + std::fabs(x))) << law.name << " run " << i;
            sum += mc->outputRows[i][0];
        }
        const double n = runs;
        const double mean = sum / n;
        double squares = 0;
        for (const auto& row : mc->outputRows)
            squares += (row[0] - mean) * (row[0] - mean);
        const double variance = squares / (n - 1);
        const double sigma2 = 4 * law.variance;
        EXPECT_NEAR(mean, 2 * law.mean + 1, 5 * std::sqrt(sigma2 / n)) << law.name;
        EXPECT_NEAR(variance, sigma2, 5 * sigma2 * std::sqrt((law.kurtosis - 1) / n)) << law.name;
        // The scalar is back at its value and entered text.
        EXPECT_DOUBLE_EQ(ScalarNamed("x")->CurrentScalarValue(), 0.0) << law.name;
        EXPECT_EQ(dynamic_cast<const dmsValue*>(ScalarNamed("x")->GetParam(0))->Text(), "0") << law.name;
    }
}

// The Cauchy law has no moments: the fractions of the runs below a - b, a and a + b are its quartiles 1/4, 1/2
// and 3/4, each within five binomial standard errors; every draw follows the law's algorithm.
TEST_F(SeriesKnownAnswers, TheCauchyLawHasItsQuartiles)
{
    const int runs = 2000;
    dmsComMonteCarlo* mc = Series("cauchy(x, a, half)", runs);
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();
    ASSERT_EQ(mc->inputRows.size(), static_cast<std::size_t>(runs));
    LawReference reference;
    int below[3] = {0, 0, 0};
    for (int i = 0; i < runs; ++i) {
        ASSERT_DOUBLE_EQ(mc->inputRows[i][0], Cauchy(reference)) << i;
        const double x = mc->inputRows[i][0];
        below[0] += x < 0.5;
        below[1] += x < 1;
        below[2] += x < 1.5;
    }
    for (int q = 0; q < 3; ++q) {
        const double p = 0.25 * (q + 1);
        EXPECT_NEAR(below[q] / static_cast<double>(runs), p, 5 * std::sqrt(p * (1 - p) / runs)) << q;
    }
}

// A law of zero width is refused where the random value is defined, and no series of it can be read.
TEST_F(SeriesKnownAnswers, ALawOfZeroWidthIsRefused)
{
    const struct {
        const char* law;
        int code;
    } cases[] = {{"uniform(x, a, a)", 33},
                 {"normal(x, a, zero)", 31},
                 {"lognormal(x, a, zero)", 31},
                 {"cauchy(x, a, zero)", 128},
                 {"exponential(x, zero)", 130}};
    for (const auto& c : cases) {
        Fresh();
        const std::size_t before = MessageLog::instance().entries().size();
        EXPECT_NE(Read(std::string(kHangingMass) +
                       "scalar x = 0;\nscalar a = 1;\nscalar zero = 0;\ncom_mcarlo rx = " + c.law + ";\n"),
                  0)
            << c.law;
        bool refused = false;
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = before; i < entries.size(); ++i)
            refused = refused || (entries[i].group == 26 && entries[i].code == c.code);
        EXPECT_TRUE(refused) << c.law << ": " << Last();
    }
}

// A seeded series run twice draws and computes the same runs and writes the same file.
TEST_F(SeriesKnownAnswers, ASeededSeriesRepeatsItself)
{
    dmsComMonteCarlo* mc = Series("normal(x, a, half)", 20);
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();
    const auto inputs = mc->inputRows;
    const auto outputs = mc->outputRows;
    const std::string file = Written("law.mcr");
    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();
    EXPECT_EQ(mc->inputRows, inputs);
    EXPECT_EQ(mc->outputRows, outputs);
    EXPECT_EQ(Written("law.mcr"), file);
    EXPECT_NE(file.find("№;завершение;x[](i);y[](o);\r\n1;okay;"), std::string::npos) << file;
}

// The mass entered as 1000 g and the stiffness as 1 kN/m, swept from 500 g by 1500 g in 4 points and from
// 0.5 kN/m by 1.5 kN/m in 3: twelve runs, the mass varying slowest, each at z = -m g / k; the table labels and
// writes the varied scalars in the units they were entered in and z in metres, one row a point in grid order.
TEST_F(SeriesKnownAnswers, ATwoParameterSweepTabulatesTheDeflectionInTheEnteredUnits)
{
    ASSERT_TRUE(Load("command Sw = parametricSweep(list(mass, k), list(500 [g], 0.5 [kN/m]), "
                     "list(1500 [g], 1.5 [kN/m]), list(4, 3), list(z), comStaticEquilibrium);\n"));
    auto* mass = ScalarNamed("mass");
    auto* k = ScalarNamed("k");
    ASSERT_TRUE(mass && k);
    ASSERT_TRUE(dynamic_cast<dmsValue*>(mass->GetParam(0)));
    dynamic_cast<dmsValue*>(mass->GetParam(0))->SetText("1000 [g]");
    dynamic_cast<dmsValue*>(k->GetParam(0))->SetText("1 [kN/m]");
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sw"));
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    ASSERT_TRUE(sweep->Execute()) << Last();

    const double masses[] = {0.5, 1.0, 1.5, 2.0};
    const double rates[] = {500, 1250, 2000};
    ASSERT_EQ(sweep->grid.size(), 12u);
    ASSERT_EQ(sweep->finalOutputs.size(), 12u);
    const std::string table = Written("Sw.tbl");
    EXPECT_NE(table.find("\r\n// Количество варьируемых параметров: 2\r\n4\r\nНомерИтерации []\r\nmass [g]\r\nk "
                         "[kN/m]\r\nz [m]\r\n// НомерИтерации mass k z \r\n"),
              std::string::npos)
        << table;
    EXPECT_EQ(CountOf(table, "\t\r\n"), 12) << table;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            const std::size_t at = static_cast<std::size_t>(3 * i + j);
            EXPECT_DOUBLE_EQ(sweep->grid[at][0], masses[i]);
            EXPECT_DOUBLE_EQ(sweep->grid[at][1], rates[j]);
            const double z = -masses[i] * kG / rates[j];
            EXPECT_NEAR(sweep->finalOutputs[at][0], z, 1e-9) << at;
            char row[200];
            std::snprintf(row, sizeof row, "\r\n%zu\t%.6f\t%.6f\t%.6f\t\r\n", at + 1, masses[i] * 1000, rates[j] / 1000,
                          z);
            EXPECT_NE(table.find(row), std::string::npos) << row << table;
        }
    }
    // The scalars have their values and their entered texts back.
    EXPECT_DOUBLE_EQ(mass->CurrentScalarValue(), 1.0);
    EXPECT_DOUBLE_EQ(k->CurrentScalarValue(), 1000.0);
    EXPECT_EQ(dynamic_cast<const dmsValue*>(mass->GetParam(0))->Text(), "1000 [g]");
    EXPECT_EQ(dynamic_cast<const dmsValue*>(k->GetParam(0))->Text(), "1 [kN/m]");
}

// A point count below two (a single value) is refused before any run; the model keeps its values.
TEST_F(SeriesKnownAnswers, ASweepOfASingleValueIsRefused)
{
    for (const char* count : {"1", "1.5", "0"}) {
        Fresh();
        ASSERT_TRUE(Load(""));
        EXPECT_NE(Read(std::string("command Sw = parametricSweep(list(k), list(500 [N/m]), list(100 [N/m]), list(") +
                       count + "), list(z), comStaticEquilibrium);\n"),
                  0)
            << count;
        EXPECT_TRUE(LoggedCode(37, 32)) << count << ": " << Last();
        EXPECT_DOUBLE_EQ(ScalarNamed("k")->CurrentScalarValue(), 1000.0);
    }
}

// A sweep whose middle point cannot be computed (a mass of 0 kg) stops there; the model it leaves behind is
// the one it found: a sweep run after it over good masses finds z = -m g / k at every point.
TEST_F(SeriesKnownAnswers, AFailedSweepLeavesAModelThatComputesAgain)
{
    ASSERT_TRUE(Load("command Bad = parametricSweep(list(mass), list(1 [kg]), list(-2 [kg]), list(3), list(z), "
                     "comStaticEquilibrium);\n"
                     "command Good = parametricSweep(list(mass), list(1 [kg]), list(2 [kg]), list(3), list(z), "
                     "comStaticEquilibrium);\n"));
    auto* bad = dynamic_cast<dmsComParametricSweep*>(Find("Bad"));
    auto* good = dynamic_cast<dmsComParametricSweep*>(Find("Good"));
    ASSERT_TRUE(bad && good);
    ASSERT_TRUE(bad->Verify()) << Last();
    EXPECT_FALSE(bad->Execute());
    EXPECT_EQ(bad->finalOutputs.size(), 1u);
    EXPECT_DOUBLE_EQ(ScalarNamed("mass")->CurrentScalarValue(), 1.0);
    EXPECT_EQ(dynamic_cast<const dmsValue*>(ScalarNamed("mass")->GetParam(0))->Text(), "1 [kg]");
    ASSERT_TRUE(good->Verify()) << Last();
    ASSERT_TRUE(good->Execute()) << Last();
    ASSERT_EQ(good->finalOutputs.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(good->finalOutputs[i][0], -(1 + i) * kG / 1000, 1e-9) << i;
}

// Both screenings over a mass range [-1, 3] kg of which the part at or below zero cannot be computed: the sag
// z = -m g / k is linear in m, so every elementary effect that is computed is -g (3 - -1) / k (the step's sign
// cancels in the quotient), μ* = 4 g / k and σ = 0 whichever points failed; the grid's spread along m is that of
// its computed points, -g / k (3 - 1/3) with the points -1, 1/3, 5/3 and 3 kg of which the first fails. After
// each the mass has its value and entered text of before.
TEST_F(SeriesKnownAnswers, ScreeningsOverARangeThatFailsInPartKeepTheComputedEffects)
{
    ASSERT_TRUE(Load("scalar lo = -1 [kg];\nscalar hi = 3 [kg];\nscalar four = 4;\n"
                     "command S = sensitivity(list(mass), list(lo), list(hi), list(z), four, comStaticEquilibrium);\n"
                     "command H = sensitivityHC(list(mass), list(lo), list(hi), list(four), list(z), "
                     "comStaticEquilibrium);\n"));
    auto* s = dynamic_cast<dmsComSensitivity*>(Find("S"));
    auto* h = dynamic_cast<dmsComSensitivityHC*>(Find("H"));
    ASSERT_TRUE(s && h);
    ASSERT_TRUE(s->Verify()) << Last();
    const bool complete = s->Execute();
    EXPECT_EQ(complete, s->resultsFlag);
    if (complete) {
        ASSERT_EQ(s->muStar.size(), 1u);
        EXPECT_NEAR(s->muStar[0][0], 4 * kG / 1000, 1e-9);
        EXPECT_NEAR(s->sigma[0][0], 0, 1e-9);
    }
    for (const auto& slot : s->effects)
        for (const auto& perScalar : slot)
            for (double e : perScalar)
                EXPECT_NEAR(e, -4 * kG / 1000, 1e-9);
    EXPECT_DOUBLE_EQ(ScalarNamed("mass")->CurrentScalarValue(), 1.0);
    EXPECT_EQ(dynamic_cast<const dmsValue*>(ScalarNamed("mass")->GetParam(0))->Text(), "1 [kg]");

    ASSERT_TRUE(h->Verify()) << Last();
    ASSERT_TRUE(h->Execute()) << Last();
    ASSERT_EQ(h->results.size(), 1u);
    ASSERT_TRUE(h->results[0].has_value());
    EXPECT_NEAR((*h->results[0])[0], kG / 1000 * (3 - 1.0 / 3), 1e-9);
    EXPECT_DOUBLE_EQ(ScalarNamed("mass")->CurrentScalarValue(), 1.0);
    EXPECT_EQ(dynamic_cast<const dmsValue*>(ScalarNamed("mass")->GetParam(0))->Text(), "1 [kg]");
}

// A launch angle entered in degrees swept from 15° by 60° in 3 points: the range R = v² sin 2θ / g of 10 m/s is
// 5.0986 m at 15° and 75° and 10.1972 m at 45°; the table writes the angle in degrees.
TEST_F(SeriesKnownAnswers, AnAngleInDegreesIsSweptAndWrittenInDegrees)
{
    ASSERT_TRUE(Load("scalar th = 30 [deg];\nscalar v = 10 [m/s];\nscalar g0 = 9.80665 [m/s2];\n"
                     "sensor R = v * v * sin(2 * th) / g0;\n"
                     "command Sw = parametricSweep(list(th), list(15 [deg]), list(60 [deg]), list(3), list(R), "
                     "comStaticEquilibrium);\n"));
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sw"));
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    ASSERT_TRUE(sweep->Execute()) << Last();
    ASSERT_EQ(sweep->finalOutputs.size(), 3u);
    const double degrees[] = {15, 45, 75};
    for (int i = 0; i < 3; ++i) {
        // The unit table's degree is the decimal 0.01745329251994, not π / 180.
        const double th = degrees[i] * 0.01745329251994;
        EXPECT_NEAR(sweep->grid[i][0], th, 1e-15 * th) << i;
        EXPECT_NEAR(sweep->finalOutputs[i][0], 100 * std::sin(2 * th) / kG, 1e-12) << i;
    }
    const std::string table = Written("Sw.tbl");
    EXPECT_NE(table.find("\r\nth [deg]\r\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\r\n1\t15.000000\t5.098581\t\r\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\r\n2\t45.000000\t10.197162\t\r\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\r\n3\t75.000000\t5.098581\t\r\n"), std::string::npos) << table;
    EXPECT_EQ(dynamic_cast<const dmsValue*>(ScalarNamed("th")->GetParam(0))->Text(), "30 [deg]");
}

// Two random inputs entered in grams and kilonewtons per metre and two outputs, one of them dimensionless: the
// file labels and writes each column in its unit, and every line satisfies z = -m g / k.
TEST_F(SeriesKnownAnswers, TheSeriesFileWritesEveryColumnInItsUnit)
{
    ASSERT_TRUE(Load("scalar mlo = 500 [g];\nscalar mhi = 1500 [g];\ncom_mcarlo rm = uniform(mass, mlo, mhi);\n"
                     "scalar kmu = 1 [kN/m];\nscalar ksd = 0.1 [kN/m];\ncom_mcarlo rk = normal(k, kmu, ksd);\n"
                     "sensor zmm = z / 1 [mm];\n"
                     "command Two = MonteCarlo(5, list(rm, rk), list(z, zmm), \"two.mcr\", comStaticEquilibrium);\n"));
    dynamic_cast<dmsValue*>(ScalarNamed("mass")->GetParam(0))->SetText("1000 [g]");
    dynamic_cast<dmsValue*>(ScalarNamed("k")->GetParam(0))->SetText("1 [kN/m]");
    auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("Two"));
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();
    const std::string file = Written("two.mcr");
    ASSERT_EQ(file.find("№;завершение;mass[g](i);k[kN/m](i);z[m](o);zmm[](o);\r\n"), 0u) << file;
    ASSERT_EQ(mc->inputRows.size(), 5u);
    for (std::size_t n = 0; n < 5; ++n) {
        const double m = mc->inputRows[n][0], k = mc->inputRows[n][1];
        EXPECT_GE(m, 0.5);
        EXPECT_LT(m, 1.5);
        const double z = -m * kG / k;
        EXPECT_NEAR(mc->outputRows[n][0], z, 1e-12);
        char line[300];
        std::snprintf(line, sizeof line, "\r\n%zu;okay;%.6f;%.6f;%.6f;%.6f;\r\n", n + 1, m / 0.001, k / 1000, z,
                      z / 0.001);
        EXPECT_NE(file.find(line), std::string::npos) << line << file;
    }
    EXPECT_EQ(dynamic_cast<const dmsValue*>(ScalarNamed("mass")->GetParam(0))->Text(), "1000 [g]");
    EXPECT_EQ(dynamic_cast<const dmsValue*>(ScalarNamed("k")->GetParam(0))->Text(), "1 [kN/m]");
}

}  // namespace
