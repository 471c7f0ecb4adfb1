// Outcome codes of the optimisers and nonlinear-system solvers, their fixed texts, and the exceptions
// through which callers' functions and stop requests end a run.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <string_view>

namespace Mekvora::NLSolver {

namespace NLSolverMessages {
// The values are a contract with the analysis commands (they report code 162 + value of group 37).
enum Message : std::int32_t {
    OptimumFound = 0,
    ParameterAccuracyNotReached = 1,
    ConstraintAccuracyNotReached = 2,
    ZeroHessianDeterminant = 3,
    InfeasibleStartPoint = 4,
    Success = 5,
    SystemAccuracyNotReached = 6,
    StoppedByUser = 7,
    OutOfBounds = 8,
    ObjectiveFunctionFailed = 9,
    ResidualFunctionFailed = 10,
    DerivativeFunctionFailed = 11,
    ConstraintsRequired = 12,
};
}  // namespace NLSolverMessages

// Texts in the core's 8-bit code page (Windows-1251), indexed by message value; each view is also
// zero-terminated so that it can serve as an exception's what().
extern const std::array<std::string_view, 13> NLSolverMessageText;

class NLException : public std::exception {
public:
    ~NLException() override = default;
    const char* what() const noexcept override = 0;
    virtual NLSolverMessages::Message Code() const noexcept = 0;
};

class ObjectiveFunctionException : public NLException {
public:
    const char* what() const noexcept override;
    NLSolverMessages::Message Code() const noexcept override { return NLSolverMessages::ObjectiveFunctionFailed; }
};

class ResidualFunctionException : public NLException {
public:
    const char* what() const noexcept override;
    NLSolverMessages::Message Code() const noexcept override { return NLSolverMessages::ResidualFunctionFailed; }
};

class DerivativeFunctionException : public NLException {
public:
    const char* what() const noexcept override;
    NLSolverMessages::Message Code() const noexcept override { return NLSolverMessages::DerivativeFunctionFailed; }
};

class StopException : public NLException {
public:
    const char* what() const noexcept override;
    NLSolverMessages::Message Code() const noexcept override { return NLSolverMessages::StoppedByUser; }
};

}  // namespace Mekvora::NLSolver
