// The program's packed real FFT against FFTW and against closed forms.
#include <gtest/gtest.h>

#include <fftw3.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "analysis/frequency/FourierBands.h"
#include "analysis/frequency/RealFft.h"

namespace {

// One seed and length repeat the same draws from [-1, 1) on a given standard library, so a failing
// case can be run again with the same input.
std::vector<double> RandomSignal(std::size_t n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> draw(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x)
        v = draw(generator);
    return x;
}

// FFTW's r2c transform (kernel e^(-2πi·jk/N)) rearranged into the packed layout of the kernel
// e^(+2πi·jk/N), scaled by 2/N: the imaginary parts change sign.
std::vector<double> ReferencePacked(const std::vector<double>& x)
{
    const int n = static_cast<int>(x.size());
    std::vector<double> in(x);
    // A real input of n values has only n/2 + 1 independent complex bins; the others are their
    // conjugates.
    fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
    // FFTW_ESTIMATE plans without touching the arrays. A measuring flag would overwrite the input
    // that is already filled in.
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(), out, FFTW_ESTIMATE);
    fftw_execute(plan);
    const double s = 2.0 / n;
    std::vector<double> packed(x.size());
    // For real input the bins 0 and N/2 have no imaginary part, so their real parts share the
    // first pair. With n = 2 these two values are the whole result and the loop below does not
    // run.
    packed[0] = s * out[0][0];
    packed[1] = s * out[n / 2][0];
    for (int k = 1; k < n / 2; ++k) {
        packed[2 * k] = s * out[k][0];
        packed[2 * k + 1] = -s * out[k][1];
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    return packed;
}

TEST(RealFft, ForwardMatchesFftwScaledAndInverseRestoresTheInput)
{
    for (std::size_t n : {2u, 4u, 8u, 64u, 1024u, 4096u}) {
        const std::vector<double> x = RandomSignal(n, static_cast<unsigned>(n));
        std::vector<double> ours(n);
        ForwardRealFft(n, x.data(), ours.data());
        const std::vector<double> expected = ReferencePacked(x);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_NEAR(ours[i], expected[i], 1e-12) << "N=" << n << " i=" << i;
        std::vector<double> back(n);
        // The inverse takes the forward result with its 2/N scaling still in it, so the pair must
        // restore x without a further factor.
        InverseRealFft(n, ours.data(), back.data());
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_NEAR(back[i], x[i], 1e-12) << "N=" << n << " i=" << i;
    }
}

TEST(RealFft, ComplexTransformUsesThePositiveKernelForSignPlusOne)
{
    const std::size_t n = 256;
    const std::vector<double> x = RandomSignal(2 * n, 7);
    for (int sign : {1, -1}) {
        // The transform overwrites its argument, so it gets a copy and x stays intact for FFTW and
        // the next sign.
        std::vector<double> ours(x);
        ComplexFft(ours.data(), n, sign);
        fftw_complex* in = fftw_alloc_complex(n);
        fftw_complex* out = fftw_alloc_complex(n);
        for (std::size_t i = 0; i < n; ++i) {
            in[i][0] = x[2 * i];
            in[i][1] = x[2 * i + 1];
        }
        // FFTW_BACKWARD is the kernel with the positive exponent. FFTW does not normalise in
        // either direction, so comparing directly also requires ComplexFft to leave its sums
        // unscaled.
        fftw_plan plan =
            fftw_plan_dft_1d(static_cast<int>(n), in, out, sign == 1 ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
        fftw_execute(plan);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_NEAR(ours[2 * i], out[i][0], 1e-11) << sign << " " << i;
            EXPECT_NEAR(ours[2 * i + 1], out[i][1], 1e-11) << sign << " " << i;
        }
        fftw_destroy_plan(plan);
        fftw_free(in);
        fftw_free(out);
    }
}

TEST(RealFft, CosineOfAmplitudeTwoAtTheFifthHarmonicFillsBinFour)
{
    const std::size_t n = 64;
    const double pi = std::acos(-1.0);
    std::vector<double> x(n);
    for (std::size_t j = 0; j < n; ++j)
        x[j] = 2.0 * std::cos(2.0 * pi * 5.0 * static_cast<double>(j) / n);
    std::vector<double> packed(n);
    ForwardRealFft(n, x.data(), packed.data());
    FourierBands bands;
    MakeFourierBands(n / 2, 1.0 / n, packed.data(), bands);
    bands.ComputePowers();
    ASSERT_EQ(bands.binCount, 32u);
    // One time unit sampled 64 times: bins 1 Hz wide, bin j centred on harmonic j + 1.
    EXPECT_NEAR(bands.binEdges[4], 4.5, 1e-12);
    EXPECT_NEAR(bands.binEdges[5], 5.5, 1e-12);
    for (std::size_t j = 0; j < bands.binCount; ++j) {
        // Amplitude 2 gives an rms of 2/√2 ≈ 1.414 and a mean square of 2²/2 = 2.
        const double amplitude = j == 4 ? 2.0 : 0.0;
        EXPECT_NEAR(bands.amplitude[j], amplitude, 1e-12) << j;
        EXPECT_NEAR(bands.rms[j], amplitude / std::sqrt(2.0), 1e-12) << j;
        EXPECT_NEAR(bands.meanSquare[j], amplitude * amplitude / 2.0, 1e-12) << j;
        EXPECT_NEAR(bands.density[j], amplitude * amplitude / 2.0, 1e-12) << j;  // bins 1 Hz wide
    }
}

TEST(RealFft, TheLastBinHoldsTheNyquistHarmonic)
{
    const std::size_t n = 16;
    std::vector<double> x(n);
    for (std::size_t j = 0; j < n; ++j)
        x[j] = 3.0 + (j % 2 == 0 ? 1.5 : -1.5);  // constant 3 plus the alternating harmonic N/2
    std::vector<double> packed(n);
    ForwardRealFft(n, x.data(), packed.data());
    EXPECT_NEAR(packed[0], 6.0, 1e-12);  // F(0)·2/N is twice the mean
    FourierBands bands;
    MakeFourierBands(n / 2, 0.5, packed.data(), bands);
    // Bin 7 is harmonic 8 = N/2. Its sum is 16 · 1.5 = 24, and 2/16 of that is 3, twice the
    // amplitude 1.5, because this harmonic has no conjugate partner to share it with.
    EXPECT_NEAR(bands.re[7], 3.0, 1e-12);
    // Compared exactly: the packed layout has no slot for this imaginary part, so it cannot carry
    // rounding error.
    EXPECT_EQ(bands.im[7], 0.0);
    // Bins 0 to 6 are harmonics 1 to 7; the constant 3 must not leak into them, as it belongs to
    // packed[0] alone.
    for (std::size_t j = 0; j < 7; ++j)
        EXPECT_NEAR(bands.re[j], 0.0, 1e-12);
}

TEST(RealFft, LengthsThatAreNotPowersOfTwoAreRefused)
{
    std::vector<double> x(12, 1.0);
    // The real length counts doubles, while the complex length 6 below counts pairs and so spans
    // the same 12 values. Length 1 is 2⁰ but must be refused too, since the packed layout starts
    // with a pair.
    EXPECT_THROW(RealFft(x.data(), 12, 1), std::invalid_argument);
    EXPECT_THROW(RealFft(x.data(), 1, 1), std::invalid_argument);
    EXPECT_THROW(ComplexFft(x.data(), 6, 1), std::invalid_argument);
}

}  // namespace
