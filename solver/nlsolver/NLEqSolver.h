// Root finders for one equation f(x) = 0: bisection, Brent-Dekker and Newton, within an interval, a
// bracket or from a start value. They answer with a root or nothing and never report errors otherwise.
#pragma once

#include "solver/nlsolver/Bracketing.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace Mekvora::NLSolver {

class NLEqSolver {
public:
    NLEqSolver(int kind, const ScalarFunction& f, double tolerance) : tolerance(tolerance), kind(kind), function(f) {}
    virtual ~NLEqSolver() = default;
    virtual std::optional<double> SolveInBracket(const RootBracket& bracket) = 0;
    virtual std::optional<double> Solve(double a, double b);
    virtual std::optional<double> SolveFrom(double start);

    double tolerance;
    std::uint64_t maxIterations = 100;
    int kind;
    ScalarFunction function;
    // Admissible interval; only Newton uses it.
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();
};

class NLEqBisection : public NLEqSolver {
public:
    NLEqBisection(const ScalarFunction& f, double tolerance) : NLEqSolver(0, f, tolerance) {}
    std::optional<double> SolveInBracket(const RootBracket& bracket) override;
};

class NLEqBrentDekker : public NLEqSolver {
public:
    NLEqBrentDekker(const ScalarFunction& f, double tolerance) : NLEqSolver(1, f, tolerance) {}
    std::optional<double> SolveInBracket(const RootBracket& bracket) override;
};

class NLEqNewton : public NLEqSolver {
public:
    NLEqNewton(const ScalarFunction& f, const ScalarFunction& derivative, double tolerance)
        : NLEqSolver(2, f, tolerance), derivative(derivative)
    {
    }
    std::optional<double> SolveInBracket(const RootBracket& bracket) override;
    std::optional<double> Solve(double a, double b) override;
    std::optional<double> SolveFrom(double start) override;

    ScalarFunction derivative;  // may be empty: a forward difference then stands in
};

// 0 bisection, 1 Brent-Dekker, 2 Newton (the only one that keeps the derivative); null for any other
// kind. The caller owns the result.
NLEqSolver* CreateNLEqSolver(int kind, const ScalarFunction& f, const ScalarFunction& derivative, double tolerance);

}  // namespace Mekvora::NLSolver
