// The nonlinear vibration command run on a linear oscillator read from model text (m = 1 kg on a
// translational joint, k = 1000 N/m, c = 2 N s/m, pushed harmonically through the abstract function),
// with the project manager recording the runs: after the start cycles, the amplitude ratio and phase of
// the displacement to the force match the transfer function 1/(k - mω² + icω); moved through its base
// instead, the transmissibility; stiffened by a cubic spring, the first harmonic of harmonic balance.
#include <cmath>
#include <complex>

#include "tests/analysis/commands/NonlinearOscillatorRun.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class NonlinearVibrationRun : public NonlinearOscillatorRun {
protected:
    // The results of a run at 2 and 4 Hz with the one sensor x.
    void TwoRatiosOfOneSensor()
    {
        ASSERT_EQ(command->Frequencies(), (std::vector<double>{2, 4}));
        ASSERT_EQ(command->AmplitudeRatios().size(), 1u);
        ASSERT_EQ(command->AmplitudeRatios()[0].size(), 2u);
    }
};

TEST_F(NonlinearVibrationRun, AmplitudeAndPhaseFollowTheTransferFunction)
{
    ASSERT_NO_FATAL_FAILURE(RunOscillator());
    ASSERT_NO_FATAL_FAILURE(TwoRatiosOfOneSensor());
    // The displacement over the force (1 kg · the probe's acceleration): 1/(k - mω² + icω).
    const double m = 1, c = 2, k = 1000;
    for (std::size_t i = 0; i < 2; ++i) {
        const double w = 2 * kPi * command->Frequencies()[i];
        const std::complex<double> h = 1.0 / std::complex<double>(k - m * w * w, c * w);
        EXPECT_NEAR(command->AmplitudeRatios()[0][i] / std::abs(h), 1, 1e-3) << w;
        EXPECT_NEAR(command->PhaseDifferences()[0][i], std::arg(h), 1e-2) << w;
    }
    EXPECT_EQ(command->CurrentFrequency(), 0);
    // The ratio's unit: metres over metres per second squared.
    ASSERT_EQ(command->AmplitudeUnitTexts().size(), 1u);
    Unit ratio;
    ASSERT_TRUE(parseUnit(ratio, command->AmplitudeUnitTexts()[0])) << command->AmplitudeUnitTexts()[0];
    EXPECT_EQ(ratio.exponents, (std::array<std::int32_t, 6>{0, 0, 2, 0, 0, 0})) << command->AmplitudeUnitTexts()[0];
}

// Each frequency's records are those of its own run, read from the history that holds every earlier run as well
// (those of this execute and of the one before): 60 periods of 1/f with a frame every 1/(100·f), the frames
// k/(100·f) for k = 0 … 6000, and no frame of another run among them.
TEST_F(NonlinearVibrationRun, EachFrequencyKeepsTheFramesOfItsOwnRun)
{
    ASSERT_NO_FATAL_FAILURE(RunOscillator());
    for (int execute = 0; execute < 2; ++execute) {
        SCOPED_TRACE(execute == 0 ? "first execute" : "second execute");
        if (execute == 1) {
            ASSERT_TRUE(command->Execute()) << Last();
        }
        ASSERT_NO_FATAL_FAILURE(TwoRatiosOfOneSensor());
        ASSERT_EQ(command->FrameTimes().size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const double f = command->Frequencies()[i];
            const std::vector<double>& times = command->FrameTimes()[i];
            ASSERT_EQ(times.size(), 6001u) << f;
            for (std::size_t k = 0; k < times.size(); ++k)
                ASSERT_NEAR(times[k], static_cast<double>(k) / (100 * f), 1e-9) << f << " " << k;
            ASSERT_EQ(command->InputHistories()[i].size(), times.size()) << f;
            ASSERT_EQ(command->OutputHistories()[i].size(), 1u) << f;
            EXPECT_EQ(command->OutputHistories()[i][0].size(), times.size()) << f;
        }
        // The ratios stay those of the transfer function 1/(k − m·ω² + i·c·ω).
        for (std::size_t i = 0; i < 2; ++i) {
            const double w = 2 * kPi * command->Frequencies()[i];
            EXPECT_NEAR(command->AmplitudeRatios()[0][i] * std::abs(std::complex<double>(1000 - w * w, 2 * w)), 1, 1e-3)
                << w;
        }
    }
}

// The characteristics are offered while the model stays as the command left it: released, or run again, it is
// another model, and the results of the old one are no longer offered.
TEST_F(NonlinearVibrationRun, ResultsAreOfferedOnlyForTheModelTheyWereFoundFor)
{
    ASSERT_NO_FATAL_FAILURE(RunOscillator());
    EXPECT_TRUE(command->HasResults());
    manager->EndCalculation();
    EXPECT_FALSE(command->HasResults());
    // Run again, it has results of its own once more.
    ASSERT_TRUE(command->Execute()) << Last();
    EXPECT_TRUE(command->HasResults());
}

