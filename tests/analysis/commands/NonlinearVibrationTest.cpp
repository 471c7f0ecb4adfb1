// The nonlinear vibration command: its step rule, the one-sided spectra against a direct DFT and closed
// forms, the excitation line and phase wrapping, the checks of its parameters, the harmonic it makes of
// the abstract function, and the response it finds in the records of a damped oscillator.
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "analysis/commands/NonlinearVibrationSpectra.h"
#include "analysis/commands/dmsComNonlinearVibration.h"
#include "base/VisualSettings.h"
#include "model/functions/dmsCompositeFunctions.h"
#include "model/functions/dmsFunctionProgramm.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct RuleCase {
    double frequency;
    double reference;
    double step;
    int outputStep;
};

TEST(NonlinearVibrationSteps, HalveUntilNotAboveTheReferenceStep)
{
    const RuleCase cases[] = {
        {2, 0.001, 0.000625, 8},  // 0.005 halved three times
        {20, 0.001, 0.0005, 1},
        {5, 0.01, 0.002, 1},
        {1, 0.003, 0.0025, 4},
    };
    for (const auto& c : cases) {
        const VibrationStepRule rule = StepRuleFor(c.frequency, c.reference);
        EXPECT_NEAR(rule.step, c.step, 1e-15) << c.frequency;
        EXPECT_EQ(rule.outputStep, c.outputStep) << c.frequency;
    }
}

// X_k = Σ x_j e^(-2πi jk/N), computed directly.
std::vector<std::complex<double>> DirectDft(const std::vector<double>& x)
{
    const std::size_t n = x.size();
    std::vector<std::complex<double>> out(n / 2 + 1);
    for (std::size_t k = 0; k < out.size(); ++k)
        for (std::size_t j = 0; j < n; ++j)
            out[k] += x[j] * std::polar(1.0, -2 * kPi * static_cast<double>(j * k) / static_cast<double>(n));
    return out;
}

TEST(NonlinearVibrationSpectra, AmplitudeAndPhaseMatchADirectTransform)
{
    for (std::size_t n : {2u, 7u, 12u, 33u}) {
        std::vector<double> x(n);
        for (std::size_t j = 0; j < n; ++j)
            x[j] = std::sin(0.7 * static_cast<double>(j)) + 0.1 * static_cast<double>(j * j % 5) - 0.3;
        const AmplitudePhase s = AmplitudePhaseSpectrum(x);
        const auto reference = DirectDft(x);
        ASSERT_EQ(s.amplitude.size(), n / 2 + 1);
        for (std::size_t k = 0; k < reference.size(); ++k) {
            EXPECT_NEAR(s.amplitude[k], 2 * std::abs(reference[k]) / static_cast<double>(n), 1e-12) << n << " " << k;
            if (std::abs(reference[k]) > 1e-9) {
                EXPECT_NEAR(std::remainder(s.phase[k] - std::arg(reference[k]), 2 * kPi), 0, 1e-10) << n << " " << k;
            }
        }
    }
    EXPECT_THROW(AmplitudePhaseSpectrum({1.0}), std::invalid_argument);
}

TEST(NonlinearVibrationSpectra, ACosineGivesItsAmplitudeAndPhaseAtItsLine)
{
    // 2 cos(2π·5 j/64 + 0.4) + 0.5: line 5 holds amplitude 2 and phase 0.4, line 0 twice the mean.
    std::vector<double> x(64);
    for (std::size_t j = 0; j < x.size(); ++j)
        x[j] = 2 * std::cos(2 * kPi * 5 * static_cast<double>(j) / 64 + 0.4) + 0.5;
    const AmplitudePhase s = AmplitudePhaseSpectrum(x);
    EXPECT_NEAR(s.amplitude[5], 2, 1e-12);
    EXPECT_NEAR(s.phase[5], 0.4, 1e-12);
    EXPECT_NEAR(s.amplitude[0], 1.0, 1e-12);
    EXPECT_NEAR(s.amplitude[6], 0, 1e-12);
}

