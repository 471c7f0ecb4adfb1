// Identification on the free decay of a 1 kg slider held by a spring k and a damper c along x, released
// 0.01 m from rest: x(t) = A e^(−αt)(cos ω t + α/ω sin ω t) with α = c/2m and ω = √(k/m − α²). The
// reference is tabulated by the test from that closed form for k = 1000 N/m and c = 2 N s/m; the command
// starting from 800 N/m and 1 N s/m finds both again. Also the comparison of recorded series with a
// reference, the checks of the identification objects and of the command, and the run's refusals.
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/multirun/IdentificationElements.h"
#include "analysis/multirun/dmsComIdentification.h"
#include "base/CalcSettings.h"
#include "base/VisualSettings.h"
#include "model/core/ParameterVariation.h"
#include "model/values/ModelValues.h"
#include "project/ResultsHistory.h"
#include "shell/ShellRunServices.h"
#include "solver/nlsolver/NLSolverMessages.h"
#include "shell/vdManager_5s.h"
#include "tests/analysis/commands/ManagedRunFixture.h"
#include "tests/analysis/multirun/DampedSliderText.h"
#include "tests/support/TempDir.h"

namespace {

using identification::CompareSeries;
using identification::ComparisonPoints;
using identification::IntervalDirection;
using identification::SeriesComparison;

// ---- comparison of recorded series ----

TEST(IdentificationSeries, ComparisonPointsAreTheMidpointsOfEqualParts)
{
    EXPECT_EQ(ComparisonPoints(0, 1, 4), (std::vector<double>{0.125, 0.375, 0.625, 0.875}));
    EXPECT_EQ(ComparisonPoints(2, 0, 2), (std::vector<double>{1.5, 0.5}));
    EXPECT_EQ(IntervalDirection(0, 1), 1);
    EXPECT_EQ(IntervalDirection(1, 0), 2);
    EXPECT_EQ(IntervalDirection(1, 1 + 1e-17), 3);
}

struct SeriesCase {
    const char* label;
    std::vector<double> a, y;
    double lo, hi;
    std::uint64_t n;
    bool placed;
    double sum;  // with the reference r(t) = t²
    std::size_t first, last;
};

TEST(IdentificationSeries, PointsArePlacedOnOneStretchInTheIntervalsDirection)
{
    // y = a on every series; the squared differences to t² at the comparison points R: Σ (R² − R)².
    auto gap = [](std::vector<double> r) {
        double s = 0;
        for (double v : r)
            s += (v * v - v) * (v * v - v);
        return s;
    };
    const SeriesCase cases[] = {
        {"rising", {0, 0.5, 1}, {0, 0.5, 1}, 0, 1, 4, true, gap({0.125, 0.375, 0.625, 0.875}), 0, 2},
        {"falling interval", {1, 0.5, 0}, {1, 0.5, 0}, 1, 0, 2, true, gap({0.75, 0.25}), 0, 2},
        // The first rise places three points, the fall restarts, the second rise never returns to 0.125.
        {"turning back", {0, 0.7, 0.2, 1}, {0, 0.7, 0.2, 1}, 0, 1, 4, false, 0, 0, 0},
        // Every segment qualifies for an empty interval; all points at the same argument.
        {"empty interval", {0, 0.25, 0.5}, {0, 0.25, 0.5}, 0.3, 0.3, 3, true, 3 * gap({0.3}), 1, 2},
        {"series ends early", {0, 0.5, 0.8}, {0, 0.5, 0.8}, 0, 1, 4, false, 0, 0, 0},
        {"a single sample", {0.5}, {0.5}, 0, 1, 1, false, 0, 0, 0},
        // A first falling segment is passed over before anything is placed.
        {"late start", {0.4, 0, 1}, {0.4, 0, 1}, 0, 1, 2, true, gap({0.25, 0.75}), 1, 2},
    };
    const auto square = [](double t, double& out) {
        out = t * t;
        return true;
    };
    for (const SeriesCase& c : cases) {
        SeriesComparison out;
        ASSERT_EQ(CompareSeries(c.a, c.y, c.lo, c.hi, c.n, square, out), c.placed) << c.label;
        if (!c.placed)
            continue;
        EXPECT_NEAR(out.sumOfSquares, c.sum, 1e-15) << c.label;
        EXPECT_EQ(out.first, c.first) << c.label;
        EXPECT_EQ(out.last, c.last) << c.label;
    }
}

TEST(IdentificationSeries, OutputsAreInterpolatedLinearlyBetweenSamples)
{
    // y = 3a + 1 sampled at 0, 1, 2; against r = 0 the squares are (3R + 1)² at R = 0.5 and 1.5.
    SeriesComparison out;
    const auto zero = [](double, double& v) {
        v = 0;
        return true;
    };
    ASSERT_TRUE(CompareSeries({0, 1, 2}, {1, 4, 7}, 0, 2, 2, zero, out));
    EXPECT_NEAR(out.sumOfSquares, 2.5 * 2.5 + 5.5 * 5.5, 1e-12);
    // A repeated argument (a segment of no length) carries its point at its first output, never 0/0.
    ASSERT_TRUE(CompareSeries({0.5, 0.5, 1}, {0.2, 0.4, 1}, 0.5, 0.5, 1, zero, out));
    EXPECT_NEAR(out.sumOfSquares, 0.2 * 0.2, 1e-15);
    // A reference without a value ends the comparison.
    const auto none = [](double, double&) { return false; };
    EXPECT_FALSE(CompareSeries({0, 1, 2}, {1, 4, 7}, 0, 2, 2, none, out));
}

// ---- the model ----

constexpr double kK = 1000, kC = 2, kM = 1, kA = 0.01;

// The decay of a slider of spring k and damper c.
double Decay(double t, double k, double c)
{
    const double alpha = c / (2 * kM);
    const double omega = std::sqrt(k / kM - alpha * alpha);
    return kA * std::exp(-alpha * t) * (std::cos(omega * t) + alpha / omega * std::sin(omega * t));
}

double FreeDecay(double t) { return Decay(t, kK, kC); }

// The reference as a piecewise-linear function through the closed form at the comparison points of
// [0, 0.4] with 40 points: t = 0.005, 0.015, …, 0.395, with a deviation at each point when one is given.
std::string ReferenceTable(const std::vector<double>& deviation = {})
{
    std::string text = "function xref = pieceLine(list(";
    for (int j = 0; j < 40; ++j) {
        const double t = 0.005 + 0.01 * j;
        char pair[96];
        const double off = j < static_cast<int>(deviation.size()) ? deviation[j] : 0.0;
        std::snprintf(pair, sizeof pair, "%s(%.3f [s], %.17g [m])", j ? ", " : "", t, FreeDecay(t) + off);
        text += pair;
    }
    return text + "));\n";
}

const std::string kSlider =
    identificationtest::kDampedSlider +
    "command dyn = constRK4(0.4 [s], 0.001 [s]);\n"
    "scalar k0 = 800 [N/m];\nscalar klo = 500 [N/m];\nscalar khi = 2000 [N/m];\n"
    "scalar ks = 1000;\n"
    "scalar c0 = 1 [N s/m];\nscalar clo = 0.1 [N s/m];\nscalar chi = 10 [N s/m];\n"
    "scalar cs = 1;\n"
    "ident_variable ik = identificationVariable(k, k0, ks, lowerBound = klo, upperBound = khi);\n"
    "ident_variable ic = identificationVariable(cd, c0, cs, lowerBound = clo, upperBound = chi);\n"
    "scalar equiv = 0.001 [m];\nscalar tlo = 0 [s];\nscalar thi = 0.4 [s];\nscalar npts = 40;\n"
    "ident_func decay = identificationFunction(xref, x, time, equiv, tlo, thi, npts);\n"
    "scalar tol = 1e-7;\nscalar iters = 2000;\n";

const char* const kCommand =
    "command ident = identification(NelderMead:, list(ik, ic), list(decay), list(), tol, iters, dyn);\n";

// The program's run services, with a stop of the series asked for after a number of questions.
struct StoppingServices : ShellRunServices {
    StoppingServices() : ShellRunServices([](const dmsCommand&) { return 0; }) {}
    bool SeriesStopRequested(bool clear) override
    {
        return remaining-- <= 0 || ShellRunServices::SeriesStopRequested(clear);
    }
    int remaining = 1 << 30;
};

class Identification : public ManagedRunTest {
protected:
    void SetUp() override { SetUpManaged("decay.mlr", services); }
    void TearDown() override
    {
        VisualSettings::instance().write_cache = true;
        calcSettings().setOptimalValues = false;
        ManagedRunTest::TearDown();
    }

