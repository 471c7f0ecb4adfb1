/*
 * Numerical helpers without shared state, meant to be chained: the step rule sets up a run, its
 * record becomes an amplitude and phase spectrum, the axis gives each line a frequency, and the
 * line found for the excitation indexes both spectra for the response. Input and output records
 * must therefore share one length and time window.
 */
#include "analysis/commands/NonlinearVibrationSpectra.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Memory from fftw_malloc must go back through fftw_free, so the default delete would be wrong
// here.
struct FftwFree {
    void operator()(void* p) const { fftw_free(p); }
};

}  // namespace

VibrationStepRule StepRuleFor(double frequency, double referenceStep)
{
    VibrationStepRule rule;
    // The frequency must be above zero, since an infinite step never shrinks by halving. With
    // frequency 5 and reference 0.0005 the step goes 0.002, 0.001, 0.0005 and stops at equality
    // with outputStep 4; step times outputStep stays 0.002.
    rule.step = 1.0 / (100.0 * frequency);
    rule.outputStep = 1;
    while (rule.step > referenceStep) {
        rule.step *= 0.5;
        rule.outputStep *= 2;
    }
    return rule;
}

AmplitudePhase AmplitudePhaseSpectrum(const std::vector<double>& samples)
{
    const std::size_t n = samples.size();
    if (n < 2)
        throw std::invalid_argument("a spectrum needs at least two samples");
    const std::size_t lines = n / 2 + 1;
    std::unique_ptr<double, FftwFree> in(static_cast<double*>(fftw_malloc(sizeof(double) * n)));
    std::unique_ptr<fftw_complex, FftwFree> out(static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * lines)));
    if (!in || !out)
        throw std::bad_alloc();
    // The plan is made before the data are copied in: FFTW_ESTIMATE leaves the arrays untouched anyway.
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in.get(), out.get(), FFTW_ESTIMATE);
    if (!plan)
        throw std::runtime_error("no FFT plan");
    std::copy(samples.begin(), samples.end(), in.get());
    fftw_execute(plan);
    fftw_destroy_plan(plan);

    AmplitudePhase result;
    result.amplitude.resize(lines);
    result.phase.resize(lines);
    for (std::size_t k = 0; k < lines; ++k) {
        const double re = out.get()[k][0], im = out.get()[k][1];
        result.amplitude[k] = 2.0 * std::hypot(re, im) / static_cast<double>(n);
        result.phase[k] = std::atan2(im, re);
    }
    return result;
}

std::vector<double> SpectrumAxis(std::size_t frameCount, double tFirst, double tLast)
{
    std::vector<double> axis(frameCount / 2 + 1);
    const double span = tLast - tFirst;
    for (std::size_t k = 0; k < axis.size(); ++k)
        axis[k] = static_cast<double>(k) / span;
    return axis;
}

std::optional<std::size_t> ExcitationLine(const std::vector<double>& axis, double frequency)
{
    if (axis.size() < 2)
        return std::nullopt;
    const double halfSpacing = 0.5 * (axis[1] - axis[0]);
    for (std::size_t k = 0; k < axis.size(); ++k)
        if (std::fabs(axis[k] - frequency) < halfSpacing)
            return k;
    return std::nullopt;
}

double WrapPhaseDifference(double difference)
{
    // fmod keeps the sign, leaving a value within one turn of zero, so a single correction is
    // enough: 6.0 becomes about -0.283.
    double d = std::fmod(difference, kTwoPi);
    if (d > kTwoPi / 2)
        d -= kTwoPi;
    if (d < -kTwoPi / 2)
        d += kTwoPi;
    return d;
}

std::optional<LineResponse> ResponseAtLine(const AmplitudePhase& input, const AmplitudePhase& output, std::size_t line)
{
    if (line >= input.amplitude.size() || line >= output.amplitude.size())
        return std::nullopt;
    // The range check above also guarantees a nonempty input, which dereferencing max_element
    // requires.
    const double largest = *std::max_element(input.amplitude.begin(), input.amplitude.end());
    const double a = input.amplitude[line];
    // Below this the line holds only rounding of the other lines, and a ratio to it means nothing.
    if (!(a > 0) || !std::isfinite(a) || a <= 1e-12 * largest)
        return std::nullopt;
    return LineResponse{output.amplitude[line] / a, WrapPhaseDifference(output.phase[line] - input.phase[line])};
}