TEST(NonlinearVibrationSpectra, ExcitationLineAndPhaseWrap)
{
    // Ten cycles at 5 Hz with 100 frames a period: 1001 frames over 2 s, lines 0.5 Hz apart.
    const std::vector<double> axis = SpectrumAxis(1001, 0, 2);
    ASSERT_EQ(axis.size(), 501u);
    EXPECT_DOUBLE_EQ(axis[1], 0.5);
    EXPECT_EQ(ExcitationLine(axis, 5.0), std::optional<std::size_t>(10));
    EXPECT_EQ(ExcitationLine(axis, 5.2), std::optional<std::size_t>(10));
    EXPECT_EQ(ExcitationLine(axis, 400.0), std::nullopt);

    const struct {
        double in, out;
    } wraps[] = {
        {3.5, 3.5 - 2 * kPi}, {-3.5, -3.5 + 2 * kPi}, {1.0, 1.0}, {7.0, 7.0 - 2 * kPi}, {-7.0, -7.0 + 2 * kPi}};
    for (const auto& w : wraps)
        EXPECT_NEAR(WrapPhaseDifference(w.in), w.out, 1e-15) << w.in;
}

TEST(NonlinearVibrationSpectra, AnInputWithoutAmplitudeGivesNoRatio)
{
    AmplitudePhase input{{0, 0, 0}, {0, 0, 0}};
    AmplitudePhase output{{0, 1, 0}, {0, 0.5, 0}};
    EXPECT_EQ(ResponseAtLine(input, output, 1), std::nullopt);
    input.amplitude = {1, 1e-20, 0};
    EXPECT_EQ(ResponseAtLine(input, output, 1), std::nullopt);
    input.amplitude = {0, 2, 0};
    const auto r = ResponseAtLine(input, output, 1);
    ASSERT_TRUE(r.has_value());
    EXPECT_DOUBLE_EQ(r->ratio, 0.5);
    EXPECT_DOUBLE_EQ(r->phase, 0.5);
    EXPECT_EQ(ResponseAtLine(input, output, 3), std::nullopt);
}

// ---- the command in a model ----

const std::string kModel = "function F = abstract(\"\", list(\"s\", \"rad\"));\n"
                           "function G(x[s]) = #x;\n"
                           "sensor input = 3 [N];\n"
                           "sensor out1 = 0.5 [m];\n"
                           "sensor out2 = 2 [m/s];\n"
                           "list outs = list(out1, out2);\n"
                           "scalar f1 = 30 [Hz];\nscalar f2 = 10 [Hz];\nscalar f3 = 20 [Hz];\n"
                           "scalar zero = 0 [Hz];\nscalar len = 2 [m];\n"
                           "list freqs = list(f1, f2, f3);\n"
                           "list one = list(f1);\n"
                           "list withZero = list(f1, zero);\n"
                           "list withLength = list(f1, len);\n"
                           "command dyn = constRK4(1 [s], 0.001 [s]);\n"
                           "command adaptive = autoRKF5(1 [s], 0.001 [s], 1e-6 [s], 0.01 [s], 1e-6, 1e-6);\n";

class NonlinearVibration : public CommandTest {
protected:
    dmsComNonlinearVibration* Command(const std::string& declaration)
    {
        EXPECT_EQ(Read(kModel + "command nl = " + declaration + ";\n"), 0) << Last();
        return dynamic_cast<dmsComNonlinearVibration*>(store->FindByName("nl"));
    }
    std::pair<int, int> LastCode() const
    {
        const auto& e = MessageLog::instance().entries();
        return e.empty() ? std::make_pair(0, 0) : std::make_pair(e.back().group, e.back().code);
    }
};

TEST_F(NonlinearVibration, ChecksItsParametersInOrder)
{
    const struct {
        const char* declaration;
        std::pair<int, int> code;
    } cases[] = {
        {"vibrationResponseNL(G, input, outs, freqs, 10, dyn)", {26, 135}},
        {"vibrationResponseNL(F, input, outs, one, 10, dyn)", {37, 136}},
        {"vibrationResponseNL(F, input, outs, withZero, 10, dyn)", {26, 133}},
        {"vibrationResponseNL(F, input, outs, withLength, 10, dyn)", {26, 132}},
        {"vibrationResponseNL(F, input, outs, freqs, 1, dyn)", {37, 132}},
        {"vibrationResponseNL(F, input, outs, freqs, 10, dyn, startTime = 11)", {37, 133}},
        {"vibrationResponseNL(F, input, outs, freqs, 10, dyn, startTime = 0)", {26, 133}},
        {"vibrationResponseNL(F, input, outs, freqs, 10, adaptive)", {37, 157}},
    };
    for (const auto& c : cases) {
        SetUp();
        // The reader checks the command as it reads it: a failing check stops the read.
        const int rc = Read(kModel + "command nl = " + std::string(c.declaration) + ";\n");
        auto* command = dynamic_cast<dmsComNonlinearVibration*>(store->FindByName("nl"));
        if (rc == 0) {
            ASSERT_NE(command, nullptr) << c.declaration;
            EXPECT_FALSE(command->Verify()) << c.declaration;
        }
        EXPECT_EQ(LastCode(), c.code) << c.declaration << " " << Last();
        TearDown();
    }
}

