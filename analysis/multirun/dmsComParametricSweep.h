// The parametric sweep: runs an inner command once at every point of a regular grid over a few
// independent scalars, keeps the final value of every output (and, with the results cache on, each
// output's history over the run), puts the scalars back and writes the result table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/multirun/MultiRunSteps.h"
#include "model/commands/dmsCommand.h"

class dmsScalar;
class dmsBaseVariable;

namespace sweep {

// The number of points a point-count value stands for: a value within 1e-8 of a whole number takes
// that number (1.99999999 is 2, never a one-point grid), any other value its floor; 0 for a negative
// or non-finite value.
std::uint64_t PointCount(double value);
// The largest grid a sweep runs; a larger one is refused by the check before anything is built.
inline constexpr std::uint64_t kGridLimit = 1000000;
// S, S + D/(N − 1), …, S + D; empty for fewer than two points.
std::vector<double> AxisValues(double start, double increment, std::uint64_t points);
// The Cartesian product of the axes, the first axis varying slowest and the last fastest.
std::vector<std::vector<double>> Grid(const std::vector<std::vector<double>>& axes);
// The step folder and the per-step project names are shared with the other series commands.
using multirun::FreeFolderName;
using multirun::StepProjectName;

}  // namespace sweep

// The folder of the per-step projects of the sweep that runs now; empty outside a sweep run.
std::optional<std::string> SweepStepFolder();
// The step (from 1) of the running sweep and the grid point of it, for the per-step project's name;
// false outside a sweep run.
bool SweepCurrentStep(std::uint64_t& step, std::vector<std::string>& names, std::vector<double>& values);

// "parametricSweep".
class dmsComParametricSweep : public dmsCommand {
public:
    static constexpr std::int32_t kKindCode = 313;
    dmsComParametricSweep();
    ~dmsComParametricSweep() override;

    bool Update() override { return Verify(); }
    bool Verify() override;
    // True when the sweep ran through or the user stopped it, false when a step failed.
    bool Execute() override;
    // The result viewers the interface registers (the object commands of the popup menu).
    virtual bool ViewFinalResults();
    virtual bool ViewTrajectories();
    bool CanBeNested() const override { return false; }

    bool HasResults() const;
    bool HasTrajectories() const;
    void WriteResultFile();

    // Labels, axes, grid and the results of the finished points (see the class comment).
    std::vector<std::string> variedNames, variedUnits, outputNames, outputUnits;
    std::vector<std::vector<double>> valueLists;
    std::vector<std::vector<double>> grid;
    std::vector<std::vector<double>> finalOutputs;
    // Per finished point, per output, the values at every recorded frame; and the frame times.
    std::vector<std::vector<std::vector<double>>> trajectories;
    std::vector<std::vector<double>> frameTimes;
    std::uint64_t currentStep = 0;
    std::optional<std::string> stepFolder;
    std::vector<double> savedValues;

private:
    void PrepareSweep();

    std::vector<dmsPassport*> variedList_, startList_, incrementList_, countList_, outputList_;
    dmsCommand* inner_ = nullptr;
};