    dmsComIdentification* Load(const std::string& extra = kCommand)
    {
        EXPECT_EQ(Read(ReferenceTable(deviation) + kSlider + extra), 0) << Last();
        return dynamic_cast<dmsComIdentification*>(store->FindByName("ident"));
    }
    double ValueOf(const char* name)
    {
        auto* scalar = dynamic_cast<dmsScalar*>(store->FindByName(name));
        return scalar ? scalar->CurrentScalarValue() : std::nan("");
    }
    static bool LoggedCode(int group, int code)
    {
        for (const auto& entry : MessageLog::instance().entries())
            if (entry.group == group && entry.code == code)
                return true;
        return false;
    }

    StoppingServices services;
    std::vector<double> deviation;  // added to the reference at its points
};

TEST_F(Identification, RecoversSpringAndDamperFromTheFreeDecay)
{
    calcSettings().setOptimalValues = true;
    dmsComIdentification* command = Load();
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->Verify()) << Last();
    ASSERT_TRUE(command->Execute()) << Last();
    ASSERT_EQ(command->parameterRecords.size(), 2u);
    EXPECT_NEAR(ValueOf("k") / kK, 1, 1e-3);
    EXPECT_NEAR(ValueOf("cd") / kC, 1, 1e-3);
    EXPECT_TRUE(command->ResultApplied());
    EXPECT_TRUE(LoggedCode(37, 162)) << Last();
    // Every evaluation compared the decay at the 40 points: its record spans the frames around them.
    ASSERT_EQ(command->functionRecords.size(), 1u);
    ASSERT_FALSE(command->functionRecords[0].argument.empty());
    const std::vector<double>& compared = command->functionRecords[0].argument.back();
    ASSERT_FALSE(compared.empty());
    EXPECT_LE(compared.front(), 0.005 + 1e-9);
    EXPECT_GE(compared.back(), 0.395 - 1e-9);
}