// Cycle counts beyond any count (1e30, a typo for 30) stand for the largest: 1e30 cycles with 40 left out pass the
// check that the left-out ones are no more than all of them, and 1e30 of both are kept as equal counts.
TEST_F(NonlinearVibration, CycleCountsBeyondAnyCountStandForTheLargest)
{
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    auto* command = Command("vibrationResponseNL(F, input, outs, freqs, 1e30, dyn, startTime = 40)");
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->Verify()) << Last();
    EXPECT_EQ(command->TotalCycles(), kLargest);
    EXPECT_EQ(command->StartCycles(), 40u);
    TearDown();
    SetUp();
    command = Command("vibrationResponseNL(F, input, outs, freqs, 1e30, dyn, startTime = 1e30)");
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->Verify()) << Last();
    EXPECT_EQ(command->TotalCycles(), kLargest);
    EXPECT_EQ(command->StartCycles(), kLargest);
}

// Numbers written in place in the frequency list or as the start cycles have no name: a refusal shows them as
// written, not as an unnamed object.
TEST_F(NonlinearVibration, ARefusedNumberWrittenInPlaceIsShownAsWritten)
{
    const struct {
        const char* declaration;
        const char* shown;
    } cases[] = {
        {"vibrationResponseNL(F, input, outs, list(f1, 0 [Hz]), 10, dyn)", "<0 [Hz]>"},
        {"vibrationResponseNL(F, input, outs, list(f1, 2 [m]), 10, dyn)", "<2 [m]>"},
        {"vibrationResponseNL(F, input, outs, freqs, 10, dyn, startTime = 0)", "<0>"},
    };
    for (const auto& c : cases) {
        SetUp();
        const int rc = Read(kModel + "command nl = " + std::string(c.declaration) + ";\n");
        if (rc == 0) {
            auto* command = dynamic_cast<dmsComNonlinearVibration*>(store->FindByName("nl"));
            ASSERT_NE(command, nullptr) << c.declaration;
            EXPECT_FALSE(command->Verify()) << c.declaration;
        }
        EXPECT_NE(Last().find(std::string("E: Скаляр ") + c.shown + ", используемый при задании объекта < nl >"),
                  std::string::npos)
            << c.declaration << ": " << Last();
        TearDown();
    }
}

// A frequency of another dimension names the unit expected as the vibration command does, in its unit text.
TEST_F(NonlinearVibration, AFrequencyOfAnotherDimensionNamesTheExpectedUnitInItsText)
{
    const int rc = Read(kModel + "command nl = vibrationResponseNL(F, input, outs, withLength, 10, dyn);\n");
    if (rc == 0) {
        auto* command = dynamic_cast<dmsComNonlinearVibration*>(store->FindByName("nl"));
        ASSERT_NE(command, nullptr);
        EXPECT_FALSE(command->Verify());
    }
    EXPECT_EQ(Last(), "E: Скаляр <len>, используемый при задании объекта < nl >, имеет некорректную размерность, "
                      "ожидаемая размерность: < [Hz] >");
}

