// Identification of a slider's spring from its free decay when the bounds of the identified stiffness leave out
// the value the decay was made with. The decay of the 1 kg slider released 0.01 m from rest,
// x(t) = A e^(−αt)(cos ω t + α/ω sin ω t), α = c/2m, ω = √(k/m − α²), is tabulated for k = 1000 N/m and
// c = 2 N s/m; over its first half period the criterion has its only minimum at k = 1000 N/m and grows on either
// side of it up to 300 N/m and 2790 N/m. With the bounds on one side of it the best stiffness within them is the
// bound nearer to 1000 N/m.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/multirun/dmsComIdentification.h"
#include "base/CalcSettings.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "shell/ShellRunServices.h"
#include "solver/nlsolver/NLSolverMessages.h"
#include "shell/vdManager_5s.h"
#include "tests/analysis/commands/ManagedRunFixture.h"
#include "tests/analysis/multirun/DampedSliderText.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kK = 1000, kC = 2, kM = 1, kA = 0.01;

double FreeDecay(double t)
{
    const double alpha = kC / (2 * kM);
    const double omega = std::sqrt(kK / kM - alpha * alpha);
    return kA * std::exp(-alpha * t) * (std::cos(omega * t) + alpha / omega * std::sin(omega * t));
}

// The reference through the closed form at the 10 comparison points of [0, 0.1] s: 0.005 s, 0.015 s, …, 0.095 s.
std::string ReferenceTable()
{
    std::string text = "function xref = pieceLine(list(";
    for (int j = 0; j < 10; ++j) {
        const double t = 0.005 + 0.01 * j;
        char pair[96];
        std::snprintf(pair, sizeof pair, "%s(%.3f [s], %.17g [m])", j ? ", " : "", t, FreeDecay(t));
        text += pair;
    }
    return text + "));\n";
}

const std::string kSlider = identificationtest::kDampedSlider +
                            "command dyn = constRK4(0.1 [s], 0.001 [s]);\n"
                            "scalar ks = 1000;\n"
                            "scalar equiv = 0.001 [m];\nscalar tlo = 0 [s];\nscalar thi = 0.1 [s];\nscalar npts = 10;\n"
                            "ident_func decay = identificationFunction(xref, x, time, equiv, tlo, thi, npts);\n"
                            "scalar tol = 1e-7;\nscalar iters = 2000;\n";

class IdentificationBounds : public ManagedRunTest {
protected:
    void SetUp() override
    {
        SetUpManaged("bounds.mlr", services);
        // Model runs flush the log: what was flushed is kept for the checks. The log starts empty, so that what an
        // earlier test of the process logged and did not flush is not taken for this one's.
        truncateMessages(0);
        flushed.clear();
        MessageLog::instance().setEntryObserver(
            [this](const LogMessage& entry) { flushed.emplace_back(entry.group, entry.code); });
    }
    void TearDown() override
    {
        MessageLog::instance().setEntryObserver(nullptr);
        VisualSettings::instance().write_cache = true;
        calcSettings().setOptimalValues = false;
        ManagedRunTest::TearDown();
    }
    double ValueOf(const char* name)
    {
        auto* scalar = dynamic_cast<dmsScalar*>(store->FindByName(name));
        return scalar ? scalar->CurrentScalarValue() : std::nan("");
    }

    // Logged since the set-up, flushed or not.
    bool LoggedCode(int group, int code) const
    {
        for (const auto& entry : MessageLog::instance().entries())
            if (entry.group == group && entry.code == code)
                return true;
        for (const auto& [g, c] : flushed)
            if (g == group && c == code)
                return true;
        return false;
    }

    std::vector<std::pair<int, int>> flushed;
    ShellRunServices services{[](const dmsCommand&) { return 0; }};
};

