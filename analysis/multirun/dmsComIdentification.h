// The identification command ("identification"): finds values of model scalars for which the model
// reproduces reference data. Each evaluation sets the identified parameters, runs a study command,
// reads the output sensors of the reference values and the recorded series of the reference
// functions' sensors, and forms one criterion that an optimiser of the nonlinear solver minimises.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/commands/dmsCommand.h"
#include "solver/nlsolver/OptimizerTypes.h"

class dmsScalar;
class dmsBaseVariable;
class dmsConstraint;
class ConstraintExpression;
class dmsIdentificationVariable;
class dmsIdentificationFunction;
class dmsIdentificationValue;

namespace identification {

// 3 when the interval is empty (|hi − lo| below the double epsilon), 1 when it rises, else 2.
int IntervalDirection(double lo, double hi);
// The midpoints of n equal sub-intervals of [lo, hi]: lo + (hi − lo)(2j + 1)/(2n).
std::vector<double> ComparisonPoints(double lo, double hi, std::uint64_t n);

// The comparison of a recorded series with a reference function over [lo, hi] at n points.
struct SeriesComparison {
    double sumOfSquares = 0;
    // The segment range of the argument series that carried the points, ends included.
    std::size_t first = 0;
    std::size_t last = 0;
};
// Places the comparison points on one stretch of the argument series a that runs in the interval's
// direction, interpolates the output series y linearly at each of them and sums the squared
// differences to the reference. False when the points cannot all be placed (the series ends first,
// turns back, or has fewer than two samples) or the reference has no value.
bool CompareSeries(const std::vector<double>& a, const std::vector<double>& y, double lo, double hi, std::uint64_t n,
                   const std::function<bool(double, double&)>& reference, SeriesComparison& out);

}  // namespace identification

struct IdentifiedParameterRecord {
    std::string name;
    std::string unit;
    std::vector<double> history;
};

struct FunctionComparisonRecord {
    std::string functionName, outputName, argumentName;
    std::string outputUnit, argumentUnit;
    double lo = 0, hi = 0;
    // Per recorded iteration (the evaluation at its point), then per evaluation since the last one: the reference
    // at the compared arguments, the compared outputs and the compared arguments.
    std::vector<std::vector<double>> reference, output, argument;
};

struct ValueComparisonRecord {
    std::string outputName, referenceName;
    std::string outputUnit;
    // Per recorded iteration, then per evaluation since the last one, as the function records.
    std::vector<double> reference, computed;
};

class dmsComIdentification : public dmsCommand {
public:
    static constexpr std::int32_t kKindCode = 315;
    dmsComIdentification();
    ~dmsComIdentification() override;

    bool Update() override { return Verify(); }
    bool Verify() override;
    // Runs the optimisation; the success flag of the optimiser.
    bool Execute() override;
    // The result viewer the interface registers (the object commands of the popup menu).
    virtual bool ViewResults();
    bool CanBeNested() const override { return false; }

    // The last run succeeded and the model has not changed since.
    bool HasCurrentResult() const;
    // Applies the last recorded value of every parameter once; a parameter without a recorded value
    // leaves the model unchanged. The applied flag.
    bool ApplyResult();
    bool ResultApplied() const { return applied_; }

    Mekvora::NLSolver::ObjectiveData MakeObjectiveData();
    Mekvora::NLSolver::CallbackData MakeCallbackData();
    Mekvora::NLSolver::CallbackStopFunction MakeCallbackStopFunction();
    void CollectInputs();
    void WriteResults();

    int optimizerKind = 10;
    std::uint64_t evaluationLimit = 2147483647;
    std::uint64_t iterationLimit = 0;
    double tolerance = 0;

    std::string resultText;
    std::vector<IdentifiedParameterRecord> parameterRecords;
    std::vector<FunctionComparisonRecord> functionRecords;
    std::vector<ValueComparisonRecord> valueRecords;
    std::vector<double> objectiveHistory, criterionHistory, constraintHistory;
    bool success = false;

private:
    dmsPassport* Param(int slot) const;

    std::vector<dmsIdentificationVariable*> parameters_;
    std::vector<dmsIdentificationFunction*> functions_;
    std::vector<dmsIdentificationValue*> values_;
    std::vector<dmsConstraint*> constraints_;
    dmsCommand* study_ = nullptr;

    std::vector<dmsPassport*> varied_;
    std::vector<dmsPassport*> valueSensors_;
    std::unordered_map<const dmsBaseVariable*, std::vector<double>> series_;
    // The output and argument sensors of the functions, each once: their values at every frame of a study run
    // fill the series. Sensors written in place all have the name "[*]", so a series belongs to its sensor.
    std::vector<dmsBaseVariable*> seriesSensors_;
    // The points of the evaluations compared since the last recorded iteration, in order.
    std::vector<std::vector<double>> unrecordedPoints_;
    // Of the comparisons made since the last recorded iteration, keeps the one of the evaluation at point.
    void KeepComparisonOf(const std::vector<double>& point);
    std::vector<std::shared_ptr<ConstraintExpression>> entries_;
    std::uint64_t equalityCount_ = 0, inequalityCount_ = 0;
    std::vector<double> start_, scales_;
    std::vector<Mekvora::NLSolver::VariableBound> bounds_;
    std::vector<double> savedValues_;
    bool applied_ = false;
};
