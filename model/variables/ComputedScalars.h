// Scalars whose value is computed when they are verified: a fixed copy of another value ("fixValue")
// and the definite integral of a function of one argument ("_S"). Both stay constant during a run.
#pragma once

#include "model/core/TypeCodes.h"
#include "model/variables/dmsBaseVariable.h"

// The part the computed scalars share: a variable of type SCALAR, verified again on every update.
class dmsComputedScalar : public dmsStoredVariable {
public:
    dmsComputedScalar(int methodCode, int parameterCount)
        : dmsStoredVariable(typecode::SCALAR, methodCode, parameterCount, std::nullopt, nullptr)
    {
    }
    bool Update() override { return Verify(); }
};

// Parameter 0: a numeric object whose unit and current value are copied.
class dmsScalarFixValue : public dmsComputedScalar {
public:
    dmsScalarFixValue() : dmsComputedScalar(methodcode::COPY, 1) {}
    // Copies the unit and the current value; false when there is no value to copy.
    bool Verify() override;
};

// Parameters: the function of one argument, the lower and the upper limit, the optional relative
// tolerance. The unit is the function's value unit times its argument's.
class dmsScalarIntegral : public dmsComputedScalar {
public:
    static constexpr double kDefaultTolerance = 1e-6;

    dmsScalarIntegral() : dmsComputedScalar(methodcode::INTEGRAL, 4) {}
    // Checks the function and the limits, reads the tolerance and integrates; every refusal is
    // reported in group 26 and leaves the value as it was.
    bool Verify() override;
};
