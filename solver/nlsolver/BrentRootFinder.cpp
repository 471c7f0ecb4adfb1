/*
 * Narrows an interval with a sign change to a root, and lays out evenly spaced axis points. The
 * search keeps its best point and a contra point, tries an interpolated step and falls back to
 * halving when that step is too long or progress stalls. Each new point goes through the caller's
 * function, whose failure ends the search.
 */
#include "solver/nlsolver/BrentRootFinder.h"

#include <cmath>

namespace {

int DeadZoneSign(double v)
{
    if (v - 1e-8 > 0.0)
        return 1;
    if (v < -1e-8)
        return -1;
    return 0;
}

}  // namespace

BrentRootFinder::BrentRootFinder(double xTol, double fTol) : xTolerance(std::fabs(xTol)), fTolerance(std::fabs(fTol))
{
    // Halves e until adding it to 1 is lost in rounding; in IEEE double arithmetic that is 2^-53.
    double e = 1.0;
    while (1.0 + e != 1.0)
        e /= 2.0;
    epsilon = e;
}

bool BrentRootFinder::Solve(double a, double fa, double b, double fb, double* root) const
{
    *root = 0.0;
    // A value that is not a finite number has no sign: it can neither bracket nor narrow the search.
    if (!std::isfinite(fa) || !std::isfinite(fb))
        return false;
    if (std::fabs(fa) < fTolerance) {
        *root = a;
        return true;
    }
    if (std::fabs(fb) < fTolerance) {
        *root = b;
        return true;
    }
    if (DeadZoneSign(fa) == DeadZoneSign(fb) || !function)
        return false;

    // b is the best point, c the contra point where f has the other sign, a the previous point.
    double c = a, fc = fa;
    double d = b - a, e = d;
    for (;;) {
        // Keeps b the point with the smaller value. Afterwards a equals c, so the next
        // interpolation is a secant step.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol = 2.0 * epsilon * std::fabs(b) + 0.5 * xTolerance;
        const double m = 0.5 * (c - b);
        if (std::fabs(m) <= tol || fb == 0.0)
            break;
        if (std::fabs(e) < tol || std::fabs(fa) <= std::fabs(fb)) {
            d = m;
            e = m;
        } else {
            double p = 0.0, q = 0.0;
            const double s = fb / fa;
            // Two distinct points allow a secant step, three an inverse quadratic one. For x^2 - 2
            // on 1 to 2, b becomes 1 and p / q = 0.5 / 1.5 moves it to 1.333.
            if (a == c) {
                p = 2.0 * m * s;
                q = 1.0 - s;
            } else {
                const double qa = fa / fc, r = fb / fc;
                p = s * (2.0 * m * qa * (qa - r) - (b - a) * (r - 1.0));
                q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0)
                q = -q;
            else
                p = -p;
            // Accepts the step only if it stays within three quarters of the way to c and under
            // half the step before last; otherwise the interval is halved.
            if (2.0 * p < 3.0 * m * q - std::fabs(tol * q) && p < std::fabs(0.5 * e * q)) {
                e = d;
                d = p / q;
            } else {
                d = m;
                e = m;
            }
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol ? d : (m > 0.0 ? tol : -tol);
        if (!function(context, b, &fb) || !std::isfinite(fb))
            return false;
        if (std::fabs(fb) < fTolerance) {
            *root = b;
            return true;
        }
        // The new value has the sign of fc, so the root now lies between the previous point and b.
        if ((fc > 0.0 ? 1.0 : (fc < 0.0 ? -1.0 : 0.0)) * fb > 0.0) {
            c = a;
            fc = fa;
            d = b - a;
            e = d;
        }
    }
    // The swap may have made b an older point; this call makes the last evaluation the one at the
    // returned root.
    double last = 0.0;
    if (!function(context, b, &last) || !std::isfinite(last))
        return false;
    *root = b;
    return true;
}

void buildUniformAxis(std::vector<double>& axis, int& count, double& step, double start, double end, bool byStep,
                      double stepOrCount)
{
    if (start == end) {
        axis.clear();
        count = 0;
        return;
    }
    // A step that is not positive or fewer than two points would never reach the end.
    if (start > end || !(stepOrCount > 0.0) || (!byStep && stepOrCount < 2.0))
        return;
    if (byStep) {
        // From 0 to 1 by 0.3 gives ceil(3.33) + 1 = 5 points: 0, 0.3, 0.6, 0.9 and 1, the last gap
        // being shorter.
        count = static_cast<int>(std::ceil((end - start) / stepOrCount)) + 1;
        step = stepOrCount;
    } else {
        count = static_cast<int>(stepOrCount);
        step = (end - start) / (stepOrCount - 1.0);
    }
    axis.assign(static_cast<std::size_t>(count), 0.0);
    for (int i = 0; i < count; ++i)
        axis[i] = i == 0 ? start : (i == count - 1 ? end : start + i * step);
}