// Noise that no change of k and c can follow: a fixed irregular pattern at the 40 points with its parts along
// the decay's derivatives by k and by c taken out (the normal equations of the fit hold at the true values
// then). The least-squares fit of the noisy reference is still k = 1000 N/m, c = 2 N s/m, and the criterion
// there is the root mean square of the noise over the equivalence coefficient 0.001 m.
TEST_F(Identification, NoiseTheDecayCannotFollowLeavesTheFitAndIsWhatTheCriterionKeeps)
{
    std::vector<double> byK(40), byC(40);
    deviation.assign(40, 0.0);
    for (int j = 0; j < 40; ++j) {
        const double t = 0.005 + 0.01 * j;
        byK[j] = (Decay(t, kK + 0.01, kC) - Decay(t, kK - 0.01, kC)) / 0.02;
        byC[j] = (Decay(t, kK, kC + 1e-5) - Decay(t, kK, kC - 1e-5)) / 2e-5;
        deviation[j] = 2e-4 * std::sin(2.3 * j + 0.7) * std::cos(0.37 * j * j);
    }
    auto dot = [](const std::vector<double>& a, const std::vector<double>& b) {
        double sum = 0;
        for (std::size_t j = 0; j < a.size(); ++j)
            sum += a[j] * b[j];
        return sum;
    };
    const double kk = dot(byK, byK), kc = dot(byK, byC), cc = dot(byC, byC), det = kk * cc - kc * kc;
    const double pk = dot(byK, deviation), pc = dot(byC, deviation);
    const double ak = (cc * pk - kc * pc) / det, ac = (kk * pc - kc * pk) / det;
    for (int j = 0; j < 40; ++j)
        deviation[j] -= ak * byK[j] + ac * byC[j];
    const double rms = std::sqrt(dot(deviation, deviation) / 40);
    ASSERT_GT(rms, 5e-5);

    calcSettings().setOptimalValues = true;
    dmsComIdentification* command = Load();
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->Verify()) << Last();
    ASSERT_TRUE(command->Execute()) << Last();
    EXPECT_TRUE(command->ResultApplied());
    ASSERT_EQ(command->parameterRecords.size(), 2u);
    ASSERT_FALSE(command->parameterRecords[0].history.empty());
    EXPECT_NEAR(command->parameterRecords[0].history.back() / kK, 1, 1e-4);
    EXPECT_NEAR(command->parameterRecords[1].history.back() / kC, 1, 1e-4);
    EXPECT_NEAR(ValueOf("k") / kK, 1, 1e-4);
    EXPECT_NEAR(ValueOf("cd") / kC, 1, 1e-4);
    ASSERT_FALSE(command->objectiveHistory.empty());
    EXPECT_NEAR(command->objectiveHistory.back(), rms / 0.001, 1e-4 * rms / 0.001);
}

TEST_F(Identification, WithoutKeepingTheOptimumTheStartValuesReturn)
{
    dmsComIdentification* command = Load();
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->Verify()) << Last();
    ASSERT_TRUE(command->Execute()) << Last();
    EXPECT_EQ(ValueOf("k"), 1000);
    EXPECT_EQ(ValueOf("cd"), 2);
    EXPECT_FALSE(command->ResultApplied());
    EXPECT_TRUE(command->HasCurrentResult());
    // The result file: one row per recorded iteration under the parameters' and the criteria's columns.
    const std::string table = toUtf8(mekvora::test::readFile(dir.path() / "ident.tbl"));
    EXPECT_EQ(table.rfind("// Команда идентификации\r\n", 0), 0u) << table;
    EXPECT_NE(table.find("\r\n6\r\n"), std::string::npos) << table;
    EXPECT_NE(
        table.find("// НомерИтерации k cd ЦелеваяФункция КритерийОптимальности КритерийВыполненияОграничений \r\n"),
        std::string::npos)
        << table;
    EXPECT_NE(table.find("\r\n" + std::to_string(command->objectiveHistory.size()) + "\t"), std::string::npos);
    // The last recorded iteration is the optimum; applying it moves the model there once.
    ASSERT_TRUE(command->ApplyResult());
    EXPECT_NEAR(ValueOf("k") / kK, 1, 1e-3);
    EXPECT_NEAR(ValueOf("cd") / kC, 1, 1e-3);
}

// Two reference functions whose output sensors are written in place (both unnamed): the decay x(t) of the slider
// from its rest point and its distance from the anchor 0.5 m + x(t). Each is compared with its own sensor, so both
// fit at k = 1000 N/m, where the criterion vanishes; had the second been compared with the first's series, its
// term would stay at 0.5 m over the equivalence coefficient.
TEST_F(Identification, OutputSensorsWrittenInPlaceAreEachComparedWithTheirOwnSeries)
{
    std::string far = "function xfar = pieceLine(list(";
    for (int j = 0; j < 40; ++j) {
        const double t = 0.005 + 0.01 * j;
        char pair[96];
        std::snprintf(pair, sizeof pair, "%s(%.3f [s], %.17g [m])", j ? ", " : "", t, 0.5 + FreeDecay(t));
        far += pair;
    }
    far += "));\n";
    calcSettings().setOptimalValues = true;
    dmsComIdentification* command =
        Load(far + "ident_func near = identificationFunction(xref, bodyDisplacement(base, rest, ex, slider, centre), "
                   "time, equiv, tlo, thi, npts);\n"
                   "ident_func away = identificationFunction(xfar, bodyDisplacement(base, anchor, ex, slider, centre), "
                   "time, equiv, tlo, thi, npts);\n"
                   "command ident = identification(NelderMead:, list(ik), list(near, away), list(), tol, iters, "
                   "dyn);\n");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->Verify()) << Last();
    ASSERT_TRUE(command->Execute()) << Last();
    EXPECT_NEAR(ValueOf("k") / kK, 1, 1e-4);
    ASSERT_FALSE(command->objectiveHistory.empty());
    EXPECT_LT(command->objectiveHistory.back(), 1e-2);
}

