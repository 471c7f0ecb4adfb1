// The root of a constant-step method's recurrence on y' = i w y that follows exp(i w h), z = i w h: the classic
// Runge-Kutta method's polynomial 1 + z + z^2/2 + z^3/6 + z^4/24, Gear's 1.5 r^2 - 2 r + 0.5 = z r^2 and Park's
// 10 r^3 - 15 r^2 + 6 r - 1 = 6 z r^3 (Newton's method from exp(z)). Its argument over h is the frequency the
// method gives the oscillation. Method: 0 Runge-Kutta, 4 Gear, 5 Park.
#pragma once

#include <complex>

namespace eventtest {

inline std::complex<double> MethodRoot(int method, double w, double h)
{
    const std::complex<double> z(0, w * h);
    if (method == 0)
        return 1.0 + z + z * z / 2.0 + z * z * z / 6.0 + z * z * z * z / 24.0;
    std::complex<double> r = std::exp(z);
    for (int i = 0; i < 50; ++i) {
        if (method == 4)
            r -= ((1.5 - z) * r * r - 2.0 * r + 0.5) / (2.0 * (1.5 - z) * r - 2.0);
        else
            r -= ((10.0 - 6.0 * z) * r * r * r - 15.0 * r * r + 6.0 * r - 1.0) /
                 (3.0 * (10.0 - 6.0 * z) * r * r - 30.0 * r + 6.0);
    }
    return r;
}

}  // namespace eventtest
