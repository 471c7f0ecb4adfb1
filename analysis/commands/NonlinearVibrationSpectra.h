// The numerical steps of the nonlinear vibration analysis: the integration step and output rate for an
// excitation frequency, the one-sided amplitude and phase spectrum of a record, the line of the
// excitation frequency and the response of an output relative to the input at that line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The step h and the output rate W of the run at frequency f: h = 1/(100 f) halved until it is not
// above the reference step, W doubled with every halving (so a frame every W steps gives 100 frames
// per period).
struct VibrationStepRule {
    double step = 0;
    std::int32_t outputStep = 1;
};
VibrationStepRule StepRuleFor(double frequency, double referenceStep);

// The spectrum of N samples (N ≥ 2) by a real FFT of length N without window or zero filling:
// lines k = 0 … N/2, amplitude 2|X_k|/N, phase atan2(Im X_k, Re X_k) for the kernel e^(-2πi·jk/N).
struct AmplitudePhase {
    std::vector<double> amplitude;
    std::vector<double> phase;
};
AmplitudePhase AmplitudePhaseSpectrum(const std::vector<double>& samples);

// The frequencies of the N/2 + 1 lines of a window from tFirst to tLast: k / (tLast - tFirst).
std::vector<double> SpectrumAxis(std::size_t frameCount, double tFirst, double tLast);

// The first line whose frequency lies within half a line spacing of f; none when there is no such line.
std::optional<std::size_t> ExcitationLine(const std::vector<double>& axis, double frequency);

// A phase difference brought into [-π, π] after fmod by 2π.
double WrapPhaseDifference(double difference);

// The output's amplitude over the input's and the phase difference at a line. None when the input
// has no amplitude there (zero, or nothing above rounding against the input's largest line): the ratio
// is then not computable.
struct LineResponse {
    double ratio = 0;
    double phase = 0;
};
std::optional<LineResponse> ResponseAtLine(const AmplitudePhase& input, const AmplitudePhase& output, std::size_t line);
