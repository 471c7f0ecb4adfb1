// Helpers of the interpolation tests: prepared interpolators and access to the prepared data of any kind.
#pragma once

#include "solver/interpolation/InterpolationImpl.h"

#include <gtest/gtest.h>

#include <utility>

namespace interpolation_test {

inline std::shared_ptr<Interpolation> Prepared(int kx, int ky, const std::vector<double>& x,
                                               const std::vector<std::vector<double>>& rows)
{
    auto p = CreateInterpolation(kx, ky, x, rows);
    EXPECT_TRUE(p);
    EXPECT_TRUE(p && p->EnsurePrepared());
    return p;
}

template <int kx, int ky, class F>
bool CallWithData(const Interpolation& p, F& f)
{
    const auto* impl = dynamic_cast<const InterpolationImpl<kx, ky>*>(&p);
    if (!impl)
        return false;
    f(static_cast<const SplineData<SplineDataKind(kx)>&>(*impl));
    return true;
}

// Calls f with the SplineData of the interpolator, whatever its kinds.
template <class F>
void WithData(const Interpolation& p, F f)
{
    [&]<int... k>(std::integer_sequence<int, k...>) { (CallWithData<k / 4, k % 4>(p, f) || ...); }
    (std::make_integer_sequence<int, 20>{});
}

// Derivative of the given order of piece i of row j at its own knot (the right-hand limit there).
inline double RightDerivative(const Interpolation& p, std::size_t i, std::int64_t j, int order)
{
    double r = 0;
    WithData(p, [&](const auto& data) {
        if (order > std::decay_t<decltype(data)>::degree)
            return;
        double factorial = 1;
        for (int f = 2; f <= order; ++f)
            factorial *= f;
        r = factorial * data.coef[order](static_cast<Eigen::Index>(i), j);
    });
    return r;
}

// Derivative of the given order through the public operations (order 0 is the value).
inline double Derivative(const Interpolation& p, double x, int order, std::uint64_t row = 0)
{
    switch (order) {
    case 0: return p.Value(x, row);
    case 1: return p.Derivative1(x, row);
    case 2: return p.Derivative2(x, row);
    default: return p.Derivative3(x, row);
    }
}

inline double Scale(double v) { return std::max(1.0, std::abs(v)); }

}  // namespace interpolation_test
