// The Monte Carlo series on the hanging mass: the seeded streams against an independent PCG32
// transcription, the ".mcr" file of a model whose output is linear in its input, chosen runs, a stop
// in the middle of a series, failed runs, and the check of the command's parameters.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/multirun/MultiRunSteps.h"
#include "analysis/multirun/dmsComMonteCarlo.h"
#include "model/writer/ModelTextWriter.h"
#include "model/values/dmsRandomValue.h"
#include "tests/analysis/multirun/SeriesFixture.h"

namespace {

using namespace seriestest;

// PCG32 with a 64-bit LCG state (multiplier 0x5851f42d4c957f2d) and the XSH-RR output, written out
// from the published description; seeded as the series seeds its k-th random value.
struct ReferencePcg {
    std::uint64_t state;
    std::uint64_t inc;
    explicit ReferencePcg(std::uint64_t k)
    {
        const std::uint64_t m = 0x5851f42d4c957f2dULL;
        inc = 0x14057b7ef767814fULL;
        state = (10011999ULL + k + inc) * m + inc;
    }
    std::uint32_t Next()
    {
        const std::uint64_t old = state;
        state = old * 0x5851f42d4c957f2dULL + inc;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
        const auto rot = static_cast<std::uint32_t>(old >> 59U);
        return (xorshifted >> rot) | (xorshifted << ((-rot) & 31U));
    }
    // A uniform value in [0, 1) of 53 bits: the high 21 bits of the first output under the 32 of the
    // second.
    double Unit()
    {
        const std::uint64_t first = Next();
        const std::uint64_t second = Next();
        return std::ldexp(static_cast<double>((second << 21U) | (first >> 11U)), -53);
    }
};

std::vector<std::string> Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (auto at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    parts.push_back(text.substr(from));
    return parts;
}

class MonteCarlo : public SeriesTest {
protected:
    // A uniform random value of the scalar between two new scalars given in SI.
    dmsRandomValue* Uniform(const char* scalar, double lo, double hi, const char* unit)
    {
        std::ostringstream text;
        text << "scalar " << scalar << "Lo = " << lo << " [" << unit << "];\nscalar " << scalar << "Hi = " << hi << " ["
             << unit << "];\n";
        EXPECT_EQ(Read(text.str()), 0) << Last();
        auto* value = Add(new dmsUniformValue(), (std::string("r") + scalar).c_str());
        value->SetParam(0, Find(scalar));
        value->SetParam(1, Find((std::string(scalar) + "Lo").c_str()));
        value->SetParam(2, Find((std::string(scalar) + "Hi").c_str()));
        EXPECT_TRUE(value->Update()) << Last();
        return value;
    }
    // "MC1" over the inputs with the run-count scalar "count" and the output z.
    dmsComMonteCarlo* Command(std::initializer_list<dmsPassport*> inputs, double count)
    {
        std::ostringstream text;
        text << "scalar count = " << count << ";\n";
        EXPECT_EQ(Read(text.str()), 0) << Last();
        auto* command = Add(new dmsComMonteCarlo(), "MC1");
        command->GrowParameters(7);  // five positional slots and the two keys
        command->SetParam(0, Find("count"));
        command->SetParam(1, ObjectList(inputs));
        command->SetParam(2, ObjectList({Find("z")}));
        command->SetParam(4, Find("comStaticEquilibrium"));
        return command;
    }
    static std::pair<int, int> LastCode()
    {
        const auto& entries = MessageLog::instance().entries();
        return entries.empty() ? std::pair<int, int>{0, 0}
                               : std::pair<int, int>{entries.back().group, entries.back().code};
    }
};

TEST(MonteCarloSeeds, FixedStreamsAreThoseOfTheIndependentTranscription)
{
    for (std::uint64_t k : {0ULL, 1ULL, 7ULL}) {
        Pcg32 ours = MonteCarloFixedSeed(k);
        ReferencePcg reference(k);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(ours.Next(), reference.Next()) << "value " << k << ", draw " << i;
        }
    }
}

