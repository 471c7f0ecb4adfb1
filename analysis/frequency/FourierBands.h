// The binned transform of a packed real FFT, its powers, and re-binning of band values onto other bands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bin j lies between binEdges[j] and binEdges[j + 1] and is centred on harmonic j + 1; the constant
// term is not binned.
struct FourierBands {
    std::uint32_t binCount = 0;
    std::vector<double> binEdges;
    std::vector<double> re, im, meanSquare, amplitude, rms, density;

    // meanSquare = (re² + im²)/2, amplitude = √(re² + im²), rms = amplitude/√2, density = meanSquare/width.
    void ComputePowers();
};

// m = N/2 bins of width 1/(2·h·m) from the packed layout of ForwardRealFft over N samples at step h.
void MakeFourierBands(std::size_t m, double h, const double* data, FourierBands& bands);

// Means of the piecewise-linear density curve through (edge 0, d[0]), the bin centres and (edge m, d[m-1])
// over the n target bands. Bands outside the curve stay 0; a band that reaches the last curve point ends
// the pass, it and every later band staying 0.
void RebinAverage(std::size_t m, const double* binEdges, const double* density, std::size_t n, const double* bandEdges,
                  double* out);

// Sums of the n bins' values onto the m target bands; a bin cut by a band edge adds its covered fraction.
void RebinSum(std::size_t n, const double* binEdges, const double* values, std::size_t m, const double* bandEdges,
              double* out);
