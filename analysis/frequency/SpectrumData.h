// Spectra of sampled signals: the working record of the Fourier dialogs of the result diagrams, and
// the free operations that turn a two-column (time, value) table into band values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/frequency/DiagramSettings.h"
#include "analysis/frequency/SpectrumTable.h"

class OmegaSpectrum;

class SpectrumData {
public:
    SpectrumData() = default;

    // Each setter stores its value and invalidates the cached result.
    void SetSourceDiagram(const SpectrumTable* diagram);
    void SetSampleExponent(int exponent);
    void SetPadding(double padding);
    void SetTimeInterval(double from, double to);
    void SetFrequencyUnit(std::int16_t radians);
    void SetKind(std::int16_t kind);
    void SetSourceTable(const SpectrumTable& table);
    void SetSourceTable(SpectrumTable&& table);
    // The bands of the scale's edges; null, or a scale with fewer than two edges, leaves no bands.
    void SetScale(OmegaSpectrum* scale);
    void Invalidate();

    // The signal resampled onto 2^e points of the interval and passed through the forward and inverse
    // transforms. False after (4,99) when the time column turns back inside the interval, and false for
    // an exponent above 30. An interval of zero length gives a table without rows.
    bool ComputeFourier(SpectrumTable& output);
    // The spectrum of the kind, on the target bands or on the transform's bins, written as a curve of
    // the style. False after (4,99).
    bool ComputeBandSpectrum(SpectrumTable& output, std::int16_t style);

    const DiagramSettings& Bands() const { return bands_; }
    bool ResultValid() const { return resultValid_; }

private:
    // The signal of the source over the interval, time ascending; false when the interval is empty.
    bool ReadSignal(std::vector<double>& t, std::vector<double>& v, double& a, double& b) const;

    const SpectrumTable* sourceDiagram_ = nullptr;
    std::uint32_t sampleExponent_ = 0;
    double padding_ = 0.0;
    double timeFrom_ = 0.0;
    double timeTo_ = 0.0;
    std::int16_t radians_ = kCyclesPerTime;
    std::int16_t kind_ = kSpectrumAmplitude;
    DiagramSettings bands_;
    SpectrumTable source_;
    SpectrumTable result_;
    bool resultValid_ = false;
};

// Reads the table's signal over [t1, t2] (rows ordered so that time ascends), resamples N + 1 points,
// transforms the first N, averages the densities onto the target's bands and converts them to the kind;
// the edges are multiplied by 2π with the radian flag set. N must be a power of two; false when the
// signal has fewer than one row or the interval is empty (the target's values are then left at 0).
bool ComputeBandRecord(std::size_t n, const SpectrumTable& table, double t1, double t2, std::int16_t radians,
                       std::int16_t kind, DiagramSettings& target);

// The label of a spectrum or view column in the unit: the current system's text of the unit in one
// pair of brackets.
std::string SpectrumUnitLabel(const Unit& unit);

// Every value becomes x · value / f, f the SI value of one unit of the unit text; a text that does not
// read leaves the values unchanged (false).
bool ScaleByUnitText(const std::string& unitText, double x, double* values, std::size_t n);

// k sine components of random phase summed over n samples from a across the span b. Seed 0 takes the
// current calendar time.
void SynthesizeRandomPhaseSignal(unsigned seed, std::size_t k, const double* omega, const double* amplitude, double a,
                                 double b, std::size_t n, double* y, double* t);

// The text of a string resource of the spectrum views (Windows-1251), through the frame when it has one.
std::string SpectrumResourceText(int id);