// Every method, with the bounds [500, 900] N/m from 600 N/m and [1200, 2500] N/m from 2000 N/m: the search ends
// on the bound nearer to 1000 N/m (within the tolerance 1e-7 of the scaled stiffness, scale 1000 N/m, and the
// slope methods' last step to it), reports success and keeps that stiffness; the recorded stiffness never leaves
// the bounds.
TEST_F(IdentificationBounds, ABoundThatLeavesOutTheDecaysStiffnessHoldsTheFit)
{
    struct Case {
        const char* start;
        const char* lower;
        const char* upper;
        double expected, lo, hi;
    };
    const Case cases[] = {{"600 [N/m]", "500 [N/m]", "900 [N/m]", 900, 500, 900},
                          {"2000 [N/m]", "1200 [N/m]", "2500 [N/m]", 1200, 1200, 2500}};
    for (const char* method : {"NelderMead:", "CMAES:", "ConjugateGradient:", "LevenbergMarquardt:"}) {
        for (const Case& c : cases) {
            TearDown();
            SetUp();
            calcSettings().setOptimalValues = true;
            ASSERT_EQ(Read(ReferenceTable() + kSlider + "scalar kstart = " + c.start + ";\nscalar klow = " + c.lower +
                           ";\nscalar khigh = " + c.upper +
                           ";\nident_variable ip = identificationVariable(k, kstart, ks, lowerBound = klow, "
                           "upperBound = khigh);\ncommand ident = identification(" +
                           method + ", list(ip), list(decay), list(), tol, iters, dyn);\n"),
                      0)
                << Last();
            auto* command = dynamic_cast<dmsComIdentification*>(store->FindByName("ident"));
            ASSERT_NE(command, nullptr);
            ASSERT_TRUE(command->Verify()) << Last();
            const bool done = command->Execute();
            EXPECT_TRUE(done) << method << " " << c.start << " " << command->resultText;
            EXPECT_TRUE(command->ResultApplied()) << method << " " << c.start;
            EXPECT_NEAR(ValueOf("k"), c.expected, 1e-3) << method << " " << c.start << " " << command->resultText;
            ASSERT_EQ(command->parameterRecords.size(), 1u);
            for (double k : command->parameterRecords[0].history) {
                EXPECT_GE(k, c.lo - 1e-9) << method;
                EXPECT_LE(k, c.hi + 1e-9) << method;
            }
        }
    }
}

// The same fit from 600 N/m within [100, 3000] N/m, cut short by an iteration limit of 3 or by a limit of 4
// model runs: no method has reached the tolerance by then, so each reports that it could not (code 1, (37,163)),
// the run is no success, and even with setOptimalValues on nothing is kept: k is 1000 N/m as before.
TEST_F(IdentificationBounds, ALimitReachedBeforeTheToleranceIsReportedAndNothingIsKept)
{
    for (const char* method : {"NelderMead:", "CMAES:", "ConjugateGradient:", "LevenbergMarquardt:"}) {
        for (const bool byRuns : {false, true}) {
            TearDown();
            SetUp();
            calcSettings().setOptimalValues = true;
            ASSERT_EQ(Read(ReferenceTable() + kSlider +
                           (byRuns ? "scalar few = 2000;\nscalar calls = 4;\n" : "scalar few = 3;\n") +
                           "scalar kstart = 600 [N/m];\nscalar klow = 100 [N/m];\nscalar khigh = 3000 [N/m];\n"
                           "ident_variable ip = identificationVariable(k, kstart, ks, lowerBound = klow, "
                           "upperBound = khigh);\ncommand ident = identification(" +
                           method + ", list(ip), list(decay), list(), tol, few, dyn" +
                           (byRuns ? ", maxNumCalcs = calls" : "") + ");\n"),
                      0)
                << Last();
            auto* command = dynamic_cast<dmsComIdentification*>(store->FindByName("ident"));
            ASSERT_NE(command, nullptr);
            ASSERT_TRUE(command->Verify()) << Last();
            EXPECT_FALSE(command->Execute()) << method << " " << byRuns;
            EXPECT_EQ(command->resultText, std::string(Mekvora::NLSolver::NLSolverMessageText[1]))
                << method << " " << byRuns;
            EXPECT_TRUE(LoggedCode(37, 163)) << method << " " << byRuns;
            EXPECT_FALSE(LoggedCode(37, 162)) << method << " " << byRuns;
            EXPECT_FALSE(command->ResultApplied()) << method << " " << byRuns;
            EXPECT_EQ(ValueOf("k"), 1000) << method << " " << byRuns;
        }
    }
}