// Mass and stiffness drawn uniformly; the two streams, the file and the restored scalars.
TEST_F(MonteCarlo, DrawsFollowTheSeededStreamsAndTheFileSatisfiesTheModel)
{
    ASSERT_TRUE(Load(""));
    dmsRandomValue* rm = Uniform("mass", 1, 3, "kg");
    dmsRandomValue* rk = Uniform("k", 500, 1500, "N/m");
    dmsComMonteCarlo* mc = Command({rm, rk}, 4);
    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();

    ReferencePcg first(0), second(1);
    ASSERT_EQ(mc->inputRows.size(), 4u);
    ASSERT_EQ(mc->outputRows.size(), 4u);
    ASSERT_EQ(mc->success.size(), 4u);
    for (std::size_t n = 0; n < 4; ++n) {
        const double m = 1 + first.Unit() * 2;
        const double k = 500 + second.Unit() * 1000;
        ASSERT_EQ(mc->inputRows[n].size(), 2u);
        EXPECT_DOUBLE_EQ(mc->inputRows[n][0], m) << n;
        EXPECT_DOUBLE_EQ(mc->inputRows[n][1], k) << n;
        EXPECT_TRUE(mc->success[n]);
        ASSERT_EQ(mc->outputRows[n].size(), 1u);
        EXPECT_NEAR(mc->outputRows[n][0], -m * kG / k, 1e-9) << n;
    }
    EXPECT_EQ(mc->currentRun, 4u);

    // Header and one line per run; every line's cells satisfy z = -m g / k to the written digits.
    const auto lines = Split(Written("MC1.mcr"), "\r\n");
    ASSERT_EQ(lines.size(), 6u);  // header, four runs, the empty rest after the last line end
    EXPECT_EQ(lines[0], "№;завершение;mass[kg](i);k[N/m](i);z[m](o);");
    for (std::size_t n = 1; n <= 4; ++n) {
        const auto cells = Split(lines[n], ";");
        ASSERT_EQ(cells.size(), 6u) << lines[n];
        EXPECT_EQ(cells[0], std::to_string(n));
        EXPECT_EQ(cells[1], "okay");
        const double m = std::stod(cells[2]);
        const double k = std::stod(cells[3]);
        EXPECT_NEAR(std::stod(cells[4]), -m * kG / k, 1e-6) << lines[n];
    }

    // The scalars and their texts are back; a second execution draws the same values.
    EXPECT_DOUBLE_EQ(ScalarNamed("mass")->CurrentScalarValue(), 1.0);
    EXPECT_EQ(dynamic_cast<const dmsValue*>(ScalarNamed("k")->GetParam(0))->Text(), "1000 [N/m]");
    const auto rows = mc->inputRows;
    ASSERT_TRUE(mc->Execute());
    EXPECT_EQ(mc->inputRows, rows);

    // Seeding from the system gives other values.
    mc->SetParam(6, Add(new dmsFLAG(dmsFlag::flagRandSeed)));
    ASSERT_TRUE(mc->Verify()) << Last();
    EXPECT_TRUE(mc->randomSeed);
    ASSERT_TRUE(mc->Execute());
    ASSERT_EQ(mc->inputRows.size(), 4u);
    EXPECT_NE(mc->inputRows, rows);
}

// With three runs and run 2 chosen, only run 2 is made, with the second values of its stream, and the
// file holds one line numbered 1.
TEST_F(MonteCarlo, AChosenRunGetsTheValuesItHasInAFullSeries)
{
    ASSERT_TRUE(Load("scalar two = 2;\n"));
    dmsRandomValue* rk = Uniform("k", 500, 1500, "N/m");
    dmsComMonteCarlo* mc = Command({rk}, 3);
    mc->SetParam(5, ObjectList({Find("two")}));
    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();
    ReferencePcg stream(0);
    stream.Unit();
    const double k = 500 + stream.Unit() * 1000;
    ASSERT_EQ(mc->inputRows.size(), 1u);
    EXPECT_DOUBLE_EQ(mc->inputRows[0][0], k);
    EXPECT_EQ(services.asked, 1);
    const auto lines = Split(Written("MC1.mcr"), "\r\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(0, 7), "1;okay;");
}

// A long series of which only early runs are chosen ends after the last chosen run: its random value has made
// the draws of runs 1 and 2 only, as in a series of two runs, where it drew for every run up to the count (a
// count of 1e12 ran for hours without a model run to stop at). A count beyond 64 bits is a whole number too.
TEST_F(MonteCarlo, AChosenRunEndsTheSeriesAfterIt)
{
    for (const char* count : {"1e6", "1e20"}) {
        Fresh();
        ASSERT_TRUE(Load(std::string("scalar kLo = 500 [N/m];\nscalar kHi = 1500 [N/m];\n"
                                     "com_mcarlo rk = uniform(k, kLo, kHi);\nscalar two = 2;\n"
                                     "command Long = MonteCarlo(") +
                         count +
                         ", list(rk), list(z), \"long.mcr\", comStaticEquilibrium, calculations = list(two));\n"));
        auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("Long"));
        auto* rk = dynamic_cast<dmsRandomValue*>(Find("rk"));
        ASSERT_TRUE(mc && rk);
        ASSERT_TRUE(mc->Verify()) << count << " " << Last();
        ASSERT_TRUE(mc->Execute()) << Last();
        ReferencePcg stream(0);
        stream.Unit();
        const double k = 500 + stream.Unit() * 1000;
        ASSERT_EQ(mc->inputRows.size(), 1u);
        EXPECT_DOUBLE_EQ(mc->inputRows[0][0], k);
        EXPECT_EQ(rk->Generator().state, stream.state) << count;
        EXPECT_EQ(services.asked, 1);
    }
}

