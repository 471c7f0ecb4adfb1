// The root finder of surface and curve parameters: its documented edge cases, its convergence report, and one
// finder shared by several threads.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "base/CalcSettings.h"
#include "contact/geometry/BroydenRootFinder.h"
#include "contact/geometry/SuperEllipsoid.h"

using namespace Mekvora::Contact::Geometry;

namespace {
constexpr double pi = std::numbers::pi;
// The range given to parameters that a test leaves free. The root finder takes one range for each
// unknown, so two unknowns need an array of two.
const ParameterRange unbounded{};
}  // namespace

TEST(BroydenRootFinder, ReadsItsSettingsWhenBuilt)
{
    const ParameterRange ranges[] = {unbounded, unbounded};
    const BroydenRootFinder finder(ranges);
    EXPECT_EQ(finder.ParameterCount(), 2);
    // The tolerance and the iteration limit are copied from the global settings at construction.
    // Tests below rely on this: they change a setting, build the finder and restore the setting
    // before they call Solve.
    EXPECT_EQ(finder.Tolerance(), calcSettings().zero);
    EXPECT_EQ(finder.IterationLimit(), calcSettings().distance_max_iter);
}

TEST(BroydenRootFinder, SolvesASmoothSystem)
{
    const ParameterRange ranges[] = {unbounded, unbounded};
    const BroydenRootFinder finder(ranges);
    // x^2 + y^2 = 4, x = y: the root (sqrt 2, sqrt 2) from a start near it.
    const auto r = finder.Solve<2>(
        [](const double* x, double* f) {
            f[0] = x[0] * x[0] + x[1] * x[1] - 4;
            f[1] = x[0] - x[1];
        },
        {1.0, 1.2});
    EXPECT_TRUE(r.converged);
    EXPECT_NEAR(r.parameters[0], std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(r.parameters[1], std::sqrt(2.0), 1e-9);
    // The reported value measures the residual that is left, not the error of the parameters;
    // residuals of (1, 0) are reported as 1.0 further down.
    EXPECT_LE(r.value, 1e-8 + calcSettings().zero);
}

// The start is tested before it is clamped: 5.0 lies outside [0, 1], yet it comes back unchanged
// after a single evaluation.
TEST(BroydenRootFinder, StartWithinToleranceIsReturnedUnclamped)
{
    const ParameterRange bounded{ParameterRange::Bounded, 0.0, 1.0};
    const BroydenRootFinder finder(std::span(&bounded, 1));
    // The residual ignores x, so the start (outside the range) is already a root.
    const auto r = finder.Solve<1>([](const double*, double* f) { f[0] = 0.0; }, {5.0});
    EXPECT_TRUE(r.converged);
    EXPECT_EQ(r.parameters[0], 5.0);
    EXPECT_EQ(r.evaluations, 1);
}

TEST(BroydenRootFinder, DerivativeAtTheUpperBoundComesFromBelow)
{
    const ParameterRange bounded{ParameterRange::Bounded, 0.0, 1.0};
    const BroydenRootFinder finder(std::span(&bounded, 1));
    // Records the points at which the residual is asked for. The first two are the start and its
    // repetition for the Jacobian, so the difference steps begin at index 2.
    std::vector<double> seen;
    const auto r = finder.Solve<1>(
        [&](const double* x, double* f) {
            seen.push_back(x[0]);
            f[0] = x[0] - 0.5;
        },
        {1.0});
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[2], 1.0);         // x + h clamped to the bound
    EXPECT_EQ(seen[3], 1.0 - 1e-6);  // so the step below is taken
    EXPECT_TRUE(r.converged);
    EXPECT_NEAR(r.parameters[0], 0.5, 1e-8);
}

// Constant residuals give a Jacobian of zeros and so no step to take. The start (2.0, 0.3) is
// still clamped to (1.0, 0.3), and that point is returned with its residual.
TEST(BroydenRootFinder, ZeroJacobianStopsAtTheClampedStartAndReportsFailure)
{
    const ParameterRange bounded{ParameterRange::Bounded, 0.0, 1.0};
    const ParameterRange ranges[] = {bounded, unbounded};
    const BroydenRootFinder finder(ranges);
    const auto r = finder.Solve<2>(
        [](const double*, double* f) {
            f[0] = 1.0;
            f[1] = 0.0;
        },
        {2.0, 0.3});
    EXPECT_FALSE(r.converged);
    EXPECT_EQ(r.parameters[0], 1.0);
    EXPECT_EQ(r.parameters[1], 0.3);
    EXPECT_EQ(r.value, 1.0);
}

