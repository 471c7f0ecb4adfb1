// Whole-body vibration exposure by the third-octave method: the choice of the FFT length, the
// evaluation of three acceleration histories against the frequency weightings and boundaries, and the
// two tables the exposure views plot (the RMS spectrum of one history and a boundary curve).
#pragma once

#include <array>
#include <cstdint>

#include "analysis/frequency/DiagramSettings.h"
#include "analysis/frequency/SpectrumData.h"
#include "analysis/frequency/SpectrumTable.h"

inline constexpr int kExposureBands = 21;
inline constexpr int kExposureDurations = 9;

// The record every exposure sensor embeds; the sensors fill the limits, weights, duration factors and
// band centres when they are constructed.
struct VibrationExposureData {
    std::array<double, kExposureBands> limitZ{};  // fatigue-decreased proficiency boundary, 8 h, m/s²
    std::array<double, kExposureBands> limitXY{};
    double bandRatio = 1.2599210498948732;  // 2^(1/3)
    std::array<double, kExposureBands> weightXY{};
    std::array<double, kExposureBands> weightZ{};
    const SpectrumTable* currentHistory = nullptr;
    double columnFactor0 = 1.0;
    double columnFactor1 = 1.0;
    std::array<double, 2> row{};
    std::array<double, kExposureDurations> durationFactors{};  // entry 6 is the 8-hour level
    std::array<double, kExposureBands> bandCentres{};
    DiagramSettings* currentBands = nullptr;
    DiagramSettings bandsX, bandsY, bandsZ;
    SpectrumData spectrum;
};

struct WholeBodyVibrationResult {
    double weightedX = 0, weightedY = 0, weightedZ = 0;
    double total = 0;
    double rmsX = 0, rmsY = 0, rmsZ = 0;
    double fatigueRatioX = 0, fatigueRatioY = 0, fatigueRatioZ = 0;
    double exposureRatioX = 0, exposureRatioY = 0, exposureRatioZ = 0;
    double comfortRatioX = 0, comfortRatioY = 0, comfortRatioZ = 0;
};

// Boundary kinds of the limit curves.
enum ExposureBoundary { kExposureLimit = 0, kProficiencyBoundary = 1, kComfortBoundary = 2 };

// The sample count for p points per wave of the highest frequency fmax: a power of two (at least 4)
// strictly above p·T·fmax, T the span of the history read last. 0 after (20,31) when the histories are
// too short; (20,30) warns of a span under 4 s and (20,29) of fewer than 1000 rows per second.
int ChooseFftLength(int p, double fmax, const SpectrumTable* x, const SpectrumTable* y, const SpectrumTable* z);

// Third-octave RMS spectra of the given histories, weighted sums, total value and boundary ratios.
void EvaluateWholeBodyVibration(VibrationExposureData& record, int n, const SpectrumTable* x, const SpectrumTable* y,
                                const SpectrumTable* z, WholeBodyVibrationResult& result);

// The RMS spectrum of the last given history (z before y before x) in n third-octave bands centred on
// 2^((i - 1)/3) Hz, written in the style.
SpectrumTable& MakeRmsSpectrumTable(VibrationExposureData& record, SpectrumTable& output, int n, int bands,
                                    std::int16_t style, const SpectrumTable* x, const SpectrumTable* y,
                                    const SpectrumTable* z);

// The boundary curve of the kind for the duration index, horizontal when an x or y history is given,
// vertical for z alone; the output is returned unchanged without histories.
SpectrumTable& MakeLimitCurve(VibrationExposureData& record, SpectrumTable& output, int kind, const SpectrumTable* x,
                              const SpectrumTable* y, const SpectrumTable* z, int durationIndex);
SpectrumTable& MakeLimitCurveTable(VibrationExposureData& record, SpectrumTable& output, int kind,
                                   const std::array<double, kExposureBands>& limit, int durationIndex);