// A law whose bound is changed after it was read to one it refuses (the upper bound below the lower) refuses the
// series with the law's own message: the series drew from the bounds the law had before (500 to 1500 N/m).
TEST_F(MonteCarlo, ALawChangedToOneItRefusesRefusesTheSeries)
{
    ASSERT_TRUE(Load("scalar kLo = 500 [N/m];\nscalar kHi = 1500 [N/m];\ncom_mcarlo rk = uniform(k, kLo, kHi);\n"
                     "scalar runs = 3;\n"
                     "command S = MonteCarlo(runs, list(rk), list(z), \"s.mcr\", comStaticEquilibrium);\n"));
    auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("S"));
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(mc->Verify()) << Last();
    ScalarNamed("kHi")->SetValue(100);
    EXPECT_FALSE(dmsPassport::VerifyDependents(Find("kHi")));
    truncateMessages(0);
    EXPECT_FALSE(mc->Verify());
    EXPECT_NE(Last().find("должно быть больше нижнего"), std::string::npos) << Last();
    // Set right again, the law draws within its new bounds.
    ScalarNamed("kHi")->SetValue(600);
    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();
    ASSERT_EQ(mc->inputRows.size(), 3u);
    for (const std::vector<double>& row : mc->inputRows) {
        EXPECT_GE(row[0], 500);
        EXPECT_LT(row[0], 600);
    }
}

// A stop asked for while run 4 of 10 runs: three lines, the scalars restored.
// The normal distribution draws its values in pairs: a chosen run of a normal random value still gets the
// value it has in a full series, whichever runs before it are skipped.
TEST_F(MonteCarlo, AChosenRunOfANormalValueGetsTheValueItHasInAFullSeries)
{
    ASSERT_TRUE(Load("scalar mu = 2000 [g];\nscalar sd = 100 [g];\ncom_mcarlo rm = normal(mass, mu, sd);\n"
                     "scalar runs = 4;\nscalar two = 2;\nscalar four = 4;\n"
                     "command Full = MonteCarlo(runs, list(rm), list(z), \"full.mcr\", comStaticEquilibrium);\n"
                     "command Chosen = MonteCarlo(runs, list(rm), list(z), \"chosen.mcr\", comStaticEquilibrium, "
                     "calculations = list(two, four));\n"));
    auto* full = dynamic_cast<dmsComMonteCarlo*>(Find("Full"));
    auto* chosen = dynamic_cast<dmsComMonteCarlo*>(Find("Chosen"));
    ASSERT_TRUE(full && chosen);
    ASSERT_TRUE(full->Verify()) << Last();
    ASSERT_TRUE(full->Execute()) << Last();
    ASSERT_TRUE(chosen->Verify()) << Last();
    ASSERT_TRUE(chosen->Execute()) << Last();
    ASSERT_EQ(full->inputRows.size(), 4u);
    ASSERT_EQ(chosen->inputRows.size(), 2u);
    EXPECT_EQ(chosen->inputRows[0], full->inputRows[1]);
    EXPECT_EQ(chosen->inputRows[1], full->inputRows[3]);
    // Each run sits at its own static deflection z = -m g / k.
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(chosen->outputRows[i][0], -chosen->inputRows[i][0] * kG / 1000, 1e-9) << i;
}

