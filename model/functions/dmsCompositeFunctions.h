// Functions whose values come from another function: the reference to a named function, the abstract
// function that declares units and gets its computation attached by the code that owns it, the
// periodic continuation of a function given on one period, and the numerical inverse of a function
// of one argument.
#pragma once

#include "model/functions/dmsFunction.h"

class dmsRefFunction : public dmsFunction {
public:
    dmsRefFunction();
    dmsPassport* GetTarget() override;
    bool Update() override { return Verify(); }
    bool Verify() override;
    int Smoothness() override;
    double ArgumentMin(unsigned i) override;
    double ArgumentMax(unsigned i) override;
    double ValueMin() override;
    double ValueMax() override;
    bool Calc(double* out, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD1(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD2(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD2Mixed(double* out, unsigned i, unsigned j, double x0, double x1, double x2, double x3,
                     double x4) override;
    bool CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x0, double x1, double x2, double x3,
                double x4) override;
    bool Integrate1(double lower, double x, double relTol, double* out) override;

private:
    // The bound target; null before Verify, or when it would lead back to this reference.
    dmsFunction* Bound() const { return target_ && target_ != this ? target_ : nullptr; }
    dmsFunction* target_ = nullptr;
};

class dmsAbstractFunction : public dmsFunction {
public:
    dmsAbstractFunction();
    bool Update() override { return Verify(); }
    bool Verify() override;
    // The function that computes the values; not owned. Null detaches it.
    void SetImplementation(dmsFunction* implementation) { implementation_ = implementation; }
    dmsFunction* Implementation() const { return implementation_; }
    int Smoothness() override { return implementation_ ? implementation_->Smoothness() : 0; }
    bool Calc(double* out, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD1(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD2(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x0, double x1, double x2, double x3,
                double x4) override;

private:
    dmsFunction* implementation_ = nullptr;
};

// Arguments at or above x0 map into [x0, x0 + T), below x0 into (x0, x0 + T].
class dmsPeriodicFunction : public dmsFunction {
public:
    dmsPeriodicFunction();
    bool Update() override { return Verify(); }
    bool Verify() override;
    double ArgumentMin(unsigned) override;
    double ArgumentMax(unsigned) override;
    double ValueMin() override { return source_ ? source_->ValueMin() : 0.0; }
    double ValueMax() override { return source_ ? source_->ValueMax() : 0.0; }
    bool Calc(double* out, double x, double, double, double, double) override;

private:
    dmsFunction* source_ = nullptr;
    double x0_ = 0.0, period_ = 0.0;
};

// Solves f(x) = y for x by bracketing and Brent's method.
class dmsInverseFunction : public dmsFunction {
public:
    dmsInverseFunction();
    bool Update() override { return Verify(); }
    bool Verify() override;
    double ArgumentMin(unsigned) override { return source_ ? source_->ArgumentMin(0) : 0.0; }
    double ArgumentMax(unsigned) override { return source_ ? source_->ArgumentMax(0) : 0.0; }
    double ValueMin() override { return source_ ? source_->ValueMin() : 0.0; }
    double ValueMax() override { return source_ ? source_->ValueMax() : 0.0; }
    bool Calc(double* out, double y, double, double, double, double) override;

private:
    bool Solve(double y, double& x);
    dmsFunction* source_ = nullptr;
    double tolerance_ = 1e-9;
    bool hasInterval_ = false;
    double lo_ = 0.0, hi_ = 0.0;
    double lastY_ = 0.0;
};