// The slider on its spring (1000 N/m) and damper (2 N s/m) hung from a carrier that a direct motion moves by
// 1 cm · F(t, 0) along x: the base motion's steady response is x = |T|·Xb·sin(ωt + arg T) with the transmissibility
// T = (k + icω)/(k − mω² + icω), the ratio and phase of the slider's displacement to the carrier's.
TEST_F(NonlinearVibrationRun, ABaseMotionIsPassedOnByTheTransmissibility)
{
    // The input and the output sensors named, and written in place (both then unnamed, "[*]"): each series is
    // that of its own sensor.
    const std::string named = "sensor x = bodyDisplacement(base, anchor, ex, slider, centre);\n"
                              "sensor xb = bodyDisplacement(base, anchor, ex, carrier, cp);\n"
                              "command nl = vibrationResponseNL(F, xb, list(x), list(4 [Hz], 2 [Hz]), 60, dyn, "
                              "startTime = 40);\n";
    const std::string inPlace = "command nl = vibrationResponseNL(F, bodyDisplacement(base, anchor, ex, carrier, cp), "
                                "list(bodyDisplacement(base, anchor, ex, slider, centre)), list(4 [Hz], 2 [Hz]), 60, "
                                "dyn, startTime = 40);\n";
    for (const std::string& sensors : {named, inPlace}) {
        TearDown();
        SetUp();
        const std::string text = "body base = body();\n"
                                 "body slider = body();\n"
                                 "body carrier = body();\n" +
                                 std::string(kSliderOnBase) +
                                 "point cp = point(0 [m], 1 [m], 0 [m]);\n"
                                 "node nc = node(cp, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "MIP mc = massNode(nc, 1 [kg], inertia);\n"
                                 "body carrier < (cp, nc, mc);\n"
                                 "joint carry = translational(base, carrier, cp, ex);\n"
                                 "force K = springTrans(carrier, cp, ex, slider, centre, 1000 [N/m], s01 = 0.5 [m]);\n"
                                 "scalar cd = 2 [N s/m];\n"
                                 "force D = damperTrans(carrier, cp, ex, slider, centre, cd);\n"
                                 "function F = abstract(\"\", list(\"s\", \"rad\"));\n"
                                 "function lift(t[s]) = 0.01 [m] * F(#t, 0 [rad]);\n"
                                 "set ground = base;\n"
                                 "command dyn = constRK4(1 [s], 0.001 [s]);\n" +
                                 sensors +
                                 "sensor u = lift(time);\n"
                                 "motion drive = direct(carry.s, u);\n";
        ASSERT_EQ(Read(text), 0) << Last();
        ASSERT_NO_FATAL_FAILURE(RunCommand());
        ASSERT_NO_FATAL_FAILURE(TwoRatiosOfOneSensor());
        const double m = 1, c = 2, k = 1000;
        for (std::size_t i = 0; i < 2; ++i) {
            const double w = 2 * kPi * command->Frequencies()[i];
            const std::complex<double> t = std::complex<double>(k, c * w) / std::complex<double>(k - m * w * w, c * w);
            EXPECT_NEAR(command->AmplitudeRatios()[0][i] / std::abs(t), 1, 1e-3) << w << " " << sensors;
            EXPECT_NEAR(command->PhaseDifferences()[0][i], std::arg(t), 1e-2) << w << " " << sensors;
        }
    }
}

// The oscillator stiffened by a cubic spring, −k3·u³ with k3 = 4e7 N/m³ on the slider's displacement u from its rest:
// the first harmonic of its steady response to F0·sin ωt (F0 = 1 N) is, by harmonic balance, A·sin(ωt + θ) with
// [(k + ¾·k3·A² − m·ω²)² + (c·ω)²]·A² = F0² and θ = −atan2(c·ω, k + ¾·k3·A² − m·ω²). The higher harmonics it leaves out
// shift A by a fraction of ¾·k3·A²/|k − 9·m·ω²| of the ¾·k3·A² share, a few 1e-3 here, while the linear
// transfer function is 6 % (2 Hz) and 60 % (4 Hz) off.
TEST_F(NonlinearVibrationRun, ACubicSpringStiffensTheResponseByHarmonicBalance)
{
    ASSERT_EQ(Read(kNonlinearOscillator + "sensor u = x - 0.5 [m];\n"
                                          "function cubic(s[m]) = 0 [N] - 4e7 [N/m3] * #s * #s * #s;\n"
                                          "force C = force(slider, centre, ex, cubic, list(u));\n"),
              0)
        << Last();
    ASSERT_NO_FATAL_FAILURE(RunCommand());
    ASSERT_NO_FATAL_FAILURE(TwoRatiosOfOneSensor());
    const double m = 1, c = 2, k = 1000, k3 = 4e7, F0 = 1;
    for (std::size_t i = 0; i < 2; ++i) {
        const double w = 2 * kPi * command->Frequencies()[i];
        // The balance grows with A on this branch (hardening, below the resonance): bisection on [0, F0/|k − mω²|].
        auto balance = [&](double a) {
            const double stiff = k + 0.75 * k3 * a * a - m * w * w;
            return (stiff * stiff + c * w * c * w) * a * a - F0 * F0;
        };
        double lo = 0, hi = F0 / std::fabs(k - m * w * w);
        for (int it = 0; it < 200; ++it)
            (balance(0.5 * (lo + hi)) < 0 ? lo : hi) = 0.5 * (lo + hi);
        const double a = 0.5 * (lo + hi);
        const double theta = -std::atan2(c * w, k + 0.75 * k3 * a * a - m * w * w);
        EXPECT_NEAR(command->AmplitudeRatios()[0][i] / (a / F0), 1, 5e-3) << w;
        EXPECT_NEAR(command->PhaseDifferences()[0][i], theta, 1e-2) << w;
    }
}

}  // namespace