// A normal mass of mean 2000 g and deviation 100 g on the spring of 1000 N/m: the sag z = -m g / k of 400
// runs has the law's mean -μ g / k and variance (σ g / k)² within their confidence bounds (four standard
// errors of the mean; the sample variance within 4·√(2 / (n − 1)) of the law's).
TEST_F(MonteCarlo, TheSagOfANormalMassFollowsTheLaw)
{
    ASSERT_TRUE(Load("scalar mu = 2000 [g];\nscalar sd = 100 [g];\ncom_mcarlo rm = normal(mass, mu, sd);\n"
                     "scalar runs = 400;\n"
                     "command Law = MonteCarlo(runs, list(rm), list(z), \"law.mcr\", comStaticEquilibrium);\n"));
    auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("Law"));
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();
    ASSERT_EQ(mc->outputRows.size(), 400u);
    const double n = 400, mean = -2 * kG / 1000, sigma = 0.1 * kG / 1000;
    double sum = 0, squares = 0;
    for (std::size_t i = 0; i < mc->outputRows.size(); ++i) {
        ASSERT_TRUE(mc->success[i]) << i;
        const double z = mc->outputRows[i][0];
        EXPECT_NEAR(z, -mc->inputRows[i][0] * kG / 1000, 1e-9) << i;
        sum += z;
    }
    const double sampleMean = sum / n;
    for (const auto& row : mc->outputRows)
        squares += (row[0] - sampleMean) * (row[0] - sampleMean);
    const double sampleVariance = squares / (n - 1);
    EXPECT_NEAR(sampleMean, mean, 4 * sigma / std::sqrt(n));
    EXPECT_NEAR(sampleVariance / (sigma * sigma), 1, 4 * std::sqrt(2 / (n - 1)));
    // The file labels the mass with the unit its scalar is entered in.
    EXPECT_NE(Written("law.mcr").find("mass[kg](i);z[m](o);"), std::string::npos);
}

// The static deflection of the 1 kg mass, z = -g / k, with k uniform on [a, b]: the mean and the deviation of the
// outputs written in the file against the closed forms E[1/k] = ln(b/a) / (b - a) and E[1/k^j] =
// (a^(1-j) - b^(1-j)) / ((j - 1)(b - a)). Bounds of five standard errors (central limit), the variance's from the
// law's fourth central moment.
TEST_F(MonteCarlo, TheDeflectionOverAUniformStiffnessHasTheMeanAndDeviationOfTheLaw)
{
    ASSERT_TRUE(Load(""));
    const double a = 500, b = 1500;
    dmsRandomValue* rk = Uniform("k", a, b, "N/m");
    constexpr int kRuns = 400;
    dmsComMonteCarlo* mc = Command({rk}, kRuns);
    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();

    auto moment = [&](int j) {  // E[(g / k)^j]
        const double inverse =
            j == 1 ? std::log(b / a) / (b - a) : (std::pow(a, 1 - j) - std::pow(b, 1 - j)) / ((j - 1) * (b - a));
        return std::pow(kG, j) * inverse;
    };
    const double mean = -moment(1);
    const double m1 = moment(1), m2 = moment(2), m3 = moment(3), m4 = moment(4);
    const double variance = m2 - m1 * m1;
    const double fourth = m4 - 4 * m1 * m3 + 6 * m1 * m1 * m2 - 3 * m1 * m1 * m1 * m1;

    const auto lines = Split(Written("MC1.mcr"), "\r\n");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRuns + 2));
    std::vector<double> z;
    for (int n = 1; n <= kRuns; ++n) {
        const auto cells = Split(lines[static_cast<std::size_t>(n)], ";");
        ASSERT_EQ(cells.size(), 5u) << lines[static_cast<std::size_t>(n)];
        ASSERT_EQ(cells[1], "okay") << n;
        z.push_back(std::stod(cells[3]));
    }
    double sum = 0, squares = 0;
    for (double v : z)
        sum += v;
    const double sampleMean = sum / kRuns;
    for (double v : z)
        squares += (v - sampleMean) * (v - sampleMean);
    const double sampleVariance = squares / (kRuns - 1);
    EXPECT_NEAR(sampleMean, mean, 5 * std::sqrt(variance / kRuns));
    EXPECT_NEAR(sampleVariance, variance, 5 * std::sqrt((fourth - variance * variance) / kRuns));
    // A plain average of the stiffness would put the mean at -g / 1000, outside the bound.
    EXPECT_GT(std::abs(-kG / ((a + b) / 2) - mean), 5 * std::sqrt(variance / kRuns));
}