// The trial runs of a search leave the results history alone: after it the history holds one run of the study
// command, the run at the optimum (a run of 0.4 s in steps of 1 ms), where it held the frames of every evaluation.
// So do the identification, an optimisation of the stiffness towards 1.5 kN/m with the dynamics as its study, and
// a Hooke-Jeeves search of the same.
TEST_F(Identification, TheHistoryKeepsTheRunOfTheOptimumOnly)
{
    ASSERT_NE(Load(std::string(kCommand) +
                   "scalar kref = 1 [kN/m];\nsensor q = (k / kref - 1.5) * (k / kref - 1.5);\n"
                   "variable dk = designVariable(k, k0, ks, lowerBound = klo, upperBound = khi);\n"
                   "flag lo_ = minimum:;\nscalar w1 = 1;\nscalar rel = 1e-6;\nscalar hjtol = 1e-3;\n"
                   "command opt = optimizeComplex(NelderMead:, list(dk), list(q), list(w1), list(lo_), rel, iters, "
                   "dyn);\n"
                   "command hj = optimizeHookeJeeves(list(dk), q, lo_, hjtol, iters, dyn);\n"),
              nullptr);
    auto* dyn = dynamic_cast<dmsCommand*>(store->FindByName("dyn"));
    ASSERT_NE(dyn, nullptr);
    ASSERT_TRUE(ApplyVariedValues({}, {}, false));
    ASSERT_TRUE(dyn->Execute()) << Last();
    ASSERT_NE(manager->History(), nullptr);
    const std::uint64_t oneRun = manager->History()->FrameCount();
    ASSERT_GT(oneRun, 0u);

    for (const char* name : {"ident", "opt", "hj"}) {
        ASSERT_TRUE(manager->History()->ClearResults());
        auto* search = dynamic_cast<dmsCommand*>(store->FindByName(name));
        ASSERT_NE(search, nullptr) << name;
        ASSERT_TRUE(search->Verify()) << name << " " << Last();
        ASSERT_TRUE(search->Execute()) << name << " " << Last();
        EXPECT_EQ(manager->History()->FrameCount(), oneRun) << name;
    }
    auto* ident = dynamic_cast<dmsComIdentification*>(store->FindByName("ident"));
    EXPECT_GT(ident->objectiveHistory.size(), 2u);
    // The comparisons kept are those of the recorded iterations (and of the evaluations after the last one), not
    // those of every trial evaluation (118 evaluations for 61 recorded iterations here).
    ASSERT_EQ(ident->functionRecords.size(), 1u);
    EXPECT_GE(ident->functionRecords[0].argument.size(), ident->objectiveHistory.size());
    EXPECT_LE(ident->functionRecords[0].argument.size(), ident->objectiveHistory.size() + 3);
    EXPECT_EQ(ident->functionRecords[0].output.size(), ident->functionRecords[0].argument.size());
    EXPECT_EQ(ident->functionRecords[0].reference.size(), ident->functionRecords[0].argument.size());
    // The series compared at the last evaluation are those of its own run, from its first frame.
    ASSERT_FALSE(ident->functionRecords[0].argument.empty());
    EXPECT_LE(ident->functionRecords[0].argument.back().front(), 0.005 + 1e-9);
}

// The criterion at k = 1000 N/m: the value term |q − x(0.4 s)| / w, times the prior's factor
// exp((k − μ)² / 2σ²) = e² for μ = 900 N/m and σ = 50 N/m.
TEST_F(Identification, CriterionAddsValueTermsAndWeighsByThePrior)
{
    dmsComIdentification* command =
        Load("scalar q = 0.001 [m];\nscalar w = 0.002 [m];\n"
             "ident_val fin = identificationValue(q, x, w);\n"
             "scalar mu = 900 [N/m];\nscalar sigma = 50 [N/m];\n"
             "ident_variable ip = identificationVariable(k, k0, ks, lowerBound = klo, upperBound = khi, "
             "expectedValue = mu, standardDeviation = sigma);\n"
             "command ident = identification(NelderMead:, list(ip), list(), list(fin), tol, iters, dyn);\n");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->Verify()) << Last();
    command->CollectInputs();
    const auto objective = command->MakeObjectiveData();
    const auto [value, equalities, inequalities] = objective(Eigen::VectorXd::Constant(1, 1000.0));
    const double expected = std::fabs(0.001 - FreeDecay(0.4)) / 0.002 * std::exp(2.0);
    EXPECT_NEAR(value / expected, 1, 1e-6);
    EXPECT_TRUE(equalities.empty());
    EXPECT_TRUE(inequalities.empty());
    ASSERT_EQ(command->valueRecords.size(), 1u);
    ASSERT_EQ(command->valueRecords[0].computed.size(), 1u);
    EXPECT_NEAR(command->valueRecords[0].computed[0], FreeDecay(0.4), 1e-9);
    EXPECT_EQ(command->valueRecords[0].reference[0], 0.001);
}

// A stop of the series ends the search with (37,169); the scalars get their values back.
TEST_F(Identification, AStopEndsTheSearchAndRestoresTheScalars)
{
    calcSettings().setOptimalValues = true;
    dmsComIdentification* command = Load();
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->Verify()) << Last();
    services.remaining = 5;
    EXPECT_FALSE(command->Execute());
    EXPECT_TRUE(LoggedCode(37, 169)) << Last();
    EXPECT_EQ(ValueOf("k"), 1000);
    EXPECT_EQ(ValueOf("cd"), 2);
    EXPECT_FALSE(command->HasCurrentResult());
}

// A reference interval that the run never reaches cannot be compared: (37,171), and no result.
TEST_F(Identification, AnIntervalBeyondTheRunCannotBeCompared)
{
    dmsComIdentification* command =
        Load("scalar tfar = 1 [s];\n"
             "ident_func late = identificationFunction(xref, x, time, equiv, tlo, tfar, npts);\n"
             "command ident = identification(NelderMead:, list(ik, ic), list(late), list(), tol, iters, dyn);\n");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->Verify()) << Last();
    EXPECT_FALSE(command->Execute());
    EXPECT_TRUE(LoggedCode(37, 171)) << Last();
    EXPECT_EQ(ValueOf("k"), 1000);
    EXPECT_EQ(command->resultText, std::string(Mekvora::NLSolver::NLSolverMessageText[9]));
}

