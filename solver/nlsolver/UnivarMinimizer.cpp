/*
 * Narrows a bracket around a minimum until the tolerance is met or maxIterations runs out, then
 * returns the better point with a converged flag. Golden section takes only the abscissae from the
 * bracket and evaluates its own points. The other two start from function values stored in the
 * bracket, so these must come from the same function that is being searched.
 */
#include "solver/nlsolver/UnivarMinimizer.h"

#include <cmath>
#include <limits>
#include <utility>

namespace Mekvora::NLSolver {

std::unique_ptr<UnivarMinimizer> CreateUnivarMinimizer(int kind, const ScalarFunction& f, double tolerance)
{
    switch (kind) {
    case 0: return std::make_unique<UnivarMinGoldenSection>(0, f, tolerance);
    case 1: return std::make_unique<UnivarMinQuadraticFit>(1, f, tolerance);
    case 2: return std::make_unique<UnivarMinBrentDekker>(2, f, tolerance);
    default: return nullptr;
    }
}

UnivarMinimum UnivarMinGoldenSection::FindMinimum(const MinimumBracket& bracket)
{
    const double R = (std::sqrt(5.0) - 1.0) / 2.0;
    const double C = 1.0 - R;
    double e0 = bracket.x0;
    double e3 = bracket.x2;
    const double m = bracket.x1;
    double p1 = 0.0;
    double p2 = 0.0;
    // The bracket's middle point is kept and the second probe goes into the longer part, which
    // gives the order e0, p2, p1, e3 in either direction. For 3, 1, 0 the longer part is 3 to 1,
    // so p1 = 1 and p2 = 1 + 0.382 * 2 = 1.764.
    if (std::abs(bracket.x0 - bracket.x1) > std::abs(bracket.x1 - bracket.x2)) {
        p1 = m;
        p2 = m + C * (bracket.x0 - m);
    } else {
        p2 = m;
        p1 = m - C * (m - bracket.x2);
    }
    double g1 = function(p1);
    double g2 = function(p2);
    std::int64_t i = 0;
    while (std::abs(e0 - e3) > tolerance * (std::abs(p1) + std::abs(p2)) && i < maxIterations) {
        ++i;
        // The lower probe is reused in the narrowed bracket, so a pass costs one evaluation.
        if (g1 > g2) {
            e3 = p1;
            p1 = p2;
            g1 = g2;
            p2 = C * e0 + R * p2;
            g2 = function(p2);
        } else {
            e0 = p2;
            p2 = p1;
            g2 = g1;
            p1 = R * p1 + C * e3;
            g1 = function(p1);
        }
    }
    const bool converged = i < maxIterations;
    if (g1 < g2)
        return {converged, p1, g1};
    return {converged, p2, g2};
}

UnivarMinimum UnivarMinQuadraticFit::FindMinimum(const MinimumBracket& bracket)
{
    // The replacement rules below keep a bracket ordered x0 > x1 > x2; a bracket found by stepping
    // towards smaller abscissae arrives the other way round and would lose its minimum.
    double x0 = bracket.x0, x1 = bracket.x1, x2 = bracket.x2;
    double f0 = bracket.f0, f1 = bracket.f1, f2 = bracket.f2;
    if (x0 < x2) {
        std::swap(x0, x2);
        std::swap(f0, f2);
    }
    const double C = (3.0 - std::sqrt(5.0)) / 2.0;
    for (std::int64_t i = 0; i < maxIterations; ++i) {
        // The vertex of the parabola through the three points. For (x - 1)² at 3, 2, 0 the values
        // are 4, 1, 1, den is -6 and the sum above it -12, so h = 0.5 * -12 / -6 = 1.
        const double den = (x1 - x0) * f2 + (x0 - x2) * f1 + (x2 - x1) * f0;
        double h = 0.5 * ((x0 * x0 - x2 * x2) * f1 + (x1 * x1 - x0 * x0) * f2 + (x2 * x2 - x1 * x1) * f0) / den;
        // Collinear values (den = 0) or a vertex outside the bracket give no usable fit: a golden-section
        // step into the larger part keeps the search inside the bracket instead.
        if (!std::isfinite(h) || !(h < x0 && h > x2)) {
            h = (x0 - x1 > x1 - x2) ? x1 + C * (x0 - x1) : x1 - C * (x1 - x2);
        }
        const double g = function(h);
        // The tolerance is an absolute distance here, whereas golden section scales it by the size
        // of the abscissae.
        if (std::abs(x1 - h) - 1e-8 <= tolerance) {
            if (g <= f1)
                return {true, h, g};
            return {true, x1, f1};
        }
        // A worse h becomes the end on its own side; otherwise h takes the middle and the old x1
        // closes the opposite side.
        if (h > x1) {
            if (g > f1) {
                x0 = h;
                f0 = g;
            } else {
                x2 = x1;
                f2 = f1;
                x1 = h;
                f1 = g;
            }
        } else {
            if (g > f1) {
                x2 = h;
                f2 = g;
            } else {
                x0 = x1;
                f0 = f1;
                x1 = h;
                f1 = g;
            }
        }
    }
    // x1 always holds the lowest value seen, so it is the best answer the limit leaves.
    return {false, x1, f1};
}

UnivarMinimum UnivarMinBrentDekker::FindMinimum(const MinimumBracket& bracket)
{
    const double CGOLD = (std::sqrt(5.0) - 1.0) / (std::sqrt(5.0) + 1.0);
    const double ZEPS = 1e-3 * std::numeric_limits<double>::epsilon();
    auto sign = [](double s, double t) { return t >= 0.0 ? std::abs(s) : -std::abs(s); };
    double a = std::min(bracket.x0, bracket.x2);
    double b = std::max(bracket.x0, bracket.x2);
    double x = bracket.x1, w = x, v = x;
    double fx = bracket.f1, fw = fx, fv = fx;
    double d = 0.0, e = 0.0;
    for (std::int64_t i = 0; i < maxIterations; ++i) {
        const double xm = 0.5 * (a + b);
        const double tol1 = tolerance * std::abs(x) + ZEPS;
        const double tol2 = 2.0 * tol1;
        // Equivalent to asking that the farther end lies within tol2 + tolerance of x: at x = 1
        // with tolerance 0.01 that is about 0.03.
        if (std::abs(x - xm) - tolerance <= tol2 - 0.5 * (b - a))
            return {true, x, fx};
        // e starts at 0, so the first pass is a golden-section step; x, w and v still coincide
        // then and define no parabola.
        if (std::abs(e) > tol1) {
            double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0)
                p = -p;
            q = std::abs(q);
            const double etemp = e;
            e = d;
            // The fit is refused unless its step is under half of etemp and lands strictly between
            // a and b. Comparing products also catches q = 0 before the division.
            if (std::abs(p) >= std::abs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x)) {
                e = (x >= xm) ? a - x : b - x;
                d = CGOLD * e;
            } else {
                d = p / q;
                const double u = x + d;
                if (u - a < tol2 || b - u < tol2)
                    d = sign(tol1, xm - x);
            }
        } else {
            e = (x >= xm) ? a - x : b - x;
            d = CGOLD * e;
        }
        const double u = std::abs(d) >= tol1 ? x + d : x + sign(tol1, d);
        const double fu = function(u);
        // Whichever of x and u loses becomes an end of the interval, so a and b keep enclosing the
        // best point.
        if (fu <= fx) {
            if (u >= x)
                a = x;
            else
                b = x;
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            if (u < x)
                a = u;
            else
                b = u;
            if (fu <= fw || w == x) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    // The best point so far is a far better answer than the origin for a search cut short.
    return {false, x, fx};
}

}  // namespace Mekvora::NLSolver
