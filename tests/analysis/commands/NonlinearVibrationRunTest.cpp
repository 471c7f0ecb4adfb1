// The nonlinear vibration command run on a linear oscillator read from model text (m = 1 kg on a
// translational joint, k = 1000 N/m, c = 2 N s/m, pushed harmonically through the abstract function),
// with the project manager recording the runs: after the start cycles, the amplitude ratio and phase of
// the displacement to the force match the transfer function 1/(k - mω² + icω).
#include <cmath>
#include <complex>

#include "tests/analysis/commands/NonlinearOscillatorRun.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using NonlinearVibrationRun = NonlinearOscillatorRun;

TEST_F(NonlinearVibrationRun, AmplitudeAndPhaseFollowTheTransferFunction)
{
    ASSERT_NO_FATAL_FAILURE(RunOscillator());
    ASSERT_EQ(command->Frequencies(), (std::vector<double>{2, 4}));
    ASSERT_EQ(command->AmplitudeRatios().size(), 1u);
    ASSERT_EQ(command->AmplitudeRatios()[0].size(), 2u);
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

}  // namespace