TEST_F(Identification, WithoutRecordingThereIsNoRun)
{
    dmsComIdentification* command = Load();
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->Verify()) << Last();
    VisualSettings::instance().write_cache = false;
    EXPECT_FALSE(command->Execute());
    EXPECT_TRUE(LoggedCode(2, 138)) << Last();
    EXPECT_TRUE(command->objectiveHistory.empty());
}

TEST_F(Identification, ApplyingWithoutARecordedPointLeavesTheModel)
{
    dmsComIdentification* command = Load();
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->Verify()) << Last();
    EXPECT_FALSE(command->ApplyResult());
    EXPECT_FALSE(command->ResultApplied());
    EXPECT_EQ(ValueOf("k"), 1000);
    EXPECT_EQ(ValueOf("cd"), 2);
}

struct CheckCase {
    const char* label;
    std::string extra;  // declarations and the command "ident"
    int group, code;    // 0 when the check passes
};

TEST_F(Identification, CommandChecks)
{
    const std::string head = "command ident = identification(NelderMead:, ";
    const CheckCase cases[] = {
        {"no parameter", head + "list(), list(decay), list(), tol, iters, dyn);\n", 37, 160},
        {"no reference", head + "list(ik), list(), list(), tol, iters, dyn);\n", 37, 161},
        {"dimensioned tolerance",
         "scalar tolm = 1 [m];\n" + head + "list(ik), list(decay), list(), tolm, iters, dyn);\n", 37, 109},
        // A number typed in place of the tolerance depends on nothing; a scalar computed from another does.
        {"typed tolerance", head + "list(ik), list(decay), list(), 0.01, iters, dyn);\n", 0, 0},
        {"dependent tolerance",
         "scalar tol2 = tol * 2;\n" + head + "list(ik), list(decay), list(), tol2, iters, dyn);\n", 37, 40},
        {"iterations below one",
         "scalar few = 0.9999999995;\n" + head + "list(ik), list(decay), list(), tol, few, dyn);\n", 37, 38},
        {"fractional iterations", "scalar half = 10.5;\n" + head + "list(ik), list(decay), list(), tol, half, dyn);\n",
         37, 110},
        {"fractional evaluation limit",
         "scalar half = 10.5;\n" + head + "list(ik), list(decay), list(), tol, iters, dyn, maxNumCalcs = half);\n", 37,
         110},
        {"nested analysis",
         "command inner = identification(NelderMead:, list(ik), list(decay), list(), tol, iters, dyn);\n" + head +
             "list(ik), list(decay), list(), tol, iters, inner);\n",
         37, 21},
        // A prior of no spread is refused before it could weigh any point infinitely.
        {"prior without spread",
         "scalar zero = 0 [N/m];\n"
         "ident_variable ip = identificationVariable(k, k0, ks, expectedValue = k0, standardDeviation = zero);\n" +
             head + "list(ip), list(decay), list(), tol, iters, dyn);\n",
         26, 31},
        {"prior with spread",
         "scalar spread = 50 [N/m];\n"
         "ident_variable ip = identificationVariable(k, k0, ks, expectedValue = k0, standardDeviation = spread);\n" +
             head + "list(ip), list(decay), list(), tol, iters, dyn);\n",
         0, 0},
    };
    for (const CheckCase& c : cases) {
        TearDown();
        SetUp();
        truncateMessages(0);
        Read(ReferenceTable() + kSlider + c.extra);
        auto* command = dynamic_cast<dmsComIdentification*>(store->FindByName("ident"));
        const bool passed = command && command->Verify();
        if (c.code == 0) {
            EXPECT_TRUE(passed) << c.label << ": " << Last();
        } else {
            EXPECT_FALSE(passed) << c.label;
            EXPECT_TRUE(LoggedCode(c.group, c.code)) << c.label << ": " << Last();
        }
    }
}

// A reference value whose value and weight both follow the identified scalar moves with every trial:
// the command refuses it without a message of its own; one that only partly follows it is accepted.
TEST_F(Identification, ReferencesThatFollowTheIdentifiedScalarAreRefused)
{
    const std::string common = "scalar qk = k * 1e-6 [m2/N];\nscalar wk = k * 2e-6 [m2/N];\nscalar w = 0.002 [m];\n";
    const struct {
        const char* label;
        const char* value;
        bool passes;
    } cases[] = {
        {"value and weight follow k", "ident_val fin = identificationValue(qk, x, wk);\n", false},
        {"only the value follows k", "ident_val fin = identificationValue(qk, x, w);\n", true},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        Read(ReferenceTable() + kSlider + common + c.value +
             "command ident = identification(NelderMead:, list(ik), list(), list(fin), tol, iters, dyn);\n");
        auto* command = dynamic_cast<dmsComIdentification*>(store->FindByName("ident"));
        auto* fin = dynamic_cast<dmsIdentificationValue*>(store->FindByName("fin"));
        ASSERT_NE(fin, nullptr) << c.label << ": " << Last();
        EXPECT_EQ(fin->DependsOn(store->FindByName("k")), !c.passes) << c.label;
        EXPECT_EQ(command && command->Verify(), c.passes) << c.label << ": " << Last();
    }
}

struct ElementCase {
    const char* label;
    std::string text;  // declares "e"
    int group, code;   // 0 when the check passes
};