// A normal mass and a uniform stiffness with runs 2 and 4 of 5 chosen, written as model text and read again: the
// reopened project draws the same numbers, those of the published generator and polar method for streams 0 and 1
// (the mass takes the first value of a new polar pair every run), from a Python transcription.
TEST_F(MonteCarlo, AReopenedProjectDrawsThePublishedNumbersAgain)
{
    ASSERT_TRUE(Load("scalar m0 = 1 [kg];\nscalar sd = 0.1 [kg];\ncom_mcarlo rm = normal(mass, m0, sd);\n"
                     "scalar kLo = 500 [N/m];\nscalar kHi = 1500 [N/m];\ncom_mcarlo rk = uniform(k, kLo, kHi);\n"
                     "scalar runs = 5;\nscalar two = 2;\nscalar four = 4;\n"
                     "command MC1 = MonteCarlo(runs, list(rm, rk), list(z), \"p.mcr\", comStaticEquilibrium, "
                     "calculations = list(two, four));\n"));
    const std::vector<std::vector<double>> expected = {{1.0588647748040474, 1075.9108265466634},
                                                       {1.1608679028773612, 1189.8603494425565}};
    auto run = [&] {
        auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("MC1"));
        EXPECT_NE(mc, nullptr);
        if (!mc)
            return std::vector<std::vector<double>>();
        EXPECT_TRUE(mc->Verify()) << Last();
        EXPECT_TRUE(mc->Execute()) << Last();
        EXPECT_EQ(mc->success, std::vector<bool>({true, true}));
        return mc->inputRows;
    };
    const auto first = run();
    ASSERT_EQ(first.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t j = 0; j < 2; ++j)
            EXPECT_NEAR(first[i][j], expected[i][j], 1e-12 * expected[i][j]) << i << ", " << j;
    modeltext::InstallModelTextWriter();
    std::string text;
    ASSERT_TRUE(modeltext::WriteModelText(text, *root, false));
    Fresh();
    ASSERT_EQ(Read(text), 0) << Last() << "\n" << toUtf8(text);
    EXPECT_EQ(run(), first);
}

// Numbers written in place without a unit measure the parameters of the law in the varied scalar's unit (as the
// bounds of a computed scalar take their argument's): the uniform stiffness between 500 and 1500 N/m and the normal
// mass of mean 2000 g, deviation 0.1 kg, and a Cauchy mass at 3 kg whose scale has no unit, are accepted; the
// stiffness is drawn.
TEST_F(MonteCarlo, NumbersWrittenInPlaceTakeTheUnitOfTheVariedScalar)
{
    ASSERT_TRUE(Load("com_mcarlo rk = uniform(k, 500, 1500);\ncom_mcarlo rm = normal(mass, 2000 [g], 0.1);\n"
                     "com_mcarlo rc = cauchy(mass, 3, 0.5);\nscalar runs = 3;\n"
                     "command MC1 = MonteCarlo(runs, list(rk), list(z), \"p.mcr\", comStaticEquilibrium);\n"))
        << Last();
    auto* rk = dynamic_cast<dmsRandomValue*>(Find("rk"));
    auto* rm = dynamic_cast<dmsRandomValue*>(Find("rm"));
    auto* rc = dynamic_cast<dmsRandomValue*>(Find("rc"));
    ASSERT_TRUE(rk && rm && rc);
    EXPECT_TRUE(rk->Update()) << Last();
    EXPECT_DOUBLE_EQ(rk->P1(), 500);
    EXPECT_DOUBLE_EQ(rk->P2(), 1500);
    EXPECT_TRUE(rm->Update()) << Last();
    EXPECT_DOUBLE_EQ(rm->P1(), 2);
    EXPECT_DOUBLE_EQ(rm->P2(), 0.1);
    EXPECT_TRUE(rc->Update()) << Last();
    EXPECT_DOUBLE_EQ(rc->P1(), 3);
    EXPECT_DOUBLE_EQ(rc->P2(), 0.5);

    auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("MC1"));
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();
    ReferencePcg stream(0);
    ASSERT_EQ(mc->inputRows.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n) {
        const double k = 500 + stream.Unit() * 1000;
        EXPECT_DOUBLE_EQ(mc->inputRows[n][0], k) << n;
        EXPECT_TRUE(mc->success[n]) << n;
    }
}

