// Sensors whose value is the root of a scalar equation, solved anew whenever the value is needed: the
// free argument of a function whose other arguments come from sensors, and the value of a variable
// sensor that makes a residual sensor zero.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "model/core/DependencySets.h"
#include "model/variables/dmsSensor.h"
#include "solver/nlsolver/NLEqSolver.h"

class dmsFunction;
class dmsSensorVar;

// "equationRoot": F(s_1, ..., x, ..., s_m) = 0 for the argument k of F (key nUnknown, counted from 1),
// the other arguments taken from the sensors of the list in order; inside [domainX0, domainX1] when
// both are given, else searched from 0.
class dmsEquationRoot : public dmsSensor {
public:
    static constexpr int kMethodCode = 3832;
    // The most arguments a function is evaluated with.
    static constexpr int kMaxArguments = 5;
    dmsEquationRoot();

    bool Update() override { return Verify(); }
    // (16,13) for a list of other objects, (20,39) for a function without arguments, (20,40) when the
    // list does not hold one sensor per other argument, (20,42) for more than five arguments or an
    // unknown's number outside 1..n, (20,41) for a number with a unit, (26,78)/(26,74)/(26,79) for a
    // tolerance or bound of another dimension than the unknown, (26,80) for a half-given interval,
    // (26,81) for an upper bound below the lower one, (26,131) for Newton's method on a function without
    // derivative. Builds the solver and solves once.
    bool Verify() override;
    void Compute() override;
    void RecomputeUpdateLevel() override;
    DependencySets CollectDependencies() override;

    int Unknown() const { return unknown_; }
    int SolverKind() const { return solver_ ? solver_->kind : -1; }

private:
    dmsFunction* function_ = nullptr;
    std::vector<dmsBaseVariable*> sensors_;
    double tolerance_ = 1e-9;
    double lower_ = 0.0;
    double upper_ = 0.0;
    bool bounded_ = false;
    std::function<std::optional<double>()> solve_;
    int unknown_ = 0;
    std::array<double, kMaxArguments> arguments_{};
    std::unique_ptr<Mekvora::NLSolver::NLEqSolver> solver_;
};

// "rootValue": r(y) = 0 for the variable sensor y (parameter 0) with r the residual sensor
// (parameter 1), by Brent-Dekker inside [domainX0, domainX1] or from y's initial value. The sensor
// becomes y's source.
class dmsRootValue : public dmsSensor {
public:
    static constexpr int kMethodCode = 3843;
    dmsRootValue();
    ~dmsRootValue() override;

    // The dependency set becomes {r}; then (20,44) when y is no variable sensor, (20,19) when r is no
    // sensor, (20,35) when y has another source or is driven by a reform.
    bool UpdateDependencies() override;
    bool Update() override { return Verify(); }
    // (20,92)-(20,94) for a tolerance or bound of another dimension than y, (26,80) for a half-given
    // interval, (26,81) for an upper bound below the lower one.
    bool Verify() override;
    // Builds the solver.
    bool Fixation() override;
    void Compute() override;
    void RecomputeUpdateLevel() override;
    DependencySets CollectDependencies() override;

private:
    bool Check();
    void BuildSolver();

    dmsSensorVar* variable_ = nullptr;
    dmsSensor* residual_ = nullptr;
    double tolerance_ = 1e-9;
    bool bounded_ = false;
    double lower_ = 0.0;
    double upper_ = 0.0;
    std::function<std::optional<double>()> solve_;
    std::unique_ptr<Mekvora::NLSolver::NLEqSolver> solver_;
};

// Adds the classes to the table of sensor classes and their descriptors to the dictionary's build.
void InstallRootSensorKinds();
