// A frequency scale of the model gives "random1" its bands: one sine per band at the band centre,
// with the amplitude the distribution gives there.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/frequency/OmegaSpectrum.h"
#include "model/functions/dmsRandomFunctions.h"
#include "model/tables/Table.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

using RandomBandScale = CommandTest;

// The amplitude of the component of frequency f (Hz) in y sampled every dt over whole periods.
double Amplitude(const std::vector<double>& y, double dt, double f)
{
    double s = 0, c = 0;
    const double w = 2 * std::numbers::pi * f;
    for (std::size_t j = 0; j < y.size(); ++j) {
        s += y[j] * std::sin(w * dt * static_cast<double>(j));
        c += y[j] * std::cos(w * dt * static_cast<double>(j));
    }
    return 2.0 / static_cast<double>(y.size()) * std::hypot(s, c);
}

TEST_F(RandomBandScale, ALinearScaleGivesOneSinePerBandAtItsCentre)
{
    ASSERT_EQ(Read("spectralScale l = linear(bounds:, 1, spectrUpperBound = 3, bandsN = 2);\n"), 0) << Last();
    ASSERT_EQ(Read("function D(f[Hz]) = #f * 1 [s];\n"), 0) << Last();
    ASSERT_EQ(Read("function r = random1(frequency:, l, amplitude:, D, 0 [s], 10 [s]);\n"), 0) << Last();
    auto* scale = dynamic_cast<FrequencyBandSource*>(store->FindByName("l"));
    ASSERT_NE(scale, nullptr);
    auto* r = dynamic_cast<dmsRandomFunctionBase*>(store->FindByName("r"));
    ASSERT_NE(r, nullptr);
    const Table* table = r->RandomRealisationTable();
    ASSERT_NE(table, nullptr);
    // trunc(length * detail * top limit + 1) points: 10 * 8 * 3 + 1.
    ASSERT_EQ(table->RowCount(), 241);
    std::vector<double> y;
    for (std::int64_t j = 0; j + 1 < table->RowCount(); ++j)
        y.push_back(table->Value(1, j));
    const double dt = 10.0 / 240;
    // Bands [1, 2] and [2, 3] Hz: centres 1.5 and 2.5 Hz, amplitudes D(1.5) and D(2.5); nothing between.
    EXPECT_NEAR(Amplitude(y, dt, 1.5), 1.5, 1e-9);
    EXPECT_NEAR(Amplitude(y, dt, 2.5), 2.5, 1e-9);
    EXPECT_NEAR(Amplitude(y, dt, 2.0), 0.0, 1e-9);
    double square = 0;
    for (double v : y)
        square += v * v;
    // The mean square of the two sines: (1.5² + 2.5²) / 2.
    EXPECT_NEAR(square / static_cast<double>(y.size()), (1.5 * 1.5 + 2.5 * 2.5) / 2, 1e-9);
}

}  // namespace
