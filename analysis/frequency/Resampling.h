// Linear resampling of a sampled curve (r points t, v with ascending t) onto a uniform grid, with an
// optional padding after the interval filled with the curve's mean.
#pragma once

#include <cstddef>

// n samples over [a, b] at step (b - a)/(n - 1), written to out; returns the step. When n <= 1 or the
// step is exactly 0 the result is 0 and out is untouched. Outside [t[0], t[r-1]] the end values hold.
double ResampleLinear(std::size_t r, const double* t, const double* v, double a, double b, std::size_t n, double* out);

// As ResampleLinear over [a, b + padding] (step (padding + b - a)/(n - 1)); samples past b take the
// mean of the curve over [a, b] when |padding| > 1e-8.
double ResampleWithPadding(std::size_t r, const double* t, const double* v, double padding, double a, double b,
                           std::size_t n, double* out);

// The mean of the piecewise-linear curve over [a, b]: its trapezoidal integral over the part of [a, b]
// inside [t[0], t[r-1]] divided by (b - a).
double CurveMean(std::size_t r, const double* t, const double* v, double a, double b);
