// The Monte Carlo analysis: runs an inner command many times, each time with a value drawn for every
// varied scalar from that scalar's random value, reads the final value of every output, and writes
// the inputs, the outputs and the outcome of every run into a semicolon-separated ".mcr" file.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/commands/dmsCommand.h"

class dmsRandomValue;
class dmsBaseVariable;
struct Pcg32;

// The generator state random value k (from 0) of the list starts from: fixed seeding gives the
// stream of 10011999 + k, so every execution draws the same values.
Pcg32 MonteCarloFixedSeed(std::uint64_t k);

// The folder of the per-run projects of the Monte Carlo series that runs now; empty outside one.
std::optional<std::string> MonteCarloStepFolder();
// The run number (from 1), the varied scalars' names and the values drawn for the run in progress;
// false outside a series or before the run's inputs are drawn.
bool MonteCarloCurrentStep(std::uint64_t& step, std::vector<std::string>& names, std::vector<double>& values);

// "MonteCarlo".
class dmsComMonteCarlo : public dmsCommand {
public:
    static constexpr std::int32_t kKindCode = 300;
    dmsComMonteCarlo();
    ~dmsComMonteCarlo() override;

    bool Update() override { return Verify(); }
    bool Verify() override;
    // True whenever the series got to its end (a stopped series included).
    bool Execute() override;
    // The viewer of the popup menu's command 1065: this command has nothing to show.
    virtual bool ViewResults() { return true; }
    bool CanBeNested() const override { return false; }

    void PrepareRun();
    void WriteResults();

    std::uint64_t runCount = 0;
    std::vector<dmsRandomValue*> randomValues;
    std::vector<dmsPassport*> variedScalars;
    std::vector<dmsPassport*> outputs;
    std::set<std::uint64_t> selectedRuns;
    bool randomSeed = false;
    std::vector<std::string> inputNames, inputUnits, outputNames, outputUnits;
    // One entry per recorded run; a run stopped by the user has its inputs but no flag and no outputs,
    // and a failed run has no outputs.
    std::vector<bool> success;
    std::vector<std::vector<double>> inputRows;
    std::vector<std::vector<double>> outputRows;
    std::uint64_t currentRun = 0;
    std::optional<std::string> fileName;
    std::optional<std::string> stepFolder;

private:
    std::vector<dmsPassport*> inputList_, outputList_, calcList_;
    dmsPassport* countScalar_ = nullptr;
    dmsPassport* fileParam_ = nullptr;
    dmsPassport* seedKey_ = nullptr;
    dmsCommand* inner_ = nullptr;
};
