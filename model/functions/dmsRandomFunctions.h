// Random functions of one argument: each Verify draws one realisation of a stationary random process
// over an interval, a sum of sines over frequency bands with random phases, and keeps it as a table
// of points that is then interpolated linearly. "random1" takes its bands from a frequency scale and
// a distribution function; "whiteNoise" spreads a root-mean-square value evenly over a band.
#pragma once

#include <memory>
#include <vector>

#include "base/Unit.h"
#include "model/functions/dmsFunction.h"

class Table;

// What a random function asks of a frequency scale: its band limits in SI, in the scale's order,
// and the scale's unit. The frequency scale objects implement it.
class FrequencyBandSource {
public:
    virtual ~FrequencyBandSource() = default;
    // False when the scale cannot give its limits.
    virtual bool BandLimits(std::vector<double>& limits) = 0;
    virtual Unit ScaleUnit() const = 0;
};

// One realisation y(x_j) = sum_k A_k sin(c_k x_j + phi_k) at count points from x0 over length,
// phases drawn one per band in order from a generator seeded with seed (0: the clock in seconds).
// The generator is the function's own, so a fixed seed always gives the same realisation and no
// other user of random numbers is disturbed.
void SynthesizeRandomSignal(int seed, int bands, const double* angular, const double* amplitudes, double x0,
                            double length, int count, double* values, double* arguments);

// The fixed seeds selected by the random types 1 to 4; 0 takes the clock.
int RandomSeedOfType(int type);

// The most points a realisation may hold.
inline constexpr long long kMaxRandomPoints = 2'000'000;

class dmsRandomFunctionBase : public dmsFunction {
public:
    using dmsFunction::dmsFunction;
    ~dmsRandomFunctionBase() override;
    bool Update() override { return Verify(); }
    double ArgumentMin(unsigned) override;
    double ArgumentMax(unsigned) override;
    bool Calc(double* out, double x, double, double, double, double) override;
    bool Integrate1(double lower, double upper, double relTol, double* out) override;

    // The realisation: column 0 the arguments, column 1 the values; null before a successful Verify.
    const Table* RandomRealisationTable() const { return table_.get(); }

protected:
    // The "randomDetail" and "randomType" keys from their slots; false after the message.
    bool ReadDetailAndType(int detailSlot, int typeSlot, int& detail, int& type);
    // Generates the realisation over the bands and replaces the table; the point count is checked.
    bool Generate(const std::vector<double>& angular, const std::vector<double>& amplitudes, double x0, double length,
                  double topFrequency, int detail, int type, const Unit& argumentUnit, const Unit& valueUnit);

private:
    std::unique_ptr<Table> table_;
};

class dmsRandomFunction1 : public dmsRandomFunctionBase {
public:
    dmsRandomFunction1();
    bool Verify() override;
};

class dmsWhiteNoiseFunction : public dmsRandomFunctionBase {
public:
    dmsWhiteNoiseFunction();
    bool Verify() override;
};