TEST(BroydenRootFinder, EvaluationLimitZeroEvaluatesOnlyTheStartAndTheJacobian)
{
    CalcSettings saved = calcSettings();
    calcSettings().distance_max_iter = 0;
    const ParameterRange ranges[] = {unbounded, unbounded};
    const BroydenRootFinder finder(ranges);
    // Restoring the settings here does not lift the limit of 0, because the finder already holds
    // its own copy.
    calcSettings() = saved;
    const auto r = finder.Solve<2>(
        [](const double* x, double* f) {
            f[0] = x[0] - 1;
            f[1] = x[1] - 2;
        },
        {0.0, 0.0});
    EXPECT_EQ(r.evaluations, 4);  // the start, once more for the Jacobian, one per parameter
    EXPECT_FALSE(r.converged);    // the limit ended it away from the root
    EXPECT_EQ(r.parameters[0], 0.0);
}

TEST(BroydenRootFinder, PeriodicRangeWrapsABoundedRangeStops)
{
    // One Newton step from 3.0 on x - 3.5 lands at 3.5, above pi, and is shifted back by one period.
    CalcSettings saved = calcSettings();
    // Four evaluations allow just one step with one unknown: the start, two for the Jacobian, and
    // the point stepped to.
    calcSettings().distance_max_iter = 4;
    const ParameterRange periodic{ParameterRange::Periodic, -pi, pi};
    const BroydenRootFinder wrapping(std::span(&periodic, 1));
    calcSettings() = saved;
    const auto r = wrapping.Solve<1>([](const double* x, double* f) { f[0] = x[0] - 3.5; }, {3.0});
    EXPECT_EQ(r.evaluations, 4);
    // The wrapped parameter is about -2.783. Convergence is not checked, because x - 3.5 is not
    // periodic itself and is about -6.283 there.
    EXPECT_NEAR(r.parameters[0], 3.5 - 2 * pi, 1e-9);

    const ParameterRange bounded{ParameterRange::Bounded, 0.0, 1.0};
    const BroydenRootFinder stopping(std::span(&bounded, 1));
    // The root 3.0 lies beyond the range, so the step from 0.5 is held at the bound 1.0, where the
    // residual is still -2.
    const auto s = stopping.Solve<1>([](const double* x, double* f) { f[0] = x[0] - 3.0; }, {0.5});
    EXPECT_FALSE(s.converged);
    EXPECT_EQ(s.parameters[0], 1.0);
}

TEST(BroydenRootFinder, OneGeometrySolvedFromEightThreadsGivesTheSerialResults)
{
    auto e = MakeSuperEllipsoid(nullptr, {1, 2, 3}, 0.8, 1.1);
    ASSERT_TRUE(e);
    constexpr int n = 64;
    std::vector<std::array<double, 3>> serial(n), parallel(n);
    auto job = [&](int i, std::array<double, 3>& out) {
        // As 7 and 64 have no common factor, (i * 7) % n takes each value from 0 to 63 once, which
        // spreads v0 over its span independently of the order of u0.
        const double u0 = -2.5 + 5.0 * i / n, v0 = -1.2 + 2.4 * ((i * 7) % n) / n;
        const Vector3 target = e->LocalPointAt(u0, v0) + e->LocalNormalAt(u0, v0) * 0.3;
        double u = u0 + 0.05, v = v0 - 0.05;
        const bool ok = e->SolveFootParameters(target, u, v);
        out = {u, v, ok ? 1.0 : 0.0};
    };
    for (int i = 0; i < n; ++i) {
        job(i, serial[i]);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Thread t handles i = t, t + 8, t + 16 and so on. No two threads write the same element
        // and the vector keeps its size, so the results need no lock.
        threads.emplace_back([&, t] {
            for (int i = t; i < n; i += 8) {
                job(i, parallel[i]);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (int i = 0; i < n; ++i) {
        // The comparison is exact. A job depends on i and the shared geometry alone, so any
        // difference means that the threads disturbed each other.
        EXPECT_EQ(serial[i], parallel[i]) << i;
    }
}