TEST_F(Identification, ElementChecks)
{
    const ElementCase cases[] = {
        {"mean without deviation", "ident_variable e = identificationVariable(k, k0, ks, expectedValue = k0);\n", 37,
         153},
        {"deviation of zero passes",
         "scalar zero = 0 [N/m];\n"
         "ident_variable e = identificationVariable(k, k0, ks, expectedValue = k0, standardDeviation = zero);\n",
         0, 0},
        {"negative deviation",
         "scalar neg = -1 [N/m];\n"
         "ident_variable e = identificationVariable(k, k0, ks, expectedValue = k0, standardDeviation = neg);\n",
         26, 31},
        {"start outside the bounds", "ident_variable e = identificationVariable(k, khi, ks, upperBound = k0);\n", 37,
         123},
        {"start of another unit", "ident_variable e = identificationVariable(k, c0, ks);\n", 37, 117},
        // Start, scale and bounds may be numbers written in place.
        {"typed start, scale and bounds",
         "ident_variable e = identificationVariable(k, 800 [N/m], 1000, lowerBound = 0.5 [kN/m], "
         "upperBound = 2000 [N/m]);\n",
         0, 0},
        {"count just above two",
         "scalar two = 2.000000005;\n"
         "ident_func e = identificationFunction(xref, x, time, equiv, tlo, thi, two);\n",
         0, 0},
        {"fractional count",
         "scalar frac = 2.5;\n"
         "ident_func e = identificationFunction(xref, x, time, equiv, tlo, thi, frac);\n",
         37, 152},
        {"count of one",
         "scalar one = 1;\nident_func e = identificationFunction(xref, x, time, equiv, tlo, thi, one);\n", 37, 151},
        {"coefficient of the wrong unit",
         "ident_func e = identificationFunction(xref, x, time, tol, tlo, thi, npts);\n", 37, 146},
        {"reference of another unit", "ident_func e = identificationFunction(xref, x, time, equiv, k0, thi, npts);\n",
         37, 147},
        {"value of zero weight",
         "scalar none = 0 [m];\nscalar xend = 0 [m];\n"
         "ident_val e = identificationValue(xend, x, none);\n",
         37, 150},
        {"value of another unit", "ident_val e = identificationValue(k0, x, equiv);\n", 37, 145},
    };
    for (const ElementCase& c : cases) {
        TearDown();
        SetUp();
        truncateMessages(0);
        Read(ReferenceTable() + kSlider + c.text);
        dmsPassport* element = store->FindByName("e");
        const bool passed = element && element->Verify();
        if (c.code == 0) {
            EXPECT_TRUE(passed) << c.label << ": " << Last();
        } else {
            EXPECT_FALSE(passed) << c.label;
            EXPECT_TRUE(LoggedCode(c.group, c.code)) << c.label << ": " << Last();
        }
    }
    // The identified parameter itself must be a scalar of the model, not a number.
    TearDown();
    SetUp();
    Read(ReferenceTable() + kSlider + "ident_variable e = identificationVariable(800 [N/m], k0, ks);\n");
    if (dmsPassport* typed = store->FindByName("e")) {
        EXPECT_FALSE(typed->Verify());
    }
    // A count just above two keeps two.
    TearDown();
    SetUp();
    Read(ReferenceTable() + kSlider +
         "scalar two = 2.000000005;\nident_func e = identificationFunction(xref, x, time, equiv, tlo, thi, two);\n");
    auto* function = dynamic_cast<dmsIdentificationFunction*>(store->FindByName("e"));
    ASSERT_NE(function, nullptr);
    ASSERT_TRUE(function->Verify());
    EXPECT_EQ(function->points, 2u);
}

// Reference data the model itself made at the start's values is matched exactly: the criterion there is 0, its
// least value, and the gradient methods take the start at once (one evaluation, one recorded iteration) instead of
// wandering to the iteration limit or failing after a hundred refused damped steps. The final displacement at
// k = 1000 N/m is read from a first evaluation and given back as the reference value.
TEST_F(Identification, AnExactFitAtTheStartIsTakenAtOnce)
{
    for (const char* method : {"ConjugateGradient:", "LevenbergMarquardt:"}) {
        TearDown();
        SetUp();
        calcSettings().setOptimalValues = true;
        dmsComIdentification* command = Load(std::string("scalar q = 0 [m];\nscalar w = 0.001 [m];\n"
                                                         "ident_val fin = identificationValue(q, x, w);\n"
                                                         "scalar kstart = 1000 [N/m];\n"
                                                         "ident_variable ip = identificationVariable(k, kstart, ks, "
                                                         "lowerBound = klo, upperBound = khi);\n"
                                                         "command ident = identification(") +
                                             method + ", list(ip), list(), list(fin), tol, iters, dyn);\n");
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->Verify()) << Last();
        command->CollectInputs();
        command->MakeObjectiveData()(Eigen::VectorXd::Constant(1, 1000.0));
        ASSERT_EQ(command->valueRecords.size(), 1u);
        ASSERT_EQ(command->valueRecords[0].computed.size(), 1u);
        ASSERT_TRUE(ApplyVariedValues({store->FindByName("q")}, {command->valueRecords[0].computed[0]}, false));
        ASSERT_TRUE(command->Verify()) << Last();

        EXPECT_TRUE(command->Execute()) << method << " " << command->resultText;
        EXPECT_EQ(command->resultText, std::string(Mekvora::NLSolver::NLSolverMessageText[0])) << method;
        EXPECT_EQ(ValueOf("k"), 1000) << method;
        EXPECT_TRUE(command->ResultApplied()) << method;
        EXPECT_EQ(command->objectiveHistory, std::vector<double>{0.0}) << method;
        ASSERT_EQ(command->parameterRecords.size(), 1u);
        EXPECT_EQ(command->parameterRecords[0].history, std::vector<double>{1000.0}) << method;
        EXPECT_EQ(command->valueRecords[0].computed.size(), 1u) << method;
    }
}

