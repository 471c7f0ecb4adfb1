// Screening sensitivity on a full grid: every varied scalar takes L equally spaced values between its
// bounds (both included), the model runs at every grid point, and per varied scalar and output the
// result is the largest spread (max − min) of the output along the grid lines of that scalar.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/commands/dmsCommand.h"

// The largest grid the command runs; a larger one is refused by the check before anything is built.
inline constexpr std::uint64_t kHypercubeGridLimit = 1000000;

// The number of grid points Π counts, or nothing when it passes the limit (or a count is 0).
std::optional<std::uint64_t> HypercubeGridSize(const std::vector<std::uint64_t>& counts,
                                               std::uint64_t limit = kHypercubeGridLimit);
// Every index vector in append order: (0,0), (1,0), (2,0), (0,1), … for counts 3 and 2.
std::vector<std::vector<std::uint64_t>> HypercubeGrid(const std::vector<std::uint64_t>& counts);

// One recorded grid point: its index vector, whether its run succeeded and the outputs it read.
struct HypercubeRecord {
    std::vector<std::uint64_t> index;
    bool ok = false;
    std::vector<double> outputs;
};
// Per varied scalar the spreads of the outputs over the grid lines along it (lines of the successful
// points that agree in every other index); nothing for a scalar without a line of two such points.
std::vector<std::optional<std::vector<double>>> HypercubeSpreads(const std::vector<HypercubeRecord>& records,
                                                                 std::size_t variedCount);

// "sensitivityHC".
class dmsComSensitivityHC : public dmsCommand {
public:
    static constexpr std::int32_t kKindCode = 324;
    dmsComSensitivityHC();

    bool Update() override { return Verify(); }
    bool Verify() override;
    // True when at least one varied scalar got a result.
    bool Execute() override;
    // The result viewer the interface registers (the object commands of the popup menu).
    virtual bool ViewResults();
    bool CanBeNested() const override { return false; }
    bool HasResults() const;

    void PrepareRun();
    void BuildGrid();
    std::vector<double> GridPointValues(const std::vector<std::uint64_t>& index) const;
    void ComputeMaxDiff(const std::vector<HypercubeRecord>& records);
    void WriteResults();

    std::vector<std::string> inputNames, inputUnits, outputNames, outputUnits;
    std::vector<std::pair<double, double>> ranges;
    std::vector<std::uint64_t> counts;
    std::vector<std::vector<std::uint64_t>> grid;
    std::vector<std::optional<std::vector<double>>> results;
    bool resultsFlag = false;
    std::vector<double> savedValues;

private:
    std::vector<dmsPassport*> varied_, lower_, upper_, counts_, outputs_;
    dmsCommand* inner_ = nullptr;
};
