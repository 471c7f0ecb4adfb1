// The evaluation steps of the analyses that vary model parameters: put values into the varied
// scalars and prepare the model again, run the command, read the outputs.
#pragma once

#include <vector>

class dmsPassport;

// A scalar defined by a value; the value-objects layer implements it.
class VariedScalar {
public:
    virtual ~VariedScalar() = default;
    // Whether parameter 0 is a plain numeric value (only such scalars are varied).
    virtual bool CanBeVaried() const = 0;
    virtual double CurrentScalarValue() const = 0;
    virtual void SetValue(double value) = 0;
};

// The value interface of run-time variables.
class VariableValue {
public:
    virtual ~VariableValue() = default;
    virtual bool CurrentValue(double& out) = 0;
};

// A command that runs its own calculation.
class ExecutableCommand {
public:
    virtual ~ExecutableCommand() = default;
    virtual bool Execute() = 0;
};

bool ApplyVariedValues(const std::vector<dmsPassport*>& varied, const std::vector<double>& values, bool refreshFrame);
bool EvaluateVariedPoint(const std::vector<dmsPassport*>& varied, const std::vector<double>& values,
                         const std::vector<dmsPassport*>& outputs, dmsPassport* command, std::vector<double>& results);
// False when a read fails; results then hold the values read before it.
bool ReadOutputs(const std::vector<dmsPassport*>& outputs, std::vector<double>& results);