TEST_F(MonteCarlo, AStopDuringTheFourthRunLeavesThreeLines)
{
    ASSERT_TRUE(Load(""));
    dmsRandomValue* rk = Uniform("k", 500, 1500, "N/m");
    dmsComMonteCarlo* mc = Command({rk}, 10);
    ASSERT_TRUE(mc->Verify()) << Last();
    services.remaining = 3;
    EXPECT_TRUE(mc->Execute()) << Last();
    EXPECT_EQ(mc->success.size(), 3u);
    EXPECT_EQ(mc->inputRows.size(), 4u);
    EXPECT_TRUE(LoggedCode(2, 114));
    const std::string file = Written("MC1.mcr");
    EXPECT_EQ(CountOf(file, "\r\n"), 4) << file;
    EXPECT_EQ(CountOf(file, ";okay;"), 3) << file;
    EXPECT_DOUBLE_EQ(ScalarNamed("k")->CurrentScalarValue(), 1000.0);
}

// A negative mass is refused by the model: such a run is marked "error" and its output cells are
// empty, while the series goes on.
TEST_F(MonteCarlo, AFailedRunIsMarkedAndCarriesNoOutputs)
{
    ASSERT_TRUE(Load(""));
    dmsRandomValue* rm = Uniform("mass", -1, 3, "kg");
    constexpr int kRuns = 12;
    ReferencePcg stream(0);
    std::vector<double> masses;
    for (int i = 0; i < kRuns; ++i)
        masses.push_back(-1 + stream.Unit() * 4);
    int negative = 0;
    for (double m : masses)
        negative += m <= 0 ? 1 : 0;
    ASSERT_GT(negative, 0);
    ASSERT_LT(negative, kRuns);

    dmsComMonteCarlo* mc = Command({rm}, kRuns);
    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();
    const auto lines = Split(Written("MC1.mcr"), "\r\n");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRuns + 2));
    for (int n = 0; n < kRuns; ++n) {
        const auto cells = Split(lines[static_cast<std::size_t>(n + 1)], ";");
        ASSERT_EQ(cells.size(), 5u) << lines[static_cast<std::size_t>(n + 1)];
        EXPECT_NEAR(std::stod(cells[2]), masses[static_cast<std::size_t>(n)], 1e-6);
        if (masses[static_cast<std::size_t>(n)] <= 0) {
            EXPECT_EQ(cells[1], "error") << n;
            EXPECT_EQ(cells[3], "") << n;
        } else {
            EXPECT_EQ(cells[1], "okay") << n;
            EXPECT_NEAR(std::stod(cells[3]), -masses[static_cast<std::size_t>(n)] * kG / 1000, 1e-6) << n;
        }
    }
    EXPECT_DOUBLE_EQ(ScalarNamed("mass")->CurrentScalarValue(), 1.0);
}

