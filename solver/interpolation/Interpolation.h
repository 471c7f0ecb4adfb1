// The interpolator of a table of one argument with one or more value rows: values, derivatives up to the
// third and integrals for one of five spline kinds and one of four extrapolation kinds.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Writable view of one double per value row; the all-rows operations fill its first rowCount elements.
using InterpolationOut = std::span<double>;

class Interpolation {
public:
    virtual ~Interpolation() = default;

    // Recomputes all coefficient data from `arguments` and `rows`; false when the table cannot carry a spline
    // of this kind (too short, or arguments that are not strictly increasing finite numbers).
    virtual bool Prepare() = 0;
    virtual int SmoothnessOrder() const = 0;
    virtual int MinPointCount() const = 0;

    virtual double Value(double x, std::uint64_t row) const = 0;
    virtual void Values(double x, InterpolationOut out) const = 0;
    virtual double Derivative1(double x, std::uint64_t row) const = 0;
    virtual void Derivatives1(double x, InterpolationOut out) const = 0;
    virtual double Derivative2(double x, std::uint64_t row) const = 0;
    virtual void Derivatives2(double x, InterpolationOut out) const = 0;
    virtual double Derivative3(double x, std::uint64_t row) const = 0;
    virtual void Derivatives3(double x, InterpolationOut out) const = 0;
    // Integral of the row from the start of the interval that holds x (from the end knot outside the table
    // for straight-line and constant extrapolation).
    virtual double IntegralFromKnot(double x, std::uint64_t row) const = 0;
    virtual void IntegralsFromKnot(double x, InterpolationOut out) const = 0;
    virtual double Integral(double a, double b, std::uint64_t row) const = 0;
    virtual void Integrals(double a, double b, InterpolationOut out) const = 0;

    virtual int SplineKind() const = 0;
    virtual int ExtrapolationKind() const = 0;

    // Prepares once; a failed preparation is tried again at the next call.
    bool EnsurePrepared();

    std::vector<double>& ValuesAt(double x, std::vector<double>& out) const;
    std::vector<double>& Derivatives1At(double x, std::vector<double>& out) const;
    std::vector<double>& Derivatives2At(double x, std::vector<double>& out) const;

    std::vector<double> arguments;
    std::vector<std::vector<double>> rows;
    bool prepared = false;
};

// Builds an unprepared interpolator of the table, falling back to a simpler spline kind when the table is too
// short for the one asked; empty when the kinds are unknown, fewer than two points remain, the arguments
// decrease or a row's length differs from the arguments'.
std::shared_ptr<Interpolation> CreateInterpolation(int splineKind, int extrapolationKind,
                                                   const std::vector<double>& arguments,
                                                   const std::vector<std::vector<double>>& rows);
