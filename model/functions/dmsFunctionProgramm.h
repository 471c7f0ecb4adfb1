// A function whose value and derivatives are computed by code its creator supplies (the nonlinear
// vibration command gives it the response and its derivatives); to the objects that take a function
// characteristic it is an ordinary function with its units and smoothness.
#pragma once

#include <functional>
#include <vector>

#include "base/Unit.h"
#include "model/functions/dmsFunction.h"

class dmsFunctionProgramm : public dmsFunction {
public:
    using ValueFn = std::function<bool(double& out, double x1, double x2, double x3, double x4, double x5)>;
    using DerivativeFn =
        std::function<bool(double& out, unsigned i, double x1, double x2, double x3, double x4, double x5)>;
    using ThirdDerivativeFn = std::function<bool(double& out, unsigned i, unsigned j, unsigned k, double x1, double x2,
                                                 double x3, double x4, double x5)>;

    // Made by the program, never written as model text: marked internal, a child of the owner when
    // one is given, and listed in the current store's objects.
    dmsFunctionProgramm(dmsPassport* owner, const Unit& valueUnit, const std::vector<Unit>& argumentUnits);
    ~dmsFunctionProgramm() override;

    // 3 with a third derivative, else 2 with a second, else 1 with a first, else 0.
    int Smoothness() override;
    // Each calls its callable and answers its flag; false without a call when it is empty.
    bool Calc(double* out, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD1(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD2(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4) override;
    bool CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x0, double x1, double x2, double x3,
                double x4) override;

    ValueFn value;
    DerivativeFn firstDerivative;
    DerivativeFn secondDerivative;
    ThirdDerivativeFn thirdDerivative;
};