TEST_F(NonlinearVibration, MakesTheAbstractFunctionTheHarmonicOfTheCurrentFrequency)
{
    auto* command = Command("vibrationResponseNL(F, input, outs, freqs, 10.7, dyn, startTime = 4.5)");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->Verify()) << Last();
    EXPECT_EQ(command->Frequencies(), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(command->TotalCycles(), 10u);
    EXPECT_EQ(command->StartCycles(), 4u);

    auto* f = dynamic_cast<dmsAbstractFunction*>(store->FindByName("F"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Implementation(), command->ExcitationProvider());
    const double x1 = 0.013, x2 = 0.3;
    double v = 0;
    // Outside a run the frequency is 0: sin(x2).
    ASSERT_TRUE(f->Calc(&v, x1, x2, 0, 0, 0));
    EXPECT_NEAR(v, std::sin(x2), 1e-15);
    command->SetCurrentFrequency(7);
    const double w = 2 * kPi * 7;
    ASSERT_TRUE(f->Calc(&v, x1, x2, 0, 0, 0));
    EXPECT_NEAR(v, std::sin(w * x1 + x2), 1e-14);
    ASSERT_TRUE(f->CalcD1(&v, 0, x1, x2, 0, 0, 0));
    EXPECT_NEAR(v, w * std::cos(w * x1 + x2), 1e-12);
    ASSERT_TRUE(f->CalcD2(&v, 1, x1, x2, 0, 0, 0));
    EXPECT_NEAR(v, -w * w * std::sin(w * x1 + x2), 1e-9);

    // A second check keeps the one provider; another way of computing is refused.
    EXPECT_TRUE(command->Verify());
    EXPECT_EQ(f->Implementation(), command->ExcitationProvider());
    f->SetImplementation(dynamic_cast<dmsFunction*>(store->FindByName("G")));
    EXPECT_FALSE(command->Verify());
    EXPECT_EQ(LastCode(), std::make_pair(26, 136));
}

TEST_F(NonlinearVibration, RefusesToRunWithoutTheResultsBuffer)
{
    auto* command = Command("vibrationResponseNL(F, input, outs, freqs, 10, dyn)");
    ASSERT_TRUE(command && command->Verify());
    VisualSettings::instance().write_cache = false;
    EXPECT_FALSE(command->Execute());
    VisualSettings::instance().write_cache = true;
    EXPECT_EQ(LastCode(), std::make_pair(2, 132));
    EXPECT_FALSE(command->HasResults());
}

// The steady state of m x'' + c x' + k x = F sin(ωt): x = |H| F sin(ωt + arg H), H = 1/(k - mω² + icω).
TEST_F(NonlinearVibration, FindsTheTransferFunctionOfADampedOscillatorInItsRecords)
{
    // Thirty cycles, the first five left out: the window of 2501 frames ends on the frame that starts a
    // new period, so the ratio carries a leakage of about 1/2500.
    auto* command = Command("vibrationResponseNL(F, input, outs, freqs, 30, dyn, startTime = 5)");
    ASSERT_TRUE(command && command->Verify());
    const double m = 1, c = 2, k = 1000;
    for (double f : {3.0, 5.0, 8.0}) {
        const double w = 2 * kPi * f;
        const std::complex<double> h = 1.0 / std::complex<double>(k - m * w * w, c * w);
        std::vector<double> times, input;
        std::vector<std::vector<double>> outputs(2);
        const int frames = 100 * 30 + 1;
        for (int i = 0; i < frames; ++i) {
            const double t = i / (100.0 * f);
            times.push_back(t);
            input.push_back(2.0 * std::sin(w * t));
            outputs[0].push_back(2.0 * std::abs(h) * std::sin(w * t + std::arg(h)));
            outputs[1].push_back(-3.0 * std::sin(w * t));
        }
        ASSERT_TRUE(command->AnalyseRecords(f, times, input, outputs)) << Last();
        EXPECT_NEAR(command->AmplitudeRatios()[0].back() / std::abs(h), 1, 1e-3) << f;
        EXPECT_NEAR(command->PhaseDifferences()[0].back(), std::arg(h), 1e-2) << f;
        EXPECT_NEAR(command->AmplitudeRatios()[1].back(), 1.5, 1.5e-3) << f;
        EXPECT_NEAR(std::fabs(command->PhaseDifferences()[1].back()), kPi, 1e-2) << f;
    }

    // An input that does not move: reported, and no ratio is kept.
    const std::size_t kept = command->AmplitudeRatios()[0].size();
    std::vector<double> times, still;
    std::vector<std::vector<double>> outputs(2);
    for (int i = 0; i <= 1000; ++i) {
        times.push_back(i / 500.0);
        still.push_back(0.0);
        outputs[0].push_back(std::sin(2 * kPi * 5 * times.back()));
        outputs[1].push_back(0.0);
    }
    EXPECT_FALSE(command->AnalyseRecords(5, times, still, outputs));
    EXPECT_EQ(Last().rfind("E: ", 0), 0u) << Last();
    EXPECT_EQ(command->AmplitudeRatios()[0].size(), kept);

    // A window of one frame holds no line at all.
    EXPECT_FALSE(command->AnalyseRecords(5, {0.0}, {0.0}, {{0.0}, {0.0}}));
    EXPECT_EQ(LastCode(), std::make_pair(37, 137));
}

}  // namespace

namespace {

TEST_F(NonlinearVibration, IsWrittenBackAsItWasRead)
{
    const std::string declaration = "command nl = vibrationResponseNL(F, input, outs, freqs, 10, dyn, startTime = 4);";
    ASSERT_NE(Command(declaration.substr(std::string("command nl = ").size(),
                                         declaration.size() - std::string("command nl = ").size() - 1)),
              nullptr);
    std::string text;
    ASSERT_TRUE(modeltext::WriteModelText(text, *root, false));
    EXPECT_NE(text.find(declaration), std::string::npos) << text;
}

}  // namespace
