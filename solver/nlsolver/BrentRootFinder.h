// A zero of a scalar function on an interval with a sign change, by Brent's method (the zeroin form),
// for callers whose function may have no value at a point; and the uniform axis of a two-argument
// table filled from its ends and a step or a point count.
#pragma once

#include <vector>

class BrentRootFinder {
public:
    // The function at x into out; false when it has no value there.
    using Function = bool (*)(void* context, double x, double* out);

    BrentRootFinder(double xTolerance, double fTolerance);

    // The root of function between a and b, given its values there. False (root 0) when the values do
    // not have opposite signs outside the dead zone of 1e-8, or when the function fails or gives a value
    // that is not a finite number (at an end or at any point of the search).
    bool Solve(double a, double fa, double b, double fb, double* root) const;

    double xTolerance;
    double fTolerance;
    double epsilon;
    Function function = nullptr;
    void* context = nullptr;
};

// Fills axis from start to end: by step (byStep) the points start, start + step, ... with end last,
// or count points evenly spaced. start == end empties the axis; start > end changes nothing.
void buildUniformAxis(std::vector<double>& axis, int& count, double& step, double start, double end, bool byStep,
                      double stepOrCount);
