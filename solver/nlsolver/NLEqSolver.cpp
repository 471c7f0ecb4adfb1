#include "solver/nlsolver/NLEqSolver.h"

#include <cmath>
#include <exception>
#include <utility>

namespace Mekvora::NLSolver {
namespace {

int DeadBandSign(double v)
{
    if (v - 1e-8 > 0.0)
        return 1;
    if (v < -1e-8)
        return -1;
    return 0;
}

bool NearZero(double v) { return -1e-8 <= v && v <= 1e-8; }

// No sign change between the ends: their product is above the margin, or both values lie outside the
// dead band on one side. The product alone would take two small values of one sign for a bracket.
bool NoSignChange(double fa, double fb) { return fb * fa - 1e-8 > 0.0 || DeadBandSign(fa) * DeadBandSign(fb) > 0; }

}  // namespace

NLEqSolver* CreateNLEqSolver(int kind, const ScalarFunction& f, const ScalarFunction& derivative, double tolerance)
{
    switch (kind) {
    case 0: return new NLEqBisection(f, tolerance);
    case 1: return new NLEqBrentDekker(f, tolerance);
    case 2: return new NLEqNewton(f, derivative, tolerance);
    default: return nullptr;
    }
}

std::optional<double> NLEqSolver::Solve(double a, double b)
{
    const double fb = function(b);
    const double fa = function(a);
    return SolveInBracket({b, a, fb, fa, true});
}

std::optional<double> NLEqSolver::SolveFrom(double start)
{
    const RootBracket bracket = BracketRoot(function, start, 0.01, 2.0);
    if (!bracket.found)
        return std::nullopt;
    return SolveInBracket(bracket);
}

std::optional<double> NLEqBisection::SolveInBracket(const RootBracket& bracket)
{
    double a = bracket.a, b = bracket.b, fa = bracket.fa, fb = bracket.fb;
    // Ends given the wrong way round would skip the halving loop and answer with the midpoint.
    if (a > b) {
        std::swap(a, b);
        std::swap(fa, fb);
    }
    // A value that is not a number says nothing about the sign, so it cannot lead to a root.
    if (std::isnan(fa) || std::isnan(fb))
        return std::nullopt;
    if (NoSignChange(fa, fb))
        return std::nullopt;
    if (NearZero(fa))
        return a;
    if (NearZero(fb))
        return b;
    try {
        std::uint64_t k = 0;
        while ((b - a) - 1e-8 > tolerance && k < maxIterations) {
            const double m = 0.5 * (a + b);
            const double fm = function(m);
            ++k;
            if (std::isnan(fm))
                return std::nullopt;
            if (NearZero(fm))
                a = b = m;
            else if (DeadBandSign(fm) != DeadBandSign(fa))
                b = m;
            else
                a = m;
        }
        if (k == maxIterations)
            return std::nullopt;
        return 0.5 * (a + b);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<double> NLEqBrentDekker::SolveInBracket(const RootBracket& bracket)
{
    const double eps = std::numeric_limits<double>::epsilon();
    double a = bracket.a, b = bracket.b, fa = bracket.fa, fb = bracket.fb;
    if (std::isnan(fa) || std::isnan(fb))
        return std::nullopt;
    if (NoSignChange(fa, fb))
        return std::nullopt;
    try {
        double c = b, fc = fb, d = 0.0, e = 0.0;
        for (std::uint64_t k = 0; k < maxIterations;) {
            if (fb * fc > 0.0) {
                c = a;
                fc = fa;
                d = e = b - a;
            }
            if (std::abs(fc) < std::abs(fb)) {
                a = b;
                b = c;
                c = a;
                fa = fb;
                fb = fc;
                fc = fa;
            }
            const double tol1 = 2.0 * eps * std::abs(b) + 0.5 * tolerance;
            const double xm = 0.5 * (c - b);
            if (std::abs(xm) <= tol1 || fb == 0.0)
                return b;
            if (std::abs(e) >= tol1 && std::abs(fa) > std::abs(fb)) {
                const double s = fb / fa;
                double p = 0.0, q = 0.0;
                if (a == c) {
                    p = 2.0 * xm * s;
                    q = 1.0 - s;
                } else {
                    const double q0 = fa / fc;
                    const double r = fb / fc;
                    p = s * (2.0 * xm * q0 * (q0 - r) - (b - a) * (r - 1.0));
                    q = (q0 - 1.0) * (r - 1.0) * (s - 1.0);
                }
                if (p > 0.0)
                    q = -q;
                p = std::abs(p);
                if (2.0 * p < std::min(3.0 * xm * q - std::abs(tol1 * q), std::abs(e * q))) {
                    e = d;
                    d = p / q;
                } else {
                    d = xm;
                    e = d;
                }
            } else {
                d = xm;
                e = d;
            }
            a = b;
            fa = fb;
            // The minimal step takes the plain sign of xm: once the bracket is narrower than the 1e-8
            // margin a dead-band sign would be zero and the iterate would never move again.
            b = std::abs(d) > tol1 ? b + d : b + std::copysign(tol1, xm);
            fb = function(b);
            ++k;
            if (std::isnan(fb))
                return std::nullopt;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<double> NLEqNewton::SolveInBracket(const RootBracket& bracket) { return Solve(bracket.a, bracket.b); }

std::optional<double> NLEqNewton::Solve(double a, double b) { return SolveFrom(0.5 * (a + b)); }

std::optional<double> NLEqNewton::SolveFrom(double start)
{
    double x = start;
    if (x < lower || x > upper)
        return std::nullopt;
    try {
        double fx = function(x);
        if (std::isnan(fx))
            return std::nullopt;
        if (tolerance > std::abs(fx))
            return x;
        double step = std::numeric_limits<double>::max();
        std::uint64_t k = 0;
        while (std::abs(step) > tolerance) {
            if (k >= maxIterations)
                break;
            const double d = derivative ? derivative(x) : (function(x + 1e-5) - function(x)) / 1e-5;
            // A slope in the dead band is a stationary point, where no step can be taken; at a multiple root
            // the slope vanishes as well, before the step falls within the tolerance (at a double root with
            // a tolerance of 1e-9 it does once x is within 5e-9). The point is then a root when its value
            // passes the test a start must pass.
            if (std::abs(d) <= 1e-8) {
                if (tolerance > std::abs(fx))
                    return x;
                return std::nullopt;
            }
            step = fx / d;
            x -= step;
            if (x < lower || x > upper)
                return std::nullopt;
            fx = function(x);
            ++k;
            // A step that is not a number would end the loop as if it had converged.
            if (std::isnan(fx) || std::isnan(x))
                return std::nullopt;
        }
        if (k == maxIterations)
            return std::nullopt;
        return x;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace Mekvora::NLSolver