// k alone from the free decay over its first half period (0.1 s, the 10 comparison points at the reference's
// nodes 0.005 s, 0.015 s, ..., 0.095 s), from 0.5 k and from 2 k: over this window the criterion has one minimum
// between 300 N/m and 2790 N/m (over the whole 0.4 s it has a second one near 2640 N/m, where a search from 2 k
// rightly stops). The searches that stop on the spread of their points come back to k = 1000 N/m within the
// tolerance 1e-7 of the scaled parameter (scale 1000 N/m), and so do those that stop on the slope: the
// minimum is nearly a corner (the criterion is a root mean square, 1.2e-8 there), and the forward-difference
// slope, which never fell within the tolerance there, gives way to the central one where they stand.
TEST_F(Identification, SpringFromTheFirstHalfPeriodFromHalfAndTwiceItsValue)
{
    for (const char* method : {"NelderMead:", "CMAES:", "ConjugateGradient:", "LevenbergMarquardt:"}) {
        for (const char* start : {"500 [N/m]", "2000 [N/m]"}) {
            TearDown();
            SetUp();
            calcSettings().setOptimalValues = true;
            dmsComIdentification* command =
                Load(std::string("scalar kstart = ") + start +
                     ";\nscalar khigh = 3000 [N/m];\nscalar klow = 100 [N/m];\n"
                     "scalar tshort = 0.1 [s];\nscalar n10 = 10;\n"
                     "ident_func early = identificationFunction(xref, x, time, equiv, tlo, tshort, n10);\n"
                     "ident_variable ip = identificationVariable(k, kstart, ks, lowerBound = klow, upperBound = "
                     "khigh);\n"
                     "command ident = identification(" +
                     method + ", list(ip), list(early), list(), tol, iters, dyn);\n");
            ASSERT_NE(command, nullptr);
            ASSERT_TRUE(command->Verify()) << Last();
            EXPECT_TRUE(command->Execute()) << method << " " << start << " " << command->resultText;
            EXPECT_TRUE(command->ResultApplied()) << method << " " << start;
            EXPECT_NEAR(ValueOf("k"), kK, 1e-7 * 1000) << method << " " << start;
        }
    }
}

// The slider's position at 0.05 s, made by the model itself at k = 1000 N/m, is matched exactly there and
// nowhere else in [100, 3000] N/m: over that range ω t = 0.05 √k stays within (0.5, 2.8), where
// x = A e^(−αt)(cos ω t + α/ω sin ω t) falls as k grows. The criterion |q − x| / w has a corner at the match,
// where the forward-difference slope is that of one side and never within the tolerance: conjugate gradients
// stood at 1000 N/m to the iteration limit and Levenberg-Marquardt refused a hundred damped steps there, and
// both reported failure, so the match found was not applied. From half and from twice the stiffness both
// succeed at k = 1000 N/m to the tolerance (1e-7 of the scale 1000 N/m).
TEST_F(Identification, AnExactFitAwayFromTheStartIsReachedBySlopeMethods)
{
    for (const char* method : {"ConjugateGradient:", "LevenbergMarquardt:"}) {
        for (const char* start : {"500 [N/m]", "2000 [N/m]"}) {
            TearDown();
            SetUp();
            calcSettings().setOptimalValues = true;
            dmsComIdentification* command =
                Load(std::string("command early = constRK4(0.05 [s], 0.001 [s]);\n"
                                 "scalar q = 0 [m];\nscalar w = 0.001 [m];\n"
                                 "ident_val fin = identificationValue(q, x, w);\n"
                                 "scalar kstart = ") +
                     start +
                     ";\nscalar kwide = 100 [N/m];\nscalar kwider = 3000 [N/m];\n"
                     "ident_variable ip = identificationVariable(k, kstart, ks, lowerBound = kwide, "
                     "upperBound = kwider);\n"
                     "command ident = identification(" +
                     method + ", list(ip), list(), list(fin), tol, iters, early);\n");
            ASSERT_NE(command, nullptr);
            ASSERT_TRUE(command->Verify()) << Last();
            command->CollectInputs();
            command->MakeObjectiveData()(Eigen::VectorXd::Constant(1, kK));
            ASSERT_EQ(command->valueRecords.size(), 1u);
            ASSERT_EQ(command->valueRecords[0].computed.size(), 1u);
            ASSERT_TRUE(ApplyVariedValues({store->FindByName("q")}, {command->valueRecords[0].computed[0]}, false));
            ASSERT_TRUE(command->Verify()) << Last();

            EXPECT_TRUE(command->Execute()) << method << " " << start << " " << command->resultText;
            EXPECT_EQ(command->resultText, std::string(Mekvora::NLSolver::NLSolverMessageText[0])) << method;
            EXPECT_TRUE(command->ResultApplied()) << method << " " << start;
            EXPECT_NEAR(ValueOf("k"), kK, 1e-7 * 1000) << method << " " << start;
        }
    }
}