TEST_F(MonteCarlo, CheckRefusesBadParameters)
{
    enum Fault {
        RunCount25,
        RunCount05,
        NoInputs,
        TwiceTheScalar,
        DependentScalar,
        NoOutputs,
        EmptyCalcs,
        CalcWithUnit,
        CalcPastCount,
        CalcNotWhole,
        NestedSeries
    };
    struct Case {
        Fault fault;
        int code;
    };
    const Case cases[] = {{RunCount25, 110},     {RunCount05, 38},    {NoInputs, 37},    {TwiceTheScalar, 155},
                          {DependentScalar, 40}, {NoOutputs, 5},      {EmptyCalcs, 158}, {CalcWithUnit, 109},
                          {CalcPastCount, 159},  {CalcNotWhole, 110}, {NestedSeries, 21}};
    for (const Case& c : cases) {
        Fresh();
        ASSERT_TRUE(Load("scalar twice = k * 2;\nscalar four = 4;\nscalar metre = 1 [m];\nscalar half = 1.5;\n"));
        dmsRandomValue* rk = Uniform("k", 500, 1500, "N/m");
        dmsComMonteCarlo* mc = Command({rk}, c.fault == RunCount25 ? 2.5 : c.fault == RunCount05 ? 0.5 : 3);
        switch (c.fault) {
        case NoInputs: mc->SetParam(1, ObjectList({})); break;
        case TwiceTheScalar: {
            auto* again = Add(new dmsUniformValue());
            again->SetParam(0, Find("k"));
            again->SetParam(1, Find("kLo"));
            again->SetParam(2, Find("kHi"));
            mc->SetParam(1, ObjectList({rk, again}));
            break;
        }
        case DependentScalar: {
            auto* dependent = Add(new dmsUniformValue());
            dependent->SetParam(0, Find("twice"));
            dependent->SetParam(1, Find("kLo"));
            dependent->SetParam(2, Find("kHi"));
            mc->SetParam(1, ObjectList({dependent}));
            break;
        }
        case NoOutputs: mc->SetParam(2, ObjectList({})); break;
        case EmptyCalcs: mc->SetParam(5, ObjectList({})); break;
        case CalcWithUnit: mc->SetParam(5, ObjectList({Find("metre")})); break;
        case CalcPastCount: mc->SetParam(5, ObjectList({Find("four")})); break;
        case CalcNotWhole: mc->SetParam(5, ObjectList({Find("half")})); break;
        case NestedSeries: {
            auto* outer = Add(new dmsComMonteCarlo(), "MC2");
            outer->GrowParameters(7);
            for (int i = 0; i < 4; ++i)
                outer->SetParam(i, mc->GetParam(i));
            outer->SetParam(4, mc);
            mc = outer;
            break;
        }
        default: break;
        }
        EXPECT_FALSE(mc->Verify()) << c.code;
        EXPECT_EQ(LastCode(), std::make_pair(37, c.code)) << c.code << " " << Last();
    }
}

// Watches, after every run, the folder and the name the project of that run would be stored under.
struct StepWatch : RunServices {
    std::vector<std::string> folders;
    std::vector<std::string> names;
    bool SeriesStopRequested(bool) override
    {
        folders.push_back(MonteCarloStepFolder().value_or(""));
        std::uint64_t step = 0;
        std::vector<std::string> scalars;
        std::vector<double> values;
        if (MonteCarloCurrentStep(step, scalars, values))
            names.push_back(multirun::StepProjectName(step, scalars, values));
        return false;
    }
};

// With the step projects on, every series gets a folder of its own, never one used before, and each
// run names its project by its number and drawn values.
TEST_F(MonteCarlo, EverySeriesKeepsItsRunsInANewFolder)
{
    ASSERT_TRUE(Load("scalar two = 2;\n"));
    dmsRandomValue* rk = Uniform("k", 500, 1500, "N/m");
    dmsComMonteCarlo* mc = Command({rk}, 2);
    ASSERT_TRUE(mc->Verify()) << Last();
    VisualSettings::instance().write_complex_command = true;
    PathSettings::instance().complex_command_file = (tmp.path() / "steps").string();
    StepWatch watch;
    SetRunServices(&watch);
    ASSERT_TRUE(mc->Execute()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();
    SetRunServices(&services);
    EXPECT_FALSE(mc->stepFolder.has_value());
    EXPECT_FALSE(MonteCarloStepFolder().has_value());
    const std::string first = (tmp.path() / "steps" / "MC1").string();
    EXPECT_EQ(watch.folders, (std::vector<std::string>{first, first, first + " (2)", first + " (2)"}));
    ReferencePcg stream(0);
    char expected[2][64];
    for (int n = 0; n < 2; ++n)
        std::snprintf(expected[n], sizeof expected[n], "%d.k=%f.mpp", n + 1, 500 + stream.Unit() * 1000);
    ASSERT_EQ(watch.names.size(), 4u);
    EXPECT_EQ(watch.names[0], expected[0]);
    EXPECT_EQ(watch.names[1], expected[1]);
    EXPECT_EQ(watch.names[2], expected[0]);
}

}  // namespace
