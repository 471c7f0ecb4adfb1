// Intervals for one-variable searches: three points around a minimum, two ends around a sign change.
#pragma once

#include <functional>

namespace Mekvora::NLSolver {

using ScalarFunction = std::function<double(double)>;

// x1 lies between x0 and x2 with the lowest value when bracketing succeeded; x2 is where the search
// started, so the points may run either way.
struct MinimumBracket {
    double x0 = 0.0;
    double x1 = 0.0;
    double x2 = 0.0;
    double f0 = 0.0;
    double f1 = 0.0;
    double f2 = 0.0;
};

// a started at the start value, b at start + step; the numbers mean nothing when found is false.
struct RootBracket {
    double b = 0.0;
    double a = 0.0;
    double fb = 0.0;
    double fa = 0.0;
    bool found = false;
};

MinimumBracket BracketMinimum(const ScalarFunction& f, double start, double step);
RootBracket BracketRoot(const ScalarFunction& f, double start, double step, double factor);

}  // namespace Mekvora::NLSolver