// The spring and the damper together from k = 800 N/m and c = 1 N s/m, by the simplex, the covariance
// adaptation and conjugate gradients: each comes back to k = 1000 N/m and c = 2 N s/m within 1e-3, its
// criterion there is no worse than that of the true values (3.2e-7: the model's own difference from the closed
// form at the frames), and the last row of the result file holds the point and the criterion the command
// recorded, the stiffness in N/m and the damping in N s/m as the scalars are entered, the criterion unconverted.
// (Levenberg-Marquardt stops on the slope's norm, 1e-7 here; the criterion is a root mean square, a cone about
// its minimum, and the method creeps down it to k = 999.99992 N/m, c = 1.999989 N s/m, a criterion of 6.6e-6,
// and its iteration limit.)
TEST_F(Identification, EveryMethodRecoversSpringAndDamperAndWritesWhatItFound)
{
    for (const char* method : {"NelderMead:", "CMAES:", "ConjugateGradient:"}) {
        TearDown();
        SetUp();
        dmsComIdentification* command = Load(std::string("command ident = identification(") + method +
                                             ", list(ik, ic), list(decay), list(), tol, iters, dyn);\n");
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->Verify()) << Last();
        EXPECT_TRUE(command->Execute()) << method << " " << command->resultText;
        ASSERT_EQ(command->parameterRecords.size(), 2u);
        ASSERT_FALSE(command->parameterRecords[0].history.empty()) << method;
        const double k = command->parameterRecords[0].history.back();
        const double c = command->parameterRecords[1].history.back();
        EXPECT_NEAR(k / kK, 1, 1e-3) << method;
        EXPECT_NEAR(c / kC, 1, 1e-3) << method;
        ASSERT_FALSE(command->objectiveHistory.empty());
        const double criterion = command->objectiveHistory.back();
        EXPECT_EQ(ValueOf("k"), 1000);
        EXPECT_EQ(ValueOf("cd"), 2);

        const std::string table = toUtf8(mekvora::test::readFile(dir.path() / "ident.tbl"));
        EXPECT_NE(table.find("\r\n6\r\nНомерИтерации []\r\nk [N/m]\r\ncd [N s/m]\r\nЦелеваяФункция []\r\n"),
                  std::string::npos)
            << table;
        const auto lastLine = table.rfind("\r\n", table.size() - 3);
        ASSERT_NE(lastLine, std::string::npos);
        double row = 0, kWritten = 0, cWritten = 0, jWritten = 0;
        ASSERT_EQ(
            std::sscanf(table.c_str() + lastLine + 2, "%lf\t%lf\t%lf\t%lf", &row, &kWritten, &cWritten, &jWritten), 4)
            << table.substr(lastLine);
        EXPECT_EQ(row, static_cast<double>(command->objectiveHistory.size())) << method;
        EXPECT_NEAR(kWritten, k, 1e-6) << method;
        EXPECT_NEAR(cWritten, c, 1e-6) << method;
        EXPECT_NEAR(jWritten, criterion, 1e-6) << method;

        // The criterion of the true values, evaluated as the command evaluates it.
        Eigen::VectorXd truth(2);
        truth << kK, kC;
        const double atTruth = std::get<0>(command->MakeObjectiveData()(truth));
        EXPECT_LT(atTruth, 1e-3) << method;
        // The covariance adaptation reports the mean value of its last population, a little above its best.
        EXPECT_LE(criterion, atTruth * (std::string(method) == "CMAES:" ? 1.05 : 1.0) + 1e-9) << method;
    }
}

// The velocity of the free decay where it passes x on its first half swing: the time of the pass by bisection of
// the closed form (x falls monotonically from A until the half period π / ω_d), then the closed form's velocity
// v(t) = -A (ω0² / ω_d) e^(-αt) sin ω_d t there.
double PassVelocity(double x, double k, double c)
{
    const double alpha = c / (2 * kM), w0 = std::sqrt(k / kM), wd = std::sqrt(w0 * w0 - alpha * alpha);
    double lo = 0, hi = std::numbers::pi / wd;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (Decay(mid, k, c) > x ? lo : hi) = mid;
    }
    return -kA * w0 * w0 / wd * std::exp(-alpha * lo) * std::sin(wd * lo);
}

// The stiffness and the damping from the slider's phase portrait: its velocity as a function of its position
// over the first half swing down from x = 0.01 m. The reference is that curve of k = 1000 N/m and c = 2 N s/m at
// the comparison points of a falling interval, from 9 mm down to -9 mm, which the argument (the position, not
// the time) runs through on the way down. From 800 N/m and 1 N s/m the simplex comes back to both, and every
// comparison ran down the argument in the interval's direction over the stretch from the first point to the last.
TEST_F(Identification, SpringAndDamperFromThePhasePortraitOverAFallingInterval)
{
    constexpr int kPoints = 12;
    const double lo = 0.009, hi = -0.009;
    std::string table = "function vref = pieceLine(list(";
    for (int j = 0; j < kPoints; ++j) {
        const double x = lo + (hi - lo) * (2 * j + 1) / (2.0 * kPoints);
        char pair[96];
        std::snprintf(pair, sizeof pair, "%s(%.17g [m], %.17g [m/s])", j ? ", " : "", x, PassVelocity(x, kK, kC));
        table += pair;
    }
    table += "));\n";
    calcSettings().setOptimalValues = true;
    dmsComIdentification* command =
        Load(table + "sensor xv = transVelocity(base, ex, slider, centre);\n"
                     "scalar vequiv = 0.01 [m/s];\nscalar xlo = 9 [mm];\nscalar xhi = -9 [mm];\nscalar nx = 12;\n"
                     "ident_func portrait = identificationFunction(vref, xv, x, vequiv, xlo, xhi, nx);\n"
                     "command ident = identification(NelderMead:, list(ik, ic), list(portrait), list(), tol, iters, "
                     "dyn);\n");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->Verify()) << Last();
    EXPECT_TRUE(command->Execute()) << command->resultText;
    EXPECT_TRUE(command->ResultApplied());
    EXPECT_NEAR(ValueOf("k") / kK, 1, 1e-3);
    EXPECT_NEAR(ValueOf("cd") / kC, 1, 2e-2);
    ASSERT_EQ(command->functionRecords.size(), 1u);
    ASSERT_FALSE(command->functionRecords[0].argument.empty());
    const std::vector<double>& compared = command->functionRecords[0].argument.back();
    ASSERT_GE(compared.size(), 2u);
    for (std::size_t i = 1; i < compared.size(); ++i)
        EXPECT_LT(compared[i], compared[i - 1]) << i;
    EXPECT_GE(compared.front(), lo + (hi - lo) / (2 * kPoints) - 1e-12);
    EXPECT_LE(compared.back(), hi - (hi - lo) / (2 * kPoints) + 1e-12);
}

}  // namespace