// Both the spring and the damper from far off, 400 N/m and 6 N s/m (within [100, 3000] N/m and [0.1, 10] N s/m),
// over the same first half period: the simplex and the covariance adaptation come back to 1000 N/m and 2 N s/m.
TEST_F(IdentificationBounds, SpringAndDamperFromFarOff)
{
    for (const char* method : {"NelderMead:", "CMAES:"}) {
        TearDown();
        SetUp();
        calcSettings().setOptimalValues = true;
        ASSERT_EQ(Read(ReferenceTable() + kSlider +
                       "scalar kstart = 400 [N/m];\nscalar klow = 100 [N/m];\nscalar khigh = 3000 [N/m];\n"
                       "scalar cstart = 6 [N s/m];\nscalar clow = 0.1 [N s/m];\nscalar chigh = 10 [N s/m];\n"
                       "scalar cs = 1;\n"
                       "ident_variable ip = identificationVariable(k, kstart, ks, lowerBound = klow, "
                       "upperBound = khigh);\n"
                       "ident_variable ic = identificationVariable(cd, cstart, cs, lowerBound = clow, "
                       "upperBound = chigh);\n"
                       "command ident = identification(" +
                       method + ", list(ip, ic), list(decay), list(), tol, iters, dyn);\n"),
                  0)
            << Last();
        auto* command = dynamic_cast<dmsComIdentification*>(store->FindByName("ident"));
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->Verify()) << Last();
        EXPECT_TRUE(command->Execute()) << method << " " << command->resultText;
        EXPECT_TRUE(command->ResultApplied()) << method;
        EXPECT_NEAR(ValueOf("k") / kK, 1, 1e-3) << method;
        EXPECT_NEAR(ValueOf("cd") / kC, 1, 1e-2) << method;

        // The result file: the result, the columns with the parameters' units, one row per recorded iteration,
        // each value followed by a tab.
        const std::string table = toUtf8(mekvora::test::readFile(dir.path() / "ident.tbl"));
        EXPECT_EQ(table.rfind("// Команда идентификации\r\n", 0), 0u) << table.substr(0, 200);
        EXPECT_NE(table.find("// Результат: " + toUtf8(command->resultText) + "\r\n"), std::string::npos) << table;
        EXPECT_NE(table.find("\r\n6\r\nНомерИтерации []\r\nk [N/m]\r\ncd [N s/m]\r\nЦелеваяФункция []\r\n"
                             "КритерийОптимальности []\r\nКритерийВыполненияОграничений []\r\n// НомерИтерации k cd "
                             "ЦелеваяФункция КритерийОптимальности КритерийВыполненияОграничений \r\n"),
                  std::string::npos)
            << table.substr(0, 1000);
        std::size_t rows = 0;
        for (std::size_t at = table.find("\t\r\n"); at != std::string::npos; at = table.find("\t\r\n", at + 1))
            ++rows;
        EXPECT_EQ(rows, command->objectiveHistory.size()) << method;
    }
}

// The interior point method needs constraints; the identification without any is refused with code 12 and
// (37,174), the model is not run and nothing is kept.
TEST_F(IdentificationBounds, TheInteriorPointMethodWithoutConstraintsIsRefusedWithItsReport)
{
    calcSettings().setOptimalValues = true;
    ASSERT_EQ(Read(ReferenceTable() + kSlider +
                   "scalar kstart = 600 [N/m];\nscalar klow = 100 [N/m];\nscalar khigh = 3000 [N/m];\n"
                   "ident_variable ip = identificationVariable(k, kstart, ks, lowerBound = klow, "
                   "upperBound = khigh);\ncommand ident = identification(IPOPT:, list(ip), list(decay), list(), tol, "
                   "iters, dyn);\n"),
              0)
        << Last();
    auto* command = dynamic_cast<dmsComIdentification*>(store->FindByName("ident"));
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->Verify()) << Last();
    EXPECT_FALSE(command->Execute());
    EXPECT_EQ(command->resultText, std::string(Mekvora::NLSolver::NLSolverMessageText[12]));
    EXPECT_TRUE(LoggedCode(37, 174));
    EXPECT_FALSE(command->ResultApplied());
    EXPECT_EQ(ValueOf("k"), 1000);
}

}  // namespace
