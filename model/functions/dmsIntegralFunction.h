// Functions defined as the definite integral of another function from a lower limit up to their own
// argument: "_Sx" over an integrand of one argument, "_Sxi" along a chosen argument of an integrand of
// up to five, with derivatives by differentiation under the integral sign.
#pragma once

#include "model/functions/dmsFunction.h"

inline constexpr double kDefaultIntegralTolerance = 1e-6;

class dmsIntegralFunction : public dmsFunction {
public:
    dmsIntegralFunction();
    bool Update() override { return Verify(); }
    bool Verify() override;
    double ArgumentMin(unsigned) override { return lower_; }
    double ArgumentMax(unsigned) override { return lower_; }
    double ValueMin() override { return 0.0; }
    double ValueMax() override { return 1.0; }
    bool Calc(double* out, double x, double, double, double, double) override;

private:
    dmsFunction* integrand_ = nullptr;
    double lower_ = 0.0;
    double tolerance_ = kDefaultIntegralTolerance;
};

class dmsIntegralFunctionN : public dmsFunction {
public:
    dmsIntegralFunctionN();
    bool Update() override { return Verify(); }
    bool Verify() override;
    int Smoothness() override;
    double ArgumentMin(unsigned) override;
    double ArgumentMax(unsigned i) override { return ArgumentMin(i); }
    double ValueMin() override { return -1.0; }
    double ValueMax() override { return 1.0; }
    bool Calc(double* out, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD1(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD2(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD2Mixed(double* out, unsigned i, unsigned j, double x0, double x1, double x2, double x3,
                     double x4) override;
    bool CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x0, double x1, double x2, double x3,
                double x4) override;

    // The zero-based index of the argument the integral runs along.
    unsigned IntegrationArgument() const { return argument_; }

private:
    // The integral along k from lower of the selected quantity of the integrand at x; on failure
    // (26,41) is logged.
    bool IntegralOf(const DerivativeSelector& what, const double* x, unsigned k, double lower, double* out);
    // The integration argument and lower limit read afresh from their scalars.
    bool FreshArgument(unsigned& k, double& lower) const;

    dmsFunction* integrand_ = nullptr;
    unsigned argument_ = 0;
    double lower_ = 0.0;
    double tolerance_ = kDefaultIntegralTolerance;
};
