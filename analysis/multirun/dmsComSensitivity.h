// Screening sensitivity by elementary effects: base points spread as a Latin hypercube over the box
// of the varied scalars' bounds, one run at each base point and one after a step of each varied scalar
// in turn; per output and varied scalar the mean of the absolute effects (μ*) and their standard
// deviation (σ) go into a result table.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/commands/dmsCommand.h"

// Draws the level positions of the base points: N levels per varied scalar, each level used once
// per dimension (a Latin hypercube); when no new combination can be drawn the grid is refined to 2N
// and then 3N levels, and after that the sampler gives up.
class BasePointSampler {
public:
    BasePointSampler(std::size_t dimensions, std::uint64_t points, std::vector<std::pair<double, double>> ranges,
                     std::uint64_t cap, std::uint32_t seed);

    // The level positions of the next base point; false once the grid cannot be refined further.
    bool Next(std::vector<std::uint64_t>& positions);
    // Marks the last drawn positions as used and forgets the combinations tried since the last one.
    void Accept();
    // The grid has N·m levels per dimension.
    std::uint64_t Multiplier() const { return multiplier_; }
    const std::vector<std::pair<double, double>>& Ranges() const { return ranges_; }

    // A rank uniform in [0, count − 1] by the nearly divisionless method on the 32-bit outputs.
    static std::uint64_t UniformRank(std::mt19937& engine, std::uint64_t count);

private:
    std::size_t dimensions_;
    std::uint64_t points_;
    std::vector<std::pair<double, double>> ranges_;
    std::uint64_t multiplier_ = 1;
    std::vector<std::vector<bool>> free_;
    std::vector<std::uint64_t> last_;
    std::set<std::vector<std::uint64_t>> tried_;
    std::uint64_t cap_;
    std::mt19937 engine_;
};

// The relative step for N base points: 0.5 − 0.125/N when 0.5 is a whole multiple of 0.25/N in double
// arithmetic (to 1e-8), else 0.5.
double MorrisRelativeStep(std::uint64_t points);

// "sensitivity".
class dmsComSensitivity : public dmsCommand {
public:
    static constexpr std::int32_t kKindCode = 323;
    static constexpr std::uint32_t kSeed = 10011999;
    // The most base points a run takes: the level bitsets and the effect store are sized by N (and
    // up to 3N) before the first run, so a larger N is refused by the check.
    static constexpr std::uint64_t kPointLimit = 1000000;
    dmsComSensitivity();

    bool Update() override { return Verify(); }
    bool Verify() override;
    // True when complete results were computed.
    bool Execute() override;
    // The result viewer the interface registers (the object commands of the popup menu).
    virtual bool ViewResults();
    bool CanBeNested() const override { return false; }
    bool HasResults() const;

    void PrepareRun();
    void ComputeStatistics();
    void WriteResults();

    std::vector<std::string> inputNames, inputUnits, outputNames, outputUnits;
    std::vector<std::pair<double, double>> ranges;
    std::uint64_t points = 0;
    double delta = 0.5;
    // [output][varied scalar]
    std::vector<std::vector<double>> mu, muStar, sigma;
    bool resultsFlag = false;
    std::vector<double> savedValues;
    // The elementary effects of the last run: [slot][varied scalar][output].
    std::vector<std::vector<std::vector<double>>> effects;

private:
    std::vector<dmsPassport*> varied_, lower_, upper_, outputs_;
    dmsPassport* pointScalar_ = nullptr;
    dmsCommand* inner_ = nullptr;
};
