// One-dimensional minimisers that refine a bracketed minimum: golden section, successive quadratic fit
// and Brent's combination of both.
#pragma once

#include "solver/nlsolver/Bracketing.h"

#include <cstdint>
#include <memory>

namespace Mekvora::NLSolver {

struct UnivarMinimum {
    bool converged = false;
    double x = 0.0;
    double value = 0.0;
};

class UnivarMinimizer {
public:
    UnivarMinimizer(int kind, const ScalarFunction& f, double tolerance) : kind(kind), function(f), tolerance(tolerance)
    {
    }
    virtual ~UnivarMinimizer() = default;
    virtual UnivarMinimum FindMinimum(const MinimumBracket& bracket) = 0;

    int kind;
    ScalarFunction function;  // replaced by the exact line search before every search
    double tolerance;
    std::int64_t maxIterations = 100;
};

class UnivarMinGoldenSection : public UnivarMinimizer {
public:
    using UnivarMinimizer::UnivarMinimizer;
    UnivarMinimum FindMinimum(const MinimumBracket& bracket) override;
};

class UnivarMinQuadraticFit : public UnivarMinimizer {
public:
    using UnivarMinimizer::UnivarMinimizer;
    UnivarMinimum FindMinimum(const MinimumBracket& bracket) override;
};

class UnivarMinBrentDekker : public UnivarMinimizer {
public:
    using UnivarMinimizer::UnivarMinimizer;
    UnivarMinimum FindMinimum(const MinimumBracket& bracket) override;
};

// 0 golden section, 1 quadratic fit, 2 Brent; empty for any other kind.
std::unique_ptr<UnivarMinimizer> CreateUnivarMinimizer(int kind, const ScalarFunction& f, double tolerance);

}  // namespace Mekvora::NLSolver
