// The rigid tread of the wheel on soil used by the contact and traction tests.
#pragma once

#include <cmath>
#include <vector>

namespace soiltread {

// The tread of the wheel (R 0.3, rho 0.15, width 0.2): the circle of the profile across the width,
// r(y) = sqrt(rho^2 - y^2) + R - rho, at the eleven segment centres y_i and straight between them.
struct Tread {
    static constexpr double R = 0.3, rho = 0.15, B = 0.2;
    static constexpr int n = 11;
    std::vector<double> ys = std::vector<double>(n), rs = std::vector<double>(n);
    Tread()
    {
        for (int i = 0; i < n; ++i) {
            ys[i] = (B / n - B) / 2 + i * B / n;
            rs[i] = std::sqrt(rho * rho - ys[i] * ys[i]) + R - rho;
        }
    }
    double RadiusAt(double y) const
    {
        for (int i = 0; i + 1 < n; ++i)
            if (y >= ys[i] && y <= ys[i + 1])
                return rs[i] + (rs[i + 1] - rs[i]) * (y - ys[i]) / (ys[i + 1] - ys[i]);
        return 0.0;
    }
};

}  // namespace soiltread
