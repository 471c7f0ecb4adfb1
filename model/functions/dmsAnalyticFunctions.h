// Functions of one argument given by closed formulas over parameter scalars: the sine, the smooth
// step ("jump"), the one-period swing and the hyperbola with a vertical asymptote ("hyp1", "hyp2").
// Verify caches the parameters in SI; evaluation reads only the cache.
#pragma once

#include "model/functions/dmsFunction.h"

class dmsSinFunction : public dmsFunction {
public:
    dmsSinFunction();
    bool Update() override { return Verify(); }
    bool Verify() override;
    int Smoothness() override { return 3; }
    double ArgumentMin(unsigned) override { return 0.0; }
    // The cache holds the angular frequency in place of the period.
    double ArgumentMax(unsigned) override { return shift_ + omega_; }
    double ValueMin() override;
    double ValueMax() override { return -ValueMin(); }
    bool Calc(double* out, double x, double, double, double, double) override;
    bool CalcD1(double* out, unsigned i, double x, double, double, double, double) override;
    bool CalcD2(double* out, unsigned i, double x, double, double, double, double) override;
    bool CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x, double, double, double, double) override;

private:
    double amplitude_ = 0.0, omega_ = 0.0, shift_ = 0.0;
};

// A half cosine wave from y0 to y1 over [x0, x0 + L].
class dmsJumpFunction : public dmsFunction {
public:
    dmsJumpFunction();
    bool Update() override { return Verify(); }
    bool Verify() override;
    int Smoothness() override { return 1; }
    double ArgumentMin(unsigned) override { return x0_ == 0.0 ? 0.0 : 0.85 * x0_; }
    double ArgumentMax(unsigned i) override { return ArgumentMin(i) + 1.15 * length_; }
    double ValueMin() override;
    double ValueMax() override;
    bool Calc(double* out, double x, double, double, double, double) override;
    bool CalcD1(double* out, unsigned i, double x, double, double, double, double) override;
    bool CalcD2(double* out, unsigned i, double x, double, double, double, double) override;
    bool CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x, double, double, double, double) override;

private:
    bool Inside(double x) const { return x > x0_ && x <= x0_ + length_; }
    double x0_ = 0.0, length_ = 0.0, y0_ = 0.0, y1_ = 0.0;
};

// One oscillation of length L starting and ending at y0: up by A, down to y0 - k*A, back.
class dmsSwingFunction : public dmsFunction {
public:
    dmsSwingFunction();
    bool Update() override { return Verify(); }
    bool Verify() override;
    int Smoothness() override { return 1; }
    double ArgumentMin(unsigned) override { return x0_ == 0.0 ? 0.0 : 0.85 * x0_; }
    double ArgumentMax(unsigned i) override { return ArgumentMin(i) + 1.15 * length_; }
    double ValueMin() override { return 1.15 * amplitude_; }
    double ValueMax() override { return -0.85 * amplitude_ * ratio_; }
    bool Calc(double* out, double x, double, double, double, double) override;
    bool CalcD1(double* out, unsigned i, double x, double, double, double, double) override;
    bool CalcD2(double* out, unsigned i, double x, double, double, double, double) override;
    bool CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x, double, double, double, double) override;

private:
    // The derivative of the given order (0 to 3) at x.
    double Evaluate(int order, double x) const;
    double x0_ = 0.0, length_ = 0.0, y0_ = 0.0, amplitude_ = 0.0, ratio_ = 1.0;
};

// h(x) = k(x - b)(a - b)/(a - x) for b <= x < a, 0 below b; continued as an odd function when the
// shape flag is "flagOdd". No value at or beyond a - 1e-8.
class dmsBaseHyperFunction : public dmsFunction {
public:
    using dmsFunction::dmsFunction;
    bool Update() override { return Verify(); }
    bool Verify() override { return false; }
    int Smoothness() override { return 0; }
    double ArgumentMin(unsigned) override { return -0.98 * asymptote_; }
    double ArgumentMax(unsigned) override { return 0.98 * asymptote_; }
    double ValueMin() override;
    double ValueMax() override { return -ValueMin(); }
    bool Calc(double* out, double x, double, double, double, double) override;
    bool CalcD1(double* out, unsigned i, double x, double, double, double, double) override;
    bool CalcD2(double* out, unsigned i, double x, double, double, double, double) override;
    bool CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x, double, double, double, double) override;

protected:
    // Reads the start from slot when given: 0 <= b < limit and in the argument's unit.
    bool ReadStart(int slot, double limit);
    double scale_ = 0.0, asymptote_ = 0.0, start_ = 0.0;
    bool odd_ = false;

private:
    // The derivative of the given order of h at x, the odd continuation applied; false beyond the
    // asymptote.
    bool Evaluate(int order, double x, double& out) const;
};

class dmsHyperFunction1 : public dmsBaseHyperFunction {
public:
    dmsHyperFunction1();
    bool Verify() override;
};

// The curve through a given point (x1, y1).
class dmsHyperFunction2 : public dmsBaseHyperFunction {
public:
    dmsHyperFunction2();
    bool Verify() override;
};

// The shape flag value that continues the hyperbola as an odd function.
inline constexpr int kFlagOdd = 2004;
