/*
 * Widens an interval from a start point and a step until sampled values show a minimum or a sign
 * change inside it. The minimum search walks downhill over three points, stepping by a parabola or
 * the golden ratio; the root search pushes one end outwards at a time. Both stop after a fixed
 * number of rounds, and just the root search reports failure.
 */
#include "solver/nlsolver/Bracketing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Mekvora::NLSolver {

MinimumBracket BracketMinimum(const ScalarFunction& f, double start, double step)
{
    const double phi = (1.0 + std::sqrt(5.0)) / 2.0;
    double a = start;
    double b = start + step;
    double fa = f(a);
    double fb = f(b);
    // Makes a to b the downhill direction, so the walk may run against the given step.
    if (fb > fa) {
        std::swap(a, b);
        std::swap(fa, fb);
    }
    double c = b + phi * (b - a);
    double fc = f(c);
    for (int k = 1; fb > fc && k < 50; ++k) {
        const double r = (b - a) * (fb - fc);
        const double q = (b - c) * (fb - fa);
        const double num = (b - c) * q - (b - a) * r;
        const double diff = q - r;
        const int sigma = diff > 1e-8 ? 1 : (diff < -1e-8 ? -1 : 0);
        const double ulim = b + 100.0 * (c - b);
        double u = 0.0;
        double fu = 0.0;
        if (sigma != 0) {
            // The vertex of the parabola through the three points: for (x - 3)^2 from 0 with step
            // 1, the points 0, 1 and 2.618 give u = 3.
            u = b - num / (2.0 * sigma * std::max(std::abs(diff), 1e-20));
            if ((b - u) * (u - c) > 0.0) {
                fu = f(u);
                if (fu < fc)
                    return {c, u, b, fc, fu, fb};
                if (fu > fb)
                    return {u, b, a, fu, fb, fa};
                u = c + phi * (c - b);
                fu = f(u);
            } else if ((c - u) * (u - ulim) > 0.0) {
                fu = f(u);
                if (fu < fc) {
                    b = c;
                    c = u;
                    u = c + phi * (c - b);
                    fb = fc;
                    fc = fu;
                    fu = f(u);
                }
            } else if ((u - ulim) * (ulim - c) >= 0.0) {
                u = ulim;
                fu = f(u);
            } else {
                u = c + phi * (c - b);
                fu = f(u);
            }
        } else {
            u = num * (c - b) < 0.0 ? ulim : c + phi * (c - b);
            fu = f(u);
        }
        a = b;
        b = c;
        c = u;
        fa = fb;
        fb = fc;
        fc = fu;
    }
    return {c, b, a, fc, fb, fa};
}

RootBracket BracketRoot(const ScalarFunction& f, double start, double step, double factor)
{
    double a = start;
    double b = start + step;
    double fa = f(a);
    double fb = f(b);
    for (int k = 0;;) {
        if (fa * fb < -1e-8)
            return {b, a, fb, fa, true};
        // The end with the smaller magnitude moves away from the other, and near ties move b. With
        // factor 2, ends 0 and 1 become -2 and 1, or 0 and 3.
        if (std::abs(fb) - 1e-8 > std::abs(fa)) {
            a = a + factor * (a - b);
            fa = f(a);
        } else {
            b = b + factor * (b - a);
            fb = f(b);
        }
        if (++k >= 50)
            return {};
    }
}

}  // namespace Mekvora::NLSolver
