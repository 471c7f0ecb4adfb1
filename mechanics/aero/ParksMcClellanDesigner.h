// Linear-phase FIR filters with a symmetric impulse response that best approximate a piecewise constant
// response in the weighted minimax sense: the Remez exchange on a dense frequency grid with barycentric
// Lagrange interpolation, then the coefficients by frequency sampling.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct ParksMcClellanResult {
    // -1 on success, else the code of the fault (see ParksMcClellanDesigner::Code).
    int code = -1;
    std::vector<double> coefficients;
    // |delta| of the last interpolation: the largest weighted deviation on the extremals.
    double deviation = 0.0;
    bool Succeeded() const { return code < 0; }
};

class ParksMcClellanDesigner {
public:
    // The faults, in the order a design checks them.
    enum Code : int {
        TooFewCoefficients = 0,
        NoBand = 1,
        DesiredCountMismatch = 2,
        WeightCountMismatch = 3,
        BadSamplingFrequency = 4,
        NegativeEdge = 5,
        BadBandOrder = 6,
        EdgeAboveNyquist = 7,
        BadWeight = 8,
        DeviationDecreased = 9,
        TooFewExtrema = 10,
        IterationLimit = 11,
    };

    using Band = std::pair<double, double>;

    // Validates the inputs (bands as (lower, upper) edges in Hz), builds the grid and the first
    // extremals and runs the exchange.
    ParksMcClellanResult Design(std::uint64_t n, const std::vector<Band>& bands, const std::vector<double>& desired,
                                const std::vector<double>& weights, double fs);
    // The interpolation data for the current extremals; answers |delta|.
    double ComputeParameters();
    // The exchange loop and the final coefficients.
    ParksMcClellanResult Iterate();

    std::uint64_t iterationLimit = 25;
    std::uint64_t gridDensity = 16;

    // Working data of the last design, open for inspection.
    std::vector<double> gridDesired;
    std::vector<double> grid;  // frequency / fs, 0..0.5
    std::vector<double> gridWeight;
    std::vector<std::uint64_t> extremals;
    std::vector<double> baryWeights;
    std::vector<double> abscissae;  // cos(2 pi f) at the extremals
    std::vector<double> extremalValues;

private:
    double Interpolate(double t) const;
    double Delta() const { return delta_; }

    std::uint64_t n_ = 0;
    std::uint64_t r_ = 0;
    double fs_ = 0.0;
    double delta_ = 0.0;
};
